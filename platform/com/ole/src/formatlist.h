// The format enumerator the layer's data objects hand out: a copy of their list.
#pragma once

#include <algorithm>
#include <vector>

#include "com/dataobject.h"
#include "com/unknown.h"

namespace pel::ole {

class FormatList final : public pel::com::RefCounted<FormatList, IEnumFORMATETC, IID_IEnumFORMATETC> {
 public:
  explicit FormatList(std::vector<FORMATETC> f) : formats_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* out, ULONG* fetched) override {
    ULONG n = 0;
    while (n < celt && at_ < formats_.size()) out[n++] = formats_[at_++];
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    at_ = std::min(formats_.size(), at_ + celt);
    return at_ < formats_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    auto* c = new FormatList(formats_);
    c->at_ = at_;
    *out = c;
    return S_OK;
  }

 private:
  std::vector<FORMATETC> formats_;
  size_t at_ = 0;
};

}  // namespace pel::ole
