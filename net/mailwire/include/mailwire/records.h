// The records by which a mail text describes a message: the root record, body groups, and the
// interface every record kind shares so that records are copied without knowing their class.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/coll.h"

// The record kinds' shared operations.
class CMailRecord : public CWnd {
  DECLARE_DYNAMIC(CMailRecord)
 public:
  // 1 when this object is of the class whose slot is called (or derived from it).
  virtual BOOL IsPartKind() const = 0;
  // A new object of that class assigned from `source`, when this object is of it; else null.
  virtual CMailRecord* CreateObject(const CMailRecord* source) const = 0;
  // 1 part (the multipart block code's record), 2 root, 3 body group.
  virtual int GetPartKind() const = 0;
};

class CRootMail : public CMailRecord {
  DECLARE_DYNCREATE(CRootMail)
 public:
  CRootMail() { Clear(); }
  CRootMail(const CRootMail& other) : CMailRecord() { *this = other; }
  CRootMail& operator=(const CRootMail& other);
  ~CRootMail() override { Clear(); }
  // Empties the strings and arrays; the header mode stays.
  void Clear();
  BOOL IsPartKind() const override;
  CMailRecord* CreateObject(const CMailRecord* source) const override;
  int GetPartKind() const override { return 2; }

  int iHeaderMode = 0;
  CString strSubject, strFrom, strTo, strCc, strBcc, strContentType, strTargetName, strDisposition, strContentID;
  CStringArray arrFieldNames, arrFieldValues;
  CString strOuterBoundary, strDelimiter, strBoundary;
};

class CMainMail : public CMailRecord {
  DECLARE_DYNCREATE(CMainMail)
 public:
  CMainMail() : m_records(10) { RemoveAll(); }
  CMainMail(const CMainMail& other) : CMailRecord(), m_records(10) { *this = other; }
  // A deep copy: each record made anew through its own run-time class.
  CMainMail& operator=(const CMainMail& other);
  ~CMainMail() override { RemoveAll(); }
  void RemoveAll();
  BOOL IsPartKind() const override;
  CMailRecord* CreateObject(const CMailRecord* source) const override;
  int GetPartKind() const override { return 3; }

  CObList m_records;  // owned records, in body order
};
