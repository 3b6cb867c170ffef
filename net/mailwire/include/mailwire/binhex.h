// BinHex: the 4.0 text form of Macintosh files (and the older "#" hexadecimal forms when
// reading), with CBinHexFile, the holder of one decoded part.
#pragma once

#include "mailwire/containers.h"
#include "mfc/afxwin.h"

// 1 when the text decodes: the file name ('_' read as a blank) and both forks; the name is
// given as far as it was read also on failure.
BOOL BinHexDecode(const CString& text, CString& fileName, CString& dataFork, CString& resourceFork);
// The 4.0 text of the forks under the file-name part of path; 0 (output empty) when both are empty.
BOOL BinHexEncode(const CString& path, const CString& dataFork, const CString& resourceFork, CString& out);

class CBinHexFile : public CWnd {
 public:
  CBinHexFile() = default;
  ~CBinHexFile() override { Clear(); }
  CBinHexFile(const CBinHexFile&) = delete;
  CBinHexFile& operator=(const CBinHexFile&) = delete;

  void Clear();
  // Keeps the text; on success the data fork is the one block (the resource fork is dropped).
  BOOL Decode(const CString& text);
  CString GetText() const { return m_strText; }
  CString GetFileName() const { return m_strFileName; }
  int GetCount() const { return static_cast<int>(m_blocks.GetSize()); }
  CString GetAt(int index) const { return m_blocks.GetAt(index); }
  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

 protected:
  CString m_strText;
  CString m_strFileName;
  CStringPtrArray m_blocks;
  DECLARE_MESSAGE_MAP()
};
