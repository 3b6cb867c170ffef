// CUUEncodeParser: the uuencoded blocks that older mail carries inside a plain-text body, each
// split into its lines and decoded, with the text around them kept as item 0.
#pragma once

#include "mailwire/containers.h"
#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CUUEncodeParser : public CWnd {
 public:
  CUUEncodeParser() { Clear(); }
  ~CUUEncodeParser() override { Clear(); }
  CUUEncodeParser(const CUUEncodeParser&) = delete;
  CUUEncodeParser& operator=(const CUUEncodeParser&) = delete;

  void Clear();
  int Parse(const CString& text);
  int GetCount() const { return static_cast<int>(fields[10].GetSize()); }
  CString GetText() const { return text; }
  CString GetData(int index = 0) const { return Field(4, index); }
  CString GetDecodedData(int index = 0) const { return Field(10, index); }
  CString GetFileName(int index = 0) const { return Field(3, index); }
  CString GetFileNameDecoded(int index = 0) const { return Field(9, index); }
  CString GetField(int field, int index) const { return Field(field, index); }

  // Offsets and lengths of the blocks of a text; gives their number.
  int FindBlocks(const CString& text, CDWordArray& starts, CDWordArray& lengths);
  int CountItems(const CString& text);

  CString source;
  CString text;
  CStringPtrArray fields[12];
  CDWordArray blockStarts, blockLengths, gapStarts, gapLengths;

 protected:
  CString Field(int field, int index) const;
};
