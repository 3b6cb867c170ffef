#include "ovkit/strutil.h"

#include <cstdlib>
#include <cstring>

#include "ovkit/exception.h"

namespace orvane {

namespace {

char* AllocateText(size_t bytes) {
  char* p = static_cast<char*>(std::malloc(bytes));
  if (!p) Sysmem::ThrowMemoryExhausted();
  return p;
}

size_t CopyLength(const char* text, int32_t n) {
  if (n <= 0) return std::strlen(text);
  const void* nul = std::memchr(text, 0, static_cast<size_t>(n));
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(n);
}

}  // namespace

char* StrUtil::Duplicate(const char* text, int32_t n) {
  if (text == nullptr) InvalidArgumentError("src != NULL", "StrUtil::Duplicate");
  size_t len = CopyLength(text, n);
  char* copy = AllocateText(len + 1);
  *CopyN(copy, text, static_cast<int32_t>(len)) = '\0';
  return copy;
}

char* StrUtil::DuplicateOrNull(const char* text, int32_t n) {
  if (text == nullptr) return nullptr;
  try {
    return Duplicate(text, n);
  } catch (const Exception&) {
    return nullptr;
  }
}

std::string StrUtil::UpperCopy(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

char* StrUtil::DuplicateLower(const char* text, int32_t n) {
  size_t len = CopyLength(text, n);
  char* copy = AllocateText(len + 1);
  *CopyLowerN(copy, text, static_cast<int32_t>(len)) = '\0';
  return copy;
}

int StrUtil::CompareNoCaseN(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int ca = static_cast<int8_t>(Lower(static_cast<unsigned char>(a[i])));
    int cb = static_cast<int8_t>(Lower(static_cast<unsigned char>(b[i])));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

int StrUtil::CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, INT32_MAX); }

int StrUtil::IsPrefix(const char* prefix, const char* text) {
  for (; *prefix; ++prefix, ++text)
    if (*prefix != *text) return 0;
  return 1;
}

int StrUtil::IsPrefixNoCase(const char* prefix, const char* text) {
  for (; *prefix; ++prefix, ++text)
    if (Lower(static_cast<unsigned char>(*prefix)) != Lower(static_cast<unsigned char>(*text)))
      return 0;
  return 1;
}

uint32_t StrUtil::CompressWhitespace(const char* source, char* destination, uint32_t n,
                                     int keepParagraphs) {
  const bool toNul = n == kToNul;
  uint32_t out = 0;
  uint32_t i = 0;
  int lineFeeds = 0;
  bool inRun = false;
  for (;; ++i) {
    if (toNul ? source[i] == '\0' : i >= n) break;
    unsigned char c = static_cast<unsigned char>(source[i]);
    if (IsSpace(c)) {
      inRun = true;
      if (c == '\n') ++lineFeeds;
      continue;
    }
    if (inRun && out > 0) {
      if (keepParagraphs && lineFeeds >= 2) {
        destination[out++] = '\n';
        destination[out++] = '\n';
      } else {
        destination[out++] = ' ';
      }
    }
    inRun = false;
    lineFeeds = 0;
    destination[out++] = static_cast<char>(c);
  }
  if (toNul) destination[out] = '\0';
  return out;
}

}  // namespace orvane
