/*
 * Turns cache entries into spool files, or deletes them, working on two parallel lists: URLs and
 * the cache names at the same positions. The lists come from the index file or from asking the
 * access manager about each URL, and an empty name marks a URL to be passed over. Both conversions
 * end in ConvertEntries, which saves one entry, dispatches a message and then looks at the
 * progress window's cancel flag. That flag outlives the window, so a cancel still counts after the
 * window is gone.
 */
#include "cacheconv.h"

#include <cstdio>

#include "accessdesk/accessdesk.h"
#include "prompts.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/filesystem.h"

namespace deepskiff {
namespace {

constexpr size_t kLineLimit = 4096;
constexpr size_t kEntryLimit = 200000;
// 64 shifted left by 20 is 67,108,864 bytes, the limit given when the index is read.
constexpr uint64_t kIndexLimit = uint64_t{64} << 20;

constexpr char kNoSpool[] = "ファイルの保存先が設定されていません。";
constexpr char kDiskFull[] = "ディスク容量が足りません。";
constexpr char kOneFailed[] = "キャッシュがないか、ファイルの保存先が設定されていません。";

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Adds the separator the folder itself suggests: "C:\web" and "D:web" get a backslash, "/var/web"
// a slash. Without a configured folder the result is empty, and callers must test for that before
// using it as a path.
std::string CacheFolderPath(const std::string& name) {
  CAccString dir;
  RegLoadCacheDir(dir);
  std::string folder = static_cast<const char*>(dir);
  if (folder.empty()) return {};
  if (folder.back() != '\\' && folder.back() != '/')
    folder += folder.find('\\') != std::string::npos || (folder.size() > 1 && folder[1] == ':') ? '\\' : '/';
  return folder + name;
}

void Show(const ConvertOutput& out, int pane, const std::string& text) {
  if (out.status) out.status(pane, text);
}

std::string Counted(const char* format, size_t done, size_t count) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(done), static_cast<int>(count));
  return text;
}

// The common loop of the two conversions.
int ConvertEntries(CCachePageSaver& saver, const std::vector<std::string>& urls, const std::vector<std::string>& names,
                   size_t count, const char* format, bool moveBar, CConvertProgress& progress,
                   const ConvertOutput& out) {
  bool failed = false;
  for (size_t i = 0; i < urls.size(); ++i) {
    if (names[i].empty()) continue;  // not cached: passed over without a word
    std::string name = names[i];
    // SavePageFile takes a pointer to the name, so it gets a copy and the const list stays
    // unchanged.
    int code = saver.SavePageFile(urls[i], &name, false);
    if (code == kSaveDiskFull) {
      Prompt(out.owner, kDiskFull, MB_OK | MB_ICONWARNING);
      return 0;
    }
    if (code == kSaveCancelled) return 0;
    // A failed save is reported only when a single URL was asked for. In a longer run the entry is
    // passed over and the result is still 1; disk full and cancel are handled above and end the
    // run.
    if (code != kSaved && count == 1) failed = true;
    // The progress window is modeless and lives on messages: without this dispatch its cancel
    // button could not set the flag tested below.
    DispatchOneMessage();
    Show(out, 1, Counted(format, i + 1, count));
    if (progress.Cancelled()) return 0;
    if (moveBar) progress.Position(static_cast<int>(i));
  }
  if (failed) {
    Prompt(out.owner, kOneFailed, MB_OK | MB_ICONWARNING);
    return 0;
  }
  return 1;
}

}  // namespace

bool IsPlainCacheName(const std::string& name) {
  // The length test comes first because the next one reads characters 0 to 2. "QCH" alone is too
  // short; at least one character must follow it.
  if (name.size() < 4 || name.size() > 64 || name.find("..") != std::string::npos) return false;
  if ((name[0] != 'Q' && name[0] != 'q') || (name[1] != 'C' && name[1] != 'c') || (name[2] != 'H' && name[2] != 'h'))
    return false;
  // Slash, backslash and colon are not in the set, so an accepted name cannot carry a folder or
  // drive into the path built from it.
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || Digit(c) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

bool ParseCacheIndex(std::string_view text, std::vector<std::string>* urls, std::vector<std::string>* names) {
  urls->clear();
  names->clear();
  size_t at = 0;
  bool header = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // A last line without a line end is still taken: `at` moves to the end of the text and the
    // loop stops after it.
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header) {
      // An entry standing first means the header is missing.
      if (line.empty() || line.find('\t') != std::string_view::npos) return false;
      header = true;
      continue;
    }
    if (line.size() >= kLineLimit) continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    size_t tab2 = line.find('\t', tab + 1);
    std::string name(line.substr(tab + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab - 1));
    if (!IsPlainCacheName(name)) continue;
    // Entries beyond the limit are dropped and the ones read so far are kept; the index still
    // counts as valid.
    if (urls->size() >= kEntryLimit) break;
    urls->emplace_back(line.substr(0, tab));
    names->push_back(std::move(name));
  }
  return header;
}

int ReadCacheIndex(std::vector<std::string>* urls, std::vector<std::string>* names) {
  urls->clear();
  names->clear();
  const std::string path = CacheFolderPath("CchMgr20.dat");
  if (path.empty()) return 0;
  auto text = pel::win32::fs::ReadWholeFile(path, kIndexLimit, FILE_SHARE_READ);
  if (!text) return 0;
  return ParseCacheIndex(*text, urls, names) ? 1 : 0;
}

// ---- the progress window

INT_PTR CALLBACK CConvertProgress::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // The creation parameter is the CConvertProgress itself. Messages that arrive before this one
    // find no pointer and are left to the dialog manager.
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<CConvertProgress*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self) return FALSE;
  if ((msg == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)) || msg == WM_CLOSE) {
    // The flag is set before the window goes, so the conversion loop stops at its next check.
    self->Cancel();
    self->Close();
    return TRUE;
  }
  return FALSE;
}

bool CConvertProgress::Open(HWND owner, HWND centre) {
  // Lets one object serve several runs: a cancel left from the last run would stop the new one
  // after its first entry.
  cancel_.store(false);
  UseResources();
  window_ = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kProgressDialogId), owner, Proc, reinterpret_cast<LPARAM>(this));
  if (!window_) return false;
  RECT c{}, w{};
  if (centre && GetWindowRect(centre, &c) && GetWindowRect(window_, &w)) {
    const int width = w.right - w.left, height = w.bottom - w.top;
    // Half of the two edges less the size: a centre window from 100 to 900 and a width of 300 give
    // (100 + 900 - 300) / 2 = 350.
    SetWindowPos(window_, nullptr, (c.left + c.right - width) / 2, (c.top + c.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
  ShowWindow(window_, SW_SHOW);
  return true;
}

void CConvertProgress::Close() {
  if (!window_) return;
  HWND w = window_;
  // The member is cleared before the window is destroyed, so a second Close, from the destructor
  // for instance, finds nothing to do.
  window_ = nullptr;
  DestroyWindow(w);  // the bar is its child and goes with it
}

void CConvertProgress::Range(int count) {
  if (window_) SendDlgItemMessageA(window_, kProgressBarId, PBM_SETRANGE32, 0, count);
  Position(0);
}

void CConvertProgress::Position(int at) {
  if (window_) SendDlgItemMessageA(window_, kProgressBarId, PBM_SETPOS, static_cast<WPARAM>(at), 0);
}

// ---- the conversions

int ConvertAllCache(CCachePageSaver& saver, const std::string& spool, CConvertProgress& progress,
                    const ConvertOutput& out) {
  if (spool.empty()) {
    Prompt(out.owner, kNoSpool, MB_OK | MB_ICONWARNING);
    return 0;
  }
  std::vector<std::string> urls, names;
  if (!ReadCacheIndex(&urls, &names)) {
    Prompt(out.owner, "キャッシュがないか、キャッシュファイルが壊れています。", MB_OK | MB_ICONWARNING);
    return 0;
  }
  if (!progress.Cancelled()) progress.Range(static_cast<int>(urls.size()));
  return ConvertEntries(saver, urls, names, urls.size(), "ﾌｧｲﾙ化終了数 = %4d／URL 数 = %4d", true, progress, out);
}

int ConvertSelectedUrls(CCachePageSaver& saver, const std::string& spool, const std::vector<std::string>& urls,
                        CConvertProgress& progress, const ConvertOutput& out) {
  if (spool.empty()) {
    Prompt(out.owner, kNoSpool, MB_OK | MB_ICONWARNING);
    return 0;
  }
  std::vector<std::string> names;
  for (const std::string& url : urls) {
    CAccString name;
    GetCacheData(url.c_str(), name, nullptr, nullptr, nullptr, nullptr);
    std::string n = static_cast<const char*>(name);
    // A name that is not plain becomes an empty string instead of being left out, which keeps
    // names[i] belonging to urls[i].
    names.push_back(IsPlainCacheName(n) ? n : std::string());
  }
  return ConvertEntries(saver, urls, names, urls.size(), "ﾌｧｲﾙ化終了数 = %4d／ｷｬｯｼｭﾌｧｲﾙ数 = %4d", false, progress,
                        out);
}

int DeleteSelectedCache(const std::vector<std::string>& urls, const ConvertOutput& out) {
  std::vector<std::string> names;
  for (const std::string& url : urls) {
    CAccString name;
    GetCacheData(url.c_str(), name, nullptr, nullptr, nullptr, nullptr);
    names.emplace_back(static_cast<const char*>(name));
  }
  // The names were all fetched before the first file is deleted. A URL without a plain cache name
  // is skipped, but the shown count still follows its position in the list.
  for (size_t i = 0; i < urls.size(); ++i) {
    if (!IsPlainCacheName(names[i])) continue;
    const std::string path = CacheFolderPath(names[i]);
    if (!path.empty()) DeleteFileA(path.c_str());
    DispatchOneMessage();
    Show(out, 1, Counted("削除終了数 = %4d／削除要求数 = %4d", i + 1, urls.size()));
  }
  return 1;
}

}  // namespace deepskiff
