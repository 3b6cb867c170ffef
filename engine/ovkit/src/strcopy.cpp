// Joining and bounded copying of NUL-terminated byte strings, and the sorted-table lookups
// of the double-byte text scanners.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "ovkit/exception.h"
#include "ovkit/sortedtable.h"
#include "ovkit/strutil.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

char* AllocateJoined(size_t bytes) {
  char* p = static_cast<char*>(std::malloc(bytes));
  if (!p) Sysmem::ThrowMemoryExhausted();
  return p;
}

using pel::cp932::IsLeadByte;

// The search shared by both lookups: middle entries above the sought value move the upper
// bound down, all others move the lower bound up; the answer is the entry at the upper bound.
template <class Above, class Equal>
bool BinaryContains(int32_t count, Above above, Equal equal) {
  int32_t lower = 0, upper = count - 1;
  while (lower <= upper) {
    int32_t middle = lower + (upper - lower) / 2;
    if (above(middle))
      upper = middle - 1;
    else
      lower = middle + 1;
  }
  return upper >= 0 && equal(upper);
}

}  // namespace

char* StrUtil::Concatenate(const char* a, const char* b) {
  size_t la = std::strlen(a), lb = std::strlen(b);
  char* r = AllocateJoined(la + lb + 1);
  std::memcpy(r, a, la);
  std::memcpy(r + la, b, lb);
  r[la + lb] = '\0';
  return r;
}

char* StrUtil::ConcatenateN(int count, ...) {
  va_list ap;
  va_start(ap, count);
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += std::strlen(va_arg(ap, const char*));
  va_end(ap);
  char* r = AllocateJoined(total + 1);
  char* p = r;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    const char* t = va_arg(ap, const char*);
    size_t n = std::strlen(t);
    std::memcpy(p, t, n);
    p += n;
  }
  va_end(ap);
  *p = '\0';
  return r;
}

char* StrUtil::CopyN(char* destination, const char* source, int32_t n) {
  for (int32_t i = 0; i < n && source[i]; ++i) *destination++ = source[i];
  return destination;
}

char* StrUtil::CopyLowerN(char* destination, const char* source, int32_t n) {
  for (int32_t i = 0; i < n && source[i]; ++i)
    *destination++ = static_cast<char>(Lower(static_cast<unsigned char>(source[i])));
  return destination;
}

bool SortedTableContains(const uint32_t* table, int32_t count, uint32_t value) {
  return BinaryContains(
      count, [&](int32_t i) { return table[i] > value; }, [&](int32_t i) { return table[i] == value; });
}

int CompareFirstChar(const char* a, const char* b) {
  unsigned char x = static_cast<unsigned char>(a[0]), y = static_cast<unsigned char>(b[0]);
  if (x != y || !IsLeadByte(x)) return x - y;
  return static_cast<unsigned char>(a[1]) - static_cast<unsigned char>(b[1]);
}

bool SortedCharTableContains(const char* const* table, int32_t count, const char* text) {
  return BinaryContains(
      count, [&](int32_t i) { return CompareFirstChar(table[i], text) > 0; },
      [&](int32_t i) { return CompareFirstChar(table[i], text) == 0; });
}

}  // namespace orvane
