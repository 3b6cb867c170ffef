// Small services the kit's controls and dialogs share: interface release, text measuring,
// wheel lines, the gradient the gradation controls show, string variants, and the common base
// of the bitmap labels.
#pragma once

#include <cstdint>

#include "com/oleauto.h"
#include "mfc/afxwin.h"
#include "paintkit/paintkit.h"
#include "qvkit/qvctrl.h"

// Releases *object when set and clears it; the release count, 0 when there was none.
ULONG QvReleaseInterface(IUnknown** object);

// Width and height of the text (all its bytes) in the window's font, measured on its DC; with
// no window the application's main window (then the focused window, then the screen).
SIZE QvMeasureWindowText(CWnd* window, const char* text);
SIZE QvMeasureWindowText(HWND window, const char* text);

// Lines a wheel notch scrolls (-1: a page).
int QvGetWheelScrollLines();

// The gradient record handed to the gradient operation (little-endian, packed).
#pragma pack(push, 1)
struct QvGradientStop {
  int16_t position;  // 0..100
  uint16_t unused;
  uint32_t color;  // 0x00BBGGRR
};
struct QvGradientRecord {
  int16_t type;  // gradation type - 1
  int16_t angle;
  int32_t pointX, pointY;  // percent
  int16_t count;
  BYTE unused[6];
  QvGradientStop stops[18];  // a table's 16 entries and the two closing stops
};
#pragma pack(pop)
static_assert(sizeof(QvGradientRecord) == 20 + 18 * 8);

// What a gradation's colour table gives the record: its entries in order and its two end
// colours.
struct QvTransitionStop {
  int position;
  COLORREF color;
};
struct QvTransitionColors {
  const QvTransitionStop* stops = nullptr;
  int count = 0;  // at most 16 are taken
  COLORREF first = 0, second = 0;
};
void QvBuildGradient(QvGradientRecord* record, const QvTransitionColors& table, int type, int angle, POINT point);

// The gradient operation: renders the record over a rectangle of that size into a packed DIB
// (BITMAPINFOHEADER, no colour table, 24-bit rows) in global memory that the caller frees;
// null when it fails. sundries32's gradient operation unless another is set (null sets that
// one again).
using QvGradientOperation = HGLOBAL (*)(const RECT* rect, const QvGradientRecord* record);
QvGradientOperation QvSetGradientOperation(QvGradientOperation op);
// Paints the rendered gradient into the rectangle: with `direct` through a 24-bit image
// stretched into it, else as a pattern brush filling it (the context's DC keeps its brush,
// colours and brush origin). FALSE when nothing was painted.
BOOL QvPaintGradient(PKCTX context, const RECT& rect, const QvGradientRecord& record, BOOL direct);

// A string variant holding a copy of the text ("" for null); 0 when the copy fails.
int QvMakeStringVariant(const OLECHAR* text, VARIANT* variant);
// The variant's string (VT_BSTR, or a reference to a string variant) as a new copy; the
// variant's own string is freed, so it must not be cleared again. Null for anything else.
BSTR QvTakeVariantString(VARIANT* variant);

// The common base of the two bitmap labels: no stock events, and every property reads 0.
class CQvBitmapLabelBase : public CQvCtrlWnd {
 public:
  CQvBitmapLabelBase();
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  struct Pictures {
    int count = 0;
    void* items = nullptr;
  } pictures_;
};
