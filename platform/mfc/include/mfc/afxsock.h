// The asynchronous socket of the class library, over the WinSock layer.
//
// A socket's events (WSAAsyncSelect) are posted to one hidden window per thread, made by the
// first socket created on that thread; dispatching that window's messages calls the handler
// of the socket they name (OnReceive, OnSend, OnConnect, OnClose, ...), with the event's
// error code. A socket belongs to the thread that created it.
#pragma once

#include "mfc/afx.h"
#include "winsock/winsock.h"

// The message the sockets' events come as to the thread's socket window.
#define WM_SOCKET_NOTIFY 0x0373

class PEL_EXPORT CAsyncSocket : public CObject {
  DECLARE_DYNAMIC(CAsyncSocket)
 public:
  CAsyncSocket();
  ~CAsyncSocket() override;

  // Makes the socket, asks for `events` and binds it (port 0: any; null address: any).
  BOOL Create(UINT port = 0, int type = SOCK_STREAM,
              long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
              LPCSTR address = nullptr);
  BOOL Socket(int type = SOCK_STREAM, long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
              int protocol = 0, int family = PF_INET);
  BOOL Bind(UINT port, LPCSTR address = nullptr);
  // The events whose handlers run from now on (0: none); the socket stays non-blocking.
  BOOL AsyncSelect(long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  BOOL Attach(SOCKET s, long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  SOCKET Detach();
  // A name is looked up at once (gethostbyname); a dotted address is taken as it is.
  BOOL Connect(LPCSTR host, UINT port);
  BOOL Connect(const SOCKADDR* address, int length) { return ConnectHelper(address, length); }
  BOOL Listen(int backlog = 5);
  BOOL IOCtl(long command, DWORD* argument);
  BOOL GetPeerName(CString& address, UINT& port);
  BOOL GetSockName(CString& address, UINT& port);
  BOOL ShutDown(int how = SD_SEND);
  static int GetLastError() { return WSAGetLastError(); }
  // The object a socket of this thread belongs to (null when none).
  static CAsyncSocket* FromHandle(SOCKET s);

  virtual BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* length = nullptr);
  virtual void Close();
  virtual int Receive(void* buffer, int length, int flags = 0);
  virtual int Send(const void* buffer, int length, int flags = 0);

  virtual void OnReceive(int errorCode) { (void)errorCode; }
  virtual void OnSend(int errorCode) { (void)errorCode; }
  virtual void OnOutOfBandData(int errorCode) { (void)errorCode; }
  virtual void OnAccept(int errorCode) { (void)errorCode; }
  virtual void OnConnect(int errorCode) { (void)errorCode; }
  virtual void OnClose(int errorCode) { (void)errorCode; }

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  virtual BOOL ConnectHelper(const SOCKADDR* address, int length);
  virtual int ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags);
  virtual int SendToHelper(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags);

 public:
  // Runs the handler of one posted event (the thread's socket window calls it).
  static void DoCallBack(WPARAM wParam, LPARAM lParam);
};

// Starts WinSock 1.1 for the program (the class library's form); FALSE when it cannot.
PEL_EXPORT BOOL AfxSocketInit(WSADATA* data = nullptr);
