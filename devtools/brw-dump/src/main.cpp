// brw-dump LIBRARY: loads a browser-information reader (by path or name, as the scheduler and
// the plug-in tree do), initialises it and prints its tree: one item a line, indented by depth,
// with its type, its name (a bookmark folder followed by its bookmark count in parentheses, as
// the plug-in tree shows it), its address and its path; the entries of cache and history
// folders follow their folder. Text is printed in the terminal's UTF-8; a line feed inside an
// address is shown as "\n". Exit 0, 1 for a usage error, 2 when the library or an entry is
// missing, 3 when the reader finds no supported browser.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browsenotes/brw.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

struct Reader {
  pel::win32::UniqueLibrary lib;
  BRW_Initialize_t initialize = nullptr;
  BRW_OpenRootFolder_t open = nullptr;
  BRW_CloseRootFolder_t close = nullptr;
  BRW_GetName_t browserName = nullptr;
  BRW_GetChildFolderCount_t count = nullptr;
  BRW_GetChildFolder_t child = nullptr;
  BRW_GetItemNumber_t type = nullptr, bookmarks = nullptr;
  BRW_GetItemText_t name = nullptr, url = nullptr, path = nullptr;
  BRW_GetCount_t cacheCount = nullptr, historyCount = nullptr;
  BRW_GetEntryText_t cacheUrl = nullptr, cacheFile = nullptr, historyUrl = nullptr, historyTitle = nullptr;
  BRW_GetEntryNumber_t cacheSize = nullptr, cacheTime = nullptr, historyTime = nullptr;
};

template <typename F>
bool Bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) std::fprintf(stderr, "brw-dump: the reader has no %s\n", name);
  return *out != nullptr;
}

std::string Shown(const std::string& cp932) {
  std::string out;
  for (char c : pel::cp932::ToUtf8Lossy(cp932)) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Text(BRW_GetItemText_t f, BRWHANDLE item, int extra = 0) {
  int n = f(item, nullptr);
  if (n < 0) return "";
  std::vector<char> buf(static_cast<size_t>(n) + 1 + static_cast<size_t>(extra), '\0');
  f(item, buf.data());
  return buf.data();
}

std::string Entry(BRW_GetEntryText_t f, BRWHANDLE folder, int index) {
  int n = f(folder, index, nullptr);
  if (n < 0) return "";
  std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
  f(folder, index, buf.data());
  return buf.data();
}

const char* TypeName(int type) {
  switch (type) {
    case 0: return "root";
    case 1: return "account";
    case 2: return "folder";
    case 3: return "bookmark";
    case 4: return "cache";
    case 5: return "history";
  }
  return "item";
}

void Print(const Reader& r, BRWHANDLE item, int depth) {
  int type = r.type(item);
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += std::string(TypeName(type)) + "\t" + Shown(Text(r.name, item));
  if (type == 2 && r.bookmarks(item) >= 0) line.append(" (").append(std::to_string(r.bookmarks(item))).append(1, ')');
  line.append(1, '\t').append(Shown(Text(r.url, item))).append(1, '\t').append(Shown(Text(r.path, item)));
  std::printf("%s\n", line.c_str());
  std::string pad(static_cast<size_t>(depth + 1) * 2, ' ');
  if (type == 4) {
    int n = r.cacheCount(item);
    for (int i = 0; i < n; ++i)
      std::printf("%sentry\t%s\t%s\t%d\t%d\n", pad.c_str(), Shown(Entry(r.cacheUrl, item, i)).c_str(),
                  Shown(Entry(r.cacheFile, item, i)).c_str(), r.cacheSize(item, i), r.cacheTime(item, i));
  } else if (type == 5) {
    int n = r.historyCount(item);
    for (int i = 0; i < n; ++i)
      std::printf("%sentry\t%s\t%s\t%d\n", pad.c_str(), Shown(Entry(r.historyUrl, item, i)).c_str(),
                  Shown(Entry(r.historyTitle, item, i)).c_str(), r.historyTime(item, i));
  }
  int n = r.count(item);
  for (int i = 0; i < n; ++i)
    if (BRWHANDLE c = r.child(item, i)) Print(r, c, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs("usage: brw-dump LIBRARY\n"
               "Loads a browser-information reader (browsenotes-netscape.so, browsenotes-ie.so) and prints\n"
               "what it finds: accounts, bookmark folders with their counts, cache and history entries.\n",
               stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "brw-dump: unknown option %s\n", argv[1]);
    std::fprintf(stderr, "usage: brw-dump LIBRARY\n");
    return 1;
  }
  Reader r;
  r.lib.reset(LoadLibraryA(argv[1]));
  HMODULE lib = r.lib.get();
  if (!lib) {
    std::fprintf(stderr, "brw-dump: %s does not load (error %u)\n", argv[1], static_cast<unsigned>(GetLastError()));
    return 2;
  }
  bool ok = Bind(lib, "BRW_Initialize", &r.initialize) && Bind(lib, "BRW_OpenRootFolder", &r.open) &&
            Bind(lib, "BRW_CloseRootFolder", &r.close) && Bind(lib, "BRW_GetBrowserName", &r.browserName) &&
            Bind(lib, "BRW_GetChildFolderCount", &r.count) && Bind(lib, "BRW_GetChildFolder", &r.child) &&
            Bind(lib, "BRW_GetFolderType", &r.type) && Bind(lib, "BRW_GetBookmarkCount", &r.bookmarks) &&
            Bind(lib, "BRW_GetFolderName", &r.name) && Bind(lib, "BRW_GetURL", &r.url) &&
            Bind(lib, "BRW_GetFullPath", &r.path) && Bind(lib, "BRW_GetCacheCount", &r.cacheCount) &&
            Bind(lib, "BRW_GetCacheURL", &r.cacheUrl) && Bind(lib, "BRW_GetCacheFileName", &r.cacheFile) &&
            Bind(lib, "BRW_GetCacheFileSize", &r.cacheSize) && Bind(lib, "BRW_GetCacheTime", &r.cacheTime) &&
            Bind(lib, "BRW_GetHistoryCount", &r.historyCount) && Bind(lib, "BRW_GetHistoryURL", &r.historyUrl) &&
            Bind(lib, "BRW_GetHistoryTitle", &r.historyTitle) && Bind(lib, "BRW_GetHistoryTime", &r.historyTime);
  if (!ok) return 2;
  int initialized = r.initialize();
  std::string browser(static_cast<size_t>(std::max(0, r.browserName(nullptr))) + 1, '\0');
  r.browserName(browser.data());
  std::printf("browser\t%s\n", Shown(browser.c_str()).c_str());
  if (!initialized) {
    std::fprintf(stderr, "brw-dump: no supported browser is installed\n");
    return 3;
  }
  BRWHANDLE root = r.open(0);
  if (!root) {
    std::fprintf(stderr, "brw-dump: the reader opened no tree\n");
    return 2;
  }
  Print(r, root, 0);
  r.close(root);
  if (auto terminate = reinterpret_cast<BRW_Terminate_t>(GetProcAddress(r.lib.get(), "BRW_Terminate"))) terminate();
  return 0;
}
