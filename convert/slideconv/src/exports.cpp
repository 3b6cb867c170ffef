// slideconv's converter trio and its export table. The out-of-memory flag and the helper
// object are shared by every call in the process, so the entries run one at a time under one
// library lock; no exception crosses an entry.
#include <mutex>
#include <new>

#include "entries.h"
#include "figmodel/figmodel.h"
#include "framekit/framekit.h"
#include "helper.h"
#include "slideconv/slideconv.h"
#include "win32/exports.h"

using namespace slideconv;

namespace {

std::mutex g_lock;

class CSlideconvApp : public framekit::Application {
 public:
  CSlideconvApp() : framekit::Application(nullptr) {
    g_figureModel = FigModelInit();
    try {
      g_libraryHelper = new (framekit::Allocate(1)) CConvHelper;
    } catch (const framekit::Exception&) {
      g_libraryHelper = nullptr;  // the library falls back to a plain instance
    }
  }
  ~CSlideconvApp() override {
    FigModelEnd(g_figureModel);
    g_figureModel = 0;
    if (CConvHelper* helper = g_libraryHelper) {
      g_libraryHelper = nullptr;
      helper->~CConvHelper();
      framekit::Release(helper);
    }
  }
};

CSlideconvApp g_app;

}  // namespace

int32_t SLIDECONV_Plfc_Convert(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                               const ConvFileKind* targetKind) {
  std::lock_guard<std::mutex> lock(g_lock);
  try {
    return Convert(source, destination, sourceKind, targetKind);
  } catch (const std::bad_alloc&) {
    return SLIDECONV_E_MEMORY;
  } catch (const framekit::Exception&) {
    return SLIDECONV_E_MEMORY;
  }
}

int32_t SLIDECONV_Plfc_GetSupportedConvert(VesselList** sources, VesselList** targets) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!sources || !targets) return VESSEL_E_ARGUMENT;
  try {
    return GetSupportedConvert(sources, targets);
  } catch (const std::bad_alloc&) {
    return SLIDECONV_E_MEMORY;
  }
}

int32_t SLIDECONV_Plfc_CheckFileKind(VesselHandle source, ConvFileKind* kind, ConvFileKind** outKind,
                                     void** outProperty) {
  std::lock_guard<std::mutex> lock(g_lock);
  try {
    return CheckFileKind(source, kind, outKind, outProperty);
  } catch (const std::bad_alloc&) {
    return SLIDECONV_E_MEMORY;
  }
}

PEL_EXPORT_TABLE({"SLIDECONV_Plfc_Convert", SLIDECONV_ORDINAL_CONVERT, PEL_EXPORT_FN(SLIDECONV_Plfc_Convert)},
                 {"SLIDECONV_Plfc_GetSupportedConvert", SLIDECONV_ORDINAL_GET_SUPPORTED_CONVERT,
                  PEL_EXPORT_FN(SLIDECONV_Plfc_GetSupportedConvert)},
                 {"SLIDECONV_Plfc_CheckFileKind", SLIDECONV_ORDINAL_CHECK_FILE_KIND,
                  PEL_EXPORT_FN(SLIDECONV_Plfc_CheckFileKind)})
