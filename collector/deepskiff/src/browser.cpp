#include "browser.h"

#include <cstdlib>

#include "dde/ddeml.h"
#include "panes.h"
#include "prompts.h"
#include "sitetree.h"
#include "urltools.h"
#include "user/dialogs.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/system.h"
#include "user/commctrl.h"
#include "user/user.h"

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
  pel::win32::ProcessHandles started(pi);  // the program is not waited for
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

namespace {

constexpr size_t kMaxInfo = 4096;
constexpr DWORD kOpenTimeoutMs = 3000, kListTimeoutMs = 10000;

// The collector's client instance of the channel, made at first use.
DWORD Channel() {
  static DWORD instance = [] {
    DWORD id = 0;
    return DdeInitializeA(&id, nullptr, APPCMD_CLIENTONLY, 0) == DMLERR_NO_ERROR ? id : 0;
  }();
  return instance;
}

// One synchronous text request; false when the service, the topic or the answer is missing.
bool Request(const std::string& service, const char* topic, const std::string& item, DWORD timeoutMs,
             std::string* answer) {
  const DWORD dde = Channel();
  if (!dde) return false;
  HSZ s = DdeCreateStringHandleA(dde, service.c_str(), CP_WINANSI);
  HSZ t = DdeCreateStringHandleA(dde, topic, CP_WINANSI);
  HSZ i = DdeCreateStringHandleA(dde, item.c_str(), CP_WINANSI);
  bool ok = false;
  if (s && t && i) {
    if (HCONV conv = DdeConnect(dde, s, t, nullptr)) {
      if (HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, i, CF_TEXT, XTYP_REQUEST, timeoutMs, nullptr)) {
        answer->resize(DdeGetData(data, nullptr, 0, 0));
        answer->resize(DdeGetData(data, reinterpret_cast<LPBYTE>(answer->data()), static_cast<DWORD>(answer->size()), 0));
        DdeFreeDataHandle(data);
        ok = true;
      }
      DdeDisconnect(conv);
    }
  }
  for (HSZ h : {s, t, i})
    if (h) DdeFreeStringHandle(dde, h);
  return ok;
}

int32_t FirstWord(const std::string& bytes, size_t at = 0) {
  if (bytes.size() < at + 4) return -1;
  uint32_t v = 0;
  for (size_t k = 4; k-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<int32_t>(v);
}

}  // namespace

bool AskViewerToOpen(const std::string& url) {
  // The item quotes the URL without escapes: a quote inside would end it early.
  if (!IsViewerUrl(url) || url.find('"') != std::string::npos || url.size() + 16 > kDdeMaxItem) return false;
  std::string answer;
  std::string item = "\"";
  item.append(url).append("\",,-1,0,,,,");
  if (!Request("Lookwell", "WWW_OpenURL", item, kOpenTimeoutMs, &answer)) return false;
  if (FirstWord(answer) < 0) return false;
  Request("Lookwell", "WWW_Activate", "-1,0", kOpenTimeoutMs, &answer);
  return true;
}

bool OpenInViewer(HWND owner, const std::string& url) {
  if (!IsViewerUrl(url)) return false;
  if (HWND viewer = FindWindowA("Lookwell32Class", nullptr)) {
    SetForegroundWindow(viewer);
    AskViewerToOpen(url);
    return true;
  }
  if (StartOutsideProgram(kViewerProgram, ViewerArguments(url))) return true;
  Prompt(owner, "Lookwell を起動できませんでした。", MB_OK | MB_ICONWARNING);
  return false;
}

size_t ListBrowserWindows(const std::string& service, std::vector<int32_t>* ids) {
  ids->clear();
  std::string answer;
  if (!Request(service, "WWW_ListWindows", "-1", kListTimeoutMs, &answer)) return 0;
  for (size_t at = 0; at + 4 <= answer.size() && ids->size() < kMaxBrowserWindows; at += 4) {
    const int32_t id = FirstWord(answer, at);
    if (id == 0) break;
    ids->push_back(id);
  }
  return ids->size();
}

std::string GetBrowserWindowInfo(const std::string& service, int32_t id) {
  std::string answer;
  if (!Request(service, "WWW_GetWindowinfo", std::to_string(id), kListTimeoutMs, &answer)) return {};
  if (answer.size() > kMaxInfo) answer.resize(kMaxInfo);
  // A text answer may carry its terminator.
  const size_t nul = answer.find('\0');
  if (nul != std::string::npos) answer.resize(nul);
  return answer;
}

int TakeBrowserUrls(HWND siteTree) {
  int added = 0;
  for (const char* service : {"Lookwell", "NETSCAPE", "IEXPLORE"}) {
    std::vector<int32_t> ids;
    ListBrowserWindows(service, &ids);
    for (int32_t id : ids) {
      const std::string url = UrlOfWindowInfo(GetBrowserWindowInfo(service, id));
      if (!url.empty() && AddUrlToSiteTree(siteTree, url)) ++added;
    }
  }
  return added;
}

bool OpenFromReceivedPane(HWND owner, CCollectorPanes& panes, const tagNMHDR& note) {
  if (note.idFrom == static_cast<UINT_PTR>(kReceivedListId) && (note.code == NM_DBLCLK || note.code == NM_RETURN)) {
    const std::vector<std::string> urls = panes.Received().SelectedUrls();
    if (!urls.empty()) OpenInViewer(owner, urls.front());
    return true;
  }
  if (note.idFrom == static_cast<UINT_PTR>(kReceivedTreeId) && note.code == NM_DBLCLK) {
    if (HTREEITEM item = TreeNext(panes.ReceivedTreeWindow(), TVGN_CARET, nullptr))
      OpenInViewer(owner, TreeItemText(panes.ReceivedTreeWindow(), item));
    return true;
  }
  return false;
}

std::string UrlOfWindowInfo(const std::string& answer) {
  const std::string head = answer.substr(0, 4096);
  const size_t open = head.find('"');
  if (open == std::string::npos) return {};
  const size_t close = head.find('"', open + 1);
  return close == std::string::npos ? std::string() : head.substr(open + 1, close - open - 1);
}

}  // namespace deepskiff
