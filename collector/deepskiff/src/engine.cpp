/*
 * Runs a crawl from the first URL to the final status line. AddRequest admits a URL once, holds it
 * for its site's robots.txt if asked to, and sends it; notifications then reach Notify, which
 * scans a finished page and feeds its links through AdmitLink back into AddRequest. Results wait
 * in a queue until Tick hands them to the host, so Tick must be called repeatedly; it also notices
 * the end. Where locks are nested, the order is CollectorLock, listLock_, then the request's own
 * lock. ApplySettings must come first, because it clears the cancel flag.
 */
#include "engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "pagesaver.h"
#include "tagscanner.h"
#include "urltools.h"
#include "win32/file.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace deepskiff {

// One lock for the whole process, built on first use; the language makes that initialisation
// happen once even with several threads.
std::recursive_mutex& CollectorLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

constexpr int kScanBlock = 2048;

// Compares only as many characters as the prefix has, so "text/html; charset=x" counts as
// "text/html".
bool StartsNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string WithCommas(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one with six left
    // and one with three left, giving 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

const char* ResultText(int code) {
  switch (code) {
    case kResultAccess: return "Access error.";
    case kResultCancelled:
    case kResultCancelled2: return "Canceled.";
    case kResultUnauthorized: return "[401]Unauthorized.";
    case kResultSize: return "File size error.";
    case kResultDiskFull: return "Disk full error.";
    // Server and save failures have no fixed text here; RecordFailure builds theirs from the
    // status or the saver's message.
    default: return "";
  }
}

}  // namespace

const char* ContentKindName(int kind) {
  switch (kind) {
    case 1: return "［テキストファイル］";
    case 2: return "［イメージファイル］";
    case 3: return "［音声ファイル］";
    case 4: return "［動画ファイル］";
    case 5: return " [HTMLファイル] ";
    default: return "［その他ファイル］";
  }
}

// Returns 1 for HTML too, because "text" is tested first. The separate kind 5 is given later, in
// BuildRecord.
int ContentKindOf(const std::string& type) {
  if (type.find("text") != std::string::npos) return 1;
  if (type.find("image") != std::string::npos) return 2;
  if (type.find("audio") != std::string::npos) return 3;
  if (type.find("video") != std::string::npos) return 4;
  return 0;
}

// The gate is a manual-reset event that starts closed: link scans wait in AdmitLink until
// OpenGate, and one opening lets all waiting scans through and stays open.
CCrawlEngine::CCrawlEngine(CrawlHost* host) : host_(host), gate_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// The order matters. The flag is set first, then the gate is opened so that scans held in
// AdmitLink wake and see it, and only then are the loaders cancelled and waited for. Callbacks
// carry a plain pointer to this object, so they must have ended before the members are destroyed.
CCrawlEngine::~CCrawlEngine() {
  cancel_ = 1;
  OpenGate();
  CancelAllLoading();
  WaitCleanupAccess();
}

void CCrawlEngine::CloseGate() { ResetEvent(gate_.get()); }
void CCrawlEngine::OpenGate() { SetEvent(gate_.get()); }

// Empties what belongs to one run but leaves live_ and the id counter alone: a late notification
// of an earlier run still finds its own request and can never hit a new one with the same id. The
// locks are taken one after another, not nested.
void CCrawlEngine::PrepareRun() {
  {
    std::lock_guard<std::mutex> hold(listLock_);
    list_.clear();
    map_.clear();
    urls_.clear();
    tree_.clear();
  }
  networkPages_ = cachePages_ = failures_ = 0;
  totalBytes_ = 0;
  {
    std::lock_guard<std::mutex> hold(robotsLock_);
    robots_.clear();
  }
  std::lock_guard<std::mutex> hold(queueLock_);
  queue_.clear();
}

void CCrawlEngine::ApplySettings(const CollectorSettings& s, HWND owner) {
  settings_ = s;
  owner_ = owner;
  cancel_ = 0;
  allDone_ = 0;
  // Silent mode is the reverse of the Password setting.
  SetSilentMode(s.Password ? FALSE : TRUE);
  SetMaxAccess(static_cast<int>(s.Connect));
  SetCookieAccept(s.Cookie ? 1 : 0);
}

void CCrawlEngine::BeginCrawl() {
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  // Set before requests finish: while it is false, Tick takes a moment without unfinished requests
  // for the end of the run.
  loading_ = true;
  startTick_ = GetTickCount();
}

bool CCrawlEngine::Loading() {
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  return loading_;
}

void CCrawlEngine::SetLoading(bool on) {
  std::lock_guard<std::recursive_mutex> hold(CollectorLock());
  loading_ = on;
}

// The shared pointer keeps the request alive for the running callback even if Forget removes it
// from live_ meanwhile.
std::shared_ptr<CrawlRequest> CCrawlEngine::Lookup(uint64_t id) {
  std::lock_guard<std::mutex> hold(listLock_);
  auto it = live_.find(id);
  return it == live_.end() ? nullptr : it->second;
}

void CCrawlEngine::Forget(uint64_t id) {
  std::lock_guard<std::mutex> hold(listLock_);
  live_.erase(id);
}

// A crawl's requests go out at once (no start delay of the access manager's loaders).
DWORD CCrawlEngine::RequestFlags() const {
  // LastModify wins over NoCache when both are set.
  if (settings_.LastModify) return ACC_NO_DELAY;
  if (settings_.NoCache) return ACC_RELOAD | ACC_NO_DELAY;
  return ACC_PREFER_CACHE | ACC_NO_DELAY;
}

std::string CCrawlEngine::LocalPath(const std::string& url) {
  CCachePageSaver saver;
  saver.InitPageSaver(settings_.SpoolDir, owner_, static_cast<int>(settings_.WriteMode), settings_.MakeDir != 0,
                      settings_.SyncDate != 0);
  return saver.MapUrlToSpoolPath(url);
}

// The result does not say whether a request went out. 1 also stands for a URL turned away by the
// cancel flag, the parameter rule, the refusal list, the protocol check or robots.txt; 0 stands
// for an unusable or repeated URL, or a crawl cancelled by a lost line.
int CCrawlEngine::AddRequest(const CrawlEntry& entry) {
  if (cancel_) return 1;
  if (entry.url.empty() || Upper(entry.url).find("JAVASCRIPT:") != std::string::npos) return 0;
  if (settings_.NoParam && entry.url.find('?') != std::string::npos) return 1;
  std::string url = NormalizeUrl(entry.url);
  if (url.empty()) return 0;
  for (const std::string& pattern : settings_.UnLoadList) {
    if (!pattern.empty() && pattern.back() == '*') {
      if (url.find(pattern.substr(0, pattern.size() - 1)) != std::string::npos) return 1;
    } else if (url == pattern) {
      return 1;
    }
  }
  auto r = std::make_shared<CrawlRequest>();
  r->url = url;
  r->hasReferrer = entry.hasReferrer;
  r->referrer = entry.referrer;
  r->level = entry.level;
  r->domainCheck = entry.domainCheck;
  r->linkKinds = entry.linkKinds;
  r->parentItem = entry.parentItem;
  r->retries = entry.retries & 0xFF;
  r->state = 1;
  r->startTick = GetTickCount();
  {
    std::lock_guard<std::mutex> hold(listLock_);
    // The duplicate test and the entry into the lists share one lock, so when two scans meet the
    // same link at once only the first goes on.
    if (!urls_.insert(url).second) return 0;
    r->id = nextId_++;
    list_.push_back(r);
    live_[r->id] = r;
  }
  if (cancel_) return 1;
  // Tested after the URL has been listed, so a refused one is counted in the progress and not
  // tried again when another page links to it.
  if (!IsFetchableUrl(url)) {
    PostNotice("Illegal Protocol Error.", url);
    EndRefused(r, "Protocol Error.");
    return 1;
  }
  if (settings_.Robots) {
    const RobotsGate gate = PassRobots(r);
    if (gate == RobotsGate::kWait) return 1;
    if (gate == RobotsGate::kRefused) {
      RefuseByRobots(r);
      return 1;
    }
  }
  return Dispatch(r);
}

// A failed send ends just this request, unless dial-up is in use and the line is down: then the
// whole crawl is cancelled and 0 tells the caller to stop sending.
int CCrawlEngine::Dispatch(const std::shared_ptr<CrawlRequest>& r) {
  if (!SendRequest(r)) {
    PostNotice("Request Error", r->url);
    if (!settings_.DialupUnavailable && !IsDialupConnecting()) {
      CancelCrawl();
      return 0;
    }
    EndRefused(r, "Request Error.");
  }
  return 1;
}

namespace {

// "http://host:port" of an http: URL and its path with the query; false for other URLs.
bool SiteAndPath(const std::string& url, std::string* site, std::string* path) {
  if (url.compare(0, 7, "http://") != 0) return false;
  const size_t slash = url.find_first_of("/?#", 7);
  *site = url.substr(0, slash);
  *path = slash == std::string::npos ? "/" : url.substr(slash);
  if (!path->empty() && (*path)[0] == '?') *path = "/" + *path;
  *path = path->substr(0, path->find('#'));
  return true;
}

}  // namespace

CCrawlEngine::RobotsGate CCrawlEngine::PassRobots(const std::shared_ptr<CrawlRequest>& r) {
  std::string site, path;
  if (!SiteAndPath(r->url, &site, &path)) return RobotsGate::kGo;
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> hold(robotsLock_);
    RobotsSite& s = robots_[site];
    if (s.state == 2) return s.rules.Allowed(path) ? RobotsGate::kGo : RobotsGate::kRefused;
    // The request that starts the fetch waits in the same queue as the others, so RobotsArrived is
    // the one place that sends them on.
    s.waiting.push_back(r);
    if (s.state == 1) return RobotsGate::kWait;
    s.state = 1;
    id = nextRobotsId_++;
    // Entered before RequestURL, because a notification may come on another thread before that
    // call returns.
    robotsFetches_[id] = site;
  }
  // Its bytes as they are (conversion mode 4), never kept in the web cache.
  const std::string url = site + "/robots.txt";
  if (!RequestURL(url.c_str(), ACC_RELOAD | ACC_NO_DELAY | ACC_NO_CACHE_WRITE | 0x5000, nullptr, 0, nullptr, 0,
                  &CCrawlEngine::OnRobotsNotify, reinterpret_cast<LPARAM>(this), static_cast<LPARAM>(id))) {
    {
      std::lock_guard<std::mutex> hold(robotsLock_);
      robotsFetches_.erase(id);
    }
    // Called with robotsLock_ released, since RobotsArrived takes it itself. -1 with status 0
    // leaves the rules empty, so the waiting requests are sent, this one included; the caller must
    // still be told kWait.
    RobotsArrived(site, -1, 0);
  }
  return RobotsGate::kWait;
}

BOOL CALLBACK CCrawlEngine::OnRobotsNotify(CAccessObject* access, const char* data, int count, LPARAM user1,
                                           LPARAM user2) {
  auto* engine = reinterpret_cast<CCrawlEngine*>(user1);
  const auto id = static_cast<uint64_t>(user2);
  std::string site;
  {
    std::lock_guard<std::mutex> hold(engine->robotsLock_);
    auto it = engine->robotsFetches_.find(id);
    // The end of a fetch removes its id, so a further notification for it stops here and the rules
    // are not set twice.
    if (it == engine->robotsFetches_.end()) return FALSE;
    site = it->second;
    if (count > 0) {
      std::string& text = engine->robots_[site].text;
      // Appends no more than is left up to kLimit. The inner minimum keeps the subtraction from
      // going below zero; once the text is full, further blocks add nothing.
      text.append(data, std::min(static_cast<size_t>(count), RobotsRules::kLimit - std::min(text.size(), RobotsRules::kLimit)));
      return TRUE;
    }
    engine->robotsFetches_.erase(it);
  }
  CAccessObject* a = GetAccessObject(access);
  engine->RobotsArrived(site, count, a ? static_cast<int>(a->errorCode) : 0);
  return TRUE;
}

// A site's robots.txt has come, or could not: the file's rules; no file (4xx) or no answer
// allows everything; the server's own failure (5xx) nothing (RFC 9309 2.3.1).
void CCrawlEngine::RobotsArrived(const std::string& site, int end, int status) {
  std::vector<std::shared_ptr<CrawlRequest>> waiting;
  RobotsRules rules;
  {
    std::lock_guard<std::mutex> hold(robotsLock_);
    RobotsSite& s = robots_[site];
    if (end == 0) s.rules.Parse(s.text);
    else if (status >= 500 && status <= 599) s.rules.DisallowAll();
    s.state = 2;
    s.text.clear();
    // The queue and a copy of the rules are taken out under the lock, so the loop below can send
    // and refuse requests without holding it.
    waiting.swap(s.waiting);
    rules = s.rules;
  }
  for (const auto& r : waiting) {
    std::string ignored, path;
    SiteAndPath(r->url, &ignored, &path);
    if (cancel_) {
      EndRefused(r, "Canceled.");
    } else if (!rules.Allowed(path)) {
      RefuseByRobots(r);
    } else if (!Dispatch(r)) {
      // Dispatch has cancelled the crawl, so the remaining requests are not sent.
      break;
    }
  }
  // If the refused requests were the last unfinished ones, this call is what notices that loading
  // has ended.
  ShowProgress();
}

void CCrawlEngine::RefuseByRobots(const std::shared_ptr<CrawlRequest>& r) {
  PostNotice("Disallowed by robots.txt.", r->url);
  EndRefused(r, "Robots.txt Disallowed.");
}

// Hands the access manager the request's id instead of a pointer, so a notification that comes
// after Forget finds nothing rather than a dead object.
bool CCrawlEngine::SendRequest(const std::shared_ptr<CrawlRequest>& r) {
  const char* pairs[2] = {"Referer", r->referrer.c_str()};
  CAccessObject* a = RequestURL(r->url.c_str(), RequestFlags(), nullptr, 0, r->hasReferrer ? pairs : nullptr,
                                r->hasReferrer ? 1 : 0, &CCrawlEngine::OnAccessNotify, reinterpret_cast<LPARAM>(this),
                                static_cast<LPARAM>(r->id));
  std::lock_guard<std::mutex> hold(r->lock);
  r->access = a;
  return a != nullptr;
}

// Ends a request for which no page arrived. The reason takes the place of the saved path. No tree
// item is made and completions does not rise, so this step alone does not let MoveFinishedResults
// take the request.
void CCrawlEngine::EndRefused(const std::shared_ptr<CrawlRequest>& r, const char* savedText) {
  std::string local = LocalPath(r->url);
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->title = local;
    r->savedPath = savedText;
  }
  Done(r);
  Forget(r->id);
}

void CCrawlEngine::Done(const std::shared_ptr<CrawlRequest>& r) {
  std::lock_guard<std::mutex> hold(r->lock);
  r->access = nullptr;
  // State 2 is what HasUnfinishedRequests looks for; a request that never gets here keeps the
  // crawl open until CancelCrawl drops it.
  r->state = 2;
}

void CCrawlEngine::PostNotice(const std::string& text, const std::string& url) {
  CrawlResultRecord rec;
  // The tag ties the record to its run. Tick passes on only records that carry the current tag.
  rec.runTag = runTag_;
  rec.type = 1026;
  rec.kind = kError;
  rec.text = text;
  rec.url = url;
  std::lock_guard<std::mutex> hold(queueLock_);
  queue_.push_back(std::move(rec));
}

void CCrawlEngine::PostResult(int kind, const std::string& text, const std::string& url, const std::string& type,
                              int64_t bytes, int64_t size, time_t date, const std::shared_ptr<CrawlRequest>& r) {
  CrawlResultRecord rec;
  rec.runTag = runTag_;
  rec.type = 1030;
  rec.kind = kind;
  rec.text = text;
  rec.url = url;
  rec.contentType = type;
  rec.bytes = bytes;
  rec.size = size;
  rec.date = date;
  rec.request = r;
  {
    std::lock_guard<std::mutex> hold(r->lock);
    // -1 means that nothing has been posted for this request yet. Notify relies on the change to
    // tell a request the host has heard of from one that can end quietly.
    if (r->rowState == -1) r->rowState = -2;
  }
  std::lock_guard<std::mutex> hold(queueLock_);
  queue_.push_back(std::move(rec));
}

// Callers hold listLock_ and the request's lock. Flag 2 says `first` holds a saved path or
// message, flag 1 that `second` holds a title; codes outside 2 to 7 are stored as 0.
void CCrawlEngine::BuildRecord(CrawlRequest& r, PageResultRecord* rec) {
  *rec = PageResultRecord();
  int code = r.result;
  rec->code = code >= 2 && code <= 7 ? code : 0;
  rec->kind = r.kind == 1 && StartsNoCase(r.contentType, "text/html") ? 5 : r.kind;
  if (!r.savedPath.empty()) {
    rec->first = r.savedPath;
    rec->flags |= 2;
  }
  std::string second;
  if ((code == kResultOk || code == kResultSave) && rec->kind == 5) second = r.title;
  if (code == kResultServer) second = r.title;
  if (!second.empty()) {
    rec->second = second;
    rec->flags |= 1;
  }
}

int CCrawlEngine::AddTreeItem(const std::shared_ptr<CrawlRequest>& r, bool) {
  std::lock_guard<std::mutex> hold(listLock_);
  std::lock_guard<std::mutex> own(r->lock);
  // Item numbers start at 1, so 0 means none yet. A retried or repeated call returns the number
  // already given and adds no second item.
  if (r->treeItem) return r->treeItem;
  TreeItem item;
  item.parent = r->parentItem;
  item.url = r->url;
  tree_.push_back(item);
  r->treeItem = static_cast<int>(tree_.size());
  // Creates the URL's record in map_. MoveFinishedResults skips requests without one, and it
  // refreshes this early copy once the page is finished.
  BuildRecord(*r, &map_[r->url]);
  return r->treeItem;
}

void CCrawlEngine::RecordFailure(int code, int status, const std::string& text, const std::string& url,
                                 const std::shared_ptr<CrawlRequest>& r) {
  std::string message;
  // A server failure with status 404 reads "[404]Server error."; a save failure shows the text the
  // saver returned.
  if (code == kResultServer) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%d]Server error.", status);
    message = buffer;
  } else if (code == kResultSave) {
    message = text;
  } else {
    message = ResultText(code);
  }
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->result = code;
  }
  PostResult(kError, message, url, "", 0, 0, 0, r);
  failures_++;
  std::string local = LocalPath(r->url);
  {
    // Filled in before AddTreeItem, because that call copies both fields into the record.
    std::lock_guard<std::mutex> hold(r->lock);
    r->title = local;
    r->savedPath = message;
  }
  if (!url.empty()) AddTreeItem(r, false);
  Done(r);
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->completions++;
  }
  ShowProgress();
}

void CCrawlEngine::RetryOrFail(const std::shared_ptr<CrawlRequest>& r, int status) {
  bool retry;
  {
    std::lock_guard<std::mutex> hold(r->lock);
    retry = r->retries > 0;
  }
  if (retry && !cancel_) RetryRequest(r);
  else RecordFailure(status == 200 ? kResultAccess : kResultServer, status, "", r->url, r);
}

CrawlEntry StartEntry(const std::string& url, const CollectorSettings& s) {
  CrawlEntry e;
  e.url = url;
  e.level = static_cast<int>(s.Layer);
  e.domainCheck = static_cast<int>(s.DomainCheck);
  e.linkKinds = static_cast<int>(s.TagType);
  return e;
}

void CCrawlEngine::RetryRequest(const std::shared_ptr<CrawlRequest>& r) {
  if (cancel_) return;
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    std::lock_guard<std::mutex> own(r->lock);
    if (r->retries <= 0) return;
    // Counted down before sending, so a request that keeps failing runs out of retries. Its state
    // is left alone, and it still counts as unfinished while the new access runs.
    r->retries--;
  }
  if (SendRequest(r)) {
    PostResult(kRetrying, "", r->url, "", 0, 0, 0, r);
    return;
  }
  PostResult(kError, "Request Error", r->url, "", 0, 0, 0, r);
  if (!settings_.DialupUnavailable && !IsDialupConnecting()) {
    CancelCrawl();
    return;
  }
  EndRefused(r, "Request Error.");
}

// Takes listLock_, which is not recursive, so a caller must not be holding it.
bool CCrawlEngine::HasUnfinishedRequests() {
  std::lock_guard<std::mutex> hold(listLock_);
  for (const auto& r : list_) {
    if (!r) continue;
    std::lock_guard<std::mutex> own(r->lock);
    if (r->state != 2) return true;
  }
  return false;
}

void CCrawlEngine::ShowProgress() {
  if (cancel_ && allDone_) return;
  long all = 0, unfinished = 0;
  {
    std::lock_guard<std::mutex> hold(listLock_);
    for (const auto& r : list_) {
      if (!r) continue;
      ++all;
      std::lock_guard<std::mutex> own(r->lock);
      if (r->state != 2) ++unfinished;
    }
    // Requests still listed and records in map_ overlap. With 5 listed, 10 records and 2 URLs in
    // both, the total is 5 + 10 - 2 = 13; if 2 requests are unfinished, 11 are shown as done.
    all += static_cast<long>(map_.size());
    for (const auto& r : list_)
      if (r && map_.count(r->url)) --all;  // each URL counted once
  }
  char text[160];
  std::snprintf(text, sizeof text, "終了数 = %4ld(%4ld/%4ld/%4ld) ／ 全要求数 = %4ld", cancel_ ? all : all - unfinished,
                networkPages_.load(), cachePages_.load(), failures_.load(), all);
  if (host_) host_->ShowProgress(text);
  if (!allDone_) {
    // The check and the change of loading_ are made under one lock, so two threads finishing
    // together save the cache data once here: the second finds loading_ already false.
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    if (!HasUnfinishedRequests()) {
      if (loading_) SaveCacheData();
      loading_ = false;
      allDone_ = 1;
    }
  }
}

BOOL CALLBACK CCrawlEngine::OnAccessNotify(CAccessObject* access, const char* data, int count, LPARAM user1,
                                           LPARAM user2) {
  auto* engine = reinterpret_cast<CCrawlEngine*>(user1);
  auto r = engine ? engine->Lookup(static_cast<uint64_t>(user2)) : nullptr;
  if (!r) return FALSE;
  BOOL go = engine->Notify(access, data, count, r);
  if (count <= 0 || !go) {
    // The final notification of this access; a retry has a new one of its own.
    bool finished = false;
    {
      std::lock_guard<std::mutex> hold(r->lock);
      // After a retry r->access belongs to the new access, so the end of the old one must not
      // clear it.
      if (r->access == access || r->access == nullptr) {
        r->access = nullptr;
        finished = r->state == 2;
      }
    }
    // Kept in live_ unless finished, because the notifications of a retry look the request up by
    // the same id.
    if (finished) engine->Forget(r->id);
  }
  return go;
}

// A positive count is a block of data, zero the end, a negative one a broken-off access. Network
// blocks are only counted and shown. The real work is done once, at the end or at the first block
// of a page that may come from the cache, and it reads the cache file rather than `data`.
BOOL CCrawlEngine::Notify(CAccessObject* handle, const char* /*data*/, int count, const std::shared_ptr<CrawlRequest>& r) {
  CAccessObject* a = GetAccessObject(handle);
  if (!a) return FALSE;
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->kind = 0;
  }
  const bool fromCache = GetAccessCacheState(a) == 1;
  if (!settings_.DialupUnavailable && !fromCache && !IsDialupConnecting()) {
    CancelCrawl();
    return FALSE;
  }
  const int status = static_cast<int>(a->statusCode);
  if (a->errorCode != 0) {
    RetryOrFail(r, status);
    return FALSE;
  }
  if (count < 0) {
    bool posted;
    {
      std::lock_guard<std::mutex> hold(r->lock);
      posted = r->rowState != -1;
    }
    if (status == 401) {
      // Nothing has been posted for this request, so it ends without a message or a tree item and
      // only the failure count rises.
      RecordFailure(kResultUnauthorized, status, "", r->url, r);
    } else if (!posted) {
      failures_++;
      Done(r);
      ShowProgress();
    } else {
      RecordFailure(kResultCancelled, status, "", r->url, r);
    }
    return FALSE;
  }
  const std::string url = a->url ? a->url : r->url;
  const std::string type = a->contentType ? a->contentType : "";
  if (count > 0 && !(!settings_.NoCache && fromCache)) {
    int size = GetAccessDataSize(a);
    // Compares whole megabytes: with a limit of 5, a size of 5,242,880 bytes is refused and
    // 5,242,879 passes. A limit of 0 switches the test off, and an unknown size is let through.
    if (settings_.LimitSize && size > 0 && (static_cast<uint32_t>(size) >> 20) >= settings_.LimitSize) {
      RecordFailure(kResultSize, status, "", r->url, r);
      return FALSE;
    }
    int64_t bytes;
    bool posted;
    {
      std::lock_guard<std::mutex> hold(r->lock);
      r->bytes += count;
      bytes = r->bytes;
      posted = r->rowState != -1;
    }
    bytesReceived_ += count;
    if (cancel_) {
      if (!posted) return TRUE;
      RecordFailure(kResultCancelled, status, "", r->url, r);
      return FALSE;
    }
    {
      std::lock_guard<std::recursive_mutex> hold(CollectorLock());
      std::lock_guard<std::mutex> own(r->lock);
      // True for the first block only, so the request's clock restarts when data begins to arrive.
      if (r->state == 1 && bytes == count) r->startTick = GetTickCount();
    }
    PostResult(kArriving, "", url, type, bytes, size, static_cast<time_t>(GetAccessModifiedDate(a)), r);
    return TRUE;
  }
  // The end, or a block served from the cache.
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->contentType = type;
  }
  std::string cacheFile = a->cacheFile ? a->cacheFile : "";
  // Scanning and saving both work from the cache file, so a page without one is tried again or
  // recorded as failed.
  if (cacheFile.empty()) {
    RetryOrFail(r, status);
    return FALSE;
  }
  const int kind = ContentKindOf(type);
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->kind = kind;
  }
  // Must come before the scan: AdmitLink takes this item's number as the parent of the links it
  // finds.
  AddTreeItem(r, true);
  std::string title;
  if (StartsNoCase(type, "text/html")) {
    title = ScanPageLinks(cacheFile, url, r);
    int code = title.empty() ? 0 : GetKanjiCodeType(reinterpret_cast<const unsigned char*>(title.data()),
                                                   static_cast<int>(title.size()));
    // Titles with code type 0, 1 or 2 are kept as they are; others are converted, with at most
    // 1023 bytes of output.
    if (code != 0 && code != 1 && code != 2) {
      unsigned char out[1024] = {};
      uint32_t used = 0, written = 0, jis = 0;
      if (ConvertKanjiCode(reinterpret_cast<const unsigned char*>(title.data()), static_cast<uint32_t>(title.size()),
                           &used, out, 1023, &written, code, &jis))
        title.assign(reinterpret_cast<char*>(out), written);
    }
    if (title.empty()) title = "無題";
  } else {
    title = ContentKindName(kind);
  }
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->title = title;
  }
  // On false, SaveDuringCrawl has already recorded the failure and ended the request, so nothing
  // more may be posted for it.
  if (settings_.ConvCache && !SaveDuringCrawl(a, r)) return FALSE;
  if (title.empty()) title = "［その他ファイル］";
  int64_t bytes;
  {
    std::lock_guard<std::mutex> hold(r->lock);
    bytes = r->bytes;
  }
  if (fromCache) {
    PostResult(kFromCache, title, url, type, bytes, GetAccessDataSize(a), static_cast<time_t>(GetAccessModifiedDate(a)), r);
    cachePages_++;
  } else {
    int64_t total = (totalBytes_ += a->received);
    char text[96];
    // 2,621,440 bytes show as "2.50 MBytes", 20,480 as "20 KBytes", and 10,240, not above the
    // lower bound, as "10,240 Bytes".
    if (total > 1048576) std::snprintf(text, sizeof text, "%.2f MBytes received.", static_cast<double>(total) / 1048576.0);
    else if (total > 10240) std::snprintf(text, sizeof text, "%s KBytes received.", WithCommas(total / 1024).c_str());
    else std::snprintf(text, sizeof text, "%s Bytes received.", WithCommas(total).c_str());
    if (host_) host_->ShowStatus(2, text);
    PostResult(kFromNetwork, title, url, type, bytes, GetAccessDataSize(a), static_cast<time_t>(GetAccessModifiedDate(a)), r);
    networkPages_++;
  }
  // Follows PostResult on purpose: once no request is unfinished, Tick may close the run and
  // change the tag, and a result queued after that would not belong to it.
  Done(r);
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->completions++;
  }
  ShowProgress();
  // For a block from the cache, FALSE breaks off the access, since the page has already been
  // handled whole from its file.
  return count == 0 ? TRUE : FALSE;
}

bool CCrawlEngine::SaveDuringCrawl(CAccessObject* a, const std::shared_ptr<CrawlRequest>& r) {
  if (!a->cacheFile || !*a->cacheFile) return true;
  CCachePageSaver saver;
  int mode = static_cast<int>(settings_.WriteMode);
  // Write mode 3 is passed as 5 here, while LocalPath uses the setting unchanged.
  saver.InitPageSaver(settings_.SpoolDir, owner_, mode == 3 ? 5 : mode, settings_.MakeDir != 0, settings_.SyncDate != 0);
  bool marker = a->contentType && StartsNoCase(a->contentType, "text/html");
  std::string result;
  if (!saver.SaveCachedPage(a->url ? a->url : r->url, a->cacheFolder ? a->cacheFolder : "", a->cacheFile, &result,
                            marker)) {
    // A full disk would stop the following pages too, so it cancels the crawl; other save errors
    // fail this page alone.
    if (result == "Disk full error.") CancelCrawl();
    RecordFailure(kResultSave, 0, result, r->url, r);
    return false;
  }
  std::lock_guard<std::mutex> hold(r->lock);
  r->savedPath = result;
  return true;
}

std::string CCrawlEngine::ScanPageLinks(const std::string& cacheFile, const std::string& pageUrl,
                                        const std::shared_ptr<CrawlRequest>& r) {
  HANDLE thread = GetCurrentThread();
  int priority = GetThreadPriority(thread);
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  pel::win32::UniqueHandle f;
  // Tries to open the file four times with up to a second between tries, so a file held by someone
  // else costs about three seconds at most. A cancel cuts the waits short.
  for (int attempt = 0; attempt < 4; ++attempt) {
    f.reset(CreateFileA(cacheFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f || attempt == 3) break;
    for (int i = 0; i < 10 && !cancel_; ++i) Sleep(100);
  }
  std::string title;
  if (f) {
    CTagScanner scanner(r->linkKinds, pageUrl, [&](const std::string& value, const std::string& base, int kind) {
      return AdmitLink(value, base, pageUrl, kind, r);
    });
    std::vector<char> block(kScanBlock);
    for (;;) {
      DWORD got = 0;
      // A block shorter than 2048 bytes marks the end of the file: a page of 5,000 bytes is fed as
      // 2048, 2048 and 904.
      if (!ReadFile(f.get(), block.data(), kScanBlock, &got, nullptr)) break;
      // The scan runs below normal priority: it needs no pause between blocks to leave the
      // loaders their time, and a pause would cost every page of a crawl its length in waits.
      if (!scanner.Feed(block.data(), got) || cancel_ || got < static_cast<DWORD>(kScanBlock)) break;
    }
    title = scanner.Title();
  }
  // The thread belongs to the caller, so its earlier priority is given back whether or not the
  // file could be opened.
  SetThreadPriority(thread, priority);
  return title;
}

// The result tells only whether the scan should go on: a link that is turned down still returns
// true, and false comes only from a cancel.
bool CCrawlEngine::AdmitLink(const std::string& value, const std::string& base, const std::string& pageUrl, int kind,
                             const std::shared_ptr<CrawlRequest>& page) {
  WaitForSingleObject(gate_.get(), INFINITE);
  if (cancel_ || value.empty()) return !cancel_;
  const int level = page->level;
  const bool lastLevelImage = level >= 0 && (kind == kLinkImage || kind == kLinkBackground);
  // A page at level 2 passes on its links at level 1. At level 1 or 0 only images and backgrounds
  // are still taken, and below 0 nothing is.
  if (!(level > 1 || lastLevelImage)) return true;
  std::string url = NormalizeLink(base, value);
  if (url.empty() || !IsAcceptedScheme(url)) return true;
  CrawlEntry e;
  e.url = url;
  e.level = level - 1;
  e.domainCheck = page->domainCheck;
  e.linkKinds = page->linkKinds;
  e.retries = 1;
  {
    std::lock_guard<std::mutex> hold(page->lock);
    e.parentItem = page->treeItem;
  }
  e.hasReferrer = true;
  e.referrer = pageUrl;
  if (kind == kLinkImage || kind == kLinkBackground) {
    // Images are not bound by the domain check; only NoExtImage keeps those of other sites out.
    if (settings_.NoExtImage && !IsSameSite(pageUrl, url)) return true;
  } else {
    switch (page->domainCheck) {
      case 1:
        if (!IsSameSite(pageUrl, url)) return true;
        if (settings_.UnderLink && !IsUnderPage(pageUrl, url)) return true;
        break;
      case 2:
        if (!IsSameSite(pageUrl, url)) {
          // Mode 2 takes a page of another site at level 1, so its images are loaded but its links
          // are not followed.
          e.level = 1;
        } else if (settings_.UnderLink && !IsUnderPage(pageUrl, url)) {
          return true;
        }
        break;
      case 3:
        break;
      default:
        return true;
    }
  }
  AddRequest(e);
  return !cancel_;
}

void CCrawlEngine::CancelCrawl() {
  int was = 0;
  // Only the first caller gets past this line; later calls return at once, even while the first is
  // still waiting.
  if (!cancel_.compare_exchange_strong(was, 1)) return;
  if (host_) host_->ShowStatus(0, "中止処理中...");
  // Without this, scans blocked in AdmitLink could not see the flag, and their requests would stay
  // unfinished.
  OpenGate();
  CancelAllLoading();
  for (int wait = 0; HasUnfinishedRequests(); ++wait) {
    bool quit = host_ && !host_->PumpOneSecond();
    if (!host_) Sleep(1000);
    // Gives up in the eleventh round, or as soon as the host wants to quit. Dropped requests leave
    // null entries in list_, which is why loops over it test the pointer.
    if (wait >= 10 || quit) {
      // Dropped from the list; an access still on its way finds its request among the live ones.
      std::lock_guard<std::mutex> hold(listLock_);
      for (auto& r : list_) {
        if (!r) continue;
        std::lock_guard<std::mutex> own(r->lock);
        if (r->state != 2) r.reset();
      }
      break;
    }
  }
  ShowProgress();
}

void CCrawlEngine::MoveFinishedResults() {
  std::lock_guard<std::mutex> hold(listLock_);
  for (auto& r : list_) {
    if (!r) continue;
    std::lock_guard<std::mutex> own(r->lock);
    // Needs both a finished state and a counted completion, so requests that were refused or ended
    // quietly stay in the list.
    if (r->state != 2 || r->completions < 1) continue;
    auto it = map_.find(r->url);
    if (it == map_.end()) continue;
    BuildRecord(*r, &it->second);
    // Empties the slot without erasing it; from here on the page is known through its record in
    // map_.
    r.reset();
  }
}

bool CCrawlEngine::Tick() {
  std::vector<CrawlResultRecord> records;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    // Swapped out under the lock, so the host's callbacks run without it and loader threads can go
    // on queueing.
    records.swap(queue_);
  }
  for (const auto& rec : records)
    if (rec.runTag == runTag_ && host_) host_->OnResult(rec);
  bool end;
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    end = !loading_ && !HasUnfinishedRequests();
    // From here on a record that still carries the finished run's tag is no longer passed to the
    // host.
    if (end) runTag_++;
  }
  if (end) return EndCrawl();
  MoveFinishedResults();
  if (!cancel_ && host_) {
    DWORD s = (GetTickCount() - startTick_) / 1000;
    char text[64];
    // 3,725 seconds are shown as 01:02:05.
    std::snprintf(text, sizeof text, "巡回中です.....[%02u:%02u:%02u]", s / 3600, s / 60 % 60, s % 60);
    host_->ShowStatus(0, text);
  }
  return false;
}

bool CCrawlEngine::EndCrawl() {
  if (HasUnfinishedRequests()) return false;
  MoveFinishedResults();
  SetLoading(false);
  SaveCacheData();
  DWORD s = (GetTickCount() - startTick_) / 1000;
  char text[96];
  std::snprintf(text, sizeof text, "%s[%02u:%02u:%02u]", cancel_ ? "巡回を中止しました。" : "巡回が終了しました。", s / 3600,
                s / 60 % 60, s % 60);
  if (host_) {
    host_->ShowStatus(0, text);
    host_->OnCrawlEnded(cancel_ != 0);
  }
  return true;
}

// Lets a caller fetch just the items added since its last call by passing the number it already
// has. The item at index i has the number i + 1, and the result is a copy taken under the lock.
std::vector<TreeItem> CCrawlEngine::TreeItemsFrom(size_t first) {
  std::lock_guard<std::mutex> hold(listLock_);
  if (first >= tree_.size()) return {};
  return std::vector<TreeItem>(tree_.begin() + static_cast<std::ptrdiff_t>(first), tree_.end());
}

bool CCrawlEngine::FindRecord(const std::string& url, PageResultRecord* out) {
  std::lock_guard<std::mutex> hold(listLock_);
  auto it = map_.find(url);
  if (it == map_.end()) return false;
  *out = it->second;
  return true;
}

std::string CCrawlEngine::LogText() {
  std::lock_guard<std::mutex> hold(listLock_);
  // Children of each item in the order they were made.
  std::vector<std::vector<int>> children(tree_.size() + 1);
  for (size_t i = 0; i < tree_.size(); ++i) {
    int parent = tree_[i].parent;
    // A parent number outside the tree makes the item a root, filed under entry 0, which no real
    // item uses.
    if (parent < 0 || parent > static_cast<int>(tree_.size())) parent = 0;
    children[static_cast<size_t>(parent)].push_back(static_cast<int>(i + 1));
  }
  std::string out;
  std::vector<std::pair<int, int>> stack;  // item, depth
  // Pushed in reverse because the stack gives back the last one first; the log then lists siblings
  // in the order they were made.
  for (auto it = children[0].rbegin(); it != children[0].rend(); ++it) stack.push_back({*it, 0});
  std::vector<bool> seen(tree_.size() + 1);
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    // Keeps the walk finite and writes an item once even if parent numbers were to form a loop.
    if (seen[static_cast<size_t>(item)]) continue;
    seen[static_cast<size_t>(item)] = true;
    auto rec = map_.find(tree_[static_cast<size_t>(item - 1)].url);
    // An item without a saved path or message gets no line, but the items below it are still
    // written, at their own depth.
    if (rec != map_.end() && (rec->second.flags & 2)) {
      out.append(static_cast<size_t>(depth), ' ');
      out += rec->second.first;
      out += '\t';
      // The second column is the title if there is one, else the text of the failure, else the
      // name of the content kind.
      if (rec->second.flags & 1) out += rec->second.second;
      else if (rec->second.code >= 2 && rec->second.code <= 7) out += ResultText(rec->second.code);
      else out += ContentKindName(rec->second.kind);
      out += "\r\n";
    }
    const auto& kids = children[static_cast<size_t>(item)];
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back({*k, depth + 1});
  }
  return out;
}

}  // namespace deepskiff
