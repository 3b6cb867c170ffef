// The classes behind the handles: the mail library's classes under run-time classes of their
// own, and the sessions' callback records.
#pragma once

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

class CIMDialUpTerminal : public CDialUpTerminal {
  DECLARE_DYNCREATE(CIMDialUpTerminal)
 public:
  CIMDialUpTerminal() : CDialUpTerminal(nullptr) {}
};

// Both sessions give mailface's own texts for its codes and the library's for the rest.
class CIMPop3 : public CPop3 {
  DECLARE_DYNCREATE(CIMPop3)
 public:
  CIMPop3() : CPop3(nullptr) {}
  BOOL GetErrorMessage(int code, CString& text) override;
};

class CIMSmtp : public CSmtp {
  DECLARE_DYNCREATE(CIMSmtp)
 public:
  CIMSmtp() : CSmtp(nullptr) {}
  BOOL GetErrorMessage(int code, CString& text) override;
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
