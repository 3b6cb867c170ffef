// CLogStorageSystem: one node of a communication-log tree (definition, log file or item) as a
// storage-provider object, and CLogTextFilter, the text filter of an item.
#include "provider.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "com/server.h"
#include "pagecutter/newscut.h"
#include "sourcetext/provider.h"
#include "sourcetext/sourcetext.h"
#include "storageapi/logitem.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace logsnip {
namespace {

constexpr int kDefinitionLevel = 100, kLogLevel = 200, kItemLevel = 300;

bool IsLead(const std::string& s, size_t at) {
  return at + 1 < s.size() && pel::cp932::IsLeadByte(static_cast<unsigned char>(s[at]));
}

// A full Linux path holds "/", which ends an address component: in addresses its separators
// are written as "\" (a component starting with one "\" is such a path).
std::string EncodeComponent(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = path;
  for (size_t i = 0; i < out.size(); i += IsLead(out, i) ? 2 : 1)
    if (out[i] == '/') out[i] = '\\';
  return out;
}
std::string DecodeComponent(const std::string& component) {
  if (component.size() < 2 || component[0] != '\\' || component[1] == '\\') return component;
  std::string out = component;
  for (size_t i = 0; i < out.size(); i += IsLead(out, i) ? 2 : 1)
    if (out[i] == '\\') out[i] = '/';
  return out;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return "\\" + name;
  char last = folder.back();
  if (last == '/' || (last == '\\' && !(folder.size() >= 2 && IsLead(folder, folder.size() - 2)))) return folder + name;
  bool linux = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
  return folder + (linux ? "/" : "\\") + name;
}

struct Definition {
  bool found = false;
  std::string name, extension, folder, cutter;
  DWORD subFolder = 0;
};

std::string ReadString(HKEY key, const char* name, DWORD limit) {
  std::vector<char> buffer(limit + 1, '\0');
  DWORD size = limit, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  buffer[size < limit ? size : limit] = 0;
  return buffer.data();
}

// The definition whose key name reads as `number` (as atoi reads both).
Definition FindDefinition(const std::string& number) {
  Definition d;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDefinitionsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return d;
  int wanted = std::atoi(number.c_str());
  for (DWORD index = 0;; ++index) {
    char name[261];
    DWORD length = sizeof name;
    LONG r = RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    UniqueKey sub;
    if (RegOpenKeyExA(key.get(), name, 0, KEY_READ, sub.put()) != ERROR_SUCCESS) continue;
    if (std::atoi(name) == wanted) {
      d.found = true;
      d.name = ReadString(sub.get(), "Name", 260);
      d.extension = ReadString(sub.get(), "Extension", 260);
      d.folder = ReadString(sub.get(), "Folder", 260);
      d.cutter = ReadString(sub.get(), "Cutter", 260);
      DWORD value = 0, size = sizeof value, type = 0;
      if (RegQueryValueExA(sub.get(), "SubFolder", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          type == REG_DWORD)
        d.subFolder = value;
      break;
    }
  }
  return d;
}

std::string WorkFolder() {
  std::string base;
  char value[261];
  for (const char* name : {"TEMP", "TMP"}) {
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (n > 0 && n < sizeof value) {
      base = value;
      break;
    }
  }
  if (base.empty()) {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", 0, KEY_READ, key.put()) ==
        ERROR_SUCCESS) {
      base = ReadString(key.get(), "Pllib32User", 255);
    }
  }
  if (base.empty()) base = ".\\";
  std::string folder = JoinPath(base, "HFWork.$$$");
  // Item files hold the logs' text: a work folder that others could enter or that another
  // user made first is not used; the state root's temporary folder takes its place.
  if (sourcetext::MakePrivateFolder(folder)) return folder;
  try {
    folder = pel::StatePath("tmp/HFWork.$$$");
  } catch (const pel::StateRootError&) {
    return folder;
  }
  sourcetext::MakePrivateFolder(folder);
  return folder;
}

std::string DefinitionFilePath() {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCutterKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
  std::string path = ReadString(key.get(), "DefinitionFile", 255);
  return path;
}

bool OpensForReading(const std::string& path) {
  if (path.empty()) return false;
  UniqueHandle h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return false;
  return true;
}

// A time as whole seconds since 1970, as the file status keeps it.
FILETIME WholeSeconds(const FILETIME& t) {
  return sourcetext::TimeToFileTime(pel::win32::FileTimeToUnixTime(t));
}

struct FileStatus {
  bool valid = false;
  FILETIME created{}, modified{};
};

FileStatus ReadStatus(const std::string& path) {
  FileStatus s;
  UniqueHandle h(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return s;
  FILETIME created{}, written{};
  s.valid = GetFileTime(h.get(), &created, nullptr, &written);
  h.reset();
  s.created = WholeSeconds(created);
  s.modified = WholeSeconds(written);
  return s;
}

// The item files of one cut of a log file: deleted when the log-file node and every item node
// made from it are gone, so that a walk leaves nothing in the work folder.
struct ItemFiles {
  ~ItemFiles() {
    for (const std::string& p : paths) DeleteFileA(p.c_str());
  }
  std::vector<std::string> paths;
};

// The IStorageNode tear-off shared by a tree's objects; its maker is the root object.
class NodeTearOff final : public sourcetext::NodeTearOff<> {
 public:
  HRESULT STDMETHODCALLTYPE BrowseSource(HWND, void*, IStorageSystem** chosen, void*, LONG) override {
    if (chosen) *chosen = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EditOptions(HWND, IStorageSystem*, LPOLESTR*, LPOLESTR*, LONG*, LPOLESTR*, LONG) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR, LPCOLESTR, ULONG, const BYTE*) override { return S_OK; }
};

// The item files of a cut of `logFile`, or none; their number is their position.
struct Cut {
  std::string logFile;
  FileStatus status;
  std::shared_ptr<ItemFiles> items;
};

// Cuts a log file into item files in the work folder.
Cut CutInto(CHFNewsCut& cutter, const std::string& logFile, const std::string& workFolder, const std::string& number) {
  Cut cut;
  cut.logFile = logFile;
  cut.status = ReadStatus(logFile);
  Definition d = FindDefinition(number);
  if (logFile.empty()) return cut;
  CString chosen;
  if (cutter.StartCut(logFile.c_str(), workFolder.c_str(), d.cutter.c_str(), &chosen) < 0) return cut;
  cut.items = std::make_shared<ItemFiles>();
  for (int guard = 0; guard < 1000000; ++guard) {
    CString item;
    if (!cutter.Cut(&item)) break;
    std::string path(LPCSTR(item), size_t(item.GetLength()));
    if (path.empty()) {
      cutter.EndCut();
      break;
    }
    cut.items->paths.push_back(path);
  }
  return cut;
}

bool SameStatus(const FileStatus& a, const FileStatus& b) {
  return a.valid == b.valid && CompareFileTime(&a.modified, &b.modified) == 0 &&
         CompareFileTime(&a.created, &b.created) == 0;
}

class Tree {
 public:
  Tree() {
    sourcetext::KeepVesselLoaded();
    std::string path = DefinitionFilePath();
    cutter.Init(path.c_str(), "LOG");
  }
  // The item files of an item opened by its address: the walk that made them has ended and
  // removed them. The log is cut again, once for all the items of one log opened in turn.
  const Cut& CutFor(const std::string& logFile, const std::string& workFolder, const std::string& number) {
    if (!recut.items || recut.logFile != logFile || !SameStatus(recut.status, ReadStatus(logFile))) {
      recut = Cut{};
      recut = CutInto(cutter, logFile, workFolder, number);
    }
    return recut;
  }
  CHFNewsCut cutter;
  NodeTearOff tearOff;
  Cut recut;
};

class LogTextFilter final : public sourcetext::TextFilter<LogTextFilter> {
 public:
  LogTextFilter(std::string text, const FileStatus& status)
      : TextFilter(Module()), text_(std::move(text)), status_(status) {}

  SCODE STDMETHODCALLTYPE Init(ULONG, ULONG, const FULLPROPSPEC*, ULONG* flags) override {
    std::memset(marks_, 0, sizeof marks_);
    if (flags) *flags = 0;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* chunk) override {
    if (!chunk) return E_POINTER;
    int position = chunkPosition_++;
    if (position >= 3) return FILTER_E_END_OF_CHUNKS;
    ++lastChunk_;
    sourcetext::DescribeChunk(chunk, lastChunk_, position == 0, position == 1 ? FMTID_SummaryInformation : FMTID_Storage,
                              position == 0 ? 19 : position == 1 ? 13 : 15);
    // The described chunk is the one served next, also for a consumer that stops asking for
    // text at FILTER_S_LAST_TEXT.
    contentPosition_ = position;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override {
    if (contentPosition_ >= 3 || marks_[contentPosition_] == 2) {
      ++contentPosition_;
      return FILTER_E_END_OF_CHUNKS;
    }
    if (contentPosition_ != 0) return E_FAIL;
    bool done = false;
    SCODE r = sourcetext::DeliverText(text_, &delivered_, count, buffer, &done);
    if (done) marks_[0] = 2;
    return r;
  }
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (contentPosition_ != 1 && contentPosition_ != 2) return FILTER_E_END_OF_CHUNKS;
    PROPVARIANT* v = sourcetext::NewFileTimeValue(contentPosition_ == 1 ? status_.modified : status_.created);
    if (!v) return E_OUTOFMEMORY;
    marks_[contentPosition_] = 2;
    ++contentPosition_;
    *value = v;
    return S_OK;
  }

 private:
  ULONG lastChunk_ = 0;
  int chunkPosition_ = 0;
  int contentPosition_ = 0;
  size_t delivered_ = 0;
  std::string text_;
  int marks_[3] = {};
  FileStatus status_;
};

struct LogLocation {
  int level = 0;
  std::string path, logFile, itemFile;
};

class LogObject final : public sourcetext::SourceNode<LogObject> {
 public:
  explicit LogObject(std::shared_ptr<Tree> tree) : SourceNode(Module()), tree_(std::move(tree)) {}
  ~LogObject() {
    DropFilter();
    if (tree_->tearOff.maker == this) tree_->tearOff.maker = nullptr;
    tree_->tearOff.Release();
  }

  HRESULT STDMETHODCALLTYPE Open(LPCOLESTR url) override;
  HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem** child) override;
  HRESULT STDMETHODCALLTYPE ResetChildren() override {
    if (!node_) return E_FAIL;
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(LPOLESTR* name) override {
    if (!node_) return E_FAIL;
    if (!name) return E_POINTER;
    *name = sourcetext::OleText(location_.level == kItemLevel ? location_.logFile : location_.path);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME* time) override {
    if (!node_ || location_.level == kDefinitionLevel || !status_.valid) return E_FAIL;
    if (!time) return E_POINTER;
    *time = status_.modified;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(DWORD* low, DWORD* high) override {
    if (!node_) return E_FAIL;
    if (low) *low = 0;
    if (high) *high = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFilter(IFilter** filter) override;
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR, LPCOLESTR, ULONG, const BYTE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckAccess(LONG* granted, LONG* kind) override;
  HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR) override { return E_FAIL; }

  void MarkRoot() { tree_->tearOff.maker = this; }
  const std::string& NodePath() const { return location_.path; }
  size_t ChildCount() const { return children_.size(); }

 private:
  HRESULT QueryTearOff(REFIID riid, void** ppv) override {
    if (riid != IID_IStorageNode) return E_NOINTERFACE;
    tree_->tearOff.AddRef();
    *ppv = static_cast<IStorageNode*>(&tree_->tearOff);
    return S_OK;
  }
  void MakeNode();
  void ListLogFiles();
  void CutLogFile();
  // An item opened by its address: its text from a new cut of its log file.
  void TakeItemOfNewCut();

  std::shared_ptr<Tree> tree_;
  std::string definitionNumber_, workFolder_;
  FileStatus status_;
  LogLocation location_;
  std::vector<LogLocation> children_;
  size_t cursor_ = 0;
  std::shared_ptr<ItemFiles> items_;
  // The text of an item opened by its address (none: the log holds no such item now).
  std::optional<std::string> itemText_;
  bool byAddress_ = false;
};

HRESULT LogObject::Open(LPCOLESTR url) {
  node_ = false;
  children_.clear();
  cursor_ = 0;
  items_.reset();
  itemText_.reset();
  byAddress_ = false;
  DropFilter();
  location_ = LogLocation{};
  if (!url) return E_FAIL;
  std::string address = sourcetext::SystemText(url);
  size_t colon = address.find(':');
  scheme_ = address.substr(0, colon);
  size_t at = colon == std::string::npos ? address.size() : std::min(colon + 4, address.size());
  std::string components[3];
  int count = 0;
  for (; count < 3 && at < address.size(); ++count) {
    size_t slash = address.find('/', at);
    components[count] = address.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    at = slash == std::string::npos ? address.size() : slash + 1;
    if (slash == std::string::npos) {
      ++count;
      break;
    }
  }
  definitionNumber_ = components[0];
  workFolder_ = WorkFolder();
  // The number of a definition, nothing else: "abc" would name definition 0.
  if (definitionNumber_.empty() || definitionNumber_.find_first_not_of("0123456789") != std::string::npos)
    return E_FAIL;
  location_.level = kDefinitionLevel;
  location_.path = definitionNumber_ + "/";
  if (!components[1].empty()) {
    location_.level = kLogLevel;
    location_.logFile = DecodeComponent(components[1]);
    location_.path += components[1] + "/";
    if (!components[2].empty()) {
      location_.level = kItemLevel;
      location_.itemFile = DecodeComponent(components[2]);
      location_.path += components[2] + "/";
    }
  }
  MakeNode();
  if (location_.level == kItemLevel) {
    byAddress_ = true;
    TakeItemOfNewCut();
  }
  return S_OK;
}

void LogObject::MakeNode() {
  node_ = true;
  children_.clear();
  cursor_ = 0;
  if (location_.level == kDefinitionLevel) ListLogFiles();
  if (location_.level == kLogLevel) CutLogFile();
}

void LogObject::ListLogFiles() {
  Definition d = FindDefinition(definitionNumber_);
  // A number that names no definition lists nothing (not the root of a drive).
  if (!d.found || d.folder.empty()) return;
  std::string pattern;
  if (d.extension.empty())
    pattern = "*.";
  else if (d.extension[0] == '.')
    pattern = "*" + d.extension;
  else
    pattern = "*." + d.extension;
  WIN32_FIND_DATAA entry{};
  UniqueFind search(FindFirstFileA(JoinPath(d.folder, pattern).c_str(), &entry));
  if (!search) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    LogLocation child;
    child.level = kLogLevel;
    child.logFile = JoinPath(d.folder, name);
    child.path = location_.path + EncodeComponent(child.logFile) + "/";
    children_.push_back(std::move(child));
  } while (FindNextFileA(search.get(), &entry));
}

void LogObject::CutLogFile() {
  Cut cut = CutInto(tree_->cutter, location_.logFile, workFolder_, definitionNumber_);
  status_ = cut.status;
  items_ = std::move(cut.items);
  if (!items_) return;
  for (const std::string& item : items_->paths) {
    LogLocation child;
    child.level = kItemLevel;
    child.logFile = location_.logFile;
    child.itemFile = item;
    child.path = location_.path + EncodeComponent(item) + "/";
    children_.push_back(std::move(child));
  }
}

void LogObject::TakeItemOfNewCut() {
  // The log file's time is the item's, as for an item its log-file node makes.
  status_ = ReadStatus(location_.logFile);
  const long number = storageapi::LogItemNumber(location_.logFile, location_.itemFile);
  const Cut& cut = tree_->CutFor(location_.logFile, workFolder_, definitionNumber_);
  itemText_.reset();
  if (number < 0 || !cut.items || static_cast<size_t>(number) >= cut.items->paths.size()) return;
  std::string text;
  sourcetext::ReadDocumentText(cut.items->paths[static_cast<size_t>(number)], &text);
  itemText_ = std::move(text);
}

HRESULT LogObject::NextChild(IStorageSystem** out) {
  if (!node_) return E_FAIL;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (location_.level == kItemLevel) return S_OK;
  if (cursor_ >= children_.size()) return S_FALSE;
  const LogLocation& at = children_[cursor_++];
  auto* child = new (std::nothrow) LogObject(tree_);
  if (!child) return E_NOINTERFACE;
  tree_->tearOff.AddRef();
  child->scheme_ = scheme_;
  child->workFolder_ = workFolder_;
  child->definitionNumber_ = definitionNumber_;
  child->status_ = status_;
  child->location_ = at;
  if (at.level == kItemLevel) child->items_ = items_;
  child->MakeNode();
  *out = child;
  return S_OK;
}

HRESULT LogObject::GetFilter(IFilter** out) {
  if (!node_) return E_FAIL;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (location_.level != kItemLevel) return S_OK;
  std::string text;
  // An item opened by its address has the text of its log's new cut, or none.
  if (itemText_)
    text = *itemText_;
  else if (!byAddress_)
    sourcetext::ReadDocumentText(location_.itemFile, &text);
  // Without memory the item has no text, as one that cannot be read.
  HandOutFilter(new (std::nothrow) LogTextFilter(std::move(text), status_), out);
  return S_OK;
}

HRESULT LogObject::CheckAccess(LONG* granted, LONG* kind) {
  // The verdict is always written: a caller's preset value is never taken as a grant.
  if (!granted) return S_OK;
  *granted = 0;
  if (!node_ || !kind || *kind != 1) return S_OK;
  std::string target = location_.logFile;
  if (location_.level == kDefinitionLevel) {
    Definition d = FindDefinition(definitionNumber_);
    target = d.found ? d.folder : std::string();
  }
  *granted = OpensForReading(target) ? 1 : 0;
  return S_OK;
}

}  // namespace

IUnknown* NewRoot() {
  std::shared_ptr<Tree> tree;
  try {
    tree = std::make_shared<Tree>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* root = new (std::nothrow) LogObject(tree);
  if (!root) return nullptr;
  root->MarkRoot();
  return static_cast<IStorageSystem*>(root);
}

}  // namespace logsnip
