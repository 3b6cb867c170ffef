// Working beside browsers: received pages opened in the viewer program, the viewer and the
// visit-list program started, and the URLs of open browser windows taken into the site tree.
// Programs come from the collector's own folder first, then from the search path (never the
// working folder), and get their arguments as separate words, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace deepskiff {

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
// A received page in the viewer: the viewer program started with the page. False (nothing
// started) for a URL the viewer may not be handed, and with the message when it cannot start.
bool OpenInViewer(HWND owner, const std::string& url);

// The browsers' window lists: "NETSCAPE" and "IEXPLORE" have no server here; the viewer's own
// channel answers once the viewer program exists. At most kMaxBrowserWindows ids.
constexpr size_t kMaxBrowserWindows = 100;
size_t ListBrowserWindows(const std::string& service, std::vector<int32_t>* ids);
// The first double-quoted part of an answer (at most 4 KB are looked at); empty without one.
std::string UrlOfWindowInfo(const std::string& answer);

}  // namespace deepskiff
