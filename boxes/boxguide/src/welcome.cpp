#include "welcome.h"

#include <string>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/registry.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace boxguide {

namespace {

constexpr const char* kUserKey = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER";

bool WriteUserDword(const char* subkey, const char* name, DWORD value) {
  std::string path = std::string(kUserKey) + "\\" + subkey;
  UniqueKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
            ERROR_SUCCESS;
  return ok;
}

}  // namespace

bool WriteTutorialDisplay(int show) { return WriteUserDword("Tutorial", "Display", show ? 1 : 0); }

bool WriteWizardExecute() { return WriteUserDword("Wizard", "Execute", 1); }

bool TutorialPlayerInstalled() {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\FileGroupSelection", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS)
    return false;
  DWORD value = 0, type = 0, size = sizeof value;
  bool installed =
      RegQueryValueExA(key.get(), "10807", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && value != 0;
  return installed;
}

bool LaunchTutorialPlayer() {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\Setup\\Folder", 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS)
    return false;
  char folder[260] = {};
  DWORD type = 0, size = sizeof folder;
  LONG rc = RegQueryValueExA(key.get(), "LWHFPLAYER", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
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
  UniqueHandle thread(info.hThread), process(info.hProcess);  // not waited for
  return true;
}

}  // namespace boxguide
