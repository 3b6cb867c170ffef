// The builder's life, page and save, its basic emitters and the dispatch, read back from the
// figure model and from the saved storage.
#include <string>

#include "com/storage.h"
#include "figfile/figfile.h"
#include "figfixture.h"
#include "pel/testing.h"
#include "sundries32/sundries32.h"
#include "values.h"
#include "vessel/vessel.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::FigPoint;
using figtest::I32;
using figtest::Record;
using figtest::U16;

// Runs the figure builder from opening a page through drawing shapes to saving, and reads the
// results back as raw records, as model pages or from the saved storage. A shape is set up in the
// builder's fields, dispatched, and then checked by the type, point count and coordinates at fixed
// offsets in its record. Later tests use a writer that can refuse calls, to show that a failure
// closes its containers, lets the next shape draw and decides whether the part is saved. The
// storage tests need the page opened on a part first, and the storages released before the file is
// opened again.
class Builder : public figtest::BuilderPage {};

TEST_F(Builder, OpenPageRefusesAnIncompletePart) {
  struct {
    const char* what;
    void (*spoil)(CFigureBuilder&);
  } cases[] = {{"page number 0", [](CFigureBuilder& b) { b.pageNumber = 0; }},
               {"sequence 0", [](CFigureBuilder& b) { b.pageSequence = 0; }},
               {"no storage", [](CFigureBuilder& b) { b.outputStream = -1; }},
               {"no model", [](CFigureBuilder& b) { b.figureModel = 0; }},
               {"no width", [](CFigureBuilder& b) { b.pageWidth = 0; }},
               {"kind 5", [](CFigureBuilder& b) { b.sourceKind = 5; }}};
  for (const auto& c : cases) {
    CFigureBuilder b;
    ASSERT_EQ(b.Init(), 1);
    b.UseSinglePage(model);
    // A fresh builder is made complete and then spoiled in one field, so the refusal can be put
    // down to that field.
    c.spoil(b);
    EXPECT_EQ(b.OpenPage(), 0) << c.what;
    EXPECT_EQ(b.pageOpen, 0) << c.what;
    EXPECT_EQ(b.Finish(), 1) << c.what;  // nothing to save
  }
}

TEST_F(Builder, ResetClearsTheShapeButKeepsLineAndPage) {
  Open();
  Shape(0, 0, 100, 100);
  builder->filled = 1;
  builder->gradientOn = 1;
  builder->fillFlags = 0x24C;
  builder->geoWidth = 5;
  builder->lineColour = 0x123456;
  builder->shapeCode = 1746;
  // The last of the ten thousand points is marked, so a Reset that cleared just the start of the
  // buffer would be noticed.
  builder->pointBufferA[9999] = {1, 2};
  builder->Reset();
  EXPECT_EQ(builder->fillFlags, 0);
  EXPECT_EQ(builder->gradientOn, 0);
  EXPECT_EQ(builder->filled, 0);
  EXPECT_EQ(builder->shapeCode, 0);
  // The guide space goes back to 21600 by 21600 and not to zero, so a shape that sets no size of
  // its own still has a valid one.
  EXPECT_EQ(builder->geoWidth, 21600);
  EXPECT_EQ(builder->geoHeight, 21600);
  EXPECT_EQ(builder->pointBufferA[9999], (FigPoint{0, 0}));
  EXPECT_EQ(builder->lineColour, 0x123456u);
  EXPECT_EQ(builder->pageOpen, 1);
  EXPECT_EQ(builder->sourceKind, 8);
}

TEST_F(Builder, ComputeShapeSizeIsPositiveAndHalvesTowardZero) {
  Open();
  // Left and right, and top and bottom, are given in reverse. The width is still 100 - 33 = 67,
  // and its half, 33.5, becomes 33.
  builder->bounds = {100, 50, 33, 10};
  builder->ComputeShapeSize();
  EXPECT_EQ(builder->shapeWidth, 67);
  EXPECT_EQ(builder->halfWidth, 33);
  EXPECT_EQ(builder->shapeHeight, 40);
  EXPECT_EQ(builder->halfHeight, 20);
}

TEST_F(Builder, RectangleRotatedExtendsDrawingBoundsUnrotatedDoesNot) {
  Open();
  Shape(1000, 1000, 3000, 2000);
  ASSERT_EQ(builder->DispatchShape(1), 1);
  // The extreme start values are still there, which shows that an unturned shape adds nothing to
  // the drawing bounds.
  EXPECT_EQ(builder->drawingBounds.minX, 0x7FFFFFFF);
  EXPECT_EQ(builder->drawingBounds.maxX, INT32_MIN);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(U16(r[0], 2), 0x6006);
  EXPECT_EQ(U16(r[0], 16), 5);
  // Here 1000 input units are 400 figure units, and the page's origin lies at -16384.
  EXPECT_EQ(I32(r[0], 18), -16384 + 400);
  EXPECT_EQ(U16(r[0], 8), 14);  // one point wide
  Shape(1000, 1000, 3000, 2000);
  builder->rotation = 90;
  ASSERT_EQ(builder->DispatchShape(1), 1);
  // Turned about the centre (800 - 16384, 600 - 16384) by a quarter.
  EXPECT_EQ(builder->drawingBounds.minX, -16384 + 800 - 200);
  // The box is 800 by 400 in figure units, so its half sizes are 400 and 200. A quarter turn swaps
  // them: 200 to each side in x and 400 in y.
  EXPECT_EQ(builder->drawingBounds.maxX, -16384 + 800 + 200);
  EXPECT_EQ(builder->drawingBounds.minY, -16384 + 600 - 400);
  EXPECT_EQ(builder->drawingBounds.maxY, -16384 + 600 + 400);
}

TEST_F(Builder, RepeatedVerticesAreRemovedAndFilledShapesGetAFillGroup) {
  Open();
  Shape(0, 0, 100, 100);
  // Two corners are given twice in a row, so seven vertices shrink to five. The first and last are
  // equal too but not neighbours, and both stay to close the outline.
  FigPoint v[7] = {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}, {0, 0}};
  builder->vertices = v;
  builder->vertexCount = 7;
  builder->filled = 1;
  builder->fillColour = 0x00FF00;
  ASSERT_EQ(builder->DispatchShape(1), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(U16(r[0], 2), 0x600A);
  EXPECT_EQ(figtest::U32(r[0], 36), 0x00FF00u);
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(U16(m[0], 16), 5);
}

TEST_F(Builder, FlippedRectangleMirrorsExceptTheProcessShape) {
  Open();
  // 1746 is 109 * 16 + 2, the code of type 109, which keeps its points as given even with the flip
  // flag set.
  for (int32_t code : {0, 1746}) {
    Shape(0, 0, 1000, 0);
    FigPoint v[3] = {{0, 0}, {250, 0}, {250, 500}};
    builder->vertices = v;
    builder->vertexCount = 3;
    builder->flipFlags = 1;
    builder->shapeCode = code;
    ASSERT_EQ(builder->EmitPolygonShape(), 1);
  }
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  // The box centre is at 500 input units, 200 in the figure, so the vertex at 0 moves to 400.
  EXPECT_EQ(I32(r[0], 18), -16384 + 400);  // mirrored about the centre x = 200
  EXPECT_EQ(I32(r[1], 18), -16384);
}

TEST_F(Builder, ShapeTypesWithoutAFigureAddNothing) {
  Open();
  for (uint32_t type : {14u, 17u, 75u, 129u, 150u, 201u, 202u}) {
    Shape(0, 0, 100, 100);
    // A type without a figure must return 1, since 0 would report a failed shape.
    EXPECT_EQ(builder->DispatchShape(type), 1) << type;
  }
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(figbuild::ShapeFamilyOf(202, true), figbuild::ShapeFamily::TextBox);
  EXPECT_EQ(figbuild::ShapeFamilyOf(109, false), figbuild::ShapeFamily::Flowchart);
  EXPECT_EQ(figbuild::ShapeFamilyOf(35, false), figbuild::ShapeFamily::Connector);
  EXPECT_EQ(figbuild::ShapeFamilyOf(99, false), figbuild::ShapeFamily::BlockArrow);
}

TEST_F(Builder, FreeformsOfKinds4And7AreCutInto680VertexChunks) {
  Open(7);
  struct {
    int32_t count;
    // Each chunk after the first begins with the last vertex of the one before, so no edge is
    // lost. For 1361 vertices the chunks cover 0 to 679, 679 to 1359 and 1359 to 1360, which are
    // 680, 681 and 2 points.
    std::vector<uint16_t> chunks;
  } cases[] = {{679, {679}}, {680, {680}}, {681, {680, 2}}, {1360, {680, 681}}, {1361, {680, 681, 2}}};
  for (const auto& c : cases) {
    // A new model for each case keeps the records of earlier cases out of the count.
    FigModelEnd(model);
    model = FigModelInit();
    Open(7);
    Shape(0, 0, 100, 100);
    std::vector<FigPoint> v(c.count);
    // Neighbouring vertices always differ, so the removal of repeated points cannot change the
    // counts.
    for (int32_t i = 0; i < c.count; ++i) v[i] = {i, i % 7};
    builder->vertices = v.data();
    builder->vertexCount = c.count;
    builder->filled = 1;
    ASSERT_EQ(builder->DispatchShape(0), 1) << c.count;
    auto r = Records();
    ASSERT_EQ(r.size(), c.chunks.size()) << c.count;
    for (size_t k = 0; k < r.size(); ++k) {
      // From 680 vertices on the pieces are plain polygons although filled is set; below that the
      // freeform sits in a fill group.
      EXPECT_EQ(U16(r[k], 2), c.count < 680 && k == 0 ? 0x600A : 0x6006) << c.count;
      // In the 679 case the record is the fill group itself, so the point count cannot be read
      // from it at this offset.
      if (c.count >= 680) {
        EXPECT_EQ(U16(r[k], 16), c.chunks[k]) << c.count << " chunk " << k;
      }
    }
    if (c.count == 681) {
      EXPECT_EQ(I32(r[1], 18), builder->ToFigureX(679));  // the chunks share a vertex
    }
  }
}

TEST_F(Builder, LineWithAnEndArrowheadIsAGroupOfTheLineAndOneFillGroup) {
  Open(4);
  Shape(0, 0, 600, 0);
  builder->lineWidth = 1;
  builder->endArrow = 1;
  builder->endArrowSize = 5;
  ASSERT_EQ(builder->DispatchShape(20), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(U16(r[0], 2), 0x600B);
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(U16(m[0], 2), 0x6001);
  EXPECT_EQ(U16(m[1], 2), 0x600A);
  auto head = figtest::Members(m[1]);
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(U16(head[0], 2), 0x6006);
  EXPECT_EQ(I32(head[0], 18), I32(m[0], 24));  // the tip is the line's end
  // The arrowhead is filled with the line's colour, and the builder still holds that colour as its
  // fill after the call.
  EXPECT_EQ(builder->fillColour, builder->lineColour);
}

TEST_F(Builder, BasicPolygonCode12IsAGroupOfOutlineAndInnerEdges) {
  Open(4);
  Shape(0, 0, 3000, 3000);
  // The code is given as a bare 12 and the emitter is called directly, without the type * 16 + 2
  // form that other tests use.
  builder->shapeCode = 12;
  ASSERT_EQ(builder->EmitBasicPolygon(), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(U16(m[0], 16), 7);  // six corners, closed
  EXPECT_EQ((U16(m[0], 6) >> 10) & 3, 2);
  EXPECT_EQ(U16(m[1], 16), 5);
  EXPECT_EQ((U16(m[1], 6) >> 10) & 3, 0);
  // Points take 8 bytes each, so these are the x values of the second and fourth points: the inner
  // edges are one path that passes through Q, leaves it and comes back.
  EXPECT_EQ(I32(m[1], 18 + 8), I32(m[1], 18 + 24));  // Q twice
  EXPECT_EQ(builder->lastShapeCode, 12);
  Shape(0, 0, 3000, 3000);
  for (uint32_t type : {2u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
    Shape(0, 0, 3000, 3000);
    EXPECT_EQ(builder->DispatchShape(type), 1) << type;
  }
  // The nine types of the loop and the shape before them leave one top-level record each, which
  // makes ten.
  EXPECT_EQ(Records().size(), 10u);
}

TEST_F(Builder, EllipseAndPartsOfKind7) {
  Open(7);
  Shape(0, 0, 300, 150);
  builder->filled = 1;
  builder->fillColour = 0xFF;
  ASSERT_EQ(builder->DispatchShape(3), 1);
  Shape(0, 0, 300, 150);
  ASSERT_EQ(builder->DispatchShape(3), 1);
  // The parts below are emitted directly and not through DispatchShape, so the shape's coordinates
  // are converted here first.
  builder->ConvertShapeCoordinates();
  FigPoint tri[3] = {{0, 0}, {100, 0}, {50, 80}};
  builder->filled = 1;
  builder->fillColour = 0xFF;
  ASSERT_EQ(builder->EmitPartPolygon(tri, 3, 0, 0x00FF00), 1);
  ASSERT_EQ(builder->EmitPartCircle({10, 10}, 40, 0, 0x0000FF), 1);
  EXPECT_EQ(builder->fillColour, 0xFFu);  // restored after each part
  auto r = Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(U16(r[0], 2), 0x600A);
  EXPECT_EQ(U16(figtest::Members(r[0])[0], 2), 0x6006);  // flattened inside the fill
  EXPECT_EQ(U16(r[1], 2), 0x6004);
  EXPECT_EQ(U16(r[1], 24), 250);  // 150 slide units are 250 figure units, halved
  EXPECT_EQ(figtest::U32(r[2], 36), 0x00FF00u);
  EXPECT_EQ(figtest::U32(r[3], 36), 0x0000FFu);
}

TEST_F(Builder, AFailedEmitLeavesNoContainerOpenAndTheNextShapeDraws) {
  // The raw pointer is kept to switch refusal on and off while the builder is using the writer.
  auto* w = new figtest::RefusingWriter;
  Open(4, w);
  // Refused inside a fill group: nothing reaches the model, but the group must close.
  Shape(0, 0, 600, 0);
  builder->startArrow = builder->endArrow = 1;
  w->refuse = true;
  EXPECT_EQ(builder->DispatchShape(20), 0);
  EXPECT_EQ(builder->failed, 1);
  EXPECT_FALSE(w->GroupIsOpen());
  EXPECT_FALSE(w->FillGroupIsOpen());
  EXPECT_EQ(builder->outerGroupOpen, 0);
  EXPECT_EQ(builder->fillGroupOpen, 0);
  w->refuse = false;
  Shape(0, 0, 600, 300);
  builder->filled = 1;
  EXPECT_EQ(builder->DispatchShape(1), 1);
  // A successful shape clears the failure of the one before, and the decision to save depends on
  // that.
  EXPECT_EQ(builder->failed, 0);
  EXPECT_EQ(Records().size(), 1u);
  // A Bezier part whose fill group cannot be ended closes it too.
  Shape(0, 0, 600, 300);
  builder->filled = 1;
  builder->bounds = {0, 0, 0, 0};  // PrepareFillAttributes refuses
  FigPoint p[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(builder->EmitBezierPath(p, 4, 0, 0), 0);
  EXPECT_FALSE(w->FillGroupIsOpen());
  FigPoint q[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  int32_t n = 4;
  // The bounds must have a size again before the next call, or the fill would be refused as above
  // and the closed path would fail too.
  builder->bounds = {1, 1, 2, 2};
  EXPECT_EQ(builder->EmitClosedPath(q, &n), 1);
}

TEST_F(Builder, AContainerLeftOpenIsClosedWithItsShape) {
  Open();
  Shape(0, 0, 100, 100);
  ASSERT_EQ(builder->writer->BeginGroup(), 1);  // as a generator might leave it
  ASSERT_EQ(builder->writer->BeginFillGroup(), 1);
  EXPECT_EQ(builder->DispatchShape(1), 1);
  EXPECT_FALSE(builder->writer->GroupIsOpen());
  EXPECT_FALSE(builder->writer->FillGroupIsOpen());
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  // The rectangle went into the containers left open, so one group record holds everything. The
  // second shape then becomes a record of its own, which shows that nothing stayed open.
  EXPECT_EQ(U16(r[0], 2), 0x600B);
  Shape(0, 0, 100, 100);
  EXPECT_EQ(builder->DispatchShape(1), 1);
  EXPECT_EQ(Records().size(), 2u);
}

// ---- The part's storage

class Saved : public figtest::Page {
 protected:
  void SetUp() override {
    Page::SetUp();
    file = dir / "drawing.stg";
    wide.assign(file.begin(), file.end());
    ASSERT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &root), 0);
    ASSERT_EQ(docconv::Stg_OpenStorageMode1(root, u"FigureData", &figureData), 0);
    ASSERT_EQ(docconv::Stg_OpenStorageMode1(figureData, u"main_data", &part), 0);
  }
  // The ASSERTs leave only this helper when they fail, so a caller carries on with a builder that
  // may have no open page.
  void Start(CFigureBuilder& b) {
    ASSERT_EQ(b.Init(), 1);
    b.UseSinglePage(model, part);
    ASSERT_EQ(b.OpenPage(), 1);
  }
  // A builder on a refusing writer, its first rectangle refused.
  std::unique_ptr<CFigureBuilder> RefusedFirst(figtest::RefusingWriter** writer) {
    auto* w = new figtest::RefusingWriter;
    *writer = w;
    auto b = std::make_unique<CFigureBuilder>(std::unique_ptr<figbuild::CFigureWriter>(w));
    Start(*b);
    Rectangle(*b, 0);
    // Refusal is still on when the builder is returned. A test that wants a later shape to draw
    // must turn it off first, through the writer pointer, which is valid as long as the builder
    // lives.
    w->refuse = true;
    EXPECT_EQ(b->DispatchShape(1), 0);
    return b;
  }
  void Rectangle(CFigureBuilder& b, int32_t x) {
    b.Reset();
    b.bounds = {x, 0, x + 500, 500};
    box[0] = {x, 0}, box[1] = {x + 500, 0}, box[2] = {x + 500, 500}, box[3] = {x, 500}, box[4] = {x, 0};
    // The builder gets a pointer to the fixture's box, so the points must last until the dispatch,
    // and the next call overwrites them.
    b.vertices = box;
    b.vertexCount = 5;
    b.lineOn = 1;
    b.lineWidth = 9525;
  }
  // Releases the storages from the innermost outwards and marks the handles as gone, so TearDown
  // can call it again after a test has already done so.
  void Close() {
    if (part != VESSEL_NONE) VesselReleaseStorage(part);
    if (figureData != VESSEL_NONE) VesselReleaseStorage(figureData);
    if (root != VESSEL_NONE) VesselReleaseStorage(root);
    part = figureData = root = VESSEL_NONE;
  }
  void TearDown() override {
    Close();
    Page::TearDown();
  }

  pel::testing::ScratchDir dir;
  std::string file;
  std::u16string wide;
  VesselHandle root = VESSEL_NONE, figureData = VESSEL_NONE, part = VESSEL_NONE;
  FigPoint box[5] = {};
};

TEST_F(Saved, APartSavedThroughTheWriterReadsBackFromFigureDataMainData) {
  uint32_t handles[4];
  {
    CFigureBuilder b;
    Start(b);
    Rectangle(b, 0);
    ASSERT_EQ(b.DispatchShape(1), 1);
    Rectangle(b, 1000);
    b.filled = 1;
    ASSERT_EQ(b.DispatchShape(1), 1);
    EXPECT_EQ(b.Finish(), 1);
    // The handles are copied while the builder lives, because the check after the block needs them
    // once the builder is destroyed.
    std::copy(b.pageHandles, b.pageHandles + 4, handles);
    for (uint32_t h : handles) EXPECT_NE(SunHandleBlock(h), nullptr);
  }
  for (uint32_t h : handles) EXPECT_EQ(SunHandleBlock(h), nullptr);  // the page closed with the builder
  std::vector<FigModelPage> inModel;
  ASSERT_TRUE(FigModelCollect(model, handles, &inModel));
  // The storages are released before the file is opened again, both by the outside tool and
  // through the storage interface.
  Close();

  auto run = pel::testing::RunCaptured({"gsf", "list", file}, dir.path());
  // Without the tool the whole test is skipped from here on, so the read-back below does not run
  // either.
  if (run.code == -1 || run.code == 127) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  std::string listed = pel::testing::ReadFile(dir / "stdout");
  EXPECT_NE(listed.find("FigureData/main_data"), std::string::npos) << listed;

  IStorage* stg = nullptr;
  ASSERT_EQ(StgOpenStorage(reinterpret_cast<const WCHAR*>(wide.c_str()), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                           nullptr, 0, &stg),
            S_OK);
  IStorage* fd = nullptr;
  IStorage* main = nullptr;
  // Storages inside a file have to be opened for exclusive sharing, even for reading; the sharing
  // mode used for the file itself is not accepted here.
  ASSERT_EQ(stg->OpenStorage(reinterpret_cast<const WCHAR*>(u"FigureData"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                             nullptr, 0, &fd),
            S_OK);
  ASSERT_EQ(fd->OpenStorage(reinterpret_cast<const WCHAR*>(u"main_data"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                            nullptr, 0, &main),
            S_OK);
  std::vector<FigModelPage> back;
  int32_t format = 0;
  std::string error;
  EXPECT_TRUE(FigFileRead(main, &back, &format, &error)) << error;
  EXPECT_EQ(format, 3);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].records.size(), 2u);
  // The records must match byte for byte what the model held before the file was closed.
  EXPECT_EQ(back[0].records, inModel[0].records);
  EXPECT_EQ(figrec::Type(back[0].records[1].data()), figrec::kFillGroup);
  main->Release();
  fd->Release();
  stg->Release();
}

TEST_F(Saved, ASaveFailureReachesFinish) {
  CFigureBuilder b;
  Start(b);
  Rectangle(b, 0);
  ASSERT_EQ(b.DispatchShape(1), 1);
  VesselReleaseStorage(part);  // the part's storage is gone before the save
  // The writer is left with the released handle, so the save has nowhere to go. Clearing part
  // below keeps Close from releasing it a second time.
  b.writer->storage = static_cast<uint32_t>(part);
  part = VESSEL_NONE;
  EXPECT_EQ(b.Finish(), 0);
}

TEST_F(Saved, AFigureFileFailureMakesSaveReturn0) {
  // A part opened for reading takes no stream: the figure file reports 0xFFFF.
  Close();
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &root), 0);
  ASSERT_EQ(docconv::Stg_OpenStorageMode3(root, u"FigureData", &figureData), 0);
  ASSERT_EQ(docconv::Stg_OpenStorageMode3(figureData, u"main_data", &part), 0);
  CFigureBuilder b;
  Start(b);
  Rectangle(b, 0);
  ASSERT_EQ(b.DispatchShape(1), 1);
  // Save reports the failure itself, and Finish, called afterwards, must report it as well and not
  // treat the part as done.
  EXPECT_EQ(b.writer->Save(), 0);
  EXPECT_EQ(b.Finish(), 0);
}

// A writer whose page cannot be created.
class NoPageWriter : public figbuild::CFigureDocWriter {
 public:
  int OpenPage(int create, uint32_t modelIn, uint32_t* block) override {
    // The base call runs first so that the handles are filled in. The page is then closed behind
    // the builder's back, and later shapes meet a model that takes nothing.
    CFigureDocWriter::OpenPage(create, modelIn, block);
    FigModelClosePage(modelIn, block);  // the document takes nothing
    return 0;
  }
};

TEST_F(Saved, APartWhosePageFailedStillRunsItsShapes) {
  CFigureBuilder b{std::unique_ptr<figbuild::CFigureWriter>(new NoPageWriter)};
  Start(b);
  // Start has already asserted that OpenPage returned 1, so a page that could not be created shows
  // in this flag and not in the result.
  EXPECT_EQ(b.failed, 1);
  EXPECT_EQ(b.pageOpen, 1);
  Rectangle(b, 0);
  EXPECT_EQ(b.DispatchShape(1), 0);  // refused by the model, reported, and the next one runs
  Rectangle(b, 1000);
  EXPECT_EQ(b.DispatchShape(1), 0);
  EXPECT_EQ(b.Finish(), 1);  // nothing to save
}

TEST_F(Saved, APartWhoseLastShapeFailedIsNotSavedButItsPageCloses) {
  uint32_t handles[4];
  {
    figtest::RefusingWriter* w = nullptr;
    auto b = RefusedFirst(&w);
    EXPECT_EQ(b->Finish(), 1);  // nothing was to be saved
    // The handles are copied before the builder goes out of scope, so the lookups below can show
    // that its page was closed even though nothing was saved.
    std::copy(b->pageHandles, b->pageHandles + 4, handles);
  }
  for (uint32_t h : handles) EXPECT_EQ(SunHandleBlock(h), nullptr);
  IStorage* stg = nullptr;
  ASSERT_GE(VesselStorageInterface(part, 2, &stg), 0);
  std::vector<FigModelPage> back;
  std::string error;
  EXPECT_FALSE(FigFileRead(stg, &back, nullptr, &error));
  // The exact message matters: it tells a part that was never written from one that was written
  // and cannot be read.
  EXPECT_EQ(error, "no figure stream");
  stg->Release();
}

TEST_F(Saved, AnEarlierFailedShapeDoesNotKeepThePartFromBeingSaved) {
  figtest::RefusingWriter* w = nullptr;
  auto b = RefusedFirst(&w);
  w->refuse = false;
  Rectangle(*b, 1000);
  // This success clears the earlier failure, so Finish saves the part.
  EXPECT_EQ(b->DispatchShape(1), 1);
  EXPECT_EQ(b->Finish(), 1);
  IStorage* stg = nullptr;
  ASSERT_GE(VesselStorageInterface(part, 2, &stg), 0);
  std::vector<FigModelPage> back;
  std::string error;
  EXPECT_TRUE(FigFileRead(stg, &back, nullptr, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  // The refused rectangle left nothing behind, so the saved page holds the second one alone.
  EXPECT_EQ(back[0].records.size(), 1u);
  stg->Release();
}

}  // namespace
