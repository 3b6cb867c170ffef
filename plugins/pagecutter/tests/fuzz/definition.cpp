// Arbitrary bytes as a definition file (up to the first zero byte) and the text after it cut
// with every section it gives.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "pagecutter/newscut.h"
#include "pel/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pel::testing::RunScratchFolder() + "/cut-" + std::to_string(getpid()) + ".ini";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t zero = bytes.find('\0');
  pel::testing::WriteFile(path, bytes.substr(0, zero));
  std::string text = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
  CHFNewsCut cutter;
  cutter.Init(path.c_str(), nullptr);
  CStringArray list;
  cutter.GetSectionList(&list);
  std::vector<std::string> names;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) names.push_back(std::string(LPCSTR(list[i])));
  names.push_back("");
  for (const std::string& name : names) {
    cutter.StartCut(nullptr, text.c_str(), name.empty() ? nullptr : name.c_str(), nullptr);
    for (int i = 0; i < 10000; ++i) {
      CString item;
      if (!cutter.Cut(nullptr, &item) || item.IsEmpty()) break;
    }
    cutter.EndCut();
  }
  return 0;
}
