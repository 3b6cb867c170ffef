// Storage providers: binding by URL scheme, log-on, the walks over their nodes, the updateex
// check and the properties a provider offers.
#include "lwdbbld/providers.h"

#include <new>
#include <type_traits>

#include "lwdbbld/changelist.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/sizefiles.h"
#include "lwdbbld/text.h"
#include "providers_internal.h"
#include "win32/lasterror.h"

namespace lwdbbld {

namespace {

using pel::com::ComPtr;

// Deeper trees are not walked: a provider whose folders loop would otherwise never end.
constexpr int kMaxWalkDepth = 512;
// A provider that never ends its property list is cut off here.
constexpr int kMaxOfferedProperties = 4096;

FILETIME ToFileTime(uint64_t time) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(time);
  ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return ft;
}

// A user or password as the provider gets it: wide, empty beyond 99 characters.
std::u16string CredentialText(const std::string& text) {
  std::u16string wide = SystemToWide(text);
  if (wide.size() > kCredentialChars) wide.clear();
  return wide;
}

const char16_t* OrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

bool AnyAccessData(const std::string& user, const std::string& password, const std::vector<BYTE>& data) {
  return !user.empty() || !password.empty() || !data.empty();
}

// Creates the provider of the URL's scheme, asking for `iid`.
// Why the last provider could not be created (empty when it was, or when the URL has no scheme).
std::string gProviderFailure;

void* CreateProvider(const std::string& url, REFIID iid) {
  gProviderFailure.clear();
  auto scheme = GetUrlScheme(url);
  if (!scheme) return nullptr;
  std::string text;
  auto clsid = ReadProviderClsid(*scheme, &text) ? pel::com::ParseGuid(text) : std::nullopt;
  void* object = nullptr;
  if (!clsid || FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object)) || !object) {
    gProviderFailure = CurrentEdition().english ? "the storage plug-in for " + *scheme + ": is not registered"
                                                 : *scheme + ": のストレージプラグインが登録されていません";
    return nullptr;
  }
  return object;
}

template <class Provider>
bool Logon(Provider* provider, const std::string& user, const std::string& password, const std::vector<BYTE>& data) {
  std::u16string u = CredentialText(user), p = CredentialText(password);
  return provider->Logon(OrNull(u), OrNull(p), static_cast<ULONG>(data.size()), data.empty() ? nullptr : data.data()) ==
         S_OK;
}

// Logs on (always, or only when there is access data) and opens the URL; releases the
// provider and answers null when either is refused.
template <class Provider>
Provider* LogonAndOpen(Provider* provider, const std::string& url, const std::string& user,
                       const std::string& password, const std::vector<BYTE>& data, bool alwaysLogon,
                       const uint64_t* referenceTime = nullptr) {
  if ((alwaysLogon || AnyAccessData(user, password, data)) && !Logon(provider, user, password, data)) {
    provider->Release();
    return nullptr;
  }
  if constexpr (std::is_same_v<Provider, IStorageUrlAccess>) {
    FILETIME ft = ToFileTime(*referenceTime);
    provider->SetReferenceTime(&ft);  // its answer matters only to ProviderReportsSince
  }
  std::u16string wideUrl = SystemToWide(url);
  if (provider->Open(wideUrl.c_str()) != S_OK) {
    provider->Release();
    return nullptr;
  }
  return provider;
}


}  // namespace

std::optional<std::string> GetUrlScheme(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  // A scheme names one key below the providers' key, never a path of keys.
  if (scheme.empty() || scheme.find('\\') != std::string::npos) return std::nullopt;
  return scheme;
}

bool ReadProviderClsid(const std::string& scheme, std::string* clsidText) {
  return ReadRegistryText((kStorageProvidersKey + scheme + "\\CLSID").c_str(), "", 64, clsidText);
}

IStorageSystem* OpenStorageSystem(const std::string& url, const std::string& user, const std::string& password,
                                  const std::vector<BYTE>& data) {
  auto* provider = static_cast<IStorageSystem*>(CreateProvider(url, IID_IStorageSystem));
  if (!provider) return nullptr;
  return LogonAndOpen(provider, url, user, password, data, false);
}

IStorageSystem* OpenStorageSystem(const SourceEntry& source) {
  return OpenStorageSystem(source.path, source.user, source.password, source.data);
}

IStorageSystem* OpenStorageSystemReusing(IStorageSystem* object, const std::string& url, const std::string& user,
                                         const std::string& password, const std::vector<BYTE>& data) {
  if (object) {
    TaskText protocol, host, path;
    auto scheme = GetUrlScheme(url);
    bool same = object->GetLocation(protocol.put(), host.put(), path.put()) == S_OK && scheme &&
                _stricmp(SystemText(protocol).c_str(), scheme->c_str()) == 0;
    if (!same) {
      object->Release();
      object = nullptr;
    }
  }
  if (!object) object = static_cast<IStorageSystem*>(CreateProvider(url, IID_IStorageSystem));
  if (!object) return nullptr;
  return LogonAndOpen(object, url, user, password, data, true);
}

IStorageUrlAccess* OpenStorageUrlAccess(const std::string& url, const std::string& user, const std::string& password,
                                        const std::vector<BYTE>& data, uint64_t referenceTime) {
  auto* provider = static_cast<IStorageUrlAccess*>(CreateProvider(url, IID_IStorageUrlAccess));
  if (!provider) return nullptr;
  return LogonAndOpen(provider, url, user, password, data, false, &referenceTime);
}

IStorageUrlAccess* GetUrlAccess(IUnknown* object) {
  void* access = nullptr;
  if (!object || object->QueryInterface(IID_IStorageUrlAccess, &access) != S_OK) return nullptr;
  return static_cast<IStorageUrlAccess*>(access);
}

std::string ProviderFailure() { return gProviderFailure; }

void ReportUrlNotFound(const std::string& url, const char* advice) {
  ReportWarning(gProviderFailure.empty() ? "指定されたURLが見つかりません" : gProviderFailure.c_str(), url.c_str(), advice);
}

IStorageSystem* OpenSourceOrWarn(const std::string& url, const std::string& user, const std::string& password,
                                 const std::vector<BYTE>& data) {
  IStorageSystem* object = OpenStorageSystem(url, user, password, data);
  if (!object) ReportUrlNotFound(url, "指示したURLをチェックしてください");
  return object;
}

int ProviderReportsSince(const std::string& url, uint64_t referenceTime) {
  ComPtr<IStorageUrlAccess> provider(static_cast<IStorageUrlAccess*>(CreateProvider(url, IID_IStorageUrlAccess)),
                                     false);
  if (!provider) return 0;
  FILETIME ft = ToFileTime(referenceTime);
  return provider->SetReferenceTime(&ft) != S_OK ? 1 : 0;
}

bool GetNodeUrl(IStorageSystem* node, std::string* url) {
  TaskText protocol, host, path;
  if (node->GetLocation(protocol.put(), host.put(), path.put()) != S_OK) return false;
  *url = SystemText(protocol) + "://" + SystemText(host) + "/" + SystemText(path);
  return true;
}

std::string StorageFailureText(HRESULT code) {
  switch (code) {
    case STORAGE_E_ACCESS_DENIED:
    case E_ACCESSDENIED: return CauseText(ERROR_ACCESS_DENIED);
    case STORAGE_E_NOT_FOUND: return CauseText(ERROR_FILE_NOT_FOUND);
    case STORAGE_E_BAD_NAME: return CauseText(ERROR_INVALID_NAME);
    default: return {};
  }
}

std::string DocumentFailureText(HRESULT code) {
  if (code == FILTERDESK_E_ENCRYPTED)
    return CurrentEdition().english ? "encrypted document: the converter does not read it"
                                    : "暗号化された文書です。変換プログラムでは読めません";
  return StorageFailureText(code);
}

int WalkStorageNode(IStorageSystem* node, ChangeList* list, int subfolders, int depth, const std::string& user,
                    const std::string& password, const std::vector<BYTE>& data) {
  std::string url;
  if (!GetNodeUrl(node, &url)) return 0;
  FILETIME time{};
  if (node->GetLastWriteTime(&time) != S_OK) time = FILETIME{};
  if (!AppendChange(list, url, 0, user, password, data, time.dwLowDateTime, time.dwHighDateTime)) return -1;
  if ((depth > 0 && subfolders != 1) || depth >= kMaxWalkDepth) return 0;
  for (;;) {
    if (Run().Stopped()) return -2;
    ComPtr<IStorageSystem> child;
    HRESULT hr = node->NextChild(child.Out());
    if (hr == S_OK && child) {
      int r = WalkStorageNode(child.Get(), list, subfolders, depth + 1, user, password, data);
      if (r < 0) return r;
      continue;
    }
    // A folder that cannot be listed now has not lost its documents: they stay, and the user
    // is told why it was not looked at.
    if (std::string cause = StorageFailureText(hr); !cause.empty()) {
      LogLeftOutFile(kLeftOutFolderUnreadable, url.c_str(), cause.c_str());
      Run().remark.store(98);
      MarkUnreachable(list, url);
    }
    return 0;
  }
}

int CollectStorageNodes(ChangeList* list) {
  int result = 1;
  for (const SourceEntry& source : SourceEntries()) {
    ComPtr<IStorageSystem> top(OpenStorageSystem(source), false);
    if (!top) {
      // A source out of reach (a network share down for a while) has not lost its documents.
      std::string path = source.path;
      StripTrailingSeparator(&path);
      ReportUrlNotFound(path, "このURLの文書はデータベースに残します");
      MarkUnreachable(list, path);
      // The run is not complete: the documents of the source were not looked at.
      Run().remark.store(98);
      continue;
    }
    result = WalkStorageNode(top.Get(), list, source.subfolders, 0, source.user, source.password, source.data);
    if (result == -2) break;
  }
  return result;
}

int AddNodeUrl(IStorageSystem* node, ChangeList* list) {
  std::string url;
  if (GetNodeUrl(node, &url)) AppendChange(list, url, 0, "", "", {}, 0, 0);
  return 0;
}

int CollectNodesSince(const std::vector<SourceEntry>& sources, ChangeList* list) {
  bool opened = false;
  for (const SourceEntry& source : sources) {
    uint64_t since = GetSourceTime(source.path, source.subfolders);
    ComPtr<IStorageUrlAccess> access(
        OpenStorageUrlAccess(source.path, source.user, source.password, source.data, since), false);
    if (!access) continue;
    opened = true;
    AddNodeUrl(access.Get(), list);
    while (!Run().Stopped()) {
      ComPtr<IStorageSystem> node;
      if (access->NextNode(node.Out(), 1, 0) != S_OK || !node) break;
      AddNodeUrl(node.Get(), list);
    }
  }
  return opened ? 0 : 1;
}

int CheckUpdateExSources(const std::string& sourceList) {
  TextReader in;
  if (!in.Open(sourceList)) return -1;
  std::string folder;
  std::vector<SourceTimeEntry> sources;
  try {
    if (!in.ReadLine(&folder)) {
      ReportError("処理内容記述ファイルが不正です", sourceList.c_str(), "更新・作成処理はできません。");
      LWDBBLD_TRACE(-1);
      return -1;
    }
    for (int r = 1; r == 1;) {
      SourceEntry entry;
      r = ReadSourceEntry(in, &entry);
      if (r != 2) sources.push_back(SourceTimeEntry{entry.path, entry.subfolders, 0});
    }
  } catch (const std::bad_alloc&) {
    ReportError("メモリが不足しています", sourceList.c_str(), "更新・作成処理はできません。");
    return -1;
  }
  // The reference time of a source is its last run's, from the database's time file.
  StripTrailingSeparator(&folder);
  ReadTimeFile(folder + "\\source.tim", sources);
  for (const SourceTimeEntry& source : sources) {
    std::string url = source.path;
    StripTrailingSeparator(&url);
    if (ProviderReportsSince(url, source.time)) return 1;
  }
  return 0;
}

int CollectOfferedProperties(IStorageSystem* source, const PropertyMap& map, AttributeList* attributes) {
  auto next = [source](PropertySpec* spec) {
    FULLPROPSPEC full{};
    DWORD type = 0;
    if (source->NextProperty(&full, &type) != S_OK) return false;
    const pel::com::UniqueTaskMem<OLECHAR> name(full.psProperty.ulKind == PRSPEC_LPWSTR ? full.psProperty.lpwstr : nullptr);
    if (spec) *spec = ToPropertySpec(full);
    return true;
  };
  source->ResetProperties();
  int count = 0;
  while (count < kMaxOfferedProperties && next(nullptr)) ++count;
  LogPropertyCount("GetNextPropType", count);
  source->ResetProperties();
  PropertySpec spec;
  for (int i = 0; i < count && next(&spec); ++i)
    if (PropertyMapAccepts(map, spec)) attributes->Add(spec);
  return count;
}

}  // namespace lwdbbld
