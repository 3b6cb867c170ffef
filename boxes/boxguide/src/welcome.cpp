#include "welcome.h"

#include <string>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/registry.h"

namespace boxguide {

namespace {

constexpr const char* kUserKey = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER";

bool WriteUserDword(const char* subkey, const char* name, DWORD value) {
  std::string path = std::string(kUserKey) + "\\" + subkey;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

bool WriteTutorialDisplay(int show) { return WriteUserDword("Tutorial", "Display", show ? 1 : 0); }

bool WriteWizardExecute() { return WriteUserDword("Wizard", "Execute", 1); }

bool TutorialPlayerInstalled() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\FileGroupSelection", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD value = 0, type = 0, size = sizeof value;
  bool installed = RegQueryValueExA(key, "10807", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                       ERROR_SUCCESS &&
                   type == REG_DWORD && value != 0;
  RegCloseKey(key);
  return installed;
}

bool LaunchTutorialPlayer() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\Setup\\Folder", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  char folder[260] = {};
  DWORD type = 0, size = sizeof folder;
  LONG rc = RegQueryValueExA(key, "LWHFPLAYER", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  folder[sizeof folder - 1] = 0;
  if (rc != ERROR_SUCCESS || type != REG_SZ || !folder[0]) return false;
  std::string program = folder;
  if (program.back() != '\\' && program.back() != '/') program += '\\';
  program += "tutorialplayer.EXE";
  // The program by its path, with nothing but that path as its command line.
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace boxguide
