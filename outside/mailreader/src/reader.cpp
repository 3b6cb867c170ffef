// A mail-store analyzer stand-in: mbox folders below a store folder (see CMakeLists.txt).
#include <iconv.h>
#include <sys/stat.h>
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
#include "win32/path.h"
#include "win32/windows.h"
#include "win32/filesystem.h"

#ifndef MAILREADER_CLIENT
#define MAILREADER_CLIENT 1
#endif

namespace {

constexpr bool kHasAccounts = MAILREADER_CLIENT != 2;
constexpr const char* kClientKey = MAILREADER_CLIENT == 1   ? "SOFTWARE\\Pellucrane\\mailreader\\imail"
                                   : MAILREADER_CLIENT == 2 ? "SOFTWARE\\Pellucrane\\mailreader\\netscape"
                                                            : "SOFTWARE\\Pellucrane\\mailreader\\quillmer";
constexpr const char* kMailerName = MAILREADER_CLIENT == 1   ? "Internet Mail"
                                    : MAILREADER_CLIENT == 2 ? "Netscape Mail"
                                                             : "Quillmer";
// Limits of what one store may make the analyzer hold.
constexpr size_t kMaxMails = 100000;
constexpr int kMaxPartDepth = 4;
constexpr size_t kMaxFolderBytes = size_t(256) << 20;

std::atomic<long> g_enclosePathCalls{0};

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
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Bytes in `charset` as CP932; the bytes as they are when the charset is unknown or they do
// not convert.
std::string ToCp932(const std::string& bytes, const std::string& charset) {
  std::string cs = Lower(charset);
  if (bytes.empty() || cs.empty() || cs == "shift_jis" || cs == "cp932" || cs == "us-ascii") return bytes;
  iconv_t cd = iconv_open("CP932", cs == "iso-2022-jp" ? "ISO-2022-JP-3" : charset.c_str());
  if (cd == iconv_t(-1)) return bytes;
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1)) return bytes;
  out.resize(out.size() - outLeft);
  return out;
}

std::string DecodeBase64(const std::string& s) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : s) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else continue;
    value = (value << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((value >> bits) & 0xFF));
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuoted(const std::string& s, bool header) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (header && s[i] == '_') {
      out.push_back(' ');
    } else if (s[i] == '=' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;  // soft line break
    } else if (s[i] == '=' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out.push_back(char(Hex(s[i + 1]) * 16 + Hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A header value with its encoded words ("=?charset?B?...?=") decoded into CP932.
std::string DecodeHeader(const std::string& value) {
  std::string out;
  size_t at = 0;
  bool lastWasWord = false;
  while (at < value.size()) {
    size_t start = value.find("=?", at);
    size_t q1 = start == std::string::npos ? start : value.find('?', start + 2);
    size_t q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
    size_t end = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
    if (end == std::string::npos) {
      out += value.substr(at);
      break;
    }
    std::string between = value.substr(at, start - at);
    if (!(lastWasWord && Trim(between).empty())) out += between;
    std::string charset = value.substr(start + 2, q1 - start - 2);
    char kind = char(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
    std::string text = value.substr(q2 + 1, end - q2 - 1);
    out += ToCp932(kind == 'B' ? DecodeBase64(text) : DecodeQuoted(text, true), charset);
    lastWasWord = true;
    at = end + 2;
  }
  return out;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// Splits a message or part into its headers (unfolded, names in lower case) and its body.
void SplitMessage(const std::string& text, Headers* headers, std::string* body) {
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    at = eol == std::string::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !headers->empty()) {
      headers->back().second.append(1, ' ').append(Trim(line));
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    headers->emplace_back(Lower(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  *body = text.substr(at);
}

std::string HeaderOf(const Headers& h, const char* name) {
  for (const auto& [n, v] : h)
    if (n == name) return v;
  return {};
}

// A parameter of a structured header ("boundary", "charset").
std::string Parameter(const std::string& value, const char* name) {
  std::string lower = Lower(value);
  std::string key = std::string(name) + "=";
  size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  if (at < value.size() && value[at] == '"') {
    size_t close = value.find('"', at + 1);
    return value.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
  }
  size_t end = value.find_first_of("; \t", at);
  return value.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string DecodeBody(const Headers& h, const std::string& body) {
  std::string encoding = Lower(HeaderOf(h, "content-transfer-encoding"));
  if (encoding == "base64") return DecodeBase64(body);
  if (encoding == "quoted-printable") return DecodeQuoted(body, false);
  return body;
}

// The text parts of a message, decoded, in order.
void CollectParts(const Headers& h, const std::string& body, int depth, std::vector<std::string>* parts) {
  std::string type = Lower(HeaderOf(h, "content-type"));
  if (type.rfind("multipart/", 0) == 0 && depth < kMaxPartDepth) {
    std::string boundary = Parameter(HeaderOf(h, "content-type"), "boundary");
    if (boundary.empty()) return;
    std::string mark = "--" + boundary;
    size_t at = body.find(mark);
    while (at != std::string::npos) {
      at += mark.size();
      if (body.compare(at, 2, "--") == 0) break;
      size_t next = body.find("\n" + mark, at);
      std::string part = body.substr(at, next == std::string::npos ? std::string::npos : next - at);
      if (!part.empty() && part[0] == '\r') part.erase(0, 1);
      if (!part.empty() && part[0] == '\n') part.erase(0, 1);
      Headers ph;
      std::string pb;
      SplitMessage(part, &ph, &pb);
      CollectParts(ph, pb, depth + 1, parts);
      at = next == std::string::npos ? next : next + 1;
    }
    return;
  }
  if (!type.empty() && type.rfind("text/", 0) != 0) return;
  parts->push_back(DecodeBody(h, body));
}

const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// An RFC 2822 date as a calendar time; false when it does not read.
bool ParseDate(const std::string& value, int64_t* out) {
  std::string s = value;
  size_t comma = s.find(',');
  if (comma != std::string::npos) s = s.substr(comma + 1);
  char month[8] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char zone[16] = {};
  int n = std::sscanf(s.c_str(), " %d %3s %d %d:%d:%d %15s", &day, month, &year, &hour, &minute, &second, zone);
  if (n < 6) {
    second = 0;
    n = std::sscanf(s.c_str(), " %d %3s %d %d:%d %15s", &day, month, &year, &hour, &minute, zone);
    if (n < 5) return false;
  }
  int mon = -1;
  for (int i = 0; i < 12; ++i)
    if (Lower(month) == kMonths[i]) mon = i;
  if (mon < 0 || day < 1 || day > 31 || year < 1970 || year > 2037 || hour > 23 || minute > 59 || second > 60)
    return false;
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = mon;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  int64_t time = int64_t(timegm(&t));
  if ((zone[0] == '+' || zone[0] == '-') && std::strlen(zone) >= 5) {
    int hh = (zone[1] - '0') * 10 + (zone[2] - '0'), mm = (zone[3] - '0') * 10 + (zone[4] - '0');
    int64_t offset = (hh * 60 + mm) * 60;
    time += zone[0] == '+' ? -offset : offset;
  }
  *out = time;
  return time >= 0;
}

struct Mail {
  std::string messageId, subject, from, to, body;
  bool timed = false;
  int64_t time = 0;
  std::vector<std::string> enclosures;
  std::vector<std::string> files;  // written on demand
};

Mail ParseMail(const std::string& text) {
  Mail m;
  Headers h;
  std::string body;
  SplitMessage(text, &h, &body);
  std::string id = HeaderOf(h, "message-id");
  size_t lt = id.find('<'), gt = id.rfind('>');
  m.messageId = lt != std::string::npos && gt != std::string::npos && gt > lt ? id.substr(lt + 1, gt - lt - 1) : Trim(id);
  m.subject = DecodeHeader(HeaderOf(h, "subject"));
  m.from = DecodeHeader(HeaderOf(h, "from"));
  m.to = DecodeHeader(HeaderOf(h, "to"));
  m.timed = ParseDate(HeaderOf(h, "date"), &m.time);
  CollectParts(h, body, 0, &m.enclosures);
  if (!m.enclosures.empty()) m.body = m.enclosures[0];
  return m;
}

// The messages of an mbox text: each starts at a "From " line at the start or after a blank line.
std::vector<Mail> ParseMbox(const std::string& text) {
  std::vector<Mail> mails;
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size() && starts.size() < kMaxMails;) {
    if (text.compare(at, 5, "From ") == 0 && (at == 0 || (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\n')))
      starts.push_back(at);
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t begin = text.find('\n', starts[i]);
    if (begin == std::string::npos) break;
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    std::string message = text.substr(begin + 1, end - begin - 1);
    // ">From " lines are mbox's escape of "From " at a line start.
    for (size_t p = 0; (p = message.find("\n>From ", p)) != std::string::npos; ++p) message.erase(p + 1, 1);
    if (!message.empty() && message.back() == '\n') message.pop_back();
    mails.push_back(ParseMail(message));
  }
  return mails;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  const uint64_t room = text->size() < kMaxFolderBytes ? kMaxFolderBytes - text->size() : 0;
  auto data = pel::win32::fs::ReadWholeFile(path, room, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!data) return false;
  text->append(*data);
  return true;
}

bool IsFolderFile(const WIN32_FIND_DATAA& e) {
  std::string name = e.cFileName;
  if (name.empty() || name[0] == '.' || (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::string lower = Lower(name);
  for (const char* skip : {".msf", ".summary", ".sbd", ".lock"})
    if (lower.size() > std::strlen(skip) && lower.compare(lower.size() - std::strlen(skip), std::string::npos, skip) == 0)
      return false;
  return true;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "/") + name;
}

enum class Kind { Root, Account, Folder };

struct Node {
  Kind kind = Kind::Root;
  std::string name, path;  // path: the folder (root, account) or the mbox file
  bool listed = false;
  std::vector<HFMAHandle> children;
  int opened = 0;
  bool loaded = false;
  std::vector<Mail> mails;
};

struct Context {
  std::mutex mutex;
  std::string store;
  std::string user, password;
  std::vector<std::unique_ptr<Node>> nodes;
  std::string work;  // folder of enclosure files
  long fileNumber = 0;

  Node* At(HFMAHandle h) { return h > 0 && size_t(h) <= nodes.size() ? nodes[size_t(h) - 1].get() : nullptr; }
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
    n->listed = true;
    std::string dir = n->kind == Kind::Folder ? n->path + ".sbd" : n->path;
    bool accounts = n->kind == Kind::Root && kHasAccounts;
    WIN32_FIND_DATAA e{};
    HANDLE h = FindFirstFileA(Join(dir, "*").c_str(), &e);
    if (h == INVALID_HANDLE_VALUE) return &n->children;
    do {
      std::string name = e.cFileName;
      bool isDir = e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      if (accounts ? (isDir && name[0] != '.' && Lower(name).find(".sbd") == std::string::npos) : IsFolderFile(e))
        n->children.push_back(Add(accounts ? Kind::Account : Kind::Folder, name, Join(dir, name)));
    } while (FindNextFileA(h, &e));
    FindClose(h);
    return &n->children;
  }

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
  void Unload(Node* n) {
    for (Mail& m : n->mails)
      for (const std::string& f : m.files)
        if (!f.empty()) DeleteFileA(f.c_str());
    n->mails.clear();
    n->loaded = false;
  }
  Mail* MailAt(HFMAHandle folder, int32_t index) {
    Node* n = At(folder);
    if (!n || !Load(n) || index < 0 || size_t(index) >= n->mails.size()) return nullptr;
    return &n->mails[size_t(index)];
  }
  bool EnsureWork() {
    if (!work.empty()) return true;
    char temp[MAX_PATH];
    DWORD len = GetTempPathA(sizeof temp, temp);
    if (len == 0 || len >= sizeof temp) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = std::string(temp) + "mailreader-" + std::to_string(getpid()) + "-" +
                              std::to_string(std::rand() % 100000);
      if (CreateDirectoryA(candidate.c_str(), nullptr)) {
        // The enclosures are the user's mail: closed to others.
        std::optional<std::string> linux = pel::win32::ToLinuxPath(candidate);
        if (!linux || chmod(linux->c_str(), 0700) != 0) {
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

std::string ReadStoreFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH, type = 0;
  std::string out;
  if (RegQueryValueExA(key, "StoreFolder", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    out = value;
  RegCloseKey(key);
  return out;
}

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
  c->store = ReadStoreFolder();
  c->Add(Kind::Root, kMailerName, c->store);
  return c;
}

HFMA_API int32_t HFMA_IsExistMailer(HFMAContext ctx) { return ctx && StoreExists(Ctx(ctx)) ? 1 : 0; }

HFMA_API int32_t HFMA_Terminate(HFMAContext ctx) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  for (auto& n : c->nodes) c->Unload(n.get());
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
  return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)] : 0;
}

HFMA_API int32_t HFMA_GetChildFolderCount(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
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
  if (!n || n->kind == Kind::Root || !c->Load(n)) return 0;
  ++n->opened;
  return 1;
}

HFMA_API int32_t HFMA_CloseMailDataFile(HFMAContext ctx, HFMAHandle h) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  std::lock_guard<std::mutex> lock(c->mutex);
  Node* n = c->At(h);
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
  return n && n->kind != Kind::Root && c->Load(n) ? int32_t(n->mails.size()) : 0;
}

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
  ++g_enclosePathCalls;
  Mail* m = c->MailAt(h, mail);
  if (!m || enclosure < 0 || size_t(enclosure) >= m->enclosures.size() || !c->EnsureWork()) return 0;
  m->files.resize(m->enclosures.size());
  std::string& file = m->files[size_t(enclosure)];
  if (file.empty()) {
    std::string path = c->work + "/enc" + std::to_string(++c->fileNumber) + ".txt";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    const std::string& bytes = m->enclosures[size_t(enclosure)];
    DWORD done = 0;
    bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(f);
    if (!ok) {
      DeleteFileA(path.c_str());
      return 0;
    }
    file = path;
  }
  return PutText(out, file);
}

HFMA_API int32_t HFMA_GetOption(HFMAContext ctx, HFMAText* first, HFMAText* second) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  return PutText(first, c->user) && PutText(second, c->password) ? 1 : 0;
}

HFMA_API int32_t HFMA_GetOptionEx(HFMAContext ctx, HFMAText* first, HFMAText* second) {
  return HFMA_GetOption(ctx, first, second);
}

// The account's user name and password (a local store needs neither; they are kept and told).
HFMA_API int32_t HFMA_SetOption(HFMAContext ctx, const char* first, const char* second) {
  Context* c = Ctx(ctx);
  if (!c) return 0;
  c->user = first ? first : "";
  c->password = second ? second : "";
  return 1;
}

HFMA_API int32_t HFMA_CheckAccessPrivilege(HFMAContext ctx, int32_t, int32_t) {
  Context* c = Ctx(ctx);
  if (!c || c->store.empty()) return -1;
  HANDLE h = CreateFileA(c->store.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

// For tests: how often an enclosure's path was asked for in this process.
HFMA_API long MailReader_EnclosePathCalls() { return g_enclosePathCalls.load(); }
