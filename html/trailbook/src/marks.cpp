// The mark tree and its files: bookmark HTML, the binary archive, the line list and a
// favourites folder of Internet shortcuts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "trailbook/internal.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/lasterror.h"
#include "win32/owned.h"
#include "win32/profile.h"

using pel::cp932::IsLeadByte;
using trailbook::ShowMessage;

namespace {

const char kUntitled[] = "Untitled";

bool StartsNoCase(const char* p, const char* word) {
  for (; *word; ++p, ++word) {
    char a = *p, b = *word;
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (a != b) return false;
  }
  return true;
}

// The extension after the last period when that lies after the last backslash (or slash).
CString ExtensionOf(LPCSTR path) {
  const std::string p(path);
  const size_t sep = pel::cp932::LastSeparator(p);
  const size_t dot = p.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return CString();
  CString ext(p.substr(dot + 1).c_str());
  ext.MakeLower();
  return ext;
}

// Trailing white space (codes 9 to 13 and blank).
CString TrimmedRight(const CString& s) {
  int n = s.GetLength();
  while (n > 0) {
    const char c = s[n - 1];
    if (c == ' ' || (c >= 9 && c <= 13))
      --n;
    else
      break;
  }
  return s.Left(n);
}

// Position of the first occurrence of `sub` at or after `from`, -1 for none.
int FindFrom(const std::string& text, const char* sub, size_t from) {
  if (from > text.size()) return -1;
  const size_t at = text.find(sub, from);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

enum ListResult { kListFailed, kListClosed, kTextEnded };

struct Parser {
  const std::string& text;

  ListResult list(CMarkNode* node, size_t& pos, int depth) {
    if (depth > CMarkNode::kMaxDepth) return kListFailed;
    CMarkNode* last = nullptr;
    static const char* const tags[] = {"</DL>", "<DL>", "<HR>", "<DD>", "<DT>"};
    for (;;) {
      int best = -1, which = -1;
      for (int t = 0; t < 5; ++t) {
        const int at = FindFrom(text, tags[t], pos);
        if (at >= 0 && (best < 0 || at < best)) best = at, which = t;
      }
      if (best < 0) return kTextEnded;
      const size_t at = static_cast<size_t>(best);
      switch (which) {
        case 0:
          pos = at + 5;
          return kListClosed;
        case 1: {
          if (!last) return kListFailed;
          pos = at + 4;
          const ListResult r = list(last, pos, depth + 1);
          if (r != kListClosed) return r;
          break;
        }
        case 2:
          last = node->AddChild(CMarkNode::kSeparator, "separator", "", "");
          pos = at + 4;
          break;
        case 3: {
          const size_t start = at + 4;
          int end = -1;
          for (const char* t : {"<DT>", "<HR>", "<DL>", "</DL>"}) {
            const int e = FindFrom(text, t, start);
            if (e >= 0 && (end < 0 || e < end)) end = e;
          }
          const size_t stop = end < 0 ? text.size() : static_cast<size_t>(end);
          if (last) description(last, text.substr(start, stop - start));
          if (end < 0) return kTextEnded;
          pos = stop;
          break;
        }
        default: {
          const char kind = at + 5 < text.size() ? text[at + 5] : 0;
          if (kind == 'A') {
            const size_t urlStart = at + 13;
            const int quote = FindFrom(text, "\"", urlStart);
            if (quote < 0) return kListFailed;
            // The tag's end after the address, so that an address written by another
            // program with a raw '>' does not cut the title.
            const int close = FindFrom(text, ">", static_cast<size_t>(quote));
            if (close < 0) return kListFailed;
            const int endA = FindFrom(text, "</A>", static_cast<size_t>(close) + 1);
            if (endA < 0) return kListFailed;
            CString url, title;
            UnescapeMarkText(text.substr(urlStart, quote - urlStart).c_str(), url);
            UnescapeMarkText(text.substr(close + 1, endA - close - 1).c_str(), title);
            last = node->AddChild(CMarkNode::kLink, title, url, "");
            pos = static_cast<size_t>(endA);
          } else if (kind == 'H') {
            const int close = FindFrom(text, ">", at + 4);
            if (close < 0) return kListFailed;
            const int endH = FindFrom(text, "</H", static_cast<size_t>(close) + 1);
            if (endH < 0) return kListFailed;
            CString title;
            UnescapeMarkText(text.substr(close + 1, endH - close - 1).c_str(), title);
            last = node->AddChild(CMarkNode::kNewFolder, title, "", "");
            pos = static_cast<size_t>(endH);
          } else {
            pos = at + 4;  // neither a link nor a folder: the entry is skipped
          }
          break;
        }
      }
    }
  }

  static void description(CMarkNode* entry, const std::string& raw) {
    std::string s;
    for (char c : raw)
      if (c != '\r' && c != '\n') s += c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    CString plain;
    UnescapeMarkText(s.c_str(), plain);
    std::string out;
    const std::string& p = plain.str();
    for (size_t i = 0; i < p.size(); ++i) {
      if (i > 0 && p[i] == '\n' && p[i - 1] != '\r') out += '\r';
      out += p[i];
    }
    out += "\r\n";
    entry->m_strDescription = out.c_str();
  }
};

void Indent(CString& out, int level) {
  for (int i = 0; i < level; ++i) out += "    ";
}

void AddDescription(CString& out, const CString& description) {
  if (description.IsEmpty()) return;
  CString esc;
  out += "<DD>";
  out += EscapeMarkText(TrimmedRight(description), esc);
  out += "\n";
}

// Whole-file read through the platform's file layer; false when it cannot be opened.
bool ReadWhole(LPCSTR path, std::string& out, bool& readFailed) {
  CFile file;
  CFileException error;
  readFailed = false;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
    ReportFileError(0, path, &error);
    return false;
  }
  try {
    const ULONGLONG size = file.GetLength();
    if (size > 0x7FFFFFFF) AfxThrowFileException(CFileException::generic, -1, path);
    out.resize(static_cast<size_t>(size));
    UINT got = size ? file.Read(out.data(), static_cast<UINT>(size)) : 0;
    out.resize(got);
  } catch (CFileException* e) {
    ReportFileError(1, path, e);
    e->Delete();
    readFailed = true;
  }
  file.Abort();
  return true;
}

}  // namespace

// ---- texts

LPCSTR EscapeMarkText(LPCSTR text, CString& out) {
  std::string r;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    if (IsLeadByte(*p) && p[1]) {
      r += static_cast<char>(p[0]);
      r += static_cast<char>(p[1]);
      ++p;
      continue;
    }
    switch (*p) {
      case '\r': break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '&': r += "&amp;"; break;
      case '"': r += "&quot;"; break;
      case '\n': r += "<BR>\n"; break;
      default: r += static_cast<char>(*p);
    }
  }
  out = r.c_str();
  return out;
}

LPCSTR UnescapeMarkText(LPCSTR text, CString& out) {
  static const struct {
    const char* from;
    char to;
  } table[] = {{"&LT;", '<'}, {"&GT;", '>'}, {"&AMP;", '&'}, {"&QUOT;", '"'}, {"<BR>", '\n'}};
  std::string r;
  const char* p = text ? text : "";
  while (*p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (IsLeadByte(c) && p[1]) {
      r.append(p, 2);
      p += 2;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    bool done = false;
    for (const auto& t : table) {
      if (StartsNoCase(p, t.from)) {
        r += t.to;
        p += std::strlen(t.from);
        done = true;
        break;
      }
    }
    if (!done) r += *p++;
  }
  out = r.c_str();
  return out;
}

// ---- CMarkNode

CMarkNode::CMarkNode() : m_nKind(kLink) {}

CMarkNode::~CMarkNode() { DeleteChildren(); }

CMarkNode& CMarkNode::operator=(const CMarkNode& node) {
  if (this == &node) return *this;
  m_nKind = node.m_nKind;
  m_strTitle = node.m_strTitle;
  m_strURL = node.m_strURL;
  m_strDescription = node.m_strDescription;
  DeleteChildren();
  for (int i = 0; i < node.GetChildCount(); ++i) m_children.Add(node.GetChild(i)->Clone());
  return *this;
}

CMarkNode* CMarkNode::AddChild(DWORD kind, LPCSTR title, LPCSTR url, LPCSTR description) {
  CMarkNode* child = new (std::nothrow) CMarkNode;
  if (!child) return nullptr;
  child->m_nKind = kind;
  child->m_strTitle = title;
  child->m_strURL = url;
  child->m_strDescription = description;
  m_children.Add(child);
  return child;
}

void CMarkNode::RemoveChild(CMarkNode* node) {
  for (int i = 0; i < GetChildCount(); ++i) {
    if (GetChild(i) == node) {
      m_children.RemoveAt(i);
      delete node;
      return;
    }
  }
}

CMarkNode* CMarkNode::Clone() const {
  CMarkNode* copy = new CMarkNode;
  *copy = *this;
  return copy;
}

void CMarkNode::Clear() {
  m_nKind = kLink;
  m_strTitle.Empty();
  m_strURL.Empty();
  m_strDescription.Empty();
  DeleteChildren();
}

void CMarkNode::DeleteChildren() {
  for (int i = GetChildCount() - 1; i >= 0; --i) delete GetChild(i);
  m_children.RemoveAll();
}

void CMarkNode::Serialize(CArchive& ar) { serialize(ar, 0); }

void CMarkNode::serialize(CArchive& ar, int depth) {
  if (ar.IsStoring()) {
    ar << static_cast<UINT>(m_nKind) << m_strTitle << m_strURL << m_strDescription;
    ar << static_cast<UINT>(GetChildCount());
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->serialize(ar, depth + 1);
    return;
  }
  Clear();
  if (depth > kMaxDepth) AfxThrowArchiveException(CArchiveException::badIndex);
  UINT kind = 0, count = 0;
  ar >> kind >> m_strTitle >> m_strURL >> m_strDescription >> count;
  m_nKind = kind;
  // Each child takes at least 7 bytes, so a count the file cannot hold ends at its end.
  for (UINT i = 0; i < count; ++i) {
    CMarkNode* child = new CMarkNode;
    m_children.Add(child);
    child->serialize(ar, depth + 1);
  }
}

BOOL CMarkNode::ImportFavorites(LPCSTR folder) { return importFavorites(folder, 0); }

BOOL CMarkNode::importFavorites(LPCSTR folder, int depth) {
  Clear();
  m_nKind = kNewFolder;
  m_strTitle = "お気に入り";
  if (depth > kMaxDepth) return FALSE;
  CString base(folder);
  if (!base.IsEmpty() && base[base.GetLength() - 1] != '\\' && base[base.GetLength() - 1] != '/') base += "\\";
  WIN32_FIND_DATAA data;
  pel::win32::UniqueFind find(FindFirstFileA(base + "*", &data));
  if (!find) return TRUE;
  do {
    const CString name(data.cFileName);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name == "." || name == "..") continue;
      CMarkNode* child = AddChild(kNewFolder, name, "", "");
      if (child) {
        child->importFavorites(base + name, depth + 1);
        child->m_strTitle = name;
      }
    } else if (ExtensionOf(name) == "url") {
      char url[512];
      GetPrivateProfileStringA("InternetShortcut", "URL", "?", url, sizeof url, base + name);
      if (std::strcmp(url, "?") != 0) AddChild(kLink, name.Left(name.ReverseFind('.')), url, "");
    }
  } while (FindNextFileA(find.get(), &data));
  return TRUE;
}

BOOL CMarkNode::ParseBookmarkHtml(LPCSTR text) {
  Clear();
  const std::string t(text ? text : "");
  size_t pos = 0;
  const int h1 = FindFrom(t, "<H1>", 0);
  const int h1End = h1 >= 0 ? FindFrom(t, "</H1>", static_cast<size_t>(h1) + 4) : -1;
  if (h1 >= 0 && h1End >= 0) {
    UnescapeMarkText(t.substr(h1 + 4, h1End - h1 - 4).c_str(), m_strTitle);
    pos = static_cast<size_t>(h1End) + 5;
  }
  m_nKind = kNewFolder;
  const int dl = FindFrom(t, "<DL>", pos);
  if (dl < 0) return TRUE;
  pos = static_cast<size_t>(dl) + 4;
  Parser parser{t};
  return parser.list(this, pos, 0) != kListFailed;
}

void CMarkNode::writeEntries(CString& out, int level) const {
  for (int i = 0; i < GetChildCount(); ++i) {
    const CMarkNode* n = GetChild(i);
    CString esc;
    Indent(out, level);
    switch (n->Kind()) {
      case kLink: {
        // The address is escaped as the titles are, so that a quote or '>' in it reads back.
        out += "<DT><A HREF=\"";
        out += EscapeMarkText(n->m_strURL, esc);
        out += "\"";
        CAccString title, extra;
        DWORD visited = 0xFFFFFFFFu, second = 0;
        if (GetVisitData(n->m_strURL, title, &visited, &second, extra) && visited != 0xFFFFFFFFu) {
          CString attr;
          attr.Format(" LAST_VISIT=\"%u\"", static_cast<unsigned>(visited));
          out += attr;
        }
        out += ">";
        out += EscapeMarkText(n->m_strTitle, esc);
        out += "</A>\n";
        AddDescription(out, n->m_strDescription);
        break;
      }
      case kSeparator:
        out += "<HR>\n";
        break;
      default:
        out += "<DT><H3>";
        out += EscapeMarkText(n->m_strTitle, esc);
        out += "</H3>\n";
        AddDescription(out, n->m_strDescription);
        Indent(out, level);
        out += "<DL><p>\n";
        n->writeEntries(out, level + 1);
        Indent(out, level);
        out += "</DL><p>\n";
        break;
    }
  }
}

void CMarkNode::WriteBookmarkHtml(CString& out) const {
  CString esc;
  out = "<TITLE>";
  out += EscapeMarkText(m_strTitle, esc);
  out += "</TITLE>\n<H1>";
  out += esc;
  out += "</H1>\n\n";
  AddDescription(out, m_strDescription);
  out += "<DL><p>\n";
  writeEntries(out, 1);
  out += "</DL><p>\n";
}

BOOL CMarkNode::Load(LPCSTR path) {
  if (!path) return FALSE;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    CString text("ブックマークファイル ");
    text += path;
    text +=
        " が見つかりません。\nブックマーク編集ダイアログのファイルメニューで正しいファイルを指定してください。";
    ShowMessage(text);
    return FALSE;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ImportFavorites(path);
  const CString ext = ExtensionOf(path);
  if (ext == "pkm") {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
      ReportFileError(0, path, &error);
      return FALSE;
    }
    try {
      CArchive ar(&file, CArchive::load, 4096);
      Serialize(ar);
      ar.Close();
    } catch (CMemoryException* e) {
      ReportMemoryException();
      e->Delete();
    } catch (CArchiveException* e) {
      ReportArchiveException(e);
      e->Delete();
    } catch (CFileException* e) {
      ReportFileError(1, path, e);
      e->Delete();
    }
    file.Abort();
    return TRUE;
  }
  if (ext == "mrk") {
    std::string text;
    bool readFailed = false;
    if (!ReadWhole(path, text, readFailed)) return FALSE;
    Clear();
    m_nKind = kNewFolder;
    m_strTitle = kUntitled;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.size() > 1023) line.resize(1023);  // the reader's line limit
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t comma = line.rfind(',');
      if (comma == std::string::npos) continue;
      AddChild(kLink, line.substr(0, comma).c_str(), line.substr(comma + 1).c_str(), "");
    }
    return TRUE;
  }
  if (ext == "htm" || ext == "html") {
    std::string text;
    bool readFailed = false;
    if (!ReadWhole(path, text, readFailed)) return FALSE;
    if (!readFailed && !text.empty()) {
      text = text.c_str();  // a zero byte ends the text
      if (!ParseBookmarkHtml(text.c_str())) ShowMessage("このファイルからはブックマーク情報を読み込めません。");
    }
    return TRUE;
  }
  return FALSE;
}

BOOL CMarkNode::Save(LPCSTR path) const {
  if (!path) return FALSE;
  const CString ext = ExtensionOf(path);
  if (ext != "pkm" && ext != "htm" && ext != "html") return FALSE;
  std::string bytes;
  try {
    if (ext == "pkm") {
      CMemFile memory(4096);
      CArchive ar(&memory, CArchive::store, 4096);
      const_cast<CMarkNode*>(this)->Serialize(ar);
      ar.Close();
      const ULONGLONG size = memory.GetLength();
      BYTE* block = memory.Detach();
      if (block) bytes.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
      std::free(block);
    } else {
      CString html;
      WriteBookmarkHtml(html);
      // Text mode: each line feed is written as CR LF.
      for (char c : html.str()) {
        if (c == '\n') bytes += '\r';
        bytes += c;
      }
    }
  } catch (CMemoryException* e) {
    ReportMemoryException();
    e->Delete();
    return FALSE;
  } catch (CArchiveException* e) {
    ReportArchiveException(e);
    e->Delete();
    return FALSE;
  }
  // The previous file stays as .bak, and the new one replaces it whole or not at all.
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) CopyFileA(path, (std::string(path) + ".bak").c_str(), FALSE);
  if (!pel::win32::fs::WriteWholeFile(path, bytes, pel::win32::fs::Keep::Durable)) {
    CFileException error(CFileException::OsErrorToException(static_cast<LONG>(GetLastError())),
                         static_cast<LONG>(GetLastError()), path);
    ReportFileError(0, path, &error);
    return FALSE;
  }
  return TRUE;
}

// ---- CMarkFile

CMarkFile::CMarkFile() {
  m_nKind = kNewFolder;
  m_strTitle = kUntitled;
}

CMarkFile::~CMarkFile() { ClearIndex(); }

CMarkFile& CMarkFile::operator=(const CMarkNode& node) {
  ClearIndex();
  CMarkNode::operator=(node);
  IndexSubtree(this);
  return *this;
}

void CMarkFile::IndexSubtree(CMarkNode* node) {
  if (!node) return;
  m_index.Add(node);
  for (int i = 0; i < node->GetChildCount(); ++i) IndexSubtree(node->GetChild(i));
}

void CMarkFile::UnindexSubtree(CMarkNode* node) {
  if (!node) return;
  const int at = FindNode(node);
  if (at >= 0) m_index[at] = nullptr;
  for (int i = 0; i < node->GetChildCount(); ++i) UnindexSubtree(node->GetChild(i));
}

CMarkNode* CMarkFile::GetNode(int i) {
  if (i == -1) return this;
  if (i < 0 || i >= GetIndexSize()) return nullptr;
  return static_cast<CMarkNode*>(m_index[i]);
}

int CMarkFile::FindNode(CMarkNode* node) const {
  for (int i = 0; i < GetIndexSize(); ++i)
    if (m_index[i] == node) return i;
  return -1;
}

BOOL CMarkFile::Load(LPCSTR path) {
  Reset();
  if (CMarkNode::Load(path)) {
    IndexSubtree(this);
    return TRUE;
  }
  Reset();
  return FALSE;
}

void CMarkFile::Reset() {
  DeleteChildren();
  m_nKind = kNewFolder;
  m_strTitle = kUntitled;
  m_strURL.Empty();
  m_strDescription.Empty();
  ClearIndex();
}
