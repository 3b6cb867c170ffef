// Format descriptors and lists: the typed values that cross vessel, the search sub-engines and
// the converters. Layouts are fixed (values live in memory only; list slots are pointer-sized).
#pragma once

#include <cstddef>
#include <cstdint>

// Value types: three letters read as a little-endian 32-bit number.
#define VESSEL_TYPE(a, b, c) (uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16)
#define VESSEL_LST VESSEL_TYPE('L', 'S', 'T')  // list: count, then pointer slots
#define VESSEL_VFK VESSEL_TYPE('V', 'F', 'K')  // ConvFileKind
#define VESSEL_VII VESSEL_TYPE('V', 'I', 'I')  // property key and information record
#define VESSEL_VFI VESSEL_TYPE('V', 'F', 'I')  // element reference: kind 3 and a UTF-16 name
#define VESSEL_VEI VESSEL_TYPE('V', 'E', 'I')  // element name: a 32-bit field, then a UTF-16 name
#define VESSEL_STR VESSEL_TYPE('S', 'T', 'R')  // UTF-16 string of `size` units (terminated)
#define VESSEL_BIN VESSEL_TYPE('B', 'I', 'N')  // block of `size` bytes
#define VESSEL_VCP VESSEL_TYPE('V', 'C', 'P')  // code-page setting ("Auto", "ShiftJis", ...)
#define VESSEL_VCC VESSEL_TYPE('V', 'C', 'C')  // conversion client (a name)

// Format families: the high nibble of kind's low byte; the bit of value 2 marks the text family.
#define CONV_KIND_FILE 0x10
#define CONV_KIND_TEXT 0x20
#define CONV_KIND_TEXT_BIT 0x02
#define CONV_CLASS_TEXT 0
#define CONV_CLASS_DOCUMENT 18

struct ConvFileKind {
  uint16_t kind;
  uint16_t cls;
  char16_t name[32];  // NUL-terminated
  uint16_t major;
  uint16_t minor;
};
static_assert(sizeof(ConvFileKind) == 72);
static_assert(offsetof(ConvFileKind, name) == 4 && offsetof(ConvFileKind, major) == 68);

// An "LST" value: word 0 the count, then `count` pointer slots. Freeing a list releases one
// reference of every element it holds.
struct VesselList {
  uint32_t count;
  uint32_t reserved;
};
inline void** VesselListItems(VesselList* list) {
  return reinterpret_cast<void**>(reinterpret_cast<char*>(list) + sizeof(VesselList));
}
inline void* const* VesselListItems(const VesselList* list) {
  return reinterpret_cast<void* const*>(reinterpret_cast<const char*>(list) + sizeof(VesselList));
}

// "VFI" and "VEI" name an element: a 32-bit field (VFI: the kind, 3 = by name, 26 = by the
// number pair at 74 and 76) and a NUL-terminated UTF-16 name of at most 31 units from byte 4;
// VFI has a 16-bit word at 68. In a compound file the pair (a, b) is the element named U+0002,
// a, "." and b in decimal.
struct VesselElementName {
  uint32_t kind;
  char16_t name[32];
  uint16_t flags;
  uint16_t reserved;
  uint16_t reserved2;
  uint16_t pair[2];
};
static_assert(offsetof(VesselElementName, flags) == 68 && offsetof(VesselElementName, pair) == 74);
