/*
 * Reads counted blocks from a document's "DATA" stream through a handle that is opened once, kept
 * in the object and released by its destructor.
 */
#include "datastream.h"

namespace docconv {

CDataStream::~CDataStream() {
  if (handle != VESSEL_NONE) Stg_ReleaseStream(handle);
}

int32_t CDataStream::OpenDataStream(VesselHandle document) {
  if (handle != VESSEL_NONE) return 0;
  int32_t r = Stg_OpenStreamMode3(document, u"DATA", &handle);
  return r == STG_E_FILENOTFOUND ? 0 : r;
}

int32_t CDataStream::ReadDataBlock(uint32_t offset, void** block, uint16_t* count) {
  *block = nullptr;
  *count = 0;
  if (handle == VESSEL_NONE) return 0;
  // The offset comes from the document: all 32 bits count from the start.
  int32_t r = VesselSeek(handle, VESSEL_SEEK_SET, int64_t(offset), nullptr);
  if (r < 0) return r;
  uint8_t size[2];
  if ((r = Stg_Read(handle, size, 2)) < 0) return r;
  uint16_t n = uint16_t(size[0] | size[1] << 8);
  void* value = nullptr;
  if ((r = Val_CreateBytes(n, &value)) < 0) return r;
  // Once allocated, the value is freed here if the read fails, so a block reaches the caller only
  // together with a result of 0.
  if ((r = Stg_Read(handle, value, n)) < 0) {
    Val_Free(value);
    return r;
  }
  *block = value;
  *count = n;
  return 0;
}

uint16_t MapKindCodeTo123(uint32_t alignment) {
  // Only the low byte decides: 0x104 gives 3, and a byte other than 1, 2 or 4 gives 0.
  switch (alignment & 0xFF) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;
  }
}

}  // namespace docconv
