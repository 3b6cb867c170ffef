// Mailbox maintenance: copying and moving messages, compaction, rebuilding the index from the
// data file, the file pair, sizes and free space.
#include <string>
#include <unordered_map>
#include <vector>

#include "mailwire/dataope.h"
#include "mailwire/inet.h"
#include "mailwire/mailbox.h"
#include "mailwire/mailtext.h"
#include "win32/file.h"
#include "win32/path.h"

namespace {

constexpr LONGLONG kDiskMargin = 16384;

ULONGLONG FileSize64(const CString& path) {
  CFileStatus status;
  return CFileStamp::GetFileStatus(path, status) ? status.m_size : 0;
}

// The folder a free-space question is asked of: the drive's root, or the path's folder.
CString SpaceRoot(const CString& path) {
  CDataOpe ope;
  CString drive, root;
  ope.GetDrive(path, drive);
  if (!drive.IsEmpty()) return drive + "\\";
  ope.GetFolder(ope.GetFullPath(path), root);
  return root;
}

bool FreeBytes(const CString& path, ULONGLONG& free) {
  free = 0;
  CString root = SpaceRoot(path);
  UINT type = GetDriveTypeA(root);
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_CDROM) return false;
  ULARGE_INTEGER available{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(root, &available, &total, &totalFree)) return false;
  free = available.QuadPart;
  return true;
}

CString DriveOf(const CString& path) {
  CDataOpe ope;
  CString drive;
  ope.GetDrive(path, drive);
  return drive;
}

// Removes the named files when the scope ends, unless told to keep them.
struct TempFiles {
  std::vector<CString> names;
  ~TempFiles() {
    CDataOpe ope;
    for (const CString& n : names)
      if (!n.IsEmpty()) ope.DeleteFile(n);
  }
};

}  // namespace

// ---- messages across mailboxes

POSITION CMailBox::CopyInto(CLockedRandomFile* data, POSITION position, CMailBox* other) {
  if (!other || other == this) return nullptr;
  CMailIndex* source = nullptr;
  CString text;
  // A text that cannot be read is not copied: the copy would be a delimiter line alone.
  if (!GetAt(position, source, text)) return nullptr;
  int offset = 0, length = 0;
  if (!other->AppendData(data, text, offset, length)) return nullptr;
  auto* record = new CMailIndex(*source);
  record->iNumber = other->NewNumber();
  record->iOffset = offset;
  record->iLength = length;
  record->iBoxValue1 = -1;
  record->iBoxValue2 = 0;
  record->strTransient.Empty();
  POSITION p = other->AddTail(record);
  other->SetModified(1);
  return p;
}

POSITION CMailBox::CopyTo(CLockedRandomFile* data, POSITION position, CMailBox* other) {
  return data ? CopyInto(data, position, other) : nullptr;
}

POSITION CMailBox::CopyTo(POSITION position, CMailBox* other) { return CopyInto(nullptr, position, other); }

POSITION CMailBox::MoveTo(CLockedRandomFile* data, POSITION position, CMailBox* other) {
  if (!data) return nullptr;
  POSITION p = CopyTo(data, position, other);
  if (p) RemoveAt(position);
  return p;
}

POSITION CMailBox::MoveTo(POSITION position, CMailBox* other) {
  POSITION p = CopyTo(position, other);
  if (p) RemoveAt(position);
  return p;
}

// ---- compaction

BOOL CMailBox::Compact() {
  LONGLONG used = 0, size = 0, free = 0;
  GetStatistics(used, size, free);
  if (!HasDiskSpace(m_strDataFile, used) || !HasDiskSpace(m_strIndexFile, 256LL * GetCount())) {
    m_strLastError = "there is not enough disk space to compact the mailbox";
    return 0;
  }
  CDataOpe ope;
  CString dataFolder, indexFolder, tmpData, tmpIndex;
  ope.GetFolder(ope.GetFullPath(m_strDataFile), dataFolder);
  ope.GetFolder(ope.GetFullPath(m_strIndexFile), indexFolder);
  TempFiles temporaries;
  if (!ope.MakeTempName(dataFolder, "tmp", "mbx", tmpData)) return 0;
  temporaries.names.push_back(tmpData);

  // The new data file: every live segment in list order.
  std::vector<int> offsets;
  {
    CLockedRandomFile* source = OpenData(m_strDataFile);
    if (!source) return 0;
    CLockedRandomFile* target = OpenData(tmpData);
    if (!target) {
      CloseData(source);
      return 0;
    }
    bool ok = true;
    for (POSITION p = m_list.GetHeadPosition(); p && ok;) {
      CMailIndex* record = m_list.GetNext(p);
      CString segment;
      int got = record->iOffset < 0 || record->iLength < 0
                    ? -1
                    : source->ReadAt(static_cast<DWORD>(record->iOffset), static_cast<DWORD>(record->iLength), segment);
      // A segment the data file no longer holds whole cannot be carried over.
      if (got != record->iLength) {
        m_strLastError = "a message's text is missing from the data file";
        ok = false;
        break;
      }
      int at = target->Append(static_cast<DWORD>(segment.GetLength()), segment);
      if (at == -1) {
        m_strLastError = target->GetErrorText();
        ok = false;
        break;
      }
      offsets.push_back(at);
    }
    CloseData(source);
    CloseData(target);
    if (!ok) return 0;
  }

  // The new index, with the new offsets, under the mailbox lock; both files then take their
  // places.
  HeldLock held;
  if (!TakeLock(held.mutex, held.lock)) return 0;
  if (!ope.MakeTempName(indexFolder, "tmp", "idx", tmpIndex)) return 0;
  temporaries.names.push_back(tmpIndex);
  std::vector<int> oldOffsets;
  size_t i = 0;
  for (POSITION p = m_list.GetHeadPosition(); p; ++i) {
    CMailIndex* record = m_list.GetNext(p);
    oldOffsets.push_back(record->iOffset);
    record->iOffset = offsets[i];
  }
  auto restore = [&] {
    size_t j = 0;
    for (POSITION p = m_list.GetHeadPosition(); p; ++j) m_list.GetNext(p)->iOffset = oldOffsets[j];
  };
  if (!WriteIndexTo(tmpIndex)) {
    restore();
    return 0;
  }
  if (!MoveFileExA(tmpData, m_strDataFile, MOVEFILE_REPLACE_EXISTING)) {
    m_strLastError = "the compacted data file cannot be moved into place";
    restore();
    return 0;
  }
  temporaries.names[0].Empty();
  if (ope.IsFile(m_strIndexFile)) CopyFileA(m_strIndexFile, m_strIndexFile + ".bak", FALSE);
  if (!MoveFileExA(tmpIndex, m_strIndexFile, MOVEFILE_REPLACE_EXISTING)) {
    // The data file is already the new one: the records in memory point into it.
    m_strLastError = "the compacted index cannot be moved into place";
    m_bModified = 1;
    return 0;
  }
  temporaries.names[1].Empty();
  // Removed records pointed into the old data file; they cannot be restored any more.
  while (!m_removed.IsEmpty()) delete m_removed.RemoveHead();
  m_removedNumbers.RemoveAll();
  m_removedNumbers.InitHashTable(4001);
  m_bModified = 0;
  m_stampIndex.Refresh();
  m_stampData.Refresh();
  return 1;
}

// ---- the file pair

BOOL CMailBox::IsConsistent() {
  if (!m_stampIndex.IsUnchanged() || !m_stampData.IsUnchanged()) return 0;
  BOOL indexExists = m_stampIndex.Exists(), dataExists = m_stampData.Exists();
  if (!indexExists && dataExists) return 0;
  if (indexExists && dataExists) {
    CFileStatus index, data;
    m_stampIndex.GetStatus(index);
    m_stampData.GetStatus(data);
    return index.m_mtime >= data.m_mtime;
  }
  return 1;
}

namespace {

// Copies one file over any existing target; a missing source has nothing to copy.
bool CopyOne(const CString& source, const CString& target) {
  CDataOpe ope;
  if (!ope.IsFile(source)) return true;
  if (CopyFileA(source, target, FALSE)) return true;
  ope.DeleteFile(target);
  return false;
}

}  // namespace

BOOL CMailBox::CopyMailBox(const CString& indexFile, const CString& dataFile) {
  bool indexSame = indexFile.CompareNoCase(m_strIndexFile) == 0;
  bool dataSame = dataFile.CompareNoCase(m_strDataFile) == 0;
  if (indexSame && dataSame) return 1;
  LONGLONG indexSize = static_cast<LONGLONG>(FileSize64(m_strIndexFile));
  LONGLONG dataSize = static_cast<LONGLONG>(FileSize64(m_strDataFile));
  MakeFolderOf(indexFile);
  MakeFolderOf(dataFile);
  if (indexSame) {
    if (!HasDiskSpace(dataFile, dataSize)) return 0;
    return CopyOne(m_strDataFile, dataFile);
  }
  if (dataSame) {
    if (!HasDiskSpace(indexFile, indexSize)) return 0;
    return CopyOne(m_strIndexFile, indexFile);
  }
  if (DriveOf(indexFile) == DriveOf(dataFile)) {
    if (!HasDiskSpace(indexFile, indexSize + dataSize)) return 0;
  } else if (!HasDiskSpace(indexFile, indexSize) || !HasDiskSpace(dataFile, dataSize)) {
    return 0;
  }
  if (!CopyOne(m_strIndexFile, indexFile)) return 0;
  if (!CopyOne(m_strDataFile, dataFile)) {
    CDataOpe ope;
    ope.DeleteFile(indexFile);
    return 0;
  }
  return 1;
}

BOOL CMailBox::MoveMailBox(const CString& indexFile, const CString& dataFile) {
  if (!CopyMailBox(indexFile, dataFile)) return 0;
  CDataOpe ope;
  if (indexFile.CompareNoCase(m_strIndexFile) != 0) ope.DeleteFile(m_strIndexFile);
  if (dataFile.CompareNoCase(m_strDataFile) != 0) ope.DeleteFile(m_strDataFile);
  return 1;
}

BOOL CMailBox::DeleteMailBox() {
  CDataOpe ope;
  BOOL index = ope.DeleteFile(m_strIndexFile);
  BOOL data = ope.DeleteFile(m_strDataFile);
  if (ope.IsFile(m_strIndexFile + ".bak")) ope.DeleteFile(m_strIndexFile + ".bak");
  return index && data;
}

BOOL CMailBox::ClearMailBox() {
  DeleteMailBox();
  RemoveAll();
  SetModified(1);
  return WriteMailBox();
}

void CMailBox::GetSize(LONGLONG& used, LONGLONG& fileSize) {
  used = 0;
  for (POSITION p = m_list.GetHeadPosition(); p;) used += m_list.GetNext(p)->iLength;
  fileSize = static_cast<LONGLONG>(FileSize64(m_strDataFile));
}

void CMailBox::GetStatistics(LONGLONG& used, LONGLONG& fileSize, LONGLONG& freeBytes) {
  GetSize(used, fileSize);
  ULONGLONG free = 0;
  freeBytes = FreeBytes(m_strDataFile, free) ? static_cast<LONGLONG>(free) : 0;
}

BOOL CMailBox::HasDiskSpace(const CString& path, LONGLONG bytes) {
  ULONGLONG free = 0;
  if (!FreeBytes(path, free)) return 0;
  return bytes < 0 || free >= static_cast<ULONGLONG>(bytes) + kDiskMargin;
}

// ---- rebuilding the index from the data file

int CMailBox::Notify(LPCSTR status, int number, int total, CArgumentMap& arguments, CArgumentMap& results) {
  arguments.RemoveAll();
  results.RemoveAll();
  arguments.AddString("strStatus", status);
  arguments.AddInt("iNo", number);
  arguments.AddInt("iTotalCount", total);
  if (!m_pCallback) return 1;
  return m_pCallback(m_pCallbackUser, &arguments, &results);
}

void CMailBox::Cancel() {
  if (!m_pCallback) {
    m_bCancel = 1;
    return;
  }
  CArgumentMap arguments, results;
  arguments.AddString("strStatus", "キャンセル");
  m_bCancel = m_pCallback(m_pCallbackUser, &arguments, &results) == 1 ? 0 : 1;
}

void CMailBox::ForceCancel() {
  if (m_pCallback) {
    CArgumentMap arguments, results;
    arguments.AddString("strStatus", "強制キャンセル");
    m_pCallback(m_pCallbackUser, &arguments, &results);
  }
  m_bForceCancel = 1;
}

namespace {
struct Remembered {
  int added, app1, app2;
};
}  // namespace

// Rebuild trusts the data file: a message whose own text holds the delimiter line comes back
// as two records.
BOOL CMailBox::Rebuild(INT_PTR user, ProgressCallBack callback) {
  m_pCallbackUser = user;
  m_pCallback = callback;
  m_bCancel = m_bForceCancel = 0;
  CArgumentMap arguments, results;
  CMemoryMappedFile mapped(0);
  bool mappedOpen = false;
  auto stopped = [&] { return m_bCancel || m_bForceCancel; };
  BOOL result = 0;
  [&] {
    if (stopped() || !Notify("開始", -1, -1, arguments, results)) return;
    CDataOpe ope;
    ULONGLONG size = ope.IsFile(m_strDataFile) ? FileSize64(m_strDataFile) : 0;
    if (size == 0) {
      RemoveAll();
      SetModified(1);
      if (stopped() || !Notify("書き込み中", -1, -1, arguments, results) || stopped()) return;
      result = WriteMailBox();
      return;
    }
    if (size > 0x7FFFFFFF) {
      m_strLastError = "the data file is larger than a mailbox can be";
      return;
    }
    if (stopped() || !Notify("情報取得中", -1, -1, arguments, results) || stopped()) return;
    void* view = nullptr;
    DWORD length = 0;
    if (!mapped.Open(m_strDataFile, 0)) {
      m_strLastError = mapped.GetErrorText();
      return;
    }
    mappedOpen = true;
    if (!mapped.Map(view, length) || !view) {
      m_strLastError = mapped.GetErrorText();
      return;
    }
    const char* bytes = static_cast<const char*>(view);
    int total = static_cast<int>(length);

    std::unordered_map<std::string, Remembered> remembered;
    for (POSITION p = m_list.GetHeadPosition(); p;) {
      const CMailIndex* r = m_list.GetNext(p);
      if (!r->strMessageID.IsEmpty()) remembered[r->strMessageID.str()] = Remembered{r->tAdded, r->iAppValue1, r->iAppValue2};
    }

    std::vector<int> starts;
    CString delimiter(std::string_view(kMailBoxDelimiter, kMailBoxDelimiterLength));
    for (int position = 0, match = 0; ope.SearchBuffer(position, match, bytes, total, delimiter, 1, 1);)
      starts.push_back(match);
    int count = static_cast<int>(starts.size());
    if (stopped() || !Notify("解析中", 0, count, arguments, results) || stopped()) return;
    RemoveAll();
    CMailText mail(0, CString(), CString(), CString());
    for (int i = 1; i <= count; ++i) {
      if (stopped() || !Notify("解析中", i, count, arguments, results) || stopped()) return;
      int start = starts[static_cast<size_t>(i - 1)];
      int end = i < count ? starts[static_cast<size_t>(i)] : total;
      int segment = end - start;
      if (segment <= 0) continue;
      CString text(std::string_view(bytes + start + kMailBoxDelimiterLength,
                                    static_cast<size_t>(segment - kMailBoxDelimiterLength)));
      CMailIndex* record = BuildIndex(start, segment, text, mail, 0, nullptr);
      auto old = record->strMessageID.IsEmpty() ? remembered.end() : remembered.find(record->strMessageID.str());
      if (old != remembered.end()) {
        record->tAdded = old->second.added;
        record->iAppValue1 = old->second.app1;
        record->iAppValue2 = old->second.app2;
      }
      AddTail(record);
    }
    if (stopped() || !Notify("書き込み中", -1, -1, arguments, results) || stopped()) return;
    SetModified(1);
    result = WriteMailBox() && !stopped();
  }();
  if (mappedOpen) {
    mapped.Unmap();
    mapped.Close();
  }
  Notify("終了", -1, -1, arguments, results);
  m_pCallback = nullptr;
  m_pCallbackUser = 0;
  m_bCancel = m_bForceCancel = 0;
  return result;
}
