#include "mailwire/blockwriter.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "mailwire/codec.h"
#include "mailwire/mailfiles.h"
#include "mailwire/nodeparser.h"
#include "mailwire/tokenizer.h"
#include "mfc/time.h"
#include "win32/time.h"

IMPLEMENT_DYNCREATE(CBlockMail, CMailRecord)

namespace {

const char kPreamble[] = "This is a multi-part message in MIME format.\r\n";

CString Before(const CString& text, const char* stops) {
  CString s = text.SpanExcluding(stops);
  s.Trim();
  return s;
}

bool IsMultipart(const CString& type) {
  CString major = Before(type, "/;");
  return major.CompareNoCase("Multipart") == 0;
}

bool Named(const CString& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name.CompareNoCase(n) == 0) return true;
  return false;
}

void RemoveNamed(CStringArray& names, CStringArray& values, std::initializer_list<const char*> list, bool filter) {
  for (INT_PTR i = names.GetSize() - 1; i >= 0; --i) {
    const CString& n = names[i];
    bool drop = Named(n, list) || (filter && (n.IsEmpty() || n.Left(2) == "--"));
    if (!drop) continue;
    names.RemoveAt(i);
    if (i < values.GetSize()) values.RemoveAt(i);
  }
}

void AddExtras(CMimeHeader& h, const CStringArray& names, const CStringArray& values) {
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    CString n = names[i], v = i < values.GetSize() ? values[i] : CString();
    n.Trim();
    v.Trim();
    if (Named(n, {"Content-Transfer-Encoding", "Content-Type", "Content-Disposition"})) continue;
    h.AddTail(n, v);
  }
}

int KindOf(int code) { return code >= 1 && code <= 6 ? code : 5; }

void AddContentFields(CMimeHeader& h, int code, int charset, const CString& contentType, const CString& name,
                      const CString& fileName, const CString& contentId, const CString& boundary, bool attachment) {
  static const char* const encodings[] = {"Base64", "x-uuencode", "", "8bit", "Binary", "Base64", "quoted-printable"};
  CString encoding = code >= 0 && code <= 6 ? encodings[code] : "Base64";
  if (!encoding.IsEmpty()) h.AddTail("Content-Transfer-Encoding", encoding);
  CString type = Before(contentType, ";");
  if (!type.IsEmpty()) {
    CString value = type;
    if (!IsMultipart(type) && charset == 11) value += "; charset=iso-2022-jp";
    if (!name.IsEmpty()) value += "; name=\"" + name + "\"";
    if (IsMultipart(type) && !boundary.IsEmpty()) value += "; boundary=\"" + boundary + "\"";
    h.AddTail("Content-Type", value);
  }
  if (!fileName.IsEmpty())
    h.AddTail("Content-Disposition", CString(attachment ? "attachment" : "inline") + "; filename=\"" + fileName + "\"");
  if (!contentId.IsEmpty()) h.AddTail("Content-ID", contentId.Left(1) == "<" ? contentId : "<" + contentId + ">");
}

// A text body's lines end with CR LF in a mail text, whatever the file it came from had (RFC
// 5322): a bare LF or CR becomes CR LF before the encoding, so that its dots are seen too.
CString LinesEndedWithCrLf(const CString& body) {
  const std::string s = body.str();
  std::string out;
  out.reserve(s.size() + s.size() / 32 + 2);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      out += "\r\n";
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return CString(std::string_view(out));
}

CString EncodedBody(int code, const CString& body) {
  CString out;
  const int kind = KindOf(code);
  const bool text = kind == 2 || kind == 3 || kind == 6;
  CMimeHeader::EncodeBody(kind, text ? LinesEndedWithCrLf(body) : body, out);
  // The encoder doubles the dot of every line but the body's first: that one is doubled here,
  // so that every line of a built text travels as it is.
  if (text && out.GetLength() > 0 && out[0] == '.') out = "." + out;
  if (out.GetLength() > 1 && out.Right(2) != "\r\n") out += "\r\n";
  return out;
}

CRootMail* RootOf(CObList& roots, bool& failed) {
  failed = false;
  if (roots.IsEmpty()) {
    CRootMail* made = new CRootMail;
    made->iHeaderMode = 0;  // a root made here gets the default fields
    roots.AddTail(made);
    return made;
  }
  CObject* head = roots.GetHead();
  if (!head || !head->IsKindOf(RUNTIME_CLASS(CRootMail))) {
    failed = true;
    return nullptr;
  }
  return static_cast<CRootMail*>(head);
}

CMainMail* GroupAt(CObList& mains, POSITION& p) {
  CObject* o = mains.GetNext(p);
  return o && o->IsKindOf(RUNTIME_CLASS(CMainMail)) ? static_cast<CMainMail*>(o) : nullptr;
}

CBlockMail* BlockOf(CObject* o) {
  return o && o->IsKindOf(RUNTIME_CLASS(CBlockMail)) ? static_cast<CBlockMail*>(o) : nullptr;
}

}  // namespace

// ---- CBlockMail

void CBlockMail::Clear() {
  iHeaderMode = 1;
  for (CString* s : {&strPartType, &strTargetName, &strFileName, &strContentID, &strOuterBoundary, &strDelimiter,
                     &strBoundary, &strPartHeader, &strPartContent})
    s->Empty();
  arrFieldNames.RemoveAll();
  arrFieldValues.RemoveAll();
  hdrPart.RemoveAll();
}

void CBlockMail::CopyFrom(const CBlockMail& o) {
  if (this == &o) return;
  iHeaderMode = o.iHeaderMode;
  strPartType = o.strPartType;
  strTargetName = o.strTargetName;
  strFileName = o.strFileName;
  strContentID = o.strContentID;
  arrFieldNames.Copy(o.arrFieldNames);
  arrFieldValues.Copy(o.arrFieldValues);
  strOuterBoundary = o.strOuterBoundary;
  strDelimiter = o.strDelimiter;
  strBoundary = o.strBoundary;
  hdrPart.Copy(o.hdrPart);
  strPartHeader = o.strPartHeader;
  strPartContent = o.strPartContent;
}

CBlockMail* CBlockMail::Clone() const {
  CBlockMail* made = static_cast<CBlockMail*>(RUNTIME_CLASS(CBlockMail)->CreateObject());
  made->CopyFrom(*this);
  return made;
}

BOOL CBlockMail::IsPartKind() const { return IsKindOf(RUNTIME_CLASS(CBlockMail)); }

CMailRecord* CBlockMail::CreateObject(const CMailRecord* source) const {
  if (!source || !source->IsKindOf(RUNTIME_CLASS(CBlockMail))) return nullptr;
  return static_cast<const CBlockMail*>(source)->Clone();
}

// ---- CBlockWriter

void CBlockWriter::ChooseEncoding(const CString& contentType, const CString& body, int& code, int& charset) {
  if (body.IsEmpty()) {
    code = 2;
    charset = 1;
    return;
  }
  CString type = Before(contentType, ";\r\n");
  type.MakeLower();
  if (type.Find("text") < 0 && type.Find("multipart") < 0 && type.Find("message") < 0) {
    code = 5;
    charset = 0;
    return;
  }
  CCodec codec;
  int kanji = codec.GetKanjiCode(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(body)), body.GetLength());
  if (kanji == 0) {
    bool binary = CCodec::IsBinary(body);
    code = binary ? 5 : 2;
    charset = binary ? 0 : 1;
  } else if (kanji == 2) {
    CString jis;
    code = codec.ToJis(body, jis) ? 2 : 5;
    charset = 11;
  } else if (kanji == 3 || kanji == 4 || kanji == 5) {
    code = 2;
    charset = 11;
  } else {
    code = 5;
    charset = 0;
  }
  if (code == 5) return;
  const std::string& s = body.str();
  for (size_t at = 0;;) {
    size_t end = s.find_first_of("\r\n", at);
    if (end == std::string::npos) break;  // a last line without a line end is not measured
    if (end - at > 998) {
      code = 5;
      break;
    }
    at = end + 1;
  }
}

CString CBlockWriter::MakeBoundary() {
  CMailRandom random;
  unsigned long n[10];
  for (unsigned long& v : n) v = static_cast<unsigned long>(random.RandomBelow(999999));
  CString out;
  out.Format("===BB%luAA%05lu%05lu%05lu%05lu===", static_cast<unsigned long>(GetTickCount()), n[0] % 100000,
             n[1] % 100000, n[2] % 100000, n[3] % 100000);
  return out;
}

CString CBlockWriter::MakeMessageId(const CString& from) {
  struct tm local {};
  return MakeMessageId(from, CTime::GetCurrentTime().GetLocalTm(&local));
}

CString CBlockWriter::MakeMessageId(const CString& from, const struct tm* local) {
  CMailTokenizer tokenizer;
  CStringArray addresses;
  tokenizer.GetAddresses(from, addresses);
  CString domain = addresses.GetSize() ? addresses[0] : CString();
  int at = domain.Find('@');
  if (at >= 0) domain = domain.Mid(at + 1);
  CMailRandom random;
  unsigned long n[10];
  for (unsigned long& v : n) v = static_cast<unsigned long>(random.RandomBelow(999999));
  int date[6];
  if (local) {
    const int fields[6] = {local->tm_year % 100, local->tm_mon + 1, local->tm_mday,
                           local->tm_hour,       local->tm_min,     local->tm_sec};
    std::copy(std::begin(fields), std::end(fields), date);
  } else {
    for (int i = 0; i < 6; ++i) date[i] = static_cast<int>(n[2 + i] % 100);
  }
  CString out;
  out.Format("<NN%luAA%05lu%05lu.%02d%02d%02d%02d%02d%02d@%s>", static_cast<unsigned long>(GetTickCount()),
             n[0] % 100000, n[1] % 100000, date[0], date[1], date[2], date[3], date[4], date[5],
             static_cast<LPCSTR>(domain));
  return out;
}

CString CBlockWriter::MakeDate() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t{};
  GetLocalTime(&t);
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  long bias = zone.Bias;
  long magnitude = bias < 0 ? -bias : bias;
  CString out;
  out.Format("%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[t.wDayOfWeek % 7], static_cast<int>(t.wDay),
             months[(t.wMonth + 11) % 12], static_cast<int>(t.wYear), static_cast<int>(t.wHour),
             static_cast<int>(t.wMinute), static_cast<int>(t.wSecond), bias <= 0 ? '+' : '-',
             static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
  return out;
}

CString CBlockWriter::TopLevelType(CObList& roots, CObList& mains, CObList& attachments) {
  if (roots.IsEmpty()) return "text/plain";
  if (mains.IsEmpty()) return "text/plain";
  if (!attachments.IsEmpty()) return "multipart/mixed";
  if (mains.GetCount() >= 2) return "multipart/alternative";
  POSITION p = mains.GetHeadPosition();
  CMainMail* group = GroupAt(mains, p);
  if (group && group->m_records.GetCount() == 1) {
    CBlockMail* block = BlockOf(group->m_records.GetHead());
    CString type = block ? block->strPartType : CString();
    return type.IsEmpty() ? CString("text/plain") : type;
  }
  return "multipart/related";
}

CString CBlockWriter::Render(const CMimeHeader& header) {
  CMimeHeader encoded;
  header.EncodeFields(5, encoded);
  CString text, folded;
  encoded.BuildHeader(text);
  CMimeHeader::FoldLines(text, folded);
  if (folded.Right(2) != "\r\n") folded += "\r\n";
  return folded;
}

void CBlockWriter::WritePart(CBlockMail& block, bool attachment, std::string& out) {
  int code = 2, charset = 1;
  ChooseEncoding(block.strPartType, block.strPartContent, code, charset);
  if (block.iHeaderMode == 0 || block.iHeaderMode == 1) {
    block.arrFieldNames.RemoveAll();
    block.arrFieldValues.RemoveAll();
  }
  CMimeHeader h;
  AddContentFields(h, code, charset, block.strPartType, block.strTargetName, block.strFileName, block.strContentID,
                   block.strBoundary, attachment);
  AddExtras(h, block.arrFieldNames, block.arrFieldValues);
  CString head = Render(h);
  if (!block.strDelimiter.IsEmpty()) out += "--" + block.strDelimiter.str() + "\r\n";
  out += head.str() + "\r\n" + EncodedBody(code, block.strPartContent).str();
}

BOOL CBlockWriter::Build(CObList& roots, CObList& mains, CObList& attachments, CTreeList& tree, CString& out) {
  out.Empty();
  CString top = TopLevelType(roots, mains, attachments);
  bool failed = false;
  CRootMail* root = RootOf(roots, failed);
  if (failed) return FALSE;
  bool multipart = IsMultipart(top);
  CMimeHeader h;
  h.AddTail("MIME-Version", "1.0");
  const std::pair<const char*, CString*> addressFields[] = {{"Subject", &root->strSubject},
                                                            {"From", &root->strFrom},
                                                            {"To", &root->strTo},
                                                            {"Cc", &root->strCc},
                                                            {"Bcc", &root->strBcc}};
  for (const auto& [name, value] : addressFields)
    if (!value->IsEmpty()) h.AddTail(name, *value);
  RemoveNamed(root->arrFieldNames, root->arrFieldValues, {"Subject", "From", "To", "Cc", "Bcc"}, false);
  if (root->iHeaderMode == 0)
    RemoveNamed(root->arrFieldNames, root->arrFieldValues,
                {"Subject", "From", "To", "Cc", "Bcc", "Received", "Return-Path", "Date", "Message-ID", "Content-Type",
                 "MIME-Version", "X-UIDL", "Content-Disposition", "Content-Transfer-Encoding", "Status",
                 "X-PlkMail-AttachFile"},
                true);
  AddExtras(h, root->arrFieldNames, root->arrFieldValues);
  if (root->iHeaderMode == 0) {
    CXMailer* mailer = GetXMailer();
    mailer->Build();
    if (!h.GetCount("X-Mailer")) h.AddTail("X-Mailer", mailer->GetFullValue());
    CString date = MakeDate();
    if (!h.GetCount("Date") && !date.IsEmpty()) h.AddTail("Date", date);
    if (!h.GetCount("Message-ID")) h.AddTail("Message-ID", MakeMessageId(root->strFrom));
    if (!h.GetCount("X-Priority")) h.AddTail("X-Priority", "3(Normal)");
  }

  std::string text;
  int code = 2, charset = 1;
  if (!multipart) {
    POSITION p = mains.GetHeadPosition();
    CMainMail* group = p ? GroupAt(mains, p) : nullptr;
    CBlockMail* block = group && !group->m_records.IsEmpty() ? BlockOf(group->m_records.GetHead()) : nullptr;
    if (!block) return FALSE;
    root->strContentType = block->strPartType;
    root->strTargetName = block->strTargetName;
    root->strDisposition = block->strFileName;
    root->strContentID = block->strContentID;
    ChooseEncoding(root->strContentType, block->strPartContent, code, charset);
    AddContentFields(h, code, charset, root->strContentType, root->strTargetName, root->strDisposition,
                     root->strContentID, CString(), false);
    text = Render(h).str() + "\r\n" + EncodedBody(code, block->strPartContent).str();
  } else {
    if (mains.IsEmpty()) return FALSE;
    root->strContentType = top;
    root->strOuterBoundary.Empty();
    root->strDelimiter.Empty();
    root->strBoundary = MakeBoundary();
    const CString b = root->strBoundary;
    ChooseEncoding(root->strContentType, kPreamble, code, charset);
    AddContentFields(h, code, charset, root->strContentType, root->strTargetName, root->strDisposition,
                     root->strContentID, b, false);
    text = Render(h).str() + "\r\n" + kPreamble;
    auto openNested = [&](const CString& outer, const char* type) {
      CString inner = MakeBoundary();
      text += "--" + outer.str() + "\r\nContent-Type: " + type + "; boundary=\"" + inner.str() + "\"\r\n\r\n\r\n";
      return inner;
    };
    CString level = b, nested;
    bool several = mains.GetCount() >= 2;
    POSITION first = mains.GetHeadPosition();
    CMainMail* only = several ? nullptr : GroupAt(mains, first);
    if (!attachments.IsEmpty() && several) {
      nested = openNested(b, "multipart/alternative");
      level = nested;
    } else if (!attachments.IsEmpty() && only && only->m_records.GetCount() >= 2) {
      nested = openNested(b, "multipart/related");
      level = nested;
    }
    for (POSITION p = mains.GetHeadPosition(); p;) {
      CMainMail* group = GroupAt(mains, p);
      if (!group) continue;
      if (group->m_records.GetCount() == 1) {
        CBlockMail* block = BlockOf(group->m_records.GetHead());
        if (!block) continue;
        block->strDelimiter = level;
        block->strOuterBoundary.Empty();
        block->strBoundary.Empty();
        WritePart(*block, false, text);
        continue;
      }
      CString under = level;
      if (several) under = openNested(level, "multipart/related");
      for (POSITION q = group->m_records.GetHeadPosition(); q;) {
        CBlockMail* block = BlockOf(group->m_records.GetNext(q));
        if (!block) continue;
        block->strDelimiter = under;
        block->strOuterBoundary = under;
        block->strBoundary.Empty();
        WritePart(*block, false, text);
      }
      if (several) text += "--" + under.str() + "--\r\n\r\n\r\n";
    }
    if (!nested.IsEmpty()) text += "--" + nested.str() + "--\r\n\r\n\r\n";
    for (POSITION p = attachments.GetHeadPosition(); p;) {
      CBlockMail* block = BlockOf(attachments.GetNext(p));
      if (!block) continue;
      block->strDelimiter = b;
      block->strOuterBoundary.Empty();
      block->strBoundary.Empty();
      WritePart(*block, true, text);
    }
    text += "--" + b.str() + "--\r\n\r\n";
  }
  out = CString(std::string_view(text));
  CNodePartParser parser;
  return parser.ParseMailText(out, tree) ? TRUE : FALSE;
}
