// The collector's view without its windows: the crawl engine, the settings, the local proxy,
// the URLs given to it, and the crawl job of the job switch with its log and flag file.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine.h"
#include "jobfile.h"
#include "proxy.h"
#include "settings.h"

namespace deepskiff {

constexpr char kMapName[] = "keelbymap";
constexpr DWORD kMapSize = 512;
constexpr UINT_PTR kCrawlTimer = 1;
// Times the dial-up library's own dialog is shown while it answers "no usable login".
constexpr int kDialDialogTries = 3;

// Words of a command line: separated by blanks or tabs outside double quotes, a leading '/'
// removed from each.
std::vector<std::string> SplitCommandWords(const std::string& line);
bool IsSchemeWord(const std::string& word);  // http:// ftp:// gopher:// file://
bool IsJobSwitch(const std::string& word);   // holds "ajam" or "AJAM"

class CVornKeelView : public CrawlHost {
 public:
  CVornKeelView();
  ~CVornKeelView() override;

  // `window` receives the crawl timer and, in automatic mode, WM_CLOSE after the flag file.
  void SetWindow(HWND window) { window_ = window; }
  // Indicator start and stop (the URL bar's).
  std::function<void(bool)> indicator;
  // The end of an interactive crawl shown to the user (cancelled or finished).
  std::function<void(bool)> finishNotice;
  // The received list's and tree's side of the engine's result records.
  std::function<void(const CrawlResultRecord&)> result;
  // The URL box and site tree (a URL given on a command line or handed over).
  std::function<void(const std::string&)> addUrl;

  // The view's first update: settings, the proxy, the command line's URLs and job switch.
  void InitialUpdate(const std::string& commandLine);
  // The view became active: a command line handed over through "keelbymap".
  void OnActivateView();
  void OnTimer(UINT_PTR id);
  // The interactive start over the given URLs (the site tree's checked ones).
  void StartCrawl(const std::vector<std::string>& urls);
  void StopCrawl() { engine_.CancelCrawl(); }
  bool CanClose();
  bool AutomaticMode() const { return autoClose_; }
  // From the start until the end is announced: the engine may be done loading while its last
  // records still wait for the timer, and rows must keep their places until then.
  bool Crawling() { return timerOn_ || engine_.Loading(); }

  // One second of message dispatching (false on WM_QUIT); seconds × 1000 ms in all.
  bool PumpMessagesFor(int seconds);

  // The local proxy's listener moved to `port` when it listens elsewhere (the options sheet
  // closed); false when the new listener could not be set up.
  bool ApplyProxyPort(DWORD port);
  int ProxyPort() const { return proxy_.Port(); }

  CCrawlEngine& Engine() { return engine_; }
  const std::vector<std::string>& Urls() const { return urls_; }
  // The text of a status pane (0 to 2) as the engine and the view last set it.
  std::string StatusText(int pane);

  // CrawlHost
  void ShowStatus(int pane, const std::string& text) override;
  void ShowProgress(const std::string& text) override { progress_ = text; }
  void OnCrawlEnded(bool cancelled) override;
  void OnResult(const CrawlResultRecord& record) override {
    if (result) result(record);
  }
  bool PumpOneSecond() override { return PumpMessagesFor(1); }

 private:
  void AddUrl(const std::string& url);
  bool ReadJobHeader(const std::string& word);
  void RunJobFile(const std::string& word);
  void WriteJobFlag(bool ok);
  void EndJob(bool cancelled);
  bool ConnectDialupForCrawl();
  void StartMachinery();

  CCrawlEngine engine_;
  CollectorSettings settings_;
  CLocalProxy proxy_;
  HWND window_ = nullptr;
  std::vector<std::string> urls_;
  std::string progress_;
  std::mutex statusLock_;  // the panes are set from the loader threads too
  std::string status_[3];
  // The job.
  std::string jobPath_;
  JobHeader job_;
  bool jobRun_ = false, autoClose_ = false, jobBusy_ = false;
  bool jobFailed_ = false;  // dial-up failed or the job file could not be read again
  bool timerOn_ = false;
};

}  // namespace deepskiff
