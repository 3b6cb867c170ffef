// Shared by the fuzz runs of the line-oriented scanners: the first byte chooses the walk,
// whether numbers are skipped and whether there is a field map; the rest is the document.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "scanfuzz.h"

namespace scanfuzz {

// make (input, skipNumbers, fieldMap) builds the scanner.
template <class Make>
int RunLineFormat(const uint8_t* data, size_t size, Make make) {
  if (size < 1) return 0;
  Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(input);
  // A map of its own for each run, so that fields made by one input never meet the next.
  FieldMap map(1, kIndexFields, 1, 0, 8);
  try {
    auto scan = make(&in, (mode & 4) != 0, (mode & 8) ? nullptr : &map);
    Preprocessor pp(scan.get());
    Walk(pp, input, (mode & 16) != 0);
  } catch (const Preproc_BadFormat&) {
    // A malformed document is reported, nothing more.
  }
  return 0;
}

// The news-story and SIF runs: make (mode byte, input, fieldMap) builds the scanner; bit 1 of
// the mode chooses the walk (whole sentences).
template <class Make>
int RunStoryFormat(const uint8_t* data, size_t size, Make make) {
  if (size < 1) return 0;
  Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(input);
  FieldMap map(1, kIndexFields, 1, 2, 8);
  try {
    auto scan = make(mode, &in, &map);
    Preprocessor pp(scan.get());
    Walk(pp, input, (mode & 2) != 0);
  } catch (const Preproc_BadFormat&) {
    // A malformed file is reported, nothing more.
  }
  return 0;
}

}  // namespace scanfuzz
