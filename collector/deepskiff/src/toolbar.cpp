#include "toolbar.h"

#include <cstring>
#include <string>
#include <vector>

#include "icons.h"
#include "menus.h"
#include "panes.h"
#include "win32/version.h"
#include "win32/windows.h"

namespace deepskiff {

const int kToolbarOrder[kToolbarSlots] = {
    kCmdStart,         kCmdTimer,        kCmdStop,         kCmdOptions,        0,
    kCmdOpenList,      kCmdSaveList,     kCmdSaveSelected, 0,                  kCmdNewFolder,
    kCmdAdd,           kCmdDelete,       kCmdReceivedToSend, kCmdBrowserUrls, kCmdDeleteAll,
    0,                 kCmdDialConnect,  kCmdDialDisconnect, 0,                kCmdTreeView,
    kCmdStartViewer,   kCmdStartVisitList, kCmdHelpContents};

namespace {

constexpr int kStandardToolBarId = 0xE800;

int ReadVersion() {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA("COMCTL32.DLL", &handle);
  if (!size) return 0;
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA("COMCTL32.DLL", 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) || length < sizeof *fixed)
    return 0;
  return static_cast<int>(HIWORD(fixed->dwProductVersionMS)) * 100 + static_cast<int>(LOWORD(fixed->dwProductVersionMS));
}

}  // namespace

HWND CreateCollectorToolbar(HWND frame, bool large) {
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "Deepskiffﾂｰﾙﾎﾞｯｸｽ", WS_CHILD | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                             0, 0, 0, 0, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStandardToolBarId)),
                             nullptr, nullptr);
  if (!bar) return nullptr;
  const int side = large ? 21 : 13;
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(side, side));
  SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(side + 7, side + 6));
  // The bar keeps the list: it destroys it only when it made it itself.
  SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(MakeToolbarImages(side)));
  TBBUTTON buttons[kToolbarSlots] = {};
  int image = 0;
  for (int i = 0; i < kToolbarSlots; ++i) {
    buttons[i].idCommand = kToolbarOrder[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    if (!kToolbarOrder[i]) buttons[i].fsStyle = TBSTYLE_SEP;
    else {
      buttons[i].iBitmap = image++;
      buttons[i].fsStyle = kToolbarOrder[i] == kCmdTreeView ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
    }
  }
  SendMessageA(bar, TB_ADDBUTTONSA, kToolbarSlots, reinterpret_cast<LPARAM>(buttons));
  SendMessageA(bar, TB_AUTOSIZE, 0, 0);
  return bar;
}

int ToolbarHeight(HWND bar) {
  if (!bar || !(GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT r;
  GetWindowRect(bar, &r);
  return r.bottom - r.top;
}

void UpdateToolbar(HWND bar, const std::function<bool(int)>& enabled, bool treeMode) {
  for (int id : kToolbarOrder) {
    if (!id) continue;
    const bool on = enabled(id);
    if ((SendMessageA(bar, TB_ISBUTTONENABLED, id, 0) != 0) != on) SendMessageA(bar, TB_ENABLEBUTTON, id, on);
  }
  if ((SendMessageA(bar, TB_ISBUTTONCHECKED, kCmdTreeView, 0) != 0) != treeMode)
    SendMessageA(bar, TB_CHECKBUTTON, kCmdTreeView, treeMode);
}

bool AnswerToolTip(LPARAM notify) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(notify);
  if (!info || info->hdr.code != TTN_GETDISPINFOA) return false;
  const std::string tip = CommandToolTip(static_cast<int>(info->hdr.idFrom));
  const size_t n = tip.size() < sizeof info->szText - 1 ? tip.size() : sizeof info->szText - 1;
  std::memcpy(info->szText, tip.data(), n);
  info->szText[n] = 0;
  info->lpszText = info->szText;
  return true;
}

int CommonControlsVersion() {
  static const int version = ReadVersion();
  return version;
}

int SeparatorLayoutWidth(int width, int version) { return version < 471 ? width * 2 / 3 : width; }

}  // namespace deepskiff
