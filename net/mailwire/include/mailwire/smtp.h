// CSmtp: the SMTP client, one command at a time over CPLSocket; an open session (one
// connection per message) and a one-call send of a raw text.
//
// HELO names the machine's host name unless the setting "HeloFromSender" (DWORD, under
// HKEY_CURRENT_USER\Software\Pellucrane\mailwire) is 1, which sends the local part of the
// sender address instead. A text goes into DATA dot-stuffed once: a text the message writer
// built has its line-start dots doubled already, but for a lone "." line; any other text has
// every line-start dot doubled here. CR, LF and NUL in an address are refused.
#pragma once

#include "mailwire/mailtext.h"
#include "mailwire/plsocket.h"
#include "mfc/sync.h"

class CSmtpSession {
 public:
  int totalCount = 0;
  int sentCount = 0;
  CString server;
  int port = 0;
};

class CSmtp : public CPLSocket {
  DECLARE_DYNCREATE(CSmtp)
 public:
  explicit CSmtp(CWnd* owner = nullptr);
  ~CSmtp() override;

  BOOL LockAccount(const CString& server);
  BOOL UnlockAccount();
  static CString BuildLockName(const CString& server);

  BOOL Connect(const CString& server, int port);
  BOOL SendHelo(const CString& address);
  BOOL SendMailFrom(const CString& address);
  BOOL SendRcptTo(const CString& address);
  BOOL SendData(const CString& text, int length, int sendProgress);
  BOOL SendNoop();
  BOOL SendRset();
  BOOL SendQuit();
  BOOL SendHelp(CString& text);
  BOOL CheckReply(const CString& reply);
  BOOL GetErrorMessage(int code, CString& text) override;
  static bool Accepted(int code);

  CSmtpSession* ExecOpenServer(const CString& server, int port, int totalCount);
  BOOL ExecSendMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount);
  BOOL ExecCloseServer(CSmtpSession* session);
  BOOL ExecSendMailSV(const CString& server, int port, const CString& senders, const CString& recipients,
                      const CString& text);

  // The text DATA carries for a message: Bcc handled, stuffed, with its end line.
  static CString DataText(const CMailText& mail, int toCount, int ccCount, int bccCount);
  static CString StuffAndEnd(const CString& text, bool built);
  // The name HELO gives for a sender.
  static CString HeloName(const CString& sender);

 protected:
  BOOL Exchange(const CString& command, CString& reply, int sendProgress = 0, int sendTotal = 0);
  BOOL SendPlainMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount);
  BOOL SendSecureMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount);
  BOOL Report(int total, int count);
  BOOL QuitKeepingError();

  CWnd* m_pOwnerWnd = nullptr;
  CMutex* m_pAccountMutex = nullptr;
  CSingleLock* m_pAccountLock = nullptr;
};
