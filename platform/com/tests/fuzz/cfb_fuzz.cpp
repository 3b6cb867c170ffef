// Opens a compound file from the input, walks every element and reads the streams and the
// summary information, as a document reader would.
#include <cstdint>
#include <vector>

#include "com/com.h"

namespace {

void Walk(IStorage* stg, int depth) {
  pel::com::ComPtr<IEnumSTATSTG> e;
  if (FAILED(stg->EnumElements(0, nullptr, 0, e.Out()))) return;
  STATSTG st;
  std::vector<uint8_t> buf(4096);
  while (e->Next(1, &st, nullptr) == S_OK) {
    if (st.type == STGTY_STORAGE) {
      pel::com::ComPtr<IStorage> sub;
      if (SUCCEEDED(stg->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out())))
        Walk(sub.Get(), depth + 1);
    } else {
      pel::com::ComPtr<IStream> s;
      if (SUCCEEDED(stg->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()))) {
        ULONG got = 0;
        // The first 64 KB of each stream: enough to cross sectors and chains.
        for (int i = 0; i < 16 && SUCCEEDED(s->Read(buf.data(), 4096, &got)) && got; ++i) {
        }
        std::vector<uint8_t> section;
        pel::com::ReadPropertySetSection(s.Get(), FMTID_SummaryInformation, &section);
      }
    }
    CoTaskMemFree(st.pwcsName);
  }
  pel::com::ComPtr<IPropertySetStorage> sets;
  if (depth == 0 && SUCCEEDED(stg->QueryInterface(IID_IPropertySetStorage, sets.OutVoid()))) {
    for (const FMTID* id : {&FMTID_SummaryInformation, &FMTID_DocSummaryInformation, &FMTID_UserDefinedProperties}) {
      pel::com::ComPtr<IPropertyStorage> props;
      if (FAILED(sets->Open(*id, STGM_READ | STGM_SHARE_EXCLUSIVE, props.Out()))) continue;
      PROPSPEC spec[20];
      PROPVARIANT values[20];
      for (int i = 0; i < 20; ++i) {
        spec[i].ulKind = PRSPEC_PROPID;
        spec[i].propid = static_cast<PROPID>(i);
      }
      if (SUCCEEDED(props->ReadMultiple(20, spec, values))) FreePropVariantArray(20, values);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::com::ComPtr<IStorage> root;
  if (SUCCEEDED(pel::com::OpenStorageOnMemory(data, size, root.Out()))) Walk(root.Get(), 0);
  return 0;
}
