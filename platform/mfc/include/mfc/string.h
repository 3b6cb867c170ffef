// CString: the class library's byte string of the system's CP932 text.
//
// Counts and positions are bytes. Searching, replacing, trimming, reversing and case changes
// step over double-byte characters (lead bytes 0x81-0x9F, 0xE0-0xFC), so a trail byte is never
// taken for a character of its own; Mid, Left and Right cut where they are told. Case changes
// touch the ASCII letters only. Format takes CString arguments as their text, so callers need
// no cast to LPCTSTR; "%I64d" and the 32-bit "%ld" of the Win32 types are understood.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

#include "user/resources.h"
#include "win32/types.h"

class CString;

namespace pel::mfc {
// Format's arguments: a CString goes as its text, everything else as it is.
inline LPCSTR FormatArg(const CString& s);
template <class T>
inline T FormatArg(T value) {
  static_assert(std::is_trivially_copyable_v<T>, "Format takes numbers, pointers and strings");
  return value;
}
}  // namespace pel::mfc

class PEL_EXPORT CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  CString(LPCSTR text);                 // null: empty
  CString(LPCSTR text, int length);     // the first `length` bytes
  CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}
  CString(char ch, int repeat = 1);
  CString(std::string_view text) : s_(text) {}
  // UTF-16 in, CP932 stored (characters without a CP932 form become '?').
  CString(const char16_t* wide);
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCSTR text);
  CString& operator=(char ch);
  CString& operator=(const unsigned char* text) { return *this = reinterpret_cast<LPCSTR>(text); }

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch);
  operator LPCSTR() const { return s_.c_str(); }
  // The text as a standard string (for code of the project that is not MFC-shaped).
  const std::string& str() const { return s_; }

  CString& operator+=(const CString& other);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char ch);
  friend PEL_EXPORT CString operator+(const CString& a, const CString& b);
  friend PEL_EXPORT CString operator+(const CString& a, LPCSTR b);
  friend PEL_EXPORT CString operator+(LPCSTR a, const CString& b);
  friend PEL_EXPORT CString operator+(const CString& a, char b);
  friend PEL_EXPORT CString operator+(char a, const CString& b);

  // Byte order of the text (<0, 0, >0); NoCase folds ASCII letters of single-byte characters.
  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;
  int Collate(LPCSTR text) const { return Compare(text); }
  int CollateNoCase(LPCSTR text) const { return CompareNoCase(text); }

  // Out-of-range arguments are clamped, as the class library does.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  // The leading characters that are (not) in the set.
  CString SpanIncluding(LPCSTR charSet) const;
  CString SpanExcluding(LPCSTR charSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();  // by characters: a double-byte character keeps its byte order
  int Replace(char oldCh, char newCh);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);

  void TrimRight();  // white space
  void TrimRight(char target);
  void TrimRight(LPCSTR targets);
  void TrimLeft();
  void TrimLeft(char target);
  void TrimLeft(LPCSTR targets);
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  // Byte positions of whole characters, or -1.
  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int start) const;
  int Find(LPCSTR text) const { return Find(text, 0); }
  int Find(LPCSTR text, int start) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charSet) const;

  template <class... Args>
  void Format(LPCSTR format, const Args&... args) {
    FormatRaw(format, pel::mfc::FormatArg(args)...);
  }
  // The format from the string table of the resource module.
  template <class... Args>
  void Format(UINT formatId, const Args&... args) {
    CString format;
    format.LoadString(formatId);
    FormatRaw(format, pel::mfc::FormatArg(args)...);
  }
  void FormatV(LPCSTR format, va_list args);
  // %1 .. %99 inserts (with an optional !printf-format!), as the system's FormatMessage does.
  template <class... Args>
  void FormatMessage(LPCSTR format, const Args&... args) {
    FormatMessageRaw(format, sizeof...(Args), pel::mfc::FormatArg(args)...);
  }

  // String `id` of the resource module (AfxGetResourceHandle); FALSE and empty when missing.
  BOOL LoadString(UINT id);

  // A writable buffer of at least `minLength` bytes plus a terminator, holding the text.
  LPSTR GetBuffer(int minLength = 0);
  // Ends the buffer's use: the length is newLength, or the text up to its first NUL (-1).
  void ReleaseBuffer(int newLength = -1);
  LPSTR GetBufferSetLength(int newLength);
  void FreeExtra() { s_.shrink_to_fit(); }
  LPSTR LockBuffer() { return GetBuffer(0); }
  void UnlockBuffer() {}

  void FormatRaw(LPCSTR format, ...);
  void FormatMessageRaw(LPCSTR format, int count, ...);

 private:
  std::string s_;
  size_t bufferSize_ = 0;  // the size handed out by GetBuffer, until ReleaseBuffer
};

inline LPCSTR pel::mfc::FormatArg(const CString& s) { return s; }

PEL_EXPORT bool operator==(const CString& a, const CString& b);
PEL_EXPORT bool operator==(const CString& a, LPCSTR b);
PEL_EXPORT bool operator==(LPCSTR a, const CString& b);
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// The module whose string table LoadString reads (null: the program).
PEL_EXPORT HINSTANCE AfxGetResourceHandle();
PEL_EXPORT void AfxSetResourceHandle(HINSTANCE instance);
PEL_EXPORT HINSTANCE AfxGetInstanceHandle();

// Inserts for the message boxes: "%1" in the format replaced by the text.
PEL_EXPORT void AfxFormatString1(CString& out, UINT formatId, LPCSTR text1);
PEL_EXPORT void AfxFormatString2(CString& out, UINT formatId, LPCSTR text1, LPCSTR text2);

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
