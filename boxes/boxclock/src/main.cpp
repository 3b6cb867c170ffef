#include "daemon.h"

namespace {

// Until the GUI layer's dialog is plugged in, the notice has no dialog to show.
class NoDialog : public boxclock::NoticeSink {
 public:
  bool Show(HWND) override { return false; }
  void Close() override {}
};

}  // namespace

int main() {
  NoDialog sink;
  return boxclock::Run(&sink);
}
