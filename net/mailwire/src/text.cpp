// The text and search operations of CDataOpe. Strings are read by their byte length, so a
// message text may hold any byte, NUL included.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "win32/codepage.h"

namespace {

std::string_view View(const CString& s) { return s.str(); }
CString Make(std::string_view v) { return CString(v); }

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// ASCII letters lowered, trail bytes of double-byte characters left alone.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLead(c)) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

// Boyer-Moore-Horspool from `start`; the offset of the first match or -1.
long ForwardSearch(const unsigned char* buf, long length, long start, const unsigned char* pat, long m) {
  if (start < 0 || start >= length || m <= 0 || m > length) return -1;
  long skip[256];
  for (long& s : skip) s = m;
  for (long i = 0; i < m - 1; ++i) skip[pat[i]] = m - 1 - i;
  long i = start + m - 1;
  while (i < length) {
    long j = m - 1, k = i;
    while (j >= 0 && buf[k] == pat[j]) {
      --j;
      --k;
    }
    if (j < 0) return k + 1;
    i = k + std::max(skip[buf[k]], m - j);
  }
  return -1;
}

// The last match that ends at or before `end`, or -1.
long BackwardSearch(const unsigned char* buf, long length, long end, const unsigned char* pat, long m) {
  if (end < 0 || end >= length || m <= 0 || m > length) return -1;
  for (long e = end; e >= m - 1; --e)
    if (std::memcmp(buf + e - m + 1, pat, static_cast<size_t>(m)) == 0) return e - m + 1;
  return -1;
}

const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

}  // namespace

void CDataOpe::MemMove(void* dst, const void* src, int length) {
  if (length > 0) std::memmove(dst, src, static_cast<size_t>(length));
}
void CDataOpe::MemCopy(void* dst, const void* src, int length) {
  if (length > 0) std::memmove(dst, src, static_cast<size_t>(length));
}
void CDataOpe::CopyString(CString& dst, const CString& src) { dst = src; }
void CDataOpe::JoinString(CString& dst, const CString& a, const CString& b) { dst = a + b; }
void CDataOpe::JoinString(CString& dst, const CString& a, const CString& b, const CString& c) { dst = a + b + c; }
void CDataOpe::AppendString(CString& dst, const CString& a) { dst = dst + a; }
void CDataOpe::AppendString(CString& dst, const CString& a, const CString& b) { dst = dst + a + b; }
void CDataOpe::AppendString(CString& dst, const CString& a, const CString& b, const CString& c) {
  dst = dst + a + b + c;
}

void CDataOpe::LeftString(CString& dst, const CString& src, int n) {
  int k = std::min(n, src.GetLength());
  dst = k <= 0 ? CString() : Make(View(src).substr(0, static_cast<size_t>(k)));
}
void CDataOpe::RightString(CString& dst, const CString& src, int n) {
  int k = std::min(n, src.GetLength());
  dst = k <= 0 ? CString() : Make(View(src).substr(static_cast<size_t>(src.GetLength() - k)));
}
void CDataOpe::MidString(CString& dst, const CString& src, int offset) {
  if (offset < 0) offset = 0;
  dst = offset >= src.GetLength() ? CString() : Make(View(src).substr(static_cast<size_t>(offset)));
}
void CDataOpe::MidString(CString& dst, const CString& src, int offset, int n) {
  if (offset < 0) offset = 0;
  if (offset >= src.GetLength() || n <= 0) {
    dst = CString();
    return;
  }
  dst = Make(View(src).substr(static_cast<size_t>(offset), static_cast<size_t>(n)));
}
BOOL CDataOpe::InsertString(int offset, CString& dst, const CString& text) {
  std::string s(View(dst));
  size_t at = static_cast<size_t>(std::clamp(offset, 0, dst.GetLength()));
  s.insert(at, View(text));
  dst = Make(s);
  return TRUE;
}

BOOL CDataOpe::SearchForward(int& position, int& match, const char* buffer, int length, const CString& pattern) {
  if (position < 0) position = 0;
  long hit = buffer ? ForwardSearch(U(buffer), length, position, U(pattern), pattern.GetLength()) : -1;
  if (hit < 0) {
    match = position = std::max(length, 0);
    return FALSE;
  }
  match = static_cast<int>(hit);
  position = match + pattern.GetLength();
  return TRUE;
}

BOOL CDataOpe::SearchBackward(int& position, int& match, const char* buffer, int length, const CString& pattern) {
  if (position == -1) position = length - 1;
  long hit = buffer ? BackwardSearch(U(buffer), length, position, U(pattern), pattern.GetLength()) : -1;
  if (hit < 0) {
    match = 0;
    position = std::max(length, 0);
    return FALSE;
  }
  match = static_cast<int>(hit);
  position = hit == 0 ? length : match - 1;
  return TRUE;
}

BOOL CDataOpe::SearchBuffer(int& position, int& match, const char* buffer, int length, const CString& pattern,
                            int caseFlag, int direction) {
  if (direction != 0 && direction != 1) return FALSE;
  if (caseFlag == 1 || !buffer || length <= 0) {
    return direction == 1 ? SearchForward(position, match, buffer, length, pattern)
                          : SearchBackward(position, match, buffer, length, pattern);
  }
  std::string lowBuffer = Lower(std::string_view(buffer, static_cast<size_t>(length)));
  CString lowPattern = Make(Lower(View(pattern)));
  return direction == 1 ? SearchForward(position, match, lowBuffer.data(), length, lowPattern)
                        : SearchBackward(position, match, lowBuffer.data(), length, lowPattern);
}

BOOL CDataOpe::SearchPointer(const char*& cursor, const char*& match, const char* buffer, int length,
                             const CString& pattern) {
  int position = cursor ? static_cast<int>(cursor - buffer) : 0, at = 0;
  if (SearchForward(position, at, buffer, length, pattern)) {
    cursor = buffer + position;
    match = buffer + at;
    return TRUE;
  }
  cursor = buffer + std::max(length, 0);
  match = nullptr;
  return FALSE;
}

BOOL CDataOpe::FindString(int& position, int& match, const CString& text, const CString& pattern) {
  if (position == -1) position = 0;
  if (position >= 0 && position < text.GetLength() && !pattern.IsEmpty()) {
    int at = text.Find(pattern, position);
    if (at >= 0) {
      match = at;
      position = at + pattern.GetLength();
      return TRUE;
    }
  }
  match = position = text.GetLength();
  return FALSE;
}

BOOL CDataOpe::FindStringNoCase(int& position, int& match, const CString& text, const CString& pattern) {
  return FindString(position, match, Make(Lower(View(text))), Make(Lower(View(pattern))));
}

BOOL CDataOpe::FindString(int& position, int& match, const CString& text, const CString& pattern, int caseFlag) {
  return caseFlag == 1 ? FindString(position, match, text, pattern)
                       : FindStringNoCase(position, match, text, pattern);
}

BOOL CDataOpe::FindFirst(int& offset, const CString& text, const CString& pattern) {
  long hit = ForwardSearch(U(text), text.GetLength(), 0, U(pattern), pattern.GetLength());
  if (hit < 0) return FALSE;
  offset = static_cast<int>(hit);
  return TRUE;
}

BOOL CDataOpe::FindLast(int& offset, const CString& text, const CString& pattern) {
  long hit = BackwardSearch(U(text), text.GetLength(), text.GetLength() - 1, U(pattern), pattern.GetLength());
  if (hit < 0) return FALSE;
  offset = static_cast<int>(hit);
  return TRUE;
}

BOOL CDataOpe::ReplaceString(int& position, CString& text, const CString& pattern, const CString& replacement) {
  if (position == -1) position = 0;
  int match = 0;
  if (position < 0 || position >= text.GetLength() || pattern.IsEmpty() ||
      !SearchForward(position, match, text, text.GetLength(), pattern)) {
    position = text.GetLength();
    return FALSE;
  }
  std::string s(View(text));
  s.replace(static_cast<size_t>(match), static_cast<size_t>(pattern.GetLength()), View(replacement));
  text = Make(s);
  position = match + replacement.GetLength();
  return TRUE;
}

BOOL CDataOpe::ReplaceStringNoCase(int& position, CString& text, const CString& pattern,
                                   const CString& replacement) {
  if (position == -1) position = 0;
  int start = position, match = 0;
  if (position < 0 || position >= text.GetLength() || pattern.IsEmpty() ||
      !SearchBuffer(start, match, text, text.GetLength(), pattern, 0, 1)) {
    position = text.GetLength();
    return FALSE;
  }
  CString own = Make(View(text).substr(static_cast<size_t>(match), static_cast<size_t>(pattern.GetLength())));
  position = match;
  return ReplaceString(position, text, own, replacement);
}

BOOL CDataOpe::Replace(int& position, CString& text, const CString& pattern, const CString& replacement,
                       int caseFlag) {
  return caseFlag == 1 ? ReplaceString(position, text, pattern, replacement)
                       : ReplaceStringNoCase(position, text, pattern, replacement);
}

BOOL CDataOpe::ReplaceAll(int& position, CString& text, const CString& pattern, const CString& replacement,
                          int caseFlag) {
  BOOL any = FALSE;
  while (Replace(position, text, pattern, replacement, caseFlag)) any = TRUE;
  return any;
}

BOOL CDataOpe::DivideMail(const CString& text, CString& header, CString& body) {
  int position = 0, match = 0;
  if (!SearchForward(position, match, text, text.GetLength(), "\r\n\r\n")) {
    header = text;
    body = CString();
    return TRUE;
  }
  std::string_view v = View(text);
  header = Make(v.substr(0, static_cast<size_t>(match) + 2));
  size_t begin = static_cast<size_t>(match) + 4, end = v.size();
  if (v.size() >= 5 && v.substr(v.size() - 5) == std::string_view("\r\n.\r\n")) end = v.size() - 5;
  body = end > begin ? Make(v.substr(begin, end - begin)) : CString();
  return TRUE;
}

BOOL CDataOpe::DivideHeader(const CString& text, CString& header) {
  CString body;
  return DivideMail(text, header, body);
}

BOOL CDataOpe::DivideBody(const CString& text, CString& body) {
  CString header;
  return DivideMail(text, header, body);
}

void CDataOpe::FoldLines(CString& dst, const CString& src, int width) {
  std::string_view v = View(src);
  size_t w = width > 0 ? static_cast<size_t>(width) : std::max<size_t>(v.size(), 1);
  std::string out;
  out.reserve(v.size() + v.size() / w * 2 + 2);
  for (size_t i = 0; i < v.size(); i += w) {
    out += v.substr(i, w);
    out += "\r\n";
  }
  dst = Make(out);
}

namespace {
template <class Keep>
CString Filter(const CString& src, Keep keep) {
  std::string out;
  out.reserve(static_cast<size_t>(src.GetLength()));
  for (char c : src.str())
    if (keep(static_cast<unsigned char>(c))) out += c;
  return CString(std::string_view(out));
}
}  // namespace

void CDataOpe::RemoveCrLf(CString& dst, const CString& src) {
  dst = Filter(src, [](unsigned char c) { return c != '\r' && c != '\n'; });
}
void CDataOpe::RemoveCr(CString& dst, const CString& src) {
  dst = Filter(src, [](unsigned char c) { return c != '\r'; });
}
void CDataOpe::RemoveSpace(CString& dst, const CString& src) {
  dst = Filter(src, [](unsigned char c) { return !IsSpace(c); });
}

// Unfolding takes out the line breaks only: the white space that begins a continuation line
// is the space between the words on either side of the fold.
void CDataOpe::UnfoldHeader(CString& dst, const CString& src) {
  std::string_view v = View(src);
  size_t i = 0;
  while (i < v.size() && IsSpace(static_cast<unsigned char>(v[i]))) ++i;
  std::string out;
  for (; i < v.size() && v[i] != '\0'; ++i)
    if (v[i] != '\r' && v[i] != '\n') out += v[i];
  dst = Make(out);
}

void CDataOpe::NormalizeCrLf(CString& dst, const CString& src) {
  std::string_view v = View(src);
  std::string out;
  out.reserve(v.size() + 16);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r') {
      out += "\r\n";
    } else if (v[i] == '\n') {
      if (i == 0 || v[i - 1] != '\r') out += "\r\n";
    } else {
      out += v[i];
    }
  }
  dst = Make(out);
}

void CDataOpe::CollapseSpace(CString& dst, const CString& src) {
  std::string out;
  bool space = false;
  for (char c : src.str()) {
    if (IsSpace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  dst = Make(out);
}

void CDataOpe::IndentContinuation(const CString& src, CString& dst) {
  std::string_view v = View(src);
  size_t b = 0, e = v.size();
  while (b < e && IsSpace(static_cast<unsigned char>(v[b]))) ++b;
  while (e > b && IsSpace(static_cast<unsigned char>(v[e - 1]))) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) {
    if (i > b && v[i - 1] == '\n' && !IsSpace(static_cast<unsigned char>(v[i]))) out += '\t';
    out += v[i];
  }
  dst = Make(out);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    int hi = v[i] == '%' && i + 2 < v.size() ? HexDigit(v[i + 1]) : -1, lo = hi >= 0 ? HexDigit(v[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// A parameter written the RFC 2231 way, "name*=charset'lang'%XX..." or continued over
// "name*0", "name*1*"...: its value in CP932. False when the value has no such parameter.
bool ExtendedParam(std::string_view lowName, std::string_view v, std::string& result) {
  std::vector<std::pair<int, std::string>> sections;  // number (-1: unnumbered), value
  std::vector<bool> encoded;
  size_t i = v.find(';');
  while (i != std::string_view::npos && i < v.size()) {
    ++i;
    while (i < v.size() && IsSpace(static_cast<unsigned char>(v[i]))) ++i;
    size_t eq = i;
    while (eq < v.size() && v[eq] != '=' && v[eq] != ';') ++eq;
    if (eq >= v.size() || v[eq] == ';') {
      i = eq < v.size() ? eq : std::string_view::npos;
      continue;
    }
    std::string attr = Lower(v.substr(i, eq - i));
    while (!attr.empty() && IsSpace(static_cast<unsigned char>(attr.back()))) attr.pop_back();
    size_t at = eq + 1;
    while (at < v.size() && IsSpace(static_cast<unsigned char>(v[at]))) ++at;
    std::string text;
    if (at < v.size() && v[at] == '"') {
      for (++at; at < v.size() && v[at] != '"'; ++at) {
        if (v[at] == '\\' && at + 1 < v.size()) ++at;
        text += v[at];
      }
      i = v.find(';', at);
    } else {
      size_t end = v.find(';', at);
      text = std::string(v.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back()))) text.pop_back();
      i = end;
    }
    if (attr.size() <= lowName.size() || attr.compare(0, lowName.size(), lowName) != 0 || attr[lowName.size()] != '*')
      continue;
    std::string rest = attr.substr(lowName.size() + 1);
    bool star = !rest.empty() && rest.back() == '*';
    if (star) rest.pop_back();
    int number = -1;
    if (rest.empty()) {
      star = true;  // "name*=" is the extended form
    } else {
      if (rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string::npos) continue;
      number = std::stoi(rest);
    }
    sections.emplace_back(number, text);
    encoded.push_back(star);
  }
  if (sections.empty()) return false;
  // The unnumbered form, else the sections 0, 1, 2... in order up to the first missing one.
  std::string charset, bytes;
  auto take = [&](size_t k, bool first) {
    std::string_view text = sections[k].second;
    if (encoded[k]) {
      if (first) {
        size_t q1 = text.find('\''), q2 = q1 == std::string_view::npos ? q1 : text.find('\'', q1 + 1);
        if (q2 != std::string_view::npos) {
          charset = std::string(text.substr(0, q1));
          text.remove_prefix(q2 + 1);
        }
      }
      bytes += PercentDecoded(text);
    } else {
      bytes += text;
    }
  };
  bool found = false;
  for (size_t k = 0; k < sections.size(); ++k)
    if (sections[k].first == -1) {
      take(k, true);
      found = true;
      break;
    }
  for (int n = 0; !found || n > 0; ++n) {
    size_t k = 0;
    while (k < sections.size() && sections[k].first != n) ++k;
    if (k == sections.size() || n > 999) break;
    take(k, n == 0);
    found = true;
  }
  if (!found) return false;
  result = CCodec::TextToCp932(charset, bytes);
  return true;
}

}  // namespace

void CDataOpe::GetHeaderParam(const CString& name, const CString& value, CString& out) {
  out = CString();
  if (name.IsEmpty()) return;
  std::string extended;
  if (ExtendedParam(Lower(View(name)), View(value), extended)) {
    CString result = Make(extended);
    result.Trim();
    out = result;
    return;
  }
  std::string low = Lower(View(value)), lowName = Lower(View(name));
  size_t at = low.find(lowName);
  if (at == std::string::npos) return;
  std::string_view v = View(value);
  size_t eq = v.find('=', at + lowName.size());
  if (eq == std::string_view::npos) return;
  size_t i = eq + 1;
  while (i < v.size() && IsSpace(static_cast<unsigned char>(v[i]))) ++i;
  size_t end;
  if (i < v.size() && v[i] == '"') {
    ++i;
    end = v.find('"', i);
    if (end == std::string_view::npos) end = v.size();
  } else {
    end = v.find_first_of(std::string_view("\t\n ;", 4), i);
    if (end == std::string_view::npos) end = v.size();
  }
  CString result = Make(v.substr(i, end - i));
  result.Trim();
  out = result;
}

BOOL CDataOpe::FindDoubleByteRun(int& position, int& start, const char* buffer, int length, CString& out) {
  if (position < 0) position = 0;
  out = CString();
  int i = position;
  while (buffer && i < length && !IsLead(static_cast<unsigned char>(buffer[i]))) ++i;
  if (!buffer || i >= length) {
    start = position = std::max(length, 0);
    return FALSE;
  }
  int begin = i;
  while (i < length && IsLead(static_cast<unsigned char>(buffer[i]))) i += std::min(2, length - i);
  out = Make(std::string_view(buffer + begin, static_cast<size_t>(i - begin)));
  start = begin;
  position = i;
  return TRUE;
}

BOOL CDataOpe::ReadLine(CString& out, int& position, const CString& text) {
  std::string_view v = View(text);
  if (position < 0) position = 0;
  if (static_cast<size_t>(position) >= v.size()) {
    out = CString();
    return FALSE;
  }
  size_t i = static_cast<size_t>(position);
  size_t end = i;
  while (end < v.size() && v[end] != '\n' && static_cast<unsigned char>(v[end]) != 0xFF) ++end;
  if (end >= v.size()) {
    out = Make(v.substr(i));
    position = static_cast<int>(v.size());
    return FALSE;
  }
  out = Make(v.substr(i, end + 1 - i));
  position = static_cast<int>(end + 1);
  return v[end] == '\n';
}

BOOL CDataOpe::NextToken(CString& token, int& position, const CString& text, const CString& delimiters) {
  std::string_view v = View(text);
  if (position < 0) position = 0;
  size_t i = std::min(static_cast<size_t>(position), v.size());
  size_t at = v.find_first_of(View(delimiters), i);
  if (delimiters.IsEmpty() || at == std::string_view::npos) {
    token = Make(v.substr(i));
    position = static_cast<int>(v.size());
    return FALSE;
  }
  token = Make(v.substr(i, at - i));
  position = static_cast<int>(at + 1);
  return TRUE;
}

BOOL CDataOpe::SplitString(const CString& delimiters, const CString& text, CStringArray& array) {
  array.RemoveAll();
  int position = 0;
  CString token;
  while (NextToken(token, position, text, delimiters)) array.Add(token);
  if (!token.IsEmpty()) array.Add(token);
  return TRUE;
}

BOOL CDataOpe::JoinComma(const CStringArray& array, CString& out) {
  std::string s;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    const CString& e = array[i];
    if (e.IsEmpty()) continue;
    if (!s.empty()) s += ',';
    s += e.str();
  }
  out = Make(s);
  return TRUE;
}

CString CDataOpe::InsertThousandsCommas(const CString& number) {
  std::string s(View(number).substr(0, 255));
  bool minus = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    minus = s[0] == '-';
    s.erase(0, 1);
  }
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && (s.size() - i) % 3 == 0) out += ',';
    out += s[i];
  }
  if (minus) out.insert(0, 1, '-');
  return Make(out);
}
