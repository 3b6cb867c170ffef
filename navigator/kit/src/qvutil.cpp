// The kit's shared small services.
#include "qvkit/qvutil.h"

#include <atomic>
#include <cstring>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "sundries32/sundries32.h"
#include "user/user.h"
#include "win32/globalmem.h"
#include "win32/system.h"

ULONG QvReleaseInterface(IUnknown** object) {
  if (!object || !*object) return 0;
  ULONG count = (*object)->Release();
  *object = nullptr;
  return count;
}

SIZE QvMeasureWindowText(HWND window, const char* text) {
  SIZE size{0, 0};
  if (!window) {
    CWnd* main = AfxGetMainWnd();
    window = main && main->m_hWnd ? main->m_hWnd : ::GetFocus();
  }
  pel::gdi::WindowDC windowDc(window);
  HDC dc = windowDc.get();
  if (!dc) return size;
  HFONT font = window ? reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  if (text) ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (old) ::SelectObject(dc, old);
  return size;
}

SIZE QvMeasureWindowText(CWnd* window, const char* text) {
  return QvMeasureWindowText(window ? window->m_hWnd : nullptr, text);
}

int QvGetWheelScrollLines() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!::GetVersionExA(&v)) return 3;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 4) {
    UINT lines = 3;
    return ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) ? static_cast<int>(lines) : 3;
  }
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    HWND driver = ::FindWindowA("MouseZ", "Magellan MSWHEEL");
    if (!driver) return 3;
    UINT msg = ::RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    return msg ? static_cast<int>(::SendMessageA(driver, msg, 0, 0)) : 3;
  }
  return 3;
}

void QvBuildGradient(QvGradientRecord* record, const QvTransitionColors& table, int type, int angle, POINT point) {
  if (!record) return;
  record->type = static_cast<int16_t>(type - 1);
  record->angle = static_cast<int16_t>(angle);
  record->pointX = point.x;
  record->pointY = point.y;
  int n = 0;
  int entries = table.stops ? (table.count < 0 ? 0 : table.count > 16 ? 16 : table.count) : 0;
  for (int i = 0; i < entries; ++i, ++n) {
    record->stops[n].position = static_cast<int16_t>(table.stops[i].position);
    record->stops[n].color = table.stops[i].color;
  }
  record->stops[n].position = 0;
  record->stops[n++].color = table.second;
  record->stops[n].position = 100;
  record->stops[n++].color = table.first;
  record->count = static_cast<int16_t>(n);
}

namespace {
// sundries32's gradient operation in its DIB form, unless another is set.
HGLOBAL RenderBySundries(const RECT* rect, const QvGradientRecord* record) {
  return SunGradationDib(rect->right - rect->left, rect->bottom - rect->top, record);
}
std::atomic<QvGradientOperation> g_gradientOp{&RenderBySundries};

// The rendered DIB's header and bits when they fit the block and the rectangle.
const BITMAPINFOHEADER* RenderedDib(HGLOBAL block, const RECT& rect, const BYTE** bits) {
  SIZE_T size = ::GlobalSize(block);
  auto* h = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(block));
  if (!h || size < sizeof *h || h->biSize < sizeof *h || h->biBitCount != 24 || h->biCompression != BI_RGB)
    return nullptr;
  LONG w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  if (w != rect.right - rect.left || ht != rect.bottom - rect.top || w <= 0 || ht <= 0) return nullptr;
  uint64_t stride = (static_cast<uint64_t>(w) * 3 + 3) & ~uint64_t(3);
  if (h->biSize + stride * static_cast<uint64_t>(ht) > size) return nullptr;
  *bits = reinterpret_cast<const BYTE*>(h) + h->biSize;
  return h;
}
}  // namespace

QvGradientOperation QvSetGradientOperation(QvGradientOperation op) {
  return g_gradientOp.exchange(op ? op : &RenderBySundries);
}

BOOL QvPaintGradient(PKCTX context, const RECT& rect, const QvGradientRecord& record, BOOL direct) {
  QvGradientOperation op = g_gradientOp.load();
  if (!context || !op || rect.right <= rect.left || rect.bottom <= rect.top) return FALSE;
  HGLOBAL block = op(&rect, &record);
  if (!block) return FALSE;
  BOOL painted = FALSE;
  const BYTE* bits = nullptr;
  const BITMAPINFOHEADER* h = RenderedDib(block, rect, &bits);
  HDC dc = PK_GetAttached(context);
  if (h && (direct || !dc)) {
    // A 24-bit surface of the rectangle's size, stretched into it.
    PKIMAGE image = PK_CreateImage(h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight, 24);
    if (image) {
      if (PK_LoadImageBits(image, reinterpret_cast<const BITMAPINFO*>(h), bits)) painted = PK_DrawImage(context, image, &rect);
      PK_DeleteImage(image);
    }
  } else if (h) {
    // The brush's bitmap: the rendered rows widened to 32 bits, in the same row order.
    void* dibBits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader = *h;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = 32;
    pel::gdi::UniqueBitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &dibBits, nullptr, 0));
    if (bitmap && dibBits) {
      LONG w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
      size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
      auto* out = static_cast<uint32_t*>(dibBits);
      for (LONG y = 0; y < ht; ++y)
        for (LONG x = 0; x < w; ++x) {
          const BYTE* p = bits + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
          out[static_cast<size_t>(y) * w + x] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        }
      pel::gdi::UniqueBrush brush(::CreatePatternBrush(bitmap.get()));
      if (brush) {
        POINT oldOrigin{};
        ::SetBrushOrgEx(dc, rect.left, rect.top, &oldOrigin);
        COLORREF text = ::GetTextColor(dc), back = ::GetBkColor(dc);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush.get());
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        painted = ::PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::SetTextColor(dc, text);
        ::SetBkColor(dc, back);
        ::SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
      }
    }
  }
  ::GlobalUnlock(block);
  ::GlobalFree(block);
  return painted;
}

int QvMakeStringVariant(const OLECHAR* text, VARIANT* variant) {
  if (!variant) return 0;
  ::VariantInit(variant);
  static const OLECHAR kEmpty[] = {0};
  BSTR copy = ::SysAllocString(text ? text : kEmpty);
  if (!copy) return 0;
  variant->vt = VT_BSTR;
  variant->bstrVal = copy;
  return 1;
}

BSTR QvTakeVariantString(VARIANT* variant) {
  if (!variant) return nullptr;
  VARIANT* held = variant;
  if (variant->vt == (VT_BYREF | VT_VARIANT) && variant->pvarVal) held = variant->pvarVal;
  if (held->vt != VT_BSTR) return nullptr;
  BSTR copy = ::SysAllocStringLen(held->bstrVal, ::SysStringLen(held->bstrVal));
  ::SysFreeString(held->bstrVal);
  held->bstrVal = nullptr;
  return copy;
}

CQvBitmapLabelBase::CQvBitmapLabelBase() { Core().stockMask = 0x80000000u; }

HRESULT CQvBitmapLabelBase::CtrlGetProperty(DISPID, VARTYPE, QvPropValue* out) {
  if (out) out->value = 0;
  return S_OK;
}
