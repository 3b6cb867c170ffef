/*
 * Runs one conversion from a source stream to a figure document: the stream is loaded, the builder
 * started, LoadDocument and ConvertDocument do the format's own work, and the builder finishes the
 * file. Once the stream is loaded, EndRun closes an open page and frees the writer's data whatever
 * the result. The builder owns the writer and draws into either a shared model or the reader's
 * own.
 */
#include "figreader.h"

#include "figmodel/figmodel.h"
#include "helper.h"

namespace slideconv {

CFigureReaderBase::CFigureReaderBase(const char* streamName, int32_t failure)
    : streamName_(streamName), failure_(failure) {
  UseWriter(std::make_unique<CFigureDocWriter>());
}

CFigureReaderBase::~CFigureReaderBase() {
  // The builder goes first, while the model it points to still exists.
  builder_.reset();
  if (ownModel_) FigModelEnd(ownModel_);
}

int32_t CFigureReaderBase::Run(VesselHandle source, VesselHandle destination) {
  std::string stream;
  if (int32_t r = LoadStream(source, streamName_, &stream); r < 0) return r;
  return RunOnStream(std::move(stream), destination);
}

int32_t CFigureReaderBase::RunOnStream(std::string stream, VesselHandle destination) {
  destination_ = destination;
  stream_ = std::move(stream);
  // A builder that cannot start is a failure, not an empty success; a document that does not
  // load converts nothing and saves nothing.
  int32_t r = StartBuilder() ? 0 : failure_;
  if (r >= 0) r = LoadDocument();
  if (r >= 0) {
    r = ConvertDocument();
    // The pages made before a failure are saved; a failed save is the result.
    if (!builder_->Finish() && r >= 0) r = failure_;
  }
  EndRun();
  stream_.clear();
  return r;
}

void CFigureReaderBase::UseWriter(std::unique_ptr<CFigureDocWriter> w) {
  // Taken before the move, which leaves `w` empty; the pointer is valid as long as `builder_`
  // holds the writer.
  writer_ = w.get();
  builder_ = std::make_unique<figbuild::CFigureBuilder>(std::move(w));
}

bool CFigureReaderBase::StartBuilder() {
  if (!builder_->Init()) return false;
  builder_->figureModel = g_figureModel;
  if (!builder_->figureModel) {
    // An own model is made once and kept for later runs until the destructor ends it.
    if (!ownModel_) ownModel_ = FigModelInit();
    builder_->figureModel = ownModel_;
  }
  return builder_->figureModel != 0;
}

void CFigureReaderBase::EndRun() {
  if (builder_->pageOpen) writer_->ClosePage(builder_->figureModel, builder_->pageHandles);
  builder_->pageOpen = 0;
  writer_->FreeAll();
}

int CFigureReaderBase::EmitBoundsRectangle() {
  const auto& x = builder_->bounds;
  points_ = {{x.left, x.top}, {x.right, x.top}, {x.right, x.bottom}, {x.left, x.bottom}, {x.left, x.top}};
  builder_->vertices = points_.data(), builder_->vertexCount = 5;
  return builder_->EmitPolygonShape();
}

void CFigureReaderBase::SetPaper(bool a4, bool letter, int32_t width, int32_t height) {
  CFigureDocWriter& w = *writer_;
  w.portrait = width < height ? 1 : 0;
  if (a4) {
    w.paperCode = 1;
  } else {
    w.paperCode = 30;
    // Sizes are in 1/40 mm, so a width of 21 becomes 8400, or 210 mm.
    w.paperWidth = letter ? 8636 : width * 400;
    w.paperHeight = letter ? 11176 : height * 400;
  }
  static const int32_t kNoMargins[4] = {0, 0, 0, 0};
  // The writer keeps just the pointer, hence the static array; null would give margins of 2000.
  w.margins = kNoMargins;
}

}  // namespace slideconv
