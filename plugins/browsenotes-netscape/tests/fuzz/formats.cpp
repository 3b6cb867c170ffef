// Every Netscape file reader over the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  brw::CBookmarkFolderItem root;
  root.url = "x-Bookmark-NS4:///p";
  brwns::ParseBookmarkFile(bytes, &root);
  root.GetBookmarkCount();
  root.FindChild("x-Bookmark-NS4:///p\nA", 0);
  brwns::ParseCacheIndex(bytes, "");
  brwns::ParseHistory(bytes);
  brwns::ParsePrefs(bytes);
  brwns::RegistryFileSubkeys(bytes, "Users");
  brwns::RegistryFileValue(bytes, "Users\\a", "ProfileLocation");
  return 0;
}
