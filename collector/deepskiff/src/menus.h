// The collector's menus: the main menu, the site tree's, the received list's and the received
// tree's context menus with their greying, the commands' status-bar texts and tool tips, and
// plain text to the clipboard.
#pragma once

#include <string>

#include "panes.h"
#include "user/menus.h"

namespace deepskiff {

// Context-menu command ids.
enum ContextCommand {
  kCmdTreeNewFolder = 33062,
  kCmdTreeRename = 33090,
  kCmdTreeToRoot = 33076,
  kCmdTreeFolderOn = 33066,
  kCmdTreeFolderOff = 33067,
  kCmdTreeDeleteUrls = 33091,
  kCmdTreeDelete = 32982,
  kCmdTreeCopy = 32980,
  kCmdTreePaste = 33077,
  kCmdListSave = 33074,
  kCmdListToTree = 33071,
  kCmdListDeleteCache = 33101,
  kCmdListCopy = 33064,
  kCmdRTreeSave = 33075,
  kCmdRTreeToTree = 33073,
  kCmdRTreeCopy = 33072,
};

HMENU BuildMainMenu();          // menu 115
HMENU BuildSiteTreeMenu();      // menu 124 (a popup)
HMENU BuildReceivedListMenu();  // menu 112
HMENU BuildReceivedTreeMenu();  // menu 114
// Menu 124's greying for the tree's selection.
void UpdateSiteTreeMenu(HMENU menu, HWND tree);
// The main menu's items enabled as the panes and the crawl allow.
void UpdateMainMenu(HMENU menu, const CCollectorPanes& panes, HWND focus, bool crawling, bool treeMode);

// The status-bar text and the tool tip of a command; empty when it has none.
std::string CommandStatusText(int id);
std::string CommandToolTip(int id);

// Plain text to the clipboard; null when done, else the message to show.
const char* PutClipboardText(HWND owner, const std::string& text);
// The clipboard's text; false with the message when it cannot be opened.
bool GetClipboardText(HWND owner, std::string* text, const char** message);

}  // namespace deepskiff
