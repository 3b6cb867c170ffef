#include "win32/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace pel::cp932 {
namespace {

// One conversion of a whole text; iconv descriptors are not shared between threads.
std::optional<std::string> Convert(const char* to, const char* from, const char* data, size_t size) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(size * 4 + 16);
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  char* outPtr = out.data();
  size_t outLeft = out.size();
  bool ok = true;
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        size_t used = static_cast<size_t>(outPtr - out.data());
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
        continue;
      }
      ok = false;
      break;
    }
  }
  if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) ok = false;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(outPtr - out.data()));
  return out;
}

}  // namespace

std::optional<std::string> ToUtf8(std::string_view s) { return Convert("UTF-8", "CP932", s.data(), s.size()); }

std::optional<std::string> FromUtf8(std::string_view s) { return Convert("CP932", "UTF-8", s.data(), s.size()); }

std::optional<std::u16string> ToUtf16(std::string_view s) {
  auto bytes = Convert("UTF-16LE", "CP932", s.data(), s.size());
  if (!bytes) return std::nullopt;
  std::u16string out(bytes->size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                   (static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8));
  return out;
}

std::optional<std::string> FromUtf16(std::u16string_view s) {
  std::string bytes(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    bytes[2 * i] = static_cast<char>(s[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return Convert("CP932", "UTF-16LE", bytes.data(), bytes.size());
}

std::string ToUtf8Lossy(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = (IsLeadByte(c) && i + 1 < s.size()) ? 2 : 1;
    auto piece = ToUtf8(s.substr(i, len));
    if (!piece && len == 2) {
      len = 1;
      piece = ToUtf8(s.substr(i, 1));
    }
    out += piece ? *piece : std::string("\xEF\xBF\xBD");
    i += len;
  }
  return out;
}

}  // namespace pel::cp932
