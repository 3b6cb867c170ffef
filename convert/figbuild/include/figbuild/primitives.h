// The primitive records (line, ellipse, polyline or polygon, Bezier) that every figure writer
// makes from its fields: the writers differ only in where a finished record goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "figbuild/figbuilder.h"

namespace figbuild {

constexpr uint32_t kMaxRecordLength = 0xFFFF;  // lengths and member offsets are 16-bit

void WriteRecordHeader(uint8_t* record, uint32_t mark, uint16_t type, uint32_t provisionalLength);
void PutRecordPoint(uint8_t* at, const FigPoint& p);
// The attribute word's line style: the extension marker, or the style's low 7 bits.
uint16_t PrimitiveLineStyle(const CFigureWriter& w);

// Zeroed memory for a record; null when there is none.
using RecordAllocator = std::function<uint8_t*(size_t)>;
// A record of the writer's fields, or null when they make none (too few points or flags, a
// count or length past its 16-bit field) or the allocator gives no memory.
uint8_t* BuildLineRecord(const CFigureWriter& w, const RecordAllocator& alloc);
uint8_t* BuildEllipseRecord(const CFigureWriter& w, const RecordAllocator& alloc);
uint8_t* BuildPathRecord(const CFigureWriter& w, bool polygon, const RecordAllocator& alloc);
uint8_t* BuildBezierRecord(const CFigureWriter& w, const RecordAllocator& alloc);

}  // namespace figbuild
