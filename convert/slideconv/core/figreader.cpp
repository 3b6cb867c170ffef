#include "figreader.h"

#include "figmodel/figmodel.h"
#include "helper.h"

namespace slideconv {

CFigureReaderBase::CFigureReaderBase() { UseWriter(std::make_unique<CFigureDocWriter>()); }

CFigureReaderBase::~CFigureReaderBase() {
  builder_.reset();
  if (ownModel_) FigModelEnd(ownModel_);
}

void CFigureReaderBase::UseWriter(std::unique_ptr<CFigureDocWriter> w) {
  writer_ = w.get();
  builder_ = std::make_unique<figbuild::CFigureBuilder>(std::move(w));
}

bool CFigureReaderBase::StartBuilder() {
  if (!builder_->Init()) return false;
  builder_->figureModel = g_figureModel;
  if (!builder_->figureModel) {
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

void CFigureReaderBase::SetPaper(bool a4, bool letter, int32_t width, int32_t height) {
  CFigureDocWriter& w = *writer_;
  w.portrait = width < height ? 1 : 0;
  if (a4) {
    w.paperCode = 1;
  } else {
    w.paperCode = 30;
    w.paperWidth = letter ? 8636 : width * 400;
    w.paperHeight = letter ? 11176 : height * 400;
  }
  static const int32_t kNoMargins[4] = {0, 0, 0, 0};
  w.margins = kNoMargins;
}

}  // namespace slideconv
