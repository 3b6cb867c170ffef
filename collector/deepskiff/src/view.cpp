#include "view.h"

#include <cstring>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "pagesaver.h"
#include "urltools.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/eventlog.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/library.h"
#include "win32/mapping.h"
#include "win32/owned.h"

namespace deepskiff {

std::vector<std::string> SplitCommandWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
      continue;
    }
    word += c;
    any = true;
  }
  if (any) words.push_back(word);
  for (std::string& w : words)
    if (!w.empty() && w[0] == '/') w.erase(0, 1);
  return words;
}

bool IsSchemeWord(const std::string& w) {
  for (const char* s : {"http://", "ftp://", "gopher://", "file://"})
    if (w.compare(0, std::strlen(s), s) == 0) return true;
  return false;
}

bool IsJobSwitch(const std::string& w) { return w.find("ajam") != std::string::npos || w.find("AJAM") != std::string::npos; }

CVornKeelView::CVornKeelView() : engine_(this) {}

CVornKeelView::~CVornKeelView() { proxy_.StopProxy(); }

bool CVornKeelView::ApplyProxyPort(DWORD port) {
  if (proxy_.Port() == static_cast<int>(port & 0xFFFF) && proxy_.Port() != 0) return true;
  proxy_.StopProxy();
  return proxy_.StartProxy(port);
}

void CVornKeelView::ShowStatus(int pane, const std::string& text) {
  std::lock_guard<std::mutex> hold(statusLock_);
  if (pane >= 0 && pane < 3) status_[pane] = text;
}

std::string CVornKeelView::StatusText(int pane) {
  std::lock_guard<std::mutex> hold(statusLock_);
  return pane >= 0 && pane < 3 ? status_[pane] : std::string();
}

void CVornKeelView::AddUrl(const std::string& url) {
  urls_.push_back(url);
  if (addUrl) addUrl(url);
}

bool CVornKeelView::PumpMessagesFor(int seconds) {
  DWORD start = GetTickCount();
  while (static_cast<DWORD>(seconds) * 1000 >= GetTickCount() - start) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
  return true;
}

void CVornKeelView::InitialUpdate(const std::string& commandLine) {
  LoadSettings(settings_);
  // The web cache is open for the process's life: the access manager keeps copies only while it is.
  InitCacheData();
  proxy_.StartProxy(settings_.LocalProxyPort);
  std::vector<std::string> words = SplitCommandWords(commandLine);
  // The first word is the program itself.
  for (size_t i = 1; i < words.size(); ++i) {
    if (IsJobSwitch(words[i])) {
      if (window_) PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      autoClose_ = true;
      if (!ReadJobHeader(words[i])) {
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        return;
      }
      if (!HasRoomForSpool(job_.saveDir)) {
        WriteJobFlag(false);
        return;
      }
      RunJobFile(words[i]);
      return;
    }
    if (IsSchemeWord(words[i])) AddUrl(words[i]);
  }
}

void CVornKeelView::OnActivateView() {
  std::string text;
  {
    pel::win32::UniqueHandle map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMapName));
    if (!map) return;
    if (pel::win32::UniqueView mapped(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, kMapSize)); mapped) {
      auto* view = static_cast<char*>(mapped.get());
      text.assign(view, strnlen(view, kMapSize));
      view[0] = 0;
    }
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t blank = text.find(' ', start);
    std::string word = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    if (!word.empty() && word[0] == '/') word.erase(0, 1);
    if (IsSchemeWord(word)) AddUrl(word);
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
}

bool CVornKeelView::ReadJobHeader(const std::string& word) {
  jobRun_ = true;
  jobPath_ = JobPathOfWord(word);
  if (jobPath_.empty()) return false;
  std::string text;
  if (!OpenJobFileWithRetry(jobPath_, &text, [this] { return PumpMessagesFor(1); })) return false;
  ParseJobHeader(text, &job_);
  return true;
}

void CVornKeelView::StartMachinery() {
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    if (!timerOn_) {
      engine_.BeginCrawl();
      if (window_) SetTimer(window_, kCrawlTimer, 1000, nullptr);
      timerOn_ = true;
    }
  }
  if (indicator) indicator(true);
}

void CVornKeelView::RunJobFile(const std::string&) {
  engine_.PrepareRun();
  if (timerOn_ && window_) KillTimer(window_, kCrawlTimer);
  timerOn_ = false;
  LoadSettings(settings_);
  CollectorSettings s = settings_;
  s.SpoolDir = job_.saveDir;
  s.WriteMode = 2;
  s.ConvCache = 1;
  s.UnderLink = 1;
  s.MakeDir = 1;
  s.LastModify = 1;
  s.NoCache = 0;
  s.SyncDate = 1;
  engine_.ApplySettings(s, window_);
  SetSilentMode(FALSE);
  if (!s.DialupUnavailable && s.TimerDialup && !ConnectDialupForCrawl()) return;
  StartMachinery();
  std::string text;
  if (!OpenJobFileWithRetry(jobPath_, &text, [this] { return PumpMessagesFor(1); })) {
    jobFailed_ = true;
    engine_.SetLoading(false);
    engine_.EndCrawl();
    return;
  }
  jobBusy_ = true;
  engine_.CloseGate();
  for (const CrawlEntry& e : ParseJobEntries(text)) engine_.AddRequest(e);
  engine_.OpenGate();
  bool none;
  {
    std::lock_guard<std::recursive_mutex> hold(CollectorLock());
    none = !engine_.HasUnfinishedRequests();
  }
  if (none) {
    engine_.SetLoading(false);
    engine_.EndCrawl();
  }
}

bool CVornKeelView::ConnectDialupForCrawl() {
  if (IsDialupConnecting()) return true;
  ShowStatus(0, "ﾀﾞｲﾔﾙｱｯﾌﾟ自動接続中...");
  typedef int (*LoginMngFn)(char*, char*, char*, int);
  HMODULE phoneline = LoadLibraryA("phoneline.dll");
  auto login = phoneline ? reinterpret_cast<LoginMngFn>(GetProcAddress(phoneline, "DLoginMng")) : nullptr;
  int r = 3;
  if (login) {
    char user[256] = {}, password[256] = {}, entry[256] = {};
    strncpy(user, settings_.DialUser.c_str(), sizeof user - 1);
    strncpy(password, settings_.DialPassword.c_str(), sizeof password - 1);
    strncpy(entry, settings_.DialEntry.c_str(), sizeof entry - 1);
    r = login(user, password, entry, 2);
    // No usable login for silent dialing: the library's own dialog, unless unattended; a few
    // times only, so a dialog that keeps answering so cannot hold the crawl start for ever.
    for (int tries = 0; r == -3 && !jobRun_ && tries < kDialDialogTries; ++tries) r = login(user, password, entry, 1);
    std::memset(password, 0, sizeof password);
  }
  if (r == 0 || r == -2) return true;
  if (jobRun_) {
    // An unattended job has no one to read a box: the warning goes to the event log.
    if (HANDLE log = RegisterEventSourceA(nullptr, "deepskiff")) {
      LPCSTR text = "接続できませんでした。";
      ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, &text, nullptr);
      DeregisterEventSource(log);
    }
  } else {
    MessageBoxA(window_, "接続できませんでした。", "ﾀﾞｲｱﾙｱｯﾌﾟ接続", MB_OK | MB_ICONWARNING);
  }
  jobFailed_ = true;
  engine_.CancelCrawl();
  engine_.SetLoading(false);
  engine_.EndCrawl();
  return false;
}

void CVornKeelView::StartCrawl(const std::vector<std::string>& urls) {
  if (!engine_.Loading()) engine_.PrepareRun();
  LoadSettings(settings_);
  engine_.ApplySettings(settings_, window_);
  if (!settings_.DialupUnavailable && settings_.TimerDialup && !ConnectDialupForCrawl()) return;
  ShowStatus(0, "巡回中です...");
  StartMachinery();
  SetNotAccessCanceledAuth(TRUE);
  engine_.CloseGate();
  for (const std::string& url : urls) engine_.AddRequest(StartEntry(url, settings_));
  engine_.OpenGate();
  if (!engine_.HasUnfinishedRequests()) {
    engine_.SetLoading(false);
    engine_.EndCrawl();
  }
}

void CVornKeelView::OnTimer(UINT_PTR id) {
  if (id == kCrawlTimer) engine_.Tick();
}

void CVornKeelView::OnCrawlEnded(bool cancelled) {
  if (timerOn_ && window_) KillTimer(window_, kCrawlTimer);
  timerOn_ = false;
  if (indicator) indicator(false);
  if (jobRun_) EndJob(cancelled);
  else if (finishNotice) finishNotice(cancelled);
}

void CVornKeelView::EndJob(bool cancelled) {
  if (!job_.logFile.empty()) {
    std::string log = engine_.LogText();
    pel::win32::fs::WriteWholeFile(job_.logFile, log, pel::win32::fs::Keep::Plain);
  }
  // A cancelled crawl, a failed dial-up or a job file read only once did not do the job.
  if (PumpMessagesFor(2) && !job_.flagFile.empty()) WriteJobFlag(!cancelled && !jobFailed_);
  jobBusy_ = false;
}

void CVornKeelView::WriteJobFlag(bool ok) {
  if (!WriteFlagFile(job_.flagFile, ok)) return;
  jobBusy_ = false;
  if (autoClose_ && window_) PostMessageA(window_, WM_CLOSE, 0, 0);
}

bool CVornKeelView::CanClose() { return !engine_.Loading() && !jobBusy_; }

}  // namespace deepskiff
