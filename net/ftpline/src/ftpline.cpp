#include "ftpline/ftpline.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "user/user.h"
#include "win32/exports.h"
#include "win32/file.h"
#include "win32/system.h"
#include "win32/time.h"
#include "winsock/winsock.h"

using pel::ftpline::CommandIsSafe;
using pel::ftpline::MaskCommand;

namespace {

// Shared by every caller and thread, as the callers expect.
std::atomic<int> g_sockError{0};
std::atomic<int> g_replyCode{0};

constexpr size_t kMaxPath = 504;
constexpr DWORD kTimerMinimumMs = 10;

int SocketFailed() {
  g_sockError = WSAGetLastError();
  return -1;
}

int Refuse(int code) {
  g_sockError = code;
  return -1;
}

SOCKET S(int s) { return s < 0 ? INVALID_SOCKET : static_cast<SOCKET>(static_cast<unsigned>(s)); }

void CloseSocket(int s) {
  if (s >= 0) closesocket(S(s));
}

timeval Wait(int ms) {
  if (ms < 0) ms = 0;
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

// 1 readable, 0 time-out, -1 failure.
int WaitReadable(int s, int ms) {
  fd_set r;
  FD_ZERO(&r);
  FD_SET(S(s), &r);
  timeval tv = Wait(ms);
  int n = select(0, &r, nullptr, nullptr, &tv);
  if (n == SOCKET_ERROR) return SocketFailed();
  return n > 0 ? 1 : 0;
}

// The zero-wait check a fresh connection gets.
bool ZeroWaitCheck(int s) {
  fd_set r, w;
  FD_ZERO(&r);
  FD_ZERO(&w);
  FD_SET(S(s), &r);
  FD_SET(S(s), &w);
  timeval tv{};
  if (select(0, &r, &w, nullptr, &tv) == SOCKET_ERROR) return SocketFailed(), false;
  return true;
}

int SendAll(int s, const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    size_t chunk = length - done > 0x40000000 ? 0x40000000 : length - done;
    int n = send(S(s), data + done, static_cast<int>(chunk), 0);
    if (n == SOCKET_ERROR) return SocketFailed();
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool ArgumentIsSafe(const char* text) { return text && !std::strpbrk(text, "\r\n"); }

void StartLog(char* log, int size) {
  if (log && size > 0) log[0] = 0;
}

// Where the transcript goes on: its end and the space left there.
struct LogEnd {
  char* at;
  int space;
};
LogEnd EndOf(char* log, int size) {
  if (!log || size <= 0) return {nullptr, 0};
  size_t used = strnlen(log, static_cast<size_t>(size));
  if (used >= static_cast<size_t>(size)) return {nullptr, 0};
  return {log + used, size - static_cast<int>(used)};
}

// A command line is added only whole.
void AddLine(char* log, int size, const std::string& line) {
  LogEnd e = EndOf(log, size);
  if (e.at && line.size() < static_cast<size_t>(e.space)) std::memcpy(e.at, line.c_str(), line.size() + 1);
}

// Keeps the text's complete lines only.
void CutAfterLastLineFeed(char* text) {
  char* lf = std::strrchr(text, '\n');
  if (lf)
    lf[1] = 0;
  else
    text[0] = 0;
}

bool LocalAddress(int s, bool peer, in_addr* address, u_short* port = nullptr) {
  sockaddr_in a{};
  int len = sizeof a;
  int r = peer ? getpeername(S(s), reinterpret_cast<sockaddr*>(&a), &len)
               : getsockname(S(s), reinterpret_cast<sockaddr*>(&a), &len);
  if (r == SOCKET_ERROR) return SocketFailed(), false;
  *address = a.sin_addr;
  if (port) *port = ntohs(a.sin_port);
  return true;
}

// A connect bounded by the time-out; the socket stays blocking afterwards.
bool ConnectWithin(int s, in_addr address, u_short port, int ms) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = address;
  a.sin_port = htons(port);
  u_long on = 1, off = 0;
  if (ioctlsocket(S(s), FIONBIO, &on) == SOCKET_ERROR) return SocketFailed(), false;
  if (connect(S(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return SocketFailed(), false;
    fd_set w, x;
    FD_ZERO(&w);
    FD_ZERO(&x);
    FD_SET(S(s), &w);
    FD_SET(S(s), &x);
    timeval tv = Wait(ms);
    int n = select(0, nullptr, &w, &x, &tv);
    if (n == SOCKET_ERROR) return SocketFailed(), false;
    if (n == 0) return Refuse(WSAETIMEDOUT), false;
    int err = 0, len = sizeof err;
    getsockopt(S(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err != 0) return Refuse(err), false;
  }
  if (ioctlsocket(S(s), FIONBIO, &off) == SOCKET_ERROR) return SocketFailed(), false;
  return true;
}

int NewSocket() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return SocketFailed();
  return static_cast<int>(s);
}

// Sends the caller's command and reads its reply into the transcript.
int Exchange(int control, int ms, const char* command, char* log, int logSize) {
  LogEnd e = EndOf(log, logSize);
  return FtpCtrlCommand(control, ms, command, e.at, e.space);
}

bool WriteAll(HANDLE file, const char* data, int length) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr) && written == static_cast<DWORD>(length);
}

}  // namespace

namespace pel::ftpline {

void ReplyScanner::Judge() {
  judged_ = true;
  if (first_) {
    bool digits = lineLength_ >= 3;
    for (size_t i = 0; i < 3 && digits; ++i) digits = line_[i] >= '0' && line_[i] <= '9';
    code_ = digits ? (line_[0] - '0') * 100 + (line_[1] - '0') * 10 + (line_[2] - '0') : 0;
    int c = code_;
    codeText_[0] = static_cast<char>('0' + c / 100 % 10);
    codeText_[1] = static_cast<char>('0' + c / 10 % 10);
    codeText_[2] = static_cast<char>('0' + c % 10);
    multi_ = lineLength_ == 4 && line_[3] == '-';
  } else {
    isEnd_ = lineLength_ == 4 && std::memcmp(line_, codeText_, 3) == 0 && line_[3] == ' ';
  }
}

size_t ReplyScanner::Feed(const char* data, size_t length) {
  size_t taken = 0;
  while (taken < length && !done_) {
    char c = data[taken++];
    if (!judged_) {
      line_[lineLength_++] = c;
      if (lineLength_ == 4 || c == '\n') Judge();
    }
    if (c == '\n') {
      if (first_) {
        first_ = false;
        done_ = !multi_;
      } else if (isEnd_) {
        done_ = true;
      }
      lineLength_ = 0;
      judged_ = isEnd_ = false;
    }
  }
  return taken;
}

bool ParsePassiveReply(const char* text, size_t length, uint8_t address[4], uint16_t* port) {
  if (!text || length == 0) return false;
  const char* open = static_cast<const char*>(std::memchr(text, '(', length));
  if (!open) return false;
  const char* end = text + length;
  const char* close = static_cast<const char*>(std::memchr(open, ')', static_cast<size_t>(end - open)));
  if (!close) return false;
  int numbers[6];
  const char* p = open + 1;
  for (int i = 0; i < 6; ++i) {
    while (p < close && (*p == ' ' || *p == '\t')) ++p;
    if (p >= close || *p < '0' || *p > '9') return false;
    int v = 0;
    while (p < close && *p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (v > 255) return false;
    }
    numbers[i] = v;
    while (p < close && (*p == ' ' || *p == '\t')) ++p;
    if (i < 5) {
      if (p >= close || *p != ',') return false;
      ++p;
    }
  }
  if (p != close) return false;
  for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(numbers[i]);
  *port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
  return true;
}

bool ParseRetrSize(const char* text, size_t length, int64_t* size) {
  if (!text) return false;
  size_t end = length;
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  size_t start = end;
  while (start > 0 && text[start - 1] != '\n') --start;
  size_t open = end;
  for (size_t i = start; i < end; ++i)
    if (text[i] == '(') open = i;
  if (open == end) return false;
  size_t i = open + 1, stop = i;
  while (stop < end && stop - i < 19 && text[stop] != ' ') ++stop;
  bool negative = i < stop && text[i] == '-';
  if (i < stop && (text[i] == '-' || text[i] == '+')) ++i;
  uint64_t v = 0;
  for (; i < stop && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > static_cast<uint64_t>(INT64_MAX)) return false;
  }
  if (negative && v != 0) return false;
  *size = static_cast<int64_t>(v);
  return true;
}

// The transcript shows a password as six stars whatever its length: not even how long it is.
std::string MaskCommand(const char* command) {
  std::string c = command ? command : "";
  if (c.size() >= 5 && (c[0] | 0x20) == 'p' && (c[1] | 0x20) == 'a' && (c[2] | 0x20) == 's' &&
      (c[3] | 0x20) == 's' && c[4] == ' ') {
    size_t end = c.find_first_of("\r\n", 5);
    if (end == std::string::npos) end = c.size();
    return c.substr(0, 5) + "******" + c.substr(end);
  }
  return c;
}

bool CommandIsSafe(const char* command) {
  if (!command) return false;
  size_t n = std::strlen(command);
  size_t body = n;
  if (body >= 2 && command[body - 2] == '\r' && command[body - 1] == '\n')
    body -= 2;
  else if (body >= 1 && command[body - 1] == '\n')
    body -= 1;
  return std::memchr(command, '\r', body) == nullptr && std::memchr(command, '\n', body) == nullptr;
}

}  // namespace pel::ftpline

int FtpStart(int version, WSAData* data) {
  WSADATA local;
  return WSAStartup(MAKEWORD(version / 10, version % 10), data ? data : &local);
}

int FtpEnd() { return WSACleanup() == 0 ? 0 : WSAGetLastError(); }

int FtpReadCtrlReply(int control, int timeoutMs, char* log, int space) {
  char own[1024];
  bool inLog = log && space > 0;
  char* buffer = inLog ? log : own;
  size_t capacity = inLog ? static_cast<size_t>(space) - 1 : sizeof own - 1;
  size_t used = 0;
  buffer[0] = 0;
  pel::ftpline::ReplyScanner scanner;
  char peek[1024];
  for (;;) {
    int w = WaitReadable(control, timeoutMs);
    if (w < 0) return -1;
    if (w == 0) return -3;
    int n = recv(S(control), peek, sizeof peek, MSG_PEEK);
    if (n == SOCKET_ERROR) return SocketFailed();
    if (n == 0) return 0;
    size_t take = scanner.Feed(peek, static_cast<size_t>(n));
    for (size_t got = 0; got < take;) {
      char sink[1024];
      int r = recv(S(control), sink, static_cast<int>(take - got), 0);
      if (r == SOCKET_ERROR) return SocketFailed();
      if (r == 0) return 0;
      got += static_cast<size_t>(r);
    }
    for (size_t i = 0; i < take;) {
      if (used == capacity) {
        if (inLog) {
          // The transcript keeps whole lines; the rest of the reply is read and dropped.
          buffer[used] = 0;
          CutAfterLastLineFeed(buffer);
          inLog = false;
          buffer = own;
          capacity = sizeof own - 1;
        }
        used = 0;
      }
      size_t chunk = take - i < capacity - used ? take - i : capacity - used;
      std::memcpy(buffer + used, peek + i, chunk);
      used += chunk;
      i += chunk;
      buffer[used] = 0;
    }
    if (scanner.Complete()) {
      g_replyCode = scanner.Code();
      return scanner.Code();
    }
  }
}

int FtpSendCommand(int socket, const char* text) {
  if (!CommandIsSafe(text)) return Refuse(WSAEINVAL);
  return SendAll(socket, text, std::strlen(text));
}

int FtpCtrlCommand(int control, int timeoutMs, const char* command, char* log, int space) {
  if (!CommandIsSafe(command)) return Refuse(WSAEINVAL);
  StartLog(log, space);
  if (SendAll(control, command, std::strlen(command)) < 0) return -1;
  AddLine(log, space, MaskCommand(command));
  LogEnd e = EndOf(log, space);
  return FtpReadCtrlReply(control, timeoutMs, e.at, e.space);
}

int FtpReadDataReply(int data, int timeoutMs, char* buffer, int size) {
  if (!buffer || size < 2) return Refuse(WSAEFAULT);
  std::memset(buffer, 0, static_cast<size_t>(size));
  int w = WaitReadable(data, timeoutMs);
  if (w <= 0) return w < 0 ? -1 : -3;
  int n = recv(S(data), buffer, size - 1, 0);
  if (n == SOCKET_ERROR) return SocketFailed();
  return n;
}

int FtpOpen(const char* host, int timeoutMs, char* log, int logSize) {
  StartLog(log, logSize);
  if (!host) return Refuse(WSAEFAULT);
  const char* colon = std::strrchr(host, ':');
  std::string name = colon ? std::string(host, static_cast<size_t>(colon - host)) : std::string(host);
  if (name.size() > 511 || name.empty()) return Refuse(WSAEINVAL);
  long port = 0;
  if (colon) {
    const char* p = colon + 1;
    if (!*p) return Refuse(WSAEINVAL);
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return Refuse(WSAEINVAL);
      port = port * 10 + (*p - '0');
      if (port > 65535) return Refuse(WSAEINVAL);
    }
  }
  if (port == 0 || port == 65535) {
    servent* se = getservbyname("ftp", "0");
    port = se ? ntohs(static_cast<u_short>(se->s_port)) : 21;
  }
  in_addr address{};
  u_long dotted = inet_addr(name.c_str());
  if (dotted != INADDR_NONE) {
    address.s_addr = static_cast<uint32_t>(dotted);
  } else {
    hostent* h = gethostbyname(name.c_str());
    if (!h || !h->h_addr_list || !h->h_addr_list[0]) return SocketFailed();
    std::memcpy(&address.s_addr, h->h_addr_list[0], 4);
  }
  int s = NewSocket();
  if (s < 0) return -1;
  if (!ConnectWithin(s, address, static_cast<u_short>(port), timeoutMs) || !ZeroWaitCheck(s)) {
    CloseSocket(s);
    return -1;
  }
  int code = FtpReadCtrlReply(s, timeoutMs, log, logSize);
  // A greeting without a code (the peer closed at once) is no server.
  if (code >= 1 && code <= 399) return s;
  CloseSocket(s);
  return -1;
}

int FtpClose(int control, int timeoutMs, char* log, int logSize) {
  StartLog(log, logSize);
  int code = FtpCtrlCommand(control, timeoutMs, "QUIT\r\n", log, logSize);
  CloseSocket(control);
  return code;
}

int FtpLogin(const char* host, const char* user, const char* password, int timeoutMs, char* log, int logSize) {
  if (!ArgumentIsSafe(user) || !ArgumentIsSafe(password)) return Refuse(WSAEINVAL);
  if (logSize <= 4) log = nullptr;
  if (!log) logSize = 0;
  int s = FtpOpen(host, timeoutMs, log, logSize);
  if (s < 0) return -1;
  std::string line = std::string("USER ") + user + "\r\n";
  int code = FtpCtrlCommand(s, timeoutMs, line.c_str(), log, logSize);
  if (code == 230) return s;  // logged in without a password (RFC 959 allows it)
  if (code == 331) {
    line = std::string("PASS ") + password + "\r\n";
    code = Exchange(s, timeoutMs, line.c_str(), log, logSize);
    std::fill(line.begin(), line.end(), '\0');
    if (code == 230) return s;
  }
  FtpClose(s, timeoutMs, nullptr, 0);
  return -1;
}

int FtpPortCommand(int control, int timeoutMs, const char* command, char* log, int logSize, int* reply) {
  if (reply) *reply = 0;
  StartLog(log, logSize);
  if (!CommandIsSafe(command)) return Refuse(WSAEINVAL);
  in_addr local, peer;
  if (!LocalAddress(control, false, &local) || !LocalAddress(control, true, &peer)) return -1;
  int listener = NewSocket();
  if (listener < 0) return -1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  u_short port = 0;
  in_addr bound;
  if (bind(S(listener), reinterpret_cast<sockaddr*>(&any), sizeof any) == SOCKET_ERROR ||
      listen(S(listener), 1) == SOCKET_ERROR) {
    SocketFailed();
    CloseSocket(listener);
    return -1;
  }
  if (!LocalAddress(listener, false, &bound, &port)) {
    CloseSocket(listener);
    return -1;
  }
  const auto& b = local.S_un.S_un_b;
  char line[64];
  std::snprintf(line, sizeof line, "PORT %d,%d,%d,%d,%d,%d\r\n", b.s_b1, b.s_b2, b.s_b3, b.s_b4, port >> 8, port & 0xff);
  int code = Exchange(control, timeoutMs, line, log, logSize);
  if (code != 200) {
    if (reply) *reply = code;
    CloseSocket(listener);
    return -1;
  }
  code = Exchange(control, timeoutMs, command, log, logSize);
  if (reply) *reply = code;
  if (code < 1 || code > 399) {
    CloseSocket(listener);
    return -1;
  }
  // Only the server may connect, and only within the time-out.
  DWORD start = GetTickCount();
  int data = -1;
  for (;;) {
    DWORD passed = GetTickCount() - start;
    int left = timeoutMs > 0 && passed < static_cast<DWORD>(timeoutMs) ? timeoutMs - static_cast<int>(passed) : 0;
    int w = WaitReadable(listener, left);
    if (w <= 0) {
      if (w == 0) Refuse(WSAETIMEDOUT);
      break;
    }
    sockaddr_in from{};
    int len = sizeof from;
    SOCKET c = accept(S(listener), reinterpret_cast<sockaddr*>(&from), &len);
    if (c == INVALID_SOCKET) {
      SocketFailed();
      break;
    }
    if (from.sin_addr.s_addr == peer.s_addr) {
      data = static_cast<int>(c);
      break;
    }
    closesocket(c);
  }
  CloseSocket(listener);
  if (data >= 0 && !ZeroWaitCheck(data)) {
    CloseSocket(data);
    data = -1;
  }
  return data;
}

int FtpPasvCommand(int control, int timeoutMs, const char* command, char* log, int logSize, int* reply) {
  if (reply) *reply = 0;
  StartLog(log, logSize);
  if (!CommandIsSafe(command)) return Refuse(WSAEINVAL);
  in_addr peer;
  if (!LocalAddress(control, true, &peer)) return -1;
  if (SendAll(control, "PASV\r\n", 6) < 0) return -1;
  AddLine(log, logSize, "PASV\r\n");
  LogEnd e = EndOf(log, logSize);
  char own[512];
  const char* text;
  int code;
  bool logging = true;
  if (e.at && e.space > 511) {
    code = FtpReadCtrlReply(control, timeoutMs, e.at, e.space);
    text = e.at;
  } else {
    code = FtpReadCtrlReply(control, timeoutMs, own, sizeof own);
    text = own;
    if (e.at) {
      size_t n = std::strlen(own);
      if (n < static_cast<size_t>(e.space)) {
        std::memcpy(e.at, own, n + 1);
      } else {
        std::memcpy(e.at, own, static_cast<size_t>(e.space) - 1);
        e.at[e.space - 1] = 0;
        CutAfterLastLineFeed(e.at);
        logging = false;
      }
    }
  }
  uint8_t address[4];
  uint16_t port;
  if (code != 227 || !pel::ftpline::ParsePassiveReply(text, std::strlen(text), address, &port)) return -1;
  // The data connection goes to the server of the control connection, whatever address the
  // reply names: an address of someone else is never connected to on the server's word.
  int data = NewSocket();
  if (data < 0) return -1;
  if (!ConnectWithin(data, peer, port, timeoutMs)) {
    CloseSocket(data);
    return -1;
  }
  code = Exchange(control, timeoutMs, command, logging ? log : nullptr, logging ? logSize : 0);
  if (reply) *reply = code;
  if (code >= 1 && code <= 399 && ZeroWaitCheck(data)) return data;
  CloseSocket(data);
  return -1;
}

namespace {

// 125 is what a server says when the data connection is already open (as after PASV).
bool TransferStarts(int code) { return code == 150 || code == 125; }

int OpenData(int control, int mode, int timeoutMs, const char* command, char* log, int logSize, int* reply) {
  if ((mode & 0xff) == 'T') return FtpPortCommand(control, timeoutMs, command, log, logSize, reply);
  return FtpPasvCommand(control, timeoutMs, command, log, logSize, reply);
}

}  // namespace

int FtpFList(int control, const char* path, HANDLE file, int controlTimeoutMs, int dataTimeoutMs, char* log,
             int logSize, char* buffer, int bufferSize, int mode) {
  if (path && strnlen(path, kMaxPath + 1) > kMaxPath) return -9;
  StartLog(log, logSize);
  if (path && !ArgumentIsSafe(path)) return Refuse(WSAEINVAL);
  if (!buffer || bufferSize < 2) return Refuse(WSAEFAULT);
  std::string command = path && *path ? std::string("LIST ") + path + "\r\n" : std::string("LIST\r\n");
  int reply = 0;
  int data = OpenData(control, mode, controlTimeoutMs, command.c_str(), log, logSize, &reply);
  if (data < 0) return reply ? reply : -1;
  if (!TransferStarts(reply)) {
    CloseSocket(data);
    return reply;
  }
  for (;;) {
    FtpSleep(1);
    int n = FtpReadDataReply(data, dataTimeoutMs, buffer, bufferSize);
    if (n == 0) break;
    if (n < 0) {
      CloseSocket(data);
      return n;
    }
    if (!WriteAll(file, buffer, n)) {
      CloseSocket(data);
      return -5;
    }
  }
  CloseSocket(data);
  LogEnd e = EndOf(log, logSize);
  int code = FtpReadCtrlReply(control, controlTimeoutMs, e.at, e.space);
  return code < 0 ? code : 0;
}

int FtpGet(FtpGetRequest* q) {
  if (!q) return Refuse(WSAEFAULT);
  if (q->path && strnlen(q->path, kMaxPath + 1) > kMaxPath) return -9;
  q->cancel = 0;
  q->typeChanged = 0;
  q->error = 0;
  q->transferResult = 0;
  StartLog(q->log, q->logSize);
  if (!q->path || !ArgumentIsSafe(q->path) || !q->type || !ArgumentIsSafe(q->type) || !q->dataBuffer ||
      q->dataBufferSize < 2) {
    q->error = -1;
    return Refuse(WSAEINVAL);
  }
  const int control = q->controlSocket;
  if (std::strcmp(q->type, "A") != 0) {
    std::string line = std::string("TYPE ") + q->type + "\r\n";
    int code = Exchange(control, q->controlTimeout, line.c_str(), q->log, q->logSize);
    if (code != 200) {
      q->error = code;
      return code;
    }
    q->typeChanged = 1;
  }
  std::string command = std::string("RETR ") + q->path + "\r\n";
  // With a window the RETR exchange must be kept whole to read the size from it.
  LogEnd e = EndOf(q->log, q->logSize);
  char* exchange = e.at;
  int exchangeSize = e.space;
  bool viaBuffer = q->window && e.space < q->dataBufferSize;
  if (viaBuffer) {
    exchange = q->dataBuffer;
    exchangeSize = q->dataBufferSize;
  }
  int reply = 0;
  int data = OpenData(control, q->mode, q->controlTimeout, command.c_str(), exchange, exchangeSize, &reply);
  std::string replyText = exchange ? std::string(exchange, strnlen(exchange, static_cast<size_t>(exchangeSize))) : "";
  if (viaBuffer && e.at) {
    size_t n = replyText.size() < static_cast<size_t>(e.space) ? replyText.size() : static_cast<size_t>(e.space) - 1;
    std::memcpy(e.at, replyText.data(), n);
    e.at[n] = 0;
    if (n < replyText.size()) CutAfterLastLineFeed(e.at);
  }
  if (data >= 0 && TransferStarts(reply)) {
    int64_t size = 0;
    if (q->window && pel::ftpline::ParseRetrSize(replyText.data(), replyText.size(), &size))
      PostMessageA(q->window, FTPLINE_MSG_SIZE, static_cast<WPARAM>(control), static_cast<LPARAM>(size));
    int64_t count = 0, result = 0;
    for (;;) {
      if (q->cancel) {
        result = -2;
        break;
      }
      FtpSleep(0);
      if (q->cancel) {
        result = -2;
        break;
      }
      int n = FtpReadDataReply(data, q->dataTimeout, q->dataBuffer, q->dataBufferSize);
      if (n < 0) {
        result = n;
        break;
      }
      if (n == 0) {
        result = count;
        break;
      }
      if (q->cancel) {
        result = -2;
        break;
      }
      if (!WriteAll(q->file, q->dataBuffer, n)) {
        result = -5;
        break;
      }
      if (q->window) {
        count += n;
        PostMessageA(q->window, FTPLINE_MSG_PROGRESS, static_cast<WPARAM>(control), static_cast<LPARAM>(count));
      }
    }
    q->transferResult = result;
    if (result < 0)
      FtpCancelTransfer(control, data);
    else
      CloseSocket(data);
    LogEnd f = EndOf(q->log, q->logSize);
    int code = FtpReadCtrlReply(control, q->controlTimeout, f.at, f.space);
    if (code < 0 || code > 400) q->error = code;
    if (q->typeChanged) {
      code = Exchange(control, q->controlTimeout, "TYPE A\r\n", q->log, q->logSize);
      if (code == 200)
        q->typeChanged = 0;
      else if (q->error == 0)
        q->error = code;
    }
    q->cancel = 0;
    if (result < 0) return static_cast<int>(result);
    if (q->error > 0) return -q->error;
    return q->error < 0 ? q->error : 0;
  }
  if (data >= 0) CloseSocket(data);
  q->error = reply;
  if (q->typeChanged) {
    int code = Exchange(control, q->controlTimeout, "TYPE A\r\n", q->log, q->logSize);
    if (code != 200) return code;
    q->typeChanged = 0;
    return -1;
  }
  return reply != 0 ? reply : -1;
}

int FtpCancelTransfer(int control, int data) {
  static const char interrupt[2] = {'\xff', '\xf4'};
  int r = SendAll(control, interrupt, sizeof interrupt);
  if (data != -1) CloseSocket(data);
  return r < 0 ? -1 : 0;
}

int64_t FtpDropData(int socket, int timeoutMs) {
  int64_t total = 0;
  char buffer[2048];
  for (;;) {
    int w = WaitReadable(socket, timeoutMs);
    if (w < 0) return -1;
    if (w == 0) return total;
    int n = recv(S(socket), buffer, sizeof buffer, 0);
    if (n == SOCKET_ERROR) return SocketFailed();
    if (n == 0) return total;
    total += n;
  }
}

int FtpSendData(int socket, const char* data, int length) {
  if (length < 0 || (!data && length > 0)) return Refuse(WSAEFAULT);
  return SendAll(socket, data, static_cast<size_t>(length)) < 0 ? -1 : length;
}

int FtpGetSocketBufSize(int socket, int kind) {
  int value = 0, len = sizeof value;
  if (getsockopt(S(socket), SOL_SOCKET, kind == 'S' ? SO_SNDBUF : SO_RCVBUF, reinterpret_cast<char*>(&value), &len) ==
      SOCKET_ERROR)
    return SocketFailed();
  return value;
}

int FtpSetSocketBufSize(int socket, int size, int kind) {
  if (setsockopt(S(socket), SOL_SOCKET, kind == 'S' ? SO_SNDBUF : SO_RCVBUF, reinterpret_cast<const char*>(&size),
                 sizeof size) == SOCKET_ERROR)
    return SocketFailed();
  return size;
}

int FtpGetSockError() { return g_sockError.load(); }
int FtpGetReplyCode() { return g_replyCode.load(); }

DWORD FtpSleep(DWORD milliseconds) {
  DWORD start = GetTickCount();
  UINT_PTR timer = 0;
  for (;;) {
    MSG m;
    bool quit = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // for the caller's own loop
        quit = true;
        break;
      }
      if (m.message == WM_TIMER && !m.hwnd && timer && m.wParam == timer) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    DWORD passed = GetTickCount() - start;
    if (quit || passed >= milliseconds) break;
    DWORD left = milliseconds - passed;
    // A timer comes no sooner than the window system's minimum (10 ms), so a shorter rest is
    // slept off in steps of a millisecond; a longer one blocks on the queue.
    if (left < kTimerMinimumMs) {
      Sleep(1);
      continue;
    }
    if (!timer) timer = SetTimer(nullptr, 0, left, nullptr);
    if (!timer) continue;
    WaitMessage();
  }
  if (timer) KillTimer(nullptr, timer);
  return GetTickCount() - start;
}

PEL_EXPORT_TABLE({"_FtpStart@8", 0, PEL_EXPORT_FN(FtpStart)}, {"_FtpEnd@0", 0, PEL_EXPORT_FN(FtpEnd)},
                 {"_FtpOpen@16", 0, PEL_EXPORT_FN(FtpOpen)}, {"_FtpLogin@24", 0, PEL_EXPORT_FN(FtpLogin)},
                 {"_FtpClose@16", 0, PEL_EXPORT_FN(FtpClose)},
                 {"_FtpSendCommand@8", 0, PEL_EXPORT_FN(FtpSendCommand)},
                 {"_FtpCtrlCommand@20", 0, PEL_EXPORT_FN(FtpCtrlCommand)},
                 {"_FtpReadCtrlReply@16", 0, PEL_EXPORT_FN(FtpReadCtrlReply)},
                 {"_FtpReadDataReply@16", 0, PEL_EXPORT_FN(FtpReadDataReply)},
                 {"_FtpPortCommand@24", 0, PEL_EXPORT_FN(FtpPortCommand)},
                 {"_FtpPasvCommand@24", 0, PEL_EXPORT_FN(FtpPasvCommand)},
                 {"_FtpFList@40", 0, PEL_EXPORT_FN(FtpFList)}, {"_FtpGet@4", 0, PEL_EXPORT_FN(FtpGet)},
                 {"_FtpCancelTransfer@8", 0, PEL_EXPORT_FN(FtpCancelTransfer)},
                 {"_FtpDropData@8", 0, PEL_EXPORT_FN(FtpDropData)},
                 {"_FtpSendData@12", 0, PEL_EXPORT_FN(FtpSendData)},
                 {"_FtpGetSocketBufSize@8", 0, PEL_EXPORT_FN(FtpGetSocketBufSize)},
                 {"_FtpSetSocketBufSize@12", 0, PEL_EXPORT_FN(FtpSetSocketBufSize)},
                 {"_FtpGetSockError@0", 0, PEL_EXPORT_FN(FtpGetSockError)},
                 {"_FtpGetReplyCode@0", 0, PEL_EXPORT_FN(FtpGetReplyCode)},
                 {"_FtpSleep@4", 0, PEL_EXPORT_FN(FtpSleep)})
