// adfetch: loads one URL through the access manager, silently, as a host program would.
//   adfetch [--post BODY] [--flags HEX] [--cache] [--app NAME] [--dial ENTRY] URL
// --dial answers the access manager's dial-up login itself, as a host program with a dial
// procedure of its own: it dials ENTRY without a dialog, with the login saved for the entry, and
// reports "dial mode M entry E result R" (never the user or password).
// --cache opens the web cache for the run (InitCacheData) and reports "cache-state N" (1: the
// data came from a cache copy).
// The data go to standard output as delivered (Shift-JIS text with CR LF); the content type and
// the end report ("end 0", or "end -1" with the error code and text) go to standard error in the
// terminal's encoding. Exit status 0 for the end 0, 1 for -1, 2 for a usage error.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "accessdesk/accessdesk.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

struct Run {
  std::mutex lock;
  std::condition_variable done;
  int end = 1;
  int error = 0;
  int cacheState = 0;
  std::string text, type;
};

BOOL CALLBACK Deliver(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* run = reinterpret_cast<Run*>(user);
  std::lock_guard<std::mutex> hold(run->lock);
  if (a->contentType) run->type = a->contentType;
  if (count > 0) return fwrite(data, 1, static_cast<size_t>(count), stdout) == static_cast<size_t>(count);
  run->end = count;
  run->cacheState = GetAccessCacheState(a);
  run->error = static_cast<int>(a->errorCode);
  run->text = a->errorText ? a->errorText : "";
  run->done.notify_all();
  return TRUE;
}

const char* g_dialEntry = nullptr;

DWORD CALLBACK DialSaved(char* user, char* password, char* entry, DWORD mode, LPARAM) {
  typedef int (*LoginMngFn)(char*, char*, char*, int);
  HMODULE phoneline = LoadLibraryA("phoneline.dll");
  auto loginMng = phoneline ? reinterpret_cast<LoginMngFn>(GetProcAddress(phoneline, "DLoginMng")) : nullptr;
  if (!loginMng) {
    std::fprintf(stderr, "dial mode %u entry %s result 3\n", static_cast<unsigned>(mode), g_dialEntry);
    return 3;
  }
  // The saved login serves, not what the access manager remembered.
  memset(user, 0, 64);
  memset(password, 0, 64);
  memset(entry, 0, 256);
  strncpy(entry, g_dialEntry, 255);
  int r = loginMng(user, password, entry, 2);
  std::fprintf(stderr, "dial mode %u entry %s result %d\n", static_cast<unsigned>(mode), entry, r);
  return static_cast<DWORD>(r);
}

BOOL CALLBACK Quiet(CAccessObject*, const char*, int, LPARAM, LPARAM) { return FALSE; }

std::string ForTerminal(const std::string& cp932) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (!strcmp(codeset, "UTF-8") || !strcmp(codeset, "utf8"))) return pel::cp932::ToUtf8Lossy(cp932);
  return cp932;
}

int Usage() {
  std::fputs("usage: adfetch [--post BODY] [--flags HEX] [--cache] [--app NAME] [--dial ENTRY] URL\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  std::string body;
  DWORD flags = ACC_NO_DELAY;
  const char* url = nullptr;
  bool cache = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--cache")) {
      cache = true;
      continue;
    }
    if (!strcmp(argv[i], "--post") && i + 1 < argc) {
      body = argv[++i];
      flags |= ACC_POST;
    } else if (!strcmp(argv[i], "--app") && i + 1 < argc) {
      SetAppNameToVidOze(argv[++i]);  // shares the login store of that application's processes
    } else if (!strcmp(argv[i], "--dial") && i + 1 < argc) {
      g_dialEntry = argv[++i];
      SetDialupProc(&DialSaved, 0);
    } else if (!strcmp(argv[i], "--flags") && i + 1 < argc) {
      flags |= static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 16));
    } else if (!url && argv[i][0] != '-') {
      url = argv[i];
    } else {
      return Usage();
    }
  }
  if (!url) return Usage();
  SetSilentMode(TRUE);
  if (cache && !InitCacheData()) {
    std::fputs("adfetch: the web cache cannot be opened\n", stderr);
    return 1;
  }
  // The cache is saved and closed on every way out.
  struct CloseCache {
    bool on;
    ~CloseCache() {
      if (on) TerminateCacheData();
    }
  } closeCache{cache};
  Run run;
  CAccessObject* a = RequestURL(url, flags, body.empty() ? nullptr : body.data(), static_cast<int>(body.size()),
                                nullptr, 0, &Deliver, reinterpret_cast<LPARAM>(&run), 0);
  if (!a) {
    // The start failed: a second start on an object of our own gives the reason (a dial that
    // did not connect is not tried again for it). Should that one run after all, its loader
    // owns and frees the object.
    auto* probe = new CAccessObject;
    if (StartAccess(probe, url, flags | ACC_NO_REDIAL, nullptr, 0, nullptr, 0, &Quiet, 0, 0)) {
      std::fputs("end -1\n", stderr);
      return 1;
    }
    std::fprintf(stderr, "end -1\nerror %d %s\n", static_cast<int>(probe->errorCode),
                 ForTerminal(probe->errorText ? probe->errorText : "").c_str());
    delete probe;
    return 1;
  }
  {
    std::unique_lock<std::mutex> hold(run.lock);
    run.done.wait(hold, [&run] { return run.end != 1; });
  }
  WaitCleanupAccess();
  fflush(stdout);
  std::fprintf(stderr, "content-type %s\nend %d\n", ForTerminal(run.type).c_str(), run.end);
  if (cache) std::fprintf(stderr, "cache-state %d\n", run.cacheState);
  if (run.end != 0) std::fprintf(stderr, "error %d %s\n", run.error, ForTerminal(run.text).c_str());
  return run.end == 0 ? 0 : 1;
}
