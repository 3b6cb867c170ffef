// GUIDs and their text forms ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the registry form).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/errors.h"
#include "com/types.h"

// Defines a GUID constant usable from any translation unit.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define DEFINE_OLEGUID(name, l, w1, w2) DEFINE_GUID(name, l, w1, w2, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
DEFINE_GUID(IID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
DEFINE_GUID(CLSID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
DEFINE_GUID(FMTID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

// Writes the braced upper-case form; returns the characters written with the terminator (39),
// or 0 when cchMax is too small.
STDAPI_(int) StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
// Braced form in task memory (CoTaskMemFree).
STDAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
STDAPI StringFromIID(REFIID iid, LPOLESTR* out);
// Braced GUID text; CLSIDFromString also takes a ProgID (looked up in the class registry).
STDAPI CLSIDFromString(LPCOLESTR text, LPCLSID out);
STDAPI IIDFromString(LPCOLESTR text, LPIID out);
// A new random (version 4) GUID from the system's CSPRNG.
STDAPI CoCreateGuid(GUID* out);

namespace pel::com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
PEL_COM_API std::string GuidToString(const GUID& guid);
PEL_COM_API std::u16string GuidToWide(const GUID& guid);
// Accepts the braced form, and the bare 36-character form when allowBare is set; any case.
PEL_COM_API std::optional<GUID> ParseGuid(std::string_view text, bool allowBare = false);
PEL_COM_API std::optional<GUID> ParseGuid(std::u16string_view text, bool allowBare = false);

}  // namespace pel::com
