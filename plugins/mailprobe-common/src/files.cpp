// File helpers the analyzers share.
#include "mailprobe/files.h"

#include <algorithm>

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"

namespace fs = pel::win32::fs;

namespace mlp {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  std::string out = folder;
  out += folder[0] == '/' ? '/' : '\\';
  out += name;
  return out;
}

std::string BaseName(const std::string& path) {
  size_t cut = pel::cp932::LastSeparator(path);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Extension(const std::string& path) {
  std::string name = BaseName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
  return path.substr(0, path.size() - Extension(path).size());
}

std::string FolderOf(const std::string& path) {
  size_t cut = pel::cp932::LastSeparator(path);
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool IsFileInside(const std::string& path, const std::string& folder) {
  if (fs::TargetKindOf(path) != fs::Kind::File) return false;
  auto file = fs::RealPath(path);
  auto top = fs::RealPath(folder);
  if (!file || !top) return false;
  // Both resolved alike, so one written form compares them; a root ("/", "C:\") keeps its
  // separator, any other folder takes its kind after it.
  const std::string f = pel::win32::FolderForm(*file);
  std::string root = pel::win32::FolderForm(*top);
  if (root.empty()) return false;
  if (pel::cp932::LastSeparator(root) != root.size() - 1) root += root[0] == '/' ? '/' : '\\';
  return f.size() > root.size() && f.compare(0, root.size(), root) == 0;
}

std::string RegString(HKEY root, const char* path, const char* name, size_t size) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "";
  std::string buffer(size, '\0');
  DWORD type = 0, bytes = static_cast<DWORD>(size);
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS)
    return "";
  buffer.resize(std::min<size_t>(bytes, buffer.size()));
  return buffer.substr(0, buffer.find('\0'));
}

std::vector<std::string> ListNames(const std::string& folder, const char* pattern, Entries kind) {
  std::vector<std::string> names;
  auto entries = fs::ListFolder(folder);
  if (!entries) return names;
  for (const fs::Entry& e : *entries) {
    const bool isFolder = fs::TargetKindOf(Join(folder, e.name)) == fs::Kind::Folder;
    if ((kind == Entries::Files && isFolder) || (kind == Entries::Folders && !isFolder) ||
        !pel::win32::MatchesPattern(pattern, e.name))
      continue;
    names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool PrivateTempName(const char* name, std::string* path) {
  std::string folder;
  if (!fs::PrivateTempFolder(&folder)) return false;
  *path = folder + name;
  return true;
}

int Deliver(const std::string& path, const std::string& bytes) {
  DeleteFileA(path.c_str());
  if (!fs::CreatePrivateFile(path) || !fs::WriteWholeFile(path, bytes, fs::Keep::Plain)) return -3;
  return 0;
}

DeliveredFiles::~DeliveredFiles() { DeleteAll(); }

void DeliveredFiles::Add(const std::string& path) {
  if (std::find(names_.begin(), names_.end(), path) == names_.end()) names_.push_back(path);
}

void DeliveredFiles::DeleteAll() {
  for (const std::string& name : names_) DeleteFileA(name.c_str());
  names_.clear();
}

}  // namespace mlp
