// A definition file and a result page from any bytes (split at the first byte 0): the file is
// read, the page analysed through its scopes and rules, and every output form and the report
// written. Nothing is fetched (-X).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "metaseek.h"
#include "pel/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pel::testing::RunScratchFolder() + "/eng.ini";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\0');
  std::string definitions = bytes.substr(0, cut), page = cut == std::string::npos ? "" : bytes.substr(cut + 1);
  pel::testing::WriteFile(path, definitions);
  metaseek::CEngineSet set;
  set.noNetwork = true;
  set.encodedKeyword = metaseek::UrlEncode("a b");
  if (!metaseek::LoadEngineDefinitions(set, path)) return 0;
  std::vector<std::string> names;
  for (auto& e : set.engines) {
    e->enabled = 1;
    e->verbosity = 2;
    names.push_back(e->name);
    e->page.Append(page);
    metaseek::RunEngine(*e);
    e->finished = 1;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (int form = 0; form < 3; ++form)
    for (int key = 0; key < 3; ++key) {
      set.outputForm = form;
      set.sortKey = key;
      metaseek::WriteOutput(sink, "k", set, names);
    }
  metaseek::WriteReport(sink, set);
  std::fclose(sink);
  return 0;
}
