// Cached pages turned into spool files after the fact: the whole cache as the access manager's
// index lists it, or the URLs chosen in the received list or tree; the cache files of chosen
// URLs deleted. The index is outside data: a cache name is taken only in the manager's plain
// "QCH..." form, so that no line can make a conversion or a deletion reach outside the cache.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pagesaver.h"
#include "win32/windows.h"

namespace deepskiff {

constexpr int kProgressDialogId = 167, kProgressBarId = 1042;
constexpr int kCmdSaveAllCache = 32901;

// A name the cache holds: "QCH" (any case) and letters, digits, '.', '_' or '-', at most 64
// characters, no "..".
bool IsPlainCacheName(const std::string& name);

// The index text: its first line the header (a line without a tab), then one entry a line,
// fields split at tabs (URL, cache name, ...). Lines that are too long, name no URL or no plain
// cache name are passed over. False when there is no header line.
bool ParseCacheIndex(std::string_view text, std::vector<std::string>* urls, std::vector<std::string>* names);
// CchMgr20.dat of the access manager's cache folder, read with other writers shut out.
// 1 read; 0 when the folder is not set, the index cannot be opened or has no header line.
int ReadCacheIndex(std::vector<std::string>* urls, std::vector<std::string>* names);

// The modeless progress window "ﾌｧｲﾙ化中": its bar and its "中止" button, which sets the cancel
// flag and closes the window. Without a window (tests) only the flag works.
class CConvertProgress {
 public:
  CConvertProgress() = default;
  CConvertProgress(const CConvertProgress&) = delete;
  CConvertProgress& operator=(const CConvertProgress&) = delete;
  ~CConvertProgress() { Close(); }
  // Centred on `centre`.
  bool Open(HWND owner, HWND centre);
  void Close();
  HWND Window() const { return window_; }
  void Range(int count);
  void Position(int at);
  void Cancel() { cancel_.exchange(true); }
  bool Cancelled() const { return cancel_.load(); }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  std::atomic<bool> cancel_{false};
};

// What a conversion shows: message boxes (owner) and the status panes.
struct ConvertOutput {
  HWND owner = nullptr;
  std::function<void(int pane, const std::string& text)> status;
};

// 1 done, 0 stopped or failed (the reason shown).
int ConvertAllCache(CCachePageSaver& saver, const std::string& spool, CConvertProgress& progress,
                    const ConvertOutput& out);
int ConvertSelectedUrls(CCachePageSaver& saver, const std::string& spool, const std::vector<std::string>& urls,
                        CConvertProgress& progress, const ConvertOutput& out);
// The cache files of the URLs deleted (the manager's index is left as it is). Always 1.
int DeleteSelectedCache(const std::vector<std::string>& urls, const ConvertOutput& out);

}  // namespace deepskiff
