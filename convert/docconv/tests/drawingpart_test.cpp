// The drawing part: drawn shapes of a LibreOffice document become one figure document in
// "FigureData/main_data" of the output, and the part's life holds on every path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/errors.h"
#include "docfixture/word97.h"
#include "drawing.h"
#include "frames.h"
#include "text.h"
#include "units.h"
#include "wordconverter.h"
#include "outputfile.h"
#include "pel/testing.h"

namespace {

using docconv::PictureDescriptor;
using wptest::Opened;

// Releases the storage as soon as it has opened, so the probe leaves no handle behind. False
// stands for any failure to open, not only for a missing name.
bool HasStorage(VesselHandle root, const char16_t* name) {
  VesselHandle s = VESSEL_NONE;
  if (docconv::Stg_OpenStorageMode3(root, name, &s) < 0) return false;
  docconv::Stg_ReleaseStorage(s);
  return true;
}

// A new compound file; VESSEL_NONE when it cannot be made.
VesselHandle CreateOutput(const std::string& file) {
  // Widens byte by byte, which gives the right path only while it is plain ASCII.
  std::u16string wide(file.begin(), file.end());
  VesselHandle root = VESSEL_NONE;
  if (VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &root) < 0) return VESSEL_NONE;
  return root;
}

// Gives an empty string when gsf is missing or fails. Callers decide what that means: one test
// skips, another fails. The root must be released first, since gsf is a separate process that
// reads the file from disk.
std::string GsfListing(const std::string& file) {
  pel::testing::ScratchDir dir;
  auto run = pel::testing::RunCaptured({"/usr/bin/gsf", "list", file}, dir.path());
  return run.code == 0 ? run.out : "";
}

// Follows the life of a part: recorded, refused a second time, ended, recorded again. Storages are
// made only when a shape needs them, so a part that is opened and ended alone leaves no
// "FigureData" in the output.
TEST(DrawingPart, WithoutShapesNothingIsCreatedAndAPartIsRecordedOnce) {
  wptest::Output out;
  docconv::CShapeReader shapes;
  ASSERT_EQ(shapes.SetDrawingPart(out.root(), 1, 0), 0);
  EXPECT_EQ(shapes.SetDrawingPart(VESSEL_NONE, 2, 0), E_FAIL) << "a part is already recorded";
  EXPECT_TRUE(shapes.DrawingPartOpen());
  // Four different values, so a lookup that fails but still writes or swaps an edge shows up.
  int32_t l = 1, t = 2, r = 3, b = 4;
  EXPECT_FALSE(shapes.GetShapeAnchorRect(1025, &l, &t, &r, &b));
  EXPECT_EQ(std::make_tuple(l, t, r, b), std::make_tuple(1, 2, 3, 4)) << "the rectangle stays untouched";
  EXPECT_EQ(shapes.EndDrawing(), 0);
  EXPECT_FALSE(shapes.DrawingPartOpen());
  EXPECT_FALSE(HasStorage(out.root(), u"FigureData"));
  EXPECT_EQ(shapes.SetDrawingPart(out.root(), 1, 0), 0) << "a new part after the end";
  EXPECT_EQ(shapes.EndDrawing(), 0);
  // Without a recorded part a drawn shape is passed over.
  std::string rect = docfixture::Le16(uint16_t(1 << 4 | 2)) + docfixture::Le16(0xF00A) + docfixture::Le32(8) +
                     std::string(16, '\0');
  // The part has ended by now. The call must succeed, leave kind at 0 and create no storage, since
  // there is nowhere for a figure to go.
  PictureDescriptor d{};
  EXPECT_EQ(shapes.ConvertDrawnShape(&d, reinterpret_cast<const uint8_t*>(rect.data()), int32_t(rect.size())), 0);
  EXPECT_EQ(d.kind, 0);
  EXPECT_FALSE(HasStorage(out.root(), u"FigureData"));
}

// Shape records of a given type: the FSP record (shape id 1025) and nothing else.
std::string ShapeRecord(uint16_t type) {
  // The first word keeps version 2 in its low four bits and the shape type in the twelve above:
  // type 75 gives 75 x 16 + 2 = 0x4B2. The length 8 covers the id and the flags that follow, so
  // the record is 16 bytes in all.
  return docfixture::Le16(uint16_t(type << 4 | 2)) + docfixture::Le16(0xF00A) + docfixture::Le32(8) +
         docfixture::Le32(1025) + docfixture::Le32(0xA00);
}

// Two ways to end without a figure: some types are turned away before anything is opened, others
// only after the part has begun. Both return 0 and leave the rectangle alone.
TEST(DrawingPart, ShapeTypesWithoutAFigureLeaveTheDescriptor) {
  struct Case {
    uint16_t type;
    bool begins;  // the drawing part is begun (its storages opened) for it
  } cases[] = {{14, true}, {75, true}, {136, true}, {24, false}, {31, false}, {100, false}};
  for (const Case& c : cases) {
    wptest::Output out;
    docconv::CShapeReader shapes;
    ASSERT_EQ(shapes.SetDrawingPart(out.root(), 1, 0), 0);
    PictureDescriptor d{};
    // Recognisable values, so that a descriptor that was reset or recalculated differs from one
    // left untouched.
    d.left = 11, d.top = 22, d.right = 33, d.bottom = 44;
    std::string record = ShapeRecord(c.type) + std::string(8, '\0');
    const auto* p = reinterpret_cast<const uint8_t*>(record.data());
    EXPECT_EQ(shapes.ConvertDrawnShape(&d, p, int32_t(record.size())), 0) << c.type;
    EXPECT_EQ(std::make_tuple(d.left, d.top, d.right, d.bottom), std::make_tuple(11, 22, 33, 44)) << c.type;
    EXPECT_EQ(shapes.FigureDataOpened(), c.begins) << c.type;
    EXPECT_EQ(shapes.EndDrawing(), 0) << c.type;
  }
}

// Walks the characters of a real document and draws into a file on disk, so that a second program
// can confirm the storage layout. The reader lives in an inner block and is gone before the output
// root is released.
TEST(DrawingPart, LibreOfficeRectangleBecomesAFigureInMainData) {
  Opened doc(pel::testing::DataPath("boxes.doc"));
  ASSERT_EQ(doc.result, 0);
  pel::testing::ScratchDir dir;
  std::string file = dir / "out.stg";
  VesselHandle root = CreateOutput(file);
  ASSERT_NE(root, VESSEL_NONE);
  int shapesDrawn = 0;
  {
    docconv::CShapeReader shapes;
    ASSERT_EQ(shapes.LoadDrawingTables(doc.storage), 0);
    ASSERT_EQ(shapes.SetDrawingPart(root, 1, 0), 0);
    // Each character position is asked in turn; a position without a picture is no error, so only
    // negative results fail here.
    for (int32_t cp = 0; cp < 200; ++cp) {
      PictureDescriptor d;
      int32_t anchor = 0;
      ASSERT_GE(shapes.FindPictureAtCp(8, cp, -1, &d, &anchor, nullptr), 0) << cp;
      // Kinds 4 and 7 are the drawn shapes counted here. The text boxes of the same document are
      // passed over, which is why the total below is 1.
      if (d.kind != 4 && d.kind != 7) continue;
      ++shapesDrawn;
      // 3 cm by 2 cm, back from 1/40 mm builder units.
      EXPECT_NEAR(d.right - d.left, 3000, 30) << cp;
      // Both sizes are in hundredths of a millimetre. One builder unit of 1/40 mm is 2.5 of them,
      // so rounding to that grid stays well inside the tolerance of 30.
      EXPECT_NEAR(d.bottom - d.top, 2000, 30) << cp;
    }
    // Asked before EndDrawing, while the part is still recorded.
    EXPECT_TRUE(shapes.FigureDataOpened());
    EXPECT_EQ(shapes.EndDrawing(), 0);
  }
  EXPECT_EQ(shapesDrawn, 1) << "the rectangle; the two text boxes are frames";
  EXPECT_TRUE(HasStorage(root, u"FigureData"));
  // HasStorage above still needs the root, and gsf below needs the file finished, so the release
  // belongs between them.
  VesselReleaseStorage(root);
  std::string listed = GsfListing(file);
  // Only the outside check is skipped; the checks through the storage calls have already run.
  if (listed.empty()) GTEST_SKIP() << "gsf (libgsf-bin) did not list the file";
  EXPECT_NE(listed.find("FigureData/main_data/"), std::string::npos) << listed;
}

TEST(DrawingPart, AnOutputThatTakesNoFigureDataFailsTheShape) {
  Opened doc(pel::testing::DataPath("boxes.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  docconv::CShapeReader shapes;
  ASSERT_EQ(shapes.LoadDrawingTables(doc.storage), 0);
  // A read-only output: "FigureData" cannot be made, so the first shape fails with the
  // storage's own error and nothing is left open.
  ASSERT_EQ(shapes.SetDrawingPart(doc.storage, 1, 0), 0);
  // Keeps the lowest result of the walk. Positions without a shape give 0 or more, so a negative
  // value at the end means that at least one shape reported the failure.
  int32_t worst = 0;
  for (int32_t cp = 0; cp < 200; ++cp) {
    PictureDescriptor d;
    worst = std::min(worst, shapes.FindPictureAtCp(8, cp, -1, &d, nullptr, nullptr));
  }
  EXPECT_LT(worst, 0);
  EXPECT_FALSE(shapes.FigureDataOpened());
  // Ending a part whose storages could not be made is still a success, so a caller can end it on
  // every path.
  EXPECT_EQ(shapes.EndDrawing(), 0);
}

}  // namespace

namespace {

using docconv::CFrameStore;
using docconv::FrameDescription;

// Orders are renumbered from 1 by size: 5, 2, 9 becomes 2, 1, 3. A 0 stays 0 and uses up no
// number. Equal orders such as 7, 7 are told apart by the sequence in which they were added, while
// two frames that both hold 1 keep it.
TEST(FrameStore, OrdersBecomeConsecutive) {
  struct Case {
    std::vector<int32_t> orders, expected;
  } cases[] = {
      {{5, 2, 9}, {2, 1, 3}},
      {{1, 2, 3}, {1, 2, 3}},
      {{0, 7, 7}, {0, 1, 2}},
      {{4, 4, 1}, {2, 3, 1}},
      {{1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    CFrameStore store;
    for (int32_t o : c.orders) {
      FrameDescription f;
      docconv::InitFrameDescription(&f);
      f.order = o;
      uint16_t n = 0xFFFF;
      ASSERT_EQ(store.AddFrame(f, &n), 0);
    }
    // Renumbers in place: the frames stay in the sequence they were added and only their order
    // field changes, so the results can be compared index by index.
    store.CompactOrder();
    std::vector<int32_t> got;
    for (uint32_t i = 0; i < store.items.count; ++i) got.push_back(store.items[i].order);
    EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.orders);
  }
}

TEST(FrameStore, StreamsOfTwoFramesAndOfNone) {
  wptest::Output out;
  CFrameStore store;
  // An empty store succeeds without creating a stream, and the reader of the output sees no
  // "Frame" at all instead of one with a count of 0.
  ASSERT_EQ(store.Write(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"Frame"));
  EXPECT_FALSE(out.Stream(u"FrameName"));
  FrameDescription f;
  docconv::InitFrameDescription(&f);
  f.x = 0x01020304;
  f.order = 3;
  uint16_t n = 0;
  ASSERT_EQ(store.AddFrame(f, &n), 0);
  EXPECT_EQ(n, 0);
  // The same description is added twice on purpose. Frame numbers come from the position in the
  // store, so the second gets 1, and both begin with order 3.
  ASSERT_EQ(store.AddFrame(f, &n), 0);
  EXPECT_EQ(n, 1);
  // Write compacts the orders itself: the test never calls CompactOrder, yet the second record
  // below holds order 2 instead of 3.
  ASSERT_EQ(store.Write(out.root()), 0);
  auto frame = out.Stream(u"Frame");
  ASSERT_TRUE(frame);
  // A 16-byte header and 60 bytes for each frame, 136 here.
  ASSERT_EQ(frame->size(), 16u + 2 * 60);
  // The length is given explicitly because the bytes contain zeros, which would end a plain
  // literal at once.
  EXPECT_EQ(frame->substr(0, 16), std::string("\0\1\0\4\0\2\0\1\1\1\0\4\0\0\0\2", 16));
  // Second record: number 1, content kind 1, order 2 (compacted), field 1 0, anchor kind 1.
  EXPECT_EQ(frame->substr(76, 16), std::string("\1\2\0\x38\0\0\0\1\0\1\0\0\0\2\0\0", 16));
  // The second record starts at 16 + 60 = 76 and x lies 4 + 22 bytes into it. Four different bytes
  // in x show that the high byte is written first.
  EXPECT_EQ(frame->substr(76 + 4 + 22, 4), "\1\2\3\4") << "x";
  EXPECT_EQ(out.Stream(u"FrameName"), std::string("\0\1\0\4\0\1\0\1\xFF\xFF\0\0", 12));
}

// Runs the whole converter, where the earlier tests drive the reader and the store alone. A second
// document without objects checks the opposite: none of the streams or storages may appear.
TEST(FrameStore, LibreOfficeBoxesAndRectangleBecomeFramesAndAFigure) {
  Opened doc(pel::testing::DataPath("boxes.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  docconv::CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, out.root()), 0);
  auto frame = out.Stream(u"Frame");
  ASSERT_TRUE(frame);
  // 16 + 3 x 60 = 196 bytes. The rectangle has a frame like the text boxes, and its drawing is
  // kept apart in "Figure" and "FigureData".
  EXPECT_EQ(frame->size(), 16u + 3 * 60) << "two text boxes and the rectangle";
  auto figure = out.Stream(u"Figure");
  ASSERT_TRUE(figure);
  EXPECT_EQ(*figure, std::string("\0\1\0\4\0\2\0\1\6\1\0\x0C\0\0\0\0\0\0\0\1\0\0\1\0", 24));
  EXPECT_TRUE(out.Stream(u"LayoutBoxText")) << "the text boxes' texts";
  EXPECT_TRUE(HasStorage(out.root(), u"FigureData"));

  Opened plain(pel::testing::DataPath("plain.doc"));
  ASSERT_EQ(plain.result, 0);
  wptest::Output none;
  docconv::CWordConverter p;
  ASSERT_EQ(p.Run(plain.storage, none.root()), 0);
  for (const char16_t* name : {u"Frame", u"FrameName", u"Figure", u"EmbedFrame"})
    EXPECT_FALSE(none.Stream(name)) << pel::cp932::FromUtf16(name).value_or("?");
  EXPECT_FALSE(HasStorage(none.root(), u"FigureData"));
}

}  // namespace

namespace {

// Only a dot after the last backslash starts an extension, so "pics.old" keeps its dot and ".wmf"
// is appended to the file name. The bound includes the terminator: "abcdef.wmf" needs 10 + 1 = 11
// bytes and fits in 11, "abcdefg.wmf" needs 12 and is refused with the name unchanged.
TEST(EmbeddedItems, ReplaceFileExtensionStaysInItsBuffer) {
  struct Case {
    const char* name;
    size_t size;
    bool fits;
    const char* expected;
  } cases[] = {
      {"C:\\pics\\photo.bmp", 100, true, "C:\\pics\\photo.wmf"},
      {"C:\\pics.old\\photo", 100, true, "C:\\pics.old\\photo.wmf"},
      {"", 100, true, ".wmf"},
      {"abcdef.x", 11, true, "abcdef.wmf"},
      {"abcdefg.x", 11, false, "abcdefg.x"},
  };
  for (const Case& c : cases) {
    // The real buffer is larger than the bound passed in some cases, so the text can be compared
    // afterwards even where the bound is tight. The zero fill keeps it terminated.
    char buffer[100] = {};
    std::strncpy(buffer, c.name, sizeof buffer - 1);
    EXPECT_EQ(docconv::ReplaceFileExtension(buffer, c.size, "wmf"), c.fits) << c.name;
    EXPECT_STREQ(buffer, c.expected) << c.name;
  }
  // A name that fills the whole buffer without its terminator is read only as far as the bound.
  char full[100];
  // No terminator anywhere in the 100 bytes: a search for the end that ignored the bound would run
  // off the array.
  std::memset(full, 'a', sizeof full);
  EXPECT_FALSE(docconv::ReplaceFileExtension(full, sizeof full, "emf"));
}

// An inline PNG, an inline JPEG and a floating rectangle as LibreOffice writes them.
TEST(EmbeddedItems, LibreOfficePicturesBecomeEmbeddedMetafiles) {
  Opened doc(pel::testing::DataPath("pictures.doc"));
  ASSERT_EQ(doc.result, 0);
  pel::testing::ScratchDir dir;
  std::string file = dir / "out.stg";
  VesselHandle root = CreateOutput(file);
  ASSERT_NE(root, VESSEL_NONE);
  {
    // The converter is destroyed at the end of this block, before the root it writes to is
    // released.
    docconv::CWordConverter c;
    ASSERT_EQ(c.Run(doc.storage, root), 0);
    // Two items for the PNG and the JPEG. The rectangle is a drawn figure and does not count as an
    // embedded item, although it has a frame like them.
    EXPECT_EQ(c.m_embedded.ItemCount(), 2u);
  }
  VesselReleaseStorage(root);
  std::string listed = GsfListing(file);
  ASSERT_FALSE(listed.empty());
  std::vector<std::string> order;
  for (const char* name : {"Frame", "FrameName", "EmbedFrame", "EmbedItems/EmbeddingInfo", "Figure",
                           "FigureData/main_data/"})
    EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << listed;
  // Reads one stream out of the finished file. It uses EXPECT because the ASSERT macros return
  // without a value and cannot stand in a function that returns a string.
  auto cat = [&](const std::string& name) {
    auto run = pel::testing::RunCaptured({"/usr/bin/gsf", "cat", file, name}, dir.path());
    EXPECT_EQ(run.code, 0) << name;
    return run.out;
  };
  EXPECT_EQ(cat("Frame").size(), 16u + 3 * 60);
  // 8 bytes of header and 4 + 84 + 4 + 8 = 100 for each of the two pictures, 208 in all.
  EXPECT_EQ(cat("EmbedFrame").size(), 8u + 2 * (4 + 84 + 4 + 8));
  for (const char* item : {"EmbedItems/Embedding 1/Contents", "EmbedItems/Embedding 2/Contents"}) {
    std::string contents = cat(item);
    // The metafile does not have to begin the stream, so its start is found by the four bytes of
    // the placeable key, and what lies from there on is written out as a file of its own.
    size_t at = contents.find("\xD7\xCD\xC6\x9A");
    ASSERT_NE(at, std::string::npos) << item << ": a placeable metafile";
    std::string wmf = dir / "item.wmf";
    {
      FILE* out = std::fopen(wmf.c_str(), "wb");
      ASSERT_TRUE(out);
      std::fwrite(contents.data() + at, 1, contents.size() - at, out);
      // Closed inside the block so that the data is on disk before wmf2svg opens the file.
      std::fclose(out);
    }
    auto run = pel::testing::RunCaptured({"wmf2svg", wmf}, dir.path());
    if (run.code == 127 || run.code == -1) continue;  // libwmf-bin is not installed
    EXPECT_EQ(run.code, 0) << item << run.err;
    EXPECT_NE(run.out.find("<svg"), std::string::npos) << item;
  }
  EXPECT_NE(cat("EmbedItems/Embedding 1/Contents").find(".wmf"), std::string::npos) << "the PNG's DIB as a metafile";
  EXPECT_NE(cat("EmbedItems/Embedding 2/Contents").find(".emf"), std::string::npos) << "the unnamed JPEG";
}

}  // namespace

namespace {

using docconv::CWordConverter;

// A BRC: width in eighths of a point, line type, colour index.
uint32_t Brc(uint32_t width, uint32_t type, uint32_t colour) { return width | type << 8 | colour << 16; }

// The parts of a stored horizontal run that the tests compare. The defaulted comparison covers
// each field, so whole vectors can be checked with one EXPECT_EQ.
struct RuleRun {
  int32_t position;
  uint16_t start, span;
  uint16_t style;
  int32_t colour;
  bool operator==(const RuleRun&) const = default;
};

std::vector<RuleRun> Runs(const CWordConverter& c) {
  std::vector<RuleRun> out;
  const auto& runs = c.m_textStore.borderRuns;
  for (uint32_t i = 0; i < runs.count; ++i) {
    const auto& e = runs[i];
    int32_t colour = 0;
    // The colour starts at byte 9 of the packed value, which is no aligned address for an int32_t,
    // so it is copied and not read through a cast pointer. The style is put together from bytes 3
    // and 4, low byte first.
    std::memcpy(&colour, e.value.bytes + 9, 4);
    out.push_back({e.position, e.index, e.value.Span(), uint16_t(e.value.bytes[3] | e.value.bytes[4] << 8), colour});
  }
  return out;
}

// Builds the expected run with the converter's own style and colour mappings. The tests therefore
// check which line wins and where it is cut, not the contents of those tables. From the BRC, the
// type is the second byte, the width the lowest and the colour index the third.
RuleRun Expect(int32_t position, uint16_t start, uint16_t span, uint32_t brc) {
  return {position, start, span, docconv::MapStyleCodeBySize((brc >> 8) & 0xFF, brc & 0xFF),
          int32_t(docconv::ColorIndexToRGB((brc >> 16) & 0xFF))};
}

// Lines from two lists meet at the same position and must come out once. The wider wins; at equal
// width the upper list does. In the split case 1 to 20 meets 11 to 30: columns 1 to 10 and the
// shared 11 to 20 are thin, and only 21 to 30 is red.
TEST(RuledLines, SharedEdgesGapsAndStories) {
  const uint32_t thin = Brc(2, 1, 1), thick = Brc(3, 1, 6), red = Brc(2, 1, 6);
  using Segments = std::vector<CWordConverter::RuleSegment>;
  struct Case {
    const char* what;
    Segments upper, lower;
    // Position and start column of a line to leave out. The pair 5, 1 drops the lines of both
    // lists there, while the one at position 7 is still drawn.
    std::vector<std::pair<int32_t, uint16_t>> gaps;
    std::vector<RuleRun> expected;
  } cases[] = {
      {"the wider top border of the lower cell wins", {{5, 1, 20, thick}}, {{5, 1, 20, thin}}, {},
       {Expect(5, 1, 20, thick)}},
      {"two equal borders give one line", {{5, 1, 20, thin}}, {{5, 1, 20, thin}}, {}, {Expect(5, 1, 20, thin)}},
      {"overlapping stretches split in three", {{5, 1, 20, thin}}, {{5, 11, 20, red}}, {},
       {Expect(5, 1, 10, thin), Expect(5, 11, 10, thin), Expect(5, 21, 10, red)}},
      {"other lines go whole", {{4, 1, 10, thin}}, {{6, 3, 10, red}}, {}, {Expect(4, 1, 10, thin), Expect(6, 3, 10, red)}},
      {"a gap between merged cells is not drawn", {{5, 1, 20, thin}}, {{5, 1, 20, thin}, {7, 1, 4, red}}, {{5, 1}},
       {Expect(7, 1, 4, red)}},
  };
  for (const Case& k : cases) {
    CWordConverter c;
    // The lists are filled directly, so this test needs no page measures or column arithmetic.
    c.m_upperRules = k.upper;
    c.m_lowerRules = k.lower;
    c.m_ruleGaps = k.gaps;
    EXPECT_GE(c.FlushHorizontalRules(), 0) << k.what;
    EXPECT_EQ(Runs(c), k.expected) << k.what;
    // A flush must empty both lists; leftovers would be drawn again by the next one.
    EXPECT_TRUE(c.m_upperRules.empty() && c.m_lowerRules.empty()) << k.what;
  }
}

// AddRuledLine only records a call, and FlushRuledLines turns it into table entries: sides 0 and 1
// become horizontal runs, side 2 a vertical pair. Its extents are in twips, while the page
// measures are in hundredths of a millimetre.
TEST(RuledLines, RecordedCallsReachTheTables) {
  const uint32_t thin = Brc(2, 1, 1);
  {
    CWordConverter c;  // page 21000 wide, margins 3000: 15000 of text on 80 columns' grid
    c.m_lineChars = 40;
    c.m_storyKind = 0;
    ASSERT_EQ(c.AddRuledLine(0, thin, 0, 0, 1000), 0);     // top at position 0: above the first line
    ASSERT_EQ(c.AddRuledLine(2, thin, 3, 0, 1000), 0);     // left side: a vertical line
    ASSERT_EQ(c.AddRuledLine(1, thin, 3, 20000, 21000), 0);  // beyond the text width: nothing
    ASSERT_EQ(c.FlushRuledLines(), 0);
    auto runs = Runs(c);
    // One run from two horizontal calls: 20000 twips are about 35280 hundredths of a millimetre,
    // far past the 15000 of text, so the second leaves nothing.
    ASSERT_EQ(runs.size(), 1u);
    // A top border belongs above its line and is stored at the position before it, so 0 becomes
    // -1.
    EXPECT_EQ(runs[0].position, -1);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(c.m_textStore.borderPairs.count, 1u);
    EXPECT_EQ(c.m_textStore.borderPairs[0].position, 3);
    EXPECT_EQ(c.m_textStore.borderPairs[0].index, 1) << "columns are odd";
    EXPECT_EQ(c.FlushRuledLines(), 0) << "a flush replays each call once";
    EXPECT_EQ(Runs(c).size(), 1u);
  }
  {
    CWordConverter c;
    c.m_storyKind = 1;  // header text records no ruled line
    // The calls still succeed in this story, so a caller need not ask about the story kind first.
    ASSERT_EQ(c.AddRuledLine(1, thin, 3, 0, 1000), 0);
    ASSERT_EQ(c.AddRuledLine(3, thin, 3, 0, 1000), 0);
    ASSERT_EQ(c.FlushRuledLines(), 0);
    EXPECT_EQ(c.m_textStore.borderRuns.count + c.m_textStore.borderPairs.count, 0u);
  }
  {
    CWordConverter c;
    // 5000 less two margins of 3000 is -1000, and the flush has to succeed without adding a line.
    c.m_lineWidth = 5000;  // narrower than its margins: no text width to divide by
    ASSERT_EQ(c.AddRuledLine(2, thin, 3, 0, 1000), 0);
    ASSERT_EQ(c.FlushRuledLines(), 0);
    EXPECT_EQ(c.m_textStore.borderPairs.count, 0u);
  }
  // Lines along the page height: the height less its margins is the text width, except in
  // layout boxes. 2000 twips are 3528 hundredths of a millimetre.
  struct Measure {
    uint8_t flag, storyKind;
    int32_t column;
  } measures[] = {{0, 0, 19}, {1, 0, 11}, {1, 5, 19}};  // 80 x 3528 / 15000 = 18 (made odd), / 24000 = 11
  for (const Measure& m : measures) {
    CWordConverter c;
    c.m_lineChars = 40;
    c.m_storyKind = m.storyKind;
    c.m_heightMeasure = m.flag;
    // With the flag set, the text width becomes 29000 - 2500 - 2500 = 24000 in place of 15000. The
    // same extent then covers a smaller share of the 80 columns and its line moves from 19 to 11.
    // Story kind 5 ignores the flag and stays at 19.
    c.m_pageHeight = 29000, c.m_topMargin = 2500, c.m_bottomMargin = 2500;
    ASSERT_EQ(c.AddRuledLine(2, thin, 3, 2000, 3000), 0);
    ASSERT_EQ(c.FlushRuledLines(), 0);
    ASSERT_EQ(c.m_textStore.borderPairs.count, 1u);
    EXPECT_EQ(c.m_textStore.borderPairs[0].index, m.column) << int(m.flag) << " " << int(m.storyKind);
  }
}

}  // namespace

namespace {

// The object pool is read whether or not the document has a "Data" stream: a floating
// object's picture lies in the drawing group, and its storage must not be lost.
TEST(DrawingTables, ObjectPoolIsReadWithAndWithoutData) {
  docfixture::Word97 word;
  word.pieces = {{u"x\r"}};
  std::string w, t;
  docfixture::BuildWord97(word, &w, &t);
  // 28 bytes are just enough for the class id, which takes bytes 12 to 27 of the stream.
  std::string compObj(28, '\0');
  const uint8_t clsid[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(compObj.data() + 12, clsid, 16);
  // The name is split into two literals because a hex escape takes every hex digit that follows:
  // written in one piece, the C of "CompObj" would become part of the escape.
  const std::vector<docfixture::Node> object = {docfixture::Node(u"\x01" u"CompObj", false, compObj),
                                                docfixture::Node(u"\x03" u"ObjInfo", false, std::string("\x40\0\3\0", 4))};
  pel::testing::ScratchDir dir;
  // The two files differ only in the "Data" stream, so a failure in one round alone points to the
  // reader depending on it.
  for (bool withData : {true, false}) {
    std::vector<docfixture::Node> nodes = {docfixture::Node(u"WordDocument", false, w),
                                           docfixture::Node(u"1Table", false, t),
                                           docfixture::Node(u"ObjectPool", true, {}, {docfixture::Node(u"_7", true, {}, object)})};
    if (withData) nodes.push_back(docfixture::Node(u"Data", false, std::string(4, '\0')));
    const std::string file = dir / (withData ? "data.doc" : "nodata.doc");
    ASSERT_TRUE(docfixture::WriteCompound(file, GUID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, 0, nodes));
    Opened doc(file);
    ASSERT_EQ(doc.result, 0);
    docconv::CShapeReader shapes;
    ASSERT_EQ(shapes.LoadDrawingTables(doc.storage), 0);
    std::u16string name;
    uint8_t got[16] = {};
    uint16_t icon = 0;
    // The number 7 is looked up as the storage "_7". The name, the class id and the icon mark come
    // back through the three pointers.
    ASSERT_EQ(shapes.ReadObjectInfo(7, &name, got, &icon), 0) << (withData ? "with Data" : "without Data");
    EXPECT_EQ(name, u"_7");
    EXPECT_EQ(std::memcmp(got, clsid, 16), 0);
    EXPECT_EQ(icon, 1);
    EXPECT_LT(shapes.ReadObjectInfo(8, &name, got, &icon), 0) << "no such object";
  }
}

}  // namespace

namespace {

// The objects at each anchor character of boxes.doc (two text boxes of 5 cm with LibreOffice's
// insets of 1.5 mm, one rectangle), asked again of the converter that converted it: each CP
// gives no frame or a text-box frame with its layout box. The rectangle gives nothing now:
// its drawing part ended with the conversion.
TEST(ObjectsAtCp, WhatEachSpecialCharacterMakes) {
  // Keeps the converter after its run, so the same positions can be asked again and the new
  // entries counted against those the conversion left.
  wptest::Conversion boxes("boxes.doc");
  ASSERT_EQ(boxes.result, 0);
  docconv::CWordConverter& c = boxes.converter;
  struct Seen {
    int nothing = 0, boxes = 0;
  } seen;
  for (uint32_t cp = 0; cp < 120; ++cp) {
    // The store already holds the conversion's frames, so each call is judged by how far the
    // counts grow and not by their totals.
    const uint32_t framesBefore = c.m_frames.items.count, boxesBefore = c.m_layoutBoxCount;
    // frames and anchor start at values the checks below would reject, and last starts at 0 where
    // "no frame" is 0xFFFF, so each of the three has to be written by the call.
    uint16_t last = 0, frames = 7, anchor = 9;
    ASSERT_EQ(c.EmitObjectAtCp(8, cp, 0xFFFFFFFFu, &last, &frames, &anchor), 0) << cp;
    if (frames == 0) {
      // Nothing at this CP: no frame number, no frame, no anchor kind.
      EXPECT_EQ(last, 0xFFFF) << cp;
      EXPECT_EQ(anchor, 0) << cp;
      EXPECT_EQ(c.m_frames.items.count, framesBefore) << cp;
      ++seen.nothing;
      continue;
    }
    ASSERT_EQ(frames, 1) << cp;
    EXPECT_EQ(c.m_frames.items.count, framesBefore + 1) << cp;
    EXPECT_NE(last, 0xFFFF) << cp;
    // A new box takes the next free number, so the count before the call is the key under which
    // its width and frame are looked up.
    if (c.m_layoutBoxCount == boxesBefore + 1) {
      // 5000 less the left and right insets: 4700, so 12 characters of 370 a line, stored
      // twice over in the box's grid.
      const auto* width = c.m_boxWidths.Lookup(int32_t(boxesBefore));
      const auto* frame = c.m_boxIds.Lookup(int32_t(boxesBefore));
      ASSERT_TRUE(width && frame) << cp;
      EXPECT_NEAR(width->value, 4700, 2) << cp;
      EXPECT_EQ(frame->value, last) << "the box is keyed by its frame";
      uint32_t at = 0;
      // The box's text settings are stored under the frame number, not the box number, so Find is
      // given last.
      ASSERT_TRUE(c.m_layoutBoxes.Find(last, &at));
      EXPECT_EQ(docconv::GetPara(c.m_layoutBoxes.items[at].record.para, docconv::kParaGrid), 24u);
      ++seen.boxes;
    } else {
      ADD_FAILURE() << "a frame without a box or drawing part at cp " << cp;
    }
  }
  EXPECT_EQ(seen.boxes, 2);
  // Asking the rectangle's position again must not number a second figure.
  EXPECT_EQ(c.m_figures.next, 1) << "the rectangle's one figure, from the conversion";
  // 120 positions less the two boxes leave 118 without an object.
  EXPECT_GT(seen.nothing, 100);
}

}  // namespace
