// Random opener arguments: the parse keeps its shape (both groups non-zero, the name from offset
// 18), and CHtmWindowList::Init sets up a list that holds this window's entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pagepane/htmframe.h"

namespace {

class QuietHost : public IHtmControlEvents {
 public:
  void ExecContainerCmd(LONG, LONG, LONG, LONG*) override {}
  void ViewChanged() override {}
  void DrawFinish(LONG) override {}
  void ProcessStatus(LONG, LONG, LONG, LONG, LONG, LONG) override {}
  void DrawRefuse(INT_PTR) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint32_t list = 0, opener = 0;
  std::string name;
  const bool parsed = CHtmWindowList::ParseOpenerArgument(text.c_str(), &list, &opener, &name);
  // The text ends at its first zero byte.
  const char* c = text.c_str();
  const std::string tail = std::strlen(c) > 18 ? std::string(c + 18) : std::string();
  if (parsed && (!list || !opener || list != HtmParseHex8(c) || name != tail)) std::abort();
  // Only a few list ids, so that the run does not leave a shared array per input.
  if (parsed && list > 16) return 0;
  QuietHost host;
  CRURUrizareCtrl control(&host);
  if (!control.Create(nullptr, {0, 0, 64, 64})) std::abort();
  CHtmWindowList windows;
  const int result = windows.Init(text.c_str(), control.GetTopFrame(), nullptr);
  if (result != 1) std::abort();
  HtmWindowEntry entry{};
  if (!windows.FindById(windows.m_windowId, nullptr, &entry) || entry.windowId != windows.m_windowId) std::abort();
  if (windows.m_openerId != (parsed ? static_cast<int32_t>(opener) : -1)) std::abort();
  return 0;
}
