// The record framing of the PowerPoint 97 stream: searches over 8-byte record headers, the
// container table and the persist table.
#pragma once

#include <cstdint>
#include <vector>

#include "helper.h"

namespace slideconv {

struct RecordHeader {
  uint16_t verInstance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
};

// A range that never runs out.
constexpr uint64_t kNoLimit = ~uint64_t(0);

int32_t ReadRecordHeader(MemStream& s, RecordHeader* h);

// Reads headers from the current position until the wanted type (the stream then stands at
// its content). The stop type, a range used up or a record that runs past the range give
// 0x800f0021; a failing read its code.
int32_t FindRecord(MemStream& s, uint16_t wanted, uint16_t stop, uint64_t range, RecordHeader* out);
// As FindRecord, stepping over zero padding up to 1024-byte boundaries; *end is set when the
// padding reaches the range.
int32_t FindRecordAcrossPadding(MemStream& s, uint16_t wanted, uint16_t stop, uint64_t range, RecordHeader* out,
                                bool* end);
// Whether a walker enters the record's content (its children follow).
bool IsContainerType(uint32_t type);

// Stream offsets by persist identifier − 1.
struct PersistTable {
  std::vector<uint32_t> offsets;
  // The offset of persist object `id`; false for 0 and for identifiers beyond the table.
  bool Offset(uint32_t id, uint64_t* out) const;
};
int32_t BuildPersistTable(MemStream& s, PersistTable* table);

}  // namespace slideconv
