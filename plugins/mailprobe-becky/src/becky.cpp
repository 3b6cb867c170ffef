// mailprobe-becky: the mail analyzer of the client that keeps one .mbx per folder with .idx
// offsets and a .ctl count, attachments as files of the user's Attach folder and address books
// as .adr files. Its messages are rebuilt with their attachments through the mail interface
// library. It only reads the client's files.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "becky_files.h"
#include "mailprobe/analyzer.h"
#include "mailprobe/files.h"
#include "mailprobe/mailface_binding.h"
#include "mailprobe/nodes.h"
#include "mailwire/dataope.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace fs = pel::win32::fs;
namespace mf = mlp::mailface;

namespace {

constexpr char kBranch[] = "Software\\RIMArts\\Rebecca";
constexpr size_t kRegistryValue = 200, kTempName = 255;
constexpr int kSlots = 19;
constexpr uint64_t kMailLimit = 64u << 20, kFileLimit = 256u << 20;
// The token AD_GetUser hands out for the one user of the address side.
void* const kAdUser = reinterpret_cast<void*>(intptr_t{-2});
void* const kRoot = reinterpret_cast<void*>(intptr_t{-1});

enum Kind { kBook = 1, kGroup = 2, kEntry = 3, kAccount = 10, kFolder = 11 };

using mlp::Node;

struct Folder;

// A parent of folders: an account directory or a folder's sub-folder directory.
struct Parent : Node {
  using Node::Node;
  std::string directory;
  mlp::FolderFiles<Folder> files;  // the "*.mbx" names
};

struct AccountNode : Parent {
  AccountNode() : Parent(kAccount) {}
};

struct Folder : Parent {
  Folder() : Parent(kFolder) {}
  std::string mailbox, base;
  int mailCount = 0;
  std::vector<uint64_t> offsets;
  int bodyCount = 0;
  bool open = false;
  const AccountNode* account = nullptr;
};

struct Entry : Node {
  Entry() : Node(kEntry) {}
  becky::AdrRecord record;
  int number = 0;
};

struct Group : Node {
  Group() : Node(kGroup) {}
  int count = 0;    // as the client counts it (TAB count / 5)
  size_t first = 0; // its first entry in the book's chain
};

struct Book : Node {
  Book() : Node(kBook) {}
  std::vector<std::unique_ptr<Group>> groups;
  std::vector<std::unique_ptr<Entry>> chain;
  int remembered = 0;  // the total the last AD_GetAddressCount gave
};

// The AD_ field catalogue, and the record field each one shows.
constexpr mlp::AddressField kFields[] = {{"FN", "名前"},       {"EMAIL;INTERNET", "メールアドレス"},
                                         {"NICKNAME", "ニックネーム"}, {"NOTE", "備考"},
                                         {"URL", "関連URL"},    {"X-BKY-PGPID", "PGPユーザーID"}};
constexpr int kRecordField[] = {1, 0, 3, 2, 4, 5};
const mlp::FieldCatalogue kCatalogue(kFields);

// The mail at `offset` of a mailbox: read in pieces until its end line.
int ReadMail(const std::string& path, uint64_t offset, std::string* out) {
  pel::win32::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -3;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return -3;
  out->clear();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return -3;
    if (got == 0) return 0;
    const size_t before = out->size();
    out->append(buffer, got);
    const size_t from = before >= 4 ? before - 4 : 0;
    if (out->find("\n.\r\n", from) != std::string::npos || out->compare(0, 3, ".\r\n") == 0) return 0;
    if (out->size() > kMailLimit) return 0;
  }
}

class Becky : public mf::LeasedBookAnalyzer {
 public:
  Becky() : LeasedBookAnalyzer(kCatalogue, kTempName) {}
  ~Becky() override { Release(); }


  bool IsInstalled() override {
    std::string dir = InstallDirectory();
    return !dir.empty() && fs::IsFile(mlp::Join(dir, "Rebecca.EXE"));
  }

  std::string MailerName() const override { return "Becky!"; }

  int Initialize(void** root) override {
    int r = Setup();
    if (r != 0 || !ready_) return -3;
    *root = kRoot;
    return 0;
  }

  int AdInitialize() override {
    int r = Setup();
    return r == -2 ? -3 : 0;
  }

  int UserName(std::string* out) override {
    *out = Registry("License", "User");
    if (out->empty()) *out = "DEFAULT_USER";
    return 0;
  }

  int NodeName(void* n, std::string* out) override {
    if (n == kRoot) {
      *out = "ROOT";
      return 0;
    }
    Node* node = AsParent(n);
    if (!node) return -3;
    *out = node->name;
    return out->empty() ? -3 : 0;
  }

  int AccountCount(void* root, void*, int* out) override {
    if (root != kRoot) return -3;
    *out = static_cast<int>(accounts_.size());
    return 0;
  }

  int Account(void* root, void*, int index, void** out) override {
    return root == kRoot ? mlp::Pick(accounts_, index, out) : -3;
  }

  int ChildFolderCount(void* n, int* out) override {
    Parent* parent = AsParent(n);
    if (!parent) return -3;
    *out = static_cast<int>(parent->files.names.size());
    return 0;
  }

  int ChildFolder(void* n, int index, void** out) override {
    Parent* parent = AsParent(n);
    if (!parent) return -3;
    return parent->files.Get(
        index, [&](const std::string& file) { return LoadFolder(*parent, file); }, nodes_, folders_, out);
  }

  int OpenFolder(void* n) override {
    Folder* f = AsFolder(n);
    if (!f) return -3;
    f->open = true;
    return 0;
  }
  int CloseFolder(void* n) override {
    Folder* f = AsFolder(n);
    if (!f) return -3;
    f->open = false;
    return 0;
  }

  int MailCount(void* n, int* out) override {
    Folder* f = AsFolder(n);
    if (!f) return -3;
    *out = fs::IsFile(f->base + ".idx") ? f->mailCount : 0;
    return 0;
  }

  int Header(void* n, int mail, mlp::MailHeader which, std::string* out) override {
    static const char* const prefixes[] = {"Subject:", "From:", "To:", "Message-Id:"};
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    *out = becky::HeaderValue(lines, prefixes[static_cast<int>(which)]).value_or("");
    return 0;
  }

  int ContentType(void* n, int mail, int body, std::string* out) override {
    Folder* f = AsFolder(n);
    if (!f || body < 0 || body >= f->bodyCount) return -3;
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    out->clear();
    for (size_t i = 0; i < lines.header; ++i)
      if (becky::StartsNoCase(lines.lines[i], "Content-Type: ")) *out = becky::AfterPrefix(lines.lines[i], 14);
    return 0;
  }

  int Date(void* n, int mail, int* out) override {
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    for (std::string_view line : lines.lines) {
      if (!becky::StartsNoCase(line, "Date:")) continue;
      std::string value = becky::AfterPrefix(line, 5);
      CDataOpe dates;
      int gmt = -1;
      if (!dates.ParseDate(value.c_str(), gmt) || gmt == -1) return -3;
      *out = CDataOpe::GMTToLocalTime(gmt);
      return 0;
    }
    *out = 0;
    return 0;
  }

  int Source(void* n, int mail, std::string* out) override {
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    Folder* f = AsFolder(n);
    std::vector<std::string> files;
    for (const std::string& value : becky::AttachmentValues(lines)) {
      std::string file;
      if (ResolveAttachment(*f, value, &file) == 0) files.push_back(file);
    }
    *out = becky::TextWithoutAttachments(lines, !files.empty());
    if (!files.empty()) Rebuild(files, out);
    return 0;
  }

  int BodyCount(void* n, int mail, int* out) override {
    Folder* f = AsFolder(n);
    if (!f || mail < 0 || mail >= f->mailCount) return -3;
    f->bodyCount = 1;
    *out = 1;
    return 0;
  }

  int BodyPath(void* n, int mail, int body, std::string* out) override {
    Folder* f = AsFolder(n);
    if (!f || body < 0 || body >= f->bodyCount) return -3;
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    if (int r = TempPath(); r != 0) return r;
    std::string text;
    std::string path = temp_;
    if (!becky::IsSignedContent(lines)) {
      if (mlp::Extension(path).empty()) path += ".txt";
      for (size_t i = lines.header + 1; i < lines.lines.size(); ++i) text += lines.lines[i];
    }
    delivered_.Add(path);
    if (int r = mlp::Deliver(path, text); r != 0) return r;
    *out = path;
    return 0;
  }

  int AttachmentCount(void* n, int mail, int* out) override {
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    *out = static_cast<int>(becky::AttachmentValues(lines).size());
    return 0;
  }

  int AttachmentPath(void* n, int mail, int index, std::string* out) override {
    std::string bytes;
    becky::MailLines lines;
    if (int r = Mail(n, mail, &bytes, &lines); r != 0) return r;
    auto values = becky::AttachmentValues(lines);
    if (index < 0 || static_cast<size_t>(index) >= values.size()) return -3;
    if (int r = TempPath(); r != 0) return r;
    if (becky::IsSignedContent(lines)) {
      delivered_.Add(temp_);
      if (int r = mlp::Deliver(temp_, ""); r != 0) return r;
      *out = temp_;
      return 0;
    }
    std::string file;
    if (int r = ResolveAttachment(*AsFolder(n), values[index], &file); r != 0) return r;
    const std::string extension = mlp::Extension(file);
    std::string path = temp_;
    if (!(mlp::Extension(temp_).size() == 4 && becky::StartsNoCase(mlp::Extension(temp_), extension) &&
          extension.size() == 4))
      path = mlp::WithoutExtension(temp_) + extension;
    auto content = fs::ReadWholeFile(file, kFileLimit, FILE_SHARE_READ | FILE_SHARE_WRITE);
    delivered_.Add(path);
    if (!content) return -3;
    if (int r = mlp::Deliver(path, *content); r != 0) return r;
    *out = path;
    return 0;
  }

  // ---- address book
  int AdUserCount(int* out) override {
    *out = -1;
    return 0;
  }
  int AdUser(int, void** out) override {
    if (!ready_) return -3;
    *out = kAdUser;
    return TempPath();
  }

  int AdOpenBook(void*, void** out) override {
    if (accounts_.empty()) return -3;
    auto book = std::make_unique<Book>();
    const std::string folder = mlp::Join(home_, "AddrBook");
    for (const std::string& name : mlp::ListNames(folder, "*.adr", mlp::Entries::Files)) {
      auto group = std::make_unique<Group>();
      group->name = mlp::WithoutExtension(name);
      group->first = book->chain.size();
      auto bytes = fs::ReadWholeFile(mlp::Join(folder, name), kFileLimit);
      if (bytes) {
        becky::AdrFile file = becky::ParseAdr(*bytes);
        group->count = file.entryCount;
        for (const becky::AdrRecord& record : file.records) {
          auto entry = std::make_unique<Entry>();
          entry->record = record;
          entry->number = static_cast<int>(book->chain.size());
          nodes_.Add(entry.get());
          book->chain.push_back(std::move(entry));
        }
      }
      nodes_.Add(group.get());
      book->groups.push_back(std::move(group));
    }
    nodes_.Add(book.get());
    *out = book.get();
    books_.push_back(std::move(book));
    return 0;
  }

  int AdCloseBook(void* n) override {
    Book* book = As<Book>(n, kBook);
    if (!book) return -3;
    Forget(book);
    mlp::EraseOwned(books_, book);
    return 0;
  }

  int AdName(void* n, std::string* out) override {
    Node* node = Find(n);
    if (!node) return -3;
    if (node->kind == kBook) *out = "アドレス帳";
    else if (node->kind == kGroup) *out = static_cast<Group*>(node)->name;
    else return -3;
    return 0;
  }

  int AdGroupCount(void* n, int* out) override {
    Node* node = Find(n);
    if (!node || (node->kind != kBook && node->kind != kGroup)) return -3;
    *out = node->kind == kBook ? static_cast<int>(static_cast<Book*>(node)->groups.size()) : 0;
    return 0;
  }

  int AdGroup(void* n, int index, void** out) override {
    Node* node = Find(n);
    if (!node) return -3;
    if (node->kind == kGroup) return -2;
    if (node->kind != kBook) return -3;
    return mlp::Pick(static_cast<Book*>(node)->groups, index, out);
  }

  int AdAddressCount(void* n, int* out) override {
    Node* node = Find(n);
    if (!node) return -3;
    if (node->kind == kBook) {
      Book* book = static_cast<Book*>(node);
      int total = 0;
      for (const auto& g : book->groups) total += g->count;
      book->remembered = total;
      *out = total;
    } else if (node->kind == kGroup) {
      *out = static_cast<Group*>(node)->count;
    } else {
      return -3;
    }
    return 0;
  }

  int AdAddress(void* n, int index, void** out) override {
    Node* node = Find(n);
    if (!node || index < 0) return -3;
    Book* book = nullptr;
    size_t at = 0;
    if (node->kind == kBook) {
      book = static_cast<Book*>(node);
      if (index >= book->remembered) return -3;
      at = static_cast<size_t>(index);
    } else if (node->kind == kGroup) {
      Group* group = static_cast<Group*>(node);
      if (index >= group->count) return -3;
      book = BookOf(group);
      at = group->first + static_cast<size_t>(index);
    } else {
      return -3;
    }
    // The client's count may exceed the records read; no entry lies beyond the chain.
    if (!book || at >= book->chain.size()) return -3;
    *out = book->chain[at].get();
    return 0;
  }

  int AdId(void* n, int* out) override {
    Entry* e = As<Entry>(n, kEntry);
    if (!e) return -3;
    *out = e->number;
    return 0;
  }

  int AdFieldIndex(void*, const std::u16string& name, int* out) override {
    int i = kCatalogue.Index(name);
    if (i < 0) return -3;
    *out = i;
    return 0;
  }
  int AdSubValueCount(void*, int, int* out) override {
    *out = 0;
    return 0;
  }
  // AD_GetValue asks for the sub-value -1; further values do not exist here.
  int AdSubValue(void* n, int field, int sub, std::string* out) override {
    Entry* e = As<Entry>(n, kEntry);
    if (!e || sub != -1 || !kCatalogue.Has(field)) return -3;
    *out = e->record.fields[kRecordField[field]];
    return 0;
  }

 private:
  std::string Registry(const char* key, const char* value) const {
    std::string path = kBranch;
    path += '\\';
    path += key;
    return mlp::RegString(HKEY_CURRENT_USER, path.c_str(), value, kRegistryValue);
  }
  std::string InstallDirectory() const { return Registry("Others", "InstallPath"); }

  // Initialisation: accounts from the 19 slots, then the temporary path. -3 when HomeDir is
  // missing; -2 when no temporary path could be formed. A slot without a key is unused: the
  // client makes the keys of the slots it uses only.
  int Setup() {
    if (InstallDirectory().empty()) return 0;
    home_ = Registry("Settings", "HomeDir");
    if (home_.empty()) return -3;
    for (int slot = 0; slot < kSlots; ++slot) {
      std::string path = std::string(kBranch) + "\\Users\\" + std::to_string(slot);
      pel::win32::UniqueKey key;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
      std::string users = "Users\\" + std::to_string(slot);
      bool used = false;
      for (const char* v : {"POP", "SMTP", "User"}) used = used || !Registry(users.c_str(), v).empty();
      if (!used) continue;
      auto account = std::make_unique<AccountNode>();
      account->name = Registry(users.c_str(), "Account");
      if (account->name.empty()) account->name = "Account" + std::to_string(slot + 1);
      account->directory = home_ + "User" + std::to_string(slot);
      ListMailboxes(*account);
      nodes_.Add(account.get());
      accounts_.push_back(std::move(account));
    }
    if (int r = TempPath(); r != 0) return r;
    ready_ = true;
    return 0;
  }

  int TempPath() {
    if (!temp_.empty()) return 0;
    if (!mlp::PrivateTempName("HFMABKY.tmp", &temp_)) return -2;
    delivered_.Add(temp_);
    return 0;
  }

  static void ListMailboxes(Parent& parent) {
    parent.files.Assign(mlp::ListNames(parent.directory, "*.mbx", mlp::Entries::Files));
  }

  std::unique_ptr<Folder> LoadFolder(const Parent& parent, const std::string& file) {
    auto f = std::make_unique<Folder>();
    f->mailbox = mlp::Join(parent.directory, file);
    f->base = f->mailbox.substr(0, f->mailbox.size() - 4);
    f->account = parent.kind == kAccount ? static_cast<const AccountNode*>(&parent)
                                         : static_cast<const Folder&>(parent).account;
    static const std::pair<const char*, const char*> kKnown[] = {
        {"InBox.", "受信箱"}, {"OutBox.", "送信箱"}, {"Draft.", "草稿"}, {"Reminder.", "リマインダー"},
        {"Sent.", "送信済"},  {"Trash.mbx", "ごみ箱"}};
    bool trash = false;
    for (const auto& [start, name] : kKnown)
      if (becky::StartsNoCase(file, start)) {
        f->name = name;
        trash = std::strcmp(start, "Trash.mbx") == 0;
        break;
      }
    if (f->name.empty()) {
      if (file.size() < 4 || !becky::StartsNoCase(file.substr(file.size() - 4), ".mbx")) return nullptr;
      f->name = file.substr(0, file.rfind('.'));
    }
    if (trash) {
      auto bytes = fs::ReadWholeFile(f->mailbox, kFileLimit);
      if (bytes) f->mailCount = static_cast<int>(std::count(bytes->begin(), bytes->end(), '\n'));
    }
    if (auto ctl = fs::ReadWholeFile(f->base + ".ctl", kMailLimit)) f->mailCount = becky::CtlTotal(*ctl);
    f->directory = f->base;
    ListMailboxes(*f);
    if (f->mailCount > 0) {
      auto idx = fs::ReadWholeFile(f->base + ".idx", kFileLimit);
      if (idx) {
        auto offsets = becky::IdxOffsets(*idx, f->mailCount);
        if (!offsets) return nullptr;
        f->offsets = std::move(*offsets);
      } else {
        f->mailCount = 0;
      }
    }
    return f;
  }

  int Mail(void* n, int mail, std::string* bytes, becky::MailLines* lines) {
    Folder* f = AsFolder(n);
    if (!f || mail < 0 || mail >= f->mailCount || static_cast<size_t>(mail) >= f->offsets.size()) return -3;
    if (int r = ReadMail(f->mailbox, f->offsets[mail], bytes); r != 0) return r;
    *lines = becky::SplitMail(*bytes);
    return 0;
  }

  // The file an attachment line names, read only from inside the account's Attach folder once
  // every link is resolved; anything else counts as missing (-2).
  int ResolveAttachment(const Folder& f, const std::string& value, std::string* file) {
    if (!f.account || value.empty()) return -2;
    const std::string attach = mlp::Join(f.account->directory, "Attach");
    const bool drive = value.size() >= 2 && value[1] == ':';
    std::string path = drive || value[0] == '/' ? value : mlp::Join(attach, value);
    if (!mlp::IsFileInside(path, attach)) return -2;
    *file = path;
    return 0;
  }

  // The message built anew with its attachment files; `text` stays when it cannot be built.
  void Rebuild(const std::vector<std::string>& files, std::string* text) {
    void* built = mf::MT_Init();
    void* parsed = mf::MT_Init();
    std::vector<void*> given;
    auto take = [&](void* p) {
      if (p) given.push_back(p);
    };
    bool ok = built && parsed && mf::MT_ParseMailText(parsed, text->data(), static_cast<int>(text->size())) != 0;
    if (ok) {
      int mode = 0, count = 0;
      char* t[5] = {};
      int n[5] = {};
      char** pt[5] = {&t[0], &t[1], &t[2], &t[3], &t[4]};
      int* pn[5] = {&n[0], &n[1], &n[2], &n[3], &n[4]};
      char **names = nullptr, **values = nullptr;
      int32_t **nameLengths = nullptr, **valueLengths = nullptr;
      mf::MT_GetRoot(parsed, &mode, pt, pn, &count, &names, &nameLengths, &values, &valueLengths);
      for (char* p : t) take(p);
      for (void* p : {static_cast<void*>(names), static_cast<void*>(nameLengths), static_cast<void*>(values),
                      static_cast<void*>(valueLengths)})
        take(p);
      const char* root[5] = {t[0], t[1], t[2], t[3], t[4]};
      mf::MT_EntryRoot(built, 1, root, names && values ? count : 0, names, values);
      for (intptr_t at = mf::MT_GetMainHeadPosition(parsed); ok && at != 0;) {
        char* p[5] = {};
        int len[5] = {};
        char** pp[5] = {&p[0], &p[1], &p[2], &p[3], &p[4]};
        int* pl[5] = {&len[0], &len[1], &len[2], &len[3], &len[4]};
        intptr_t before = at;
        mf::MT_GetMainNext(parsed, &at, pp, pl);
        for (char* q : p) take(q);
        // A body part without bytes cannot be entered again; the text stays as it is.
        const char* texts[4] = {p[0], p[1], p[2], p[3]};
        if (!p[4] || len[4] <= 0 || mf::MT_AddMain(built, texts, p[4], len[4]) == 0) ok = false;
        if (at == before) break;
      }
    }
    if (parsed) mf::MT_Term(parsed);
    if (ok) {
      for (const std::string& file : files) {
        auto bytes = fs::ReadWholeFile(file, kFileLimit, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!bytes) continue;
        const std::string type = LookupContentType(mlp::Extension(file));
        mf::MT_AddAttachOne(built, type.c_str(), mlp::BaseName(file).c_str(), bytes->data(),
                            static_cast<int>(bytes->size()));
      }
      char* out = nullptr;
      int length = 0;
      if (mf::MT_BuildMailText(built) != 0 && mf::MT_GetBufferE(built, &out, &length) != 0 && out && length > 0)
        text->assign(out, static_cast<size_t>(length));
      take(out);
    }
    for (void* p : given) mf::MT_Free(p);
    if (built) mf::MT_Term(built);
  }

  static std::string LookupContentType(const std::string& extension) {
    if (!extension.empty()) {
      std::string type = mlp::RegString(HKEY_CLASSES_ROOT, extension.c_str(), "Content Type", 260);
      if (!type.empty()) return type;
      if (auto row = becky::TableContentType(extension.substr(1))) return *row;
    }
    return "application/octet-stream";
  }

  Node* Find(void* n) const { return nodes_.Find(n); }
  template <typename T>
  T* As(void* n, int kind) const {
    return nodes_.As<T>(n, kind);
  }
  Folder* AsFolder(void* n) const { return As<Folder>(n, kFolder); }
  Parent* AsParent(void* n) const {
    Node* node = Find(n);
    return node && (node->kind == kAccount || node->kind == kFolder) ? static_cast<Parent*>(node) : nullptr;
  }
  Book* BookOf(const Group* group) const {
    for (const auto& b : books_)
      for (const auto& g : b->groups)
        if (g.get() == group) return b.get();
    return nullptr;
  }
  void Forget(Book* book) {
    for (const auto& g : book->groups) nodes_.Remove(g.get());
    for (const auto& e : book->chain) nodes_.Remove(e.get());
    nodes_.Remove(book);
  }

  void Release() override {
    books_.clear();
    folders_.clear();
    accounts_.clear();
    nodes_.Clear();
    delivered_.DeleteAll();
  }

  mlp::NodeTable nodes_;
  std::vector<std::unique_ptr<AccountNode>> accounts_;
  std::vector<std::unique_ptr<Folder>> folders_;
  std::vector<std::unique_ptr<Book>> books_;
  mlp::DeliveredFiles delivered_;
  std::string home_;
  bool ready_ = false;
};

}  // namespace

namespace mlp {
std::unique_ptr<Analyzer> NewAnalyzer() { return std::make_unique<Becky>(); }
bool SingleUserLibrary() { return true; }
}  // namespace mlp

MAILPROBE_EXPORT_TABLE()
