// The ignored-line log and the left-out-file log: one file each per run, named like a
// temporary file of the "LogPath" folder with the extension "LOG".
#include <mutex>
#include <string>

#include "lwdbbld/logs.h"
#include "lwdbbld/resources.h"
#include "lwdbbld/settings.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {

// A fresh name is taken for each try: the temporary name is unique only as a ".TMP" file, and a
// log of an earlier run may already hold its ".LOG" twin.
constexpr int kCreateTries = 16;

// State of one log. prepared says that path holds a name to try, and file is empty until the first
// line is written. Once disabled is set, calls for this log write nothing and return 1. lines
// counts what was written, so that the warning comes with the first line only.
struct FileLog {
  bool prepared = false;
  bool disabled = false;
  int lines = 0;
  std::string path;
  pel::win32::UniqueHandle file;
};

// Guards the globals below. The public functions take it, and the helpers in this namespace expect
// it to be held already.
std::mutex gLock;
FileLog gIgnored;
FileLog gLeftOut;
bool gLeftOutLoaded = false;
DWORD gLogReasonThree = 0;
std::string gReasons[kLeftOutFolderUnreadable + 1];

// Windows creates the file when it picks a unique name, so that file is deleted at once and only
// its name is kept. The last three characters are swapped: LWL1A2B.TMP becomes LWL1A2B.LOG.
bool TempNameIn(const std::string& folder, std::string* name) {
  char buffer[MAX_PATH + 1] = {};
  if (GetTempFileNameA(folder.c_str(), "LWL", 0, buffer) == 0) return false;
  DeleteFileA(buffer);
  std::string n = buffer;
  if (n.size() < 3) return false;
  n.replace(n.size() - 3, 3, "LOG");
  *name = n;
  return true;
}

// Falls back to the current directory when no log folder is set or when no name can be had there.
// A current path too long for the buffer becomes ".".
bool PrepareName(FileLog& log) {
  std::string folder = ReadLogPath();
  char current[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryA(sizeof current, current);
  std::string here = (n > 0 && n < sizeof current) ? std::string(current) : std::string(".");
  if (folder.empty()) folder = here;
  if (TempNameIn(folder, &log.path) || TempNameIn(here, &log.path)) {
    log.prepared = true;
    return true;
  }
  return false;
}

// Prepares the name and creates the file on first use; a failure disables the log.
bool EnsureOpen(FileLog& log) {
  if (log.file) return true;
  for (int i = 0; i < kCreateTries; ++i) {
    // The first try uses a name prepared earlier. Each later try needs a fresh one, since the old
    // name has just proved to be taken.
    if ((!log.prepared || i > 0) && !PrepareName(log)) break;
    log.file.reset(CreateFileA(log.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (log.file) return true;
    // Only a name collision is worth another try; a missing folder or denied access would fail the
    // same way again.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  log.disabled = true;
  return false;
}

bool WriteLine(FileLog& log, const std::string& line) {
  DWORD written = 0;
  if (WriteFile(log.file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size())
    return true;
  log.disabled = true;
  return false;
}

void CloseLog(FileLog& log) {
  log.file.reset();
}

}  // namespace

int LogIgnoredLine(const char* fileName, const char* line) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (gIgnored.disabled) return 1;
    // Only the call that meets the failure returns 0. Later ones find the log disabled and return
    // 1.
    if (!EnsureOpen(gIgnored)) return 0;
    std::string text = LogTimePrefix() + "この行は無視されました。" + " [" + (fileName ? fileName : "") + "] " +
                       (line ? line : "") + "\n";
    if (!WriteLine(gIgnored, text)) return 0;
    if (gIgnored.lines++ == 0) path = gIgnored.path;
  }
  // Reported after the lock is released: gLock is not recursive, so a report that came back into
  // this log would otherwise block on itself.
  if (!path.empty()) ReportWarning("Fieldの設定ファイルに誤りがありました。", path.c_str(), "のログファイルを参照して下さい。");
  return 1;
}

void CloseIgnoredLineLog() {
  std::lock_guard<std::mutex> guard(gLock);
  CloseLog(gIgnored);
}

int LogLeftOutFile(int reason, const char* url, const char* cause) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (gLeftOut.disabled) return 1;
    // reason indexes gReasons further down, so values outside the known range are turned away
    // first.
    if (reason < kLeftOutSizeLimit || reason > kLeftOutFolderUnreadable) return 0;
    if (!gLeftOutLoaded) {
      gLeftOutLoaded = true;
      gLogReasonThree = ReadBuilderSetting("Log");
      // The resource strings must stand in the same order as the reasons, as the reason number is
      // added to the first string's id.
      for (int i = 0; i <= kLeftOutFolderUnreadable; ++i) gReasons[i] = LoadBuilderString(kStrReasonSizeLimit + i);
      if (!PrepareName(gLeftOut)) {
        gLeftOut.disabled = true;
        return 0;
      }
    }
    if (reason == kLeftOutNotTarget && gLogReasonThree == 0) return 1;
    if (!url) return 0;
    if (!EnsureOpen(gLeftOut)) return 0;
    // A reason that fills its column whole would run into the URL.
    const std::string& text = gReasons[reason];
    const char* gap = !text.empty() && text.back() != ' ' ? " " : "";
    std::string line = LogTimePrefix() + text + gap + url;
    if (cause && *cause) line += std::string(": ") + cause;
    if (!WriteLine(gLeftOut, line + "\n")) return 0;
    if (gLeftOut.lines++ == 0) path = gLeftOut.path;
  }
  if (!path.empty()) ReportWarning("データに入らないファイルがありました。", path.c_str(), "のログファイルを参照して下さい。");
  return 1;
}

void CloseLeftOutLog() {
  std::lock_guard<std::mutex> guard(gLock);
  CloseLog(gLeftOut);
}

// Replacing both states forgets names, counts and failures. The setting and the reason texts are
// read again at the next left-out file.
void StartFileLogsAfresh() {
  std::lock_guard<std::mutex> guard(gLock);
  gIgnored = FileLog{};
  gLeftOut = FileLog{};
  gLeftOutLoaded = false;
}

// Empty until a line has been written, so a name that was merely prepared is not given out.
std::string IgnoredLineLogPath() {
  std::lock_guard<std::mutex> guard(gLock);
  return gIgnored.lines ? gIgnored.path : std::string();
}

std::string LeftOutLogPath() {
  std::lock_guard<std::mutex> guard(gLock);
  return gLeftOut.lines ? gLeftOut.path : std::string();
}

}  // namespace lwdbbld
