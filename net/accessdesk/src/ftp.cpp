// FTP access through the FTP client library, bound by name on first use: the login, CWD, the
// folder listing turned into the listing page, and the file passed through as it arrives.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "ftpaccess.h"
#include "internal.h"
#include "logindialog.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/owned.h"
#include "win32/windows.h"
#include "winsock/winsock.h"

using accessdesk::detail::IsDigit;
using accessdesk::detail::Lead;
using accessdesk::detail::LowerAscii;

const PelResourceTable* AccessDeskResources();

namespace {

typedef int (*OpenFn)(const char*, int, char*, int);
typedef int (*CloseFn)(int, int, char*, int);
typedef int (*CtrlFn)(int, int, const char*, char*, int);
typedef int (*FListFn)(int, const char*, HANDLE, int, int, char*, int, char*, int, int);
typedef int (*GetFn)(void*);
typedef int (*ReadFn2)(int, int, char*, int);
typedef int (*DataFn)(int, int, const char*, char*, int, int*);

struct FtpLibrary {
  int state = 0;  // 0 not tried, 1 bound, -1 failed for good
  pel::win32::UniqueLibrary module;
  OpenFn open = nullptr;
  CloseFn close = nullptr;
  CtrlFn ctrl = nullptr;
  FListFn flist = nullptr;
  GetFn get = nullptr;
  ReadFn2 readCtrl = nullptr;
  ReadFn2 readData = nullptr;
  DataFn port = nullptr;
  DataFn pasv = nullptr;
  std::mutex lock;
};

FtpLibrary& L() {
  static FtpLibrary* l = accessdesk::detail::KeptUntilUnload(new FtpLibrary);
  return *l;
}

using pel::win32::GetProc;

const int kTimeout = 60000;
const int kBuffer = 8192;

// Delivers a generated page as one block, then the end.
void DeliverPage(CAccessObject* a, const std::string& page) {
  std::vector<char> copy(page.begin(), page.end());
  copy.push_back(0);
  if (ProcessAccessData(a, copy.data(), static_cast<int>(page.size())))
    while (!a->Has(0x80) && ProcessAccessData(a, nullptr, 0)) {
    }
}

void DeliverFailure(CAccessObject* a, const char* text = nullptr) {
  if (text) a->SetError(9999, text);
  ProcessAccessData(a, nullptr, -1);
}

// Each line of a reply in turn, without its CR LF.
template <class Visit>
void ForEachLine(const std::string& reply, Visit visit) {
  size_t at = 0;
  while (at < reply.size()) {
    size_t end = reply.find('\n', at);
    std::string line = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? reply.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    visit(line);
  }
}

// The server's words of a reply: every line of at least 4 characters, after its code.
std::string ServerMessage(const std::string& reply) {
  std::string out;
  ForEachLine(reply, [&](const std::string& line) {
    if (line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2])) out += line.substr(4) + "\r\n";
  });
  return out;
}

std::string WelcomeMessage(const std::string& reply) {
  std::string out;
  bool text = false;
  ForEachLine(reply, [&](const std::string& line) {
    if (line.compare(0, 4, "230-") != 0) return;
    if (line.size() > 4) {
      out += line.substr(4);
      text = true;
    }
    out += "\n";
  });
  return text ? out : std::string();
}

bool ArgumentIsSafe(const char* s) {
  for (; s && *s; ++s)
    if (*s == '\r' || *s == '\n') return false;
  return true;
}

// The path of an ftp: URL as the server is asked for it: relative to the login folder (the
// slash after the host only separates, RFC 1738), its escapes decoded ("%2F" makes it
// absolute). False when the decoded path would end the command line.
bool WirePath(const std::string& urlPath, std::string* out) {
  std::string path = urlPath.empty() || urlPath[0] != '/' ? urlPath : urlPath.substr(1);
  CAccString decoded;
  if (UnescapeURL(path.c_str(), decoded)) {
    if (static_cast<size_t>(decoded.GetLength()) != std::strlen(decoded)) return false;  // an escaped NUL
    path = static_cast<const char*>(decoded);
  }
  if (path.find('\0') != std::string::npos || !ArgumentIsSafe(path.c_str())) return false;
  *out = path;
  return true;
}

// The size a RETR reply names: after the last "(" of its last line.
INT_PTR ExpectedSize(const char* reply) {
  std::string s(reply);
  size_t end = s.rfind("\r\n");
  if (end == std::string::npos) return -1;
  size_t start = s.rfind("\r\n", end == 0 ? 0 : end - 1);
  start = (start == std::string::npos || start >= end) ? 0 : start + 2;
  std::string line = s.substr(start, end - start);
  if (line.size() < 3) return -1;
  size_t paren = line.find_last_of('(');
  if (paren == std::string::npos || paren < 2) return -1;
  std::string number = line.substr(paren + 1, 19);
  number = number.substr(0, number.find(' '));
  long long v = 0;
  for (char c : number) {
    if (!IsDigit(c)) break;
    v = v * 10 + (c - '0');
    if (v > 0x7fffffff) return -1;
  }
  return static_cast<INT_PTR>(v);
}

bool AnonymousPassword(CAccString& out) {
  if (RegLoadUseMyAdrsInFTP()) {
    if (!RegLoadMailAddress(out) || out.IsEmpty()) return false;
    return true;
  }
  CAccString v;
  if (RegLoadSZ(HKEY_CURRENT_USER, "Software\\Pellucrane\\ZadezaVoriviz\\2.0", "FtpAnonymousPassword", v) ==
          ERROR_SUCCESS &&
      !v.IsEmpty())
    out = v;
  else
    out = "guest@";
  return true;
}

std::atomic<int (*)(const char*)>& LoginFailedRunner() {
  static std::atomic<int (*)(const char*)> r{nullptr};
  return r;
}

struct FailedRun {
  const char* message;
  bool modal;
};

INT_PTR CALLBACK LoginFailedProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* run = reinterpret_cast<FailedRun*>(lp);
    SetWindowLongPtrA(dlg, DWLP_USER, run->modal ? 0 : 1);
    CAccString caption;
    GetAppNameToVidOze(caption);
    if (!caption.IsEmpty()) SetWindowTextA(dlg, caption);
    SetDlgItemTextA(dlg, 1007, run->message);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDYES || LOWORD(wp) == IDNO || LOWORD(wp) == IDCANCEL)) {
    if (GetWindowLongPtrA(dlg, DWLP_USER) == 1)
      DestroyWindow(dlg);
    else
      EndDialog(dlg, LOWORD(wp) == IDYES ? IDYES : IDNO);
    return TRUE;
  }
  return FALSE;
}

// The login-failed dialog; IDYES to try again.
int AskLoginAgain(const std::string& message) {
  int (*runner)(const char*) = LoginFailedRunner();
  EnterAccessPanel();
  FailedRun run{message.c_str(), true};
  INT_PTR r = runner ? runner(message.c_str())
              : AccessDeskResources()
                  ? DialogBoxParamA(accessdesk::detail::OwnModule(), MAKEINTRESOURCEA(130), GetMainFrameWnd(),
                                    LoginFailedProc, reinterpret_cast<LPARAM>(&run))
                  : IDNO;
  LeaveAccessPanel();
  return static_cast<int>(r);
}

}  // namespace

void SetFtpLoginFailedRunner(int (*runner)(const char* message)) { LoginFailedRunner() = runner; }

HWND CreateFtpLoginFailedDialog(const char* message, HWND owner) {
  if (!AccessDeskResources()) return nullptr;
  static FailedRun run{nullptr, false};
  run.message = message ? message : "";
  return CreateDialogParamA(accessdesk::detail::OwnModule(), MAKEINTRESOURCEA(130), owner, LoginFailedProc,
                            reinterpret_cast<LPARAM>(&run));
}

namespace {
std::recursive_mutex& PanelLock() {
  static std::recursive_mutex m;
  return m;
}
}  // namespace

void EnterAccessPanel() {
  PanelLock().lock();
  NotifyPanel(TRUE);
}

void LeaveAccessPanel() {
  NotifyPanel(FALSE);
  PanelLock().unlock();
}

BOOL LoadFtpLibrary() {
  FtpLibrary& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.state == -1) return FALSE;
  if (l.state == 1) return TRUE;
  l.module.reset(LoadLibraryA("ftpline.DLL"));
  HMODULE m = l.module.get();
  bool ok = m && GetProc(m, "_FtpOpen@16", &l.open) && GetProc(m, "_FtpClose@16", &l.close) &&
            GetProc(m, "_FtpCtrlCommand@20", &l.ctrl) && GetProc(m, "_FtpFList@40", &l.flist) &&
            GetProc(m, "_FtpGet@4", &l.get) && GetProc(m, "_FtpReadCtrlReply@16", &l.readCtrl) &&
            GetProc(m, "_FtpReadDataReply@16", &l.readData) && GetProc(m, "_FtpPortCommand@24", &l.port) &&
            GetProc(m, "_FtpPasvCommand@24", &l.pasv);
  if (!ok) {
    l.module.reset();
    l.state = -1;
    return FALSE;
  }
  // The library's sockets come from the same socket layer, started once for the process.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  (void)started;
  l.state = 1;
  return TRUE;
}

void UnloadFtpLibrary() {
  FtpLibrary& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  l.module.reset();
  l.state = 0;
}

BOOL RetrieveFtpFile(int control, const char* host, CAccessObject* a, char* reply, char* data, BOOL active) {
  FtpLibrary& l = L();
  const std::string path(a->requestTarget ? a->requestTarget : "");
  std::string wire;
  if (!WirePath(path, &wire)) {
    a->SetError(9999, "URLアドレスが不適切です。");
    return FALSE;
  }
  if (l.ctrl(control, kTimeout, "TYPE I\r\n", reply, kBuffer) != 200) {
    a->SetError(9999, "TYPEコマンドでエラーが発生しました。");
    return FALSE;
  }
  const std::string command = "RETR " + wire + "\r\n";
  int code = 0;
  int socket = active ? l.port(control, kTimeout, command.c_str(), reply, kBuffer, &code)
                      : l.pasv(control, kTimeout, command.c_str(), reply, kBuffer, &code);
  CAccString text;
  text.Format("ftp://%s%sを取得できませんでした。(%d)", host, path.c_str(), code);
  if (socket < 0) {
    a->SetError(9999, text);
    return FALSE;
  }
  WatchSocket(static_cast<ACC_SOCKET>(socket));
  // 125: the data connection was already open; the transfer starts as with 150.
  if (code != 150 && code != 125) {
    a->SetError(9999, text);
    int error = 0;
    UnwatchSocket(static_cast<ACC_SOCKET>(socket));
    CloseSocket(static_cast<ACC_SOCKET>(socket), &error, text);
    return FALSE;
  }
  a->dataSize = ExpectedSize(reply);
  bool ended = false;
  while (!a->Has(0x80)) {
    int n = ended ? 0 : l.readData(socket, kTimeout, data, kBuffer);
    if (n < 0) n = -1;
    if (n == 0) ended = true;
    if (!ProcessAccessData(a, data, n)) {
      if (!ended && n > 0) send(static_cast<SOCKET>(control), "\xFF\xF4", 2, 0);
      break;
    }
    if (n < 0) break;
    WaitWhileSuspended(a);
  }
  if (a->Has(0x80)) send(static_cast<SOCKET>(control), "\xFF\xF4", 2, 0);
  int error = 0;
  UnwatchSocket(static_cast<ACC_SOCKET>(socket));
  CloseSocket(static_cast<ACC_SOCKET>(socket), &error, text);
  l.readCtrl(control, kTimeout, reply, kBuffer);
  return TRUE;
}

BOOL LoadFtpURL(const char* host, int port, CAccessObject* a) {
  CAccString h, rest, user, password;
  int urlPort = 0;
  if (!a->url || !SplitServerURL(a->url, h, &urlPort, rest, user, password)) return FALSE;
  std::string path = static_cast<const char*>(rest);
  if (path.empty()) path.assign(1, '/');
  const bool hasUser = std::strcmp(user, "@EMPTY@") != 0, hasPassword = std::strcmp(password, "@EMPTY@") != 0 && !password.IsEmpty();
  if (!LoadFtpLibrary()) {
    DeliverFailure(a, "FTPLINE.DLLをロードできませんでした。");
    return TRUE;
  }
  FtpLibrary& l = L();
  accflat::Copy(&a->loginSite, host);
  // The login: the URL's, a stored one, or the anonymous one.
  CAccString u, p;
  if (!hasUser && !hasPassword) {
    if (!GetAuthData(host, "", u, p, 1)) {
      if (RegLoadAuthData(host, "", u, p, 1)) {
        if (IsSilentMode()) {
          DeliverFailure(a);
          return TRUE;
        }
        accflat::Copy(&a->loginUser, u);
        accflat::Copy(&a->loginPassword, p);
        if (accessdesk::login::ShowLoginDialog(1, a) != IDOK) {
          DeliverFailure(a);
          return TRUE;
        }
        SetAuthData(host, "", a->loginUser, a->loginPassword, RegLoadAuthSave(), 1);
        u = a->loginUser;
        p = a->loginPassword;
      } else {
        u = "anonymous";
        if (!AnonymousPassword(p)) {
          DeliverFailure(a,
                         "あなたのメールアドレスが設定されていません。\n\nメールアドレスを指定するか、あるいは、FTPの"
                         "パスワードとしてメールアドレスを使わないように指定してください。");
          return TRUE;
        }
      }
    }
  } else {
    u = hasUser ? user : CAccString("anonymous");
    if (hasPassword) {
      p = password;
    } else if (!AnonymousPassword(p)) {
      DeliverFailure(a,
                     "あなたのメールアドレスが設定されていません。\n\nメールアドレスを指定するか、あるいは、FTPの"
                     "パスワードとしてメールアドレスを使わないように指定してください。");
      return TRUE;
    }
  }
  accflat::Copy(&a->loginUser, u);
  accflat::Copy(&a->loginPassword, p);
  // Decoded from the URL, a user, password or path may carry a line end: that would be a second
  // command.
  std::string wire;
  if (!ArgumentIsSafe(a->loginUser) || !ArgumentIsSafe(a->loginPassword) || !WirePath(path, &wire)) {
    DeliverFailure(a, "URLアドレスが不適切です。");
    return TRUE;
  }
  std::string target = port < 1 ? std::string(host) : std::string(host) + ":" + std::to_string(port);
  std::vector<char> reply(kBuffer, 0);
  int control = l.open(target.c_str(), kTimeout, reply.data(), kBuffer);
  if (control == -1 || control < 0) {
    a->SetError(9999, (std::string(host) + "をオープンできませんでした。").c_str());
    return FALSE;
  }
  accflat::Copy(&a->requestTarget, path.c_str());
  WatchSocket(static_cast<ACC_SOCKET>(control));
  auto closeControl = [&] {
    UnwatchSocket(static_cast<ACC_SOCKET>(control));
    if (!a->Has(0x80)) {
      l.close(control, kTimeout, reply.data(), kBuffer);
      return;
    }
    // Cancelled: no QUIT to wait for.
    int error = 0;
    CAccString text;
    CloseSocket(static_cast<ACC_SOCKET>(control), &error, text);
  };
  if (a->Has(0x80)) {
    closeControl();
    return TRUE;
  }
  for (;;) {
    std::string line = std::string("USER ") + a->loginUser + "\r\n";
    int code = l.ctrl(control, kTimeout, line.c_str(), reply.data(), kBuffer);
    if (code == 331) {
      line = std::string("PASS ") + a->loginPassword + "\r\n";
      code = l.ctrl(control, kTimeout, line.c_str(), reply.data(), kBuffer);
      std::fill(line.begin(), line.end(), '\0');
    }
    if (code == 230) break;
    if (code == 332) {
      closeControl();
      DeliverFailure(a, "ログイン時にアカウントを要求されましたが未対応です。");
      return TRUE;
    }
    const std::string words = ServerMessage(reply.data());
    if (IsSilentMode() || AskLoginAgain(words) != IDYES || accessdesk::login::ShowLoginDialog(1, a) != IDOK ||
        !ArgumentIsSafe(a->loginUser) || !ArgumentIsSafe(a->loginPassword)) {
      closeControl();
      // The server's refusal, as text it may show: its printable words only.
      std::string shown;
      for (char c : words)
        if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n') shown += c;
      if (shown.size() > 200) shown.resize(200);
      DeliverFailure(a, ("ログインできませんでした。\n" + shown).c_str());
      return TRUE;
    }
    SetAuthData(host, "", a->loginUser, a->loginPassword, RegLoadAuthSave(), 1);
  }
  const std::string welcome = WelcomeMessage(reply.data());
  // No path: the login folder itself is listed.
  int code = 250;
  if (!wire.empty()) {
    const std::string cwd = "CWD " + wire + "\r\n";
    code = l.ctrl(control, kTimeout, cwd.c_str(), reply.data(), kBuffer);
  }
  if (code == 550) {
    std::vector<char> data;
    try {
      data.resize(kBuffer);
    } catch (...) {
      closeControl();
      DeliverFailure(a, "メモリを取得できませんでした。");
      return TRUE;
    }
    BOOL ok = RetrieveFtpFile(control, host, a, reply.data(), data.data(), TRUE);
    closeControl();
    if (!ok) DeliverFailure(a);
    return TRUE;
  }
  if (code != 250) {
    closeControl();
    DeliverFailure(a, "CWDコマンドの実行を拒否されました。");
    return TRUE;
  }
  // The folder listing goes through a temporary file of our own.
  CAccString temp;
  pel::win32::UniqueHandle file;
  if (GetTempFileFromURL(a->requestTarget, temp))
    file.reset(CreateFileA(temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    closeControl();
    DeliverFailure(a, (std::string(temp) + "を作成できませんでした。").c_str());
    return TRUE;
  }
  bool listed = false;
  {
    std::vector<char> data(kBuffer);
    int r = l.flist(control, nullptr, file.get(), kTimeout, kTimeout, reply.data(), kBuffer, data.data(), kBuffer, 'T');
    if (r != 0) {
      CAccString text;
      text.Format("ftp://%s%sの一覧を取得できませんでした。(%d)", host, path.c_str(), r);
      a->SetError(9999, text);
    } else {
      listed = true;
    }
  }
  file.reset();
  closeControl();
  std::string listing;
  bool read = false;
  if (!a->Has(0x80) && listed) {
    pel::win32::UniqueHandle owned(
        CreateFileA(temp, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    HANDLE in = owned.get();
    if (!owned) {
      a->SetError(9999, (std::string(temp) + "をオープンできませんでした。").c_str());
    } else {
      DWORD high = 0;
      DWORD size = GetFileSize(in, &high);
      if (size == INVALID_FILE_SIZE) {
        a->SetError(9999, "テンポラリファイルサイズを取得できませんでした。");
      } else if (high != 0 || size == 0xFFFFFFFF) {
        a->SetError(9999, "ファイルサイズが大きすぎます。");
      } else {
        listing.resize(size);
        DWORD got = 0;
        if (size > 0 && (!ReadFile(in, listing.data(), size, &got, nullptr) || got != size))
          a->SetError(9999, (std::string(temp) + "を読み込めませんでした。").c_str());
        else
          read = true;
      }
    }
  }
  DeleteFileA(temp);
  if (!a->Has(0x80) && read) {
    CAccString page;
    // Links of the page lead back to this server, on its own port.
    const std::string server = port > 0 && port != 21 ? std::string(host) + ":" + std::to_string(port) : std::string(host);
    BuildFtpListingPage(welcome.c_str(), listing.c_str(), server.c_str(), path.c_str(), page);
    DeliverPage(a, std::string(page));
  } else {
    DeliverFailure(a);
  }
  return TRUE;
}

namespace {

constexpr int kNamesUtf8 = -8;

// Whether the text has bytes above ASCII and all of them form UTF-8 sequences.
bool IsUtf8(const std::string& s) {
  bool high = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    high = true;
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (!n || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return high;
}

// How a server wrote its names: UTF-8, else what the detection finds, else Shift-JIS as they are.
int NamesCode(const std::string& s) {
  if (IsUtf8(s)) return kNamesUtf8;
  return GetKanjiCodeType(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

std::string ToSjis(const std::string& s, int type) {
  if (type == kNamesUtf8) return pel::cp932::FromUtf8Lossy(s, '?');
  if (type != kKanjiEuc && type != kKanjiJis && type != kKanjiUtf16) return s;
  std::vector<unsigned char> out(s.size() * 2 + 16);
  uint32_t used = 0, written = 0, state = 0, order = 0;
  if (!ConvertKanjiCodeEx(reinterpret_cast<const unsigned char*>(s.data()), static_cast<uint32_t>(s.size()), &used,
                          out.data(), static_cast<uint32_t>(out.size()), &written, type, &state, &order))
    return s;
  return std::string(reinterpret_cast<char*>(out.data()), written);
}

// A name as a link: the server's own bytes, escaped where a URL could not carry them.
std::string LinkOf(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || std::strchr("%#?\"<>\\", ch)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int16_t Two(const std::string& s, size_t at) {
  if (at + 1 >= s.size() || !IsDigit(s[at]) || !IsDigit(s[at + 1])) return 0;
  return static_cast<int16_t>((s[at] - '0') * 10 + (s[at + 1] - '0'));
}

int32_t FirstNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && !IsDigit(s[i])) ++i;
  long long v = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 0x7fffffff) v = 0x7fffffff;
  }
  return static_cast<int32_t>(v);
}

bool DosLine(const std::string& line, std::vector<ListingEntry>& folders, std::vector<ListingEntry>& files) {
  if (line.size() <= 39) return false;
  ListingEntry e;
  std::string name = line.substr(39);
  if (name == ".") return false;
  e.month = Two(line, 0);
  e.day = Two(line, 3);
  e.year = Two(line, 6);
  e.hour = Two(line, 10);
  e.minute = Two(line, 13);
  if (line.compare(15, 2, "PM") == 0 && e.hour >= 1 && e.hour <= 11) e.hour = static_cast<int16_t>(e.hour + 12);
  if (line.compare(24, 5, "<DIR>") == 0) {
    e.name = (name + "/").c_str();
    folders.push_back(e);
  } else {
    e.size = FirstNumber(line.substr(29, 9));
    e.name = name.c_str();
    files.push_back(e);
  }
  return true;
}

bool UnixLine(const std::string& line, std::vector<ListingEntry>& folders, std::vector<ListingEntry>& files) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Past the permissions: the link count, owner, group, size, month, day, time or year, name.
  std::vector<std::string> t;
  size_t at;
  if (line.size() > 10 && line[10] == ' ') {
    at = line.find(' ');
  } else {
    at = 10;
  }
  if (at == std::string::npos || at > line.size()) return false;
  // Seven tokens, then the rest of the line is the name.
  size_t i = at;
  for (int k = 0; k < 7; ++k) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) return false;
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    t.push_back(line.substr(i, j - i));
    i = j;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size()) return false;
  std::string name = line.substr(i);
  ListingEntry e;
  e.size = FirstNumber(t[3]);
  int month = 0;
  for (int m = 0; m < 12 && !month; ++m) {
    const std::string& tok = t[4];
    bool same = tok.size() >= 3;
    for (size_t c = 0; same && c < 3; ++c) same = LowerAscii(tok[c]) == LowerAscii(kMonths[m][c]);
    if (same) month = m + 1;
  }
  if (!month) return false;
  e.month = static_cast<int16_t>(month);
  e.day = static_cast<int16_t>(FirstNumber(t[5]) % 100);
  const std::string& when = t[6];
  if ((when.size() > 1 && when[1] == ':') || (when.size() > 2 && when[2] == ':')) {
    size_t colon = when.find(':');
    e.hour = static_cast<int16_t>(FirstNumber(when.substr(0, colon)) % 100);
    e.minute = Two(when, colon + 1);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    e.year = static_cast<int16_t>((local.tm_year + 1900) % 100);
  } else {
    e.year = static_cast<int16_t>(FirstNumber(when) % 100);
  }
  if (name == ".") return false;
  switch (line[0]) {
    case 'd':
      e.name = (name + "/").c_str();
      folders.push_back(e);
      break;
    case 'l':
      e.name = name.substr(0, name.find(' ')).c_str();
      folders.push_back(e);
      break;
    default:
      e.name = name.c_str();
      files.push_back(e);
  }
  return true;
}

}  // namespace

void ParseFtpListing(const char* text, size_t length, std::vector<ListingEntry>& folders,
                     std::vector<ListingEntry>& files) {
  const std::string s(text, length);
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find_first_of("\r\n", at);
    if (end == std::string::npos) break;  // a last piece without a line end is ignored
    std::string line = s.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line[0] == '0' || line[0] == '1')
      DosLine(line, folders, files);
    else if (line[0] == 'd' || line[0] == 'l' || line[0] == '-')
      UnixLine(line, folders, files);
  }
}

void BuildFtpListingPage(const char* message, const char* listing, const char* host, const char* path,
                         CAccString& page) {
  const std::string raw(listing ? listing : ""), welcome(message ? message : "");
  const std::string msg = ToSjis(welcome, NamesCode(welcome));
  // Names are shown in the system's text; their links keep the server's bytes.
  const int code = NamesCode(raw);
  std::vector<ListingEntry> folders, files;
  ParseFtpListing(raw.data(), raw.size(), folders, files);
  for (auto* list : {&folders, &files})
    for (ListingEntry& e : *list) {
      const std::string name(e.name);
      if (name == "../") continue;
      const std::string link = LinkOf(name), shown = ToSjis(name, code);
      if (link != shown) e.link = link.c_str();
      e.name = shown.c_str();
    }
  const std::string p(path ? path : "/");
  bool hasParent = false;
  for (size_t i = 0; i < folders.size();) {
    if (!std::strcmp(folders[i].name, "../")) {
      if (p == "/") {
        folders.erase(folders.begin() + static_cast<long>(i));
        continue;
      }
      hasParent = true;
    }
    ++i;
  }
  if (p != "/" && !hasParent) {
    ListingEntry parent;
    parent.name = "../";
    folders.push_back(parent);
  }
  // The server's welcome is its own text: shown as text, never as markup.
  std::string shown = PageText(msg);
  std::string url = std::string("ftp://") + (host ? host : "") + p;
  BuildListingPage(shown.c_str(), url.c_str(), folders, files, page);
}
