// DYNSRC movies: the holder of an image element's movie, the module's movie availability, the
// image element's movie operations, and the shared palette helpers.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmovie.h"
#include "user/user.h"

IMPLEMENT_DYNAMIC(CAviOcx, CHtmOleControlWnd)

namespace {

enum : DISPID { kWidth = 6, kHeight = 7, kOpen = 8, kPlay = 9, kStop = 13 };
constexpr UINT kOpenForWrite = 0x3011;  // create, write, exclusive to this process

std::atomic<int> g_nextMovieId{30001};

// The data file closed, so that it is deleted with its object.
void DropFile(std::unique_ptr<CGenTmpFile>& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (...) {
  }
  file.reset();
}
std::atomic<int> g_movies{0};

}  // namespace

const CLSID& HtmAviPlayerClsid() {
  static const CLSID id = {0xC1D69533, 0x0852, 0x11CF, {0x96, 0xE0, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};
  return id;
}

int HtmMovieAvailability() {
  int v = g_movies.load();
  if (v != 0) return v;
  // Bits per pixel (times planes: the layer's surfaces have one).
  const int depth = [] {
    pel::gdi::WindowDC screen(nullptr);
    return screen ? GetDeviceCaps(screen.get(), BITSPIXEL) : 0;
  }();
  int decided = depth >= 15 ? 1 : -1;
  // A failure recorded meanwhile stays.
  g_movies.compare_exchange_strong(v, decided);
  return g_movies.load();
}

void HtmDisableMovies() { g_movies = -1; }

std::string HtmMovieFileSuffix(const char* url) {
  const char* dot = url ? std::strrchr(url, '.') : nullptr;
  if (!dot || !dot[1]) return "avi";
  // The suffix becomes part of a file name: only a short plain word is taken.
  const std::string suffix = dot + 1;
  if (suffix.size() > 8) return "avi";
  for (unsigned char c : suffix)
    if (!std::isalnum(c)) return "avi";
  return suffix;
}

// ---- the holder

HtmMovieHolder::HtmMovieHolder(CHtmImageElement* element, CHtmLink* link)
    : m_pLink(link), m_pElement(element), m_nControlId(HtmNextCycledId(g_nextMovieId, 30001, 40000)) {}

HtmMovieHolder::~HtmMovieHolder() {
  // A download still running writes no more and calls nothing of the element that goes.
  if (m_pSink) {
    m_pSink->Detach();
    m_pSink->Release();
  }
  // As DestroyControl, but without asking the window thread for the element that is going.
  if (m_pControl) {
    m_pControl->Call(kStop);
    m_pControl->DestroyWindow();
    delete m_pControl;
  }
  DropFile(m_pFile);
  if (m_pLink) m_pLink->Release();
  if (m_pElement) HtmUnmapControl(m_pElement);
}

CGenTmpFile* HtmMovieHolder::OpenDataFile() {
  if (!m_pLink) return nullptr;
  const char* url = m_pLink->GetFullURL();
  if (!url || !*url) return nullptr;
  if (m_pFile) return m_pFile.get();
  auto file = std::make_unique<CGenTmpFile>();
  if (!file->Open(kOpenForWrite, HtmMovieFileSuffix(url).c_str())) {
    m_nState = kFailed;
    // The download's thread may be asking: the holder goes on the element's window thread.
    if (!m_bFileFailed && m_pElement && m_pElement->m_pDocument) m_pElement->m_pDocument->PostCreateWindow(m_pElement);
    m_bFileFailed = true;
    return nullptr;
  }
  m_pFile = std::move(file);
  return m_pFile.get();
}

void HtmMovieHolder::DataFinished(bool success) {
  if (!success) {
    m_nState = kFailed;
    return;
  }
  if (m_pElement && m_pElement->m_pDocument) m_pElement->m_pDocument->PostCreateWindow(m_pElement);
  m_nState = kDataComplete;
}

int HtmMovieHolder::CreateControl(HWND parent) {
  if (m_pControl) return 1;
  if (!m_pLink) return 0;
  auto* control = new CAviOcx;
  if (!control->CreateControl(HtmAviPlayerClsid(), "VornAviAvi", WS_CHILD, {0, 0, 100, 100}, parent,
                              UINT(m_nControlId))) {
    m_nState = kFailed;
    HtmDisableMovies();
    delete control;
    return 0;
  }
  m_pControl = control;
  bool opened = false;
  const char* path = m_pFile ? m_pFile->GetTmpFileName() : nullptr;
  // The player reads the file itself: the download's handle is closed first.
  try {
    if (m_pFile) m_pFile->Close();
  } catch (...) {
    path = nullptr;
  }
  if (!path || FAILED(control->CallWithText(kOpen, path, &opened)) || !opened) {
    m_nState = kFailed;
    return 1;
  }
  LONG width = 0, height = 0;
  if (m_pElement && SUCCEEDED(control->GetLong(kWidth, &width)) && SUCCEEDED(control->GetLong(kHeight, &height))) {
    m_pElement->m_width.Set(width, kHtmSizeNatural);
    m_pElement->m_height.Set(height, kHtmSizeNatural);
  }
  m_nState = kControlCreated;
  if (m_pElement && m_pElement->m_pDocument) m_pElement->m_pDocument->PostRelayout(m_pElement);
  return 1;
}

// Shown once: every paint of the view shows its windows, and the movie must not start over.
void HtmMovieHolder::Show() {
  if (m_nState != kControlCreated || !m_pControl || m_bShown) return;
  ShowWindow(m_pControl->GetSafeHwnd(), SW_SHOW);
  m_pControl->Call(kPlay);
  m_bShown = true;
}

void HtmMovieHolder::Hide() {
  if (!m_bShown || !m_pControl) return;
  ShowWindow(m_pControl->GetSafeHwnd(), SW_HIDE);
  m_bShown = false;
}

void HtmMovieHolder::Move(POINT point, BOOL repaint, SIZE size) {
  if (m_nState != kControlCreated || !m_pControl) return;
  HWND hwnd = m_pControl->GetSafeHwnd();
  RECT r{};
  GetWindowRect(hwnd, &r);
  POINT target = point;
  ClientToScreen(GetParent(hwnd), &target);
  if (std::abs(r.left - target.x) <= 1 && std::abs(r.top - target.y) <= 1 && r.right - r.left == size.cx &&
      r.bottom - r.top == size.cy)
    return;
  MoveWindow(hwnd, point.x, point.y, size.cx, size.cy, repaint);
}

void HtmMovieHolder::Replay() {
  if (m_pControl && m_nState == kControlCreated) m_pControl->Call(kPlay);
}

void HtmMovieHolder::DestroyControl() {
  if (m_pControl) {
    m_pControl->Call(kStop);
    m_pControl->DestroyWindow();
    delete m_pControl;
    m_pControl = nullptr;
  }
  DropFile(m_pFile);
  m_bShown = false;
  if (m_pElement && m_pElement->m_pDocument) m_pElement->m_pDocument->PostLoadObject(m_pElement);
  m_nState = kDestroyed;
}

IHtmResourceSink* HtmMovieHolder::MakeSink() {
  const char* url = m_pLink ? m_pLink->GetFullURL() : nullptr;
  if (!url || !*url) return nullptr;
  if (m_pSink) {
    m_pSink->Detach();
    m_pSink->Release();
  }
  CHtmImageElement* element = m_pElement;
  m_pSink = new CHtmFileSink(
      url, [this]() -> CFile* { return OpenDataFile(); },
      [element](bool success, DWORD serial) {
        if (element) element->MovieDataFinished(success, serial);
      });
  m_pSink->AddRef();
  return m_pSink;
}

// ---- the image element's movie operations

int CHtmImageElement::LoadQuery() {
  return m_pMovie && m_pMovie->GetState() == HtmMovieHolder::kNew && GetMovieURL() && *GetMovieURL() ? 1 : 0;
}

IHtmResourceSink* CHtmImageElement::MakeLoadSink() { return m_pMovie ? m_pMovie->MakeSink() : nullptr; }

int CHtmImageElement::CreateControl(HWND parent) {
  if (!m_pMovie) return 0;
  if (!m_pMovie->FileFailed() && m_pMovie->CreateControl(parent)) {
    if (m_pDocument) HtmMapControl(m_pDocument->GetMainDocument(), m_pMovie->ControlId(), this);
    return 1;
  }
  delete m_pMovie;
  m_pMovie = nullptr;
  return 0;
}

void CHtmImageElement::ShowControl() {
  if (m_pMovie) m_pMovie->Show();
}

void CHtmImageElement::HideControl() {
  if (m_pMovie) m_pMovie->Hide();
}

int CHtmImageElement::GetMovieControlId() { return m_pMovie ? m_pMovie->ControlId() : 0; }

int CHtmImageElement::MovieDataFinished(bool success, DWORD requestId) {
  if (!m_pMovie) return 0;
  m_pMovie->DataFinished(success);
  if (m_pDocument) m_pDocument->PostAbortLoad(requestId);
  return 1;
}

CGenTmpFile* CHtmImageElement::GetMovieDataFile() { return m_pMovie ? m_pMovie->OpenDataFile() : nullptr; }

const char* CHtmImageElement::GetMovieURL() {
  return m_pMovie && m_pMovie->Link() ? m_pMovie->Link()->GetFullURL() : nullptr;
}

// ---- the shared palette

int HtmGetSharedPaletteMode() { return HtmPaletteMode(); }

void HtmRealizePalette(HDC dc, BOOL background) { HtmRealizeSharedPalette(dc, background); }

void HtmRebuildSharedPalette() { HtmRedecideSharedPalette(); }
