// Text through FreeType: faces mapped onto the IPA fonts, monochrome glyphs, metrics, extents
// and DrawText's layout.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "objects.h"
#include "win32/codepage.h"
#include "win32/strings.h"

namespace pel::gdi {

namespace {

constexpr const char* kGothicP = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kMinchoP = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";
constexpr const char* kMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

struct Face {
  FT_Face face = nullptr;
  int pixels = 0;  // em size
  int ascent = 0, descent = 0;
};

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

int EmPixels(const LOGFONTA& lf, FT_Face face) {
  if (lf.lfHeight < 0) return -lf.lfHeight;
  if (lf.lfHeight == 0) return 12;
  // A positive height is the cell: em = cell * units / (ascender - descender).
  int cell = face->ascender - face->descender;
  return cell > 0 ? static_cast<int>(int64_t(lf.lfHeight) * face->units_per_EM / cell) : lf.lfHeight;
}

// One FreeType face per font file and size, shared by every font object.
Face* FaceFor(const LOGFONTA& lf) {
  static std::map<std::pair<std::string, int>, Face> faces;
  std::string file = FontFileFor(lf.lfFaceName);
  std::lock_guard<std::mutex> guard(Lock());
  FT_Face probe = nullptr;
  static std::map<std::string, FT_Face> files;
  auto fit = files.find(file);
  if (fit == files.end()) {
    if (!Library() || FT_New_Face(Library(), file.c_str(), 0, &probe) != 0) return nullptr;
    fit = files.emplace(file, probe).first;
  }
  int em = EmPixels(lf, fit->second);
  auto key = std::make_pair(file, em);
  auto it = faces.find(key);
  if (it != faces.end()) return &it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, em)));
  Face f;
  f.face = face;
  f.pixels = em;
  f.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  f.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  return &faces.emplace(key, f).first->second;
}

std::u32string Decode(LPCSTR text, int length) {
  std::u32string out;
  if (!text) return out;
  if (length < 0) length = static_cast<int>(strlen(text));
  std::string bytes(text, static_cast<size_t>(length));
  auto utf8 = pel::cp932::ToUtf8(bytes);
  std::string u = utf8 ? *utf8 : bytes;
  for (size_t i = 0; i < u.size();) {
    unsigned char c = static_cast<unsigned char>(u[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < u.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(u[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

int Advance(Face& f, char32_t c) {
  std::lock_guard<std::mutex> guard(Lock());
  if (FT_Load_Char(f.face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 0;
  return static_cast<int>((f.face->glyph->advance.x + 32) >> 6);
}

int Width(Face& f, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += Advance(f, c);
  return w;
}

// Draws text with its cell's top-left corner at (x, y) in device coordinates.
void Render(DC& dc, Face& f, int x, int y, const std::u32string& s) {
  int penX = x, baseline = y + f.ascent;
  for (char32_t c : s) {
    std::vector<std::pair<int, int>> dots;
    int advance;
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (FT_Load_Char(f.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
      FT_GlyphSlot g = f.face->glyph;
      const FT_Bitmap& bm = g->bitmap;
      for (unsigned row = 0; row < bm.rows; ++row)
        for (unsigned col = 0; col < bm.width; ++col) {
          const unsigned char* line = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
          bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[col / 8] >> (7 - col % 8)) & 1 : line[col] > 127;
          if (on) dots.emplace_back(penX + g->bitmap_left + static_cast<int>(col), baseline - g->bitmap_top + static_cast<int>(row));
        }
      advance = static_cast<int>((g->advance.x + 32) >> 6);
    }
    int saved = dc.s.rop2;
    dc.s.rop2 = R2_COPYPEN;
    for (auto& [px, py] : dots) PlotPen(dc, px, py, dc.s.text);
    dc.s.rop2 = saved;
    penX += advance;
  }
}

bool HasWord(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

}  // namespace

std::string FontFileFor(const char* faceName) {
  // Compared as CP932 bytes, as the literals here are.
  std::string n = faceName ? faceName : "";
  bool mincho = HasWord(n, "明朝") || HasWord(n, "Mincho") || HasWord(n, "mincho") || HasWord(n, "Times") ||
                HasWord(n, "Serif");
  // Proportional faces: a "P" (full- or half-width) before the family, the UI faces, or none named.
  bool fixed = !n.empty() && !HasWord(n, "Ｐ") && !HasWord(n, "P ") && !HasWord(n, "UI") &&
               (HasWord(n, "ゴシック") || HasWord(n, "明朝") || HasWord(n, "Gothic") || HasWord(n, "Mincho") ||
                HasWord(n, "Courier") || HasWord(n, "Fixed"));
  if (mincho) return fixed ? kMincho : kMinchoP;
  return fixed ? kGothic : kGothicP;
}

}  // namespace pel::gdi

using namespace pel::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<Font>();
  f->log = *lf;
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Insert(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{height, width, escapement, orientation, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
              static_cast<BYTE>(strikeOut), static_cast<BYTE>(charSet), static_cast<BYTE>(outPrecision),
              static_cast<BYTE>(clipPrecision), static_cast<BYTE>(quality), static_cast<BYTE>(pitchAndFamily), {}};
  if (face) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  auto dc = FindDC(hdc);
  if (!dc || !tm || !dc->s.font) return FALSE;
  Face* f = FaceFor(dc->s.font->log);
  if (!f) return FALSE;
  *tm = TEXTMETRICA{};
  tm->tmAscent = f->ascent;
  tm->tmDescent = f->descent;
  tm->tmHeight = f->ascent + f->descent;
  tm->tmInternalLeading = std::max(0, tm->tmHeight - f->pixels);
  tm->tmAveCharWidth = Advance(*f, U'x');
  tm->tmMaxCharWidth = std::max(Advance(*f, U'W'), Advance(*f, U'\u3042'));
  tm->tmWeight = dc->s.font->log.lfWeight ? dc->s.font->log.lfWeight : FW_NORMAL;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFC;
  tm->tmDefaultChar = 0x81;
  tm->tmBreakChar = 0x20;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmCharSet = SHIFTJIS_CHARSET;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
  auto dc = FindDC(hdc);
  if (!dc || !size || !dc->s.font || length < 0) return FALSE;
  Face* f = FaceFor(dc->s.font->log);
  if (!f) return FALSE;
  size->cx = Width(*f, Decode(text, length));
  size->cy = f->ascent + f->descent;
  return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->s.font) return FALSE;
  Face* f = FaceFor(dc->s.font->log);
  if (!f) return FALSE;
  Brush bk;
  bk.color = dc->s.bk;
  if ((options & ETO_OPAQUE) && rect) FillDeviceRect(*dc, *rect, bk);
  std::u32string s = Decode(text, static_cast<int>(length));
  int w = Width(*f, s), h = f->ascent + f->descent;
  UINT a = dc->s.align;
  if ((a & TA_CENTER) == TA_CENTER) x -= w / 2;
  else if (a & TA_RIGHT) x -= w;
  if ((a & TA_BASELINE) == TA_BASELINE) y -= f->ascent;
  else if (a & TA_BOTTOM) y -= h;
  std::optional<std::vector<RECT>> saved = dc->s.clip;
  if ((options & ETO_CLIPPED) && rect) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  if (dc->s.bkMode == OPAQUE && !(options & ETO_OPAQUE)) FillDeviceRect(*dc, RECT{x, y, x + w, y + h}, bk);
  Render(*dc, *f, x, y, s);
  dc->s.clip = saved;
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

namespace {

// The lines DrawText shows: split at line ends, '&' prefixes taken out, words wrapped.
std::vector<std::string> LayOut(HDC hdc, std::string text, UINT format, int width) {
  if (!(format & DT_NOPREFIX)) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&') {
        if (i + 1 < text.size() && text[i + 1] == '&') t += '&', ++i;
        continue;
      }
      t += text[i];
      if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) t += text[++i];
    }
    text = t;
  }
  if (format & DT_EXPANDTABS) {
    std::string t;
    for (char c : text) t += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    text = t;
  }
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(text);
    return lines;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (format & DT_WORDBREAK) {
      // Break before the character that would pass the width, at a blank when there is one.
      while (!line.empty()) {
        size_t i = 0, lastBlank = std::string::npos, fit = 0;
        while (i < line.size()) {
          size_t next = i + (IsDBCSLeadByte(static_cast<BYTE>(line[i])) && i + 1 < line.size() ? 2 : 1);
          SIZE sz;
          GetTextExtentPoint32A(hdc, line.c_str(), static_cast<int>(next), &sz);
          if (sz.cx > width && i > 0) break;
          if (line[i] == ' ') lastBlank = i;
          fit = next;
          i = next;
        }
        if (fit >= line.size()) break;
        size_t cut = lastBlank != std::string::npos && lastBlank > 0 ? lastBlank : fit;
        lines.push_back(line.substr(0, cut));
        line = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
      }
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || !text || !rect) return 0;
  std::string s(text, length < 0 ? strlen(text) : static_cast<size_t>(length));
  TEXTMETRICA tm;
  if (!GetTextMetricsA(hdc, &tm)) return 0;
  auto lines = LayOut(hdc, s, format, rect->right - rect->left);
  int lineHeight = tm.tmHeight, total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) {
      SIZE sz;
      GetTextExtentPoint32A(hdc, l.c_str(), static_cast<int>(l.size()), &sz);
      widest = std::max<int>(widest, sz.cx);
    }
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  UINT savedAlign = dc->s.align;
  dc->s.align = TA_LEFT | TA_TOP;
  std::optional<std::vector<RECT>> saved = dc->s.clip;
  if (!(format & DT_NOCLIP)) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  for (auto& l : lines) {
    SIZE sz;
    GetTextExtentPoint32A(hdc, l.c_str(), static_cast<int>(l.size()), &sz);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - sz.cx) / 2;
    else if (format & DT_RIGHT) x = rect->right - sz.cx;
    TextOutA(hdc, x, y, l.c_str(), static_cast<int>(l.size()));
    y += lineHeight;
  }
  dc->s.clip = saved;
  dc->s.align = savedAlign;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top : total;
}
