// CIFEmulator: IPersistFile and IFilter over a document's sub-engine and vessel's own reader.
#include <cstring>
#include <new>

#include "com/multi.h"
#include "filterdesk/chunks.h"
#include "filterdesk/filterdesk.h"
#include "module.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace filterdesk {
namespace {

bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  return std::u16string_view(k.name, std::char_traits<char16_t>::length(k.name)) == name;
}

class CIFEmulator final
    : public pel::com::MultiInterface<CIFEmulator, pel::com::Serves<IFilter, IID_IFilter>,
                                      pel::com::Serves<IPersistFile, IID_IPersistFile>> {
 public:
  CIFEmulator() : MultiInterface(Module()) { VesselSessionBegin(&session_); }
  ~CIFEmulator() {
    CloseSources();
    UnloadEngine();
    if (stream_ != VESSEL_NONE) VesselCloseStream(stream_);
    VesselFreeValue(chosen_);
    VesselSessionEnd(&session_);
  }

  // IPersistFile.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_IFEmulator;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR path, DWORD) override;
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* path) override {
    if (!path) return E_POINTER;
    *path = nullptr;
    if (path_.empty()) return E_FAIL;
    std::optional<std::u16string> wide = pel::cp932::ToUtf16(path_);
    if (!wide) return E_FAIL;
    *path = pel::com::CoTaskStrDup(wide->c_str(), wide->size());
    return *path ? S_OK : E_OUTOFMEMORY;
  }

  // IFilter.
  SCODE STDMETHODCALLTYPE Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes, ULONG* outFlags) override;
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* chunk) override {
    if (stream_ == VESSEL_NONE) return E_FAIL;
    return walker_.GetChunk(chunk);
  }
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override { return walker_.GetText(count, buffer); }
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** value) override { return walker_.GetValue(value); }
  SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void** ppunk) override {
    if (ppunk) *ppunk = nullptr;
    return E_NOTIMPL;
  }

 private:
  void CloseSources() {
    if (module_ != VESSEL_NONE && engineOpen_) entry_(VARE_CLOSE, &engineRecord_, &status_);
    engineOpen_ = false;
    if (vesselOpen_) VesselTextSource(VARE_CLOSE, &vesselRecord_, &status_);
    vesselOpen_ = false;
    walker_.Clear();
  }
  void UnloadEngine() {
    if (module_ != VESSEL_NONE) VesselUnloadEngine(module_);
    module_ = VESSEL_NONE;
    entry_ = nullptr;
  }
  void PrepareOpen(VareParams& record) {
    record = VareParams{};
    record.open.mode = VARE_MODE_BODY | VARE_MODE_TAGS | VARE_MODE_HOST;
    record.open.streamCount = 1;
    record.open.stream = &stream_;
    record.open.format = chosen_;
    record.open.context = nullptr;
    VesselSeek(stream_, VESSEL_SEEK_SET, 0, nullptr);
  }
  // Step 6 of Load: the engine, its formats and the document stream.
  HRESULT OpenEngine(VesselHandle file, ConvFileKind* format);

  int32_t session_ = 0;
  std::string path_;
  VesselHandle stream_ = VESSEL_NONE;
  VesselHandle module_ = VESSEL_NONE;
  VareFunction entry_ = nullptr;
  ConvFileKind* chosen_ = nullptr;
  bool engineOpen_ = false;
  bool vesselOpen_ = false;
  VareParams engineRecord_{};
  VareParams vesselRecord_{};
  VareStatus status_{};
  ChunkWalker walker_;
};

HRESULT CIFEmulator::Load(LPCOLESTR path, DWORD) {
  // What an earlier Load left: its sources, its engine (also when never opened) and stream.
  CloseSources();
  UnloadEngine();
  VesselFreeValue(chosen_);
  chosen_ = nullptr;
  walker_.SetSpreadsheet(false);
  if (stream_ != VESSEL_NONE) VesselCloseStream(stream_);
  stream_ = VESSEL_NONE;
  path_.clear();

  if (!path) return E_FAIL;
  std::optional<std::string> ansi = pel::cp932::FromUtf16(path);
  if (!ansi || ansi->size() + 1 >= MAX_PATH) return E_FAIL;
  path_ = *ansi;

  VesselHandle file = VESSEL_NONE;
  int32_t r = VesselOpenFile(VESSEL_NONE, 4, path, &file);
  if (r < 0) return r == VESSEL_E_UNREADABLE ? FILTERDESK_E_CANNOT_LOAD : E_FAIL;
  void* request = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &request) < 0) {
    VesselCloseFile(file);
    return E_OUTOFMEMORY;
  }
  *static_cast<uint32_t*>(request) = VESSEL_KEY_FORMAT;
  ConvFileKind* format = nullptr;
  HRESULT hr = VesselDetectFormat(file, 0, request, &format, 0) < 0 ? E_FAIL : S_OK;
  if (hr == S_OK) {
    if (format->kind & CONV_KIND_TEXT_BIT) {
      if (!NameIs(*format, u"HTML") && !NameIs(*format, u"CSV") && !PassesAsText(ModuleOptions().asText, path_))
        hr = E_FAIL;
    } else {
      void* engine = nullptr;
      if (VesselFormatString(format, "RetrieveSubEngine", &engine) == 0)
        walker_.SetSpreadsheet(std::u16string_view(static_cast<char16_t*>(engine)) == u"sheetseek.dll");
      VesselFreeValue(engine);
    }
  }
  if (hr == S_OK) hr = OpenEngine(file, format);
  VesselFreeValue(format);
  VesselFreeValue(request);
  VesselCloseFile(file);
  return hr;
}

HRESULT CIFEmulator::OpenEngine(VesselHandle file, ConvFileKind* format) {
  if (VesselLoadEngine(format, "RetrieveSubEngine", &module_) < 0) {
    module_ = VESSEL_NONE;
    return E_FAIL;
  }
  VesselList* list = nullptr;
  VareParams p{};
  p.list.fileFormat = format;
  p.list.formatList = &list;
  int32_t opened = -1;
  bool ok = VesselResolveEntry(module_, "VARE_Function", &entry_) == 0 && entry_(VARE_LIST_FORMATS, &p, &status_) >= 0 &&
            (opened = VesselOpenEngineStream(0x130001, file, list, format, &stream_, &chosen_)) == 0;
  VesselFreeValue(list);
  if (!ok) {
    stream_ = VESSEL_NONE;
    UnloadEngine();
    // The one refusal the user can act on is said as itself.
    return opened == FILTERDESK_E_ENCRYPTED ? FILTERDESK_E_ENCRYPTED : E_FAIL;
  }
  return S_OK;
}

SCODE CIFEmulator::Init(ULONG flags, ULONG count, const FULLPROPSPEC* attributes, ULONG* outFlags) {
  CloseSources();
  if (stream_ == VESSEL_NONE) return E_FAIL;
  if (outFlags) *outFlags = 0;
  if (module_ != VESSEL_NONE) {
    PrepareOpen(engineRecord_);
    engineOpen_ = entry_(VARE_OPEN, &engineRecord_, &status_) >= 0;
    if (!engineOpen_) UnloadEngine();
  }
  PrepareOpen(vesselRecord_);
  vesselOpen_ = VesselTextSource(VARE_OPEN, &vesselRecord_, &status_) >= 0;
  if (!vesselOpen_ && module_ == VESSEL_NONE) return E_FAIL;

  NextBlock engine, vessel;
  if (module_ != VESSEL_NONE) {
    engine = [this](TextBlock* const** buffers, size_t* n) {
      int32_t r = entry_(VARE_NEXT_BLOCK, &engineRecord_, &status_);
      *buffers = engineRecord_.next.buffers;
      *n = engineRecord_.next.bufferCount;
      return r;
    };
  }
  if (vesselOpen_) {
    vessel = [this](TextBlock* const** buffers, size_t* n) {
      int32_t r = VesselTextSource(VARE_NEXT_BLOCK, &vesselRecord_, &status_);
      *buffers = vesselRecord_.next.buffers;
      *n = vesselRecord_.next.bufferCount;
      return r;
    };
  }
  walker_.SetSources(std::move(engine), std::move(vessel));
  walker_.Init(flags, count, attributes);
  return S_OK;
}

}  // namespace

IUnknown* NewEmulator() { return static_cast<IFilter*>(new (std::nothrow) CIFEmulator); }

}  // namespace filterdesk
