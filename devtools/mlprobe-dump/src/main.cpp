// mlprobe-dump [--temp PATH] LIBRARY: loads a mail analyzer, walks users, accounts, folders and
// mails in the order the interface expects, then the address book, and prints what it
// delivers, one item a line, indented by depth. Texts are asked for in UTF-16 and printed in
// UTF-8; a body or attachment line gives the delivered file's path and size. The last line
// counts the delivered files still on disk after ML_Terminate. Exit 0; 1 for a usage error;
// 2 when the library or an export is missing; 3 when ML_Initialize fails.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "mailprobe/ml.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

pel::win32::UniqueLibrary lib;
std::vector<std::string> delivered;

template <typename F>
F Bind(const char* name) {
  auto f = reinterpret_cast<F>(GetProcAddress(lib.get(), name));
  if (!f) {
    std::fprintf(stderr, "mlprobe-dump: the analyzer has no %s\n", name);
    std::exit(2);
  }
  return f;
}

std::string Utf8(const MLText& t) {
  if (!t.pText) return "";
  auto narrow = pel::cp932::FromUtf16(std::u16string_view(static_cast<const char16_t*>(t.pText)));
  std::string text = narrow ? pel::cp932::ToUtf8Lossy(*narrow) : "?";
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// A text result as "text", or "(error N)".
template <typename F>
std::string Text(F&& call) {
  MLText t{};
  t.nKind = 2;
  int r = call(&t);
  std::string out = r == 0 ? Utf8(t) : "(error " + std::to_string(r) + ")";
  if (t.pfnFree) t.pfnFree(t.pText);
  return out;
}

std::string Raw(const MLText& t) {
  auto narrow = pel::cp932::FromUtf16(std::u16string_view(static_cast<const char16_t*>(t.pText)));
  return narrow ? *narrow : "";
}

// A delivered file: its path and size, recorded for the check after terminate.
template <typename F>
std::string File(F&& call) {
  MLText t{};
  t.nKind = 2;
  int r = call(&t);
  std::string out;
  if (r != 0) {
    out = "(error " + std::to_string(r) + ")";
  } else {
    std::string path = Raw(t);
    delivered.push_back(path);
    auto linux = pel::win32::ToLinuxPath(path);
    struct stat st {};
    long long size = linux && stat(linux->c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    out = pel::cp932::ToUtf8Lossy(path) + "\t" + std::to_string(size);
  }
  if (t.pfnFree) t.pfnFree(t.pText);
  return out;
}

void Indent(int depth) {
  for (int i = 0; i < depth; ++i) std::fputs("  ", stdout);
}

struct Ml {
  MLP_NodeCount_t childCount = Bind<MLP_NodeCount_t>("ML_GetChildFolderCount");
  MLP_NodeItem_t child = Bind<MLP_NodeItem_t>("ML_GetChildFolder");
  MLP_NodeText_t name = Bind<MLP_NodeText_t>("ML_GetName");
  MLP_NodeCall_t open = Bind<MLP_NodeCall_t>("ML_OpenMailDataFile");
  MLP_NodeCall_t close = Bind<MLP_NodeCall_t>("ML_CloseMailDataFile");
  MLP_NodeCount_t mailCount = Bind<MLP_NodeCount_t>("ML_GetMailCount");
  MLP_MailText_t subject = Bind<MLP_MailText_t>("ML_GetMailSubject");
  MLP_MailText_t from = Bind<MLP_MailText_t>("ML_GetMailFrom");
  MLP_MailText_t to = Bind<MLP_MailText_t>("ML_GetMailTo");
  MLP_MailText_t messageId = Bind<MLP_MailText_t>("ML_GetMailMessageID");
  MLP_MailNumber_t date = Bind<MLP_MailNumber_t>("ML_GetMailDate");
  MLP_MailNumber_t bodyCount = Bind<MLP_MailNumber_t>("ML_GetMailBodyCount");
  MLP_MailPartText_t contentType = Bind<MLP_MailPartText_t>("ML_GetMailContentType");
  MLP_MailPartText_t bodyPath = Bind<MLP_MailPartText_t>("ML_GetMailBodyPath");
  MLP_MailNumber_t attachedCount = Bind<MLP_MailNumber_t>("ML_GetAttachedMailCount");
  MLP_MailPartText_t attachedPath = Bind<MLP_MailPartText_t>("ML_GetAttachedMailPath");
};

void Folders(const Ml& ml, void* h, void* node, int depth) {
  int count = 0;
  if (depth > 64 || ml.childCount(h, node, &count) != 0) return;
  for (int i = 0; i < count; ++i) {
    void* folder = nullptr;
    if (ml.child(h, node, i, &folder) != 0) continue;
    Indent(depth);
    std::printf("folder\t%s", Text([&](MLText* t) { return ml.name(h, folder, t); }).c_str());
    int mails = 0;
    int opened = ml.open(h, folder);
    int counted = opened == 0 ? ml.mailCount(h, folder, &mails) : opened;
    if (counted == 0) std::printf("\t%d\n", mails);
    else std::printf("\t(error %d)\n", counted);
    for (int m = 0; counted == 0 && m < mails; ++m) {
      int epoch = 0, bodies = 0, attached = 0;
      int dated = ml.date(h, folder, m, &epoch);
      Indent(depth + 1);
      std::printf("mail\t%d\t%s\t%s\n", m, dated == 0 ? std::to_string(epoch).c_str() : ("(error " + std::to_string(dated) + ")").c_str(),
                  Text([&](MLText* t) { return ml.subject(h, folder, m, t); }).c_str());
      Indent(depth + 2);
      std::printf("from\t%s\n", Text([&](MLText* t) { return ml.from(h, folder, m, t); }).c_str());
      Indent(depth + 2);
      std::printf("to\t%s\n", Text([&](MLText* t) { return ml.to(h, folder, m, t); }).c_str());
      Indent(depth + 2);
      std::printf("message-id\t%s\n", Text([&](MLText* t) { return ml.messageId(h, folder, m, t); }).c_str());
      Indent(depth + 2);
      std::printf("content-type\t%s\n", Text([&](MLText* t) { return ml.contentType(h, folder, m, 0, t); }).c_str());
      if (ml.bodyCount(h, folder, m, &bodies) == 0)
        for (int b = 0; b < bodies; ++b) {
          Indent(depth + 2);
          std::printf("body\t%s\n", File([&](MLText* t) { return ml.bodyPath(h, folder, m, b, t); }).c_str());
        }
      if (ml.attachedCount(h, folder, m, &attached) == 0)
        for (int a = 0; a < attached; ++a) {
          Indent(depth + 2);
          std::printf("attachment\t%s\n", File([&](MLText* t) { return ml.attachedPath(h, folder, m, a, t); }).c_str());
        }
    }
    if (opened == 0) ml.close(h, folder);
    Folders(ml, h, folder, depth + 1);
  }
}

void Book(void* ctx, void* book);

void AddressBook() {
  auto init = Bind<MLP_Create_t>("AD_Initialize");
  auto term = Bind<MLP_Release_t>("AD_Terminate");
  auto userCount = Bind<MLP_Count_t>("AD_GetUserCount");
  auto openBook = Bind<MLP_OpenBook_t>("AD_OpenAddressBook");
  auto closeBook = Bind<MLP_CloseBook_t>("AD_CloseAddressBook");
  auto name = Bind<MLP_NodeText_t>("AD_GetName");
  auto user = Bind<MLP_Item_t>("AD_GetUser");
  void* ctx = nullptr;
  if (init(&ctx) != 0) return;
  int users = 0;
  if (userCount(ctx, &users) != 0) users = 0;
  // An analyzer with users keeps one book each (the book is opened for its user); the others
  // answer no count and open their one book without one.
  std::vector<void*> owners;
  for (int u = 0; u < users; ++u) {
    void* who = nullptr;
    if (user(ctx, u, &who) == 0) owners.push_back(who);
  }
  if (users <= 0) owners.push_back(nullptr);
  bool any = false;
  for (void* owner : owners) {
    void* book = nullptr;
    if (openBook(ctx, owner, nullptr, &book) != 0) continue;
    any = true;
    std::printf("addressbook\t%s", Text([&](MLText* t) { return name(ctx, book, t); }).c_str());
    if (owner) std::printf("\t%s", Text([&](MLText* t) { return name(ctx, owner, t); }).c_str());
    std::printf("\n");
    Book(ctx, book);
    closeBook(ctx, nullptr, nullptr, book);
  }
  if (!any) std::printf("addressbook\t(none)\n");
  term(ctx);
}

void Book(void* ctx, void* book) {
  auto name = Bind<MLP_NodeText_t>("AD_GetName");
  auto groupCount = Bind<MLP_NodeCount_t>("AD_GetChildGroupCount");
  auto group = Bind<MLP_NodeItem_t>("AD_GetChildGroup");
  auto addressCount = Bind<MLP_NodeCount_t>("AD_GetAddressCount");
  auto address = Bind<MLP_NodeItem_t>("AD_GetAddress");
  auto id = Bind<MLP_NodeCount_t>("AD_GetId");
  auto fieldCount = Bind<MLP_NodeCount_t>("AD_GetFieldCount");
  auto fieldName = Bind<MLP_FieldText_t>("AD_GetFieldName");
  auto subCount = Bind<MLP_FieldNumber_t>("AD_GetSubValueCount");
  auto subValue = Bind<MLP_SubValue_t>("AD_GetSubValue");
  auto value = Bind<MLP_FieldText_t>("AD_GetValue");
  int fields = 0;
  fieldCount(ctx, book, &fields);
  auto entries = [&](void* node, int depth) {
    int n = 0;
    addressCount(ctx, node, &n);
    for (int i = 0; i < n; ++i) {
      void* entry = nullptr;
      if (address(ctx, node, i, &entry) != 0) continue;
      int number = -1;
      id(ctx, entry, &number);
      Indent(depth);
      std::printf("entry\t%d\t%s", number, Text([&](MLText* t) { return name(ctx, entry, t); }).c_str());
      for (int f = 0; f < fields; ++f) {
        std::string v = Text([&](MLText* t) { return value(ctx, entry, f, t); });
        int subs = 0;
        subCount(ctx, entry, f, &subs);
        for (int s = 0; s < subs; ++s) {
          v += ',';
          v += Text([&](MLText* t) { return subValue(ctx, entry, f, s, t); });
        }
        if (!v.empty()) std::printf("\t%s=%s", Text([&](MLText* t) { return fieldName(ctx, book, f, t); }).c_str(), v.c_str());
      }
      std::printf("\n");
    }
  };
  // Groups and the groups inside them, each with its own entries.
  std::function<void(void*, int)> groups = [&](void* parent, int depth) {
    int count = 0;
    if (groupCount(ctx, parent, &count) != 0) count = 0;
    for (int g = 0; g < count; ++g) {
      void* node = nullptr;
      if (group(ctx, parent, g, &node) != 0) continue;
      int n = 0;
      addressCount(ctx, node, &n);
      Indent(depth);
      std::printf("group\t%s\t%d\n", Text([&](MLText* t) { return name(ctx, node, t); }).c_str(), n);
      entries(node, depth + 1);
      if (depth < 8) groups(node, depth + 1);
    }
  };
  int count = 0;
  groupCount(ctx, book, &count);
  if (count == 0) entries(book, 1);
  groups(book, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string temp, path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::fputs("usage: mlprobe-dump [--temp PATH] LIBRARY\n"
                 "Loads a mail analyzer (mailprobe-eudora.so, ...) and prints what it delivers in the order\n"
                 "its callers walk it: folders, mails, body and attachment files, the address book.\n",
                 stdout);
      return 0;
    }
    if (a == "--temp" && i + 1 < argc) temp = argv[++i];
    else if (path.empty() && a.rfind("--", 0) != 0) path = a;
    else {
      if (a.rfind("--", 0) == 0) std::fprintf(stderr, "mlprobe-dump: unknown option %s\n", a.c_str());
      path.clear(), i = argc;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: mlprobe-dump [--temp PATH] LIBRARY\n");
    return 1;
  }
  lib.reset(LoadLibraryA(path.c_str()));
  if (!lib) {
    std::fprintf(stderr, "mlprobe-dump: cannot load %s\n", path.c_str());
    return 2;
  }
  auto version = Bind<MLP_Version_t>("MA_GetVersion");
  auto exists = Bind<MLP_Exists_t>("ML_IsExistMailer");
  auto init = Bind<MLP_Create_t>("ML_Initialize");
  auto term = Bind<MLP_Release_t>("ML_Terminate");
  auto setTemp = Bind<MLP_SetName_t>("ML_SetTempFileName");
  auto mailer = Bind<MLP_HandleText_t>("ML_GetMailerName");
  auto userCount = Bind<MLP_Count_t>("ML_GetUserCount");
  auto user = Bind<MLP_Item_t>("ML_GetUser");
  auto accountCount = Bind<MLP_NodeCount_t>("ML_GetAccountCount");
  auto account = Bind<MLP_NodeItem_t>("ML_GetAccount");
  Ml ml;
  int installed = 0;
  exists(&installed);
  std::printf("version\t%d\ninstalled\t%d\n", version(), installed);
  void* h = nullptr;
  if (int r = init(&h); r != 0) {
    std::fprintf(stderr, "mlprobe-dump: ML_Initialize answered %d\n", r);
    return 3;
  }
  if (!temp.empty()) {
    auto wide = pel::cp932::ToUtf16(pel::cp932::FromUtf8Lossy(temp, '?'));
    if (wide) setTemp(h, wide->c_str());
  }
  std::printf("mailer\t%s\n", Text([&](MLText* t) { return mailer(h, t); }).c_str());
  int users = 0;
  userCount(h, &users);
  for (int u = 0; u < users; ++u) {
    void* who = nullptr;
    if (user(h, u, &who) != 0) continue;
    std::printf("user\t%s\n", Text([&](MLText* t) { return ml.name(h, who, t); }).c_str());
    int accounts = 0;
    if (accountCount(h, who, &accounts) != 0) continue;
    for (int a = 0; a < (accounts < 0 ? 1 : accounts); ++a) {
      void* acc = nullptr;
      if (account(h, who, accounts < 0 ? 0 : a, &acc) != 0) continue;
      std::printf("  account\t%s\n", Text([&](MLText* t) { return ml.name(h, acc, t); }).c_str());
      Folders(ml, h, acc, 2);
    }
  }
  term(h);
  int left = 0;
  for (const std::string& p : delivered) {
    auto linux = pel::win32::ToLinuxPath(p);
    struct stat st {};
    if (linux && stat(linux->c_str(), &st) == 0) ++left;
  }
  AddressBook();
  std::printf("left after terminate\t%d\n", left);
  lib.reset();
  return 0;
}
