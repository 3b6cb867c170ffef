// Build reports: the event log on NT, "LWDBBLD.LOG" in the current folder on Windows 9x.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/settings.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {

// Turns build reports into event log records, or into lines of a log file where the system is
// Windows 9x. The public report functions choose an id, a severity and the texts, and they all
// pass through WriteBuildLog, which first asks the "Log" setting and then picks the destination.
// One table of forms serves both ways: the file gets the finished sentence, while the event log
// gets the bare texts and a registered message table that holds the wording. The edition name is
// shared state that appears in the one-text forms and names the event source, so it has to be set
// before the first report that should carry it.
std::string gEdition = "LWDBBLDJ";

// Guards the log file's handle, which opens at the first line written and stays open between
// reports.
std::mutex gLogLock;
pel::win32::UniqueHandle gLogFile;

struct EventForm {
  DWORD id;
  WORD type;
  const char* text;  // after the edition name; "%s" stands for one text
};

// Kinds 1 to 7, then the three six-text reports.
constexpr EventForm kForms[] = {
    {0x400007D0, EVENTLOG_INFORMATION_TYPE, ":BUILD START %s."},
    {0x400007D1, EVENTLOG_INFORMATION_TYPE, ":UPDATE START %s."},
    {0x400007D2, EVENTLOG_INFORMATION_TYPE, ":END %s."},
    {0x80000BB8, EVENTLOG_WARNING_TYPE, ":DIR not found %s."},
    {0x80000BB9, EVENTLOG_WARNING_TYPE, ":FILE not found %s."},
    {0xC0000FA0, EVENTLOG_ERROR_TYPE, ":DISK SPACE FULL %s."},
    {0x80000BBA, EVENTLOG_WARNING_TYPE, ":DataBase Not Delete %s."},
    {kEventIdErrorReport, EVENTLOG_ERROR_TYPE, nullptr},
    {kEventIdInfoReport, EVENTLOG_INFORMATION_TYPE, nullptr},
    {kEventIdWarningReport, EVENTLOG_WARNING_TYPE, nullptr},
};

// The leading blank matches the one FormatReport puts before the edition name in the other forms.
constexpr const char* kSixTexts = " %s. %s. %s. %s. %s. %s.";

// The log file's form of a report: each "%s" takes the next text, missing ones are empty.
std::string FormatReport(DWORD eventId, WORD count, const char* const* texts) {
  std::string form;
  for (const EventForm& f : kForms) {
    if (f.id != eventId) continue;
    form = f.text ? " " + gEdition + " " + f.text : kSixTexts;
    break;
  }
  // An id outside the table still gets logged, in the six-text form.
  if (form.empty()) form = kSixTexts;
  std::string out;
  WORD next = 0;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 's') {
      if (next < count && texts && texts[next]) out += texts[next];
      // The count moves on even when a text is missing, so later texts keep their places: "a" and
      // "b" alone give " a. b. . . . .".
      ++next;
      ++i;
    } else {
      out += form[i];
    }
  }
  return out;
}

// The event viewer's forms of the records (the builder's message table): every kind has its words.
void RegisterMessageTable() {
  static std::mutex lock;
  static std::string registered;
  std::lock_guard<std::mutex> guard(lock);
  // Registration is repeated only when the edition name has changed since the last one, as both
  // the source name and the wording depend on it.
  if (registered == gEdition) return;
  std::map<DWORD, std::string> table;
  for (const EventForm& f : kForms) {
    std::string form = f.text ? gEdition + " " + f.text : std::string("%s. %s. %s. %s. %s. %s.");
    std::string numbered;
    int next = 1;
    for (size_t i = 0; i < form.size(); ++i) {
      if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 's') {
        // Event messages number their inserts, so "%s. %s." becomes "%1. %2.".
        numbered.append("%").append(std::to_string(next++));
        ++i;
      } else {
        numbered += form[i];
      }
    }
    table[f.id] = numbered + "\r\n";
  }
  pel::win32::RegisterEventMessages(gEdition, table);
  registered = gEdition;
}

LONG WriteLogFileLine(DWORD eventId, WORD count, const char* const* texts) {
  std::lock_guard<std::mutex> guard(gLogLock);
  if (!gLogFile) {
    // The relative name is resolved at the first write, so a later change of the current folder
    // does not move an open log. Existing text is kept, hence the seek to the end. After a failed
    // open the handle stays empty and the next report tries again.
    gLogFile.reset(CreateFileA("LWDBBLD.LOG", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!gLogFile) return 0;
    SetFilePointer(gLogFile.get(), 0, nullptr, FILE_END);
  }
  std::string line = LogTimePrefix() + FormatReport(eventId, count, texts);
  // Keeps one report on one line. No CP932 trail byte equals a line feed, so double-byte
  // characters stay whole.
  for (char& c : line)
    if (c == '\n') c = ' ';
  line += '\n';
  DWORD written = 0;
  return WriteFile(gLogFile.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

LONG ReportSix(DWORD eventId, WORD type, const char* t1, const char* t2, const char* t3, const char* t4,
               const char* t5, const char* t6) {
  const char* texts[6] = {t1, t2, t3, t4, t5, t6};
  // Null texts become empty ones, so the count of 6 passed below holds for every report.
  for (const char*& t : texts)
    if (!t) t = "";
  return WriteBuildLog(type, 0, eventId, nullptr, 6, 0, texts, nullptr);
}

}  // namespace

void SetEditionName(const char* name) {
  gEdition = name;
  SelectEdition(EditionOfTag(name));
}
// The pointer reads the shared string itself and must not be kept across a SetEditionName call.
const char* EditionName() { return gEdition.c_str(); }

// GetVersion sets its top bit on the Windows 9x family and leaves it clear on NT.
bool IsWindows9x() { return (GetVersion() & 0x80000000UL) != 0; }

std::string LogTimePrefix() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char prefix[64];
  // Month and day are padded with blanks, the time with zeros: "<2024/ 3/ 7 09:05:02> ", then a
  // tab.
  std::snprintf(prefix, sizeof prefix, "<%d/%2d/%2d %02d:%02d:%02d> \t", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return prefix;
}

LONG WriteBuildLog(WORD type, WORD category, DWORD eventId, PSID user, WORD count, DWORD dataSize,
                   const char* const* texts, const void* data) {
  // A non-zero setting switches reports off and is itself returned, so a caller sees the same
  // non-zero result as after a successful write.
  if (DWORD off = ReadOptionsSetting("Log")) return static_cast<LONG>(off);
  if (IsWindows9x()) return WriteLogFileLine(eventId, count, texts);
  RegisterMessageTable();
  HANDLE source = RegisterEventSourceA(nullptr, gEdition.c_str());
  if (!source) return 0;
  BOOL ok = ReportEventA(source, type, category, eventId, user, count, dataSize, const_cast<LPCSTR*>(texts),
                         const_cast<void*>(data));
  DeregisterEventSource(source);
  return ok;
}

LONG ReportBuildEvent(int kind, const char* text) {
  // The range check also protects the table index below: kind 1 is row 0 and kind 7 row 6, which
  // leaves the six-text rows with their null form out of reach.
  if (kind < kEventBuildStart || kind > kEventDatabaseNotDeleted) return 0;
  const EventForm& form = kForms[kind - 1];
  const char* texts[1] = {text ? text : ""};
  return WriteBuildLog(form.type, 0, form.id, nullptr, 1, 0, texts, nullptr);
}

LONG ReportError(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6) {
  return ReportSix(kEventIdErrorReport, EVENTLOG_ERROR_TYPE, t1, t2, t3, t4, t5, t6);
}

LONG ReportInfo(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6) {
  return ReportSix(kEventIdInfoReport, EVENTLOG_INFORMATION_TYPE, t1, t2, t3, t4, t5, t6);
}

LONG ReportWarning(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6) {
  return ReportSix(kEventIdWarningReport, EVENTLOG_WARNING_TYPE, t1, t2, t3, t4, t5, t6);
}

// Takes the writers' lock, so no line is cut off half-way. A report after this opens the file
// again and appends.
void CloseBuildLogFile() {
  std::lock_guard<std::mutex> guard(gLogLock);
  gLogFile.reset();
}

}  // namespace lwdbbld
