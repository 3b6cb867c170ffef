/*
 * Lists the supported file kinds, finds out which PowerPoint version a source holds, and runs the
 * converter for a pair of source and target. CheckFileKind asks for the storage's class first and
 * looks into the streams only when that names no version, then rewrites the caller's kind into the
 * form that Convert matches against its table. Failed allocations set the shared g_outOfMemory
 * flag. CheckFileKind and Convert clear it on entry, and CheckFileKind and the figure conversions
 * put it ahead of their own result.
 */
#include "entries.h"

#include <cstring>
#include <new>
#include <string_view>

#include "com/errors.h"
#include "converters.h"
#include "framekit/framekit.h"
#include "helper.h"
#include "properties.h"
#include "slideconv/slideconv.h"

namespace slideconv {

namespace {

struct KindRow {
  uint16_t kind, cls;
  std::u16string_view name;
  uint16_t major, minor;
};

constexpr std::u16string_view kPowerPoint = u"MS PowerPoint";
// The order fixes Convert's row numbers, 3 * t + v: version 7 is v = 1, so to text (t = 1) it is
// row 4. A new entry here shifts the cases of that switch.
constexpr KindRow kSources[3] = {{CONV_KIND_FILE, CONV_CLASS_DOCUMENT, kPowerPoint, 4, 0},
                                 {CONV_KIND_FILE, CONV_CLASS_DOCUMENT, kPowerPoint, 7, 0},
                                 {CONV_KIND_FILE, CONV_CLASS_DOCUMENT, kPowerPoint, 8, 0}};
constexpr KindRow kDrawen{CONV_KIND_FILE, CONV_CLASS_DOCUMENT, u"PL Drawen", 9, 0};
constexpr KindRow kText{CONV_KIND_TEXT, CONV_CLASS_TEXT, u"Text", 0, 0};

// {EA7BAE70-FB3B-11CD-A903-00AA00510EA3} and {64818D10-4F9B-11CF-86EA-00AA00B929E8} as stored.
constexpr uint8_t kClass95[16] = {0x70, 0xAE, 0x7B, 0xEA, 0x3B, 0xFB, 0xCD, 0x11,
                                  0xA9, 0x03, 0x00, 0xAA, 0x00, 0x51, 0x0E, 0xA3};
constexpr uint8_t kClass97[16] = {0x10, 0x8D, 0x81, 0x64, 0x9B, 0x4F, 0xCF, 0x11,
                                  0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};

// A name not terminated within its 32 units names nothing.
bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  size_t n = 0;
  while (n < std::size(k.name) && k.name[n]) ++n;
  return n < std::size(k.name) && std::u16string_view(k.name, n) == name;
}

bool Is(const ConvFileKind& k, const KindRow& row) {
  // The low four bits of kind are ignored, but the name and both version numbers must match
  // exactly.
  return (k.kind & 0xF0) == row.kind && k.cls == row.cls && NameIs(k, row.name) && k.major == row.major &&
         k.minor == row.minor;
}

void Fill(ConvFileKind* k, const KindRow& row) {
  k->kind = row.kind;
  k->cls = row.cls;
  // Clearing the whole field supplies the terminator that the copy below does not write, and
  // removes the rest of a longer old name. The row's name must therefore not point into k itself.
  std::memset(k->name, 0, sizeof k->name);
  std::memcpy(k->name, row.name.data(), row.name.size() * sizeof(char16_t));
  k->major = row.major;
  k->minor = row.minor;
}

// Objects come from framekit's allocation, which throws where a null result is expected.
template <class T>
CConverter* Make() {
  void* memory = nullptr;
  try {
    memory = framekit::Allocate(sizeof(T));
  } catch (const framekit::Exception&) {
    g_outOfMemory = 1;
    return nullptr;
  }
  return new (memory) T;
}

void Destroy(CConverter* converter) {
  // The object was built in framekit's memory, so it is destroyed by hand and released there;
  // delete would hand the block to the wrong allocator.
  converter->~CConverter();
  framekit::Release(converter);
}

// Opens a stream of the source by its ANSI name; *opened tells whether it opened.
int32_t OpenNamed(VesselHandle source, const char* name, VesselHandle* stream, bool* opened) {
  *opened = false;
  char16_t wide[128] = {};
  if (!LibraryHelper()->ToWide(name, wide, 128)) return SLIDECONV_E_FORMAT;
  int32_t r = docconv::Stg_OpenStreamMode3(source, wide, stream);
  *opened = r >= 0;
  return r;
}

int32_t ReadAt(VesselHandle stream, uint32_t position, void* buffer, uint32_t count) {
  int32_t r = docconv::Stg_Seek(stream, 0, int32_t(position));
  return r < 0 ? r : docconv::Stg_Read(stream, buffer, count);
}

}  // namespace

int32_t GetSupportedConvert(VesselList** sources, VesselList** targets) {
  *sources = *targets = nullptr;
  void *from = nullptr, *to = nullptr;
  int32_t r = VesselCreateValue(1, VESSEL_LST, 3, &from);
  // A failure in r stops this loop and skips the steps after it, so no item is filled in and
  // neither output is set until both lists are complete.
  for (int i = 0; i < 3 && r >= 0; ++i) r = VesselCreateValue(1, VESSEL_VFK, 0, &VesselListItems(static_cast<VesselList*>(from))[i]);
  if (r >= 0) r = VesselCreateValue(1, VESSEL_LST, 2, &to);
  for (int i = 0; i < 2 && r >= 0; ++i) r = VesselCreateValue(1, VESSEL_VFK, 0, &VesselListItems(static_cast<VesselList*>(to))[i]);
  if (r < 0) {
    g_outOfMemory = 1;
    VesselFreeValue(from);
    VesselFreeValue(to);
    return r;
  }
  for (int i = 0; i < 3; ++i)
    Fill(static_cast<ConvFileKind*>(VesselListItems(static_cast<VesselList*>(from))[i]), kSources[i]);
  Fill(static_cast<ConvFileKind*>(VesselListItems(static_cast<VesselList*>(to))[0]), kDrawen);
  Fill(static_cast<ConvFileKind*>(VesselListItems(static_cast<VesselList*>(to))[1]), kText);
  *sources = static_cast<VesselList*>(from);
  *targets = static_cast<VesselList*>(to);
  return 0;
}

// Success with version 0 means that the class is neither of the two known ones. Version 4 has no
// class here, so such a file is left to DetectVersionByContent.
int32_t DetectVersionByClass(VesselHandle source, uint32_t* version) {
  *version = 0;
  void* key = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VII, 0, &key); r < 0) {
    g_outOfMemory = 1;
    return r;
  }
  *static_cast<uint32_t*>(key) = VESSEL_KEY_STORAGE;
  void* info = nullptr;
  int32_t r = VesselStorageInfo(source, 0x10000, key, &info, 0);
  if (r >= 0 && info) {
    const uint8_t* id = static_cast<const uint8_t*>(info) + 132;
    if (std::memcmp(id, kClass95, 16) == 0) *version = 7;
    if (std::memcmp(id, kClass97, 16) == 0) *version = 8;
  }
  VesselFreeValue(info);
  VesselFreeValue(key);
  return r < 0 ? r : 0;
}

// Tries the versions in the order 4, 7, 8. A PP40 stream without a 4 at byte 4 does not end the
// search. Version 7 needs 3 at byte 0 and 1000 at byte 16 of the document stream, version 8 the
// 16-bit value 1000 at byte 2.
int32_t DetectVersionByContent(VesselHandle source, uint32_t* version) {
  *version = 0;
  VesselHandle stream = VESSEL_NONE;
  bool opened = false;
  int32_t r = OpenNamed(source, "PP40", &stream, &opened);
  // Other open errors count as a missing stream and let the search go on; this code, which
  // OpenNamed also gives for a name it can't widen, ends it.
  if (r == SLIDECONV_E_FORMAT && !opened) return r;
  if (opened) {
    uint8_t head[28];
    r = ReadAt(stream, 0, head, 28);
    docconv::Stg_ReleaseStream(stream);
    if (r < 0) return r;
    if (Get32(head + 4) == 4) {
      *version = 4;
      return 0;
    }
  }
  r = OpenNamed(source, "PowerPoint Document", &stream, &opened);
  if (r == SLIDECONV_E_FORMAT && !opened) return r;
  if (opened) {
    uint8_t first[16], second[16];
    r = ReadAt(stream, 0, first, 16);
    if (r >= 0) r = ReadAt(stream, 16, second, 16);
    docconv::Stg_ReleaseStream(stream);
    if (r < 0) return r;
    if (Get32(first) == 3 && Get32(second) == 1000) {
      *version = 7;
      return 0;
    }
  }
  // No candidate is left after this one, so here a failed open is the answer.
  if ((r = OpenNamed(source, "PowerPoint Document", &stream, &opened)) < 0) return r;
  uint8_t header[8];
  r = ReadAt(stream, 0, header, 8);
  docconv::Stg_ReleaseStream(stream);
  if (r >= 0 && Get16(header + 2) == 1000) *version = 8;
  return r;
}

// The kind is both input and output, and *outKind is the same object with one more reference, not
// a copy. Both outputs are filled whenever detection itself succeeds, even if the version is not
// recognised and the result is SLIDECONV_E_NOTPRESENTATION. A property that can't be read leaves
// *outProperty null and the result unchanged.
int32_t CheckFileKind(VesselHandle source, ConvFileKind* kind, ConvFileKind** outKind, void** outProperty) {
  // A flag left by an earlier call says nothing about this one.
  g_outOfMemory = 0;
  if (outKind) *outKind = nullptr;
  if (outProperty) *outProperty = nullptr;
  if (!kind) return VESSEL_E_ARGUMENT;
  if ((kind->kind & 0xF0) != CONV_KIND_FILE || kind->cls != CONV_CLASS_DOCUMENT) return SLIDECONV_E_NOTPRESENTATION;
  uint32_t version = 0;
  int32_t result = DetectVersionByClass(source, &version);
  if (result >= 0 && version == 0) result = DetectVersionByContent(source, &version);
  void* key = nullptr;
  if (result >= 0) {
    if (version == 4 || version == 7 || version == 8) {
      // Passing the caller's own kind value back in keeps its low four bits, which the check above
      // ignored.
      Fill(kind, {kind->kind, kind->cls, kPowerPoint, uint16_t(version), 0});
      result = 0;
    } else {
      result = SLIDECONV_E_NOTPRESENTATION;
    }
    if (outKind) {
      VesselAddRef(kind);
      *outKind = kind;
    }
    if (outProperty) {
      if (VesselCreateValue(1, VESSEL_VII, 0, &key) < 0) {
        g_outOfMemory = 1;
      } else {
        *static_cast<uint32_t*>(key) = 0x1000000Cu;
        void* value = nullptr;
        if (VesselGetProperty(source, 0x10000, key, &value, nullptr) >= 0) *outProperty = value;
      }
    }
  }
  VesselFreeValue(key);
  return g_outOfMemory ? SLIDECONV_E_MEMORY : result;
}

int32_t Convert(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                const ConvFileKind* targetKind) {
  g_outOfMemory = 0;
  if (!sourceKind || !targetKind) return SLIDECONV_E_UNSUPPORTED;
  int row = -1;
  for (int t = 0; t < 2 && row < 0; ++t)
    for (int v = 0; v < 3 && row < 0; ++v)
      if (Is(*sourceKind, kSources[v]) && Is(*targetKind, t == 0 ? kDrawen : kText)) row = 3 * t + v;
  if (row < 0) return SLIDECONV_E_UNSUPPORTED;
  CConverter* converter = nullptr;
  switch (row) {
    case 0: converter = Make<CPp4Converter>(); break;
    case 1: converter = Make<CPpt95Converter>(); break;
    case 2: converter = Make<CPpt97Driver>(); break;
    case 3: converter = Make<CTextDriver<CPp4TextConverter>>(); break;
    case 4: converter = Make<CTextDriver<CPpt95TextConverter>>(); break;
    default: converter = Make<CTextDriver<CPpt97TextConverter>>(); break;
  }
  if (!converter) return SLIDECONV_E_FORMAT;
  int32_t r = converter->Run(source, destination);
  Destroy(converter);
  if (row < 3) {
    if (g_outOfMemory) return SLIDECONV_E_MEMORY;
    int32_t s = CopySummaryInformation(source, destination);
    // The run's result counts only when the summary copy returned exactly 0; otherwise the copy's
    // result replaces it, even when both failed.
    return r != 0 && s == 0 ? r : s;
  }
  // The text written before a failure stays; the failure is still the answer.
  int32_t s = CopySummaryInformation(source, destination);
  if (s >= 0) s = FilterDocumentTitle(destination);
  // Here the run's failure comes first, and a positive result from it gives way to that of the
  // summary and title steps.
  if (r < 0) return r;
  return s;
}

}  // namespace slideconv
