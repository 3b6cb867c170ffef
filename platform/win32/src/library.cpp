#include "win32/library.h"
#include "win32/owned.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileutil.h"
#include "process_find.h"
#include "win32/errors.h"
#include "win32/exports.h"
#include "win32/lasterror.h"

namespace pel::win32 {
namespace {

struct Module {
  void* dl = nullptr;
  int loads = 0;
};

struct Modules {
  std::mutex lock;
  std::unordered_map<uintptr_t, Module> byBase;  // loaded through LoadLibrary
};

Modules& TheModules() {
  static Modules* modules = new Modules;
  return *modules;
}

// File names a library name may have on disk, in order.
std::vector<std::string> LibraryCandidates(const std::string& name) {
  std::vector<std::string> candidates{name};
  size_t dot = name.rfind('.');
  std::string stem = name;
  if (dot != std::string::npos && dot > 0) {
    std::string ext = name.substr(dot);
    if (!EqualNoCase(ext, ".dll") && !EqualNoCase(ext, ".drv") && !EqualNoCase(ext, ".ocx") &&
        !EqualNoCase(ext, ".exe"))
      return candidates;
    stem = name.substr(0, dot);
    if (EqualNoCase(ext, ".exe")) candidates.push_back(stem);  // a program has no ending here
  } else {
    candidates.push_back(name + ".dll");
  }
  candidates.push_back(stem + ".so");
  candidates.push_back("lib" + stem + ".so");
  return candidates;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NameMatches(const std::string& fileName, const std::vector<std::string>& candidates) {
  for (const auto& c : candidates) {
    if (EqualNoCase(fileName, c)) return true;
  }
  return false;
}

struct LoadedObject {
  uintptr_t base = 0;
  std::string path;
};

// Every object in the process: the program first, then its libraries.
std::vector<LoadedObject> LoadedObjects() {
  std::vector<LoadedObject> objects;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* out = static_cast<std::vector<LoadedObject>*>(data);
        uintptr_t lowest = UINTPTR_MAX;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr;
        }
        if (lowest == UINTPTR_MAX) return 0;
        uintptr_t page = 4096;
        LoadedObject o;
        o.base = (info->dlpi_addr + lowest) & ~(page - 1);
        o.path = info->dlpi_name ? info->dlpi_name : "";
        if (out->empty() && o.path.empty()) o.path = ProgramFile();
        if (!o.path.empty()) out->push_back(std::move(o));
        return 0;
      },
      &objects);
  return objects;
}

std::optional<LoadedObject> FindLoaded(const std::vector<std::string>& candidates) {
  auto objects = LoadedObjects();
  for (const auto& o : objects) {
    if (NameMatches(BaseName(o.path), candidates)) return o;
  }
  return std::nullopt;
}

// The object holding an address, found without dladdr: dladdr also looks for the nearest
// symbol by walking the whole symbol table (about 14,000 instructions in the layer's library),
// and the look-ups of LoadLibrary and GetProcAddress need only the object.
const link_map* ObjectAt(const void* address, uintptr_t* base) {
  dl_find_object found;
  if (!address || _dl_find_object(const_cast<void*>(address), &found) != 0) return nullptr;
  *base = reinterpret_cast<uintptr_t>(found.dlfo_map_start);
  return found.dlfo_link_map;
}

uintptr_t BaseOf(const void* address) {
  uintptr_t base = 0;
  return ObjectAt(address, &base) ? base : 0;
}

// The folder of this layer's own library, as the file system knows it (device and inode).
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool known = false;
};

FolderId FolderOf(const std::string& file) {
  FolderId id;
  struct stat st;
  if (stat(detail::ParentFolder(file).c_str(), &st) == 0) id = FolderId{st.st_dev, st.st_ino, true};
  return id;
}

// A module beside the layer's library comes from the same build, which links every shared
// library with all its imports defined by the libraries it names (-z defs): its calls can be
// bound as they are first made, as the program's own are. Binding them all at the load was a
// third of the loader's work in a one-shot query. A module from anywhere else is bound whole at
// its load, so that a missing import fails LoadLibrary, as it must, instead of the call.
bool BesideTheLayer(const std::string& file) {
  if (file.find('/') == std::string::npos) return false;
  // Named in the folder the layer's library is named in: no look at the folder.
  const std::string& self = detail::LayerLibraryFile();
  if (!self.empty() && detail::ParentFolder(self) == detail::ParentFolder(file)) return true;
  const FolderId mine = FolderOf(file);
  // The layer's folder is taken at the first load; named as the module's, it is the look just
  // taken.
  static const FolderId layer = [&mine, &file] {
    const std::string& self = detail::LayerLibraryFile();
    if (self.empty()) return FolderId{};
    return detail::ParentFolder(self) == detail::ParentFolder(file) ? mine : FolderOf(self);
  }();
  return layer.known && mine.known && mine.dev == layer.dev && mine.ino == layer.ino;
}

uintptr_t BaseOfHandle(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  return BaseOf(map->l_ld);
}

DWORD LoadError(const char* message) {
  if (!message) return ERROR_MOD_NOT_FOUND;
  if (strstr(message, "undefined symbol")) return ERROR_PROC_NOT_FOUND;
  if (strstr(message, "invalid ELF header") || strstr(message, "file too short") || strstr(message, "wrong ELF class") ||
      strstr(message, "not an ELF"))
    return ERROR_BAD_EXE_FORMAT;
  return ERROR_MOD_NOT_FOUND;
}

std::optional<std::string> FindLibraryFile(const std::string& linuxName) {
  size_t slash = linuxName.rfind('/');
  if (slash != std::string::npos) {
    std::string folder = slash == 0 ? "/" : linuxName.substr(0, slash);
    return FindInFolder(folder, LibraryCandidates(linuxName.substr(slash + 1)), false);
  }
  auto candidates = LibraryCandidates(linuxName);
  if (auto loaded = FindLoaded(candidates)) return loaded->path;
  std::vector<std::string> folders{ProgramFolder()};
  for (auto& f : SplitSearchPath(getenv("LD_LIBRARY_PATH"))) folders.push_back(f);
  for (const auto& folder : folders) {
    if (auto found = FindInFolder(folder, candidates, false)) return found;
  }
  return std::nullopt;
}

// A handle to the object at `base` for symbol look-ups, or null; the caller closes it.
void* OpenForLookup(uintptr_t base) {
  uintptr_t start = 0;
  const link_map* object = ObjectAt(reinterpret_cast<const void*>(base), &start);
  if (!object || start != base || !object->l_name) return nullptr;
  if (!*object->l_name) return dlopen(nullptr, RTLD_LAZY);  // the program itself
  return dlopen(object->l_name, RTLD_LAZY | RTLD_NOLOAD);
}

// A symbol of the object itself, not one of the libraries it depends on.
void* OwnSymbol(void* dl, uintptr_t base, const char* name) {
  dlerror();
  void* symbol = dlsym(dl, name);
  return symbol && BaseOf(symbol) == base ? symbol : nullptr;
}

}  // namespace

const std::string& detail::LayerLibraryFile() {
  static const std::string file = [] {
    uintptr_t base = 0;
    const link_map* self = ObjectAt(reinterpret_cast<const void*>(&TheModules), &base);
    return std::string(self && self->l_name ? self->l_name : "");
  }();
  return file;
}

size_t LibraryLoadCount(HMODULE module) {
  std::lock_guard<std::mutex> g(TheModules().lock);
  size_t loads = 0;
  for (const auto& [base, m] : TheModules().byBase)
    if (!module || base == reinterpret_cast<uintptr_t>(module)) loads += m.loads;
  return loads;
}

}  // namespace pel::win32

using namespace pel::win32;

HMODULE LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (!name || !*name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat seen {};
  auto linuxName = HasFolder(name) ? detail::ToLinuxPathSeen(name, &seen) : LinuxPathOf(name);
  if (!linuxName) return nullptr;
  // A path that names a regular file itself (no link) is the library's file: the look that
  // mapped it was the look for it.
  auto path = S_ISREG(seen.st_mode) ? std::optional<std::string>(*linuxName) : FindLibraryFile(*linuxName);
  // A plain name that no folder holds may still be one the system's loader knows.
  std::string target = path ? *path : (HasFolder(name) ? std::string() : *linuxName);
  if (target.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  int mode = (flags & DONT_RESOLVE_DLL_REFERENCES) || (path && BesideTheLayer(target)) ? RTLD_LAZY : RTLD_NOW;
  dlerror();
  void* dl = dlopen(target.c_str(), mode | RTLD_LOCAL);
  if (!dl) {
    SetLastError(path ? LoadError(dlerror()) : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  uintptr_t base = BaseOfHandle(dl);
  if (!base) {
    dlclose(dl);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(TheModules().lock);
  Module& m = TheModules().byBase[base];
  m.dl = dl;
  ++m.loads;
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HMODULE>(base);
}

BOOL FreeLibrary(HMODULE module) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> g(TheModules().lock);
    auto it = TheModules().byBase.find(reinterpret_cast<uintptr_t>(module));
    if (it == TheModules().byBase.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dl = it->second.dl;
    if (--it->second.loads == 0) TheModules().byBase.erase(it);
  }
  dlclose(dl);  // each load took one reference of the loader's own
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) {
    auto objects = LoadedObjects();
    if (objects.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<HMODULE>(objects[0].base);
  }
  auto linuxName = LinuxPathOf(name);
  if (!linuxName) return nullptr;
  auto loaded = FindLoaded(LibraryCandidates(BaseName(*linuxName)));
  if (!loaded) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(loaded->base);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  auto base = reinterpret_cast<uintptr_t>(module);
  if (!module || !name) {
    SetLastError(!module ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* dl = OpenForLookup(base);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void (*found)() = nullptr;
  if (auto tableProc = reinterpret_cast<PelExportTableProc>(OwnSymbol(dl, base, PEL_EXPORT_TABLE_SYMBOL))) {
    size_t count = 0;
    const PelExportEntry* table = tableProc(&count);
    bool byOrdinal = IS_INTRESOURCE(name);
    WORD ordinal = LOWORD(reinterpret_cast<uintptr_t>(name));
    for (size_t i = 0; table && i < count && !found; ++i) {
      if (byOrdinal ? (table[i].ordinal != 0 && table[i].ordinal == ordinal)
                    : (table[i].name && strcmp(table[i].name, name) == 0)) {
        found = table[i].proc;
        // The table took the function's address through the dynamic linker, so a library
        // loaded before with the same exported name (every in-process server has a
        // DllGetClassObject) can stand in for this one's: prefer the library's own definition.
        if (BaseOf(reinterpret_cast<void*>(found)) != base && table[i].name)
          if (void* own = OwnSymbol(dl, base, table[i].name)) found = reinterpret_cast<void (*)()>(own);
      }
    }
  }
  if (!found && !IS_INTRESOURCE(name)) found = reinterpret_cast<void (*)()>(OwnSymbol(dl, base, name));
  dlclose(dl);
  if (!found) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(found);
}
