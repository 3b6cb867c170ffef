// The asynchronous socket: WSAAsyncSelect events through one hidden window per thread.
#include "mfc/afxsock.h"

#include <cstring>
#include <map>

#include "user/user.h"

IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

namespace {

constexpr char kWindowClass[] = "PelAsyncSocketWindow";

// The sockets of this thread and the window their events come to (it goes with the thread).
struct ThreadSockets {
  // The pointers are not owned. Attach adds an entry and Detach erases it, so an object must stay
  // at its address while it is attached. The map belongs to one thread, so FromHandle cannot find
  // a socket that was attached on another.
  std::map<SOCKET, CAsyncSocket*> sockets;
  HWND window = nullptr;
};
thread_local ThreadSockets t_sockets;

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SOCKET_NOTIFY) {
    CAsyncSocket::DoCallBack(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND SocketWindow() {
  // The handle is tested again because the window may have been destroyed since it was stored; a
  // new one is then made.
  if (t_sockets.window && IsWindow(t_sockets.window)) return t_sockets.window;
  WNDCLASSA wc{};
  // Registration is skipped when the class is already known, so a second thread can create its own
  // window from the class the first one registered.
  if (!GetClassInfoA(nullptr, kWindowClass, &wc)) {
    wc.lpfnWndProc = SocketWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
  }
  t_sockets.window = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return t_sockets.window;
}

// Resolves text to an IPv4 address in network order; false (with the WinSock error) when not.
bool AddressOf(LPCSTR host, uint32_t* address) {
  // No host means any local address. Bind relies on this; Connect rejects an empty host before it
  // gets here.
  if (!host || !*host) {
    *address = htonl(INADDR_ANY);
    return true;
  }
  u_long a = inet_addr(host);
  if (a != INADDR_NONE) {
    *address = static_cast<uint32_t>(a);
    return true;
  }
  hostent* h = gethostbyname(host);
  // The length test keeps the four-byte copy below within what the resolver returned.
  if (!h || !h->h_addr_list || !h->h_addr_list[0] || h->h_length != 4) {
    if (WSAGetLastError() == 0) WSASetLastError(WSAHOST_NOT_FOUND);
    return false;
  }
  std::memcpy(address, h->h_addr_list[0], 4);
  return true;
}

void Split(const sockaddr_in& in, CString& address, UINT& port) {
  // inet_ntoa returns a buffer that later WinSock calls may reuse, so the text is copied into the
  // CString at once.
  address = inet_ntoa(in.sin_addr);
  port = ntohs(in.sin_port);
}

}  // namespace

BOOL AfxSocketInit(WSADATA* data) {
  WSADATA local;
  return WSAStartup(0x0101, data ? data : &local) == 0;
}

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
  if (m_hSocket != INVALID_SOCKET) Close();
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET s) {
  // Uses find and not the index operator, which would add a null entry for each unknown handle.
  auto it = t_sockets.sockets.find(s);
  return it == t_sockets.sockets.end() ? nullptr : it->second;
}

void CAsyncSocket::DoCallBack(WPARAM wParam, LPARAM lParam) {
  // The handle comes in wParam, the event in the low word of lParam and the error in its high
  // word. A refused connection gives FD_CONNECT with WSAECONNREFUSED, which ends in
  // OnConnect(10061). Nothing uses the object after its handler returns.
  CAsyncSocket* socket = FromHandle(static_cast<SOCKET>(wParam));
  if (!socket) return;  // closed after the event was posted
  int error = WSAGETSELECTERROR(lParam);
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: socket->OnReceive(error); break;
    case FD_WRITE: socket->OnSend(error); break;
    case FD_OOB: socket->OnOutOfBandData(error); break;
    case FD_ACCEPT: socket->OnAccept(error); break;
    case FD_CONNECT: socket->OnConnect(error); break;
    case FD_CLOSE: socket->OnClose(error); break;
    default: break;
  }
}

BOOL CAsyncSocket::Socket(int type, long events, int protocol, int family) {
  // A second socket on the same object would overwrite the first handle and leak it.
  if (m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  SOCKET s = socket(family, type, protocol);
  if (s == INVALID_SOCKET) return FALSE;
  if (!Attach(s, events)) {
    int error = WSAGetLastError();
    closesocket(s);
    WSASetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, LPCSTR address) {
  if (!Socket(type, events)) return FALSE;
  if (Bind(port, address)) return TRUE;
  // Close can change the WinSock error, so the reason Bind failed is kept across it.
  int error = WSAGetLastError();
  Close();
  WSASetLastError(error);
  return FALSE;
}

BOOL CAsyncSocket::Bind(UINT port, LPCSTR address) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<u_short>(port));
  uint32_t a = 0;
  if (!AddressOf(address, &a)) return FALSE;
  in.sin_addr.s_addr = a;
  return bind(m_hSocket, reinterpret_cast<const sockaddr*>(&in), sizeof in) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Attach(SOCKET s, long events) {
  if (s == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  m_hSocket = s;
  // Ties the handle to this object for DoCallBack. The calling thread's map and window are used,
  // so the events arrive where that thread dispatches messages.
  t_sockets.sockets[s] = this;
  return AsyncSelect(events);
}

SOCKET CAsyncSocket::Detach() {
  SOCKET s = m_hSocket;
  if (s != INVALID_SOCKET) {
    // An empty event mask stops new notifications. Messages already posted still arrive, and
    // DoCallBack drops them because the map entry is gone. The handle stays open and passes to the
    // caller.
    WSAAsyncSelect(s, nullptr, 0, 0);
    t_sockets.sockets.erase(s);
  }
  m_hSocket = INVALID_SOCKET;
  return s;
}

BOOL CAsyncSocket::AsyncSelect(long events) {
  HWND window = SocketWindow();
  if (!window) {
    WSASetLastError(WSAENOBUFS);
    return FALSE;
  }
  // Each call replaces the earlier event mask: asking for FD_READ alone ends FD_WRITE events.
  // WSAAsyncSelect also makes the socket nonblocking.
  return WSAAsyncSelect(m_hSocket, window, WM_SOCKET_NOTIFY, events) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Connect(LPCSTR host, UINT port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<u_short>(port));
  uint32_t a = 0;
  // Checked here because AddressOf would turn an empty host into INADDR_ANY.
  if (!host || !*host) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  if (!AddressOf(host, &a)) return FALSE;
  in.sin_addr.s_addr = a;
  return ConnectHelper(reinterpret_cast<const SOCKADDR*>(&in), sizeof in);
}

BOOL CAsyncSocket::ConnectHelper(const SOCKADDR* address, int length) {
  // On a nonblocking socket this normally returns FALSE with WSAEWOULDBLOCK; the outcome then
  // comes through OnConnect.
  return connect(m_hSocket, address, length) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int backlog) { return listen(m_hSocket, backlog) != SOCKET_ERROR; }

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR* address, int* length) {
  // The target must be empty, or its present handle would be lost.
  if (connected.m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  SOCKET s = accept(m_hSocket, address, length);
  if (s == INVALID_SOCKET) return FALSE;
  // The accepted socket takes the events of the listening one, as the system does.
  if (!connected.Attach(s)) {
    closesocket(s);
    return FALSE;
  }
  return TRUE;
}

void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  // Detach comes first, so the map entry is gone before the system can give the same handle value
  // to a new socket.
  SOCKET s = Detach();
  closesocket(s);
}

int CAsyncSocket::Receive(void* buffer, int length, int flags) {
  // Zero means the peer closed its side; SOCKET_ERROR with WSAEWOULDBLOCK only means that no data
  // is waiting yet.
  return recv(m_hSocket, static_cast<char*>(buffer), length, flags);
}

int CAsyncSocket::Send(const void* buffer, int length, int flags) {
  // May take fewer bytes than asked; the caller must send the rest.
  return send(m_hSocket, static_cast<const char*>(buffer), length, flags);
}

int CAsyncSocket::ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags) {
  // Stream sockets only: the peer is the connected one.
  if (address && addressLength) getpeername(m_hSocket, address, addressLength);
  return recv(m_hSocket, static_cast<char*>(buffer), length, flags);
}

int CAsyncSocket::SendToHelper(const void* buffer, int length, const SOCKADDR*, int, int flags) {
  return send(m_hSocket, static_cast<const char*>(buffer), length, flags);
}

BOOL CAsyncSocket::IOCtl(long command, DWORD* argument) {
  // The argument is both input and output, passed through a u_long and written back only on
  // success.
  u_long value = argument ? *argument : 0;
  if (ioctlsocket(m_hSocket, command, &value) == SOCKET_ERROR) return FALSE;
  if (argument) *argument = static_cast<DWORD>(value);
  return TRUE;
}

BOOL CAsyncSocket::GetPeerName(CString& address, UINT& port) {
  sockaddr_in in{};
  int length = sizeof in;
  if (getpeername(m_hSocket, reinterpret_cast<sockaddr*>(&in), &length) == SOCKET_ERROR) return FALSE;
  Split(in, address, port);
  return TRUE;
}

BOOL CAsyncSocket::GetSockName(CString& address, UINT& port) {
  sockaddr_in in{};
  int length = sizeof in;
  if (getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&in), &length) == SOCKET_ERROR) return FALSE;
  Split(in, address, port);
  return TRUE;
}

BOOL CAsyncSocket::ShutDown(int how) { return shutdown(m_hSocket, how) != SOCKET_ERROR; }
