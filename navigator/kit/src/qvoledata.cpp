// The kit's OLE clipboard layer.
#include "qvkit/qvoledata.h"

#include <atomic>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "com/owned.h"
#include "mfc/afxole.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

const char* const kFormatNames[QVCF_COUNT] = {"Native",       "OwnerLink",         "ObjectLink",
                                              "Embedded Object", "Embed Source",   "Link Source",
                                              "Object Descriptor", "Link Source Descriptor", "RUVivoDido",
                                              "RUVivoDido32"};

std::u16string Widen(const char* text, size_t length) {
  if (!length) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
  std::u16string w(size_t(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, int(length), reinterpret_cast<LPWSTR>(w.data()), n);
  return w;
}

// The three terminated strings of OwnerLink and ObjectLink data (class, document, item); an
// unterminated tail ends at the block.
std::vector<std::string> LinkStrings(HGLOBAL block) {
  std::vector<std::string> out;
  SIZE_T n = block ? GlobalSize(block) : 0;
  auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  size_t at = 0;
  while (p && out.size() < 3 && at < n) {
    size_t end = at;
    while (end < n && p[end]) ++end;
    out.emplace_back(p + at, end - at);
    at = end + 1;
  }
  if (p) GlobalUnlock(block);
  while (out.size() < 3) out.emplace_back();
  return out;
}

bool SameNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// Local copies: the layer's GUID constants are unique symbols, which would keep a library that
// links the kit from being unloaded.
const CLSID kNoClass{};
const IID kMonikerIid = {0x0000000F, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace

// The clipboard object's cached list: FORMATETC records without target devices in an array
// that grows by 10, read through an enumerator position.
class QvFormatCache {
 public:
  bool Add(const FORMATETC& f) {
    if (count_ == records_.size()) {
      try {
        records_.resize(records_.size() + 10);
      } catch (...) {
        return false;
      }
    }
    records_[count_++] = f;
    return true;
  }
  void Reset() { at_ = 0; }
  bool Next(FORMATETC* out) {
    if (at_ >= count_) return false;
    *out = records_[at_++];
    return true;
  }

 private:
  std::vector<FORMATETC> records_;
  size_t count_ = 0, at_ = 0;
};

BOOL QvFillFormatEtc(FORMATETC* f, CLIPFORMAT format, DVTARGETDEVICE* device, DWORD aspect) {
  if (!f) return FALSE;
  f->cfFormat = format;
  f->ptd = device;
  f->dwAspect = aspect;
  f->lindex = -1;
  if (format == CLIPFORMAT(RegisterClipboardFormatA("Embed Source")) ||
      format == CLIPFORMAT(RegisterClipboardFormatA("Embedded Object"))) {
    f->tymed = TYMED_ISTORAGE;
    f->ptd = nullptr;
  } else if (format == CLIPFORMAT(RegisterClipboardFormatA("Link Source"))) {
    f->tymed = TYMED_ISTREAM;
    f->ptd = nullptr;
  } else if (format == CF_BITMAP || format == CF_PALETTE) {
    f->tymed = TYMED_GDI;
  } else if (format == CF_METAFILEPICT) {
    f->tymed = TYMED_MFPICT;
  } else if (format == CF_ENHMETAFILE) {
    f->tymed = TYMED_ENHMF;
  } else {
    f->tymed = TYMED_HGLOBAL;
  }
  return TRUE;
}

// ---- CQvOleDataObject

CQvOleDataObject::CQvOleDataObject() {
  for (int i = 0; i < QVCF_COUNT; ++i) m_formats[i] = CLIPFORMAT(RegisterClipboardFormatA(kFormatNames[i]));
}

CQvOleDataObject::~CQvOleDataObject() {
  if (m_pEnumerator) m_pEnumerator->Release();
  if (m_pDataObject && m_bAutoRelease) m_pDataObject->Release();
}

void CQvOleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  Release();
  m_pDataObject = data;
  if (data) data->AddRef();
  m_bAutoRelease = autoRelease;
}

void CQvOleDataObject::Release() {
  if (m_pDataObject) m_pDataObject->Release();
  m_pDataObject = nullptr;
}

void CQvOleDataObject::BeginEnumFormats() {
  if (!m_pDataObject) AfxThrowOleException(E_FAIL);
  if (m_pEnumerator) m_pEnumerator->Release();
  m_pEnumerator = nullptr;
  HRESULT hr = m_pDataObject->EnumFormatEtc(DATADIR_GET, &m_pEnumerator);
  if (FAILED(hr)) {
    m_pEnumerator = nullptr;
    AfxThrowOleException(hr);
  }
}

BOOL CQvOleDataObject::GetNextFormat(FORMATETC* out) {
  if (!m_pEnumerator || !out) return FALSE;
  ULONG got = 0;
  if (m_pEnumerator->Next(1, out, &got) == S_OK && got == 1) return TRUE;
  m_pEnumerator->Release();
  m_pEnumerator = nullptr;
  return FALSE;
}

bool CQvOleDataObject::ScanFormats(bool seen[QVCF_COUNT]) {
  for (int i = 0; i < QVCF_COUNT; ++i) seen[i] = false;
  try {
    BeginEnumFormats();
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  FORMATETC f;
  while (GetNextFormat(&f))
    for (int i = 0; i < QVCF_COUNT; ++i)
      if (f.cfFormat == m_formats[i]) seen[i] = true;
  return true;
}

BOOL CQvOleDataObject::CanPasteObject() {
  bool seen[QVCF_COUNT];
  if (!ScanFormats(seen)) return FALSE;
  return (seen[QVCF_EMBEDDEDOBJECT] || seen[QVCF_EMBEDSOURCE]) && seen[QVCF_OBJECTDESCRIPTOR];
}

BOOL CQvOleDataObject::CanPasteLink() {
  bool seen[QVCF_COUNT];
  if (!ScanFormats(seen)) return FALSE;
  return seen[QVCF_LINKSOURCE] && seen[QVCF_LINKSRCDESCRIPTOR];
}

BOOL CQvOleDataObject::CanPastePicture() {
  return IsDataAvailable(CF_METAFILEPICT, nullptr) || IsDataAvailable(CF_DIB, nullptr) ||
         IsDataAvailable(CF_BITMAP, nullptr);
}

// ---- CQvOleClipboard

CQvOleClipboard::CQvOleClipboard() = default;

CQvOleClipboard::~CQvOleClipboard() {
  if (m_pViewer) {
    if (m_pViewer->m_hWnd) m_pViewer->DestroyWindow();
    delete m_pViewer;
  }
  delete m_pCache;
  delete[] m_pszSource;
}

BOOL CQvOleClipboard::AttachClipboard(BOOL autoRelease) {
  Release();
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return FALSE;
  m_pDataObject = data;
  m_bAutoRelease = autoRelease;
  return TRUE;
}

BOOL CQvOleClipboard::CreateViewer() {
  if (m_pViewer) return TRUE;
  m_pViewer = new CQvClipboardViewerWnd(this);
  if (!m_pViewer->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, 0)) {
    delete m_pViewer;
    m_pViewer = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CQvOleClipboard::ClearCache() {
  delete m_pCache;
  m_pCache = nullptr;
  m_hObjectDescriptor.reset();
  m_bCanCreate = m_bCanLink = FALSE;
}

void CQvOleClipboard::AddToCache(const FORMATETC& record) {
  if (m_pCache) m_pCache->Add(record);
}

void CQvOleClipboard::Refresh() {
  if (m_bBusy) return;
  ClearCache();
  IDataObject* data = nullptr;
  if (SUCCEEDED(OleGetClipboard(&data)) && data) {
    m_bCanCreate = OleQueryCreateFromData(data) == S_OK;
    m_bCanLink = OleQueryLinkFromData(data) == S_OK;
    data->Release();
  }
  if (!m_bUseCache) return;
  m_pCache = new (std::nothrow) QvFormatCache;
  if (!m_pCache || !OpenClipboard(nullptr)) return;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    FORMATETC record;
    QvFillFormatEtc(&record, CLIPFORMAT(f), nullptr, DVASPECT_CONTENT);
    m_pCache->Add(record);
  }
  CloseClipboard();
}

void CQvOleClipboard::BeginEnumFormats() {
  if (!m_bUseCache) return CQvOleDataObject::BeginEnumFormats();
  if (m_pCache) m_pCache->Reset();
}

BOOL CQvOleClipboard::GetNextFormat(FORMATETC* out) {
  if (!m_bUseCache) return CQvOleDataObject::GetNextFormat(out);
  return m_pCache && out && m_pCache->Next(out);
}

CLIPFORMAT CQvOleClipboard::GetPictureFormat() {
  if (!OpenClipboard(nullptr)) return 0;
  CLIPFORMAT answer = 0;
  for (CLIPFORMAT f : {m_formats[QVCF_SNAPSHOT32], m_formats[QVCF_SNAPSHOT], CLIPFORMAT(CF_METAFILEPICT),
                       CLIPFORMAT(CF_DIB), CLIPFORMAT(CF_BITMAP)})
    if (IsClipboardFormatAvailable(f)) {
      answer = f;
      break;
    }
  CloseClipboard();
  return answer;
}

BOOL CQvOleClipboard::CanPastePicture() {
  return IsDataAvailable(m_formats[QVCF_SNAPSHOT], nullptr) || IsDataAvailable(m_formats[QVCF_SNAPSHOT32], nullptr) ||
         CQvOleDataObject::CanPastePicture();
}

BOOL CQvOleClipboard::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return FALSE;
  if (m_pDataObject) return m_pDataObject->GetData(format, medium) == S_OK;
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return FALSE;
  HRESULT hr = data->GetData(format, medium);
  data->Release();
  return hr == S_OK;
}

BOOL CQvOleClipboard::IsDataAvailable(CLIPFORMAT format, FORMATETC* given) {
  FORMATETC record;
  if (format == 0) {
    if (!given) return FALSE;
    record = *given;
  } else if (given) {
    record = *given;
  } else {
    QvFillFormatEtc(&record, format, nullptr, DVASPECT_CONTENT);
  }
  if (m_pCache) {
    m_pCache->Reset();
    FORMATETC f;
    while (m_pCache->Next(&f))
      if (f.cfFormat == record.cfFormat) return TRUE;
  }
  if (OpenClipboard(nullptr)) {
    BOOL there = IsClipboardFormatAvailable(record.cfFormat);
    CloseClipboard();
    if (there) {
      AddToCache(record);
      return TRUE;
    }
  }
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return FALSE;
  BOOL answer = data->QueryGetData(&record) == S_OK;
  data->Release();
  if (answer) AddToCache(record);
  return answer;
}

BOOL CQvOleClipboard::IsSpecialClass(IDataObject* data) {
  if (data) {
    data->AddRef();
  } else if (FAILED(OleGetClipboard(&data)) || !data) {
    return FALSE;
  }
  BOOL special = FALSE;
  for (QvOleFormat which : {QVCF_OWNERLINK, QVCF_OBJECTLINK}) {
    FORMATETC f{m_formats[which], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) != S_OK) continue;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
      std::string cls = LinkStrings(m.hGlobal)[0];
      special = SameNoCase(cls, "TALLIX.Graph.1") || SameNoCase(cls, "VORA.Document.2");
    }
    ReleaseStgMedium(&m);
    break;
  }
  data->Release();
  return special;
}

HGLOBAL CQvOleClipboard::GetObjectDescriptor() {
  if (m_hObjectDescriptor) return m_hObjectDescriptor.get();
  m_bBusy = TRUE;
  const bool special = IsSpecialClass();
  if (!special) {
    IDataObject* data = nullptr;
    if (SUCCEEDED(OleGetClipboard(&data)) && data) {
      FORMATETC f{m_formats[QVCF_OBJECTDESCRIPTOR], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM m{};
      if (data->GetData(&f, &m) == S_OK && m.tymed == TYMED_HGLOBAL) {
        m_hObjectDescriptor.reset(m.hGlobal);
        m.hGlobal = nullptr;
      }
      ReleaseStgMedium(&m);
      data->Release();
    }
  }
  if (special || !m_hObjectDescriptor) {
    if (AttachClipboard(FALSE)) {
      m_hObjectDescriptor.reset(BuildDescriptor(false));
      ReleaseClipboard();
    }
  }
  m_bBusy = FALSE;
  return m_hObjectDescriptor.get();
}

namespace {

// What the link-source worker fills: its own record, shared with the caller, so that a worker
// that outlives the caller's wait writes nothing of the object's.
struct LinkFetch {
  std::atomic<int> refs{2};
  CLIPFORMAT format = 0;
  pel::win32::UniqueGlobal result;
  void Drop() {
    if (--refs == 0) delete this;
  }
};

}  // namespace

DWORD WINAPI QvFetchLinkSourceDescriptor(LPVOID param) {
  auto* fetch = static_cast<LinkFetch*>(param);
  IDataObject* data = nullptr;
  if (SUCCEEDED(OleGetClipboard(&data)) && data) {
    FORMATETC f{fetch->format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK && m.tymed == TYMED_HGLOBAL) {
      fetch->result.reset(m.hGlobal);
      m.hGlobal = nullptr;
    }
    ReleaseStgMedium(&m);
    data->Release();
  }
  fetch->Drop();
  return 0;
}

HGLOBAL CQvOleClipboard::GetLinkSourceDescriptor() {
  m_hLinkSourceDescriptor.reset();
  auto* fetch = new LinkFetch;
  fetch->format = m_formats[QVCF_LINKSRCDESCRIPTOR];
  pel::win32::UniqueHandle worker(CreateThread(nullptr, 0, QvFetchLinkSourceDescriptor, fetch, 0, nullptr));
  if (!worker) {
    delete fetch;
    return nullptr;
  }
  // A source that never answers must not hang the caller: past the time-out the fetch counts
  // as failed, and the worker frees what it gets when it ends.
  DWORD waited = WaitForSingleObject(worker.get(), kLinkFetchTimeout);
  worker.reset();
  if (waited != WAIT_OBJECT_0) {
    fetch->Drop();
    return nullptr;
  }
  m_hLinkSourceDescriptor = std::move(fetch->result);
  fetch->Drop();
  if (!m_hLinkSourceDescriptor && OpenClipboard(nullptr)) {
    m_hLinkSourceDescriptor.reset(BuildDescriptor(true));
    CloseClipboard();
  }
  return m_hLinkSourceDescriptor.get();
}

void CQvOleClipboard::SetSource(const std::u16string& text) {
  delete[] m_pszSource;
  m_pszSource = new char16_t[text.size() + 1];
  std::memcpy(m_pszSource, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

bool CQvOleClipboard::DescribeFromOwnerLink() {
  // Straight from the system clipboard, which yields data only while it is open: opened here
  // (the descriptor is asked for with the clipboard closed), read, and closed again.
  const bool opened = OpenClipboard(nullptr);
  HGLOBAL h = GetClipboardData(m_formats[QVCF_OWNERLINK]);
  std::vector<std::string> s = LinkStrings(h);
  if (opened) CloseClipboard();
  if (!h) return false;
  if (s[0].empty() || s[1].empty()) return false;
  std::string key = s[0] + "\\CLSID";
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return false;
  char value[64] = {};
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(k.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  k.reset();
  if (r != ERROR_SUCCESS) return false;
  std::u16string text = Widen(value, std::strlen(value));
  CLSID clsid{};
  if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &clsid)) || clsid == kNoClass) return false;
  pel::com::UniqueTaskMem<OLECHAR> userType;
  if (FAILED(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, userType.put())) || !userType) return false;
  size_t n = 0;
  while (userType.get()[n] && n < 127) m_szUserType[n] = userType.get()[n], ++n;
  m_szUserType[n] = 0;
  m_clsid = clsid;
  std::string source = s[1] + s[2];
  SetSource(Widen(source.data(), source.size()));
  return true;
}

bool CQvOleClipboard::DescribeFromStorage() {
  for (QvOleFormat which : {QVCF_EMBEDSOURCE, QVCF_EMBEDDEDOBJECT}) {
    FORMATETC f{m_formats[which], nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
    STGMEDIUM m{};
    if (!GetData(&f, &m)) continue;
    bool ok = false;
    if (m.tymed == TYMED_ISTORAGE && m.pstg) {
      CLSID clsid{};
      CLIPFORMAT cf = 0;
      pel::com::UniqueTaskMem<OLECHAR> userType;
      if (SUCCEEDED(ReadClassStg(m.pstg, &clsid)) && SUCCEEDED(ReadFmtUserTypeStg(m.pstg, &cf, userType.put())) &&
          userType) {
        size_t n = 0;
        while (userType.get()[n] && n < 127) m_szUserType[n] = userType.get()[n], ++n;
        m_szUserType[n] = 0;
        m_clsid = clsid;
        ok = true;
      }
    }
    ReleaseStgMedium(&m);
    if (ok) return true;
  }
  return false;
}

bool CQvOleClipboard::DescribeLink() {
  FORMATETC f{m_formats[QVCF_OBJECTLINK], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (GetData(&f, &m) && m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    std::vector<std::string> s = LinkStrings(m.hGlobal);
    std::string source = s[1] + s[2];
    ReleaseStgMedium(&m);
    SetSource(Widen(source.data(), source.size()));
    return true;
  }
  ReleaseStgMedium(&m);
  FORMATETC l{m_formats[QVCF_LINKSOURCE], nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  if (!GetData(&l, &m) || m.tymed != TYMED_ISTREAM || !m.pstm) {
    ReleaseStgMedium(&m);
    return false;
  }
  bool ok = false;
  LARGE_INTEGER zero{};
  m.pstm->Seek(zero, STREAM_SEEK_SET, nullptr);
  IMoniker* moniker = nullptr;
  if (SUCCEEDED(OleLoadFromStream(m.pstm, kMonikerIid, reinterpret_cast<void**>(&moniker))) && moniker) {
    IBindCtx* bind = nullptr;
    pel::com::UniqueTaskMem<OLECHAR> name;
    if (SUCCEEDED(CreateBindCtx(0, &bind)) && SUCCEEDED(moniker->GetDisplayName(bind, nullptr, name.put())) && name) {
      SetSource(name.get());
      ok = true;
    }
    if (bind) bind->Release();
    moniker->Release();
  }
  ReleaseStgMedium(&m);
  return ok;
}

HGLOBAL CQvOleClipboard::BuildDescriptor(bool link) {
  bool described = link ? DescribeLink() : (DescribeFromOwnerLink() || DescribeFromStorage());
  HGLOBAL block = nullptr;
  if (described) {
    size_t typeLength = 0, sourceLength = 0;
    while (typeLength < 127 && m_szUserType[typeLength]) ++typeLength;
    if (m_pszSource)
      while (m_pszSource[sourceLength]) ++sourceLength;
    const bool hasType = typeLength > 0;
    size_t size = 54 + 2 * typeLength + (m_pszSource ? 2 * sourceLength + 2 : 0);
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block) {
      auto* p = static_cast<BYTE*>(GlobalLock(block));
      OBJECTDESCRIPTOR d{};
      d.cbSize = ULONG(size);
      d.clsid = link ? kNoClass : m_clsid;
      d.dwDrawAspect = DVASPECT_CONTENT;
      d.dwStatus = 8;
      d.dwFullUserTypeName = hasType ? 52 : 0;
      DWORD sourceAt = DWORD(52 + (hasType ? 2 * (typeLength + 1) : 0));
      d.dwSrcOfCopy = m_pszSource ? sourceAt : 0;
      std::memcpy(p, &d, sizeof d);
      if (hasType) std::memcpy(p + 52, m_szUserType, 2 * typeLength);
      if (m_pszSource) std::memcpy(p + sourceAt, m_pszSource, 2 * sourceLength);
      GlobalUnlock(block);
    }
  }
  delete[] m_pszSource;
  m_pszSource = nullptr;
  m_szUserType[0] = 0;
  m_clsid = kNoClass;
  return block;
}

// ---- the viewer window

LRESULT CQvClipboardViewerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (r == -1) return -1;
      m_hNextViewer = SetClipboardViewer(m_hWnd);
      return r;
    }
    case WM_DRAWCLIPBOARD: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (m_hNextViewer && m_hNextViewer != m_hWnd) ::SendMessageA(m_hNextViewer, WM_DRAWCLIPBOARD, 0, 0);
      if (m_pOwner) m_pOwner->Refresh();
      return r;
    }
    case WM_CHANGECBCHAIN: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (reinterpret_cast<HWND>(wParam) == m_hNextViewer) m_hNextViewer = reinterpret_cast<HWND>(lParam);
      return r;
    }
    case WM_DESTROY:
      // Leaves the chain so that the next viewer keeps getting the changes.
      ChangeClipboardChain(m_hWnd, m_hNextViewer);
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CQvOleRegistry

CQvOleRegistry::CQvOleRegistry()
    : m_cfSnapshot(CLIPFORMAT(RegisterClipboardFormatA("RUVivoDido"))),
      m_cfSnapshot32(CLIPFORMAT(RegisterClipboardFormatA("RUVivoDido32"))) {}

BOOL CQvOleRegistry::GetFormatFromName(const char* name, FORMATETC* out) {
  if (!name || !out) return FALSE;
  *out = FORMATETC{};
  struct {
    const char* name;
    CLIPFORMAT format;
  } const names[] = {{"CF_ENHMETAFILE", CF_ENHMETAFILE}, {"CF_METAFILEPICT", CF_METAFILEPICT}, {"CF_DIB", CF_DIB},
                     {"CF_BITMAP", CF_BITMAP}, {"RUVivoDido", m_cfSnapshot}, {"RUVivoDido32", m_cfSnapshot32}};
  for (const auto& n : names)
    if (lstrcmpiA(name, n.name) == 0) return QvFillFormatEtc(out, n.format, nullptr, DVASPECT_CONTENT);
  return FALSE;
}

BOOL CQvOleRegistry::IsPictureFormat(const FORMATETC* f) {
  if (!f) return FALSE;
  return f->cfFormat == CF_BITMAP || f->cfFormat == CF_METAFILEPICT || f->cfFormat == CF_DIB ||
         f->cfFormat == m_cfSnapshot || f->cfFormat == m_cfSnapshot32;
}
