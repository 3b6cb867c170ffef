// CDialUpTerminal: brings a dial-up connection up before mail goes out and takes it down
// afterwards, through the dial-up library, which it loads at run time so that the mail library
// also works where that library is missing. Every method answers kNotLoaded (-999) while the
// library is not loaded; otherwise the library's own result.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"
#include "win32/library.h"
#include "win32/owned.h"

class CDialUpTerminal : public CWnd {
 public:
  enum { kNotLoaded = -999 };
  explicit CDialUpTerminal(CWnd* owner = nullptr);
  // With another library file than "phoneline.dll" (tests).
  CDialUpTerminal(CWnd* owner, LPCSTR libraryName);
  ~CDialUpTerminal() override;
  CDialUpTerminal(const CDialUpTerminal&) = delete;
  CDialUpTerminal& operator=(const CDialUpTerminal&) = delete;
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

  BOOL LoadDialUp();
  BOOL FreeDialUp();
  int IsLoading() const { return m_bLoaded; }

  int Login(CString& user, CString& password, CString& entry, int mode);
  int Login2(CString& user, CString& password, CString& entry, int mode, int window);
  int Logout();
  int GetEntryName(CString& entry);
  int IsActiveEntryName(const CString& entry);
  int LogoutEntryName(const CString& entry);
  int GetEntryAll(CUIntArray& states, CStringArray& names);
  int GetRASError(int code, CString& text, int& lineBusy);
  int GetDefaultUser(const CString& entry, CString& user, CString& password, int& keep);
  int SetDefaultUser(const CString& entry, const CString& user, const CString& password, int mode);
  // 1 when a connection is up (dialling when none is), 0 otherwise.
  int AutoConnect(const CString& user, const CString& password);
  // Asks before hanging up the connected entry; 0 when the user cancelled or nothing is loaded.
  int ConfirmDisconnect();
  // Shows the outside entry library's access-point registration; 0 when it is missing.
  static BOOL DisplayAccessPoint();

 protected:
  typedef int(LoginFn)(char*, char*, char*, int);
  typedef int(Login2Fn)(char*, char*, char*, int, HWND);
  typedef int(StatusFn)(const char*);
  typedef int(EntryFn)(char*);
  typedef int(VoidFn)();
  typedef int(EntryAllFn)(void*);
  typedef int(RasErrorFn)(int, char*, int, int*);
  typedef int(GetUserFn)(const char*, char*, char*, int*);
  typedef int(SetUserFn)(const char*, const char*, const char*, int);

  CWnd* m_pOwner;
  int m_bLoaded = 0;
  pel::win32::UniqueLibrary m_hLibrary;
  LoginFn* m_pLoginMng = nullptr;
  Login2Fn* m_pLoginMng2 = nullptr;
  StatusFn* m_pGetConnectStatus = nullptr;
  EntryFn* m_pConnectEntry = nullptr;
  StatusFn* m_pMustDisConnect = nullptr;
  VoidFn* m_pDisConnect = nullptr;
  EntryAllFn* m_pGetEntryAll = nullptr;
  RasErrorFn* m_pGetRASError = nullptr;
  GetUserFn* m_pGetDefaultUser = nullptr;
  SetUserFn* m_pSetDefaultUser = nullptr;
  CString m_strLibrary;
  DECLARE_MESSAGE_MAP()
};
