// The event log: one file of readable lines under the state root,
//   $PELLUCRANE_HOME/eventlog/application.log
// one line per reported event, fields separated by a TAB:
//   <local time YYYY-MM-DD HH:MM:SS> <source> <type> <category> <event id 0xXXXXXXXX> <pid> <strings>...
// type is one of "success", "error", "warning", "information", "audit-success",
// "audit-failure"; each string is one more field. The text is UTF-8 (converted from the
// callers' CP932); a TAB, CR, LF or backslash inside a string is written \t, \r, \n or \\.
// Binary data and the user id are not recorded. Each line is appended with one write under an
// exclusive lock of the file, so lines of several processes never interleave.
//
// Each record is also echoed to standard error, one UTF-8 line "<source> <type>: <message>",
// when standard error is a terminal or PELLUCRANE_LOG is "stderr" (PELLUCRANE_LOG "off" never
// echoes). The message is the record's form from the source's message table when the program
// registered one (its %1..%9 take the strings), else the strings joined by blanks.
#pragma once

#include <map>
#include <string>

#include "win32/types.h"

typedef void* PSID;

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

#ifndef RPC_S_SERVER_UNAVAILABLE
#define RPC_S_SERVER_UNAVAILABLE 1722L
#endif

// server null, empty or this computer's name (with or without leading backslashes); another
// server fails with RPC_S_SERVER_UNAVAILABLE. The handle is closed by DeregisterEventSource.
HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source);
BOOL DeregisterEventSource(HANDLE eventLog);
BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
                  DWORD dataSize, LPCSTR* strings, LPVOID rawData);

namespace pel::win32 {
// A source's message table, as the event viewer reads it from the source's message file: event
// id -> text with inserts %1..%9. Kept for the process; replaces an earlier table of the source.
void RegisterEventMessages(const std::string& source, const std::map<DWORD, std::string>& messages);
// The record's message text (CP932): the table's form with the strings put in, else the
// strings joined by blanks.
std::string FormatEventMessage(const std::string& source, DWORD eventId, WORD numStrings, LPCSTR* strings);
// The same with a form of the caller's; `dropEmpty` leaves out each empty insert with the form's
// text up to the next insert (a report's roles left empty show no ". ." on a terminal).
std::string FormatWithForm(const std::string& form, WORD numStrings, LPCSTR* strings, bool dropEmpty);
// The log file's Linux path (its folder is created; throws std::runtime_error when it cannot be).
std::string EventLogPath();
}  // namespace pel::win32
