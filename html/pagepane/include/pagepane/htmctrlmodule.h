// What exists once per loaded control module: the table of live controls, the machine-wide
// id generators and browser-window counter, and the shared list of browser windows by which
// the windows one browser opened (here or in viewer programs it started) find each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagepane/api.h"
#include "win32/owned.h"
#include "win32/windows.h"

class CRURUrizareCtrl;
class CHtmFrameWnd;
class CHtmScriptHost;
class CGenSharedArray;

constexpr int kHtmMaxControls = 128;
PAGEPANE_API extern const char* const kHtmWindowClassName;

// The control table: a full table leaves the control unregistered (it works, but the property
// pages do not reach it).
PAGEPANE_API bool HtmRegisterControl(CRURUrizareCtrl* control);
PAGEPANE_API void HtmUnregisterControl(CRURUrizareCtrl* control);
// The occupied slot with the highest index.
PAGEPANE_API CRURUrizareCtrl* HtmGetLastControl();
PAGEPANE_API CRURUrizareCtrl* HtmGetControlAt(int slot);
PAGEPANE_API int HtmControlCount();

// Machine-wide ids: frames (1..0x7FFFFFF0) and cross-process commands (1..0x7FFFFFFF).
PAGEPANE_API LONG HtmMakeFrameId();
PAGEPANE_API LONG HtmMakeCommandId();
// The browser-window counter: bits 0 to 23 count viewer windows, bit 24 is kept apart.
PAGEPANE_API DWORD HtmBrowserWindowCount();
PAGEPANE_API void HtmAddBrowserWindow(int delta);

// The shared palette: decided once from the screen's depth (none from 15 bits per pixel on, a
// 256-entry one of pagekit's colours below), null when the display needs none.
PAGEPANE_API HPALETTE HtmGetSharedPalette();
// Selects and realises it (background or foreground); the palette-changed flag, 0 without one.
PAGEPANE_API UINT HtmRealizeSharedPalette(HDC dc, BOOL background);
PAGEPANE_API void HtmResetPaletteFlag();
// The colour mode decided: 0 no palette, 8 or 256 entries; decides it on first use.
PAGEPANE_API int HtmPaletteMode();
// Deletes the palette and decides it again (the display's colours changed).
PAGEPANE_API void HtmRedecideSharedPalette();

// One entry of the shared window array: six 32-bit fields, 24 bytes.
struct HtmWindowEntry {
  uint32_t window;
  uint32_t reserved;
  int32_t frameId;
  int32_t parentId;
  int32_t windowId;
  int32_t openerId;
};
static_assert(sizeof(HtmWindowEntry) == 24);

// Eight hexadecimal digits (either case); 0 when any of them is not one.
PAGEPANE_API uint32_t HtmParseHex8(const char* text);
// A window handle as the 32-bit field the shared array keeps.
PAGEPANE_API uint32_t HtmWindowWord(HWND hwnd);

class PAGEPANE_API CHtmWindowList {
 public:
  CHtmWindowList();
  ~CHtmWindowList();
  CHtmWindowList(const CHtmWindowList&) = delete;
  CHtmWindowList& operator=(const CHtmWindowList&) = delete;

  // Attaches to the opener's chain the text names, else starts a new one. 1 when already set up.
  int Init(const char* argument, CHtmFrameWnd* root, CHtmScriptHost* host);
  // "%08X:%08X:%s": list id, opener id, name from offset 18. False for an empty text or a 0.
  static bool ParseOpenerArgument(const char* text, uint32_t* listId, uint32_t* openerId, std::string* name);
  int Create(CHtmFrameWnd* root, CHtmScriptHost* host);
  int Attach(uint32_t listId, uint32_t openerId, CHtmFrameWnd* root, CHtmScriptHost* host);
  // The caller holds the array's lock.
  int AddEntry(const HtmWindowEntry& entry);
  bool FindById(int32_t frameId, int* index, HtmWindowEntry* copy);
  void RemoveFrame(int32_t frameId);
  // "%s%08x" of the base and the list id; false without a list id.
  bool FormatName(std::string* out, const char* base = "_PLHTMWinArray") const;
  // Every entry, read under the lock (tests and the viewer cooperation read them).
  int ReadEntries(HtmWindowEntry* out, int max);

  uint32_t m_listId = 0;
  uint32_t m_window = 0;
  int32_t m_windowId = 0;
  int32_t m_openerId = 0;
  CHtmFrameWnd* m_pRoot = nullptr;
  std::unique_ptr<CGenSharedArray> m_pArray;
  pel::win32::UniqueHandle m_guard;

 private:
  bool OpenArray();
  void SetEvent(const char* base);

 public:
  // ---- browser windows in viewer programs (viewers.cpp, pagepane/htmviewers.h)
  // A new viewer window for a page's script: its window id, 0 when refused or not started.
  LONG StartViewer(LONG openerId, const std::string& url, const std::string& target, LONG height, LONG width,
                   DWORD flags);
  // The root frame window, in another viewer window, whose frame has the target name; null.
  HWND FindViewerByName(const char* name);
  // One command exchange (0x4CA) with a frame window: 1 when the reply arrived.
  int SendCommand(HWND frame, DWORD code, const char* argument, std::string* reply);
  int SendCommandById(int32_t frameId, DWORD code, const char* argument, std::string* reply);
  // Asks the browser window of the frame to close: 1 when it confirmed.
  int CloseViewer(int32_t frameId);
  void CloseChildViewers();
  void CloseOwnViewer();
};
