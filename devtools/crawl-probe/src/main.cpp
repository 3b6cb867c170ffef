// crawl-probe: crawls start URLs with the web collector's engine, without windows.
//   crawl-probe [--layer N] [--domain N] [--tagtype BITS] [--convcache] [--makedir] [--writemode N]
//               [--nocache] [--lastmodify] [--underlink] [--noparam 0|1] [--robots 0|1] [--connect N]
//               [--syncdate] [--spool FOLDER] URL...
// The settings start from the collector's registry values (their defaults where missing); the
// options replace them (pages reach the --spool folder as they arrive only with --convcache,
// the setting "ConvCache"; without it they stay in the web cache). Every result record is
// printed ("fetched", "cache", "error" with the URL and the text), then the job-log lines of the
// received tree and the counters. Exit status 0
// when the crawl ended, 1 when nothing could be started, 2 for a usage error.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "engine.h"
#include "settings.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

std::string Shown(const std::string& cp932) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (!std::strcmp(codeset, "UTF-8") || !std::strcmp(codeset, "utf8"))) return pel::cp932::ToUtf8Lossy(cp932);
  return cp932;
}

class ProbeHost : public deepskiff::CrawlHost {
 public:
  bool ended = false;
  bool cancelled = false;
  void OnResult(const deepskiff::CrawlResultRecord& r) override {
    const char* what = r.type == 1026 ? "notice"
                       : r.kind == deepskiff::kFromNetwork ? "fetched"
                       : r.kind == deepskiff::kFromCache  ? "cache"
                       : r.kind == deepskiff::kError      ? "error"
                       : r.kind == deepskiff::kRetrying   ? "retry"
                                                          : nullptr;
    if (what) std::printf("%s %s %s\n", what, Shown(r.url).c_str(), Shown(r.text).c_str());
  }
  void OnCrawlEnded(bool c) override {
    ended = true;
    cancelled = c;
  }
};

int Usage() {
  std::fputs("usage: crawl-probe [--layer N] [--domain N] [--tagtype BITS] [--convcache] [--makedir] [--writemode N]\n"
             "                   [--nocache] [--lastmodify] [--underlink] [--noparam 0|1] [--robots 0|1] [--connect N]\n"
             "                   [--syncdate]\n"
             "                   [--spool FOLDER] URL...\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  deepskiff::CollectorSettings s;
  deepskiff::LoadSettings(s);
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto number = [&](DWORD* out) {
      if (i + 1 >= argc) return false;
      *out = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 0));
      return true;
    };
    bool ok = true;
    if (a == "--layer") ok = number(&s.Layer);
    else if (a == "--domain") ok = number(&s.DomainCheck);
    else if (a == "--tagtype") ok = number(&s.TagType);
    else if (a == "--writemode") ok = number(&s.WriteMode);
    else if (a == "--connect") ok = number(&s.Connect);
    else if (a == "--noparam") ok = number(&s.NoParam);
    else if (a == "--robots") ok = number(&s.Robots);
    else if (a == "--convcache") s.ConvCache = 1;
    else if (a == "--makedir") s.MakeDir = 1;
    else if (a == "--nocache") s.NoCache = 1, s.LastModify = 0;
    else if (a == "--lastmodify") s.LastModify = 1, s.NoCache = 0;
    else if (a == "--underlink") s.UnderLink = 1;
    else if (a == "--syncdate") s.SyncDate = 1;
    else if (a == "--spool" && i + 1 < argc) s.SpoolDir = argv[++i];
    else if (!a.empty() && a[0] != '-') urls.push_back(a);
    else ok = false;
    if (!ok) return Usage();
  }
  if (urls.empty()) return Usage();
  InitCacheData();
  int code = 0;
  {
    ProbeHost host;
    deepskiff::CCrawlEngine engine(&host);
    engine.PrepareRun();
    engine.ApplySettings(s);
    engine.BeginCrawl();
    engine.CloseGate();
    for (const std::string& url : urls) engine.AddRequest(deepskiff::StartEntry(url, s));
    engine.OpenGate();
    if (!engine.HasUnfinishedRequests()) engine.SetLoading(false);
    while (!host.ended) {
      Sleep(100);
      engine.Tick();
    }
    std::fputs(Shown(engine.LogText()).c_str(), stdout);
    std::printf("network %ld cache %ld failed %ld bytes %lld%s\n", engine.NetworkPages(), engine.CachePages(),
                engine.Failures(), static_cast<long long>(engine.TotalBytes()), host.cancelled ? " cancelled" : "");
    if (engine.NetworkPages() + engine.CachePages() + engine.Failures() == 0) code = 1;
  }
  TerminateCacheData();
  return code;
}
