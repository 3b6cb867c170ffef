// dbwatch: whether a document may be read, and opening it. `check` allows exactly when the file
// ("file:///" stripped, the path mapped by the layer) opens for reading in this process; user
// and password are not consulted, and any failure gives the verdict 0. `execute` does only
// "open", through the layer's document opener, and refuses every other operation. The monitor
// never creates or waits on a named object, so the builder's "dbwatch" mutex is left alone.
#include <cstring>
#include <new>
#include <string>

#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/owned.h"
#include "win32/shellexec.h"
#include "win32/windows.h"

namespace {

// The storage-system table: only the file system here.
struct StorageSystemDef {
  char name[16];
};

std::string Narrow(const char16_t* s) { return s ? pel::cp932::FromUtf16(s).value_or(std::string()) : std::string(); }

// The file a name means: "file:///" stripped; a Linux path keeps "/", a drive path or share "\".
std::string FilePath(std::string name) {
  if (name.size() >= 8 && pel::cp932::LowerAscii(name.substr(0, 8)) == "file:///") {
    name.erase(0, 8);
    bool drive = name.size() >= 2 && name[1] == ':';
    bool share = name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
    if (!drive && !share && (name.empty() || name[0] != '/')) name.insert(name.begin(), '/');
  }
  return name;
}

}  // namespace

extern "C" PEL_EXPORT int loadsystems(StorageSystemDef** table, int) {
  if (!table) return 1;
  *table = new (std::nothrow) StorageSystemDef{"file"};
  return *table ? 0 : 1;
}

extern "C" PEL_EXPORT int freesystems(StorageSystemDef* table) {
  delete table;
  return 0;
}

extern "C" PEL_EXPORT int check(int* verdict, const char16_t* file, const char16_t*, const char16_t*, void*, int) {
  if (!verdict) return 1;
  *verdict = 0;
  std::string path = FilePath(Narrow(file));
  if (path.empty()) return 0;
  pel::win32::UniqueHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  if (!f) return 0;
  DWORD attributes = GetFileAttributesA(path.c_str());
  f.reset();
  *verdict = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  return 0;
}

extern "C" PEL_EXPORT int execute(StorageSystemDef* table, const char* file, int* out, const char16_t* operation) {
  if (out) *out = 0;
  if (!table || !file || !operation) return 1;
  std::u16string verb(operation);
  for (char16_t& c : verb)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  if (verb != u"open") return 1;
  std::string path = FilePath(file);
  HINSTANCE r = ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(r) > 32 ? 0 : 1;
}

PEL_EXPORT_TABLE({"loadsystems", 1, PEL_EXPORT_FN(loadsystems)}, {"freesystems", 2, PEL_EXPORT_FN(freesystems)},
                 {"check", 3, PEL_EXPORT_FN(check)}, {"execute", 4, PEL_EXPORT_FN(execute)})
