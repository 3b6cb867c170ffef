// The builder object: life, page, per-shape reset and finish.
#include <cstring>
#include <new>

#include "figbuild/figbuilder.h"
#include "figbuild/figwriter.h"
#include "vessel/kinds.h"
#include "vessel/vessel.h"

namespace figbuild {

// The allocation does not throw, so writer may be null after construction. Init, OpenPage and
// Finish test for that before using it.
CFigureBuilder::CFigureBuilder() : writer(new (std::nothrow) CFigureDocWriter) {}

// Takes ownership of the given writer, which may also be null.
CFigureBuilder::CFigureBuilder(std::unique_ptr<CFigureWriter> writerIn) : writer(std::move(writerIn)) {}

CFigureBuilder::~CFigureBuilder() {
  if (gradientValue) VesselFreeValue(gradientValue);
  gradientValue = nullptr;
  // The page is closed through the writer, so this has to come before the writer is destroyed.
  if (pageOpen && writer) writer->ClosePage(figureModel, pageHandles);
  writer.reset();
}

// May be called again on the same object: writerReady and gradientValueCreated let the writer's
// start and the gradient block's allocation succeed just once, while the fields below are reset
// each time. After a failure the flag of the failed step stays clear, so a later call tries it
// again.
int CFigureBuilder::Init() {
  if (!writer) return 0;
  if (!writerReady) {
    if (!writer->Init()) return 0;
    writerReady = 1;
  }
  if (!gradientValueCreated) {
    void* v = nullptr;
    if (VesselCreateValue(1, VESSEL_BIN, kGradientBlockBytes, &v) < 0 || !v) return 0;
    gradientValue = static_cast<uint8_t*>(v);
    std::memset(gradientValue, 0, kGradientBlockBytes);
    gradientValueCreated = 1;
  }
  // -1 for the stream and 0 for the model, page number and page size mean not set; OpenPage
  // refuses to run until they are filled in.
  outputStream = -1;
  figureModel = 0;
  pageNumber = pageSequence = pageOption = 0;
  sourceKind = 0;
  lineOn = lineSpare = lineDashing = 0;
  lineWidth = 0;
  lineColour = 0;
  pageWidth = pageHeight = 0;
  lastShapeCode = 0;
  savedRotation = savedOrientation = 0;
  Reset();
  return 1;
}

// Clears the state of one shape. The page settings and the line's width, colour and dashing are
// set in Init and left alone here, so they carry over from shape to shape.
void CFigureBuilder::Reset() {
  failed = 0;
  bounds = {};
  vertices = nullptr;
  vertexCount = 0;
  centreX = centreY = 0;
  rotation = 0;
  orientation = 0;
  // Zero counts as a given adjust value. To get a default, the caller must store 0x7FFFFFFF after
  // the reset.
  std::memset(adjust, 0, sizeof adjust);
  std::memset(textMargins, 0, sizeof textMargins);
  std::memset(textValues, 0, sizeof textValues);
  startArrow = endArrow = 0;
  startArrowSize = endArrowSize = 0;
  filled = 0;
  fillColour = fillBackColour = 0;
  fillSpare1 = 0;
  fillPattern = 0;
  fillBlockCount = 0;
  fillSpare2 = 0;
  fillPatternWord = 0;
  fillFlags = 0;
  fillSpare3 = 0;
  gradientOn = 0;
  gradientKind = gradientStyle = gradientVariant = 0;
  std::memset(gradientSpare, 0, sizeof gradientSpare);
  arcStart = arcEnd = 0;
  arcRotation = 0;
  spareByte = 0;
  std::memset(spare, 0, sizeof spare);
  shapeCode = 0;
  std::memset(pointBufferA, 0, sizeof pointBufferA);
  std::memset(pointBufferB, 0, sizeof pointBufferB);
  lineEndSource = 0;
  outerGroupOpen = fillGroupOpen = 0;
  mirrorX = altOrientation = 0;
  geoWidth = geoHeight = 21600;
}

// Supplies what OpenPage requires, provided the model is not 0 and the stream is not -1. Source
// kind 8 passes its check but is not one of the kinds 4 and 7 that NormalizeBlockOrientation
// treats specially.
void CFigureBuilder::UseSinglePage(uint32_t model, int32_t stream) {
  figureModel = model;
  outputStream = stream;
  pageNumber = pageSequence = 1;
  pageWidth = 8400;
  pageHeight = 11880;
  sourceKind = 8;
}

int CFigureBuilder::OpenPage() {
  if ((sourceKind != 4 && sourceKind != 7 && sourceKind != 8) || pageSequence == 0 || pageNumber == 0 ||
      outputStream == -1 || figureModel == 0 || pageWidth == 0 || pageHeight == 0 || !writer)
    return 0;
  writer->storage = static_cast<uint32_t>(outputStream);
  writer->model = figureModel;
  if (!pageOpen) {
    // A page the writer cannot open is reported through failed, not through the return value.
    if (!writer->OpenPage(1, figureModel, pageHandles)) failed = 1;
    pageOpen = 1;
  }
  std::memcpy(writer->pageInfo, pageHandles, sizeof pageHandles);
  writer->SetPageInfo(figureModel, pageHandles, pageNumber);
  writer->pageSequence = pageSequence;
  writer->pageOption = pageOption;
  return 1;
}

// Frees the writer's data whether or not anything was saved. The result is also 1 when no page was
// open or failed was set, so it does not prove that a save took place.
int CFigureBuilder::Finish() {
  if (!writer) return 1;
  int result = 1;
  if (pageOpen && failed == 0) result = writer->Save();
  writer->FreeAll();
  return result;
}

// Sizes come out positive even when the edges are reversed, and halves round down: a width of 101
// gives a half of 50.
void CFigureBuilder::ComputeShapeSize() {
  int64_t w = int64_t{bounds.right} - bounds.left, h = int64_t{bounds.bottom} - bounds.top;
  shapeWidth = static_cast<int32_t>(w < 0 ? -w : w);
  shapeHeight = static_cast<int32_t>(h < 0 ? -h : h);
  halfWidth = shapeWidth / 2;
  halfHeight = shapeHeight / 2;
}

// Coordinates from documents may be anything: a mirror far outside the page wraps as the
// 32-bit coordinate it is stored in, never overflows.
static int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Reflects about the centre: with centreX = 100, x = 130 becomes 70. Doubling in 64 bits keeps the
// step before Wrap from overflowing.
void CFigureBuilder::MirrorX(FigPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) points[i].x = Wrap(2 * int64_t{centreX} - points[i].x);
}

void CFigureBuilder::MirrorY(FigPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) points[i].y = Wrap(2 * int64_t{centreY} - points[i].y);
}

}  // namespace figbuild
