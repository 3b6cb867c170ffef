// The mailbox's index in memory, its index file of every version and its data file's segments.
#include "mailwire/mailbox.h"

#include "mailwire/libutil.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "mailwire/dataope.h"
#include "mailwire/inet.h"
#include "mailwire/mailtext.h"
#include "win32/file.h"

const char kMailBoxDelimiter[] =
    "====================KeyABCabc0123456789XYZxyz-Mailer-MailBox-Delmit-Line-Do-Not-Edit-Pellucrane"
    "====================\r\n";
static_assert(sizeof kMailBoxDelimiter - 1 == kMailBoxDelimiterLength, "delimiter line");

namespace {

constexpr UINT kBuckets = 4001;
constexpr int kArchiveBuffer = 0x80000;
const char kVersion100[] = "MailBoxFileVersion:1.00\r\n";
const char kVersion020[] = "MailBoxFileVersion:0.20\r\n";
const char kVersion010[] = "MailBoxFileVersion:0.10\r\n";
const char kVersion0001[] = "MailBoxFileVersion:0.001\r\n";
enum { kV0001 = 1, kV010 = 2, kV020 = 3 };

// The smallest stored record: a one-byte length for each string and four bytes per number.
constexpr ULONGLONG kMinRecord100 = 8 + 11 * 4;
constexpr ULONGLONG kMinRecord0001 = 7 + 7 * 4;

int NowSystem() { return static_cast<int>(std::time(nullptr)); }

int NowGmt() {
  CDataOpe ope;
  int gmt = 0;
  ope.GetCurrentTime(gmt);
  return gmt;
}

// The leading decimal number of a header value (blanks before it skipped); 0 without one.
int LeadingNumber(const CString& value) {
  std::string s = value.str();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  }
  return static_cast<int>(negative ? -n : n);
}

// Runs `serialize` over an archive on `file`. A throw aborts the archive, so that nothing more
// of its buffer reaches the file, and goes on to the caller.
template <class Serialize>
void OverArchive(CFile& file, UINT mode, Serialize serialize) {
  CArchive ar(&file, mode, kArchiveBuffer);
  try {
    serialize(ar);
    ar.Close();
  } catch (CException*) {
    ar.Abort();
    throw;
  }
}

void FolderOf(const CString& path, CString& folder) {
  CDataOpe ope;
  ope.GetFolder(ope.GetFullPath(path), folder);
}

}  // namespace

void CMailBox::MakeFolderOf(const CString& path) {
  CDataOpe ope;
  CString folder;
  FolderOf(path, folder);
  if (!folder.IsEmpty() && !ope.IsDirectory(folder)) ope.CreateFolder(folder, 1);
}

namespace {

// Reads the record count and refuses one the rest of the file cannot hold.
int ReadCount(CArchive& ar, ULONGLONG minRecord) {
  int count = 0;
  ar >> count;
  CFile* file = ar.GetFile();
  ULONGLONG size = file ? file->GetLength() : 0;
  if (count < 0 || static_cast<ULONGLONG>(count) > size / minRecord)
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
  return count;
}

// The index opened to be read beside other readers; a failed open goes to `fail`.
template <class Fail>
bool OpenIndexToRead(CFile& file, const CString& path, Fail&& fail) {
  CFileException error;
  if (file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error)) return true;
  fail(&error);
  return false;
}

// A file only read: what its close reports changes nothing that was read.
void CloseAfterRead(CFile& file) {
  try {
    file.Close();
  } catch (CException* e) {
    e->Delete();
  }
}

}  // namespace

// ---- CMailIndex

CMailIndex::CMailIndex() { RemoveAll(); }

CMailIndex::CMailIndex(const CMailIndex& other) : CObject() { Copy(other); }

CMailIndex::CMailIndex(int number, const CString& messageId, int added, int app1, int app2, int priority,
                       int recipientCount, int box1, int box2, const CString& replyTarget, const CString& sender,
                       const CString& recipients, const CString& transient, const CString& subject, int sent,
                       int attachmentCount, const CString& text1, const CString& text2, const CString& text3,
                       int offset, int length)
    : iNumber(number),
      strMessageID(messageId),
      tAdded(added),
      iAppValue1(app1),
      iAppValue2(app2),
      iPriority(priority),
      iRecipientCount(recipientCount),
      iBoxValue1(box1),
      iBoxValue2(box2),
      strReplyTarget(replyTarget),
      strSender(sender),
      strRecipients(recipients),
      strTransient(transient),
      strSubject(subject),
      tSent(sent),
      iAttachmentCount(attachmentCount),
      strAppText1(text1),
      strAppText2(text2),
      strAppText3(text3),
      iOffset(offset),
      iLength(length) {}

CMailIndex::~CMailIndex() = default;

int CMailIndex::Copy(const CMailIndex& o) {
  iNumber = o.iNumber;
  strMessageID = o.strMessageID;
  tAdded = o.tAdded;
  iAppValue1 = o.iAppValue1;
  iAppValue2 = o.iAppValue2;
  iPriority = o.iPriority;
  iRecipientCount = o.iRecipientCount;
  iBoxValue1 = o.iBoxValue1;
  iBoxValue2 = o.iBoxValue2;
  strReplyTarget = o.strReplyTarget;
  strSender = o.strSender;
  strRecipients = o.strRecipients;
  strTransient = o.strTransient;
  strSubject = o.strSubject;
  tSent = o.tSent;
  iAttachmentCount = o.iAttachmentCount;
  strAppText1 = o.strAppText1;
  strAppText2 = o.strAppText2;
  strAppText3 = o.strAppText3;
  iOffset = o.iOffset;
  iLength = o.iLength;
  return iLength;
}

void CMailIndex::RemoveAll() {
  iNumber = -1;
  strMessageID.Empty();
  tAdded = tSent = NowSystem();
  iAppValue1 = iAppValue2 = 0;
  iPriority = 3;
  iRecipientCount = 0;
  iBoxValue1 = -1;
  iBoxValue2 = 0;
  strReplyTarget.Empty();
  strSender.Empty();
  strRecipients.Empty();
  strTransient.Empty();
  strSubject.Empty();
  iAttachmentCount = 0;
  strAppText1.Empty();
  strAppText2.Empty();
  strAppText3.Empty();
  iOffset = iLength = 0;
}

void CMailIndex::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << strMessageID << tAdded << iAppValue1 << iAppValue2 << iPriority << iRecipientCount << iBoxValue1
       << iBoxValue2 << strReplyTarget << strSender << strRecipients << strSubject << tSent << iAttachmentCount
       << strAppText1 << strAppText2 << strAppText3 << iOffset << iLength;
  } else {
    ar >> strMessageID >> tAdded >> iAppValue1 >> iAppValue2 >> iPriority >> iRecipientCount >> iBoxValue1 >>
        iBoxValue2 >> strReplyTarget >> strSender >> strRecipients >> strSubject >> tSent >> iAttachmentCount >>
        strAppText1 >> strAppText2 >> strAppText3 >> iOffset >> iLength;
  }
}

// ---- CMailBox: life cycle

const AFX_MSGMAP* CMailBox::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CMailBox::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

CMailBox::CMailBox(int owner) : m_owner(owner) { ClearTables(); }

CMailBox::~CMailBox() {
  RemoveAll();
  UnlockMailBox();
}

void CMailBox::ClearTables() {
  m_numbers.RemoveAll();
  m_ids.RemoveAll();
  m_removedNumbers.RemoveAll();
  m_numbers.InitHashTable(kBuckets);
  m_ids.InitHashTable(kBuckets);
  m_removedNumbers.InitHashTable(kBuckets);
}

void CMailBox::InitMailBox(const CString& indexFile, const CString& dataFile) {
  m_strIndexFile = indexFile;
  m_strDataFile = dataFile;
  MakeFolderOf(indexFile);
  MakeFolderOf(dataFile);
  m_stampIndex.SetPath(indexFile);
  m_stampData.SetPath(dataFile);
}

CString CMailBox::GetMutexName(const CString& path) {
  CDataOpe ope;
  return ope.PathObjectName("ZEVADAR_Mutex_MailBox_", path);
}

void CMailBox::Inspect(CException* e, BOOL* tolerable) {
  CInetException inspector;
  BOOL ok = inspector.Inspect(e, &m_strLastError);
  if (tolerable) *tolerable = ok;
}

BOOL CMailBox::TakeLock(CMutex*& mutex, CSingleLock*& lock) {
  mutex = nullptr;
  lock = nullptr;
  try {
    mutex = new CMutex(FALSE, GetMutexName(m_strIndexFile));
    lock = new CSingleLock(mutex);
    if (lock->Lock(INFINITE)) return TRUE;
    m_strLastError = "the mailbox lock cannot be taken";
  } catch (CException* e) {
    Inspect(e);
    e->Delete();
  }
  delete lock;
  delete mutex;
  lock = nullptr;
  mutex = nullptr;
  return FALSE;
}

CMailBox::HeldLock::~HeldLock() {
  if (lock) lock->Unlock();
  delete lock;
  delete mutex;
}

BOOL CMailBox::LockMailBox() {
  if (m_pHeldLock) return TRUE;
  return TakeLock(m_pHeldMutex, m_pHeldLock);
}

void CMailBox::UnlockMailBox() {
  if (m_pHeldLock) m_pHeldLock->Unlock();
  delete m_pHeldLock;
  delete m_pHeldMutex;
  m_pHeldLock = nullptr;
  m_pHeldMutex = nullptr;
}

BOOL CMailBox::ReadMailBox() {
  RemoveAll();
  CString version;
  BOOL result;
  bool converted = false;
  if (GetVersion(version) &&
      (version.CompareNoCase(kVersion010) == 0 || version.CompareNoCase(kVersion0001) == 0)) {
    // Older records lack fields of the current layout: read them with their own reader.
    result = CheckVersion();
    converted = true;
  } else {
    result = ReadIndex();
  }
  // A converted index that could not be written stays marked, so the next write stores it.
  if (!converted) m_bModified = 0;
  m_stampIndex.Refresh();
  m_stampData.Refresh();
  return result;
}

BOOL CMailBox::WriteMailBox() {
  BOOL result = 1;
  if (m_bModified == 1) result = WriteIndex();
  if (result) m_bModified = 0;
  m_stampIndex.Refresh();
  m_stampData.Refresh();
  return result;
}

BOOL CMailBox::ReadIndex() {
  HeldLock held;
  if (!TakeLock(held.mutex, held.lock)) return 0;
  CFile file;
  if (!OpenIndexToRead(file, m_strIndexFile, [&](CFileException* e) { Inspect(e); })) return 0;
  BOOL result = 0;
  try {
    OverArchive(file, CArchive::load, [&](CArchive& ar) { result = SerializeIndex(ar); });
  } catch (CException* e) {
    Inspect(e, &result);
    e->Delete();
    // An empty file is an index not yet written; one cut short is damaged, not complete.
    if (result && file.GetLength() != 0) {
      m_strLastError = "the index file is damaged";
      result = 0;
    }
  }
  CloseAfterRead(file);
  return result;
}

BOOL CMailBox::WriteIndexTo(const CString& path) {
  CFile file;
  CFileException error;
  if (!OpenMailFile(file, path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary, &error)) {
    Inspect(&error);
    return 0;
  }
  BOOL result = 0;
  try {
    OverArchive(file, CArchive::store, [&](CArchive& ar) { result = SerializeIndex(ar); });
    file.Close();
  } catch (CException* e) {
    // A half-written index is never tolerable.
    Inspect(e);
    e->Delete();
    result = 0;
    file.Abort();
  }
  return result;
}

BOOL CMailBox::WriteIndex() {
  MakeFolderOf(m_strIndexFile);
  HeldLock held;
  if (!TakeLock(held.mutex, held.lock)) return 0;
  CDataOpe ope;
  CString folder, temporary;
  FolderOf(m_strIndexFile, folder);
  if (!ope.MakeTempName(folder, "idx", "tmp", temporary)) {
    m_strLastError = "no temporary file can be made beside the index";
    return 0;
  }
  if (!WriteIndexTo(temporary)) {
    ope.DeleteFile(temporary);
    return 0;
  }
  // The previous index stays as ".bak"; the new one replaces it in one rename, so a reader
  // never sees half an index.
  if (ope.IsFile(m_strIndexFile)) CopyFileA(m_strIndexFile, m_strIndexFile + ".bak", FALSE);
  if (!MoveFileExA(temporary, m_strIndexFile, MOVEFILE_REPLACE_EXISTING)) {
    m_strLastError = "the new index cannot be moved into place";
    ope.DeleteFile(temporary);
    return 0;
  }
  return 1;
}

BOOL CMailBox::SerializeIndex(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << CString(kVersion100);
    ar << static_cast<int>(m_list.GetCount());
    for (POSITION p = m_list.GetHeadPosition(); p;) m_list.GetNext(p)->Serialize(ar);
    return 1;
  }
  CString version;
  ar >> version;
  if (version.CompareNoCase(kVersion100) > 0) return 0;
  if (version.CompareNoCase(kVersion100) != 0 && version.CompareNoCase(kVersion020) != 0) return 0;
  int count = ReadCount(ar, kMinRecord100);
  for (int i = 0; i < count; ++i) {
    CMailIndex* record = new CMailIndex;
    try {
      record->iNumber = NewNumber();
      record->Serialize(ar);
    } catch (...) {
      delete record;
      throw;
    }
    AddTail(record);
  }
  return 1;
}

BOOL CMailBox::GetVersion(CString& version) {
  version.Empty();
  HeldLock held;
  if (!TakeLock(held.mutex, held.lock)) return 0;
  CFile file;
  CFileException error;
  if (!file.Open(m_strIndexFile, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error)) return 0;
  try {
    CArchive ar(&file, CArchive::load, kArchiveBuffer);
    try {
      ar >> version;
    } catch (CException* e) {
      version.Empty();
      e->Delete();
    }
    ar.Abort();
    file.Close();
  } catch (CException* e) {
    e->Delete();
  }
  return 1;
}

BOOL CMailBox::CheckVersion() {
  CString version;
  if (!GetVersion(version)) return 1;
  if (version.CompareNoCase(kVersion100) == 0) return 1;
  int kind = version.CompareNoCase(kVersion0001) == 0 ? kV0001
             : version.CompareNoCase(kVersion010) == 0 ? kV010
             : version.CompareNoCase(kVersion020) == 0 ? kV020
                                                       : 0;
  if (!kind) return 0;
  RemoveAll();
  BOOL read = kind == kV0001 ? ReadIndexV0001() : kind == kV010 ? ReadIndexV010() : ReadIndexV020();
  if (!read) return 0;
  if (kind == kV0001) UpgradeV0001();
  if (kind == kV010) UpgradeV010();
  if (kind == kV020) UpgradeV020();
  WriteMailBox();
  return 1;
}

BOOL CMailBox::ReadIndexV0001() { return ReadOldIndex(kV0001); }
BOOL CMailBox::ReadIndexV010() { return ReadOldIndex(kV010); }
BOOL CMailBox::ReadIndexV020() { return ReadOldIndex(kV020); }

// Every fault gives 0, also for the 0.20 reader, so that a damaged index is never taken for the
// whole of it; what was read before the fault stays in memory.
BOOL CMailBox::ReadOldIndex(int kind) {
  CFile file;
  if (!OpenIndexToRead(file, m_strIndexFile, [&](CFileException* e) { Inspect(e); })) return 0;
  BOOL result = 0;
  try {
    OverArchive(file, CArchive::load, [&](CArchive& ar) {
      CString version;
      ar >> version;
      int count = ReadCount(ar, kind == kV0001 ? kMinRecord0001 : kMinRecord100 - (kind == kV010 ? 8 : 0));
      for (int i = 0; i < count; ++i) {
        CMailIndex work;
        ar >> work.strMessageID >> work.tAdded >> work.iAppValue1 >> work.iAppValue2 >> work.iPriority;
        if (kind != kV0001) {
          ar >> work.iRecipientCount;
          if (kind == kV020) ar >> work.iBoxValue1 >> work.iBoxValue2;
          ar >> work.strReplyTarget;
        }
        ar >> work.strSender >> work.strRecipients >> work.strSubject >> work.tSent >> work.iAttachmentCount >>
            work.strAppText1 >> work.strAppText2 >> work.strAppText3 >> work.iOffset >> work.iLength;
        work.iNumber = NewNumber();
        AddTail(new CMailIndex(work));
      }
    });
    result = 1;
  } catch (CException* e) {
    Inspect(e);
    e->Delete();
    result = 0;
  }
  CloseAfterRead(file);
  return result;
}

BOOL CMailBox::UpgradeV0001() {
  CMailText mail(0, CString(), CString(), CString());
  for (POSITION p = m_list.GetHeadPosition(); p;) {
    CMailIndex* record = m_list.GetNext(p);
    CString text;
    if (ReadSegmentText(record, text)) {
      mail.ParseServerMailInfo(text);
      record->iRecipientCount = mail.GetToCcBccCountD();
      record->strReplyTarget = mail.GetReD();
    }
    record->iBoxValue1 = -1;
    record->iBoxValue2 = 0;
  }
  m_bModified = 1;
  return 1;
}

BOOL CMailBox::UpgradeV010() {
  for (POSITION p = m_list.GetHeadPosition(); p;) {
    CMailIndex* record = m_list.GetNext(p);
    record->iBoxValue1 = -1;
    record->iBoxValue2 = 0;
  }
  m_bModified = 1;
  return 1;
}

BOOL CMailBox::UpgradeV020() {
  m_bModified = 1;
  return 1;
}

// ---- records and iteration

int CMailBox::NewNumber() {
  int n = static_cast<int>(static_cast<unsigned>(m_nNextNumber) % 0x7FFFFFFFu);
  m_nNextNumber = n + 1 == 0x7FFFFFFF ? 0 : n + 1;
  return n;
}

POSITION CMailBox::FindIndex(int number) const {
  void* p = nullptr;
  return m_numbers.Lookup(number, p) ? static_cast<POSITION>(p) : nullptr;
}

CMailIndex* CMailBox::GetAtIndex(int number) const { return GetAtIndex(FindIndex(number)); }

int CMailBox::GetNumber(POSITION position) const {
  CMailIndex* record = GetAtIndex(position);
  return record ? record->iNumber : -1;
}

POSITION CMailBox::FindMessageID(const CString& id) const {
  void* p = nullptr;
  if (id.IsEmpty()) return nullptr;
  return m_ids.Lookup(id, p) ? static_cast<POSITION>(p) : nullptr;
}

int CMailBox::GetNumberOfMessageID(const CString& id) const { return GetNumber(FindMessageID(id)); }

POSITION CMailBox::FindIndexAt(int n) const {
  if (n < 0 || n >= m_list.GetCount()) return nullptr;
  return m_list.FindIndex(n);
}

BOOL CMailBox::UniqueCheck(CUIntArray& numbers) const {
  numbers.RemoveAll();
  CMapStringToPtr seen;
  seen.InitHashTable(kBuckets);
  for (POSITION p = m_list.GetHeadPosition(); p;) {
    const CMailIndex* record = m_list.GetNext(p);
    if (record->strMessageID.IsEmpty()) continue;
    void* dummy = nullptr;
    if (seen.Lookup(record->strMessageID, dummy))
      numbers.Add(static_cast<UINT>(record->iNumber));
    else
      seen.SetAt(record->strMessageID, nullptr);
  }
  return 1;
}

BOOL CMailBox::GetAt(POSITION position, CMailIndex*& record) const {
  record = GetAtIndex(position);
  return record != nullptr;
}

BOOL CMailBox::ReadSegmentText(const CMailIndex* record, CString& text) {
  text.Empty();
  if (!record || record->iOffset < 0 || record->iLength < kMailBoxDelimiterLength) return 0;
  CLockedRandomFile file;
  if (!file.ReadFile(m_strDataFile, static_cast<DWORD>(record->iOffset) + kMailBoxDelimiterLength,
                     static_cast<DWORD>(record->iLength - kMailBoxDelimiterLength), text)) {
    m_strLastError = file.GetErrorText();
    return 0;
  }
  if (text.GetLength() != record->iLength - kMailBoxDelimiterLength) {
    m_strLastError = "the message's text is missing from the data file";
    text.Empty();
    return 0;
  }
  return 1;
}

BOOL CMailBox::GetAtData(POSITION position, CString& text) { return ReadSegmentText(GetAtIndex(position), text); }

BOOL CMailBox::GetAt(POSITION position, CMailIndex*& record, CString& text) {
  record = GetAtIndex(position);
  if (!record) return 0;
  return ReadSegmentText(record, text);
}

BOOL CMailBox::GetNext(POSITION& position, CMailIndex*& record) const {
  record = nullptr;
  if (!position) return 0;
  record = m_list.GetNext(position);
  return 1;
}

BOOL CMailBox::GetPrev(POSITION& position, CMailIndex*& record) const {
  record = nullptr;
  if (!position) return 0;
  record = m_list.GetPrev(position);
  return 1;
}

BOOL CMailBox::GetNextData(POSITION& position, CString& text) {
  text.Empty();
  CMailIndex* record = nullptr;
  if (!GetNext(position, record)) return 0;
  return ReadSegmentText(record, text);
}

BOOL CMailBox::GetPrevData(POSITION& position, CString& text) {
  text.Empty();
  CMailIndex* record = nullptr;
  if (!GetPrev(position, record)) return 0;
  return ReadSegmentText(record, text);
}

BOOL CMailBox::GetNext(POSITION& position, CMailIndex*& record, CString& text) {
  text.Empty();
  if (!GetNext(position, record)) return 0;
  return ReadSegmentText(record, text);
}

BOOL CMailBox::GetPrev(POSITION& position, CMailIndex*& record, CString& text) {
  text.Empty();
  if (!GetPrev(position, record)) return 0;
  return ReadSegmentText(record, text);
}

// ---- adding, changing, removing

void CMailBox::Enter(CMailIndex* record, POSITION position) {
  m_numbers.SetAt(record->iNumber, position);
  if (!record->strMessageID.IsEmpty()) m_ids.SetAt(record->strMessageID, position);
}

// where: 0 tail, 1 head, 2 after `at`, 3 before `at`.
POSITION CMailBox::Place(CMailIndex* record, POSITION at, int where) {
  if (!record) return nullptr;
  POSITION p = where == 0   ? m_list.AddTail(record)
               : where == 1 ? m_list.AddHead(record)
               : where == 2 ? m_list.InsertAfter(at, record)
                            : m_list.InsertBefore(at, record);
  Enter(record, p);
  return p;
}

POSITION CMailBox::AddTail(CMailIndex* record) { return Place(record, nullptr, 0); }
POSITION CMailBox::AddHead(CMailIndex* record) { return Place(record, nullptr, 1); }
POSITION CMailBox::InsertAfter(POSITION position, CMailIndex* record) {
  return position ? Place(record, position, 2) : nullptr;
}
POSITION CMailBox::InsertBefore(POSITION position, CMailIndex* record) {
  return position ? Place(record, position, 3) : nullptr;
}

BOOL CMailBox::AppendData(CLockedRandomFile* data, const CString& text, int& offset, int& length) {
  offset = length = 0;
  if (text.GetLength() > 0x7FFFFFFF - kMailBoxDelimiterLength) return 0;
  std::string segment(kMailBoxDelimiter, kMailBoxDelimiterLength);
  segment.append(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()));
  DWORD size = static_cast<DWORD>(segment.size());
  int at;
  if (data) {
    at = data->Append(size, segment.data());
    if (at == -1) m_strLastError = data->GetErrorText();
  } else {
    CLockedRandomFile file;
    at = file.AppendFile(m_strDataFile, size, segment.data());
    if (at == -1) m_strLastError = file.GetErrorText();
  }
  if (at == -1) return 0;
  offset = at;
  length = static_cast<int>(size);
  return 1;
}

BOOL CMailBox::ParseForIndex(int mode, int* flags, const CString& text, CMailText& mail) {
  if (flags) *flags = 0;
  mail.ParseServerMailInfo(text);
  CString version = mail.GetMimeVersionD(), type = mail.GetContentTypeD();
  if (mode == 0 || mode > 3 || !flags) {
    if (CMailText::FindAttachKind(version, type)) mail.ParseMailText(text);
    return 1;
  }
  if (CMailText::FindAttachKindVcs(mode, version, type, mail.GetContentDispositionD())) {
    mail.ParseMailText(text);
    if ((mode & 1) && mail.FindVCalendar()) *flags |= 1;
    if ((mode & 2) && mail.FindVCard()) *flags |= 2;
  }
  return 1;
}

CMailIndex* CMailBox::BuildIndex(int offset, int length, const CString& text, CMailText& mail, int mode,
                                 int* flags) {
  ParseForIndex(mode, flags, text, mail);
  int priority = LeadingNumber(mail.GetXPriorityD());
  if (priority <= 0) priority = 3;
  if (priority > 5) priority = 5;
  return new CMailIndex(NewNumber(), mail.GetMessageIDD(), NowGmt(), 0, 0, priority, mail.GetToCcBccCountD(), -1, 0,
                        mail.GetReD(), mail.GetFromD(), mail.GetToD(), CString(), mail.GetSubjectD(),
                        mail.GetSendTimeD(), mail.GetAttachCountNoVCard(), CString(), CString(), CString(), offset,
                        length);
}

CMailIndex* CMailBox::CreateIndex(CLockedRandomFile* data, const CString& text, CMailText& mail, int mode,
                                  int* flags) {
  int offset = 0, length = 0;
  if (!AppendData(data, text, offset, length)) return nullptr;
  return BuildIndex(offset, length, text, mail, mode, flags);
}

POSITION CMailBox::AddText(CLockedRandomFile* data, bool useData, const CString& text, int mode, int* flags,
                           POSITION at, int where) {
  if (useData && !data) return nullptr;
  if (where >= 2 && !at) return nullptr;
  CMailText mail(0, CString(), CString(), CString());
  CMailIndex* record = CreateIndex(data, text, mail, mode, flags);
  if (!record) return nullptr;
  POSITION p = Place(record, at, where);
  m_bModified = 1;
  return p;
}

POSITION CMailBox::AddTail(const CString& text, int mode, int* flags) {
  return AddText(nullptr, false, text, mode, flags, nullptr, 0);
}
POSITION CMailBox::AddHead(const CString& text, int mode, int* flags) {
  return AddText(nullptr, false, text, mode, flags, nullptr, 1);
}
POSITION CMailBox::InsertAfter(POSITION position, const CString& text, int mode, int* flags) {
  return AddText(nullptr, false, text, mode, flags, position, 2);
}
POSITION CMailBox::InsertBefore(POSITION position, const CString& text, int mode, int* flags) {
  return AddText(nullptr, false, text, mode, flags, position, 3);
}
POSITION CMailBox::AddTail(CLockedRandomFile* data, const CString& text, int mode, int* flags) {
  return AddText(data, true, text, mode, flags, nullptr, 0);
}

BOOL CMailBox::ModifyIndex(POSITION position, CMailText& mail) {
  CMailIndex* record = GetAtIndex(position);
  if (!record || mail.GetTextState() != 2) return 0;
  int offset = 0, length = 0;
  CString text = mail.GetBufferE();
  if (!AppendData(nullptr, text, offset, length)) return 0;
  // The Message-ID may change: the table follows the record.
  void* entry = nullptr;
  if (!record->strMessageID.IsEmpty() && m_ids.Lookup(record->strMessageID, entry) && entry == position)
    m_ids.RemoveKey(record->strMessageID);
  SetAll(record->iNumber, mail.GetMessageIDD(), NowGmt(), record->iAppValue1, record->iAppValue2,
         LeadingNumber(mail.GetXPriorityD()), mail.GetToCcBccCountD(), record->iBoxValue1, record->iBoxValue2,
         mail.GetReD(), mail.GetFromD(), mail.GetToD(), record->strTransient, mail.GetSubjectD(), mail.GetSendTimeD(),
         mail.GetAttachCountNoVCard(), CString(), CString(), CString(), offset, length, record);
  if (!record->strMessageID.IsEmpty()) m_ids.SetAt(record->strMessageID, position);
  m_bModified = 1;
  return 1;
}

void CMailBox::SetAll(int number, const CString& messageId, int added, int app1, int app2, int priority,
                      int recipientCount, int box1, int box2, const CString& replyTarget, const CString& sender,
                      const CString& recipients, const CString& transient, const CString& subject, int sent,
                      int attachmentCount, const CString& text1, const CString& text2, const CString& text3,
                      int offset, int length, CMailIndex* record) {
  if (!record) return;
  record->Copy(CMailIndex(number, messageId, added, app1, app2, priority, recipientCount, box1, box2, replyTarget,
                          sender, recipients, transient, subject, sent, attachmentCount, text1, text2, text3, offset,
                          length));
}

void CMailBox::GetAll(const CMailIndex* r, int& number, CString& messageId, int& added, int& app1, int& app2,
                      int& priority, int& recipientCount, int& box1, int& box2, CString& replyTarget, CString& sender,
                      CString& recipients, CString& transient, CString& subject, int& sent, int& attachmentCount,
                      CString& text1, CString& text2, CString& text3, int& offset, int& length) {
  if (!r) return;
  number = r->iNumber;
  messageId = r->strMessageID;
  added = r->tAdded;
  app1 = r->iAppValue1;
  app2 = r->iAppValue2;
  priority = r->iPriority;
  recipientCount = r->iRecipientCount;
  box1 = r->iBoxValue1;
  box2 = r->iBoxValue2;
  replyTarget = r->strReplyTarget;
  sender = r->strSender;
  recipients = r->strRecipients;
  transient = r->strTransient;
  subject = r->strSubject;
  sent = r->tSent;
  attachmentCount = r->iAttachmentCount;
  text1 = r->strAppText1;
  text2 = r->strAppText2;
  text3 = r->strAppText3;
  offset = r->iOffset;
  length = r->iLength;
}

BOOL CMailBox::RemoveAt(POSITION position) {
  if (!position) return 0;
  CMailIndex* record = m_list.GetAt(position);
  m_numbers.RemoveKey(record->iNumber);
  if (!record->strMessageID.IsEmpty()) m_ids.RemoveKey(record->strMessageID);
  m_list.RemoveAt(position);
  m_removedNumbers.SetAt(record->iNumber, m_removed.AddTail(record));
  m_bModified = 1;
  return 1;
}

BOOL CMailBox::RemoveAt(int number) {
  POSITION p = FindIndex(number);
  return p ? RemoveAt(p) : 0;
}

POSITION CMailBox::Unremove(int number) {
  void* found = nullptr;
  if (!m_removedNumbers.Lookup(number, found)) return nullptr;
  POSITION at = static_cast<POSITION>(found);
  CMailIndex* record = m_removed.GetAt(at);
  m_removed.RemoveAt(at);
  m_removedNumbers.RemoveKey(number);
  m_bModified = 1;
  return AddTail(record);
}

void CMailBox::RemoveAll() {
  m_nNextNumber = 0;
  while (!m_list.IsEmpty()) delete m_list.RemoveHead();
  while (!m_removed.IsEmpty()) delete m_removed.RemoveHead();
  ClearTables();
  m_stampIndex.Clear();
  m_stampData.Clear();
  m_stampIndex.SetPath(m_strIndexFile);
  m_stampData.SetPath(m_strDataFile);
}

CLockedRandomFile* CMailBox::OpenData(const CString& path) {
  auto* file = new CLockedRandomFile;
  if (file->Open(path)) return file;
  m_strLastError = file->GetErrorText();
  delete file;
  return nullptr;
}

BOOL CMailBox::CloseData(CLockedRandomFile* file) {
  if (!file) return 0;
  file->Close();
  delete file;
  return 1;
}
