// The crawl engine: start URLs and, level by level, what their pages link to, fetched through the
// access manager's RequestURL; each HTML page is scanned from its cache file and may be stored in
// the spool while it arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "robots.h"
#include "settings.h"
#include "win32/owned.h"
#include "win32/windows.h"

class CAccessObject;

namespace deepskiff {

struct CrawlEntry {
  std::string url;
  int level = 1;
  int domainCheck = 1;
  int linkKinds = 1;
  int retries = 1;
  int parentItem = 0;
  bool hasReferrer = false;
  std::string referrer;
};

// Result codes (bits 28-31 of the status word).
enum CrawlResult {
  kResultOk = 0,
  kResultServer = 1,
  kResultAccess = 2,
  kResultCancelled = 3,
  kResultUnauthorized = 4,
  kResultCancelled2 = 5,
  kResultSize = 6,
  kResultDiskFull = 7,
  kResultSave = 8,
};
// Record kinds of a result.
enum ResultKind { kFromNetwork = 0, kError = 2, kFromCache = 3, kArriving = 5, kRetrying = 6 };

struct CrawlRequest {
  uint64_t id = 0;
  std::string url, referrer;
  bool hasReferrer = false;
  int level = 0, domainCheck = 1, linkKinds = 1, parentItem = 0;
  DWORD startTick = 0;
  CAccessObject* access = nullptr;
  std::string title, contentType, savedPath;
  int64_t bytes = 0;
  int rowState = -1;
  int treeItem = 0;
  int retries = 0, state = 1, completions = 0, kind = 0, result = 0;
  std::mutex lock;
};

struct PageResultRecord {
  uint8_t flags = 0;  // bit 1: first text, bit 0: second text
  int code = 0;
  int kind = 0;
  std::string first, second;
};

struct CrawlResultRecord {
  int runTag = 0;
  int type = 1030;  // 1026 a request notice, 1030 a result
  int kind = 0;
  std::string text, url, contentType;
  int64_t bytes = 0, size = 0;
  time_t date = 0;
  std::shared_ptr<CrawlRequest> request;
};

// The received tree: one item per request that produced a row, under the item of the page that
// linked to it.
struct TreeItem {
  int parent = 0;
  std::string url;
};

// The view's side of the engine: status panes, progress and the result records.
class CrawlHost {
 public:
  virtual ~CrawlHost() = default;
  virtual void ShowStatus(int /*pane*/, const std::string& /*text*/) {}
  virtual void ShowProgress(const std::string& /*text*/) {}
  virtual void OnResult(const CrawlResultRecord& /*record*/) {}
  virtual void OnCrawlEnded(bool /*cancelled*/) {}
  // One second of message dispatching; false when WM_QUIT was seen.
  virtual bool PumpOneSecond() {
    Sleep(1000);
    return true;
  }
};

const char* ContentKindName(int kind);
// The entry of a start URL: level, domain check and link kinds from the settings.
CrawlEntry StartEntry(const std::string& url, const CollectorSettings& s);
int ContentKindOf(const std::string& contentType);

class CCrawlEngine {
 public:
  explicit CCrawlEngine(CrawlHost* host);
  ~CCrawlEngine();
  CCrawlEngine(const CCrawlEngine&) = delete;
  CCrawlEngine& operator=(const CCrawlEngine&) = delete;

  void PrepareRun();
  void ApplySettings(const CollectorSettings& s, HWND owner = nullptr);
  // The start gate: closed while the start URLs of a run are added.
  void CloseGate();
  void OpenGate();
  // Marks the start: loading flag and start tick.
  void BeginCrawl();
  int AddRequest(const CrawlEntry& entry);
  void CancelCrawl();
  bool HasUnfinishedRequests();
  void MoveFinishedResults();
  // Timer 1: queued results to the host, then the end of the crawl when all is done. True when
  // the crawl ended here.
  bool Tick();
  // The end of the crawl (nothing while a request is unfinished).
  bool EndCrawl();

  bool Loading();
  void SetLoading(bool on);
  bool Cancelled() const { return cancel_.load() != 0; }
  DWORD StartTick() const { return startTick_; }
  int RunTag() const { return runTag_.load(); }

  // Counters: network pages, cache pages, failures, bytes from the network.
  long NetworkPages() const { return networkPages_.load(); }
  long CachePages() const { return cachePages_.load(); }
  long Failures() const { return failures_.load(); }
  int64_t TotalBytes() const { return totalBytes_.load(); }

  // The received tree depth first, one line per item that has a first text (the job's log).
  std::string LogText();
  // The record of a URL in this run.
  bool FindRecord(const std::string& url, PageResultRecord* out);
  // The received tree's items from item `first` + 1 on (item numbers count from 1).
  std::vector<TreeItem> TreeItemsFrom(size_t first);

  static BOOL CALLBACK OnAccessNotify(CAccessObject* access, const char* data, int count, LPARAM user1, LPARAM user2);

 private:
  friend struct EngineAccess;
  std::shared_ptr<CrawlRequest> Lookup(uint64_t id);
  void Forget(uint64_t id);
  BOOL Notify(CAccessObject* access, const char* data, int count, const std::shared_ptr<CrawlRequest>& r);
  bool SendRequest(const std::shared_ptr<CrawlRequest>& r);
  // Sends an admitted request (the tail of AddRequest): 0 when the crawl was cancelled for it.
  int Dispatch(const std::shared_ptr<CrawlRequest>& r);
  // robots.txt: whether the request may go now, must wait for its site's file, or is refused.
  enum class RobotsGate { kGo, kWait, kRefused };
  RobotsGate PassRobots(const std::shared_ptr<CrawlRequest>& r);
  void RobotsArrived(const std::string& site, int end, int status);
  void RefuseByRobots(const std::shared_ptr<CrawlRequest>& r);
  static BOOL CALLBACK OnRobotsNotify(CAccessObject* access, const char* data, int count, LPARAM user1, LPARAM user2);
  void RetryRequest(const std::shared_ptr<CrawlRequest>& r);
  // A failed access: sent again while retries are left, else its failure recorded.
  void RetryOrFail(const std::shared_ptr<CrawlRequest>& r, int status);
  void RecordFailure(int code, int status, const std::string& text, const std::string& url,
                     const std::shared_ptr<CrawlRequest>& r);
  void PostResult(int kind, const std::string& text, const std::string& url, const std::string& contentType,
                  int64_t bytes, int64_t size, time_t date, const std::shared_ptr<CrawlRequest>& r);
  void PostNotice(const std::string& text, const std::string& url);
  void ShowProgress();
  void Done(const std::shared_ptr<CrawlRequest>& r);
  void EndRefused(const std::shared_ptr<CrawlRequest>& r, const char* savedText);
  int AddTreeItem(const std::shared_ptr<CrawlRequest>& r, bool success);
  void BuildRecord(CrawlRequest& r, PageResultRecord* rec);
  std::string ScanPageLinks(const std::string& cacheFile, const std::string& pageUrl,
                            const std::shared_ptr<CrawlRequest>& r);
  bool AdmitLink(const std::string& value, const std::string& base, const std::string& pageUrl, int kind,
                 const std::shared_ptr<CrawlRequest>& r);
  bool SaveDuringCrawl(CAccessObject* access, const std::shared_ptr<CrawlRequest>& r);
  DWORD RequestFlags() const;
  std::string LocalPath(const std::string& url);

  CrawlHost* host_;
  HWND owner_ = nullptr;
  std::atomic<long> networkPages_{0}, cachePages_{0}, failures_{0};
  std::atomic<int64_t> totalBytes_{0};
  std::atomic<int64_t> bytesReceived_{0};
  std::atomic<int> cancel_{0}, allDone_{0};
  std::atomic<int> runTag_{0};
  bool loading_ = false;
  DWORD startTick_ = 0;
  CollectorSettings settings_;

  // The request list: the array in the order of creation and the URL map; the URL set is the
  // duplicate test over both.
  std::mutex listLock_;
  std::vector<std::shared_ptr<CrawlRequest>> list_;
  std::unordered_map<std::string, PageResultRecord> map_;
  std::unordered_set<std::string> urls_;
  // Every request whose access may still notify, by id: a dropped request stays here until its
  // final notification.
  std::unordered_map<uint64_t, std::shared_ptr<CrawlRequest>> live_;
  uint64_t nextId_ = 1;
  std::vector<TreeItem> tree_;  // item i + 1

  std::mutex queueLock_;
  std::vector<CrawlResultRecord> queue_;

  // Each site's robots.txt ("http://host:port"), asked for once a run before its first page;
  // the site's requests wait for it.
  struct RobotsSite {
    int state = 0;  // 0 not asked, 1 on its way, 2 known
    RobotsRules rules;
    std::string text;
    std::vector<std::shared_ptr<CrawlRequest>> waiting;
  };
  std::mutex robotsLock_;
  std::unordered_map<std::string, RobotsSite> robots_;
  std::unordered_map<uint64_t, std::string> robotsFetches_;  // fetch id → site
  uint64_t nextRobotsId_ = 1;

  pel::win32::UniqueHandle gate_;
};

// The collector's global lock (loading flag, counters, the all-done decision).
std::recursive_mutex& CollectorLock();

}  // namespace deepskiff
