// Lists and preference files written in UTF-8. Every Linux editor writes UTF-8 while the
// builder reads its files as CP932: read so, the Japanese names of such a file name folders that
// do not exist, and a build would make a box under a garbled name. Such a file is refused before
// anything is made.
#include <strings.h>

#include <string>
#include <vector>

#include "lwdbbld/engine.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/sourcelist.h"
#include "win32/filesystem.h"

namespace lwdbbld {

namespace {

// Well-formed UTF-8 holding at least one character beyond ASCII.
bool LooksLikeUtf8(const std::string& text) {
  bool wide = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    wide = wide || length > 1;
    i += length;
  }
  return wide;
}

bool HasNonAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Whether a name of the file, read as CP932, names nothing on disk.
bool AnyMissing(const std::vector<std::string>& paths) {
  for (const std::string& p : paths)
    if (HasNonAscii(p) && pel::win32::fs::TargetKindOf(p) == pel::win32::fs::Kind::Missing) return true;
  return false;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The local path of a source entry ("file://host/path" or a plain path); empty for other URLs.
std::string LocalPath(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  if (strncasecmp(url.c_str(), "file://", 7) != 0) return "";
  const size_t hostEnd = url.find('/', scheme + 3);
  if (hostEnd == std::string::npos) return "";
  std::string path = url.substr(hostEnd + 1);
  const bool drive = path.size() > 1 && path[1] == ':';
  return drive ? path : "/" + path;
}

// The folders of the "DataPath" lines of a preference file.
std::vector<std::string> DataPathFolders(const std::string& text) {
  std::vector<std::string> folders;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || strncasecmp(line.c_str() + i, "DataPath", 8) != 0) continue;
    std::string value = line.substr(i + 8);
    std::string kept;
    for (char c : value)
      if (c != '"' && c != '\r') kept += c;
    const size_t first = kept.find_first_not_of(" \t=");
    kept = first == std::string::npos ? "" : kept.substr(first);
    for (size_t p = 0; p <= kept.size();) {
      size_t semi = kept.find(';', p);
      if (semi == std::string::npos) semi = kept.size();
      std::string folder = kept.substr(p, semi - p);
      while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) folder.pop_back();
      if (!folder.empty()) folders.push_back(folder);
      p = semi + 1;
    }
  }
  return folders;
}

void ReportUtf8File(const std::string& file) {
  ReportError(InEdition("the file is read as CP932 (Shift-JIS) and looks like UTF-8",
                        "ファイルは CP932 (シフトJIS) として読まれますが、UTF-8 のようです"),
              file.c_str(),
              InEdition("convert it with iconv -f UTF-8 -t CP932", "iconv -f UTF-8 -t CP932 で変換してください"),
              "データベースは変更しません");
}

}  // namespace

bool RefusesUtf8Files(const std::string& list) {
  if (auto text = pel::win32::fs::ReadWholeFile(list); text && LooksLikeUtf8(*text)) {
    std::vector<std::string> paths = {FirstLine(*text)};
    for (const SourceEntry& e : SourceEntries()) paths.push_back(LocalPath(e.path));
    if (AnyMissing(paths)) {
      ReportUtf8File(list);
      return true;
    }
  }
  const std::string preferences = PreferencesPath();
  if (auto text = pel::win32::fs::ReadWholeFile(preferences); text && LooksLikeUtf8(*text)) {
    if (AnyMissing(DataPathFolders(*text))) {
      ReportUtf8File(preferences);
      return true;
    }
  }
  return false;
}

}  // namespace lwdbbld
