#include "spoolwalk.h"

#include <functional>
#include <vector>

#include "win32/confined.h"
#include "win32/filesystem.h"
#include "win32/windows.h"

namespace deepskiff {
namespace {

namespace fs = pel::win32::fs;

constexpr int kDepthLimit = 64;

char SeparatorOf(const std::string& path) {
  return path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':') ? '\\' : '/';
}

std::string Join(const std::string& folder, const std::string& name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += SeparatorOf(folder);
  out += name;
  return out;
}

// One walk: subfolders entered (and, when `removeFolders`, removed after), every other entry
// handed to `file`, which answers false to mark the result.
struct Walk {
  std::function<bool(const std::string& path, const fs::Entry& entry)> file;
  bool removeFolders = true;

  bool Run(const std::string& folder, int depth) const {
    if (depth > kDepthLimit) return false;
    auto entries = fs::ListFolder(folder);
    if (!entries) return false;
    bool ok = true;
    for (const fs::Entry& e : *entries) {
      if (e.name == "." || e.name == ".." || !fs::IsPlainName(e.name)) continue;
      const std::string path = Join(folder, e.name);
      // The directory bit, not "attributes exactly 16": a read-only folder is a folder.
      if (e.kind == fs::Kind::Folder) {
        if (!Run(path, depth + 1)) ok = false;
        if (removeFolders && !RemoveDirectoryA(path.c_str())) ok = false;
      } else if (!file(path, e)) {
        ok = false;
      }
    }
    return ok;
  }
};

int RunWalk(const std::string& folder, const Walk& walk) {
  // The top is the caller's and may be a link; nothing below it is followed.
  if (IsRefusedSpoolTop(folder) || fs::TargetKindOf(folder) != fs::Kind::Folder) return 0;
  return walk.Run(folder, 0) ? 1 : 0;
}

}  // namespace

bool FolderExists(const std::string& folder) { return !folder.empty() && fs::IsFolder(folder); }

bool IsRefusedSpoolTop(const std::string& folder) { return folder.empty() || fs::IsRefusedTop(folder); }

int DeleteAllFiles(const std::string& folder) {
  Walk w;
  w.file = [](const std::string& path, const fs::Entry&) {
    DeleteFileA(path.c_str());  // a file that stays is not noted
    return true;
  };
  return RunWalk(folder, w);
}

int DeleteSmallFiles(const std::string& folder, uint64_t kilobytes) {
  Walk w;
  const uint64_t limit = kilobytes * 1024;
  w.file = [limit](const std::string& path, const fs::Entry& e) {
    if (e.kind == fs::Kind::File && e.size < limit && e.size < (uint64_t{1} << 32)) {
      DeleteFileA(path.c_str());
      return true;
    }
    return false;
  };
  return RunWalk(folder, w);
}

int DeleteFilesByExtension(const std::string& folder, const std::string& extension) {
  Walk w;
  w.file = [&extension](const std::string& path, const fs::Entry& e) {
    size_t dot = e.name.rfind('.');
    if (dot == std::string::npos || e.name.compare(dot + 1, std::string::npos, extension) != 0) return false;
    DeleteFileA(path.c_str());
    return true;
  };
  return RunWalk(folder, w);
}

int CopyAllFiles(const std::string& folder, const std::string& target) {
  if (!FolderExists(target)) return 0;
  Walk w;
  w.removeFolders = false;
  w.file = [&target](const std::string& path, const fs::Entry& e) {
    if (e.kind == fs::Kind::File) CopyFileA(path.c_str(), Join(target, e.name).c_str(), FALSE);
    return true;  // links and special files are not copied; failures of single files not noted
  };
  return RunWalk(folder, w);
}

bool MakeFolderLevels(const std::string& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  size_t first = folder.find_first_of("\\/");
  if (first == std::string::npos) return false;
  std::string path = folder.substr(0, first + 1);
  if (!FolderExists(path)) return false;
  size_t start = first + 1;
  while (start < folder.size()) {
    size_t end = folder.find_first_of("\\/", start);
    std::string name = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? folder.size() : end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return false;
    path = Join(path, name);
    fs::Kind kind = fs::TargetKindOf(path);
    if (kind == fs::Kind::Folder) continue;
    if (kind != fs::Kind::Missing || !CreateDirectoryA(path.c_str(), nullptr)) return false;
  }
  return true;
}

}  // namespace deepskiff
