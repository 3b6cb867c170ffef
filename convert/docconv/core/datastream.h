// The Word97 document's "DATA" stream, from which paragraph properties too large for their
// own record are read, and the paragraph alignment code.
#pragma once

#include <cstdint>

#include "values.h"

namespace docconv {

class CDataStream {
 public:
  CDataStream() = default;
  CDataStream(const CDataStream&) = delete;
  CDataStream& operator=(const CDataStream&) = delete;
  ~CDataStream();
  // A document without the stream is no failure: the handle stays VESSEL_NONE.
  int32_t OpenDataStream(VesselHandle document);
  // The block at `offset` (a little-endian u16 count, then the bytes) as a new byte value the
  // caller frees. A block that runs past the stream's end fails with STG_E_READFAULT; without
  // an open stream the outputs stay empty and the result is 0.
  int32_t ReadDataBlock(uint32_t offset, void** block, uint16_t* count);

  VesselHandle handle = VESSEL_NONE;
};

uint16_t MapKindCodeTo123(uint32_t alignment);

}  // namespace docconv
