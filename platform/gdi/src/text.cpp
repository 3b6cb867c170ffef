// Text through FreeType: faces mapped onto the IPA fonts, monochrome glyphs, metrics, extents
// and DrawText's layout. The IPA fonts have no bold or italic faces: bold is the outline
// emboldened, italic the outline sheared; underline and strike-out are rules drawn under and
// through the run.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "metarecord.h"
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
  std::string file;
  // A proportional face's digits: the fixed face of its family at the same size. The faces
  // these stand in for set digits at half the em, as tables and number fields expect, while
  // the proportional IPA faces make them two thirds of it.
  Face* digits = nullptr;
  // Advances already asked for, by character and what of the style changes them: a page's
  // layout asks for every character's, and loading a hinted glyph each time dominated it.
  std::unordered_map<uint64_t, int> advances;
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

// The first face of a font file, opened once (under the lock).
FT_Face FileFace(const std::string& file) {
  static std::map<std::string, FT_Face> files;
  auto fit = files.find(file);
  if (fit != files.end()) return fit->second;
  FT_Face probe = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), 0, &probe) != 0) return nullptr;
  return files.emplace(file, probe).first->second;
}

// One FreeType face per font file and em size, shared by every font object (under the lock).
Face* FaceAt(const std::string& file, int em) {
  static std::map<std::pair<std::string, int>, Face> faces;
  auto key = std::make_pair(file, em);
  auto it = faces.find(key);
  if (it != faces.end()) return &it->second;
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, em)));
  Face f;
  f.face = face;
  f.pixels = em;
  f.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  f.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  f.file = file;
  Face* made = &faces.emplace(key, f).first->second;
  const std::string digits = FontFileForChar(file, U'0');
  if (digits != file) made->digits = FaceAt(digits, em);
  return made;
}

Face* FaceFor(const LOGFONTA& lf) {
  std::string file = FontFileFor(lf.lfFaceName);
  std::lock_guard<std::mutex> guard(Lock());
  FT_Face probe = FileFace(file);
  return probe ? FaceAt(file, EmPixels(lf, probe)) : nullptr;
}

// The face that draws `c`: a proportional face's digits come from its fixed partner.
Face& FaceOf(Face& f, char32_t c) { return f.digits && c >= U'0' && c <= U'9' ? *f.digits : f; }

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

// What a font's style does to each glyph.
struct Style {
  FT_Pos embolden = 0;  // 26.6 pixels added to the stroke width and the advance
  // Small bold text is the glyph struck twice, one pixel apart, as the era's raster bold was:
  // only vertical strokes thicken, so the gaps between the horizontal strokes of a kanji stay
  // open (a thickened outline fills them at caption sizes).
  bool overstrike = false;
  bool italic = false;
  bool underline = false, strike = false;
  int escapement = 0;     // tenths of a degree counter-clockwise, 0 to 3599
  bool vertical = false;  // an "@" face: characters in their vertical forms
};

Style StyleOf(const LOGFONTA& lf, const Face& f) {
  Style st;
  if (lf.lfWeight >= FW_SEMIBOLD) {
    if (f.pixels < kOutlineBoldPixels) st.overstrike = true;
    else st.embolden = f.pixels * 64 / 14;
  }
  st.italic = lf.lfItalic != 0;
  st.underline = lf.lfUnderline != 0;
  st.strike = lf.lfStrikeOut != 0;
  // Glyphs turn with the baseline, as in the compatible graphics mode (the orientation follows
  // the escapement).
  st.escapement = static_cast<int>(((lf.lfEscapement % 3600) + 3600) % 3600);
  st.vertical = lf.lfFaceName[0] == '@';
  return st;
}

// The Unicode vertical presentation forms and the characters they stand for; a face without
// the form in its map draws the character's vertical alternate (or the character turned).
char32_t VerticalFormSource(char32_t c) {
  static const char16_t kFE10[] = {0xFF0C, 0x3001, 0x3002, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0x3016, 0x3017, 0x2026};
  static const char16_t kFE30[] = {0x2025, 0x2014, 0x2013, 0xFF3F, 0xFF3F, 0xFF08, 0xFF09, 0xFF5B, 0xFF5D, 0x3014,
                                   0x3015, 0x3010, 0x3011, 0x300A, 0x300B, 0x3008, 0x3009, 0x300C, 0x300D, 0x300E,
                                   0x300F, 0xFE45, 0xFE46, 0xFF3B, 0xFF3D};
  if (c >= 0xFE10 && c <= 0xFE19) return kFE10[c - 0xFE10];
  if (c >= 0xFE30 && c <= 0xFE48) return kFE30[c - 0xFE30];
  return 0;
}

// Characters a vertical line shows turned a quarter clockwise when the face has no vertical
// alternate: brackets, dashes, the long vowel mark and the wave dashes.
bool TurnsInVerticalLine(char32_t c) {
  return (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301C) || c == 0x30FC || c == 0xFF70 ||
         c == 0x2013 || c == 0x2014 || c == 0x2015 || c == 0x2025 || c == 0x2026 || c == 0xFF5E || c == 0xFF08 ||
         c == 0xFF09 || c == 0xFF3B || c == 0xFF3D || c == 0xFF5B || c == 0xFF5D || c == 0xFF1C || c == 0xFF1E ||
         c == 0xFF1D || c == 0xFF0D || c == 0xFF3F;
}

// The face's vertical alternate of `c` (its "vert" substitution), 0 when it has none. Called
// under the lock.
unsigned VerticalAlternate(const std::string& file, char32_t c) {
  // Kept for the process's life, as the FreeType faces are.
  static auto& fonts = *new std::map<std::string, hb_font_t*>;
  static auto& found = *new std::map<std::pair<std::string, char32_t>, unsigned>;
  auto hit = found.find({file, c});
  if (hit != found.end()) return hit->second;
  auto fit = fonts.find(file);
  if (fit == fonts.end()) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    hb_font_t* font = nullptr;
    if (blob) {
      hb_face_t* face = hb_face_create(blob, 0);
      font = hb_font_create(face);
      hb_face_destroy(face);
      hb_blob_destroy(blob);
    }
    fit = fonts.emplace(file, font).first;
  }
  unsigned glyph = 0;
  if (fit->second) {
    hb_buffer_t* b = hb_buffer_create();
    const uint32_t cp = c;
    hb_buffer_add_codepoints(b, &cp, 1, 0, 1);
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(b);
    hb_feature_t vert{HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(fit->second, b, &vert, 1);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    hb_font_t* plain = fit->second;
    hb_codepoint_t nominal = 0;
    if (n == 1 && hb_font_get_nominal_glyph(plain, cp, &nominal) && info[0].codepoint != nominal)
      glyph = info[0].codepoint;
    hb_buffer_destroy(b);
  }
  found.emplace(std::make_pair(file, c), glyph);
  return glyph;
}

// The glyph `c` is drawn with, and whether it is turned a quarter clockwise in its cell (a
// vertical line's character the face has no alternate for). Called under the lock.
FT_UInt GlyphOf(Face& f, char32_t c, const Style& st, bool* turned) {
  *turned = false;
  FT_UInt index = FT_Get_Char_Index(f.face, c);
  bool vertical = st.vertical;
  if (!index) {
    if (char32_t source = VerticalFormSource(c)) {
      c = source;
      index = FT_Get_Char_Index(f.face, c);
      vertical = true;
    }
  }
  if (vertical && index) {
    if (unsigned alternate = VerticalAlternate(f.file, c)) return alternate;
    *turned = TurnsInVerticalLine(c);
  }
  return index;
}

// Sine and cosine of an escapement, exact at the quarter turns.
void Turn(int escapement, double* sine, double* cosine) {
  switch (escapement) {
    case 0: *sine = 0, *cosine = 1; return;
    case 900: *sine = 1, *cosine = 0; return;
    case 1800: *sine = 0, *cosine = -1; return;
    case 2700: *sine = -1, *cosine = 0; return;
    default: {
      const double a = escapement * 3.14159265358979323846 / 1800;
      *sine = std::sin(a), *cosine = std::cos(a);
    }
  }
}

// Loads the glyph of `c` with the style applied to its outline, turned by the escapement about
// its origin when rendered (the advance stays the unturned one); null when the font has none.
// Called under the lock; the slot holds the glyph until the next load from its face.
FT_GlyphSlot LoadStyled(Face& base, char32_t c, const Style& st, bool render) {
  Face& f = FaceOf(base, c);
  bool turned = false;
  const FT_UInt index = GlyphOf(f, c, st, &turned);
  if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return nullptr;
  FT_GlyphSlot g = f.face->glyph;
  if (st.overstrike) g->advance.x += 64;
  if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (st.embolden) {
      FT_Outline_EmboldenXY(&g->outline, st.embolden, st.embolden / 2);
      g->advance.x += st.embolden;
    }
    if (st.italic) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&g->outline, &shear);
    }
    if (render && turned) {
      // A quarter clockwise about the centre of the character's cell.
      const FT_Pos cx = g->advance.x / 2, cy = (int64_t(f.ascent) - f.descent) * 64 / 2;
      FT_Outline_Translate(&g->outline, -cx, -cy);
      FT_Matrix quarter{0, 0x10000, -0x10000, 0};
      FT_Outline_Transform(&g->outline, &quarter);
      FT_Outline_Translate(&g->outline, cx, cy);
    }
    if (render && st.escapement) {
      double sine, cosine;
      Turn(st.escapement, &sine, &cosine);
      auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 0x10000)); };
      FT_Matrix m{fixed(cosine), fixed(-sine), fixed(sine), fixed(cosine)};
      FT_Outline_Transform(&g->outline, &m);
    }
  }
  return !render || FT_Render_Glyph(g, FT_RENDER_MODE_MONO) == 0 ? g : nullptr;
}

int Advance(Face& f, char32_t c, const Style& st = Style{}) {
  // Italic, escapement and the rules leave the advance as it is.
  const uint64_t key = uint64_t(c) | uint64_t(st.overstrike) << 32 | uint64_t(st.vertical) << 33 |
                       uint64_t(st.embolden & 0x3FFFFFFF) << 34;
  std::lock_guard<std::mutex> guard(Lock());
  auto hit = f.advances.find(key);
  if (hit != f.advances.end()) return hit->second;
  FT_GlyphSlot g = LoadStyled(f, c, st, false);
  const int advance = g ? static_cast<int>((g->advance.x + 32) >> 6) : 0;
  f.advances.emplace(key, advance);
  return advance;
}

// Where text set in the unturned frame (x along the baseline, y down, from the reference
// point) lands on the device once turned by the escapement about the reference point.
struct Frame {
  int refX = 0, refY = 0;
  double sine = 0, cosine = 1;
  POINT Map(int fx, int fy) const {
    return POINT{refX + static_cast<int>(std::lround(fx * cosine + fy * sine)),
                 refY + static_cast<int>(std::lround(-fx * sine + fy * cosine))};
  }
  bool Plain() const { return sine == 0 && cosine == 1; }
};

// Fills the frame's rectangle [l, r) x [t, b) with `colour`: each device pixel whose centre
// the turned rectangle holds.
void FillFrameRect(DC& dc, const Frame& fr, int l, int t, int r, int b, COLORREF colour) {
  if (r <= l || b <= t) return;
  const int saved = dc.s.rop2;
  dc.s.rop2 = R2_COPYPEN;
  if (fr.Plain()) {
    for (int yy = t; yy < b; ++yy)
      for (int xx = l; xx < r; ++xx) PlotPen(dc, fr.refX + xx, fr.refY + yy, colour);
  } else {
    const POINT c[4] = {fr.Map(l, t), fr.Map(r, t), fr.Map(l, b), fr.Map(r, b)};
    int x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const POINT& p : c) x0 = std::min<int>(x0, p.x), x1 = std::max<int>(x1, p.x), y0 = std::min<int>(y0, p.y), y1 = std::max<int>(y1, p.y);
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) {
        const double dx = xx + 0.5 - fr.refX, dy = yy + 0.5 - fr.refY;
        const double fx = dx * fr.cosine - dy * fr.sine, fy = dx * fr.sine + dy * fr.cosine;
        if (fx >= l && fx < r && fy >= t && fy < b) PlotPen(dc, xx, yy, colour);
      }
  }
  dc.s.rop2 = saved;
}

int Width(Face& f, const std::u32string& s, const Style& st = Style{}) {
  int w = 0;
  for (char32_t c : s) w += Advance(f, c, st);
  return w;
}

// Draws text with its cell's top-left corner at (ox, oy) of the frame (the reference point
// and the escapement's turn); `advances`, when given, places each character (the caller's
// spacing in place of the font's). Returns the run's width.
int Render(DC& dc, Face& f, const Frame& fr, int ox, int oy, const std::u32string& s, const Style& st,
           const std::vector<int>* advances = nullptr) {
  int pen = ox;
  const int baseline = oy + f.ascent;
  for (size_t k = 0; k < s.size(); ++k) {
    std::vector<std::pair<int, int>> dots;
    int advance = 0;
    const POINT origin = fr.Map(pen, baseline);
    if (dc.print) {
      // A printer's page takes the character as text, laid over the surface when it ends.
      advance = Advance(f, s[k], st);
      if (advances && k < advances->size()) advance = (*advances)[k];
      int sx = 0, sy = 0;
      const POINT middle = fr.Map(pen + advance / 2, baseline - f.ascent / 2);
      if (Visible(dc, middle.x, middle.y, &sx, &sy)) {
        PrintedGlyph g;
        g.file = FaceOf(f, s[k]).file;
        g.em = f.pixels;
        g.bold = st.embolden != 0 || st.overstrike;
        g.italic = st.italic;
        g.code = s[k];
        {
          std::lock_guard<std::mutex> guard(Lock());
          bool turned = false;
          g.index = GlyphOf(FaceOf(f, s[k]), s[k], st, &turned);
        }
        g.x = origin.x + dc.s.viewport.x;
        g.y = origin.y + dc.s.viewport.y;
        g.colour = dc.s.text;
        g.escapement = st.escapement;
        PrintGlyph(dc, g);
      }
      pen += advance;
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (FT_GlyphSlot g = LoadStyled(f, s[k], st, true)) {
        const FT_Bitmap& bm = g->bitmap;
        int width = static_cast<int>(bm.width);
        const int rows = static_cast<int>(bm.rows);
        std::vector<unsigned char> ink(static_cast<size_t>(width) * rows);
        for (int row = 0; row < rows; ++row) {
          const unsigned char* line = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
          for (int col = 0; col < width; ++col)
            ink[static_cast<size_t>(row) * width + col] =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[col / 8] >> (7 - col % 8)) & 1 : line[col] > 127;
        }
        if (st.overstrike) ink = StruckTwice(ink, width++, rows);
        for (int row = 0; row < rows; ++row)
          for (int col = 0; col < width; ++col)
            if (ink[static_cast<size_t>(row) * width + col])
              dots.emplace_back(origin.x + g->bitmap_left + col, origin.y - g->bitmap_top + row);
        advance = static_cast<int>((g->advance.x + 32) >> 6);
      }
    }
    if (advances && k < advances->size()) advance = (*advances)[k];
    int saved = dc.s.rop2;
    dc.s.rop2 = R2_COPYPEN;
    for (auto& [px, py] : dots) PlotPen(dc, px, py, dc.s.text);
    dc.s.rop2 = saved;
    pen += advance;
  }
  const int width = pen - ox;
  if (st.underline || st.strike) {
    const int thick = std::max(1, f.pixels / 14);
    auto rule = [&](int top) { FillFrameRect(dc, fr, ox, top, ox + width, top + thick, dc.s.text); };
    if (st.underline) rule(baseline + std::max(1, f.descent / 3));
    if (st.strike) rule(baseline - f.ascent * 3 / 10);
  }
  return width;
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

std::vector<unsigned char> StruckTwice(const std::vector<unsigned char>& ink, int width, int rows) {
  const int out = width + 1;
  std::vector<unsigned char> bold(static_cast<size_t>(out) * rows, 0);
  auto at = [&](int row, int col) { return col >= 0 && col < width && ink[static_cast<size_t>(row) * width + col]; };
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < out; ++col)
      bold[static_cast<size_t>(row) * out + col] = at(row, col) || (at(row, col - 1) && !at(row, col + 1));
  return bold;
}

std::string FontFileForChar(const std::string& file, char32_t c) {
  if (c < U'0' || c > U'9') return file;
  return file == kGothicP ? kGothic : file == kMinchoP ? kMincho : file;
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
  const Style st = StyleOf(dc->s.font->log, *f);
  tm->tmAveCharWidth = Advance(*f, U'x', st);
  tm->tmMaxCharWidth = std::max(Advance(*f, U'W', st), Advance(*f, U'\u3042', st));
  tm->tmItalic = st.italic;
  tm->tmUnderlined = st.underline;
  tm->tmStruckOut = st.strike;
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
  size->cx = Width(*f, Decode(text, length), StyleOf(dc->s.font->log, *f));
  size->cy = f->ascent + f->descent;
  return TRUE;
}

namespace {

// The advance of each character from ExtTextOutA's array, which has one entry per byte (a
// double-byte character moves by the sum of its two); empty when the text does not decode
// one character per CP932 character.
std::vector<int> CharAdvances(LPCSTR text, UINT length, const INT* dx, size_t chars) {
  std::vector<int> out;
  for (UINT i = 0; i < length;) {
    const bool pair = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < length;
    out.push_back(dx[i] + (pair ? dx[i + 1] : 0));
    i += pair ? 2 : 1;
  }
  if (out.size() != chars) out.clear();
  return out;
}

}  // namespace

namespace {

// Draws decoded text at reference point (x, y): aligned by the DC's text alignment in the
// unturned frame, then turned about the point by the font's escapement.
BOOL DrawDecoded(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u32string& s,
                 const std::vector<int>& advances) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->s.font) return FALSE;
  Face* f = FaceFor(dc->s.font->log);
  if (!f) return FALSE;
  const Style st = StyleOf(dc->s.font->log, *f);
  Brush bk;
  bk.color = dc->s.bk;
  if ((options & ETO_OPAQUE) && rect) FillDeviceRect(*dc, *rect, bk);
  int w = 0;
  if (advances.empty()) w = Width(*f, s, st);
  else for (int a : advances) w += a;
  int h = f->ascent + f->descent;
  Frame fr;
  fr.refX = x, fr.refY = y;
  Turn(st.escapement, &fr.sine, &fr.cosine);
  int ox = 0, oy = 0;
  UINT a = dc->s.align;
  if ((a & TA_CENTER) == TA_CENTER) ox = -w / 2;
  else if (a & TA_RIGHT) ox = -w;
  if ((a & TA_BASELINE) == TA_BASELINE) oy = -f->ascent;
  else if (a & TA_BOTTOM) oy = -h;
  std::optional<std::vector<RECT>> saved = dc->s.clip;
  if ((options & ETO_CLIPPED) && rect) IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  if (dc->s.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    if (fr.Plain()) FillDeviceRect(*dc, RECT{x + ox, y + oy, x + ox + w, y + oy + h}, bk);
    else FillFrameRect(*dc, fr, ox, oy, ox + w, oy + h, dc->s.bk);
  }
  Render(*dc, *f, fr, ox, oy, s, st, advances.empty() ? nullptr : &advances);
  dc->s.clip = saved;
  return TRUE;
}

std::u32string DecodeWide(LPCWSTR text, UINT length) {
  std::u32string out;
  for (UINT i = 0; text && i < length; ++i) {
    const char32_t u = static_cast<char16_t>(text[i]);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

}  // namespace

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  if (pel::gdi::meta::Recording(hdc)) {
    if ((length && !text) || length > 8000) return FALSE;
    auto w16 = [](LONG v) { return uint16_t(int16_t(std::clamp<LONG>(v, -32768, 32767))); };
    UINT kept = options & (ETO_OPAQUE | ETO_CLIPPED);
    std::vector<uint16_t> words = {w16(y), w16(x), uint16_t(length), uint16_t(rect ? kept : 0)};
    if (rect && kept)
      for (LONG v : {rect->left, rect->top, rect->right, rect->bottom}) words.push_back(w16(v));
    std::string tail(text ? text : "", length);
    if (tail.size() % 2) tail.push_back('\0');
    if (dx)
      for (UINT i = 0; i < length; ++i) tail.push_back(char(dx[i] & 0xFF)), tail.push_back(char((dx[i] >> 8) & 0xFF));
    return pel::gdi::meta::RecordWords(hdc, 0xA32, words, tail.data(), tail.size()) ? TRUE : FALSE;
  }
  std::u32string s = Decode(text, static_cast<int>(length));
  std::vector<int> advances;
  if (dx && text) advances = CharAdvances(text, length, dx, s.size());
  return DrawDecoded(hdc, x, y, options, rect, s, advances);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx) {
  if (length && !text) return FALSE;
  if (pel::gdi::meta::Recording(hdc)) {
    // A metafile keeps CP932 text: what has no CP932 form is left out.
    std::string bytes;
    std::vector<INT> byteDx;
    for (UINT i = 0; i < length; ++i) {
      char b[8];
      const int n = WideCharToMultiByte(932, 0, text + i, 1, b, sizeof b, nullptr, nullptr);
      for (int k = 0; k < n; ++k) {
        bytes.push_back(b[k]);
        byteDx.push_back(dx && k == 0 ? dx[i] : 0);
      }
    }
    return ExtTextOutA(hdc, x, y, options, rect, bytes.data(), UINT(bytes.size()), dx ? byteDx.data() : nullptr);
  }
  std::u32string s = DecodeWide(text, length);
  std::vector<int> advances;
  if (dx) {
    // One entry per UTF-16 unit: a surrogate pair moves by the sum of its two.
    for (UINT i = 0; i < length; ++i) {
      const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
      advances.push_back(dx[i] + (pair ? dx[i + 1] : 0));
      if (pair) ++i;
    }
  }
  return DrawDecoded(hdc, x, y, options, rect, s, advances);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
  auto dc = FindDC(hdc);
  if (!dc || !size || !dc->s.font || length < 0 || (length && !text)) return FALSE;
  Face* f = FaceFor(dc->s.font->log);
  if (!f) return FALSE;
  size->cx = Width(*f, DecodeWide(text, UINT(length)), StyleOf(dc->s.font->log, *f));
  size->cy = f->ascent + f->descent;
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

namespace {

bool Lead(const std::string& s, size_t i) { return IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size(); }
size_t Next(const std::string& s, size_t i) { return i + (Lead(s, i) ? 2 : 1); }

// Characters a line may not begin with: closing brackets and the small punctuation.
bool NoBreakBefore(const std::string& s, size_t i) {
  static const char* const kClosers[] = {"、", "。", "，", "．", "」", "』", "）", "】", "・", "ー", "ゃ", "ゅ", "ょ", "っ", "ャ", "ュ", "ョ", "ッ"};
  if (i >= s.size()) return false;
  const char c = s[i];
  if (c == ')' || c == ']' || c == '}' || c == ',' || c == '.' || c == '!' || c == '?' || c == ':' || c == ';') return true;
  if (!Lead(s, i)) return false;
  for (const char* k : kClosers)
    if (s.compare(i, 2, k) == 0) return true;
  return false;
}

// One line DrawText shows: its text with the '&' prefixes taken out, and where the mnemonic
// underline goes (the byte offset of the marked character, or npos).
struct Line {
  std::string text;
  size_t mnemonic = std::string::npos;
};

int Extent(HDC hdc, const std::string& s, size_t n) {
  SIZE sz{};
  GetTextExtentPoint32A(hdc, s.c_str(), static_cast<int>(n), &sz);
  return sz.cx;
}

// The line cut to whole characters that fit in `width` with "..." after them; `more` when text
// follows that is not shown, so the "..." goes on even where the line itself fits.
void EndEllipsis(HDC hdc, Line* l, int width, bool more = false) {
  if (!more && Extent(hdc, l->text, l->text.size()) <= width) return;
  const int dots = Extent(hdc, "...", 3);
  size_t keep = 0;
  for (size_t i = 0; i < l->text.size();) {
    size_t next = Next(l->text, i);
    if (Extent(hdc, l->text, next) + dots > width) break;
    keep = i = next;
  }
  l->text = l->text.substr(0, keep) + "...";
  if (l->mnemonic != std::string::npos && l->mnemonic >= keep) l->mnemonic = std::string::npos;
}

// The lines DrawText shows: split at line ends, '&' prefixes taken out, wrapped at blanks and
// between double-byte characters (never before a closing mark).
std::vector<Line> LayOut(HDC hdc, std::string text, UINT format, int width) {
  size_t mnemonic = std::string::npos;
  if (!(format & DT_NOPREFIX)) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&') {
        if (i + 1 < text.size() && text[i + 1] == '&') t += '&', ++i;
        else if (i + 1 < text.size() && mnemonic == std::string::npos) mnemonic = t.size();
        continue;
      }
      t += text[i];
      if (Lead(text, i)) t += text[++i];
    }
    text = t;
    if (format & DT_HIDEPREFIX) mnemonic = std::string::npos;
  }
  if (format & DT_EXPANDTABS) {
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
      if (mnemonic != std::string::npos && i == mnemonic) mnemonic = t.size();
      t += text[i] == '\t' ? std::string(8, ' ') : std::string(1, text[i]);
    }
    text = t;
  }
  std::vector<Line> lines;
  auto add = [&](std::string s, size_t from) {
    Line l;
    l.text = std::move(s);
    if (mnemonic != std::string::npos && mnemonic >= from && mnemonic < from + l.text.size()) l.mnemonic = mnemonic - from;
    lines.push_back(std::move(l));
  };
  if (format & DT_SINGLELINE) {
    add(text, 0);
    return lines;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t from = start;
    if (format & DT_WORDBREAK) {
      // Break before the character that would pass the width, at the last place a break may go.
      while (!line.empty()) {
        size_t i = 0, lastBreak = std::string::npos, fit = 0;
        bool prevWide = false;
        while (i < line.size()) {
          size_t next = Next(line, i);
          const bool wide = next - i == 2;
          if (Extent(hdc, line, next) > width && i > 0) break;
          if (line[i] == ' ') lastBreak = i;
          else if (i > 0 && (wide || prevWide) && line[i - 1] != ' ' && !NoBreakBefore(line, i)) lastBreak = i;
          prevWide = wide;
          fit = next;
          i = next;
        }
        if (fit >= line.size()) break;
        size_t cut = lastBreak != std::string::npos && lastBreak > 0 ? lastBreak : fit;
        add(line.substr(0, cut), from);
        const size_t skip = cut + (line[cut] == ' ' ? 1 : 0);
        line = line.substr(skip);
        from += skip;
      }
    }
    add(line, from);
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
  const int width = rect->right - rect->left;
  auto lines = LayOut(hdc, s, format, width);
  int lineHeight = tm.tmHeight;
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    // Wrapped text keeps the lines that fit whole; the last of them ends in "...".
    bool more = false;
    if ((format & DT_WORDBREAK) && !(format & DT_CALCRECT) && lineHeight > 0) {
      const size_t fit = static_cast<size_t>(std::max(1, static_cast<int>(rect->bottom - rect->top) / lineHeight));
      if (lines.size() > fit) lines.resize(fit), more = true;
    }
    for (size_t i = 0; i < lines.size(); ++i) EndEllipsis(hdc, &lines[i], width, more && i + 1 == lines.size());
  }
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, Extent(hdc, l.text, l.text.size()));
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
    const int w = Extent(hdc, l.text, l.text.size());
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    TextOutA(hdc, x, y, l.text.c_str(), static_cast<int>(l.text.size()));
    if (l.mnemonic != std::string::npos) {
      // The mnemonic's underline: a row of the text colour under its character.
      const int from = x + Extent(hdc, l.text, l.mnemonic);
      const int to = x + Extent(hdc, l.text, Next(l.text, l.mnemonic));
      const int row = y + tm.tmAscent + 1;
      const int rop = dc->s.rop2;
      dc->s.rop2 = R2_COPYPEN;
      for (int xx = from; xx < to; ++xx) PlotPen(*dc, xx, row, dc->s.text);
      dc->s.rop2 = rop;
    }
    y += lineHeight;
  }
  dc->s.clip = saved;
  dc->s.align = savedAlign;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top : total;
}
