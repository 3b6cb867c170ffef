// Links: addresses resolved against the document's base once, targets, script addresses,
// the visited state and mail addresses.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "win32/file.h"

// Holds a link's address as written and makes it absolute when first needed. A non-null
// m_pDocument means that resolving is still due; GetFullURL clears it once the address is settled,
// even on failure, so the work is not repeated. Replacing the address supplies a new document or
// none, and visited checks use the resolved form.
CHtmLink::CHtmLink(const char* url, CHtmDocContext* document) : CHtmLink(url) { m_pDocument = document; }

const char* CHtmLink::GetFullURL() {
  if (!m_pDocument || !m_pszURL || !*m_pszURL) return m_pszURL;
  if (strncasecmp(m_pszURL, "javascript:", 11) == 0) {
    m_pDocument = nullptr;
    return m_pszURL;
  }
  if (strncasecmp(m_pszURL, "cid:", 4) == 0) return m_pszURL;
  CHtmDocContext* doc = m_pDocument;
  const std::string base = !doc->GetBaseURL().empty() ? doc->GetBaseURL() : doc->GetPageURL();
  char* full = nullptr;
  if (!HtmGetEntireURL(m_pszURL, base.c_str(), &full)) {
    m_pDocument = nullptr;
    return m_pszURL;
  }
  const std::string local = doc->GetLocalBase();
  if (!local.empty() && std::strncmp(full, "file://", 7) == 0) {
    char* rebuilt = nullptr;
    // Dropping the leading slash puts the address below the local base instead of at the file
    // system's root: "/img/a.gif" is resolved as "img/a.gif".
    if (m_pszURL[0] == '/' && HtmGetEntireURL(m_pszURL + 1, local.c_str(), &rebuilt)) {
      GENFreeString(&full);
      full = rebuilt;
    }
    CAccString path;
    if (GetPathFromURL(full, path) && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
      char* again = nullptr;
      if (HtmGetEntireURL(m_pszURL, local.c_str(), &again)) {
        GENFreeString(&full);
        full = again;
      }
    }
  }
  // The written address goes only now, as the attempts above still read it.
  GENFreeString(&m_pszURL);
  m_pszURL = full;
  m_pDocument = nullptr;
  return m_pszURL;
}

// Only the first character is checked. A refused name returns 0 and leaves the old target; an
// empty one clears it.
int CHtmLink::SetTarget(const char* name) {
  if (!name || !*name) {
    m_strTarget.clear();
    return 1;
  }
  const unsigned char c = static_cast<unsigned char>(name[0]);
  if (!(std::isdigit(c) || std::isalpha(c) || c == '_')) return 0;
  m_strTarget = name;
  return 1;
}

const char* CHtmLink::GetScriptText() const {
  if (m_pszURL && strncasecmp(m_pszURL, "javascript:", 11) == 0) return m_pszURL + 11;
  return nullptr;
}

// The low four bits hold 2 while unknown, then 1 for visited or 0 for not, so the lookup runs once
// per address.
int CHtmLink::UpdateVisited() {
  if ((m_dwState & 0xF) == 2) {
    const char* full = GetFullURL();
    m_dwState = (m_dwState & ~0xFu) | (full && IsVisited(full) ? 1u : 0u);
  }
  return static_cast<int>(m_dwState & 0xF);
}

void CHtmLink::SetURL(const char* address, CHtmDocContext* document) {
  if (!address || !*address) return;
  GENFreeString(&m_pszURL);
  m_pszURL = GENAllocStrcpy(address);
  m_pDocument = document;
}

void CHtmLink::ChangeURL(const char* address, CHtmDocContext* document) {
  if (!address || !*address) return;
  SetURL(address, document);
  // Keeping bit 1 and setting it makes the low four bits exactly 2, and higher bits stay.
  m_dwState = (m_dwState & ~0xDu) | 0x2u;
}

// On success the caller owns the string in out; on failure it is null.
int HtmGetEntireURL(const char* relative, const char* base, char** out) {
  *out = nullptr;
  if (!relative) return 0;
  CAccString full;
  if (!GetEntireURL(base ? base : "", relative, full)) return 0;
  *out = GENAllocStrcpy(full);
  return *out ? 1 : 0;
}

// Rewrites in place, which works because output never overtakes input: "mailto: a , b" becomes
// "mailto:a,b". Returns 0 if no recipient remains.
int HtmNormalizeMailto(char* text) {
  if (!text || strncasecmp(text, "mailto:", 7) != 0) return 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; };
  char* in = text + 7;
  while (*in == ' ' || *in == '\t') ++in;
  char* out = text + 7;
  bool pending = false;
  for (; *in; ++in) {
    if (separator(*in)) {
      // A comma waits for the next recipient, so none leads, trails or doubles.
      pending = out > text + 7;
      continue;
    }
    if (pending) *out++ = ',';
    pending = false;
    *out++ = *in;
  }
  *out = 0;
  return out > text + 7 ? 1 : 0;
}
