#include "mfc/string.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "dbcs.h"
#include "mfc/object.h"
#include "user/resources.h"
#include "win32/codepage.h"

namespace pel::mfc {

bool SetHasChar(std::string_view set, std::string_view ch) {
  for (size_t i = 0; i < set.size();) {
    size_t n = CharBytes(set, i);
    if (set.substr(i, n) == ch) return true;
    i += n;
  }
  return false;
}

bool SetHasByte(std::string_view set, char c) { return SetHasChar(set, std::string_view(&c, 1)); }

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// MSVC's printf dialect for glibc: "I64" and "ll" are 64-bit, a bare "l" is the 32-bit LONG
// (the argument arrives as int), "I32" is 32-bit and "I" alone is pointer-sized.
std::string TranslateFormat(LPCSTR format) {
  std::string out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    if (*p == '%') {
      out += *p++;
      continue;
    }
    while (*p && strchr("-+ #0", *p)) out += *p++;
    while (*p && (isdigit(static_cast<unsigned char>(*p)) || *p == '*')) out += *p++;
    if (*p == '.') {
      out += *p++;
      while (*p && (isdigit(static_cast<unsigned char>(*p)) || *p == '*')) out += *p++;
    }
    if (strncmp(p, "I64", 3) == 0) {
      out += "ll";
      p += 3;
    } else if (strncmp(p, "I32", 3) == 0) {
      p += 3;
    } else if (*p == 'I') {
      out += 'z';
      p += 1;
    } else if (p[0] == 'l' && p[1] == 'l') {
      out += "ll";
      p += 2;
    } else if (*p == 'l' && p[1] && strchr("diouxX", p[1])) {
      p += 1;  // LONG is 32 bits here
    } else if (*p == 'h' || *p == 'l' || *p == 'L') {
      out += *p++;
    }
    if (*p) out += *p++;
  }
  return out;
}

}  // namespace
}  // namespace pel::mfc

using pel::mfc::CharBytes;

CString::CString(LPCSTR text) {
  if (text) s_ = text;
}

CString::CString(LPCSTR text, int length) {
  if (text && length > 0) s_.assign(text, strnlen(text, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char16_t* wide) {
  if (!wide) return;
  std::u16string_view w(wide);
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  s_.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s_.data(), n, nullptr, nullptr);
}

CString& CString::operator=(LPCSTR text) {
  if (text)
    s_.assign(text);  // also right when text points into this string
  else
    s_.clear();
  return *this;
}

CString& CString::operator=(char ch) {
  s_.assign(1, ch);
  return *this;
}

char CString::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= s_.size()) return '\0';
  return s_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && static_cast<size_t>(index) < s_.size()) s_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& other) {
  s_ += other.s_;
  return *this;
}
CString& CString::operator+=(LPCSTR text) {
  if (text) s_.append(text);
  return *this;
}
CString& CString::operator+=(char ch) {
  s_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }

int CString::Compare(LPCSTR text) const { return strcmp(s_.c_str(), text ? text : ""); }

int CString::CompareNoCase(LPCSTR text) const {
  std::string a = pel::cp932::LowerAscii(s_);
  std::string b = pel::cp932::LowerAscii(text ? text : "");
  return strcmp(a.c_str(), b.c_str());
}

CString CString::Mid(int first) const { return Mid(first, INT_MAX); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  size_t start = std::min(static_cast<size_t>(first), s_.size());
  return CString(std::string_view(s_).substr(start, static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  if (count < 0) count = 0;
  size_t n = std::min(static_cast<size_t>(count), s_.size());
  return CString(std::string_view(s_).substr(s_.size() - n));
}

CString CString::SpanIncluding(LPCSTR charSet) const {
  std::string_view set(charSet ? charSet : "");
  size_t i = 0;
  while (i < s_.size()) {
    size_t n = CharBytes(s_, i);
    if (!pel::mfc::SetHasChar(set, std::string_view(s_).substr(i, n))) break;
    i += n;
  }
  return Left(static_cast<int>(i));
}

CString CString::SpanExcluding(LPCSTR charSet) const {
  int at = FindOneOf(charSet);
  return at < 0 ? *this : Left(at);
}

void CString::MakeUpper() { s_ = pel::cp932::UpperAscii(s_); }
void CString::MakeLower() { s_ = pel::cp932::LowerAscii(s_); }

void CString::MakeReverse() {
  std::string r;
  r.reserve(s_.size());
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    r.insert(0, s_, i, n);
    i += n;
  }
  s_ = std::move(r);
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    if (n == 1 && s_[i] == oldCh) {
      s_[i] = newCh;
      ++count;
    }
    i += n;
  }
  return count;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  std::string_view from(oldText ? oldText : "");
  std::string_view to(newText ? newText : "");
  if (from.empty()) return 0;
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    if (std::string_view(s_).substr(i, from.size()) == from) {
      out += to;
      i += from.size();
      ++count;
      continue;
    }
    size_t n = CharBytes(s_, i);
    out.append(s_, i, n);
    i += n;
  }
  if (count) s_ = std::move(out);
  return count;
}

int CString::Remove(char ch) {
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    if (n == 1 && s_[i] == ch)
      ++count;
    else
      out.append(s_, i, n);
    i += n;
  }
  s_ = std::move(out);
  return count;
}

int CString::Insert(int index, char ch) { return Insert(index, std::string(1, ch).c_str()); }

int CString::Insert(int index, LPCSTR text) {
  if (index < 0) index = 0;
  size_t at = std::min(static_cast<size_t>(index), s_.size());
  if (text) s_.insert(at, text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && static_cast<size_t>(index) < s_.size()) s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

namespace {
// Cuts the trailing characters for which `drop` holds, character by character from the front,
// so a trail byte at the end is never judged alone.
template <class Pred>
void CutRight(std::string& s, Pred drop) {
  size_t keep = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = CharBytes(s, i);
    if (!drop(std::string_view(s).substr(i, n))) keep = i + n;
    i += n;
  }
  s.resize(keep);
}
template <class Pred>
void CutLeft(std::string& s, Pred drop) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = CharBytes(s, i);
    if (!drop(std::string_view(s).substr(i, n))) break;
    i += n;
  }
  s.erase(0, i);
}
}  // namespace

void CString::TrimRight() {
  CutRight(s_, [](std::string_view c) { return c.size() == 1 && pel::mfc::IsSpace(c[0]); });
}
void CString::TrimRight(char target) {
  CutRight(s_, [target](std::string_view c) { return c.size() == 1 && c[0] == target; });
}
void CString::TrimRight(LPCSTR targets) {
  std::string_view set(targets ? targets : "");
  CutRight(s_, [set](std::string_view c) { return pel::mfc::SetHasChar(set, c); });
}
void CString::TrimLeft() {
  CutLeft(s_, [](std::string_view c) { return c.size() == 1 && pel::mfc::IsSpace(c[0]); });
}
void CString::TrimLeft(char target) {
  CutLeft(s_, [target](std::string_view c) { return c.size() == 1 && c[0] == target; });
}
void CString::TrimLeft(LPCSTR targets) {
  std::string_view set(targets ? targets : "");
  CutLeft(s_, [set](std::string_view c) { return pel::mfc::SetHasChar(set, c); });
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    if (i >= static_cast<size_t>(start) && n == 1 && s_[i] == ch) return static_cast<int>(i);
    i += n;
  }
  return -1;
}

int CString::Find(LPCSTR text, int start) const {
  if (start < 0) start = 0;
  std::string_view what(text ? text : "");
  if (static_cast<size_t>(start) > s_.size()) return -1;
  for (size_t i = 0; i <= s_.size();) {
    if (i >= static_cast<size_t>(start) && std::string_view(s_).substr(i, what.size()) == what &&
        i + what.size() <= s_.size())
      return static_cast<int>(i);
    if (i == s_.size()) break;
    i += CharBytes(s_, i);
  }
  return -1;
}

int CString::ReverseFind(char ch) const {
  int found = -1;
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    if (n == 1 && s_[i] == ch) found = static_cast<int>(i);
    i += n;
  }
  return found;
}

int CString::FindOneOf(LPCSTR charSet) const {
  std::string_view set(charSet ? charSet : "");
  for (size_t i = 0; i < s_.size();) {
    size_t n = CharBytes(s_, i);
    if (pel::mfc::SetHasChar(set, std::string_view(s_).substr(i, n))) return static_cast<int>(i);
    i += n;
  }
  return -1;
}

void CString::FormatV(LPCSTR format, va_list args) {
  std::string fmt = pel::mfc::TranslateFormat(format ? format : "");
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt.c_str(), copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  std::string out(static_cast<size_t>(n), '\0');
  vsnprintf(out.data(), out.size() + 1, fmt.c_str(), args);
  s_ = std::move(out);
}

void CString::FormatRaw(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatMessageRaw(LPCSTR format, int count, ...) {
  // Every insert is taken as a string unless it names its own printf format ("%1!d!").
  va_list args;
  va_start(args, count);
  // The arguments are read in order once, as pointer-sized words; an insert's format decides
  // how the word is shown.
  std::vector<long long> words;
  for (int i = 0; i < count; ++i) words.push_back(va_arg(args, long long));
  va_end(args);
  std::string out;
  const char* p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      size_t n = CharBytes(p, 0);
      out.append(p, n);
      p += n;
      continue;
    }
    ++p;
    if (*p >= '1' && *p <= '9') {
      int index = *p++ - '0';
      if (*p >= '0' && *p <= '9') index = index * 10 + (*p++ - '0');
      std::string conversion = "s";
      if (*p == '!') {
        const char* end = strchr(p + 1, '!');
        if (end) {
          conversion.assign(p + 1, end);
          p = end + 1;
        }
      }
      if (index > count) continue;
      long long word = words[static_cast<size_t>(index - 1)];
      CString piece;
      std::string one = "%" + conversion;
      if (conversion.find_first_of("sS") != std::string::npos) {
        const char* text = reinterpret_cast<const char*>(static_cast<intptr_t>(word));
        piece.FormatRaw(one.c_str(), text ? text : "");
      } else if (conversion.find_first_of("cdiuxXo") != std::string::npos && conversion.find("I64") == std::string::npos &&
                 conversion.find("ll") == std::string::npos) {
        piece.FormatRaw(one.c_str(), static_cast<int>(word));
      } else {
        piece.FormatRaw(one.c_str(), word);
      }
      out += piece.str();
    } else if (*p) {
      // "%%", "%n", "%." and the like stand for the character after them.
      if (*p == 'n')
        out += "\r\n";
      else
        out += *p;
      ++p;
    }
  }
  s_ = std::move(out);
}

BOOL CString::LoadString(UINT id) {
  LPCSTR text = nullptr;
  int n = ::LoadStringA(AfxGetResourceHandle(), id, reinterpret_cast<LPSTR>(&text), 0);
  if (n <= 0 || !text) {
    // A program's own table may still hold it when the resource module is a library.
    n = ::LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
    if (n <= 0 || !text) {
      s_.clear();
      return FALSE;
    }
  }
  s_.assign(text, static_cast<size_t>(n));
  return TRUE;
}

LPSTR CString::GetBuffer(int minLength) {
  if (minLength < 0) minLength = 0;
  try {
    if (s_.size() < static_cast<size_t>(minLength)) s_.resize(static_cast<size_t>(minLength), '\0');
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
  bufferSize_ = s_.size();
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  size_t limit = std::max(bufferSize_, s_.size());
  size_t n = newLength < 0 ? strnlen(s_.c_str(), limit) : std::min(static_cast<size_t>(newLength), limit);
  s_.resize(n);
  bufferSize_ = 0;
}

LPSTR CString::GetBufferSetLength(int newLength) {
  if (newLength < 0) newLength = 0;
  GetBuffer(newLength);
  s_.resize(static_cast<size_t>(newLength));
  bufferSize_ = s_.size();
  return s_.data();
}

namespace {
HINSTANCE g_resourceHandle = nullptr;
}

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle; }
void AfxSetResourceHandle(HINSTANCE instance) { g_resourceHandle = instance; }
HINSTANCE AfxGetInstanceHandle() { return nullptr; }

void AfxFormatString2(CString& out, UINT formatId, LPCSTR text1, LPCSTR text2) {
  CString format;
  format.LoadString(formatId);
  format.Replace("%1", text1 ? text1 : "");
  if (text2) format.Replace("%2", text2);
  out = format;
}

void AfxFormatString1(CString& out, UINT formatId, LPCSTR text1) { AfxFormatString2(out, formatId, text1, nullptr); }
