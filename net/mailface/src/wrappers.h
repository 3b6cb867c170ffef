// The classes behind the handles: the mail library's classes under run-time classes of their
// own, and the sessions' callback records.
#pragma once

#include <atomic>
#include <set>

#include "mailface/mailface.h"
#include "mailwire/dialup.h"
#include "mailwire/mailbox.h"
#include "mailwire/mailtext.h"
#include "mailwire/pop3.h"
#include "mailwire/smtp.h"
#include "mailwire/uniqueid.h"

class CIMMailText : public CMailText {
  DECLARE_DYNCREATE(CIMMailText)
 public:
  CIMMailText() : CMailText(0, CString(), CString(), CString()) {}
};

// The dial-up binding and the three entries of the dial-up library it does not use itself.
class CIMDialUpTerminal : public CDialUpTerminal {
  DECLARE_DYNCREATE(CIMDialUpTerminal)
 public:
  CIMDialUpTerminal() : CIMDialUpTerminal(nullptr) {}
  // With another library file (tests).
  explicit CIMDialUpTerminal(LPCSTR libraryName);
  typedef int(Login3Fn)(char*, char*, char*, int, HWND);
  typedef int(ConfigFn)(HWND);
  typedef int(Config2Fn)(HWND, char*);
  Login3Fn* m_pLoginMng3 = nullptr;
  ConfigFn* m_pConfig = nullptr;
  Config2Fn* m_pConfig2 = nullptr;
};

// The thread that runs a session's network operation, so that a cancel from another thread
// can wake its wait, and the library's callback mode for the length of the call. Held by
// every export that talks to a server.
class SessionRun {
 public:
  explicit SessionRun(std::atomic<DWORD>& slot);
  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

 private:
  std::atomic<DWORD>& slot_;
};

// Both sessions give mailface's own texts for its codes and the library's for the rest.
class CIMPop3 : public CPop3 {
  DECLARE_DYNCREATE(CIMPop3)
 public:
  CIMPop3() : CPop3(nullptr) {}
  ~CIMPop3() override;
  BOOL GetErrorMessage(int code, CString& text) override;
  // Every message on the server: its id, listed size and header (the text up to its first
  // empty line), fetched with TOP, or with RETR for a small message unless `fetchMode` is 1.
  BOOL ServerMailInfo(int apop, int fetchMode, const CString& server, int port, const CString& user,
                      const CString& password, CStringArray& ids, CDWordArray& sizes, CStringArray& headers);
  std::atomic<DWORD> m_runningThread{0};
  // The open sessions this object made; a session value from a caller is used only when it is
  // one of them.
  std::set<CPop3Session*> m_sessions;
};

class CIMSmtp : public CSmtp {
  DECLARE_DYNCREATE(CIMSmtp)
 public:
  CIMSmtp() : CSmtp(nullptr) {}
  ~CIMSmtp() override;
  BOOL GetErrorMessage(int code, CString& text) override;
  std::atomic<DWORD> m_runningThread{0};
  std::set<CSmtpSession*> m_sessions;
};

class CIMMailBox : public CMailBox {
  DECLARE_DYNCREATE(CIMMailBox)
 public:
  CIMMailBox() : CMailBox(0) {}
};

class CIMMailUniqueID : public CMailUniqueID {
  DECLARE_DYNCREATE(CIMMailUniqueID)
 public:
  CIMMailUniqueID() : CMailUniqueID(nullptr) {}
};

// The caller's progress procedure of one session.
class CIMSessionInfo : public CObject {
 public:
  ~CIMSessionInfo() override {
    m_user = nullptr;
    m_callback = nullptr;
  }
  void* m_user = nullptr;
  MailfaceCallBack m_callback = nullptr;
};
class CIMPop3Info : public CIMSessionInfo {
  DECLARE_DYNCREATE(CIMPop3Info)
};
class CIMSmtpInfo : public CIMSessionInfo {
  DECLARE_DYNCREATE(CIMSmtpInfo)
};
