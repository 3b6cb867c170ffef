// The collector's flat toolbar over the window layer's toolbar control: its buttons in their
// order, its size by "IconSize", its tool tips and its buttons' states; and what it takes from
// the common controls' version.
#pragma once

#include <functional>

#include "user/commctrl.h"

namespace deepskiff {

// Commands of the bar and the menu beside the panes' own.
enum FrameCommand {
  kCmdToolBar = 59392,
  kCmdStatusBar = 59393,
  kCmdDialConnect = 32972,
  kCmdDialDisconnect = 32974,
  kCmdHelpContents = 32841,
  kCmdHelpKeyword = 32983,
  kCmdHelpCommands = 33092,
  kCmdAbout = 57664,
  kCmdBrowserUrls = 33054,
  kCmdStartViewer = 32791,
  kCmdStartVisitList = 32792,
};

// The bar's 19 commands and 4 separators (0) in their order.
constexpr int kToolbarSlots = 23;
extern const int kToolbarOrder[kToolbarSlots];

// The bar as the frame's child (the standard toolbar's id), flat, with tool tips; large buttons
// take 21-pixel pictures, small ones 13. The frame answers the tips (TTN_GETDISPINFO).
HWND CreateCollectorToolbar(HWND frame, bool large);
// The bar's height as it stands.
int ToolbarHeight(HWND bar);
// Enables each button by `enabled`; the tree-view button is down in tree mode.
void UpdateToolbar(HWND bar, const std::function<bool(int)>& enabled, bool treeMode);
// Fills a tool-tip request with the command's tip; false when it is not one.
bool AnswerToolTip(LPARAM notify);

// The product version of "COMCTL32.DLL" as major × 100 + minor; 0 when unreadable.
int CommonControlsVersion();
// A separator's width in the bar's layout: two thirds of it below version 4.71.
int SeparatorLayoutWidth(int width, int version);
// Whether the bar takes the flat look's extras (the taller non-client area, repaints on moves).
inline bool FlatExtras(int version) { return version >= 470; }

}  // namespace deepskiff
