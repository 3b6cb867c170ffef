#include "browser.h"

#include <cstdlib>

#include "prompts.h"
#include "urltools.h"
#include "user/dialogs.h"
#include "win32/filesystem.h"
#include "win32/process.h"
#include "win32/system.h"

namespace deepskiff {

const char kViewerProgram[] = "lookwell";
const char kVisitListProgram[] = "trailmark";

bool IsViewerUrl(const std::string& url) {
  if (url.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  // The scheme without regard to letter case.
  std::string lowered = url;
  for (size_t i = 0; i < lowered.size() && lowered[i] != ':'; ++i)
    if (lowered[i] >= 'A' && lowered[i] <= 'Z') lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
  return IsFetchableUrl(lowered);
}

std::vector<std::string> ViewerArguments(const std::string& url) { return {"-a", url}; }

std::string FindOutsideProgram(const std::string& name) {
  char self[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string folder(self, n < sizeof self ? n : 0);
  const size_t cut = folder.find_last_of("\\/");
  if (cut != std::string::npos) {
    const std::string beside = folder.substr(0, cut + 1) + name;
    if (pel::win32::fs::IsFile(beside)) return beside;
  }
  // The search path alone: the working folder is not searched.
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  for (char& c : list)
    if (c == ':') c = ';';
  if (list.empty()) return {};
  char found[MAX_PATH * 2] = {};
  const DWORD got = SearchPathA(list.c_str(), name.c_str(), nullptr, sizeof found, found, nullptr);
  return got > 0 && got < sizeof found ? std::string(found) : std::string();
}

bool StartOutsideProgram(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = FindOutsideProgram(name);
  if (program.empty()) return false;
  std::string line = pel::win32::QuoteArgument(name);
  for (const std::string& a : arguments) line.append(" ").append(pel::win32::QuoteArgument(a));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool StartViewer(HWND owner) {
  if (StartOutsideProgram(kViewerProgram, {})) return true;
  Prompt(owner, "Lookwell を起動できませんでした。", MB_OK | MB_ICONWARNING);
  return false;
}

bool StartVisitList(HWND owner) {
  if (StartOutsideProgram(kVisitListProgram, {})) return true;
  Prompt(owner, "Trailmark を起動できませんでした。", MB_OK | MB_ICONWARNING);
  return false;
}

bool OpenInViewer(HWND owner, const std::string& url) {
  if (!IsViewerUrl(url)) return false;
  if (StartOutsideProgram(kViewerProgram, ViewerArguments(url))) return true;
  Prompt(owner, "Lookwell を起動できませんでした。", MB_OK | MB_ICONWARNING);
  return false;
}

size_t ListBrowserWindows(const std::string& service, std::vector<int32_t>* ids) {
  ids->clear();
  (void)service;  // no service answers yet: other browsers never, the viewer once it exists
  return 0;
}

std::string UrlOfWindowInfo(const std::string& answer) {
  const std::string head = answer.substr(0, 4096);
  const size_t open = head.find('"');
  if (open == std::string::npos) return {};
  const size_t close = head.find('"', open + 1);
  return close == std::string::npos ? std::string() : head.substr(open + 1, close - open - 1);
}

}  // namespace deepskiff
