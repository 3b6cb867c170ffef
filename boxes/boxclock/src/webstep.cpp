// The web-collection step: the box's web sources become the collector's job file, the
// collector runs on it, and its save folder (and any browser cache folder) joins the source list.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browsenotes/brw.h"
#include "daemon.h"
#include "urlcheck/urlcheck.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace boxclock {
namespace {

constexpr char kBrowserKey[] = "SOFTWARE\\Pellucrane\\Common\\HFPlugin\\Browser";
constexpr char kSetupKey[] = "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder";
constexpr char kCollectorKey[] = "SOFTWARE\\Pellucrane\\Deepskiff";
constexpr int kMaxWalkDepth = 64;

void Warn(const std::string& text) {
  HANDLE log = RegisterEventSourceA(nullptr, "boxclock");
  if (!log) return;
  LPCSTR strings[] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

struct Site {
  std::string url;
  DWORD level = 1, searchAll = 0, image = 0, background = 0, frame = 0, meta = 0;
};

// The site set: a search tree in which a greater URL goes left; blocks are written in
// post-order. Built and walked without recursion, so a long history cannot exhaust the stack.
class SiteSet {
 public:
  void Add(Site site) {
    if (site.level > 100) site.level = 1;
    std::unique_ptr<Node>* at = &root_;
    while (*at) {
      Node& n = **at;
      int c = site.url.compare(n.site.url);
      if (c == 0) {
        n.site.level = std::max(n.site.level, site.level);
        for (auto [mine, theirs] : {std::pair{&n.site.searchAll, site.searchAll}, {&n.site.image, site.image},
                                    {&n.site.background, site.background}, {&n.site.frame, site.frame},
                                    {&n.site.meta, site.meta}})
          if (*mine == 0) *mine = theirs;
        return;
      }
      at = c > 0 ? &n.left : &n.right;
    }
    *at = std::make_unique<Node>();
    (*at)->site = std::move(site);
  }
  bool Empty() const { return !root_; }
  std::vector<const Site*> PostOrder() const {
    std::vector<const Site*> out;
    std::vector<std::pair<const Node*, bool>> stack;
    if (root_) stack.push_back({root_.get(), false});
    while (!stack.empty()) {
      auto [node, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        out.push_back(&node->site);
        continue;
      }
      stack.push_back({node, true});
      if (node->right) stack.push_back({node->right.get(), false});
      if (node->left) stack.push_back({node->left.get(), false});
    }
    return out;
  }
  ~SiteSet() {
    // Unlinked one node at a time, for the same reason.
    std::vector<std::unique_ptr<Node>> pending;
    if (root_) pending.push_back(std::move(root_));
    while (!pending.empty()) {
      std::unique_ptr<Node> n = std::move(pending.back());
      pending.pop_back();
      if (n->left) pending.push_back(std::move(n->left));
      if (n->right) pending.push_back(std::move(n->right));
    }
  }

 private:
  struct Node {
    Site site;
    std::unique_ptr<Node> left, right;
  };
  std::unique_ptr<Node> root_;
};

// Adds a URL that the collector may be given; any other is left out and logged.
void AddSite(SiteSet& set, Site site, const std::string& source) {
  if (!urlcheck::IsJobFileUrl(site.url)) {
    std::string shown = site.url;
    for (char& c : shown)
      if (c == '\r' || c == '\n') c = ' ';
    Warn("web source " + source + ": the collector is not given \"" + shown + "\"");
    return;
  }
  set.Add(std::move(site));
}

std::string ReadString(HKEY key, const char* name, DWORD max) {
  std::string buf(max + 1, '\0');
  DWORD size = max, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return "";
  return buf.substr(0, std::min<size_t>(buf.find('\0'), size));
}

DWORD ReadDword(HKEY key, const char* name, bool* found = nullptr) {
  DWORD value = 0, size = sizeof value, type = 0;
  bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD;
  if (found) *found = ok;
  return ok ? value : 0;
}

// A browser-information reader loaded for one web source.
class Reader {
 public:
  ~Reader() {
    if (!lib_) return;
    if (root_)
      if (auto close = Get<BRW_CloseRootFolder_t>("BRW_CloseRootFolder")) close(root_);
    if (auto terminate = Get<BRW_Terminate_t>("BRW_Terminate")) terminate();
  }  // the library goes after its own clean-up

  // The reader named by the reference's text before its first ":".
  bool Load(const std::string& reference) {
    size_t colon = reference.find(':');
    if (colon == std::string::npos) return false;
    const std::string wanted = reference.substr(0, colon);
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    std::string subkey;
    for (DWORD i = 0; subkey.empty(); ++i) {
      char name[261] = {};
      BYTE data[11] = {};
      DWORD nameSize = 260, dataSize = 10, type = 0;
      LONG r = RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize);
      if (r == ERROR_MORE_DATA) continue;
      if (r != ERROR_SUCCESS) break;
      if (type == REG_SZ && wanted == name) subkey = reinterpret_cast<char*>(data);
    }
    std::string path;
    UniqueKey reader;
    if (!subkey.empty() && RegOpenKeyExA(key.get(), subkey.c_str(), 0, KEY_READ, reader.put()) == ERROR_SUCCESS) {
      path = ReadString(reader.get(), "Path", 1024);
      link_ = ReadDword(reader.get(), "Link") == 1;
    }
    if (path.empty()) return false;
    lib_.reset(LoadLibraryA(path.c_str()));
    auto initialize = Get<BRW_Initialize_t>("BRW_Initialize");
    auto open = Get<BRW_OpenRootFolder_t>("BRW_OpenRootFolder");
    if (!initialize || !open) return false;
    initialize();
    root_ = open(0);
    return root_ != nullptr;
  }

  // The account the reference names, or the root of a reader without accounts.
  BRWHANDLE Account(const std::string& reference) {
    auto count = Get<BRW_GetAccountCount_t>("BRW_GetAccountCount");
    auto fromName = Get<BRW_GetAccountFromName_t>("BRW_GetAccountFromName");
    if (!count || !fromName) return nullptr;
    if (count(root_) < 1) return root_;
    size_t colon = reference.find(':');
    std::string name = colon + 4 <= reference.size() ? reference.substr(colon + 4) : "";
    name = name.substr(0, name.find('\n'));
    return fromName(root_, name.c_str());
  }

  template <typename F>
  F Get(const char* name) {
    return lib_ ? reinterpret_cast<F>(GetProcAddress(lib_.get(), name)) : nullptr;
  }

  BRWHANDLE root() const { return root_; }
  bool link() const { return link_; }

 private:
  pel::win32::UniqueLibrary lib_;
  BRWHANDLE root_ = nullptr;
  bool link_ = false;
};

// Text that a BRW_ getter hands out: the length first, then a zeroed buffer one longer.
template <typename F, typename... A>
std::string Fetch(F f, A... args) {
  int n = f(args..., nullptr);
  if (n <= 0) return "";
  std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
  f(args..., buf.data());
  return std::string(buf.data(), strnlen(buf.data(), static_cast<size_t>(n)));
}

bool Walk(Reader& r, BRWHANDLE folder, bool subfolders, const Site& flags, SiteSet& set, const std::string& source,
          int depth) {
  auto count = r.Get<BRW_GetChildFolderCount_t>("BRW_GetChildFolderCount");
  auto child = r.Get<BRW_GetChildFolder_t>("BRW_GetChildFolder");
  auto type = r.Get<BRW_GetItemNumber_t>("BRW_GetFolderType");
  auto url = r.Get<BRW_GetItemText_t>("BRW_GetURL");
  if (!count || !child || !type || !url || !r.Get<BRW_GetItemText_t>("BRW_GetFullPath") || depth > kMaxWalkDepth)
    return false;
  int n = count(folder);
  for (int i = 0; i < n; ++i) {
    BRWHANDLE item = child(folder, i);
    if (!item) return false;
    if (item == reinterpret_cast<BRWHANDLE>(-1)) return true;
    int t = type(item);
    if (t == kBrwBookmark) {
      Site site = flags;
      site.url = Fetch(url, item);
      if (!site.url.empty()) AddSite(set, std::move(site), source);
    } else if (t == kBrwBookmarkFolder && subfolders) {
      if (!Walk(r, item, subfolders, flags, set, source, depth + 1)) return false;
    }
  }
  return true;
}

// One web source; true when it adds to the job (types 1 to 3).
bool Gather(HKEY web, const std::string& name, SiteSet& set, std::string* list) {
  DWORD type = PlLWSL_ReadDBWebSrcType(web);
  Site flags;
  flags.level = PlLWSL_ReadDBWebSrcLevel(web);
  flags.searchAll = PlLWSL_ReadDBWebSrcSearchAll(web);
  flags.image = PlLWSL_ReadDBWebSrcImage(web);
  flags.background = PlLWSL_ReadDBWebSrcBackGround(web);
  flags.frame = PlLWSL_ReadDBWebSrcFrame(web);
  flags.meta = PlLWSL_ReadDBWebSrcMeta(web);
  DWORD length = PlLWSL_ReadDBWebSrcURLLength(web);
  std::string reference(length + 1, '\0');
  if (length == 0 || PlLWSL_ReadDBWebSrcURL(web, reference.data(), length + 1) != ERROR_SUCCESS) return false;
  reference.resize(strnlen(reference.c_str(), length + 1));
  if (type == 1) {
    flags.url = reference;
    AddSite(set, flags, name);
    return true;
  }
  if (type < 2 || type > 4) return false;
  Reader r;
  if (!r.Load(reference)) {
    Warn("web source " + name + ": no browser reader for it");
    return false;
  }
  if (type == 2) {
    auto fromUrl = r.Get<BRW_FindFolder_t>("BRW_GetChildFolderFromURL");
    auto child = r.Get<BRW_GetChildFolder_t>("BRW_GetChildFolder");
    if (!fromUrl || !child) return false;
    BRWHANDLE folder = nullptr;
    if (r.link()) {
      folder = fromUrl(r.root(), reference.c_str());
    } else if (BRWHANDLE account = r.Account(reference)) {
      BRWHANDLE top = child(account, 0);
      folder = top ? fromUrl(top, reference.c_str()) : nullptr;
    }
    return folder && Walk(r, folder, PlLWSL_ReadDBWebSrcSubFolder(web) != 0, flags, set, name, 0);
  }
  BRWHANDLE account = r.Account(reference);
  if (!account) return false;
  if (type == 3) {
    auto historyFolder = r.Get<BRW_GetFolder_t>("BRW_GetHistoryFolder");
    auto historyCount = r.Get<BRW_GetCount_t>("BRW_GetHistoryCount");
    auto historyUrl = r.Get<BRW_GetEntryText_t>("BRW_GetHistoryURL");
    if (!historyFolder || !historyCount || !historyUrl) return false;
    BRWHANDLE history = historyFolder(account);
    int n = historyCount(history);
    for (int i = 0; i < n; ++i) {
      Site site;
      site.url = Fetch(historyUrl, history, i);
      if (site.url.empty()) continue;
      site.level = 1;
      site.image = site.background = site.frame = site.meta = 1;
      AddSite(set, std::move(site), name);
    }
    return true;
  }
  auto cacheFolder = r.Get<BRW_GetFolder_t>("BRW_GetCacheFolder");
  auto fullPath = r.Get<BRW_GetItemText_t>("BRW_GetFullPath");
  if (!cacheFolder || !fullPath) return false;
  BRWHANDLE cache = cacheFolder(account);
  std::string path = cache ? Fetch(fullPath, cache) : "";
  if (!path.empty() && path.find_first_of("\t\r\n") == std::string::npos) *list += FolderSourceLine(path);
  return false;
}

bool HoldsBreak(const std::string& s) { return s.find_first_of("\r\n\"") != std::string::npos; }

// The temporary folder of the job; our private folder below it when others may write into it.
std::string JobFolder() {
  std::string w = TemporaryFolder();
  if (w.empty() || HoldsBreak(w)) return "";
  if (!pel::win32::fs::IsPrivateFolder(w)) w = PrivateTemp();
  return HoldsBreak(w) ? "" : w;
}

bool WriteAll(HANDLE h, const std::string& text) {
  DWORD written = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// Whether `path` lies below `folder` (both full paths in the system's form).
bool FolderHolds(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const char next = path[folder.size()], last = folder.back();
  return next == '\\' || next == '/' || last == '\\' || last == '/';
}

// The save folder, emptied; "" when the disk is full.
std::string PrepareSaveFolder(DWORD box, const std::string& w, const std::string& job, bool* full) {
  *full = false;
  char folder[MAX_PATH] = {};
  PlLWSL_DBGetWebSrcPathName(box, folder);
  std::string s = folder;
  if (s.empty() || HoldsBreak(s)) return w;
  namespace fs = pel::win32::fs;
  auto saveFull = fs::FullPath(s), jobFull = fs::FullPath(job);
  if (!saveFull) return w;
  // Never the folder the job file is in, or one above it.
  bool holdsJob = jobFull && FolderHolds(*saveFull, *jobFull);
  if (!holdsJob && fs::KindOf(s) == fs::Kind::Folder) RemoveTree(s, s + "/..");
  if (CreateDirectoryA(s.c_str(), nullptr)) return s;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return s;
  if (error == ERROR_HANDLE_DISK_FULL || error == ERROR_DISK_FULL) {
    *full = true;
    return "";
  }
  return w;
}

// Waits with the scheduler's timers and sent commands alive until the collector ends (or,
// with no process, until its window is gone).
void WaitForCollector(HANDLE process) {
  Daemon& d = State();
  d.collector = process;
  d.collectorDone = false;
  if (!SetTimer(d.hwnd, kCollectorTimer, 700, nullptr)) return;
  MSG msg;
  while (!d.collectorDone) {
    BOOL r = GetMessageA(&msg, d.hwnd, WM_TIMER, WM_TIMER);
    if (r == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (r < 0) break;
    DispatchMessageA(&msg);
  }
  KillTimer(d.hwnd, kCollectorTimer);
  d.collector = nullptr;
}

void RunJob(DWORD box, HKEY web, std::string* list) {
  const std::string w = JobFolder();
  if (w.empty()) return;
  const std::string job = w + "\\HFWEB.TXT", flag = w + "\\HFWEB.FLG", logFile = w + "\\HFWEB.LOG";
  DeleteFileA(job.c_str());
  UniqueHandle h(CreateFileA(job.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return;
  pel::win32::fs::SetPermissions(job, 0600);
  bool full = false;
  std::string s = PrepareSaveFolder(box, w, job, &full);
  if (full) {
    h.reset();
    DeleteFileA(job.c_str());
    return;
  }
  WriteAll(h.get(), "FlagFile: " + flag + "\r\n") && WriteAll(h.get(), "LogFile: " + logFile + "\r\n") &&
      WriteAll(h.get(), "SaveDir: " + s + "\r\n");

  SiteSet sites;
  bool hasSites = false;
  DWORD index = 0;
  char name[12] = {};
  while (PlLWSL_DBGetNextWebSrc(web, &index, name) == 0) {
    UniqueKey source(PlLWSL_DBOpenSubKeyWebSrc(box, name, KEY_READ));
    if (!source) {
      // One unreadable source costs only its own sites.
      Warn(std::string("web source ") + name + " of box " + std::to_string(box) + " cannot be opened");
      continue;
    }
    DWORD type = PlLWSL_ReadDBWebSrcType(source.get());
    if (Gather(source.get(), name, sites, list) && type >= 1 && type <= 3) hasSites = true;
  }
  hasSites = hasSites && !sites.Empty();  // every URL refused: nothing to collect
  if (hasSites) {
    for (const Site* site : sites.PostOrder()) {
      auto flagText = [](DWORD v) { return v ? "TRUE" : "FALSE"; };
      std::string block = "URL: " + site->url + "\r\nLevel: " + std::to_string(site->level) + "\r\n" +
                          "SearchAll: " + flagText(site->searchAll) + "\r\nImage: " + flagText(site->image) +
                          "\r\nBackGround: " + flagText(site->background) + "\r\nFrame: " + flagText(site->frame) +
                          "\r\nMeta: " + flagText(site->meta) + "\r\n";
      if (!WriteAll(h.get(), block)) break;
    }
  }
  h.reset();
  if (!hasSites) {
    DeleteFileA(job.c_str());
    return;
  }

  UniqueKey setup;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupKey, 0, KEY_READ, setup.put()) != ERROR_SUCCESS) {
    DeleteFileA(job.c_str());
    return;
  }
  std::string internet = ReadString(setup.get(), "Internet", 522), work = ReadString(setup.get(), "Pllib32User", 261);

  UniqueKey collectorKey;
  bool changed = false;
  DWORD remembered = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kCollectorKey, 0, KEY_READ | KEY_WRITE, collectorKey.put()) == ERROR_SUCCESS) {
    remembered = ReadDword(collectorKey.get(), "UnderLink");
    DWORD one = 1;
    changed = RegSetValueExA(collectorKey.get(), "UnderLink", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4) ==
              ERROR_SUCCESS;
  }

  std::string exe = internet + "\\deepskiff.EXE";
  std::string line = exe + " /AJAM/\"" + job + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  bool started = !internet.empty() && !HoldsBreak(internet) &&
                 CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE,
                                CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr,
                                work.empty() ? nullptr : work.c_str(), &si, &pi);
  if (started) {
    UniqueHandle thread(pi.hThread), process(pi.hProcess);
    WaitForCollector(process.get());
  } else {
    Warn("the web collector " + exe + " cannot be started");
  }
  if (changed) {
    DWORD back = remembered ? 1 : 0;
    RegSetValueExA(collectorKey.get(), "UnderLink", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&back), 4);
  }
  DeleteFileA(job.c_str());
  DeleteFileA(flag.c_str());
  DeleteFileA(logFile.c_str());
  if (started) *list += FolderSourceLine(s);
}

}  // namespace

void CollectorTick() {
  Daemon& d = State();
  if (d.collector) {
    DWORD code = 0;
    if (!GetExitCodeProcess(d.collector, &code) || code == STILL_ACTIVE) return;
  } else if (FindWindowA("Keelby32ClassName", "Deepskiff")) {
    return;
  }
  KillTimer(d.hwnd, kCollectorTimer);
  d.collectorDone = true;
}

void RunWebStep(DWORD box, std::string* list) {
  UniqueKey web(PlLWSL_DBOpenRegistryWebSrc(box, KEY_READ));
  if (!web) return;
  DWORD index = 0;
  char name[12] = {};
  if (PlLWSL_DBGetNextWebSrc(web.get(), &index, name) != 0) return;
  Daemon& d = State();
  d.webStep = true;
  if (FindWindowA("Keelby32ClassName", "Deepskiff")) WaitForCollector(nullptr);
  RunJob(box, web.get(), list);
  d.webStep = false;
}

}  // namespace boxclock
