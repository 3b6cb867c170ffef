// The source commands of the document: adding the item selected in the source tree as a
// source of the current box, and removing the current source.
#pragma once

#include <string>

#include "document.h"

class CLWExtSourceTree;

namespace boxkeeper {

inline constexpr size_t kMaxSources = 50;

// What the source tree gives for its selected item.
struct TreeSelection {
  int tree = -1;     // 0 browser, 1 mail, 2 file, 3 communication log
  int webType = 0;   // browser items: 2 bookmark folder, 1 bookmark, 3 history, 4 cache, 0 other
  std::string name, address, userName, password;
  int level = 0;     // 0: the item has none
  bool sameSite = false;
};

// Implemented by the view that shows the source tree; the document's views are asked for it.
class SourceTreeSelection {
 public:
  virtual ~SourceTreeSelection() = default;
  // False when no item that can be added is selected.
  virtual bool Selection(TreeSelection* out) = 0;
};

// The selection of a plug-in tree of kind `tree` (0 browser, 1 mail, 2 file).
bool SelectionFromTree(CLWExtSourceTree& tree, int kind, TreeSelection* out);

// The add command with a given selection: the source, or null when nothing was added.
CBoxSource* AddSourceFromTree(CKVTLDBDoc& doc, const TreeSelection& sel);
// The add command as the menu gives it: the selection asked of the views.
void AddSourceCommand(CKVTLDBDoc& doc);
// Removes the current source and saves the box.
void RemoveSourceCommand(CKVTLDBDoc& doc);

}  // namespace boxkeeper
