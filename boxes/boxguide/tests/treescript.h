// Walking the source page's plug-in tree as a user does: opening items by their texts.
#pragma once

#include <string>
#include <vector>

#include "user/commctrl.h"
#include "user/user.h"

namespace {

inline std::string TreeText(HWND tree, HTREEITEM item) {
  char text[260] = {};
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

inline HTREEITEM TreeChild(HWND tree, HTREEITEM parent, const std::string& text) {
  UINT first = parent ? TVGN_CHILD : TVGN_ROOT;
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(parent)));
       item; item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    if (TreeText(tree, item) == text) return item;
  return nullptr;
}

// Opens each item of the path in turn, as a user clicks the buttons, and selects the last.
inline HTREEITEM OpenPath(HWND page, const std::vector<std::string>& path) {
  HWND tree = GetDlgItem(page, 1014);
  HTREEITEM item = nullptr;
  for (size_t i = 0; i < path.size(); ++i) {
    item = TreeChild(tree, item, path[i]);
    if (!item) return nullptr;
    if (i + 1 < path.size()) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return item;
}

}  // namespace
