// A presentation writer that keeps the pages it would save, for the figure tests.
#pragma once

#include <vector>

#include "figdocwriter.h"
#include "figmodel/figmodel.h"

namespace slideconv::test {

// Any handle but none: the kept document goes nowhere.
inline const VesselHandle kNoSuchStorage = static_cast<VesselHandle>(0x7FFF);

class KeepingWriter : public CFigureDocWriter {
 public:
  explicit KeepingWriter(bool saves = true) : saves_(saves) {}
  std::vector<FigModelPage> pages;
  bool saved = false;
  // The pages are kept; the save answers as asked.
  int Save() override {
    saved = true;
    FigModelCollect(model, pageInfo, &pages);
    return saves_ ? 1 : 0;
  }

 private:
  bool saves_;
};

}  // namespace slideconv::test
