// The mail socket: blocking calls made of message-pumping waits, its errors and their texts,
// and the hidden window that looks a host name up.
#include "mailwire/plsocket.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "mailwire/libutil.h"
#include "mfc/sync.h"
#include "user/user.h"

// Turns the message-driven CAsyncSocket into calls that return when their work is done.
// ExecCreate, ExecConnect, ExecSend and ExecReceive each ask for events with AsyncSelect, then
// loop over PumpStep, which dispatches messages until a notification handler has set a flag, and
// CycleChecks, which ends the loop on a cancel or an error. The handlers and the loops run on one
// thread and meet in member flags and in m_errorCode, where an error stays until ExecCreate resets
// the socket. ExchangeReply builds a command with its whole reply from these calls, and
// m_outOfStep records whether the peer can still be talked to.
IMPLEMENT_DYNCREATE(CPLSocket, CAsyncSocket)

namespace {

std::atomic<int> g_callbackMode{0};

// Takes whole seconds from 1 to 86399 and gives milliseconds: "90" becomes 90000. Anything else,
// such as "90s", "0" or an empty value, falls back to 60000. The upper bound also keeps the
// product within a DWORD.
DWORD DefaultWaitTimeout() {
  const char* seconds = std::getenv("PELLUCRANE_MAIL_WAIT");
  if (seconds && *seconds) {
    char* end = nullptr;
    long v = std::strtol(seconds, &end, 10);
    if (end && *end == 0 && v > 0 && v < 86400) return static_cast<DWORD>(v * 1000);
  }
  return 60000;
}
std::atomic<DWORD> g_waitTimeoutMs{DefaultWaitTimeout()};

// The monotonic clock is used because deadlines are compared with it: setting the system time
// neither shortens nor prolongs a wait.
uint64_t RealMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// A send hands over at most this much at a time, and messages, cancels and progress get their turn
// between pieces. 1200 bytes go out as 512, 512 and 176 when each piece is accepted whole.
constexpr int kSendPiece = 512;
constexpr int kReceivePiece = 16384;

// The WinSock codes with a text of their own, and the string that holds it.
struct CodeText {
  int code;
  UINT id;
};
// GetErrorMessage searches this table first. A code from 10000 to 11000 that is missing here gets
// the general text with its number filled in.
constexpr CodeText kWinSockTexts[] = {
    {10004, 20001}, {10009, 20002}, {10013, 20003}, {10014, 20004}, {10022, 20005}, {10024, 20006},
    {10036, 20008}, {10037, 20010}, {10038, 20011}, {10039, 20012}, {10040, 20013}, {10041, 20014},
    {10042, 20015}, {10043, 20016}, {10044, 20017}, {10045, 20018}, {10046, 20019}, {10047, 20020},
    {10048, 20021}, {10049, 20022}, {10050, 20023}, {10051, 20024}, {10052, 20025}, {10053, 20026},
    {10054, 20027}, {10055, 20028}, {10056, 20029}, {10057, 20030}, {10058, 20031}, {10059, 20032},
    {10060, 20033}, {10061, 20034}, {10062, 20035}, {10063, 20036}, {10064, 20037}, {10065, 20038},
    {10066, 20039}, {10067, 20040}, {10068, 20041}, {10069, 20042}, {10070, 20043}, {10071, 20044},
    {10091, 20045}, {10092, 20046}, {10093, 20047}, {10101, 20048}, {11001, 20049}, {11002, 20050},
    {11003, 20051}, {11004, 20052},
};

// The answers of one message offered to the wait.
enum Offered { kGoOn, kQuit, kStopped };

}  // namespace

BOOL InetCallbackModeOn() { return g_callbackMode = 1, TRUE; }
BOOL InetCallbackModeOff() { return g_callbackMode = 0, TRUE; }
int InetCallbackMode() { return g_callbackMode; }
// Zero is raised to 1. A running wait keeps the deadline it has; the new value counts from the
// next TouchDeadline.
void InetSetWaitTimeout(DWORD ms) { g_waitTimeoutMs = std::max<DWORD>(ms, 1); }
DWORD InetGetWaitTimeout() { return g_waitTimeoutMs; }

// ---- the host lookup window

namespace {

// Holds one lookup at a time, and its answer lives in m_hostEntry. The hostent that Lookup returns
// points into this object, so the address must be copied out before the object goes.
class CHostLookupWnd : public CWnd {
 public:
  enum State { kNone = 0, kStopped = 1, kFailed = 2, kNoWindow = 3 };
  using ContinueTest = BOOL (*)(CPLSocket*);

  ~CHostLookupWnd() override {
    if (m_hWnd) DestroyWindow();
  }

  // The host entry, or null (state tells why).
  hostent* Lookup(LPCSTR name, ContinueTest test, CPLSocket* socket, uint64_t deadline);
  // Stays kNone when the request itself could not be started; the reason is then in the WinSock
  // last error.
  int m_state = kNone;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PL_HOSTLOOKUP) return CWnd::WindowProc(message, wParam, lParam);
    // An answer that belongs to an earlier, cancelled request may still be queued, so it is told
    // apart by its handle.
    if (reinterpret_cast<HANDLE>(wParam) != m_request) return 0;
    int error = WSAGETASYNCERROR(lParam);
    if (error == 0) {
      m_done = 1;
      return 1;
    }
    m_error = error;
    m_state = kFailed;
    return 0;
  }

 private:
  // Does not leave the loop itself: Lookup sees the changed state at the top of its next pass and
  // cleans up there.
  void Stop() {
    WSACancelAsyncRequest(m_request);
    m_state = kStopped;
  }
  HANDLE m_request = nullptr;
  int m_done = 0;
  int m_error = 0;
  // Read as a hostent, whose pointer members need this alignment; a plain char array would not
  // promise it.
  alignas(hostent) char m_hostEntry[MAXGETHOSTSTRUCT] = {};
};

// Runs after each message the lookup has dispatched, since a cancel can be set by a handler in
// that very message. A forced cancel is reported ahead of a plain one.
BOOL ContinueLookup(CPLSocket* socket) {
  if (socket->IsForceCanceled()) return socket->SetErrorCode(kMailErrorForceCancel), FALSE;
  if (socket->IsCanceled()) return socket->SetErrorCode(kMailErrorCancel), FALSE;
  return TRUE;
}

}  // namespace

// Offers one taken message: to the callback in callback mode, then to the thread object, then
// translated and dispatched.
static Offered OfferMessage(CPLSocket* socket, MSG& msg) {
  if (msg.message == WM_QUIT) return kQuit;
  // The callback sees the message before anyone else, and an answer of 0 is a cancel: the message
  // is then not dispatched and the wait ends.
  if (g_callbackMode && socket && socket->GetCallBackProc()) {
    CArgumentMap arguments, result;
    arguments.RemoveAll();
    result.RemoveAll();
    arguments.AddPointer("MSG", &msg);
    if (socket->GetCallBackProc()(socket->GetCallBackParam(), &arguments, &result) == 0) {
      socket->SetErrorCode(kMailErrorCancel);
      return kStopped;
    }
  }
  // A caller without a thread object of the class library still gets its messages (and the
  // socket its events) dispatched.
  CWinThread* thread = AfxGetThread();
  // A message the thread object has consumed counts as handled and must not be dispatched a second
  // time.
  if (thread && thread->PreTranslateMessage(&msg)) return kGoOn;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return kGoOn;
}

// Pumps messages until WindowProc has recorded an answer or Stop was called, and destroys the
// window on each way out once it exists. The deadline is an absolute RealMs value, so the caller
// must have set it before.
hostent* CHostLookupWnd::Lookup(LPCSTR name, ContinueTest test, CPLSocket* socket, uint64_t deadline) {
  m_done = 0;
  m_state = kNone;
  m_error = 0;
  if (!m_hWnd && !CreateEx(0, AfxRegisterWndClass(0), "PL_AGHBN", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
    m_state = kNoWindow;
    return nullptr;
  }
  m_request = WSAAsyncGetHostByName(m_hWnd, WM_PL_HOSTLOOKUP, name, m_hostEntry, sizeof m_hostEntry);
  if (!m_request) {
    // The error is kept across DestroyWindow, which may change the last error, because the caller
    // reads it afterwards.
    int error = WSAGetLastError();
    DestroyWindow();
    WSASetLastError(error);
    return nullptr;
  }
  for (;;) {
    if (m_done || m_state != kNone) {
      DestroyWindow();
      // The lookup's own error is left for the caller's TakeSocketError.
      WSASetLastError(!m_done && m_state == kFailed ? m_error : 0);
      return m_done ? reinterpret_cast<hostent*>(m_hostEntry) : nullptr;
    }
    MSG msg;
    // The queue is emptied first and the deadline is looked at when nothing is waiting, so an
    // answer that has already arrived is still taken after the deadline has passed.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      uint64_t now = RealMs();
      // The comparison comes before the subtraction: with now past the deadline, the unsigned
      // difference would wrap to a huge wait.
      if (now >= deadline ||
          MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT) ==
              WAIT_TIMEOUT) {
        // The time-out goes straight to the socket. The exit above then sets the last error to 0,
        // so the caller's TakeSocketError finds nothing that would replace it.
        if (socket) socket->SetErrorCode(WSAETIMEDOUT);
        Stop();
      }
      continue;
    }
    Offered o = OfferMessage(socket, msg);
    if (o != kGoOn) {
      Stop();
      continue;
    }
    if (test && !test(socket)) Stop();
  }
}

// ---- the socket

CPLSocket::CPLSocket(int owner) : m_owner(owner) {
  ExecStartup();
  ResetState();
}

CPLSocket::~CPLSocket() {
  // Closing has to come before the cleanup, as WinSock calls fail once the library has been
  // released.
  Close();
  ExecCleanup();
}

// Runs for each new socket through ExecCreate, so a cancel or an error from the previous
// connection does not stop the next one. The receive mode falls back to 0 as well and must be set
// again afterwards; the callback stays.
void CPLSocket::ResetState() {
  m_perChunk = m_created = m_connected = m_readyToSend = m_lastSendGood = 0;
  m_dataArrived = m_endOfStream = m_closed = m_cancel = m_forceCancel = 0;
  m_errorCode = m_previousCode = 0;
  m_errorText.Empty();
  m_previousText.Empty();
}

BOOL CPLSocket::ExecStartup() {
  WSADATA data;
  int r = WSAStartup(0x0101, &data);
  if (r == 0) return TRUE;
  // WSAStartup returns its error instead of leaving it as the last error, so it is put there for
  // TakeSocketError to find.
  WSASetLastError(r);
  TakeSocketError();
  return FALSE;
}

BOOL CPLSocket::ExecCleanup() {
  WSASetLastError(0);
  if (WSACleanup() == 0) return TRUE;
  TakeSocketError();
  return FALSE;
}

// TRUE means the caller must stop; the matching error code has been set by then.
BOOL CPLSocket::CancelFlagsFail() {
  if (m_forceCancel) return SetErrorCode(kMailErrorForceCancel), TRUE;
  if (m_cancel) return SetErrorCode(kMailErrorCancel), TRUE;
  return FALSE;
}

// Called again after each piece sent or received, so the time-out limits silence and not the whole
// transfer. With 60000 ms, a transfer that moves something every 50 seconds can run on.
void CPLSocket::TouchDeadline() { m_deadline = RealMs() + g_waitTimeoutMs; }

// Without block it dispatches what is queued and returns at once. With block it first waits for a
// message or the deadline. TRUE says that messages were handled, not that the awaited event came,
// so callers check their flag and loop.
BOOL CPLSocket::PumpStep(bool block) {
  if (block) {
    uint64_t now = RealMs();
    MSG peek;
    bool timedOut = now >= m_deadline;
    // The peek is needed before the wait: MsgWaitForMultipleObjects does not wake for messages
    // that were already in the queue when it was last examined.
    if (!timedOut && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
      timedOut = MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(m_deadline - now), QS_ALLINPUT) ==
                 WAIT_TIMEOUT;
    if (timedOut) {
      SetErrorCode(WSAETIMEDOUT);
      return FALSE;
    }
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (OfferMessage(this, msg) != kGoOn) return FALSE;
  return TRUE;
}

// Looks at what the handlers left behind during PumpStep. Since any standing error fails the
// check, a socket with an old error sends and receives nothing until it is reset or the error is
// set aside, as QuitKeepingError does.
BOOL CPLSocket::CycleChecks() {
  if (CancelFlagsFail()) return FALSE;
  return m_errorCode == 0;
}

BOOL CPLSocket::ExecCreate() {
  ResetState();
  WSASetLastError(0);
  m_created = Create(0, SOCK_STREAM, FD_CLOSE, nullptr) ? 1 : 0;
  if (!m_created) TakeSocketError();
  return m_created;
}

// The socket is closed in either case; FALSE tells that a cancel was standing.
BOOL CPLSocket::ExecClose() {
  BOOL ok = !CancelFlagsFail();
  Close();
  return ok;
}

BOOL CPLSocket::ExecSetNonBlocking(int on) {
  if (CancelFlagsFail()) return FALSE;
  WSASetLastError(0);
  u_long value = static_cast<u_long>(on);
  if (ioctlsocket(m_hSocket, FIONBIO, &value) != SOCKET_ERROR) return TRUE;
  TakeSocketError();
  return FALSE;
}

// On a non-blocking socket FALSE with WSAEWOULDBLOCK is the normal result: the connect is under
// way. The other failures are left either as the last error or as a code already set on the
// socket, and ExecConnect sorts them out.
BOOL CPLSocket::ConnectTo(LPCSTR host, int port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<u_short>(port));
  // A dotted address skips the lookup. INADDR_NONE means the text is no such address and has to be
  // looked up as a name.
  u_long address = host ? inet_addr(host) : INADDR_NONE;
  if (address != INADDR_NONE) {
    in.sin_addr.s_addr = static_cast<uint32_t>(address);
  } else {
    CHostLookupWnd lookup;
    hostent* entry = lookup.Lookup(host ? host : "", ContinueLookup, this, m_deadline);
    if (!entry) {
      if (lookup.m_state == CHostLookupWnd::kNoWindow) {
        SetErrorCode(kMailErrorLookupWindow);
        // The window error has its code already; a leftover last error would replace it in the
        // caller's TakeSocketError.
        WSASetLastError(0);
      }
      return FALSE;
    }
    if (entry->h_length != 4 || !entry->h_addr_list || !entry->h_addr_list[0]) {
      WSASetLastError(WSANO_DATA);
      return FALSE;
    }
    // Copied while the lookup object still exists, since the entry lies in its buffer.
    std::memcpy(&in.sin_addr, entry->h_addr_list[0], 4);
  }
  WSASetLastError(0);
  return ConnectHelper(reinterpret_cast<const SOCKADDR*>(&in), sizeof in);
}

// The first pass clears the queue and starts the connect; the later passes block until OnConnect
// sets m_connected or reports an error.
BOOL CPLSocket::ExecConnect(const CString& host, int port) {
  if (CancelFlagsFail()) return FALSE;
  WSASetLastError(0);
  if (!AsyncSelect(FD_CONNECT | FD_CLOSE)) {
    TakeSocketError();
    return FALSE;
  }
  // Must come before ConnectTo, which hands m_deadline on to the host lookup. Lookup and connect
  // therefore share one time-out.
  TouchDeadline();
  for (bool first = true;; first = false) {
    if (!PumpStep(!first)) return FALSE;
    if (!CycleChecks()) return FALSE;
    if (first) {
      BOOL connected = ConnectTo(host, port);
      TakeSocketError();
      if (connected) return m_connected = 1, TRUE;
      if (m_errorCode != WSAEWOULDBLOCK) return FALSE;  // an error, or a stopped lookup
      // TakeSocketError has just recorded the would-block as an error. It is undone here, or
      // CycleChecks would end the next pass.
      RestoreLastError();
      continue;
    }
    if (m_connected) return TRUE;
  }
}

// Calls m_callbackProc without a check, so callers test it first. FALSE is the callback's wish to
// cancel; setting the error is left to the caller.
BOOL CPLSocket::ReportPair(LPCSTR totalKey, int total, LPCSTR countKey, int count) {
  CArgumentMap arguments, result;
  arguments.RemoveAll();
  result.RemoveAll();
  arguments.AddInt(totalKey, total);
  arguments.AddInt(countKey, count);
  return m_callbackProc(m_callbackUser, &arguments, &result) != 0;
}

// Returns the count sent, or -1. The count can be short of the whole: in receive mode 0 the loop
// stops as soon as the peer sends something.
int CPLSocket::ExecSend(const CString& data) {
  if (CancelFlagsFail()) return -1;
  const int total = data.GetLength();
  int sent = 0;
  m_readyToSend = m_dataArrived = 0;
  WSASetLastError(0);
  if (!AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE)) {
    TakeSocketError();
    return -1;
  }
  if (m_sendProgress == 1 && m_callbackProc &&
      !ReportPair("Send_iTotalByte", m_sendTotal, "Send_iByte", std::min(0, m_sendTotal))) {
    SetErrorCode(kMailErrorCancel);
    return -1;
  }
  // An empty request succeeds without any wait. That makes ExecSendReceive with an empty string a
  // plain read, which ExchangeReply uses to fetch the rest of a reply.
  if (total <= 0) {
    m_lastSendGood = 1;
    return 0;
  }
  TouchDeadline();
  int last = 0;
  for (bool block = false;;) {
    if (!PumpStep(block)) return -1;
    if (!CycleChecks()) return -1;
    // The peer spoke before the request was complete.
    if (m_perChunk == 0 && m_dataArrived) return sent;
    block = true;
    // The wait can be woken by any message, not just by the socket's own, so the flag decides
    // whether there is something to do.
    if (!m_readyToSend) continue;
    WSASetLastError(0);
    last = Send(static_cast<LPCSTR>(data) + sent, std::min(kSendPiece, total - sent));
    TakeSocketError();
    if (last == SOCKET_ERROR) {
      if (m_errorCode != WSAEWOULDBLOCK) break;
      RestoreLastError();
      continue;
    }
    sent += last;
    // WinSock posts no new FD_WRITE until a send has failed with would-block. Waiting after a
    // successful piece would mean waiting for a notification that is not coming.
    block = false;
    TouchDeadline();
    if (m_sendProgress == 1 && m_callbackProc &&
        !ReportPair("Send_iTotalByte", m_sendTotal, "Send_iByte", std::min(sent, m_sendTotal))) {
      SetErrorCode(kMailErrorCancel);
      return -1;
    }
    if (sent >= total) break;
  }
  m_lastSendGood = last != SOCKET_ERROR;
  return last == SOCKET_ERROR ? -1 : sent;
}

// Mode 0 reads until the peer closes, mode 1 returns after the first piece. When m_endOfStream is
// already set the loop is not entered and the result is -1.
int CPLSocket::ExecReceive(CString& into) {
  if (CancelFlagsFail()) return -1;
  int last = -1, got = 0;
  m_dataArrived = 0;
  WSASetLastError(0);
  if (!AsyncSelect(FD_READ | FD_CLOSE)) {
    TakeSocketError();
    return -1;
  }
  // Reports just the counts strictly between 0 and the total; the rest pass as agreement. With a
  // total of 1000, 400 is reported, while 1200 is cut to 1000 and is not.
  auto progress = [&] {
    int b = std::min(m_receivedBytes, m_receiveTotal);
    return !(b > 0 && b < m_receiveTotal) || ReportPair("Recv_iTotalByte", m_receiveTotal, "Recv_iByte", b);
  };
  if (m_receiveProgress == 1 && m_callbackProc && !progress()) {
    SetErrorCode(kMailErrorCancel);
    return -1;
  }
  std::string buffer;
  // What came before a stop stays in `into`, cut to its count.
  auto stop = [&] {
    into = CString(std::string_view(buffer.data(), static_cast<size_t>(got)));
    return -1;
  };
  TouchDeadline();
  for (bool block = false; !m_endOfStream && last != 0;) {
    if (!PumpStep(block)) return stop();
    if (!CycleChecks()) return stop();
    // Room for a full piece is added behind the bytes that count, so the buffer is longer than its
    // content and got alone tells where the data ends.
    buffer.resize(static_cast<size_t>(got) + kReceivePiece);
    WSASetLastError(0);
    last = Receive(&buffer[static_cast<size_t>(got)], kReceivePiece);
    TakeSocketError();
    if (last == SOCKET_ERROR) {
      if (m_errorCode != WSAEWOULDBLOCK) break;
      RestoreLastError();
      // The first Receive is tried without waiting, as data may already be there. After a
      // would-block the next pass has to wait.
      block = true;
      continue;
    }
    got += last;
    block = false;
    TouchDeadline();
    if (m_receiveProgress == 1 && m_callbackProc) {
      // Adds up over several calls, because a long reply arrives through many ExecReceive calls;
      // SetReceivedBytes starts the count anew.
      m_receivedBytes += last;
      if (!progress()) {
        SetErrorCode(kMailErrorCancel);
        return stop();
      }
    }
    if (m_perChunk == 1) break;
  }
  into = CString(std::string_view(buffer.data(), static_cast<size_t>(got)));
  // A receive of zero bytes is the peer's orderly close, and the flag makes later calls stop
  // before reading.
  if (last == 0) m_endOfStream = 1;
  return last == SOCKET_ERROR ? -1 : got;
}

// The progress settings hold for this one exchange and are cleared on success and failure alike. A
// short send still goes on to the reply, since the peer may have answered early.
BOOL CPLSocket::ExecSendReceive(const CString& request, CString& reply, int sendProgress, int sendTotal,
                                int receiveProgress, int receiveTotal) {
  reply.Empty();
  m_sendProgress = sendProgress;
  m_sendTotal = sendTotal;
  int sent = ExecSend(request);
  m_sendProgress = m_sendTotal = 0;
  if (sent == -1) return FALSE;
  m_receiveProgress = receiveProgress;
  m_receiveTotal = receiveTotal;
  int got = ExecReceive(reply);
  m_receiveProgress = m_receiveTotal = 0;
  return got != -1;
}

BOOL CPLSocket::SetReceiveMode(int perChunk) {
  m_perChunk = perChunk;
  return TRUE;
}

// Mode 0 makes the peer's close the end of the reply. A cancel that stands at the closing step
// turns the result to FALSE although reply is filled.
BOOL CPLSocket::ExecTransaction(const CString& host, int port, const CString& request, CString& reply) {
  if (!ExecCreate()) return FALSE;
  if (!ExecConnect(host, port) || !SetReceiveMode(0) || ExecSend(request) == -1 || ExecReceive(reply) == -1) {
    ExecClose();
    return FALSE;
  }
  return ExecClose();
}

// Text that begins with a digit is taken as an address and copied without a lookup. Other names go
// through gethostbyname, which does not return until it has an answer; each failure there is
// reported as WSAEINVAL.
BOOL CPLSocket::ResolveHostText(const CString& name, CString& address) {
  if (name.IsEmpty()) {
    address.Empty();
    return FALSE;
  }
  if (name[0] >= '0' && name[0] <= '9') {
    address = name;
    return TRUE;
  }
  hostent* h = gethostbyname(name);
  if (!h || h->h_length != 4 || !h->h_addr_list || !h->h_addr_list[0]) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  in_addr a;
  std::memcpy(&a, h->h_addr_list[0], 4);
  address = inet_ntoa(a);
  return TRUE;
}

// The result is in network byte order on both paths, as inet_addr and the host entry deliver it.
BOOL CPLSocket::ResolveHostAddress(const CString& name, DWORD& address) {
  if (name.IsEmpty()) {
    address = 0;
    return FALSE;
  }
  if (name[0] >= '0' && name[0] <= '9') {
    address = static_cast<DWORD>(inet_addr(name));
    return TRUE;
  }
  hostent* h = gethostbyname(name);
  if (!h || h->h_length != 4 || !h->h_addr_list || !h->h_addr_list[0]) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  uint32_t a;
  std::memcpy(&a, h->h_addr_list[0], 4);
  address = a;
  return TRUE;
}

BOOL CPLSocket::ExecResolveText(const CString& name, CString& address) {
  BOOL created = ExecCreate();
  BOOL resolved = ResolveHostText(name, address);
  BOOL closed = ExecClose();
  return created && resolved && closed;
}

BOOL CPLSocket::EntryCallBack(INT_PTR user, ProgressCallBack procedure) {
  m_callbackUser = user;
  m_callbackProc = procedure;
  return TRUE;
}

// Tells the callback first and ignores its answer; the cancel takes place whatever it returns.
BOOL CPLSocket::ExecCancel() {
  if (m_callbackProc) {
    CArgumentMap arguments, result;
    arguments.RemoveAll();
    result.RemoveAll();
    arguments.AddString("strStatus", "Cancel");
    m_callbackProc(m_callbackUser, &arguments, &result);
  }
  return SetCancel();
}

// ---- errors

int CPLSocket::SetErrorCode(int code, const CString* text) {
  // One earlier code and text are kept, just enough for RestoreLastError to undo a would-block.
  m_previousCode = m_errorCode;
  m_previousText = m_errorText;
  m_errorCode = code;
  if (text) {
    m_errorText = *text;
  } else {
    // Starts from the present text because GetErrorMessage leaves it alone for kMailErrorServer.
    CString t = m_errorText;
    GetErrorMessage(code, t);
    m_errorText = t;
  }
  return m_errorCode;
}

// A line break inside an argument would end the command line there, and the server would read the
// remainder as another command.
bool CPLSocket::Unsafe(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') return true;
  return false;
}

BOOL CPLSocket::ExchangeReply(const CString& command, CString& reply, int sendProgress, int sendTotal,
                              bool (*complete)(std::string_view)) {
  reply.Empty();
  // Until its whole reply is read, the command is outstanding: a wait that ends before it (a
  // cancel, a stop in the middle of DATA, a time-out) leaves nothing for a QUIT to be answered
  // on. While an error or a cancel stands nothing goes out, and the conversation stays as it was.
  if (m_errorCode == 0 && !m_cancel && !m_forceCancel) m_outOfStep = true;
  CString piece;
  if (!ExecSendReceive(command, piece, sendProgress, sendTotal, 0, 0)) return FALSE;
  std::string all = piece.str();
  while (!complete(all)) {
    // An empty piece at end of stream means the reply can no longer be completed, and without this
    // test the loop would have no more to read. It is reported as a reset connection.
    if (piece.IsEmpty() && IsEndOfStream()) return SetErrorCode(WSAECONNRESET), FALSE;
    if (!ExecSendReceive(CString(), piece, 0, 0, 0, 0)) return FALSE;
    all += piece.str();
  }
  // Cleared before anyone judges the reply: a refusal that was read to its end still leaves both
  // sides in step.
  m_outOfStep = false;
  reply = CString(std::string_view(all));
  return TRUE;
}

BOOL CPLSocket::QuitKeepingError(const std::function<BOOL()>& quit) {
  if (!IsConnected() || m_outOfStep || IsEndOfStream()) return FALSE;
  const int code = m_errorCode;
  // A socket that failed has nothing more to say: no QUIT on it.
  if (code >= 10000) return FALSE;
  const CString text = m_errorText;
  const int previous = m_previousCode;
  const CString previousText = m_previousText;
  const int cancel = m_cancel, force = m_forceCancel;
  // With the old error or cancel in place, CancelFlagsFail or CycleChecks would stop the QUIT
  // before its first byte.
  m_errorCode = 0;
  m_cancel = m_forceCancel = 0;
  BOOL ok = quit();
  m_cancel = cancel;
  m_forceCancel = force;
  // An earlier error wins over whatever the QUIT brought. Without one, an error from the QUIT
  // itself stays to be seen.
  if (code != 0) {
    m_errorCode = code;
    m_errorText = text;
    m_previousCode = previous;
    m_previousText = previousText;
  }
  return ok;
}

// A last error of 0 leaves the standing code untouched. Callers therefore clear the last error
// before a WinSock call, so that they do not pick up an older one.
int CPLSocket::TakeSocketError() {
  int code = WSAGetLastError();
  if (code != 0) SetErrorCode(code);
  return m_errorCode;
}

// Undoes one SetErrorCode, so it belongs right after the TakeSocketError that recorded the
// would-block.
int CPLSocket::RestoreLastError() {
  m_errorCode = m_previousCode;
  m_errorText = m_previousText;
  return m_errorCode;
}

// The result does not tell whether a text was found: TRUE stands for the two codes that are no
// error, FALSE for all others.
BOOL CPLSocket::GetErrorMessage(int code, CString& text) {
  if (code == 0 || code == WSAEWOULDBLOCK) {
    text.Empty();
    return TRUE;
  }
  if (code == kMailErrorServer) return FALSE;  // the server's own reply, given by the caller
  if (code >= kMailErrorCancel && code <= kMailErrorLookupWindow) {
    // The strings lie in the order of the codes: kMailErrorCancel is 19000, the next code 19001,
    // and so on.
    LoadLibraryString(static_cast<UINT>(19000 + code - kMailErrorCancel), text);
    return FALSE;
  }
  for (const CodeText& c : kWinSockTexts)
    if (c.code == code) {
      LoadLibraryString(c.id, text);
      return FALSE;
    }
  CString format;
  if (code >= 10000 && code <= 11000) {
    LoadLibraryString(20000, format);
    if (format.IsEmpty()) format = "通信エラーが発生しました。 %d";
  } else {
    LoadLibraryString(10000, format);
    if (format.IsEmpty()) format = "エラーが発生しました。%d";
  }
  text.Format(static_cast<LPCSTR>(format), code);
  return FALSE;
}

// ---- notifications and timers

// A notification's error goes through SetErrorCode; without one it sets its flag.
void CPLSocket::Notified(int errorCode, int& flag) {
  // The handlers run inside PumpStep, so the waiting loop meets this error in the CycleChecks that
  // follows.
  if (errorCode) SetErrorCode(errorCode);
  else flag = 1;
}

void CPLSocket::OnReceive(int errorCode) {
  Notified(errorCode, m_dataArrived);
  CAsyncSocket::OnReceive(errorCode);
}

void CPLSocket::OnSend(int errorCode) {
  Notified(errorCode, m_readyToSend);
  CAsyncSocket::OnSend(errorCode);
}

void CPLSocket::OnConnect(int errorCode) {
  Notified(errorCode, m_connected);
  CAsyncSocket::OnConnect(errorCode);
}

// ExecReceive does not stop on m_closed. Data may still be unread when the close is announced, and
// reading goes on to the zero-byte result.
void CPLSocket::OnClose(int errorCode) {
  Notified(errorCode, m_closed);
  CAsyncSocket::OnClose(errorCode);
}

namespace {
// Each figure is the whole span in its own unit, not a remainder: 7325 seconds show as 7325, 122
// and 2.
CString ElapsedText(long seconds) {
  CString text;
  text.Format("総計:%d 秒 ( %d 分 ) ( %d 時間 )", static_cast<int>(seconds), static_cast<int>(seconds / 60),
              static_cast<int>(seconds / 3600));
  return text;
}
}  // namespace

CString CPLSocket::GetElapsedText() const { return ElapsedText(static_cast<long>(m_stopTime - m_startTime)); }
CString CPLSocket::GetRunningText() const { return ElapsedText(static_cast<long>(std::time(nullptr) - m_startTime)); }

// On success the caller owns both objects and gives them back through ReleaseAccountLock. On
// failure both pointers are null or untouched, and the error code says whether making the mutex or
// locking it failed.
BOOL CPLSocket::TakeAccountLock(const CString& name, CMutex** mutex, CSingleLock** lock) {
  try {
    *mutex = new CMutex(FALSE, name);
  } catch (CException* e) {
    char text[1024] = {};
    e->GetErrorMessage(text, sizeof text);
    // A class library exception caught by pointer has to be freed by its own Delete, after its
    // message was read.
    e->Delete();
    *mutex = nullptr;
    CString why(text);
    SetErrorCode(kMailErrorExclusive, &why);
    return FALSE;
  }
  *lock = new CSingleLock(*mutex);
  if ((*lock)->Lock(INFINITE)) return TRUE;
  ReleaseAccountLock(mutex, lock);
  SetErrorCode(kMailErrorLock);
  return FALSE;
}

// Unlocks, then deletes the lock before the mutex it refers to. Null pointers are accepted, and
// clearing both makes a second call do nothing.
void CPLSocket::ReleaseAccountLock(CMutex** mutex, CSingleLock** lock) {
  if (*lock && (*lock)->IsLocked()) (*lock)->Unlock();
  delete *lock;
  delete *mutex;
  *lock = nullptr;
  *mutex = nullptr;
}
