// The recorder's side of the drawing calls: a call on a metafile DC becomes a record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gdi/gdi.h"

namespace pel::gdi::meta {

bool Recording(HDC dc);
// One record of the function with 16-bit arguments (in the metafile's order), then `tail`.
bool Record(HDC dc, uint16_t function, std::initializer_list<int> args, const void* tail = nullptr, size_t tailSize = 0);
bool RecordWords(HDC dc, uint16_t function, const std::vector<uint16_t>& words, const void* tail, size_t tailSize);
bool RecordColour(HDC dc, uint16_t function, COLORREF colour);
enum class Selectable { Pen, Brush, Font };
// Creates the object in the metafile's table, selects it and deletes the one it replaces.
bool RecordSelect(HDC dc, Selectable kind, const std::vector<uint16_t>& create, const void* tail, size_t tailSize);

}  // namespace pel::gdi::meta
