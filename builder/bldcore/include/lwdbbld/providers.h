// Document-storage providers: in-process COM objects bound by the scheme of a source's URL
// through "SOFTWARE\Pellucrane\Common\DSX\Storage\<scheme>\CLSID" (HKEY_LOCAL_MACHINE), logged
// on with the source's user, password and data, and walked node by node.
//
// Every function answers null or a failure value when a provider refuses; none of them reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lwdbbld/changelist.h"
#include "lwdbbld/sourcelist.h"
#include "storageapi/storage.h"

namespace lwdbbld {

inline constexpr const char* kStorageProvidersKey = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\";
// A user or password of more characters reaches the provider empty.
inline constexpr size_t kCredentialChars = 99;

// The text before the first ":" (the whole text without one); none for an empty scheme.
std::optional<std::string> GetUrlScheme(const std::string& url);
// The registered class id text of a scheme; false when there is none.
bool ReadProviderClsid(const std::string& scheme, std::string* clsidText);

// Each returns an object with one reference, or null.
IStorageSystem* OpenStorageSystem(const std::string& url, const std::string& user, const std::string& password,
                                  const std::vector<BYTE>& data);
IStorageSystem* OpenStorageSystem(const SourceEntry& source);
// Keeps `object` when it serves the URL's scheme, else releases it and binds anew; then logs
// on and opens the URL.
IStorageSystem* OpenStorageSystemReusing(IStorageSystem* object, const std::string& url, const std::string& user,
                                         const std::string& password, const std::vector<BYTE>& data);
IStorageUrlAccess* OpenStorageUrlAccess(const std::string& url, const std::string& user, const std::string& password,
                                        const std::vector<BYTE>& data, uint64_t referenceTime);
IStorageUrlAccess* GetUrlAccess(IUnknown* object);

// The warning for a source that cannot be opened: "指定されたURLが見つかりません" with the URL and
// the advice, or, when the URL's scheme has no storage plug-in that can be created, that cause.
void ReportUrlNotFound(const std::string& url, const char* advice);
// Why the last provider could not be created ("the storage plug-in for file: is not
// registered"); empty when it was.
std::string ProviderFailure();

// OpenStorageSystem, with the warning the runs give for a source that cannot be opened.
IStorageSystem* OpenSourceOrWarn(const std::string& url, const std::string& user, const std::string& password,
                                 const std::vector<BYTE>& data);

// 1 when the provider answers the reference time with non-zero: it has documents to report
// since then (filestore always answers so); 0 otherwise, also without a provider.
int ProviderReportsSince(const std::string& url, uint64_t referenceTime);

// The node's URL: protocol "://" host "/" path, in Shift-JIS; false when the node cannot tell.
bool GetNodeUrl(IStorageSystem* node, std::string* url);

// The system's words for a provider's code that names a file error (access denied, not found,
// a bad name); empty for any other code.
std::string StorageFailureText(HRESULT code);
// Why a document's text could not be had, for the left-out-file log: a storage failure as
// above, or the filter manager's word that the document is encrypted; empty for other codes.
std::string DocumentFailureText(HRESULT code);

// One change per node of every source of the source-entry list; the last walk's result, 1
// when no source could be opened.
int CollectStorageNodes(ChangeList* list);
// The node, its children, and deeper levels when `subfolders` is 1. 0, -2 when stopped, -1
// without memory.
int WalkStorageNode(IStorageSystem* node, ChangeList* list, int subfolders, int depth, const std::string& user,
                    const std::string& password, const std::vector<BYTE>& data);
// Every node a source's provider lists since the source's time in the source time table.
// 1 when no source could be opened, else 0.
int CollectNodesSince(const std::vector<SourceEntry>& sources, ChangeList* list);
int AddNodeUrl(IStorageSystem* node, ChangeList* list);

}  // namespace lwdbbld
