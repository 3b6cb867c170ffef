#include "toolbar.h"

#include <vector>

#include "win32/version.h"
#include "win32/windows.h"

namespace deepskiff {
namespace {

int ReadVersion() {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA("COMCTL32.DLL", &handle);
  if (!size) return 0;
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA("COMCTL32.DLL", 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) || length < sizeof *fixed)
    return 0;
  return static_cast<int>(HIWORD(fixed->dwProductVersionMS)) * 100 + static_cast<int>(LOWORD(fixed->dwProductVersionMS));
}

}  // namespace

int CommonControlsVersion() {
  static const int version = ReadVersion();
  return version;
}

int SeparatorLayoutWidth(int width, int version) { return version < 471 ? width * 2 / 3 : width; }

}  // namespace deepskiff
