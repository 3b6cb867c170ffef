// CMimeHeader: the fields of one header block in their order, each a name and its raw value
// (folded lines and encoded words as they stand), with an index from the lower-case name to
// the list positions of the fields of that name.
#pragma once

#include "mailwire/containers.h"
#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CMimeField : public CObject {
 public:
  CMimeField(const CString& name, const CString& value) : m_strName(name), m_strValue(value) {}
  CString m_strName;
  CString m_strValue;
};

class CMimeHeader : public CWnd {
 public:
  CMimeHeader();
  CMimeHeader(const CMimeHeader& other);
  CMimeHeader& operator=(const CMimeHeader& other);
  ~CMimeHeader() override;

  void RemoveAll();
  void Copy(const CMimeHeader& other);
  void Copy(const CStringArray& names, const CStringArray& values);
  // Adds names[i] with values[i] for every name (values holding fewer are taken as empty).
  void Append(const CStringArray& names, const CStringArray& values);
  void GetAll(CStringArray& names, CStringArray& values) const;

  POSITION AddTail(const CString& name, const CString& value);
  POSITION AddHead(const CString& name, const CString& value);

  POSITION GetHeadPosition() const { return m_fields.GetHeadPosition(); }
  INT_PTR GetCount() const { return m_fields.GetCount(); }
  BOOL GetNext(POSITION& pos, CString& name, CString& value) const;
  BOOL GetAt(POSITION pos, CString& name, CString& value) const;

  // By name, without regard to case (double-byte characters are left alone).
  BOOL Lookup(const CString& name, CPtrArray& positions) const;
  BOOL GetValues(const CString& name, CStringArray& values) const;
  POSITION GetFirstPosition(const CString& name) const;
  INT_PTR GetCount(const CString& name) const;
  BOOL GetValue(const CString& name, CString& value) const;
  CString GetValue(const CString& name) const;
  BOOL GetValueUnfolded(const CString& name, CString& value) const;
  CString GetValueUnfolded(const CString& name) const;
  BOOL GetValuesJoined(const CString& name, CString& value) const;
  CString GetValuesJoined(const CString& name) const;

  BOOL RemoveAt(POSITION pos);
  BOOL Remove(const CString& name);
  BOOL SetAt(POSITION pos, const CString& name, const CString& value);

  // Splits a header block (lines ending CR LF, without the empty line after it) into fields.
  BOOL ParseHeader(const CString& text);
  // Writes every field as "name: value\r\n" (a "--" line without a value as the line alone);
  // inner lines of values become continuation lines, nothing is folded anew.
  BOOL BuildHeader(CString& out) const;
  BOOL IsValid() const;

  // Each field appended to destination with its encoded-words decoded (destination kept).
  BOOL DecodeFields(CMimeHeader& destination) const;
  // The value with its encoded-words decoded and the whole in Shift-JIS. Words of a charset
  // other than the Japanese ones are converted from it first; white space between two words
  // is dropped; an unclosed word stays as written.
  static BOOL DecodeWords(const CString& value, CString& out);

  // Encoding for sending: mode 5 B-words, 6 Q-words over ISO-2022-JP, 1 uuencoded, 2 JIS.
  // Content-Type and Content-Disposition encode only the Japanese runs of their parameters.
  BOOL EncodeFields(int mode, CMimeHeader& destination) const;
  static BOOL EncodeValue(BOOL whole, int mode, const CString& value, CString& out);
  // Words are split to at most 75 characters (each a whole ISO-2022-JP sequence) unless the
  // long-line setting is on, which keeps one word per token as earlier writers did.
  static BOOL EncodeWord(BOOL whole, int mode, const CString& text, CString& out);
  // Bodies by transfer kind: 1 x-uuencode, 2 7bit (JIS), 3 8bit, 4 binary, 5 base64, 6 QP.
  static BOOL EncodeBody(int kind, const CString& source, CString& out);
  static BOOL DecodeBody(int kind, const CString& source, CString& out);
  static BOOL DecodeText(int kind, const CString& source, CString& out);
  static void DotStuff(const CString& in, CString& out);
  static void DotUnstuff(const CString& in, CString& out);
  // Header lines longer than 76 characters broken at white space (nothing when the long-line
  // setting is on); a line without a place to break stays whole.
  static void FoldLines(const CString& header, CString& out);
  static void SetLongHeaderLines(BOOL on);
  static BOOL GetLongHeaderLines();
  void Trace() const;

  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }

 protected:
  static CString Key(const CString& name);
  CMimeField* Field(POSITION pos) const { return static_cast<CMimeField*>(m_fields.GetAt(pos)); }
  // Takes the position out of its name's index array (dropped when empty); FALSE when the
  // name is not indexed.
  BOOL Unindex(POSITION pos);
  CPtrList m_fields;
  CMapStringToInfo m_index;
  DECLARE_MESSAGE_MAP()
};
