/*
 * Keeps cookies in a table shared between processes and saves those with an expiry to Cookie.dat.
 * Open makes the mutexes, maps the table and, when it has just been created, fills it from the
 * file. AcceptSetCookie parses a server's header, applies the user's policy and the domain rules
 * and ends in SetCookie, while BuildCookieHeader picks the cookies that go out with a request. The
 * table is to be read or changed under the data mutex, held by a Hold or, for a caller's own walk,
 * from GetCookieStart to GetCookieEnd. Expiry 0xFFFFFFFF marks a cookie without a date, which
 * stays in the table but is never written to the file.
 */
#include "cookie.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "cache.h"
#include "internal.h"
#include "publicsuffix.h"
#include "sharedtable.h"
#include "user/dialogs.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace accessdesk::cookie {

void SaveLocked();

namespace {

constexpr char kHeader[] = "Lookwell2.0 Cookie Data/1";
// Indexes into a record's strings and numbers. Their order must match the lists given to Append
// and the counts 4 and 3 the table is made with; the columns of Cookie.dat stand in another order.
enum { kDomain, kPath, kName, kValue };
enum { kExpires, kFlags, kSetTime };

struct Process {
  // Loaders open the store on first use at once: the handles are made under this lock, so no
  // thread replaces (and closes) a handle that another one holds the mutex through.
  std::mutex making;
  pel::win32::UniqueHandle data, file;
};
Process& P() {
  static auto* p = detail::KeptUntilUnload(new Process);
  return *p;
}
// Freed only at the unloading: a process may still list cookies while the library's statics go.
shared::Table& T() {
  static auto* table =
      detail::KeptUntilUnload(new shared::Table("PlMmfVidOzeCookieData300", "PLCK", 0x80000, 4, 3));
  return *table;
}
uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }
// expires is "later than now" in unsigned terms: -1 never passes.
bool Passed(uint32_t expires) { return expires <= Now(); }

// Takes the data mutex for the life of the object. Open must have made the handle before, and ok()
// has to be asked, since the wait can fail.
class Hold : public shared::MutexHold {
 public:
  Hold() : shared::MutexHold(P().data.get()) {}
};

std::string Folder() { return cache::Folder(); }

// Fills a newly created table from Cookie.dat; Open calls it while holding the data mutex. Marking
// the table changed here means that the next save rewrites the file without the lines dropped.
void ReadFile() {
  auto text = pel::win32::fs::ReadWholeFile(Folder() + "Cookie.dat", 64u << 20);
  if (!text || text->empty()) return;
  std::string_view all(*text);
  bool first = true;
  uint32_t now = Now();
  while (!all.empty()) {
    size_t lf = all.find('\n');
    std::string_view line = all.substr(0, lf);
    all = lf == std::string_view::npos ? std::string_view() : all.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      // A file with another header is left alone: nothing is read and the table is not marked
      // changed on its account.
      if (line != kHeader) return;
      first = false;
      continue;
    }
    if (line.size() >= 8191) {
      T().MarkChanged();
      continue;
    }
    std::vector<std::string_view> f;
    size_t s = 0;
    // Six tabs end six fields: domain, path, expiry, flags, set time and name. The value is all
    // that follows the sixth, so a tab inside a value survives.
    for (int i = 0; i < 6; ++i) {
      size_t tab = line.find('\t', s);
      if (tab == std::string_view::npos) break;
      f.push_back(line.substr(s, tab - s));
      s = tab + 1;
    }
    if (f.size() < 6) {
      T().MarkChanged();
      continue;
    }
    std::string_view value = line.substr(s);
    bool digits = !f[3].empty();
    uint32_t flags = 0;
    for (char c : f[3]) {
      digits = digits && detail::IsDigit(c);
      flags = flags * 10 + static_cast<uint32_t>(c - '0');
    }
    if (!digits) continue;  // skipped, not dropped
    int32_t expires = cache::ParseCacheTime(f[2]), set = cache::ParseCacheTime(f[4]);
    // -1 stands for a time that could not be read. It has to be refused here, because as an
    // unsigned expiry it would turn into a cookie that never passes.
    if (f[0].empty() || f[1].empty() || f[5].empty() || expires == -1 || static_cast<uint32_t>(expires) < now ||
        set == -1) {
      T().MarkChanged();
      continue;
    }
    // The name is the sixth column of the file but the third string of the record. When the table
    // takes no more, reading stops, and the remaining lines are lost at the next save.
    if (!T().Append(T().End(), {f[0], f[1], f[5], value},
                    {static_cast<uint32_t>(expires), flags, static_cast<uint32_t>(set)})) {
      T().MarkChanged();
      return;
    }
  }
}

bool Open() {
  if (T().Mapped()) return true;
  {
    // This lock is given up at the end of the block, before the data mutex is waited for, so a
    // long wait for another process does not keep it taken.
    std::lock_guard<std::mutex> made(P().making);
    if (!P().data) P().data.reset(CreateMutexA(nullptr, FALSE, "PlMtxVidOzeCookieData"));
    if (!P().file) P().file.reset(CreateMutexA(nullptr, FALSE, "PlMtxVidOzeCookieFile"));
    if (!P().data || !P().file) return false;
  }
  // Mapping and filling happen under one hold, so another process that takes the mutex finds the
  // table already filled from the file.
  Hold hold;
  if (!hold.ok()) return false;
  bool created = false;
  if (!T().Map(&created)) return false;
  if (created) {
    ReadFile();
    if (!T().Changed() && T().End() != 8) T().ClearChanged();
  }
  return true;
}

// The oldest cookie goes; false when there is none to free.
bool PurgeOldest() {
  shared::Table::Rec r, oldest;
  bool bad = false, found = false;
  // Age counts from the last setting, as SetCookie renews the set time when the same cookie
  // arrives again. Of two equally old records the first one goes.
  for (size_t off = 8; T().At(off, &r, &bad); off += r.len)
    if (!found || T().Field(r, kSetTime) < T().Field(oldest, kSetTime)) {
      oldest = r;
      found = true;
    }
  // After a damaged record the rest cannot be walked, so the whole table is emptied instead of one
  // cookie.
  if (bad || !found) {
    T().Clear();
    T().MarkChanged();
    return false;
  }
  T().Remove(oldest);
  return true;
}

// The host of a URL without user or port, lower-cased.
std::string HostOf(const CAccString& host) {
  std::string h(host);
  size_t at = h.rfind('@');
  if (at != std::string::npos) h = h.substr(at + 1);
  size_t colon = h.find(':');
  if (colon != std::string::npos) h.resize(colon);
  for (char& c : h) c = detail::LowerAscii(c);
  return h;
}

// A cookie's domain holds for a host that is it or lies below it at a dot; an address only for
// itself, and a public suffix (com, co.jp) only for a host of that very name.
bool DomainHolds(const std::string& host, std::string domain) {
  for (char& c : domain) c = detail::LowerAscii(c);
  if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
  if (domain.empty()) return false;
  // Equality is tested before the address and suffix rules, which lets a host that is an address
  // or a public suffix keep cookies of its own.
  if (host == domain) return true;
  if (suffix::IsAddressLiteral(host) || suffix::IsAddressLiteral(domain) || suffix::IsPublicSuffix(domain)) return false;
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// The latest expiry a cookie can keep: the end of the last year that dates are read in.
constexpr int32_t kLatestExpiry = 2114380799;  // 2036-12-31 23:59:59 GMT

// An Expires date: ConvertTime's, or for a date past its years (2037 and later) the latest one.
int32_t ExpiryOf(const char* text) {
  int32_t t = 0;
  if (ConvertTime(text, &t)) return GMTToLocalTime(t);
  const std::string s(text ? text : "");
  for (size_t i = 0; i + 4 <= s.size(); ++i) {
    // Only a run of exactly four digits counts as a year, so parts of longer numbers are passed
    // over: "01-Jan-2040" gives 2040, "120401" gives nothing.
    if ((i > 0 && detail::IsDigit(s[i - 1])) || (i + 4 < s.size() && detail::IsDigit(s[i + 4]))) continue;
    if (!detail::IsDigit(s[i]) || !detail::IsDigit(s[i + 1]) || !detail::IsDigit(s[i + 2]) || !detail::IsDigit(s[i + 3]))
      continue;
    if (std::atoi(s.substr(i, 4).c_str()) >= 2037) return kLatestExpiry;
  }
  // An unreadable date does not refuse the cookie; it is then kept as one without an expiry.
  return -1;
}

// A Max-Age value: seconds from now (none or fewer: the cookie goes); false when it is no number.
bool MaxAgeOf(const char* text, int32_t* expires) {
  const char* p = text ? text : "";
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!detail::IsDigit(*p)) return false;
  int64_t v = 0;
  // Digits stop adding up once v reaches 0x7fffffff, so a number of any length stays far inside 64
  // bits; the limit below then brings it down to kLatestExpiry.
  for (; detail::IsDigit(*p); ++p)
    if (v < 0x7fffffff) v = v * 10 + (*p - '0');
  if (*p) return false;
  // "0" and "-5" both give expiry 1, which SetCookie sees as passed and answers by removing the
  // stored cookie.
  if (negative || v == 0) {
    *expires = 1;  // long past
    return true;
  }
  const int64_t at = static_cast<int64_t>(std::time(nullptr)) + v;
  *expires = at > kLatestExpiry ? kLatestExpiry : static_cast<int32_t>(at);
  return true;
}

// Whether a request path lies at or below a cookie's path, cut at whole directory names: "/docs"
// holds for "/docs" and "/docs/a.html" but not for "/docs2/a.html", where a "2" follows the match.
bool PathHolds(const std::string& request, std::string_view path) {
  if (request.compare(0, path.size(), path) != 0) return false;
  return request.size() == path.size() || (!path.empty() && path.back() == '/') || request[path.size()] == '/';
}

// Breaks a URL into the parts cookies are matched by, with the host in lower case and "/" for a
// missing directory. False when the URL cannot be split or names no host.
bool Split(const char* url, std::string* host, std::string* directory, std::string* file) {
  CAccString scheme, h, drive, dir, name, extra;
  if (!url || !SplitURL(url, scheme, h, drive, dir, name, extra)) return false;
  *host = HostOf(h);
  *directory = std::string(dir);
  *file = std::string(name);
  if (directory->empty()) directory->assign(1, '/');
  return !host->empty();
}

// Lets one message box of this code show at a time when several threads receive cookies.
std::mutex& PromptLock() {
  static std::mutex m;
  return m;
}

}  // namespace

// Reads one "name=value" or bare "name" and returns the position after its ";", or null when
// nothing follows. The last attribute therefore comes back with null and a filled name; null with
// an empty name means that nothing was read. Callers have to test both.
const char* ParseAttribute(const char* at, CAccString& name, CAccString& value) {
  name.Empty();
  value.Empty();
  if (!at || !*at) return nullptr;
  while (*at == ' ') ++at;
  const char* s = at;
  while (*at && *at != ' ' && *at != '=' && *at != ';' && *at != '\n' && *at != '\r') ++at;
  if (at == s) return nullptr;
  name = CAccString(s, static_cast<int>(at - s));
  while (*at == ' ') ++at;
  if (*at == ';') return at + 1;
  if (*at != '=') return nullptr;
  ++at;
  while (*at == ' ') ++at;
  // A date holds blanks and a comma, as in "Wed, 01 Jan 2031 00:00:00 GMT", so only for expires do
  // these belong to the value. Elsewhere "a=b c" gives "b", and the rest up to the ";" is skipped.
  bool expires = detail::EqualNoCase(name, "expires");
  s = at;
  while (*at && *at != ';' && *at != '\r' && *at != '\n' && (expires || (*at != ',' && *at != ' '))) ++at;
  if (at > s) value = CAccString(s, static_cast<int>(at - s));
  while (*at && *at != ';' && *at != '\r' && *at != '\n') ++at;
  return *at == ';' ? at + 1 : nullptr;
}

// Handles one Set-Cookie value. Policy 0 refuses, 2 asks the user, and other values accept without
// asking; where a question would be needed in silent mode, the cookie is refused.
void AcceptSetCookie(const char* url, const char* header) {
  LONG policy = GetCookieAccept();
  if (policy == -1) policy = static_cast<LONG>(RegLoadCookieAccept());
  if (policy == 0 || (policy == 2 && IsSilentMode())) return;
  std::string prompt = "ホストからCookieを受け取りました。";
  std::string domain, path, name, value;
  bool secure = false, have = false, maxAge = false;
  int32_t expires = -1;
  CAccString n, v;
  // The second condition lets the last attribute through, which ParseAttribute returns together
  // with null; the break at the end of the body then leaves the loop.
  for (const char* at = header; (at = ParseAttribute(at, n, v)) != nullptr || !n.IsEmpty();) {
    if (detail::EqualNoCase(n, "domain")) {
      domain = std::string(v);
    } else if (detail::EqualNoCase(n, "path")) {
      path = std::string(v);
    } else if (detail::EqualNoCase(n, "expires")) {
      if (!maxAge) expires = ExpiryOf(v);
    } else if (detail::EqualNoCase(n, "max-age")) {
      // MaxAgeOf stands first so that it runs even after an earlier Max-Age. A value that is no
      // number leaves the expiry as it was.
      maxAge = MaxAgeOf(v, &expires) || maxAge;  // Max-Age wins over Expires
    } else if (detail::EqualNoCase(n, "secure")) {
      secure = true;
    } else if (!have) {
      // The first name that is no known attribute is the cookie itself; later unknown ones, such
      // as HttpOnly, are ignored.
      have = true;
      name = std::string(n);
      value = std::string(v);
      prompt += "\n　" + name + "=" + value;
      if (prompt.size() > 200) prompt = prompt.substr(0, 200) + "...";
    }
    if (!at) break;
  }
  if (!have) return;
  if (secure) {
    if (!IsSilentMode()) {
      std::lock_guard<std::mutex> modal(PromptLock());
      AccsMessageBox("Cookieを受け取りましたが、セキュリティが必要なため利用できません。", MB_OK, 0);
    }
    return;
  }
  std::string host, directory, file;
  if (!Split(url, &host, &directory, &file)) return;
  // A server sets cookies for its own host or a domain above it, never for another, nor for a
  // public suffix or part of an address; a domain that is the host itself is the host's.
  for (char& c : domain) c = detail::LowerAscii(c);
  while (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
  if (domain.empty() || domain == host)
    domain = host;
  else if (!DomainHolds(host, domain))
    return;
  if (path.empty()) path = directory;
  if (policy == 2) {
    prompt += "\n\nこれを受け入れてもよろしいですか？\n受け入れると *" + domain + " の " + path +
              " フォルダ以下にアクセスするとき上記データが送信されます。\n（有効期限：";
    std::time_t t = expires;
    std::tm tm{};
    if (expires != -1 && localtime_r(&t, &tm)) {
      char date[64];
      std::snprintf(date, sizeof date, "%d/%02d/%02d %02d:%02d:%02d）", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
      prompt += date;
    } else {
      CAccString app;
      GetAppNameToVidOze(app);
      prompt += std::string(app) + "終了まで）";
    }
    std::lock_guard<std::mutex> modal(PromptLock());
    if (AccsMessageBox(prompt.c_str(), MB_YESNO, 0) != IDYES) return;
  }
  // An expiry of -1 becomes 0xFFFFFFFF in the cast, the mark of a cookie without a date.
  SetCookie(domain.c_str(), path.c_str(), static_cast<DWORD>(expires), 0, name.c_str(), value.c_str());
}

// Builds the complete "Cookie: ..." line with its CR LF for a request. FALSE with an empty out
// when no cookie fits, the URL cannot be split or the table cannot be read.
BOOL BuildCookieHeader(const char* url, CAccString& out) {
  out.Empty();
  std::string host, directory, file;
  if (!Open() || !Split(url, &host, &directory, &file)) return FALSE;
  std::string request = directory + file;
  struct Item {
    std::string path, name, value;
  };
  std::vector<Item> list;
  {
    Hold hold;
    if (!hold.ok()) return FALSE;
    shared::Table::Rec r;
    bool bad = false;
    size_t off = 8;
    while (T().At(off, &r, &bad)) {
      if (!DomainHolds(host, std::string(r.s[kDomain])) || !PathHolds(request, r.s[kPath])) {
        off += r.len;
        continue;
      }
      if (Passed(T().Field(r, kExpires))) {
        // The offset stays where it is after a removal, so the record that follows is not passed
        // over. Only expired cookies that fit this request are cleared here.
        T().Remove(r);
        continue;
      }
      // The strings are copied because the header is put together after the mutex is released,
      // when another process may change the table.
      list.push_back({std::string(r.s[kPath]), std::string(r.s[kName]), std::string(r.s[kValue])});
      off += r.len;
    }
    if (bad) return FALSE;
    SaveLocked();
  }
  // Among cookies of one name the longer path comes first: "id" for "/docs" goes out before "id"
  // for "/". Cookies with different names are not compared.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (list[i].name == list[j].name && list[j].path.size() > list[i].path.size()) std::swap(list[i], list[j]);
  if (list.empty()) return FALSE;
  std::string line = "Cookie: ";
  for (size_t i = 0; i < list.size(); ++i) line += (i ? "; " : "") + list[i].name + "=" + list[i].value;
  out = (line + "\r\n").c_str();
  return TRUE;
}

// Writes the cookies with an expiry to Cookie.dat (under the data mutex). The file is written
// whenever the table changed, not only when the library unloads: an exit gives no second chance
// to take the mutex, and a crash then loses nothing.
void SaveLocked() {
  if (!T().Mapped() || !T().Changed()) return;
  std::string folder = Folder(), tmp = folder + "Cookie.tmp";
  if (folder.empty()) return;
  std::string text = std::string(kHeader) + "\r\n";
  shared::Table::Rec r;
  bool bad = false;
  for (size_t off = 8; T().At(off, &r, &bad); off += r.len) {
    uint32_t expires = T().Field(r, kExpires);
    // Cookies without an expiry live only as long as the table, and passed ones are left out of
    // the file but not removed from the table here.
    if (expires == 0xFFFFFFFFu || Passed(expires)) continue;
    char flags[16];
    std::snprintf(flags, sizeof flags, "%u", T().Field(r, kFlags));
    text += std::string(r.s[kDomain]) + "\t" + std::string(r.s[kPath]) + "\t" +
            cache::FormatCacheTime(static_cast<int32_t>(expires), false) + "\t" + flags + "\t" +
            cache::FormatCacheTime(static_cast<int32_t>(T().Field(r, kSetTime)), true) + "\t" +
            std::string(r.s[kName]) + "\t" + std::string(r.s[kValue]) + "\r\n";
  }
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreatePluralDirectorys(folder.c_str(), nullptr);
  // The cookies are the user's private data: the file is made 0600 under a name of its own.
  if (!pel::win32::fs::WriteWholeFile(tmp, text, pel::win32::fs::Keep::Durable)) {
    DeleteFileA(tmp.c_str());
    return;
  }
  // The new text is complete in Cookie.tmp before the old file is touched. MoveFileA does not
  // replace an existing file, so Cookie.bak is deleted and Cookie.dat moved out of the way first.
  // If the last move fails, the table stays marked changed and a later save tries again.
  DeleteFileA((folder + "Cookie.bak").c_str());
  MoveFileA((folder + "Cookie.dat").c_str(), (folder + "Cookie.bak").c_str());
  if (MoveFileA(tmp.c_str(), (folder + "Cookie.dat").c_str())) T().ClearChanged();
}

// Saves what is still unsaved and lets go of the table and the mutexes. The hold ends with its
// block, so the mutex is released before its handle is closed; a later Open makes everything anew.
void CloseCookieData() {
  if (T().Mapped()) {
    Hold hold;
    SaveLocked();
  }
  T().Unmap();
  std::lock_guard<std::mutex> made(P().making);
  P().data.reset();
  P().file.reset();
}

}  // namespace accessdesk::cookie

namespace cookie = accessdesk::cookie;
namespace shared = accessdesk::shared;

// Stores a cookie, replacing the one with the same domain, path and name, compared exactly as
// given. An expiry that has passed only deletes. TRUE means stored, renewed or deleted.
BOOL SetCookie(const char* domain, const char* path, DWORD expires, DWORD flags, const char* name, const char* value) {
  if (!cookie::Open()) return FALSE;
  std::string d = domain ? domain : "", p = path ? path : "", n = name ? name : "", v = value ? value : "";
  cookie::Hold hold;
  if (!hold.ok()) return FALSE;
  shared::Table::Rec r;
  bool bad = false;
  for (size_t off = 8; cookie::T().At(off, &r, &bad); off += r.len) {
    if (r.s[cookie::kDomain] != d || r.s[cookie::kPath] != p || r.s[cookie::kName] != n) continue;
    if (r.s[cookie::kValue] == v && cookie::T().Field(r, cookie::kExpires) == expires &&
        cookie::T().Field(r, cookie::kFlags) == flags) {
      // An identical cookie only gets a new set time, which keeps PurgeOldest from taking it
      // early.
      cookie::T().SetField(r, cookie::kSetTime, cookie::Now());
      cookie::T().MarkChanged();
      cookie::SaveLocked();
      return TRUE;
    }
    cookie::T().Remove(r);
    break;
  }
  if (bad) return FALSE;
  if (cookie::Passed(expires)) {
    cookie::SaveLocked();
    return TRUE;
  }
  // Name and value share 4096 bytes, and the value gives way first: a name of 100 leaves 3996 for
  // it. A longer name is cut to 4096 and the value becomes empty.
  if (n.size() + v.size() > 4096) {
    if (n.size() > 4096) {
      n.resize(4096);
      v.clear();
    } else {
      v.resize(4096 - n.size());
    }
  }
  size_t need = d.size() + p.size() + n.size() + v.size() + 20;
  size_t end = cookie::T().End();
  // Old cookies go one by one until the new record fits.
  while (end != shared::kBad && end + need + 4 > cookie::T().Size()) {
    if (!cookie::PurgeOldest()) break;
    end = cookie::T().End();
  }
  BOOL stored = cookie::T().Append(end, {d, p, n, v}, {expires, flags, cookie::Now()}) ? TRUE : FALSE;
  // A cookie without an expiry has no place in the file, so storing one does not start a write.
  if (expires != 0xFFFFFFFFu) cookie::SaveLocked();
  return stored;
}

// Starts a walk over all cookies and, on TRUE, returns with the data mutex still held. The same
// thread must call GetCookieEnd, since a mutex belongs to the thread that took it; until then
// other users of the table wait.
BOOL GetCookieStart(DWORD_PTR* cursor) {
  if (!cursor) return FALSE;
  *cursor = 0;
  if (!cookie::Open()) return FALSE;
  DWORD w = WaitForSingleObject(cookie::P().data.get(), INFINITE);
  // An abandoned mutex is owned by the waiter just the same: its last owner ended without
  // releasing it.
  if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return FALSE;
  *cursor = 8;
  return TRUE;
}

// Reads the record at the cursor and moves the cursor to the next one. FALSE at the end or at a
// damaged record, with the outputs untouched. Expired cookies are returned too, so the caller has
// to look at the expiry.
BOOL GetCookie(DWORD_PTR* cursor, CAccString& domain, CAccString& path, DWORD* expires, DWORD* flags, DWORD* setTime,
               CAccString& name, CAccString& value) {
  if (!cursor || !cookie::T().Mapped() || *cursor < 8 || *cursor >= cookie::T().Size()) return FALSE;
  shared::Table::Rec r;
  bool bad = false;
  if (!cookie::T().At(*cursor, &r, &bad)) return FALSE;
  domain = std::string(r.s[cookie::kDomain]).c_str();
  path = std::string(r.s[cookie::kPath]).c_str();
  name = std::string(r.s[cookie::kName]).c_str();
  value = std::string(r.s[cookie::kValue]).c_str();
  if (expires) *expires = cookie::T().Field(r, cookie::kExpires);
  if (flags) *flags = cookie::T().Field(r, cookie::kFlags);
  if (setTime) *setTime = cookie::T().Field(r, cookie::kSetTime);
  *cursor += r.len;
  return TRUE;
}

BOOL GetCookieEnd() {
  if (cookie::P().data) ReleaseMutex(cookie::P().data.get());
  return TRUE;
}

// GetCookie for plain buffers: 1 for a cookie, 0 when there is none, -1 when a buffer is too small
// for its string. The lengths are filled in each case and leave out the closing zero.
BOOL GetCookiePtr(DWORD_PTR* cursor, char* domain, DWORD domainSize, DWORD* domainLength, char* path, DWORD pathSize,
                  DWORD* pathLength, DWORD* expires, DWORD* flags, DWORD* setTime, char* name, DWORD nameSize,
                  DWORD* nameLength, char* value, DWORD valueSize, DWORD* valueLength) {
  CAccString d, p, n, v;
  DWORD e = 0xFFFFFFFFu, f = 0, t = 0;
  // The cursor has already moved on when -1 is returned, so a caller that wants the same cookie
  // again with larger buffers must keep the earlier cursor.
  BOOL found = GetCookie(cursor, d, p, &e, &f, &t, n, v);
  if (!found) d = p = n = v = "";
  if (expires) *expires = found ? e : 0xFFFFFFFFu;
  if (flags) *flags = found ? f : 0;
  if (setTime) *setTime = found ? t : 0;
  BOOL result = found ? 1 : 0;
  auto copy = [&](const CAccString& s, char* buffer, DWORD size, DWORD* length) {
    if (length) *length = static_cast<DWORD>(s.GetLength());
    if (!buffer) return;
    if (size >= static_cast<DWORD>(s.GetLength())) {
      std::memcpy(buffer, static_cast<const char*>(s), static_cast<size_t>(s.GetLength()) + 1);
    } else {
      buffer[0] = 0;
      if (found) result = -1;
    }
  };
  copy(d, domain, domainSize, domainLength);
  copy(p, path, pathSize, pathLength);
  copy(n, name, nameSize, nameLength);
  copy(v, value, valueSize, valueLength);
  return result;
}
