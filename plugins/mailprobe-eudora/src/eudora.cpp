// mailprobe-eudora: the mail analyzer of the Japanese edition of the client: its data folder
// from the registry, the folder map, the mailboxes with their summaries, the nickname books,
// and bodies and attachments delivered through temporary files. It only reads the client's
// files.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats.h"
#include "mailprobe/analyzer.h"
#include "mailprobe/files.h"
#include "mailwire/dataope.h"
#include "mailwire/mimeheader.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/profile.h"
#include "win32/registry.h"

namespace fs = pel::win32::fs;
using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\EUDORA PRO 4.1-J";
constexpr char kCommandLineKey[] = "Software\\Qualcomm\\Eudora\\CommandLine";
// The analyzer's own setting: the folder restored attachments may be read from.
constexpr char kSettingsKey[] = "Software\\Pellucrane\\MailProbe\\Eudora";
constexpr char kAttachFolderValue[] = "AttachFolder";
constexpr size_t kPathField = 519, kNameField = 259, kSettingField = 511;
// Folders nest at most this deep; each real folder is entered once.
constexpr int kMaxFolderDepth = 32;
constexpr uint64_t kMapLimit = 16u << 20;

enum Kind { kRoot = 1, kAccount = 2, kFolder = 3, kMailbox = 4, kBook = 100, kGroup = 102, kEntry = 103 };

struct Node {
  int kind = 0;
  int index = 0;
  int extra = 0;
  bool open = false;
  std::vector<std::unique_ptr<Node>> children;
};

struct FolderRecord {
  bool isFolder = false;
  int parent = -1;
  int depth = 0;
  std::vector<std::pair<uint32_t, uint32_t>> summaries;  // with the closing zero pair once read
  int mailCount = 0;
  std::string name, path, tocPath;
};

struct NicknameBook {
  std::string name;
  std::vector<eudora::NicknameEntry> entries;
};

std::string RegValue(HKEY root, const char* path, const char* name, DWORD size) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "";
  std::string buffer(size, '\0');
  DWORD type = 0, bytes = size;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS)
    return "";
  buffer.resize(std::min<size_t>(bytes, buffer.size()));
  return buffer.substr(0, buffer.find('\0'));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder in the Linux form keeps its separator; the client's own paths take '\\'.
std::string Join(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder[0] == '/' ? "/" : "\\") + name;
}

// The real path of a file or folder, links resolved; empty when it does not exist.
std::string RealPath(const std::string& path) { return pel::win32::fs::RealPath(path).value_or(std::string()); }

// Bytes [offset, offset + length) of a file; -2 when the file is missing or shorter.
int ReadRange(const std::string& path, uint32_t offset, uint32_t length, std::string* out) {
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -2;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || uint64_t(offset) + length > uint64_t(size.QuadPart)) return -2;
  LONG high = 0;
  if (SetFilePointer(file.get(), static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return -2;
  out->assign(length, '\0');
  DWORD got = 0;
  if (length && (!ReadFile(file.get(), out->data(), length, &got, nullptr) || got != length)) return -2;
  return 0;
}

// The part of a path after its last separator, and the extension of that part (from its last '.').
std::string Extension(const std::string& path) {
  size_t cut = pel::cp932::LastSeparator(path);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
  size_t cut = pel::cp932::LastSeparator(path);
  size_t dot = path.rfind('.');
  return dot == std::string::npos || (cut != std::string::npos && dot < cut) ? path : path.substr(0, dot);
}

class Eudora : public mlp::Analyzer {
 public:
  ~Eudora() override {
    for (const std::string& name : tempNames_) DeleteFileA(name.c_str());
  }

  bool IsInstalled() override {
    std::string value = RegValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", 520);
    if (value.empty()) return false;
    value = value.substr(0, value.find(' '));
    size_t cut = pel::cp932::LastSeparator(value);
    std::string folder = cut == std::string::npos ? "" : value.substr(0, cut + 1);
    return Exists(folder + "Eudora.exe");
  }

  std::string MailerName() const override { return "Eudora"; }

  int Initialize(void** root) override {
    if (ReadSettings() != 0) return -3;
    std::set<std::string> entered;
    if (Scan(dataDir_, -1, 0, entered) != 0) {
      folders_.clear();
      return -3;
    }
    root_ = Adopt(MakeNode(kRoot, -1, 0));
    *root = root_;
    return 0;
  }

  int UserName(std::string* out) override {
    *out = userName_;
    return 0;
  }

  int NodeName(void* n, std::string* out) override {
    Node* node = Find(n);
    if (!node) return -3;
    switch (node->kind) {
      case kRoot: *out = dataDir_; return 0;
      case kAccount: *out = popAccount_; return 0;
      case kFolder:
      case kMailbox: *out = folders_[node->index].name; return 0;
      default: return -3;
    }
  }

  int AccountCount(void* root, void*, int* out) override {
    Node* node = Find(root);
    if (!node || node->kind != kRoot) return -3;
    *out = -1;
    return 0;
  }

  int Account(void* root, void*, int index, void** out) override {
    Node* node = Find(root);
    if (!node || node->kind != kRoot || index > 0) return -3;
    *out = Below(node, MakeNode(kAccount, -1, 0));
    return 0;
  }

  int ChildFolderCount(void* n, int* out) override {
    Node* node = Find(n);
    if (!node) return -3;
    int parent = ParentIndex(*node);
    *out = static_cast<int>(std::count_if(folders_.begin(), folders_.end(),
                                          [&](const FolderRecord& r) { return r.parent == parent; }));
    return 0;
  }

  int ChildFolder(void* n, int index, void** out) override {
    Node* node = Find(n);
    if (!node || index < 0) return -3;
    int parent = ParentIndex(*node), seen = 0;
    for (size_t i = 0; i < folders_.size(); ++i) {
      if (folders_[i].parent != parent) continue;
      if (seen++ == index) {
        *out = Below(node, MakeNode(folders_[i].isFolder ? kFolder : kMailbox, static_cast<int>(i), folders_[i].depth));
        return 0;
      }
    }
    return -3;
  }

  int OpenFolder(void* n) override {
    Node* node = Find(n);
    if (!node || (node->kind != kFolder && node->kind != kMailbox)) return -3;
    if (node->open) return 0;
    if (node->kind == kMailbox) {
      FolderRecord& r = folders_[node->index];
      if (!Exists(r.path) || !Exists(r.tocPath)) return -2;
      auto toc = fs::ReadWholeFile(r.tocPath, kMapLimit);
      if (!toc) return -2;
      auto summaries = eudora::ParseToc(*toc);
      if (!summaries) return -2;
      r.summaries = std::move(*summaries);
      r.mailCount = static_cast<int>(r.summaries.size()) - 1;
    }
    node->open = true;
    return 0;
  }

  int CloseFolder(void* n) override {
    Node* node = Find(n);
    if (!node || (node->kind != kFolder && node->kind != kMailbox)) return -3;
    if (!node->open) return 0;
    FolderRecord& r = folders_[node->index];
    r.summaries.clear();
    r.mailCount = 0;
    node->open = false;
    return 0;
  }

  int MailCount(void* n, int* out) override {
    Node* node = Find(n);
    if (!node || (node->kind != kFolder && node->kind != kMailbox) || !node->open) return -2;
    *out = node->kind == kFolder ? 0 : folders_[node->index].mailCount;
    return 0;
  }

  // Subject, From and To as a reader sees them: folded lines joined and encoded-words decoded
  // (into the system's text), behind the blank that followed the colon.
  int Header(void* n, int mail, mlp::MailHeader which, std::string* out) override {
    static const char* const names[] = {"subject", "from", "to", "message-id"};
    if (which == mlp::MailHeader::MessageId) return Lookup(n, mail, names[static_cast<int>(which)], out);
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    auto value = eudora::FindFoldedHeader(message, names[static_cast<int>(which)]);
    if (!value) return -2;
    CString decoded, unfolded;
    CMimeHeader::DecodeWords(CString(std::string_view(*value)), decoded);
    CDataOpe().UnfoldHeader(unfolded, decoded);
    *out = (!value->empty() && (value->front() == ' ' || value->front() == '\t') ? " " : "") + unfolded.str();
    return 0;
  }

  int ContentType(void* n, int mail, int body, std::string* out) override {
    if (body > 0) return -2;
    return Lookup(n, mail, "content-type", out);
  }

  int Date(void* n, int mail, int* out) override {
    std::string value;
    if (int r = Lookup(n, mail, "date", &value); r != 0) return r;
    CDataOpe dates;
    int gmt = -1;
    if (!dates.ParseDate(value.c_str(), gmt) || gmt == -1) return -3;
    *out = CDataOpe::GMTToLocalTime(gmt);
    return 0;
  }

  int Source(void* n, int mail, std::string* out) override { return Message(n, mail, out); }

  int BodyCount(void* n, int mail, int* out) override {
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    *out = 1;
    return 0;
  }

  int BodyPath(void* n, int mail, int body, std::string* out) override {
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    if (body > 0) return -2;
    std::string path;
    if (int r = TempPath(&path); r != 0) return r;
    if (int r = Deliver(path, eudora::BodyOf(message)); r != 0) return r;
    *out = path;
    return 0;
  }

  int AttachmentCount(void* n, int mail, int* out) override {
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    *out = static_cast<int>(eudora::AttachmentLines(message).size());
    return 0;
  }

  int AttachmentPath(void* n, int mail, int index, std::string* out) override {
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    auto type = eudora::FindHeader(message, "content-type");
    const bool signature = type && eudora::IsSignatureType(eudora::ReduceType(*type));
    auto lines = eudora::AttachmentLines(message);
    if (index < 0 || static_cast<size_t>(index) >= lines.size()) return -2;
    // A mail names the file; only files of the client's own attachment folders are read.
    std::string file;
    if (lines[index].embedded) {
      const std::string& name = lines[index].target;
      if (name.empty() || name == "." || name == ".." || pel::cp932::LastSeparator(name) != std::string::npos)
        return -2;
      std::string folder = Join(dataDir_, "Embedded");
      file = Join(folder, name);
      if (!mlp::IsFileInside(file, folder)) return -2;
    } else {
      file = lines[index].target;
      if (!mlp::IsFileInside(file, AttachFolder())) return -2;
    }
    const std::string extension = Extension(file);
    std::string content;
    if (!signature && !eudora::IsSignatureExtension(extension)) {
      auto bytes = fs::ReadWholeFile(file);
      if (!bytes) return -2;
      content = std::move(*bytes);
    }
    std::string temp;
    if (int r = TempPath(&temp); r != 0) return r;
    // A name of its own for each attachment delivered; the bodies keep theirs, so a text body
    // is never delivered under an attachment's name and extension (a body after a .doc
    // attachment would be read as a Word file, and overwrite it).
    std::string name = WithoutExtension(temp) + extension;
    for (int k = 2; std::find(attachNames_.begin(), attachNames_.end(), name) != attachNames_.end(); ++k)
      name = WithoutExtension(temp) + "-" + std::to_string(k) + extension;
    attachNames_.push_back(name);
    if (std::find(tempNames_.begin(), tempNames_.end(), name) == tempNames_.end()) tempNames_.insert(tempNames_.begin(), name);
    if (int r = Deliver(name, content); r != 0) return r;
    *out = name;
    return 0;
  }

  int SetTempFileName(const std::string& path) override {
    MakeNewest(path);
    return 0;
  }

  // ---- the address book
  mlp::AddressTexts AddressTextRule() const override { return mlp::AddressTexts::CharacterCount; }

  int AdUserCount(int* out) override {
    if (ReadSettings() != 0) return -3;
    *out = -1;
    return 0;
  }

  int AdUser(int, void** out) override {
    *out = nullptr;
    return 0;
  }

  int AdAccountCount(void* user, int* out) override {
    if (user) return -3;
    *out = -1;
    return 0;
  }

  int AdAccount(void* user, int, void** out) override {
    *out = nullptr;
    return user ? -3 : 0;
  }

  int AdOpenBook(void*, void** out) override {
    if (openBooks_ == 0) {
      if (ReadSettings() != 0) return -3;
      if (int r = LoadBooks(); r != 0) {
        UnloadBooks();
        return r;
      }
    }
    ++openBooks_;
    *out = Adopt(MakeNode(kBook, -1, 0));
    return 0;
  }

  int AdCloseBook(void* n) override {
    if (openBooks_ == 0) return 0;
    Node* node = Find(n);
    if (!node || node->kind != kBook) return -3;
    Forget(node);
    if (--openBooks_ == 0) UnloadBooks();
    return 0;
  }

  int AdName(void* n, std::string* out) override {
    if (!n) {
      if (ReadSettings() != 0) return -3;
      *out = userName_;
      return 0;
    }
    Node* node = BookNode(n);
    if (!node) return -3;
    switch (node->kind) {
      case kBook: *out = "アドレス帳"; return 0;
      case kGroup: *out = node->index < 0 ? "ニックネーム" : further_[node->index].name; return 0;
      case kEntry: {
        const eudora::NicknameEntry* e = Entry(*node);
        if (!e) return -3;
        *out = e->nickname;
        return 0;
      }
      default: return -3;
    }
  }

  int AdGroupCount(void* n, int* out) override {
    Node* node = BookNode(n);
    if (!node) return -3;
    if (node->kind == kBook) *out = nicknameFolder_ ? static_cast<int>(further_.size()) + 1 : 0;
    else if (node->kind == kGroup) *out = 0;
    else return -3;
    return 0;
  }

  int AdGroup(void* n, int index, void** out) override {
    Node* node = BookNode(n);
    int count = 0;
    if (!node || node->kind != kBook || AdGroupCount(n, &count) != 0 || index < 0 || index >= count) return -3;
    *out = Below(node, MakeNode(kGroup, index - 1, 0));
    return 0;
  }

  int AdAddressCount(void* n, int* out) override {
    Node* node = BookNode(n);
    if (!node || (node->kind != kBook && node->kind != kGroup)) return -3;
    *out = static_cast<int>(node->kind == kBook ? AllEntries() : GroupEntries(node->index).size());
    return 0;
  }

  int AdAddress(void* n, int index, void** out) override {
    int count = 0;
    if (AdAddressCount(n, &count) != 0 || index < 0 || index >= count) return -3;
    Node* node = Find(n);
    *out = Below(node, MakeNode(kEntry, index, node->kind == kBook ? -1 : node->index));
    return 0;
  }

  int AdId(void* n, int* out) override {
    Node* node = BookNode(n);
    if (!node || node->kind != kEntry) return -3;
    int id = node->index;
    if (node->extra >= 0) {
      id += static_cast<int>(main_.entries.size());
      for (int g = 0; g < node->extra; ++g) id += static_cast<int>(further_[g].entries.size());
    }
    *out = id;
    return 0;
  }

  int AdFieldCount(void* n, int* out) override {
    Node* node = BookNode(n);
    if (!node || node->kind != kBook) return -3;
    *out = 6;
    return 0;
  }

  int AdFieldName(void* n, int field, std::string* out) override {
    if (!BookNode(n) || field < 0 || field >= 6) return -3;
    *out = kFields[field].name;
    return 0;
  }

  int AdFieldLabel(void* n, int field, std::string* out) override {
    if (!BookNode(n) || field < 0 || field >= 6) return -3;
    *out = kFields[field].label;
    return 0;
  }

  int AdFieldIndex(void* n, const std::u16string& name, int* out) override {
    if (!BookNode(n)) return -3;
    *out = -1;
    for (int i = 0; i < 6; ++i)
      if (pel::cp932::ToUtf16(kFields[i].name).value_or(u"") == name) *out = i;
    return 0;
  }

  int AdSubValueCount(void* n, int field, int* out) override {
    Node* node = BookNode(n);
    const eudora::NicknameEntry* e = node && node->kind == kEntry ? Entry(*node) : nullptr;
    if (!e || field < 0 || field >= 6) return -3;
    *out = field == 0 && !e->addresses.empty() ? static_cast<int>(e->addresses.size()) - 1 : 0;
    return 0;
  }

  int AdSubValue(void* n, int field, int sub, std::string* out) override {
    Node* node = BookNode(n);
    const eudora::NicknameEntry* e = node && node->kind == kEntry ? Entry(*node) : nullptr;
    if (!e || field < 0 || field >= 6) return -3;
    switch (field) {
      case 0: {
        size_t at = static_cast<size_t>(sub + 1);
        *out = sub >= -1 && at < e->addresses.size() ? e->addresses[at] : "";
        return 0;
      }
      case 1: *out = e->notes; return 0;
      case 2: *out = e->name; return 0;
      case 3: *out = e->postal; return 0;
      case 4: *out = e->phone; return 0;
      default: *out = e->fax; return 0;
    }
  }

 private:
  struct Field {
    const char* name;
    const char* label;
  };
  static constexpr Field kFields[6] = {{"EMAIL;INTERNET", "アドレス"}, {"NOTE", "ノート"},
                                       {"FN", "ニックネーム"},         {"ADR;HOME-2", "住所"},
                                       {"TEL;HOME;VOICE", "電話番号"}, {"TEL;HOME;FAX", "ファックス"}};

  std::unique_ptr<Node> MakeNode(int kind, int index, int extra) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->index = index;
    node->extra = extra;
    return node;
  }
  Node* Adopt(std::unique_ptr<Node> node) {
    Node* p = node.get();
    live_.insert(p);
    top_.push_back(std::move(node));
    return p;
  }
  Node* Below(Node* parent, std::unique_ptr<Node> node) {
    Node* p = node.get();
    live_.insert(p);
    parent->children.push_back(std::move(node));
    return p;
  }
  void Unlist(const Node& node) {
    for (const auto& c : node.children) Unlist(*c);
    live_.erase(&node);
  }
  void Forget(Node* node) {
    Unlist(*node);
    top_.erase(std::remove_if(top_.begin(), top_.end(), [&](const auto& p) { return p.get() == node; }), top_.end());
  }
  Node* Find(void* n) const {
    Node* node = static_cast<Node*>(n);
    return n && live_.count(node) ? node : nullptr;
  }
  // A node of the address book while one is open.
  Node* BookNode(void* n) const {
    Node* node = Find(n);
    return node && openBooks_ > 0 && node->kind >= kBook ? node : nullptr;
  }
  static int ParentIndex(const Node& node) { return node.kind == kFolder || node.kind == kMailbox ? node.index : -1; }

  int ReadSettings() {
    if (tempDir_.empty()) {
      std::string folder;
      if (!fs::PrivateTempFolder(&folder) || folder.empty()) return -3;
      if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
      tempDir_ = folder;
    }
    if (dataDir_.empty()) {
      std::string current = RegValue(HKEY_CURRENT_USER, kCommandLineKey, "Current", 520);
      size_t first = current.find(' ');
      if (first == std::string::npos) return -3;
      size_t second = current.find(' ', first + 1);
      std::string dir = current.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
      while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
      if (dir.empty() || dir.size() > kPathField) return -3;
      dataDir_ = dir;
    }
    const std::string ini = Join(dataDir_, "Eudora.ini");
    auto setting = [&](const char* key) {
      char buffer[kSettingField + 1] = {};
      GetPrivateProfileStringA("Settings", key, "Eudora", buffer, sizeof buffer, ini.c_str());
      return std::string(buffer);
    };
    if (popAccount_.empty()) popAccount_ = setting("POPAccount");
    if (userName_.empty()) userName_ = setting("SaveUser");
    return 0;
  }

  int Scan(const std::string& dir, int parent, int depth, std::set<std::string>& entered) {
    const std::string map = Join(dir, "descmap.pce");
    if (!Exists(map)) return -2;
    auto bytes = fs::ReadWholeFile(map, kMapLimit);
    if (!bytes) return -2;
    for (const auto& entry : eudora::ParseDescmap(*bytes)) {
      FolderRecord r;
      r.isFolder = entry.folder;
      r.parent = parent;
      r.depth = depth;
      r.name = eudora::CutText(entry.name, kNameField);
      r.path = Join(dir, entry.file);
      if (r.path.size() > kPathField) continue;
      if (!entry.folder) r.tocPath = r.path.substr(0, r.path.rfind('.') + 1) + "toc";
      folders_.push_back(r);
      if (!entry.folder || depth + 1 > kMaxFolderDepth) continue;
      std::string real = RealPath(r.path);
      if (!real.empty() && !entered.insert(real).second) continue;
      if (int e = Scan(r.path, static_cast<int>(folders_.size()) - 1, depth + 1, entered); e != 0) return e;
    }
    return 0;
  }

  // The bytes of a mail of an open mailbox; -2 for anything else.
  int Message(void* n, int mail, std::string* out) {
    Node* node = Find(n);
    if (!node || node->kind != kMailbox || !node->open) return -2;
    const FolderRecord& r = folders_[node->index];
    if (mail < 0 || mail >= r.mailCount) return -2;
    return ReadRange(r.path, r.summaries[mail].first, r.summaries[mail].second, out);
  }

  int Lookup(void* n, int mail, const char* name, std::string* out) {
    std::string message;
    if (int r = Message(n, mail, &message); r != 0) return r;
    auto value = eudora::FindHeader(message, name);
    if (!value) return -2;
    *out = *value;
    return 0;
  }

  std::string AttachFolder() const {
    std::string setting = RegValue(HKEY_CURRENT_USER, kSettingsKey, kAttachFolderValue, 520);
    return setting.empty() ? Join(dataDir_, "Attach") : setting;
  }

  void MakeNewest(const std::string& name) {
    tempNames_.erase(std::remove(tempNames_.begin(), tempNames_.end(), name), tempNames_.end());
    tempNames_.push_back(name);
  }

  int TempPath(std::string* out) {
    if (tempNames_.empty()) {
      if (ReadSettings() != 0 && tempDir_.empty()) return -3;
      tempNames_.push_back(Join(tempDir_, "$$$edr.edr"));
    }
    *out = tempNames_.back();
    return 0;
  }

  // The file is made anew, of one's own (0600, no link followed), and holds `bytes`.
  static int Deliver(const std::string& path, const std::string& bytes) {
    DeleteFileA(path.c_str());
    if (!fs::CreatePrivateFile(path) || !fs::WriteWholeFile(path, bytes, fs::Keep::Plain)) return -3;
    return 0;
  }

  int ReadBook(const std::string& base, NicknameBook* book) {
    auto toc = fs::ReadWholeFile(base + ".toc", kMapLimit);
    auto txt = fs::ReadWholeFile(base + ".txt", kMapLimit);
    if (!toc || !txt) return -2;
    auto entries = eudora::ParseNicknames(*toc, *txt);
    if (!entries) return -2;
    book->entries = std::move(*entries);
    return 0;
  }

  int LoadBooks() {
    main_ = NicknameBook{"ニックネーム", {}};
    if (int r = ReadBook(Join(dataDir_, "nndbase"), &main_); r != 0 && r != -2) return r;
    const std::string folder = Join(dataDir_, "Nickname");
    nicknameFolder_ = IsFolder(folder);
    if (!nicknameFolder_) return 0;
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    UniqueFind find(FindFirstFileA(Join(folder, "*.toc").c_str(), &fd));
    if (find) {
      do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY)) continue;
        names.emplace_back(fd.cFileName);
      } while (FindNextFileA(find.get(), &fd));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string base = Join(folder, WithoutExtension(name));
      if (!Exists(base + ".txt")) continue;
      NicknameBook book{eudora::CutText(WithoutExtension(name), kNameField), {}};
      if (int r = ReadBook(base, &book); r != 0) return r;
      further_.push_back(std::move(book));
    }
    return 0;
  }

  void UnloadBooks() {
    main_ = NicknameBook{};
    further_.clear();
    nicknameFolder_ = false;
  }

  size_t AllEntries() const {
    size_t n = main_.entries.size();
    for (const auto& b : further_) n += b.entries.size();
    return n;
  }
  const std::vector<eudora::NicknameEntry>& GroupEntries(int group) const {
    return group < 0 ? main_.entries : further_[group].entries;
  }
  const eudora::NicknameEntry* Entry(const Node& node) const {
    size_t at = static_cast<size_t>(node.index);
    if (node.extra >= 0) return at < GroupEntries(node.extra).size() ? &GroupEntries(node.extra)[at] : nullptr;
    if (at < main_.entries.size()) return &main_.entries[at];
    at -= main_.entries.size();
    for (const auto& b : further_) {
      if (at < b.entries.size()) return &b.entries[at];
      at -= b.entries.size();
    }
    return nullptr;
  }

  std::vector<std::unique_ptr<Node>> top_;
  std::set<const Node*> live_;
  Node* root_ = nullptr;
  std::vector<FolderRecord> folders_;
  std::vector<std::string> tempNames_;  // newest last; deleted with the context
  std::vector<std::string> attachNames_;  // every attachment file delivered, each name once
  std::string tempDir_, dataDir_, popAccount_, userName_;
  NicknameBook main_;
  std::vector<NicknameBook> further_;
  bool nicknameFolder_ = false;
  int openBooks_ = 0;
};

}  // namespace

namespace mlp {
std::unique_ptr<Analyzer> NewAnalyzer() { return std::make_unique<Eudora>(); }
bool SingleUserLibrary() { return true; }
}  // namespace mlp

MAILPROBE_EXPORT_TABLE()
