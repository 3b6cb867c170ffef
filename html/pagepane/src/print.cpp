// The print job: settings, the print dialog, the page geometry, header and footer, the page
// loop with its copies, cancelling, and the screen layout given back afterwards.
#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/owned.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmprint.h"
#include "pagepane/htmview.h"
#include "trailbook/prefs.h"
#include "user/printdlg.h"
#include "win32/windows.h"

namespace {

constexpr size_t kNameBytes = 256;
constexpr int kStatusDocument = 201, kStatusPage = 204;
constexpr char kStatusClass[] = "PelHtmPrintStatus";

// One job at a time per process: the status window and its cancel flag.
HWND g_status = nullptr;
bool g_cancelled = false;

int32_t DeviceToHm(int32_t v, int dpi) { return static_cast<int32_t>(int64_t(v) * 2540 / std::max(1, dpi)); }
int32_t HmToDevice(int32_t v, int dpi) { return static_cast<int32_t>((int64_t(v) * dpi + 1270) / 2540); }

// Appends `piece` while the name stays within its bytes (never cutting a double-byte character).
void AppendBounded(std::string& name, const std::string& piece) {
  for (size_t i = 0; i < piece.size();) {
    const size_t n = IsDBCSLeadByte(static_cast<BYTE>(piece[i])) && i + 1 < piece.size() ? 2 : 1;
    if (name.size() + n > kNameBytes) return;
    name.append(piece, i, n);
    i += n;
  }
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        g_cancelled = true;
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_CLOSE:
      g_cancelled = true;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (g_status == hwnd) g_status = nullptr;
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// The status dialog: the document's name as the caption and in item 201, the page in 204, and
// Cancel; centred on its parent.
HWND CreateStatus(HWND parent, const std::string& caption, const std::string& statusName) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &StatusProc;
    wc.lpszClassName = kStatusClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    registered = RegisterClassA(&wc) != 0;
  }
  const int w = 300, h = 130;
  RECT pr{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (parent) GetWindowRect(parent, &pr);
  const int x = pr.left + (pr.right - pr.left - w) / 2, y = pr.top + (pr.bottom - pr.top - h) / 2;
  HWND dlg = CreateWindowExA(0, kStatusClass, caption.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, w, h, parent,
                             nullptr, nullptr, nullptr);
  if (!dlg) return nullptr;
  auto child = [&](const char* cls, const char* text, DWORD style, int id, int cx, int cy, int cw, int ch) {
    CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, cx, cy, cw, ch, dlg,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  child("STATIC", statusName.c_str(), SS_CENTER, kStatusDocument, 10, 10, w - 20, 18);
  child("STATIC", "", SS_CENTER, kStatusPage, 10, 34, w - 20, 18);
  child("BUTTON", "キャンセル", BS_DEFPUSHBUTTON, IDCANCEL, (w - 80) / 2, 62, 80, 24);
  g_cancelled = false;
  return dlg;
}

}  // namespace

// The thread's messages are pumped while pages spool, so that the status dialog and the other
// windows stay responsive (the view is disabled and does not paint meanwhile).
BOOL CALLBACK HtmPrintAbortProc(HDC, int) {
  MSG msg;
  while (!g_cancelled && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return FALSE;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (!g_status || !IsDialogMessageA(g_status, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return g_cancelled ? FALSE : TRUE;
}

void HtmCancelPrinting() {
  if (g_status) SendMessageA(g_status, WM_COMMAND, IDCANCEL, 0);
}

HWND HtmPrintStatusWindow() { return g_status; }

int HtmFormatNumber(int32_t value, char* out, DWORD flags) {
  if (!out) return 0;
  const int width = int(flags & 15), point = int(flags >> 4 & 15);
  if ((flags & 0x1000) && value <= 0) {
    out[0] = 0;
    return 0;
  }
  const int limit = width ? width : 15;
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  char reversed[16];
  int n = 0;
  bool pointDone = point == 0;
  while (n < limit) {
    if (point >= 1 && n == point) {
      reversed[n++] = '.';
      pointDone = true;
      continue;
    }
    reversed[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
    if (magnitude == 0 && pointDone) break;
  }
  if (n < limit) {
    if (value < 0 && (flags & 0x100)) reversed[n++] = '-';
    else if (value >= 0 && (flags & 0x200)) reversed[n++] = '+';
  }
  if (flags & 0x800)
    while (n < width) reversed[n++] = (flags & 0x400) ? '0' : ' ';
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = 0;
  return n;
}

// ---- the job

CHtmPrintJob::~CHtmPrintJob() {
  if (laidOut_) RestoreScreenLayout();
}

BOOL CHtmPrintJob::Init(const HtmPrintSettings& settings) {
  if (g_status && !IsWindow(g_status)) g_status = nullptr;
  settings_ = settings;
  title_ = settings.title ? settings.title : "";
  url_ = settings.url ? settings.url : "";
  settings_.title = title_.c_str();
  settings_.url = url_.c_str();
  // The document name: the title, two blanks, "( ", the URL and " )", each piece as room lasts.
  m_strDocName.clear();
  AppendBounded(m_strDocName, title_);
  AppendBounded(m_strDocName, "  ( ");
  AppendBounded(m_strDocName, url_);
  AppendBounded(m_strDocName, " )");
  m_strStatusName.clear();
  AppendBounded(m_strStatusName, title_.empty() ? url_ : title_);
  // Margins: millimetres to HIMETRIC; a header or footer needs 10 mm; none is under 2 mm.
  int32_t m[4] = {int32_t(settings.left) * 100, int32_t(settings.top) * 100, int32_t(settings.right) * 100,
                  int32_t(settings.bottom) * 100};
  for (int32_t& v : m) v = std::clamp<int32_t>(v, -100000, 100000);
  if (settings.header && m[1] < 1000) m[1] = 1000;
  if (settings.footer && m[3] < 1000) m[3] = 1000;
  for (int32_t& v : m)
    if (v <= 0) v = 200;
  m_marginsHm = {m[0], m[1], m[2], m[3]};
  view_ = settings.view;
  document_ = settings.document;
  layout_ = settings.layout;
  if (!view_ || !document_ || !layout_) return FALSE;
  root_ = document_->m_store.Root();
  if (root_ == kHtmNone || !document_->m_store.ReadBlockEntry(root_, &savedRoot_)) return FALSE;
  return TRUE;
}

BOOL CHtmPrintJob::Run() {
  if (!view_ || !document_ || root_ == kHtmNone) return FALSE;
  CHtmBlockStore& store = document_->m_store;
  HWND owner = view_->GetSafeHwnd();
  // Nothing but the end mark in the root: nothing to print.
  if (store.GetCellCountOfBlock(root_) <= 1) {
    MessageBoxA(owner, "印刷するデータがありません", "Error", MB_OK | MB_ICONSTOP);
    return TRUE;
  }
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
  pd.nCopies = 1;
  pd.hDC = nullptr;
  store.SetLayoutFlags(store.LayoutFlags() | 1);
  view_->Painter().m_bPrinting = true;
  int result = 1;
  const BOOL chosen = PrintDlgA(&pd);
  const pel::gdi::MemoryDC printer(pd.hDC);  // the dialog's printer DC is ours to delete
  if (chosen && printer) result = Print(printer.get(), std::max<int>(1, pd.nCopies));
  store.SetLayoutFlags(store.LayoutFlags() & ~1);
  view_->Painter().m_bPrinting = false;
  // The pictures are made for the screen again: the next page that shows one asks for it anew
  // (the ones on screen stay as they are).
  CHtmImageCache::Get().MarkStale();
  if (laidOut_) RestoreScreenLayout();
  if (HWND v = view_->GetSafeHwnd()) {
    InvalidateRect(v, nullptr, TRUE);
    UpdateWindow(v);
  }
  return result ? TRUE : FALSE;
}

void CHtmPrintJob::LayOutForPaper(HDC) {
  CHtmBlockStore& store = document_->m_store;
  // The root takes the printable width, with the left and right margins as its own.
  const HtmRect margins{m_page.marginsHm.left, 0, m_page.marginsHm.right, 0};
  const bool vertical = store.IsBlockVertical(root_) != 0;
  const HtmRect outer = vertical ? HtmRect{0, 0, m_page.printableHm.right, m_page.windowHeight}
                                 : HtmRect{0, 0, m_page.printableHm.right, kHtmNone};
  store.ResizeBlock(root_, outer, margins, true);
  laidOut_ = true;
  PlaceRootChildren();
  store.SelectBlock(root_);
  // The extent of everything placed: the root's content and every block beside it.
  HtmRect extent{0, 0, 0, 0};
  const SIZE content = store.GetContentSize();
  // The root itself is as wide as the paper; what is wider is a block running past it.
  extent.right = m_page.printableHm.right;
  extent.bottom = content.cy;
  const int32_t count = store.Table().Count();
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    if (id == root_ || !store.ReadBlockEntry(id, &e) || (e.flags & 4) || e.placed.left == kHtmNone ||
        e.placed.right == kHtmNone)
      continue;
    extent.right = std::max(extent.right, e.placed.right + m_page.marginsHm.right);
    if (e.placed.bottom != kHtmNone) extent.bottom = std::max(extent.bottom, e.placed.bottom);
  }
  m_contentExtent = extent;
}

void CHtmPrintJob::RestoreScreenLayout() {
  laidOut_ = false;
  if (!document_ || root_ == kHtmNone) return;
  CHtmBlockStore& store = document_->m_store;
  store.ResizeBlock(root_, savedRoot_.outer, savedRoot_.margins, true);
  PlaceRootChildren();
  store.SelectBlock(root_);
}

// The blocks in the root's lines take their places under the root's new ones.
void CHtmPrintJob::PlaceRootChildren() {
  CHtmBlockStore& store = document_->m_store;
  HtmBlockEntry root;
  if (!store.ReadBlockEntry(root_, &root)) return;
  const int32_t count = store.Table().Count();
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    if (id != root_ && store.ReadBlockEntry(id, &e) && e.parent == root_) store.RepositionSubtree(id, root_, root);
  }
}

// The bottom of the page window from `top`: before the first root line that starts inside the
// window and does not end in it (so no line is cut in two), else the window's own bottom.
int32_t CHtmPrintJob::PageBottom(int32_t top, int32_t limit) {
  CHtmBlockStore& store = document_->m_store;
  if (!store.SelectBlock(root_)) return limit;
  const int32_t lines = store.CurrentState().terminatingLine;
  m_page.firstLine = m_page.lastLine = kHtmNone;
  int32_t bottom = limit;
  for (int32_t n = 0; n < lines && n < CHtmBlockStore::kMaxLines; ++n) {
    const HtmLineRecord l = store.GetLine(DWORD(n));
    const int32_t y0 = store.PointToView(l.contentStart, l.top).y, y1 = y0 + l.ascent + l.descent;
    if (y1 <= top) continue;
    if (y0 >= limit) break;
    if (y1 > limit) {
      if (y0 > top) bottom = y0;
      break;
    }
    if (m_page.firstLine == kHtmNone) m_page.firstLine = n;
    m_page.lastLine = n;
  }
  return bottom;
}

void CHtmPrintJob::DrawHeaderFooter(HDC dc, const std::string& text, bool header) {
  CHtmBlockStore& store = document_->m_store;
  // Size 2 of the page's font sizes, in the fixed face: its blanks keep the name's spacing.
  const int32_t em = std::max<int32_t>(1, HmToDevice(store.FontHeightEntry(2), dpi_));
  LOGFONTA lf{};
  lf.lfHeight = -em;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  std::strncpy(lf.lfFaceName, "ＭＳ ゴシック", LF_FACESIZE - 1);
  pel::gdi::UniqueFont font(CreateFontIndirectA(&lf));
  HGDIOBJ old = SelectObject(dc, font.get());
  SIZE size{0, 0};
  int32_t widthHm = 2000;
  if (GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size) && size.cx > 0)
    widthHm = DeviceToHm(size.cx, dpi_);
  const int32_t heightHm = DeviceToHm(size.cy > 0 ? size.cy : em, dpi_);
  int32_t x, y;
  if (header) {
    x = std::max<int32_t>(0, m_page.contentHm.right - widthHm - 600);
    y = std::max<int32_t>(0, m_page.contentHm.top - 600 - heightHm);
  } else {
    x = (m_page.contentHm.right - m_page.contentHm.left) / 2;
    y = m_page.contentHm.bottom + 600;
  }
  SelectClipRgn(dc, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  TextOutA(dc, HmToDevice(x, dpi_), HmToDevice(y, dpi_), text.c_str(), int(text.size()));
  SelectObject(dc, old);
}

int CHtmPrintJob::Print(HDC dc, int copies) {
  m_nCopies = copies;
  HWND owner = view_->GetSafeHwnd();
  SetAbortProc(dc, &HtmPrintAbortProc);
  EnableWindow(owner, FALSE);
  g_status = CreateStatus(owner, m_strDocName, m_strStatusName);
  if (HPALETTE palette = HtmGetSharedPalette()) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  DOCINFOA info{sizeof(DOCINFOA), m_strDocName.c_str(), nullptr, nullptr, 0};
  if (StartDocA(dc, &info) <= 0) {
    EnableWindow(owner, TRUE);
    if (g_status) DestroyWindow(g_status);
    g_status = nullptr;
    MessageBoxA(owner, "印刷を開始できませんでした。", "Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  dpi_ = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  // The page: the printing offset and the paper's size by escape (0 when the device has none).
  POINT offset{0, 0}, physical{0, 0};
  if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) offset = {0, 0};
  if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &physical) <= 0) physical = {0, 0};
  HtmPrintPage& p = m_page;
  p = HtmPrintPage{};
  p.offset = offset;
  p.offsetHm = {DeviceToHm(offset.x, dpi_), DeviceToHm(offset.y, dpi_)};
  p.printable = {0, 0, std::max<LONG>(0, physical.x - offset.x), GetDeviceCaps(dc, VERTRES)};
  p.printableHm = {0, 0, DeviceToHm(p.printable.right, dpi_), DeviceToHm(p.printable.bottom, dpi_)};
  // The content: the printable area less the margins (none where they leave nothing).
  HtmRect mg = m_marginsHm;
  if (p.printableHm.bottom <= mg.top + mg.bottom) mg.top = mg.bottom = 0;
  p.windowHeight = p.printableHm.bottom - mg.top - mg.bottom;
  mg.left = std::max<int32_t>(0, mg.left - p.offsetHm.x);
  mg.top = std::max<int32_t>(0, mg.top - p.offsetHm.y);
  p.marginsHm = mg;
  p.contentHm = {mg.left, mg.top, p.printableHm.right - mg.right, p.printableHm.bottom - mg.bottom};
  p.content = {HmToDevice(p.contentHm.left, dpi_), HmToDevice(p.contentHm.top, dpi_),
               HmToDevice(p.contentHm.right, dpi_), HmToDevice(p.contentHm.bottom, dpi_)};
  p.window = {0, 0, p.printableHm.right, p.windowHeight};
  LayOutForPaper(dc);
  // Scaled down when the content is wider than the paper, but not below 640/1024 of its size.
  m_nPageWidth = p.printableHm.right;
  m_nContentWidth = m_contentExtent.right - m_contentExtent.left;
  m_bScale = m_nContentWidth > m_nPageWidth && m_nContentWidth > 0 &&
             int64_t(m_nPageWidth) * 1024 / m_nContentWidth > 640;
  const double scale = m_bScale ? double(m_nContentWidth) / m_nPageWidth : 1.0;

  CHtmPrintPainter painter(document_->m_store);
  painter.m_painter.m_pSettings = view_->Painter().m_pSettings;
  painter.m_painter.m_docLinkColour = view_->Painter().m_docLinkColour;
  painter.m_painter.m_docVisitedColour = view_->Painter().m_docVisitedColour;
  painter.m_painter.m_pageBackground = 0xFFFFFF;
  if (const HtmColorSettings* c = painter.m_painter.m_pSettings) {
    painter.m_bIgnoreColours = c->nonDocColor != 0;
    painter.m_bCustomLight = c->bTableLight != 0;
    painter.m_customLight = c->tableLight;
    painter.m_bCustomDark = c->bTableDark != 0;
    painter.m_customDark = c->tableDark;
  }
  painter.m_pLayout = layout_;
  painter.m_nDpi = dpi_;
  if (m_bScale) {
    painter.m_nScaleNum = m_nPageWidth;
    painter.m_nScaleDen = m_nContentWidth;
  }

  const int32_t windowDoc = std::max<int32_t>(1, int32_t(p.windowHeight * scale));
  const int32_t end = m_contentExtent.bottom;
  int32_t top = 0;
  bool done = false, failed = false;
  for (p.page = 1; p.page <= kMostPages && !done && !failed; ++p.page) {
    if (g_status) {
      const std::string text = "ページ " + std::to_string(p.page);
      SetDlgItemTextA(g_status, kStatusPage, text.c_str());
    }
    if (settings_.footer) {
      char number[24];
      HtmFormatNumber(p.page, number, 0x909);
      m_strFooter = "- ";
      m_strFooter.append(number).append(" -");
    }
    if (p.page == 1) p.prevFirst = p.prevLast = kHtmNone;
    else p.prevFirst = p.firstLine, p.prevLast = p.lastLine;
    const int32_t bottom = PageBottom(top, top + windowDoc);
    p.window = {0, top, p.printableHm.right, bottom};
    for (int copy = 0; copy < copies && !failed; ++copy) {
      if (StartPage(dc) <= 0) {
        failed = true;
        break;
      }
      painter.PrintPage(dc, p);
      if (settings_.header) DrawHeaderFooter(dc, m_strDocName, true);
      if (settings_.footer) DrawHeaderFooter(dc, m_strFooter, false);
      if (EndPage(dc) <= 0 || !HtmPrintAbortProc(dc, 0)) failed = true;
    }
    if (failed) break;
    ++m_nPages;
    if (bottom >= end - 1) done = true;
    else top = bottom > top ? bottom : top + windowDoc + 1;
  }
  if (settings_.header) m_strHeader = m_strDocName;
  m_nObjectsPrinted = painter.m_nObjectsPrinted;
  m_nBoxesChecked = painter.m_nBoxesChecked;
  m_nBoxesClear = painter.m_nBoxesClear;
  painter.RemoveControlTexts();
  if (failed) AbortDoc(dc);
  else EndDoc(dc);
  EnableWindow(owner, TRUE);
  if (g_status) DestroyWindow(g_status);
  g_status = nullptr;
  RestoreScreenLayout();
  return 1;
}

// ---- the command

int HtmPrintView(CHtmView* view, const char* title) {
  if (!view || !view->GetDocument()) return 0;
  CHtmDocument* document = view->GetDocument();
  CHtmFrameWnd* frame = view->GetFrame();
  HtmPrintSettings s;
  s.view = view;
  s.document = document;
  s.layout = document->m_pLayout.get();
  std::string url = frame ? (!frame->m_document.m_strAddress.empty() ? frame->m_document.m_strAddress : frame->m_strURL)
                          : std::string();
  std::string pageTitle = title ? title : "";
  if (!title && frame && frame->m_pControl) {
    std::lock_guard<std::mutex> hold(frame->m_pControl->m_pageLock);
    pageTitle = frame->m_pControl->m_strPageTitle;
  }
  s.title = pageTitle.c_str();
  s.url = url.c_str();
  s.header = LoadPrintHeader() ? TRUE : FALSE;
  s.footer = LoadPrintFooter() ? TRUE : FALSE;
  RECT margin{10, 10, 10, 10};
  LoadPrintMargin(margin);
  s.left = margin.left;
  s.top = margin.top;
  s.right = margin.right;
  s.bottom = margin.bottom;
  CHtmPrintJob job;
  if (!job.Init(s)) return 0;
  return job.Run() ? 1 : 0;
}
