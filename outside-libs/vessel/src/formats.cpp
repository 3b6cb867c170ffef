// Format detection, format properties, sub-engine libraries and engine streams.
#include <cstring>
#include <map>
#include <mutex>

#include "internal.h"
#include "pdfroute.h"
#include "wordroute.h"
#include "win32/codepage.h"

using namespace vessel;

namespace {

bool SameName(const ConvFileKind& a, const ConvFileKind& b) {
  for (size_t i = 0; i < std::size(a.name); ++i) {
    if (a.name[i] != b.name[i]) return false;
    if (!a.name[i]) return true;
  }
  return true;
}

bool SameFormat(const ConvFileKind& a, const ConvFileKind& b) {
  return a.kind == b.kind && a.cls == b.cls && a.major == b.major && a.minor == b.minor && SameName(a, b);
}

// The base name of a library, upper-cased: the prefix of its entries.
std::string EntryPrefix(const std::string& library) {
  std::string base = library.substr(library.find_last_of("\\/") + 1);
  base = base.substr(0, base.find('.'));
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return base;
}

// Sub-engines stay loaded once loaded: a build hands each document to one, and mapping and
// relocating the library again for every document cost more than reading a small one. The
// keeper is made after the first load, so the loader's own tables outlive it.
class EngineKeeper {
 public:
  HMODULE Find(const std::string& name) {
    auto it = modules_.find(name);
    return it == modules_.end() ? nullptr : it->second.get();
  }
  void Keep(const std::string& name, HMODULE module) { modules_.emplace(name, pel::win32::UniqueLibrary(module)); }

 private:
  std::map<std::string, pel::win32::UniqueLibrary> modules_;
};

std::mutex g_engineLock;
EngineKeeper* g_keeper = nullptr;

HMODULE KeptEngine(const char* engine) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  if (g_keeper)
    if (HMODULE kept = g_keeper->Find(engine)) return kept;
  HMODULE module = LoadLibraryA(engine);
  if (!module) return nullptr;
  static EngineKeeper keeper;
  g_keeper = &keeper;
  keeper.Keep(engine, module);
  return module;
}

}  // namespace

int32_t VesselDetectFormat(VesselHandle handle, uint32_t, void* request, ConvFileKind** out, int32_t) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  if (request && !IsValue(request, VESSEL_VII)) return VESSEL_E_VALUE;
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return VESSEL_E_HANDLE;
  ConvFileKind record = PdfRecord(*file).value_or(WordRecord(*file).value_or(FormatRecord(file->Detect())));
  void* value = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VFK, 0, &value); r < 0) return r;
  std::memcpy(value, &record, sizeof record);
  *out = static_cast<ConvFileKind*>(value);
  return 0;
}

int32_t VesselFormatString(const ConvFileKind* format, const char* property, void** out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  if (!format || !property) return VESSEL_E_ARGUMENT;
  std::u16string wide;
  if (std::strcmp(property, "FileViewer") == 0) {
    // The plain-text family is shown by the project's text viewer, and so are the word
    // processor's version-3 documents, whose text its view library (wpviewkit) hands the viewer;
    // other formats name none.
    const bool text = (format->kind & 0xF0) == CONV_KIND_TEXT && std::u16string_view(format->name) == u"Text";
    const bool scrivlet3 = std::u16string_view(format->name) == u"PL Scrivlet" && format->major == 3;
    if (!text && !scrivlet3) return VESSEL_E_NOENGINE;
    wide = VESSEL_TEXT_VIEWER_CLSID;
  } else {
    if (std::strcmp(property, "RetrieveSubEngine") != 0) return VESSEL_E_ARGUMENT;
    const char* engine = RouteEngineOf(*format);
    if (!engine) return VESSEL_E_NOENGINE;
    wide.assign(engine, engine + std::strlen(engine));
  }
  void* value = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_STR, uint32_t(wide.size()), &value); r < 0) return r;
  std::memcpy(value, wide.data(), wide.size() * sizeof(char16_t));
  *out = value;
  return 0;
}

int32_t VesselLoadEngine(const ConvFileKind* format, const char* property, VesselHandle* out) {
  if (!out) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  if (!format || !property || std::strcmp(property, "RetrieveSubEngine") != 0) return VESSEL_E_ARGUMENT;
  const char* engine = RouteEngineOf(*format);
  if (!engine) return VESSEL_E_NOENGINE;
  HMODULE module = KeptEngine(engine);
  if (!module) return VESSEL_E_NOENGINE;
  auto object = std::make_shared<ModuleObject>();
  object->module = module;
  object->name = engine;
  *out = Handles::Get().Add(std::move(object));
  return 0;
}

int32_t VesselUnloadEngine(VesselHandle module) {
  return Handles::Get().Remove<ModuleObject>(module) ? 0 : VESSEL_E_HANDLE;
}

int32_t VesselResolveEntry(VesselHandle module, const char* suffix, VareFunction* out) {
  if (!out || !suffix) return VESSEL_E_ARGUMENT;
  *out = nullptr;
  std::shared_ptr<ModuleObject> m = Handles::Get().Find<ModuleObject>(module);
  if (!m) return VESSEL_E_HANDLE;
  std::string name = EntryPrefix(m->name) + "_" + suffix;
  FARPROC proc = GetProcAddress(m->module, name.c_str());
  if (!proc) return VESSEL_E_NOENGINE;
  *out = reinterpret_cast<VareFunction>(proc);
  return 0;
}

int32_t VesselOpenEngineStream(uint32_t, VesselHandle handle, const VesselList* formats,
                               const ConvFileKind* fileFormat, VesselHandle* out, ConvFileKind** chosen) {
  if (!out || !chosen) return VESSEL_E_ARGUMENT;
  *out = VESSEL_NONE;
  *chosen = nullptr;
  if (!fileFormat || !IsValue(fileFormat, VESSEL_VFK)) return VESSEL_E_VALUE;
  std::shared_ptr<FileObject> file = Handles::Get().Find<FileObject>(handle);
  if (!file) return VESSEL_E_HANDLE;
  // A PDF read by an engine that does not take PDF itself is read as its converted text.
  // So is a Word document read by an engine that does not take Word itself: as its converted
  // word-processor document.
  const bool word = IsWord(*fileFormat);
  const ConvFileKind textForm = word ? WordTargetForm() : PdfTextForm();
  bool convert = formats && (IsPdf(*fileFormat) || word);
  ConvFileKind* pick = nullptr;
  if (!formats) {
    pick = const_cast<ConvFileKind*>(fileFormat);
  } else {
    if (!IsValue(formats, VESSEL_LST)) return VESSEL_E_VALUE;
    size_t slots = (ValueBytes(formats) - sizeof(VesselList)) / sizeof(void*);
    size_t n = std::min<size_t>(formats->count, slots);
    for (size_t i = 0; i < n && convert; ++i)
      if (auto* k = static_cast<ConvFileKind*>(VesselListItems(formats)[i]);
          IsValue(k, VESSEL_VFK) && (word ? IsWord(*k) : IsPdf(*k)))
        convert = false;
    for (int pass = 0; pass < 2 && !pick; ++pass) {
      for (size_t i = 0; i < n && !pick; ++i) {
        auto* k = static_cast<ConvFileKind*>(VesselListItems(formats)[i]);
        if (!IsValue(k, VESSEL_VFK)) continue;
        const ConvFileKind& wanted = convert ? textForm : *fileFormat;
        if (pass == 0 ? SameFormat(*k, wanted) : SameName(*k, wanted)) pick = k;
      }
    }
  }
  if (!pick) return VESSEL_E_NOFORMAT;
  auto stream = std::make_shared<StreamObject>();
  stream->file = file;
  const Detection& d = file->Detect();
  stream->encoding = d.encoding;
  stream->isText = d.kind == FormatKind::kText || d.kind == FormatKind::kCsv;
  if (convert)
    if (int32_t r = word ? ConvertWord(file, *stream) : ConvertPdf(file, *stream); r < 0) return r;
  VesselAddRef(pick);
  *chosen = pick;
  *out = Handles::Get().Add(std::move(stream));
  return 0;
}

int32_t VesselMatchFormats(void*, int32_t, const VesselList*, const ConvFileKind*, VesselList** out) {
  if (out) *out = nullptr;
  return 0;
}
