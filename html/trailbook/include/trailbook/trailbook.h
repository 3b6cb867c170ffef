// trailbook: the viewer family's marks (bookmarks), viewer preferences, window list and the
// small shared services its programs use: named shared blocks, Japanese failure messages,
// URL and list texts. Clients bind every export by its ordinal (the export table); classes
// export their members with the ordinary C++ linkage.
//
// All texts are Shift-JIS.
#pragma once

#include "mfc/afx.h"
#include "win32/owned.h"
#include "win32/types.h"
#include "trailbook/history.h"

#define TRAILBOOK_API PEL_EXPORT
#define TRAILBOOK_FN extern "C" PEL_EXPORT

// ---- shared blocks

// A view of a named paging-file mapping "<base>:0x%08X" with a read/write position. The block
// may have been written by another process: a read or write that would pass the mapped size
// stops at it (nothing past the end is touched) and a read string's length is bounded by
// what is left.
class TRAILBOOK_API CSharedBlock {
 public:
  CSharedBlock();
  ~CSharedBlock();
  CSharedBlock(const CSharedBlock&) = delete;
  CSharedBlock& operator=(const CSharedBlock&) = delete;

  BOOL Create(LPCSTR baseName, DWORD id, DWORD size);
  BOOL Open(LPCSTR baseName, DWORD id);
  void Close();
  // Each gives the new position.
  DWORD Write(const void* bytes, DWORD count);
  DWORD Read(void* dest, DWORD count);
  static DWORD GetStringSize(LPCSTR text);
  DWORD WriteString(LPCSTR text);
  DWORD ReadString(CString& out);

  BYTE* GetData() const { return static_cast<BYTE*>(m_view.get()); }
  LONG GetSize() const { return m_nSize; }
  DWORD GetPosition() const { return m_nPos; }
  void SetPosition(DWORD pos) { m_nPos = pos; }
  // Bytes actually mapped (also for an opened block, whose size reads -1).
  DWORD GetMappedSize() const { return m_nMapped; }
  BOOL IsOpen() const { return m_view ? TRUE : FALSE; }

 private:
  BOOL mapWhole(DWORD size);

  pel::win32::UniqueHandle m_hMap;
  pel::win32::UniqueView m_view;
  LONG m_nSize;
  DWORD m_nPos;
  DWORD m_nMapped;
};

// ---- messages (shown with the application's message box, OK only)

TRAILBOOK_FN void ReportMemoryException();
TRAILBOOK_FN void ReportArchiveException(CArchiveException* e);
TRAILBOOK_FN LPCSTR GetArchiveExceptionText(CArchiveException* e);
// kind 0 open, 1 read, 2 save; any other kind shows nothing.
TRAILBOOK_API void ReportFileError(int kind, CString fileName, CFileException* e);
TRAILBOOK_FN LPCSTR GetFileExceptionText(CFileException* e);

// ---- control lookup
TRAILBOOK_FN HRESULT GetControlClsid(LPCSTR progId, GUID* clsid);
struct IUnknown;
// Fills both arrays with -1, then with the identifiers of the members (27 at most) and events
// (9 at most) whose declarations are as the control must have them.
TRAILBOOK_FN BOOL MapControlDispIds(IUnknown* control, LONG* memberIds, int memberCount, LONG* eventIds,
                                    int eventCount);

// ---- marks

class TRAILBOOK_API CMarkNode {
 public:
  enum : DWORD { kLink = 0, kFolder = 1, kSeparator = 2, kKindMask = 3, kNewFolder = 5 };
  // Nesting of folders that a reader accepts (files and archives come from users).
  enum : int { kMaxDepth = 256 };

  CMarkNode();
  virtual ~CMarkNode();
  CMarkNode(const CMarkNode&) = delete;
  CMarkNode& operator=(const CMarkNode& node);

  CMarkNode* AddChild(DWORD kind, LPCSTR title, LPCSTR url, LPCSTR description);
  void RemoveChild(CMarkNode* node);
  CMarkNode* Clone() const;
  BOOL Load(LPCSTR path);
  BOOL Save(LPCSTR path) const;
  // Throws CArchiveException (a nesting past kMaxDepth reads as a bad format) and the file's
  // exceptions.
  void Serialize(CArchive& ar);
  void Clear();
  void DeleteChildren();

  BOOL ImportFavorites(LPCSTR folder);
  BOOL ParseBookmarkHtml(LPCSTR text);
  void WriteBookmarkHtml(CString& out) const;

  DWORD Kind() const { return m_nKind & kKindMask; }
  int GetChildCount() const { return static_cast<int>(m_children.GetSize()); }
  CMarkNode* GetChild(int i) const { return static_cast<CMarkNode*>(m_children[i]); }

  DWORD m_nKind;
  CString m_strTitle;
  CString m_strURL;
  CString m_strDescription;
  CPtrArray m_children;

 private:
  void serialize(CArchive& ar, int depth);
  BOOL importFavorites(LPCSTR folder, int depth);
  void writeEntries(CString& out, int level) const;
};

class TRAILBOOK_API CMarkFile : public CMarkNode {
 public:
  CMarkFile();
  ~CMarkFile() override;
  CMarkFile& operator=(const CMarkNode& node);
  void IndexSubtree(CMarkNode* node);
  void UnindexSubtree(CMarkNode* node);
  void ClearIndex() { m_index.RemoveAll(); }
  // -1: the root; else index entry i, or null outside the index.
  CMarkNode* GetNode(int i);
  int FindNode(CMarkNode* node) const;
  int GetIndexSize() const { return static_cast<int>(m_index.GetSize()); }
  BOOL Load(LPCSTR path);
  BOOL Save(LPCSTR path) const { return CMarkNode::Save(path); }
  void Reset();

 private:
  CPtrArray m_index;
};

TRAILBOOK_API LPCSTR EscapeMarkText(LPCSTR text, CString& out);
TRAILBOOK_API LPCSTR UnescapeMarkText(LPCSTR text, CString& out);

// ---- window list and notices

TRAILBOOK_FN LONG RegisterWindow(HWND hwnd);
TRAILBOOK_FN void UnregisterWindow(HWND hwnd);
TRAILBOOK_FN LONG GetWindowSlotCount();
TRAILBOOK_FN LONG CountLiveWindows();
TRAILBOOK_FN HWND GetWindowAt(LONG index);
TRAILBOOK_FN LONG FindWindowSlot(HWND hwnd);
TRAILBOOK_FN HWND GetFirstLiveWindow();
TRAILBOOK_FN void NotifyVisitList(LPCSTR url);

// ---- associations

TRAILBOOK_FN BOOL IsDefaultBrowser();
TRAILBOOK_FN BOOL SetDefaultBrowser();
TRAILBOOK_FN BOOL IsControlType(LPCSTR url);
TRAILBOOK_API BOOL GetOpenCommand(LPCSTR extension, CString& out);

// ---- URL, menu and list texts

TRAILBOOK_API void GetFileNameFromURL(LPCSTR url, CString& name);
TRAILBOOK_API void MakeRecentMenuText(int number, LPCSTR text, CString& out);
TRAILBOOK_API int CompleteURL(LPCSTR text, CString& out);
TRAILBOOK_API void StripBlanks(LPCSTR text, CString& out);
TRAILBOOK_API LPCSTR ParseListField(LPCSTR pos, BOOL quotesAllowed, CString& out);
TRAILBOOK_FN LONG ParseNumber(LPCSTR text);
class CDC;
// Takes one more byte out of the middle (for "...") until the text fits `width` pixels.
TRAILBOOK_API void EllipsizeText(CDC* dc, LPCSTR text, int width, CString& out);

#include "trailbook/prefs.h"
