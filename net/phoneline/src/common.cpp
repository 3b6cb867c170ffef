// What the library's dialogs share: the module, message boxes, help and a few system checks.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/process.h"

const PelResourceTable* PhonelineResources();

namespace pel::phoneline {
namespace {

const char kCaption[] = "PLﾀﾞｲﾔﾙｱｯﾌﾟ";
std::atomic<MessageHook> g_hook{nullptr};
std::atomic<bool> g_driven{false};

}  // namespace

HMODULE OwnModule() {
  static HMODULE module = [] {
    PhonelineResources();  // the table registers itself with the module it lies in
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&OwnModule), &info)) return static_cast<HMODULE>(nullptr);
    return static_cast<HMODULE>(info.dli_fbase);
  }();
  return module;
}

void SetMessageHook(MessageHook hook) { g_hook.store(hook); }
void SetDialogsDriven(bool driven) { g_driven.store(driven); }

bool DialogsAnswerable() { return g_driven.load() || pel::user::DisplayConnected(); }

int Message(HWND owner, const char* text, UINT style) {
  if (MessageHook hook = g_hook.load()) return hook(owner, text ? text : "", kCaption, style);
  if (!pel::user::DisplayConnected()) {
    std::string line = std::string(kCaption) + ": " + (text ? text : "") + "\n";
    fputs(pel::cp932::ToUtf8Lossy(line).c_str(), stderr);
    return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
  }
  return MessageBoxA(owner, text, kCaption, style | MB_SETFOREGROUND);
}

void ShowStop(HWND owner, const char* text, const char*) { Message(owner, text, kStop); }

void Help(HWND owner, DWORD context) { WinHelpA(owner, "Phoneline.hlp>proc1", HELP_CONTEXT, context); }

char PhonebookModeByte() {
  int kind = OsKind();
  const char* key = kind == 2 ? "Software\\microsoft\\windows nt\\currentversion\\network\\remoteaccess"
                              : "Software\\microsoft\\RAS Phonebook";
  const char* name = kind == 2 ? "usepersonalphonebook" : "PhonebookMode";
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, k.put()) != ERROR_SUCCESS) return 0;
  BYTE value[64] = {};
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(k.get(), name, nullptr, &type, value, &size);
  if (r != ERROR_SUCCESS) return 0;
  if (type == REG_DWORD && size == 4) return static_cast<char>('0' + value[0] % 10);
  return static_cast<char>(value[0]);
}

// The process list is the system's: a program of that image name (without ".exe") running
// for any user of this machine counts.
int IsProcessRunning(const char* name) {
  std::string want = name ? name : "";
  if (want.size() > 4 && strcasecmp(want.c_str() + want.size() - 4, ".exe") == 0) want.resize(want.size() - 4);
  for (const std::string& running : pel::win32::RunningImageNames())
    if (strcasecmp(running.c_str(), want.c_str()) == 0) return 1;
  return 0;
}

int GetWindowsKind() {
  static int kind = [] {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExA(&v)) return 0;
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion > 3) return v.dwMinorVersion == 0 ? 1 : 5;
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
      if (v.dwMajorVersion < 4) return 2;
      const char* s = v.szCSDVersion;
      while (*s && (*s < '0' || *s > '9')) ++s;
      return atoi(s) < 3 ? 4 : 3;
    }
    return 0;
  }();
  return kind;
}

}  // namespace pel::phoneline
