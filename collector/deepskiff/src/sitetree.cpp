#include "sitetree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "jobfile.h"
#include "urltools.h"
#include "user/messages.h"
#include "view.h"
#include "win32/file.h"
#include "win32/stateroot.h"

namespace deepskiff {

namespace {

void AppendEscaped(std::string* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '"': out->append("&quot;"); break;
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      case '&': out->append("&amp;"); break;
      default: out->push_back(c);
    }
  }
}

void WriteItems(HWND tree, HTREEITEM first, std::string* out, int depth) {
  for (HTREEITEM item = first; item; item = TreeNext(tree, TVGN_NEXT, item)) {
    const std::string text = TreeItemText(tree, item);
    const int image = TreeItemImage(tree, item);
    if (IsFolderImage(image)) {
      out->append("<DT><H3 FOLDER=\"");
      AppendEscaped(out, text);
      out->append("\">");
      AppendEscaped(out, text);
      out->append("</H3><KEELCHECK=\"");
    } else {
      out->append("<DT><A HREF=\"");
      AppendEscaped(out, text);
      out->append("\">");
      AppendEscaped(out, text);
      out->append("</A><KEELCHECK=\"");
    }
    out->append(std::to_string(image)).append("\">\r\n");
    if (IsFolderImage(image)) {
      out->append("<DL>\r\n");
      if (depth < kMaxListDepth) WriteItems(tree, TreeNext(tree, TVGN_CHILD, item), out, depth + 1);
      out->append("</DL>\r\n");
    }
  }
}

void CollectFrom(HWND tree, HTREEITEM first, std::vector<std::string>* urls, int depth) {
  for (HTREEITEM item = first; item; item = TreeNext(tree, TVGN_NEXT, item)) {
    const int image = TreeItemImage(tree, item);
    if (!IsTaken(image)) continue;
    if (!IsFolderImage(image)) {
      urls->push_back(TreeItemText(tree, item));
    } else if (depth < kMaxListDepth) {
      CollectFrom(tree, TreeNext(tree, TVGN_CHILD, item), urls, depth + 1);
    }
  }
}

// Children by text of the places a load touched, so a large file does not scan a folder's
// children once per line.
class ChildIndex {
 public:
  explicit ChildIndex(HWND tree) : tree_(tree) {}
  HTREEITEM Find(HTREEITEM parent, const std::string& text) {
    auto& m = Of(parent);
    auto it = m.find(text);
    return it == m.end() ? nullptr : it->second;
  }
  HTREEITEM Insert(HTREEITEM parent, const std::string& text, int image) {
    HTREEITEM item = InsertTreeItem(tree_, parent, text, image);
    if (item) Of(parent).emplace(text, item);
    return item;
  }

 private:
  std::unordered_map<std::string, HTREEITEM>& Of(HTREEITEM parent) {
    auto [it, fresh] = index_.try_emplace(parent);
    if (fresh) {
      HTREEITEM first = parent ? TreeNext(tree_, TVGN_CHILD, parent) : TreeNext(tree_, TVGN_ROOT, nullptr);
      for (HTREEITEM c = first; c; c = TreeNext(tree_, TVGN_NEXT, c)) it->second.emplace(TreeItemText(tree_, c), c);
    }
    return it->second;
  }
  HWND tree_;
  std::unordered_map<HTREEITEM, std::unordered_map<std::string, HTREEITEM>> index_;
};

HTREEITEM InsertionPlace(HWND tree) {
  HTREEITEM sel = TreeNext(tree, TVGN_CARET, nullptr);
  if (!sel) return nullptr;
  if (IsFolderImage(TreeItemImage(tree, sel))) return sel;
  return TreeNext(tree, TVGN_PARENT, sel);
}

}  // namespace

std::string TreeItemText(HWND tree, HTREEITEM item) {
  char buf[kMaxItemText * 2 + 1] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return "";
  return std::string(buf, strnlen(buf, sizeof buf));
}

int TreeItemImage(HWND tree, HTREEITEM item) {
  TVITEMA it{};
  it.mask = TVIF_IMAGE | TVIF_HANDLE;
  it.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return 0;
  return it.iImage;
}

void SetTreeItemImage(HWND tree, HTREEITEM item, int image) {
  TVITEMA it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& text, int image, HTREEITEM after) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<char*>(text.c_str());
  ins.item.iImage = ins.item.iSelectedImage = image;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

HTREEITEM FindChildByText(HWND tree, HTREEITEM parent, const std::string& text) {
  HTREEITEM first = parent ? TreeNext(tree, TVGN_CHILD, parent) : TreeNext(tree, TVGN_ROOT, nullptr);
  for (HTREEITEM c = first; c; c = TreeNext(tree, TVGN_NEXT, c))
    if (TreeItemText(tree, c) == text) return c;
  return nullptr;
}

HTREEITEM AddUrlToSiteTree(HWND tree, const std::string& url) {
  if (url.empty() || url.size() > kMaxItemText || url.find('\0') != std::string::npos) return nullptr;
  HTREEITEM place = InsertionPlace(tree);
  if (FindChildByText(tree, place, url)) return nullptr;
  const int image = place && !IsTaken(TreeItemImage(tree, place)) ? kImageUnderOff : 0;
  HTREEITEM item = InsertTreeItem(tree, place, url, image);
  if (place) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(place));
  return item;
}

void CollectCheckedUrls(HWND tree, std::vector<std::string>* urls) {
  CollectFrom(tree, TreeNext(tree, TVGN_ROOT, nullptr), urls, 0);
}

bool IsBelow(HWND tree, HTREEITEM item, HTREEITEM ancestor) {
  for (HTREEITEM p = item; p; p = TreeNext(tree, TVGN_PARENT, p))
    if (p == ancestor) return true;
  return false;
}

void ApplyParentState(HWND tree, HTREEITEM item) {
  HTREEITEM parent = TreeNext(tree, TVGN_PARENT, item);
  const int image = TreeItemImage(tree, item);
  const bool under = parent && TreeItemImage(tree, parent) != kImageFolder;
  SetTreeItemImage(tree, item, under ? (image | kImageUnderOff) : (image & ~kImageUnderOff));
}

namespace {

void Switch(HWND tree, HTREEITEM folder, bool on, int depth) {
  const int under = on ? 0 : kImageUnderOff;
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, folder); c; c = TreeNext(tree, TVGN_NEXT, c)) {
    const int image = TreeItemImage(tree, c);
    if (!IsFolderImage(image)) {
      SetTreeItemImage(tree, c, (image & kImageOwnOff) | under);
    } else if (!(image & kImageOwnOff)) {
      SetTreeItemImage(tree, c, kImageFolder | under);
      if (depth < kMaxListDepth * 4) Switch(tree, c, on, depth + 1);
    } else {
      SetTreeItemImage(tree, c, kImageFolder | kImageOwnOff | under);
    }
  }
}

void CopyChildren(HWND tree, HTREEITEM from, HTREEITEM to, int depth) {
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, from); c; c = TreeNext(tree, TVGN_NEXT, c)) {
    const std::string text = TreeItemText(tree, c);
    const int image = TreeItemImage(tree, c);
    HTREEITEM there = FindChildByText(tree, to, text);
    if (!there) there = InsertTreeItem(tree, to, text, image);
    if (there && IsFolderImage(image) && depth < kMaxListDepth * 4) CopyChildren(tree, c, there, depth + 1);
  }
}

void DeleteItem(HWND tree, HTREEITEM item) { SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)); }
void Expand(HWND tree, HTREEITEM item) {
  if (item) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}
void Select(HWND tree, HTREEITEM item) { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

}  // namespace

void SwitchFolderChildren(HWND tree, HTREEITEM folder, bool on) { Switch(tree, folder, on, 0); }

bool CopyFolderInto(HWND tree, HTREEITEM folder, HTREEITEM destination) {
  if (destination && IsBelow(tree, destination, folder)) return false;
  const std::string name = TreeItemText(tree, folder);
  HTREEITEM target = FindChildByText(tree, destination, name);
  if (target == folder) return false;
  if (!target) target = InsertTreeItem(tree, destination, name, TreeItemImage(tree, folder));
  if (!target) return false;
  CopyChildren(tree, folder, target, 0);
  const int image = TreeItemImage(tree, target);
  if (!destination || TreeItemImage(tree, destination) == kImageFolder) {
    SetTreeItemImage(tree, target, image & ~kImageUnderOff);
    if (!(image & kImageOwnOff)) SwitchFolderChildren(tree, target, true);
  } else {
    SetTreeItemImage(tree, target, image | kImageUnderOff);
    SwitchFolderChildren(tree, target, false);
  }
  return true;
}

int CountTakenUrls(HWND tree) {
  std::vector<std::string> urls;
  CollectCheckedUrls(tree, &urls);
  return static_cast<int>(urls.size());
}

void ClickItemIcon(HWND tree, HTREEITEM item) {
  Select(tree, item);
  const int image = TreeItemImage(tree, item);
  HTREEITEM parent = TreeNext(tree, TVGN_PARENT, item);
  if ((image & kImageUnderOff) || (parent && TreeItemImage(tree, parent) != kImageFolder)) return;
  SetTreeItemImage(tree, item, image ^ kImageOwnOff);
  if (IsFolderImage(image)) SwitchFolderChildren(tree, item, (image & kImageOwnOff) != 0);
}

void SetFolderChildren(HWND tree, HTREEITEM folder, bool on) {
  if (TreeItemImage(tree, folder) != kImageFolder) return;
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, folder); c; c = TreeNext(tree, TVGN_NEXT, c)) {
    const int image = TreeItemImage(tree, c);
    if (!IsFolderImage(image)) {
      SetTreeItemImage(tree, c, on ? 0 : kImageOwnOff);
    } else if (on && (image & kImageOwnOff)) {
      SwitchFolderChildren(tree, c, true);
      SetTreeItemImage(tree, c, kImageFolder);
    } else if (!on && !(image & kImageOwnOff)) {
      SwitchFolderChildren(tree, c, false);
      SetTreeItemImage(tree, c, kImageFolder | kImageOwnOff);
    }
  }
}

HTREEITEM NewSiteFolder(HWND tree, const std::string& name, bool atRoot) {
  if (name.empty() || name.size() > kMaxItemText) return nullptr;
  HTREEITEM place = atRoot ? nullptr : InsertionPlace(tree);
  if (FindChildByText(tree, place, name)) return nullptr;
  HTREEITEM item = InsertTreeItem(tree, place, name, kImageFolder);
  if (!item) return nullptr;
  ApplyParentState(tree, item);
  Expand(tree, place);
  return item;
}

void MoveToRoot(HWND tree, HTREEITEM item) {
  const int image = TreeItemImage(tree, item) & ~kImageUnderOff;
  SetTreeItemImage(tree, item, image);
  if (IsFolderImage(image)) {
    if (CopyFolderInto(tree, item, nullptr)) DeleteItem(tree, item);
    return;
  }
  const std::string text = TreeItemText(tree, item);
  if (!FindChildByText(tree, nullptr, text) && InsertTreeItem(tree, nullptr, text, image)) DeleteItem(tree, item);
}

void DeleteFolderUrls(HWND tree, HTREEITEM folder) {
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, folder); c;) {
    HTREEITEM next = TreeNext(tree, TVGN_NEXT, c);
    if (!IsFolderImage(TreeItemImage(tree, c))) DeleteItem(tree, c);
    c = next;
  }
}

bool DropInSiteTree(HWND tree, HTREEITEM dragged, HTREEITEM target, bool copy) {
  if (!dragged || !target || IsBelow(tree, target, dragged)) return false;
  const std::string text = TreeItemText(tree, dragged);
  const int image = TreeItemImage(tree, dragged);
  const bool targetFolder = IsFolderImage(TreeItemImage(tree, target));
  if (IsFolderImage(image)) {
    HTREEITEM into = targetFolder ? target : TreeNext(tree, TVGN_PARENT, target);
    if (!CopyFolderInto(tree, dragged, into)) return false;
    if (!copy) DeleteItem(tree, dragged);
    Select(tree, target);
    return true;
  }
  HTREEITEM folder = targetFolder ? target : TreeNext(tree, TVGN_PARENT, target);
  // An existing item of that text in a target folder stays the only one (and the source is
  // kept, since it may be that item).
  if (targetFolder && FindChildByText(tree, folder, text)) return false;
  HTREEITEM made = InsertTreeItem(tree, folder, text, image, targetFolder ? TVI_LAST : target);
  if (!made) return false;
  ApplyParentState(tree, made);
  Expand(tree, folder);
  const bool sameFolder = TreeNext(tree, TVGN_PARENT, dragged) == folder;
  if (!copy || (!targetFolder && sameFolder)) DeleteItem(tree, dragged);
  Select(tree, made);
  return true;
}

std::string SiteTreeCopyText(HWND tree, HTREEITEM item) {
  if (!IsFolderImage(TreeItemImage(tree, item))) return TreeItemText(tree, item);
  std::string out;
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, item); c; c = TreeNext(tree, TVGN_NEXT, c))
    if (!IsFolderImage(TreeItemImage(tree, c))) out.append(TreeItemText(tree, c)).append("\r\n");
  return out;
}

std::string UrlListText(HWND tree) {
  std::string out =
      "<!DOCTYPE Deepskiff-HTMLoutput-file>\r\n<HTML>\r\n<H1>Deepskiff URL List</H1><p>\r\n<DL>\r\n";
  WriteItems(tree, TreeNext(tree, TVGN_ROOT, nullptr), &out, 0);
  out.append("</DL>\r\n</HTML>\r\n");
  return out;
}

bool SaveUrlList(HWND tree, const std::string& path) {
  if (!TreeNext(tree, TVGN_ROOT, nullptr)) return true;
  const std::string text = UrlListText(tree);
  std::string temp = path;
  temp.append(".tmp");
  DeleteFileA(temp.c_str());  // one left by a process that ended while writing
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  if (!CloseHandle(f) || !ok) {
    DeleteFileA(temp.c_str());
    return false;
  }
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::string bak = path;
    bak.append(".bak");
    if (!MoveFileExA(path.c_str(), bak.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(temp.c_str());
      return false;
    }
  }
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

bool UrlListAttribute(const std::string& line, const std::string& upper, const char* name, std::string* value) {
  size_t at = upper.find(name);
  if (at == std::string::npos) return false;
  size_t i = at + std::strlen(name);
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] == '\\') ++i;
  if (i < line.size() && line[i] == '"') ++i;
  size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"' && line[end] != '<' &&
         line[end] != '>')
    ++end;
  std::string v;
  for (size_t k = i; k < end; ++k)
    if (line[k] != '\\') v.push_back(line[k]);
  const std::string uv = Upper(v);
  if (uv.find("MAILTO:") != std::string::npos || uv.find("NEWS:") != std::string::npos ||
      uv.find("TELNET:") != std::string::npos)
    return false;
  v = DecodeReferences(v);
  if ((v.find("http:") != std::string::npos || v.find("ftp:") != std::string::npos ||
       v.find("gopher:") != std::string::npos) &&
      v.find("://") == std::string::npos)
    v.erase(0, v.find(':') + 1);
  *value = std::move(v);
  return true;
}

void LoadUrlListText(HWND tree, const std::string& text) {
  ChildIndex index(tree);
  HTREEITEM place = InsertionPlace(tree);
  HTREEITEM last = nullptr;
  bool ownList = false;
  int depth = 0;
  int flatDl = 0;  // "<DL>" lines past the depth bound, whose "</DL>" must not climb
  size_t items = 0;
  const size_t size = std::min(text.size(), kMaxListFile);
  for (size_t pos = 0; pos < size && items < kMaxListItems;) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos || nl > size) nl = size;
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxListLine) continue;
    const std::string upper = Upper(line);
    // The item of this text in the place, or a new one with the line's KEELCHECK image (in the
    // range of its kind; never under a switched-off folder at the root).
    auto take = [&](const std::string& text, int kind) {
      if (text.empty() || text.size() > kMaxItemText || text.find('\0') != std::string::npos) return;
      int image = kind;
      std::string v;
      if (UrlListAttribute(line, upper, "KEELCHECK", &v)) {
        const int n = std::atoi(v.c_str());
        image = n >= kind && n <= kind + 3 ? n : kind;
        if (!place) image &= ~kImageUnderOff;
      }
      HTREEITEM found = index.Find(place, text);
      if (!found) {
        found = index.Insert(place, text, image);
        ++items;
      }
      if (found) last = found;
    };

    size_t h3 = upper.find("H3");
    if (h3 != std::string::npos) {
      size_t gt = line.find('>', h3 + 2);
      std::string name;
      if (gt != std::string::npos) {
        size_t end = upper.find("</H3", gt + 1);
        name = DecodeReferences(line.substr(gt + 1, end == std::string::npos ? std::string::npos : end - gt - 1));
      }
      take(name, kImageFolder);
    }
    if (upper.find("<DL>") != std::string::npos) {
      if (!ownList) {
        ownList = true;
      } else if (last && IsFolderImage(TreeItemImage(tree, last)) && depth < kMaxListDepth) {
        place = last;
        ++depth;
      } else {
        ++flatDl;
      }
    }
    if (upper.find("</DL>") != std::string::npos) {
      if (flatDl > 0) {
        --flatDl;
      } else if (place) {
        place = TreeNext(tree, TVGN_PARENT, place);
        if (depth > 0) --depth;
      }
    }
    if (upper.find("HREF") != std::string::npos) {
      std::string url;
      if (UrlListAttribute(line, upper, "HREF", &url)) take(url, 0);
    }
  }
  HTREEITEM sel = TreeNext(tree, TVGN_CARET, nullptr);
  if (sel) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sel));
}

int LoadUrlList(HWND tree, const std::string& path, const std::function<bool()>& wait) {
  std::string text;
  if (!OpenJobFileWithRetry(path, &text, wait)) return 0;
  LoadUrlListText(tree, text);
  return 1;
}

int LoadDroppedLists(HWND tree, HDROP drop) {
  int read = 0;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char name[MAX_PATH + 1] = {};
    const UINT len = DragQueryFileA(drop, i, nullptr, 0);
    if (len == 0 || len > MAX_PATH) continue;
    DragQueryFileA(drop, i, name, sizeof name);
    read += LoadUrlList(tree, name, nullptr);
  }
  DragFinish(drop);
  return read;
}

std::string UrlListPath() { return pel::StatePath(std::string("deepskiff/") + kUrlListName); }

bool SaveOrDeleteUrlList(HWND tree, const std::string& path) {
  if (TreeNext(tree, TVGN_ROOT, nullptr)) return SaveUrlList(tree, path);
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return DeleteFileA(path.c_str()) != FALSE;
  return true;
}

int AddPastedUrls(HWND tree, const std::string& text) {
  int added = 0;
  for (size_t pos = 0; pos <= text.size();) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(pos, end - pos);
    if (IsSchemeWord(piece) && AddUrlToSiteTree(tree, piece)) ++added;
    pos = end + 2;
  }
  return added;
}

bool UrlBoxTypingAid(std::string* text) {
  if (*text == "www") {
    *text = "http://www";
  } else if (*text == "ftp.") {
    *text = "ftp://ftp.";
  } else if (*text == "gopher.") {
    *text = "gopher://gopher.";
  } else if (text->size() >= 2 && std::isalpha(static_cast<unsigned char>((*text)[0])) && (*text)[1] == ':' &&
             text->compare(2, 2, "//") != 0) {
    text->insert(0, "file:///");
  } else {
    return false;
  }
  return true;
}

std::string UrlBoxCommandText(const std::string& text) {
  std::string t = text;
  if (t.find("file://") != std::string::npos) {
    for (char& c : t) {
      if (c == '|') c = ':';
      if (c == '\\') c = '/';
    }
  }
  return t;
}

}  // namespace deepskiff
