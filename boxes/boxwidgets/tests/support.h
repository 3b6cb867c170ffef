// What the source-tree tests share: the registry writers and readers, and a dump of the tree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "boxwidgets/sourcetree.h"
#include "regwrite.h"
#include "win32/windows.h"

namespace treetest {

// One line per item, indented by depth, with its images; a placeholder shows as "*", a closed
// item's children are left out.
inline std::string Dump(const CLWExtSourceTree::Item& item, int depth) {
  std::string out = std::string(depth * 2, ' ') + (item.IsPlaceholder() ? "*" : item.text) + " [" +
                    std::to_string(item.image) + "," + std::to_string(item.selectedImage) + "]\n";
  if (item.expanded)
    for (const auto& c : item.children) out += Dump(*c, depth + 1);
  return out;
}
inline std::string Dump(const CLWExtSourceTree& tree) {
  std::string out;
  for (const auto& r : tree.Roots()) out += Dump(*r, 0);
  return out;
}

}  // namespace treetest
