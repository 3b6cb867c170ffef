// Arbitrary bytes as a figure file stream: parsed, and every record it accepts handed to the
// model and its geometry services, which read records by their own counts.
#include <cstdint>
#include <vector>

#include "figfile/figfile.h"
#include "figmodel/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<FigModelPage> pages;
  int32_t format = 0;
  std::string error;
  if (!FigFileParse(data, size, &pages, &format, &error)) return 0;
  uint32_t model = FigModelInit();
  uint32_t block[4] = {1, 2, 3, 4};
  FigModelOpenPage(model, block, 2, 0);
  static uint8_t flat[46408];
  static int32_t curve[2 * 64];
  for (const auto& p : pages)
    for (const auto& r : p.records) {
      FigModelAddObject(model, r.data());
      FigModelRecordLength(model, r.data(), 0);
      if (figrec::Type(r.data()) == figrec::kEllipse) FigModelFlattenEllipse(model, r.data(), flat, 40, 46388);
      if (figrec::Type(r.data()) == figrec::kBezier) FigModelCurvePoints(model, r.data(), 64, curve);
    }
  FigModelEnd(model);
  return 0;
}
