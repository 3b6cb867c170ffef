// Loads a stored property set into one control, as a container's saved form hands it over,
// and saves it again.
#include <cstdint>

#include "com/com.h"
#include "ctrl.h"
#include "module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static docpeek::CDOCPEEKCtrl* control = [] {
    CoInitialize(nullptr);
    return new docpeek::CDOCPEEKCtrl(docpeek::Module());
  }();
  pel::com::ComPtr<IPersistStreamInit> persist;
  if (FAILED(control->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()))) return 0;
  pel::com::ComPtr<IStream> in;
  if (FAILED(pel::com::CreateMemoryStream(data, size, in.Out()))) return 0;
  if (FAILED(persist->Load(in.Get()))) return 0;
  pel::com::ComPtr<IStream> out;
  if (SUCCEEDED(pel::com::CreateMemoryStream(nullptr, 0, out.Out()))) persist->Save(out.Get(), TRUE);
  return 0;
}
