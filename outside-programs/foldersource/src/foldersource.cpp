// The file plug-in: a root for the computer, the mapped drives below it and their folders below
// them, listed when first asked and kept until the root is closed (the tree does not give child
// folders back). Every handle is checked against the folders alive, so a stale or foreign one
// answers as none. Texts are in the system's code page; a text entry answers its length without
// the terminating zero and copies the zero too when given a buffer.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "win32/file.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/windows.h"

#define FOLDERS_API extern "C" PEL_EXPORT

namespace {

struct Folder {
  Folder* parent = nullptr;
  std::string name;  // "Q:" for a drive the user mapped, the Linux place of the default C:
  std::string path;  // "C:\" for a drive, "C:\docs" below it; empty for the root
  bool listed = false;
  std::vector<std::unique_ptr<Folder>> children;
};

const char kRootName[] = "コンピュータ";

std::set<const Folder*>& Live() {
  static std::set<const Folder*> live;
  return live;
}

Folder* Of(void* handle) {
  auto* f = static_cast<Folder*>(handle);
  return f && Live().count(f) ? f : nullptr;
}

void Forget(Folder* f) {
  for (auto& c : f->children) Forget(c.get());
  Live().erase(f);
}

Folder* Add(Folder* parent, std::string name, std::string path) {
  auto child = std::make_unique<Folder>();
  child->parent = parent;
  child->name = std::move(name);
  child->path = std::move(path);
  Folder* raw = child.get();
  Live().insert(raw);
  parent->children.push_back(std::move(child));
  return raw;
}

void List(Folder* f) {
  if (f->listed) return;
  f->listed = true;
  if (!f->parent) {
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
      if (drives & (1u << i)) {
        std::string drive(1, static_cast<char>('A' + i));
        // A drive the user mapped goes by its letter; the default C: by its Linux place.
        std::string shown = pel::win32::ShownPath(drive + ":\\");
        Add(f, shown.compare(0, 2, drive + ":") == 0 ? drive + ":" : shown, drive + ":\\");
      }
    return;
  }
  std::string base = f->path;
  if (base.back() != '\\') base += '\\';
  WIN32_FIND_DATAA found{};
  pel::win32::UniqueFind find(FindFirstFileA((base + "*").c_str(), &found));
  if (!find) return;
  do {
    std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
    if (base.size() + name.size() >= MAX_PATH) continue;  // a source path must stay below MAX_PATH
    Add(f, name, base + name);
  } while (FindNextFileA(find.get(), &found));
}

int Answer(const std::string& text, char* buffer) {
  if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// "file:///C:/docs/": the folder's address as the file storage provider reads it.
std::string UrlOf(const Folder& f) {
  std::string url = "file:///" + f.path;
  for (char& c : url)
    if (c == '\\') c = '/';
  if (url.back() != '/') url += '/';
  return url;
}

}  // namespace

FOLDERS_API int Initialize() { return 1; }
FOLDERS_API void Terminate() {}
FOLDERS_API int GetMailerName(char* buffer) { return Answer(kRootName, buffer); }

FOLDERS_API void* OpenRootFolder(const char*) {
  auto* root = new Folder;
  root->name = kRootName;
  Live().insert(root);
  return root;
}

FOLDERS_API void CloseRootFolder(void* handle) {
  Folder* f = Of(handle);
  if (!f || f->parent) return;  // folders below a root go with it
  Forget(f);
  delete f;
}

FOLDERS_API int GetAccountCount(void*) { return -1; }
FOLDERS_API void* GetAccount(void*, int) { return nullptr; }

FOLDERS_API int GetChildFolderCount(void* handle) {
  Folder* f = Of(handle);
  if (!f) return -1;
  List(f);
  return static_cast<int>(f->children.size());
}

FOLDERS_API void* GetChildFolder(void* handle, int index) {
  Folder* f = Of(handle);
  if (!f) return nullptr;
  List(f);
  return index >= 0 && index < static_cast<int>(f->children.size()) ? f->children[index].get() : nullptr;
}

FOLDERS_API int GetName(void* handle, char* buffer) {
  Folder* f = Of(handle);
  return f ? Answer(f->name, buffer) : -1;
}

FOLDERS_API int GetFullPath(void* handle, char* buffer) {
  Folder* f = Of(handle);
  if (!f) return -1;
  return Answer(f->parent ? f->path : f->name, buffer);
}

FOLDERS_API int GetRootFolderPath(void*, char*) { return -1; }

// The root is no source: it has no address.
FOLDERS_API int GetURL(void* handle, char* buffer) {
  Folder* f = Of(handle);
  if (!f || !f->parent) return -1;
  return Answer(UrlOf(*f), buffer);
}

// 1 the computer, 2 a folder (drives included): the type the wizard takes for files.
FOLDERS_API int GetFolderType(void* handle) {
  Folder* f = Of(handle);
  return f ? (f->parent ? 2 : 1) : -1;
}

FOLDERS_API void* GetIcon(void*, int) { return nullptr; }
FOLDERS_API void* GetDefaultIcon() { return nullptr; }
