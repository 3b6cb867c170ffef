/*
 * Answers the Win32 event log calls by appending one tab-separated UTF-8 line per report to a file
 * under the state root. RegisterEventSourceA wraps the source name in a handle, ReportEventA looks
 * that handle up and builds the line, and DeregisterEventSource closes it. Message forms
 * registered per source sit in one table guarded by gTablesLock; they serve FormatEventMessage and
 * the copy echoed to standard error, while the file gets the plain inserts. The table is searched
 * by the name as the program passed it, not by its UTF-8 form.
 */
#include "win32/eventlog.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"
#include "win32/system.h"

namespace {

using pel::win32::KernelObject;
using pel::win32::ObjectType;

// `name` has passed through Field and is already escaped for the line; `system` is the key
// ReportEventA uses in the message tables.
struct EventSource : KernelObject {
  EventSource(std::string n, std::string raw)
      : KernelObject(ObjectType::EventSource), name(std::move(n)), system(std::move(raw)) {}
  std::string name;    // UTF-8
  std::string system;  // as the program named it (CP932)
};

std::mutex gTablesLock;
// Allocated once and never freed, so a report made from a static destructor still finds it. Hold
// gTablesLock for as long as the reference is used.
std::map<std::string, std::map<DWORD, std::string>>& Tables() {
  static auto* tables = new std::map<std::string, std::map<DWORD, std::string>>;
  return *tables;
}

// Standard error gets the records too when it is a terminal or the user asks for it.
bool EchoToStderr() {
  // The variable overrides the terminal check in both directions; any other value leaves the
  // choice to isatty.
  const char* how = getenv("PELLUCRANE_LOG");
  if (how && strcasecmp(how, "stderr") == 0) return true;
  if (how && strcasecmp(how, "off") == 0) return false;
  return isatty(STDERR_FILENO) == 1;
}

void Echo(const std::string& sourceUtf8, const char* typeWord, const std::string& message) {
  auto whole = pel::cp932::ToUtf8(message);
  std::string text = whole ? *whole : pel::cp932::ToUtf8Lossy(message);
  // Message tables end their lines with CR LF; the echo is one line.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  // Inserts left empty ("a. b. . . .") end the echo at the last one given.
  while (text.size() >= 3 && text.compare(text.size() - 2, 2, " .") == 0 && text[text.size() - 3] == '.')
    text.resize(text.size() - 2);
  std::string line = sourceUtf8 + " " + typeWord + ": " + text + "\n";
  // Text still buffered by stdio has to come out first, because the line goes straight to the
  // descriptor.
  fflush(stderr);
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

const char* TypeWord(WORD type) {
  switch (type) {
    case EVENTLOG_SUCCESS: return "success";
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    case EVENTLOG_INFORMATION_TYPE: return "information";
    case EVENTLOG_AUDIT_SUCCESS: return "audit-success";
    case EVENTLOG_AUDIT_FAILURE: return "audit-failure";
    // Null tells ReportEventA to refuse the type. Values are matched whole, so error and warning
    // combined (1 | 2 = 3) are refused too.
    default: return nullptr;
  }
}

// One field of the line: UTF-8, with the separators and line ends escaped.
std::string Field(const char* cp932) {
  auto whole = pel::cp932::ToUtf8(cp932);
  std::string utf8 = whole ? *whole : pel::cp932::ToUtf8Lossy(cp932);
  std::string out;
  out.reserve(utf8.size());
  // Escaping runs on the UTF-8 text: in CP932 the second byte of a character can be 0x5C, which
  // would be taken for a backslash.
  for (char c : utf8) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

bool IsLocalServer(const char* server) {
  // Null, an empty name and a name of backslashes alone all mean this machine.
  if (!server) return true;
  while (*server == '\\') ++server;
  if (!*server) return true;
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return false;
  return strcasecmp(server, name) == 0 || strcasecmp(server, "localhost") == 0 || strcmp(server, ".") == 0;
}

// Appends the line with one write while holding an exclusive lock of the file.
bool AppendLine(const std::string& line) {
  std::string path;
  try {
    path = pel::win32::EventLogPath();
  } catch (const std::exception&) {
    errno = EACCES;  // the state root cannot be made
    return false;
  }
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const char* p = line.data();
  size_t left = line.size();
  bool ok = true;
  // A short write goes on with the remainder, still under the lock, so another process that takes
  // the lock cannot get in between.
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // ReportEventA turns errno into the last error, so the value from the write must survive the
  // unlock and the close.
  int saved = errno;
  flock(fd, LOCK_UN);
  close(fd);
  errno = saved;
  return ok;
}

}  // namespace

namespace pel::win32 {
std::string EventLogPath() { return pel::StatePath("eventlog/application.log"); }

void RegisterEventMessages(const std::string& source, const std::map<DWORD, std::string>& messages) {
  std::lock_guard<std::mutex> guard(gTablesLock);
  // Replaces the source's whole table: ids of an earlier registration that are not in `messages`
  // are gone.
  Tables()[source] = messages;
}

std::string FormatEventMessage(const std::string& source, DWORD eventId, WORD numStrings, LPCSTR* strings) {
  // The form is copied under the lock and filled in after it is released. An unknown source or id
  // leaves it empty, and the strings are then joined with spaces.
  std::string form;
  {
    std::lock_guard<std::mutex> guard(gTablesLock);
    auto table = Tables().find(source);
    if (table != Tables().end()) {
      auto it = table->second.find(eventId);
      if (it != table->second.end()) form = it->second;
    }
  }
  return FormatWithForm(form, numStrings, strings, false);
}

// With dropEmpty, an empty insert also drops the text after it up to the next insert: "A %1. B
// %2." with "x" and "" gives "A x. B ", and without dropEmpty "A x. B .".
std::string FormatWithForm(const std::string& form, WORD numStrings, LPCSTR* strings, bool dropEmpty) {
  std::string out;
  if (form.empty()) {
    for (WORD i = 0; i < numStrings; ++i) {
      if (!strings[i] || (dropEmpty && !*strings[i])) continue;
      if (!out.empty()) out += ' ';
      out += strings[i];
    }
    return out;
  }
  bool skipping = false;  // the text after an insert left empty, up to the next insert
  bool fullStop = false;  // the text so far ends with an insert's Japanese full stop
  for (size_t i = 0; i < form.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(form[i]);
    // One digit is read, so "%10" is the first insert followed by "0". A percent sign without a
    // digit from 1 to 9 is copied as ordinary text.
    if (c == '%' && i + 1 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9') {
      unsigned n = static_cast<unsigned>(form[i + 1] - '1');
      const std::string insert = n < numStrings && strings[n] ? strings[n] : "";
      out += insert;
      skipping = dropEmpty && insert.empty();
      fullStop = false;
      // The insert is walked from its start because the bytes at its end do not show by themselves
      // where a character begins. Each character overwrites fullStop, so the last one decides.
      for (size_t k = 0; k < insert.size(); ++k) {
        const bool lead = pel::cp932::IsLeadByte(static_cast<unsigned char>(insert[k])) && k + 1 < insert.size();
        fullStop = lead && insert.compare(k, 2, "\x81\x42") == 0;
        if (lead) ++k;
      }
      ++i;
    } else if (pel::cp932::IsLeadByte(c) && i + 1 < form.size()) {
      if (!skipping) out.append(form, i, 2);
      fullStop = false;
      ++i;
    } else if (!skipping) {
      // The full stop ending an insert takes the place of the form's own.
      if (dropEmpty && fullStop && c == '.') {
        fullStop = false;
        continue;
      }
      fullStop = false;
      out += form[i];
    }
  }
  return out;
}
}  // namespace pel::win32

HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source) {
  if (!source || !*source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsLocalServer(server)) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  return pel::win32::InsertHandle(std::make_shared<EventSource>(Field(source), source));
}

BOOL DeregisterEventSource(HANDLE eventLog) {
  // The type is checked first, so a handle of another kind is not closed here.
  if (!pel::win32::LookupHandleAs<EventSource>(eventLog, ObjectType::EventSource)) return FALSE;
  return CloseHandle(eventLog);
}

BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID, WORD numStrings, DWORD dataSize,
                  LPCSTR* strings, LPVOID rawData) {
  auto source = pel::win32::LookupHandleAs<EventSource>(eventLog, ObjectType::EventSource);
  if (!source) return FALSE;
  const char* typeWord = TypeWord(type);
  if (!typeWord || (numStrings > 0 && !strings) || (dataSize > 0 && !rawData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (WORD i = 0; i < numStrings; ++i) {
    if (!strings[i]) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // localtime_r need not read the time zone setting itself, so tzset does it beforehand.
  tzset();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char head[128];
  strftime(head, sizeof head, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = head;
  char numbers[64];
  snprintf(numbers, sizeof numbers, "\t%u\t0x%08X\t%ld", static_cast<unsigned>(category), eventId,
           static_cast<long>(getpid()));
  // Field order: time, source, type, category, id, process id, then the inserts. Id 1000 is
  // written as 0x000003E8.
  line += "\t" + source->name + "\t" + typeWord + numbers;
  // An empty insert still gets its tab, which keeps the later ones in their columns.
  for (WORD i = 0; i < numStrings; ++i) line.append(1, '\t').append(Field(strings[i]));
  line += "\n";
  // The echo comes before the file, so the message is shown even when the append fails.
  if (EchoToStderr()) {
    // The terminal's line leaves out the inserts a report left empty, and the text after them.
    std::string form;
    {
      std::lock_guard<std::mutex> guard(gTablesLock);
      auto table = Tables().find(source->system);
      if (table != Tables().end())
        if (auto it = table->second.find(eventId); it != table->second.end()) form = it->second;
    }
    Echo(source->name, typeWord, pel::win32::FormatWithForm(form, numStrings, strings, true));
  }
  if (!AppendLine(line)) {
    pel::win32::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}
