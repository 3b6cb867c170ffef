// The presentation figure writer: records, routing, master lists, text frames and the document
// written into a real compound file, read back by figfile and by olefile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"
#include "figdocwriter.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "helper.h"
#include "pagesetup/pagesetup.h"
#include "pel/testing.h"
#include "values.h"
#include "win32/eventlog.h"
#include "writerinput.h"

namespace {

using figbuild::FigPoint;
using slideconv::CFigureDocWriter;
using Record = std::vector<uint8_t>;

uint16_t U16(const Record& r, size_t at) { return figrec::U16(r.data() + at); }
int32_t I32(const Record& r, size_t at) { return figrec::I32(r.data() + at); }
uint32_t U32(const Record& r, size_t at) { return figrec::U32(r.data() + at); }
// The streams of the document information hold big-endian numbers, while figure records are read
// through figrec. The bytes are taken as unsigned so that none above 0x7F spreads its sign into
// the others.
uint32_t Be32(const std::string& s, size_t at) {
  auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t Be16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

// Members of a group (kind 11) or compound (kind 10) by the offset table.
std::vector<Record> Members(const Record& r) {
  // The table of 16-bit offsets starts right after the header, whose size depends on the kind, and
  // the number of members stands at offset 6. Offsets count from the start of the container's
  // record.
  uint32_t header = figrec::Type(r.data()) == figrec::kGroup ? figrec::kGroupHeader : figrec::kFillGroupHeader;
  std::vector<Record> out;
  for (uint32_t i = 0; i < U16(r, 6); ++i) {
    uint32_t at = U16(r, header + 2 * i);
    // Each member is cut by the length in its own header and not by the next offset, so a wrong
    // offset shows up as a wrong record.
    out.emplace_back(r.begin() + at, r.begin() + at + figrec::Length(r.data() + at));
  }
  return out;
}

// Reads the whole log anew at each call. A log that does not exist yet gives an empty string,
// which counts as no entries.
std::string EventLog() {
  std::ifstream log(pel::win32::EventLogPath());
  std::stringstream all;
  all << log.rdbuf();
  return all.str();
}

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A writer that fails the allocations it is told to, and finds any face name.
class TestWriter : public CFigureDocWriter {
 public:
  // All are off at first, so the class then acts just as its base does. A test may switch them in
  // the middle of its work, because they are read at each call.
  bool failRecords = false, failLists = false, anyFace = false;
  bool GetFontDescriptor(const char16_t* face, uint8_t* out) override {
    // A null face goes to the base class even when any face is accepted, so the library's own
    // default font is still the one used.
    if (!anyFace || !face) return CFigureDocWriter::GetFontDescriptor(face, out);
    std::memset(out, 0, slideconv::kFontDescBytes);
    // The name starts at byte 28 and at most 31 units are copied; the buffer was cleared first, so
    // a zero unit always follows them.
    for (int i = 0; i < 31 && face[i]; ++i) std::memcpy(out + 28 + 2 * i, &face[i], 2);
    return true;
  }

 protected:
  uint8_t* NewRecord(size_t bytes) override { return failRecords ? nullptr : CFigureDocWriter::NewRecord(bytes); }
  void* NewList(size_t bytes) override { return failLists ? nullptr : CFigureDocWriter::NewList(bytes); }
};

class FigWriter : public ::testing::Test {
 protected:
  // The order matters: the page is opened in a model that exists, and the writer's fields are set
  // after Init. ShapeRecordEdgeCases, which runs Init again, has to set the model and the record
  // mark once more.
  void SetUp() override {
    model = FigModelInit();
    ASSERT_NE(model, 0u);
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &root), 0);
    ASSERT_EQ(w.Init(), 1);
    w.storage = static_cast<uint32_t>(root);
    w.model = model;
    ASSERT_EQ(w.OpenPage(1, model, block), 1);
    // The writer gets a copy of the page handles, and the fixture keeps its own for collecting the
    // pages and for closing them at the end.
    std::memcpy(w.pageInfo, block, sizeof block);
    ASSERT_EQ(w.SetPageInfo(model, block, 1), 1);
    // 12 and 3 are below the least values that are written, so a saved file shows 99 and 8 in
    // their place.
    w.pageSequence = 12;
    w.pageOption = 3;
    w.recordMark = 1;
    w.lineWidth = 10;
    w.color = 0x112233;
  }
  void TearDown() override {
    // The writer lets go of its records and the page is closed while the model still exists; the
    // model ends last.
    w.FreeAll();
    w.ClosePage(model, block);
    // A test that has already released the storage sets root to VESSEL_NONE, which keeps it from
    // being released twice.
    if (root != VESSEL_NONE) VesselReleaseStorage(root);
    FigModelEnd(model);
  }
  // The points are kept in a member of the fixture, so they outlive this call and a later Emit or
  // End call can still read them. The next call replaces them.
  void Points(std::initializer_list<FigPoint> p) { writerinput::HandPoints(w, pts, p); }
  // Collects the model afresh each time, so the result is a snapshot and does not grow with later
  // calls. A page that is not in the model gives an empty list, the same as a page with no
  // records.
  std::vector<Record> Page(int32_t number = 1) {
    std::vector<FigModelPage> pages;
    EXPECT_TRUE(FigModelCollect(model, block, &pages));
    for (const auto& p : pages)
      if (p.number == number) return p.records;
    return {};
  }
  // One text frame of one run, ended as a paragraph when `end`.
  void Frame(const std::u16string& text, bool end = true) {
    ASSERT_EQ(w.BeginText(), 1);
    // The run is only borrowed from the argument. Callers pass temporaries and emit the frame
    // after this method has returned, so the writer must have copied the units by then.
    w.runText = text.data();
    w.runLength = static_cast<int32_t>(text.size());
    w.charAttrs = charAttrs;
    w.secondAttrs = secondAttrs;
    ASSERT_EQ(w.AddTextRun(), 1);
    // Paragraph attributes have to be in place before EndParagraph, which closes the paragraph
    // with them. The frame itself stays open until the caller emits it.
    w.paraAttrs = paraAttrs;
    if (end) {
      ASSERT_EQ(w.EndParagraph(), 1);
    }
  }

  pel::testing::ScratchDir dir;
  std::string path = dir / "out.fig";
  VesselHandle root = VESSEL_NONE;
  uint32_t model = 0;
  uint32_t block[4] = {};
  TestWriter w;
  std::vector<FigPoint> pts;
  uint8_t charAttrs[20] = {7};
  uint8_t secondAttrs[4] = {9};
  // Read as 16-bit values, bytes 6, 16 and 18 hold 5, 2 and 3, and their sum of 10 is expected in
  // the closing entry. The two 0xEE bytes lie where the writer puts the paragraph's start, so a
  // start that was not written would show.
  uint8_t paraAttrs[24] = {0xEE, 0xEE, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3};
};

TEST_F(FigWriter, OnePageSavedIntoTheDestinationAndReadBack) {
  Points({{0, 0}, {100, 50}});
  ASSERT_EQ(w.EmitLine(), 1);
  Points({{0, 0}, {100, 0}, {100, 100}});
  ASSERT_EQ(w.EmitPolygon(), 1);
  Points({{0, 0}, {10, 10}, {20, 10}, {30, 0}});
  ASSERT_EQ(w.EmitBezier(), 1);
  ASSERT_EQ(w.BeginFillGroup(), 1);
  writerinput::QuarterEllipse(w, pts);
  w.ellipseKind = 1;
  ASSERT_EQ(w.EmitEllipse(), 1);
  // Bounds are handed over just before the container is closed. Their middle is (1000, 2000), the
  // centre that the pie arc is later found to pass through.
  Points({{700, 1800}, {1300, 2200}});
  ASSERT_EQ(w.EndFillGroup(), 1);
  ASSERT_EQ(w.BeginGroup(), 1);
  Points({{5, 5}, {6, 6}});
  ASSERT_EQ(w.EmitLine(), 1);
  ASSERT_EQ(w.EmitLine(), 1);
  Points({{0, 0}, {10, 10}});
  ASSERT_EQ(w.EndGroup(), 1);
  // Longer than one run may be, so that the cut to 199 units can be seen in the record.
  Frame(std::u16string(250, u'x'));
  Points({{-100, -200}, {300, 400}});
  ASSERT_EQ(w.EmitText(), 1);
  ASSERT_EQ(w.Save(), 1);
  // The storage is released before the script and the project's reader open the same file.
  ASSERT_EQ(VesselReleaseStorage(root), 0);
  root = VESSEL_NONE;

  // The compound file as another reader sees it.
  ASSERT_EQ(access("/usr/bin/python3", X_OK), 0);
  auto script = std::filesystem::path(pel::testing::DataPath("../../../../outside-libs/vessel/tests/data/ole_bytes.py"))
                    .lexically_normal()
                    .string();
  pel::testing::ProgramRun run = pel::testing::RunCaptured({"/usr/bin/python3", script, path}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<std::string> list;
  std::string printStyle;
  for (std::string line; std::getline(lines, line);) {
    // Keeps the first two tab-separated fields, kind and path, and drops the rest, so the list
    // compares the layout of the file and not its contents.
    list.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
    if (line.rfind("stream\tDocumentInfo/PrintStyle\t", 0) == 0) printStyle = line.substr(line.rfind('\t') + 1);
    if (line.rfind("stream\tPageCount\t", 0) == 0) {
      // Four big-endian numbers: 4, 99, 8 and 0. The 99 and 8 were raised from the fixture's 12
      // and 3.
      EXPECT_EQ(line.substr(line.rfind('\t') + 1), "00000004000000630000000800000000");
    }
  }
  EXPECT_EQ(list, (std::vector<std::string>{"storage\tDocumentInfo", "stream\tDocumentInfo/PrintStyle",
                                            "stream\tFigurePages", "stream\tPageCount"}));
  // The script prints two hex digits for a byte, so byte n of the stream is found at character 2n
  // here and below.
  ASSERT_EQ(printStyle.size(), 2u * slideconv::kPrintStyleBytes);
  EXPECT_EQ(printStyle.substr(2 * 280, 24), "002d0020003f0020002d0000");
  EXPECT_EQ(printStyle.substr(2 * 256, 8), "000007d0");  // no margin block: 2000

  // The figure document through the project's reader.
  VesselHandle back = VESSEL_NONE;
  std::u16string wide(path.begin(), path.end());
  ASSERT_GE(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &back), 0);
  IStorage* stg = nullptr;
  ASSERT_GE(VesselStorageInterface(back, 0, &stg), 0);
  std::vector<FigModelPage> pages;
  int32_t format = 0;
  std::string error;
  ASSERT_TRUE(FigFileRead(stg, &pages, &format, &error)) << error;
  stg->Release();
  VesselReleaseStorage(back);
  EXPECT_EQ(format, 3);
  ASSERT_EQ(pages.size(), 1u);
  const auto& r = pages[0].records;
  // Line, polygon, curve, compound, group and text. What was drawn inside the two containers is
  // stored in them and does not appear on the page by itself.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(U16(r[0], 2), 0x6001);
  EXPECT_EQ(U16(r[1], 16), 4);  // the polygon closed by its first point
  // Points start at byte 18 and take 8 bytes each, x before y. The fourth one is at 18 + 24 and
  // repeats the first point's x of 0.
  EXPECT_EQ(I32(r[1], 18 + 24), 0);
  const Record& bez = r[2];
  // The count gives the curve's two end points, although four points are stored; the end points
  // come first and the control points after them.
  EXPECT_EQ(U16(bez, 16), 2);
  std::vector<int32_t> xs;
  for (int i = 0; i < 4; ++i) xs.push_back(I32(bez, 18 + 8 * i));
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 30, 10, 20}));  // points 0, 3, 1, 2
  EXPECT_EQ(U16(bez, 6) >> 12 & 3, 2);
  // The pie arc inside the compound: a polyline through the centre and back to its start.
  ASSERT_EQ(U16(r[3], 2), 0x600A);
  auto kids = Members(r[3]);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(kids[0][0], 0xFF);
  EXPECT_EQ(U16(kids[0], 2), 0x6006);
  uint16_t n = U16(kids[0], 16);
  ASSERT_GT(n, 3);
  // Of the n points the last but one is the centre, and the last one repeats the start.
  EXPECT_EQ(I32(kids[0], 18 + 8 * (n - 2)), 1000);
  EXPECT_EQ(I32(kids[0], 22 + 8 * (n - 2)), 2000);
  EXPECT_EQ(I32(kids[0], 18 + 8 * (n - 1)), I32(kids[0], 18));
  // The shift comes before the mask, so these are bits 8 to 11: 1 in the lower pair and the
  // closure, 2, in the upper pair, which gives 9.
  EXPECT_EQ(U16(kids[0], 6) >> 8 & 0xF, 1 | 2 << 2);
  EXPECT_EQ(U16(r[4], 2), 0x600B);
  EXPECT_EQ(Members(r[4]).size(), 2u);
  // The text: 199 units and the CR, between the record's two CRs.
  const Record& text = r[5];
  EXPECT_EQ(U16(text, 2), 0x6016);
  EXPECT_EQ(U32(text, 4), text.size());
  EXPECT_EQ(U16(text, 32), 2);    // P + 1
  EXPECT_EQ(U16(text, 34), 200);  // T
  EXPECT_EQ(I32(text, 8), -100);
  // The header takes 72 bytes. One paragraph and one run, each with its extra entries around it,
  // make four entries of 24 bytes and three each of 22 and 6, so the text starts at 72 + 96 + 66 +
  // 18 = 252.
  size_t at = 72 + 24 * 4 + 22 * 3 + 6 * 3;
  EXPECT_EQ(U16(text, at), 13);
  EXPECT_EQ(U16(text, at + 2), u'x');
  EXPECT_EQ(U16(text, at + 2 * 199), u'x');
  EXPECT_EQ(U16(text, at + 2 * 200), 13);
  EXPECT_EQ(U16(text, at + 2 * 201), 13);
  // The second run entry is the first real one, since a leading entry stands before it; its 199
  // units and the CR make 200.
  EXPECT_EQ(U16(text, 72 + 24 * 4 + 22), 200);  // the run grew by the CR
  // 202 units are the 200 of the frame and the record's own two CRs. Two more bytes end the
  // record, which makes 252 + 404 + 2 = 658.
  EXPECT_EQ(text.size(), at + 2 * 202 + 2);
}

TEST_F(FigWriter, ObjectsPastTheLimitOfAPageAreDroppedAndLogged) {
  // The log may hold entries of earlier tests and runs, so only the increase over this count is
  // compared.
  size_t before = Count(EventLog(), "slideconv");
  Points({{0, 0}, {1, 1}});
  for (int i = 0; i < slideconv::kPageObjects; ++i) ASSERT_EQ(w.EmitLine(), 1);
  // A dropped object is not an error to the caller: the call still returns 1, and only the
  // unchanged count and the log entry show it.
  EXPECT_EQ(w.EmitLine(), 1);
  EXPECT_EQ(w.objectCount, slideconv::kPageObjects);
  EXPECT_EQ(Page().size(), size_t(slideconv::kPageObjects));
  EXPECT_EQ(Count(EventLog(), "slideconv"), before + 1);
  // A list that would pass the page goes whole, and says so.
  ASSERT_EQ(w.SetPageInfo(model, block, 2), 1);
  for (int i = 0; i < 29999; ++i) ASSERT_EQ(w.EmitLine(), 1);
  ASSERT_EQ(w.BeginMasterList(), 1);
  ASSERT_EQ(w.EmitLine(), 1);
  ASSERT_EQ(w.EndMasterList(), 1);
  // Returns 1 although nothing is added. The page stays at 29999 records, and the refusal is
  // logged once for the list.
  EXPECT_EQ(w.EmitMasterList(), 1);
  EXPECT_EQ(Page(2).size(), 29999u);
  EXPECT_EQ(Count(EventLog(), "slideconv"), before + 2);
}

TEST_F(FigWriter, MasterTextListEmittedOnTwoPagesStaysIntact) {
  ASSERT_EQ(w.BeginMasterList(), 1);
  // Only one master list can be collected at a time; a second start is refused and leaves the open
  // list as it was.
  EXPECT_EQ(w.BeginMasterList(), 0);
  Frame(u"master");
  Points({{0, 0}, {10, 10}});
  ASSERT_EQ(w.EmitText(), 1);
  ASSERT_EQ(w.EmitLine(), 1);
  ASSERT_EQ(w.EndMasterList(), 1);
  // While a list is being collected, records go into it and not onto the page.
  EXPECT_EQ(Page().size(), 0u);
  // Taken before the list is first emitted. Both pages and the list's own record are compared with
  // it, so emitting must neither change the list nor use up its records.
  Record kept(w.masterList[0], w.masterList[0] + figrec::Length(w.masterList[0]));
  ASSERT_EQ(w.EmitMasterList(), 1);
  ASSERT_EQ(w.SetPageInfo(model, block, 2), 1);
  ASSERT_EQ(w.EmitMasterList(), 1);
  auto one = Page(1), two = Page(2);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(one[0], kept);
  EXPECT_EQ(two[0], kept);
  EXPECT_EQ(Record(w.masterList[0], w.masterList[0] + kept.size()), kept);
  // Taken, the list is the caller's until it frees it.
  uint8_t** list = nullptr;
  int32_t count = 0;
  // Ownership passes to the caller and the writer's pointer becomes null, so the writer will not
  // free the list as well. The count has to be kept with the pointer, because emitting and freeing
  // both need it.
  ASSERT_EQ(w.TakeMasterList(&list, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(w.masterList, nullptr);
  ASSERT_EQ(w.SetPageInfo(model, block, 3), 1);
  EXPECT_EQ(w.EmitObjectList(list, count), 1);
  EXPECT_EQ(Page(3), one);
  EXPECT_EQ(w.EmitObjectList(nullptr, 2), 0);
  // A count of 0 is refused and frees nothing, so the list is still whole for the real release on
  // the next line.
  EXPECT_EQ(w.FreeObjectList(list, 0), 0);
  EXPECT_EQ(w.FreeObjectList(list, count), 1);
}

TEST_F(FigWriter, ShapeRecordEdgeCases) {
  static const uint8_t block6[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    int kind;  // 4 arc, 6 polyline
    uint16_t rotation;
    // Closures 1 and 2 both close an outline here: three different points are stored as four. An
    // outline that already ends on its start keeps its three.
    uint32_t closure;
    bool colourBlock;
    std::vector<FigPoint> points;
    uint16_t storedPoints;  // or the stored rotation for arcs
  } cases[] = {
      {"rotation above 23030 is stored as 0", 4, 23035, 0, false, {{5, 5}}, 0},
      {"rotation 23030 is kept", 4, 23030, 0, false, {{5, 5}}, 23030},
      {"open outline ending on its start gets no point", 6, 0, 2, false, {{0, 0}, {5, 0}, {0, 0}}, 3},
      {"closed outline gets its start again", 6, 0, 1, false, {{0, 0}, {5, 0}, {5, 5}}, 4},
      {"closed outline keeps its colour block after the start", 6, 0, 2, true, {{0, 0}, {5, 0}, {5, 5}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left in the writer. The page in the model is not cleared, so
    // the number of records is taken anew for each case and the newest record is the last one.
    w.FreeAll();
    ASSERT_EQ(w.Init(), 1);
    w.model = model;
    w.recordMark = 1;
    w.rotation = c.rotation;
    w.closure = c.closure;
    w.lineStyle = 3;
    w.lineExtension = c.colourBlock ? block6 : nullptr;
    pts = c.points;
    w.points = pts.data();
    w.pointCount = static_cast<uint32_t>(pts.size());
    size_t before = Page().size();
    ASSERT_EQ(c.kind == 4 ? w.EmitEllipse() : w.EmitPolyline(), 1);
    Record r = Page().back();
    ASSERT_EQ(Page().size(), before + 1);
    if (c.kind == 4) {
      EXPECT_EQ(U16(r, 32), c.storedPoints);
      continue;
    }
    EXPECT_EQ(U16(r, 16), c.storedPoints);
    EXPECT_EQ(U16(r, 6) >> 10 & 3, c.closure);
    // For four points the outline ends at 18 + 32 = 50. A colour block follows the repeated start
    // directly, which makes the record 56 bytes long.
    size_t end = 18 + 8 * size_t{c.storedPoints};
    if (c.colourBlock) {
      // With a colour block the low byte of the flags is 0x80 and the line style 3 is not stored
      // there; without one it is the style itself.
      EXPECT_EQ(U16(r, 6) & 0xFF, 0x80);
      EXPECT_EQ(r.size(), end + 6);
      EXPECT_EQ(Record(r.begin() + long(end), r.end()), Record(block6, block6 + 6));
    } else {
      EXPECT_EQ(U16(r, 6) & 0xFF, 3);
      EXPECT_EQ(r.size(), end);
    }
  }
  // An empty group leaves nothing and another begins at once.
  size_t before = Page().size();
  ASSERT_EQ(w.BeginGroup(), 1);
  EXPECT_EQ(w.BeginGroup(), 0);
  // An empty group needs no bounds, so it closes even without points. The group begun after it
  // stays open, and the fixture's FreeAll gets rid of it.
  w.points = nullptr;
  EXPECT_EQ(w.EndGroup(), 1);
  EXPECT_EQ(w.BeginGroup(), 1);
  EXPECT_EQ(Page().size(), before);
}

TEST_F(FigWriter, ContainersPastTheirSixteenBitTablesFail) {
  std::vector<FigPoint> many(900);
  for (size_t i = 0; i < many.size(); ++i) many[i] = {int32_t(i), int32_t(i % 7)};
  for (bool compound : {false, true}) {
    SCOPED_TRACE(compound ? "compound" : "group");
    ASSERT_EQ(compound ? w.BeginFillGroup() : w.BeginGroup(), 1);
    w.points = many.data();
    w.pointCount = 900;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(w.EmitPolyline(), 1);  // 10 x 7218 bytes
    Points({{0, 0}, {10, 10}});
    // Ten children take 72180 bytes, more than a 16-bit offset can reach. The container is closed
    // all the same and its children are dropped, so the writer can go on with the next one.
    EXPECT_EQ(compound ? w.EndFillGroup() : w.EndGroup(), 0);
    EXPECT_FALSE(compound ? w.FillGroupIsOpen() : w.GroupIsOpen());
    EXPECT_EQ(Page().size(), 0u);
  }
  // Eight of them fit, and every offset lands on its child.
  ASSERT_EQ(w.BeginGroup(), 1);
  w.points = many.data();
  w.pointCount = 900;
  // Nine children take 9 x 7218 = 64962 bytes, and the last one starts only 8 x 7218 = 57744 bytes
  // after the first, so its offset still fits in 16 bits.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(w.EmitPolyline(), 1);
  Points({{0, 0}, {10, 10}});
  ASSERT_EQ(w.EndGroup(), 1);
  auto kids = Members(Page().at(0));
  ASSERT_EQ(kids.size(), 9u);
  // The last child has the largest offset, so it is the one to show an offset that was cut short.
  EXPECT_EQ(U16(kids[8], 2), 0x6006);
  EXPECT_EQ(U16(kids[8], 16), 900);
}

TEST_F(FigWriter, TextFrameEdgeCases) {
  // No paragraph: two CRs, the closing entry copied from the leading one.
  ASSERT_EQ(w.BeginText(), 1);
  ASSERT_EQ(w.EmitText(), 1);
  Record empty = Page().back();
  // The number at 32 is one more than the number of paragraphs, so an empty frame has 1 there and
  // 0 units at 34.
  EXPECT_EQ(U16(empty, 32), 1);
  EXPECT_EQ(U16(empty, 34), 0);
  EXPECT_EQ(U16(empty, 72 + 8), 1);        // leading
  EXPECT_EQ(U16(empty, 72 + 24), 1);       // closing: T + 1
  EXPECT_EQ(U16(empty, 72 + 24 + 8), 1);   // copied from the leading entry
  EXPECT_EQ(U16(empty, 72 + 48), 2);       // final: T + 2
  EXPECT_EQ(U16(empty, 72 + 48 + 8), 0x4000);
  // Even without paragraphs or runs there are three entries of 24 bytes and two each of the other
  // kinds: 72 + 72 + 44 + 12 = 200. With the two CRs and the last two bytes the record is 206
  // long.
  size_t text = 72 + 24 * 3 + 22 * 2 + 6 * 2;
  EXPECT_EQ(U16(empty, text), 13);
  EXPECT_EQ(U16(empty, text + 2), 13);
  EXPECT_EQ(empty.size(), text + 4 + 2);
  EXPECT_EQ(w.EndParagraph(), 0);  // nothing collected

  // A paragraph that ends in CR gets no second one, its runs unchanged.
  Frame(u"ab\r");
  // The CR that came with the text counts as the paragraph's end: 3 units, where one without it
  // would have grown by a unit.
  EXPECT_EQ(w.frameUnits(), 3);
  ASSERT_EQ(w.EmitText(), 1);
  Record cr = Page().back();
  EXPECT_EQ(U16(cr, 34), 3);
  EXPECT_EQ(U16(cr, 72 + 24 + 22 * 0 + 24 * 3), 1);  // the leading run entry
  EXPECT_EQ(U16(cr, 72 + 24 * 4 + 22), 3);           // the run: 3, not 4
  EXPECT_EQ(U16(cr, 72 + 24), 1);                    // the paragraph starts at 1
  EXPECT_EQ(U16(cr, 72 + 24 + 6), 5);
  EXPECT_EQ(U16(cr, 72 + 48 + 6), 5 + 2 + 3);        // closing entry: + values at 16 and 18

  // Limits: 200 paragraphs, then nothing more.
  ASSERT_EQ(w.BeginText(), 1);
  std::u16string one = u"p";
  w.charAttrs = charAttrs;
  w.secondAttrs = secondAttrs;
  w.paraAttrs = paraAttrs;
  // Each paragraph is the letter and its CR, so 200 of them make 400 units. The 201st run is
  // accepted with 1 but adds nothing, which is why it is not ended as a paragraph.
  for (int i = 0; i < 201; ++i) {
    w.runText = one.data();
    w.runLength = 1;
    ASSERT_EQ(w.AddTextRun(), 1);
    if (i < 200) {
      ASSERT_EQ(w.EndParagraph(), 1);
    }
  }
  EXPECT_EQ(w.paragraphCount(), 200);
  EXPECT_EQ(w.frameUnits(), 400);
  // A run without attributes before any run entry adds nothing.
  ASSERT_EQ(w.BeginText(), 1);
  w.runText = one.data();
  w.runLength = 1;
  // No attributes are given after BeginText, so those of the frame before must not carry over into
  // this one.
  EXPECT_EQ(w.AddTextRun(), 0);
  EXPECT_EQ(w.frameUnits(), 0);
}

TEST_F(FigWriter, FrameStopsAtTwentyThousandUnits) {
  ASSERT_EQ(w.BeginText(), 1);
  // 199 paragraphs of 99 units and a CR take 19900 units, which leaves 100 of the last run's 150
  // to be kept.
  std::u16string line(99, u'a'), last(150, u'b');
  w.charAttrs = charAttrs;
  w.secondAttrs = secondAttrs;
  w.paraAttrs = paraAttrs;
  for (int i = 0; i < 200; ++i) {
    const std::u16string& t = i < 199 ? line : last;
    w.runText = t.data();
    w.runLength = static_cast<int32_t>(t.size());
    ASSERT_EQ(w.AddTextRun(), 1);
    if (i == 199) {
      EXPECT_EQ(w.frameUnits(), 20000);  // the last run cut to what the frame has left
    }
    ASSERT_EQ(w.EndParagraph(), 1);
  }
  EXPECT_EQ(w.paragraphCount(), 200);
  EXPECT_EQ(w.frameUnits(), 20002);  // marked full, then the closing CR
  w.runText = line.data();
  EXPECT_EQ(w.AddTextRun(), 1);  // dropped
  EXPECT_EQ(w.frameUnits(), 20002);
  Points({{0, 0}, {1, 1}});
  ASSERT_EQ(w.EmitText(), 1);
  Record r = Page().back();
  // The record counts the 100 units kept of the last run and its CR, 20001 in all; the extra unit
  // that marks the frame as full in frameUnits is not stored.
  EXPECT_EQ(U16(r, 34), 199 * 100 + 101);
  EXPECT_EQ(U16(r, 32), 201);
  EXPECT_EQ(U32(r, 4), r.size());
}

TEST_F(FigWriter, PageCountRaisesOnlySmallValues) {
  struct Case {
    int32_t total, second;
    // The first row is raised to 99 and 8, and values at or above these stay. -1 is written as all
    // ones and not raised, as with a comparison of unsigned numbers.
    uint32_t wantTotal, wantSecond;
  } cases[] = {{12, 3, 99, 8}, {99, 8, 99, 8}, {100, 9, 100, 9}, {-1, -1, 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    w.pageSequence = c.total;
    w.pageOption = c.second;
    // All rows write to the same storage, so each call has to replace the stream that the row
    // before it left.
    ASSERT_EQ(w.WriteDocumentInfo(), 1);
    VesselHandle stream = VESSEL_NONE;
    ASSERT_GE(docconv::Stg_OpenStreamMode3(root, u"PageCount", &stream), 0);
    std::string bytes(16, '\0');
    ASSERT_GE(docconv::Stg_Read(stream, bytes.data(), 16), 0);
    docconv::Stg_ReleaseStream(stream);
    EXPECT_EQ(Be32(bytes, 0), 4u);
    EXPECT_EQ(Be32(bytes, 4), c.wantTotal);
    EXPECT_EQ(Be32(bytes, 8), c.wantSecond);
    EXPECT_EQ(Be32(bytes, 12), 0u);
  }
}

TEST_F(FigWriter, FontTableFindsAgainAndStopsAtOneHundred) {
  w.anyFace = true;
  ASSERT_EQ(w.BeginText(), 1);
  EXPECT_EQ(w.FindOrAddFont(u"Arial"), 0);
  EXPECT_EQ(w.FindOrAddFont(nullptr), 1);  // the library's default font
  EXPECT_EQ(w.FindOrAddFont(u"Arial"), 0);
  EXPECT_EQ(w.FindOrAddFont(nullptr), 1);
  // The names differ only in length. From i = 27 on, the descriptors are cut to the same 31 units,
  // yet each name must get an index of its own, so equal descriptors are not enough to count as
  // the same font.
  for (int i = 2; i < 100; ++i) ASSERT_EQ(w.FindOrAddFont((u"Face " + std::u16string(size_t(i), u'x')).c_str()), i);
  // A full table refuses a new face with -1 but still finds the ones it holds.
  EXPECT_EQ(w.FindOrAddFont(u"The 101st"), -1);
  EXPECT_EQ(w.FindOrAddFont(u"Arial"), 0);
  // Without the test's faces, an unknown face has no descriptor and is not kept.
  w.anyFace = false;
  // A new frame starts with an empty font table. The unknown face takes no slot, so the next known
  // one gets index 0.
  ASSERT_EQ(w.BeginText(), 1);
  EXPECT_EQ(w.FindOrAddFont(u"No such face"), -1);
  EXPECT_EQ(w.FindOrAddFont(u"ＭＳ 明朝"), 0);
  ASSERT_EQ(w.EmitText(), 1);
  Record r = Page().back();
  EXPECT_EQ(U16(r, 60), 1);
  // The single font entry takes 170 bytes, its index and the descriptor, just before the record's
  // last two bytes. The face name is 28 bytes into the descriptor.
  size_t font = r.size() - 2 - 170;
  EXPECT_EQ(U16(r, font), 0);
  EXPECT_EQ(U16(r, font + 2 + 28), u'Ｍ');
}

TEST(FigPaper, PaperBlocksByCode) {
  struct Case {
    int32_t code;
    bool portrait;
    // Landscape is not always the portrait size turned round: code 20 has 11176 in portrait but
    // 11160 in landscape. Code 30 takes the size passed in, 7000 x 9000, and does not turn it.
    slideconv::PaperBlock want;
  } cases[] = {
      {1, true, {20, 0, 0, 8400, 11880}},     {1, false, {20, 0, 1, 11880, 8400}},
      {4, false, {17, 0, 1, 33600, 23760}},   {13, true, {34, 0, 0, 20560, 29120}},
      {20, true, {2571, 1, 0, 10160, 11176}}, {20, false, {2571, 1, 1, 11160, 10160}},
      {21, false, {3851, 1, 1, 11160, 15240}}, {22, false, {49, 2, 1, 5920, 4000}},
      {30, false, {0, 0, 1, 7000, 9000}},     {30, true, {0, 0, 0, 7000, 9000}},
  };
  for (const Case& c : cases) {
    // Code and orientation in one number: 201 is code 20 in portrait, 200 the same code in
    // landscape.
    SCOPED_TRACE(c.code * 10 + c.portrait);
    slideconv::PaperBlock got{};
    EXPECT_TRUE(slideconv::PaperBlockOf(c.code, c.portrait, 7000, 9000, &got));
    EXPECT_EQ(got.kind, c.want.kind);
    EXPECT_EQ(got.sizeClass, c.want.sizeClass);
    EXPECT_EQ(got.orientation, c.want.orientation);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

TEST_F(FigWriter, PrintStyleFieldsFromThePageSetup) {
  // Four different values, because the block stores them in another order: 22, 44, 11, 33 from
  // byte 256 on.
  int32_t margins[4] = {11, 22, 33, 44};
  const char16_t* strings[6] = {u"head", nullptr, nullptr, nullptr, nullptr, nullptr};
  // Only the first and the last of the six texts are set, so the null ones between them must leave
  // their slots zero.
  std::u16string longFoot(60, u'f');
  strings[5] = longFoot.c_str();
  slideconv::PrintFontPair pair{};
  pair.setting1 = 7;
  pair.setting4 = -2;
  pair.latin[0] = 0x12;
  w.margins = margins;
  w.headerFlag = 1;
  w.headerDistance = 900;
  w.headerFooter = strings;
  w.fontPair = &pair;
  w.paperCode = 20;
  w.portrait = 0;
  std::string s(slideconv::kPrintStyleBytes + 5, '\0');
  ASSERT_TRUE(w.BuildPrintStyle(reinterpret_cast<uint8_t*>(s.data())));
  EXPECT_EQ(Be16(s, 6), 2571);  // the page-setup block of the paper
  EXPECT_EQ(Be32(s, 12), 11160u);
  EXPECT_EQ(Be32(s, 16), 10160u);
  EXPECT_EQ(Be32(s, 256), 22u);
  EXPECT_EQ(Be32(s, 260), 44u);
  EXPECT_EQ(Be32(s, 264), 11u);
  EXPECT_EQ(Be32(s, 268), 33u);
  EXPECT_EQ(Be16(s, 274), 1);
  EXPECT_EQ(Be32(s, 276), 1000u);
  EXPECT_EQ(Be16(s, 316 + 28), u'Ｍ');  // default Japanese face, big-endian
  EXPECT_EQ(Be16(s, 484 + 28), u'A');
  EXPECT_EQ(Be32(s, 316), uint32_t(-14));
  EXPECT_EQ(Be32(s, 652), 352u);
  EXPECT_EQ(Be16(s, 660), 1);
  EXPECT_EQ(Be32(s, 664), 1u);
  EXPECT_EQ(Be32(s, 670), 1u);
  EXPECT_EQ(Be32(s, 678), 900u);
  EXPECT_EQ(Be32(s, 682), 1500u);
  EXPECT_EQ(Be16(s, 686), u'h');
  EXPECT_EQ(Be16(s, 686 + 102), 0);
  // Each slot is 102 bytes, or 51 units. The 60-unit text fills its slot to the last unit with no
  // terminator, and the check after this one shows that it does not run on into what follows.
  EXPECT_EQ(Be16(s, 686 + 5 * 102 + 100), u'f');  // 51 units, no more
  EXPECT_EQ(Be16(s, 686 + 6 * 102), 0);
  EXPECT_EQ(uint8_t(s[1466]), 0);  // the pair's Latin descriptor, big-endian
  // The descriptor's first four bytes are one little-endian number in the pair, so the 0x12 of its
  // first byte ends up in the fourth when the number is written big-endian.
  EXPECT_EQ(uint8_t(s[1466 + 3]), 0x12);
  EXPECT_EQ(Be32(s, 1634), 7u);
  // A negative setting is written in 16 bits, so -2 reads back as 0xFFFE.
  EXPECT_EQ(Be16(s, 1644), 0xFFFE);
  EXPECT_EQ(Be16(s, 1648), 3);
  EXPECT_EQ(Be16(s, 1650), 4);
}

TEST_F(FigWriter, FailedAllocationsAndSaves) {
  // A record that cannot be had sets the flag; lists that cannot be had do not.
  slideconv::g_outOfMemory = 0;
  w.failLists = true;
  EXPECT_EQ(w.BeginMasterList(), 0);
  EXPECT_EQ(w.BeginText(), 0);
  TestWriter fresh;
  fresh.failLists = true;
  EXPECT_EQ(fresh.Init(), 0);
  // A writer whose Init failed has no lists to collect into; it must refuse a group and not use
  // them.
  EXPECT_EQ(fresh.BeginGroup(), 0);
  EXPECT_EQ(slideconv::g_outOfMemory, 0);
  w.failLists = false;
  w.failRecords = true;
  Points({{0, 0}, {1, 1}});
  EXPECT_EQ(w.EmitLine(), 0);
  EXPECT_EQ(slideconv::g_outOfMemory, 1);
  // The flag is global and stays set until someone clears it, so it is put back for whatever runs
  // next.
  slideconv::g_outOfMemory = 0;
  w.failRecords = false;
  // A destination that takes nothing fails the save.
  w.storage = static_cast<uint32_t>(VESSEL_NONE);
  EXPECT_EQ(w.Save(), 0);
}

TEST_F(FigWriter, BuilderDrawsThroughThePresentationWriterAndReportsAFailedSave) {
  auto* writer = new CFigureDocWriter;
  // The builder owns the writer from here on. The plain pointer is kept only to look at the object
  // count and must not be deleted or used after the builder is gone.
  figbuild::CFigureBuilder builder{std::unique_ptr<figbuild::CFigureWriter>(writer)};
  ASSERT_EQ(builder.Init(), 1);
  builder.figureModel = model;
  builder.outputStream = 0x7FFF;  // no such storage
  builder.pageNumber = 1;
  builder.pageSequence = 1;
  builder.pageWidth = 8400;
  builder.pageHeight = 11880;
  builder.sourceKind = 8;
  // The builder opens a page of its own in the fixture's model and keeps the handles itself, so
  // TearDown does not close it and the test has to do so at its end.
  ASSERT_EQ(builder.OpenPage(), 1);
  builder.Reset();
  builder.bounds = {0, 0, 1000, 1000};
  builder.centreX = builder.centreY = 500;
  builder.lineOn = 1;
  builder.lineWidth = 12700;
  // An inside-out rectangle, smallest edges at the maximum and largest at the minimum, so that the
  // first point drawn can set all four.
  builder.drawingBounds = {0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN};
  // A square whose fifth point repeats the first, so the outline arrives already closed.
  FigPoint box[5] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
  builder.vertices = box;
  builder.vertexCount = 5;
  ASSERT_EQ(builder.DispatchShape(1, true), 1);
  EXPECT_EQ(writer->objectCount, 1);
  std::vector<FigModelPage> pages;
  ASSERT_TRUE(FigModelCollect(model, builder.pageHandles, &pages));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].records.size(), 1u);
  EXPECT_EQ(U16(pages[0].records[0], 2), 0x6006);
  // Drawing has worked up to here; the storage handle that does not exist matters only when the
  // document is saved, and the failure has to come back through the builder.
  EXPECT_EQ(builder.Finish(), 0);
  builder.writer->ClosePage(model, builder.pageHandles);
}

}  // namespace
