// mailprobe-almail: the mail analyzer of the client that keeps one file per mail (.alm) in
// .box folders of account directories, several mailbox directories found through the registry,
// the installer's record and the Start-menu shortcuts named in it. Mails are read through the
// mail interface library. It only reads the client's files.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "almail_files.h"
#include "com/runtime.h"
#include "com/shelllink.h"
#include "mailprobe/analyzer.h"
#include "mailprobe/files.h"
#include "mailprobe/mailface_binding.h"
#include "mailprobe/nodes.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace fs = pel::win32::fs;
namespace mf = mlp::mailface;

namespace {

constexpr char kBranch[] = "Software\\CREAR\\AL-Mail";
// The analyzer's own setting: the Windows directory as the installer wrote it into Uninst.inf
// (a record copied from another machine names "C:\WINDOWS"); its drive resolves through the
// drive table. Without it the layer's Windows directory is used.
constexpr char kSettingsKey[] = "Software\\Pellucrane\\MailProbe\\AL-Mail";
constexpr char kWindowsValue[] = "WindowsDirectory";
constexpr char kStartMenu[] = "\\ｽﾀｰﾄ ﾒﾆｭｰ";
constexpr size_t kPathField = 260, kTempName = 259, kArguments = 520, kTitle = 512;
constexpr uint64_t kFileLimit = 64u << 20;
constexpr size_t kMaxParts = 5;
void* const kRoot = reinterpret_cast<void*>(intptr_t{-1});

// Field 0 is an entry's label, field 1 its value.
constexpr mlp::AddressField kFields[] = {{"FN", "見出し"}, {"EMAIL;INTERNET", "アドレス"}};
const mlp::FieldCatalogue kCatalogue(kFields);

enum Kind { kUser = 1, kAccount = 2, kFolder = 3, kBook = 10, kGroup = 11, kEntry = 12 };
enum FolderKind { kMails = 0, kSubfolders = 1, kTrash = 2, kNoEntry = 3 };

using mlp::Node;

struct Folder;

// A directory of ".box" folders: an account or a folder of sub-folders.
struct Parent : Node {
  using Node::Node;
  std::string directory;
  mlp::FolderFiles<Folder> boxes;
};

struct AccountNode : Parent {
  AccountNode() : Parent(kAccount) {}
};

struct UserNode : Node {
  UserNode() : Node(kUser) {}
  std::string mailbox;
  std::vector<std::unique_ptr<AccountNode>> accounts;
};

// One body part or attachment: content type, file name and data.
struct Part {
  std::string type, fileName, data;
};

struct Folder : Parent {
  Folder() : Parent(kFolder) {}
  ~Folder() override {
    if (mail) mf::MT_Term(mail);
  }
  int folderKind = kMails;
  std::string mailFolder;  // where the mail names are looked up
  std::vector<std::string> mails;
  void* mail = nullptr;
  int loadedMail = -1;
  std::string raw;
  std::vector<Part> bodies, attachments;
  std::string top;  // the mailbox directory the mail files must lie in
};

struct Book : Node {
  Book() : Node(kBook) {}
  almail::AddressBook data;
};
struct GroupNode : Node {
  GroupNode() : Node(kGroup) {}
  almail::AddressGroup* group = nullptr;
};
struct EntryNode : Node {
  EntryNode() : Node(kEntry) {}
  almail::AddressEntry* entry = nullptr;
};

struct Shortcut {
  std::string name, mailbox;
  bool taken = false;
};

std::string Profile(const std::string& file, const char* section, const char* key, size_t size) {
  std::string buffer(size, '\0');
  DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(size), file.c_str());
  buffer.resize(std::min<size_t>(n, size));
  return buffer;
}

bool HoldsPkcs(std::string type) {
  if (type.size() >= 512) return false;
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (type.find("application") == std::string::npos) return false;
  for (size_t at = type.find("pkcs"); at != std::string::npos; at = type.find("pkcs", at + 1))
    if (at == 0 || !std::isalnum(static_cast<unsigned char>(type[at - 1]))) return true;
  return false;
}

// The folder a path lies in, without its separator.
std::string Up(const std::string& path) {
  std::string folder = mlp::FolderOf(path);
  if (!folder.empty()) folder.pop_back();
  return folder;
}

// A counted text the library handed out, copied; the block is freed.
std::string Take(char* text, int length) {
  std::string out = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
  mf::MT_Free(text);
  return out;
}

class AlMail : public mf::LeasedBookAnalyzer {
 public:
  AlMail() : LeasedBookAnalyzer(kCatalogue, kTempName) {}
  ~AlMail() override { Release(); }


  bool IsInstalled() override {
    ReadInstall();
    return installed_;
  }
  std::string MailerName() const override { return "AL-Mail32"; }

  int Initialize(void** root) override {
    if (ReadInstall()) {
      std::vector<Shortcut> shortcuts;
      auto uninst = ReadUninst("uninst.inf", &shortcuts);
      shortcuts_ = std::move(shortcuts);
      for (const std::string& path : MailboxPaths(uninst)) AddUser(path);
    }
    temp_.clear();
    if (!mlp::PrivateTempName("HFMAALM.tmp", &temp_)) return -3;
    delivered_.Add(temp_);
    *root = kRoot;
    return 0;
  }

  int AdInitialize() override {
    if (!ReadInstall()) return -3;
    std::vector<Shortcut> shortcuts;
    auto uninst = ReadUninst("Uninst.inf", &shortcuts);
    if (uninst.read && !uninst.list.hasMailboxes) return -3;
    shortcuts_ = std::move(shortcuts);
    for (const std::string& path : MailboxPaths(uninst)) {
      auto user = std::make_unique<UserNode>();
      if (!TakeShortcutName(path, user.get())) {
        user->name = Profile(mlp::Join(mlp::Join(path, "Account1"), "Account.ini"), "Property", "Title", kTitle);
        if (user->name.empty()) user->name = "AL-Mail User";
      }
      nodes_.Add(user.get());
      users_.push_back(std::move(user));
    }
    return 0;
  }

  int UserName(std::string* out) override {
    *out = users_.empty() ? "" : users_[0]->name;
    return out->empty() ? -3 : 0;
  }

  int UserCount(int* out) override {
    *out = static_cast<int>(users_.size());
    return 0;
  }
  int User(int index, void*, void** out) override { return mlp::Pick(users_, index, out); }

  int NodeName(void* n, std::string* out) override {
    if (n == kRoot) {
      *out = "ROOT";
      return 0;
    }
    Node* node = Find(n);
    if (!node || node->kind >= kBook) return -3;
    *out = node->name;
    return out->empty() ? -3 : 0;
  }

  int AccountCount(void*, void* user, int* out) override {
    auto* u = As<UserNode>(user, kUser);
    if (!u) return -3;
    *out = static_cast<int>(u->accounts.size());
    return 0;
  }
  int Account(void*, void* user, int index, void** out) override {
    auto* u = As<UserNode>(user, kUser);
    return u ? mlp::Pick(u->accounts, index, out) : -3;
  }

  int ChildFolderCount(void* n, int* out) override {
    Parent* p = AsParent(n);
    if (!p) return -3;
    *out = static_cast<int>(p->boxes.names.size());
    return 0;
  }

  int ChildFolder(void* n, int index, void** out) override {
    Parent* p = AsParent(n);
    if (!p) return -3;
    return p->boxes.Get(
        index, [&](const std::string& box) { return LoadFolder(*p, box); }, nodes_, folders_, out);
  }

  int OpenFolder(void* n) override { return As<Folder>(n, kFolder) ? 0 : -3; }
  int CloseFolder(void* n) override { return As<Folder>(n, kFolder) ? 0 : -3; }

  int MailCount(void* n, int* out) override {
    Folder* f = As<Folder>(n, kFolder);
    if (!f) return -3;
    *out = static_cast<int>(f->mails.size());
    return 0;
  }

  int Header(void* n, int mail, mlp::MailHeader which, std::string* out) override {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    char* text = nullptr;
    int length = 0;
    int got = 0;
    switch (which) {
      case mlp::MailHeader::Subject: got = mf::MT_GetSubjectD(f->mail, &text, &length); break;
      case mlp::MailHeader::From: got = mf::MT_GetFromD(f->mail, &text, &length); break;
      case mlp::MailHeader::To: got = mf::MT_GetToD(f->mail, &text, &length); break;
      case mlp::MailHeader::MessageId: got = mf::MT_GetMessageIDD(f->mail, &text, &length); break;
    }
    *out = Take(text, length);
    return got ? 0 : -3;
  }

  int ContentType(void* n, int mail, int body, std::string* out) override {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    if (body < 0 || static_cast<size_t>(body) >= f->bodies.size()) return -3;
    *out = f->bodies[body].type;
    return 0;
  }

  int Date(void* n, int mail, int* out) override {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    int time = 0;
    if (mf::MT_GetSendTimeD_Part2(f->mail, &time) != 1) return -3;
    *out = time;
    return 0;
  }

  // How many parts of one kind (the bodies or the attachments) mail `mail` of node `n` has, and
  // one of them; 0, or the answer of a failed load, or -3 for an index outside them.
  int PartCount(void* n, int mail, std::vector<Part> Folder::*kind, int* out) {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    *out = static_cast<int>((f->*kind).size());
    return 0;
  }
  int PartAt(void* n, int mail, std::vector<Part> Folder::*kind, int index, const Part** out) {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    const std::vector<Part>& parts = f->*kind;
    if (index < 0 || static_cast<size_t>(index) >= parts.size()) return -3;
    *out = &parts[static_cast<size_t>(index)];
    return 0;
  }

  int Source(void* n, int mail, std::string* out) override {
    Folder* f = nullptr;
    if (int r = Load(n, mail, &f); r != 0) return r;
    *out = f->raw;
    return 0;
  }

  int BodyCount(void* n, int mail, int* out) override { return PartCount(n, mail, &Folder::bodies, out); }

  int BodyPath(void* n, int mail, int body, std::string* out) override {
    const Part* part = nullptr;
    if (int r = PartAt(n, mail, &Folder::bodies, body, &part); r != 0) return r;
    return DeliverPart(*part, temp_, out);
  }

  int AttachmentCount(void* n, int mail, int* out) override { return PartCount(n, mail, &Folder::attachments, out); }

  int AttachmentPath(void* n, int mail, int index, std::string* out) override {
    const Part* found = nullptr;
    if (int r = PartAt(n, mail, &Folder::attachments, index, &found); r != 0) return r;
    const Part& part = *found;
    // Only the extension of the name the mail gives is used; it carries no separator.
    std::string extension = mlp::Extension(part.fileName);
    if (extension.find_first_of("\\/") != std::string::npos) extension.clear();
    return DeliverPart(part, extension.empty() ? temp_ : mlp::WithoutExtension(temp_) + extension, out);
  }

  // ---- address book
  int AdUserCount(int* out) override {
    *out = static_cast<int>(users_.size());
    return 0;
  }
  int AdUser(int index, void** out) override { return User(index, nullptr, out); }

  int AdOpenBook(void* user, void** out) override {
    auto* u = As<UserNode>(user, kUser);
    if (!u) return -3;
    auto book = std::make_unique<Book>();
    book->name = "アドレス帳";
    auto read = [&](const std::string& file, const std::string& name) {
      auto bytes = fs::ReadWholeFile(file, kFileLimit);
      if (!bytes) return;
      auto group = std::make_unique<almail::AddressGroup>();
      group->name = name;
      almail::ReadAddressFile(*bytes, group.get(), &book->data);
      book->data.groups.push_back(std::move(group));
    };
    read(mlp::Join(u->mailbox, "Address"), "標準のアドレス帳");
    const std::string ini = mlp::Join(u->mailbox, "Mailbox.ini");
    std::string files = Profile(ini, "Property", "AddressFile", 2600);
    if (files.size() >= 2599) files = Profile(ini, "Property", "AddressFile", 65536);
    if (files.size() >= 2) {
      size_t from = 0;
      for (bool first = true;; first = false) {
        size_t semi = files.find(';', from);
        std::string item = files.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        if (!(first && !item.empty() && item[0] == '*') && !item.empty()) read(item, mlp::BaseName(item));
        if (semi == std::string::npos) break;
        from = semi + 1;
      }
    }
    Book* made = book.get();
    nodes_.Add(made);
    books_.push_back(std::move(book));
    *out = made;
    return 0;
  }

  int AdCloseBook(void* n) override {
    Book* book = As<Book>(n, kBook);
    if (!book) return -3;
    for (auto it = wrappers_.begin(); it != wrappers_.end();) {
      if (owner_[it->get()] == book) {
        nodes_.Remove(it->get());
        owner_.erase(it->get());
        it = wrappers_.erase(it);
      } else {
        ++it;
      }
    }
    nodes_.Remove(book);
    mlp::EraseOwned(books_, book);
    return 0;
  }

  int AdName(void* n, std::string* out) override {
    Node* node = Find(n);
    if (!node) return -3;
    if (node->kind == kUser || node->kind == kBook) *out = node->name;
    else if (node->kind == kGroup) *out = static_cast<GroupNode*>(node)->group->name;
    else return -3;
    return 0;
  }

  int AdGroupCount(void* n, int* out) override {
    auto* groups = GroupsOf(n);
    if (!groups) return -3;
    *out = static_cast<int>(groups->size());
    return 0;
  }
  int AdGroup(void* n, int index, void** out) override {
    auto* groups = GroupsOf(n);
    if (!groups || index < 0 || static_cast<size_t>(index) >= groups->size()) return -3;
    auto node = std::make_unique<GroupNode>();
    node->group = (*groups)[index].get();
    *out = Wrap(std::move(node), OwnerOf(n));
    return 0;
  }

  int AdAddressCount(void* n, int* out) override {
    Node* node = Find(n);
    if (node && node->kind == kBook) *out = static_cast<int>(static_cast<Book*>(node)->data.entries.size());
    else if (node && node->kind == kGroup) *out = static_cast<int>(static_cast<GroupNode*>(node)->group->entries.size());
    else return -3;
    return 0;
  }
  int AdAddress(void* n, int index, void** out) override {
    *out = nullptr;
    Node* node = Find(n);
    almail::AddressEntry* entry = nullptr;
    if (node && node->kind == kBook) {
      auto& all = static_cast<Book*>(node)->data.entries;
      if (index >= 0 && static_cast<size_t>(index) < all.size()) entry = all[index].get();
    } else if (node && node->kind == kGroup) {
      auto& own = static_cast<GroupNode*>(node)->group->entries;
      if (index >= 0 && static_cast<size_t>(index) < own.size()) entry = own[index];
    }
    if (!entry) return -3;
    auto made = std::make_unique<EntryNode>();
    made->entry = entry;
    *out = Wrap(std::move(made), OwnerOf(n));
    return 0;
  }
  int AdId(void* n, int* out) override {
    auto* e = As<EntryNode>(n, kEntry);
    if (!e) return -3;
    *out = e->entry->number;
    return 0;
  }
  int AdFieldIndex(void*, const std::u16string& name, int* out) override {
    int i = kCatalogue.Index(name);
    *out = i < 0 ? 0 : i;
    return i < 0 ? -3 : 0;
  }
  int AdSubValueCount(void* n, int field, int* out) override {
    *out = 0;
    if (!As<EntryNode>(n, kEntry)) return -3;
    return field == 0 || field == 1 ? 0 : -3;
  }
  // AD_GetValue asks for the sub-value -1; an entry has no further values.
  int AdSubValue(void* n, int field, int sub, std::string* out) override {
    auto* e = As<EntryNode>(n, kEntry);
    if (!e || sub != -1 || field < 0 || field > 1) return -3;
    *out = field == 0 ? e->entry->label : e->entry->value;
    return 0;
  }

 private:
  struct UninstRead {
    bool read = false;
    almail::Uninst list;
  };

  // A signed or enciphered part is delivered empty.
  int DeliverPart(const Part& part, const std::string& path, std::string* out) {
    delivered_.Add(path);
    if (int r = mlp::Deliver(path, HoldsPkcs(part.type) ? "" : part.data); r != 0) return r;
    *out = path;
    return 0;
  }

  bool ReadInstall() {
    if (!installPath_.empty()) return true;
    installPath_ = mlp::RegString(HKEY_LOCAL_MACHINE, kBranch, "InstallPath", kPathField);
    if (installPath_.empty()) return false;
    installed_ = fs::TargetKindOf(installPath_) != fs::Kind::Missing;
    installDir_ = mlp::FolderOf(installPath_);
    return true;
  }

  std::string StartMenuPrefix() const {
    std::string windows = mlp::RegString(HKEY_CURRENT_USER, kSettingsKey, kWindowsValue, kPathField);
    if (windows.empty()) {
      char buffer[MAX_PATH] = {};
      UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
      if (n == 0 || n >= sizeof buffer) return "";
      windows = buffer;
    }
    while (!windows.empty() && (windows.back() == '\\' || windows.back() == '/')) windows.pop_back();
    return windows + kStartMenu;
  }

  UninstRead ReadUninst(const char* name, std::vector<Shortcut>* shortcuts) {
    UninstRead out;
    auto bytes = fs::ReadWholeFile(mlp::Join(installDir_, name), kFileLimit);
    if (!bytes) return out;
    out.read = true;
    out.list = almail::ParseUninst(*bytes, StartMenuPrefix());
    ReadShortcuts(out.list.shortcuts, shortcuts);
    return out;
  }

  // Shortcuts are read only on a thread that this call sets up for COM.
  static void ReadShortcuts(const std::vector<std::string>& files, std::vector<Shortcut>* out) {
    HRESULT hr = CoInitialize(nullptr);
    if (hr == S_OK) {
      for (const std::string& file : files) {
        pel::com::ComPtr<IShellLinkA> link;
        if (FAILED(pel::com::CreateShellLink(IID_IShellLinkA, link.OutVoid()))) continue;
        pel::com::ComPtr<IPersistFile> persist;
        if (FAILED(link->QueryInterface(IID_IPersistFile, persist.OutVoid()))) continue;
        auto wide = pel::cp932::ToUtf16(file);
        if (!wide || persist->Load(wide->c_str(), 0) != S_OK) continue;
        char arguments[kArguments] = {};
        if (FAILED(link->GetArguments(arguments, sizeof arguments))) continue;
        std::string path = arguments;
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        if (path.empty()) continue;
        out->push_back({mlp::WithoutExtension(mlp::BaseName(file)), mlp::Join(path, "Mailbox"), false});
      }
    }
    if (SUCCEEDED(hr)) CoUninitialize();
  }

  // The registry's mailbox directory, then each other one of the list that holds Mailbox.ini.
  std::vector<std::string> MailboxPaths(const UninstRead& uninst) const {
    std::vector<std::string> paths;
    std::string registry = mlp::RegString(HKEY_CURRENT_USER, kBranch, "MailboxPath", 261);
    while (!registry.empty() && (registry.back() == '\\' || registry.back() == '/')) registry.pop_back();
    if (!registry.empty()) {
      registry = mlp::Join(registry, "Mailbox");
      paths.push_back(registry);
    }
    for (const std::string& dir : uninst.list.mailboxes) {
      bool seen = false;
      for (const std::string& p : paths) seen = seen || almail::EqualNoCase(p, dir);
      if (!seen && fs::IsFile(mlp::Join(dir, "Mailbox.ini"))) paths.push_back(dir);
    }
    return paths;
  }

  Shortcut* FreeShortcut(const std::string& path) {
    for (Shortcut& s : shortcuts_)
      if (!s.taken && almail::EqualNoCase(s.mailbox, path)) return &s;
    return nullptr;
  }

  // The user of the mailbox at `path` takes the name of a shortcut to it that no other user took;
  // false when there is none (the name is then the caller's to give).
  bool TakeShortcutName(const std::string& path, UserNode* user) {
    user->mailbox = path;
    Shortcut* s = FreeShortcut(path);
    if (!s) return false;
    user->name = s->name;
    s->taken = true;
    return true;
  }

  void AddUser(const std::string& path) {
    auto user = std::make_unique<UserNode>();
    if (!TakeShortcutName(path, user.get())) user->name = "DEFAULT_USER" + std::to_string(users_.size() + 1);
    for (const std::string& dir : mlp::ListNames(path, "*", mlp::Entries::Folders)) {
      const std::string accountDir = mlp::Join(path, dir);
      if (!fs::IsFile(mlp::Join(accountDir, "Account.ini"))) continue;
      auto account = std::make_unique<AccountNode>();
      account->directory = accountDir;
      account->name = Profile(mlp::Join(accountDir, "account.ini"), "Property", "Title", kTitle);
      if (!account->name.empty()) account->boxes.Assign(mlp::ListNames(accountDir, "*.box", mlp::Entries::Any));
      nodes_.Add(account.get());
      user->accounts.push_back(std::move(account));
    }
    nodes_.Add(user.get());
    users_.push_back(std::move(user));
  }

  std::string MailboxOf(const Parent& p) const {
    for (const auto& u : users_)
      for (const auto& a : u->accounts)
        if (a.get() == &p) return u->mailbox;
    return p.kind == kFolder ? static_cast<const Folder&>(p).top : "";
  }

  std::unique_ptr<Folder> LoadFolder(const Parent& parent, const std::string& box) {
    auto f = std::make_unique<Folder>();
    f->mail = mf::MT_Init();
    f->directory = mlp::Join(parent.directory, box);
    f->top = MailboxOf(parent);
    const std::string ini = mlp::Join(f->directory, "Entry.ini");
    f->name = Profile(ini, "Property", "Title", kTitle);
    bool trash = false;
    if (f->name.empty()) {
      if (almail::EqualNoCase(box, "inbox.box")) f->name = "郵便受け";
      else if (almail::EqualNoCase(box, "outbox.box")) f->name = "送信箱";
      else if (almail::EqualNoCase(box, "trash.box")) f->name = "ごみ箱", trash = true;
      else return nullptr;
    }
    if (trash) {
      // The trash list names mails of the whole mailbox directory, two levels up.
      auto bytes = fs::ReadWholeFile(f->directory, kFileLimit);
      if (!bytes) return nullptr;
      f->folderKind = kTrash;
      f->mailFolder = Up(Up(f->directory));
      f->mails = almail::TrashList(*bytes);
      return f;
    }
    auto entry = fs::ReadWholeFile(ini, kFileLimit);
    if (!entry) {
      f->folderKind = kNoEntry;
      return f;
    }
    bool subfolders = false;
    size_t at = 0;
    while (at <= entry->size()) {
      if (entry->compare(at, 14, "Type=Subfolder") == 0) subfolders = true;
      size_t end = entry->find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (subfolders) {
      f->folderKind = kSubfolders;
      f->boxes.Assign(mlp::ListNames(f->directory, "*.box", mlp::Entries::Any));
      return f;
    }
    f->mailFolder = f->directory;
    if (auto list = fs::ReadWholeFile(mlp::Join(f->directory, "Entry.lst"), kFileLimit)) f->mails = almail::EntryList(*list);
    return f;
  }

  // Makes mail `k` of the folder the loaded one.
  int Load(void* n, int k, Folder** out) {
    Folder* f = As<Folder>(n, kFolder);
    if (!f || k < 0 || static_cast<size_t>(k) >= f->mails.size()) return -3;
    *out = f;
    if (f->loadedMail == k) return 0;
    f->loadedMail = -1;
    f->raw.clear();
    f->bodies.clear();
    f->attachments.clear();
    const std::string file = mlp::Join(f->mailFolder, f->mails[k]);
    // A trash list may name any path; only mails inside the mailbox directory are read.
    if (f->folderKind == kTrash && !mlp::IsFileInside(file, f->top)) return -3;
    auto bytes = fs::ReadWholeFile(file, kFileLimit);
    if (!bytes) return -3;
    f->raw = std::move(*bytes);
    if (!f->mail) return -3;
    mf::MT_ParseMailText(f->mail, f->raw.data(), static_cast<int>(f->raw.size()));
    for (intptr_t at = mf::MT_GetMainHeadPosition(f->mail); at != 0 && f->bodies.size() < kMaxParts;) {
      char* t[5] = {};
      int len[5] = {};
      char** pt[5] = {&t[0], &t[1], &t[2], &t[3], &t[4]};
      int* pl[5] = {&len[0], &len[1], &len[2], &len[3], &len[4]};
      intptr_t before = at;
      mf::MT_GetMainNext(f->mail, &at, pt, pl);
      Part part;
      part.type = Take(t[0], len[0]);
      mf::MT_Free(t[1]);
      part.fileName = Take(t[2], len[2]);
      mf::MT_Free(t[3]);
      part.data = Take(t[4], len[4]);
      f->bodies.push_back(std::move(part));
      if (at == before) break;
    }
    char** arrays[5] = {};
    int32_t** lengths[5] = {};
    char*** pa[5] = {&arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4]};
    int32_t*** pl[5] = {&lengths[0], &lengths[1], &lengths[2], &lengths[3], &lengths[4]};
    int count = mf::MT_GetAttach(f->mail, pa, pl);
    for (int i = 0; i < count && arrays[0] && arrays[2] && arrays[4] && lengths[0] && lengths[2] && lengths[4]; ++i) {
      auto text = [&](int which) {
        const int32_t* n = lengths[which][i];
        return arrays[which][i] && n && *n > 0 ? std::string(arrays[which][i], static_cast<size_t>(*n)) : "";
      };
      f->attachments.push_back({text(0), text(2), text(4)});
    }
    for (int i = 0; i < 5; ++i) {
      mf::MT_Free(arrays[i]);
      mf::MT_Free(lengths[i]);
    }
    f->loadedMail = k;
    return 0;
  }

  Node* Find(void* n) const { return nodes_.Find(n); }
  template <typename T>
  T* As(void* n, int kind) const {
    return nodes_.As<T>(n, kind);
  }
  Parent* AsParent(void* n) const {
    Node* node = Find(n);
    if (!node) return nullptr;
    if (node->kind == kAccount) return static_cast<Parent*>(node);
    if (node->kind == kFolder && static_cast<Folder*>(node)->folderKind == kSubfolders) return static_cast<Parent*>(node);
    return nullptr;
  }
  std::vector<std::unique_ptr<almail::AddressGroup>>* GroupsOf(void* n) {
    Node* node = Find(n);
    if (node && node->kind == kBook) return &static_cast<Book*>(node)->data.groups;
    if (node && node->kind == kGroup) return &static_cast<GroupNode*>(node)->group->groups;
    return nullptr;
  }
  Book* OwnerOf(void* n) {
    Node* node = Find(n);
    if (node && node->kind == kBook) return static_cast<Book*>(node);
    auto it = owner_.find(node);
    return it == owner_.end() ? nullptr : it->second;
  }
  // Group and entry nodes are made as they are asked for and live as long as their book.
  Node* Wrap(std::unique_ptr<Node> node, Book* book) {
    Node* made = node.get();
    nodes_.Add(made);
    owner_[made] = book;
    wrappers_.push_back(std::move(node));
    return made;
  }

  void Release() override {
    wrappers_.clear();
    owner_.clear();
    books_.clear();
    folders_.clear();  // each ends its mail-text object while the library is still bound
    users_.clear();
    nodes_.Clear();
    shortcuts_.clear();
    delivered_.DeleteAll();
  }

  mlp::NodeTable nodes_;
  std::vector<std::unique_ptr<UserNode>> users_;
  std::vector<std::unique_ptr<Folder>> folders_;
  std::vector<std::unique_ptr<Book>> books_;
  std::vector<std::unique_ptr<Node>> wrappers_;
  std::map<const Node*, Book*> owner_;
  std::vector<Shortcut> shortcuts_;
  mlp::DeliveredFiles delivered_;
  std::string installPath_, installDir_;
  bool installed_ = false;
};

}  // namespace

namespace mlp {
std::unique_ptr<Analyzer> NewAnalyzer() { return std::make_unique<AlMail>(); }
bool SingleUserLibrary() { return false; }
}  // namespace mlp

MAILPROBE_EXPORT_TABLE()
