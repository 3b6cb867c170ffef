// Running plug-ins: binding a module's entry points, the browser's function table, the plug-in
// window, and the stream fed to the plug-in from a temporary file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "gdi/owned.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmrequest.h"
#include "win32/owned.h"
#include "win32/time.h"
#include "win32/windows.h"

namespace {

constexpr UINT_PTR kResumeTimer = 100;
constexpr UINT kResumeMs = 100;
constexpr DWORD kChunk = 16384;
constexpr int kMaxIdleAnswers = 200;
constexpr DWORD kMaxStream = 0x7FFFFFFF;
constexpr DWORD kFeedWaitMs = 5000;
constexpr DWORD kPluginStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
const char kJavaType[] = "application/x-java-applet";

// The live instances and the blocks handed out by NPN_MemAlloc: a plug-in's pointers are only
// used once found here.
struct Live {
  std::mutex lock;
  std::set<CHtmPluginInstance*> instances;
  std::set<void*> blocks;
};
Live& TheLive() {
  static Live* live = new Live;
  return *live;
}

NPNetscapeFuncs g_browser{};

void SetParentStyle(HWND window) {
  HWND parent = window ? GetParent(window) : nullptr;
  if (parent) SetWindowLongA(parent, GWL_STYLE, GetWindowLongA(parent, GWL_STYLE) | LONG(kPluginStyle));
}

uint32_t ModifiedTime(const char* path) {
  pel::win32::UniqueHandle file(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME written{};
  if (!file || !GetFileTime(file.get(), nullptr, nullptr, &written)) return 0;
  const int64_t t = pel::win32::FileTimeToUnixTime(written);
  return t > 0 && t < int64_t(UINT32_MAX) ? uint32_t(t) : 0;
}

}  // namespace

// The browser's functions as the plug-in calls them.
struct HtmPluginBrowser {
  static NPError GetURL(NPP npp, const char* url, const char* target) {
    CHtmPluginInstance* self = CHtmPluginInstance::FromNPP(npp);
    return self ? NPError(self->GetURL(url, target)) : NPError(NPERR_GENERIC_ERROR);
  }
  static NPError PostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) { return NPERR_GENERIC_ERROR; }
  static NPError RequestRead(NPStream*, NPByteRange*) { return NPERR_GENERIC_ERROR; }
  static NPError NewStream(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_GENERIC_ERROR; }
  static int32_t Write(NPP, NPStream*, int32_t, void*) { return 1; }
  static NPError DestroyStream(NPP npp, NPStream*, NPReason) {
    if (CHtmPluginInstance* self = CHtmPluginInstance::FromNPP(npp)) self->StopFeeding();
    return NPERR_NO_ERROR;
  }
  static void Status(NPP, const char* message) {
    CRURUrizareCtrl* control = HtmGetLastControl();
    if (control && control->Host()) control->Host()->StatusText(message ? message : "");
  }
  static const char* UserAgent(NPP) { return kHtmPluginUserAgent; }
  static void* MemAlloc(uint32_t size) {
    void* block = std::malloc(size ? size : 1);
    if (block) {
      std::lock_guard<std::mutex> hold(TheLive().lock);
      TheLive().blocks.insert(block);
    }
    return block;
  }
  static void MemFree(void* block) {
    {
      std::lock_guard<std::mutex> hold(TheLive().lock);
      if (!block || TheLive().blocks.erase(block) == 0) return;  // none of ours
    }
    std::free(block);
  }
  static uint32_t MemFlush(uint32_t) { return 0; }
  static void ReloadPlugins(NPBool) {}
  static void* GetJavaEnv() { return nullptr; }
  static void* GetJavaPeer(NPP) { return nullptr; }
  static NPError GetURLNotify(NPP npp, const char* url, const char* target, void* data) {
    CHtmPluginInstance* self = CHtmPluginInstance::FromNPP(npp);
    return self ? NPError(self->GetURLNotify(url, target, data)) : NPError(NPERR_GENERIC_ERROR);
  }
  static NPError PostURLNotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
    return NPERR_GENERIC_ERROR;
  }
  static NPError GetValue(NPP, int, void*) { return NPERR_NO_ERROR; }
  static NPError SetValue(NPP, int, void*) { return NPERR_NO_ERROR; }
  static void InvalidateRect(NPP, NPRect*) {}
  static void InvalidateRegion(NPP, void*) {}
  static void ForceRedraw(NPP) {}

  static void Fill(NPNetscapeFuncs* t, bool java) {
    *t = NPNetscapeFuncs{};
    t->size = java ? kHtmBrowserFuncsJavaSize : kHtmBrowserFuncsSize;
    t->version = java ? 9 : 6;
    t->geturl = GetURL;
    t->posturl = PostURL;
    t->requestread = RequestRead;
    t->newstream = NewStream;
    t->write = Write;
    t->destroystream = DestroyStream;
    t->status = Status;
    t->uagent = UserAgent;
    t->memalloc = MemAlloc;
    t->memfree = MemFree;
    t->memflush = MemFlush;
    t->reloadplugins = ReloadPlugins;
    t->getJavaEnv = GetJavaEnv;
    t->getJavaPeer = GetJavaPeer;
    t->geturlnotify = GetURLNotify;
    t->posturlnotify = PostURLNotify;
    t->getvalue = GetValue;
    t->setvalue = SetValue;
    t->invalidaterect = InvalidateRect;
    t->invalidateregion = InvalidateRegion;
    t->forceredraw = ForceRedraw;
  }
};

const NPNetscapeFuncs& CHtmPluginInstance::BrowserFuncs() { return g_browser; }

CHtmPluginInstance* CHtmPluginInstance::FromNPP(NPP npp) {
  if (!npp) return nullptr;
  std::lock_guard<std::mutex> hold(TheLive().lock);
  for (CHtmPluginInstance* i : TheLive().instances)
    if (&i->m_npp == npp) return i;
  return nullptr;
}

CHtmPluginInstance::CHtmPluginInstance(CHtmPluginEntry* entry) : m_pEntry(entry), m_evFeed(TRUE, FALSE) {
  std::lock_guard<std::mutex> hold(TheLive().lock);
  TheLive().instances.insert(this);
}

CHtmPluginInstance::~CHtmPluginInstance() {
  {
    std::lock_guard<std::mutex> hold(TheLive().lock);
    TheLive().instances.erase(this);
  }
  if (m_pStream) {
    delete m_pStream;
    m_pStream = nullptr;
  }
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

int CHtmPluginInstance::Open(const char* url, const char* mimeType) {
  if (!m_pEntry) return 0;
  CHtmPluginRegistry& registry = HtmPluginRegistry();
  std::lock_guard<std::recursive_mutex> hold(registry.m_lock);
  HMODULE module = m_pEntry->Load();
  if (!module) return 0;
  m_pGetEntryPoints = reinterpret_cast<NP_GetEntryPointsProc>(GetProcAddress(module, "NP_GetEntryPoints"));
  m_pInitialize = reinterpret_cast<NP_InitializeProc>(GetProcAddress(module, "NP_Initialize"));
  m_pShutdown = reinterpret_cast<NP_ShutdownProc>(GetProcAddress(module, "NP_Shutdown"));
  if (!m_pGetEntryPoints || !m_pInitialize || !m_pShutdown) {
    m_pGetEntryPoints = reinterpret_cast<NP_GetEntryPointsProc>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
    m_pInitialize = reinterpret_cast<NP_InitializeProc>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
    m_pShutdown = reinterpret_cast<NP_ShutdownProc>(GetProcAddress(module, MAKEINTRESOURCEA(3)));
  }
  if (!m_pGetEntryPoints || !m_pInitialize || !m_pShutdown) {
    m_pGetEntryPoints = nullptr;
    m_pInitialize = nullptr;
    m_pShutdown = nullptr;
    m_pEntry->Unload();
    return 0;
  }
  const bool java = mimeType && std::strcmp(mimeType, kJavaType) == 0;
  m_funcs = NPPluginFuncs{};
  m_funcs.size = java ? kHtmPluginFuncsJavaSize : kHtmPluginFuncsSize;
  if (m_pGetEntryPoints(&m_funcs) != NPERR_NO_ERROR) {
    m_pEntry->Unload();
    return 0;
  }
  HtmPluginBrowser::Fill(&g_browser, java);
  if (m_pInitialize(&g_browser) != NPERR_NO_ERROR) {
    m_pEntry->Unload();
    return 0;
  }
  m_pEntry->m_instances.push_back(this);
  m_strURL = url ? url : "";
  m_strMimeType = mimeType ? mimeType : "";
  return 1;
}

int CHtmPluginInstance::Start(const RECT& rect, HWND parent, int mode, int count, char** names, char** values) {
  try {
    m_npp.pdata = nullptr;
    m_npp.ndata = this;
    if (!m_funcs.newp) return 0;
    std::string type = m_strMimeType;
    if (m_funcs.newp(type.data(), &m_npp, uint16_t(mode), int16_t(count), names, values, nullptr) != NPERR_NO_ERROR)
      return 0;
    m_bStarted = 1;
    if (!CreateEx(0, AfxRegisterWndClass(0), "plugin window", kPluginStyle, rect, CWnd::FromHandle(parent), 100))
      return 0;
    m_window = NPWindow{};
    m_window.width = uint32_t(rect.right > 0 ? rect.right : 0);
    m_window.height = uint32_t(rect.bottom > 0 ? rect.bottom : 0);
    m_window.window = m_hWnd;
    if (!m_strDataPath.empty() && !NewStream(m_strMimeType.c_str(), m_strURL.c_str())) return 1;
    m_bPlaced = 1;
    SetWindow();
    return 1;
  } catch (...) {
    return 0;
  }
}

int CHtmPluginInstance::SetWindow() {
  if (!m_hWnd || !m_funcs.setwindow) return 0;
  m_window.window = m_hWnd;
  return m_funcs.setwindow(&m_npp, &m_window) == NPERR_NO_ERROR ? 1 : 0;
}

void CHtmPluginInstance::SetDataFile(CGenTmpFile* file) {
  if (!file) return;
  m_pData.reset(file);
  m_strDataPath = file->GetTmpFileName() ? file->GetTmpFileName() : "";
}

void CHtmPluginInstance::SetBackColor(COLORREF color) {
  m_crBack = color;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CHtmPluginInstance::NewStream(const char* type, const char* url) {
  if (m_pStream) DestroyStream(NPRES_DONE);
  auto* stream = new NPStream{};
  stream->ndata = this;
  m_strStreamURL = url ? url : "";
  stream->url = m_strStreamURL.c_str();
  stream->lastmodified = ModifiedTime(m_strDataPath.c_str());
  uint16_t streamType = NP_NORMAL;
  std::string mime = type ? type : "";
  if (!m_funcs.newstream || m_funcs.newstream(&m_npp, mime.data(), stream, 0, &streamType) != NPERR_NO_ERROR) {
    delete stream;
    return 0;
  }
  m_pStream = stream;
  m_nStreamType = streamType;
  return 1;
}

void CHtmPluginInstance::DestroyStream(NPReason reason) {
  NPStream* stream = m_pStream;
  if (!stream) return;
  m_pStream = nullptr;
  NotifyURL(reason);
  if (m_funcs.destroystream) m_funcs.destroystream(&m_npp, stream, reason);
  delete stream;
}

void CHtmPluginInstance::NotifyURL(NPReason reason) {
  if (m_strNotifyURL.empty()) return;
  if (m_funcs.urlnotify) m_funcs.urlnotify(&m_npp, m_strNotifyURL.c_str(), reason, m_pNotifyData);
  m_strNotifyURL.clear();
  m_pNotifyData = nullptr;
}

int CHtmPluginInstance::StartFeeding() {
  if (m_pStream) FeedFileTimed(m_strDataPath.c_str(), 0);
  return 0;
}

void CHtmPluginInstance::EndOfStream() {
  if (m_nStreamType >= NP_ASFILE && !m_strDataPath.empty() && m_funcs.asfile && m_pStream)
    m_funcs.asfile(&m_npp, m_pStream, m_strDataPath.c_str());
  DestroyStream(NPRES_DONE);
}

int CHtmPluginInstance::FeedFile(const char* path) {
  {
    CSingleLock hold(&m_lock, TRUE);
    if (m_bAbort) {
      m_evFeed.SetEvent();
      return 0;
    }
    m_evFeed.ResetEvent();
  }
  m_dwFeedThread = GetCurrentThreadId();
  int result = 1;
  if (path && *path) {
    pel::win32::UniqueHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) {
      result = 0;
    } else {
      const DWORD length = GetFileSize(file.get(), nullptr);
      // The stream's offsets are 32-bit signed: a larger file is not offered.
      DWORD remaining = length > kMaxStream ? 0 : length;
      int32_t offset = 0;
      int idle = 0;
      std::string buffer(kChunk, '\0');
      while (remaining && !m_bAbort && !m_bStop && m_pStream && m_funcs.writeready && m_funcs.write) {
        const int32_t ready = m_funcs.writeready(&m_npp, m_pStream);
        if (ready == 0) {
          if (++idle > kMaxIdleAnswers) break;
          Sleep(50);
          continue;
        }
        idle = 0;
        const int step = WriteChunk(file.get(), ready, length, &offset, &remaining, buffer);
        if (step < 0) result = 0;
        if (step <= 0) break;
        Sleep(0);
      }
    }
  }
  EndOfStream();
  EndFeeding();
  return result;
}

int CHtmPluginInstance::WriteChunk(HANDLE file, int32_t ready, DWORD length, int32_t* offset, DWORD* remaining,
                                   std::string& buffer) {
  DWORD want = ready < 0 ? kChunk : std::min<DWORD>(DWORD(ready), kChunk);
  want = std::min(want, *remaining);
  DWORD got = 0;
  if (!ReadFile(file, buffer.data(), want, &got, nullptr)) return -1;
  if (got == 0) return 0;
  m_pStream->end = length;
  const int32_t written = m_funcs.write(&m_npp, m_pStream, *offset, int32_t(got), buffer.data());
  if (written < 0) return 0;
  *offset += std::min(written, int32_t(got));
  *remaining -= std::min<DWORD>(*remaining, DWORD(written));
  return DWORD(written) == got ? 1 : 0;
}

void CHtmPluginInstance::EndFeeding() {
  m_dwFeedThread = 0;
  if (m_bStopInside) {
    m_bStopInside = 0;
    m_bStop = 0;
  }
  m_evFeed.SetEvent();
}

int CHtmPluginInstance::FeedFileTimed(const char* path, int offset) {
  m_evFeed.ResetEvent();
  pel::win32::UniqueHandle file(CreateFileA(path ? path : "", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file || m_bAbort || m_bStop) {
    m_evFeed.SetEvent();
    return 0;
  }
  const DWORD length = GetFileSize(file.get(), nullptr);
  if (length > kMaxStream || offset < 0 || DWORD(offset) > length ||
      SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    m_evFeed.SetEvent();
    return 0;
  }
  DWORD remaining = length - DWORD(offset);
  std::string buffer(kChunk, '\0');
  bool ended = true;
  m_dwFeedThread = GetCurrentThreadId();
  while (remaining && !m_bAbort && !m_bStop && m_pStream && m_funcs.writeready && m_funcs.write) {
    const int32_t ready = m_funcs.writeready(&m_npp, m_pStream);
    if (ready == 0) {
      // The plug-in is busy: the window's timer resumes from here.
      m_nFeedOffset = offset;
      m_bTimer = 1;
      SetTimer(kResumeTimer, kResumeMs);
      ended = false;
      break;
    }
    int32_t at = offset;
    const int step = WriteChunk(file.get(), ready, length, &at, &remaining, buffer);
    offset = at;
    if (step <= 0) break;
  }
  file.reset();
  if (ended) EndOfStream();
  EndFeeding();
  return 1;
}

int CHtmPluginInstance::StopFeeding() {
  if (m_bTimer) {
    KillTimer(kResumeTimer);
    m_bTimer = 0;
  }
  m_bStop = 1;
  if (m_dwFeedThread && m_dwFeedThread == GetCurrentThreadId()) {
    // Called by the plug-in from inside the feeding: the loop ends at its next test.
    m_bStopInside = 1;
    return 1;
  }
  if (WaitForSingleObject(m_evFeed, kFeedWaitMs) != WAIT_OBJECT_0) return 0;  // the stop flag stays
  m_evFeed.SetEvent();
  m_bStop = 0;
  return 1;
}

int CHtmPluginInstance::OpenStreamFromFile(CGenTmpFile* file) {
  if (file) m_tmpFiles.emplace_back(file);
  if (!StopFeeding()) return 0;
  if (!NewStream(m_strMimeType.c_str(), m_strRequestedURL.c_str())) return 0;
  if (file)
    FeedFile(file->GetTmpFileName());
  else
    DestroyStream(NPRES_DONE);
  return 1;
}

int CHtmPluginInstance::RequestURL(const char* url) {
  m_strRequestedURL = url ? url : "";
  if (m_pOwner) m_pOwner->NewSourceFromPlugin(m_strRequestedURL.c_str());
  return 0;
}

int CHtmPluginInstance::GetURL(const char* url, const char* target) {
  std::string address = url ? url : "";
  if (address.empty() && m_pOwner) address = m_pOwner->DocumentURL();
  if (!target || !*target) return RequestURL(address.c_str());
  // A named target: the host of the control whose frame holds the plug-in's view navigates.
  const int live = HtmControlCount();
  if (live == 0) return 0;
  HWND view = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  HWND frameWindow = view ? ::GetParent(view) : nullptr;
  CRURUrizareCtrl *control = nullptr, *only = nullptr;
  CHtmFrameNode* frame = nullptr;
  for (int slot = 0, seen = 0; slot < kHtmMaxControls && seen < live && !control; ++slot) {
    CRURUrizareCtrl* c = HtmGetControlAt(slot);
    if (!c) continue;
    ++seen;
    only = c;
    CHtmFrameWnd* top = c->GetTopFrame();
    if (top && frameWindow) frame = top->m_node.FindByWindow(frameWindow);
    if (frame) control = c;
  }
  if (!control && live == 1) control = only;
  if (!control) return 0;
  control->FireDrawRequest(address.c_str(), 0, std::string(), std::vector<std::string>(), target,
                           frame ? ResolveTargetName(frame, target) : 0);
  return 0;
}

int CHtmPluginInstance::GetURLNotify(const char* url, const char* target, void* notifyData) {
  std::string address = url ? url : "";
  if (address.empty() && m_pOwner) address = m_pOwner->DocumentURL();
  m_strNotifyURL = address;
  m_pNotifyData = notifyData;
  return GetURL(address.c_str(), target);
}

BOOL CHtmPluginInstance::Close() {
  DestroyStream(NPRES_NETWORK_ERR);
  if (m_npp.pdata && m_npp.ndata && m_funcs.destroy) {
    NPSavedData* saved = nullptr;
    if (m_funcs.destroy(&m_npp, &saved) == NPERR_NO_ERROR && saved) {
      // Saved data comes from NPN_MemAlloc; anything else is not ours to free.
      HtmPluginBrowser::MemFree(saved->buf);
      HtmPluginBrowser::MemFree(saved);
    }
    m_npp.pdata = nullptr;
  }
  if (!m_hWnd) return TRUE;
  SetParentStyle(m_hWnd);
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, 0x93);
  return CWnd::DestroyWindow();
}

void CHtmPluginInstance::Shutdown() {
  if (m_bStarted) {
    {
      CSingleLock hold(&m_lock, TRUE);
      m_bAbort = 1;
    }
    if (m_bTimer) {
      KillTimer(kResumeTimer);
      m_bTimer = 0;
    }
    WaitForSingleObject(m_evFeed, kFeedWaitMs);
    Sleep(100);
    m_evFeed.SetEvent();
    Close();
    m_pData.reset();
    while (!m_tmpFiles.empty()) m_tmpFiles.pop_back();
  }
  if (m_pEntry) {
    CHtmPluginRegistry& registry = HtmPluginRegistry();
    std::lock_guard<std::recursive_mutex> hold(registry.m_lock);
    auto& list = m_pEntry->m_instances;
    const size_t before = list.size();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty() && before != 0) {
      if (m_pShutdown) {
        Sleep(200);
        m_pShutdown();
        ++m_pEntry->m_nShutdowns;
      }
      m_pEntry->Unload();
    }
  }
  delete this;
}

LRESULT CHtmPluginInstance::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (m_hWnd && m_bPlaced) {
        m_window.x = int16_t(LOWORD(lParam));
        m_window.y = int16_t(HIWORD(lParam));
        SetWindow();
      }
      return r;
    }
    case WM_SIZE: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (m_hWnd && m_bPlaced) {
        m_window.width = LOWORD(lParam);
        m_window.height = HIWORD(lParam);
        SetWindow();
      }
      return r;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT box{};
      if (dc && GetClipBox(dc, &box) != NULLREGION && !IsRectEmpty(&box)) {
        FillRect(dc, &box, pel::gdi::UniqueBrush(CreateSolidBrush(m_crBack)).get());
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_TIMER:
      if (wParam == kResumeTimer && m_bTimer) {
        KillTimer(kResumeTimer);
        m_bTimer = 0;
        FeedFileTimed(m_strDataPath.c_str(), m_nFeedOffset);
      }
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_PARENTNOTIFY: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (LOWORD(wParam) == WM_DESTROY) SetParentStyle(m_hWnd);
      return r;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
