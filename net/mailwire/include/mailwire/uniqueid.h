// CMailUniqueID: the unique ids of the messages received for one POP3 account, with the time
// of each, in a text state file that several accounts and processes share.
//
// The account's named mutex is held from Open (or the path-taking constructor) to the
// destructor. Every read and write of the file also takes a mutex of the file itself, and a
// write merges: the file is read again under that lock, this account's lines replace the ones
// it holds there, every other line stays as the file has it, and the result goes under a
// temporary name that is moved into place, the previous file kept as ".bak". So two
// accounts sharing one file in two processes never lose each other's entries.
#pragma once

#include <ctime>
#include <string>
#include <unordered_map>

#include "mfc/afxwin.h"
#include "mfc/coll.h"
#include "mfc/sync.h"

class CMailUniqueID : public CWnd {
 public:
  explicit CMailUniqueID(CWnd* owner = nullptr);
  CMailUniqueID(CWnd* owner, const CString& path, const CString& server, const CString& user);
  ~CMailUniqueID() override;
  CMailUniqueID(const CMailUniqueID&) = delete;
  CMailUniqueID& operator=(const CMailUniqueID&) = delete;

  BOOL Open(const CString& path, const CString& server, const CString& user);
  BOOL Read();
  BOOL Write();
  void Serialize(CArchive& ar) override;

  POSITION Lookup(const CString& id) const;
  POSITION Add(const CString& id, int time);
  BOOL RemoveAt(const CString& id);
  BOOL GetAt(POSITION position, CString& id, int& time) const;
  POSITION MapGetStartPosition() const;
  void MapGetNextAssoc(POSITION& position, CString& id, int& time) const;
  BOOL KeepOnly(const CStringArray& ids);
  int GetExpiredIds(int days, int hours, int minutes, int seconds, CStringArray& ids) const;
  BOOL RemoveAll();
  BOOL RemoveAccount() { return RemoveAll(); }
  static int NoOperation(int, int, int, int, int, int) { return 0; }

  // The lines as the object holds them (for the sessions' checks and the tests).
  const CStringList& GetLines() const { return m_lines; }
  int GetCount() const { return static_cast<int>(m_ids.size()); }
  CString GetErrorText() const { return m_strError; }
  CString GetPath() const { return m_strPath; }
  BOOL IsLocked() const { return m_pLock != nullptr; }

  CString BuildLockName() const;
  // Reads one entry line: 1 with a valid date (time out its value), else 0 (time out now).
  static BOOL ParseEntry(const CString& line, CString& id, int& time);
  static CString FormatEntry(const CString& id, int time);
  // Rebuilds the id map and the account line from the lines.
  void ParseLines();
  static int Now();

 protected:
  BOOL LockFile();
  void UnlockFile();
  void Prepare();
  // The lines of the file as it is now; false when it cannot be read.
  BOOL LoadFile(CStringList& lines, bool& missing);
  BOOL SaveFile(const CStringList& lines);
  bool IsOurAccountLine(const CString& line) const;

  CWnd* m_pOwner = nullptr;
  CString m_strError;
  CStringList m_lines;
  std::unordered_map<std::string, POSITION> m_ids;
  POSITION m_account = nullptr;
  bool m_removed = false;  // RemoveAll dropped the account's lines
  CString m_strPath, m_strServer, m_strUser;
  CMutex* m_pMutex = nullptr;
  CSingleLock* m_pLock = nullptr;
};
