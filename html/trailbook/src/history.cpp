// Navigation history and frame records.
#include <cstdlib>
#include <cstring>

#include "accessdesk/accstring.h"
#include "trailbook/history.h"

using accflat::Compare;
using accflat::Copy;
using accflat::Empty;
using accflat::IsEmpty;

namespace {

// A heap copy (null for a null or empty text), as the access manager's Copy makes it.
char* Dup(const char* s) {
  char* p = nullptr;
  Copy(&p, s);
  return p;
}

void Put32(BYTE*& p, DWORD v) {
  std::memcpy(p, &v, 4);
  p += 4;
}

BYTE* PutText(BYTE* p, const char* s) {
  const size_t n = s ? std::strlen(s) : 0;
  if (n) std::memcpy(p, s, n);
  p[n] = 0;
  return p + n + 1;
}

DWORD TextSize(const char* s) { return s ? static_cast<DWORD>(std::strlen(s)) + 1 : 1; }

// Reading a packed request: every field is checked against the bytes that are left.
struct Cursor {
  const BYTE* p;
  const BYTE* end;
  bool ok = true;

  bool u32(DWORD& v) {
    if (!ok || end - p < 4) return ok = false;
    std::memcpy(&v, p, 4);
    p += 4;
    return true;
  }
  bool text(char*& out) {
    if (!ok) return false;
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!zero) return ok = false;
    Copy(&out, reinterpret_cast<const char*>(p));
    p = static_cast<const BYTE*>(zero) + 1;
    return true;
  }
};

}  // namespace

// ---- frame records

CMarkRecordList::CMarkRecordList() : m_nValue{}, m_pszText(nullptr), m_bOwns(FALSE) {}

CMarkRecordList::~CMarkRecordList() {
  if (!m_bOwns) return;
  std::free(m_pszText);
  for (int i = GetCount() - 1; i >= 0; --i) delete GetAt(i);
}

CMarkRecordList& CMarkRecordList::operator=(const CMarkRecordList& other) {
  if (this == &other) return *this;
  for (int k : {0, 1, 3, 4}) m_nValue[k] = other.m_nValue[k];
  if (m_bOwns) std::free(m_pszText);
  m_pszText = Dup(other.m_pszText);
  if (m_bOwns)
    for (int i = GetCount() - 1; i >= 0; --i) delete GetAt(i);
  m_records.RemoveAll();
  for (int i = 0; i < other.GetCount(); ++i) {
    CMarkRecord* copy = new CMarkRecord;
    *copy = *other.GetAt(i);
    m_records.Add(copy);
  }
  m_bOwns = TRUE;
  return *this;
}

CMarkRecord::CMarkRecord()
    : m_nHead{}, m_pszText{}, m_nTail{}, m_pszText4(nullptr), m_pFrames(nullptr), m_bOwns(FALSE) {}

CMarkRecord::~CMarkRecord() {
  if (!m_bOwns) return;
  delete m_pFrames;
  for (char* t : m_pszText) std::free(t);
  std::free(m_pszText4);
}

CMarkRecord& CMarkRecord::operator=(const CMarkRecord& other) {
  if (this == &other) return *this;
  std::memcpy(m_nHead, other.m_nHead, sizeof m_nHead);
  std::memcpy(m_nTail, other.m_nTail, sizeof m_nTail);
  for (int k = 0; k < 3; ++k) {
    if (m_bOwns) std::free(m_pszText[k]);
    m_pszText[k] = Dup(other.m_pszText[k]);
  }
  if (m_bOwns) std::free(m_pszText4);
  m_pszText4 = Dup(other.m_pszText4);
  if (m_bOwns) delete m_pFrames;
  m_pFrames = nullptr;
  if (other.m_pFrames) {
    m_pFrames = new CMarkRecordList;
    *m_pFrames = *other.m_pFrames;
  }
  m_bOwns = TRUE;
  return *this;
}

// ---- CHistRequest

CHistRequest::CHistRequest()
    : m_pszURL(nullptr),
      m_dwFlags(0),
      m_pBody(nullptr),
      m_nBody(0),
      m_ppPairs(nullptr),
      m_nPairs(0),
      m_pszText1(nullptr),
      m_nNumber1(0),
      m_nNumber2(0),
      m_pszText2(nullptr) {}

CHistRequest::~CHistRequest() { Clear(); }

void CHistRequest::Clear() {
  Empty(&m_pszURL);
  Empty(&m_pszText1);
  Empty(&m_pszText2);
  SetBody(nullptr, 0);
  SetPairs(nullptr, 0);
  m_dwFlags = 0;
  m_nNumber1 = m_nNumber2 = 0;
}

void CHistRequest::SetBody(const void* bytes, LONG length) {
  std::free(m_pBody);
  m_pBody = nullptr;
  if (length > 0 && bytes) {
    m_pBody = static_cast<BYTE*>(std::malloc(static_cast<size_t>(length)));
    if (m_pBody) std::memcpy(m_pBody, bytes, static_cast<size_t>(length));
  }
  m_nBody = m_pBody ? length : 0;
}

void CHistRequest::SetPairs(const char* const* texts, LONG n) {
  for (LONG i = 0; m_ppPairs && i < 2 * m_nPairs; ++i) std::free(m_ppPairs[i]);
  std::free(m_ppPairs);
  m_ppPairs = nullptr;
  m_nPairs = 0;
  if (n <= 0 || !texts) return;
  m_ppPairs = static_cast<char**>(std::calloc(2 * static_cast<size_t>(n), sizeof(char*)));
  if (!m_ppPairs) return;
  for (LONG i = 0; i < 2 * n; ++i) m_ppPairs[i] = Dup(texts[i]);
  m_nPairs = n;
}

CHistRequest& CHistRequest::operator=(const CHistRequest& other) {
  if (this == &other) return *this;
  Copy(&m_pszURL, other.m_pszURL);
  m_dwFlags = other.m_dwFlags;
  SetBody(other.m_pBody, other.m_nBody);
  SetPairs(other.m_ppPairs, other.m_nPairs);
  Copy(&m_pszText1, other.m_pszText1);
  m_nNumber1 = other.m_nNumber1;
  m_nNumber2 = other.m_nNumber2;
  Copy(&m_pszText2, other.m_pszText2);
  return *this;
}

DWORD CHistRequest::GetPackedSize() const {
  DWORD size = TextSize(m_pszURL) + 4 + 4 + static_cast<DWORD>(m_nBody) + 4;
  for (LONG i = 0; i < 2 * m_nPairs; ++i) size += TextSize(m_ppPairs[i]);
  return size + TextSize(m_pszText1) + 8 + TextSize(m_pszText2);
}

BYTE* CHistRequest::Pack(BYTE* p) const {
  p = PutText(p, m_pszURL);
  Put32(p, m_dwFlags);
  Put32(p, static_cast<DWORD>(m_nBody));
  if (m_nBody > 0) std::memcpy(p, m_pBody, static_cast<size_t>(m_nBody));
  p += m_nBody;
  Put32(p, static_cast<DWORD>(m_nPairs));
  for (LONG i = 0; i < 2 * m_nPairs; ++i) p = PutText(p, m_ppPairs[i]);
  p = PutText(p, m_pszText1);
  Put32(p, m_nNumber1);
  Put32(p, m_nNumber2);
  return PutText(p, m_pszText2);
}

const BYTE* CHistRequest::Unpack(const BYTE* buffer, DWORD size) {
  Clear();
  if (!buffer) return nullptr;
  Cursor c{buffer, buffer + size};
  DWORD length = 0, pairs = 0;
  c.text(m_pszURL);
  c.u32(m_dwFlags);
  if (c.u32(length) && length <= static_cast<DWORD>(c.end - c.p) && length <= 0x7FFFFFFF) {
    SetBody(c.p, static_cast<LONG>(length));
    c.p += length;
  } else {
    c.ok = false;
  }
  // Each text takes at least its zero byte, so a count past what is left cannot be right.
  if (c.u32(pairs) && pairs <= static_cast<DWORD>(c.end - c.p) / 2) {
    if (pairs) {
      m_ppPairs = static_cast<char**>(std::calloc(2 * static_cast<size_t>(pairs), sizeof(char*)));
      if (!m_ppPairs) c.ok = false;
      m_nPairs = m_ppPairs ? static_cast<LONG>(pairs) : 0;
      for (DWORD i = 0; c.ok && i < 2 * pairs; ++i) c.text(m_ppPairs[i]);
    }
  } else {
    c.ok = false;
  }
  c.text(m_pszText1);
  c.u32(m_nNumber1);
  c.u32(m_nNumber2);
  c.text(m_pszText2);
  if (!c.ok) {
    Clear();
    return nullptr;
  }
  return c.p;
}

BOOL CHistRequest::IsEqual(const CHistRequest& a, const CHistRequest& b) {
  if (Compare(a.m_pszURL, b.m_pszURL) != 0 || a.m_dwFlags != b.m_dwFlags || a.m_nBody != b.m_nBody) return FALSE;
  if (a.m_nBody > 0 && std::memcmp(a.m_pBody, b.m_pBody, static_cast<size_t>(a.m_nBody)) != 0) return FALSE;
  if (a.m_nPairs != b.m_nPairs) return FALSE;
  for (LONG i = 0; i < 2 * a.m_nPairs; ++i)
    if (Compare(a.m_ppPairs[i], b.m_ppPairs[i]) != 0) return FALSE;
  return Compare(a.m_pszText1, b.m_pszText1) == 0 && Compare(a.m_pszText2, b.m_pszText2) == 0 &&
         a.m_nNumber1 == b.m_nNumber1 && a.m_nNumber2 == b.m_nNumber2;
}

// ---- CHistEntry

CHistEntry::CHistEntry()
    : m_dwDocFlags(0),
      m_pszKey(nullptr),
      m_nKey(0),
      m_pszTitle(nullptr),
      m_pszEntryText{},
      m_nExtra1(0),
      m_nExtra2(0),
      m_pszExtra(nullptr),
      m_pFrames(nullptr) {}

CHistEntry::~CHistEntry() {
  Empty(&m_pszKey);
  Empty(&m_pszTitle);
  for (char*& t : m_pszEntryText) Empty(&t);
  Empty(&m_pszExtra);
  delete m_pFrames;
}

// ---- CHistList

CHistList::CHistList() : m_nCurrent(-1), m_pszVisit(nullptr) {}

CHistList::~CHistList() {
  for (int i = 0; i < GetCount(); ++i) delete GetEntry(i);
  Empty(&m_pszVisit);
}

CHistEntry* CHistList::GetEntry(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return static_cast<CHistEntry*>(m_entries[i]);
}

#define ENTRY_FIELD(name, type, field, none)        \
  type CHistList::name(int i) const {               \
    const CHistEntry* e = GetEntry(i);              \
    return e ? e->field : none;                     \
  }
ENTRY_FIELD(GetURL, const char*, m_pszURL, nullptr)
ENTRY_FIELD(GetDocFlags, DWORD, m_dwDocFlags, 0)
ENTRY_FIELD(GetKeyText, const char*, m_pszKey, nullptr)
ENTRY_FIELD(GetKeyNumber, DWORD, m_nKey, 0)
ENTRY_FIELD(GetTitle, const char*, m_pszTitle, nullptr)
ENTRY_FIELD(GetText1, const char*, m_pszEntryText[0], nullptr)
ENTRY_FIELD(GetText2, const char*, m_pszEntryText[1], nullptr)
ENTRY_FIELD(GetText3, const char*, m_pszEntryText[2], nullptr)
#undef ENTRY_FIELD

BOOL CHistList::GetRequest(int i, const char** url, DWORD* flags, const BYTE** body, LONG* length, char*** pairs,
                           LONG* count) const {
  const CHistEntry* e = GetEntry(i);
  if (url) *url = e ? e->m_pszURL : nullptr;
  if (flags) *flags = e ? e->m_dwFlags : 0;
  if (body) *body = e ? e->m_pBody : nullptr;
  if (length) *length = e ? e->m_nBody : 0;
  if (pairs) *pairs = e ? e->m_ppPairs : nullptr;
  if (count) *count = e ? e->m_nPairs : 0;
  return e != nullptr;
}

BOOL CHistList::GetExtra(int i, DWORD* n1, DWORD* n2, const char** text, CMarkRecordList** frames) const {
  const CHistEntry* e = GetEntry(i);
  if (n1) *n1 = e ? e->m_nExtra1 : 0;
  if (n2) *n2 = e ? e->m_nExtra2 : 0;
  if (text) *text = e ? e->m_pszExtra : nullptr;
  if (frames) *frames = e ? e->m_pFrames : nullptr;
  return e != nullptr;
}

BOOL CHistList::SetCurrentExtra(DWORD n1, DWORD n2, const char* text, const CMarkRecordList* frames) {
  CHistEntry* e = GetCurrentEntry();
  if (!e) return FALSE;
  e->m_nExtra1 = n1;
  e->m_nExtra2 = n2;
  Copy(&e->m_pszExtra, text);
  if (frames) {
    if (!e->m_pFrames) e->m_pFrames = new CMarkRecordList;
    *e->m_pFrames = *frames;
  } else {
    delete e->m_pFrames;
    e->m_pFrames = nullptr;
  }
  return TRUE;
}

int CHistList::Update(int i, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
                      LONG count, DWORD docFlags, const char* key, DWORD keyNumber, const char* title,
                      const char* text1, const char* text2, const char* text3) {
  CHistEntry* e = GetEntry(i);
  if (IsEmpty(url) || IsEmpty(key) || !e) return 0;
  Copy(&e->m_pszURL, url);
  e->m_dwFlags = flags;
  e->SetBody(body, length);
  e->SetPairs(pairs, count);
  e->m_dwDocFlags = docFlags;
  Copy(&e->m_pszKey, key);
  e->m_nKey = keyNumber;
  Copy(&e->m_pszTitle, IsEmpty(title) ? url : title);
  Copy(&e->m_pszEntryText[0], text1);
  Copy(&e->m_pszEntryText[1], text2);
  Copy(&e->m_pszEntryText[2], text3);
  Empty(&e->m_pszText1);
  e->m_nNumber1 = 0;
  e->m_nExtra1 = e->m_nExtra2 = 0;
  Empty(&e->m_pszExtra);
  return 1;
}

int CHistList::InsertNew(const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
                         LONG count, DWORD docFlags, const char* key, DWORD keyNumber, const char* title,
                         const char* text1, const char* text2, const char* text3) {
  if (IsEmpty(url) || IsEmpty(key)) return 0;
  if (m_nCurrent > 0) DropNewest(m_nCurrent);
  m_entries.InsertAt(0, new CHistEntry);
  m_nCurrent = 0;
  // The history is bounded: the oldest entries go.
  while (GetCount() > kMaxEntries) {
    delete GetEntry(GetCount() - 1);
    m_entries.RemoveAt(GetCount() - 1);
  }
  return Update(0, url, flags, body, length, pairs, count, docFlags, key, keyNumber, title, text1, text2, text3);
}

void CHistList::DropNewest(int n) {
  for (int k = 0; k < n && GetCount() > 0; ++k) {
    delete GetEntry(0);
    m_entries.RemoveAt(0);
    if (m_nCurrent >= 0) --m_nCurrent;
  }
}

namespace {
bool SameBody(const CHistEntry& e, const void* body, LONG length) {
  const bool absent = !body || length <= 0;
  const bool entryAbsent = !e.m_pBody || e.m_nBody <= 0;
  if (absent || entryAbsent) return absent == entryAbsent;
  return e.m_nBody == length && std::memcmp(e.m_pBody, body, static_cast<size_t>(length)) == 0;
}
}  // namespace

int CHistList::Add(int index, const char* url, DWORD flags, const void* body, LONG length, const char* const* pairs,
                   LONG count, DWORD docFlags, const char* key, const char* visit, DWORD keyNumber,
                   const char* title, const char* text1, const char* text2, const char* text3) {
  bool rewrite;
  if (index >= 0) {
    m_nCurrent = index;
    rewrite = true;
  } else {
    const CHistEntry* e = GetCurrentEntry();
    rewrite = !(docFlags & kAlwaysNew) && e && Compare(key, e->m_pszKey) == 0 && SameBody(*e, body, length) &&
              keyNumber == e->m_nKey && Compare(visit, m_pszVisit) == 0;
  }
  Copy(&m_pszVisit, visit);
  flags &= ~kDroppedRequestFlags;
  if (rewrite)
    Update(m_nCurrent, url, flags, body, length, pairs, count, docFlags, key, keyNumber, title, text1, text2, text3);
  else
    InsertNew(url, flags, body, length, pairs, count, docFlags, key, keyNumber, title, text1, text2, text3);
  return m_nCurrent;
}
