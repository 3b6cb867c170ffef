// A kind-8 builder on its own figure model for the shape reader's fuzz targets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "figbuild/figbuilder.h"
#include "figbuild/shapereader.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace fuzzshape {

struct Page {
  uint32_t model = FigModelInit();
  figbuild::CFigureBuilder builder;
  // Keeps the address of the builder above, so a Page must stay where it was built; a copy's
  // reader would point at the first page's builder.
  figbuild::CShapeReader reader{&builder};
  Page() {
    builder.Init();
    builder.UseSinglePage(model);
    builder.OpenPage();
  }
  ~Page() {
    builder.writer->FreeAll();
    FigModelEnd(model);
  }
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
inline uint32_t Take32(const uint8_t*& p, size_t& n) {
  uint32_t v = 0;
  // Little-endian; once the input runs out the remaining bytes count as zero, so 34 12 alone gives
  // 0x1234 and an empty input 0.
  for (int i = 0; i < 4 && n > 0; ++i, --n) v |= static_cast<uint32_t>(*p++) << (8 * i);
  return v;
}

}  // namespace fuzzshape
