// The MARQUEE element and the wrapper of the outside controls the page hosts: the element keeps
// what the page asked for and hands it to the marquee control as dispatch properties, in the
// control's order, when the layout creates the control in the view.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "com/control.h"
#include "com/font.h"
#include "com/owned.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmparser.h"
#include "user/user.h"
#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CHtmOleControlWnd, CObject)
IMPLEMENT_DYNAMIC(CPlMaq, CHtmOleControlWnd)

// ---- ids and the control map

int HtmNextCycledId(std::atomic<int>& counter, int first, int last) {
  int seen = counter.load(), id, next;
  do {
    id = seen < first || seen > last ? first : seen;
    next = id >= last ? first : id + 1;
  } while (!counter.compare_exchange_weak(seen, next));
  return id;
}

namespace {

std::mutex g_mapLock;
std::map<std::pair<CHtmDocContext*, int>, CHtmNode*>& ControlMap() {
  static std::map<std::pair<CHtmDocContext*, int>, CHtmNode*> map;
  return map;
}

}  // namespace

void HtmMapControl(CHtmDocContext* top, int id, CHtmNode* element) {
  std::lock_guard<std::mutex> hold(g_mapLock);
  ControlMap()[{top, id}] = element;
}

CHtmNode* HtmControlOfId(CHtmDocContext* top, int id) {
  std::lock_guard<std::mutex> hold(g_mapLock);
  auto it = ControlMap().find({top, id});
  return it == ControlMap().end() ? nullptr : it->second;
}

void HtmUnmapControl(CHtmNode* element) {
  std::lock_guard<std::mutex> hold(g_mapLock);
  for (auto it = ControlMap().begin(); it != ControlMap().end();)
    it = it->second == element ? ControlMap().erase(it) : std::next(it);
}

// ---- the wrapper

struct CHtmOleControlWnd::Site {
  pel::com::ControlSite site;
};

CHtmOleControlWnd::CHtmOleControlWnd() = default;

CHtmOleControlWnd::~CHtmOleControlWnd() { DestroyWindow(); }

BOOL CHtmOleControlWnd::CreateControl(REFCLSID clsid, LPCSTR windowName, DWORD style, const RECT& rect, HWND parent,
                                      UINT id) {
  if (site_ || !parent) return FALSE;
  auto site = std::make_unique<Site>();
  if (FAILED(site->site.Create(clsid, parent, rect))) return FALSE;
  HWND hwnd = site->site.ControlWindow();
  if (!hwnd || !site->site.Dispatch()) return FALSE;
  SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(id));
  if (windowName && *windowName) SetWindowTextA(hwnd, windowName);
  if (!(style & WS_VISIBLE)) ShowWindow(hwnd, SW_HIDE);
  site_ = std::move(site);
  return TRUE;
}

BOOL CHtmOleControlWnd::DestroyWindow() {
  if (!site_) return FALSE;
  site_->site.Destroy();
  site_.reset();
  return TRUE;
}

HWND CHtmOleControlWnd::GetSafeHwnd() const { return site_ ? site_->site.ControlWindow() : nullptr; }

IDispatch* CHtmOleControlWnd::GetDispatch() const { return site_ ? site_->site.Dispatch() : nullptr; }

HRESULT CHtmOleControlWnd::PutLong(DISPID id, LONG value) {
  if (!site_) return E_UNEXPECTED;
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  return site_->site.SetProperty(id, v);
}

HRESULT CHtmOleControlWnd::PutText(DISPID id, const char* cp932) {
  if (!site_) return E_UNEXPECTED;
  pel::com::Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = pel::com::BstrFromCp932(cp932 ? cp932 : "");
  return site_->site.SetProperty(id, v);
}

HRESULT CHtmOleControlWnd::PutDispatch(DISPID id, IDispatch* value) {
  if (!site_) return E_UNEXPECTED;
  VARIANT v;
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  return site_->site.SetProperty(id, v);
}

HRESULT CHtmOleControlWnd::GetLong(DISPID id, LONG* out) {
  if (!site_ || !out) return E_UNEXPECTED;
  pel::com::Variant v;
  const HRESULT hr = site_->site.GetProperty(id, VT_I4, &v);
  if (SUCCEEDED(hr)) *out = v.lVal;
  return hr;
}

IDispatch* CHtmOleControlWnd::GetDispatchProperty(DISPID id) {
  if (!site_) return nullptr;
  pel::com::Variant v;
  if (FAILED(site_->site.GetProperty(id, VT_DISPATCH, &v)) || v.vt != VT_DISPATCH || !v.pdispVal) return nullptr;
  IDispatch* d = v.pdispVal;
  d->AddRef();
  return d;
}

HRESULT CHtmOleControlWnd::Call(DISPID id, bool* answer) {
  if (!site_) return E_UNEXPECTED;
  pel::com::Variant result;
  const HRESULT hr =
      site_->site.InvokeHelper(id, DISPATCH_METHOD, answer ? VT_BOOL : VT_EMPTY, answer ? &result : nullptr, "", {});
  if (answer) *answer = SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal != 0;
  return hr;
}

HRESULT CHtmOleControlWnd::CallWithText(DISPID id, const char* cp932, bool* answer) {
  if (!site_) return E_UNEXPECTED;
  pel::com::Variant arg, result;
  arg.vt = VT_BSTR;
  arg.bstrVal = pel::com::BstrFromCp932(cp932 ? cp932 : "");
  VARIANT args[1] = {arg};
  const HRESULT hr = site_->site.InvokeHelper(id, DISPATCH_METHOD, answer ? VT_BOOL : VT_EMPTY,
                                              answer ? &result : nullptr, "\x08", std::span<VARIANT>(args, 1));
  if (answer) *answer = SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal != 0;
  return hr;
}

const CLSID& HtmMarqueeClsid() {
  static const CLSID id = {0x4C8FB933, 0x2B05, 0x11D0, {0x98, 0x79, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};
  return id;
}

// ---- the element

namespace {

enum : DISPID { kBehavior = 1, kDelay = 2, kDirection = 3, kLoop = 4, kAmount = 5, kVPosition = 7, kStart = 8, kStop = 9 };

std::atomic<int> g_nextMarqueeId{10001};

// A font object's property put by DISPID.
void PutFontValue(IDispatch* font, DISPID id, VARIANT value) {
  pel::com::InvokeByDispid(font, id, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

// The point size (tenths) as the currency value of a font object's Size.
VARIANT SizeValue(int tenths) {
  VARIANT v;
  v.vt = VT_CY;
  v.cyVal.int64 = static_cast<LONGLONG>(tenths) * 1000;
  return v;
}

}  // namespace

CHtmMarqueeElement::CHtmMarqueeElement() : CHtmElement(kKind), m_pFont(std::make_unique<HtmControlFont>()) {}

CHtmMarqueeElement::~CHtmMarqueeElement() {
  if (m_pControl) {
    m_pControl->Call(kStop);
    m_pControl->DestroyWindow();
    delete m_pControl;
  }
  HtmUnmapControl(this);
  // A stock font is never deleted.
  if (!m_pFont->hasFace) m_pFont->font.release();
}

void CHtmMarqueeElement::Init(CHtmDocContext* document) {
  m_pDocument = document;
  m_nControlId = HtmNextCycledId(g_nextMarqueeId, 10001, 20000);
}

int CHtmMarqueeElement::ScalePointSize(int p, DWORD sizeNumber) {
  switch (sizeNumber) {
    case 1: return p * 3 / 5;
    case 2: return p * 4 / 5;
    case 4: return p * 4 / 3;
    case 5: return p * 5 / 3;
    case 6: return p * 2;
    case 7: return p * 3;
    default: return p;
  }
}

bool CHtmMarqueeElement::MakeFont(int scaled, const char* face, HWND window) {
  HFONT made = HtmCreateControlFont(scaled, face, window);
  if (!made && face) {
    face = nullptr;
    made = HtmCreateControlFont(scaled, nullptr, window);
  }
  if (!made) return false;
  // The stock font of a record without face is not the record's to delete.
  if (!m_pFont->hasFace) m_pFont->font.release();
  m_pFont->Set(made, scaled, face, window);
  m_nMinHeight = m_pFont->metrics.tmHeight + m_pFont->metrics.tmExternalLeading;
  return true;
}

int CHtmMarqueeElement::SetFont(int pointSize, const char* face, HWND window) {
  // Sizes beyond any screen font are refused before the scaling multiplies them.
  if (pointSize <= 0 || pointSize > 100000) return 0;
  return MakeFont(ScalePointSize(pointSize, GetCharWord() & HTM_CHAR_SIZE), face && *face ? face : nullptr, window)
             ? 1
             : 0;
}

int CHtmMarqueeElement::SetControlFont(int pointSize, const char*, HWND window) {
  if (pointSize <= 0 || pointSize > 100000) return 0;
  const int scaled = ScalePointSize(pointSize, GetCharWord() & HTM_CHAR_SIZE);
  if (scaled == m_pFont->pointSize || !m_pFont->hasFace || m_pFont->face.size() >= 512) return 0;
  const std::string face = m_pFont->face;
  HFONT made = HtmCreateControlFont(scaled, face.c_str(), window);
  if (!made) return 0;
  m_pFont->Set(made, scaled, face.c_str(), window);
  m_nMinHeight = m_pFont->metrics.tmHeight + m_pFont->metrics.tmExternalLeading;
  if (!m_pControl) return 1;
  IDispatch* font = m_pControl->GetDispatchProperty(HTM_DISPID_FONT);
  if (font) {
    const pel::com::UniqueBstr faceName(pel::com::BstrFromCp932(face));
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = faceName.get();
    PutFontValue(font, DISPID_FONT_NAME, name);
    PutFontValue(font, DISPID_FONT_SIZE, SizeValue(scaled));
  }
  HideControl();
  if (font) {
    m_pControl->PutDispatch(HTM_DISPID_FONT, font);
    font->Release();
  }
  return 1;
}

int CHtmMarqueeElement::SetControlFont(int pointSize, int, int window) {
  return SetControlFont(pointSize, nullptr, reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(window))));
}

void CHtmMarqueeElement::SendFont(bool withStyle) {
  IDispatch* font = m_pControl->GetDispatchProperty(HTM_DISPID_FONT);
  if (!font) return;
  const DWORD chars = GetCharWord();
  if (withStyle) {
    static const struct {
      DWORD bit;
      DISPID id;
    } kStyles[] = {{HTM_CHAR_BOLD, DISPID_FONT_BOLD},
                   {HTM_CHAR_ITALIC, DISPID_FONT_ITALIC},
                   {HTM_CHAR_UNDERLINE, DISPID_FONT_UNDER},
                   {HTM_CHAR_STRIKE, DISPID_FONT_STRIKE}};
    for (const auto& s : kStyles) {
      if (!(chars & s.bit)) continue;
      VARIANT on;
      on.vt = VT_BOOL;
      on.boolVal = VARIANT_TRUE;
      PutFontValue(font, s.id, on);
    }
  }
  if (m_pFont->hasFace) {
    const pel::com::UniqueBstr faceName(pel::com::BstrFromCp932(m_pFont->face));
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = faceName.get();
    PutFontValue(font, DISPID_FONT_NAME, name);
    PutFontValue(font, DISPID_FONT_SIZE, SizeValue(m_pFont->pointSize));
  }
  m_pControl->PutDispatch(HTM_DISPID_FONT, font);
  font->Release();
}

int CHtmMarqueeElement::CreateControl(HWND parent) {
  if (m_pControl) return 1;
  m_hParent = parent;
  auto* control = new CPlMaq;
  if (!control->CreateControl(HtmMarqueeClsid(), "", WS_CHILD, {0, 0, 10, 10}, parent, UINT(m_nControlId))) {
    delete control;
    return 0;
  }
  m_pControl = control;
  if (m_pDocument) HtmMapControl(m_pDocument->GetMainDocument(), m_nControlId, this);
  control->PutLong(kBehavior, m_nBehavior);
  control->PutText(HTM_DISPID_TEXT, GetText() ? GetText() : "");
  control->PutLong(kDirection, m_nDirection);
  control->PutLong(kLoop, m_nLoop < 0 ? 0 : m_nLoop);
  control->PutLong(HTM_DISPID_BACKCOLOR, LONG(m_bgColor != 0xFFFFFFFF ? m_bgColor : m_defaultBackColor));
  COLORREF text = m_defaultTextColor;
  if (m_color != 0xFFFFFFFF)
    text = m_color;
  else if (GetFontRecord() && GetFontRecord()->color != 0xFFFFFFFF)
    text = GetFontRecord()->color;
  control->PutLong(HTM_DISPID_FORECOLOR, LONG(text));
  control->PutLong(kAmount, m_nScrollAmount);
  control->PutLong(kDelay, m_nScrollDelay < 50 ? 50 : m_nScrollDelay);
  control->PutLong(kVPosition, m_nVAlign == HTM_ALIGN_BOTTOM ? 1 : m_nVAlign == 2 ? -1 : 0);
  SendFont(true);
  return 1;
}

void CHtmMarqueeElement::ShowControl() {
  if (!m_pControl || m_bShown) return;
  HWND hwnd = m_pControl->GetSafeHwnd();
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  m_pControl->Call(kStart);
  m_bShown = 1;
}

void CHtmMarqueeElement::HideControl() {
  if (!m_pControl || !m_bShown) return;
  ShowWindow(m_pControl->GetSafeHwnd(), SW_HIDE);
  m_pControl->Call(kStop);
  m_bShown = 0;
}

int CHtmMarqueeElement::GetMarqueeSize(SIZE* out, SIZE available) {
  // Window sizes: a page's negative or huge length is held to what a window can be.
  auto side = [](int value, DWORD unit, LONG room, LONG unset) -> LONG {
    int64_t v;
    if (value == -1)
      v = unset;
    else if ((unit & 0xFFFF) == 0 || (unit & 0xFFFF) == 3)
      v = value;
    else
      v = int64_t(value) * room / 100;
    return LONG(std::clamp<int64_t>(v, 0, 32767));
  };
  out->cx = side(m_nWidth, m_dwWidthUnit, available.cx, available.cx - 20);
  out->cy = std::max<LONG>(side(m_nHeight, m_dwHeightUnit, available.cy, m_nMinHeight), m_nMinHeight);
  return 1;
}

void CHtmMarqueeElement::Move(POINT point, BOOL repaint, SIZE size) {
  if (!m_pControl) return;
  HWND hwnd = m_pControl->GetSafeHwnd();
  if (size.cx == m_lastSize.cx && size.cy == m_lastSize.cy) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT target = point;
    ClientToScreen(GetParent(hwnd), &target);
    if (std::abs(r.left - target.x) <= 1 && std::abs(r.top - target.y) <= 1) return;
  } else {
    m_lastSize = size;
  }
  MoveWindow(hwnd, point.x, point.y, size.cx, size.cy, repaint);
}
