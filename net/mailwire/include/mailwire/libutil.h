// Pieces the library's classes share: the file stamp, the header token scanner, the
// library's own strings and the send-type dialog.
#pragma once

#include "mfc/afxdlg.h"
#include "mfc/afxwin.h"
#include "mfc/file.h"

// Mail stores hold the user's private mail: a file a store has just made is its owner's alone
// (0600). Opens a file with `flags` (modeCreate among them) and makes it so when it is new.
BOOL OpenMailFile(CFile& file, const CString& path, UINT flags, CFileException* error);

// Notices when another process changed a file: its status as last refreshed.
class CFileStamp : public CWnd {
 public:
  explicit CFileStamp(const CString& path);
  CFileStamp(const CFileStamp* other = nullptr);
  CFileStamp(const CFileStamp& other) : CFileStamp(&other) {}
  ~CFileStamp() override;
  CFileStamp& operator=(const CFileStamp& other);

  void Clear();
  void CopyFrom(const CFileStamp* other);
  CString GetPath() const { return m_strPath; }
  void SetPath(const CString& path) { m_strPath = path; }
  void GetStatus(CFileStatus& status) const { status = m_status; }
  BOOL Exists() const { return m_bExists; }
  BOOL Refresh();
  // Sets the modification time to now; the stamp stays as it was when that fails.
  BOOL Touch();
  // Compares existence and the modification time only, in whole seconds: a rewrite within
  // the same second with the same time is not seen.
  BOOL IsUnchanged();
  // 0 and a zeroed record for an empty path, a missing file or a folder.
  static BOOL GetFileStatus(const CString& path, CFileStatus& status);
  static BOOL SetFileStatus(const CString& path, const CFileStatus& status);
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }
  // The window class's own map, which every exported class of the library hands out.
  static const AFX_MSGMAP* BaseMessageMap() { return CWnd::GetThisMessageMap(); }

 protected:
  CString m_strPath;
  BOOL m_bExists = FALSE;
  CFileStatus m_status;
  DECLARE_MESSAGE_MAP()
};

// Kinds of header tokens.
enum HeaderTokenKind {
  kTokenAtom = 1,      // mail-header mode
  kTokenMime = 2,      // MIME mode
  kTokenQuoted = 3,    // closed quoted string
  kTokenComment = 4,   // closed comment or domain literal
  kTokenSpecial = 6,   // one character of the mail-header specials
  kTokenTSpecial = 7,  // one character of the MIME specials
  kTokenControl = 8,
  kTokenEnd = 9,
  kTokenUnclosed = -1,
};

// Scans one token of header text from `text` (mode 0 mail header, 1 MIME), double-byte
// aware. The token (NUL-terminated, at most size - 1 bytes; a double-byte character is not
// cut) goes to `token`, its start offset to *start and its kind to *kind; returns the offset
// after the token. The text must be NUL-terminated.
int ScanHeaderToken(int mode, int* start, LPCSTR text, LPSTR token, int size, int* kind);

// String `id` of the library's string table; empty when it has none. Always 1.
BOOL LoadLibraryString(UINT id, CString& text);
// The module the library's resources lie in.
HINSTANCE MailwireResourceModule();

// Asks how to send a secured mail: the index of the chosen way (0 plain, 1 enveloped, ...).
class CSendTypeDialog : public CDialog {
 public:
  enum { IDD = 116, kFirstRadio = 1011, kLastRadio = 1017 };
  explicit CSendTypeDialog(CWnd* owner = nullptr);
  INT_PTR DoModal() override;
  int m_nSelect = -1;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  CWnd* m_pOwner;
};
