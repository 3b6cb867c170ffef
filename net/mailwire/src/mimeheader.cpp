// The header field list and its name index.
#include "mailwire/mimeheader.h"

#include <string_view>

#include "mailwire/dataope.h"

const AFX_MSGMAP* CMimeHeader::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CMimeHeader::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

namespace {
constexpr UINT kIndexBuckets = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

CString Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return CString(s.substr(a, b - a));
}
}  // namespace

CMimeHeader::CMimeHeader() : m_fields(10) { RemoveAll(); }
CMimeHeader::CMimeHeader(const CMimeHeader& other) : CWnd(), m_fields(10) {
  RemoveAll();
  Copy(other);
}
CMimeHeader& CMimeHeader::operator=(const CMimeHeader& other) {
  Copy(other);
  return *this;
}
CMimeHeader::~CMimeHeader() { RemoveAll(); }

CString CMimeHeader::Key(const CString& name) {
  CString key = name;
  key.MakeLower();
  return key;
}

void CMimeHeader::RemoveAll() {
  m_index.RemoveAll();
  m_index.InitHashTable(kIndexBuckets);
  for (POSITION p = m_fields.GetHeadPosition(); p;) delete static_cast<CMimeField*>(m_fields.GetNext(p));
  m_fields.RemoveAll();
}

void CMimeHeader::Copy(const CMimeHeader& other) {
  if (&other == this) return;
  RemoveAll();
  for (POSITION p = other.GetHeadPosition(); p;) {
    CMimeField* f = other.Field(p);
    other.m_fields.GetNext(p);
    AddTail(f->m_strName, f->m_strValue);
  }
}

void CMimeHeader::Copy(const CStringArray& names, const CStringArray& values) {
  RemoveAll();
  Append(names, values);
}

void CMimeHeader::Append(const CStringArray& names, const CStringArray& values) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i) AddTail(names[i], i < values.GetSize() ? values[i] : CString());
}

void CMimeHeader::GetAll(CStringArray& names, CStringArray& values) const {
  names.RemoveAll();
  values.RemoveAll();
  for (POSITION p = GetHeadPosition(); p;) {
    CString name, value;
    GetNext(p, name, value);
    names.Add(name);
    values.Add(value);
  }
}

POSITION CMimeHeader::AddTail(const CString& name, const CString& value) {
  POSITION pos = m_fields.AddTail(new CMimeField(name, value));
  m_index.SetAt(Key(name), pos);
  return pos;
}

POSITION CMimeHeader::AddHead(const CString& name, const CString& value) {
  POSITION pos = m_fields.AddHead(new CMimeField(name, value));
  m_index.SetAt(Key(name), pos);
  return pos;
}

BOOL CMimeHeader::GetNext(POSITION& pos, CString& name, CString& value) const {
  GetAt(pos, name, value);
  m_fields.GetNext(pos);
  return TRUE;
}

BOOL CMimeHeader::GetAt(POSITION pos, CString& name, CString& value) const {
  const CMimeField* f = Field(pos);
  name = f->m_strName;
  value = f->m_strValue;
  return TRUE;
}

BOOL CMimeHeader::Lookup(const CString& name, CPtrArray& positions) const { return m_index.Lookup(Key(name), positions); }

BOOL CMimeHeader::GetValues(const CString& name, CStringArray& values) const {
  values.RemoveAll();
  CPtrArray positions;
  if (!Lookup(name, positions)) return FALSE;
  for (INT_PTR i = 0; i < positions.GetSize(); ++i) values.Add(Field(static_cast<POSITION>(positions[i]))->m_strValue);
  return TRUE;
}

POSITION CMimeHeader::GetFirstPosition(const CString& name) const {
  CPtrArray positions;
  if (!Lookup(name, positions) || positions.GetSize() == 0) return nullptr;
  return static_cast<POSITION>(positions[0]);
}

INT_PTR CMimeHeader::GetCount(const CString& name) const {
  CPtrArray positions;
  Lookup(name, positions);
  return positions.GetSize();
}

BOOL CMimeHeader::GetValue(const CString& name, CString& value) const {
  value.Empty();
  CPtrArray positions;
  if (!Lookup(name, positions)) return FALSE;
  if (positions.GetSize() > 0) value = Field(static_cast<POSITION>(positions[0]))->m_strValue;
  return TRUE;
}

CString CMimeHeader::GetValue(const CString& name) const {
  CString value;
  GetValue(name, value);
  return value;
}

BOOL CMimeHeader::GetValueUnfolded(const CString& name, CString& value) const {
  CString raw;
  BOOL found = GetValue(name, raw);
  CDataOpe ope;
  ope.UnfoldHeader(value, raw);
  return found;
}

CString CMimeHeader::GetValueUnfolded(const CString& name) const {
  CString value;
  GetValueUnfolded(name, value);
  return value;
}

BOOL CMimeHeader::GetValuesJoined(const CString& name, CString& value) const {
  value.Empty();
  CStringArray raw;
  if (!GetValues(name, raw)) return FALSE;
  CDataOpe ope;
  CStringArray unfolded;
  for (INT_PTR i = 0; i < raw.GetSize(); ++i) {
    CString u;
    ope.UnfoldHeader(u, raw[i]);
    unfolded.Add(u);
  }
  return ope.JoinComma(unfolded, value);
}

CString CMimeHeader::GetValuesJoined(const CString& name) const {
  CString value;
  GetValuesJoined(name, value);
  return value;
}

BOOL CMimeHeader::Unindex(POSITION pos) {
  CString key = Key(Field(pos)->m_strName);
  CMapInfo* entry = nullptr;
  if (!m_index.LookupInfo(key, entry)) return FALSE;
  CPtrArray& positions = entry->m_positions;
  for (INT_PTR i = 0; i < positions.GetSize(); ++i) {
    if (positions[i] != pos) continue;
    positions.RemoveAt(i);
    if (positions.GetSize() == 0) m_index.RemoveKey(key);
    return TRUE;
  }
  return FALSE;
}

BOOL CMimeHeader::RemoveAt(POSITION pos) {
  if (!Unindex(pos)) return FALSE;
  delete Field(pos);
  m_fields.RemoveAt(pos);
  return TRUE;
}

BOOL CMimeHeader::Remove(const CString& name) {
  CPtrArray positions;
  if (!Lookup(name, positions)) return FALSE;
  for (INT_PTR i = 0; i < positions.GetSize(); ++i) {
    POSITION pos = static_cast<POSITION>(positions[i]);
    delete Field(pos);
    m_fields.RemoveAt(pos);
  }
  m_index.RemoveKey(Key(name));
  return TRUE;
}

BOOL CMimeHeader::SetAt(POSITION pos, const CString& name, const CString& value) {
  if (!Unindex(pos)) return FALSE;
  delete Field(pos);
  m_fields.SetAt(pos, new CMimeField(name, value));
  m_index.SetAt(Key(name), pos);
  return TRUE;
}

BOOL CMimeHeader::ParseHeader(const CString& text) {
  RemoveAll();
  std::string_view s(text.str());
  size_t start = 0;
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ':' && colon == std::string_view::npos) colon = i;
    bool folded = s[i] == '\n' && i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '\t');
    if (!((s[i] == '\n' && !folded) || i + 1 == s.size())) continue;
    std::string_view field = s.substr(start, i + 1 - start);
    if (colon != std::string_view::npos)
      AddTail(Trimmed(field.substr(0, colon - start)), Trimmed(field.substr(colon - start + 1)));
    else
      AddTail(Trimmed(field), CString());
    start = i + 1;
    colon = std::string_view::npos;
  }
  return TRUE;
}

BOOL CMimeHeader::BuildHeader(CString& out) const {
  std::string text;
  CDataOpe ope;
  for (POSITION p = GetHeadPosition(); p;) {
    CString name, value, n, v;
    GetNext(p, name, value);
    ope.IndentContinuation(name, n);
    ope.IndentContinuation(value, v);
    text += n.str();
    bool alone = n.GetLength() > 2 && n.str().compare(0, 2, "--") == 0 && v.IsEmpty();
    if (!alone) text += ": " + v.str();
    text += "\r\n";
  }
  out = CString(std::string_view(text));
  return TRUE;
}

BOOL CMimeHeader::IsValid() const {
  INT_PTR sum = 0;
  for (POSITION p = m_index.GetStartPosition(); p;) {
    CString key;
    CPtrArray positions;
    m_index.GetNextAssoc(p, key, positions);
    sum += positions.GetSize();
  }
  return sum == GetCount();
}

void CMimeHeader::Trace() const {
  for (POSITION p = GetHeadPosition(); p;) m_fields.GetNext(p);
}
