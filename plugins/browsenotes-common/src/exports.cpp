// The BRW_ functions over the reader's item tree. Every handle is checked against the items
// alive, so a stale or foreign handle answers as a null one.
#include "browsenotes/exports.h"

#include "browsenotes/items.h"

using brw::CTreeItem;

namespace {

CTreeItem* Item(BRWHANDLE h) { return brw::IsLiveItem(h) ? static_cast<CTreeItem*>(h) : nullptr; }


brw::CCacheFolderItem* Cache(BRWHANDLE h) { return brw::TheReader().CacheEntries(Item(h)); }
brw::CHistoryFolderItem* History(BRWHANDLE h) { return brw::TheReader().HistoryEntries(Item(h)); }

}  // namespace

extern "C" {

void BRW_CloseRootFolder(BRWHANDLE root) {
  CTreeItem* item = Item(root);
  brw::TheReader().CloseRoot(item && item->GetFolderType() == 0 ? static_cast<brw::CRootItem*>(item) : nullptr);
}

BRWHANDLE BRW_GetAccount(BRWHANDLE root, int index) {
  CTreeItem* item = Item(root);
  return brw::TheReader().HasAccounts() && item ? item->GetChild(index) : nullptr;
}

int BRW_GetAccountCount(BRWHANDLE root) {
  if (!brw::TheReader().HasAccounts()) return -1;
  CTreeItem* item = Item(root);
  return item ? item->GetChildCount() : -1;
}

BRWHANDLE BRW_GetAccountFromName(BRWHANDLE root, const char* name) {
  CTreeItem* item = Item(root);
  if (!brw::TheReader().HasAccounts() || !item || !name || item->GetFolderType() != 0) return nullptr;
  for (const auto& child : item->children)
    if (child->name == name) return child.get();
  return nullptr;
}

int BRW_GetBookmarkCount(BRWHANDLE item) {
  CTreeItem* i = Item(item);
  return i ? i->GetBookmarkCount() : -1;
}

int BRW_GetBrowserName(char* buffer) { return brw::CopyOut(brw::TheReader().longName, buffer); }
int BRW_GetShortBrowserName(char* buffer) { return brw::CopyOut(brw::TheReader().shortName, buffer); }

int BRW_GetCacheCount(BRWHANDLE folder) {
  auto* f = Cache(folder);
  return f ? f->Count() : -1;
}

int BRW_GetCacheFileName(BRWHANDLE folder, int index, char* buffer) {
  auto* f = Cache(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? brw::CopyOut(e->file, buffer) : -1;
}

int BRW_GetCacheFileSize(BRWHANDLE folder, int index) {
  auto* f = Cache(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? e->size : -1;
}

int BRW_GetCacheTime(BRWHANDLE folder, int index) {
  auto* f = Cache(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? e->time : -1;
}

int BRW_GetCacheURL(BRWHANDLE folder, int index, char* buffer) {
  auto* f = Cache(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? brw::CopyOut(e->url, buffer) : -1;
}

BRWHANDLE BRW_GetCacheFolder(BRWHANDLE item) { return brw::TheReader().CacheFolderOf(Item(item)); }
BRWHANDLE BRW_GetHistoryFolder(BRWHANDLE item) { return brw::TheReader().HistoryFolderOf(Item(item)); }

BRWHANDLE BRW_GetChildFolder(BRWHANDLE item, int index) {
  CTreeItem* i = Item(item);
  return i ? i->GetChild(index) : nullptr;
}

int BRW_GetChildFolderCount(BRWHANDLE item) {
  CTreeItem* i = Item(item);
  return i ? i->GetChildCount() : -1;
}

BRWHANDLE BRW_GetChildFolderFromName(BRWHANDLE item, const char* name) {
  CTreeItem* i = Item(item);
  return i && name ? i->FindChild(name, 1) : nullptr;
}

BRWHANDLE BRW_GetChildFolderFromURL(BRWHANDLE item, const char* address) {
  CTreeItem* i = Item(item);
  return i && address ? i->FindChild(address, 0) : nullptr;
}

void* BRW_GetDefaultIcon() { return brw::TheReader().icon; }

int BRW_GetFolderName(BRWHANDLE item, char* buffer) {
  CTreeItem* i = Item(item);
  return i ? brw::CopyOut(i->name, buffer) : -1;
}

int BRW_GetFolderType(BRWHANDLE item) {
  CTreeItem* i = Item(item);
  return i ? i->GetFolderType() : -1;
}

int BRW_GetFullPath(BRWHANDLE item, char* buffer) {
  CTreeItem* i = Item(item);
  return i ? brw::CopyOut(i->path, buffer) + 1 : -1;
}

int BRW_GetHistoryCount(BRWHANDLE folder) {
  auto* f = History(folder);
  return f ? f->Count() : -1;
}

int BRW_GetHistoryTime(BRWHANDLE folder, int index) {
  auto* f = History(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? e->time : -1;
}

int BRW_GetHistoryTitle(BRWHANDLE folder, int index, char* buffer) {
  auto* f = History(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? brw::CopyOut(e->title, buffer) : -1;
}

int BRW_GetHistoryURL(BRWHANDLE folder, int index, char* buffer) {
  auto* f = History(folder);
  const auto* e = f ? f->At(index) : nullptr;
  return e ? brw::CopyOut(e->url, buffer) : -1;
}

int BRW_GetLevel(BRWHANDLE) { return 1; }
int BRW_GetParentLevel(BRWHANDLE) { return 0; }
int BRW_GetSameSite(BRWHANDLE) { return 1; }

int BRW_GetRootFolderPath(BRWHANDLE, char* buffer) {
  if (buffer) buffer[0] = '\0';
  return 1;
}

int BRW_GetURL(BRWHANDLE item, char* buffer) {
  CTreeItem* i = Item(item);
  return i ? i->GetURL(buffer) : -1;
}

int BRW_Initialize() { return brw::TheReader().Initialize(); }

BRWHANDLE BRW_OpenRootFolder(int) {
  try {
    return brw::TheReader().OpenRoot();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void BRW_Terminate() {}

}  // extern "C"
