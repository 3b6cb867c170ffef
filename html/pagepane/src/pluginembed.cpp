// The EMBED element: its attributes and pairs, the plug-in it finds for its source or type, the
// data it fetches into a temporary file, the instance it starts over that file, and its icons.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmplugin.h"
#include "win32/windows.h"

namespace {

constexpr UINT kCreateWrite = 0x3011;  // create, keep, write, exclusive
constexpr int kWaitIcon = 240, kFailIcon = 241;

// The live elements: a loader's notification only reaches an element found here.
struct LiveEmbeds {
  std::mutex lock;
  std::set<CHtmEmbedElement*> elements;
};
LiveEmbeds& Live() {
  static LiveEmbeds* live = new LiveEmbeds;
  return *live;
}

// The data of a fetched source into the element's temporary file; the stream is reported as
// begun once the file holds all of it, so the plug-in never reads a file still being written.
class CHtmEmbedSink : public IHtmResourceSink {
 public:
  CHtmEmbedSink(CHtmEmbedElement* element, std::string url) : m_pElement(element), m_strURL(std::move(url)) {}
  void AddRef() override { ++m_nRefs; }
  void Release() override {
    if (--m_nRefs == 0) delete this;
  }
  const char* GetURL() override { return m_strURL.c_str(); }
  void SetRequestSerial(DWORD serial) override {
    m_dwSerial = serial;
    std::lock_guard<std::mutex> hold(Live().lock);
    if (Live().elements.count(m_pElement)) m_pElement->SetStreamId(serial);
  }
  BOOL OnData(CAccessObject* access, const char* data, int count) override {
    std::lock_guard<std::mutex> hold(Live().lock);
    if (!Live().elements.count(m_pElement) || m_bEnded) return FALSE;
    CHtmEmbedElement* e = m_pElement;
    if (count > 0) {
      CGenTmpFile* file = e->OpenDataFile(m_dwSerial);
      if (!file) return FALSE;
      try {
        file->Write(data, UINT(count));
      } catch (...) {
        m_bEnded = true;
        file->Close();
        e->StreamStarted(0, nullptr, m_dwSerial);
        return FALSE;
      }
      return TRUE;
    }
    m_bEnded = true;
    if (count == 0) {
      CGenTmpFile* file = e->OpenDataFile(m_dwSerial);
      if (file) file->Close();
      CAccessObject* object = access ? GetAccessObject(access) : nullptr;
      const char* type = object && object->contentType ? object->contentType : "";
      e->StreamStarted(file ? 1 : 0, type, m_dwSerial);
    } else {
      e->StreamStarted(0, nullptr, m_dwSerial);
    }
    return TRUE;
  }

 private:
  ~CHtmEmbedSink() override = default;
  CHtmEmbedElement* m_pElement;
  std::string m_strURL;
  DWORD m_dwSerial = 0;
  bool m_bEnded = false;
  std::atomic<int> m_nRefs{1};
};

bool Named(const char* attr, const char* name) { return attr && strcasecmp(attr, name) == 0; }

}  // namespace

CHtmEmbedElement::CHtmEmbedElement(DWORD kind) : CHtmElement(kind) {
  std::lock_guard<std::mutex> hold(Live().lock);
  Live().elements.insert(this);
}

CHtmEmbedElement::~CHtmEmbedElement() {
  {
    std::lock_guard<std::mutex> hold(Live().lock);
    Live().elements.erase(this);
  }
  if (m_pInstance) {
    m_pInstance->m_pOwner = nullptr;
    m_pInstance->Shutdown();
    m_pInstance = nullptr;
  }
}

void CHtmEmbedElement::Post(UINT code) {
  if (auto* document = dynamic_cast<CHtmDocument*>(m_pDocument)) document->PostHandle(code, this);
}

void CHtmEmbedElement::PostCode(UINT code, DWORD value) {
  if (auto* document = dynamic_cast<CHtmDocument*>(m_pDocument)) document->PostCode(code, LPARAM(value));
}

int CHtmEmbedElement::PreparePlugin() {
  HWND view = nullptr;
  if (auto* document = dynamic_cast<CHtmDocument*>(m_pDocument))
    if (document->m_pFrame) view = document->m_pFrame->GetViewHwnd();
  FindPlugin(view);
  return 1;
}

void CHtmEmbedElement::SetEmbedType(const char* text) {
  std::string t = text ? text : "";
  const size_t colon = t.find(':');
  if (colon != std::string::npos && colon > 0) t.erase(colon);
  m_strType = t;
}

void CHtmEmbedElement::AddEmbedParam(const char* name, const char* value) {
  m_names.emplace_back(name ? name : "");
  m_values.emplace_back(value ? value : "");
}

int CHtmEmbedElement::ResolveSource(CHtmDocContext* document) {
  m_pDocument = document;
  if (m_strSource.empty()) return m_strType.empty() ? 0 : 1;
  auto* link = new CHtmLink(m_strSource.c_str(), document);
  const char* full = link->GetFullURL();
  std::string absolute = full ? full : "";
  link->Release();
  if (absolute.empty()) {
    m_nState = kFailed;
    return 0;
  }
  const size_t hash = absolute.find('#');
  if (hash != std::string::npos) absolute.erase(hash);
  m_strSource = absolute;
  return 1;
}

void CHtmEmbedElement::FindPlugin(HWND parent) {
  if (m_pInstance || (m_strSource.empty() && m_strType.empty()) || m_nState != kCreated) return;
  m_hParent = parent;
  CHtmPluginRegistry& registry = HtmPluginRegistry();
  const int index = !m_strSource.empty() ? registry.FindByExtension(m_strSource.c_str())
                                         : registry.FindByType(m_strType.c_str(), 0);
  if (index >= 0) {
    m_nEntry = index;
    m_nState = kFound;
    Post(11);
  } else {
    m_nState = kFailed;
  }
}

int CHtmEmbedElement::StreamStarted(int success, const char* mimeType, DWORD streamId) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (streamId != m_dwStreamId) return 0;
  const bool typed = !m_strType.empty() || (mimeType && *mimeType);
  // The loader's thread: a running plug-in gets what it asked for on the window thread.
  if (!success || !typed) {
    // The plug-in that asked for the source learns that nothing came.
    if (m_nState == kFetching && m_pInstance) {
      m_nFetched = -1;
      Post(10);
    }
    m_nState = kFailed;
  } else if (m_nState == kFound) {
    if (m_strType.empty()) m_strType = mimeType;
    m_nState = kStreamed;
    Post(10);
  } else if (m_nState == kFetching && m_pInstance) {
    m_nFetched = 1;
    Post(10);
  }
  PostCode(12, streamId);
  return 1;
}

int CHtmEmbedElement::DeliverFetched() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const int fetched = m_nFetched;
  m_nFetched = 0;
  if (!m_pInstance || !fetched) return 0;
  if (fetched > 0) {
    m_pInstance->OpenStreamFromFile(m_pPending.release());
    if (m_nState == kFetching) m_nState = kRunning;
  } else {
    m_pInstance->OpenStreamFromFile(nullptr);
  }
  return 1;
}

CGenTmpFile* CHtmEmbedElement::OpenDataFile(DWORD streamId) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (streamId != 0 && streamId != m_dwStreamId) return nullptr;
  if (m_pPending) return m_pPending.get();
  const size_t dot = m_strSource.rfind('.');
  const std::string suffix = dot == std::string::npos ? std::string() : m_strSource.substr(dot + 1);
  if (suffix.empty() || suffix.find_first_of("|><*/\\\"") != std::string::npos) {
    m_nState = kFailed;
    return nullptr;
  }
  auto file = std::make_unique<CGenTmpFile>();
  if (!file->Open(kCreateWrite, suffix.c_str())) {
    m_nState = kFailed;
    return nullptr;
  }
  m_pPending = std::move(file);
  return m_pPending.get();
}

int CHtmEmbedElement::StartInstance(HWND parent, void*) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pInstance) return 1;
  CHtmPluginRegistry& registry = HtmPluginRegistry();
  CHtmPluginInstance* instance = nullptr;
  for (int index = m_nEntry; index >= 0;) {
    instance = registry.CreateInstance(index);
    if (instance && instance->Open(m_strSource.c_str(), m_strType.c_str())) {
      m_nEntry = index;
      break;
    }
    if (instance) instance->Shutdown();
    instance = nullptr;
    // The next plug-in for the type; without a type there is none to ask.
    index = m_strType.empty() ? -1 : registry.FindByType(m_strType.c_str(), index + 1);
  }
  if (!instance) {
    m_nState = kFailed;
    return 0;
  }
  instance->m_pOwner = this;
  instance->SetDataFile(m_pPending.release());
  std::vector<char*> names, values;
  static char kPalette[] = "PALETTE", kForeground[] = "foreground";
  int mode = NP_EMBED;
  if (m_bFullPage) {
    mode = NP_FULL;
    names.push_back(kPalette);
    values.push_back(kForeground);
  } else {
    for (size_t i = 0; i < m_names.size(); ++i) {
      names.push_back(m_names[i].data());
      values.push_back(m_values[i].data());
    }
  }
  if (parent) m_hParent = parent;
  RECT room{0, 0, 0, 0};
  if (m_hParent) GetClientRect(m_hParent, &room);
  SIZE size{0, 0};
  ObjectSizeFromSpec(&size, SIZE{room.right, room.bottom});
  if (m_bFullPage) size = SIZE{room.right, room.bottom};
  const RECT rect{0, 0, size.cx, size.cy};
  if (!instance->Start(rect, m_hParent, mode, int(names.size()), names.data(), values.data())) {
    instance->Shutdown();
    m_nState = kFailed;
    return 0;
  }
  m_pInstance = instance;
  if (m_nState != kFetching) m_nState = kRunning;
  return 1;
}

int CHtmEmbedElement::NewSourceFromPlugin(const char* url) {
  if (!url || !*url) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A fetch under way is cancelled; data already fetched is dropped.
    if (m_dwStreamId) PostCode(22, m_dwStreamId);
    m_pPending.reset();
    m_dwStreamId = 0;
    m_nState = kFetching;
    m_strSource = url;
  }
  Post(11);
  return 1;
}

std::string CHtmEmbedElement::DocumentURL() { return m_pDocument ? m_pDocument->GetPageURL() : std::string(); }

void CHtmEmbedElement::Move(POINT at, BOOL repaint, SIZE size) {
  if (!((m_nState == kRunning && m_pInstance) || m_nState == kFetching) || !m_pInstance || !m_pInstance->m_hWnd) return;
  HWND window = m_pInstance->m_hWnd;
  RECT r{}, client{};
  GetWindowRect(window, &r);
  GetClientRect(window, &client);
  POINT screen = at;
  if (HWND parent = GetParent(window)) ClientToScreen(parent, &screen);
  if (std::abs(r.left - screen.x) <= 1 && std::abs(r.top - screen.y) <= 1 && std::abs(client.right - size.cx) <= 1 &&
      std::abs(client.bottom - size.cy) <= 1)
    return;
  MoveWindow(window, at.x, at.y, size.cx, size.cy, repaint);
}

void CHtmEmbedElement::Show() {
  if (!m_pInstance || !m_pInstance->m_hWnd) return;
  if ((!m_bShown && m_nState == kRunning) || m_nState == kFetching) {
    ShowWindow(m_pInstance->m_hWnd, SW_SHOWNORMAL);
    m_bShown = 1;
  }
}

void CHtmEmbedElement::Hide() {
  // The plug-in window is made visible before the element ever showed it.
  const bool visible = m_pInstance && m_pInstance->m_hWnd && IsWindowVisible(m_pInstance->m_hWnd);
  if (!m_bShown && !visible) return;
  if (visible) ShowWindow(m_pInstance->m_hWnd, SW_HIDE);
  m_bShown = 0;
}

int CHtmEmbedElement::ObjectSizeFromSpec(SIZE* out, SIZE reference) {
  if (!out) return 0;
  auto side = [](LONG value, DWORD unit, LONG room) -> LONG {
    if (value == -1) return 1;
    const DWORD u = unit & 0xFFFF;
    if (u == 0 || u == 3) return value;
    return LONG(int64_t(room) * value / 100);
  };
  out->cx = side(m_nWidth, m_nWidthUnit, reference.cx);
  out->cy = side(m_nHeight, m_nHeightUnit, reference.cy);
  return (m_nWidthUnit & 0x100000) && (m_nHeightUnit & 0x100000) ? 1 : 0;
}

int CHtmEmbedElement::DrawPlaceholder(HDC dc, const RECT& rect) {
  if (m_nState == kRunning || m_nState == kFetching) return 1;
  const bool waiting = m_nState == kFound;
  CHtmBitmapItem& icon = HtmResourceBitmapItem(waiting ? kWaitIcon : kFailIcon);
  if (dc && icon.bitmap && rect.right - rect.left >= icon.width && rect.bottom - rect.top >= icon.height)
    HtmBlitBitmap(dc, RECT{rect.left, rect.top, rect.left + icon.width, rect.top + icon.height}, nullptr, icon.bitmap);
  return waiting ? 1 : 0;
}

const char* CHtmEmbedElement::SourceForStream(DWORD streamId) {
  return streamId == 0 || streamId == m_dwStreamId ? m_strSource.c_str() : nullptr;
}

CHtmEmbedElement* CHtmEmbedElement::FromTag(CHtmParser* parser, const char* attributes, CHtmDocContext*) {
  auto* e = new CHtmEmbedElement(HTM_KIND_PLUGIN);
  std::string text = attributes ? attributes : "";
  char* cursor = text.data();
  bool width = false, height = false;
  for (int more = 1; more;) {
    char *attr = nullptr, *value = nullptr;
    more = HtmParseAttribute(cursor, attr, value);
    if (!attr) break;
    std::string v = value ? value : "";
    if (Named(attr, "align")) {
      e->m_nAlign = DWORD(HtmAlignFromValue(v.data()));
      continue;
    }
    if (Named(attr, "hspace") || Named(attr, "vspace")) {
      (Named(attr, "hspace") ? e->m_nHSpace : e->m_nVSpace) = HtmAtoi(v.c_str());
      continue;
    }
    if (Named(attr, "src") || Named(attr, "type")) {
      if (parser)
        parser->CleanValueText(v.data(), CHtmParser::VALUE_SKIP_LEADING | CHtmParser::VALUE_REFERENCES |
                                             CHtmParser::VALUE_DROP_LINE_ENDS | CHtmParser::VALUE_REMOVE_COMMENTS);
      v.resize(std::strlen(v.c_str()));
      if (v.empty()) continue;
      if (Named(attr, "src"))
        e->m_strSource = v;
      else
        e->SetEmbedType(v.c_str());
    } else if ((Named(attr, "width") && !width) || (Named(attr, "height") && !height)) {
      LONG n = 0;
      int percent = 0;
      std::string copy = v;
      if (HtmParseLength(copy.data(), n, percent)) {
        const bool w = Named(attr, "width");
        (w ? e->m_nWidth : e->m_nHeight) = n;
        (w ? e->m_nWidthUnit : e->m_nHeightUnit) = 0x100000u | (percent ? 1u : 0u);
        (w ? width : height) = true;
      }
    }
    e->AddEmbedParam(attr, value ? v.c_str() : "");
  }
  return e;
}

void HtmEmbedTag(CHtmDocContext* document, CHtmParser* parser, const char* attributes) {
  if (!document || !parser) return;
  CHtmEmbedElement* e = CHtmEmbedElement::FromTag(parser, attributes, document);
  e->m_bFullPage = parser->m_bPluginDocument;
  if (!e->ResolveSource(document)) {
    delete e;
    return;
  }
  parser->AddNode(e, 0);
}

int HtmRunEmbedRequest(CHtmFrameWnd* frame, UINT code, CHtmNode* node) {
  auto* e = dynamic_cast<CHtmEmbedElement*>(node);
  if (!e || !frame) return 0;
  if (code == 11) {
    // The source is fetched into the element's file; the frame counts it as one of its loads.
    auto* loader = new CHtmResourceLoader(&frame->m_node, &frame->m_node.m_loadList);
    frame->m_node.m_loadList.Add(loader);
    auto* sink = new CHtmEmbedSink(e, e->m_strSource);
    const int started = loader->Start(nullptr, sink, e->m_strSource.c_str());
    sink->Release();
    if (!started) {
      frame->m_node.m_loadList.Remove(loader);
      e->m_nState = CHtmEmbedElement::kFailed;
    }
    loader->Release();
    return 1;
  }
  if (code == 10) {
    if (e->m_pInstance) return e->DeliverFetched(), 1;
    HWND view = frame->GetViewHwnd();
    if (!e->StartInstance(view, frame)) return 1;
    RECT client{};
    GetClientRect(view, &client);
    e->m_pInstance->SetBackColor(GetSysColor(COLOR_WINDOW));
    if (e->m_bFullPage) {
      // The plug-in is the page: it takes the whole view, and the frame shows no bars for it.
      e->Move(POINT{0, 0}, TRUE, SIZE{client.right, client.bottom});
      e->Show();
      frame->m_bFullWindowPlugin = 1;
      frame->RecalcLayout(TRUE);
    } else if (CHtmPainter* painter = frame->Painter()) {
      // Its block, where the layout has placed it; until then the window stays hidden.
      HtmBlockEntry entry;
      CHtmBlockStore& store = frame->m_document.m_store;
      const bool placed = e->m_nBlock != kHtmNone && store.ReadBlockEntry(e->m_nBlock, &entry);
      painter->PlaceEmbedWindow(e, placed ? &entry : nullptr);
    } else {
      e->Hide();
    }
    e->m_pInstance->StartFeeding();
    return 1;
  }
  return 0;
}
