// Path pieces. Only local paths exist here: shares and network drives are never mapped.
#include <cstring>
#include <string>
#include <string_view>

#include "sundries32/sundries32.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/path.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the drive ("D:") or share ("\\server\share") part; double-byte characters are
// stepped over whole.
size_t DriveLength(std::string_view p) {
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // "\\server\share": up to the fourth separator.
    int seen = 2;
    for (size_t i = 2; i < p.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      if (pel::cp932::IsLeadByte(c) && i + 1 < p.size()) {
        ++i;
        continue;
      }
      if (IsSeparator(p[i]) && ++seen == 4) return i;
    }
    return p.size();
  }
  if (p.size() >= 2 && p[1] == ':' && !pel::cp932::IsLeadByte(static_cast<unsigned char>(p[0]))) return 2;
  return 0;
}

size_t LastSeparatorEnd(std::string_view p, size_t from) {
  size_t end = from;
  for (size_t i = from; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(p[i])) end = i + 1;
  }
  return end;
}

bool EndsInSeparator(std::string_view p) {
  return !p.empty() && LastSeparatorEnd(p, 0) == p.size();
}

bool Put(char* out, std::string_view part) {
  if (part.size() >= SUN_PATH_PART) return false;
  std::memcpy(out, part.data(), part.size());
  out[part.size()] = '\0';
  return true;
}

}  // namespace

int SunSplitPath(const char* path, char* drive, char* folder, char* file) {
  if (!path || !drive || !folder || !file) return 0;
  std::string_view p(path);
  size_t d = DriveLength(p);
  size_t f = LastSeparatorEnd(p, d);
  if (!Put(drive, p.substr(0, d)) || !Put(folder, p.substr(d, f - d)) || !Put(file, p.substr(f))) {
    drive[0] = folder[0] = file[0] = '\0';
    return 0;
  }
  return 1;
}

int SunJoinPath(char* out, const char* drive, const char* folder, const char* file) {
  if (!out) return 0;
  std::string joined = drive ? drive : "";
  std::string_view dir = folder ? folder : "";
  std::string_view name = file ? file : "";
  joined += dir;
  if (!dir.empty() && !name.empty() && !EndsInSeparator(dir)) joined += dir.find('/') != std::string_view::npos ? '/' : '\\';
  joined += name;
  if (joined.size() >= SUN_JOINED_PATH) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  return 1;
}

int SunMapShareDrive(int, const char*, char* out, int* type) {
  if (out) out[0] = '\0';
  if (type) *type = SUN_MAP_NONE;
  SetLastError(ERROR_BAD_NETPATH);
  return 0;
}

UINT SunDriveType(const char* drive) {
  if (!drive) return GetDriveTypeA(nullptr);
  std::string_view d(drive);
  if (d.size() >= 2 && IsSeparator(d[0]) && IsSeparator(d[1])) return DRIVE_NO_ROOT_DIR;
  std::string root(d);
  if (root.size() == 2 && root[1] == ':') root += '\\';
  return GetDriveTypeA(root.c_str());
}

int SunNetPathToUnc(const char*, DWORD size, char* out) {
  if (out && size) out[0] = '\0';
  SetLastError(ERROR_BAD_NETPATH);
  return 0;
}
