#include "dlg_sources.h"

#include <algorithm>
#include <vector>

#include "boxwidgets/sourcetree.h"
#include "messages.h"

namespace boxkeeper {
namespace {

std::string Fetch(int (CLWExtSourceTree::*get)(char*), CLWExtSourceTree& tree) {
  const int n = (tree.*get)(nullptr);
  std::vector<char> buffer(static_cast<size_t>(n > 0 ? n : 0) + 1 + MAX_PATH);
  (tree.*get)(buffer.data());
  return buffer.data();
}

}  // namespace

bool SelectionFromTree(CLWExtSourceTree& tree, int kind, TreeSelection* out) {
  CLWExtSourceTree::Item* item = tree.GetSelectedItem();
  if (!item || item->IsPlaceholder()) return false;
  TreeSelection s;
  s.tree = kind;
  s.name = Fetch(static_cast<int (CLWExtSourceTree::*)(char*)>(&CLWExtSourceTree::GetFullPath), tree);
  s.address = Fetch(&CLWExtSourceTree::GetURL, tree);
  if (s.address.empty()) return false;
  if (kind == 0) {
    // The readers' folder types: 2 bookmark folder, 3 bookmark, 4 cache, 5 history.
    switch (tree.GetItemType()) {
      case 2: s.webType = 2; break;
      case 3: s.webType = 1; break;
      case 5: s.webType = 3; break;
      case 4: s.webType = 4; break;
      default: s.webType = 0; break;
    }
    const int level = tree.GetLevel();
    s.level = level > 0 ? level : 0;
    s.sameSite = tree.GetSameSite() != 0;
  } else if (kind == 1) {
    s.userName = Fetch(&CLWExtSourceTree::GetUserNameA, tree);
    s.password = Fetch(&CLWExtSourceTree::GetPassword, tree);
  }
  *out = s;
  return true;
}

CBoxSource* AddSourceFromTree(CKVTLDBDoc& doc, const TreeSelection& sel) {
  CInfoBox* box = doc.currentBox;
  if (!box) {
    ShowResourceMessage(3263);
    return nullptr;
  }
  if (box->sources.size() >= kMaxSources) {
    ShowResourceMessage(3264);
    return nullptr;
  }
  int subfolders = 0;
  if ((sel.tree == 0 && sel.webType == 2) || sel.tree == 1 || sel.tree == 2) {
    const int answer = ShowResourceMessageFormat(3249, sel.name);
    if (answer == IDCANCEL || answer == 0) return nullptr;
    subfolders = answer == IDYES ? 1 : 0;
  }
  // The same address again: the new options replace the old source.
  if (CBoxSource* old = box->FindSourceByUrl(sel.address)) {
    if (doc.currentSource == old) doc.currentSource = nullptr;
    box->RemoveSource(old);
  }
  auto source = std::make_unique<CBoxSource>();
  source->kind = sel.tree;
  source->url = sel.address;
  source->name = sel.name;
  source->subfolders = subfolders;
  if (sel.tree == sourcepath::kKindWeb) {
    source->webOptions.SetType(sel.webType);
    source->webOptions.SetLevel(sel.level > 0 ? sel.level : 1);
    source->webOptions.SetFlag(CWebSourceOptions::kSearchAll, !sel.sameSite);
  } else if (sel.tree == sourcepath::kKindMail) {
    source->userName = sel.userName;
    source->password = sel.password;
  }
  CBoxSource* added = box->AddSource(std::move(source));
  if (!added) {
    ShowResourceMessage(3261);
    return nullptr;
  }
  box->Save();
  doc.currentSource = added;
  if (doc.views) doc.views->RefreshLists(1 | 12);
  return added;
}

void AddSourceCommand(CKVTLDBDoc& doc) {
  TreeSelection sel;
  auto* tree = dynamic_cast<SourceTreeSelection*>(doc.views);
  if (!doc.currentBox) {
    ShowResourceMessage(3263);
    return;
  }
  if (!tree || !tree->Selection(&sel)) return;
  AddSourceFromTree(doc, sel);
}

void RemoveSourceCommand(CKVTLDBDoc& doc) {
  CInfoBox* box = doc.currentBox;
  if (!box || !doc.currentSource) return;
  size_t index = 0;
  while (index < box->sources.size() && box->sources[index].get() != doc.currentSource) ++index;
  if (!box->RemoveSource(doc.currentSource)) return;
  box->Save();
  doc.currentSource = nullptr;
  if (!box->sources.empty()) doc.currentSource = box->sources[std::min(index, box->sources.size() - 1)].get();
  if (doc.views) doc.views->RefreshLists(1 | 12);
}

}  // namespace boxkeeper
