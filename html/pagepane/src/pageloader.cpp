// The page request and its data path: the notification procedure, the first block's dispatch
// by content type, the news road through newsrender, the end of the data and the page stream.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "newsrender/newsrender.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmload.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmspecial.h"
#include "win32/file.h"
#include "win32/owned.h"
#include "win32/time.h"
#include "win32/windows.h"

namespace {

constexpr DWORD kBusyWaitMs = 2000;
constexpr DWORD kLeaveWaitMs = 10000;

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The parser's end for a loader or page stream. A parser thread may be waiting for the window
// thread to run a script call of its page: an abort lets it go with 0 (the page's hand-over stays
// shut until it starts again); on any other end the window thread runs the calls handed to it
// while it waits for the parser, which parses the rest of its data first. False when its thread
// did not end in time: it may still read the stream, which must then outlive it.
bool StopParser(CHtmParser*& parser, int endCode, CHtmDocument* document) {
  if (!parser) return true;
  CRURUrizareCtrl* control = document && document->m_pFrame ? document->m_pFrame->m_pControl : nullptr;
  std::function<void()> whileWaiting;
  if (control) {
    CHtmScriptHost& host = control->m_scriptHost;
    if (endCode == 2) host.ShutDownHandOver(document);
    else if (GetCurrentThreadId() == host.m_ownerThread) whileWaiting = [&host] { host.RunHandedOver(); };
  }
  const bool ended = parser->Stop(endCode, whileWaiting) != 0;
  if (document && document->m_pParser == parser) document->m_pParser = nullptr;
  parser->Release();
  parser = nullptr;
  return ended;
}

// A page's parser is about to start: its script calls may be handed over again.
void OpenScriptHandOver(CHtmDocument* document) {
  if (CRURUrizareCtrl* control = document && document->m_pFrame ? document->m_pFrame->m_pControl : nullptr)
    control->m_scriptHost.OpenHandOver(document);
}

// A stream whose parser thread may still run is left to it (a small leak, never a read of
// freed memory).
void DropStream(CGenByteStream*& stream, bool parserEnded, const std::string& url) {
  if (parserEnded)
    delete stream;
  else if (stream)
    std::fprintf(stderr, "pagepane: the parser of %s did not stop in time; its stream is kept\n", url.c_str());
  stream = nullptr;
}

// Content the parser does not take, offered in turn to the page kinds the control makes itself:
// an image page, then a plug-in page. 1 when one of them took it.
int TakeOtherPage(CHtmPageLoader* loader, CAccessObject* access, const char* data, int count) {
  if (loader->TakeImagePage(access, data, count)) return 1;
  return loader->TakePluginPage(access);
}

}  // namespace

// ---- page loader

CHtmPageLoader::CHtmPageLoader(CHtmFrameNode* node, CHtmLoadList* list)
    : CHtmLoader(node, list), m_evBusy(TRUE, FALSE) {}

int CHtmPageLoader::Start(CHtmDocument* document, CAccessObject* access) {
  m_pDocument = document;
  if (!access) {
    DWORD flags = m_dwFlags | (m_bReload ? ACC_RELOAD : 0);
    m_strContentType.clear();
    // The request carries the post data up to its first NUL, as a string would.
    const size_t postLength = std::strlen(m_strPost.c_str());
    CAccessObject* a = RequestURL(m_strURL.c_str(), flags, postLength ? m_strPost.c_str() : nullptr,
                                  static_cast<int>(postLength), nullptr, 0, HtmPageNotifyProc,
                                  reinterpret_cast<LPARAM>(m_pList), static_cast<LPARAM>(m_dwSerial));
    if (!a) {
      m_nState = kFailed;
      return 0;
    }
    // A fast access may have notified already (its failure cleared nothing: no handle was set).
    CAccessObject* none = nullptr;
    if (m_nState.load() == kLoading) m_pAccess.compare_exchange_strong(none, a);
    m_dwStart = GetTickCount();
    return 1;
  }
  std::lock_guard<std::recursive_mutex> hold(m_dataLock);
  if (!OpenContent(access)) {
    if (TakeOtherPage(this, access, nullptr, 0)) {
      Finish(kFinished);
      return 1;
    }
    m_nState = kFailed;
    return 0;
  }
  m_pAccess = access;
  m_dwStart = GetTickCount();
  m_nExpected = GetAccessDataSize(access);
  RecordFirstBlock(access, true);
  CountPending();
  ResumeLoading(access, HtmPageNotifyProc, reinterpret_cast<LPARAM>(m_pList), static_cast<LPARAM>(m_dwSerial));
  return 1;
}

int CHtmPageLoader::TakeImagePage(CAccessObject* access, const char* data, int count) {
  // Only a type that names an image format can be taken: the image goes by it alone.
  if (strncasecmp(m_strContentType.c_str(), "image", 5) != 0 || !m_pDocument ||
      !HtmSniffImageFormat(m_strContentType.c_str(), nullptr, 0))
    return 0;
  CAccessObject* object = GetAccessObject(access);
  const std::string url = !m_strURL.empty() ? m_strURL : object && object->url ? object->url : "";
  if (url.empty()) return 0;
  if (m_pAccess.load() && count > 0) {
    // The image reads the data from its start.
    SuspendLoading(access);
    BackLoading(access, data, count);
  }
  // The page's address and status are the image's, as for any page.
  CHtmDocument* doc = m_pDocument;
  const std::string address = !IsBlank(m_strLocation) ? m_strLocation : url;
  doc->m_strAddress = address;
  doc->SetPageURL(address.c_str());
  m_bImagePage = HtmBuildImagePage(doc, access, url.c_str(), m_bReload || (m_dwFlags & ACC_RELOAD) != 0);
  if (m_bImagePage) RecordFirstBlock(access, true);
  return m_bImagePage;
}

CAccessObject* CHtmPageLoader::OpenContent(CAccessObject* access) {
  const char* type = access && access->contentType ? access->contentType : "";
  m_strContentType = type;
  const bool html = std::strcmp(type, "text/html") == 0;
  const bool plain = std::strcmp(type, "text/plain") == 0;
  const bool news = std::strcmp(type, "application/x-pl-news") == 0;
  if (!html && !plain && !news) return nullptr;
  if (news) {
    std::string from = IsBlank(m_strLocation) ? m_strURL : m_strLocation;
    from.erase(0, from.find_first_not_of(" \t\r\n"));
    const int article = NWROpen(from.c_str());
    // Below 1 no article was opened.
    if (article < 1) return nullptr;
    m_hArticle = article;
    if (access->responseHeader && *access->responseHeader) NWRSetHeader(article, access->responseHeader);
  }
  const int size = GetAccessDataSize(access);
  const LONG reserve = !news && size > 0 && size < 0x3FFFFFFF ? static_cast<LONG>(size) * 2 : 0;
  try {
    m_pStream = new CGenByteStream(reserve, 0);
    m_pEndSignal = m_pStream;
  } catch (...) {
    m_pStream = nullptr;
    return nullptr;
  }
  CHtmDocument* doc = m_pDocument;
  OpenScriptHandOver(doc);
  m_pParser = new CHtmParser(doc, m_pStream);
  if (plain) m_pParser->m_bPlainText = 1;
  if (html && GetAccessCacheFallback(access)) doc->m_dwRequestFlags |= 0x40;
  if (m_dwFlags & ACC_RELOAD) {
    doc->m_bReloaded = 1;
    CHtmImageCache::Get().MarkStale();  // the page's images are asked for again
  }
  doc->m_pParser = m_pParser;
  m_pAccessObject = access;
  // The address is the document's before its parser can read it.
  const std::string address = !IsBlank(m_strLocation) ? m_strLocation : (access->url ? access->url : m_strURL);
  doc->m_strAddress = address;
  doc->SetPageURL(address.c_str());
  doc->m_nCharsetCode = access->codeType == kKanjiJis ? 1 : access->codeType == kKanjiEuc ? 2 : 0;
  m_pParser->Start();
  if (m_pNode && !m_pNode->m_pParent && m_pNode->GetControl()) {
    CRURUrizareCtrl* ctrl = m_pNode->GetControl();
    std::lock_guard<std::mutex> page(ctrl->m_pageLock);
    ctrl->m_strHeader = access->responseHeader ? access->responseHeader : "";
  }
  return access;
}

void CHtmPageLoader::RecordFirstBlock(CAccessObject* access, bool resumed) {
  CHtmDocument* doc = m_pDocument;
  const std::string address = doc->m_strAddress;
  const size_t hash = address.find('#');
  if (hash != std::string::npos && m_pNode && m_pNode->m_pWnd) m_pNode->m_pWnd->m_strAnchor = address.substr(hash + 1);
  doc->m_nListingMode = 0;
  if (!resumed) {
    m_nReceived += m_nLastBlock;
    m_nExpected = GetAccessDataSize(access);
  }
  CRURUrizareCtrl* ctrl = m_pNode ? m_pNode->GetControl() : nullptr;
  if (ctrl && !m_pNode->m_pParent) {
    std::lock_guard<std::mutex> page(ctrl->m_pageLock);
    ctrl->m_strPageURL = address;
    ctrl->m_strPageTitle.clear();  // the last page's; this page's comes with its TITLE
    ctrl->m_strPageType = m_strContentType;
    ctrl->m_strPageCacheFile = access->cacheFile ? access->cacheFile : "";
    ctrl->m_nPageReceived = m_nReceived;
    if (ctrl->m_strFirstURL.empty()) ctrl->m_strFirstURL = address;
  }
  if (ctrl) ctrl->m_bPageStarted = true;
  doc->m_nFirstDate = static_cast<LONG>(GetAccessLoadDate(access));
  m_nPendingCount = 1;
}

void CHtmPageLoader::CountPending() {
  // Counted and announced outside the data lock: the sums take every list's lock, and an
  // abort holding a list's lock waits for the data lock.
  const int pending = m_nPendingCount.exchange(0);
  if (!pending) return;
  if (pending == 1)
    m_pList->CountReceived(this);
  else
    m_pList->CountProgress(this);
  if (CRURUrizareCtrl* ctrl = m_pNode ? m_pNode->GetControl() : nullptr) ctrl->FireProcessStatus();
}

bool CHtmPageLoader::AppendToStream(const char* data, int count) {
  if (!m_pStream) return false;
  if (m_pStream->SetData(reinterpret_cast<BYTE*>(const_cast<char*>(data)), count)) return true;
  if (m_pStream->IsExhausted())
    std::fprintf(stderr, "pagepane: %s is cut: the page outgrew its stream's reservation of %ld bytes\n",
                 m_strURL.c_str(), static_cast<long>(m_pStream->GetReserveSize()));
  return false;
}

int CHtmPageLoader::OnData(CAccessObject* access, const char* data, int count) {
  std::lock_guard<std::recursive_mutex> hold(m_dataLock);
  if (m_nState.load() != kLoading || !m_pAccess.load() || m_bAborting.load()) return 1;
  m_nLastBlock = count;
  if (m_strContentType.empty() && !m_pStream && !m_hArticle) {
    if (!OpenContent(access)) {
      m_evBusy.ResetEvent();
      if (TakeOtherPage(this, access, data, count)) {
        m_pAccess = nullptr;
        Finish(kFinished);
        m_evBusy.SetEvent();
        return 1;
      }
      SuspendLoading(access);
      BackLoading(access, data, count);
      m_pAccess = nullptr;
      m_nState = kFailed;
      if (CRURUrizareCtrl* ctrl = m_pNode ? m_pNode->GetControl() : nullptr) ctrl->FireDrawRefuse(access);
      m_evBusy.SetEvent();
      return 0;
    }
    if (m_hArticle) {
      NWRSetData(m_hArticle, reinterpret_cast<const unsigned char*>(data), count);
    } else if (!AppendToStream(data, count)) {
      m_nLastBlock = 0;  // not in the stream: not received
      RecordFirstBlock(access, false);
      return -1;
    }
    RecordFirstBlock(access, false);
    return 1;
  }
  if (m_hArticle) {
    NWRSetData(m_hArticle, reinterpret_cast<const unsigned char*>(data), count);
    return 1;
  }
  if (!AppendToStream(data, count)) return -1;
  m_nElapsed = static_cast<LONG>(GetTickCount() - m_dwStart);
  m_nReceived += count;
  m_nExpected = GetAccessDataSize(access);
  CRURUrizareCtrl* ctrl = m_pNode ? m_pNode->GetControl() : nullptr;
  if (ctrl && !m_pNode->m_pParent) {
    std::lock_guard<std::mutex> page(ctrl->m_pageLock);
    ctrl->m_nPageReceived = m_nReceived;
  }
  m_nPendingCount = 2;
  return 1;
}

void CHtmPageLoader::FinishNews() {
  NWRSetData(m_hArticle, nullptr, 0);
  char name[1024];
  int headerLength = 0;
  if (NWRGetFileName(m_hArticle, nullptr, name, sizeof name, &headerLength, 1) && headerLength > 0) {
    std::vector<char> header(static_cast<size_t>(headerLength) + 1);
    if (NWRGetDisplayHeader(m_hArticle, nullptr, header.data(), headerLength + 1))
      AppendToStream(header.data(), static_cast<int>(std::strlen(header.data())));
    pel::win32::UniqueHandle f(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (f) {
      const int body = NWRGetBodyPos(m_hArticle, nullptr);
      SetFilePointer(f.get(), body > 0 ? body : 0, nullptr, FILE_BEGIN);
      char buf[1024];
      DWORD got = 0;
      while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        if (!AppendToStream(buf, static_cast<int>(got))) break;
    }
  }
  NWRClose(m_hArticle);
  m_hArticle = 0;
}

void CHtmPageLoader::Finish(int endCode) {
  std::lock_guard<std::recursive_mutex> hold(m_dataLock);
  m_nState = endCode;
  if (m_hArticle) FinishNews();
  if (m_pStream) {
    m_pStream->SetEOF();
  } else if ((m_strContentType.empty() || m_bImagePage) && m_pNode && m_pNode->m_pWnd) {
    // No parser ends these pages: the frame window ends the load.
    PostMessageA(m_pNode->m_pWnd->GetSafeHwnd(), HTM_WM_EMPTY_PAGE, 0, 0);
  }
}

void CHtmPageLoader::Notify(CAccessObject* access, const char* data, int count) {
  struct Inside {
    std::atomic<int>& n;
    explicit Inside(std::atomic<int>& count) : n(count) { ++n; }
    ~Inside() { --n; }
  } inside(m_nInNotify);
  // Once ended (finished, failed or refused) the page takes nothing more: a late end of a
  // refused access would turn the refusal into a finished page that never ends its load.
  if (m_bAborting.load() || m_nState.load() != kLoading) return;
  CAccessObject* mine = m_pAccess.load();
  // A notification of an access the loader no longer follows.
  if (mine && mine != access) return;
  if (!mine && m_nState.load() == kLoading && count != 0 && count != -1 && m_strContentType.empty()) {
    // The first block can beat RequestURL's return to the window thread.
    CAccessObject* none = nullptr;
    m_pAccess.compare_exchange_strong(none, access);
  }
  if (count == 0) {
    m_pAccess = nullptr;
    Finish(kFinished);
  } else if (count == -1) {
    m_pAccess = nullptr;
    bool started;
    {
      std::lock_guard<std::recursive_mutex> hold(m_dataLock);
      started = m_pStream != nullptr;
    }
    if (!started) {
      m_nState = kFailed;
      // The window thread ends the loader, as for any page that ends: never from an access
      // thread, which the abort would wait for.
      if (m_pNode && m_pNode->m_pWnd)
        PostMessageA(m_pNode->m_pWnd->GetSafeHwnd(), HTM_WM_PRIVATE, 22, static_cast<LPARAM>(m_dwSerial));
    } else {
      Finish(kFailed);
    }
  } else if (count > 0) {
    const int r = OnData(access, data, count);
    CountPending();
    if (r == 0) Finish(kRefused);
    if (r < 0) {
      m_pAccess = nullptr;
      CancelLoading(access);
      Finish(kFailed);
    }
  }
}

void CHtmPageLoader::Abort(int endCode) {
  if (m_bAborting.exchange(1)) return;
  AddRef();
  WaitForSingleObject(m_evBusy, kBusyWaitMs);
  m_evBusy.SetEvent();
  // A notification still inside uses the frame's node and list, which may go right after this
  // abort: it is let out first (a write waiting for the parser is ended; the parser's stop ends
  // the stream anyway).
  if (m_nInNotify.load() > 0)
    if (CGenByteStream* stream = m_pEndSignal.load()) {
      // The abort's reason first, so the parser never takes the early end for a normal one.
      if (endCode != 1 && m_pDocument) m_pDocument->FoundEOF(endCode == 2 ? 2 : 3);
      stream->SetEOF();
    }
  for (DWORD waited = 0; m_nInNotify.load() > 0 && waited < kLeaveWaitMs; ++waited) Sleep(1);
  if (m_nInNotify.load() > 0) std::fprintf(stderr, "pagepane: a notification of %s is still running\n", m_strURL.c_str());
  if (m_pNode && m_pNode->m_pWnd) m_pNode->m_pWnd->ClearPageLoader(this);
  m_pList->Remove(this);
  if (CAccessObject* a = m_pAccess.exchange(nullptr)) {
    CancelLoading(a);
    int loading = kLoading;
    m_nState.compare_exchange_strong(loading, kCancelled);
  }
  CHtmParser* parser;
  {
    std::lock_guard<std::recursive_mutex> hold(m_dataLock);
    if (m_hArticle) {
      NWRClose(m_hArticle);
      m_hArticle = 0;
    }
    if (endCode != 2 && m_pStream) m_pStream->SetEOF();
    parser = m_pParser;
    m_pParser = nullptr;
  }
  const bool ended = StopParser(parser, endCode, m_pDocument);
  {
    std::lock_guard<std::recursive_mutex> hold(m_dataLock);
    m_pEndSignal = nullptr;
    DropStream(m_pStream, ended, m_strURL);
  }
  if (m_pNode && m_pNode->GetControl()) m_pNode->GetControl()->FinishLoading(0);
  Release();
}

BOOL CALLBACK HtmPageNotifyProc(CAccessObject* access, const char* data, int count, LPARAM list, LPARAM serial) {
  CHtmLoader* found = CHtmLoadList::FindLive(list, static_cast<DWORD>(serial));
  if (!found) return TRUE;
  if (auto* page = dynamic_cast<CHtmPageLoader*>(found)) page->Notify(access, data, count);
  found->Release();
  return TRUE;
}

// ---- resource loader

namespace {

BOOL CALLBACK HtmResourceNotifyProc(CAccessObject* access, const char* data, int count, LPARAM list, LPARAM serial) {
  CHtmLoader* found = CHtmLoadList::FindLive(list, static_cast<DWORD>(serial));
  if (!found) return TRUE;
  if (auto* r = dynamic_cast<CHtmResourceLoader*>(found)) {
    std::lock_guard<std::recursive_mutex> hold(r->m_lock);
    if (r->m_pAccess.load() == access && r->m_pSink) {
      bool end = count <= 0;
      if (end) r->m_pAccess = nullptr;
      const BOOL taken = r->m_pSink->OnData(access, data, count);
      r->m_nState = count == 0 ? CHtmLoader::kFinished : count < 0 ? CHtmLoader::kFailed : CHtmLoader::kLoading;
      if (!end && !taken) {
        // The sink refused the data: the load ends there, what the access still brings is ignored.
        r->m_pAccess = nullptr;
        r->m_pSink->OnData(access, nullptr, -1);
        r->m_nState = CHtmLoader::kFailed;
        end = true;
      }
      // The loader leaves its frame's loads on the window thread, which then checks the page's end.
      HWND frame = end && r->m_pNode && r->m_pNode->m_pWnd ? r->m_pNode->m_pWnd->GetSafeHwnd() : nullptr;
      if (frame) PostMessageA(frame, HTM_WM_PRIVATE, 12, static_cast<LPARAM>(r->m_dwSerial));
    }
  }
  found->Release();
  return TRUE;
}

}  // namespace

CHtmResourceLoader::~CHtmResourceLoader() {
  if (m_pSink) m_pSink->Release();
}

int CHtmResourceLoader::Start(IHtmResourceRequester* requester, IHtmResourceSink* sink, const char* url) {
  if (!sink) return 0;
  sink->AddRef();
  {
    // Held across the request: a first block that comes before the loader knows its access
    // waits here instead of being taken for another access's and dropped.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_pRequester = requester;
    m_pSink = sink;
    const char* address = url && *url ? url : sink->GetURL();
    CAccessObject* a = address ? RequestURL(address, m_bReload ? ACC_RELOAD : 0, nullptr, 0, nullptr, 0,
                                            HtmResourceNotifyProc, reinterpret_cast<LPARAM>(m_pList),
                                            static_cast<LPARAM>(m_dwSerial))
                               : nullptr;
    if (a) {
      m_pAccess = a;
      m_dwStart = GetTickCount();
      sink->SetRequestSerial(m_dwSerial);
      return 1;
    }
    m_pRequester = nullptr;
    m_pSink = nullptr;
  }
  if (requester) requester->OnFailure(m_dwSerial);
  sink->Release();
  return 0;
}

void CHtmResourceLoader::Abort(int) {
  AddRef();
  m_pList->Remove(this);
  if (CAccessObject* a = m_pAccess.exchange(nullptr)) {
    CancelLoading(a);
    int loading = kLoading;
    m_nState.compare_exchange_strong(loading, kCancelled);
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pSink) m_pSink->Release();
    m_pSink = nullptr;
  }
  if (m_pNode && m_pNode->GetControl()) m_pNode->GetControl()->FinishLoading(0);
  Release();
}

// ---- page stream

CHtmPageStream::~CHtmPageStream() { Close(2); }

int CHtmPageStream::Open(const char* contentType) {
  m_bEnded = 0;
  m_pDocument->m_dwRequestFlags = 0;
  m_pStream = new CGenByteStream(0, 0);
  OpenScriptHandOver(m_pDocument);
  m_pParser = new CHtmParser(m_pDocument, m_pStream);
  if (contentType && strncasecmp(contentType, "text/plain", 10) == 0) m_pParser->m_bPlainText = 1;
  m_pDocument->m_pParser = m_pParser;
  m_pParser->Start();
  return 1;
}

int CHtmPageStream::Write(const char* data, int length) {
  if (m_bEnded || !m_pStream) return 0;
  if (length < 0) length = data ? static_cast<int>(std::strlen(data)) : 0;
  if (length == 0) return SetEOF();
  return m_pStream->SetData(reinterpret_cast<BYTE*>(const_cast<char*>(data)), length) ? 1 : 0;
}

int CHtmPageStream::WriteFile(const char* path) {
  if (m_bEnded || !m_pStream || !path) return 0;
  pel::win32::UniqueHandle f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return 0;
  char buf[256];
  DWORD got = 0;
  int ok = 1;
  while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) {
    if (got && !m_pStream->SetData(reinterpret_cast<BYTE*>(buf), static_cast<int>(got))) ok = 0;
    if (got < sizeof buf || !ok) break;
  }
  return ok;
}

int CHtmPageStream::SetEOF() {
  m_bEnded = 1;
  if (!m_pStream) return 0;
  m_pStream->SetEOF();
  return 1;
}

int CHtmPageStream::Close(int mode) {
  m_bEnded = 1;
  if (m_pStream) m_pStream->SetEOF();
  const bool ended = StopParser(m_pParser, mode, m_pDocument);
  DropStream(m_pStream, ended, "a page of the control's own");
  return 1;
}
