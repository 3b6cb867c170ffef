/*
 * Runs the PowerPoint 4, 95 and 97 conversions, each with a fresh reader or converter on the stack
 * for every call. The first two also allocate a block at construction, which Run tests for null
 * and the destructor releases.
 */
#include "converters.h"

#include "framekit/framekit.h"
#include "pp4conv.h"
#include "ppt95conv.h"
#include "ppt97conv.h"
#include "slideconv/slideconv.h"

namespace slideconv {

namespace {

void* NewReader(size_t bytes) {
  try {
    return framekit::Allocate(bytes);
  } catch (const framekit::Exception&) {
    // Swallowing the exception lets the constructor finish; the failure then comes out of Run as
    // SLIDECONV_E_MEMORY.
    g_outOfMemory = 1;
    return nullptr;
  }
}

}  // namespace

CPp4Converter::CPp4Converter() : reader_(NewReader(20)) {}
CPp4Converter::~CPp4Converter() { framekit::Release(reader_); }
int32_t CPp4Converter::Run(VesselHandle source, VesselHandle destination) {
  if (!reader_) return SLIDECONV_E_MEMORY;
  CPp4FigureReader reader;
  return reader.Run(source, destination);
}

CPpt95Converter::CPpt95Converter() : reader_(NewReader(16)) {}
CPpt95Converter::~CPpt95Converter() { framekit::Release(reader_); }
int32_t CPpt95Converter::Run(VesselHandle source, VesselHandle destination) {
  if (!reader_) return SLIDECONV_E_MEMORY;
  CPpt95Reader reader;
  return reader.Run(source, destination);
}

int32_t CPpt97Driver::Run(VesselHandle source, VesselHandle destination) {
  CPpt97Converter converter;
  return converter.Run(source, destination);
}

}  // namespace slideconv
