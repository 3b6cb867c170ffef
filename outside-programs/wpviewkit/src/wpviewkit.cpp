// wpviewkit: the word processor's view library for its version-3 documents, which the viewer
// control loads by name ("wpviewkit.DLL") and calls through ShowScrivletV3 with the own viewer
// it chose, the document's open storage-library file and the password. The document's text comes
// through the file-filter manager's filter for the file (filterdesk's LoadIFilter, the sub-engine
// of the format), becomes a document of the document model and is handed to the viewer.
// Answers: 1 shown, -2 the password is missing or wrong, -1 anything else.
#include <string>

#include "com/com.h"
#include "com/errors.h"
#include "com/filter.h"
#include "com/runtime.h"
#include "docmodel/docmodel.h"
#include "docpeek/viewerifaces.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "win32/library.h"
#include "win32/owned.h"

namespace {

constexpr size_t kMaxText = 16u << 20;  // UTF-16 units taken from one document

typedef HRESULT (*LoadIFilterProc)(LPCOLESTR, IUnknown*, IFilter**);

// The text chunks of the file's filter, joined; false when there is no filter or it fails.
bool FilterText(const std::u16string& path, std::u16string* text) {
  pel::win32::UniqueLibrary library(LoadLibraryA("filterdesk.DLL"));  // goes after the filter
  HMODULE filterdesk = library.get();
  auto load = filterdesk ? reinterpret_cast<LoadIFilterProc>(GetProcAddress(filterdesk, "LoadIFilter")) : nullptr;
  IFilter* filter = nullptr;
  bool ok = load && SUCCEEDED(load(reinterpret_cast<LPCOLESTR>(path.c_str()), nullptr, &filter)) && filter;
  ULONG flags = 0;
  ok = ok && SUCCEEDED(filter->Init(IFILTER_INIT_CANON_PARAGRAPHS | IFILTER_INIT_APPLY_INDEX_ATTRIBUTES, 0, nullptr, &flags));
  while (ok) {
    STAT_CHUNK chunk{};
    const SCODE next = filter->GetChunk(&chunk);
    if (next == FILTER_E_END_OF_CHUNKS) break;
    if (FAILED(next)) {
      ok = false;
      break;
    }
    if (!(chunk.flags & CHUNK_TEXT)) continue;
    if (!text->empty() && chunk.breakType != CHUNK_NO_BREAK) text->append(u"\r\n");
    for (;;) {
      WCHAR buffer[1024];
      ULONG n = ULONG(std::size(buffer));
      const SCODE got = filter->GetText(&n, buffer);
      if (got == FILTER_E_NO_MORE_TEXT) break;
      if (FAILED(got)) {
        ok = false;
        break;
      }
      text->append(reinterpret_cast<const char16_t*>(buffer), std::min<size_t>(n, std::size(buffer)));
      if (text->size() > kMaxText) {
        text->resize(kMaxText);
        break;
      }
      if (got == FILTER_S_LAST_TEXT) break;
    }
  }
  if (filter) filter->Release();
  return ok;
}

}  // namespace

extern "C" PEL_EXPORT int32_t ShowScrivletV3(IUnknown* viewer, VesselHandle file, const char16_t* password) {
  if (!viewer || file == VESSEL_NONE) return -1;
  const bool given = password && *password;
  int32_t answer = 0;
  if (VesselCheckAccess(file, given ? 2 : 1, given ? reinterpret_cast<const WCHAR*>(password) : nullptr, &answer) < 0)
    return -1;
  if (answer == 1) return -2;
  void* value = nullptr;
  if (VesselFilePath(file, 0, 0, &value) < 0 || !value) return -1;
  std::u16string path(static_cast<const char16_t*>(value));
  VesselFreeValue(value);
  std::u16string text;
  if (!FilterText(path, &text)) return -1;
  std::optional<std::string> shown = pel::cp932::FromUtf16(text);
  if (!shown) {
    // Characters the system's text cannot hold are shown as "?".
    shown.emplace();
    for (char16_t c : text) *shown += pel::cp932::FromUtf16(std::u16string_view(&c, 1)).value_or("?");
  }
  IViewerObject* object = nullptr;
  CLSID docClass{};
  IPlDocument* doc = nullptr;
  bool ok = SUCCEEDED(viewer->QueryInterface(IID_IViewerObject, reinterpret_cast<void**>(&object))) && object &&
            SUCCEEDED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.Document.1"), &docClass)) &&
            SUCCEEDED(CoCreateInstance(docClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPlDocument,
                                       reinterpret_cast<void**>(&doc))) &&
            doc && doc->DocumentHandle() != 0 &&
            DocModelSetText(doc->DocumentHandle(), shown->data(), uint32_t(shown->size())) != 0 &&
            SUCCEEDED(object->SetDocument(doc));
  if (doc) doc->Release();
  if (object) object->Release();
  return ok ? 1 : -1;
}
