// SAFEARRAY. The bounds are stored right-most dimension first, as the layout has it; the
// element type is kept in a hidden prefix before the descriptor.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "com/com.h"

namespace {

constexpr size_t kPrefix = 16;

ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 0;
  }
}

USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
  }
}

VARTYPE TypeOf(SAFEARRAY* psa) {
  VARTYPE vt;
  memcpy(&vt, reinterpret_cast<unsigned char*>(psa) - kPrefix, sizeof vt);
  return vt;
}

bool CountElements(SAFEARRAY* psa, size_t* count) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    size_t c = psa->rgsabound[i].cElements;
    if (c && n > SIZE_MAX / c) return false;
    n *= c;
  }
  *count = n;
  return true;
}

void ClearElements(SAFEARRAY* psa, size_t count) {
  if (!psa->pvData) return;
  VARTYPE vt = TypeOf(psa);
  for (size_t i = 0; i < count; ++i) {
    void* e = static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements;
    if (vt == VT_BSTR) {
      BSTR* b = static_cast<BSTR*>(e);
      SysFreeString(*b);
      *b = nullptr;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown** u = static_cast<IUnknown**>(e);
      if (*u) (*u)->Release();
      *u = nullptr;
    } else if (vt == VT_VARIANT) {
      VariantClear(static_cast<VARIANT*>(e));
    }
  }
}

HRESULT CopyElement(VARTYPE vt, void* dest, const void* src) {
  if (vt == VT_BSTR) {
    BSTR s = *static_cast<BSTR const*>(src);
    BSTR n = nullptr;
    if (s) {
      n = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s));
      if (!n) return E_OUTOFMEMORY;
    }
    SysFreeString(*static_cast<BSTR*>(dest));
    *static_cast<BSTR*>(dest) = n;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* s = *static_cast<IUnknown* const*>(src);
    if (s) s->AddRef();
    IUnknown** d = static_cast<IUnknown**>(dest);
    if (*d) (*d)->Release();
    *d = s;
  } else if (vt == VT_VARIANT) {
    return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
  } else {
    memcpy(dest, src, ElementSize(vt));
  }
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
  ULONG size = ElementSize(vt);
  if (!size || cDims == 0 || cDims > 0xFFFF || !bounds) return nullptr;
  size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<unsigned char*>(calloc(1, kPrefix + descriptor));
  if (!block) return nullptr;
  memcpy(block, &vt, sizeof vt);
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FeaturesOf(vt);
  psa->cbElements = size;
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = bounds[i];
  size_t count;
  if (!CountElements(psa, &count) || (count && count > SIZE_MAX / size)) {
    free(block);
    return nullptr;
  }
  psa->pvData = calloc(count ? count : 1, size);
  if (!psa->pvData) {
    free(block);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  size_t count;
  if (CountElements(psa, &count)) ClearElements(psa, count);
  free(psa->pvData);
  psa->pvData = nullptr;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  SafeArrayDestroyData(psa);
  free(reinterpret_cast<unsigned char*>(psa) - kPrefix);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* out) {
  if (!psa || !out) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *out = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* out) {
  if (!psa || !out) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *out = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = TypeOf(psa);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* idx, void** ppv) {
  if (!psa || !idx || !ppv) return E_INVALIDARG;
  size_t offset = 0, stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const SAFEARRAYBOUND& b = psa->rgsabound[i];
    long long rel = static_cast<long long>(idx[i]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<long long>(b.cElements)) return DISP_E_BADINDEX;
    offset += static_cast<size_t>(rel) * stride;
    stride *= b.cElements;
  }
  *ppv = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* idx, void* pv) {
  void* e;
  HRESULT hr = SafeArrayPtrOfIndex(psa, idx, &e);
  if (FAILED(hr)) return hr;
  VARTYPE vt = TypeOf(psa);
  // The destination is uninitialised memory of the element type.
  if (vt == VT_BSTR) *static_cast<BSTR*>(pv) = nullptr;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) *static_cast<IUnknown**>(pv) = nullptr;
  if (vt == VT_VARIANT) VariantInit(static_cast<VARIANT*>(pv));
  return CopyElement(vt, pv, e);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* idx, void* pv) {
  void* e;
  HRESULT hr = SafeArrayPtrOfIndex(psa, idx, &e);
  if (FAILED(hr)) return hr;
  VARTYPE vt = TypeOf(psa);
  if (vt == VT_BSTR) {
    // A BSTR element is given as the string itself.
    BSTR s = static_cast<BSTR>(pv);
    return CopyElement(vt, e, &s);
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* u = static_cast<IUnknown*>(pv);
    return CopyElement(vt, e, &u);
  }
  return CopyElement(vt, e, pv);
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!psa) return S_OK;
  VARTYPE vt = TypeOf(psa);
  std::unique_ptr<SAFEARRAYBOUND[]> bounds(new (std::nothrow) SAFEARRAYBOUND[psa->cDims]);
  if (!bounds) return E_OUTOFMEMORY;
  for (USHORT i = 0; i < psa->cDims; ++i) bounds[i] = psa->rgsabound[psa->cDims - 1 - i];
  SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds.get());
  if (!copy) return E_OUTOFMEMORY;
  size_t count = 0;
  if (!CountElements(psa, &count)) {
    SafeArrayDestroy(copy);
    return E_OUTOFMEMORY;
  }
  for (size_t i = 0; i < count; ++i) {
    HRESULT hr = CopyElement(vt, static_cast<unsigned char*>(copy->pvData) + i * copy->cbElements,
                             static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  size_t oldCount = 0;
  if (!CountElements(psa, &oldCount)) return E_OUTOFMEMORY;
  SAFEARRAYBOUND& last = psa->rgsabound[psa->cDims - 1];
  size_t inner = last.cElements ? oldCount / last.cElements : 0;
  if (!last.cElements) {
    size_t n = 1;
    for (USHORT i = 0; i + 1 < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
    inner = n;
  }
  if (bound->cElements && inner > SIZE_MAX / bound->cElements / psa->cbElements) return E_OUTOFMEMORY;
  size_t newCount = inner * bound->cElements;
  if (newCount < oldCount) {
    // Clear the dropped elements with the array's element type.
    for (size_t i = newCount; i < oldCount; ++i) {
      void* e = static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements;
      VARTYPE vt = TypeOf(psa);
      if (vt == VT_BSTR) SysFreeString(*static_cast<BSTR*>(e));
      if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && *static_cast<IUnknown**>(e))
        (*static_cast<IUnknown**>(e))->Release();
      if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(e));
    }
  }
  void* data = realloc(psa->pvData, (newCount ? newCount : 1) * psa->cbElements);
  if (!data) return E_OUTOFMEMORY;
  if (newCount > oldCount)
    memset(static_cast<unsigned char*>(data) + oldCount * psa->cbElements, 0, (newCount - oldCount) * psa->cbElements);
  psa->pvData = data;
  last = *bound;
  return S_OK;
}
