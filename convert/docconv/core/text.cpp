#include "text.h"

#include <vector>

#include "win32/codepage.h"

namespace docconv {

namespace {

bool IsHexLetter(char16_t c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Pieces well inside the 16-bit sizes: a unit gives at most two bytes, a byte one unit.
constexpr size_t kWidePiece = 16000;
constexpr size_t kNarrowPiece = 32000;

}  // namespace

int32_t ParseNumberText(const char16_t* text, int32_t decimal, int32_t* error) {
  *error = 0;
  int32_t sign = 0;
  for (size_t i = 0; text[i]; ++i) {
    char16_t c = text[i];
    if (IsHexLetter(c) || ((c == u'x' || c == u'X') && i == 1)) {
      decimal = 0;
    } else if (IsDigit(c)) {
    } else if (i == 0 && decimal == 1 && (c == u'+' || c == u'-')) {
      sign = c == u'+' ? 1 : -1;
    } else {
      *error = 1;
      break;
    }
  }
  if (*error || (sign != 0 && decimal == 0)) return 0;
  uint32_t base = decimal != 0 ? 10 : 16, value = 0;
  for (size_t i = 0; text[i]; ++i) {
    char16_t c = text[i];
    if (c == u'x' || c == u'X') continue;
    uint32_t digit = IsDigit(c) ? uint32_t(c - u'0') : IsHexLetter(c) ? uint32_t((c | 0x20) - u'a' + 10) : 0;
    value = value * base + digit;
  }
  if (decimal == 1 && sign != 0) return int32_t(uint32_t(sign) * value);
  return int32_t(value);
}

int32_t ToWide(const char* text, char16_t* out, int16_t size) {
  if (size <= 0) return 0;  // a size of 0 would only ask for the length
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, reinterpret_cast<LPWSTR>(out), size) > 0 ? 1 : 0;
}

int32_t ToNarrow(const char16_t* text, char* out, int16_t size) {
  if (size <= 0) return 0;
  return WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, reinterpret_cast<LPCWSTR>(text), -1, out, size, nullptr,
                             nullptr) > 0
             ? 1
             : 0;
}

bool ToWideLong(std::string_view text, std::u16string* out) {
  std::string piece;
  std::vector<char16_t> buffer(kNarrowPiece + 1);
  size_t at = 0;
  while (at < text.size()) {
    // Up to a NUL or the piece size, stepping by whole characters.
    size_t end = at;
    while (end < text.size() && text[end] != '\0' && end - at < kNarrowPiece) {
      size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
      if (end - at + step > kNarrowPiece) break;
      end += step;
    }
    piece.assign(text.substr(at, end - at));
    if (!piece.empty()) {
      if (!ToWide(piece.c_str(), buffer.data(), int16_t(buffer.size()))) return false;
      out->append(buffer.data());
    }
    at = end;
    if (at < text.size() && text[at] == '\0') {
      out->push_back(u'\0');
      ++at;
    }
  }
  return true;
}

bool ToNarrowLong(std::u16string_view text, std::string* out) {
  std::u16string piece;
  std::vector<char> buffer(2 * kWidePiece + 2);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != u'\0' && end - at < kWidePiece) ++end;
    // A high surrogate at the cut goes with its partner into the next piece.
    if (end < text.size() && end > at + 1 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    piece.assign(text.substr(at, end - at));
    if (!piece.empty()) {
      if (!ToNarrow(piece.c_str(), buffer.data(), int16_t(buffer.size()))) return false;
      out->append(buffer.data());
    }
    at = end;
    if (at < text.size() && text[at] == u'\0') {
      out->push_back('\0');
      ++at;
    }
  }
  return true;
}

}  // namespace docconv
