// The PowerPoint 97 presentation as a figure document: hand-built decks through the converter
// and the saved document read back, and a LibreOffice deck through slideconv-cli.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "builders.h"
#include "figfile/figfile.h"
#include "figmodel/records.h"
#include "fixtures.h"
#include "textrecord.h"
#include "helper.h"
#include "ppt97conv.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

// Any handle but none: the test writer saves nowhere.
const VesselHandle kNoSuchStorage = static_cast<VesselHandle>(0x7FFF);

// The cast to unsigned keeps the bit pattern, so -1 goes out as FF FF.
std::string I16s(std::initializer_list<int16_t> v) {
  std::string out;
  for (int16_t x : v) out += Le16(uint16_t(x));
  return out;
}
std::string I32s(std::initializer_list<int32_t> v) {
  std::string out;
  for (int32_t x : v) out += Le32(uint32_t(x));
  return out;
}
// The entry count goes into the record head above the four version bits: one entry gives 0x13, two
// give 0x23. The entries keep the order of the list and take six bytes each, an id and a value.
std::string Props(std::initializer_list<std::pair<uint16_t, uint32_t>> p) {
  std::string body;
  for (auto [id, v] : p) body += Le16(id) + Le32(v);
  return Rec(uint16_t(0x3 | p.size() << 4), 0xF00B, body);
}
// Client anchor in slide units (left, top, right, bottom).
std::string Client(int16_t l, int16_t t, int16_t r, int16_t b) { return Rec(0, 0xF010, I16s({t, l, r, b})); }
// Unlike the client anchor, a child anchor is 32-bit, starts with left, and counts in the
// coordinate system of the group around it, not in slide units.
std::string Child(int32_t l, int32_t t, int32_t r, int32_t b) { return Rec(0, 0xF00F, I32s({l, t, r, b})); }
// The shape type sits above the four version bits of the shape atom, so type 202 gives 0xCA2. An
// empty `textBox` leaves the text container out altogether, while `clientData` adds an empty
// container whose mere presence makes a master's shape a placeholder to skip. Every shape carries
// the id 1025, so a test must tell shapes apart by their geometry or their place in the output.
std::string Shape(uint16_t type, const std::string& props, const std::string& anchor, bool clientData = false,
                  const std::string& textBox = "") {
  return Rec(0x0F, 0xF004, Rec(uint16_t(type << 4 | 2), 0xF00A, Le32(1025) + Le32(0xA00)) + props + anchor +
                               (clientData ? Rec(0x0F, 0xF011, "") : "") + (textBox.empty() ? "" : Rec(0x0F, 0xF00D, textBox)));
}
// A group has no atom of its own: its first shape holds the coordinate system (left, top, right,
// bottom) and the anchor that system is mapped onto, and the members follow as siblings of that
// shape. `anchor` is a client anchor for a group on the slide and a child anchor for a group
// inside another one.
std::string Group(std::initializer_list<int32_t> system, const std::string& anchor, const std::string& members) {
  std::string own = Rec(1, 0xF009, I32s(system)) + Rec(2, 0xF00A, Le32(1024) + Le32(0x201)) + anchor;
  return Rec(0x0F, 0xF003, Rec(0x0F, 0xF004, own) + members);
}
// The outermost group starts with a patriarch shape that has a zero coordinate system and no
// anchor, so members directly below it are placed in slide units. An empty `members` still gives a
// valid drawing, which the page setup tests rely on.
std::string Drawing(const std::string& members) {
  std::string patriarch = Rec(0x0F, 0xF004, Rec(1, 0xF009, I32s({0, 0, 0, 0})) + Rec(2, 0xF00A, Le32(1024) + Le32(5)));
  return Rec(0x0F, 1036, Rec(0x0F, 0xF002, Rec(0, 0xF008, std::string(8, '\0')) + Rec(0x0F, 0xF003, patriarch + members)));
}
// Entry i is first + i * 0x010101, so the eight colours differ from each other. DeckStream starts
// the master's scheme at 0x10 and a slide's at 0x20, so a colour also shows whose scheme it was
// looked up in: entry 3 of a slide is 0x030323.
std::string Scheme(uint32_t first = 0) {
  std::string s;
  for (uint32_t i = 0; i < 8; ++i) s += Le32(first + i * 0x010101);
  return Rec(0x10, 2032, s);
}

// The constructor is left implicit so that a test can push `{Drawing(...)}` and set the other
// fields afterwards.
struct SlideSpec {
  SlideSpec(std::string d) : drawing(std::move(d)) {}
  std::string drawing;
  bool hasDrawing = true;
  bool hasScheme = true;
  uint16_t flags = 0;
  // The default equals the slide id DeckStream gives the master in the master list; another value
  // would leave the slide without a matching master.
  uint32_t masterId = 0x80000000u;
  std::string outline;  // records after the slide's entry in the slide list
};
// `headersFooters` is spliced into the document container as finished records, so it must hold
// complete ones or stay empty.
struct DeckPlan {
  int32_t width = 5760, height = 4320;
  uint16_t sizeType = 0;
  std::string masterDrawing = Drawing("");
  std::vector<SlideSpec> slides;
  std::string headersFooters;
};

// The body is 24 bytes, with the master id at offset 12 and the flags at offset 20.
std::string SlideAtom(uint32_t masterId, uint16_t flags) {
  return Rec(0x02, 1007, std::string(12, '\0') + Le32(masterId) + Le32(0) + Le16(flags) + Le16(0));
}

// Lays out the document, the master, the slides and last the persist directory that finds them.
// Persist ids are fixed by position: 1 is the document, 2 the master and 3 + i slide i, so
// `offsets[id - 1]` must be filled in that same order. Having the directory at the very end lets a
// test cut it off.
std::string DeckStream(const DeckPlan& d) {
  auto persistAtom = [](uint32_t id, uint32_t slideId) {
    return Rec(0, 1011, Le32(id) + Le32(0) + Le32(0) + Le32(slideId) + Le32(0));
  };
  // The body is 40 bytes, and the 26 zero bytes put the size type at offset 34.
  std::string docAtom = I32s({d.width, d.height}) + std::string(26, '\0') + Le16(d.sizeType) + std::string(4, '\0');
  std::string slideList;
  // Text records placed after a slide's persist atom belong to that slide until the next atom,
  // which is how a text box can refer to them by index.
  for (size_t i = 0; i < d.slides.size(); ++i) slideList += persistAtom(uint32_t(3 + i), uint32_t(0x100 + i)) + d.slides[i].outline;
  // The master list and the slide list share the type 4080 and differ only in the instance number
  // in their heads, 1 against 0.
  std::string document = Rec(0x0F, 1000, Rec(0x01, 1001, docAtom) + Rec(0x1F, 4080, persistAtom(2, 0x80000000u)) +
                                             Rec(0x0F, 4080, slideList) + d.headersFooters + Rec(0, 1002, ""));
  std::string stream = document;
  // The document starts the stream, hence offset 0, and the master begins where the document ends.
  // An offset has to be taken before its record is appended.
  std::vector<uint32_t> offsets = {0, uint32_t(stream.size())};
  stream += Rec(0x0F, 1016, SlideAtom(0, 0) + d.masterDrawing + Scheme(0x10));
  for (const SlideSpec& s : d.slides) {
    offsets.push_back(uint32_t(stream.size()));
    stream += Rec(0x0F, 1006, SlideAtom(s.masterId, s.flags) + (s.hasDrawing ? s.drawing : "") +
                                  (s.hasScheme ? Scheme(0x20) : ""));
  }
  // The block head packs the first persist id into the low 20 bits and the number of offsets above
  // them. A deck of one slide has three offsets and gives 0x00300001.
  std::string block = Le32(1 | uint32_t(offsets.size()) << 20);
  for (uint32_t o : offsets) block += Le32(o);
  stream += Rec(0, 6002, block);
  return stream;
}

// A writer that keeps the page setup it saved with and can refuse the save.
class KeepingWriter : public CFigureDocWriter {
 public:
  // Set before the run; Save still records what it was given, but reports failure to the
  // converter.
  bool failSave = false;
  // The -1 in `savedCode` stays until Save runs, so a test can tell that nothing was saved.
  int32_t savedCode = -1, savedWidth = 0, savedHeight = 0, savedPortrait = -1, savedFooter = -1;
  std::u16string savedFooterText, savedPageText, savedDateText;
  std::vector<FigModelPage> pages;
  // Copies the setup and the pages into members of the writer, so the tests can look at them once
  // the conversion is over. In `headerFooter`, slot 3 is the date, 4 the footer and 5 the page
  // number; a null slot is kept as an empty string.
  int Save() override {
    savedCode = paperCode, savedWidth = paperWidth, savedHeight = paperHeight, savedPortrait = portrait;
    savedFooter = footerFlag;
    if (headerFooter) {
      savedDateText = headerFooter[3] ? headerFooter[3] : u"";
      savedFooterText = headerFooter[4] ? headerFooter[4] : u"";
      savedPageText = headerFooter[5] ? headerFooter[5] : u"";
    }
    FigModelCollect(model, pageInfo, &pages);
    return failSave ? 0 : 1;
  }
  // Answers with a zeroed descriptor for any face, so the results don't depend on the fonts of the
  // machine.
  bool GetFontDescriptor(const char16_t*, uint8_t* out) override {
    std::memset(out, 0, kFontDescBytes);
    return true;
  }
};

// `writer` points into the object that `converter` owns, so the pages can be read only while this
// Outcome is alive. Moving the Outcome is fine, since the writer itself stays where it is.
struct Outcome {
  int32_t result = 0;
  KeepingWriter* writer = nullptr;
  std::unique_ptr<CPpt97Converter> converter;
  const std::vector<FigModelPage>& pages() const { return writer->pages; }
};

Outcome Convert(const DeckPlan& d, bool failSave = false) {
  Outcome o;
  o.converter = std::make_unique<CPpt97Converter>();
  auto w = std::make_unique<KeepingWriter>();
  w->failSave = failSave;
  // The raw pointer has to be taken before the move hands the writer over.
  o.writer = w.get();
  o.converter->UseWriter(std::move(w));
  o.result = o.converter->RunOnStream(DeckStream(d), kNoSuchStorage);
  return o;
}

// A polyline record keeps its point count at offset 16 and its points from offset 18, eight bytes
// each. Any other record type gives an empty list, which the size checks of the callers then
// catch.
std::vector<figbuild::FigPoint> Points(const std::vector<uint8_t>& r) {
  std::vector<figbuild::FigPoint> out;
  if (figrec::Type(r.data()) != figrec::kPolyline) return out;
  for (uint32_t i = 0; i < figrec::U16(r.data() + 16); ++i)
    out.push_back({figrec::I32(r.data() + 18 + 8 * i), figrec::I32(r.data() + 22 + 8 * i)});
  return out;
}
// Slide units to figure units. The fraction is cut off before the origin is shifted, so the order
// matters for the rounding: 350 gives 585.77, then 585, then -15799.
int32_t Fig(int32_t v) { return int32_t(std::trunc(v * 400.0 / 239.0)) - 16384; }

// Line boolean with both its value bit (0x8) and its use bit (0x80000) set, and no fill: the plain
// outline most of the tests draw.
const std::string kLined = Props({{0x01FF, 0x00080008}});

}  // namespace

// The scale is applied in two steps, 0.4 being the second, and the result is truncated, so a tiny
// rounding error could lose a whole unit. 239 is the sharp case: it must give exactly 400, not
// 399. The negative values check that truncation goes towards zero.
TEST(Ppt97Figure, SlideUnitsReachTheBuilderAsItsFigureUnits) {
  for (int32_t v : {0, 1, 239, 350, 5760, 4320, -3, -239, 30000, -30000})
    EXPECT_EQ(int32_t(std::trunc(0.4 * SlideToSource(v))), int32_t(std::trunc(v * 400.0 / 239.0))) << v;
}

TEST(Ppt97Figure, GroupedShapeMapsThroughItsGroup) {
  DeckPlan d;
  // The group maps 0..1000 onto 500 by 250 slide units starting at (100, 100). The member's corner
  // (500, 500) therefore lands on (350, 225), and (1000, 1000) on (600, 350).
  std::string inner = Shape(1, kLined, Child(500, 500, 1000, 1000));
  d.slides.push_back({Drawing(Group({0, 0, 1000, 1000}, Client(100, 100, 600, 350), inner))});
  // A group nested in it, placed on the same box through a child anchor, maps the same way.
  std::string nested = Group({0, 0, 1000, 1000}, Child(0, 0, 1000, 1000), inner);
  // The extra shape after the nested groups shows whether the mapping is undone when they close.
  d.slides.push_back({Drawing(Group({0, 0, 1000, 1000}, Client(100, 100, 600, 350), nested) + Shape(1, kLined, Client(0, 0, 10, 10)))});
  Outcome o = Convert(d);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages().size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    ASSERT_GE(o.pages()[p].records.size(), 1u);
    std::vector<figbuild::FigPoint> pts = Points(o.pages()[p].records[0]);
    // A rectangle comes out as a closed outline of five points; point 0 is the top left corner and
    // point 2 the bottom right one.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[0], (figbuild::FigPoint{Fig(350), Fig(225)}));
    EXPECT_EQ(pts[2], (figbuild::FigPoint{Fig(600), Fig(350)}));
  }
  // After the nested groups close, a top-level shape is no longer mapped.
  std::vector<figbuild::FigPoint> last = Points(o.pages()[1].records.back());
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(last[2], (figbuild::FigPoint{Fig(10), Fig(10)}));
}

// A group on the slide needs a client anchor and its coordinate system, or the conversion fails. A
// group with no anchor at all is tolerated.
TEST(Ppt97Figure, MalformedGroupsFailOrStop) {
  struct Case {
    const char* name;
    std::string drawing;
    int32_t result;
  } cases[] = {
      {"child-anchored group at the top", Drawing(Group({0, 0, 10, 10}, Child(0, 0, 10, 10), Shape(1, kLined, Child(0, 0, 1, 1)))), kPptFail},
      {"group without its system", Drawing(Rec(0x0F, 0xF003, Rec(0x0F, 0xF004, Client(0, 0, 1, 1)))), kPptFail},
      {"group without an anchor", Drawing(Group({0, 0, 10, 10}, "", Shape(1, kLined, Child(0, 0, 1, 1)))), 0},
      {"not a drawing", Rec(0x0F, 1036, Rec(0, 0xF008, "")), kPptFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckPlan d;
    d.slides.push_back({c.drawing});
    Outcome o = Convert(d);
    EXPECT_EQ(o.result, c.result);
  }
  // Deep nesting is refused, not walked to the end of the stack.
  std::string deep = Shape(1, kLined, Child(0, 0, 1, 1));
  // The groups are built from the inside out, so the last one is the outermost. It gets a client
  // anchor because a child anchor there fails on its own account, and the test would then say
  // nothing about depth.
  for (int i = 0; i < 2000; ++i) deep = Group({0, 0, 10, 10}, i == 1999 ? Client(0, 0, 10, 10) : Child(0, 0, 10, 10), deep);
  DeckPlan d;
  d.slides.push_back({Drawing(deep)});
  EXPECT_EQ(Convert(d).result, kPptFail);
}

TEST(Ppt97Figure, MasterPlaceholdersAreSkippedAndTextBoxesDrawn) {
  DeckPlan d;
  // The two shapes have different boxes, so the points tell which one was drawn.
  d.masterDrawing = Drawing(Shape(1, kLined, Client(0, 0, 100, 100), true) + Shape(202, kLined, Client(10, 10, 20, 20)));
  d.slides.push_back({Drawing(Shape(1, kLined, Client(0, 0, 50, 50), true))});
  Outcome o = Convert(d);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages().size(), 1u);
  // The master gives its text box (as a rectangle), not its placeholder; the slide's
  // placeholder is drawn.
  const auto& records = o.pages()[0].records;
  // The master's objects come before the slide's, so record 0 is the text box and record 1 the
  // slide's placeholder.
  ASSERT_EQ(records.size(), 2u);
  std::vector<figbuild::FigPoint> box = Points(records[0]);
  ASSERT_EQ(box.size(), 5u);
  EXPECT_EQ(box[0], (figbuild::FigPoint{Fig(10), Fig(10)}));
  EXPECT_EQ(box[2], (figbuild::FigPoint{Fig(20), Fig(20)}));
  EXPECT_EQ(Points(records[1])[2], (figbuild::FigPoint{Fig(50), Fig(50)}));
}

// A fill value counts even without its use bit, and a shape with neither line nor fill still gives
// one record, just not a fill group. The colour 0x08000003 names entry 3 of the slide's scheme,
// which is 0x030323.
TEST(Ppt97Figure, StyleBooleansAndSchemeColoursReadThePresentationWay) {
  struct Case {
    const char* name;
    std::string props;
    size_t records;  // 0: nothing drawn
    bool fillGroup;
    // The expected fill colour; 0 means it is not compared.
    uint32_t colour;
  } cases[] = {
      {"no properties set: neither line nor fill", Props({{0x0181, 0x0000FF}}), 1, false, 0},
      {"fill boolean without its use bit", Props({{0x01BF, 0x00000010}, {0x0181, 0x08000003}}), 1, true, 0x20 + 3 * 0x010101},
      {"line boolean with only its use bit", Props({{0x01FF, 0x00080000}, {0x01BF, 0x10}}), 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckPlan d;
    d.slides.push_back({Drawing(Shape(1, c.props, Client(0, 0, 100, 100)))});
    Outcome o = Convert(d);
    ASSERT_EQ(o.result, 0);
    ASSERT_EQ(o.pages().size(), 1u);
    ASSERT_EQ(o.pages()[0].records.size(), c.records);
    const auto& r = o.pages()[0].records[0];
    EXPECT_EQ(figrec::Type(r.data()) == figrec::kFillGroup, c.fillGroup);
    if (c.fillGroup && c.colour) {
      std::string bytes(r.begin(), r.end());
      // The fill colour is at offset 36 of a fill group. The mask drops the top byte, which is not
      // part of the colour.
      EXPECT_EQ(figrec::U32(r.data() + 36) & 0xFFFFFF, c.colour);
    }
  }
}

// A background mixed from the fill colour divides by 255 (a multiplication by its reciprocal
// gives 0x31 for 147 at amount 85).
TEST(Ppt97Figure, MixedBackgroundColourDividesBy255) {
  // Mode 1 darkens the colour by the amount. Mode 2 goes towards white instead: 255 keeps the
  // colour as it is and 0 gives plain white.
  EXPECT_EQ(MixColour(1, 85, 0x939393), 0x303030u);
  EXPECT_EQ(MixColour(2, 255, 0x123456), 0x123456u);
  EXPECT_EQ(MixColour(2, 0, 0x123456), 0xFFFFFFu);
  DeckPlan d;
  // The 0x55 in the background value is the amount 85, so the converter has to arrive at the same
  // 0x303030 as the direct call above.
  d.slides.push_back({Drawing(Shape(1, Props({{0x01BF, 0x10}, {0x0181, 0x939393}, {0x0183, 0x10550101}}),
                                    Client(0, 0, 100, 100)))});
  Outcome o = Convert(d);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages().size(), 1u);
  ASSERT_EQ(o.pages()[0].records.size(), 1u);
  const auto& r = o.pages()[0].records[0];
  ASSERT_EQ(figrec::Type(r.data()), figrec::kFillGroup);
  EXPECT_EQ(figrec::U32(r.data() + 36) & 0xFFFFFF, 0x939393u);
  // The background colour follows the fill colour, at offset 40.
  EXPECT_EQ(figrec::U32(r.data() + 40) & 0xFFFFFF, 0x303030u);
}

namespace {
// A free form of a two-point straight run, a curve and a three-point straight run, in a
// 2160-unit square; `more` adds property entries.
std::string FreeformShape(std::initializer_list<std::pair<uint16_t, uint32_t>> more) {
  // Vertices are in a 21600-unit square that the anchor scales to 2160, a tenth. The seven points
  // are the start, one for the first line, three for the curve and one for each of the last two
  // lines.
  std::vector<std::pair<uint16_t, uint16_t>> v = {{0, 0},         {21600, 0}, {21600, 10800}, {10800, 21600},
                                                  {0, 21600},     {0, 10800}, {5400, 5400}};
  std::string vertices = Le16(uint16_t(v.size())) + Le16(uint16_t(v.size())) + Le16(4);
  for (auto [x, y] : v) vertices += Le16(x) + Le16(y);
  std::string segments(8, '\0');
  // The segment code is the fourth byte of each entry: 0x00 for a line and 0x20 for a curve.
  for (uint8_t k : {0x00, 0x20, 0x00, 0x00}) segments += std::string(3, '\0') + char(k);
  // The declared length of the vertex array leaves out its six-byte head (28 for 34 bytes here),
  // while that of the segments covers the whole array. The reader has to allow for the six bytes,
  // or it would look for the segments too early.
  std::string body = Le16(0x01FF) + Le32(0x00080008) + Le16(0x0142) + Le32(21600) + Le16(0x0143) + Le32(21600) +
                     Le16(0xC145) + Le32(uint32_t(vertices.size() - 6)) + Le16(0xC146) + Le32(uint32_t(segments.size()));
  for (auto [id, value] : more) body += Le16(id) + Le32(value);
  // The entry count must include `more`, and the array data must follow the last entry in the
  // order the entries name it: vertices, then segments.
  std::string opt = Rec(uint16_t(0x3 | (5 + more.size()) << 4), 0xF00B, body + vertices + segments);
  return Shape(0, opt, Client(0, 0, 2160, 2160));
}
}  // namespace

TEST(Ppt97Figure, FreeFormsRunByRunOrFilledWhole) {
  DeckPlan d;
  // The same shape three times: plain, with a start arrowhead and filled. They give records 0 to
  // 2, 3 to 5 and 6.
  d.slides.push_back({Drawing(FreeformShape({}) + FreeformShape({{0x01D0, 1}}) + FreeformShape({{0x01BF, 0x10}}))});
  Outcome o = Convert(d);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages().size(), 1u);
  const auto& r = o.pages()[0].records;
  std::vector<uint16_t> types;
  for (const auto& x : r) types.push_back(figrec::Type(x.data()));
  // Unfilled: a line, the curve unflattened and a polyline; the start arrowhead groups the
  // first run only. Filled: one group of the closed outline.
  EXPECT_EQ(types, (std::vector<uint16_t>{figrec::kLine, figrec::kBezier, figrec::kPolyline, figrec::kGroup,
                                          figrec::kBezier, figrec::kPolyline, figrec::kGroup}));
  ASSERT_EQ(r.size(), 7u);
  // A line record holds its two ends from offset 16 as x, y, x, y; this one runs from (0, 0) to
  // (2160, 0).
  EXPECT_EQ(figrec::I32(r[0].data() + 16), Fig(0));
  EXPECT_EQ(figrec::I32(r[0].data() + 24), Fig(2160));
  EXPECT_EQ(figrec::I32(r[0].data() + 28), Fig(0));
  EXPECT_EQ(figrec::U16(r[1].data() + 16), 2u);  // the curve's two anchors
  EXPECT_EQ(figrec::I32(r[1].data() + 18 + 8), Fig(0));
  EXPECT_EQ(figrec::I32(r[1].data() + 22 + 8), Fig(2160));
  // The last run starts again at the curve's end point, which makes three points out of two
  // segments.
  EXPECT_EQ(figrec::U16(r[2].data() + 16), 3u);
  // The filled outline's first point converts as trunc(v × 400 / 239) − 16384.
  const uint8_t* g = r[6].data();
  // The position of an inner record is stored as a 16-bit offset behind the header and counts from
  // the start of the record that holds it. The same step leads from the group to the fill group
  // and from there to the polygon.
  const uint8_t* fill = g + figrec::U16(g + figrec::kGroupHeader);
  ASSERT_EQ(figrec::Type(fill), figrec::kFillGroup);
  const uint8_t* polygon = fill + figrec::U16(fill + figrec::kFillGroupHeader);
  ASSERT_EQ(figrec::Type(polygon), figrec::kPolyline);
  EXPECT_EQ(figrec::I32(polygon + 18), Fig(0));
  EXPECT_EQ(figrec::I32(polygon + 22 + 8), Fig(0));
  EXPECT_EQ(figrec::I32(polygon + 18 + 8), Fig(2160));
}

// At most 99 slides are looked at, and page numbers start at 9. A skipped slide uses up one of the
// 99 but no number, so the 98 pages here end at 106.
TEST(Ppt97Figure, SlidesMastersAndPageNumbers) {
  DeckPlan d;
  d.masterDrawing = Drawing(Shape(1, kLined, Client(0, 0, 100, 100)));
  for (int i = 0; i < 120; ++i) d.slides.push_back({Drawing(Shape(1, kLined, Client(0, 0, 9, 9)))});
  d.slides[1].flags = 6;       // no master objects
  d.slides[2].hasScheme = false;  // skipped, takes no number
  Outcome o = Convert(d);
  ASSERT_EQ(o.result, 0);
  // 99 slides looked at, one skipped.
  ASSERT_EQ(o.pages().size(), 98u);
  EXPECT_EQ(o.pages().front().number, 9);
  EXPECT_EQ(o.pages().back().number, 106);
  EXPECT_EQ(o.pages()[0].records.size(), 2u);
  // Page 1 has lost the master's shape and keeps only its own.
  EXPECT_EQ(o.pages()[1].records.size(), 1u);
  for (size_t p = 2; p < o.pages().size(); ++p) ASSERT_EQ(o.pages()[p].records.size(), 2u) << p;
  // A slide without a drawing ends the conversion with the pages made so far.
  d.slides[5].hasDrawing = false;
  Outcome cut = Convert(d);
  EXPECT_EQ(cut.result, 0);
  // Slides 0, 1, 3 and 4 were done before slide 5 stopped the run; slide 2 is still skipped.
  EXPECT_EQ(cut.converter->pagesMade, 4);
}

TEST(Ppt97Figure, PageSetupAndHeadersFooters) {
  struct Case {
    int32_t w, h;
    uint16_t type;
    // For size type 0 the paper is the slide times 40 / 24, so 5760 gives 9600. Type 1 uses a
    // fixed paper whatever the slide measures, and its portrait flag matches the wide slide
    // although that paper is taller than wide. Under code 1 the width and height are not compared.
    int32_t code, pw, ph, portrait;
  } cases[] = {{5760, 4320, 0, 30, 9600, 7200, 0}, {4320, 5760, 0, 30, 7200, 9600, 1}, {5760, 4320, 1, 30, 8636, 11176, 0},
               {5760, 4320, 2, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DeckPlan d;
    d.width = c.w, d.height = c.h, d.sizeType = c.type;
    // An empty drawing is needed, because a slide without one ends the conversion.
    d.slides.push_back({Drawing("")});
    Outcome o = Convert(d);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.writer->savedCode, c.code);
    if (c.code == 30) {
      EXPECT_EQ(o.writer->savedWidth, c.pw);
      EXPECT_EQ(o.writer->savedHeight, c.ph);
    }
    EXPECT_EQ(o.writer->savedPortrait, c.portrait);
    EXPECT_EQ(o.writer->savedFooter, 0);
  }
  // Builds the headers and footers container: an atom with the flags, then the strings, told apart
  // by instance, 0 for the user's date and 2 for the footer.
  auto hf = [](uint8_t flags, const std::string& strings) {
    return Rec(0x0F, 4057, Rec(0, 4058, Le16(0) + Le16(flags)) + strings);
  };
  struct HfCase {
    uint8_t flags;
    std::string strings;
    int32_t footer;
    std::u16string date, foot, page;
  } hfs[] = {
      {0x05, "", 0, u"", u"", u""},  // date and user date but no string: nothing, not even the number
      {0x0D, Rec(0, 4026, Wide(u"1 May")), 1, u"1 May", u"", u"%P"},
      {0x23 | 0x08, Rec(0x20, 4026, Wide(u"foot")), 1, u"%D", u"foot", u"%P"},
  };
  for (const HfCase& c : hfs) {
    SCOPED_TRACE(int(c.flags));
    DeckPlan d;
    d.headersFooters = hf(c.flags, c.strings);
    d.slides.push_back({Drawing("")});
    Outcome o = Convert(d);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.writer->savedFooter, c.footer);
    // Without a footer there are no saved strings worth comparing.
    if (c.footer) {
      EXPECT_EQ(o.writer->savedDateText, c.date);
      EXPECT_EQ(o.writer->savedFooterText, c.foot);
      EXPECT_EQ(o.writer->savedPageText, c.page);
    }
  }
}

// Whether the save is refused or the stream can't be followed, the caller gets the same failure
// code.
TEST(Ppt97Figure, FailuresAreReported) {
  DeckPlan d;
  d.slides.push_back({Drawing("")});
  EXPECT_EQ(Convert(d, true).result, kPptFail);  // the save failed
  std::string good = DeckStream(d);
  // No persist directory, a persist id past the table, no document.
  for (const std::string& bad : {good.substr(0, good.size() - 20),
                                 good.substr(0, good.size() - 20) + Rec(0, 6002, Le32(5000 | 200u << 20) + std::string(800, '\0')),
                                 std::string()}) {
    // A new converter and writer for each stream, so nothing left from the one before can hide a
    // save.
    CPpt97Converter c;
    auto w = std::make_unique<KeepingWriter>();
    KeepingWriter* kept = w.get();
    c.UseWriter(std::move(w));
    EXPECT_EQ(c.RunOnStream(bad, kNoSuchStorage), kPptFail);
    EXPECT_EQ(kept->savedCode, -1);  // nothing saved
  }
}

TEST(Ppt97Figure, ImpressDeckThroughTheCli) {
  pel::testing::ScratchDir dir("figure");
  std::string out = dir / "out.stg";
  pel::testing::ProgramRun run =
      pel::testing::RunCaptured({pel::testing::BinPath("slideconv-cli"), "--to", "drawen", Unpacked("deck120.ppt", dir), out}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // The tool prints its result code first, ten characters and a line end.
  EXPECT_EQ(run.out.substr(0, 11), "0x00000000\n");
  VesselHandle root = VESSEL_NONE;
  std::u16string wide = WidePath(out);
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &root), 0);
  IStorage* storage = nullptr;
  ASSERT_GE(VesselStorageInterface(root, 2, &storage), 0);
  std::vector<FigModelPage> pages;
  int32_t format = 0;
  std::string error;
  ASSERT_TRUE(FigFileRead(storage, &pages, &format, &error)) << error;
  // The interface is given back before the storage it came from; the pages have been read out by
  // then.
  storage->Release();
  VesselReleaseStorage(root);
  // The deck has 120 slides, and the limit of 99 holds for the saved document as well.
  ASSERT_EQ(pages.size(), 99u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].number, int32_t(9 + i));
    EXPECT_FALSE(pages[i].records.empty()) << i;
  }
}

TEST(Ppt97Figure, ImpressDeckCarriesItsMasterOnEveryPage) {
  pel::testing::ScratchDir dir("master");
  std::string path = Unpacked("deck120.ppt", dir);
  VesselHandle root = VESSEL_NONE;
  std::u16string wide = WidePath(path);
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &root), 0);
  std::string stream;
  ASSERT_EQ(LoadStream(root, "PowerPoint Document", &stream), 0);
  // The stream has been copied into a string, so the storage can be closed before the conversion.
  VesselReleaseStorage(root);
  CPpt97Converter c;
  auto w = std::make_unique<KeepingWriter>();
  KeepingWriter* kept = w.get();
  c.UseWriter(std::move(w));
  ASSERT_EQ(c.RunOnStream(stream, kNoSuchStorage), 0);
  // The count covers the whole deck, although only 99 slides become pages.
  EXPECT_EQ(c.slideCount, 120u);
  // The FontCollection's faces and the main master's title and body styles are read; every
  // slide of the deck uses the main master.
  ASSERT_FALSE(c.fontNames.empty());
  EXPECT_FALSE(c.fontNames[0].empty());
  EXPECT_NE(c.masterStyles[0], nullptr);
  EXPECT_NE(c.masterStyles[1], nullptr);
  EXPECT_EQ(c.styleSelector, 0);
  EXPECT_EQ(kept->savedCode, 30);
  // A 16:9 deck: its own size in 1/40 mm.
  EXPECT_EQ(c.slideWidth, 6350);
  // Integer division, as in the converter: 6350 gives 10583.
  EXPECT_EQ(kept->savedWidth, 6350 * 40 / 24);
  EXPECT_EQ(kept->savedHeight, c.slideHeight * 40 / 24);
  EXPECT_EQ(kept->savedPortrait, 0);
  ASSERT_EQ(kept->pages.size(), 99u);
  // The master's own objects lead every page, the same on each.
  const auto& first = kept->pages[0].records;
  ASSERT_FALSE(first.empty());
  for (const FigModelPage& p : kept->pages) {
    ASSERT_GE(p.records.size(), 1u);
    EXPECT_EQ(p.records[0], first[0]) << p.number;
  }
  // Each slide's title, outline and text box reach its page as text objects, as LibreOffice
  // wrote them (mkdeck.py): paragraphs end in CR.
  for (const FigModelPage& p : kept->pages) {
    // The text of a page's records is joined first, so the check doesn't depend on which record
    // holds which text.
    std::u16string all;
    for (const auto& r : p.records) all += TextOf(r);
    // Page 9 is the first slide, so the slide's own number is the page number less 8.
    std::string n = std::to_string(p.number - 8);
    std::u16string w(n.begin(), n.end());
    for (const std::u16string& want : {u"Title " + w + u"\r", u"Point " + w + u" 本文\rSecond " + w + u"\r", u"Box " + w + u"\r"})
      EXPECT_NE(all.find(want), std::u16string::npos) << p.number;
  }
}

namespace {
// Finds the first text record on the first page, or null when there is none. The pointer leads
// into the writer's pages and ends with the Outcome; the conversion must have made at least one
// page.
const std::vector<uint8_t>* TextRecord(const Outcome& o) {
  for (const auto& r : o.pages()[0].records)
    if (figrec::Type(r.data()) == figrec::kText) return &r;
  return nullptr;
}
}  // namespace

// The text comes either from the text box itself or, through an index, from the slide's entry in
// the slide list. Index 1 in the last case skips the title and takes the second text there. The
// ellipse narrows its 800 by 400 box by an eighth on each side, which gives 100, 50, 700, 350.
TEST(Ppt97Figure, ShapeTextBecomesATextObjectInItsTextRectangle) {
  struct Case {
    const char* name;
    uint16_t type;
    std::string props, textBox, outline;
    int32_t left, top, right, bottom;  // the text rectangle in slide units
    // `units` counts the closing CR: "Hello\rWorld" has 11 characters and gives 12, while
    // "b1\rb2\r" already ends in one and stays at 6.
    uint16_t flags, paragraphs, units;
  } cases[] = {
      {"ellipse: inset by an eighth", 3, kLined, Rec(0, 4000, Wide(u"Hello\rWorld")), "", 100, 50, 700, 350, 0, 2, 12},
      {"text box keeps its box", 202, kLined, Rec(0, 4008, "abc"), "", 0, 0, 800, 400, 0, 1, 4},
      {"centred title through the outline", 1, kLined, Rec(0, 0x0F9E, Le32(0)),
       Rec(0, 3999, Le32(6)) + Rec(0, 4000, Wide(u"Title")), 0, 0, 800, 400, 3, 1, 6},
      {"body through the outline", 1, kLined, Rec(0, 0x0F9E, Le32(1)),
       Rec(0, 3999, Le32(0)) + Rec(0, 4000, Wide(u"T")) + Rec(0, 3999, Le32(1)) + Rec(0, 4008, "b1\rb2\r"), 0, 0, 800, 400, 4, 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckPlan d;
    SlideSpec s{Drawing(Shape(c.type, c.props, Client(0, 0, 800, 400), false, c.textBox))};
    s.outline = c.outline;
    d.slides.push_back(s);
    Outcome o = Convert(d);
    ASSERT_EQ(o.result, 0);
    ASSERT_EQ(o.pages().size(), 1u);
    const std::vector<uint8_t>* t = TextRecord(o);
    ASSERT_NE(t, nullptr);
    const uint8_t* r = t->data();
    // Default insets: 91440 and 45720 EMU... the property defaults, each / 900 in figure units.
    EXPECT_EQ(figrec::I32(r + 8), Fig(c.left) + 100);
    EXPECT_EQ(figrec::I32(r + 12), Fig(c.top) + 52);
    EXPECT_EQ(figrec::I32(r + 16), Fig(c.right) - 100);
    EXPECT_EQ(figrec::I32(r + 20), Fig(c.bottom) - 52);
    // The record holds one more than the number of paragraphs.
    EXPECT_EQ(figrec::U16(r + 32), c.paragraphs + 1);
    EXPECT_EQ(figrec::U16(r + 34), c.units);
    EXPECT_EQ(figrec::U16(r + 36), c.flags);
    EXPECT_EQ(figrec::U16(r + 38 + 2 * 2), 466);  // the default ruler
  }
  // An unknown outline index, or no text, gives no text object.
  for (const std::string& box : {Rec(0, 0x0F9E, Le32(7)), Rec(0, 0x0F9E, Le32(2)), std::string(Rec(0, 4001, "xx"))}) {
    // These slides have no outline text, so neither index finds anything, and the third box holds
    // a record that is not text.
    DeckPlan d;
    d.slides.push_back({Drawing(Shape(1, kLined, Client(0, 0, 800, 400), false, box))});
    Outcome o = Convert(d);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(TextRecord(o), nullptr);
  }
}
