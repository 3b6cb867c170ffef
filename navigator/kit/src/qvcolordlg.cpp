// The colour edit dialog and its sample square.
#include "qvkit/qvcolordlg.h"

#include <cstdlib>

#include "gdi/owned.h"
#include "qvkit/qvcoloredit.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvmsgbox.h"
#include "user/placement.h"

namespace {

// Lets a colour be edited through a hue and saturation plane, a value bar and six number fields,
// with a square that shows the result. Change events from the controls arrive in OnCmdMsg, which
// picks a handler; the handler writes the new parts into the other controls as numbered
// properties. A picker that is given a different part fires its own event, so one edit comes back
// through the handlers until nothing differs any more. rgbUpdate_ holds back part of that echo
// while red, green or blue is being edited. The sample holds the current colour, and OnOK copies
// it into color.
enum : int {
  kBar = 1215, kPlane = 1216, kHue = 1208, kSaturation = 1209, kValue = 1210,
  kRed = 1211, kGreen = 1212, kBlue = 1213, kSampleId = 1214,
};

// Looks only in the permanent handle map, so no temporary wrapper is made. A missing control, an
// unmapped window or an object of another class all give null, which callers must test.
template <class T>
T* Object(CWnd* dialog, int id) {
  HWND h = ::GetDlgItem(dialog->m_hWnd, id);
  return h ? dynamic_cast<T*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

RECT ItemRect(HWND dialog, int id) {
  // A missing control yields this empty rectangle at the origin, so the layout in OnInitDialog
  // goes on with zeros.
  RECT r{0, 0, 0, 0};
  HWND h = ::GetDlgItem(dialog, id);
  if (!h) return r;
  ::GetWindowRect(h, &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

const void* QvKitDialogTemplate(UINT id) {
  const PelResourceTable* t = QvKitResources();
  for (size_t i = 0; t && i < t->count; ++i)
    if (t->entries[i].type == 5 && !t->entries[i].typeName && t->entries[i].id == id) return t->entries[i].data;
  return nullptr;
}

// Drops the sign, then cuts decimal digits from the right until the number is below limit: with
// 256, -300 becomes 30 and 1234 becomes 123. A limit of 0 or less would never end the loop, as v
// stops at 0.
int QvBringIntoRange(int value, int limit) {
  // Widened first, because the absolute value of the smallest int does not fit in an int.
  long long v = std::llabs(static_cast<long long>(value));
  while (v >= limit) v /= 10;
  return static_cast<int>(v);
}

// ------------------------------------------------------------------------------ the sample

void CQvColorSampleWnd::Show(COLORREF c) {
  // Stored before the window test, so the colour is kept even without a window; OnOK reads it from
  // here.
  color = c;
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_hWnd);
}

LRESULT CQvColorSampleWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return CWnd::WindowProc(msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  // The margin is a sixteenth of the width: at 64 pixels d is 4, the black frame runs from 4 to 60
  // and the colour fills 5 to 59.
  const int d = (r.right - r.left) / 16;
  RECT frame{r.left + d, r.top + d, r.right - d, r.bottom - d};
  ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  pel::gdi::UniqueBrush brush(::CreateSolidBrush(color));
  ::FillRect(dc, &inner, brush.get());
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// ------------------------------------------------------------------------------ the dialog

CQvColorEditDialog::CQvColorEditDialog(CWnd* owner) {
  m_pParentWnd = owner;
  indirect_ = QvKitDialogTemplate(QV_IDD_COLOREDIT);
}

CQvColorEditDialog::~CQvColorEditDialog() {
  // The window goes first, while the object that handles its messages still exists.
  if (sample_ && sample_->m_hWnd) sample_->DestroyWindow();
  delete sample_;
}

IQvCtrl* CQvColorEditDialog::Ctrl(int id) { return QvFindCtrlByHwnd(::GetDlgItem(m_hWnd, id)); }

// Gives 0 both for a field that holds 0 and for one that is missing or cannot be read.
int CQvColorEditDialog::Field(int id) {
  QvPropValue v;
  IQvCtrl* c = Ctrl(id);
  if (!c || FAILED(c->GetProperty(5, VT_I4, &v))) return 0;
  return v.value;
}

void CQvColorEditDialog::SetField(int id, int value) {
  QvPropValue v;
  v.value = value;
  if (IQvCtrl* c = Ctrl(id)) c->SetPropertyV(5, VT_I4, v);
}

void CQvColorEditDialog::ShowAll(int hue, int saturation, int value, COLORREF rgb) {
  const int numbers[] = {hue, saturation, value, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)};
  // Relies on the six field ids being consecutive, in the order hue, saturation, value, red,
  // green, blue.
  for (int k = 0; k < 6; ++k) SetField(kHue + k, numbers[k]);
}

// Writes the parts one by one as properties 1 to 3. A picker fires after each part that differs,
// so the handlers may see up to two mixed colours before the last event carries the final one.
void CQvColorEditDialog::PushHsv(int id, int hue, int saturation, int value) {
  IQvCtrl* c = Ctrl(id);
  if (!c) return;
  const int parts[] = {hue, saturation, value};
  for (int k = 0; k < 3; ++k) {
    QvPropValue v;
    v.value = parts[k];
    c->SetPropertyV(k + 1, VT_I2, v);
  }
  if (id == kBar)
    if (auto* bar = Object<PLColorBar10>(this, kBar)) bar->Refresh();
}

BOOL CQvColorEditDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // The fields take any typed number; the handlers bring it into range.
  for (int id = kHue; id <= kBlue; ++id) {
    QvPropValue v;
    if (IQvCtrl* c = Ctrl(id)) {
      v.value = 99999;
      c->SetPropertyV(1, VT_I4, v);
      v.value = -99999;
      c->SetPropertyV(2, VT_I4, v);
    }
  }
  const int red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
  const DWORD packed = PLColorEdit10::RGBToPackedHSV(static_cast<BYTE>(red), static_cast<BYTE>(green),
                                                     static_cast<BYTE>(blue));
  // Hue sits in the high word, saturation in the second byte and value in the lowest: 0x14BFC8 is
  // hue 20, saturation 191, value 200.
  const int hue = static_cast<int>(packed >> 16), saturation = (packed >> 8) & 0xFF, value = packed & 0xFF;
  ShowAll(hue, saturation, value, RGB(red, green, blue));
  // Masked to 24 bits because SetRGB refuses anything above 0xFFFFFF and would leave the plane
  // unchanged.
  if (auto* plane = Object<PLColorEdit10>(this, kPlane)) plane->SetRGB(color & 0xFFFFFF);
  PushHsv(kBar, hue, saturation, value);
  RECT plane = ItemRect(m_hWnd, kPlane), redField = ItemRect(m_hWnd, kRed), client;
  ::GetClientRect(m_hWnd, &client);
  // The square starts level with the red field and leaves the same margin below as the plane has
  // above. With the field at 130, the client bottom at 200 and the plane at 10, it runs from 130
  // to 190, 60 pixels a side.
  const int top = redField.top, bottom = client.bottom - plane.top;
  sample_ = new CQvColorSampleWnd;
  sample_->color = color & 0xFFFFFF;
  // If creation fails the object stays without a window; Show then only records the colour, and
  // OnOK still works.
  if (sample_->CreateEx(0, nullptr, "ColorSampleCtrl", WS_CHILD | WS_VISIBLE | WS_GROUP, plane.left, top,
                        bottom - top, bottom - top, m_hWnd, reinterpret_cast<HMENU>(uintptr_t(kSampleId)), nullptr))
    ::SetWindowContextHelpId(sample_->m_hWnd, 0xB8C66622);
  return TRUE;
}

void CQvColorEditDialog::OnOK() {
  if (sample_) color = sample_->color;
  CQvDialog::OnOK();
}

// Writes only hue and saturation itself. The RGB fields, the value field and the sample follow
// from the event that the bar fires when its parts change.
void CQvColorEditDialog::PlaneChanged(int hue, int saturation, int value) {
  PushHsv(kBar, hue, saturation, value);
  SetField(kHue, hue);
  SetField(kSaturation, saturation);
}

void CQvColorEditDialog::BarChanged(int value, COLORREF rgb) {
  // Setting the value on the plane makes it fire in turn, which leads to PlaneChanged and back to
  // the bar. The round ends there, since a picker ignores a part it already has.
  if (IQvCtrl* plane = Ctrl(kPlane)) {
    QvPropValue v;
    v.value = value;
    plane->SetPropertyV(3, VT_I2, v);
  }
  SetField(kValue, value);
  if (!rgbUpdate_) {
    SetField(kRed, GetRValue(rgb));
    SetField(kGreen, GetGValue(rgb));
    SetField(kBlue, GetBValue(rgb));
  }
  if (sample_) sample_->Show(rgb);
}

void CQvColorEditDialog::HsvFieldChanged() {
  const int hue = QvBringIntoRange(Field(kHue), 360), saturation = QvBringIntoRange(Field(kSaturation), 256),
            value = QvBringIntoRange(Field(kValue), 256);
  const COLORREF rgb = PLColorEdit10::HSVToRGB(hue, saturation, value);
  // Written back so that the fields show the numbers really used: a typed hue of 360 turns into
  // 36.
  ShowAll(hue, saturation, value, rgb);
  PushHsv(kPlane, hue, saturation, value);
  PushHsv(kBar, hue, saturation, value);
  if (sample_) sample_->Show(rgb);
}

void CQvColorEditDialog::RgbFieldChanged() {
  const int red = QvBringIntoRange(Field(kRed), 256), green = QvBringIntoRange(Field(kGreen), 256),
            blue = QvBringIntoRange(Field(kBlue), 256);
  const DWORD packed = PLColorEdit10::RGBToPackedHSV(static_cast<BYTE>(red), static_cast<BYTE>(green),
                                                     static_cast<BYTE>(blue));
  const int hue = static_cast<int>(packed >> 16), saturation = (packed >> 8) & 0xFF, value = packed & 0xFF;
  ShowAll(hue, saturation, value, RGB(red, green, blue));
  // The bar's echo of these values must leave the typed red, green and blue alone.
  rgbUpdate_ = true;
  PushHsv(kPlane, hue, saturation, value);
  PushHsv(kBar, hue, saturation, value);
  // Cleared only after both pushes, as either can set off bar events. Without the flag 200, 101,
  // 50 would turn into 200, 100, 50, because the trip through whole-number HSV loses a little.
  rgbUpdate_ = false;
  if (sample_) sample_->Show(RGB(red, green, blue));
}

BOOL CQvColorEditDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  if (code != QV_EVENT_CODE || !extra) return CQvDialog::OnCmdMsg(id, code, extra, info);
  auto* e = static_cast<QvCtrlEvent*>(extra);
  if (e->dispid != 1) return CQvDialog::OnCmdMsg(id, code, extra, info);
  // Fetches an argument by its place in the event, counting from 0. Automation stores arguments
  // last first, so with four of them argument 0 is rgvarg[3]. One that is absent reads as 0.
  auto arg = [&](UINT k) -> int {
    if (!e->params || k >= e->params->cArgs) return 0;
    const VARIANT& v = e->params->rgvarg[e->params->cArgs - 1 - k];
    return v.vt == VT_I2 ? v.iVal : static_cast<int>(v.lVal);
  };
  switch (static_cast<int>(id)) {
    case kPlane: PlaneChanged(arg(0), arg(1), arg(2)); return TRUE;
    // The bar sends hue, saturation, value and colour; only the last two matter here.
    case kBar: BarChanged(arg(2), static_cast<COLORREF>(arg(3))); return TRUE;
    case kHue:
    case kSaturation:
    case kValue: HsvFieldChanged(); return TRUE;
    case kRed:
    case kGreen:
    case kBlue: RgbFieldChanged(); return TRUE;
    default: return CQvDialog::OnCmdMsg(id, code, extra, info);
  }
}
