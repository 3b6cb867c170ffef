// Property sets: reading the serialized property-set format, IPropertySetStorage on our
// storages, PROPVARIANT memory, and raw access to sections.
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>

#include "casefold.h"
#include "com/com.h"
#include "storage_impl.h"

namespace {

constexpr uint16_t kByteOrder = 0xFFFE;
constexpr uint32_t kCodePageUnicode = 1200;
constexpr uint32_t kCodePageSystem = 932;

struct Reader {
  const uint8_t* p;
  size_t size;
  bool Has(size_t off, size_t n) const { return off <= size && n <= size - off; }
  uint16_t U16(size_t off) const {
    uint16_t v;
    memcpy(&v, p + off, 2);
    return v;
  }
  uint32_t U32(size_t off) const {
    uint32_t v;
    memcpy(&v, p + off, 4);
    return v;
  }
};

std::u16string Decode(const uint8_t* bytes, size_t n, uint32_t codePage) {
  if (codePage == kCodePageUnicode) {
    std::u16string s(n / 2, u'\0');
    memcpy(s.data(), bytes, s.size() * 2);
    return s;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes), n);
  if (codePage == kCodePageSystem) return pel::com::WideFromCp932(text);
  std::string from = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return pel::com::WideFromCp932(text);
  std::u16string out(n * 2 + 4, u'\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = n;
  char* o = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size() * 2;
  while (inLeft) {
    if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // An undecodable byte becomes U+FFFD.
    ++in, --inLeft;
    if (outLeft < 2) break;
    char16_t r = 0xFFFD;
    memcpy(o, &r, 2);
    o += 2, outLeft -= 2;
  }
  iconv_close(cd);
  out.resize((out.size() * 2 - outLeft) / 2);
  return out;
}

// Strips what follows the first NUL of a stored string.
std::u16string UpToNul(std::u16string s) {
  size_t z = s.find(u'\0');
  if (z != std::u16string::npos) s.resize(z);
  return s;
}

LPSTR TaskNarrow(const std::string& s) {
  auto* p = static_cast<LPSTR>(CoTaskMemAlloc(s.size() + 1));
  if (p) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

size_t FixedSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: case VT_FILETIME: return 8;
    case VT_CLSID: return 16;
    default: return 0;
  }
}

class Decoder {
 public:
  Decoder(Reader r, uint32_t codePage) : r_(r), codePage_(codePage) {}

  // Decodes a typed value at off; on success `end` is the offset after it.
  bool Value(size_t off, PROPVARIANT* out, size_t* end, int depth = 0) {
    PropVariantInit(out);
    if (!r_.Has(off, 4) || depth > 2) return false;
    VARTYPE vt = r_.U16(off);
    off += 4;
    if (vt & VT_VECTOR) return Vector(static_cast<VARTYPE>(vt & ~VT_VECTOR), off, out, end, depth);
    if (!Scalar(vt, off, out, end)) return false;
    out->vt = vt;
    return true;
  }

 private:
  static size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

  bool Scalar(VARTYPE vt, size_t off, PROPVARIANT* out, size_t* end) {
    if (size_t n = FixedSize(vt)) {
      if (!r_.Has(off, n)) return false;
      if (vt == VT_CLSID) {
        out->puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
        if (!out->puuid) return false;
        memcpy(out->puuid, r_.p + off, 16);
      } else {
        memcpy(&out->hVal, r_.p + off, n);
      }
      *end = off + Align4(n);
      return true;
    }
    switch (vt) {
      case VT_EMPTY:
      case VT_NULL:
        *end = off;
        return true;
      case VT_LPSTR:
      case VT_BSTR: {
        if (!r_.Has(off, 4)) return false;
        uint32_t n = r_.U32(off);
        if (!r_.Has(off + 4, n)) return false;
        std::u16string w = UpToNul(Decode(r_.p + off + 4, n, codePage_));
        if (vt == VT_BSTR) {
          out->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
          if (!out->bstrVal) return false;
        } else {
          out->pszVal = TaskNarrow(pel::com::Cp932FromWide(w));
          if (!out->pszVal) return false;
        }
        *end = off + 4 + Align4(n);
        return true;
      }
      case VT_LPWSTR: {
        if (!r_.Has(off, 4)) return false;
        uint32_t chars = r_.U32(off);
        if (chars > (r_.size - off - 4) / 2) return false;
        std::u16string w = UpToNul(Decode(r_.p + off + 4, size_t(chars) * 2, kCodePageUnicode));
        out->pwszVal = pel::com::CoTaskStrDup(w.data(), w.size());
        if (!out->pwszVal) return false;
        *end = off + 4 + Align4(size_t(chars) * 2);
        return true;
      }
      case VT_BLOB: {
        if (!r_.Has(off, 4)) return false;
        uint32_t n = r_.U32(off);
        if (!r_.Has(off + 4, n)) return false;
        out->blob.cbSize = n;
        out->blob.pBlobData = static_cast<BYTE*>(CoTaskMemAlloc(n ? n : 1));
        if (!out->blob.pBlobData) return false;
        memcpy(out->blob.pBlobData, r_.p + off + 4, n);
        *end = off + 4 + Align4(n);
        return true;
      }
      case VT_CF: {
        if (!r_.Has(off, 8)) return false;
        uint32_t n = r_.U32(off);
        if (n < 4 || !r_.Has(off + 4, n)) return false;
        auto* cf = static_cast<CLIPDATA*>(CoTaskMemAlloc(sizeof(CLIPDATA)));
        if (!cf) return false;
        cf->cbSize = n;
        memcpy(&cf->ulClipFmt, r_.p + off + 4, 4);
        cf->pClipData = static_cast<BYTE*>(CoTaskMemAlloc(n - 4 ? n - 4 : 1));
        if (!cf->pClipData) {
          CoTaskMemFree(cf);
          return false;
        }
        memcpy(cf->pClipData, r_.p + off + 8, n - 4);
        out->pclipdata = cf;
        *end = off + 4 + Align4(n);
        return true;
      }
      default:
        return false;
    }
  }

  bool Vector(VARTYPE vt, size_t off, PROPVARIANT* out, size_t* end, int depth) {
    if (!r_.Has(off, 4)) return false;
    uint32_t count = r_.U32(off);
    off += 4;
    // Every element takes at least 4 bytes (or its fixed size), so the count is bounded.
    size_t minSize = std::max<size_t>(4, FixedSize(vt) == 1 || FixedSize(vt) == 2 ? 1 : FixedSize(vt));
    if (count > (r_.size - off) / minSize) return false;
    size_t elem = vt == VT_VARIANT ? sizeof(PROPVARIANT)
                  : vt == VT_LPSTR  ? sizeof(LPSTR)
                  : vt == VT_LPWSTR ? sizeof(LPWSTR)
                  : vt == VT_BSTR   ? sizeof(BSTR)
                                    : FixedSize(vt);
    if (!elem || vt == VT_CLSID) {
      if (vt != VT_CLSID) return false;
    }
    void* items = CoTaskMemAlloc(count ? count * elem : 1);
    if (!items) return false;
    memset(items, 0, count ? count * elem : 1);
    out->vt = static_cast<VARTYPE>(VT_VECTOR | vt);
    out->cal.cElems = count;
    out->cal.pElems = static_cast<LONG*>(items);
    size_t fixed = FixedSize(vt);
    for (uint32_t i = 0; i < count; ++i) {
      auto* slot = static_cast<uint8_t*>(items) + i * elem;
      if (vt == VT_VARIANT) {
        if (!Value(off, reinterpret_cast<PROPVARIANT*>(slot), &off, depth + 1)) return Fail(out, i);
      } else if (fixed) {
        if (!r_.Has(off, fixed)) return Fail(out, i);
        memcpy(slot, r_.p + off, fixed);
        off += fixed;
      } else {
        PROPVARIANT one;
        PropVariantInit(&one);
        if (!Scalar(vt, off, &one, &off)) return Fail(out, i);
        void* ptr = vt == VT_LPSTR ? static_cast<void*>(one.pszVal)
                    : vt == VT_LPWSTR ? static_cast<void*>(one.pwszVal)
                                      : static_cast<void*>(one.bstrVal);
        memcpy(slot, &ptr, sizeof ptr);
      }
    }
    *end = Align4(off);
    return true;
  }

  // Frees a partly decoded vector: only the first `filled` elements hold anything.
  static bool Fail(PROPVARIANT* out, uint32_t filled) {
    out->cal.cElems = filled;
    PropVariantClear(out);
    return false;
  }

  Reader r_;
  uint32_t codePage_;
};

struct Section {
  FMTID fmtid{};
  std::vector<uint8_t> bytes;
  uint32_t codePage = 1252;
  std::map<PROPID, size_t> offsets;
  std::map<std::u16string, PROPID> names;  // upper-cased
  std::map<PROPID, std::u16string> namesById;
};

bool ParseSection(Section& s) {
  Reader r{s.bytes.data(), s.bytes.size()};
  if (!r.Has(0, 8)) return false;
  uint32_t count = r.U32(4);
  if (count > (r.size - 8) / 8) return false;
  for (uint32_t i = 0; i < count; ++i) {
    PROPID id = r.U32(8 + 8 * i);
    uint32_t off = r.U32(12 + 8 * i);
    if (!r.Has(off, 4)) continue;
    s.offsets.emplace(id, off);
  }
  auto cp = s.offsets.find(PID_CODEPAGE);
  if (cp != s.offsets.end() && r.Has(cp->second, 6) && r.U16(cp->second) == VT_I2)
    s.codePage = r.U16(cp->second + 4);
  auto dict = s.offsets.find(PID_DICTIONARY);
  if (dict != s.offsets.end()) {
    size_t off = dict->second;
    uint32_t entries = r.U32(off);
    off += 4;
    for (uint32_t i = 0; i < entries && r.Has(off, 8); ++i) {
      PROPID id = r.U32(off);
      uint32_t len = r.U32(off + 4);
      off += 8;
      size_t bytes = s.codePage == kCodePageUnicode ? size_t(len) * 2 : len;
      if (len > r.size || !r.Has(off, bytes)) break;
      std::u16string name = UpToNul(Decode(r.p + off, bytes, s.codePage));
      off += s.codePage == kCodePageUnicode ? (bytes + 3) & ~size_t(3) : bytes;
      s.names.emplace(pel::com::internal::Upper(name), id);
      s.namesById.emplace(id, std::move(name));
    }
  }
  return true;
}

HRESULT ReadAll(IStream* stream, std::vector<uint8_t>* out) {
  STATSTG st;
  HRESULT hr = stream->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (st.cbSize.QuadPart > (1ull << 31)) return STG_E_INVALIDHEADER;
  try {
    out->resize(static_cast<size_t>(st.cbSize.QuadPart));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  size_t done = 0;
  while (done < out->size()) {
    ULONG got = 0;
    hr = stream->Read(out->data() + done, static_cast<ULONG>(std::min<size_t>(out->size() - done, 1u << 30)), &got);
    if (FAILED(hr)) return hr;
    if (!got) break;
    done += got;
  }
  out->resize(done);
  return S_OK;
}

// The sections of a property-set stream held in memory.
HRESULT SplitStream(const std::vector<uint8_t>& bytes, CLSID* clsid, std::vector<pel::com::PropertySetSection>* out) {
  Reader r{bytes.data(), bytes.size()};
  if (!r.Has(0, 28) || r.U16(0) != kByteOrder) return STG_E_INVALIDHEADER;
  if (clsid) memcpy(clsid, bytes.data() + 8, 16);
  uint32_t count = r.U32(24);
  if (count > (r.size - 28) / 20) return STG_E_INVALIDHEADER;
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = 28 + 20 * size_t(i);
    pel::com::PropertySetSection s;
    memcpy(&s.fmtid, bytes.data() + at, 16);
    uint32_t off = r.U32(at + 16);
    if (!r.Has(off, 4)) return STG_E_INVALIDHEADER;
    uint32_t size = r.U32(off);
    if (size < 8 || !r.Has(off, size)) return STG_E_INVALIDHEADER;
    s.bytes.assign(bytes.begin() + off, bytes.begin() + off + size);
    out->push_back(std::move(s));
  }
  return S_OK;
}

struct WellKnown {
  const FMTID* fmtid;
  const char16_t* name;
};
const WellKnown kWellKnown[] = {
    {&FMTID_SummaryInformation, u"\005SummaryInformation"},
    {&FMTID_DocSummaryInformation, u"\005DocumentSummaryInformation"},
    {&FMTID_UserDefinedProperties, u"\005DocumentSummaryInformation"},
};
constexpr char kBase32[] = "abcdefghijklmnopqrstuvwxyz012345";

class PropertyStorage final : public pel::com::RefCounted<PropertyStorage, IPropertyStorage, IID_IPropertyStorage> {
 public:
  PropertyStorage(Section section, CLSID clsid) : s_(std::move(section)), clsid_(clsid) {}
  HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG count, const PROPSPEC specs[], PROPVARIANT values[]) override {
    if (count && (!specs || !values)) return STG_E_INVALIDPOINTER;
    bool any = false;
    Decoder dec(Reader{s_.bytes.data(), s_.bytes.size()}, s_.codePage);
    for (ULONG i = 0; i < count; ++i) {
      PropVariantInit(&values[i]);
      PROPID id;
      if (specs[i].ulKind == PRSPEC_PROPID) {
        id = specs[i].propid;
      } else if (specs[i].ulKind == PRSPEC_LPWSTR && specs[i].lpwstr) {
        auto it = s_.names.find(pel::com::internal::Upper(specs[i].lpwstr));
        if (it == s_.names.end()) continue;
        id = it->second;
      } else {
        return STG_E_INVALIDPARAMETER;
      }
      auto at = s_.offsets.find(id);
      if (at == s_.offsets.end() || id == PID_DICTIONARY) continue;
      size_t end;
      // A value that does not decode reads as absent.
      if (dec.Value(at->second, &values[i], &end)) any = true;
    }
    return any ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG, const PROPSPEC[], const PROPVARIANT[], PROPID) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG, const PROPSPEC[]) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG count, const PROPID ids[], LPOLESTR names[]) override {
    if (count && (!ids || !names)) return STG_E_INVALIDPOINTER;
    bool any = false;
    for (ULONG i = 0; i < count; ++i) {
      names[i] = nullptr;
      auto it = s_.namesById.find(ids[i]);
      if (it == s_.namesById.end()) continue;
      names[i] = pel::com::CoTaskStrDup(it->second.data(), it->second.size());
      any = true;
    }
    return any ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG, const PROPID[]) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** out) override {
    if (out) *out = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* st) override {
    if (!st) return STG_E_INVALIDPOINTER;
    memset(st, 0, sizeof *st);
    st->fmtid = s_.fmtid;
    st->clsid = clsid_;
    st->grfFlags = s_.codePage == kCodePageUnicode ? PROPSETFLAG_DEFAULT : PROPSETFLAG_ANSI;
    return S_OK;
  }

 private:
  Section s_;
  CLSID clsid_;
};

}  // namespace

HRESULT FmtIdToPropStgName(const FMTID* fmtid, LPOLESTR name) {
  if (!fmtid || !name) return E_INVALIDARG;
  for (const WellKnown& w : kWellKnown)
    if (*w.fmtid == *fmtid) {
      size_t n = std::char_traits<char16_t>::length(w.name);
      memcpy(name, w.name, (n + 1) * sizeof(char16_t));
      return S_OK;
    }
  uint8_t b[16];
  memcpy(b, fmtid, 16);
  name[0] = 5;
  for (int i = 0; i < 26; ++i) {
    unsigned v = 0;
    for (int j = 0; j < 5; ++j) {
      int bit = i * 5 + j;
      if (bit < 128 && (b[bit / 8] >> (bit % 8)) & 1) v |= 1u << j;
    }
    name[1 + i] = static_cast<char16_t>(kBase32[v]);
  }
  name[27] = 0;
  return S_OK;
}

HRESULT PropStgNameToFmtId(const LPOLESTR name, FMTID* fmtid) {
  if (!name || !fmtid) return E_INVALIDARG;
  for (const WellKnown& w : kWellKnown)
    if (pel::com::internal::EqualNoCase(name, w.name)) {
      *fmtid = *w.fmtid;
      return S_OK;
    }
  std::u16string_view s(name);
  if (s.size() != 27 || s[0] != 5) return STG_E_INVALIDNAME;
  uint8_t b[16] = {};
  for (int i = 0; i < 26; ++i) {
    char16_t c = pel::com::internal::UpperUnit(s[1 + i]);
    unsigned v;
    if (c >= u'A' && c <= u'Z')
      v = c - u'A';
    else if (c >= u'0' && c <= u'5')
      v = 26 + (c - u'0');
    else
      return STG_E_INVALIDNAME;
    for (int j = 0; j < 5; ++j) {
      int bit = i * 5 + j;
      if (bit < 128 && (v >> j) & 1) b[bit / 8] = static_cast<uint8_t>(b[bit / 8] | (1u << (bit % 8)));
    }
  }
  memcpy(fmtid, b, 16);
  return S_OK;
}

HRESULT PropVariantClear(PROPVARIANT* v) {
  if (!v) return S_OK;
  VARTYPE vt = v->vt;
  if (vt & VT_VECTOR) {
    VARTYPE base = static_cast<VARTYPE>(vt & ~VT_VECTOR);
    for (ULONG i = 0; i < v->cal.cElems && v->cal.pElems; ++i) {
      if (base == VT_VARIANT) PropVariantClear(&v->capropvar.pElems[i]);
      if (base == VT_LPSTR) CoTaskMemFree(v->calpstr.pElems[i]);
      if (base == VT_LPWSTR) CoTaskMemFree(v->calpwstr.pElems[i]);
      if (base == VT_BSTR) SysFreeString(v->cabstr.pElems[i]);
      if (base == VT_CF && v->caclipdata.pElems) CoTaskMemFree(v->caclipdata.pElems[i].pClipData);
    }
    CoTaskMemFree(v->cal.pElems);
  } else {
    switch (vt) {
      case VT_BSTR: SysFreeString(v->bstrVal); break;
      case VT_LPSTR: CoTaskMemFree(v->pszVal); break;
      case VT_LPWSTR: CoTaskMemFree(v->pwszVal); break;
      case VT_CLSID: CoTaskMemFree(v->puuid); break;
      case VT_BLOB: case VT_BLOB_OBJECT: CoTaskMemFree(v->blob.pBlobData); break;
      case VT_CF:
        if (v->pclipdata) CoTaskMemFree(v->pclipdata->pClipData);
        CoTaskMemFree(v->pclipdata);
        break;
      case VT_DISPATCH: case VT_UNKNOWN: case VT_STREAM: case VT_STORAGE: case VT_STREAMED_OBJECT:
      case VT_STORED_OBJECT:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        if (vt & VT_ARRAY) SafeArrayDestroy(v->parray);
        break;
    }
  }
  PropVariantInit(v);
  return S_OK;
}

HRESULT FreePropVariantArray(ULONG count, PROPVARIANT* values) {
  if (!values) return E_INVALIDARG;
  for (ULONG i = 0; i < count; ++i) PropVariantClear(&values[i]);
  return S_OK;
}

HRESULT PropVariantCopy(PROPVARIANT* dest, const PROPVARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  PROPVARIANT out;
  memcpy(&out, src, sizeof out);
  VARTYPE vt = src->vt;
  auto dupWide = [](const char16_t* s) {
    return s ? pel::com::CoTaskStrDup(s, std::char_traits<char16_t>::length(s)) : nullptr;
  };
  if (vt & VT_VECTOR) {
    VARTYPE base = static_cast<VARTYPE>(vt & ~VT_VECTOR);
    size_t elem = base == VT_VARIANT ? sizeof(PROPVARIANT)
                  : (base == VT_LPSTR || base == VT_LPWSTR || base == VT_BSTR) ? sizeof(void*)
                                                                                 : FixedSize(base);
    if (!elem) return DISP_E_BADVARTYPE;
    ULONG n = src->cal.cElems;
    void* items = CoTaskMemAlloc(n ? n * elem : 1);
    if (!items) return E_OUTOFMEMORY;
    memset(items, 0, n ? n * elem : 1);
    out.cal.pElems = static_cast<LONG*>(items);
    for (ULONG i = 0; i < n; ++i) {
      if (base == VT_VARIANT) {
        PropVariantCopy(&out.capropvar.pElems[i], &src->capropvar.pElems[i]);
      } else if (base == VT_LPSTR) {
        out.calpstr.pElems[i] = src->calpstr.pElems[i] ? TaskNarrow(src->calpstr.pElems[i]) : nullptr;
      } else if (base == VT_LPWSTR) {
        out.calpwstr.pElems[i] = dupWide(src->calpwstr.pElems[i]);
      } else if (base == VT_BSTR) {
        BSTR b = src->cabstr.pElems[i];
        out.cabstr.pElems[i] = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
      } else {
        memcpy(static_cast<uint8_t*>(items) + i * elem, reinterpret_cast<const uint8_t*>(src->cal.pElems) + i * elem,
               elem);
      }
    }
  } else {
    switch (vt) {
      case VT_BSTR: out.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr; break;
      case VT_LPSTR: out.pszVal = src->pszVal ? TaskNarrow(src->pszVal) : nullptr; break;
      case VT_LPWSTR: out.pwszVal = dupWide(src->pwszVal); break;
      case VT_CLSID:
        if (src->puuid) {
          out.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
          if (!out.puuid) return E_OUTOFMEMORY;
          *out.puuid = *src->puuid;
        }
        break;
      case VT_BLOB: case VT_BLOB_OBJECT:
        if (src->blob.pBlobData) {
          out.blob.pBlobData = static_cast<BYTE*>(CoTaskMemAlloc(src->blob.cbSize ? src->blob.cbSize : 1));
          if (!out.blob.pBlobData) return E_OUTOFMEMORY;
          memcpy(out.blob.pBlobData, src->blob.pBlobData, src->blob.cbSize);
        }
        break;
      case VT_CF:
        if (src->pclipdata) {
          out.pclipdata = static_cast<CLIPDATA*>(CoTaskMemAlloc(sizeof(CLIPDATA)));
          if (!out.pclipdata) return E_OUTOFMEMORY;
          *out.pclipdata = *src->pclipdata;
          ULONG n = src->pclipdata->cbSize >= 4 ? src->pclipdata->cbSize - 4 : 0;
          out.pclipdata->pClipData = static_cast<BYTE*>(CoTaskMemAlloc(n ? n : 1));
          if (!out.pclipdata->pClipData) {
            CoTaskMemFree(out.pclipdata);
            return E_OUTOFMEMORY;
          }
          memcpy(out.pclipdata->pClipData, src->pclipdata->pClipData, n);
        }
        break;
      case VT_DISPATCH: case VT_UNKNOWN: case VT_STREAM: case VT_STORAGE:
        if (src->punkVal) src->punkVal->AddRef();
        break;
      default:
        if (vt & VT_ARRAY) {
          HRESULT hr = SafeArrayCopy(src->parray, &out.parray);
          if (FAILED(hr)) return hr;
        }
        break;
    }
  }
  memcpy(dest, &out, sizeof out);
  return S_OK;
}

// ---- IPropertySetStorage of our storages ----

namespace pel::com::internal {

HRESULT StorageObject::Create(REFFMTID, const CLSID*, DWORD, DWORD, IPropertyStorage** out) {
  if (out) *out = nullptr;
  return STG_E_UNIMPLEMENTEDFUNCTION;  // property sets are read here and copied raw
}

HRESULT StorageObject::Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if ((mode & 3) != STGM_READ) return STG_E_UNIMPLEMENTEDFUNCTION;
  OLECHAR name[32];
  FmtIdToPropStgName(&fmtid, name);
  pel::com::ComPtr<IStream> stream;
  HRESULT hr = OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out());
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  hr = ReadAll(stream.Get(), &bytes);
  if (FAILED(hr)) return hr;
  CLSID clsid;
  std::vector<pel::com::PropertySetSection> sections;
  hr = SplitStream(bytes, &clsid, &sections);
  if (FAILED(hr)) return hr;
  for (auto& s : sections) {
    if (s.fmtid != fmtid) continue;
    Section parsed;
    parsed.fmtid = s.fmtid;
    parsed.bytes = std::move(s.bytes);
    if (!ParseSection(parsed)) return STG_E_INVALIDHEADER;
    *out = new (std::nothrow) PropertyStorage(std::move(parsed), clsid);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  return STG_E_FILENOTFOUND;
}

HRESULT StorageObject::Delete(REFFMTID fmtid) {
  OLECHAR name[32];
  FmtIdToPropStgName(&fmtid, name);
  return DestroyElement(name);
}

HRESULT StorageObject::Enum(IEnumSTATPROPSETSTG** out) {
  if (out) *out = nullptr;
  return STG_E_UNIMPLEMENTEDFUNCTION;
}

}  // namespace pel::com::internal

// ---- raw sections ----

namespace pel::com {

HRESULT ReadPropertySetSection(IStream* stream, REFFMTID fmtid, std::vector<uint8_t>* section) {
  if (!stream || !section) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  HRESULT hr = ReadAll(stream, &bytes);
  if (FAILED(hr)) return hr;
  std::vector<PropertySetSection> sections;
  hr = SplitStream(bytes, nullptr, &sections);
  if (FAILED(hr)) return hr;
  for (auto& s : sections)
    if (s.fmtid == fmtid) {
      *section = std::move(s.bytes);
      return S_OK;
    }
  return STG_E_FILENOTFOUND;
}

HRESULT WritePropertySetStream(IStream* stream, REFCLSID clsid, const std::vector<PropertySetSection>& sections) {
  if (!stream) return E_INVALIDARG;
  std::vector<uint8_t> out(28 + 20 * sections.size(), 0);
  uint16_t order = kByteOrder;
  memcpy(&out[0], &order, 2);
  uint32_t system = 0x00020005;  // the operating-system field of writers on the 32-bit platform
  memcpy(&out[4], &system, 4);
  memcpy(&out[8], &clsid, 16);
  uint32_t count = static_cast<uint32_t>(sections.size());
  memcpy(&out[24], &count, 4);
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].bytes.size() < 8 || out.size() > UINT32_MAX) return E_INVALIDARG;
    memcpy(&out[28 + 20 * i], &sections[i].fmtid, 16);
    uint32_t off = static_cast<uint32_t>(out.size());
    memcpy(&out[28 + 20 * i + 16], &off, 4);
    out.insert(out.end(), sections[i].bytes.begin(), sections[i].bytes.end());
    while (out.size() % 4) out.push_back(0);
  }
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = stream->Write(out.data(), static_cast<ULONG>(out.size()), nullptr);
  ULARGE_INTEGER size;
  size.QuadPart = out.size();
  if (SUCCEEDED(hr)) hr = stream->SetSize(size);
  return hr;
}

HRESULT CopyPropertySet(IStorage* from, IStorage* to, REFFMTID fmtid) {
  if (!from || !to) return E_INVALIDARG;
  OLECHAR name[32];
  FmtIdToPropStgName(&fmtid, name);
  ComPtr<IStream> in, out;
  HRESULT hr = from->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, in.Out());
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes;
  hr = ReadAll(in.Get(), &bytes);
  if (FAILED(hr)) return hr;
  CLSID clsid;
  std::vector<PropertySetSection> sections;
  hr = SplitStream(bytes, &clsid, &sections);
  if (FAILED(hr)) return hr;
  hr = to->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, out.Out());
  if (FAILED(hr)) return hr;
  return WritePropertySetStream(out.Get(), clsid, sections);
}

}  // namespace pel::com
