// The PowerPoint 95 presentation as a figure document, on hand-built "PowerPoint Document"
// streams; and the builder's arc emitter on the arcs of PowerPoint 4 and 95.
#include <gtest/gtest.h>

#include "builders.h"
#include "com/storage.h"
#include "figbuild/figbuilder.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "pp4conv.h"
#include "fixtures.h"
#include "keeper.h"
#include "ppt95conv.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

// ---- Stream pieces.
std::string I32s(std::initializer_list<int32_t> v) {
  std::string out;
  for (int32_t x : v) out += Le32(uint32_t(x));
  return out;
}
// Properties: line on, style 1, width 1, line colour; `fill` 0 leaves the shape unfilled.
std::string Props(uint32_t lineColour = 0xFE0000FF, bool fill = false, uint32_t fillColour = 0xFE00FF00) {
  std::string d(44, '\0');
  d[1] = 1, d[3] = 1;
  d.replace(4, 4, Le32(lineColour));
  d[12] = fill ? 0 : 1;
  d.replace(20, 4, Le32(fillColour));
  return Rec95(3005, d);
}
std::string Geometry(uint16_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
  std::string d = Le16(type) + std::string(10, '\0') + I32s({l, t, r, b}) + Le32(0);
  return Rec95(3009, d);
}
std::string Shape(uint16_t type, int32_t l, int32_t t, int32_t r, int32_t b, const std::string& extra = "") {
  return Rec95(3008, Props() + Geometry(type, l, t, r, b) + extra);
}
std::string Arc(int32_t start, int32_t sweep, bool filled, uint8_t style = 0, int32_t rotation = 0) {
  std::string g = I32s({-100, -50, 100, 50, start, sweep, rotation}) + std::string(1, char(style)) + std::string(3, '\0');
  return Rec95(3018, Props(0xFE0000FF, filled) + Rec95(3019, g));
}
std::string Line(bool arrows) {
  std::string r = Props() + Rec95(3015, I32s({0, 0, 200, 100}));
  if (arrows) r += Rec95(3007, std::string("\x01\x01", 2));
  return Rec95(3014, r);
}
std::string ShapeText(std::string_view text) { return Rec95(4001, Rec95(4064, Rec95(2030, std::string(text)))); }
std::string Colours(std::initializer_list<uint32_t> c) {
  std::string d = Le32(uint32_t(c.size()));
  for (uint32_t v : c) d += Le32(v);
  return Rec95(2031, d);
}

struct Slide95 {
  uint32_t masterId = 1;
  std::string drawing;  // contents of 3000
};
struct Deck95Figure {
  std::vector<Slide95> slides;
  std::string mainDrawing, titleDrawing;
  bool title = false;
  bool environment = true;
  bool headers = true;
  uint16_t sizeType = 0;
  std::string headerRecords;  // after the flag bytes of 4057
  std::string headerFlags = std::string(8, '\0');
};

std::string DeckStream95(const Deck95Figure& d) {
  std::string atom(44, '\0');
  atom.replace(0, 4, Le32(5760)), atom.replace(4, 4, Le32(4320));
  atom.replace(30, 2, Le16(d.sizeType));
  atom.replace(32, 4, Le32(uint32_t(d.slides.size())));
  std::string env = d.environment ? Rec95(1010, Colours({0x000000, 0xFFFFFF, 0x0000FF}) +
                                                    Rec95(2005, Rec95(4022, Rec95(4023, std::string(28, '\0') + "Arial" +
                                                                                            std::string(27, '\0')))))
                                  : Rec95(1028, std::string(40, '\0'));
  std::string slides = Rec95(3, Le32(uint32_t(d.slides.size())));
  for (const Slide95& s : d.slides)
    slides += Rec95(1006, Rec95(1007, Le32(0) + Le32(s.masterId)) + Rec95(1012, Colours({0x102030, 0x405060})) +
                              Rec95(1015, Rec95(3000, s.drawing)));
  std::string main = Rec95(1016, Rec95(1007, Le32(1)) + Rec95(1012, Colours({0xAAAAAA})) +
                                     Rec95(1015, Rec95(3000, d.mainDrawing)) +
                                     (d.headers ? Rec95(4057, Rec95(4058, d.headerFlags) + d.headerRecords) : ""));
  std::string masters = Rec95(3, Le32(d.title ? 2 : 1)) + main;
  if (d.title) masters += Rec95(1006, Rec95(1007, Le32(2)) + Rec95(1015, Rec95(3000, d.titleDrawing)));
  std::string content = Rec95(1001, atom) + env + Rec95(2000, slides) + Rec95(2000, masters);
  return Rec95(3, "") + Rec95(1000, content);
}

struct Outcome : Kept {
  explicit Outcome(Kept k) : Kept(std::move(k)) {}
  int32_t masterLists = 0, texts = 0;
  std::u16string date, footer, page;
};
Outcome Convert(const std::string& stream, bool saves = true) {
  CPpt95Reader reader;
  Outcome o(RunKeeping(reader, stream, saves));
  o.masterLists = reader.masterListsBuilt;
  o.texts = reader.textsLaidOut;
  o.date = reader.dateText, o.footer = reader.footerText, o.page = reader.pageText;
  return o;
}

int32_t Fig(int32_t v, int32_t size) { return (v + size / 2) * 5 / 3 - 16384; }

std::vector<uint16_t> Types(const FigModelPage& p) {
  std::vector<uint16_t> t;
  for (const auto& r : p.records) t.push_back(figrec::Type(r.data()));
  return t;
}

}  // namespace

TEST(Ppt95Figure, MastersAndSlidesBecomePages) {
  Deck95Figure d;
  d.mainDrawing = Shape(4093, -1000, -500, 1000, 500) + Rec95(3010, Props() + Geometry(4095, 0, 0, 10, 10));
  d.slides = {{1, Shape(4095, -100, -50, 100, 50) + Line(false)}, {1, Rec95(3010, Props() + Geometry(4093, 0, 0, 9, 9))}};
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 2u);
  EXPECT_EQ(o.pages[0].number, 9);
  EXPECT_EQ(o.pages[1].number, 10);
  // The master's rectangle (its placeholder skipped), then the slide's ellipse and line; the
  // master list is drawn once for both slides, and a slide's placeholder is drawn.
  EXPECT_EQ(Types(o.pages[0]), (std::vector<uint16_t>{figrec::kPolyline, figrec::kEllipse, figrec::kLine}));
  EXPECT_EQ(Types(o.pages[1]), (std::vector<uint16_t>{figrec::kPolyline, figrec::kPolyline}));
  EXPECT_EQ(o.masterLists, 1);
  const auto& rect = o.pages[0].records[0];
  EXPECT_EQ(figrec::I32(rect.data() + 18), Fig(-1000, 5760));
  EXPECT_EQ(figrec::I32(rect.data() + 22), Fig(-500, 4320));
  // The line colour 0xFE0000FF is a colour of its own.
  EXPECT_EQ(figrec::U32(o.pages[0].records[2].data() + 10), 0x0000FFu);
}

TEST(Ppt95Figure, MasterChangesRebuildTheList) {
  Deck95Figure d;
  d.title = true;
  d.mainDrawing = Shape(4093, 0, 0, 10, 10);
  d.titleDrawing = Shape(4095, 0, 0, 10, 10);
  d.slides = {{1, ""}, {2, ""}, {2, ""}, {1, ""}};
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 4u);
  EXPECT_EQ(o.masterLists, 3);
  EXPECT_EQ(Types(o.pages[1]), std::vector<uint16_t>{figrec::kEllipse});
  EXPECT_EQ(Types(o.pages[3]), std::vector<uint16_t>{figrec::kPolyline});
}

TEST(Ppt95Figure, ArcsAndText) {
  Deck95Figure d;
  d.slides = {{1, Arc(-90 * 16, 90 * 16, false) + Arc(0, 1440, true) + Shape(4093, 0, 0, 100, 100, ShapeText("ab\rc"))}};
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 1u);
  ASSERT_EQ(Types(o.pages[0]),
            (std::vector<uint16_t>{figrec::kEllipse, figrec::kGroup, figrec::kPolyline, figrec::kText}));
  // Start -90 and sweep 90 degrees: the stored angles are exchanged.
  const auto& arc = o.pages[0].records[0];
  EXPECT_EQ(figrec::U16(arc.data() + 28), 0);
  EXPECT_EQ(figrec::U16(arc.data() + 30), 5760);
  // A filled open arc: one group of the filled sector and the open arc.
  const auto& group = o.pages[0].records[1];
  ASSERT_EQ(figrec::U16(group.data() + 6), 2);
  const uint8_t* first = group.data() + figrec::U16(group.data() + figrec::kGroupHeader);
  const uint8_t* second = group.data() + figrec::U16(group.data() + figrec::kGroupHeader + 2);
  EXPECT_EQ(figrec::Type(first), figrec::kFillGroup);
  EXPECT_EQ(figrec::Type(second), figrec::kEllipse);
  EXPECT_EQ(o.texts, 1);
}

TEST(Ppt95Figure, HeadersFootersAndPageSetup) {
  Deck95Figure d;
  d.slides = {{1, ""}};
  d.headerFlags = std::string("\x01\x00\x00\x00\x00\x01\x00\x00", 8);
  d.headerRecords = Rec95(4026, "1995/1/1", 46) + Rec95(4026, "foot", 48);
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.date, u"1995/1/1");
  EXPECT_EQ(o.footer, u"foot");
  EXPECT_EQ(o.page, u"%P");
  d.headerFlags[1] = 1;
  EXPECT_EQ(Convert(DeckStream95(d)).date, u"%D");
  // Without the headers-and-footers record after the slide body the conversion fails, but the
  // pages made are saved.
  d.headers = false;
  o = Convert(DeckStream95(d));
  EXPECT_EQ(o.result, kPpt95Fail);
  EXPECT_TRUE(o.saved);
}

TEST(Ppt95Figure, FailuresAndEmptyDecks) {
  Deck95Figure d;
  d.slides = {{1, Shape(4093, 0, 0, 10, 10)}};
  // No Environment: nothing is converted and nothing saved.
  d.environment = false;
  Outcome o = Convert(DeckStream95(d));
  EXPECT_EQ(o.result, kPpt95Fail);
  EXPECT_FALSE(o.saved);
  d.environment = true;
  // A save that fails is the result.
  EXPECT_EQ(Convert(DeckStream95(d), false).result, kPpt95Fail);
  // No slides: one empty page and result 1.
  d.slides.clear();
  o = Convert(DeckStream95(d));
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.saved);
  EXPECT_EQ(Convert(std::string(50, '\0')).result, kPpt95Fail);
  // Coordinates far off the page are held in range, not overflowed.
  d.slides = {{1, Shape(4095, -1200000000, -1200000000, 1200000000, 1200000000) +
                      Arc(0, 1440, true) + Rec95(3018, Props() + Rec95(3019, I32s({INT32_MIN, 0, INT32_MAX, 9, 0, 1440, 5}) +
                                                                           std::string(4, '\0')))}};
  o = Convert(DeckStream95(d));
  EXPECT_EQ(o.result, 0);
  // Drawings nested past the depth limit are refused.
  std::string deep = Shape(4093, 0, 0, 1, 1);
  for (int i = 0; i < 40; ++i) deep = Rec95(3001, deep);
  d.slides = {{1, deep}};
  EXPECT_EQ(Convert(DeckStream95(d)).result, kPpt95Fail);
}

TEST(Ppt95Figure, ColourIndexesResolveThroughTheSlideTable) {
  Deck95Figure d;
  // Index 1 of the second slide's table (its own colours, then the document's).
  d.slides = {{1, ""}, {1, Rec95(3008, Props(1) + Geometry(4093, 0, 0, 10, 10)) +
                               Rec95(3008, Props(3) + Geometry(4093, 0, 0, 10, 10)) +
                               Rec95(3008, Props(0x09000000) + Geometry(4093, 0, 0, 10, 10))}};
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  // The model lists no page without objects: the first slide's is not there.
  ASSERT_EQ(o.pages.size(), 1u);
  EXPECT_EQ(o.pages[0].number, 10);
  ASSERT_EQ(o.pages[0].records.size(), 3u);
  EXPECT_EQ(figrec::U32(o.pages[0].records[0].data() + 10), 0x405060u);
  EXPECT_EQ(figrec::U32(o.pages[0].records[1].data() + 10), 0xFFFFFFu);
  EXPECT_EQ(figrec::U32(o.pages[0].records[2].data() + 10), 0u);  // past the table
}

// A turned arc turns about the centre of its visible part: the quarter from the top to the
// right of an ellipse centred at (-11585, -12785) with radii 166 and 83 has its box centre at
// (-11502, -12826); a quarter turn about that point puts the arc's centre at (-11461, -12743).
TEST(EmitArc, TurnsAboutItsVisiblePart) {
  Deck95Figure d;
  d.slides = {{1, Arc(0, 1440, false) + Arc(0, 1440, false, 0, 1440)}};
  Outcome o = Convert(DeckStream95(d));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 1u);
  ASSERT_EQ(o.pages[0].records.size(), 2u);
  const uint8_t* plain = o.pages[0].records[0].data();
  const uint8_t* turned = o.pages[0].records[1].data();
  EXPECT_EQ(figrec::I32(plain + 16), -11585);
  EXPECT_EQ(figrec::I32(plain + 20), -12785);
  EXPECT_EQ(figrec::U16(plain + 28), 17280);
  EXPECT_EQ(figrec::U16(plain + 30), 23040);
  EXPECT_EQ(figrec::U16(plain + 32), 0);
  EXPECT_EQ(figrec::I32(turned + 16), -11502 + 41);
  EXPECT_EQ(figrec::I32(turned + 20), -12826 + 83);
  EXPECT_EQ(figrec::U16(turned + 32), 23040 - 4 * 1440);
}

// The box of an arc's visible part: which quadrant ends take the ellipse's extreme points.
TEST(EmitArc, VisibleCentreByQuadrants) {
  struct Case {
    uint16_t start, end;
    bool withCentre;
    figbuild::FigPoint want;
  } cases[] = {
      {0, 5760, false, {50, 25}},      // right to bottom: right and bottom extremes, ends inward
      {5760, 0, false, {0, 0}},        // three quarters: every extreme
      {0, 23040, false, {0, 0}},       // whole ellipse
      {17280, 0, false, {50, -25}},    // top to right
      {11520, 17280, true, {-50, -25}},  // left to top, the sector's centre included
      {5760, 11520, false, {-50, 25}},
  };
  for (const Case& c : cases) {
    figbuild::FigPoint p = figbuild::CFigureBuilder::ArcVisibleCentre({0, 0}, 100, 50, c.start, c.end, c.withCentre);
    EXPECT_EQ(p, c.want) << c.start << "-" << c.end;
  }
}

TEST(EmitArc, Pp4ArcAnglesReachTheRecord) {
  // A PowerPoint 4 deck whose one slide holds an arc of start 0 and sweep 1440, lined.
  Pp4Builder b;
  std::string arc = Le16(3 | 1 << 6) + Le16(0) + Le16(uint16_t(-100)) + Le16(uint16_t(-50)) + Le16(100) + Le16(50) +
                    std::string(12, '\0') + Le16(0) + Le16(1440) + std::string(4, '\0');
  uint32_t list = b.Add(arc);
  uint32_t slideIndex = b.Add(Le32(0) + Le32(list) + std::string(30, '\0'));
  uint32_t ref = b.Add(Le32(0) + Le32(0) + Le32(slideIndex));
  uint32_t slideList = b.Add(Le16(1) + std::string(14, '\0') + std::string(12, '\0') + Le32(ref));
  uint32_t holder = b.Add(std::string(6, '\0') + Le32(slideList));
  std::string doc(120, '\0');
  doc.replace(34, 4, Le32(holder));
  doc.replace(110, 2, Le16(5760));
  doc.replace(112, 2, Le16(4320));
  std::string stream = b.Stream(b.Add(doc));
  CPp4FigureReader reader;
  auto w = std::make_unique<KeepingWriter>();
  KeepingWriter* kept = w.get();
  reader.UseWriter(std::move(w));
  ASSERT_EQ(reader.RunOnStream(stream, kNoSuchStorage), 0);
  ASSERT_EQ(kept->pages.size(), 1u);
  ASSERT_EQ(kept->pages[0].records.size(), 1u);
  const auto& r = kept->pages[0].records[0];
  ASSERT_EQ(figrec::Type(r.data()), figrec::kEllipse);
  EXPECT_EQ(figrec::U16(r.data() + 28), 17280);
  EXPECT_EQ(figrec::U16(r.data() + 30), 23040);
}

// As a host runs it: the deck in a compound file through slideconv-cli, the figure document
// read back from the output.
TEST(Ppt95Figure, DeckThroughTheCli) {
  pel::testing::ScratchDir dir("figure95");
  Deck95Figure d;
  d.mainDrawing = Shape(4093, -1000, -500, 1000, 500);
  d.slides = {{1, Arc(0, 1440, true)}, {1, Line(true)}};
  auto convert = [&](const std::string& name, const Deck95Figure& deck, std::vector<FigModelPage>* pages) {
    std::string in = WriteDeck(dir / (name + ".ppt"), kClass95, {{u"PowerPoint Document", DeckStream95(deck)}});
    std::string out = dir / (name + ".stg");
    pel::testing::ProgramRun run =
        pel::testing::RunCaptured({pel::testing::BinPath("slideconv-cli"), "--to", "drawen", in, out}, dir.path());
    VesselHandle root = VESSEL_NONE;
    std::u16string wide = WidePath(out);
    if (VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &root) < 0) return run.code;
    IStorage* storage = nullptr;
    if (VesselStorageInterface(root, 2, &storage) >= 0) {
      int32_t format = 0;
      std::string error;
      if (!FigFileRead(storage, pages, &format, &error)) pages->clear();
      storage->Release();
    }
    VesselReleaseStorage(root);
    return run.code;
  };
  std::vector<FigModelPage> pages;
  ASSERT_EQ(convert("good", d, &pages), 0);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].number, 9);
  EXPECT_EQ(pages[1].number, 10);
  EXPECT_EQ(Types(pages[0]), (std::vector<uint16_t>{figrec::kPolyline, figrec::kGroup}));
  // Without its Environment the deck fails and no figure document is saved.
  d.environment = false;
  pages.clear();
  EXPECT_EQ(convert("bad", d, &pages), 1);
  EXPECT_TRUE(pages.empty());
}
