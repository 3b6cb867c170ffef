// The options' stores and checks.
#include "keeperdata/builderstore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regutil.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace keeperdata {
namespace {

const char kBuilderBase[] = "SOFTWARE\\Pellucrane\\LWDBBLD";
const char kExtensionKey[] = "SOFTWARE\\Pellucrane\\Common\\filterdesk\\AsText";
const char kPrefsKey[] = "SOFTWARE\\pellucrane\\boxclock\\OVPREFS";

DWORD Decimal(const std::string& s) { return static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, 10)); }

}  // namespace

std::vector<CBuilderSettingsStore::Row> CBuilderSettingsStore::BuilderTable() {
  return {
      {11, "\\Preferences", "TagFile", kText, "stdfscan.def"},
      {12, "\\Preferences", "TagFile", kText, "stdfscan.def"},
      {14, "\\Preferences", "Jp", kText, "ovprefsJp"},
      {15, "\\Preferences", "Eg", kText, "ovprefsEg"},
      {16, "\\CacheOptions", "CacheSize", kDword, "512"},
      {17, "\\CacheOptions", "SubdocsCacheSize", kDword, "16"},
      {18, "\\CacheOptions", "TermRunSize", kDword, "64"},
      {19, "\\CacheOptions", "TermsCacheSize", kDword, "4"},
      {20, "\\CacheOptions", "MergeCacheSize", kDword, "512"},
  };
}

CBuilderSettingsStore::CBuilderSettingsStore() {
  std::vector<Row> table = BuilderTable();
  SetRoot(HKEY_LOCAL_MACHINE, kBuilderBase, &table);
}

void CBuilderSettingsStore::SetRoot(HKEY root, const std::string& basePath, const std::vector<Row>* table) {
  root_ = root;
  base_ = basePath;
  rows_ = table ? *table : std::vector<Row>{};
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
}

const CBuilderSettingsStore::Row* CBuilderSettingsStore::Find(int id) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), id, [](const Row& r, int v) { return r.id < v; });
  return it != rows_.end() && it->id == id ? &*it : nullptr;
}

int CBuilderSettingsStore::Get(int id, DWORD* out) const {
  const Row* row = Find(id);
  if (!row) {
    *out = 0;
    return 0;
  }
  std::string path = base_ + row->subkey;
  if (row->type == kDword) {
    auto v = detail::ReadDword(root_, path.c_str(), row->value.c_str());
    *out = v ? *v : Decimal(row->defaultText);
  } else {
    auto v = detail::ReadString(root_, path.c_str(), row->value.c_str());
    *out = Decimal(v ? *v : row->defaultText);
  }
  return 0;
}

LONG CBuilderSettingsStore::Set(int id, DWORD value) const {
  const Row* row = Find(id);
  if (!row) return -1;
  std::string path = base_ + row->subkey;
  UniqueKey key;
  if (RegCreateKeyExA(root_, path.c_str(), 0, const_cast<char*>("VADUDI"), 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS) {
    return -1;
  }
  LONG rc;
  if (row->type == kDword) {
    rc = RegSetValueExA(key.get(), row->value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    rc = RegSetValueExA(key.get(), row->value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
  }
  return rc;
}

void CBuilderSettingsStore::GetExtensions(std::string* out) const {
  out->clear();
  UniqueKey key;
  if (RegOpenKeyExA(root_, base_.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[262];
    BYTE data[262];
    DWORD nameLen = sizeof name, dataLen = sizeof data - 1, type = 0;
    if (RegEnumValueA(key.get(), i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    data[dataLen] = 0;
    if (!out->empty()) *out += ",";
    *out += reinterpret_cast<char*>(data);
  }
}

LONG CBuilderSettingsStore::DeleteExtensions() const { return RegDeleteTreeA(root_, base_.c_str()); }

int CBuilderSettingsStore::SetExtensions(const std::string& text) const {
  UniqueKey key;
  if (RegCreateKeyExA(root_, base_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return 0;
  int count = 0;
  size_t p = 0;
  while (p < text.size()) {
    size_t b = text.find_first_not_of(", \t", p);
    if (b == std::string::npos) break;
    size_t e = text.find_first_of(", \t", b);
    std::string token = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // The data length leaves out the terminating zero, as the original store wrote it.
    RegSetValueExA(key.get(), token.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(token.data()),
                   static_cast<DWORD>(token.size()));
    ++count;
    p = e == std::string::npos ? text.size() : e;
  }
  return count;
}

CBuilderSettingsStore ExtensionStore() {
  CBuilderSettingsStore s;
  s.SetRoot(HKEY_LOCAL_MACHINE, kExtensionKey);
  return s;
}

OptionsValues ReadOptions() {
  OptionsValues v;
  v.workFolder = detail::ReadString(HKEY_LOCAL_MACHINE, kPrefsKey, "TempDir").value_or("");
  ExtensionStore().GetExtensions(&v.extensions);
  DWORD cache = 0;
  CBuilderSettingsStore().Get(CBuilderSettingsStore::kCacheSize, &cache);
  v.cacheKB = cache * 8;
  return v;
}

int CheckOptions(OptionsValues* values, const std::string& cacheText, int* control) {
  std::string& folder = values->workFolder;
  size_t b = folder.find_first_not_of(" \t");
  size_t e = folder.find_last_not_of(" \t");
  folder = b == std::string::npos ? std::string() : folder.substr(b, e - b + 1);
  *control = 1028;
  if (folder.empty()) return 3272;
  if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return 3273;
  *control = 1004;
  char* end;
  errno = 0;
  unsigned long kb = std::strtoul(cacheText.c_str(), &end, 10);
  bool digits = !cacheText.empty() && cacheText.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || errno || kb < kMinCacheKB || kb > kMaxCacheKB) return 3238;
  values->cacheKB = static_cast<unsigned>(kb);
  *control = 0;
  return 0;
}

bool WriteOptions(const OptionsValues& v) {
  bool ok = detail::WriteString(HKEY_LOCAL_MACHINE, kPrefsKey, "TempDir", v.workFolder) == ERROR_SUCCESS;
  CBuilderSettingsStore ext = ExtensionStore();
  ext.DeleteExtensions();
  ext.SetExtensions(v.extensions);
  ok = CBuilderSettingsStore().Set(CBuilderSettingsStore::kCacheSize, v.cacheKB / 8) == ERROR_SUCCESS && ok;
  return ok;
}

unsigned SpinCacheValue(unsigned v, int delta) {
  long s = v < kMinCacheKB ? 500 : v >= 262144 ? 32767 : static_cast<long>(v / 8);
  long next = (s + delta) * 8;
  return static_cast<unsigned>(std::clamp<long>(next, kMinCacheKB, kMaxCacheKB));
}

int CheckPickedWorkFolder(const std::string& folder) {
  if (folder.empty() || folder[0] == '\\') return 3274;
  std::string drive = folder.substr(0, folder.find('\\'));
  std::string root = drive.size() == 2 && drive[1] == ':' ? drive + "\\" : drive;
  return GetDriveTypeA(root.c_str()) == DRIVE_FIXED ? 0 : 3274;
}

std::string HomePageAddress() {
  return detail::ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\HomePageURL", "LWHF")
      .value_or("https://www.pellucrane.example/");
}

std::string TutorialProgram() {
  auto folder = detail::ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwhfTheatre");
  if (!folder) return {};
  return *folder + "\\tutorialplayer.exe";
}

bool TutorialEnabled() {
  auto v = detail::ReadDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\FileGroupSelection", "10807");
  return v && *v == 1;
}

}  // namespace keeperdata
