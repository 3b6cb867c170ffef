// CDataOpe: the mail library's utilities for files, folders, paths, disk space, locked file
// input and output, dates and times, and text. Callers make a short-lived instance (parent 0)
// on the stack. Paths are CP932 text in the system's form; the platform layer maps them.
#pragma once

#include <cstdint>
#include <ctime>

#include "mfc/afxwin.h"
#include "mfc/coll.h"
#include "mfc/file.h"
#include "mfc/sync.h"

class CDataOpe : public CWnd {
  DECLARE_DYNCREATE(CDataOpe)
 public:
  explicit CDataOpe(CWnd* parent = nullptr);
  ~CDataOpe() override;

  CString GetVersion() const { return m_strVersion; }
  CString GetLastErrorText() const { return m_strLastError; }
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

  // ---- paths and names (the system's form, double-byte aware)
  void SplitPath(const CString& path, CString& drive, CString& folder, CString& name, CString& extension);
  CString MakePath(const CString& drive, const CString& folder, const CString& name, const CString& extension);
  void GetFolder(const CString& path, CString& folder);
  void GetFileName(const CString& path, CString& name);
  void GetExtension(const CString& path, CString& extension);
  void GetDrive(const CString& path, CString& drive);
  void GetParentFolders(CStringList& list, const CString& path);
  CString GetFullPath(const CString& path);
  BOOL GetShortPath(const CString& path, CString& shortPath);
  BOOL GetTempFolder(CString& folder);
  static CString GetWindowsFolder();
  static CString GetSystemFolder();
  static CString GetComputerName();
  static CString GetUserName();

  // ---- tests and file information
  BOOL IsFile(const CString& path);
  BOOL IsDirectory(const CString& path);
  DWORD GetFileSize(const CString& path);
  BOOL GetFileTime(const CString& path, FILETIME* time);
  static BOOL GetAttributes(const CString& path, int& attributes);
  static BOOL SetAttributes(const CString& path, int attributes);
  static BOOL GetFindData(const CString& path, WIN32_FIND_DATAA* data);
  UINT GetDriveType(const CString& root);
  // Sizes that do not fit 32 bits read as 0xFFFFFFFF; HasDiskSpace counts in 64 bits.
  static BOOL GetDiskCapacity(int& bytes, const CString& root);
  BOOL GetDiskFreeSpace(int& bytes, const CString& root);
  BOOL HasDiskSpace(const CString& path, int needed, int margin);

  // ---- creating, deleting, copying, moving, listing
  BOOL CreateFolder(const CString& path, int mode);
  BOOL DeleteFolder(const CString& path, int mode);
  BOOL DeleteFile(const CString& path);
  BOOL CopyFile(const CString& source, const CString& target, BOOL failIfExists, BOOL folderReady, BOOL force);
  BOOL CopyFolder(const CString& source, const CString& target);
  BOOL MoveFile(const CString& source, const CString& target);
  BOOL ListFolder(CStringArray& array, const CString& pattern);
  BOOL ListFolderTree(CStringArray& array, const CString& folder);
  BOOL AddFolderTree(CStringArray& array, const CString& folder);
  BOOL ListFileTree(CStringArray& array, const CString& pattern);
  BOOL AddFileTree(CStringArray& array, const CString& pattern);
  BOOL FindFirstFile(const CString& pattern, CString& out);
  BOOL SearchPath(CString& out, const CString& name);
  BOOL SearchFile(CString& out, const CString& path, const CStringArray& folders);
  // The name handed out exists: made exclusively (0600) for the caller to fill.
  BOOL MakeTempName(const CString& folder, const CString& prefix, const CString& extension, CString& out);
  BOOL MakeTempFileName(const CString& prefix, const CString& extension, CString& out);

  // ---- locked file input and output
  // The lock name of a path: the MD5 text of its full path with letter case folded, so every
  // spelling the layer resolves to one file shares one lock.
  CString GetMutexName(const CString& path);
  // The prefix and the MD5 text of the path as GetMutexName normalises it.
  CString PathObjectName(LPCSTR prefix, const CString& path);
  BOOL LockName(const CString& path, CMutex*& mutex, CSingleLock*& lock);
  BOOL UnlockName(CMutex* mutex, CSingleLock* lock);
  BOOL LockRange(CFile* file, DWORD offset, DWORD length);
  BOOL UnlockRange(CFile* file, DWORD offset, DWORD length);
  BOOL ReadFile(const CString& path, CString& data);
  BOOL ReadLines(const CString& path, CStringArray& lines);
  BOOL WriteFile(const CString& path, const CString& data);
  BOOL WriteLines(const CString& path, const CStringArray& lines);
  BOOL AppendFile(const CString& path, const CString& data);
  // Mode 1 appends; any other mode puts the bytes before the old contents.
  BOOL AppendFile(int mode, const CString& path, const CString& data);

  // ---- dates and times. A GMT value is seconds whose local breakdown shows the Greenwich
  // wall clock: system time + Bias x 60, the zone's standard bias (daylight saving not applied).
  static int GMTToLocalTime(int gmt);
  int LocalTimeToGMT(int local);
  int GetCurrentTime(int& gmt);
  BOOL FormatGMT(int gmt, LPSTR buffer);
  // Mail and news header dates; years 1970-2036.
  BOOL ParseDate(LPCSTR text, int& gmt);
  int GetTimeZone(CString* zone);
  int ParseTimeZone(LPCSTR zone);
  static SYSTEMTIME* TmToSystemTime(const std::tm* tm, SYSTEMTIME* out);
  LPSTR FormatLocalDateTime(int gmt, LPSTR buffer, int size);
  BOOL FormatDateTime(const int* gmt, CString& date, CString& time, CString& zone);
  // The inverse of FormatDateTime; years 1970-2038.
  BOOL ParseDateTime(LPCSTR date, LPCSTR time, LPCSTR zone, int& gmt);

  // ---- text. Strings are byte strings; lengths are byte counts and NUL is an ordinary byte.
  void MemMove(void* dst, const void* src, int length);
  void MemCopy(void* dst, const void* src, int length);
  void CopyString(CString& dst, const CString& src);
  static void JoinString(CString& dst, const CString& a, const CString& b);
  static void JoinString(CString& dst, const CString& a, const CString& b, const CString& c);
  void AppendString(CString& dst, const CString& a);
  void AppendString(CString& dst, const CString& a, const CString& b);
  static void AppendString(CString& dst, const CString& a, const CString& b, const CString& c);
  void LeftString(CString& dst, const CString& src, int n);
  static void RightString(CString& dst, const CString& src, int n);
  void MidString(CString& dst, const CString& src, int offset);
  void MidString(CString& dst, const CString& src, int offset, int n);
  BOOL InsertString(int offset, CString& dst, const CString& text);

  BOOL SearchForward(int& position, int& match, const char* buffer, int length, const CString& pattern);
  BOOL SearchBackward(int& position, int& match, const char* buffer, int length, const CString& pattern);
  BOOL SearchBuffer(int& position, int& match, const char* buffer, int length, const CString& pattern,
                    int caseFlag, int direction);
  BOOL SearchPointer(const char*& cursor, const char*& match, const char* buffer, int length,
                     const CString& pattern);
  static BOOL FindString(int& position, int& match, const CString& text, const CString& pattern);
  static BOOL FindStringNoCase(int& position, int& match, const CString& text, const CString& pattern);
  static BOOL FindString(int& position, int& match, const CString& text, const CString& pattern, int caseFlag);
  static BOOL FindFirst(int& offset, const CString& text, const CString& pattern);
  static BOOL FindLast(int& offset, const CString& text, const CString& pattern);
  BOOL ReplaceString(int& position, CString& text, const CString& pattern, const CString& replacement);
  BOOL ReplaceStringNoCase(int& position, CString& text, const CString& pattern, const CString& replacement);
  BOOL Replace(int& position, CString& text, const CString& pattern, const CString& replacement, int caseFlag);
  BOOL ReplaceAll(int& position, CString& text, const CString& pattern, const CString& replacement,
                  int caseFlag);

  BOOL DivideMail(const CString& text, CString& header, CString& body);
  BOOL DivideHeader(const CString& text, CString& header);
  BOOL DivideBody(const CString& text, CString& body);
  void FoldLines(CString& dst, const CString& src, int width);
  void RemoveCrLf(CString& dst, const CString& src);
  void RemoveCr(CString& dst, const CString& src);
  void RemoveSpace(CString& dst, const CString& src);
  void UnfoldHeader(CString& dst, const CString& src);
  static void NormalizeCrLf(CString& dst, const CString& src);
  static void CollapseSpace(CString& dst, const CString& src);
  void IndentContinuation(const CString& src, CString& dst);
  void GetHeaderParam(const CString& name, const CString& value, CString& out);
  BOOL FindDoubleByteRun(int& position, int& start, const char* buffer, int length, CString& out);
  static BOOL ReadLine(CString& out, int& position, const CString& text);
  BOOL NextToken(CString& token, int& position, const CString& text, const CString& delimiters);
  BOOL SplitString(const CString& delimiters, const CString& text, CStringArray& array);
  BOOL JoinComma(const CStringArray& array, CString& out);
  static CString InsertThousandsCommas(const CString& number);

  // ---- dialogs and programs (on the calling user-interface thread)
  // The folder browser; 1 whether or not a folder was chosen (the folder changes only then).
  static BOOL BrowseFolder(CString& folder, HWND owner);
  int OpenFileDialog(CString& path, const CString& title, CString& folder, const CString& filter, int& filterIndex);
  int OpenFilesDialog(CStringArray& paths, const CString& title, CString& folder, const CString& filter,
                      int& filterIndex);
  BOOL GetDialogFiles(CWnd* dialog, CString& folder, CStringArray& paths);
  // The program that opens the document: the desktop's opener, for a document that opening
  // cannot run.
  BOOL FindExecutable(CString& program, const CString& document);
  // Starts the program with the arguments split by the layer's command-line rule (blanks
  // separate words; quotes keep blanks in one), never through a shell.
  BOOL ExecProgram(const CString& program, const CString& arguments);
  // Opens the document with its program; its path is always one argument.
  BOOL ExecDocument(const CString& document);
  // Dispatches window messages until the time is up or a quit message comes; sleeps while
  // none is waiting.
  void WaitWithMessages(int milliseconds);
  static void PumpMessages(int count);
  void GetTopWindows(CDWordArray& handles, CStringArray& titles, CStringArray& classes);
  static int NoOperation(int, int, int) { return 0; }

 protected:
  CString m_strVersion;
  CString m_strLastError;
  CWnd* m_pParent;

 private:
  BOOL Inspect(CException* e);
  BOOL AddEntries(CStringArray& array, const CString& pattern, bool filesDeep, bool foldersDeep);
  DECLARE_MESSAGE_MAP()
};
