// The data of a form submission: escaping, the three body encodings, the request headers, and
// the saved values of a page's forms.
#include <cstdio>
#include <strings.h>

#include <cstring>
#include <mutex>

#include "newsrender/newsrender.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmwindowobj.h"
#include "win32/time.h"

// Turns the controls of a form into request data in one of three encodings, and saves and restores
// their values as one URL-encoded string. CHtmForm::EncodeParam picks the headers, and for
// multipart the boundary, and then asks each control for a query pair and a body part; both
// outputs are filled whatever the encoding. WriteFormPart converts the charset before it encodes.
// SaveFormState keeps the query output, and RestoreFormValues reads it back in the same control
// order. The id counter and the last boundary share one lock.
const bool* HtmFormEscapeTable() {
  static const bool* table = [] {
    static bool t[128] = {};
    // In ASCII a small letter lies 32 above its capital. The table ends at 127, so bytes from 0x80
    // up must not index it.
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (char c : std::string("*-.@_")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return table;
}

namespace {
std::mutex g_idLock;
int g_nextId = 1000;
std::string g_lastBoundary;

std::string Escape(const std::string& s) { return HtmUrlEscape(s.c_str(), HtmFormEscapeTable()); }
}  // namespace

int HtmNextControlId() {
  std::lock_guard<std::mutex> hold(g_idLock);
  // After 5000 the count starts again at 1000, so ids can repeat in a long session.
  if (g_nextId > 5000) g_nextId = 1000;
  return g_nextId++;
}

void HtmSetNextControlId(int id) {
  std::lock_guard<std::mutex> hold(g_idLock);
  g_nextId = id;
}

std::string HtmMakeBoundary() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  DWORD ticks = GetTickCount();
  std::lock_guard<std::mutex> hold(g_idLock);
  char text[80];
  // Two submissions within one tick still get boundaries of their own.
  for (;; ++ticks) {
    // Only the tick part changes between rounds, so the second round at the latest differs from
    // the last boundary. The lock covers both the comparison and the store.
    std::snprintf(text, sizeof text, "--_form_data_Boundary_%02d%02d%02d%02d%02d%02d.%08lX", t.wYear % 100, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, static_cast<unsigned long>(ticks));
    if (g_lastBoundary != text) break;
  }
  g_lastBoundary = text;
  return text;
}

// Returns 0 for plain 7-bit text, 1 after replacing it and -1 on failure, when text is left as it
// was.
int HtmBase64IfNeeded(std::string& text) {
  bool high = false;
  for (unsigned char c : text) high |= c >= 0x80;
  if (!high) return 0;
  if (text.size() > 0x5FFFFFFF / 2) return -1;
  int size = static_cast<int>(text.size());
  const int count = size;
  const int sized = NWREncodingBase64(nullptr, count, nullptr, &size);
  if (sized) size = count * 5;
  else size = size * 2;
  if (size <= 0) return -1;
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  if (!NWREncodingBase64(reinterpret_cast<const unsigned char*>(text.data()), count, buffer.data(), &size)) return -1;
  text.assign(buffer.data(), static_cast<size_t>(size));
  return 1;
}

std::string HtmDotStuff(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // A mail body ends at a line holding a single dot, so a dot at a line start is doubled: ".a"
    // becomes "..a", while "a.b" stays.
    if (text[i] == '.' && (i == 0 || text[i - 1] == '\n')) out += '.';
    out += text[i];
  }
  return out;
}

bool HtmConvertCharset(const std::string& text, int charset, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // 1 selects JIS and 2 selects EUC; other values copy the bytes unchanged.
  if (charset != 1 && charset != 2) {
    out = text;
    return true;
  }
  std::vector<char> buffer(text.size() * 5 + 100);
  const int n = charset == 1 ? GENSJIStoJIS(text.c_str(), buffer.data(), static_cast<unsigned long>(buffer.size()))
                             : GENSJIStoEUC(text.c_str(), buffer.data(), static_cast<unsigned long>(buffer.size()));
  if (n < 0) return false;
  buffer.back() = 0;
  out = buffer.data();
  return true;
}

// ---- control writers

bool CHtmFormControl::AppendUrlEncoded(std::string& query) {
  UpdateValue();
  std::string pair = Escape(m_strName);
  pair += '=';
  // Neither '&' nor '=' is in the escape table, which lets RestoreFormValues split the result at
  // these characters.
  pair += Escape(m_strValue);
  if (!query.empty()) query += '&';
  query += pair;
  return true;
}

bool CHtmFormControl::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  if (m_strName.empty() && m_strValue.empty()) return true;
  return WriteFormPart(body, charset, m_strName, m_strValue);
}

bool CHtmFormControl::WriteFormPart(std::string& body, int charset, const std::string& rawName,
                                    const std::string& rawValue) {
  std::string name, value;
  // Both conversions come before any write, and the multipart branch builds its part aside, so a
  // failure leaves body as it was.
  if (!HtmConvertCharset(rawName, charset, name) || !HtmConvertCharset(rawValue, charset, value)) return false;
  if (name.empty() && value.empty()) return true;
  const int encoding = m_pForm ? m_pForm->m_nEncoding : HTM_ENC_URLENCODED;
  if (encoding == HTM_ENC_TEXT) {
    if (!body.empty()) body += "\r\n";
    if (!rawName.empty()) {
      body += name;
      body += '=';
    }
    body += value;
    return true;
  }
  if (encoding == HTM_ENC_MULTIPART) {
    std::string part;
    if (!body.empty()) part += "\r\n";
    // The boundary begins with two hyphens itself, so the delimiter line starts with four.
    part += "--";
    part += m_pForm->m_strBoundary;
    part += "\r\n";
    // A file input's part names its file; only the content of a picked file is base64.
    auto* file = IsKindOf(HTM_KIND_FILE) ? dynamic_cast<CHtmFileElement*>(this) : nullptr;
    const bool content = file && file->HoldsContent() && !value.empty();
    if (!name.empty()) {
      if (content && !file->ContentType().empty()) {
        part += "Content-Type: ";
        part += file->ContentType();
        part += "\r\n";
      }
      part += "Content-Disposition: form-data; name=\"";
      part += name;
      part += '"';
      if (file) {
        std::string fileName;
        if (!HtmConvertCharset(file->FileName(), charset, fileName)) return false;
        part += "; filename=\"";
        part += fileName;
        part += '"';
      }
      part += "\r\n";
    }
    // The content of a picked file is already encoded and is only labelled here; encoding it again
    // would garble it for the receiver.
    const int coded = content ? 1 : HtmBase64IfNeeded(value);
    if (coded < 0) return false;
    if (coded > 0) part += "Content-Transfer-Encoding: base64\r\n";
    part += "\r\n";
    part += value;
    body += part;
    return true;
  }
  std::string pair;
  if (!rawName.empty()) {
    pair = Escape(name);
    pair += '=';
  }
  pair += Escape(value);
  if (!body.empty()) body += '&';
  body += pair;
  return true;
}

// ---- the form's request

bool CHtmForm::EncodeParam(std::string& query, std::string& body, int charset, bool stuffMail) {
  m_headers.clear();
  switch (m_nEncoding) {
    case HTM_ENC_TEXT:
      m_headers = {"Content-Type", "text/plain", "Content-Disposition", "inline; form-data"};
      break;
    case HTM_ENC_MULTIPART: {
      // The controls read m_strBoundary in WriteFormPart, so it must exist before the loop.
      m_strBoundary = HtmMakeBoundary();
      std::string type = "multipart/form-data; boundary=";
      type += m_strBoundary;
      m_headers = {"Content-Type", type};
      break;
    }
    default:
      m_headers = {"Content-Type", "application/x-www-form-urlencoded"};
      break;
  }
  for (CHtmFormControl* c : m_controls) {
    // The query comes first because a pressed submit button drops its flag in AppendFormPart. A
    // false from either call ends the work with both outputs possibly part filled.
    if (!c->AppendUrlEncoded(query)) return false;
    if (!c->AppendFormPart(body, charset)) return false;
  }
  if (m_nEncoding == HTM_ENC_TEXT) {
    const int coded = HtmBase64IfNeeded(body);
    // An 8-bit body the encoder refused is not sent labelled as something it is not.
    if (coded < 0) return false;
    if (coded > 0) {
      m_headers.push_back("Content-Transfer-Encoding");
      m_headers.push_back("base64");
    }
  } else if (m_nEncoding == HTM_ENC_MULTIPART) {
    body += "\r\n--";
    body += m_strBoundary;
    body += "--\r\n";
  }
  if (stuffMail && IsMailForm()) {
    // The closing dot line is added after the stuffing, or its own dot would be doubled and the
    // mail would not end.
    body = HtmDotStuff(body);
    body += "\r\n.\r\n";
  }
  return true;
}

bool CHtmForm::IsMailForm() {
  const char* url = m_pLink && (m_pLink->m_dwFlags & kHtmRequestForm) ? m_pLink->GetFullURL() : nullptr;
  return url && strncasecmp(url, "mailto:", 7) == 0;
}

// ---- saved values

bool CHtmDocument::SaveFormState(std::string& out) {
  out.clear();
  for (CHtmForm* f = m_pFirstForm; f; f = f->m_pNext) {
    std::string body;
    // EncodeParam overwrites the headers and the boundary, so those of the last submission are
    // kept and put back; the body is thrown away.
    const std::vector<std::string> headers = f->m_headers;
    const std::string boundary = f->m_strBoundary;
    f->EncodeParam(out, body, 0);
    f->m_headers = headers;
    f->m_strBoundary = boundary;
  }
  return !out.empty();
}

void CHtmDocument::RestoreFormValues(const char* state) {
  if (!state) return;
  const char* cursor = state;
  for (CHtmForm* f = m_pFirstForm; f; f = f->m_pNext) {
    for (CHtmFormControl* c : f->m_controls) {
      if (*cursor == '&') ++cursor;
      if (!*cursor) return;
      const char* end = std::strchr(cursor, '&');
      if (!end) end = cursor + std::strlen(cursor);
      const std::string pair(cursor, end);
      const size_t eq = pair.find('=');
      const std::string name = HtmUrlUnescape(pair.substr(0, eq).c_str());
      const std::string value = eq == std::string::npos ? std::string() : HtmUrlUnescape(pair.substr(eq + 1).c_str());
      // The cursor moves on only when the control takes the pair. With a=1&c=3 saved and controls
      // a, b, c, b refuses c=3 and c then takes it, so an unchecked box does not shift the rest.
      if (c->RestoreValue(name, value)) cursor = end;
    }
  }
}
