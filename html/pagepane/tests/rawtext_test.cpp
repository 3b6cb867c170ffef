// Raw text as the parser reads it (where XMP ends, its line ends) and the points that anchors
// and fragment names give the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objectsink.h"
#include "pagepane/htmpaint.h"
#include "quiethost.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmrawtext.h"
#include "support.h"

namespace {

TEST(RawText, LineEndsPairOnceAndEveryOtherOneStays) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"a\r\r\nb", "a\n\nb"},   // CR, then the pair
      {"a\r\n\nb", "a\n\nb"},   // the pair, then LF
      {"a\r\nb\nc\r\nd\n", "a\nb\nc\nd\n"},  // mixed ends all kept
      {"a\n\r\rb", "a\n\nb"},
      {"\r\n\r\n", "\n\n"},
      {"\n\n\r", "\n\n"},
      {"a\rb", "a\nb"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    HtmNormalizeLineEnds(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << testing::PrintToString(std::string(c.in));
  }
  HtmNormalizeLineEnds(nullptr);
}

// Only the letters of the end marker are compared, in any case; what follows them is the tag's.
TEST(RawText, XmpEndsAtItsMarkerInAnyLetterCase) {
  ExpectPages({
      {"<xmp>a<b>c</XmP>d", "^T\"a<b>c\"*f T\"d\""},
      {"<XMP>a</xmp>d", "^T\"a\"*f T\"d\""},
      {"<xmp>a</xMpx>d", "^T\"a\"*f T\"d\""},
      {"<xmp>a</xm b>d</xmp>", "^T\"a</xm b>d\"*f"},
      {"<xmp>a</ xmp>d</xmp>", "^T\"a</ xmp>d\"*f"},
      {"<xmp>a\r\r\nb\r\n\nc</xmp>", "^T\"a\n\nb\n\nc\"*f"},
      {"<listing>a\r\nb\nc</LISTING>", "^T\"a\nb\nc\"*f"},
  });
}

// A long raw text comes in pieces; a CR LF pair is one line end wherever the pieces meet.
TEST(RawText, PiecesOfLongRawTextKeepEachLineEndOnce) {
  for (const char* end : {"\r\n", "\n\r", "\r"}) {
    std::string body;
    for (int i = 0; i < 60; ++i) body += std::string(size_t(37 + i), 'x') + end;
    RecordingSink sink;
    ParseNow("<xmp>" + body + "</xmp>", sink);
    std::string joined, expected;
    for (const SeenNode& n : sink.nodes)
      if (n.kind == HTM_KIND_TEXT) joined += n.text;
    for (int i = 0; i < 60; ++i) expected += std::string(size_t(37 + i), 'x') + "\n";
    EXPECT_EQ(joined, expected) << testing::PrintToString(std::string(end));
  }
}

// A page laid out with anchors: the first of a name wins, an unplaced one ends the search,
// and fragment names give the top, or the end only where the caller asks for it.
TEST(FragmentPoints, AnchorsAndSpecialNames) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("one<br>two<br><a name=here>x</a><br>three<br><a name=here>y</a><a name=Top>z</a><br>four"));
  CHtmBlockStore& s = page.store;
  ASSERT_EQ(s.NamedAnchorCount(), 3u);
  HtmNamedAnchorRecord first, second;
  ASSERT_TRUE(s.ReadNamedAnchor(0, &first));
  ASSERT_TRUE(s.ReadNamedAnchor(1, &second));
  ASSERT_GT(second.y, first.y);
  ASSERT_EQ(first.block, s.Root()) << first.name;
  ASSERT_STREQ(first.name, "here");

  POINT p{-1, -1};
  ASSERT_TRUE(HtmNamedAnchorPoint(s, "here", &p));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const POINT expected = s.PointToView(first.x, first.y);
  EXPECT_EQ(p.x, expected.x);
  EXPECT_EQ(p.y, expected.y);
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "HERE", &p)) << "anchor names compare exactly";
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "none", &p));
  // "Top" is an anchor here, but "TOP" is no anchor: the special name gives the top.
  EXPECT_TRUE(HtmNamedAnchorPoint(s, "Top", &p));
  const POINT top = s.PointToView(0, 0);
  for (const char* name : {"TOP", "top", "Start"}) {
    p = POINT{-1, -1};
    ASSERT_TRUE(HtmFragmentPoint(s, name, false, &p)) << name;
    EXPECT_EQ(p.y, top.y) << name;
  }
  const LONG bottom = s.GetContentSize().cy;
  ASSERT_GT(bottom, expected.y);
  for (const char* name : {"bottom", "END", "urllist"}) {
    EXPECT_FALSE(HtmFragmentPoint(s, name, false, &p)) << name;
    p = POINT{-1, -1};
    ASSERT_TRUE(HtmFragmentPoint(s, name, true, &p)) << name;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, bottom) << name;
  }
  EXPECT_FALSE(HtmFragmentPoint(s, "middle", true, &p));

  // A first match that was never placed ends the search though a later one was.
  s.AddNamedAnchor("late");
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "late", &p));
  EXPECT_FALSE(HtmNamedAnchorPoint(s, nullptr, &p));
}

// In a shown page without such anchors, a jump to "#bottom" reaches the end and "#TOP" the
// top; an unknown name leaves the page at its top.
TEST(FragmentPoints, TheViewJumpsToThePagesEnds) {
  QuietControlHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 300, 200}));
  CHtmFrameWnd* top = control.GetTopFrame();
  std::string html = "<html><body>";
  for (int i = 0; i < 80; ++i) html += "line " + std::to_string(i) + "<br>";
  html += "</body></html>";
  CHtmPageStream* stream = top->LoadFrameSet("text/html");
  ASSERT_NE(stream, nullptr);
  ASSERT_GT(stream->Write(html.data(), int(html.size())), 0);
  stream->SetEOF();
  MSG m;
  for (const DWORD start = GetTickCount(); !top->m_bLayoutDone && GetTickCount() - start < 15000;)
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    else Sleep(1);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_TRUE(top->m_bLayoutDone);
  CHtmPainter* painter = top->Painter();
  ASSERT_TRUE(painter);
  const std::string address = top->m_document.m_strAddress;
  top->GoToName((address + "#bottom").c_str(), "bottom");
  const LONG bottom = painter->m_scroll.y;
  EXPECT_GT(bottom, top->m_document.m_store.GetContentSize().cy / 2);
  top->GoToName((address + "#TOP").c_str(), "TOP");
  EXPECT_LT(painter->m_scroll.y, bottom / 10);
  top->GoToName((address + "#bottom").c_str(), "bottom");
  top->GoToName((address + "#nowhere").c_str(), "nowhere");
  EXPECT_EQ(painter->m_scroll.y, 0);
}

// ---- screen bitmaps of decoded images

// A packed DIB of that bit count, width and height (bottom-up) with its palette and pixels.
HGLOBAL MakeDib(int bpp, int width, int height, const std::vector<RGBQUAD>& palette, DWORD used,
                const std::vector<uint8_t>& pixels) {
  const size_t colours = bpp <= 8 ? (size_t(1) << bpp) : 0;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bpp);
  h.biCompression = BI_RGB;
  h.biClrUsed = used;
  const size_t bytes = HtmDibPixelBytes(h);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof h + colours * sizeof(RGBQUAD) + bytes);
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  std::memcpy(p, &h, sizeof h);
  std::memcpy(p + sizeof h, palette.data(), std::min(colours, palette.size()) * sizeof(RGBQUAD));
  std::memcpy(p + sizeof h + colours * sizeof(RGBQUAD), pixels.data(), std::min(bytes, pixels.size()));
  GlobalUnlock(g);
  return g;
}

constexpr RGBQUAD kRed{0, 0, 255, 0}, kWhite{255, 255, 255, 0}, kBlack{0, 0, 0, 0}, kGreen{0, 255, 0, 0};

COLORREF PixelOf(PKImageData* image, int x, int y) {
  using Get = COLORREF (*)(PKImageData*, int, int);
  static Get get = reinterpret_cast<Get>(GetProcAddress(LoadLibraryA("paintkit.dll"), "PK_GetImagePixel"));
  return get ? get(image, x, y) : CLR_INVALID;
}

TEST(ScreenBitmap, PixelBlockSizeRoundsRowsToWords) {
  const struct {
    int bpp, width, height;
    size_t bytes;
  } cases[] = {{1, 1, 1, 4}, {1, 33, 2, 16}, {4, 9, 3, 24}, {8, 5, -2, 16}, {24, 3, 1, 12}, {8, 0, 4, 0}, {8, 4, 0, 0},
               {32, 100000, 100000, 0}};
  for (const auto& c : cases) {
    BITMAPINFOHEADER h{};
    h.biBitCount = WORD(c.bpp);
    h.biWidth = c.width;
    h.biHeight = c.height;
    EXPECT_EQ(HtmDibPixelBytes(h), c.bytes) << c.bpp << " " << c.width << "x" << c.height;
  }
  BITMAPINFOHEADER h{};
  h.biBitCount = 8;
  h.biWidth = 3;
  h.biHeight = 2;
  const uint8_t bits[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  std::vector<uint8_t> copy = HtmCopyDibPixels(h, bits);
  ASSERT_EQ(copy.size(), 8u);
  EXPECT_EQ(copy[4], 4);
  EXPECT_NE(static_cast<const void*>(copy.data()), static_cast<const void*>(bits));
  EXPECT_TRUE(HtmCopyDibPixels(h, nullptr).empty());
}

// A 4x2 palettised picture: red everywhere, its mask hiding the second and fourth pixel of
// the bottom row (the first row of the block).
struct MaskedCase {
  const char* name;
  int bpp;
  std::vector<RGBQUAD> palette;
  DWORD used;
  bool withMask;
  bool folded;  // hidden pixels become white, no mask bitmap
};

TEST(ScreenBitmap, WhiteEntryFoldsTheMaskElseTheMaskStaysApart) {
  const MaskedCase cases[] = {
      {"8-bit, white used", 8, {kRed, kGreen, kWhite}, 3, true, true},
      {"4-bit, white used", 4, {kRed, kWhite}, 2, true, true},
      {"1-bit, white used", 1, {kRed, kWhite}, 2, true, true},
      {"white not among the used entries", 8, {kRed, kGreen, kWhite}, 2, true, false},
      {"header counts no entries", 8, {kRed, kWhite}, 0, true, false},
      {"no white entry", 8, {kRed, kBlack}, 2, true, false},
      {"no mask", 8, {kRed, kWhite}, 2, false, false},
  };
  for (const MaskedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 0 (red) everywhere; a 1-bit mask row 0b1010 hides pixels 1 and 3 of the first row.
    std::vector<uint8_t> pixels(HtmDibPixelBytes([&] {
      BITMAPINFOHEADER h{};
      h.biBitCount = WORD(c.bpp);
      h.biWidth = 4;
      h.biHeight = 2;
      return h;
    }()), 0);
    CHtmImageData image("http://host/a.gif");
    HtmImageFrame* frame = image.GetFrame(0);
    ASSERT_TRUE(frame);
    frame->dib.reset(MakeDib(c.bpp, 4, 2, c.palette, c.used, pixels));
    if (c.withMask) frame->mask.reset(MakeDib(1, 4, 2, {kBlack, kWhite}, 2, {0xA0, 0, 0, 0, 0xF0, 0, 0, 0}));
    HtmScreenBitmaps bitmaps;
    ASSERT_TRUE(HtmPrepareScreenBitmap(&image, &bitmaps));
    ASSERT_TRUE(bitmaps.picture);
    EXPECT_EQ(bitmaps.mask != nullptr, c.withMask && !c.folded);
    // paintkit images are top-down: the block's first row is the picture's bottom row.
    EXPECT_EQ(PixelOf(bitmaps.picture, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(bitmaps.picture, 1, 1), c.folded ? RGB(255, 255, 255) : RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(bitmaps.picture, 3, 1), c.folded ? RGB(255, 255, 255) : RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(bitmaps.picture, 1, 0), RGB(255, 0, 0));
    if (bitmaps.mask) {
      EXPECT_EQ(PixelOf(bitmaps.mask, 0, 1), RGB(255, 255, 255));
      EXPECT_EQ(PixelOf(bitmaps.mask, 1, 1), RGB(0, 0, 0));
    }
    // Prepared once: a second call keeps the bitmaps.
    PKImageData* first = bitmaps.picture;
    EXPECT_TRUE(HtmPrepareScreenBitmap(&image, &bitmaps));
    EXPECT_EQ(bitmaps.picture, first);
    HtmReleaseScreenBitmaps(&image, &bitmaps);
    EXPECT_FALSE(bitmaps.picture);
    EXPECT_FALSE(bitmaps.mask);
  }
}

TEST(ScreenBitmap, NoPixelsNoBitmap) {
  HtmScreenBitmaps bitmaps;
  CHtmImageData empty("http://host/none.gif");
  EXPECT_FALSE(HtmPrepareScreenBitmap(&empty, &bitmaps));
  empty.GetFrame(0);
  EXPECT_FALSE(HtmPrepareScreenBitmap(&empty, &bitmaps));
  // A header that claims more pixels than the block holds is refused, not read past.
  CHtmImageData shortImage("http://host/short.gif");
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 1024 + 8);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
  h->biSize = sizeof *h;
  h->biWidth = 400;
  h->biHeight = 400;
  h->biBitCount = 8;
  GlobalUnlock(g);
  shortImage.GetFrame(0)->dib.reset(g);
  EXPECT_FALSE(HtmPrepareScreenBitmap(&shortImage, &bitmaps));
  EXPECT_FALSE(HtmPrepareScreenBitmap(nullptr, &bitmaps));
  HtmReleaseScreenBitmaps(&empty, &bitmaps);
}

// ---- marked texts

// "&{name};" references, expanded from a small table; an unknown name is kept as text.
bool FindEntities(const char* text, HtmMarkedText* out, void* context) {
  const auto& table = *static_cast<const std::vector<std::pair<std::string, std::string>>*>(context);
  const std::string t = text;
  bool any = false;
  size_t at = 0;
  for (size_t open; (open = t.find("&{", at)) != std::string::npos;) {
    const size_t close = t.find("};", open);
    if (close == std::string::npos) break;
    const std::string name = t.substr(open + 2, close - open - 2);
    const auto hit = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == name; });
    if (hit == table.end()) {
      out->AppendText(t.data() + at, close + 2 - at);
    } else {
      out->AppendText(t.data() + at, open - at);
      out->AppendReference(hit->second);
      any = true;
    }
    at = close + 2;
  }
  out->AppendText(t.data() + at, t.size() - at);
  return any;
}

TEST(MarkedText, ReferencesExpandInPlaceAndOtherBytesAreCopied) {
  std::vector<std::pair<std::string, std::string>> table = {{"w", "300"}, {"empty", ""}, {"long", std::string(500, 'L')}};
  const struct {
    const char *in, *out;
  } cases[] = {
      {"plain", "plain"},
      {"&{w};", "300"},
      {"a&{w};b&{w};c", "a300b300c"},
      {"x&{empty};y", "xy"},
      {"&{unknown};&{w};", "&{unknown};300"},
      {"\x01&{w};\x01", "\x01" "300\x01"},  // a page's own byte 1 points nowhere
      {"&{w", "&{w"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmCopyAttributeText(c.in, FindEntities, &table), c.out) << testing::PrintToString(std::string(c.in));
    HtmMarkedText m;
    FindEntities(c.in, &m, &table);
    EXPECT_EQ(m.ExpandedLength(), m.Expand().size());
  }
  EXPECT_EQ(HtmCopyAttributeText("&{long};", FindEntities, &table).size(), 500u);
  EXPECT_EQ(HtmCopyAttributeText("&{w};", nullptr, nullptr), "&{w};") << "without a finder, a copy";
  EXPECT_EQ(HtmCopyAttributeText(nullptr, FindEntities, &table), "");
}

}  // namespace
