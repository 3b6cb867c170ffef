#include "object.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "dialogs.h"
#include "filestore/filestore.h"
#include "filterdesk/wildcard.h"
#include "internal.h"
#include "sourcetext/provider.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/windows.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;

namespace filestore {
namespace {

using pel::com::ComPtr;

struct PropertyRow {
  const GUID* set;
  PROPID id;
  DWORD type;
};

const PropertyRow kProperties[] = {
    {&FMTID_SummaryInformation, 2, VT_BSTR},   {&FMTID_SummaryInformation, 4, VT_BSTR},
    {&FMTID_SummaryInformation, 5, VT_BSTR},   {&FMTID_SummaryInformation, 8, VT_BSTR},
    {&FMTID_SummaryInformation, 13, VT_DATE},  {&FMTID_Storage, 15, VT_DATE},
    {&FMTID_Storage, 19, VT_BSTR},             {&FMTID_PellucraneDocument, 0x31000009, VT_I4},
    {&FMTID_PellucraneDocument, 0x3100000A, VT_I4}, {&FMTID_PellucraneDocument, 0x3100000B, VT_DATE},
    {&FMTID_PellucraneDocument, 0x31100009, VT_BSTR}, {&FMTID_PellucraneDocument, 0x3110000A, VT_BSTR},
};

// States of the date chunks appended after the inner filter's own.
constexpr DWORD kNotSeen = 0;
constexpr DWORD kPending = 0x8000;
constexpr DWORD kDone = 0x8001;

constexpr size_t kMaxPath = 260;
// Deeper than any path of kMaxPath characters can go.
constexpr size_t kMaxListingDepth = 130;

LPOLESTR Copy(const std::u16string& s) { return pel::com::CoTaskStrDup(s.c_str(), s.size()); }

// Both forms hold ASCII alike, and the names and URLs of a walk are mostly ASCII: they go
// without the converter, which cost more than the rest of a listed entry.
std::optional<std::string> SystemText(std::u16string_view s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0x80) return pel::cp932::FromUtf16(s);
    out[i] = static_cast<char>(s[i]);
  }
  return out;
}

std::optional<std::u16string> WideText(std::string_view s) {
  std::u16string out(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return pel::cp932::ToUtf16(s);
    out[i] = static_cast<char16_t>(s[i]);
  }
  return out;
}

// The file-system path of a URL's path part: a drive path or a share gets "\", a Linux path
// keeps "/" ("file:///tmp/x" and "file:////tmp/x" both name /tmp/x).
std::u16string FileSystemPath(std::u16string p) {
  bool drive = p.size() >= 2 && p[1] == u':';
  bool share = p.size() >= 2 && p[0] == u'/' && p[1] == u'/';
  if (drive || share) {
    for (char16_t& c : p)
      if (c == u'/') c = u'\\';
  } else if (p.empty() || p[0] != u'/') {
    p.insert(p.begin(), u'/');
  }
  // A trailing separator names the same folder.
  while (p.size() > 1 && (p.back() == u'/' || p.back() == u'\\') && !(drive && p.size() == 3)) p.pop_back();
  return p;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

namespace fs = pel::win32::fs;

// The folders a walk has entered, by their identity: a link to a folder already entered (its
// own, or one above it) is not entered again.
using EnteredFolders = std::set<std::pair<uint64_t, uint64_t>>;
std::pair<uint64_t, uint64_t> Key(const fs::Entry& e) { return {e.id.device, e.id.inode}; }

// What a path in the system's form names, links followed; nullopt when it names nothing.
std::optional<fs::Entry> LookAt(const std::string& path) { return fs::Look(path, true); }

bool PlainOrFolder(const fs::Entry& e) { return e.kind == fs::Kind::File || e.kind == fs::Kind::Folder; }

class StorageObject;

// The IFilter part: the text of filterdesk's filter, followed by the creation and last-save
// times when that filter gives none of its own.
class FilterPart final : public IFilter {
 public:
  explicit FilterPart(StorageObject& owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  SCODE STDMETHODCALLTYPE Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes, ULONG* outFlags) override;
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* chunk) override;
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override;
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** value) override;
  SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void** ppunk) override {
    if (ppunk) *ppunk = nullptr;
    return E_NOTIMPL;
  }

 private:
  StorageObject& owner_;
};

class StorageObject final
    : public sourcetext::ProviderObject<StorageObject,
                                        pel::com::Serves<IStorageUrlAccess, IID_IStorageSystem, IID_IStorageUrlAccess>,
                                        pel::com::Serves<IStorageNode, IID_IStorageNode, IID_IStorageNode2>> {
 public:
  explicit StorageObject(IUnknown* parent) : ProviderObject(Module()), parent_(parent), filter_(*this) {}
  ~StorageObject() {
    CloseSearch();
    inner_.Reset();
    if (!password_.empty()) std::memset(password_.data(), 0, password_.size() * sizeof(char16_t));
  }

  // IStorageSystem.
  HRESULT STDMETHODCALLTYPE Open(LPCOLESTR url) override;
  HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem** child) override;
  HRESULT STDMETHODCALLTYPE ResetChildren() override {
    childCount_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(LPOLESTR* name) override {
    if (!name) return E_POINTER;
    size_t slash = url_.rfind(u'/');
    *name = Copy(slash == std::u16string::npos ? url_ : url_.substr(slash + 1));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetUrlParts(LPOLESTR* scheme, LPOLESTR* host, LPOLESTR* path) override {
    LPOLESTR* outs[] = {scheme, host, path};
    const std::u16string* parts[] = {&scheme_, &host_, &path_};
    for (int i = 0; i < 3; ++i) {
      if (!outs[i]) continue;
      *outs[i] = Copy(*parts[i]);
      if (!*outs[i]) {
        for (int j = 0; j < i; ++j)
          if (outs[j]) CoTaskMemFree(*outs[j]), *outs[j] = nullptr;
        return E_OUTOFMEMORY;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME* time) override {
    if (!time) return E_POINTER;
    if (!ReadStatus()) return E_FAIL;
    *time = lastWrite_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(DWORD* low, DWORD* high) override {
    if (!ReadStatus()) return E_FAIL;
    if (low) *low = sizeLow_;
    if (high) *high = sizeHigh_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChildCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE NextProperty(FULLPROPSPEC* property, DWORD* type) override {
    if (!property || !type) return E_POINTER;
    if (propertyIndex_ >= std::size(kProperties)) return E_FAIL;
    const PropertyRow& row = kProperties[propertyIndex_++];
    property->guidPropSet = *row.set;
    property->psProperty.ulKind = PRSPEC_PROPID;
    property->psProperty.propid = row.id;
    *type = row.type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResetProperties() override {
    propertyIndex_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFilter(IFilter** filter) override;
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR user, LPCOLESTR password, ULONG length, const BYTE* data) override;
  HRESULT STDMETHODCALLTYPE CheckAccess(LONG* result, LONG* kind) override {
    if (!result) return E_POINTER;
    *result = 0;
    if (kind && *kind == 1 && !IsSpecialFile()) {
      UniqueHandle h(CreateFileA(ansi_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (h) {
        *result = 1;
        h.reset();
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR verb) override { return OpenDocument(ansi_, verb); }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved18() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
  // With a reference time the object hands out only files written after it (folders always,
  // so that a walk reaches them), and lists them through NextNode.
  HRESULT STDMETHODCALLTYPE SetReferenceTime(FILETIME* time) override {
    if (!time) return E_POINTER;
    reference_ = uint64_t(time->dwHighDateTime) << 32 | time->dwLowDateTime;
    haveReference_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NextNode(IStorageSystem** node, LONG subfolders, LONG) override;

  // IStorageNode: the source dialogs and the path conversion.
  HRESULT STDMETHODCALLTYPE BrowseSource(HWND owner, void*, IStorageSystem** chosen, void*, LONG force) override;
  HRESULT STDMETHODCALLTYPE EditOptions(HWND owner, IStorageSystem* target, LPOLESTR* user, LPOLESTR* password,
                                        LONG* length, LPOLESTR* data, LONG userOnly) override;
  HRESULT STDMETHODCALLTYPE ConvertPath(void*, LPCOLESTR path, LPOLESTR* converted) override {
    return ConvertTablePath(path, converted);
  }
  HRESULT STDMETHODCALLTYPE NodeReserved7() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NodeReserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NodeReserved9() override { return E_NOTIMPL; }

 private:
  friend class FilterPart;

  // The filter is a part of the object, counted with it.
  IFilter* HeldFilter() override { return &filter_; }

  void CloseSearch() {
    search_.reset();
    pending_ = false;
  }
  bool ReadStatus();
  // Open on an entry of the folder listing that found this object: the listing read the
  // attributes, times and size as a look at the file and a handle would, and a walk asks every
  // file for them.
  HRESULT OpenListed(const std::u16string& url, const WIN32_FIND_DATAA& entry);
  bool IsSpecialFile() const;
  bool PassesTypeFilter(const std::string& name) const;
  // The next entry of a folder search (`pending` holds one that FindFirstFileA gave); 0, or
  // ERROR_NO_MORE_FILES at the end, or another error.
  static DWORD NextEntry(UniqueFind* search, bool* pending, WIN32_FIND_DATAA* data, const std::string& folder);
  // Whether an entry is handed out as a child (files must pass the type filter).
  bool Listed(const WIN32_FIND_DATAA& entry) const;
  std::u16string ChildUrl(const std::string& name) const;

  ComPtr<IUnknown> parent_;
  FilterPart filter_;
  std::u16string url_, scheme_, host_, path_;
  std::string ansi_;
  DWORD attributes_ = 0;
  bool statusKnown_ = false, listedStatus_ = false;
  // A look at the file found a plain file or a folder (the one a filter asks for first).
  mutable bool plainSeen_ = false;
  const WIN32_FIND_DATAA* listed_ = nullptr;
  FILETIME lastWrite_{}, created_{};
  DWORD sizeLow_ = 0, sizeHigh_ = 0;
  std::u16string user_, password_;
  bool haveUser_ = false, havePassword_ = false;
  std::string filterBytes_;
  std::vector<std::u16string> patterns_;
  bool exclude_ = false, noExtension_ = false, haveFilter_ = false;
  LONG childCount_ = 0;
  UniqueFind search_;
  bool pending_ = false;
  size_t propertyIndex_ = 0;
  ComPtr<IFilter> inner_;
  DWORD createdState_ = kNotSeen, savedState_ = kNotSeen;
  LONG lastChunk_ = -1;
  std::string shareRoot_;
  std::shared_ptr<EnteredFolders> entered_;
  bool haveReference_ = false;
  uint64_t reference_ = 0;
  // The folders below this one that NextNode is listing, deepest last.
  std::vector<ComPtr<IStorageSystem>> listing_;
  bool listingStarted_ = false;
};

HRESULT StorageObject::Open(LPCOLESTR url) {
  url_.clear();
  scheme_.clear();
  host_.clear();
  path_.clear();
  ansi_.clear();
  childCount_ = 0;
  propertyIndex_ = 0;
  statusKnown_ = listedStatus_ = plainSeen_ = false;
  if (!url) return STORAGE_E_OTHER;
  url_ = url;
  size_t colon = url_.find(u':');
  size_t slashes = url_.find(u"://");
  if (slashes != std::u16string::npos && slashes == colon) {
    scheme_ = url_.substr(0, colon);
    size_t hostEnd = url_.find(u'/', slashes + 3);
    host_ = url_.substr(slashes + 3, hostEnd == std::u16string::npos ? std::u16string::npos : hostEnd - slashes - 3);
    path_ = hostEnd == std::u16string::npos ? std::u16string() : url_.substr(hostEnd + 1);
  } else {
    // A bare path ("D:\dir", "/home/user/docs") names itself.
    scheme_ = u"file";
    path_ = url_;
  }
  std::optional<std::string> ansi = SystemText(FileSystemPath(path_));
  if (!ansi || ansi->size() > kMaxPath) return STORAGE_E_OTHER;
  ansi_ = *ansi;

  inner_.Reset();
  CloseSearch();
  if (!parent_) {
    shareRoot_.clear();
    std::optional<std::string> user = haveUser_ ? pel::cp932::FromUtf16(user_) : std::nullopt;
    std::optional<std::string> password = havePassword_ ? pel::cp932::FromUtf16(password_) : std::nullopt;
    HRESULT hr = ConnectSourceShare(ansi_, user ? user->c_str() : nullptr, password ? password->c_str() : nullptr,
                                    &shareRoot_);
    if (password) std::memset(password->data(), 0, password->size());
    if (FAILED(hr)) return hr;
  }
  DWORD attributes = listed_ ? listed_->dwFileAttributes : GetFileAttributesA(ansi_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_ACCESS_DENIED ? STORAGE_E_ACCESS_DENIED : STORAGE_E_OTHER;
  attributes_ = attributes;
  // The top of a walk starts its record of entered folders.
  if (!entered_) {
    entered_ = std::make_shared<EnteredFolders>();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      if (auto top = LookAt(ansi_)) entered_->insert(Key(*top));
  }
  return S_OK;
}

// Only regular files are read as documents: opening a pipe would wait for a writer, a device
// would never end.
bool StorageObject::IsSpecialFile() const {
  auto entry = LookAt(ansi_);
  if (!entry) return false;
  plainSeen_ = PlainOrFolder(*entry);
  return !plainSeen_;
}

HRESULT StorageObject::OpenListed(const std::u16string& url, const WIN32_FIND_DATAA& entry) {
  listed_ = &entry;
  const HRESULT hr = Open(url.c_str());
  listed_ = nullptr;
  if (hr != S_OK) return hr;
  created_ = entry.ftCreationTime;
  lastWrite_ = entry.ftLastWriteTime;
  const bool folder = attributes_ & FILE_ATTRIBUTE_DIRECTORY;
  sizeLow_ = folder ? 0 : entry.nFileSizeLow;
  sizeHigh_ = folder ? 0 : entry.nFileSizeHigh;
  listedStatus_ = true;
  // The listing's look at the entry tells a plain file from a pipe or a device as well.
  plainSeen_ = pel::win32::FoundPlainOrFolder(entry);
  return S_OK;
}

bool StorageObject::ReadStatus() {
  if (statusKnown_) return true;
  if (ansi_.empty()) return false;
  if (listedStatus_) {
    // What a handle would not open (a pipe, a device, a link to nothing) has no status.
    // The filter's own look at the file, just before its text is read, serves here too.
    if (!plainSeen_) {
      auto entry = LookAt(ansi_);
      if (!entry || !PlainOrFolder(*entry)) return false;
    }
    statusKnown_ = true;
    return true;
  }
  if (IsSpecialFile()) return false;
  UniqueHandle h(CreateFileA(ansi_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileTime(h.get(), &created_, nullptr, &lastWrite_) && GetFileSizeEx(h.get(), &size);
  h.reset();
  if (!ok) return false;
  if (attributes_ & FILE_ATTRIBUTE_DIRECTORY) size.QuadPart = 0;
  sizeLow_ = DWORD(size.QuadPart);
  sizeHigh_ = DWORD(uint64_t(size.QuadPart) >> 32);
  statusKnown_ = true;
  return true;
}

bool StorageObject::PassesTypeFilter(const std::string& name) const {
  if (!haveFilter_ || (patterns_.empty() && !noExtension_)) return true;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(name);
  bool matches = false;
  if (wide) {
    for (const std::u16string& p : patterns_)
      if (filterdesk::MatchWildcard(p.c_str(), wide->c_str()) == filterdesk::kMatch) matches = true;
    size_t dot = wide->rfind(u'.');
    if (noExtension_ && (dot == std::u16string::npos || dot + 1 == wide->size())) matches = true;
  }
  return exclude_ ? !matches : matches;
}

DWORD StorageObject::NextEntry(UniqueFind* search, bool* pending, WIN32_FIND_DATAA* data, const std::string& folder) {
  if (!*search) {
    std::string pattern = folder + (IsSeparator(folder.back()) ? "*.*" : "/*.*");
    search->reset(FindFirstFileA(pattern.c_str(), data));
    if (!*search) {
      DWORD e = GetLastError();
      return e == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_FILES : e;
    }
    *pending = true;
  }
  if (*pending) {
    *pending = false;
    return 0;
  }
  return FindNextFileA(search->get(), data) ? 0 : GetLastError();
}

bool StorageObject::Listed(const WIN32_FIND_DATAA& entry) const {
  std::string_view name(entry.cFileName);
  if (name == "." || name == "..") return false;
  if (haveReference_ && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      (uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32 | entry.ftLastWriteTime.dwLowDateTime) <= reference_)
    return false;
  if (ansi_.size() + name.size() >= 259) {
    WriteStorageLog("Path Too Long            ", unsigned(ansi_.size() + name.size()), ansi_.c_str(),
                    entry.cFileName, nullptr);
    return false;
  }
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || PassesTypeFilter(entry.cFileName);
}

std::u16string StorageObject::ChildUrl(const std::string& name) const {
  std::string path = ansi_;
  for (size_t i = 0; i < path.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;
    } else if (path[i] == '\\') {
      path[i] = '/';
    }
  }
  if (!path.empty() && path.back() == '/') path.pop_back();
  std::optional<std::u16string> wide = WideText("file:///" + path + "/" + name);
  return wide ? *wide : std::u16string();
}

HRESULT StorageObject::NextNode(IStorageSystem** node, LONG subfolders, LONG) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (!listingStarted_) {
    listingStarted_ = true;
    listing_.clear();
    ResetChildren();
  }
  for (;;) {
    IStorageSystem* at = listing_.empty() ? static_cast<IStorageUrlAccess*>(this) : listing_.back().Get();
    ComPtr<IStorageSystem> child;
    const HRESULT hr = at->NextChild(child.Out());
    if (hr == S_OK && child) {
      auto* object = static_cast<StorageObject*>(static_cast<IStorageUrlAccess*>(child.Get()));
      if (!(object->attributes_ & FILE_ATTRIBUTE_DIRECTORY)) {
        *node = child.Detach();
        return S_OK;
      }
      if (subfolders && listing_.size() < kMaxListingDepth) listing_.push_back(std::move(child));
      continue;
    }
    // The end of a folder (or one that cannot be listed: its files are not reported).
    if (listing_.empty()) return S_FALSE;
    listing_.pop_back();
  }
}

HRESULT StorageObject::NextChild(IStorageSystem** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(attributes_ & FILE_ATTRIBUTE_DIRECTORY) || ansi_.empty()) return S_OK;
  if (childCount_ == 0) {
    CloseSearch();
    // The top's walk starting again is a new walk: nothing is entered yet but the top.
    if (!parent_ && entered_) {
      entered_->clear();
      if (auto top = LookAt(ansi_)) entered_->insert(Key(*top));
    }
  }
  ComPtr<IStorageSystem> child;
  for (;;) {
    WIN32_FIND_DATAA entry{};
    DWORD e = NextEntry(&search_, &pending_, &entry, ansi_);
    if (e == ERROR_NO_MORE_FILES) return S_FALSE;
    if (e && !search_) {
      // A folder that went away has no children; one that cannot be read is told apart, so the
      // client can say that its files are left out.
      HRESULT why = FileError(e);
      return why == STORAGE_E_NOT_FOUND ? S_FALSE : why;
    }
    if (e) return STORAGE_E_ENUMERATION;
    if (!Listed(entry)) continue;
    // A folder entered before (through a link) is not walked again. The entry's attributes
    // are those of what a link names, so a file needs no look of its own.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      std::string path = ansi_ + (IsSeparator(ansi_.back()) ? "" : "/") + entry.cFileName;
      if (auto folder = LookAt(path)) {
        if (folder->kind == fs::Kind::Folder) {
          if (entered_ && !entered_->insert(Key(*folder)).second) {
            WriteStorageLog("Folder Entered Before    ", 0, path.c_str(), nullptr, nullptr);
            continue;
          }
        }
      }
    }
    if (!child) {
      auto* object = new (std::nothrow) StorageObject(static_cast<IStorageUrlAccess*>(this));
      if (!object) return S_OK;
      object->entered_ = entered_;
      object->haveReference_ = haveReference_;
      object->reference_ = reference_;
      object->QueryInterface(IID_IStorageSystem, child.OutVoid());
      object->Release();
      if (!child) return S_OK;
    }
    child->SetOptions(haveUser_ ? user_.c_str() : nullptr, havePassword_ ? password_.c_str() : nullptr,
                      ULONG(filterBytes_.size()), reinterpret_cast<const BYTE*>(filterBytes_.data()));
    std::u16string url = ChildUrl(entry.cFileName);
    auto* object = static_cast<StorageObject*>(static_cast<IStorageUrlAccess*>(child.Get()));
    if (!url.empty() && object->OpenListed(url, entry) == S_OK) {
      ++childCount_;
      *out = child.Detach();
      return S_OK;
    }
    std::string path = ansi_ + (IsSeparator(ansi_.back()) ? "" : "/") + entry.cFileName;
    HRESULT why = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? FileError(GetLastError()) : S_OK;
    if (why == STORAGE_E_ACCESS_DENIED || why == STORAGE_E_NOT_FOUND || why == STORAGE_E_BAD_NAME) continue;
    return STORAGE_E_ENUMERATION;
  }
}

HRESULT StorageObject::GetChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!(attributes_ & FILE_ATTRIBUTE_DIRECTORY) || ansi_.empty()) return S_OK;
  UniqueFind search;
  bool pending = false;
  WIN32_FIND_DATAA entry{};
  while (NextEntry(&search, &pending, &entry, ansi_) == 0)
    if (Listed(entry)) ++*count;
  return S_OK;
}

namespace {

std::string AnsiOf(LPCOLESTR s) {
  return s ? pel::cp932::FromUtf16(reinterpret_cast<const char16_t*>(s)).value_or(std::string()) : std::string();
}

LPOLESTR WideCopy(const std::string& s) {
  std::u16string w = pel::cp932::ToUtf16(s).value_or(u"");
  return pel::com::CoTaskStrDup(w.c_str(), w.size());
}

}  // namespace

HRESULT StorageObject::EditOptions(HWND owner, IStorageSystem* target, LPOLESTR* user, LPOLESTR* password,
                                   LONG* length, LPOLESTR* data, LONG userOnly) {
  OptionValues values;
  values.user = user ? AnsiOf(*user) : std::string();
  values.password = password ? AnsiOf(*password) : std::string();
  if (!userOnly && data && *data && length && *length > 0)
    values.filter = std::string(reinterpret_cast<const char*>(*data));
  HRESULT hr = ShowOptionsDialog(owner, userOnly != 0, &values);
  if (hr != S_OK) {
    if (!values.password.empty()) std::memset(values.password.data(), 0, values.password.size());
    return hr;
  }
  auto replace = [](LPOLESTR* slot, const std::string& v) {
    if (!slot) return;
    CoTaskMemFree(*slot);
    *slot = v.empty() ? nullptr : WideCopy(v);
  };
  replace(user, values.user);
  replace(password, values.password);
  std::string filter = userOnly ? std::string() : values.filter.value_or(std::string());
  if (data) {
    CoTaskMemFree(*data);
    *data = nullptr;
    if (!filter.empty()) {
      auto* bytes = static_cast<char*>(CoTaskMemAlloc(filter.size() + 1));
      if (bytes) std::memcpy(bytes, filter.c_str(), filter.size() + 1);
      *data = reinterpret_cast<LPOLESTR>(bytes);
    }
  }
  if (length) *length = filter.empty() ? 0 : LONG(filter.size() + 1);
  if (target) {
    std::u16string u = pel::cp932::ToUtf16(values.user).value_or(u"");
    std::u16string p = pel::cp932::ToUtf16(values.password).value_or(u"");
    target->SetOptions(values.user.empty() ? nullptr : u.c_str(), values.password.empty() ? nullptr : p.c_str(),
                       filter.empty() ? 0 : ULONG(filter.size() + 1),
                       filter.empty() ? nullptr : reinterpret_cast<const BYTE*>(filter.c_str()));
    if (!p.empty()) std::memset(p.data(), 0, p.size() * sizeof(char16_t));
  }
  if (!values.password.empty()) std::memset(values.password.data(), 0, values.password.size());
  return S_OK;
}

HRESULT StorageObject::BrowseSource(HWND owner, void*, IStorageSystem** chosen, void*, LONG force) {
  if (!chosen) return E_POINTER;
  *chosen = nullptr;
  for (;;) {
    std::optional<std::string> folder = ChooseFolder(owner);
    if (!folder) return 1;
    std::optional<std::string> unc = ResolveUncPath(*folder);
    if (!unc && !force) {
      MessageBoxA(owner, "作成元として追加するには、まず、共有設定を行ってからUNC形式で設定してください。",
                  "ディレクトリの選択", MB_ICONERROR);
      continue;
    }
    std::string path = unc.value_or(*folder);
    IUnknown* made = NewStorageObject(nullptr);
    if (!made) return E_OUTOFMEMORY;
    IStorageSystem* object = nullptr;
    HRESULT hr = made->QueryInterface(IID_IStorageSystem, reinterpret_cast<void**>(&object));
    made->Release();
    if (FAILED(hr)) return hr;
    object->SetOptions(haveUser_ ? user_.c_str() : nullptr, havePassword_ ? password_.c_str() : nullptr,
                       ULONG(filterBytes_.size()),
                       filterBytes_.empty() ? nullptr : reinterpret_cast<const BYTE*>(filterBytes_.data()));
    for (char& c : path)
      if (c == '\\') c = '/';
    std::u16string url = pel::cp932::ToUtf16("file:///" + path).value_or(u"");
    hr = object->Open(url.c_str());
    if (FAILED(hr)) {
      object->Release();
      return hr;
    }
    *chosen = object;
    return S_OK;
  }
}

HRESULT StorageObject::SetOptions(LPCOLESTR user, LPCOLESTR password, ULONG length, const BYTE* data) {
  if (!password_.empty()) std::memset(password_.data(), 0, password_.size() * sizeof(char16_t));
  haveUser_ = user != nullptr;
  user_ = user ? user : u"";
  havePassword_ = password != nullptr;
  password_ = password ? password : u"";
  filterBytes_.clear();
  patterns_.clear();
  exclude_ = noExtension_ = haveFilter_ = false;
  if (length == 0 || !data) return S_OK;
  filterBytes_.assign(reinterpret_cast<const char*>(data), length);
  std::string text(filterBytes_.c_str());  // up to the terminator
  haveFilter_ = true;
  exclude_ = !text.empty() && text[0] == '0';
  std::optional<std::u16string> list = pel::cp932::ToUtf16(text.empty() ? text : text.substr(1));
  if (!list) return S_OK;
  size_t at = 0;
  for (;;) {
    size_t comma = list->find(u',', at);
    std::u16string entry = list->substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
    if (entry == u"<>")
      noExtension_ = true;
    else
      patterns_.push_back(entry);
    if (comma == std::u16string::npos) break;
    at = comma + 1;
  }
  return S_OK;
}

HRESULT StorageObject::GetFilter(IFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  inner_.Reset();
  if (IsSpecialFile()) {
    WriteStorageLog("Not A Regular File       ", 0, ansi_.c_str(), nullptr, nullptr);
    return FILTERDESK_E_CANNOT_LOAD;
  }
  std::optional<std::u16string> path = pel::cp932::ToUtf16(ansi_);
  if (!path) return FILTERDESK_E_NO_TEXT;
  HRESULT hr = LoadIFilter(path->c_str(), inner_.Out());
  if (SUCCEEDED(hr) && inner_) {
    *filter = &filter_;
    AddRef();
    return S_OK;
  }
  inner_.Reset();
  if (hr != FILTERDESK_E_CANNOT_LOAD && hr != FILTERDESK_E_NO_TEXT) return hr;
  if (DWORD attributes = GetFileAttributesA(ansi_.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return hr;
    // A file that is there but may not be read is no file that no filter understands: the
    // client names the cause.
    UniqueHandle h(CreateFileA(ansi_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED ? STORAGE_E_ACCESS_DENIED : hr;
    return hr;
  }
  HRESULT why = FileError(GetLastError());
  if (why == STORAGE_E_NOT_FOUND || why == STORAGE_E_ACCESS_DENIED || why == STORAGE_E_BAD_NAME)
    return FILTERDESK_E_NO_TEXT;
  return why == STORAGE_E_NET_PATH ? STORAGE_E_ENUMERATION : FILTERDESK_E_CANNOT_LOAD;
}

HRESULT FilterPart::QueryInterface(REFIID riid, void** ppv) {
  return static_cast<IStorageUrlAccess&>(owner_).QueryInterface(riid, ppv);
}
ULONG FilterPart::AddRef() { return static_cast<IStorageUrlAccess&>(owner_).AddRef(); }
ULONG FilterPart::Release() {
  owner_.inner_.Reset();
  return static_cast<IStorageUrlAccess&>(owner_).Release();
}

SCODE FilterPart::Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes, ULONG* outFlags) {
  if (!owner_.ReadStatus()) return E_FAIL;
  owner_.createdState_ = owner_.savedState_ = kNotSeen;
  owner_.lastChunk_ = -1;
  if (!owner_.inner_) return E_FAIL;
  return owner_.inner_->Init(flags, count, attributes, outFlags);
}

SCODE FilterPart::GetChunk(STAT_CHUNK* chunk) {
  if (!chunk) return E_POINTER;
  if (!owner_.inner_) return E_FAIL;
  // An appended chunk whose value was not asked for is passed over.
  for (DWORD* state : {&owner_.createdState_, &owner_.savedState_})
    if (*state == kPending) *state = kDone;
  SCODE r = owner_.inner_->GetChunk(chunk);
  if (r == S_OK) {
    owner_.lastChunk_ = LONG(chunk->idChunk);
    if (chunk->attribute.psProperty.ulKind == PRSPEC_PROPID) {
      if (chunk->attribute.guidPropSet == FMTID_Storage && chunk->attribute.psProperty.propid == 15)
        owner_.createdState_ = kDone;
      if (chunk->attribute.guidPropSet == FMTID_SummaryInformation && chunk->attribute.psProperty.propid == 13)
        owner_.savedState_ = kDone;
    }
    return S_OK;
  }
  DWORD* state = owner_.createdState_ == kNotSeen ? &owner_.createdState_
                 : owner_.savedState_ == kNotSeen ? &owner_.savedState_
                                                  : nullptr;
  if (!state) return r;
  bool created = state == &owner_.createdState_;
  *chunk = STAT_CHUNK{};
  chunk->idChunk = ULONG(owner_.lastChunk_ + 1);
  chunk->breakType = CHUNK_NO_BREAK;
  chunk->flags = CHUNK_VALUE;
  chunk->locale = 0x411;
  chunk->attribute.guidPropSet = created ? FMTID_Storage : FMTID_SummaryInformation;
  chunk->attribute.psProperty.ulKind = PRSPEC_PROPID;
  chunk->attribute.psProperty.propid = created ? 15 : 13;
  chunk->idChunkSource = chunk->idChunk;
  owner_.lastChunk_ = LONG(chunk->idChunk);
  *state = kPending;
  return S_OK;
}

SCODE FilterPart::GetText(ULONG* count, WCHAR* buffer) {
  if (!owner_.inner_) return E_FAIL;
  if (owner_.createdState_ == kPending || owner_.savedState_ == kPending) return FILTER_E_NO_MORE_TEXT;
  return owner_.inner_->GetText(count, buffer);
}

SCODE FilterPart::GetValue(PROPVARIANT** value) {
  if (!value) return E_POINTER;
  DWORD* state = owner_.createdState_ == kPending ? &owner_.createdState_
                 : owner_.savedState_ == kPending ? &owner_.savedState_
                                                  : nullptr;
  if (!state) {
    if (!owner_.inner_) return E_FAIL;
    return owner_.inner_->GetValue(value);
  }
  auto* v = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
  if (!v) return E_OUTOFMEMORY;
  *v = PROPVARIANT{};
  v->vt = VT_FILETIME;
  v->filetime = state == &owner_.createdState_ ? owner_.created_ : owner_.lastWrite_;
  *state = kDone;
  *value = v;
  return S_OK;
}

}  // namespace

IUnknown* NewStorageObject(IUnknown* parent) {
  return static_cast<IStorageUrlAccess*>(new (std::nothrow) StorageObject(parent));
}

}  // namespace filestore
