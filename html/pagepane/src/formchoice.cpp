// The choice controls (check box, radio button with its own-drawn window), the hidden field,
// the text area and the select element.
#include <algorithm>
#include <cstring>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"

namespace {

const char kChoiceClass[] = "HtmChoiceWnd";
// The radio face is 16 pixels square, the box 13.
constexpr int kFaceSize = 13, kRadioSize = 16;

int FaceSize(const CHtmFormControl* e) { return e->m_nKind == HTM_KIND_RADIO ? kRadioSize : kFaceSize; }

// The widest option text as the control font draws it, in pixels; 0 without options.
int WidestOption(HFONT font, const std::vector<CHtmPlainControl::Option>& options) {
  if (options.empty()) return 0;
  pel::gdi::MemoryDC dc(CreateCompatibleDC(nullptr));
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc.get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (const auto& o : options) {
    SIZE size{};
    const int n = static_cast<int>(std::min<size_t>(o.text.size(), 4096));
    if (n > 0 && GetTextExtentPoint32A(dc.get(), o.text.c_str(), n, &size)) widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc.get(), old);
  return std::min(widest, 1 << 20);
}

void PaintChoice(HWND hwnd, HDC dc, CHtmCheckBoxElement* e) {
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(RGB(255, 255, 255))).get());
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const int s = FaceSize(e) - 1;
  const bool radio = e->m_nKind == HTM_KIND_RADIO;
  if (radio) Ellipse(dc, 0, 0, s, s);
  else Rectangle(dc, 0, 0, s, s);
  if (e->GetChecked()) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    if (radio) {
      Ellipse(dc, 4, 4, s - 4, s - 4);
    } else {
      RECT in{3, 3, s - 3, s - 3};
      FillRect(dc, &in, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  if (GetFocus() == hwnd) DrawFocusRect(dc, &r);
}

LRESULT CALLBACK ChoiceProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* e = reinterpret_cast<CHtmCheckBoxElement*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!e) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintChoice(hwnd, dc, e);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      e->m_bPressed = true;
      e->Repaint();
      return 0;
    case WM_LBUTTONUP: {
      const bool was = e->m_bPressed;
      e->m_bPressed = false;
      RECT r{};
      GetClientRect(hwnd, &r);
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Released outside the button: nothing is chosen.
      if (was && GetFocus() == hwnd && PtInRect(&r, p)) e->Click();
      e->Repaint();
      return 0;
    }
    case WM_KEYDOWN:
      e->OnKey(static_cast<UINT>(wp));
      return 0;
    case WM_SETFOCUS:
      e->Repaint();
      e->FireFocus();
      return 0;
    case WM_KILLFOCUS:
      e->Repaint();
      e->FireBlur();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

HWND CreateChoiceWindow(CHtmCheckBoxElement* e, HWND parent, DWORD style) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChoiceProc;
    wc.lpszClassName = kChoiceClass;
    registered = RegisterClassA(&wc) != 0;
  }
  HWND w = CreateWindowExA(0, kChoiceClass, "", style, 0, 0, e->m_nWidth, e->m_nHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(e->m_nControlId)), nullptr, nullptr);
  if (w) SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
  return w;
}

int LineHeight(const TEXTMETRICA& tm) {
  return tm.tmHeight + (tm.tmExternalLeading ? tm.tmExternalLeading : tm.tmDescent);
}

std::string TextOf(HWND w) {
  const int n = GetWindowTextLengthA(w);
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  const int got = GetWindowTextA(w, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

const char kElementProp[] = "HtmFormControl", kProcProp[] = "HtmFormControlProc";

// The edit, combo and list windows of the controls: Tab walks the form (a text area keeps no
// tab), and the focus runs the element's events.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* e = static_cast<CHtmFormControl*>(GetPropA(hwnd, kElementProp));
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kProcProp));
  if (!old) return DefWindowProcA(hwnd, msg, wp, lp);
  if (!e) return CallWindowProcA(old, hwnd, msg, wp, lp);
  auto* area = dynamic_cast<CHtmTextAreaElement*>(e);
  auto* edit = dynamic_cast<CHtmLineEditElement*>(e);
  // The text when the window took the focus: a change event runs only when it differs.
  std::string* focusText = area ? &area->m_strFocusText : edit ? &edit->m_strFocusText : nullptr;
  switch (msg) {
    case WM_CHAR:
      if (wp == VK_TAB) {
        CHtmForm* form = e->m_pForm;
        const bool forward = GetKeyState(VK_SHIFT) >= 0;
        // A text field keeps no tab; a button gets the key after the walk.
        if (area || edit) {
          if (form) form->MoveFocus(e, forward);
          return 0;
        }
        if (form) form->MoveFocus(e, forward);
      } else if (wp == VK_RETURN && edit) {
        const LRESULT r = CallWindowProcA(old, hwnd, msg, wp, lp);
        edit->OnEnter();
        return r;
      }
      break;
    case WM_SETFOCUS: {
      const LRESULT r = CallWindowProcA(old, hwnd, msg, wp, lp);
      e->FireFocus();
      if (focusText && e->Window()) *focusText = TextOf(e->Window());
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = CallWindowProcA(old, hwnd, msg, wp, lp);
      if (focusText && e->Window() && TextOf(e->Window()) != *focusText) e->FireChange();
      e->FireBlur();
      return r;
    }
    case WM_NCDESTROY:
      RemovePropA(hwnd, kElementProp);
      RemovePropA(hwnd, kProcProp);
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      return CallWindowProcA(old, hwnd, msg, wp, lp);
    default:
      break;
  }
  return CallWindowProcA(old, hwnd, msg, wp, lp);
}

}  // namespace

void HtmHookControlWindow(HWND w, CHtmFormControl* e) {
  const LONG_PTR old = GetWindowLongPtrA(w, GWLP_WNDPROC);
  if (!old) return;
  SetPropA(w, kProcProp, reinterpret_cast<HANDLE>(old));
  SetPropA(w, kElementProp, static_cast<HANDLE>(e));
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc));
}

bool HtmReflectControlCommand(HWND child, UINT code) {
  auto* e = child ? static_cast<CHtmFormControl*>(GetPropA(child, kElementProp)) : nullptr;
  if (!e || e->Window() != child) return false;
  if (e->IsKindOf(HTM_KIND_SELECT)) {
    // CBN_SELCHANGE and LBN_SELCHANGE are both 1.
    if (code == 1) e->FireChange();
  } else if (e->IsKindOf(HTM_KIND_BUTTON) || e->IsKindOf(HTM_KIND_SUBMIT) || e->IsKindOf(HTM_KIND_RESET)) {
    if (code == BN_CLICKED) e->Click();
  }
  return true;
}

// ---- check box

CHtmCheckBoxElement::CHtmCheckBoxElement() : CHtmPlainControl(HTM_KIND_CHECKBOX, "checkbox") { m_strDefault = "on"; }

int CHtmCheckBoxElement::PrepareControl(int, int id) {
  m_nWidth = m_nHeight = FaceSize(this);
  m_nControlId = id;
  return 1;
}

int CHtmCheckBoxElement::CreateControl(HWND parent) {
  if (m_hWnd) return 1;
  if (!m_nWidth) m_nWidth = m_nHeight = FaceSize(this);
  if (m_nKind == HTM_KIND_CHECKBOX) {
    // The check box has a window of its own kind; it goes with its window.
    auto* child = new CHtmControlChild(this);
    if (!child->Create(WS_CHILD | BS_AUTOCHECKBOX, RECT{0, 0, m_nWidth, m_nHeight}, parent, UINT(m_nControlId))) {
      delete child;
      return 0;
    }
    child->SetChecked(GetChecked());
    m_hWnd = child->GetSafeHwnd();
    return 1;
  }
  m_hWnd = CreateChoiceWindow(this, parent, WS_CHILD | (m_nKind == HTM_KIND_RADIO ? 4 : BS_AUTOCHECKBOX));
  return m_hWnd ? 1 : 0;
}

void CHtmCheckBoxElement::Repaint() {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHtmCheckBoxElement::UpdateValue() { m_strValue = m_nChecked ? m_strDefault : std::string(); }

const char* CHtmCheckBoxElement::GetPrintText() {
  UpdateValue();
  return m_strValue.empty() ? "off" : "on";
}

// A pair that is not the box's own unchecks it and stays for the next control.
int CHtmCheckBoxElement::RestoreValue(const std::string& name, const std::string& value) {
  const bool mine = name == m_strName && value == m_strDefault;
  m_nChecked = mine ? 1 : 0;
  Repaint();
  return mine ? 1 : 0;
}

void CHtmCheckBoxElement::Reset() {
  m_nChecked = m_nDefaultChecked;
  Repaint();
}

void CHtmCheckBoxElement::Click() {
  m_nChecked = !m_nChecked;
  Repaint();
  FireClick();
}

void CHtmCheckBoxElement::SetChecked(bool check) {
  if (GetChecked() == check) return;
  m_nChecked = check ? 1 : 0;
  Repaint();
}

void CHtmCheckBoxElement::OnKey(UINT key) {
  if (key == VK_TAB && m_pForm) m_pForm->MoveFocus(this, GetKeyState(VK_SHIFT) >= 0);
  else if (key == VK_SPACE) Click();
}

// ---- radio button

void CHtmRadioElement::Select() {
  if (m_pForm && m_pGroup) {
    m_pForm->CheckRadio(this, true);
  } else {
    m_nChecked = 1;
  }
  Repaint();
}

int CHtmRadioElement::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName || value != m_strDefault) return 0;
  Select();
  return 1;
}

void CHtmRadioElement::Reset() {
  if (m_nDefaultChecked) {
    Select();
    return;
  }
  m_nChecked = 0;
  Repaint();
}

void CHtmRadioElement::Click() {
  Select();
  FireClick();
}

void CHtmRadioElement::SetChecked(bool check) {
  if (check) Select();
}

void CHtmRadioElement::OnKey(UINT key) {
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      if (m_pForm) m_pForm->MoveRadioFocus(this, false);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      if (m_pForm) m_pForm->MoveRadioFocus(this, true);
      break;
    default:
      CHtmCheckBoxElement::OnKey(key);
  }
}

// ---- hidden field

bool CHtmHiddenElement::AppendUrlEncoded(std::string& query) {
  UpdateValue();
  return CHtmFormControl::AppendUrlEncoded(query);
}

bool CHtmHiddenElement::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  return m_strName.empty() ? true : WriteFormPart(body, charset, m_strName, m_strValue);
}

// ---- text area

DWORD CHtmTextAreaElement::Style() const {
  return m_nWrap ? (WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL)
                 : (WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL);
}

void CHtmTextAreaElement::AreaSize() {
  const TEXTMETRICA& tm = m_font.metrics;
  const int columns = m_nCols > 0 ? m_nCols : 20, rows = m_nRows > 0 ? m_nRows : 1;
  m_nWidth = GetSystemMetrics(SM_CXHSCROLL) + tm.tmAveCharWidth * (columns + 1) + 2 * GetSystemMetrics(SM_CXBORDER) + 4;
  m_nHeight = LineHeight(tm) * rows + 2 * GetSystemMetrics(SM_CYBORDER) + 2;
  // Room for the horizontal scroll bar when lines do not wrap.
  if (m_nWrap == 0) m_nHeight += GetSystemMetrics(SM_CXVSCROLL);
}

int CHtmTextAreaElement::CreateControl(HWND parent) {
  if (m_hWnd) return 1;
  AreaSize();
  m_hWnd = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", Style(), 0, 0, m_nWidth, m_nHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_nControlId)), nullptr, nullptr);
  if (!m_hWnd) return 0;
  HtmHookControlWindow(m_hWnd, this);
  const std::string& text = !m_strValue.empty() ? m_strValue : m_strDefault;
  if (!text.empty()) SetWindowTextA(m_hWnd, text.c_str());
  if (m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), TRUE);
  return 1;
}

void CHtmTextAreaElement::RecalcSize() {
  AreaSize();
  if (m_hWnd && m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), TRUE);
}

// Without a window the value set last stays current.
void CHtmTextAreaElement::UpdateValue() {
  if (m_hWnd) m_strValue = TextOf(m_hWnd);
}

const char* CHtmTextAreaElement::GetPrintText() {
  UpdateValue();
  m_strPrint = m_strValue;
  return m_strPrint.c_str();
}

void CHtmTextAreaElement::SetValue(const char* value) {
  m_strValue = value ? value : "";
  if (m_hWnd) SetWindowTextA(m_hWnd, m_strValue.c_str());
}

bool CHtmTextAreaElement::AppendUrlEncoded(std::string& query) {
  UpdateValue();
  return CHtmFormControl::AppendUrlEncoded(query);
}

// A text area without NAME still gives its text (a mail form's body is often just that).
bool CHtmTextAreaElement::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  return WriteFormPart(body, charset, m_strName, m_strValue);
}

int CHtmTextAreaElement::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName) return 0;
  SetValue(value.c_str());
  return 1;
}

void CHtmTextAreaElement::Reset() { SetValue(m_strDefault.c_str()); }

std::string CHtmTextAreaElement::GetScriptValue() {
  UpdateValue();
  return m_strValue;
}

// ---- select

void CHtmSelectElement::AddOption(const std::string& text, const std::string* value, bool selected) {
  Option o;
  o.text = text;
  o.hasValue = value != nullptr;
  if (value) o.value = *value;
  o.selected = o.defaultSelected = selected;
  m_options.push_back(o);
}

const char* CHtmSelectElement::GetTypeName() {
  if (!IsList()) return "select-one";
  if (!m_bMultiple && m_options.size() == 1) return "select-one";
  return "select-multiple";
}

int CHtmSelectElement::Choice() {
  if (m_hWnd && !IsList()) return static_cast<int>(SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
  int last = -1;
  for (size_t i = 0; i < m_options.size(); ++i)
    if (m_options[i].selected) last = static_cast<int>(i);
  return last >= 0 ? last : (m_options.empty() ? -1 : 0);
}

bool CHtmSelectElement::IsSelected(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_options.size()) return false;
  if (!IsList()) return Choice() == index;
  if (m_hWnd) return SendMessageA(m_hWnd, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  return m_options[static_cast<size_t>(index)].selected;
}

void CHtmSelectElement::Measure(bool list) {
  const TEXTMETRICA& tm = m_font.metrics;
  size_t longest = 0;
  for (const Option& o : m_options) longest = std::max(longest, o.text.size());
  const int chars = longest ? static_cast<int>(std::min<size_t>(longest, 4096)) : 20;
  m_nWidth = GetSystemMetrics(SM_CXVSCROLL) + tm.tmAveCharWidth * (chars + 1) + 2 * GetSystemMetrics(SM_CXBORDER);
  // Average widths undercount a proportional font ("two" drew as "twc"): the widest option as
  // the font draws it, with the field's edges and text insets and one character to spare.
  const int widest = WidestOption(m_font.font.get(), m_options);
  if (widest > 0)
    m_nWidth = std::max(m_nWidth, GetSystemMetrics(SM_CXVSCROLL) + widest + tm.tmAveCharWidth +
                                      2 * GetSystemMetrics(SM_CXBORDER) + 4 * GetSystemMetrics(SM_CXEDGE));
  const int count = static_cast<int>(std::min<size_t>(m_options.size(), 1 << 20));
  if (list) {
    m_nVisibleRows = std::max(1, m_nSize >= 2 ? m_nSize : count);
    m_nClosedHeight = m_nHeight = 2 * GetSystemMetrics(SM_CYBORDER) + 2 + LineHeight(tm) * m_nVisibleRows;
  } else {
    m_nVisibleRows = std::min(count + 1, 15);
    m_nClosedHeight = LineHeight(tm) + 2 * GetSystemMetrics(SM_CYBORDER) + 2;
    m_nHeight = m_nClosedHeight * m_nVisibleRows;
  }
}

int CHtmSelectElement::CreateControl(HWND parent) {
  if (m_hWnd) return 1;
  const bool list = IsList();
  Measure(list);
  const int choice = Choice();
  DWORD style = WS_CHILD | WS_VSCROLL | WS_BORDER | (list ? LBS_NOTIFY : CBS_DROPDOWNLIST);
  if (list && m_bMultiple) style |= LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
  m_hWnd = CreateWindowExA(0, list ? WC_LISTBOXA : WC_COMBOBOXA, "", style, 0, 0, m_nWidth, m_nHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_nControlId)), nullptr, nullptr);
  if (!m_hWnd) return 0;
  HtmHookControlWindow(m_hWnd, this);
  if (m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), list ? TRUE : FALSE);
  for (size_t i = 0; i < m_options.size(); ++i) {
    const LPARAM text = reinterpret_cast<LPARAM>(m_options[i].text.c_str());
    SendMessageA(m_hWnd, list ? LB_ADDSTRING : CB_ADDSTRING, 0, text);
    if (!list || !m_options[i].selected) continue;
    if (m_bMultiple) SendMessageA(m_hWnd, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    else SendMessageA(m_hWnd, LB_SETCURSEL, i, 0);
  }
  if (!list) SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
  const LRESULT item = SendMessageA(m_hWnd, list ? LB_GETITEMHEIGHT : CB_GETITEMHEIGHT, 0, 0);
  if (item > 0) {
    if (list) m_nClosedHeight = m_nHeight = 2 * GetSystemMetrics(SM_CYBORDER) + 2 + static_cast<int>(item) * m_nVisibleRows;
    else m_nHeight = static_cast<int>(item) * m_nVisibleRows + m_nClosedHeight;
  }
  return 1;
}

void CHtmSelectElement::RecalcSize() {
  Measure(IsList());
  if (m_hWnd && m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), IsList());
}

int CHtmSelectElement::GetBoxSize(LONG* pair) {
  pair[0] = m_nWidth;
  pair[1] = m_nClosedHeight;
  return 1;
}

void CHtmSelectElement::UpdateValue() {
  if (IsList()) return;
  const int c = Choice();
  if (c < 0 || static_cast<size_t>(c) >= m_options.size()) {
    m_strValue.clear();
    return;
  }
  const Option& o = m_options[static_cast<size_t>(c)];
  m_strValue = o.hasValue ? o.value : o.text;
}

const char* CHtmSelectElement::GetPrintText() {
  m_strPrint.clear();
  if (!IsList()) {
    const int c = Choice();
    if (c >= 0 && static_cast<size_t>(c) < m_options.size()) m_strPrint = m_options[static_cast<size_t>(c)].text;
    return m_strPrint.c_str();
  }
  for (size_t i = 0; i < m_options.size(); ++i)
    if (IsSelected(static_cast<int>(i))) {
      m_strPrint += m_options[i].hasValue ? m_options[i].value : m_options[i].text;
      m_strPrint += "\r\n";
    }
  return m_strPrint.c_str();
}

bool CHtmSelectElement::AppendUrlEncoded(std::string& query) {
  if (!IsList()) {
    UpdateValue();
    return CHtmFormControl::AppendUrlEncoded(query);
  }
  // One pair a selected row, in row order.
  for (size_t i = 0; i < m_options.size(); ++i) {
    if (!IsSelected(static_cast<int>(i))) continue;
    m_strValue = m_options[i].hasValue ? m_options[i].value : m_options[i].text;
    if (!CHtmFormControl::AppendUrlEncoded(query)) return false;
  }
  return true;
}

bool CHtmSelectElement::AppendFormPart(std::string& body, int charset) {
  if (m_strName.empty()) return true;
  if (!IsList()) {
    UpdateValue();
    return WriteFormPart(body, charset, m_strName, m_strValue);
  }
  for (size_t i = 0; i < m_options.size(); ++i)
    if (IsSelected(static_cast<int>(i)) &&
        !WriteFormPart(body, charset, m_strName, m_options[i].hasValue ? m_options[i].value : m_options[i].text))
      return false;
  return true;
}

// The saved value is compared with the option texts.
int CHtmSelectElement::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName) return 0;
  const bool list = IsList();
  for (size_t i = 0; i < m_options.size(); ++i) {
    if (m_options[i].text != value) continue;
    if (!list) {
      for (Option& o : m_options) o.selected = false;
      if (m_hWnd) SendMessageA(m_hWnd, CB_SETCURSEL, i, 0);
    } else if (m_hWnd) {
      SendMessageA(m_hWnd, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    }
    m_options[i].selected = true;
  }
  return 1;
}

void CHtmSelectElement::Reset() {
  // A single choice keeps only its first flag.
  bool seen = false;
  for (Option& o : m_options) {
    if (!m_bMultiple && o.defaultSelected) {
      if (seen) o.defaultSelected = false;
      seen = true;
    }
    o.selected = o.defaultSelected;
  }
  if (!m_hWnd) return;
  int first = -1;
  for (size_t i = 0; i < m_options.size() && first < 0; ++i)
    if (m_options[i].selected) first = static_cast<int>(i);
  if (!IsList()) {
    SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(first < 0 ? 0 : first), 0);
    return;
  }
  SendMessageA(m_hWnd, LB_SETTOPINDEX, 0, 0);
  if (m_bMultiple) {
    SendMessageA(m_hWnd, LB_SETSEL, FALSE, -1);
    for (size_t i = 0; i < m_options.size(); ++i)
      if (m_options[i].selected) SendMessageA(m_hWnd, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    return;
  }
  SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(first), 0);
}
