// Browser windows across viewer programs: the viewer's command line, the receiver's half of a
// command exchange, the ban on new script windows, and the viewer window a control lives in.
// The window list's own operations are members of CHtmWindowList (htmctrlmodule.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagepane/api.h"
#include "win32/windows.h"

class CHtmWindowList;

// The largest text a command exchange carries either way.
constexpr unsigned long kHtmCommandTextMax = 0x10000;
// Live script windows at which no further one starts.
constexpr DWORD kHtmMaxScriptWindows = 10;

// The viewer program's argument words for a script window, in order: "/plpl/%08X:%08X:%s" (list
// id, opener id, target name), "/s", the options, and the URL or "-n". False, with no words,
// for a target name holding a blank, a control character or ":", and for a URL that is not
// absolute or that begins with "-".
PAGEPANE_API bool HtmBuildViewerCommandLine(uint32_t listId, int32_t openerId, const std::string& url,
                                            const std::string& target, LONG height, LONG width, DWORD flags,
                                            std::vector<std::string>* words);
// The viewer program beside this module (the install folder): never searched for elsewhere.
PAGEPANE_API std::string HtmViewerProgram();

// The receiver's half: the argument text (at most kHtmCommandTextMax bytes) is read into
// *argument, the shared text becomes the reply (empty when null), and the sender's event is
// set. False when the exchange's objects are missing.
PAGEPANE_API bool HtmReceiveCommand(LONG commandId, std::string* argument, const std::string* reply);

// Toggles the ban bit (bit 24) of the browser-window counter; nothing when it cannot be read.
PAGEPANE_API void HtmToggleNewWindowBan();
PAGEPANE_API bool HtmNewWindowsBanned();

// The first "Lookwell32Class" window among the window's parents (from the list's own window
// when none is given); null when none.
PAGEPANE_API HWND HtmFindViewerWindow(CHtmWindowList* list, HWND window);
