// The busy notice as dialog 103, modeless, owned by the window it is shown over.
#pragma once

#include "daemon.h"

namespace boxclock {

class DialogNotice : public NoticeSink {
 public:
  ~DialogNotice() override;
  // Brings a notice that is up to the front, or makes one; false when it cannot be made.
  bool Show(HWND owner) override;
  void Close() override;
  HWND Window() const { return dialog_; }

 private:
  HWND dialog_ = nullptr;
};

}  // namespace boxclock
