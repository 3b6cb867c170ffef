#include "syspath.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "morph/kana.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"

namespace morphkit {
namespace {

constexpr size_t kMaxPath = 256;

// The file title up to its first ".": the last component after "\", "/" or a drive colon.
std::string_view FileTitle(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const uint8_t c = uint8_t(path[i]);
    if (morph::kana::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
  }
  std::string_view title = path.substr(start);
  if (size_t dot = title.find('.'); dot != std::string_view::npos) title = title.substr(0, dot);
  return title;
}

bool IsReservedName(std::string_view title) {
  static const char* const kReserved[] = {"AUX", "AUX1", "AUX2", "CON", "PRN", "NUL", "CLOCK", "COM1", "COM2", "LPT1"};
  for (const char* r : kReserved) {
    if (title.size() != std::strlen(r)) continue;
    bool same = true;
    for (size_t i = 0; i < title.size() && same; ++i) same = std::toupper(uint8_t(title[i])) == r[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

bool CheckDictionaryPath(const char* path, PathUse use) {
  if (!path) return false;
  const std::string_view p(path);
  if (p.empty() || p.size() > kMaxPath) return false;
  const bool linuxAbsolute = p[0] == '/';
  const bool hasDrive = p.size() >= 2 && p[1] == ':';
  if (hasDrive && !std::isalpha(uint8_t(p[0]))) return false;
  if (!linuxAbsolute && p.find(':') != std::string_view::npos && !hasDrive) return false;
  const bool driveAbsolute = hasDrive && p.size() >= 3 && p[2] == '\\';
  const bool network = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
  // Analysis takes "X:" without a backslash through the drive check, but the path must still
  // be absolute; a writable session asks for the backslash outright.
  if (hasDrive && use == PathUse::Writable && !driveAbsolute) return false;
  if (!linuxAbsolute && !driveAbsolute && !network) return false;
  const std::string_view title = FileTitle(p);
  if (title.empty() || IsReservedName(title)) return false;

  namespace fs = pel::win32::fs;
  auto mapped = fs::MappedPath::Of(p);
  if (!mapped) return false;
  auto entry = mapped->Look(true);
  if (entry) return entry->kind != fs::Kind::Folder;
  // A name that was found is in a folder that is there: only a new file's folder needs a look.
  const size_t slash = pel::cp932::LastSeparator(p);
  if (slash == std::string_view::npos || slash == 0) return true;
  const size_t end = hasDrive && slash == 2 ? 3 : slash;  // "C:\" is the root, "C:" is not
  return fs::IsFolder(p.substr(0, end));
}

}  // namespace morphkit
