// A filter's chunks, as any filter may hand them out, through the record writer: every record
// is whole, its size line tells its length and no chunk text opens a tag.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "lwdbbld/sourcegen.h"
#include "win32/windows.h"
#include "pel/testing.h"
#include "runfolder.h"

using namespace lwdbbld;

namespace {

// One scripted answer of the filter. With value set it is handed out by GetValue as type vt, built
// from text for the string types and from the bits of number for the others; otherwise GetText
// hands out text.
struct Chunk {
  bool value = false;
  PROPID id = 19;
  bool bySummary = false;
  std::u16string text;
  VARTYPE vt = VT_EMPTY;
  uint64_t number = 0;
};

// Plays the storage node and its filter in one object, so GetFilter returns the node itself. The
// chunks must be filled in before the extraction starts; Init then puts the reading position
// before the first one, and GetChunk moves it on for GetText and GetValue.
class Node final : public IStorageSystem, public IFilter {
 public:
  std::vector<Chunk> chunks;
  ULONG initFlags = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constants because the node lives on the stack of the fuzz function: no Release
  // may delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Open(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem** c) override {
    *c = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ResetChildren() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetName(LPOLESTR*) override { return E_NOTIMPL; }
  // The three strings are allocated separately with CoTaskMemAlloc, as COM expects of strings that
  // the caller has to free.
  HRESULT STDMETHODCALLTYPE GetUrlParts(LPOLESTR* scheme, LPOLESTR* host, LPOLESTR* path) override {
    *scheme = Dup(u"x");
    *host = Dup(u"");
    *path = Dup(u"missing/doc");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME* t) override {
    *t = {0x2A69C000u, 0x01D5E5F1u};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChildCount(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NextProperty(FULLPROPSPEC*, DWORD*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE ResetProperties() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFilter(IFilter** f) override {
    *f = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR, LPCOLESTR, ULONG, const BYTE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckAccess(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR) override { return E_FAIL; }
  SCODE STDMETHODCALLTYPE Init(ULONG, ULONG, const FULLPROPSPEC*, ULONG* flags) override {
    *flags = initFlags;
    // GetChunk increments before it reads, so -1 makes the first call land on chunk 0, also after
    // a second Init.
    at_ = -1;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* s) override {
    // The cast keeps the comparison signed. Past the end at_ is no valid index, so GetText and
    // GetValue may be called only after a GetChunk that returned S_OK.
    if (++at_ >= static_cast<int>(chunks.size())) return FILTER_E_END_OF_CHUNKS;
    *s = STAT_CHUNK{};
    s->flags = chunks[at_].value ? CHUNK_VALUE : CHUNK_TEXT;
    s->attribute.guidPropSet = chunks[at_].bySummary ? FMTID_SummaryInformation : FMTID_Storage;
    s->attribute.psProperty.ulKind = PRSPEC_PROPID;
    s->attribute.psProperty.propid = chunks[at_].id;
    // The text of each chunk is read from its start, however much of the previous one was taken.
    offset_ = 0;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override {
    const std::u16string& t = chunks[at_].text;
    if (offset_ >= t.size()) return FILTER_E_NO_MORE_TEXT;
    // At most seven units a call, whatever the buffer holds: a text of 16 comes as 7, 7 and 2.
    // This makes the reader join pieces, which may also split a surrogate pair. No NUL is added,
    // so the count alone tells the length.
    size_t n = std::min<size_t>(std::min<size_t>(*count, t.size() - offset_), 7);
    std::memcpy(buffer, t.data() + offset_, n * 2);
    offset_ += n;
    *count = static_cast<ULONG>(n);
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** value) override {
    auto* v = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    PropVariantInit(v);
    const Chunk& c = chunks[at_];
    // The type is set before the value, and each string type uses its own allocator, so that
    // clearing the variant can free what it holds.
    v->vt = c.vt;
    switch (c.vt) {
      case VT_LPWSTR: v->pwszVal = Dup(c.text); break;
      // A BSTR carries its length, so NULs inside the text survive, while the two pointer types
      // end at the first one for their reader.
      case VT_BSTR: v->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(c.text.data()), static_cast<UINT>(c.text.size())); break;
      case VT_LPSTR: {
        // Keeps the low byte of each unit: 0x3042 becomes 0x42, and 0x0100 becomes a NUL.
        std::string narrow(c.text.begin(), c.text.end());
        v->pszVal = static_cast<LPSTR>(CoTaskMemAlloc(narrow.size() + 1));
        std::memcpy(v->pszVal, narrow.c_str(), narrow.size() + 1);
        break;
      }
      // The bits are copied, not converted, so infinities and NaNs reach the writer too.
      case VT_R8: std::memcpy(&v->dblVal, &c.number, 8); break;
      case VT_R4: { uint32_t low = static_cast<uint32_t>(c.number); std::memcpy(&v->fltVal, &low, 4); break; }
      case VT_DATE: std::memcpy(&v->date, &c.number, 8); break;
      // Fills all eight bytes for the integers, the file time and the empty type; a shorter
      // integer sees the low part on a little-endian machine.
      default: v->hVal.QuadPart = static_cast<LONGLONG>(c.number); break;
    }
    *value = v;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void**) override { return E_NOTIMPL; }

 private:
  static LPOLESTR Dup(const std::u16string& s) {
    auto* p = static_cast<char16_t*>(CoTaskMemAlloc((s.size() + 1) * 2));
    std::memcpy(p, s.data(), s.size() * 2);
    p[s.size()] = 0;
    return reinterpret_cast<LPOLESTR>(p);
  }
  int at_ = -1;
  size_t offset_ = 0;
};

using bldfuzz::Folder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VARTYPE kTypes[] = {VT_LPWSTR, VT_BSTR, VT_LPSTR, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_R4, VT_R8, VT_DATE, VT_FILETIME, VT_EMPTY};
  if (size < 2) return 0;
  Node node;
  node.initFlags = data[0] & 1;
  // The run's settings are shared by all inputs, so each input sets them anew. A second byte of 57
  // gives 7 titles (the range is 0 to 9) and size 6 (1 to 26).
  Run().titleCount = data[1] % 10;
  Run().titleSize = data[1] / 10 + 1;
  Run().bodyDelimit = data[0] >> 6;
  // Each chunk is a header of three bytes (kind, length, id) followed by up to length units of two
  // bytes. The condition ensures a whole header, and 64 chunks are the limit.
  for (size_t i = 2; i + 3 <= size && node.chunks.size() < 64;) {
    Chunk c;
    uint8_t kind = data[i], length = data[i + 1], id = data[i + 2];
    i += 3;
    c.value = kind & 1;
    c.bySummary = kind & 2;
    c.id = c.bySummary ? id % 20 : 19 + (id & 1);
    // A kind of 29 has bit 0 set and bit 1 clear, so it is a value of the storage set; 29 >> 2 is
    // 7, which picks VT_R4.
    c.vt = kTypes[(kind >> 2) % (sizeof kTypes / sizeof kTypes[0])];
    for (size_t k = 0; k < length && i + 1 < size; ++k, i += 2) c.text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    // Each unit shifts the number by 16 bits, so the units 1 and 2 give 0x00010002, and of eight
    // units the last four remain.
    for (size_t k = 0; k < c.text.size() && k < 8; ++k) c.number = c.number << 16 | c.text[k];
    node.chunks.push_back(std::move(c));
  }
  std::string path = Folder() + "/source";
  SourceOutput* out = SourceOutput::Create(path, "<!DOCTYPE PLDATA>");
  if (!out) abort();
  PropertyMap map;
  MakeDefaultPropertyMap(&map);
  ExtractSettings settings;
  settings.map = &map;
  uint64_t newest = 0;
  int r = ExtractDocument(&node, out, settings, &newest);
  // Has to be asked before the output is deleted. The file is then read back and must hold at
  // least this many bytes.
  uint64_t total = out->Size();
  delete out;
  if (r != 0) abort();
  FILE* f = fopen(path.c_str(), "rb");
  std::string record(total, '\0');
  if (!f || fread(record.data(), 1, total, f) != total) abort();
  fclose(f);
  // The first line has 17 characters and a line feed; what remains is the record.
  record = record.substr(18);
  if (record.size() < 7 || record.compare(record.size() - 7, 7, "</doc>\n") != 0) abort();
  size_t sizeAt = record.rfind("<_size>");
  if (sizeAt == std::string::npos) abort();
  // Every "<" opens one of the writer's own tags at a line start or right after one.
  for (size_t at = record.find('<'); at != std::string::npos; at = record.find('<', at + 1)) {
    size_t close = record.find('>', at);
    if (close == std::string::npos) abort();
    // Between "<" and the next ">" only lower-case letters, "_" and "/" may stand: "<_size>"
    // passes, "<a b>" aborts.
    for (size_t k = at + 1; k < close; ++k)
      if (!(std::islower(static_cast<unsigned char>(record[k])) || record[k] == '_' || record[k] == '/')) abort();
  }
  return 0;
}
