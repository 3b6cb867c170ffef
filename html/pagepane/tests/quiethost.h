// A host that answers every event of the control with nothing.
#pragma once

#include "pagepane/htmframe.h"

class QuietControlHost : public IHtmControlEvents {
 public:
  void ExecContainerCmd(LONG, LONG, LONG, LONG* answer) override {
    if (answer) *answer = 0;
  }
  void ViewChanged() override {}
  void DrawFinish(LONG) override {}
  void ProcessStatus(LONG, LONG, LONG, LONG, LONG, LONG) override {}
  void DrawRefuse(INT_PTR) override {}
};
