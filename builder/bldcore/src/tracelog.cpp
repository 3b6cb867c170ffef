// The trace file and the debug log: several builder processes append to the same files, so
// each line is written through a handle opened with shared write access for that line only.
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>

#include "lwdbbld/logs.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/text.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

std::mutex gSettingsLock;
std::string gTraceFile;
std::string gDebugLog;
DWORD gLogType = 0;

int AppendToFile(const std::string& path, std::initializer_list<std::string> parts) {
  if (path.empty()) return 0;
  UniqueHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return 0;
  SetFilePointer(h.get(), 0, nullptr, FILE_END);
  bool ok = true;
  for (const std::string& part : parts) {
    DWORD written = 0;
    ok = ok && WriteFile(h.get(), part.data(), static_cast<DWORD>(part.size()), &written, nullptr) &&
         written == part.size();
  }
  return ok ? 1 : 0;
}

std::string DebugLogPath() {
  std::lock_guard<std::mutex> guard(gSettingsLock);
  return gDebugLog;
}

bool DebugBitOn(DWORD mask) { return IsDebugLogOff(mask) == 0; }

std::string Stamp() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[48];
  std::snprintf(text, sizeof text, "<%04d/%02d/%02d %02d:%02d:%02d> ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

std::string Printf(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void LoadTraceSettings() {
  std::string trace = ReadTraceFileName();
  std::string debug = ReadLogFileName();
  DWORD type = ReadLogType();
  std::lock_guard<std::mutex> guard(gSettingsLock);
  gTraceFile = trace;
  gDebugLog = debug;
  gLogType = type;
}

int AppendTraceText(const char* text) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(gSettingsLock);
    path = gTraceFile;
  }
  return AppendToFile(path, {text ? text : ""});
}

bool TraceFileNamed() {
  std::lock_guard<std::mutex> guard(gSettingsLock);
  return !gTraceFile.empty();
}

int IsDebugLogOff(DWORD mask) {
  std::lock_guard<std::mutex> guard(gSettingsLock);
  return (gLogType & mask) == 0 || gDebugLog.empty() ? 1 : 0;
}

int WriteTraceLine(const char* text, int number, int code) {
  if (!DebugBitOn(kDebugTrace)) return 0;
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d (%d) \n", number, code);
  std::string line = Stamp() + "PID=" + std::to_string(GetCurrentProcessId()) + " " + (text ? text : "") + tail;
  return AppendToFile(DebugLogPath(), {line});
}

int WriteDebugLogEntry(const char* label, const char* text) {
  return AppendToFile(DebugLogPath(), {Stamp() + (label ? label : "") + " ", std::string(text ? text : "") + " \n"});
}

int LogNodeFile(const WCHAR* fileName) {
  if (!DebugBitOn(kDebugTrace)) return 0;
  return AppendToFile(DebugLogPath(), {Stamp() + "PID=" + std::to_string(GetCurrentProcessId()) + " ",
                                       "file=" + WideToSystem(fileName) + " \n"});
}

int LogFilterChunk(const GUID& propertySet, ULONG propertyId) {
  if (!DebugBitOn(kDebugFilterText)) return 0;
  char text[80];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\\0x%08x ",
                static_cast<unsigned>(propertySet.Data1), propertySet.Data2, propertySet.Data3, propertySet.Data4[0],
                propertySet.Data4[1], propertySet.Data4[2], propertySet.Data4[3], propertySet.Data4[4],
                propertySet.Data4[5], propertySet.Data4[6], propertySet.Data4[7], static_cast<unsigned>(propertyId));
  return WriteDebugLogEntry("GetChunk", text);
}

int LogFilterText(int count, const WCHAR* text) {
  if (!DebugBitOn(kDebugFilterText)) return 0;
  std::string body = Printf("len=%d ", count) + (count > 0 ? WideToSystem(text, count) : std::string());
  return WriteDebugLogEntry("GetText", body.c_str());
}

int LogFilterTextSize(int count) {
  if (!DebugBitOn(kDebugFilterText)) return 0;
  return WriteDebugLogEntry("GetText CALL Size", Printf("len=%d", count).c_str());
}

int LogFilterInitCount(int count) {
  if (!DebugBitOn(kDebugFilterCounts)) return 0;
  return WriteDebugLogEntry("Filter Init CALL Num", Printf("Num=%d", count).c_str());
}

int LogPropertyCount(const char* label, int count) {
  if (!DebugBitOn(kDebugFilterCounts)) return 0;
  return WriteDebugLogEntry(label, Printf("GetNum=%d", count).c_str());
}

}  // namespace lwdbbld
