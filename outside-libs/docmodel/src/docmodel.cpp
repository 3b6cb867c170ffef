// The document table and the document object.
#include "docmodel/docmodel.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "com/dispatch.h"
#include "com/server.h"

namespace {

std::mutex g_lock;
std::map<int32_t, std::shared_ptr<std::string>> g_docs;
int32_t g_next = 1;

// Plain text as Shift-JIS through vessel's conversion; other formats hold no text here.
bool ReadText(VesselHandle file, std::string* out) {
  ConvFileKind* format = nullptr;
  if (VesselDetectFormat(file, 0, nullptr, &format, 0) < 0 || !format) return false;
  const bool text = (format->kind & 0xF0) == CONV_KIND_TEXT;
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  bool ok = VesselOpenEngineStream(0x130001, file, nullptr, format, &stream, &chosen) >= 0;
  if (ok && text) ok = VesselAttachConversion(stream, 0, nullptr, nullptr, nullptr, 0) >= 0;
  if (ok && text) {
    char buffer[4096];
    int32_t n;
    while ((n = VesselRead(stream, VESSEL_AT_CURRENT, buffer, sizeof buffer, 0, nullptr)) > 0) out->append(buffer, size_t(n));
    ok = n == 0;
  }
  VesselFreeValue(chosen);
  if (stream != VESSEL_NONE) VesselCloseStream(stream);
  VesselFreeValue(format);
  return ok;
}

pel::com::ServerModule g_module;

class Document final : public pel::com::DispatchObject<Document, IPlDocument> {
 public:
  explicit Document(pel::com::ServerModule& m) : DispatchObject(m), handle_(DocModelCreate()) {}
  ~Document() override { DocModelClose(handle_); }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() { return {}; }
  bool AnswersIid(REFIID riid) override { return riid == IID_IPlDocument; }
#define DOCMODEL_RESERVED(n) \
  HRESULT STDMETHODCALLTYPE Reserved##n() override { return E_NOTIMPL; }
  DOCMODEL_RESERVED(7) DOCMODEL_RESERVED(8) DOCMODEL_RESERVED(9) DOCMODEL_RESERVED(10) DOCMODEL_RESERVED(11)
  DOCMODEL_RESERVED(12) DOCMODEL_RESERVED(13) DOCMODEL_RESERVED(14) DOCMODEL_RESERVED(15) DOCMODEL_RESERVED(16)
  DOCMODEL_RESERVED(17) DOCMODEL_RESERVED(18) DOCMODEL_RESERVED(19) DOCMODEL_RESERVED(20)
#undef DOCMODEL_RESERVED
  int32_t STDMETHODCALLTYPE DocumentHandle() override { return handle_; }

 private:
  int32_t handle_;
};

HRESULT CreateDocument(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  Document* d = nullptr;
  try {
    d = new Document(g_module);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return pel::com::QueryNewObject(static_cast<IDispatch*>(d), riid, ppv);
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_PlDocument, kDocumentProgId, "PL Document", "Apartment", &CreateDocument, "PL.Document"},
};

}  // namespace

int32_t DocModelCreate() {
  std::lock_guard<std::mutex> lock(g_lock);
  int32_t h = g_next++;
  g_docs[h] = std::make_shared<std::string>();
  return h;
}

int32_t DocModelLoad(int32_t doc, VesselHandle file) {
  std::string text;
  if (!ReadText(file, &text)) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_docs.find(doc);
  if (it == g_docs.end()) return 0;
  it->second = std::make_shared<std::string>(std::move(text));
  return 1;
}

int32_t DocModelSetText(int32_t doc, const char* text, uint32_t size) {
  if (!text && size) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_docs.find(doc);
  if (it == g_docs.end()) return 0;
  it->second = std::make_shared<std::string>(text ? text : "", size);
  return 1;
}

int32_t DocModelText(int32_t doc, const char** text, uint32_t* size) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_docs.find(doc);
  if (it == g_docs.end() || !text || !size) return 0;
  *text = it->second->data();
  *size = uint32_t(it->second->size());
  return 1;
}

void DocModelClose(int32_t doc) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_docs.erase(doc);
}

PEL_COM_CLASS_ENTRIES(g_module, kClasses)
PEL_COM_REGISTRATION_ENTRIES(kClasses)
