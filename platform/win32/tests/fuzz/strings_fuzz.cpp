// Outside text through the code page conversions and the CP932 string functions: nothing may
// read or write out of bounds, and the conversions keep their round-trip promises.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

std::u16string Decode(UINT cp, DWORD flags, const std::string& bytes) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  Check(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n) == n);
  return out;
}

std::string Encode(UINT cp, DWORD flags, const std::u16string& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  Check(n > 0);
  std::string out(static_cast<size_t>(n), '\0');
  Check(WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr) == n);
  return out;
}

void Conversions(const std::string& bytes) {
  for (UINT cp : {932u, 65001u, 1252u, 20127u}) {
    std::u16string lenient = Decode(cp, 0, bytes);
    Check(!lenient.empty());
    SetLastError(0);
    std::u16string strict = Decode(cp, MB_ERR_INVALID_CHARS, bytes);
    if (strict.empty()) {
      Check(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
      continue;
    }
    Check(strict == lenient);
    std::string back = Encode(cp, 0, strict);
    if (cp == 65001) Check(back == bytes);
    Check(Decode(cp, MB_ERR_INVALID_CHARS, back) == strict);  // duplicates decode alike
  }
  // The same bytes read as UTF-16.
  std::u16string wide(bytes.size() / 2, u'\0');
  memcpy(wide.data(), bytes.data(), wide.size() * 2);
  if (!wide.empty())
    for (UINT cp : {932u, 65001u, 1252u}) Encode(cp, cp == 65001 ? 0 : WC_NO_BEST_FIT_CHARS, wide);
}

void StringFunctions(const std::string& bytes) {
  std::string s(bytes.c_str());  // up to the first NUL
  const char* begin = s.c_str();
  const char* end = begin + s.size();
  size_t steps = 0;
  for (const char* p = begin; *p; p = CharNextA(p)) {
    Check(CharNextA(p) > p && CharNextA(p) <= end);
    Check(CharPrevA(begin, CharNextA(p)) == p);
    Check(++steps <= s.size());
  }
  std::string upper = s, lower = s;
  CharUpperA(upper.data());
  CharLowerA(lower.data());
  Check(lstrcmpiA(upper.c_str(), s.c_str()) == 0 && _stricmp(lower.c_str(), upper.c_str()) == 0);
  auto u = reinterpret_cast<const unsigned char*>(begin);
  if (!s.empty()) {
    // The code of the first character, double-byte or not, is always found.
    unsigned int c = static_cast<unsigned char>(s[0]);
    if (CharNextA(begin) == begin + 2) c = (c << 8) | static_cast<unsigned char>(s[1]);
    const unsigned char* hit = _mbschr(u, c);
    Check(hit && hit >= u && hit <= u + s.size());
    hit = _mbsrchr(u, c);
    Check(hit && hit >= u && hit <= u + s.size());
    Check(_mbsstr(u, u) == u);
  }
  char out[1024];
  Check(wsprintfA(out, "%s|%.7s|%-20s", begin, begin, begin) < 1024);
  // As a format, with zeros enough for every conversion: strings read as null.
  if (std::count(s.begin(), s.end(), '%') <= 8) {
    const LONGLONG z = 0;
    wsprintfA(out, begin, z, z, z, z, z, z, z, z);
  }
  char copy[16];
  lstrcpynA(copy, begin, sizeof copy);
  Check(strlen(copy) < sizeof copy);
  char expanded[64];
  DWORD n = ExpandEnvironmentStringsA(begin, expanded, sizeof expanded);
  Check(n > 0);
  UUID uuid;
  std::string text = s;
  UuidFromStringA(reinterpret_cast<RPC_CSTR>(text.data()), &uuid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) return 0;
  Conversions(bytes);
  StringFunctions(bytes);
  return 0;
}
