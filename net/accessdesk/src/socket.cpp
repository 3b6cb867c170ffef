// The socket helpers of every TCP connection but FTP's, the process-wide cache of resolved host
// names, and the Windows Sockets error texts.
#include <cstring>
#include <mutex>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "winsock/winsock.h"

namespace {

struct ErrorText {
  int code;
  const char* text;
};

const ErrorText kErrorTexts[] = {
    {10004, "システムコールの割り込みが発生しました。"},
    {10009, "ファイル番号が誤っています。"},
    {10013, "アクセスできませんでした。"},
    {10014, "アドレスが誤っています。"},
    {10022, "引数が無効です。"},
    {10024, "ソケットを開くことができません。\nしばらく待ってからもう一度実行してください。"},
    {10035, "操作がブロックされました。"},
    {10036, "実行中のソケット呼び出しがブロッキングされています。"},
    {10037, "操作はすでに処理中です。"},
    {10038, "ソケット以外に対して操作が行われました。"},
    {10039, "宛先のアドレスが必要です。"},
    {10040, "メッセージが長すぎます。"},
    {10041, "ソケットに対するプロトコルの種類が不適切です。"},
    {10042, "プロトコルが使用できません。"},
    {10043, "プロトコルがサポートされていません。"},
    {10044, "ソケットの種類がサポートされていません。"},
    {10045, "操作がソケットでサポートされていません。"},
    {10046, "プロトコルファミリーがサポートされていません。"},
    {10047, "アドレスファミリーがサポートされていません。"},
    {10048, "アドレスがすでに使用中です。"},
    {10049, "要求されたアドレスを割り当てられません。"},
    {10050, "ネットワークが落ちています。"},
    {10051, "ネットワークが到達できません。"},
    {10052, "リセットによりネットワーク接続が落とされました。"},
    {10053, "ソフトウェアにより接続の中断が発生しました。"},
    {10054, "ピアの側で接続がリセットされました。"},
    {10055, "利用可能なバッファスペースが存在しません。"},
    {10056, "ソケットがすでに接続されています。"},
    {10057, "ソケットが接続されていません。"},
    {10058, "ソケットはシャットダウンされました。"},
    {10059, "参照数が過大なため結合できません。"},
    {10060, "ホストから応答がありませんでした。"},
    {10061, "ホストに接続を拒否されました。"},
    {10062, "シンボリックリンクのレベルが過大です。"},
    {10063, "ファイル名が長すぎます。"},
    {10064, "ホストが落ちています。"},
    {10065, "ホストへの到達経路が存在しません。"},
    {10066, "ディレクトリが空ではありません。"},
    {10067, "プロセス数が過剰です。"},
    {10068, "ユーザー数が過剰です。"},
    {10069, "ディスク割り当てを超過しました。"},
    {10070, "NFSのファイルハンドルが失効しました。"},
    {10071, "パス中の遠隔のレベルが過剰です。"},
    {10091, "ネットワークサブシステムが準備されていません。"},
    {10092, "アプリケーションがWinSock DLLでサポート不可能です。"},
    {10093, "WinSockが初期化されていません。"},
    {10101, "ネットワークサブシステムが使用不能です。"},
    {11001, "ホストが見つかりません。"},
    {11002, "接続を試みたホストが見つかりません。"},
    {11003, "回復不可能なエラーです。"},
    {11004, "要求されたデータがありません。"},
};

struct HostCache {
  std::mutex lock;
  CAccStringArray names;
  std::vector<uint32_t> addresses;  // network order, beside names
};

HostCache& Cache() {
  static HostCache* cache = accessdesk::detail::KeptUntilUnload(new HostCache);  // loader threads may still connect at exit
  return *cache;
}

// The library keeps WinSock started for as long as it is loaded.
void StartWinSock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
  }();
  (void)started;
}

bool LookUp(const char* host, uint32_t* address) {
  HostCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  for (int i = 0; i < c.names.GetSize(); ++i)
    if (accessdesk::detail::EqualNoCase(c.names.GetAt(i), host)) {
      *address = c.addresses[static_cast<size_t>(i)];
      return true;
    }
  return false;
}

void Remember(const char* host, uint32_t address) {
  HostCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  for (int i = 0; i < c.names.GetSize(); ++i)
    if (accessdesk::detail::EqualNoCase(c.names.GetAt(i), host)) return;  // another thread was first
  int at = c.names.Add(host);
  if (at < 0) return;
  try {
    c.addresses.push_back(address);
  } catch (...) {
    c.names.RemoveAt(at);
  }
}

void Fail(const char* operation, int* error, CAccString& text) { *error = SetSocketErrorText(operation, text); }

bool WaitFor(ACC_SOCKET s, bool forWrite, long seconds, bool* readable) {
  fd_set reads, writes;
  FD_ZERO(&reads);
  FD_ZERO(&writes);
  FD_SET(s, &reads);
  if (forWrite) FD_SET(s, &writes);
  timeval limit{seconds, 0};
  int n = select(0, &reads, forWrite ? &writes : nullptr, nullptr, &limit);
  if (n == 0) WSASetLastError(WSAETIMEDOUT);
  if (n <= 0) return false;
  *readable = FD_ISSET(s, &reads) != 0;
  return true;
}

// A connect that waits WinsockTimeout seconds at most, as a receive does (a peer whose listen
// queue is full never answers); the socket stays blocking afterwards.
bool ConnectWithin(SOCKET s, const sockaddr_in& peer) {
  u_long on = 1, off = 0;
  if (ioctlsocket(s, FIONBIO, &on) == SOCKET_ERROR) return false;
  if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    DWORD seconds = RegLoadWinsockTimeout();
    fd_set w, x;
    FD_ZERO(&w);
    FD_ZERO(&x);
    FD_SET(s, &w);
    FD_SET(s, &x);
    timeval limit{static_cast<long>(seconds ? seconds : 600), 0};
    int n = select(0, nullptr, &w, &x, &limit);
    if (n == 0) WSASetLastError(WSAETIMEDOUT);
    if (n <= 0) return false;
    int failure = 0, length = sizeof failure;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &length);
    if (failure != 0) {
      WSASetLastError(failure);
      return false;
    }
  }
  return ioctlsocket(s, FIONBIO, &off) != SOCKET_ERROR;
}

}  // namespace

const char* GetSocketErrorText(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "";
}

int SetSocketErrorText(const char* /*operation*/, CAccString& text) {
  int code = WSAGetLastError();
  text = GetSocketErrorText(code);
  return code;
}

int CachedHostCount() {
  HostCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.names.GetSize();
}

BOOL ConnectSocket(const char* host, int port, ACC_SOCKET* out, int* error, CAccString& text) {
  *out = INVALID_SOCKET;
  if (!host || !*host || port < 1 || port > 65535) {
    *error = WSATRY_AGAIN;
    text = GetSocketErrorText(*error);
    return FALSE;
  }
  *error = 0;
  text.Empty();
  StartWinSock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    Fail("socket", error, text);
    return FALSE;
  }
  // A loader stopped by force while it connects has this socket shut down.
  WatchSocket(s);
  auto drop = [&] {
    UnwatchSocket(s);
    closesocket(s);
    *out = INVALID_SOCKET;
    return FALSE;
  };
  linger reset{1, 0};  // closing resets the connection
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
    Fail("bind", error, text);
    return drop();
  }
  uint32_t address = inet_addr(host);
  if (address == INADDR_NONE && !LookUp(host, &address)) {
    hostent* found = gethostbyname(host);  // outside the cache's lock
    if (!found || !found->h_addr_list || !found->h_addr_list[0]) {
      if (!found) {
        Fail("gethostbyname", error, text);
      } else {
        *error = WSANO_DATA;
        text = GetSocketErrorText(*error);
      }
      if (*error == WSANO_DATA) {
        text = "ホスト名 ";
        text += host;
        text += " からＩＰアドレスを取得できませんでした。";
      } else if (*error == WSATRY_AGAIN) {
        text += " (";
        text += host;
        text += ")";
      }
      return drop();
    }
    memcpy(&address, found->h_addr_list[0], sizeof address);
    Remember(host, address);
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<u_short>(port));
  peer.sin_addr.s_addr = address;
  if (!ConnectWithin(s, peer)) {
    Fail("connect", error, text);
    if (*error == WSAETIMEDOUT) text = "ホストから応答がありませんでした。";
    return drop();
  }
  // A request goes out in pieces: none waits for the answer to the one before.
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  UnwatchSocket(s);
  *out = s;
  return TRUE;
}

int SendSocket(ACC_SOCKET s, const char* data, int length, int* error, CAccString& text) {
  *error = 0;
  int sent = 0;
  if (length < 1) return 0;
  while (sent < length) {
    bool readable = false;
    if (!WaitFor(s, true, 180, &readable)) {
      Fail("send", error, text);
      return -1;
    }
    if (readable) return sent;  // the peer answered (or closed) before taking everything
    int chunk = length - sent < 1024 ? length - sent : 1024;
    int n = send(s, data + sent, chunk, 0);
    if (n == SOCKET_ERROR) {
      Fail("send", error, text);
      return -1;
    }
    sent += n;
  }
  return sent;
}

int RecvSocket(ACC_SOCKET s, char* buffer, int length, int* error, CAccString& text) {
  *error = 0;
  DWORD seconds = RegLoadWinsockTimeout();
  bool readable = false;
  if (!WaitFor(s, false, seconds ? static_cast<long>(seconds) : 600, &readable)) {
    Fail("recv", error, text);
    return -1;
  }
  int n = recv(s, buffer, length, 0);
  if (n == SOCKET_ERROR) {
    Fail("recv", error, text);
    return -1;
  }
  return n;
}

int CloseSocket(ACC_SOCKET s, int* error, CAccString& text) {
  *error = 0;
  if (closesocket(s) == SOCKET_ERROR) {
    Fail("closesocket", error, text);
    return -1;
  }
  return 0;
}
