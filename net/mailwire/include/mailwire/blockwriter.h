// The writer of a message to send: from the root record, the main groups and the attachments
// it chooses the top-level type, boundaries, Message-ID and Date, each part's transfer
// encoding and charset, writes the whole RFC 822/MIME text and parses it back into a tree.
#pragma once

#include <ctime>

#include "mailwire/mimeheader.h"
#include "mailwire/nodetree.h"
#include "mailwire/records.h"

class CBlockMail : public CMailRecord {
  DECLARE_DYNCREATE(CBlockMail)
 public:
  CBlockMail() { Clear(); }
  CBlockMail(const CBlockMail& other) : CMailRecord() { CopyFrom(other); }
  CBlockMail& operator=(const CBlockMail& other) {
    CopyFrom(other);
    return *this;
  }
  ~CBlockMail() override { Clear(); }
  void Clear();
  void CopyFrom(const CBlockMail& other);
  CBlockMail* Clone() const;
  BOOL IsPartKind() const override;
  CMailRecord* CreateObject(const CMailRecord* source) const override;
  int GetPartKind() const override { return 1; }

  int iHeaderMode = 1;  // 0 or 1: the extra headers are not written
  CString strPartType, strTargetName, strFileName, strContentID;
  CStringArray arrFieldNames, arrFieldValues;
  // Set by the writer: the related group's boundary, the boundary line before the part, and the
  // part's own boundary (emptied).
  CString strOuterBoundary, strDelimiter, strBoundary;
  CMimeHeader hdrPart;
  CString strPartHeader;
  CString strPartContent;
};

class CBlockWriter : public CWnd {
 public:
  // roots: a list holding the CRootMail (or empty); mains: CMainMail groups of CBlockMail;
  // attachments: CBlockMail. 1 when the text was written and parsed back into tree.
  BOOL Build(CObList& roots, CObList& mains, CObList& attachments, CTreeList& tree, CString& out);
  // code: 0/5 Base64, 1 x-uuencode, 2 7bit (no header), 3 8bit, 4 Binary, 6 quoted-printable;
  // charset 11 adds charset=iso-2022-jp.
  static void ChooseEncoding(const CString& contentType, const CString& body, int& code, int& charset);
  static CString MakeBoundary();
  static CString MakeMessageId(const CString& from);
  // With the local time given (null: it could not be read, and random numbers take the date's
  // place).
  static CString MakeMessageId(const CString& from, const struct tm* local);
  static CString MakeDate();
  static CString TopLevelType(CObList& roots, CObList& mains, CObList& attachments);

 protected:
  void WritePart(CBlockMail& block, bool attachment, std::string& out);
  static CString Render(const CMimeHeader& header);
};
