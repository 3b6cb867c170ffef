// CMailTokenizer: a header value as MIME-mode tokens with their kinds and byte offsets, the
// bare addresses of an address list, and the first address cut off a list.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"

class CMailToken : public CObject {
 public:
  CMailToken(const CString& text, int kind, int offset) : m_strText(text), m_nKind(kind), m_nOffset(offset) {}
  CString m_strText;
  int m_nKind;
  int m_nOffset;  // of the token's first byte in the value
};

class CMailTokenizer : public CWnd {
 public:
  CMailTokenizer() : m_tokens(10) {}
  ~CMailTokenizer() override { RemoveAll(); }

  // A quoted string, comment or domain literal is three tokens (opening character, content,
  // closing character); an unclosed one leaves its opening character as a kind-2 token.
  BOOL Tokenize(const CString& value);
  POSITION GetHeadPosition() const { return m_tokens.GetHeadPosition(); }
  POSITION GetTailPosition() const { return m_tokens.GetTailPosition(); }
  CMailToken* GetNext(POSITION& pos) const { return static_cast<CMailToken*>(m_tokens.GetNext(pos)); }
  CMailToken* GetPrev(POSITION& pos) const { return static_cast<CMailToken*>(m_tokens.GetPrev(pos)); }
  INT_PTR GetCount() const { return m_tokens.GetCount(); }

  // The bare addresses of an address list; their number.
  int GetAddresses(const CString& value, CStringArray& addresses);
  // Cuts the first address off `list` into `first`; 0 when the list cannot be split.
  BOOL SplitFirstAddress(CString& list, CString& first);

 protected:
  void RemoveAll();
  void Add(const CString& text, int kind, int offset) { m_tokens.AddTail(new CMailToken(text, kind, offset)); }
  CObList m_tokens;
  CString m_strSource;
};
