// The root record, body groups and their copies by run-time class.
#include "mailwire/records.h"

IMPLEMENT_DYNAMIC(CMailRecord, CWnd)
IMPLEMENT_DYNCREATE(CRootMail, CMailRecord)
IMPLEMENT_DYNCREATE(CMainMail, CMailRecord)

// ---- CRootMail

CRootMail& CRootMail::operator=(const CRootMail& other) {
  if (this == &other) return *this;
  iHeaderMode = other.iHeaderMode;
  strSubject = other.strSubject;
  strFrom = other.strFrom;
  strTo = other.strTo;
  strCc = other.strCc;
  strBcc = other.strBcc;
  strContentType = other.strContentType;
  strTargetName = other.strTargetName;
  strDisposition = other.strDisposition;
  strContentID = other.strContentID;
  arrFieldNames.Copy(other.arrFieldNames);
  arrFieldValues.Copy(other.arrFieldValues);
  strOuterBoundary = other.strOuterBoundary;
  strDelimiter = other.strDelimiter;
  strBoundary = other.strBoundary;
  return *this;
}

void CRootMail::Clear() {
  for (CString* s : {&strSubject, &strFrom, &strTo, &strCc, &strBcc, &strContentType, &strTargetName, &strDisposition,
                     &strContentID, &strOuterBoundary, &strDelimiter, &strBoundary})
    s->Empty();
  arrFieldNames.SetSize(0);
  arrFieldValues.SetSize(0);
}

BOOL CRootMail::IsPartKind() const { return IsKindOf(RUNTIME_CLASS(CRootMail)); }

CMailRecord* CRootMail::CreateObject(const CMailRecord* source) const {
  if (!IsKindOf(RUNTIME_CLASS(CRootMail)) || !source || !source->IsKindOf(RUNTIME_CLASS(CRootMail))) return nullptr;
  CRootMail* made = static_cast<CRootMail*>(GetRuntimeClass()->CreateObject());
  if (made) *made = *static_cast<const CRootMail*>(source);
  return made;
}

// ---- CMainMail

void CMainMail::RemoveAll() {
  for (POSITION p = m_records.GetHeadPosition(); p;) delete m_records.GetNext(p);
  m_records.RemoveAll();
}

CMainMail& CMainMail::operator=(const CMainMail& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (POSITION p = other.m_records.GetHeadPosition(); p;) {
    CObject* record = other.m_records.GetNext(p);
    // Records of a kind the group does not know are left out.
    if (!record || !record->IsKindOf(RUNTIME_CLASS(CMailRecord))) continue;
    const CMailRecord* r = static_cast<const CMailRecord*>(record);
    CObject* made = r->GetRuntimeClass()->CreateObject();
    if (!made) continue;
    if (r->IsKindOf(RUNTIME_CLASS(CRootMail)) && made->IsKindOf(RUNTIME_CLASS(CRootMail))) {
      *static_cast<CRootMail*>(made) = *static_cast<const CRootMail*>(r);
    } else if (r->IsKindOf(RUNTIME_CLASS(CMainMail)) && made->IsKindOf(RUNTIME_CLASS(CMainMail))) {
      *static_cast<CMainMail*>(made) = *static_cast<const CMainMail*>(r);
    } else {
      // A part record copies itself through its own slot.
      delete made;
      made = r->CreateObject(r);
      if (!made) continue;
    }
    m_records.AddTail(made);
  }
  return *this;
}

BOOL CMainMail::IsPartKind() const { return IsKindOf(RUNTIME_CLASS(CMainMail)); }

CMailRecord* CMainMail::CreateObject(const CMailRecord* source) const {
  if (!IsKindOf(RUNTIME_CLASS(CMainMail)) || !source || !source->IsKindOf(RUNTIME_CLASS(CMainMail))) return nullptr;
  CMainMail* made = static_cast<CMainMail*>(GetRuntimeClass()->CreateObject());
  if (made) *made = *static_cast<const CMainMail*>(source);
  return made;
}
