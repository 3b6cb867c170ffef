// What the family exports share beyond the frame: the handle check, the caller's texts as
// library strings and the library's lists as registered caller memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "locks.h"
#include "wrappers.h"

namespace mailface {

// The object behind a handle when the handle is a live object of the kind; the lookup is made
// before the value is ever used as an address.
template <class T>
T* Live(void* handle, int kind) {
  return handle && KRW_IsKindObject(handle) == kind ? static_cast<T*>(handle) : nullptr;
}

inline CString Counted(const char* text, int length) {
  return text && length > 0 ? CString(std::string_view(text, static_cast<size_t>(length))) : CString();
}
inline CString Text(const char* s) { return s ? CString(s) : CString(); }

// An output pair is asked for only when both of its addresses are given.
inline bool Wanted(const void* a, const void* b) { return a && b; }

// One list output of a reader, asked for only when both of its addresses are given.
template <class List>
struct ListResult {
  char*** list;
  int32_t*** lengths;
  List value{};
  List* Ask() { return list && lengths ? &value : nullptr; }
  int Copy() {
    if constexpr (std::is_same_v<List, CStringPtrArray>)
      return KRW_CopyStringArrayEx(list, lengths, &value);
    else
      return KRW_CopyStringArray(list, lengths, &value);
  }
};

// One text output, asked for likewise.
struct TextResult {
  char** text;
  int* length;
  CString value{};
  CString* Ask() { return text && length ? &value : nullptr; }
  void Copy() {
    if (Ask()) KRW_CopyString(text, length, &value);
  }
};

// Copies every list output that was asked for; the element count of the last list that came
// out non-empty (the lists of one call all have the same length), or 0.
template <class... Lists>
int CopyLists(Lists&... outs) {
  int last = 0;
  (
      [&] {
        if (!outs.Ask()) return;
        if (int n = outs.Copy()) last = n;
      }(),
      ...);
  return last;
}

}  // namespace mailface

namespace mailface {
// Copies a text with its terminator into a caller's buffer of `size` bytes; a text that does
// not fit (or holds a zero byte) writes nothing and answers false.
bool CopyInto(char* buffer, size_t size, const CString& text);
// A caller's text from a buffer of `size` bytes; false when no terminator lies inside it.
bool ReadBounded(const char* buffer, size_t size, CString& out);
}  // namespace mailface

namespace mailface {
// Count-indexed caller lists; a null entry is an empty text.
void AddTexts(CStringArray& out, const char* const* list, int count);
// Counted contents: a missing length cell, a negative length or a missing content of a
// nonzero length refuses the whole list (false).
bool AddContents(CStringPtrArray& out, const char* const* contents, const int32_t* const* lengths, int count);
}  // namespace mailface

namespace mailface {
// A password or user name held for one call, wiped when the call is over.
struct Secret {
  CString text;
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() {
    if (int n = text.GetLength()) {
      explicit_bzero(text.GetBuffer(n), static_cast<size_t>(n));
      text.ReleaseBuffer(0);
    }
  }
};
}  // namespace mailface
