// The plug-in registry: the modules of the trusted folder with the types and extensions their
// version files name, the look-ups by URL extension and by MIME type, and the script list.
#include <strings.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pagepane/htmplugin.h"
#include "pagepane/htmscript.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/stateroot.h"
#include "win32/system.h"
#include "win32/version.h"
#include "win32/windows.h"
#include "win32/codepage.h"

namespace {

// A version block larger than this is no plug-in's.
constexpr DWORD kMaxVersionBlock = 1 << 20;
constexpr uint64_t kMaxFolderSetting = 4096;

bool LeadByte(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// Equal without regard to the case of single-byte letters; double-byte characters compare as
// they are.
bool EqualNoCaseMbcs(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (LeadByte(x)) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y))) return false;
  }
  return true;
}

// One string of the US English table, empty when missing; a value that does not lie within the
// block with its terminator is taken as missing.
std::string VersionString(const std::vector<char>& block, const char* name) {
  const std::string query = std::string("\\StringFileInfo\\040904e4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), query.c_str(), &value, &length) || !value || length == 0) return "";
  const char* p = static_cast<const char*>(value);
  const char* begin = block.data();
  const char* end = begin + block.size();
  if (p < begin || p >= end || length > size_t(end - p)) return "";
  const size_t n = strnlen(p, length);
  if (n == length) return "";  // no terminator inside the value
  return std::string(p, n);
}

}  // namespace

const char kHtmPluginUserAgent[] = "Mozilla/2.0 (compatible; Lookwell3.0; Windows95/NT)";

// ---- entries

HMODULE CHtmPluginEntry::Load() {
  if (!m_hModule) m_hModule.reset(LoadLibraryA(m_strPath.c_str()));
  return m_hModule.get();
}

void CHtmPluginEntry::Unload() {
  if (m_instances.empty()) m_hModule.reset();
}

// ---- the registry

CHtmPluginRegistry& HtmPluginRegistry() {
  static CHtmPluginRegistry registry;
  return registry;
}

CHtmPluginRegistry::~CHtmPluginRegistry() {
  for (size_t i = m_entries.size(); i-- > 0;) m_entries[i]->Unload();
}

std::string CHtmPluginRegistry::TrustedFolder() {
  std::string folder;
  try {
    const std::string root = pel::StateRootName();
    if (auto text = pel::win32::fs::ReadWholeFile(root + "/plugin-folder", kMaxFolderSetting)) {
      size_t at = 0;
      while (at < text->size() && folder.empty()) {
        size_t end = text->find('\n', at);
        std::string line = text->substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text->size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        folder = line.substr(start);
      }
    }
  } catch (const std::exception&) {
    folder.clear();
  }
  if (folder.empty()) {
    // The program's own folder: the viewer's when it is in the process.
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(GetModuleHandleA("LOOKWELL.EXE"), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    std::string program(path, n);
    const size_t cut = program.find_last_of("\\/");
    if (cut == std::string::npos) return "";
    folder = program.substr(0, cut + 1) + "Plugins";
  }
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

int CHtmPluginRegistry::EnsureScanned() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_bScanned) {
    m_bScanned = 1;
    Scan(TrustedFolder());
  }
  return 1;
}

void CHtmPluginRegistry::Scan(const std::string& folder) {
  if (folder.empty()) return;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  WIN32_FIND_DATAA found{};
  pel::win32::UniqueFind find(FindFirstFileA((folder + "*.so").c_str(), &found));
  if (!find) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) AddPluginFile(found.cFileName, folder.c_str());
  } while (FindNextFileA(find.get(), &found));
}

int CHtmPluginRegistry::AddPluginFile(const char* fileName, const char* folder) {
  if (!fileName || !folder) return 0;
  const std::string path = std::string(folder) + fileName;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0 || size > kMaxVersionBlock) return 0;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return 0;
  auto entry = std::make_unique<CHtmPluginEntry>();
  entry->m_strPath = path;
  entry->m_strDescription = VersionString(block, "FileDescription");
  entry->m_strExtensions = VersionString(block, "FileExtents");
  entry->m_strMimeTypes = VersionString(block, "MIMEType");
  entry->m_strProductName = VersionString(block, "ProductName");
  if (entry->m_strExtensions.empty() || entry->m_strMimeTypes.empty()) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_entries.push_back(std::move(entry));
  return 1;
}

bool HtmPluginExtensionMatches(const char* extensions, const char* url) {
  if (!extensions || !url) return false;
  std::string extension = url;
  const size_t dot = extension.rfind('.');
  if (dot != std::string::npos) extension.erase(0, dot + 1);
  const size_t hash = extension.find('#');
  if (hash != std::string::npos) extension.erase(hash);
  std::string rest = extensions;
  for (;;) {
    const size_t sep = rest.find_first_of(",|");
    // A separator in first place, or none: the whole rest is the last token.
    if (sep == std::string::npos || sep == 0) return EqualNoCaseMbcs(rest, extension);
    if (EqualNoCaseMbcs(rest.substr(0, sep), extension)) return true;
    rest.erase(0, sep + 1);
  }
}

int CHtmPluginRegistry::FindByExtension(const char* url) {
  EnsureScanned();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (HtmPluginExtensionMatches(m_entries[i]->m_strExtensions.c_str(), url)) return int(i);
  return -1;
}

int CHtmPluginRegistry::FindByType(const char* type, int first) {
  EnsureScanned();
  if (!type) return -1;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (size_t i = first < 0 ? 0 : size_t(first); i < m_entries.size(); ++i)
    if (m_entries[i]->m_strMimeTypes.find(type) != std::string::npos) return int(i);
  return -1;
}

CHtmPluginInstance* CHtmPluginRegistry::CreateInstance(int index) {
  EnsureScanned();
  CHtmPluginEntry* entry = Entry(index);
  if (!entry) return nullptr;
  try {
    return new CHtmPluginInstance(entry);
  } catch (...) {
    return nullptr;
  }
}

int CHtmPluginRegistry::RegisterWithScript(CHtmScriptHost* host) {
  EnsureScanned();
  if (!host) return 1;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const CHtmPluginEntry& e = *m_entries[i];
    host->EntryPlugin(LONG(i), e.m_strProductName.c_str(), e.m_strPath.c_str(), e.m_strDescription.c_str(),
                      e.m_strMimeTypes.c_str());
  }
  return 1;
}

CHtmPluginEntry* CHtmPluginRegistry::Entry(int index) {
  EnsureScanned();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)].get() : nullptr;
}

int CHtmPluginRegistry::Count() {
  EnsureScanned();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return int(m_entries.size());
}

void CHtmPluginRegistry::Reset() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (size_t i = m_entries.size(); i-- > 0;) {
    if (!m_entries[i]->m_instances.empty()) continue;
    m_entries[i]->Unload();
    m_entries.erase(m_entries.begin() + long(i));
  }
  m_bScanned = 0;
}
