// A mail-store analyzer stand-in: mbox folders below a store folder (see CMakeLists.txt).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "mailreader/hfma.h"
#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "mailwire/mailtext.h"
#include "mailwire/mimeheader.h"
#include "mailwire/nodetree.h"
#include "win32/path.h"
#include "win32/windows.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

#ifndef MAILREADER_CLIENT
// Chooses the mail client at build time: 1 and 2 have their own settings below, and any other
// value takes the last branch of each choice.
#define MAILREADER_CLIENT 1
#endif

namespace {

// Tells whether the folders below the store are accounts. For client 2 there is no such level: the
// mbox files lie directly in the store folder.
constexpr bool kHasAccounts = MAILREADER_CLIENT != 2;
constexpr const char* kClientKey = MAILREADER_CLIENT == 1   ? "SOFTWARE\\Pellucrane\\mailreader\\imail"
                                   : MAILREADER_CLIENT == 2 ? "SOFTWARE\\Pellucrane\\mailreader\\netscape"
                                                            : "SOFTWARE\\Pellucrane\\mailreader\\quillmer";
constexpr const char* kMailerName = MAILREADER_CLIENT == 1   ? "Internet Mail"
                                    : MAILREADER_CLIENT == 2 ? "Netscape Mail"
                                                             : "Quillmer";
// Limits of what one store may make the analyzer hold.
constexpr size_t kMaxMails = 100000;
// Counted in tree levels above a part: a text with four ancestors is still taken, one with five is
// skipped.
constexpr int kMaxPartDepth = 4;
// 256 MiB, the most that is read of one folder file.
constexpr size_t kMaxFolderBytes = size_t(256) << 20;

// Atomic because the mutex belongs to a context: two contexts may count at the same time.
std::atomic<long> g_enclosePathCalls{0};

// Hands a text out in a malloc'ed buffer that nothing here keeps or frees, so it belongs to the
// caller. length leaves out the added terminator, which matters for mail texts with zero bytes
// inside. On 0, out is left as it was.
int32_t PutText(HFMAText* out, const std::string& text) {
  if (!out) return 0;
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (!buffer) return 0;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  out->buffer = buffer;
  out->length = int32_t(text.size());
  return 1;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes from 0x80 up would be
  // where char is signed.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// mbox files end lines with LF alone; the mail parser reads CR LF lines.
std::string ToCrlf(const std::string& s) {
  // Puts a CR before each LF without looking for one already there, so it suits only text without
  // CR, which ParseMail checks first.
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The way back from ToCrlf: a CR is dropped only directly before an LF; a lone CR is part of the
// text and stays.
std::string ToLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}

// A header value unfolded with one blank per line break, its encoded words decoded.
std::string HeaderValue(const CMimeHeader& raw, const char* name) {
  // Works line by line: "Re: one\n two" becomes "Re: one two". Lines that are blank after trimming
  // add nothing, so they cause no double blanks. If the encoded words cannot be decoded, the
  // joined text is returned undecoded.
  std::string folded = raw.GetValue(name).str(), joined;
  size_t at = 0;
  while (at <= folded.size()) {
    size_t eol = folded.find('\n', at);
    std::string line = Trim(folded.substr(at, eol == std::string::npos ? std::string::npos : eol - at));
    if (!joined.empty() && !line.empty()) joined.push_back(' ');
    joined += line;
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  CString decoded;
  if (!CMimeHeader::DecodeWords(CString(std::string_view(joined)), decoded)) return joined;
  return decoded.str();
}

// One parsed message. body is a copy of the first entry of enclosures, so the main text is also
// enclosure 0. files runs parallel to enclosures once a path has been asked for; an empty entry
// means not written yet.
struct Mail {
  std::string messageId, subject, from, to, body;
  bool timed = false;
  int64_t time = 0;
  std::vector<std::string> enclosures;
  std::vector<std::string> files;  // written on demand
};

// Turns one message into its header values and decoded text parts. The parser builds a tree of
// parts, which is walked in pre-order so that the texts keep their order in the mail; parts that
// are not text are left out.
Mail ParseMail(const std::string& text) {
  Mail m;
  // Remembered for the whole function: text that was given CRs for the parser has them taken out
  // again before it is stored, so callers see the line ends of the file.
  const bool lfOnly = text.find('\r') == std::string::npos;
  CMailText mail;
  mail.ParseMailText(CString(std::string_view(lfOnly ? ToCrlf(text) : text)));
  const CMimeHeader raw = mail.GetRootHeaderE();
  std::string id = HeaderValue(raw, "Message-ID");
  size_t lt = id.find('<'), gt = id.rfind('>');
  // Takes what lies between the first '<' and the last '>': "<a@b>" gives a@b. Without such a pair
  // the whole trimmed value is used.
  m.messageId = lt != std::string::npos && gt != std::string::npos && gt > lt ? id.substr(lt + 1, gt - lt - 1) : Trim(id);
  m.subject = HeaderValue(raw, "Subject");
  m.from = HeaderValue(raw, "From");
  m.to = HeaderValue(raw, "To");
  // The mail library's times read the Greenwich wall clock; the store gives calendar times.
  int gmt = mail.GetSendTimeE();
  // -1 stands for no usable send time. A converted time below zero is treated the same way, and
  // timed stays false.
  if (gmt != -1) {
    m.time = CDataOpe::GMTToLocalTime(gmt);
    m.timed = m.time >= 0;
  }
  // Text parts in order, with their transfer encoding undone and their charset kept.
  CTreeItem* top = mail.GetMailTree()->GetFirstRoot();
  CObArray walk;
  if (top) CTreeList::CollectPreOrder(top, walk);
  CCodec codec;
  for (INT_PTR i = 0; i < walk.GetSize(); ++i) {
    const CTreeItem* entry = static_cast<const CTreeItem*>(walk[i]);
    // The tree can also hold entries that are not parts; the casts below rely on this check.
    if (!entry->payload || !entry->payload->IsKindOf(RUNTIME_CLASS(CNodePart))) continue;
    const CNodePart* node = static_cast<const CNodePart*>(entry->payload);
    // By the types the headers name, not the defaults the tree gives: a part without a type is
    // text, and the parts inside an enclosed message are not the mail's own.
    auto typeOf = [](const CNodePart* n) { return Lower(Trim(n->contentType.str())); };
    // Climbs from the part to its root, counting levels and requiring each ancestor to be a
    // multipart. A text below an enclosed message has that message as an ancestor and is refused.
    // A part at the top has no ancestors and passes with depth 0.
    int depth = 0;
    bool inMultipart = true;
    for (const CTreeItem* up = entry->parent; up; up = up->parent) {
      ++depth;
      const CNodePart* p = up->payload && up->payload->IsKindOf(RUNTIME_CLASS(CNodePart))
                               ? static_cast<const CNodePart*>(up->payload)
                               : nullptr;
      if (!p || typeOf(p).rfind("multipart/", 0) != 0) inMultipart = false;
    }
    std::string type = typeOf(node);
    if (node->nodeType == 3 || !inMultipart || depth > kMaxPartDepth ||
        (!type.empty() && type.rfind("text/", 0) != 0))
      continue;
    CString body, decoded;
    mail.ReadPartBodyE(*node, body);
    // The line break before a boundary line belongs to the boundary.
    if (node->nodeType == 2) {
      // In text converted from LF the break is the two characters CR LF, so both are cut:
      // "abc\r\n" becomes "abc". This must come before decoding, as the break is not part of the
      // encoded data.
      std::string b = body.str();
      size_t cut = lfOnly && b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0 ? 2
                   : !b.empty() && b.back() == '\n'                                     ? 1
                                                                                        : 0;
      if (cut) body = CString(std::string_view(b).substr(0, b.size() - cut));
    }
    // 5 is handled as base64 and 6 as quoted-printable; other encodings are passed through
    // unchanged.
    switch (CMailText::GetCTEKind(node->transferEncoding)) {
      case 5: codec.DecodeBase64(body, decoded); break;
      case 6: codec.DecodeQuotedPrintable(body, decoded); break;
      default: decoded = body;
    }
    m.enclosures.push_back(lfOnly ? ToLf(decoded.str()) : decoded.str());
  }
  // An empty mail is read as one with an empty body: one empty text.
  if (text.empty()) m.enclosures.emplace_back();
  // A mail without any text part keeps an empty body and an enclosure count of 0.
  if (!m.enclosures.empty()) m.body = m.enclosures[0];
  return m;
}

// The messages of an mbox text: each starts at a "From " line at the start or after a blank line.
std::vector<Mail> ParseMbox(const std::string& text) {
  // Works in two passes: the first collects where the messages start, the second cuts them out.
  // Text before the first "From " line belongs to no message and is dropped.
  std::vector<Mail> mails;
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size() && starts.size() < kMaxMails;) {
    // Requires two LFs right before it, so a "From " line that directly follows other text stays
    // part of the body. In "From a\nx\n\nFrom b\n" the starts are 0 and 10.
    if (text.compare(at, 5, "From ") == 0 && (at == 0 || (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\n')))
      starts.push_back(at);
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    // The "From " line itself is not part of the mail. If it has no line end, there is no message
    // after it.
    size_t begin = text.find('\n', starts[i]);
    if (begin == std::string::npos) break;
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    std::string message = text.substr(begin + 1, end - begin - 1);
    // ">From " lines are mbox's escape of "From " at a line start.
    for (size_t p = 0; (p = message.find("\n>From ", p)) != std::string::npos; ++p) message.erase(p + 1, 1);
    // Removes one LF, the blank line that separates messages: for the first message of the sample
    // above, "x\n\n" becomes "x\n".
    if (!message.empty() && message.back() == '\n') message.pop_back();
    mails.push_back(ParseMail(message));
  }
  return mails;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  // The limit covers what text already holds plus the new data, since the file is appended. The
  // subtraction is guarded because it would wrap around for a text above the limit.
  const uint64_t room = text->size() < kMaxFolderBytes ? kMaxFolderBytes - text->size() : 0;
  // Shared for writing too, so a mail program that has the folder open does not by itself prevent
  // the read.
  auto data = pel::win32::fs::ReadWholeFile(path, room, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!data) return false;
  text->append(*data);
  return true;
}

// Takes plain files as mbox folders, except hidden ones and those with the side-file endings
// below, in any case: "Inbox" passes, "Inbox.MSF" does not.
bool IsFolderFile(const WIN32_FIND_DATAA& e) {
  std::string name = e.cFileName;
  if (name.empty() || name[0] == '.' || (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::string lower = Lower(name);
  for (const char* skip : {".msf", ".summary", ".sbd", ".lock"})
    if (lower.size() > std::strlen(skip) && lower.compare(lower.size() - std::strlen(skip), std::string::npos, skip) == 0)
      return false;
  return true;
}

// Adds a slash only where one is needed; an empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "/") + name;
}

enum class Kind { Root, Account, Folder };

// An entry of the folder tree, filled lazily. listed and loaded are separate because the
// sub-folders and the mails are read independently. opened counts the opens not yet closed; the
// mails are dropped when it falls back to 0.
struct Node {
  Kind kind = Kind::Root;
  std::string name, path;  // path: the folder (root, account) or the mbox file
  bool listed = false;
  std::vector<HFMAHandle> children;
  int opened = 0;
  bool loaded = false;
  std::vector<Mail> mails;
};

// The state behind one HFMAContext. A handle is an index into nodes plus one; nodes are never
// removed, so a handle stays valid until HFMA_Terminate. The methods do not lock: the exported
// functions that use them on a live context take the mutex first, and a method must not take it
// again.
struct Context {
  std::mutex mutex;
  std::string store;
  std::string user, password;
  std::vector<std::unique_ptr<Node>> nodes;
  std::string work;  // folder of enclosure files
  long fileNumber = 0;

  // Handle 1 is nodes[0], the root. 0, negative and too large handles give null, so a wrong handle
  // from a caller ends as a plain failure.
  Node* At(HFMAHandle h) { return h > 0 && size_t(h) <= nodes.size() ? nodes[size_t(h) - 1].get() : nullptr; }
  // The size after the append is the new handle: the first node gets 1, the second 2.
  HFMAHandle Add(Kind kind, const std::string& name, const std::string& path) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->name = name;
    node->path = path;
    nodes.push_back(std::move(node));
    return HFMAHandle(nodes.size());
  }
  // Accounts of the root, sub-folders of an account or a folder (nodes stay where they are
  // when the table grows).
  std::vector<HFMAHandle>* Children(HFMAHandle handle) {
    Node* n = At(handle);
    if (!n) return nullptr;
    if (n->listed) return &n->children;
    // Set before the directory is read, so it is read once per context: a missing directory counts
    // as empty from then on, and folders created later do not appear.
    n->listed = true;
    // Sub-folders of the mbox file Inbox lie beside it in the directory Inbox.sbd.
    std::string dir = n->kind == Kind::Folder ? n->path + ".sbd" : n->path;
    bool accounts = n->kind == Kind::Root && kHasAccounts;
    WIN32_FIND_DATAA e{};
    pel::win32::UniqueFind h(FindFirstFileA(Join(dir, "*").c_str(), &e));
    // An empty list, not null: null is kept for an unknown handle.
    if (!h) return &n->children;
    do {
      std::string name = e.cFileName;
      bool isDir = e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      // On the account level directories are taken, except hidden ones and those with ".sbd" in
      // the name, which hold sub-folders. Elsewhere the mbox files are taken.
      if (accounts ? (isDir && name[0] != '.' && Lower(name).find(".sbd") == std::string::npos) : IsFolderFile(e))
        n->children.push_back(Add(accounts ? Kind::Account : Kind::Folder, name, Join(dir, name)));
    } while (FindNextFileA(h.get(), &e));
    return &n->children;
  }

  // Reads and parses the mbox file on first need. After a failed read loaded stays false, so the
  // next call tries again.
  bool Load(Node* n) {
    if (n->loaded) return true;
    if (n->kind != Kind::Folder) {
      n->loaded = true;  // accounts hold no mails of their own
      return true;
    }
    std::string text;
    if (!ReadWholeFile(n->path, &text)) return false;
    n->mails = ParseMbox(text);
    n->loaded = true;
    return true;
  }
  // Deletes the enclosure files before the mails that hold their names are cleared; the other way
  // round the files would be left on disk. Mail pointers from MailAt are invalid afterwards, and
  // the next use parses the file anew.
  void Unload(Node* n) {
    for (Mail& m : n->mails)
      for (const std::string& f : m.files)
        if (!f.empty()) DeleteFileA(f.c_str());
    n->mails.clear();
    n->loaded = false;
  }
  // Finds a mail by its index from 0 and loads the folder if needed, so the mail functions also
  // work without a preceding open. The pointer holds only until the folder is unloaded, so it is
  // used under the same lock.
  Mail* MailAt(HFMAHandle folder, int32_t index) {
    Node* n = At(folder);
    if (!n || !Load(n) || index < 0 || size_t(index) >= n->mails.size()) return nullptr;
    return &n->mails[size_t(index)];
  }
  bool EnsureWork() {
    if (!work.empty()) return true;
    char temp[MAX_PATH];
    DWORD len = GetTempPathA(sizeof temp, temp);
    // For a buffer that is too small GetTempPathA returns the size it needs, so a length not below
    // the buffer's size means temp was not filled.
    if (len == 0 || len >= sizeof temp) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = std::string(temp) + "mailreader-" + std::to_string(getpid()) + "-" +
                              std::to_string(std::rand() % 100000);
      // Creation fails if the name exists, so a directory that was already there is never taken
      // over; another random number is tried, up to 100 times.
      if (CreateDirectoryA(candidate.c_str(), nullptr)) {
        // The enclosures are the user's mail: closed to others.
        if (!pel::win32::fs::SetPermissions(candidate, 0700)) {
          // Without the restricted permissions the directory is not used at all, and work stays
          // empty.
          RemoveDirectoryA(candidate.c_str());
          return false;
        }
        work = candidate;
        return true;
      }
    }
    return false;
  }
};

Context* Ctx(HFMAContext c) { return static_cast<Context*>(c); }

// Gives the StoreFolder value of the chosen client's key, or an empty text if the key or value is
// missing or not a string. The buffer is zeroed and one byte longer than the size passed, so the
// text always ends.
std::string ReadStoreFolder() {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
  char value[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH, type = 0;
  std::string out;
  if (RegQueryValueExA(key.get(), "StoreFolder", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ)
    out = value;
  return out;
}

// An unset path, a missing one and one that names a file all count as no store.
bool StoreExists(const Context* c) {
  if (c->store.empty()) return false;
  DWORD a = GetFileAttributesA(c->store.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

#define HFMA_API extern "C" PEL_EXPORT

HFMA_API HFMAContext HFMA_Initialize() {
  auto* c = new (std::nothrow) Context;
  if (!c) return nullptr;
  // A missing store does not fail the call: the context is still made, and HFMA_IsExistMailer
  // reports whether the store is there.
  c->store = ReadStoreFolder();
  // Must be the first node added: the other functions take handle 1 to be the root.
  c->Add(Kind::Root, kMailerName, c->store);
  return c;
}

HFMA_API int32_t HFMA_IsExistMailer(HFMAContext ctx) { return ctx && StoreExists(Ctx(ctx)) ? 1 : 0; }

// Releases everything, whether or not folders are still open. The mutex goes with the context, so
// no other call may be running on it or use it later.
HFMA_API int32_t HFMA_Terminate(HFMAContext ctx) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  for (auto& n : c->nodes) c->Unload(n.get());
  // Comes after the unloading because RemoveDirectoryA removes only an empty directory.
  if (!c->work.empty()) RemoveDirectoryA(c->work.c_str());
  delete c;
  return 1;
}

HFMA_API int32_t HFMA_GetMailerName(HFMAContext ctx, HFMAText* out) { return ctx ? PutText(out, kMailerName) : 0; }

HFMA_API int32_t HFMA_GetName(HFMAContext ctx, HFMAHandle h, HFMAText* out) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Node* n = c->At(h);
  return n ? PutText(out, n->name) : 0;
}

// The root needs no opening, so the result is the fixed handle 1, or 0 without a store. out may be
// null; otherwise it receives the store's path.
HFMA_API HFMAHandle HFMA_OpenRootFolder(HFMAContext ctx, HFMAText* out) {
  Context* c = Ctx(ctx);
  if (!c || !StoreExists(c)) return 0;
  if (out) PutText(out, c->store);
  return 1;
}

HFMA_API int32_t HFMA_CloseRootFolder(HFMAContext ctx, HFMAHandle h) { return ctx && h == 1 ? 1 : 0; }


HFMA_API int32_t HFMA_GetAccountCount(HFMAContext ctx, HFMAHandle root) {
  Context* c = Ctx(ctx);
  if (!c || root != 1) return 0;
  // -1 tells a client without accounts apart from one whose store has none, which gives 0.
  if (!kHasAccounts) return -1;
  std::lock_guard<std::mutex> lock(c->mutex);
  std::vector<HFMAHandle>* list = c->Children(root);
  return list ? int32_t(list->size()) : 0;
}

HFMA_API HFMAHandle HFMA_GetAccount(HFMAContext ctx, HFMAHandle root, int32_t index) {
  Context* c = Ctx(ctx);
  if (!c || root != 1 || !kHasAccounts) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  std::vector<HFMAHandle>* list = c->Children(root);
  // index counts from 0. An index out of range gives 0, which is never a valid handle.
  return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)] : 0;
}

HFMA_API int32_t HFMA_GetChildFolderCount(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
  // Where accounts exist, the root's children are accounts and are reached through
  // HFMA_GetAccount. For the client without them, the root's folders come from here.
  if (!c || (h == 1 && kHasAccounts)) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  std::vector<HFMAHandle>* list = c->Children(h);
  return list ? int32_t(list->size()) : 0;
}

HFMA_API HFMAHandle HFMA_GetChildFolder(HFMAContext ctx, HFMAHandle h, int32_t index) {
  Context* c = Ctx(ctx);
  if (!c || (h == 1 && kHasAccounts)) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  std::vector<HFMAHandle>* list = c->Children(h);
  return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)] : 0;
}

HFMA_API int32_t HFMA_OpenMailDataFile(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Node* n = c->At(h);
  // The root cannot be opened; an account can, and then simply holds no mails. The count goes up
  // only after a successful load, so a failed open needs no close.
  if (!n || n->kind == Kind::Root || !c->Load(n)) return 0;
  ++n->opened;
  return 1;
}

HFMA_API int32_t HFMA_CloseMailDataFile(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Node* n = c->At(h);
  // A close without a matching open is refused, so the count cannot go below zero.
  if (!n || n->opened <= 0) return 0;
  // The last close drops the mails and their enclosure files.
  if (--n->opened == 0) c->Unload(n);
  return 1;
}

HFMA_API int32_t HFMA_GetMailCount(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Node* n = c->At(h);
  // Loads the folder if it is not open. Mails loaded this way stay in memory until a later open
  // and last close, or until HFMA_Terminate.
  return n && n->kind != Kind::Root && c->Load(n) ? int32_t(n->mails.size()) : 0;
}

// Defines an exported getter for one text field of a mail. The text is copied out while the lock
// is held, as another thread closing the folder could free the mail right after.
#define MAIL_TEXT_FUNCTION(name, field)                                               \
  HFMA_API int32_t name(HFMAContext ctx, HFMAHandle h, int32_t mail, HFMAText* out) { \
    Context* c = Ctx(ctx);                                                            \
    if (!c) return 0;                                                                 \
    std::lock_guard<std::mutex> lock(c->mutex);                                       \
    Mail* m = c->MailAt(h, mail);                                                     \
    return m ? PutText(out, m->field) : 0;                                            \
  }
MAIL_TEXT_FUNCTION(HFMA_GetMailMessageID, messageId)
MAIL_TEXT_FUNCTION(HFMA_GetMailSubject, subject)
MAIL_TEXT_FUNCTION(HFMA_GetMailFrom, from)
MAIL_TEXT_FUNCTION(HFMA_GetMailTo, to)
MAIL_TEXT_FUNCTION(HFMA_GetMailBody, body)

HFMA_API int32_t HFMA_GetMailTimeStamp(HFMAContext ctx, HFMAHandle h, int32_t mail, int32_t* time) {
  Context* c = Ctx(ctx);
  if (!c || !time) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Mail* m = c->MailAt(h, mail);
  // A mail without a usable date gives 0 and leaves *time untouched.
  if (!m || !m->timed) return 0;
  *time = int32_t(m->time);
  return 1;
}

HFMA_API int32_t HFMA_GetMailEncloseCount(HFMAContext ctx, HFMAHandle h, int32_t mail) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Mail* m = c->MailAt(h, mail);
  return m ? int32_t(m->enclosures.size()) : 0;
}

HFMA_API int32_t HFMA_GetMailEnclosePath(HFMAContext ctx, HFMAHandle h, int32_t mail, int32_t enclosure,
                                         HFMAText* out) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  // Counted before the checks, so requests that fail are included.
  ++g_enclosePathCalls;
  Mail* m = c->MailAt(h, mail);
  if (!m || enclosure < 0 || size_t(enclosure) >= m->enclosures.size() || !c->EnsureWork()) return 0;
  // Makes files as long as enclosures; on later calls the size is unchanged and the paths already
  // written are kept.
  m->files.resize(m->enclosures.size());
  std::string& file = m->files[size_t(enclosure)];
  // Written on the first request only; later ones get the same path until the folder is unloaded.
  if (file.empty()) {
    // The number runs through the whole context, not one mail, so enclosures of different mails
    // cannot share a name: the first file is enc1.txt, the next enc2.txt.
    std::string path = c->work + "/enc" + std::to_string(++c->fileNumber) + ".txt";
    pel::win32::UniqueHandle f(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return 0;
    const std::string& bytes = m->enclosures[size_t(enclosure)];
    DWORD done = 0;
    // Also compares the byte count, since a write can succeed with fewer bytes than asked.
    bool ok = WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    f.reset();  // closed before a failed file is deleted
    if (!ok) {
      DeleteFileA(path.c_str());
      return 0;
    }
    // Remembered only once the file is complete, so after a failure the next request writes it
    // again under a new number.
    file = path;
  }
  return PutText(out, file);
}

HFMA_API int32_t HFMA_GetOption(HFMAContext ctx, HFMAText* first, HFMAText* second) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  // Both texts are needed for a 1: a null first or second makes the call return 0.
  return PutText(first, c->user) && PutText(second, c->password) ? 1 : 0;
}

HFMA_API int32_t HFMA_GetOptionEx(HFMAContext ctx, HFMAText* first, HFMAText* second) {
  return HFMA_GetOption(ctx, first, second);
}

// The account's user name and password (a local store needs neither; they are kept and told).
HFMA_API int32_t HFMA_SetOption(HFMAContext ctx, const char* first, const char* second) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  // Null is kept as an empty text, and a second call replaces the earlier values.
  c->user = first ? first : "";
  c->password = second ? second : "";
  return 1;
}

// Tests access by opening the store folder itself for reading: -1 without a context or a
// configured path, 0 if it cannot be opened, 1 if it can. The two numbers are ignored.
HFMA_API int32_t HFMA_CheckAccessPrivilege(HFMAContext ctx, int32_t, int32_t) {
  Context* c = Ctx(ctx);
  if (!c || c->store.empty()) return -1;
  // CreateFileA opens a directory only with FILE_FLAG_BACKUP_SEMANTICS; without it the call would
  // fail for a readable store as well.
  pel::win32::UniqueHandle h(CreateFileA(c->store.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return 0;
  return 1;
}

// For tests: how often an enclosure's path was asked for in this process.
HFMA_API long MailReader_EnclosePathCalls() { return g_enclosePathCalls.load(); }
