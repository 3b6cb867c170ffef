// The mail text object: records entered or collected, the root header in both forms, the
// message built through the block writer and parsed back, the parts read out of the tree.
#include "mailwire/mailtext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "mailwire/binhex.h"
#include "mailwire/bodyanalyzer.h"
#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "mailwire/libutil.h"
#include "mailwire/nodeparser.h"
#include "mailwire/tokenizer.h"
#include "mailwire/uuparser.h"

IMPLEMENT_DYNAMIC(CMailText, CWnd)

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

CString Make(const std::string& s) { return CString(std::string_view(s)); }

// One part's row in each of the arrays a caller asked for (null ones are left out).
struct PartRows {
  CStringArray *types, *names, *contentIds;
  CStringPtrArray *headers, *contents, *wholes;
  void Add(const CMimeHeader& decoded, const CString& text, const CString& content) const {
    CString name, type, id;
    CMailText::GetPartInfoD(decoded, &name, &type, &id);
    if (types) types->Add(type);
    if (names) names->Add(name);
    if (contentIds) contentIds->Add(id);
    if (headers) headers->Add(text);
    if (contents) contents->Add(content);
    if (wholes) wholes->Add(Make(text.str() + "\r\n" + content.str()));
  }
};

CString Unfold(const CString& value) {
  CDataOpe ope;
  CString out;
  ope.UnfoldHeader(out, value);
  std::string s = out.str();
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return Make(s.substr(b));
}

bool IsHiddenList(const CString& value) { return Lower(Trim(value.str())) == "recipient list not shown: ;"; }

// Trimmed at both ends, continuation lines given a leading tab.
CString FoldForOutput(LPCSTR text) {
  std::string s = Trim(text ? text : ""), out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\n' && i + 1 < s.size() && s[i + 1] != ' ' && s[i + 1] != '\t') out += '\t';
  }
  return Make(out);
}

// The part before the first ";", CR or LF, trimmed and lower-cased.
std::string BareType(const CString& value, bool cutAtBlank = false) {
  std::string s = value.str();
  size_t cut = s.find_first_of(cutAtBlank ? "; \t\r\n" : ";\r\n");
  if (cutAtBlank) {
    std::string t = Trim(s);
    cut = t.find_first_of("; \t\r\n");
    return Lower(cut == std::string::npos ? t : t.substr(0, cut));
  }
  return Lower(Trim(cut == std::string::npos ? s : s.substr(0, cut)));
}

CString Param(const char* name, const CString& value) {
  CDataOpe ope;
  CString out;
  ope.GetHeaderParam(name, value, out);
  return out;
}

CString Ext(const CString& name) {
  std::string s = name.str();
  size_t dot = s.rfind('.');
  return dot == std::string::npos ? CString() : Make(Lower(s.substr(dot)));
}

CNodePart* NodeOf(const CObject* item) {
  const CTreeItem* entry = static_cast<const CTreeItem*>(item);
  return entry && entry->payload && entry->payload->IsKindOf(RUNTIME_CLASS(CNodePart))
             ? static_cast<CNodePart*>(entry->payload)
             : nullptr;
}

// The tree node of each part of a group (a list of split parts), those without one skipped.
template <class Visit>
void ForEachNode(CObject* group, Visit visit) {
  const CPartPtrList* g = static_cast<const CPartPtrList*>(group);
  for (POSITION q = g->m_list.GetHeadPosition(); q;)
    if (CNodePart* node = NodeOf(static_cast<CObject*>(g->m_list.GetNext(q)))) visit(*node);
}

void Fill(CBlockMail& part) {
  if (part.strTargetName.IsEmpty()) part.strTargetName = part.strFileName;
  if (part.strFileName.IsEmpty()) part.strFileName = part.strTargetName;
}

CString At(const CStringArray* array, INT_PTR i) {
  return array && i < array->GetSize() ? array->GetAt(i) : CString();
}

// The tree entries of the analyzer's groups, each once, in group order.
void DistinctEntries(const CObList& groups, CPtrArray& out) {
  for (POSITION p = groups.GetHeadPosition(); p;) {
    const CPartPtrList* g = static_cast<const CPartPtrList*>(groups.GetNext(p));
    for (POSITION q = g->m_list.GetHeadPosition(); q;) {
      void* entry = g->m_list.GetNext(q);
      bool seen = false;
      for (INT_PTR i = 0; i < out.GetSize() && !seen; ++i) seen = out[i] == entry;
      if (!seen) out.Add(entry);
    }
  }
}

// The parts of the groups' entries, each once, in their order.
std::vector<CNodePart*> DistinctNodes(const CObList& groups) {
  CPtrArray entries;
  DistinctEntries(groups, entries);
  std::vector<CNodePart*> nodes;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i)
    if (CNodePart* node = NodeOf(static_cast<CObject*>(entries[i]))) nodes.push_back(node);
  return nodes;
}

struct Split {
  CObList groups, mains, attachments;
  CPtrArray display;
  int count = 0;
  BOOL ok = FALSE;
  explicit Split(CTreeList& tree) {
    CBodyAnalyzer analyzer;
    ok = analyzer.Analyze(tree, groups, mains, attachments, display, count);
  }
  ~Split() {
    for (CObList* l : {&groups, &mains, &attachments}) CBodyAnalyzer::ClearGroups(*l);
  }
  Split(const Split&) = delete;
  Split& operator=(const Split&) = delete;
};

// `take(split)` over the tree's main texts and attachments; nothing for a text without parts.
template <class Take>
void WithSplit(CTreeList& tree, Take&& take) {
  if (!tree.GetCount()) return;
  Split split(tree);
  take(split);
}

void Clear(std::initializer_list<CString*> strings, std::initializer_list<CStringArray*> arrays,
           std::initializer_list<CStringPtrArray*> pointers) {
  for (CString* s : strings)
    if (s) s->Empty();
  for (CStringArray* a : arrays)
    if (a) a->RemoveAll();
  for (CStringPtrArray* a : pointers)
    if (a) a->RemoveAll();
}

}  // namespace

// ---- construction, copying, clearing

CMailText::CMailText(int securityMode, const CString& arg1, const CString& arg2, const CString& arg3) {
  Reset();
  SetSecurityMode(securityMode);
  SetSecurityContext(arg1, arg2, arg3);
}

CMailText::CMailText(const CMailText& other) : CWnd() { Copy(other); }

CMailText::CMailText(const CMailText* other) {
  if (other) Copy(*other);
  else Reset();
}

CMailText& CMailText::operator=(const CMailText& other) {
  if (this != &other) Copy(other);
  return *this;
}

CMailText::~CMailText() { Reset(); }

void CMailText::ClearParsed() {
  for (CString* s : {&strMailText, &strContentType, &strRawHeader, &strDecodedHeader, &strDecodedText,
                     &strDecodedBody, &strRawBody})
    s->Empty();
  hdrRawRoot.RemoveAll();
  hdrDecodedRoot.RemoveAll();
  treeParts.RemoveAll();
}

void CMailText::Reset() {
  iSecurityMode = 0;
  iTextState = 0;
  iHeaderMode = 1;
  listSecurity.RemoveAll();
  strSecurityArg1.Empty();
  strSecurityArg2.Empty();
  strSecurityArg3.Empty();
  iEnvelopeValid = iSignValid = 1;
  ClearParsed();
  DeleteList(listRoot);
  DeleteList(listMain);
  DeleteList(listAttach);
}

void CMailText::Copy(const CMailText& other) {
  if (this == &other) return;
  Reset();
  iSecurityMode = other.iSecurityMode;
  iHeaderMode = other.iHeaderMode;
  for (POSITION p = other.listSecurity.GetHeadPosition(); p;) listSecurity.AddTail(other.listSecurity.GetNext(p));
  strSecurityArg1 = other.strSecurityArg1;
  strSecurityArg2 = other.strSecurityArg2;
  strSecurityArg3 = other.strSecurityArg3;
  iEnvelopeValid = other.iEnvelopeValid;
  iSignValid = other.iSignValid;
  strMailText = other.strMailText;
  strContentType = other.strContentType;
  hdrRawRoot = other.hdrRawRoot;
  hdrDecodedRoot = other.hdrDecodedRoot;
  strRawHeader = other.strRawHeader;
  strDecodedHeader = other.strDecodedHeader;
  treeParts.Copy(other.treeParts);
  const std::pair<const CObList*, CObList*> lists[] = {
      {&other.listRoot, &listRoot}, {&other.listMain, &listMain}, {&other.listAttach, &listAttach}};
  for (const auto& [from, to] : lists) {
    for (POSITION p = from->GetHeadPosition(); p;) {
      CObject* record = from->GetNext(p);
      if (!record || !record->IsKindOf(RUNTIME_CLASS(CMailRecord))) continue;
      const CMailRecord* r = static_cast<const CMailRecord*>(record);
      if (CMailRecord* made = r->CreateObject(r)) to->AddTail(made);
    }
  }
  iTextState = other.iTextState;
}

void CMailText::DeleteList(CObList& list) {
  for (POSITION p = list.GetHeadPosition(); p;) delete list.GetNext(p);
  list.RemoveAll();
}

void CMailText::DeleteRoot() {
  DeleteList(listRoot);
  iTextState = 1;
}

void CMailText::DeleteMain() {
  DeleteList(listMain);
  iTextState = 1;
}

void CMailText::DeleteMain(POSITION position) {
  if (position) {
    delete listMain.GetAt(position);
    listMain.RemoveAt(position);
  }
  iTextState = 1;
}

void CMailText::DeleteMainParts(POSITION position) {
  if (position) static_cast<CMainMail*>(listMain.GetAt(position))->RemoveAll();
  iTextState = 1;
}

void CMailText::DeleteAttach() {
  DeleteList(listAttach);
  iTextState = 1;
}

void CMailText::SetSecurityContext(const CString& a1, const CString& a2, const CString& a3) {
  strSecurityArg1 = a1;
  strSecurityArg2 = a2;
  strSecurityArg3 = a3;
}

void CMailText::GetSecurityList(CPtrList& list) const {
  list.RemoveAll();
  for (POSITION p = listSecurity.GetHeadPosition(); p;) list.AddTail(listSecurity.GetNext(p));
}

// ---- header fields

BOOL CMailText::FindIn(const CMimeHeader& header, const CString& name, CString& out) {
  out.Empty();
  CStringArray values;
  if (!header.GetValues(name, values) || values.GetSize() == 0) return FALSE;
  std::string joined;
  for (INT_PTR i = 0; i < values.GetSize(); ++i) {
    CString v = Unfold(values[i]);
    if (v.IsEmpty()) continue;
    if (!joined.empty()) joined += ',';
    joined += v.str();
  }
  out = Make(joined);
  if (name.CompareNoCase("Cc") == 0 && IsHiddenList(out)) out.Empty();
  return TRUE;
}

CString CMailText::GetValueD(const CString& name) const {
  CString v;
  FindD(name, v);
  return v;
}

CString CMailText::GetValueE(const CString& name) const {
  CString v;
  FindE(name, v);
  return v;
}

BOOL CMailText::FindArrayIn(const CMimeHeader& header, const CString& name, CStringArray& out) {
  out.RemoveAll();
  CStringArray values;
  if (!header.GetValues(name, values) || values.GetSize() == 0) return FALSE;
  bool hidden = false;
  for (INT_PTR i = 0; i < values.GetSize(); ++i) {
    CString v = Unfold(values[i]);
    if (IsHiddenList(v)) hidden = true;
    out.Add(v);
  }
  if (hidden && name.CompareNoCase("Cc") == 0) out.RemoveAll();
  return TRUE;
}

void CMailText::NameValues(const CMimeHeader& header, CStringArray& names, CStringArray& values) {
  names.RemoveAll();
  values.RemoveAll();
  CString n, v;
  for (POSITION p = header.GetHeadPosition(); p;) {
    header.GetNext(p, n, v);
    CString u = Unfold(v);
    if (n.CompareNoCase("Cc") == 0 && IsHiddenList(u)) continue;
    names.Add(n);
    values.Add(u);
  }
}

int CMailText::GetCommaAddress(const CString& value, CStringArray& out) {
  CMailTokenizer tokenizer;
  CString list = value;
  list.Trim();
  while (!list.IsEmpty()) {
    CString first, before = list;
    BOOL ok = tokenizer.SplitFirstAddress(list, first);
    first.Trim();
    if (!first.IsEmpty()) out.Add(first);
    if (!ok && (first.IsEmpty() || list == before)) {
      // What the tokenizer cannot split stays one address.
      if (first.IsEmpty()) out.Add(list);
      break;
    }
  }
  return static_cast<int>(out.GetSize());
}

int CMailText::GetCommaAddressArray(const CStringArray& values, CStringArray& out) {
  out.RemoveAll();
  for (INT_PTR i = 0; i < values.GetSize(); ++i) GetCommaAddress(values[i], out);
  return static_cast<int>(out.GetSize());
}

int CMailText::Addresses(const CMimeHeader& header, const CString& name, CStringArray& out) {
  CStringArray values;
  FindArrayIn(header, name, values);
  return GetCommaAddressArray(values, out);
}

CString CMailText::JoinedAddresses(const CMimeHeader& header, const CString& name) {
  CStringArray a;
  Addresses(header, name, a);
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    if (a[i].IsEmpty()) continue;
    if (!s.empty()) s += ',';
    s += a[i].str();
  }
  return Make(s);
}

CString CMailText::ReplyTarget(const CString& inReplyTo, const CString& references) {
  std::string v = !inReplyTo.IsEmpty() ? inReplyTo.str() : references.str();
  size_t lt = v.rfind('<');
  return lt == std::string::npos ? Make(v) : Make(Trim(v.substr(lt)));
}

void CMailText::FoldAddressList(const CString& list, CString& out) {
  CStringArray a;
  GetCommaAddress(list, a);
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) {
    if (i) s += ",\r\n\t";
    s += a[i].str();
  }
  out = Make(Trim(s));
}

CString CMailText::GetNameValueFromText(const CString& name, const CString& text) {
  return Make(FieldFromText(name, text, false));
}

// The last line of the header block that names the field at its start; with `whole`, its
// continuation lines follow it with their leading blank kept (RFC 5322 unfolding), so that the
// words of a date folded between them stay apart.
std::string CMailText::FieldFromText(const CString& name, const CString& text, bool whole) {
  CDataOpe ope;
  CString header;
  ope.DivideHeader(text, header);
  std::string h = header.str(), want = Lower(name.str()), lower = Lower(h), result;
  if (want.empty()) return result;
  for (size_t at = lower.find(want); at != std::string::npos; at = lower.find(want, at + 1)) {
    if (at != 0 && h[at - 1] != '\n') continue;
    size_t end = h.find('\n', at);
    std::string line = h.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (Lower(Trim(line.substr(0, colon))) == want) {
      std::string value = line.substr(colon + 1);
      while (whole && end != std::string::npos && end + 1 < h.size() && (h[end + 1] == ' ' || h[end + 1] == '\t')) {
        size_t next = h.find('\n', end + 1);
        value += h.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
        end = next;
      }
      std::string joined;
      for (char c : value)
        if (c != '\r' && c != '\n') joined += c;
      result = Trim(joined);
    }
    if (end == std::string::npos) break;
    at = end;
  }
  return result;
}

CTime CMailText::GetSendTimeFromText(const CString& text) {
  return CTime(DateValue(Make(FieldFromText("Date", text, true))));
}

BOOL CMailText::FindBody(const CString& body, int& position, int& found, const CString& pattern, int caseFlag,
                         int direction) const {
  if (direction != 0 && direction != 1) return FALSE;
  std::string b = body.str(), p = pattern.str();
  if (caseFlag != 1) {
    b = Lower(b);
    p = Lower(p);
  }
  if (p.empty()) return FALSE;
  size_t at;
  if (direction == 1) {
    size_t from = position < 0 ? 0 : static_cast<size_t>(position);
    at = from > b.size() ? std::string::npos : b.find(p, from);
  } else {
    size_t end = position < 0 ? b.size() : std::min(b.size(), static_cast<size_t>(position));
    at = end < p.size() ? std::string::npos : b.rfind(p, end - p.size());
  }
  if (at == std::string::npos) return FALSE;
  found = static_cast<int>(at);
  position = direction == 1 ? static_cast<int>(at + p.size()) : static_cast<int>(at);
  return TRUE;
}

BOOL CMailText::FindBodyD(int& position, int& found, const CString& pattern, int caseFlag, int direction) {
  return FindBody(GetBodyD(), position, found, pattern, caseFlag, direction);
}

BOOL CMailText::FindBodyE(int& position, int& found, const CString& pattern, int caseFlag, int direction) {
  return FindBody(GetBodyE(), position, found, pattern, caseFlag, direction);
}

// ---- entering and building

BOOL CMailText::EntryRoot(int headerMode, LPCSTR subject, LPCSTR from, LPCSTR to, LPCSTR cc, LPCSTR bcc,
                          const CStringArray* names, const CStringArray* values) {
  DeleteList(listRoot);
  iHeaderMode = headerMode;
  CRootMail* root = new CRootMail;
  root->iHeaderMode = headerMode;
  root->strSubject = FoldForOutput(subject);
  const std::pair<LPCSTR, CString*> lists[] = {
      {from, &root->strFrom}, {to, &root->strTo}, {cc, &root->strCc}, {bcc, &root->strBcc}};
  for (const auto& [given, field] : lists) FoldAddressList(CString(given ? given : ""), *field);
  if (names && values) {
    for (INT_PTR i = 0; i < names->GetSize(); ++i) {
      root->arrFieldNames.Add(FoldForOutput(names->GetAt(i)));
      root->arrFieldValues.Add(FoldForOutput(At(values, i)));
    }
  }
  listRoot.AddTail(root);
  iTextState = 1;
  return TRUE;
}

BOOL CMailText::SetRoot(int headerMode, LPCSTR subject, LPCSTR from, LPCSTR to, LPCSTR cc, LPCSTR bcc,
                        const CStringArray* names, const CStringArray* values) {
  DeleteRoot();
  return EntryRoot(headerMode, subject, from, to, cc, bcc, names, values);
}

CBlockMail* CMailText::NewBlock(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId,
                                const CString& content) const {
  CBlockMail* part = new CBlockMail;
  part->iHeaderMode = iHeaderMode;
  part->strPartType = type ? type : "";
  part->strTargetName = name ? name : "";
  part->strFileName = fileName ? fileName : "";
  part->strContentID = contentId ? contentId : "";
  part->strPartContent = content;
  Fill(*part);
  return part;
}

void CMailText::FillGroup(CMainMail& group, LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId,
                          const CString& content, const CStringArray* types, const CStringArray* names,
                          const CStringArray* fileNames, const CStringArray* contentIds,
                          const CStringPtrArray* contents) const {
  group.m_records.AddTail(NewBlock(type, name, fileName, contentId, content));
  if (!types) return;
  for (INT_PTR i = 0; i < types->GetSize(); ++i) {
    CString c = contents && i < contents->GetSize() ? contents->GetAt(i) : CString();
    group.m_records.AddTail(NewBlock(types->GetAt(i), At(names, i), At(fileNames, i), At(contentIds, i), c));
  }
}

BOOL CMailText::AddMain(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId, const CString& content,
                        const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                        const CStringArray* contentIds, const CStringPtrArray* contents) {
  CMainMail* group = new CMainMail;
  FillGroup(*group, type, name, fileName, contentId, content, types, names, fileNames, contentIds, contents);
  listMain.AddTail(group);
  iTextState = 1;
  return TRUE;
}

BOOL CMailText::SetMain(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId, const CString& content,
                        const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                        const CStringArray* contentIds, const CStringPtrArray* contents) {
  DeleteMain();
  return AddMain(type, name, fileName, contentId, content, types, names, fileNames, contentIds, contents);
}

BOOL CMailText::SetMainAt(POSITION position, LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId,
                          const CString& content, const CStringArray* types, const CStringArray* names,
                          const CStringArray* fileNames, const CStringArray* contentIds,
                          const CStringPtrArray* contents) {
  if (!position) return FALSE;
  CMainMail* group = static_cast<CMainMail*>(listMain.GetAt(position));
  group->RemoveAll();
  FillGroup(*group, type, name, fileName, contentId, content, types, names, fileNames, contentIds, contents);
  iTextState = 1;
  return TRUE;
}

BOOL CMailText::AddAttach(const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                          const CStringArray* contentIds, const CStringPtrArray* contents) {
  if (types) {
    for (INT_PTR i = 0; i < types->GetSize(); ++i) {
      CString c = contents && i < contents->GetSize() ? contents->GetAt(i) : CString();
      listAttach.AddTail(NewBlock(types->GetAt(i), At(names, i), At(fileNames, i), At(contentIds, i), c));
    }
  }
  iTextState = 1;
  return TRUE;
}

BOOL CMailText::SetAttach(const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                          const CStringArray* contentIds, const CStringPtrArray* contents) {
  DeleteAttach();
  return AddAttach(types, names, fileNames, contentIds, contents);
}

void CMailText::GetBuildSecurityList(int mode, CPtrList& list) {
  list.RemoveAll();
  auto add = [&list](intptr_t code) { list.AddTail(reinterpret_cast<void*>(code)); };
  switch (mode) {
    case 1: add(1); break;
    case 2: add(2); break;
    case 3:
      add(2);
      add(1);
      break;
    default: add(0);
  }
}

void CMailText::FinishParse() {
  if (CNodePart* top = NodeOf(treeParts.GetFirstRoot()))
    ReadRootHeader(*top, hdrRawRoot, strRawHeader, hdrDecodedRoot, strDecodedHeader);
  strContentType = GetValueD("Content-Type");
}

BOOL CMailText::BuildMailText(int securityMode) {
  ClearParsed();
  if (listMain.IsEmpty()) return FALSE;
  CBlockWriter writer;
  if (!writer.Build(listRoot, listMain, listAttach, treeParts, strMailText)) {
    strMailText.Empty();
    treeParts.RemoveAll();
    return FALSE;
  }
  FinishParse();
  GetBuildSecurityList(securityMode, listSecurity);
  iTextState = 2;
  return TRUE;
}

BOOL CMailText::UpdateHeader(const CStringArray& removeNames, const CStringArray& addNames,
                             const CStringArray& addValues, CString& out) const {
  CMimeHeader copy(hdrRawRoot);
  for (INT_PTR i = 0; i < removeNames.GetSize(); ++i)
    while (copy.Remove(removeNames[i])) {
    }
  for (INT_PTR i = 0; i < addNames.GetSize(); ++i) copy.AddTail(addNames[i], FoldForOutput(At(&addValues, i)));
  std::string text;
  CString n, v;
  for (POSITION p = copy.GetHeadPosition(); p;) {
    copy.GetNext(p, n, v);
    text += FoldForOutput(n).str() + ": " + FoldForOutput(v).str() + "\r\n";
  }
  std::string all = strMailText.str();
  size_t cut = all.find("\r\n\r\n");
  out = Make(text + "\r\n" + (cut == std::string::npos ? std::string() : all.substr(cut + 4)));
  return TRUE;
}

// ---- parsing

BOOL CMailText::ParseMailText(const CString& text) {
  Reset();
  strMailText = text;
  CNodePartParser parser;
  if (!parser.ParseMailText(strMailText, treeParts)) return FALSE;
  FinishParse();
  iTextState = 3;
  return TRUE;
}

BOOL CMailText::ParseMailTextHeader(const CString& text) {
  Reset();
  CDataOpe ope;
  ope.DivideHeader(text, strRawHeader);
  hdrRawRoot.ParseHeader(strRawHeader);
  hdrRawRoot.DecodeFields(hdrDecodedRoot);
  hdrDecodedRoot.BuildHeader(strDecodedHeader);
  strContentType = GetValueD("Content-Type");
  iTextState = 4;
  return TRUE;
}

BOOL CMailText::ParseServerMailInfo(const CString& text) {
  Reset();
  CDataOpe ope;
  CString header;
  ope.DivideHeader(text, header);
  CMimeHeader raw;
  raw.ParseHeader(header);
  raw.DecodeFields(hdrDecodedRoot);
  strContentType = GetValueD("Content-Type");
  iTextState = 4;
  return TRUE;
}

BOOL CMailText::ReadPartHeaderE(const CNodePart& node, CMimeHeader& raw, CString& rawText) const {
  node.GetHeaderText(strMailText, rawText);
  raw.RemoveAll();
  raw.ParseHeader(rawText);
  return TRUE;
}

BOOL CMailText::ReadPartHeaderD(const CNodePart& node, CMimeHeader& decoded, CString& decodedText) const {
  CMimeHeader raw;
  CString rawText;
  ReadPartHeaderE(node, raw, rawText);
  decoded.RemoveAll();
  raw.DecodeFields(decoded);
  decoded.BuildHeader(decodedText);
  return TRUE;
}

BOOL CMailText::ReadRootHeader(const CNodePart& node, CMimeHeader& raw, CString& rawText, CMimeHeader& decoded,
                               CString& decodedText) const {
  ReadPartHeaderE(node, raw, rawText);
  decoded.RemoveAll();
  raw.DecodeFields(decoded);
  decoded.BuildHeader(decodedText);
  return TRUE;
}

BOOL CMailText::ReadPartBodyE(const CNodePart& node, CString& rawBody) const {
  node.GetBodyText(strMailText, rawBody);
  return TRUE;
}

namespace {

// The line break in front of a delimiter line belongs to the delimiter (RFC 2046), not to the
// part's content, though the part's body record keeps it.
bool DelimiterFollows(const CNodePart& node, const CString& text) {
  if (node.delimiter.IsEmpty() || node.bodyLength < 2 || node.bodyOffset < 0) return false;
  std::string_view v(text.str());
  size_t end = static_cast<size_t>(node.bodyOffset) + static_cast<size_t>(node.bodyLength);
  std::string open = "--" + node.delimiter.str();
  return end <= v.size() && v.compare(end - 2, 2, "\r\n") == 0 && v.compare(end, open.size(), open) == 0;
}

}  // namespace

CString CMailText::ContentOf(const CNodePart& node, const CString& rawBody) const {
  return DelimiterFollows(node, strMailText) ? rawBody.Left(rawBody.GetLength() - 2) : rawBody;
}

// Text parts are converted to Shift-JIS; any other content comes out byte for byte.
CString CMailText::DecodeBodyOf(const CMimeHeader& decoded, const CString& raw) const {
  int kind = GetCTEKind(decoded.GetValueUnfolded("Content-Transfer-Encoding"));
  std::string type = BareType(decoded.GetValueUnfolded("Content-Type"));
  CString out;
  if (type.empty() || type.compare(0, 5, "text/") == 0 || type.compare(0, 8, "message/") == 0) {
    CMimeHeader::DecodeBody(kind, raw, out);
    return out;
  }
  CCodec codec;
  switch (kind) {
    case 1: {
      CUUEncodeParser uu;
      uu.Parse(raw);
      out = uu.GetCount() > 1 ? uu.GetDecodedData(1) : uu.GetDecodedData(0);
      break;
    }
    case 5: codec.DecodeBase64(raw, out); break;
    case 6: codec.DecodeQuotedPrintable(raw, out); break;
    default: out = raw;
  }
  return out;
}

BOOL CMailText::ReadPartBodyD(const CNodePart& node, CString& body) const {
  CMimeHeader decoded;
  CString text, raw;
  ReadPartHeaderD(node, decoded, text);
  ReadPartBodyE(node, raw);
  body = DecodeBodyOf(decoded, ContentOf(node, raw));
  return TRUE;
}

BOOL CMailText::ReadPartE(const CNodePart& node, CMimeHeader& raw, CString& rawText, CString& rawBody) const {
  ReadPartHeaderE(node, raw, rawText);
  return ReadPartBodyE(node, rawBody);
}

BOOL CMailText::ReadPartD(const CNodePart& node, CMimeHeader& decoded, CString& decodedText, CString& body) const {
  ReadPartHeaderD(node, decoded, decodedText);
  CString raw;
  ReadPartBodyE(node, raw);
  body = DecodeBodyOf(decoded, ContentOf(node, raw));
  return TRUE;
}

BOOL CMailText::ReadPartAll(const CNodePart& node, CMimeHeader& raw, CString& rawText, CString& rawBody,
                            CMimeHeader& decoded, CString& decodedText, CString& body) const {
  ReadPartE(node, raw, rawText, rawBody);
  decoded.RemoveAll();
  raw.DecodeFields(decoded);
  decoded.BuildHeader(decodedText);
  if (GetCTEKind(decoded.GetValueUnfolded("Content-Transfer-Encoding")) == 1) {
    CUUEncodeParser uu;
    uu.Parse(rawBody);
    // With one block or none the body is left as it stands.
    body = uu.GetCount() > 1 ? uu.GetDecodedData(0) : rawBody;
  } else {
    body = DecodeBodyOf(decoded, ContentOf(node, rawBody));
  }
  return TRUE;
}

int CMailText::GetCTEKind(const CString& value) {
  static const char* const names[] = {"x-uuencode", "7bit", "8bit", "binary", "base64", "quoted-printable"};
  std::string v = Lower(Trim(value.str()));
  for (int i = 0; i < 6; ++i)
    if (v == names[i]) return i + 1;
  return 2;
}

int CMailText::FindAttachKind(const CString& mimeVersion, const CString& contentType) {
  std::string t = BareType(contentType, true);
  if (t.find("multipart/related") != std::string::npos || t.find("multipart/alternative") != std::string::npos)
    return 0;
  if (t.find("multipart") != std::string::npos || t.find("message/rfc822") != std::string::npos) return 1;
  if (Trim(mimeVersion.str()).empty()) return 1;
  return t.find("application/mac-binhex40") != std::string::npos ? 1 : 0;
}

int CMailText::FindAttachKindVcs(int flags, const CString& mimeVersion, const CString& contentType,
                                 const CString& disposition) {
  if (!(flags & 3)) return 0;
  std::string t = BareType(contentType, true);
  if (t.find("multipart") != std::string::npos || t.find("message/rfc822") != std::string::npos) return 1;
  if (Trim(mimeVersion.str()).empty()) return 1;
  if (t.find("application/mac-binhex40") != std::string::npos) return 1;
  CString name = GetTargetName(contentType);
  if (name.IsEmpty()) name = GetFileName(disposition);
  return !name.IsEmpty() && Ext(name) == ".vcs" ? 1 : 0;
}

int CMailText::IsMultipart(const CString& type) {
  std::string s = type.str();
  size_t slash = s.find('/');
  return Lower(slash == std::string::npos ? s : s.substr(0, slash)) == "multipart" ? 1 : 0;
}

// The fields every record read from a tree part takes from its header and node.
void CMailText::FinishBlock(const CNodePart& node, CBlockMail& part) const {
  part.iHeaderMode = iHeaderMode;
  part.strContentID = part.hdrPart.GetValueUnfolded("Content-ID");
  part.hdrPart.GetAll(part.arrFieldNames, part.arrFieldValues);
  part.strOuterBoundary = node.outerBoundary;
  part.strDelimiter = node.delimiter;
  part.strBoundary = node.boundary;
}

void CMailText::ReadPartBlock(const CNodePart& node, CBlockMail& part) const {
  ReadPartD(node, part.hdrPart, part.strPartHeader, part.strPartContent);
  part.strPartType = part.hdrPart.GetValueUnfolded("Content-Type");
  part.strTargetName = GetTargetName(part.strPartType);
  part.strFileName = GetFileName(part.hdrPart.GetValueUnfolded("Content-Disposition"));
  Fill(part);
  FinishBlock(node, part);
}

void CMailText::ReadBinHexBlock(const CNodePart& node, CBlockMail& part, int index, const CBinHexFile& binhex) const {
  ReadPartHeaderD(node, part.hdrPart, part.strPartHeader);
  part.strPartContent = binhex.GetAt(index);
  part.strPartType.Empty();
  part.strTargetName = part.strFileName = binhex.GetFileName();
  FinishBlock(node, part);
}

void CMailText::ReadUUBlock(const CNodePart& node, CBlockMail& part, int index, const CUUEncodeParser& uu) const {
  if (index == 0) {
    ReadPartBlock(node, part);
    part.strPartContent = uu.GetDecodedData(0);
    return;
  }
  ReadPartHeaderD(node, part.hdrPart, part.strPartHeader);
  part.strPartContent = uu.GetDecodedData(index);
  part.strPartType.Empty();
  part.strTargetName = part.strFileName = uu.GetFileName(index);
  FinishBlock(node, part);
}

void CMailText::ItemRecords(const CNodePart& node, CObList& out, int firstIndex) const {
  CString raw;
  ReadPartBodyE(node, raw);
  raw = ContentOf(node, raw);
  if (node.nodeAttr == 4) {
    CBinHexFile binhex;
    binhex.Decode(raw);
    for (int i = firstIndex; i < binhex.GetCount(); ++i) {
      CBlockMail* part = new CBlockMail;
      ReadBinHexBlock(node, *part, i, binhex);
      out.AddTail(part);
    }
  } else if (node.nodeAttr == 3) {
    CUUEncodeParser uu;
    uu.Parse(raw);
    for (int i = firstIndex; i < uu.GetCount(); ++i) {
      CBlockMail* part = new CBlockMail;
      ReadUUBlock(node, *part, i, uu);
      out.AddTail(part);
    }
  } else if (firstIndex == 0) {
    CBlockMail* part = new CBlockMail;
    ReadPartBlock(node, *part);
    out.AddTail(part);
  }
}

BOOL CMailText::CollectRoot(CObList& list) {
  DeleteList(list);
  CRootMail* root = new CRootMail;
  root->iHeaderMode = iHeaderMode;
  root->strSubject = GetSubjectD();
  root->strFrom = GetFromD();
  root->strTo = GetToD();
  root->strCc = GetCcD();
  root->strBcc = GetBccD();
  root->strContentType = strContentType;
  root->strTargetName = GetTargetNameD();
  root->strDisposition = GetContentDispositionD();
  root->strContentID = GetContentIDD();
  GetNameValueD(root->arrFieldNames, root->arrFieldValues);
  if (CNodePart* top = NodeOf(treeParts.GetFirstRoot())) {
    root->strOuterBoundary = top->outerBoundary;
    root->strDelimiter = top->delimiter;
    root->strBoundary = top->boundary;
  }
  list.AddTail(root);
  return TRUE;
}

BOOL CMailText::CollectMain(CObList& list) {
  DeleteList(list);
  WithSplit(treeParts, [&](Split& split) {
    for (POSITION p = split.mains.GetHeadPosition(); p;) {
      CMainMail* group = new CMainMail;
      ForEachNode(split.mains.GetNext(p), [&](CNodePart& node) { ItemRecords(node, group->m_records, 0); });
      list.AddTail(group);
    }
  });
  return TRUE;
}

BOOL CMailText::CollectAttach(CObList& list) {
  DeleteList(list);
  WithSplit(treeParts, [&](Split& split) {
    for (POSITION p = split.attachments.GetHeadPosition(); p;)
      ForEachNode(split.attachments.GetNext(p), [&](CNodePart& node) {
        if (node.nodeKind == 2) ItemRecords(node, list, 0);
        else if (node.nodeKind == 1 && (node.nodeAttr == 3 || node.nodeAttr == 4)) ItemRecords(node, list, 1);
      });
  });
  return TRUE;
}

BOOL CMailText::ChangeMainToAttach() {
  if (listAttach.IsEmpty()) CollectAttach(listAttach);
  if (listMain.IsEmpty()) CollectMain(listMain);
  for (POSITION p = listMain.GetHeadPosition(); p;) {
    CMainMail* group = static_cast<CMainMail*>(listMain.GetNext(p));
    for (POSITION q = group->m_records.GetHeadPosition(); q;) {
      CObject* r = group->m_records.GetNext(q);
      if (r && r->IsKindOf(RUNTIME_CLASS(CBlockMail))) listAttach.AddHead(static_cast<CBlockMail*>(r)->Clone());
    }
  }
  DeleteMain();
  return TRUE;
}

// ---- parts, attachments and texts

void CMailText::GetRoot(int* headerMode, CString* subject, CString* from, CString* to, CString* cc, CString* bcc,
                        CStringArray* names, CStringArray* values) {
  if (listRoot.IsEmpty()) CollectRoot(listRoot);
  const CRootMail* root = static_cast<const CRootMail*>(listRoot.GetHead());
  if (headerMode) *headerMode = root->iHeaderMode;
  if (subject) *subject = root->strSubject;
  if (from) *from = root->strFrom;
  if (to) *to = root->strTo;
  if (cc) *cc = root->strCc;
  if (bcc) *bcc = root->strBcc;
  if (names) names->Copy(root->arrFieldNames);
  if (values) values->Copy(root->arrFieldValues);
}

POSITION CMailText::GetMainHeadPosition() {
  if (listMain.IsEmpty()) CollectMain(listMain);
  return listMain.GetHeadPosition();
}

INT_PTR CMailText::GetMainCount() {
  if (listMain.IsEmpty()) CollectMain(listMain);
  return listMain.GetCount();
}

void CMailText::GetMainNext(POSITION& position, CString* type, CString* name, CString* fileName, CString* contentId,
                            CString* content, CStringArray* types, CStringArray* names, CStringArray* fileNames,
                            CStringArray* contentIds, CStringPtrArray* contents, CString* header,
                            CStringPtrArray* headers) {
  Clear({type, name, fileName, contentId, content, header}, {types, names, fileNames, contentIds}, {contents, headers});
  const CMainMail* group = static_cast<const CMainMail*>(listMain.GetNext(position));
  bool first = true;
  for (POSITION q = group->m_records.GetHeadPosition(); q;) {
    const CBlockMail* part = static_cast<const CBlockMail*>(group->m_records.GetNext(q));
    if (first) {
      if (type) *type = part->strPartType;
      if (name) *name = part->strTargetName;
      if (fileName) *fileName = part->strFileName;
      if (contentId) *contentId = part->strContentID;
      if (content) *content = part->strPartContent;
      if (header) *header = part->strPartHeader;
      first = false;
      continue;
    }
    if (types) types->Add(part->strPartType);
    if (names) names->Add(part->strTargetName);
    if (fileNames) fileNames->Add(part->strFileName);
    if (contentIds) contentIds->Add(part->strContentID);
    if (contents) contents->Add(part->strPartContent);
    if (headers) headers->Add(part->strPartHeader);
  }
}

void CMailText::GetAttach(CStringArray* types, CStringArray* names, CStringArray* fileNames, CStringArray* contentIds,
                          CStringPtrArray* contents) {
  Clear({}, {types, names, fileNames, contentIds}, {contents});
  if (listAttach.IsEmpty()) CollectAttach(listAttach);
  for (POSITION p = listAttach.GetHeadPosition(); p;) {
    const CBlockMail* part = static_cast<const CBlockMail*>(listAttach.GetNext(p));
    if (types) types->Add(part->strPartType);
    if (names) names->Add(part->strTargetName);
    if (fileNames) fileNames->Add(part->strFileName);
    if (contentIds) contentIds->Add(part->strContentID);
    if (contents) contents->Add(part->strPartContent);
  }
}

BOOL CMailText::GetPartInfoD(const CMimeHeader& decoded, CString* name, CString* type, CString* contentId) {
  CString t = decoded.GetValueUnfolded("Content-Type");
  if (name) {
    *name = GetFileName(decoded.GetValueUnfolded("Content-Disposition"));
    if (name->IsEmpty()) *name = GetTargetName(t);
  }
  if (type) *type = t;
  if (contentId) *contentId = decoded.GetValueUnfolded("Content-ID");
  return TRUE;
}

BOOL CMailText::GetPartInfoE(const CMimeHeader& raw, CString* rawName, CString* name, CString* rawType, CString* type,
                             CString* rawContentId, CString* contentId) {
  GetPartInfoD(raw, rawName, rawType, rawContentId);
  if (name || type || contentId) {
    CMimeHeader decoded;
    raw.DecodeFields(decoded);
    GetPartInfoD(decoded, name, type, contentId);
  }
  return TRUE;
}

void CMailText::GetMainFileD(CStringArray* types, CStringArray* names, CStringArray* contentIds,
                             CStringPtrArray* headers, CStringPtrArray* contents, CStringPtrArray* wholes) {
  Clear({}, {types, names, contentIds}, {headers, contents, wholes});
  if (!treeParts.GetCount()) return;
  Split split(treeParts);
  for (CNodePart* node : DistinctNodes(split.mains)) {
    CMimeHeader decoded;
    CString text, content, raw;
    if (node->nodeAttr == 3 || node->nodeAttr == 4) {
      ReadPartHeaderD(*node, decoded, text);
      ReadPartBodyE(*node, raw);
      raw = ContentOf(*node, raw);
      if (node->nodeAttr == 4) {
        CBinHexFile binhex;
        if (binhex.Decode(raw) && binhex.GetCount()) content = binhex.GetAt(0);
      } else {
        CUUEncodeParser uu;
        uu.Parse(raw);
        content = uu.GetDecodedData(0);
      }
    } else {
      ReadPartD(*node, decoded, text, content);
    }
    PartRows{types, names, contentIds, headers, contents, wholes}.Add(decoded, text, content);
  }
}

// The body parts as they stand in the message; names and types read from the decoded fields.
void CMailText::GetMainFileE(CStringArray* types, CStringArray* names, CStringArray* contentIds,
                             CStringPtrArray* headers, CStringPtrArray* contents, CStringPtrArray* wholes) {
  Clear({}, {types, names, contentIds}, {headers, contents, wholes});
  if (!treeParts.GetCount()) return;
  Split split(treeParts);
  for (CNodePart* node : DistinctNodes(split.mains)) {
    CMimeHeader raw, decoded;
    CString text, body;
    ReadPartE(*node, raw, text, body);
    raw.DecodeFields(decoded);
    PartRows{types, names, contentIds, headers, contents, wholes}.Add(decoded, text, body);
  }
}

void CMailText::GetAttachFileD(CStringArray* types, CStringArray* names, CStringArray* contentIds,
                               CStringPtrArray* headers, CStringPtrArray* contents, CStringPtrArray* wholes) {
  Clear({}, {types, names, contentIds}, {headers, contents, wholes});
  if (listAttach.IsEmpty()) CollectAttach(listAttach);
  for (POSITION p = listAttach.GetHeadPosition(); p;) {
    const CBlockMail* part = static_cast<const CBlockMail*>(listAttach.GetNext(p));
    CString name;
    GetPartInfoD(part->hdrPart, &name, nullptr, nullptr);
    if (name.IsEmpty()) name = part->strFileName;
    if (types) types->Add(part->strPartType);
    if (names) names->Add(name);
    if (contentIds) contentIds->Add(part->strContentID);
    if (headers) headers->Add(part->strPartHeader);
    if (contents) contents->Add(part->strPartContent);
    if (wholes) wholes->Add(Make(part->strPartHeader.str() + "\r\n" + part->strPartContent.str()));
  }
}

// The leaves after the body, read from the tree itself in their raw form.
void CMailText::GetAttachFileE(CStringArray* types, CStringArray* names, CStringArray* contentIds,
                               CStringPtrArray* headers, CStringPtrArray* contents, CStringPtrArray* wholes) const {
  Clear({}, {types, names, contentIds}, {headers, contents, wholes});
  CTreeItem* top = treeParts.GetFirstRoot();
  CNodePart* topNode = NodeOf(top);
  if (!topNode) return;
  CMimeHeader rootHeader;
  CString rootText;
  ReadPartHeaderE(*topNode, rootHeader, rootText);
  std::string t = BareType(rootHeader.GetValueUnfolded("Content-Type"));
  CTreeItem* start = nullptr;
  if (t.find("multipart") != std::string::npos && t != "multipart/alternative" && t != "multipart/related")
    start = top->firstChild ? top->firstChild->next : nullptr;
  else if (t.compare(0, 14, "message/rfc822") == 0 && top->firstChild && top->firstChild->firstChild)
    start = top->firstChild->firstChild->next;
  // The walk covers the start and its later siblings with their descendants.
  for (CTreeItem* sibling = start; sibling; sibling = sibling->next) {
    CObArray walk;
    CTreeList::CollectPreOrder(sibling, walk);
    for (INT_PTR i = 0; i < walk.GetSize(); ++i) {
      const CTreeItem* item = static_cast<const CTreeItem*>(walk[i]);
      CNodePart* node = NodeOf(item);
      if (!node || item->firstChild || node->nodeType == 3) continue;
      CMimeHeader raw, decoded;
      CString text, body, decodedText;
      ReadPartE(*node, raw, text, body);
      ReadPartHeaderD(*node, decoded, decodedText);
      PartRows{types, names, contentIds, headers, contents, wholes}.Add(decoded, text, body);
    }
  }
}

void CMailText::DisplayText(bool decoded, CString* body, CString* type) {
  if (body) body->Empty();
  if (type) type->Empty();
  if (!treeParts.GetCount()) return;
  Split split(treeParts);
  if (!split.display.GetSize()) return;
  CNodePart* node = NodeOf(static_cast<CObject*>(split.display[0]));
  if (!node) return;
  CMimeHeader header;
  CString text, content;
  if (decoded) ReadPartD(*node, header, text, content);
  else ReadPartE(*node, header, text, content);
  if (body) *body = content;
  if (type) *type = header.GetValueUnfolded("Content-Type");
}

BOOL CMailText::PartsOfType(const CString& type, bool decoded, CStringArray* names, CStringArray* contentIds,
                            CStringPtrArray* headers, CStringPtrArray* bodies) const {
  if (!Parsed()) return FALSE;
  CPtrArray nodes;
  NodesOfType(type, nodes);
  for (INT_PTR i = 0; i < nodes.GetSize(); ++i)
    AddPartOutputs(*static_cast<const CNodePart*>(nodes[i]), decoded, names, contentIds, headers, bodies);
  return TRUE;
}

void CMailText::AddPartOutputs(const CNodePart& node, bool decoded, CStringArray* names, CStringArray* contentIds,
                               CStringPtrArray* headers, CStringPtrArray* bodies) const {
  CMimeHeader header;
  CString text, body, name, id;
  if (decoded) {
    ReadPartHeaderD(node, header, text);
    ReadPartBodyD(node, body);
    GetPartInfoD(header, &name, nullptr, &id);
  } else {
    ReadPartHeaderE(node, header, text);
    ReadPartBodyE(node, body);
    GetPartInfoE(header, nullptr, &name, nullptr, nullptr, nullptr, &id);
  }
  if (names) names->Add(name);
  if (contentIds) contentIds->Add(id);
  if (headers) headers->Add(text);
  if (bodies) bodies->Add(body);
}

int CMailText::GetAttachPartList(CPtrArray& parts) {
  parts.RemoveAll();
  if (!Parsed() || !treeParts.GetCount()) return 0;
  Split split(treeParts);
  for (CNodePart* node : DistinctNodes(split.attachments))
    if (node->nodeKind == 1 || node->nodeKind == 2) parts.Add(node);
  return static_cast<int>(parts.GetSize());
}

BOOL CMailText::AttachPartsOfType(const CString& type, bool decoded, CStringArray* names, CStringArray* contentIds,
                                  CStringPtrArray* headers, CStringPtrArray* bodies) {
  if (!Parsed()) return FALSE;
  CPtrArray parts;
  GetAttachPartList(parts);
  std::string want = Lower(Trim(type.str()));
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
    const CNodePart* node = static_cast<const CNodePart*>(parts[i]);
    if (node->nodeKind == 2 && Lower(node->mediaType.str()) == want)
      AddPartOutputs(*node, decoded, names, contentIds, headers, bodies);
  }
  return TRUE;
}

BOOL CMailText::GetPartD(const CString& type, CStringArray* names, CStringArray* contentIds,
                         CStringPtrArray* headers, CStringPtrArray* bodies) const {
  return PartsOfType(type, true, names, contentIds, headers, bodies);
}

BOOL CMailText::GetPartE(const CString& type, CStringArray* names, CStringArray* contentIds,
                         CStringPtrArray* headers, CStringPtrArray* bodies) const {
  return PartsOfType(type, false, names, contentIds, headers, bodies);
}

int CMailText::GetPartCount(const CString& type) const {
  CPtrArray nodes;
  NodesOfType(type, nodes);
  return static_cast<int>(nodes.GetSize());
}

// The parts of a media type in tree order, boundary ends left out; none outside states 2 and 3.
void CMailText::NodesOfType(const CString& type, CPtrArray& nodes) const {
  nodes.RemoveAll();
  CTreeItem* top = treeParts.GetFirstRoot();
  if (!Parsed() || !top) return;
  CObArray walk;
  CTreeList::CollectPreOrder(top, walk);
  std::string want = Lower(Trim(type.str()));
  for (INT_PTR i = 0; i < walk.GetSize(); ++i) {
    CNodePart* node = NodeOf(walk[i]);
    if (node && node->nodeType != 3 && Lower(node->mediaType.str()) == want) nodes.Add(node);
  }
}

int CMailText::GetAttachCountOfTree() {
  if (!Parsed() || !treeParts.GetCount()) return 0;
  Split split(treeParts);
  return split.count;
}

int CMailText::GetAttachCount() {
  CStringArray extra;
  FindDArray("X-PlkMail-AttachFile", extra);
  return GetAttachCountOfTree() + static_cast<int>(extra.GetSize());
}

int CMailText::GetAttachTypeCount(const CString& type) {
  if (!Parsed() || !treeParts.GetCount()) return 0;
  Split split(treeParts);
  std::string want = Lower(Trim(type.str()));
  int count = 0;
  for (CNodePart* node : DistinctNodes(split.attachments)) {
    if (Lower(node->mediaType.str()) != want) continue;
    if (node->nodeKind == 2) count += node->itemCount;
    else if (node->nodeKind == 1 && node->itemCount) count += node->itemCount - 1;
  }
  return count;
}

int CMailText::GetAttachCountNoVCard() {
  int count = GetAttachCount();
  if (GetValueD("X-PlkMail-VCardName").IsEmpty() &&
      (GetAttachTypeCount("text/vcard") || GetAttachTypeCount("text/x-vcard")))
    --count;
  return count;
}

BOOL CMailText::FindVCard() const { return GetPartCount("text/vcard") || GetPartCount("text/x-vcard"); }

BOOL CMailText::FindVCalendar() const {
  if (GetPartCount("text/calendar") || GetPartCount("text/x-vcalendar")) return TRUE;
  CTreeItem* top = treeParts.GetFirstRoot();
  if (!Parsed() || !top) return FALSE;
  CObArray walk;
  CTreeList::CollectPreOrder(top, walk);
  for (INT_PTR i = 0; i < walk.GetSize(); ++i) {
    CNodePart* node = NodeOf(walk[i]);
    if (!node || node->nodeType == 3) continue;
    CString header;
    node->GetHeaderText(strMailText, header);
    CMailText part;
    part.ParseServerMailInfo(header);
    if (Ext(part.GetTargetNameD()) == ".vcs" || Ext(part.GetFileNameD()) == ".vcs") return TRUE;
  }
  return FALSE;
}

CString CMailText::GetTargetName(const CString& contentType) { return Param("name", contentType); }
CString CMailText::GetFileName(const CString& disposition) { return Param("filename", disposition); }

CString CMailText::GetBodyE() {
  CNodePart* top = NodeOf(treeParts.GetFirstRoot());
  if (strRawBody.IsEmpty() && !strMailText.IsEmpty() && top) ReadPartBodyE(*top, strRawBody);
  return strRawBody;
}

CString CMailText::GetBodyD() {
  CNodePart* top = NodeOf(treeParts.GetFirstRoot());
  if (strDecodedBody.IsEmpty() && !strMailText.IsEmpty() && top) ReadPartBodyD(*top, strDecodedBody);
  return strDecodedBody;
}

// Each part's raw header and body are replaced by their decoded forms, written in one pass in
// text order: only parts without children are decoded, so no replaced text is looked at twice.
CString CMailText::GetBufferD() {
  if (!strDecodedText.IsEmpty() || strMailText.IsEmpty()) return strDecodedText;
  CTreeItem* top = treeParts.GetFirstRoot();
  if (!top) return strDecodedText = strMailText;
  CObArray walk;
  CTreeList::CollectPreOrder(top, walk);
  std::string src = strMailText.str(), out;
  out.reserve(src.size());
  size_t cursor = 0;
  auto copyTo = [&](size_t at) {
    if (at > cursor && at <= src.size()) {
      out.append(src, cursor, at - cursor);
      cursor = at;
    }
  };
  for (INT_PTR i = 0; i < walk.GetSize(); ++i) {
    const CTreeItem* item = static_cast<const CTreeItem*>(walk[i]);
    CNodePart* node = NodeOf(item);
    if (!node) continue;
    CMimeHeader raw, decoded;
    CString rawText, rawBody, decodedText, body;
    if (node->nodeAttr == 3 || node->nodeAttr == 4) {
      ReadPartHeaderE(*node, raw, rawText);
      ReadPartHeaderD(*node, decoded, decodedText);
      ReadPartBodyE(*node, rawBody);
      if (node->nodeAttr == 4) {
        CBinHexFile binhex;
        binhex.Decode(rawBody);
        std::string all;
        for (int k = 0; k < binhex.GetCount(); ++k) all += binhex.GetAt(k).str();
        body = Make(all);
      } else {
        CUUEncodeParser uu;
        uu.Parse(rawBody);
        body = uu.GetDecodedData(0);
      }
    } else {
      ReadPartAll(*node, raw, rawText, rawBody, decoded, decodedText, body);
      // The delimiter line keeps its own line break in the decoded text.
      if (DelimiterFollows(*node, strMailText) && body.Right(2) != "\r\n") body += "\r\n";
    }
    size_t h = static_cast<size_t>(std::max(0, node->headerOffset));
    if (h >= cursor && h + static_cast<size_t>(rawText.GetLength()) <= src.size() &&
        src.compare(h, static_cast<size_t>(rawText.GetLength()), rawText.str()) == 0) {
      copyTo(h);
      out += decodedText.str();
      cursor = h + static_cast<size_t>(rawText.GetLength());
    }
    if (item->firstChild) continue;
    size_t b = static_cast<size_t>(std::max(0, node->bodyOffset));
    if (b >= cursor && b + static_cast<size_t>(rawBody.GetLength()) <= src.size() &&
        src.compare(b, static_cast<size_t>(rawBody.GetLength()), rawBody.str()) == 0) {
      copyTo(b);
      out += body.str();
      cursor = b + static_cast<size_t>(rawBody.GetLength());
    }
  }
  copyTo(src.size());
  strDecodedText = Make(out);
  return strDecodedText;
}

// ---- dates

int CMailText::DateValue(const CString& date) {
  int gmt = -1;
  if (date.IsEmpty() || !ConvertDateToTime(date, gmt)) return -1;
  return gmt;
}

int CMailText::GetCurrentTime(int& gmt) {
  CDataOpe ope;
  return ope.GetCurrentTime(gmt);
}

BOOL CMailText::ConvertDateToTime(LPCSTR text, int& gmt) {
  CDataOpe ope;
  if (ope.ParseDate(text, gmt)) return TRUE;
  gmt = -1;
  return FALSE;
}

BOOL CMailText::ConvertTimeToDate(int gmt, LPSTR buffer) {
  CDataOpe ope;
  return ope.FormatGMT(gmt, buffer);
}

int CMailText::GMTToLocalTime(int gmt) { return CDataOpe::GMTToLocalTime(gmt); }

int CMailText::LocalTimeToGMT(int local) {
  CDataOpe ope;
  return ope.LocalTimeToGMT(local);
}

int CMailText::TimeZoneOffset(CString* zone) {
  CDataOpe ope;
  return ope.GetTimeZone(zone);
}

int CMailText::GetTimeZoneSeconds(LPCSTR zone) {
  CDataOpe ope;
  return ope.ParseTimeZone(zone);
}

BOOL CMailText::TimeToFields(const int& gmt, CString& date, CString& time, CString& zone) {
  CDataOpe ope;
  return ope.FormatDateTime(&gmt, date, time, zone);
}

BOOL CMailText::ParseTime(LPCSTR date, LPCSTR time, LPCSTR zone, int& gmt) {
  CDataOpe ope;
  return ope.ParseDateTime(date, time, zone, gmt);
}

LPSTR CMailText::FormatLocalDateTime(int gmt, LPSTR buffer, int size) {
  CDataOpe ope;
  return ope.FormatLocalDateTime(gmt, buffer, size);
}

// ---- security markers

BOOL CMailText::HasCode(std::initializer_list<int> codes) const {
  for (POSITION p = listSecurity.GetHeadPosition(); p;) {
    int code = static_cast<int>(reinterpret_cast<intptr_t>(listSecurity.GetNext(p)));
    for (int c : codes)
      if (c == code) return TRUE;
  }
  return FALSE;
}

int CMailText::GetPKCSType(const CString& contentType) {
  std::string t = BareType(contentType);
  if (t.find("application") == std::string::npos && t != "multipart/signed") return 0;
  if (t == "application/pkcs7-mime" || t == "application/x-pkcs7-mime") {
    std::string smime = Lower(Param("smime-type", contentType).str());
    if (smime == "enveloped-data") return 1;
    if (smime == "signed-data") return 2;
    for (const char* p : {"name", "filename"}) {
      std::string n = Lower(Param(p, contentType).str());
      if (n.find(".p7m") != std::string::npos) return 1;
      if (n.find(".p7s") != std::string::npos) return 2;
    }
    return 16;
  }
  if (t == "multipart/signed") {
    std::string protocol = Lower(Param("protocol", contentType).str());
    return protocol == "application/pkcs7-signature" || protocol == "application/x-pkcs7-signature" ? 4 : 0;
  }
  if (t == "application/pkcs7-signature" || t == "application/x-pkcs7-signature") return 4;
  if (t == "application/pkcs10" || t == "application/x-pkcs10") return 512;
  if (t == "application/pkcs12" || t == "application/x-pkcs12") return 1024;
  return 0;
}

int CMailText::ConvPKCSKind(int kind) {
  if (kind == 1 || kind == 16) return 1;
  return kind == 2 || kind == 3 || kind == 4 ? kind : 0;
}

BOOL CMailText::SelectSendType(CPtrList& list) {
  static const int codes[7][2] = {{0, -1}, {1, -1}, {2, -1}, {4, -1}, {2, 1}, {4, 1}, {3, -1}};
  list.RemoveAll();
  CSendTypeDialog dialog;
  int index = dialog.DoModal() == IDOK ? dialog.m_nSelect : -1;
  if (index < 0 || index > 6) {
    list.AddTail(static_cast<void*>(nullptr));
    return TRUE;
  }
  for (int code : codes[index])
    if (code >= 0) list.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(code)));
  return TRUE;
}

CMailText* CMailText::ParseSecureMail(int, int* result, CString* message) const {
  if (result) *result = 0;
  if (message) *message = GetSecurityErrorText(0);
  return nullptr;
}

BOOL CMailText::ParseSecureMailTo(int mode, CMailText& target, int* result, CString* message) const {
  CMailText* opened = ParseSecureMail(mode, result, message);
  if (!opened) return FALSE;
  target.Copy(*opened);
  delete opened;
  return TRUE;
}

// Callers show this when a protected message could not be sent or opened.
CString CMailText::GetSecurityErrorText(int) {
  return CString("Signed and enveloped (S/MIME) mail is not supported.");
}
