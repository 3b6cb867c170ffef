#include "properties.h"

#include <cstring>
#include <vector>

#include "com/errors.h"
#include "helper.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace slideconv {

namespace {

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} as stored.
constexpr uint8_t kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                    0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

constexpr uint32_t kSectionKey = 0x3110000Cu, kTitleKey = 0x31000002u;

// Reads exactly `count` bytes at `position`; a short read is STG_E_READFAULT.
int32_t ReadExact(VesselHandle stream, uint64_t position, void* buffer, uint32_t count) {
  uint32_t got = 0;
  int32_t r = VesselRead(stream, 0, buffer, count, int64_t(position), &got);
  if (r < 0) return r;
  return got == count ? 0 : STG_E_READFAULT;
}

int32_t NewKey(uint32_t key, void** out) {
  int32_t r = VesselCreateValue(1, VESSEL_VII, 0, out);
  if (r < 0) {
    g_outOfMemory = 1;
    return r;
  }
  *static_cast<uint32_t*>(*out) = key;
  return 0;
}

int32_t CopySection(VesselHandle stream, VesselHandle destination) {
  uint8_t word[4];
  if (int32_t r = ReadExact(stream, 24, word, 4); r < 0) return r;
  uint32_t count = Get32(word);
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t id[16];
    if (int32_t r = ReadExact(stream, 28 + 20 * i, id, 16); r < 0) return r;
    if (!IsSameGuid(id, kSummaryId)) continue;
    if (int32_t r = ReadExact(stream, 44 + 20 * i, word, 4); r < 0) return r;
    uint32_t offset = Get32(word);
    if (int32_t r = ReadExact(stream, offset, word, 4); r < 0) return r;
    uint32_t size = Get32(word);
    if (size == 0) return 0;
    uint32_t streamSize = 0;
    if (int32_t r = docconv::Stg_QueryInfo(stream, &streamSize); r < 0) return r;
    if (uint64_t(offset) + size > streamSize) return STG_E_READFAULT;  // never allocate past the stream
    CConvHelper* helper = LibraryHelper();
    void* section = nullptr;
    if (int32_t r = helper->CreateBytes(&section, size); r < 0) {
      g_outOfMemory = 1;
      return r;
    }
    int32_t r = ReadExact(stream, offset, section, size);
    void* key = nullptr;
    if (r >= 0) r = NewKey(kSectionKey, &key);
    if (r >= 0) r = VesselSetProperty(destination, 0x10000, key, section, size);
    VesselFreeValue(key);
    helper->FreeValue(section);
    return r;
  }
  return 0;
}

}  // namespace

bool IsSameGuid(const void* a, const void* b) { return std::memcmp(a, b, 16) == 0; }

int32_t CopySummaryInformation(VesselHandle source, VesselHandle destination) {
  VesselHandle stream = VESSEL_NONE;
  int32_t r = docconv::Stg_OpenStreamMode3(source, u"\x05SummaryInformation", &stream);
  if (r == STG_E_FILENOTFOUND) return 0;  // nothing to copy
  if (r < 0) return r;
  r = CopySection(stream, destination);
  docconv::Stg_ReleaseStream(stream);
  return r;
}

int32_t FilterDocumentTitle(VesselHandle destination) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\Ppt", 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return 0;
  DWORD on = 0, type = 0, bytes = sizeof on;
  if (RegQueryValueExA(key.get(), "IgnoreStrings", nullptr, &type, reinterpret_cast<BYTE*>(&on), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || on == 0)
    return 0;
  DWORD n = 0;
  if (RegQueryValueExA(key.get(), "Strings", nullptr, &type, nullptr, &n) != ERROR_SUCCESS) return 0;
  if (n == 0) return 0;
  std::vector<char> ansi(size_t(n) + 1, 0);
  DWORD got = n;
  if (RegQueryValueExA(key.get(), "Strings", nullptr, &type, reinterpret_cast<BYTE*>(ansi.data()), &got) !=
      ERROR_SUCCESS)
    return 0;
  std::vector<char16_t> list(size_t(n) + 1, 0);
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(n), reinterpret_cast<WCHAR*>(list.data()), int(n));

  void* titleKey = nullptr;
  if (int32_t r = NewKey(kTitleKey, &titleKey); r < 0) return r;
  void* title = nullptr;
  uint32_t titleBytes = 0;
  int32_t r = VesselGetProperty(destination, 0x10000, titleKey, &title, &titleBytes);
  if (r < 0 || !title || titleBytes < sizeof(char16_t)) {
    VesselFreeValue(title);
    VesselFreeValue(titleKey);
    return 0;
  }
  std::u16string current(static_cast<const char16_t*>(title), titleBytes / sizeof(char16_t));
  VesselFreeValue(title);
  const char16_t* t = current.c_str();

  r = 0;
  for (size_t start = 0; start <= n;) {
    size_t end = start;
    while (end < n && list[end] != u',') ++end;
    // Bounded wide comparison over the item's span.
    bool match = true;
    for (size_t k = 0; k < end - start; ++k) {
      char16_t a = k < current.size() ? t[k] : 0, b = list[start + k];
      if (a != b) {
        match = false;
        break;
      }
      if (a == 0) break;
    }
    if (match) {
      r = VesselSetProperty(destination, 0x10000, titleKey, nullptr, 0);
      break;
    }
    if (end >= n) break;
    start = end + 1;
  }
  VesselFreeValue(titleKey);
  return r;
}

}  // namespace slideconv
