// CMailBox: a local mailbox as a pair of files. The data file holds every stored message's raw
// text, each behind the delimiter line; the index file holds one summary record per message.
// The index lives in memory as an ordered list of CMailIndex records with lookups by number and
// by Message-ID; it is read and written under the mailbox's named mutex.
#pragma once

#include "mailwire/argmap.h"
#include "mailwire/libutil.h"
#include "mailwire/mailfiles.h"
#include "mfc/afxwin.h"
#include "mfc/archive.h"
#include "mfc/coll.h"
#include "mfc/sync.h"

class CMailText;

// The line in front of every message in a data file (117 bytes, CR LF included).
extern const char kMailBoxDelimiter[];
constexpr int kMailBoxDelimiterLength = 117;

// One index record.
class CMailIndex : public CObject {
 public:
  CMailIndex();
  CMailIndex(const CMailIndex& other);
  CMailIndex(int number, const CString& messageId, int added, int app1, int app2, int priority, int recipientCount,
             int box1, int box2, const CString& replyTarget, const CString& sender, const CString& recipients,
             const CString& transient, const CString& subject, int sent, int attachmentCount, const CString& text1,
             const CString& text2, const CString& text3, int offset, int length);
  CMailIndex& operator=(const CMailIndex& other) {
    Copy(other);
    return *this;
  }
  ~CMailIndex() override;

  // Every field from the other record; the segment length.
  int Copy(const CMailIndex& other);
  void RemoveAll();
  // The version-1.00 record (the number and the transient text are not stored).
  void Serialize(CArchive& ar) override;

  int iNumber;
  CString strMessageID;
  int tAdded;
  int iAppValue1;
  int iAppValue2;
  int iPriority;
  int iRecipientCount;
  int iBoxValue1;
  int iBoxValue2;
  CString strReplyTarget;
  CString strSender;
  CString strRecipients;
  CString strTransient;
  CString strSubject;
  int tSent;
  int iAttachmentCount;
  CString strAppText1;
  CString strAppText2;
  CString strAppText3;
  int iOffset;
  int iLength;
};

class CMailBox : public CWnd {
 public:
  explicit CMailBox(int owner = 0);
  ~CMailBox() override;
  CMailBox(const CMailBox&) = delete;
  CMailBox& operator=(const CMailBox&) = delete;
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

  // ---- life cycle and files
  void InitMailBox(const CString& indexFile, const CString& dataFile);
  void ReInitMailBox(const CString& indexFile, const CString& dataFile) { InitMailBox(indexFile, dataFile); }
  void TermMailBox() {}
  CString GetIndexFileName() const { return m_strIndexFile; }
  CString GetDataFileName() const { return m_strDataFile; }
  CString GetLastErrorText() const { return m_strLastError; }
  // Reads the index; an index of version 0.10 or 0.001 is converted as CheckVersion does.
  BOOL ReadMailBox();
  // Writes when modified; the flag stays set when the write fails, so a later call retries.
  BOOL WriteMailBox();
  BOOL ReadIndex();
  // Written under a temporary name and moved into place; the previous index stays as ".bak".
  BOOL WriteIndex();
  BOOL SerializeIndex(CArchive& ar);
  BOOL GetVersion(CString& version);
  BOOL CheckVersion();
  BOOL ReadIndexV0001();
  BOOL ReadIndexV010();
  // 0 when the file is damaged; the records read before the fault stay in memory.
  BOOL ReadIndexV020();
  BOOL UpgradeV0001();
  BOOL UpgradeV010();
  BOOL UpgradeV020();
  int SetModified(int modified) { return m_bModified = modified; }
  int IsModified() const { return m_bModified; }
  CString GetMutexName(const CString& path);
  // Holds the mailbox lock across several operations (a read, changes and the write) so that
  // other processes working on the same index wait; the index operations take it again.
  BOOL LockMailBox();
  void UnlockMailBox();

  // ---- records and iteration
  int GetCount() const { return static_cast<int>(m_list.GetCount()); }
  BOOL IsEmpty() const { return m_list.IsEmpty(); }
  POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
  POSITION GetTailPosition() const { return m_list.GetTailPosition(); }
  CMailIndex* GetHead() const { return m_list.IsEmpty() ? nullptr : m_list.GetHead(); }
  CMailIndex* GetTail() const { return m_list.IsEmpty() ? nullptr : m_list.GetTail(); }
  CMailIndex* GetAtIndex(POSITION position) const { return position ? m_list.GetAt(position) : nullptr; }
  CMailIndex* GetAtIndex(int number) const;
  BOOL GetAt(POSITION position, CMailIndex*& record) const;
  BOOL GetAt(int number, CMailIndex*& record) const { return GetAt(FindIndex(number), record); }
  BOOL GetAtData(POSITION position, CString& text);
  BOOL GetAtData(int number, CString& text) { return GetAtData(FindIndex(number), text); }
  BOOL GetAt(POSITION position, CMailIndex*& record, CString& text);
  BOOL GetAt(int number, CMailIndex*& record, CString& text) { return GetAt(FindIndex(number), record, text); }
  BOOL GetNext(POSITION& position, CMailIndex*& record) const;
  BOOL GetPrev(POSITION& position, CMailIndex*& record) const;
  BOOL GetNextData(POSITION& position, CString& text);
  BOOL GetPrevData(POSITION& position, CString& text);
  BOOL GetNext(POSITION& position, CMailIndex*& record, CString& text);
  BOOL GetPrev(POSITION& position, CMailIndex*& record, CString& text);
  CMailIndex* GetNextIndex(POSITION& position) const { return position ? m_list.GetNext(position) : nullptr; }
  POSITION FindIndex(int number) const;
  int GetNumber(POSITION position) const;
  POSITION FindMessageID(const CString& id) const;
  int GetNumberOfMessageID(const CString& id) const;
  POSITION FindIndexAt(int n) const;
  int NewNumber();
  BOOL UniqueCheck(CUIntArray& numbers) const;

  // ---- adding, changing, removing
  POSITION Add(const CString& text, int mode, int* flags) { return AddTail(text, mode, flags); }
  POSITION AddTail(const CString& text, int mode, int* flags);
  POSITION AddHead(const CString& text, int mode, int* flags);
  POSITION InsertAfter(POSITION position, const CString& text, int mode, int* flags);
  POSITION InsertBefore(POSITION position, const CString& text, int mode, int* flags);
  POSITION Add(CLockedRandomFile* data, const CString& text, int mode, int* flags) {
    return AddTail(data, text, mode, flags);
  }
  POSITION AddTail(CLockedRandomFile* data, const CString& text, int mode, int* flags);
  POSITION AddTail(CMailIndex* record);
  POSITION AddHead(CMailIndex* record);
  POSITION InsertAfter(POSITION position, CMailIndex* record);
  POSITION InsertBefore(POSITION position, CMailIndex* record);
  // Refuses (0) a segment that would pass the 31-bit offsets of the index.
  BOOL AppendData(CLockedRandomFile* data, const CString& text, int& offset, int& length);
  CMailIndex* CreateIndex(CLockedRandomFile* data, const CString& text, CMailText& mail, int mode, int* flags);
  CMailIndex* BuildIndex(int offset, int length, const CString& text, CMailText& mail, int mode, int* flags);
  static BOOL ParseForIndex(int mode, int* flags, const CString& text, CMailText& mail);
  BOOL ModifyIndex(POSITION position, CMailText& mail);
  BOOL ModifyIndex(int number, CMailText& mail) { return ModifyIndex(FindIndex(number), mail); }
  void SetAll(int number, const CString& messageId, int added, int app1, int app2, int priority, int recipientCount,
              int box1, int box2, const CString& replyTarget, const CString& sender, const CString& recipients,
              const CString& transient, const CString& subject, int sent, int attachmentCount,
              const CString& text1, const CString& text2, const CString& text3, int offset, int length,
              CMailIndex* record);
  static void GetAll(const CMailIndex* record, int& number, CString& messageId, int& added, int& app1, int& app2,
                     int& priority, int& recipientCount, int& box1, int& box2, CString& replyTarget,
                     CString& sender, CString& recipients, CString& transient, CString& subject, int& sent,
                     int& attachmentCount, CString& text1, CString& text2, CString& text3, int& offset,
                     int& length);
  BOOL RemoveAt(POSITION position);
  BOOL RemoveAt(int number);
  POSITION Unremove(int number);
  void RemoveAll();
  CLockedRandomFile* OpenData() { return OpenData(m_strDataFile); }
  CLockedRandomFile* OpenData(const CString& path);
  static BOOL CloseData(CLockedRandomFile* file);

  // ---- maintenance
  POSITION CopyTo(POSITION position, CMailBox* other);
  POSITION CopyTo(int number, CMailBox* other) { return CopyTo(FindIndex(number), other); }
  POSITION CopyTo(CLockedRandomFile* data, POSITION position, CMailBox* other);
  POSITION CopyTo(CLockedRandomFile* data, int number, CMailBox* other) {
    return CopyTo(data, FindIndex(number), other);
  }
  POSITION MoveTo(POSITION position, CMailBox* other);
  POSITION MoveTo(int number, CMailBox* other) { return MoveTo(FindIndex(number), other); }
  POSITION MoveTo(CLockedRandomFile* data, POSITION position, CMailBox* other);
  POSITION MoveTo(CLockedRandomFile* data, int number, CMailBox* other) {
    return MoveTo(data, FindIndex(number), other);
  }
  // Removes its temporary files when it fails; removed records are dropped, since their
  // segments are not carried over.
  BOOL Compact();
  BOOL IsConsistent();
  BOOL IsDirty() { return !IsConsistent(); }
  BOOL CopyMailBox(const CString& indexFile, const CString& dataFile);
  // Deletes only those of the current files whose names changed.
  BOOL MoveMailBox(const CString& indexFile, const CString& dataFile);
  BOOL DeleteMailBox();
  BOOL ClearMailBox();
  // Forgets every unique id stored for the account in the state file.
  static BOOL ClearUniqueID(const CString& statePath, const CString& server, const CString& user);
  void GetSize(LONGLONG& used, LONGLONG& fileSize);
  void GetStatistics(LONGLONG& used, LONGLONG& fileSize, LONGLONG& freeBytes);
  BOOL HasDiskSpace(const CString& path, LONGLONG bytes);

  BOOL Rebuild(INT_PTR user, ProgressCallBack callback);
  int Notify(LPCSTR status, int number, int total, CArgumentMap& arguments, CArgumentMap& results);
  void Cancel();
  void ForceCancel();
  void ClearCancel() { m_bCancel = 0; }
  void ClearForceCancel() { m_bForceCancel = 0; }
  int IsCancelled() const { return m_bCancel; }
  int IsForceCancelled() const { return m_bForceCancel; }

 protected:
  // A lock taken by TakeLock, released when the scope ends.
  struct HeldLock {
    CMutex* mutex = nullptr;
    CSingleLock* lock = nullptr;
    HeldLock() = default;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();
  };
  static void MakeFolderOf(const CString& path);
  // Stores the whole index into that file (no lock, no rename).
  BOOL WriteIndexTo(const CString& path);
  BOOL TakeLock(CMutex*& mutex, CSingleLock*& lock);
  void Inspect(CException* e, BOOL* tolerable = nullptr);
  BOOL ReadOldIndex(int version);
  void ClearTables();
  POSITION Place(CMailIndex* record, POSITION at, int where);
  void Enter(CMailIndex* record, POSITION position);
  POSITION AddText(CLockedRandomFile* data, bool useData, const CString& text, int mode, int* flags, POSITION at,
                   int where);
  BOOL ReadSegmentText(const CMailIndex* record, CString& text);
  // Through the opened data file of the other mailbox, or by name when there is none.
  POSITION CopyInto(CLockedRandomFile* data, POSITION position, CMailBox* other);

  int m_owner;
  CString m_strLastError;
  int m_nNextNumber = 0;
  CString m_strIndexFile;
  CString m_strDataFile;
  CList<CMailIndex*, CMailIndex*> m_list;
  CMap<int, int, void*, void*> m_numbers;  // number -> position
  CMapStringToPtr m_ids;  // Message-ID -> position
  CList<CMailIndex*, CMailIndex*> m_removed;
  CMap<int, int, void*, void*> m_removedNumbers;
  int m_bModified = 0;
  int m_bCancel = 0;
  int m_bForceCancel = 0;
  INT_PTR m_pCallbackUser = 0;
  ProgressCallBack m_pCallback = nullptr;
  CFileStamp m_stampIndex;
  CFileStamp m_stampData;
  CMutex* m_pHeldMutex = nullptr;
  CSingleLock* m_pHeldLock = nullptr;
  DECLARE_MESSAGE_MAP()
};
