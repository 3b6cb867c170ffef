// CPop3: the POP3 client, one command at a time over CPLSocket, and the whole sessions built
// from the commands (one-call sessions, and the open session of ExecOpenServer).
//
// USER, PASS and APOP refuse caller text holding CR, LF or NUL. QUIT is sent also after a
// failure, as long as the conversation is in step (the recorded error stays), so the server
// commits the deletions the session made; an open session writes its state file only after
// the server accepted QUIT. RETR gives the message as the server sent it, dot-stuffing kept.
#pragma once

#include <memory>
#include <vector>

#include "mailwire/containers.h"
#include "mailwire/plsocket.h"
#include "mailwire/uniqueid.h"
#include "mfc/sync.h"

class CPop3Session {
 public:
  CStringArray ids;
  CDWordArray numbers;
  CDWordArray sizes;
  CMap<DWORD, DWORD, int, int> numberIndex;
  CMailUniqueID state;
  int newCount = 0;
  int progress = 0;
  bool stateRead = false;  // the state file's lines are loaded and may be written back
};

class CPop3 : public CPLSocket {
  DECLARE_DYNCREATE(CPop3)
 public:
  explicit CPop3(CWnd* owner = nullptr);
  ~CPop3() override;

  // ---- the account lock: counted while this object holds it
  BOOL LockAccount(const CString& server, const CString& user);
  void UnlockAccount();
  static CString BuildLockName(const CString& server, const CString& user);
  int GetLockDepth() const { return m_lockDepth; }

  // ---- commands
  BOOL Connect(const CString& server, int port, CString& greeting);
  BOOL SendUserPass(const CString& server, const CString& user, const CString& password);
  BOOL SendApop(const CString& greeting, const CString& server, const CString& user, const CString& password);
  int SendUserPassEx(const CString& server, const CString& user, CString& password, int& save);
  int SendApopEx(const CString& greeting, const CString& server, const CString& user, CString& password, int& save);
  BOOL SendStat(int& count, int& size);
  BOOL SendList(int& count, int& total, CDWordArray& numbers, CDWordArray& sizes);
  BOOL SendTop(int number, int lines, CString& text);
  BOOL SendRetr(int number, CString& text, int expected, int unused = 0);
  BOOL SendDele(int number);
  BOOL SendUidl(CDWordArray& numbers, CStringArray& ids);
  BOOL SendNoop();
  BOOL SendRset();
  BOOL SendLast(int& number);
  BOOL SendQuit();
  BOOL SendUidlByTop(const CDWordArray& numbers, const CDWordArray& sizes, CStringArray& ids);
  BOOL SendUidlByRetr(const CDWordArray& numbers, const CDWordArray& sizes, CStringArray& ids);
  static BOOL DigestHeader(const CString& text, CString& id);
  BOOL CloseSocket();
  BOOL CheckReply(const CString& reply);
  BOOL GetErrorMessage(int code, CString& text) override;

  // ---- one-call sessions
  BOOL ExecAuth(int apop, const CString& server, int port, const CString& user, const CString& password);
  int ExecAuthDialog(int apop, const CString& server, int port, const CString& user, CString& password, int& save);
  BOOL ExecGetServerMailInfoSV(int apop, int headersOnly, const CString& server, int port, const CString& user,
                               const CString& password, CStringArray& ids, CStringArray& subjects,
                               CStringArray& senders, CStringArray& dates, CDWordArray& sizes);
  BOOL ExecRecvMailSV(int apop, const CString& server, int port, const CString& user, const CString& password,
                      int deleteAfter, const CStringArray& wanted, CStringPtrArray& texts);
  BOOL ExecDeleteMailSV(int apop, const CString& server, int port, const CString& user, const CString& password,
                        const CStringArray& wanted, int& deleted);
  BOOL ExecDeleteMailOfRecieve(int apop, const CString& server, int port, const CString& user, const CString& password,
                               const CString& statePath, int& deleted);
  BOOL ExecGetUIDL(int apop, const CString& server, int port, const CString& user, const CString& password,
                   const CString& statePath, int& newCount);
  BOOL ExecGetNewMailHeaders(int apop, int headersOnly, const CString& server, int port, const CString& user,
                             const CString& password, const CString& statePath, int& newCount, int& totalSize,
                             CStringArray& ids, CDWordArray& sizes, CStringPtrArray& headers);

  // ---- the open session
  CPop3Session* ExecOpenServer(int apop, const CString& server, int port, const CString& user, const CString& password,
                               const CString& statePath, DWORD sizeLimit, CDWordArray& newNumbers);
  POSITION ExecRecvMail(CPop3Session* session, DWORD number, CString& text);
  BOOL ExecDeleteMail(CPop3Session* session, DWORD number);
  BOOL ExecDeleteExpiredMail(CPop3Session* session, int days, int hours, int minutes, int seconds);
  BOOL ExecReset(CPop3Session* session);
  BOOL ExecCloseServer(CPop3Session* session);

 protected:
  BOOL Exchange(const CString& command, CString& reply);
  BOOL ExchangeMulti(const CString& command, CString& body, bool retr, int expected);
  BOOL Login(int apop, const CString& greeting, const CString& server, const CString& user, const CString& password);
  // Sends QUIT when the conversation is in step, the recorded error kept; TRUE when accepted.
  BOOL QuitKeepingError();
  // Steps 2 and 3 of every session's start: connect, log in, STAT, LIST and the ids by the
  // first method that gives them. 1 done, 0 failure, -1 an empty mailbox.
  int Opening(int apop, const CString& server, int port, const CString& user, const CString& password,
              CDWordArray& numbers, CDWordArray& sizes, CStringArray& ids, int& statCount, int* resetCount);
  BOOL Ending();
  // DELE for the messages at `picked` (positions in `numbers`), each reported first; `deleted`
  // counts those sent.
  void DeletePicked(const CDWordArray& numbers, const std::vector<int>& picked, int& deleted);
  BOOL Report(std::initializer_list<std::pair<LPCSTR, int>> values);
  BOOL StopAnswer();

  CWnd* m_pOwnerWnd = nullptr;
  CMutex* m_pAccountMutex = nullptr;
  CSingleLock* m_pAccountLock = nullptr;
  int m_lockDepth = 0;
};

// Dialog 108: asks again for a refused password.
class CPop3PasswordDialog : public CDialog {
 public:
  enum { IDD = 108 };
  explicit CPop3PasswordDialog(CWnd* owner = nullptr);
  INT_PTR DoModal() override;
  CString m_strUser, m_strServer, m_strPrompt, m_strPassword;
  int m_nSave = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  CWnd* m_pOwner;
};
