// Working beside browsers: received pages opened in the viewer program, the viewer and the
// visit-list program started, and the URLs of open browser windows taken into the site tree.
// Programs come from the collector's own folder first, then from the search path (never the
// working folder), and get their arguments as separate words, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/windows.h"

struct tagNMHDR;

namespace deepskiff {

class CCollectorPanes;

extern const char kViewerProgram[];     // "lookwell"
extern const char kVisitListProgram[];  // "trailmark"

// A URL the viewer may be handed: http, ftp, gopher or file, without CR, LF or NUL.
bool IsViewerUrl(const std::string& url);
// The viewer's words after its name for one page: "-a" and the URL.
std::vector<std::string> ViewerArguments(const std::string& url);
// The program's path: beside the collector's program file, else along PATH; empty when none.
std::string FindOutsideProgram(const std::string& name);
// Started with these argument words; the handles are closed at once.
bool StartOutsideProgram(const std::string& name, const std::vector<std::string>& arguments);

// Commands: the viewer alone, the visit-list program ("... を起動できませんでした。" on failure).
bool StartViewer(HWND owner);
bool StartVisitList(HWND owner);
// A received page in the viewer: a running viewer (a "Lookwell32Class" window) comes forward
// and is asked over its channel, else the viewer program is started with the page. False
// (nothing started) for a URL the viewer may not be handed, and with the message when it
// cannot start.
bool OpenInViewer(HWND owner, const std::string& url);
// The channel's part: WWW_OpenURL, then WWW_Activate when a window took the page. True when
// the viewer answered with a window id of 0 or more.
bool AskViewerToOpen(const std::string& url);

// The browsers' window lists over the channel: "NETSCAPE" and "IEXPLORE" have no server here.
// At most kMaxBrowserWindows ids, ending before the first 0.
constexpr size_t kMaxBrowserWindows = 100;
size_t ListBrowserWindows(const std::string& service, std::vector<int32_t>* ids);
// WWW_GetWindowinfo's answer for the window (at most 4 KB of it); empty when none came.
std::string GetBrowserWindowInfo(const std::string& service, int32_t id);
// The first double-quoted part of an answer (at most 4 KB are looked at); empty without one.
std::string UrlOfWindowInfo(const std::string& answer);
// Command 33054: the URLs the browsers' windows show, into the site tree (each once in its
// folder). The number added.
int TakeBrowserUrls(HWND siteTree);

// The received pane's open gestures: a double click or Enter in the list opens the URL of its
// first selected row, a double click in the tree the selected item's URL. True when the
// notification was one of them.
bool OpenFromReceivedPane(HWND owner, CCollectorPanes& panes, const tagNMHDR& note);

}  // namespace deepskiff
