// The builder's outlets: build reports (the event log, or "LWDBBLD.LOG" on Windows 9x), the
// trace file, the debug log, the ignored-line log and the left-out-file log. A log that cannot
// be written never stops the builder: the writers answer 0 or 1 and the callers go on.
#pragma once

#include <cstdint>
#include <string>

#include "win32/eventlog.h"
#include "win32/types.h"

namespace lwdbbld {

// The program tag of the edition: the event source and the word in the log-file texts.
void SetEditionName(const char* name);
const char* EditionName();

// True when the layer reports Windows 9x (the high bit of the version word).
bool IsWindows9x();

// ---- build reports
enum BuildEventKind : int {
  kEventBuildStart = 1,
  kEventUpdateStart = 2,
  kEventEnd = 3,
  kEventDirNotFound = 4,
  kEventFileNotFound = 5,
  kEventDiskFull = 6,
  kEventDatabaseNotDeleted = 7,
};

inline constexpr DWORD kEventIdErrorReport = 0xC0000FA1;
inline constexpr DWORD kEventIdInfoReport = 0x400007D3;
inline constexpr DWORD kEventIdWarningReport = 0x80000BBB;

// The single writer of build reports, with the event-report call's arguments. Answers the
// "Log" setting of the "options" key when that is non-zero (then nothing is written), else the
// result of the system call.
LONG WriteBuildLog(WORD type, WORD category, DWORD eventId, PSID user, WORD count, DWORD dataSize,
                   const char* const* texts, const void* data);
// Kind 1 to 7 with one text (null: empty); another kind writes nothing and answers 0.
LONG ReportBuildEvent(int kind, const char* text);
// Six texts in fixed roles (operation, failure, advice, failed step, exception class, reason);
// null texts are written empty.
LONG ReportError(const char* t1 = nullptr, const char* t2 = nullptr, const char* t3 = nullptr,
                 const char* t4 = nullptr, const char* t5 = nullptr, const char* t6 = nullptr);
LONG ReportInfo(const char* t1 = nullptr, const char* t2 = nullptr, const char* t3 = nullptr,
                const char* t4 = nullptr, const char* t5 = nullptr, const char* t6 = nullptr);
LONG ReportWarning(const char* t1 = nullptr, const char* t2 = nullptr, const char* t3 = nullptr,
                   const char* t4 = nullptr, const char* t5 = nullptr, const char* t6 = nullptr);
void CloseBuildLogFile();

// ---- trace file and debug log (opened, appended to and closed for every line)
// Reads "TraceFile", "LogFileName" and "LogType".
void LoadTraceSettings();
int AppendTraceText(const char* text);
// Whether a trace file is named: a walk over every document builds its trace lines only then.
bool TraceFileNamed();

inline constexpr DWORD kDebugTrace = 0x001;
inline constexpr DWORD kDebugFilterText = 0x010;
inline constexpr DWORD kDebugFilterCounts = 0x100;

// 1 when none of the mask's bits is set in "LogType" or no debug log is named.
int IsDebugLogOff(DWORD mask);
// "<time> PID=n text number (code)"; 1 when written.
int WriteTraceLine(const char* text, int number, int code);
int WriteDebugLogEntry(const char* label, const char* text);
int LogNodeFile(const WCHAR* fileName);
int LogFilterChunk(const GUID& propertySet, ULONG propertyId);
int LogFilterText(int count, const WCHAR* text);
int LogFilterTextSize(int count);
int LogFilterInitCount(int count);
int LogPropertyCount(const char* label, int count);

// The main module's trace line with the calling line's number.
#define LWDBBLD_TRACE(code) ::lwdbbld::WriteTraceLine("PLDBBLD", __LINE__, (code))

// ---- ignored-line and left-out-file logs (one file each per run, "LWL*.LOG" in "LogPath")
// 1 written or the log is disabled, 0 on failure.
int LogIgnoredLine(const char* fileName, const char* line);
void CloseIgnoredLineLog();

enum LeftOutReason : int {
  kLeftOutSizeLimit = 0,
  kLeftOutDamaged = 1,
  kLeftOutTooLarge = 2,
  kLeftOutNotTarget = 3,
  kLeftOutUnreadable = 4,        // a document the provider could not read
  kLeftOutFolderUnreadable = 5,  // a folder whose entries could not be listed
};
// url: the document's URL (CP932), or null when the node could not give its location (0
// without disabling the log). Reason 3 is skipped (1) unless "Log" of the builder's key is set.
// cause: the system's words for the failure, written after the URL.
int LogLeftOutFile(int reason, const char* url, const char* cause = nullptr);
void CloseLeftOutLog();
// Before a phase run in this process: the ignored-line and left-out logs as a new process has
// them (a file of their own, found again on first use, and the first line's report).
void StartFileLogsAfresh();

// The paths the two logs write to, empty before their first line (for reports and tests).
std::string IgnoredLineLogPath();
std::string LeftOutLogPath();

// The local-time prefix of the log files: "<%d/%2d/%2d %02d:%02d:%02d> \t".
std::string LogTimePrefix();

}  // namespace lwdbbld
