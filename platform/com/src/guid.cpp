#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "com/com.h"

namespace pel::com {
namespace {

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <class Char>
std::optional<GUID> ParseGuidImpl(std::basic_string_view<Char> t, bool allowBare) {
  if (t.size() == 38 && t.front() == '{' && t.back() == '}')
    t = t.substr(1, 36);
  else if (!(allowBare && t.size() == 36))
    return std::nullopt;
  // 8-4-4-4-12 hex digits
  uint8_t bytes[16];
  size_t b = 0;
  for (size_t i = 0; i < t.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = HexValue(static_cast<char32_t>(t[i])), lo = HexValue(static_cast<char32_t>(t[i + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  memcpy(g.Data4, bytes + 8, 8);
  return g;
}

}  // namespace

std::string GuidToString(const GUID& g) {
  char buf[40];
  snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::u16string GuidToWide(const GUID& g) {
  std::string s = GuidToString(g);
  return std::u16string(s.begin(), s.end());
}

std::optional<GUID> ParseGuid(std::string_view text, bool allowBare) { return ParseGuidImpl(text, allowBare); }
std::optional<GUID> ParseGuid(std::u16string_view text, bool allowBare) { return ParseGuidImpl(text, allowBare); }

}  // namespace pel::com

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) {
  if (!buffer || cchMax < 39) return 0;
  std::u16string s = pel::com::GuidToWide(guid);
  memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  std::u16string s = pel::com::GuidToWide(clsid);
  *out = pel::com::CoTaskStrDup(s.data(), s.size());
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* out) { return StringFromCLSID(iid, out); }

HRESULT IIDFromString(LPCOLESTR text, LPIID out) {
  if (!out) return E_INVALIDARG;
  if (!text) {
    *out = IID_NULL;
    return S_OK;
  }
  auto g = pel::com::ParseGuid(std::u16string_view(text));
  if (!g) return E_INVALIDARG;
  *out = *g;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) {
  if (!out) return E_INVALIDARG;
  if (!text) {
    *out = CLSID_NULL;
    return S_OK;
  }
  if (auto g = pel::com::ParseGuid(std::u16string_view(text))) {
    *out = *g;
    return S_OK;
  }
  if (text[0] == u'{') {
    *out = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  HRESULT hr = CLSIDFromProgID(text, out);
  return SUCCEEDED(hr) ? hr : CO_E_CLASSSTRING;
}

HRESULT CoCreateGuid(GUID* out) {
  if (!out) return E_INVALIDARG;
  uint8_t b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0) return E_FAIL;
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  out->Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  out->Data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
  out->Data3 = static_cast<uint16_t>(b[6] << 8 | b[7]);
  memcpy(out->Data4, b + 8, 8);
  return S_OK;
}
