// The file stamp, the header token scanner, the library's strings and the send-type dialog.
#include "mailwire/libutil.h"

#include <dlfcn.h>

#include <cstring>

#include "user/resources.h"
#include "win32/filesystem.h"
#include "win32/codepage.h"

// The compiled resource table; naming it links it in with this file.
const PelResourceTable* MailwireResources();

// ---- the library's resources

HINSTANCE MailwireResourceModule() {
  static HINSTANCE module = [] {
    Dl_info info;
    const PelResourceTable* table = MailwireResources();
    if (!table || dladdr(table, &info) == 0) return static_cast<HINSTANCE>(nullptr);
    return reinterpret_cast<HINSTANCE>(info.dli_fbase);
  }();
  return module;
}

BOOL LoadLibraryString(UINT id, CString& text) {
  text.Empty();
  HINSTANCE module = MailwireResourceModule();
  if (!module) return TRUE;
  char buffer[1024];
  int n = LoadStringA(module, id, buffer, sizeof buffer);
  if (n > 0) text = CString(buffer, n);
  return TRUE;
}

// ---- the file stamp

const AFX_MSGMAP* CFileStamp::GetMessageMap() const { return GetThisMessageMap(); }
const AFX_MSGMAP* CFileStamp::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, &entries[0]};
  return &map;
}

CFileStamp::CFileStamp(const CString& path) {
  Clear();
  m_strPath = path;
}

CFileStamp::CFileStamp(const CFileStamp* other) : CWnd() {
  Clear();
  CopyFrom(other);
}

CFileStamp::~CFileStamp() { Clear(); }

CFileStamp& CFileStamp::operator=(const CFileStamp& other) {
  if (this != &other) CopyFrom(&other);
  return *this;
}

void CFileStamp::Clear() {
  m_strPath.Empty();
  m_bExists = FALSE;
  m_status = CFileStatus();
}

void CFileStamp::CopyFrom(const CFileStamp* other) {
  if (!other) return;
  m_strPath = other->m_strPath;
  m_bExists = other->m_bExists;
  m_status = other->m_status;
}

BOOL CFileStamp::GetFileStatus(const CString& path, CFileStatus& status) {
  status = CFileStatus();
  if (path.IsEmpty()) return FALSE;
  CFileStatus s;
  if (!CFile::GetStatus(path, s) || (s.m_attribute & CFile::directory)) return FALSE;
  status = s;
  return TRUE;
}

BOOL CFileStamp::SetFileStatus(const CString& path, const CFileStatus& status) {
  if (path.IsEmpty()) return FALSE;
  try {
    CFile::SetStatus(path, status);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CFileStamp::Refresh() {
  m_bExists = GetFileStatus(m_strPath, m_status);
  return m_bExists;
}

BOOL CFileStamp::Touch() {
  CFileStatus s = m_status;
  s.m_mtime = CTime::GetCurrentTime();
  if (!SetFileStatus(m_strPath, s)) return FALSE;
  return Refresh();
}

BOOL CFileStamp::IsUnchanged() {
  CFileStatus now;
  BOOL exists = GetFileStatus(m_strPath, now);
  if (exists != m_bExists) return FALSE;
  if (!exists) return TRUE;
  return now.m_mtime == m_status.m_mtime;
}

// ---- the header token scanner

namespace {

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Builds the token within the buffer: bytes past size - 1 are dropped, and a double-byte
// character is kept whole or not at all.
struct TokenOut {
  LPSTR buffer;
  int room;  // bytes that may still be written before the NUL
  int length = 0;
  TokenOut(LPSTR b, int size) : buffer(b), room(size > 0 ? size - 1 : 0) {
    if (buffer && size > 0) buffer[0] = 0;
  }
  bool Put(const char* p, int n) {
    if (!buffer || length + n > room) {
      room = length;  // no later, shorter piece may slip in after a dropped one
      return false;
    }
    std::memcpy(buffer + length, p, static_cast<size_t>(n));
    length += n;
    buffer[length] = 0;
    return true;
  }
};

// The bytes of the character at `p`: 2 for a lead byte with its trail, else 1.
int CharBytes(const char* p) { return IsLead(static_cast<unsigned char>(p[0])) && p[1] ? 2 : 1; }

// Scans a quoted string, comment or domain literal opening at `pos`; gives the position
// after it, its kind, and where it was cut when the buffer was too small (-1: whole).
int ScanDelimited(const char* text, int pos, TokenOut& out, int* cut, int* kind) {
  const char open = text[pos];
  const char close = open == '"' ? '"' : open == '[' ? ']' : ')';
  int depth = 0;
  ++pos;
  *kind = kTokenUnclosed;
  while (text[pos]) {
    char d = text[pos];
    if (open == '[' && d == '[') break;  // a literal does not nest
    if (d == close) {
      if (depth == 0) {
        *kind = open == '"' ? kTokenQuoted : kTokenComment;
        return pos + 1;
      }
      --depth;
    } else if (open == '(' && d == '(') {
      ++depth;
    }
    // Quoted strings know no backslash; elsewhere it is dropped and the next character kept.
    if (open != '"' && d == '\\' && text[pos + 1]) ++pos;
    int n = CharBytes(text + pos);
    if (!out.Put(text + pos, n) && *cut < 0) *cut = pos;
    pos += n;
  }
  return pos;
}

}  // namespace

int ScanHeaderToken(int mode, int* start, LPCSTR text, LPSTR token, int size, int* kind) {
  const char* specials = mode == 0 ? "()<>@,;:\\\".[]" : "()<>@,;:\\\"/[]?=";
  TokenOut out(token, size);
  int pos = 0;
  int k = kTokenEnd;
  if (!text) {
    if (start) *start = 0;
    if (kind) *kind = kTokenEnd;
    return 0;
  }
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  if (start) *start = pos;
  const char c = text[pos];
  const unsigned char uc = static_cast<unsigned char>(c);
  if (c == 0) {
    k = kTokenEnd;
  } else if (c == '"' || c == '[' || c == '(') {
    int cut = -1;
    pos = ScanDelimited(text, pos, out, &cut, &k);
    if (cut >= 0) pos = cut;  // a cut token: the position points into its rest
  } else if (IsControl(uc)) {
    out.Put(text + pos, 1);
    ++pos;
    k = kTokenControl;
  } else if (std::strchr(specials, c)) {
    out.Put(text + pos, 1);
    ++pos;
    k = mode == 0 ? kTokenSpecial : kTokenTSpecial;
  } else {
    k = mode == 0 ? kTokenAtom : kTokenMime;
    while (text[pos]) {
      unsigned char d = static_cast<unsigned char>(text[pos]);
      int n = CharBytes(text + pos);
      // A trail byte is never looked at as a special: it belongs to its lead.
      if (n == 1 && (d == ' ' || d == '\t' || IsControl(d) || std::strchr(specials, static_cast<char>(d)))) break;
      if (!out.Put(text + pos, n)) break;
      pos += n;
    }
  }
  if (kind) *kind = k;
  return pos;
}

// ---- the send-type dialog

CSendTypeDialog::CSendTypeDialog(CWnd* owner) : CDialog(IDD, owner), m_pOwner(owner) {}

INT_PTR CSendTypeDialog::DoModal() {
  // The template lies in the library's module, which the program's resource handle may not be.
  HINSTANCE previous = AfxGetResourceHandle();
  if (HINSTANCE module = MailwireResourceModule()) AfxSetResourceHandle(module);
  INT_PTR r = CDialog::DoModal();
  AfxSetResourceHandle(previous);
  return r;
}

BOOL CSendTypeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow(m_pOwner);
  m_nSelect = 0;
  CheckRadioButton(kFirstRadio, kLastRadio, kFirstRadio + m_nSelect);
  return TRUE;
}

void CSendTypeDialog::OnOK() {
  for (int id = kFirstRadio; id <= kLastRadio; ++id)
    if (IsDlgButtonChecked(id) == BST_CHECKED) m_nSelect = id - kFirstRadio;
  CDialog::OnOK();
}

BOOL OpenMailFile(CFile& file, const CString& path, UINT flags, CFileException* error) {
  const bool existed = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  if (!file.Open(path, flags, error)) return FALSE;
  if (!existed) pel::win32::fs::SetPermissions(static_cast<LPCSTR>(path), 0600);
  return TRUE;
}
