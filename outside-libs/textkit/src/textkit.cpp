// Fonts are FreeType faces on the files the GDI picks for the same face name, sized and
// styled as the GDI sizes and styles them, so a run measured here is as wide as the GDI's;
// HarfBuzz gives the advances. Glyphs are drawn as the GDI draws them: monochrome, pixel by
// pixel through the DC, so its clip and origin apply.
#include "gdi/owned.h"
#include "textkit/textkit.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>
#include <hb-aat.h>
#include <hb-ot.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/codepage.h"

// A rendered monochrome glyph, kept so that a character is rendered once per font.
struct TkGlyph {
  bool ok = false;
  int left = 0, top = 0, width = 0, rows = 0, pitch = 0;
  std::vector<unsigned char> bits;
};

struct TkFont {
  std::map<char32_t, TkGlyph> glyphs;
  TkContext* context = nullptr;
  std::string key;
  int refs = 1;
  FT_Face face = nullptr;
  FT_Face digits = nullptr;  // the face of the digits, when the GDI takes them from another
  hb_font_t* hb = nullptr;  // a sub-font of FreeType's that keeps the advances it was told
  std::unordered_map<hb_codepoint_t, hb_position_t> advances;  // by glyph
  // Whole advances (26.6, as RawAdvances gives them) of characters no lookup of the plain
  // shaping touches, by code point in pages of 256: kPending not asked yet, kShaped shaped
  // with its neighbours. Built lazily; `involved` holds the glyphs the lookups name.
  std::vector<std::unique_ptr<int32_t[]>> plain;
  hb_set_t* involved = nullptr;
  std::unordered_map<std::u32string, std::vector<long>> stretches;  // shaped stretches by text
  bool planned = false, contextual = false;
  int em = 0, ascent = 0, descent = 0;
  FT_Pos embolden = 0;
  bool overstrike = false;  // small bold: the glyph struck twice, as the GDI does
  bool italic = false;
  DWORD flags = 0;
};

struct TkContext {
  std::mutex lock;
  FT_Library library = nullptr;
  std::map<std::string, TkFont*> fonts;  // by LOGFONT
  size_t cacheLimit = 64;
  HDC dc = nullptr;
  TkFont* font = nullptr;
  COLORREF back = 0xFFFFFF, text = 0;
  int mode = TK_OPAQUE;
  DWORD drawFlags = 0;
};

namespace {

std::string FaceName(const LOGFONTW& lf) {
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) name.push_back(lf.lfFaceName[i]);
  auto bytes = pel::cp932::FromUtf16(name);
  return bytes ? *bytes : std::string();
}

// The fields that change a font's look, as the cache's key.
std::string KeyOf(const LOGFONTW& lf) {
  LOGFONTW k{};
  k.lfHeight = lf.lfHeight;
  k.lfWidth = lf.lfWidth;
  k.lfWeight = lf.lfWeight;
  k.lfItalic = lf.lfItalic ? 1 : 0;
  k.lfCharSet = lf.lfCharSet;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) k.lfFaceName[i] = lf.lfFaceName[i];
  return std::string(reinterpret_cast<const char*>(&k), sizeof k);
}

// The em size as the GDI reads lfHeight: negative the em, positive the cell, 0 twelve pixels.
int EmPixels(const LOGFONTW& lf, FT_Face face) {
  if (lf.lfHeight < 0) return lf.lfHeight < -4096 ? 4096 : -lf.lfHeight;
  if (lf.lfHeight == 0) return 12;
  const long cell = face->ascender - face->descender;
  const long height = std::min<long>(lf.lfHeight, 4096);
  return cell > 0 ? static_cast<int>(height * face->units_per_EM / cell) : static_cast<int>(height);
}

// Glyph advances asked of FreeType once a font: shaping asks for every glyph's each time, and
// a hinted advance runs the glyph's program (most of a page's measuring). Called under the
// context's lock, as shaping is.
void KeptAdvances(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* glyph, unsigned glyphStride,
                  hb_position_t* advance, unsigned advanceStride, void*) {
  auto& kept = static_cast<TkFont*>(data)->advances;
  hb_font_t* parent = hb_font_get_parent(font);
  for (unsigned i = 0; i < count; ++i) {
    auto it = kept.find(*glyph);
    if (it == kept.end()) it = kept.emplace(*glyph, hb_font_get_glyph_h_advance(parent, *glyph)).first;
    *advance = it->second;
    glyph = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyph) + glyphStride);
    advance = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advance) + advanceStride);
  }
}

hb_font_funcs_t* KeptAdvanceFuncs() {
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();  // the rest go to the parent
    hb_font_funcs_set_glyph_h_advances_func(f, KeptAdvances, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

void Free(TkFont* f) {
  if (f->involved) hb_set_destroy(f->involved);
  if (f->hb) hb_font_destroy(f->hb);
  if (f->digits) FT_Done_Face(f->digits);
  if (f->face) FT_Done_Face(f->face);
  delete f;
}

// A UTF-16 run as code points, each with the number of units it took.
void Decode(const WCHAR* text, int length, std::vector<char32_t>& out, std::vector<int>& units) {
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    int n = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      n = 2;
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
    units.push_back(n);
  }
}

bool IsDigit(const TkFont* f, char32_t c) { return f->digits && c >= U'0' && c <= U'9'; }

// The glyph of `c` styled as the GDI styles it; null when the font has none.
FT_GlyphSlot LoadGlyph(TkFont* f, char32_t c, bool render) {
  FT_Face face = IsDigit(f, c) ? f->digits : f->face;
  if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return nullptr;
  FT_GlyphSlot g = face->glyph;
  if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (f->embolden) FT_Outline_EmboldenXY(&g->outline, f->embolden, f->embolden / 2);
    if (f->italic) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(&g->outline, &shear);
    }
  }
  return !render || FT_Render_Glyph(g, FT_RENDER_MODE_MONO) == 0 ? g : nullptr;
}

// No features: every character keeps its own glyph and advance, as the stored widths need.
const hb_feature_t kPlain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                               {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                               {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};

// Each code point's advance in 26.6 pixels, from HarfBuzz with the GDI's emboldening.
std::vector<long> ShapedAdvances(TkFont* f, const std::vector<char32_t>& cps) {
  std::vector<long> out(cps.size(), 0);
  if (cps.empty()) return out;
  hb_buffer_t* buf = hb_buffer_create();
  for (size_t i = 0; i < cps.size(); ++i) hb_buffer_add(buf, cps[i], static_cast<unsigned>(i));
  hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_COMMON);
  hb_shape(f->hb, buf, kPlain, 3);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  for (unsigned i = 0; i < n; ++i) {
    const unsigned at = info[i].cluster;
    if (at < out.size()) out[at] += pos[i].x_advance + (info[i].codepoint ? f->embolden + (f->overstrike ? 64 : 0) : 0);
  }
  hb_buffer_destroy(buf);
  // Digits measure with the face that draws them.
  for (size_t i = 0; i < cps.size(); ++i)
    if (IsDigit(f, cps[i]))
      if (FT_GlyphSlot g = LoadGlyph(f, cps[i], false)) out[i] = g->advance.x + f->embolden + (f->overstrike ? 64 : 0);
  return out;
}


constexpr int32_t kPending = INT32_MIN, kShaped = INT32_MIN + 1;
constexpr size_t kKeptStretches = 1 << 15, kKeptStretchLength = 64;  // longer ones are shaped each time

// Shaping that can join or move characters (marks, joiners, selectors, jamo, ignorables,
// emoji modifiers) needs the run; any other character shapes alone as it does in a run when no
// lookup of the font names its glyph.
bool JoinsNeighbours(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
      return true;
    default:
      break;
  }
  return c == 0x034F || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x115F && c <= 0x1160) || c == 0x3164 ||
         (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xD7B0 && c <= 0xD7FF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || c >= 0xE0000;
}

// The glyphs any lookup of the plain shaping names (as input, context or output); a font with
// layout tables this cannot read (AAT) keeps every run shaped whole.
void Plan(TkFont* f) {
  f->planned = true;
  hb_face_t* face = hb_font_get_face(f->hb);
  if (hb_aat_layout_has_substitution(face) || hb_aat_layout_has_positioning(face)) {
    f->contextual = true;
    return;
  }
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = HB_SCRIPT_COMMON;
  props.language = hb_language_get_default();
  hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, kPlain, 3, nullptr);
  f->involved = hb_set_create();
  hb_set_t* lookups = hb_set_create();
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    hb_set_clear(lookups);
    hb_ot_shape_plan_collect_lookups(plan, table, lookups);
    for (hb_codepoint_t i = HB_SET_VALUE_INVALID; hb_set_next(lookups, &i);)
      hb_ot_layout_lookup_collect_glyphs(face, table, i, f->involved, f->involved, f->involved, f->involved);
  }
  hb_set_destroy(lookups);
  hb_shape_plan_destroy(plan);
}

// The kept advance of `c`, shaped alone the first time; kShaped when a lookup names its glyph
// or it joins its neighbours.
int32_t PlainAdvance(TkFont* f, char32_t c) {
  if (c > 0x10FFFF) return kShaped;
  auto& page = f->plain[c >> 8];
  if (!page) {
    page = std::make_unique<int32_t[]>(256);
    std::fill_n(page.get(), 256, kPending);
  }
  int32_t& kept = page[c & 0xFF];
  if (kept != kPending) return kept;
  hb_codepoint_t glyph = 0;
  if (f->contextual || JoinsNeighbours(c) || !hb_font_get_nominal_glyph(f->hb, c, &glyph) || glyph == 0 ||
      hb_set_has(f->involved, glyph) ||
      hb_ot_layout_get_glyph_class(hb_font_get_face(f->hb), glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK) {
    kept = kShaped;
  } else {
    const long a = ShapedAdvances(f, {c})[0];
    kept = a > INT32_MIN + 1 && a < INT32_MAX ? static_cast<int32_t>(a) : kShaped;
  }
  return kept;
}

// Each code point's advance in 26.6 pixels. A lookup only matches glyphs it names, so a
// character no lookup names and that joins no neighbour shapes alone as in its run: it is
// kept per character. The stretches between such characters are shaped on their own (with the
// character a joining one clings to) and kept by their text, as words repeat.
std::vector<long> RawAdvances(TkFont* f, const std::vector<char32_t>& cps) {
  if (!f->planned) {
    Plan(f);
    f->plain.resize(0x1100);
  }
  if (f->contextual) return ShapedAdvances(f, cps);
  const size_t n = cps.size();
  std::vector<long> out(n, 0);
  std::vector<char> free(n);  // bytes: a bit vector's reads and writes were a tenth of this call
  for (size_t i = 0; i < n; ++i) {
    const int32_t a = PlainAdvance(f, cps[i]);
    free[i] = a != kShaped;
    if (free[i]) out[i] = a;
  }
  std::vector<char32_t> part;
  for (size_t i = 0; i < n;) {
    if (free[i]) {
      ++i;
      continue;
    }
    size_t start = i, end = i;
    while (end < n && !free[end]) ++end;
    if (start > 0 && JoinsNeighbours(cps[start])) --start;
    if (end < n && JoinsNeighbours(cps[end - 1])) ++end;
    part.assign(cps.begin() + static_cast<long>(start), cps.begin() + static_cast<long>(end));
    if (part.size() > kKeptStretchLength) {
      const std::vector<long> shaped = ShapedAdvances(f, part);
      std::copy(shaped.begin(), shaped.end(), out.begin() + static_cast<long>(start));
      i = end;
      continue;
    }
    std::u32string key(part.begin(), part.end());
    auto it = f->stretches.find(key);
    if (it == f->stretches.end()) {
      if (f->stretches.size() >= kKeptStretches) f->stretches.clear();
      it = f->stretches.emplace(std::move(key), ShapedAdvances(f, part)).first;
    }
    std::copy(it->second.begin(), it->second.end(), out.begin() + static_cast<long>(start));
    i = end;
  }
  return out;
}

// The same in whole pixels, rounded as the GDI rounds.
std::vector<int> Advances(TkFont* f, const std::vector<char32_t>& cps) {
  std::vector<int> out;
  for (long a : RawAdvances(f, cps)) out.push_back(static_cast<int>((a + 32) >> 6));
  return out;
}

}  // namespace

TK_API int TkInitSetup(TKSETUP* setup) {
  if (!setup) return 0;
  setup->size = sizeof(TKSETUP);
  setup->version = 1;
  setup->options = 0;
  setup->cacheLimit = 64;
  return 1;
}

TK_API HTKCONTEXT TkCreateContext(const TKSETUP* setup) {
  if (!setup || setup->size != sizeof(TKSETUP) || setup->version != 1) return nullptr;
  auto* c = new TkContext;
  if (FT_Init_FreeType(&c->library) != 0) {
    delete c;
    return nullptr;
  }
  if (setup->cacheLimit) c->cacheLimit = setup->cacheLimit;
  return c;
}

TK_API int TkReleaseContext(HTKCONTEXT c) {
  if (!c) return 0;
  for (auto& [key, f] : c->fonts) Free(f);
  FT_Done_FreeType(c->library);
  delete c;
  return 1;
}

TK_API HTKFONT TkCreateFont(HTKCONTEXT c, const LOGFONTW* lf, DWORD flags) {
  if (!c || !lf) return nullptr;
  std::lock_guard<std::mutex> guard(c->lock);
  const std::string key = KeyOf(*lf);
  auto it = c->fonts.find(key);
  if (it != c->fonts.end()) {
    ++it->second->refs;
    return it->second;
  }
  // Fonts no engine holds any more make room for new ones.
  for (auto i = c->fonts.begin(); c->fonts.size() >= c->cacheLimit && i != c->fonts.end();) {
    if (i->second->refs == 0 && i->second != c->font) {
      Free(i->second);
      i = c->fonts.erase(i);
    } else {
      ++i;
    }
  }
  auto* f = new TkFont;
  f->context = c;
  f->key = key;
  f->flags = flags;
  const std::string file = pel::gdi::FontFileFor(FaceName(*lf).c_str());
  if (FT_New_Face(c->library, file.c_str(), 0, &f->face) != 0) {
    delete f;
    return nullptr;
  }
  f->em = std::max(1, EmPixels(*lf, f->face));
  FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(f->em));
  f->ascent = static_cast<int>((f->face->size->metrics.ascender + 63) >> 6);
  f->descent = static_cast<int>((-f->face->size->metrics.descender + 63) >> 6);
  const std::string digits = pel::gdi::FontFileForChar(file, U'0');
  if (digits != file && FT_New_Face(c->library, digits.c_str(), 0, &f->digits) == 0)
    FT_Set_Pixel_Sizes(f->digits, 0, static_cast<FT_UInt>(f->em));
  if (lf->lfWeight >= FW_SEMIBOLD) {
    if (f->em < pel::gdi::kOutlineBoldPixels) f->overstrike = true;
    else f->embolden = f->em * 64 / 14;
  }
  f->italic = lf->lfItalic != 0;
  hb_font_t* ft = hb_ft_font_create_referenced(f->face);
  hb_ft_font_set_load_flags(ft, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
  f->hb = hb_font_create_sub_font(ft);  // holds the parent
  hb_font_destroy(ft);
  hb_font_set_funcs(f->hb, KeptAdvanceFuncs(), f, nullptr);
  c->fonts.emplace(key, f);
  return f;
}

TK_API int TkReleaseFont(HTKFONT f) {
  if (!f) return 0;
  std::lock_guard<std::mutex> guard(f->context->lock);
  if (f->refs > 0) --f->refs;
  return 1;
}

TK_API int TkBeginDC(HTKCONTEXT c, HDC dc) {
  if (!c || !dc) return 0;
  c->dc = dc;
  return 1;
}

TK_API int TkEndDC(HTKCONTEXT c) {
  if (!c) return 0;
  c->dc = nullptr;
  return 1;
}

TK_API HTKFONT TkSelectFont(HTKCONTEXT c, HTKFONT f) {
  if (!c) return nullptr;
  TkFont* old = c->font;
  c->font = f;
  return old;
}

TK_API COLORREF TkSetBkColor(HTKCONTEXT c, COLORREF color) {
  if (!c) return CLR_INVALID;
  std::swap(c->back, color);
  return color;
}

TK_API COLORREF TkSetTextColor(HTKCONTEXT c, COLORREF color) {
  if (!c) return CLR_INVALID;
  std::swap(c->text, color);
  return color;
}

TK_API int TkSetBkMode(HTKCONTEXT c, int mode) {
  if (!c || (mode != TK_TRANSPARENT && mode != TK_OPAQUE)) return 0;
  std::swap(c->mode, mode);
  return mode;
}

TK_API DWORD TkGetDrawFlags(HTKCONTEXT c) { return c ? c->drawFlags : 0; }

TK_API DWORD TkSetDrawFlags(HTKCONTEXT c, DWORD flags) {
  if (!c) return 0;
  std::swap(c->drawFlags, flags);
  return flags;
}

TK_API int TkTextExtent(HTKCONTEXT c, const WCHAR* text, int length, SIZE* size) {
  if (!c || !size || length < 0 || (length && !text)) return 0;
  size->cx = size->cy = 0;
  TkFont* f = c->font;
  if (!f) return 0;
  std::lock_guard<std::mutex> guard(c->lock);
  std::vector<char32_t> cps;
  std::vector<int> units;
  Decode(text, length, cps, units);
  for (int a : Advances(f, cps)) size->cx += a;
  size->cy = f->ascent + f->descent;
  return 1;
}

TK_API int TkDrawRun(HTKCONTEXT c, int x, int y, const WCHAR* text, int length, const int* advances) {
  if (!c || !c->dc || !c->font || length < 0 || (length && !text)) return 0;
  TkFont* f = c->font;
  std::lock_guard<std::mutex> guard(c->lock);
  std::vector<char32_t> cps;
  std::vector<int> units;
  Decode(text, length, cps, units);
  std::vector<int> own;
  if (!advances) own = Advances(f, cps);
  std::vector<int> steps(cps.size());
  for (size_t i = 0, unit = 0; i < cps.size(); unit += static_cast<size_t>(units[i]), ++i) {
    if (!advances) {
      steps[i] = own[i];
      continue;
    }
    steps[i] = advances[unit] + (units[i] == 2 ? advances[unit + 1] : 0);
  }
  long width = 0;
  for (int s : steps) width += s;
  const int height = f->ascent + f->descent;
  if (c->mode == TK_OPAQUE && width > 0) {
    RECT cell{x, y, static_cast<LONG>(x + std::min<long>(width, 0x7FFF)), y + height};
    FillRect(c->dc, &cell, pel::gdi::UniqueBrush(CreateSolidBrush(c->back)).get());
  }
  int pen = x;
  for (size_t i = 0; i < cps.size(); pen += steps[i], ++i) {
    if (cps[i] == ' ') continue;
    auto it = f->glyphs.find(cps[i]);
    if (it == f->glyphs.end()) {
      TkGlyph glyph;
      if (const FT_GlyphSlot g = LoadGlyph(f, cps[i], true)) {
        const FT_Bitmap& b = g->bitmap;
        glyph.ok = true;
        glyph.left = g->bitmap_left;
        glyph.top = g->bitmap_top;
        glyph.width = static_cast<int>(b.width);
        glyph.rows = static_cast<int>(b.rows);
        std::vector<unsigned char> ink(static_cast<size_t>(glyph.width) * glyph.rows);
        for (int row = 0; row < glyph.rows; ++row) {
          const unsigned char* line = b.buffer + static_cast<long>(row) * b.pitch;
          for (int col = 0; col < glyph.width; ++col)
            ink[static_cast<size_t>(row) * glyph.width + col] = (line[col >> 3] >> (7 - (col & 7))) & 1;
        }
        if (f->overstrike) ink = pel::gdi::StruckTwice(ink, glyph.width++, glyph.rows);
        glyph.pitch = (glyph.width + 7) / 8;
        glyph.bits.assign(static_cast<size_t>(glyph.pitch) * glyph.rows, 0);
        for (int row = 0; row < glyph.rows; ++row)
          for (int col = 0; col < glyph.width; ++col)
            if (ink[static_cast<size_t>(row) * glyph.width + col])
              glyph.bits[static_cast<size_t>(row) * glyph.pitch + (col >> 3)] |= 0x80 >> (col & 7);
      }
      it = f->glyphs.emplace(cps[i], std::move(glyph)).first;
    }
    const TkGlyph& g = it->second;
    if (!g.ok) continue;
    for (int row = 0; row < g.rows; ++row) {
      const unsigned char* line = g.bits.data() + static_cast<size_t>(row) * g.pitch;
      for (int col = 0; col < g.width; ++col)
        if (line[col >> 3] & (0x80 >> (col & 7)))
          SetPixel(c->dc, pen + g.left + col, y + f->ascent - g.top + row, c->text);
    }
  }
  return 1;
}

TK_API WCHAR TkTranslateChar(int mode, WCHAR ch) {
  (void)mode;
  return ch;
}

TK_API int TkInputLanguage(DWORD charset, DWORD layout) {
  (void)charset;
  (void)layout;
  return 1;
}

TK_API int TkFocus() { return 1; }

namespace {
bool InRange(WORD c, WORD lo, WORD hi) { return c >= lo && c <= hi; }
}  // namespace

TK_API int TkCharProperty(HTKCONTEXT, WORD c) {
  if (InRange(c, 0x3041, 0x309f) || InRange(c, 0x30a1, 0x30fa) || InRange(c, 0x30fc, 0x30ff) ||
      InRange(c, 0xff66, 0xff9f) || InRange(c, 0x31f0, 0x31ff))
    return TK_PROP_KANA;
  if (InRange(c, 0x4e00, 0x9fff) || InRange(c, 0x3400, 0x4dbf) || InRange(c, 0xf900, 0xfaff) || c == 0x3005 ||
      c == 0x3007)
    return TK_PROP_IDEOGRAPH;
  if (InRange(c, 0xff10, 0xff19)) return TK_PROP_DIGIT;
  if (InRange(c, 0xff21, 0xff3a) || InRange(c, 0xff41, 0xff5a) || InRange(c, 0x0100, 0x024f) ||
      InRange(c, 0x0370, 0x03ff) || InRange(c, 0x0400, 0x04ff) || InRange(c, 0x1e00, 0x1eff))
    return TK_PROP_LETTER;
  if (InRange(c, 0x3000, 0x303f) || InRange(c, 0xff01, 0xff0f) || InRange(c, 0xff1a, 0xff20) ||
      InRange(c, 0xff3b, 0xff40) || InRange(c, 0xff5b, 0xff65) || InRange(c, 0x2000, 0x2bff) || c == 0x30fb)
    return TK_PROP_PUNCT;
  return 0;
}

TK_API HTKFONT TkCreateStyleFont(HTKCONTEXT c, int, const TKSTYLE* style, TKMEASURE* a, TKMEASURE* b, int, int, int) {
  if (!c || !style) return nullptr;
  for (TKMEASURE* m : {a, b})
    if (m) m->scale = 1024;
  return TkCreateFont(c, &style->font, 0);
}

TK_API int TkDeleteStyleFont(HTKCONTEXT c, HTKFONT f) {
  if (!c || !f || f->context != c) return 0;
  return TkReleaseFont(f);
}

TK_API int TkCharAdvances(HTKCONTEXT c, const TKSTYLE* style, int, const WCHAR* codes, int count, int, int, LONG* out,
                          int, int) {
  if (!c || !codes || !out || count <= 0) return 0;
  TkFont* f = c->font;
  TkFont* own = nullptr;
  if (!f) {
    if (!style || !(own = TkCreateStyleFont(c, 0, style, nullptr, nullptr, 0, 0, 0))) return 0;
    f = own;
  }
  {
    std::lock_guard<std::mutex> guard(c->lock);
    std::vector<char32_t> cps;
    std::vector<int> units;
    Decode(codes, count, cps, units);
    // Unrounded advances keep the 1/1024 em precise at small sizes.
    const std::vector<long> adv = RawAdvances(f, cps);
    const long em64 = static_cast<long>(f->em) * 64;
    for (size_t i = 0, unit = 0; i < cps.size(); unit += static_cast<size_t>(units[i]), ++i) {
      out[unit] = static_cast<LONG>(std::clamp<long>((adv[i] * 1024 + em64 / 2) / em64, 0, 1 << 20));
      if (units[i] == 2) out[unit + 1] = 0;
    }
  }
  if (own) TkReleaseFont(own);
  return count;
}
