// Any file read as a link collection, both ways of cutting names; what the writer then makes
// reads back into the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "linkcollection/linkcollection.h"
#include "pel/testing.h"

#include "../treehost.h"

namespace {

struct Host : TreeHost {
  Host() : TreeHost(WS_CHILD | TVS_HASBUTTONS) {}
  std::string Dump() {
    std::vector<CLinkEntry> entries;
    if (HTREEITEM root = tree.GetRootItem())
      for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c)) tree.Snapshot(c, entries);
    std::string out;
    for (const CLinkEntry& e : entries)
      out += std::to_string(e.kind) + "|" + static_cast<LPCSTR>(e.name) + "|" + static_cast<LPCSTR>(e.url) + "|" +
             static_cast<LPCSTR>(e.summary) + "|" + std::to_string(e.level) + std::to_string(e.sameSite) +
             std::to_string(e.parent) + "\n";
    return out;
  }
};

std::string g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  static pel::testing::ScratchDir dir("linkfuzz");
  g_dir = dir.path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in = g_dir + "/in.htm", a = g_dir + "/a.htm", b = g_dir + "/b.htm";
  pel::testing::WriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  for (bool gt : {false, true}) {
    LinkReadOptions options;
    options.cutAtFirstGt = gt;
    Host first;
    if (!first.tree.LoadFile(in.c_str(), FALSE, TRUE, options)) continue;
    // A merge of the same file into what was read must not fail or crash either.
    first.tree.LoadFile(in.c_str(), TRUE, gt, options);
    if (!first.tree.SaveFile(a.c_str(), TRUE)) __builtin_trap();
    Host second, third;
    if (!second.tree.LoadFile(a.c_str(), FALSE, TRUE) || !second.tree.SaveFile(b.c_str(), TRUE)) __builtin_trap();
    if (!third.tree.LoadFile(b.c_str(), FALSE, TRUE)) __builtin_trap();
    if (second.Dump() != third.Dump()) __builtin_trap();
  }
  return 0;
}
