// Paths and names from outside (registry values, lists, drive tables) through the mapping:
// no crash, and Linux names always come back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "win32/stateroot.h"
#include "win32/windows.h"

namespace {
// A `\` that is a character of its own, not the trail byte of a double-byte character.
bool HasSeparator(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])))
      ++i;
    else if (s[i] == '\\')
      return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string text = input.substr(0, input.find('\0'));
  switch (data[0] % 4) {
    case 0: {  // a path in the system's form
      pel::win32::ToLinuxPath(text);
      pel::win32::FullPathName(text);
      char small[8], big[MAX_PATH * 2];
      LPSTR part = nullptr;
      GetFullPathNameA(text.c_str(), sizeof small, small, &part);
      GetFullPathNameA(text.c_str(), sizeof big, big, &part);
      break;
    }
    case 1: {  // a Linux name shown to the system and mapped back
      std::string name = text.substr(0, text.find('/'));
      std::string shown = pel::win32::NameFromLinux(name);
      auto back = pel::win32::NameToLinux(shown);
      if (!back || *back != name || HasSeparator(shown)) abort();
      if (!pel::win32::NamesEqualNoCase(shown, shown)) abort();
      break;
    }
    case 2: {  // a pattern against a name
      size_t cut = text.size() / 2;
      pel::win32::MatchesPattern(text.substr(0, cut), text.substr(cut));
      break;
    }
    case 3: {  // a drive table
      std::ofstream(pel::win32::DriveTablePath(), std::ios::binary | std::ios::trunc) << input;
      for (char letter : {'C', 'D', 'E', 'Z'}) pel::win32::DriveFolder(letter);
      pel::win32::FromLinuxPath("/srv/x");
      GetLogicalDrives();
      break;
    }
  }
  return 0;
}
