// The site tree's contents: folders and URLs in a tree-view control, their image numbers (folder,
// own box off, under a switched-off folder), URLs entering it, the URLs a crawl takes, and the
// URL-list file ("KeelMark.htm" and bookmark files a user opens or drops).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "user/commctrl.h"
#include "user/dragfiles.h"
#include "win32/windows.h"

namespace deepskiff {

// Image bits of a site tree item.
constexpr int kImageUnderOff = 1;  // lies under a switched-off folder
constexpr int kImageOwnOff = 2;    // its own box is off
constexpr int kImageFolder = 4;

// Bounds on what enters the tree from files, the clipboard and drops: a longer item text or
// line is not taken; a list file beyond the size, item count or folder depth stops there.
constexpr size_t kMaxItemText = 2048;
constexpr size_t kMaxListLine = 65536;
constexpr size_t kMaxListFile = 8u << 20;
constexpr size_t kMaxListItems = 50000;
constexpr int kMaxListDepth = 64;

constexpr char kUrlListName[] = "KeelMark.htm";

inline bool IsTaken(int image) { return (image & (kImageUnderOff | kImageOwnOff)) == 0; }
inline bool IsFolderImage(int image) { return (image & kImageFolder) != 0; }

std::string TreeItemText(HWND tree, HTREEITEM item);
int TreeItemImage(HWND tree, HTREEITEM item);
void SetTreeItemImage(HWND tree, HTREEITEM item, int image);
HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM item);
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& text, int image,
                         HTREEITEM after = TVI_LAST);
bool IsBelow(HWND tree, HTREEITEM item, HTREEITEM ancestor);  // item lies in ancestor's subtree

// The first child of `parent` (of the root when null) whose text equals `text`, else null.
HTREEITEM FindChildByText(HWND tree, HTREEITEM parent, const std::string& text);
// Into the selected folder, the selected URL's folder, or the root; null when that place
// already holds the text (or the text is empty or too long).
HTREEITEM AddUrlToSiteTree(HWND tree, const std::string& url);
// Taken URLs of the root in order and of each taken folder, depth first.
void CollectCheckedUrls(HWND tree, std::vector<std::string>* urls);

// Folder operations and check states of the tree control.
// Bit 0 of `item` set or cleared by its parent's state (none or taken clears it).
void ApplyParentState(HWND tree, HTREEITEM item);
// The images below a folder whose box changed; a folder with its own box off keeps its subtree.
void SwitchFolderChildren(HWND tree, HTREEITEM folder, bool on);
// The folder and its subtree into `destination` (the root when null), merged by text; false when
// it would land on itself or inside itself.
bool CopyFolderInto(HWND tree, HTREEITEM folder, HTREEITEM destination);
int CountTakenUrls(HWND tree);
// A click on an item's icon: selects it and flips its own box unless it lies under a folder
// that is switched off.
void ClickItemIcon(HWND tree, HTREEITEM item);
// Every direct child of a taken folder on or off.
void SetFolderChildren(HWND tree, HTREEITEM folder, bool on);
// A new folder at the root or in the selection's place; null when that place has the name.
HTREEITEM NewSiteFolder(HWND tree, const std::string& name, bool atRoot);
void MoveToRoot(HWND tree, HTREEITEM item);
// The URL items directly inside a folder deleted (its sub-folders stay).
void DeleteFolderUrls(HWND tree, HTREEITEM folder);
// A drag inside the tree released on `target`; `copy` with Ctrl held. False when nothing changed.
bool DropInSiteTree(HWND tree, HTREEITEM dragged, HTREEITEM target, bool copy);
// What the copy command puts on the clipboard: a folder's direct URLs, each with CR LF, or the URL.
std::string SiteTreeCopyText(HWND tree, HTREEITEM item);

// The list file's text for the tree; `"`, `<`, `>` and `&` in names and URLs are written as
// character references so the file stays well formed.
std::string UrlListText(HWND tree);
// Written under a temporary name beside `path` and moved into place, the former file kept as
// ".bak"; true also when the tree is empty (nothing is written then).
bool SaveUrlList(HWND tree, const std::string& path);
// Reads a list or bookmark file into the tree (the selected folder or the selection's folder
// first); 1 when read, 0 when it cannot be opened. `wait` runs between the tries.
int LoadUrlList(HWND tree, const std::string& path, const std::function<bool()>& wait = nullptr);
// Every file of a drop (WM_DROPFILES) read as a list; the drop is finished. The files read.
int LoadDroppedLists(HWND tree, HDROP drop);
// The reader over text already in memory (also the fuzz entry).
void LoadUrlListText(HWND tree, const std::string& text);
// The value of attribute `name` in `line` (its upper-cased copy `upper`); false when none.
bool UrlListAttribute(const std::string& line, const std::string& upper, const char* name, std::string* value);

// The per-user place of the list (state root), never the program's or the current folder.
std::string UrlListPath();
// The list saved, or deleted when the tree is empty (crawl start, the view's end).
bool SaveOrDeleteUrlList(HWND tree, const std::string& path);

// Clipboard or dropped text: every CR LF separated piece that starts with a crawl scheme is
// added; the number of new items.
int AddPastedUrls(HWND tree, const std::string& text);

// The URL box's typing aids: "www", "ftp." and "gopher." get their scheme, a drive path gets
// "file:///". False when the text is left as it is.
bool UrlBoxTypingAid(std::string* text);
// The URL box's text as the add command takes it: "|" becomes ":" and "\" becomes "/" in a
// "file://" text.
std::string UrlBoxCommandText(const std::string& text);

}  // namespace deepskiff
