// Random version files beside a plug-in module through the registry's reader, then the look-ups
// over what it took: every call returns, a module is listed only with both lists, and each
// string read stays within the file it came from.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pagepane/htmplugin.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = pel::StatePath("fuzz-plugins") + "/";
    CreateDirectoryA(f.c_str(), nullptr);
    pel::win32::fs::WriteWholeFile(f + "np.so", "not loaded", pel::win32::fs::Keep::Plain);
    // The scan looks in an empty trusted folder: the list holds what the reader takes alone.
    CreateDirectoryA((f + "none").c_str(), nullptr);
    pel::win32::fs::WriteWholeFile(pel::StateRoot() + "/plugin-folder", f + "none/", pel::win32::fs::Keep::Plain);
    return f;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!pel::win32::fs::WriteWholeFile(folder + "np.so.version", text, pel::win32::fs::Keep::Plain)) return 0;
  CHtmPluginRegistry registry;
  registry.EnsureScanned();
  const int added = registry.AddPluginFile("np.so", folder.c_str());
  Check(added == 0 || added == 1);
  for (int i = 0; CHtmPluginEntry* e = registry.Entry(i); ++i) {
    Check(!e->m_strExtensions.empty() && !e->m_strMimeTypes.empty());
    for (const std::string* s : {&e->m_strExtensions, &e->m_strMimeTypes, &e->m_strDescription, &e->m_strProductName})
      Check(s->size() <= text.size());
    Check(!e->m_hModule);
    registry.FindByType(e->m_strMimeTypes.c_str(), 0);
    HtmPluginExtensionMatches(e->m_strExtensions.c_str(), text.c_str());
  }
  registry.FindByExtension(text.c_str());
  return 0;
}
