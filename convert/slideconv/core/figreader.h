// What the PowerPoint 4 and 95 figure readers share: the builder with slideconv's writer, the
// figure model it draws into, and the end of a run.
#pragma once

#include <cstdint>
#include <memory>

#include "figbuild/figbuilder.h"
#include "figdocwriter.h"

namespace slideconv {

class CFigureReaderBase {
 public:
  // Replaces the writer (tests keep the pages or make the save fail); before the run.
  void UseWriter(std::unique_ptr<CFigureDocWriter> w);

 protected:
  CFigureReaderBase();
  ~CFigureReaderBase();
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

  std::unique_ptr<figbuild::CFigureBuilder> builder_;
  CFigureDocWriter* writer_ = nullptr;
  uint32_t ownModel_ = 0;
};

}  // namespace slideconv
