/*
 * Copies one section of a property-set stream from the source into a property of the destination.
 * The whole stream is read into memory and released, then its section list is searched for the
 * summary identifier; the first match decides the result. Offsets taken from the stream are
 * checked against its length before bytes are copied.
 */
#include "summary.h"

#include <cstring>
#include <string>

#include "com/errors.h"
#include "values.h"
#include "wordreader.h"

namespace docconv {

namespace {

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} as stored.
constexpr uint8_t kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                    0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

}  // namespace

int32_t CopySummaryInformation(VesselHandle source, VesselHandle destination) {
  VesselHandle stream = VESSEL_NONE;
  int32_t r = Stg_OpenStreamMode3(source, u"\x05SummaryInformation", &stream);
  if (r == STG_E_FILENOTFOUND) return 0;
  if (r < 0) return r;
  std::string bytes;
  r = ReadWholeStream(stream, &bytes, 0x1000000u);
  Stg_ReleaseStream(stream);
  if (r == VESSEL_E_TOOLARGE) return 0;  // no summary is that large: leave it out
  if (r < 0) return r;
  Span s(bytes);
  uint32_t count = 0;
  if (!s.U32(24, &count)) return 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Entries of 20 bytes (16 of identifier, 4 of offset) start at byte 28, so entry 1 lies at 48;
    // the 64-bit index keeps a huge count from wrapping the product.
    uint64_t entry = 28 + 20 * i;
    if (!s.Has(entry, 20)) return 0;  // the list ends before a summary section is named
    if (std::memcmp(s.p + entry, kSummaryId, 16) != 0) continue;
    uint32_t offset = 0, size = 0;
    s.U32(entry + 16, &offset);
    if (!s.U32(offset, &size) || size == 0 || !s.Has(offset, size)) return 0;
    void* key = nullptr;
    if (r = VesselCreateValue(1, VESSEL_VII, 0, &key); r < 0) return r;
    *static_cast<uint32_t*>(key) = VESSEL_KEY_DOCUMENT_INFO;
    r = VesselSetProperty(destination, 0x10000, key, s.p + offset, size);
    VesselFreeValue(key);
    return r < 0 ? r : 0;
  }
  return 0;
}

}  // namespace docconv
