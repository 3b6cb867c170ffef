// ExtractIconA over .ico files and the resources of loaded project modules.
#include "user/extracticon.h"

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "user/resources.h"
#include "win32/filesystem.h"
#include "win32/library.h"

namespace {

HICON NotAnIconFile() { return reinterpret_cast<HICON>(static_cast<uintptr_t>(1)); }
HICON Count(int n) { return reinterpret_cast<HICON>(static_cast<uintptr_t>(n)); }

constexpr uint64_t kMaxIconFile = 16u << 20;

// The icons that embedded objects fall back to, named by the files that held them elsewhere:
// those files are not here, so the stock pictures stand in (null when it is not one of them).
HICON BuiltinFallback(LPCSTR file, UINT index) {
  std::string base(file);
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base == "OLE2.DLL" && index == 0) return LoadIconA(nullptr, IDI_APPLICATION);
  if (base == "PROGMAN.EXE" && index == 27) return LoadIconA(nullptr, IDI_INFORMATION);
  return nullptr;
}

}  // namespace

HICON ExtractIconA(HINSTANCE, LPCSTR file, UINT index) {
  if (!file || !*file) return NotAnIconFile();
  const bool counting = index == static_cast<UINT>(-1);
  // A project module in this process: its icon resources, each an .ico image of its own.
  if (HMODULE module = GetModuleHandleA(file)) {
    std::vector<pel::user::ResourceBytes> icons = pel::user::ResourcesOfType(module, RT_ICON);
    if (counting) return Count(static_cast<int>(icons.size()));
    if (index >= icons.size()) return nullptr;
    return pel::gdi::IconFromBytes(icons[index].data, icons[index].size, 0);
  }
  auto bytes = pel::win32::fs::ReadFileHead(file, kMaxIconFile);
  if (!bytes) {
    HICON fallback = counting ? nullptr : BuiltinFallback(file, index);
    return fallback ? fallback : NotAnIconFile();
  }
  int count = pel::gdi::IconCountOfBytes(bytes->data(), bytes->size());
  if (count > 0) {
    if (counting) return Count(count);
    if (index >= static_cast<UINT>(count)) return nullptr;
    return pel::gdi::IconFromBytes(bytes->data(), bytes->size(), static_cast<int>(index));
  }
  // A program or library not loaded here: its icons are not at hand.
  if (bytes->size() >= 4 && bytes->compare(0, 4, "\x7F" "ELF") == 0) return counting ? Count(0) : nullptr;
  return NotAnIconFile();
}
