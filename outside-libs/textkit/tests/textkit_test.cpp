// textkit through its ordinals, on memory surfaces, against the layer's GDI.
#include "textkit/textkit.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"

#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

// The library is loaded on the first call and its handle kept for the whole run, so every lookup
// goes through the same module. A failed load is kept too; the fixture checks for it before using
// any ordinal.
HMODULE Lib() {
  static HMODULE lib = LoadLibraryA("textkit.dll");
  return lib;
}

// F is a bare function type, and nothing compares it with the export, so each call site must spell
// out the exact signature. An ordinal the library does not export gives null, which must not be
// called.
template <typename F>
F* Ordinal(WORD n) {
  return reinterpret_cast<F*>(GetProcAddress(Lib(), MAKEINTRESOURCEA(n)));
}

// The two LOGFONT forms are laid out alike up to the face name, so the numeric fields go over in
// one copy. Only the name needs converting, from CP932 to UTF-16; a name that fails to convert is
// left empty. The loop stops one unit short, so the zeroed record keeps its terminator.
LOGFONTW Wide(const LOGFONTA& a) {
  LOGFONTW w{};
  std::memcpy(&w, &a, offsetof(LOGFONTA, lfFaceName));
  std::u16string name = pel::cp932::ToUtf16(a.lfFaceName).value_or(u"");
  for (size_t i = 0; i < name.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = name[i];
  return w;
}

// The face is given in CP932 bytes. A negative height asks for that em size and a positive one for
// the height of the cell, as in GDI. Fields not set here stay 0, and copying at most LF_FACESIZE -
// 1 bytes keeps the name terminated.
LOGFONTA Font(const char* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Gives each test a context of its own and a 200 by 60 bitmap, so selections, colours and pixels
// do not carry over from one test to the next.
class TextKit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib(), nullptr);
    TKSETUP setup;
    ASSERT_EQ(Ordinal<int(TKSETUP*)>(1)(&setup), 1);
    context = Ordinal<HTKCONTEXT(const TKSETUP*)>(2)(&setup);
    ASSERT_NE(context, nullptr);
    screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kW, kH);
    old = SelectObject(dc, bitmap);
    // The surface starts out white all over, so that any other colour found later was put there by
    // the drawing under test.
    RECT all{0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    // The bitmap has to leave the device context before it is deleted, since GDI does not delete
    // one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    Ordinal<int(HTKCONTEXT)>(3)(context);
  }
  HTKFONT Make(const LOGFONTA& lf) {
    const LOGFONTW w = Wide(lf);
    return Ordinal<HTKFONT(HTKCONTEXT, const LOGFONTW*, DWORD)>(13)(context, &w, 0x3C0000);
  }
  // Measures inside its own 85 and 86 bracket. Ordinal 22 hands back the font selected before,
  // which is selected again at the end, so the caller's selection survives the call. The size
  // starts at -1, so an output that was never written cannot pass for a measurement.
  SIZE Extent(HTKFONT font, const std::u16string& s) {
    Ordinal<int(HTKCONTEXT, HDC)>(85)(context, dc);
    HTKFONT before = Ordinal<HTKFONT(HTKCONTEXT, HTKFONT)>(22)(context, font);
    SIZE size{-1, -1};
    EXPECT_EQ(Ordinal<int(HTKCONTEXT, const WCHAR*, int, SIZE*)>(106)(context, s.data(), static_cast<int>(s.size()), &size), 1);
    Ordinal<HTKFONT(HTKCONTEXT, HTKFONT)>(22)(context, before);
    Ordinal<int(HTKCONTEXT)>(86)(context);
    return size;
  }
  // The pixels of the colour inside the rectangle.
  int Count(COLORREF color, RECT r) {
    // Right and bottom are excluded, as in GDI rectangles: {10, 5, 40, 25} covers x from 10 to 39.
    // Only exact matches count, so a blended edge pixel would not.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == color;
    return n;
  }
  static constexpr int kW = 200, kH = 60;
  HTKCONTEXT context = nullptr;
  HDC screen = nullptr, dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(TextKit, RunsMeasureAsTheLayersTextOfTheSameFace) {
  // The list mixes em heights, a cell height (20), a bold face, and an empty name with height 0,
  // which leaves face and size to the defaults on both sides.
  const LOGFONTA fonts[] = {Font("ＭＳ Ｐゴシック", -12), Font("ＭＳ ゴシック", -16), Font("ＭＳ 明朝", 20),
                            Font("Arial", -13, FW_BOLD), Font("", 0)};
  const char* texts[] = {"Hello, world", "日本語のテキスト", "iiiWWW 123", "ｶﾀｶﾅ"};
  for (const LOGFONTA& lf : fonts) {
    HTKFONT font = Make(lf);
    ASSERT_NE(font, nullptr) << lf.lfFaceName;
    HFONT gdi = CreateFontIndirectA(&lf);
    HGDIOBJ was = SelectObject(dc, gdi);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    for (const char* t : texts) {
      SIZE want{};
      // The length here is in CP932 bytes, two for a kanji, while Extent passes UTF-16 units for
      // the same text.
      GetTextExtentPoint32A(dc, t, static_cast<int>(std::strlen(t)), &want);
      SIZE got = Extent(font, pel::cp932::ToUtf16(t).value_or(u""));
      // Without this, two zero widths would count as agreement.
      EXPECT_GT(want.cx, 0);
      EXPECT_EQ(got.cx, want.cx) << lf.lfFaceName << " " << lf.lfHeight << ": " << t;
      EXPECT_EQ(got.cy, tm.tmHeight) << lf.lfFaceName << " " << lf.lfHeight;
    }
    SelectObject(dc, was);
    DeleteObject(gdi);
  }
}

TEST_F(TextKit, EachDistinctFontIsKeptAndEqualOnesAreShared) {
  HTKFONT small = Make(Font("ＭＳ Ｐゴシック", -12));
  HTKFONT same = Make(Font("ＭＳ Ｐゴシック", -12));
  HTKFONT large = Make(Font("ＭＳ Ｐゴシック", -24));
  EXPECT_EQ(small, same);
  EXPECT_NE(small, large);
  // A later engine's font measures with its own size, not the first font made.
  EXPECT_GT(Extent(large, u"abc").cx, Extent(small, u"abc").cx);
  // One call of 14 on the shared handle must not spoil the font for its other holder: small is
  // measured again right after it.
  EXPECT_EQ(Ordinal<int(HTKFONT)>(14)(same), 1);
  EXPECT_EQ(Extent(small, u"abc").cx, Extent(Make(Font("ＭＳ Ｐゴシック", -12)), u"abc").cx);
  SIZE none{};
  Ordinal<int(HTKCONTEXT, HDC)>(85)(context, dc);
  // Extent put back the empty selection it found, so the context has begun here but has no font to
  // measure with.
  EXPECT_EQ(Ordinal<int(HTKCONTEXT, const WCHAR*, int, SIZE*)>(106)(context, u"a", 1, &none), 0);  // no font
  Ordinal<int(HTKCONTEXT)>(86)(context);
  // A zeroed setup is refused; the fixture's context comes from one that ordinal 1 filled in.
  TKSETUP bad{};
  EXPECT_EQ(Ordinal<HTKCONTEXT(const TKSETUP*)>(2)(&bad), nullptr);
}

TEST_F(TextKit, RunsLandAtTheGivenAdvancesInTheirColours) {
  HTKFONT font = Make(Font("ＭＳ ゴシック", -16));
  auto begin = Ordinal<int(HTKCONTEXT, HDC)>(85);
  auto draw = Ordinal<int(HTKCONTEXT, int, int, const WCHAR*, int, const int*)>(105);
  EXPECT_EQ(draw(context, 0, 0, u"x", 1, nullptr), 0);  // not begun
  begin(context, dc);
  Ordinal<HTKFONT(HTKCONTEXT, HTKFONT)>(22)(context, font);
  // The setters answer with the value they replace, so these two checks also pin down a fresh
  // context's defaults: white behind the text, and opaque mode.
  EXPECT_EQ(Ordinal<COLORREF(HTKCONTEXT, COLORREF)>(37)(context, RGB(0, 0, 128)), RGB(255, 255, 255));
  Ordinal<COLORREF(HTKCONTEXT, COLORREF)>(24)(context, RGB(255, 255, 0));
  EXPECT_EQ(Ordinal<int(HTKCONTEXT, int)>(38)(context, TK_OPAQUE), TK_OPAQUE);
  // The flags are read first and one bit is added, so the others keep their values.
  const DWORD flags = Ordinal<DWORD(HTKCONTEXT)>(43)(context);
  Ordinal<DWORD(HTKCONTEXT, DWORD)>(26)(context, flags | 8);
  EXPECT_EQ(Ordinal<DWORD(HTKCONTEXT)>(43)(context), flags | 8);
  // "A" and "B" 30 pixels apart, a pair of surrogates taking both its advances
  const int advances[] = {30, 30, 10, 10};
  // Advances go by UTF-16 unit, so the length is 4 for three characters. From x = 10, A starts at
  // 10, B at 40 and the pair at 70, and the run ends at 70 + 10 + 10 = 90.
  EXPECT_EQ(draw(context, 10, 5, u"AB\U0002000B", 4, advances), 1);
  Ordinal<int(HTKCONTEXT, int)>(38)(context, TK_TRANSPARENT);
  EXPECT_EQ(draw(context, 120, 5, u"漢", 1, nullptr), 1);
  Ordinal<int(HTKCONTEXT)>(86)(context);
  // This point lies just inside the top left corner of A's cell, where the background shows and
  // not the letter.
  const COLORREF back = GetPixel(dc, 11, 6), ink = RGB(255, 255, 0);
  EXPECT_EQ(back, RGB(0, 0, 128));
  EXPECT_GT(Count(ink, {10, 5, 40, 25}), 10);   // A in its 30 pixels
  EXPECT_GT(Count(ink, {40, 5, 70, 25}), 10);   // B after them
  EXPECT_EQ(Count(ink, {0, 0, 10, kH}), 0);     // nothing before the run
  EXPECT_EQ(Count(back, {90, 0, 118, kH}), 0);  // the cell ends at the advances' sum (80)
  // The last ten pixels come from the pair's second advance, so background found here shows that
  // it was counted.
  EXPECT_GT(Count(back, {85, 5, 90, 20}), 0);
  EXPECT_GT(Count(ink, {120, 5, 140, 25}), 10);  // transparent: ink on the white ground
  EXPECT_EQ(Count(back, {120, 0, kW, kH}), 0);
  EXPECT_EQ(Ordinal<WCHAR(int, WCHAR)>(110)(0, u'あ'), u'あ');
  EXPECT_EQ(Ordinal<int(DWORD, DWORD)>(111)(128, 0x4110411), 1);
  EXPECT_EQ(Ordinal<int()>(112)(), 1);
}

TEST_F(TextKit, StyleRecordsMeasureInUnitsOfTheEm) {
  TKSTYLE style{};
  style.font = Wide(Font("ＭＳ ゴシック", -16));
  TKMEASURE a{}, b{};
  auto create = Ordinal<HTKFONT(HTKCONTEXT, int, const TKSTYLE*, TKMEASURE*, TKMEASURE*, int, int, int)>(20);
  auto remove = Ordinal<int(HTKCONTEXT, HTKFONT)>(21);
  auto select = Ordinal<HTKFONT(HTKCONTEXT, HTKFONT)>(22);
  auto advances = Ordinal<int(HTKCONTEXT, const TKSTYLE*, int, const WCHAR*, int, int, int, LONG*, int, int)>(31);
  HTKFONT font = create(context, 0, &style, &a, &b, 0, 0, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(a.scale, 1024);
  EXPECT_EQ(b.scale, 1024);
  HTKFONT before = select(context, font);
  // The fixed-pitch face: half-width half an em, kana and kanji a whole one; the pair's low
  // half carries nothing.
  const std::u16string text = u"Aｱあ漢\U0002000B";
  // Starting at -1 shows that the 0 expected for the low half was really written.
  LONG out[6] = {-1, -1, -1, -1, -1, -1};
  ASSERT_EQ(advances(context, &style, 0, text.data(), 6, 0, 0, out, 0, 0), 6);
  EXPECT_EQ(out[0], 512);
  EXPECT_EQ(out[1], 512);
  EXPECT_EQ(out[2], 1024);
  EXPECT_EQ(out[3], 1024);
  EXPECT_EQ(out[5], 0);
  // The same widths as the pixel extent of the face at its size.
  EXPECT_EQ(Extent(font, u"Aあ").cx, (out[0] + out[2]) * 16 / 1024);
  select(context, before);
  // No font selected: the record's own font measures.
  LONG own[2] = {};
  EXPECT_EQ(advances(context, &style, 0, u"Aあ", 2, 0, 0, own, 0, 0), 2);
  EXPECT_EQ(own[0], 512);
  EXPECT_EQ(own[1], 1024);
  EXPECT_EQ(remove(context, font), 1);
  // Bad arguments answer 0 and leave the output alone.
  LONG keep[1] = {7};
  EXPECT_EQ(advances(context, nullptr, 0, u"A", 1, 0, 0, keep, 0, 0), 0);
  EXPECT_EQ(advances(context, &style, 0, u"A", 0, 0, 0, keep, 0, 0), 0);
  EXPECT_EQ(advances(nullptr, &style, 0, u"A", 1, 0, 0, keep, 0, 0), 0);
  EXPECT_EQ(keep[0], 7);
  EXPECT_EQ(create(context, 0, nullptr, nullptr, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(remove(context, nullptr), 0);
}

// Each character's advance, in 1/1024 em, as HarfBuzz gives it for the run shaped whole with
// no features (what the library measured before it kept advances by character and stretch).
std::vector<LONG> ShapedWhole(const char* face, int em, const std::u16string& text) {
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  std::vector<LONG> out(text.size(), 0);
  // An empty result stands for failure; the caller's size check turns it into a failed test.
  if (FT_Init_FreeType(&library) != 0) return {};
  if (FT_New_Face(library, pel::gdi::FontFileFor(face).c_str(), 0, &ft) != 0) {
    FT_Done_FreeType(library);
    return {};
  }
  FT_Set_Pixel_Sizes(ft, 0, FT_UInt(em));
  hb_font_t* font = hb_ft_font_create_referenced(ft);
  // Advances depend on how glyphs are hinted, and the results are compared exactly, so these flags
  // decide the expected values.
  hb_ft_font_set_load_flags(font, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
  hb_buffer_t* buf = hb_buffer_create();
  // Clusters number characters, not UTF-16 units; this maps each one back to its first unit in the
  // text.
  std::vector<size_t> unitOf;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // For D840 DC0B this gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B. The low half is then
    // skipped, and its entry stays 0.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    hb_buffer_add(buf, c, unsigned(unitOf.size()));
    unitOf.push_back(i);
    if (c > 0xFFFF) ++i;
  }
  hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_COMMON);
  // HarfBuzz applies these three unless told otherwise. The range 0 to ~0u turns them off over the
  // whole run, while composition stays on.
  const hb_feature_t off[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                              {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                              {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
  hb_shape(font, buf, off, 3);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<long> raw(unitOf.size(), 0);
  // Several glyphs may share a cluster, so their advances add up. Where characters merge into one
  // cluster, its first character gets the sum and the rest stay 0.
  for (unsigned i = 0; i < n; ++i) raw[info[i].cluster] += pos[i].x_advance;
  const long em64 = long(em) * 64;
  // Positions are in 1/64 pixel, and adding half the divisor rounds to nearest. At em 13, 7 pixels
  // are 448, and (448 * 1024 + 416) / 832 gives 551.
  for (size_t k = 0; k < raw.size(); ++k) out[unitOf[k]] = LONG((raw[k] * 1024 + em64 / 2) / em64);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
  return out;
}

// Advances are kept by character, and the stretches of characters the font's lookups name
// (here the kana its composition lookup joins with a voicing mark) by their text: whatever was
// measured before, every text measures as the run shaped whole.
TEST_F(TextKit, KeptAdvancesAreThoseOfTheRunShapedWhole) {
  auto create = Ordinal<HTKFONT(HTKCONTEXT, int, const TKSTYLE*, TKMEASURE*, TKMEASURE*, int, int, int)>(20);
  auto remove = Ordinal<int(HTKCONTEXT, HTKFONT)>(21);
  auto select = Ordinal<HTKFONT(HTKCONTEXT, HTKFONT)>(22);
  auto advances = Ordinal<int(HTKCONTEXT, const TKSTYLE*, int, const WCHAR*, int, int, int, LONG*, int, int)>(31);
  std::vector<std::u16string> texts = {
      u"ファイルのディレクトリ、コマンドを見る。",  // kana the composition lookup names, in a row
      u"か\u3099き\u309Aう\u3099カ\u3099ハ\u309A",     // kana with combining voicing marks
      u"cafe\u0301 e\u0301te\u0301 re\u0301sume\u0301",  // a combining acute after Latin letters
      u"office fly AVAWAY Ta",                        // ligatures and kerning stay off
      u"漢\uFE00字\U0002000B語\U0002000B\U0002000B",       // a selector, surrogate pairs
      u"\u02E5\u02E9\u02E5 tone \u02E9\u02E5",           // tone letters the font joins
      u"a\u200Db\u00ADc\u200Bd\u3000e",                // joiner, soft hyphen, spaces
      u"ファイル",                                    // again, now kept
  };
  std::u16string longStretch;  // more named kana in a row than a kept stretch holds
  // Eight times ten kana make a stretch of 80.
  for (int i = 0; i < 8; ++i) longStretch += u"かきくけこさしすせそ";
  texts.push_back(longStretch);
  for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝"})
    for (int em : {16, 13}) {
      TKSTYLE style{};
      style.font = Wide(Font(face, -em));
      TKMEASURE a{}, b{};
      HTKFONT font = create(context, 0, &style, &a, &b, 0, 0, 0);
      ASSERT_NE(font, nullptr);
      HTKFONT before = select(context, font);
      // The second round measures every text again after all the others have been through the same
      // font, so anything kept from them must not change a result.
      for (int round = 0; round < 2; ++round)
        for (const auto& text : texts) {
          const std::vector<LONG> want = ShapedWhole(face, em, text);
          ASSERT_EQ(want.size(), text.size());
          std::vector<LONG> got(text.size(), -1);
          ASSERT_EQ(advances(context, &style, 0, text.data(), int(text.size()), 0, 0, got.data(), 0, 0),
                    int(text.size()));
          EXPECT_EQ(got, want) << face << " " << em << " round " << round << " text "
                               << pel::cp932::FromUtf16(text).value_or("?");
        }
      select(context, before);
      EXPECT_EQ(remove(context, font), 1);
    }
}

TEST(TextKitProperties, BitsFollowTheCharacterKinds) {
  auto property = Ordinal<int(HTKCONTEXT, WORD)>(18);
  ASSERT_NE(property, nullptr);
  const struct {
    char16_t code;
    int bits;
  } cases[] = {{u'あ', TK_PROP_KANA},      {u'ア', TK_PROP_KANA},   {u'ー', TK_PROP_KANA},
               {u'ｱ', TK_PROP_KANA},       {u'漢', TK_PROP_IDEOGRAPH}, {u'々', TK_PROP_IDEOGRAPH},
               {u'、', TK_PROP_PUNCT},     {u'「', TK_PROP_PUNCT},  {u'・', TK_PROP_PUNCT},
               {u'！', TK_PROP_PUNCT},     {u'｡', TK_PROP_PUNCT},   {u'Ａ', TK_PROP_LETTER},
               {u'ő', TK_PROP_LETTER}, {u'Ж', TK_PROP_LETTER}, {u'１', TK_PROP_DIGIT},
               {0xAC00, 0},                {0xE000, 0}};
  // The context is null throughout, so the character alone decides the answer. Bits are compared
  // as a whole: a stray extra one fails, and the last two codes must give none.
  for (const auto& c : cases) EXPECT_EQ(property(nullptr, c.code), c.bits) << std::hex << int(c.code);
}

}  // namespace

TEST(TextKitExports, FontDescriptionOrdinalsResolve) {
  // The pointers are only compared with null and not called, so the placeholder signature does no
  // harm.
  for (WORD n : {8, 12}) EXPECT_NE(Ordinal<void()>(n), nullptr) << n;
}
