// The page-background reader over any background record, then the stream it leads to: the
// colour, the gradient record with its stops, or the picture as a bitmap file.
#include <cstdint>
#include <memory>
#include <string>

#include "background.h"
#include "drawing.h"
#include "values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  docconv::CShapeReader reader;
  auto b = std::make_unique<docconv::PageBackground>();
  if (!reader.ReadPageBackground(docconv::Span(data, size), b.get())) return 0;
  if (b->gradientLength < 0 || b->gradientLength > int32_t(sizeof b->gradient)) __builtin_trap();
  if (b->data) {
    std::string picture(static_cast<const char*>(b->data), size_t(b->dataSize));
    docconv::Val_Free(b->data);
    docconv::DibToBitmapFile(&picture);
  }
  docconv::ReplaceNameExtension(b->name, std::size(b->name), u"bmp");
  return 0;
}
