// The URL-list reader on any bytes, into a real tree control: lists, dropped bookmark files and
// pasted text; then the tree written out again.
#include <cstdint>
#include <string>

#include "sitetree.h"
#include "user/user.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (InitCommonControls(), true);
  (void)ready;
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", 0, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  if (!tree) __builtin_trap();
  std::string text(reinterpret_cast<const char*>(data), size);
  deepskiff::LoadUrlListText(tree, text);
  deepskiff::AddPastedUrls(tree, text);
  std::string value;
  deepskiff::UrlListAttribute(text, text, "HREF", &value);
  if (value.size() > text.size()) __builtin_trap();
  if (deepskiff::UrlListText(tree).size() < 60) __builtin_trap();
  DestroyWindow(tree);
  return 0;
}
