// The plug-in source tree's logic: top-level items for the plug-ins the registry lists for one
// kind of source, children asked of the plug-ins when an item is expanded, placeholders for
// items not expanded yet. It keeps its own items, so a tree-view window shows it and tests
// drive it without one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boxwidgets/pluginwrap.h"
#include "win32/owned.h"

class PEL_EXPORT CLWExtSourceTree {
 public:
  struct Item {
    std::string text;
    int image = -1, selectedImage = -1;
    Item* parent = nullptr;
    std::vector<std::unique_ptr<Item>> children;
    bool expanded = false, expandedOnce = false;
    bool IsPlaceholder() const { return !text.empty() && text[0] == '\x01'; }
  };

  CLWExtSourceTree();
  ~CLWExtSourceTree();
  CLWExtSourceTree(const CLWExtSourceTree&) = delete;
  CLWExtSourceTree& operator=(const CLWExtSourceTree&) = delete;

  void AddFromRegistry(LPCSTR unused = nullptr);
  // Expanding (then the expanded notification): an item whose first child is still a
  // placeholder afterwards collapses again.
  void Expand(Item* item);
  void Collapse(Item* item) { item->expanded = false; }
  int DeleteAllItems();

  const std::vector<std::unique_ptr<Item>>& Roots() const { return m_roots; }
  void SelectItem(Item* item) { m_selected = item; }
  Item* GetSelectedItem() const { return m_selected; }
  // The plug-ins' icons in the order they were given image indices (after the strip).
  const std::vector<std::pair<void*, int>>& IconCache() const { return m_iconCache; }

  int GetFullPath(char* buffer);
  int GetFullPath(Item* item, char* buffer);
  int GetURL(char* buffer);
  int GetLevel();
  int GetSameSite();
  int GetParentLevel();
  int GetItemType();
  int GetUserNameA(char* buffer);
  int GetPassword(char* buffer);
  DWORD GetExistOptionSet(LPCSTR name);

  int m_browserPass = 3;  // bit 0: readers without Link, under user switches; bit 1: with Link
  int m_treeKind = 0;

 private:
  struct Folder {  // a folder and whether the caller gives it back (mail objects below the root)
    void* folder = nullptr;
    bool owned = false;
  };
  void addFromPlugin(bool browser, bool userPass);
  void addMailers();
  void deleteAllPlugins();
  Folder getCurrentFolder(Item* item);
  void release(Folder& f);
  Item* insert(Item* parent, const std::string& text, int image, int selected);
  void insertDummyItem(Item* parent) { insert(parent, "\x01", -1, -1); }
  int imageOfIcon(void* icon);  // cached, else added after the strip
  void imagesOf(CLWExtDllWrap* wrap, void* folder, int* image, int* selected);
  size_t pluginOf(Item* item) const;
  int folderAnswer(int (CLWExtDllWrap::*op)(void*), int none);

  std::vector<std::unique_ptr<Item>> m_roots;
  Item* m_selected = nullptr;
  int m_currentPlugin = -1;
  pel::win32::UniqueKey m_common, m_plugins;
  std::vector<void*> m_rootFolders;
  std::vector<std::unique_ptr<CLWExtDllWrap>> m_wrappers;
  std::vector<std::pair<void*, int>> m_iconCache;  // icons of plug-ins, placed after the strip
};
