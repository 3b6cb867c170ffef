// Printing and drawing figure-object records that may come from a file: every offset and count
// is checked against the record's length before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace figdump {

using Record = std::vector<uint8_t>;

// One line per record (indented for members) on `out`; false when a record is damaged (the
// reason is printed in its place).
bool PrintRecords(const std::vector<Record>& records, std::string* out);
// Draws the records of a page 8400 x 11880 figure units large at `scale` pixels per unit.
// The page the PNG canvas takes, in figure units (1/40 mm): A4 portrait unless a road knows
// its page (a presentation's slide size).
struct PageSize {
  int32_t width = 8400, height = 11880;
};
PageSize& CanvasPage();
bool DrawPng(const std::vector<Record>& records, double scale, const std::string& path, std::string* error);

}  // namespace figdump
