// What the PowerPoint 4 and 95 figure readers share: the builder with slideconv's writer, the
// figure model it draws into, and the end of a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"
#include "figdocwriter.h"
#include "vessel/vessel.h"

namespace slideconv {

class CFigureReaderBase {
 public:
  // Converts the document stream of the source storage into the destination's figure pages.
  int32_t Run(VesselHandle source, VesselHandle destination);
  int32_t RunOnStream(std::string stream, VesselHandle destination);
  // Replaces the writer (tests keep the pages or make the save fail); before the run.
  void UseWriter(std::unique_ptr<CFigureDocWriter> w);

  // What the tests look at.
  int32_t pagesMade = 0;
  int32_t objectsDrawn = 0;
  int32_t textsLaidOut = 0;

 protected:
  // `streamName` is the document stream in the source; `failure` the result of a run that
  // cannot start or load.
  CFigureReaderBase(const char* streamName, int32_t failure);
  virtual ~CFigureReaderBase();
  virtual int32_t LoadDocument() = 0;
  // The pages of the loaded document; the builder saves them after it.
  virtual int32_t ConvertDocument() = 0;
  CFigureReaderBase(const CFigureReaderBase&) = delete;
  CFigureReaderBase& operator=(const CFigureReaderBase&) = delete;
  // The builder started on the library's figure model, or on one of its own where no library
  // start made one; false when either cannot be had.
  bool StartBuilder();
  // Closes the document's page block and frees what the writer still holds.
  void EndRun();
  // The page setup of a slide of `width` × `height` 240ths: paper code 1 (`a4`), a custom page
  // of 8636 × 11176 (`letter`) or of the slide's own size × 400, with no margins.
  void SetPaper(bool a4, bool letter, int32_t width, int32_t height);
  // The builder's bounds as a closed rectangle, drawn as a polygon shape.
  int EmitBoundsRectangle();

  VesselHandle destination_ = VESSEL_NONE;
  std::string stream_;
  std::unique_ptr<figbuild::CFigureBuilder> builder_;
  CFigureDocWriter* writer_ = nullptr;
  uint32_t ownModel_ = 0;
  std::vector<figbuild::FigPoint> points_;  // the outline handed to the builder

 private:
  const char* streamName_;
  int32_t failure_;
};

}  // namespace slideconv
