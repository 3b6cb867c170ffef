// CPLSocket: the socket under the POP3 and SMTP clients. Each call (create, connect, send,
// receive, close) waits on the caller's thread, pumping its window messages, until its own
// condition, a cancel flag, the progress callback's stop answer, a quit message, a socket
// error or the library's wait time-out ends it.
//
// Waits block while nothing is queued: the socket's events arrive as messages. A wait in
// which nothing happens on the socket for the time-out (InetSetWaitTimeout; 60 s unless the
// environment's PELLUCRANE_MAIL_WAIT gives seconds) ends with WSAETIMEDOUT (10060).
//
// Nothing here speaks TLS: the clients above send their passwords in clear.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <string_view>

#include "mailwire/argmap.h"
#include "mfc/afxsock.h"
#include "mfc/afxwin.h"

// The library's own error codes.
enum {
  kMailErrorCancel = 9000,
  kMailErrorForceCancel = 9001,
  kMailErrorAuth = 9002,
  kMailErrorNoUidl = 9003,
  kMailErrorServer = 9004,
  kMailErrorNoFrom = 9005,
  kMailErrorNoTo = 9006,
  kMailErrorMemory = 9007,
  kMailErrorExclusive = 9008,
  kMailErrorLock = 9009,
  kMailErrorUidlRead = 9010,
  kMailErrorUidlWrite = 9011,
  kMailErrorNoRecipient = 9012,
  kMailErrorLookupWindow = 9013,
};

// The message of the hidden lookup window's reply.
#define WM_PL_HOSTLOOKUP (WM_USER + 1000)

class CMutex;
class CSingleLock;

class CPLSocket : public CAsyncSocket {
  DECLARE_DYNCREATE(CPLSocket)
 public:
  explicit CPLSocket(int owner = 0);
  ~CPLSocket() override;

  void ResetState();
  BOOL ExecStartup();
  BOOL ExecCleanup();
  BOOL ExecCreate();
  BOOL ExecClose();
  BOOL ExecConnect(const CString& host, int port);
  BOOL ConnectTo(LPCSTR host, int port);
  BOOL ExecSetNonBlocking(int on);
  int ExecSend(const CString& data);
  int ExecReceive(CString& into);
  BOOL ExecSendReceive(const CString& request, CString& reply, int sendProgress, int sendTotal, int receiveProgress,
                       int receiveTotal);
  BOOL SetReceiveMode(int perChunk);
  BOOL ExecTransaction(const CString& host, int port, const CString& request, CString& reply);
  BOOL ResolveHostText(const CString& name, CString& address);
  static BOOL ResolveHostAddress(const CString& name, DWORD& address);
  BOOL ExecResolveText(const CString& name, CString& address);

  BOOL EntryCallBack(INT_PTR user, ProgressCallBack procedure);
  INT_PTR GetCallBackParam() const { return m_callbackUser; }
  ProgressCallBack GetCallBackProc() const { return m_callbackProc; }
  int SetReceivedBytes(int n) { return m_receivedBytes = n; }

  BOOL ExecCancel();
  BOOL SetCancel() { return m_cancel = 1, TRUE; }
  BOOL ExecClearCancel() { return m_cancel = 0, TRUE; }
  BOOL ExecForceCancel() { return SetForceCancel(); }
  BOOL SetForceCancel() { return m_forceCancel = 1, TRUE; }
  BOOL ExecClearForceCancel() { return m_forceCancel = 0, TRUE; }
  int IsCanceled() const { return m_cancel; }
  int IsForceCanceled() const { return m_forceCancel; }

  int GetLastError() const { return m_errorCode; }
  CString GetLastErrorText() const { return m_errorText; }
  // Without a text, the text is GetErrorMessage's for the code.
  int SetErrorCode(int code, const CString* text = nullptr);
  int TakeSocketError();
  int RestoreLastError();
  // 1 for the codes that mean no error (0, 10035), else 0; `text` gets the code's text (9004
  // leaves it as it is).
  virtual BOOL GetErrorMessage(int code, CString& text);

  time_t StartTimer() { return m_startTime = std::time(nullptr); }
  time_t StopTimer() { return m_stopTime = std::time(nullptr); }
  int GetElapsedTime() const { return static_cast<int>(m_stopTime - m_startTime); }
  CString GetElapsedText() const;
  CString GetRunningText() const;

  void OnReceive(int errorCode) override;
  void OnSend(int errorCode) override;
  void OnConnect(int errorCode) override;
  void OnClose(int errorCode) override;

  // The state words, for the derived clients and the tests.
  int IsConnected() const { return m_connected; }
  int IsEndOfStream() const { return m_endOfStream; }
  int IsClosed() const { return m_closed; }
  int LastSendGood() const { return m_lastSendGood; }
  int GetOwner() const { return m_owner; }

 protected:
  // Takes the account mutex of this name for a session, *mutex and *lock holding it; FALSE with
  // the exclusion or lock error recorded.
  BOOL TakeAccountLock(const CString& name, CMutex** mutex, CSingleLock** lock);
  static void ReleaseAccountLock(CMutex** mutex, CSingleLock** lock);
  // Pumps the thread's queue once; with `block`, first waits for a message while none is
  // there. FALSE ends the wait (quit message, stop answer, time-out).
  BOOL PumpStep(bool block);
  // The cancel flags and a pending error; FALSE ends the wait.
  BOOL CycleChecks();
  // Calls the procedure with a bag that `fill` fills; its answer.
  template <class Fill>
  int Report(Fill fill);
  BOOL ReportPair(LPCSTR totalKey, int total, LPCSTR countKey, int count);
  BOOL CancelFlagsFail();
  // Sends a command (none for a greeting) and receives until `complete` takes the reply; FALSE
  // with the error recorded when the wait ends first.
  BOOL ExchangeReply(const CString& command, CString& reply, int sendProgress, int sendTotal,
                     bool (*complete)(std::string_view));
  // Sends QUIT through `quit` when the conversation is in step and the socket still speaks,
  // the recorded error (and the one before it) kept; TRUE when the server accepted it.
  BOOL QuitKeepingError(const std::function<BOOL()>& quit);
  // A user name, password or address holding CR, LF or NUL, which would end the command early.
  static bool Unsafe(const CString& text);
  void TouchDeadline();
  void Notified(int errorCode, int& flag);

  INT_PTR m_callbackUser = 0;
  ProgressCallBack m_callbackProc = nullptr;
  int m_sendProgress = 0;
  int m_sendTotal = 0;
  int m_receiveProgress = 0;
  int m_receiveTotal = 0;
  int m_receivedBytes = 0;
  int m_perChunk = 0;
  int m_created = 0;
  int m_connected = 0;
  int m_readyToSend = 0;
  int m_lastSendGood = 0;
  int m_dataArrived = 0;
  int m_endOfStream = 0;
  int m_closed = 0;
  std::atomic<int> m_cancel{0};  // set from another thread by a caller that cancels
  int m_forceCancel = 0;
  int m_owner = 0;
  int m_errorCode = 0;
  CString m_errorText;
  int m_previousCode = 0;
  CString m_previousText;
  time_t m_startTime = 0;
  time_t m_stopTime = 0;
  uint64_t m_deadline = 0;  // real milliseconds; the wait times out past it
  bool m_outOfStep = false;  // an answer was left half read
};

// The callback mode of every wait: the waits hand each pumped message to the procedure.
BOOL InetCallbackModeOn();
BOOL InetCallbackModeOff();
int InetCallbackMode();
// The time a wait may pass without anything happening on its socket (milliseconds).
void InetSetWaitTimeout(DWORD ms);
DWORD InetGetWaitTimeout();
