// The form control elements: the shared base with its font, size and event flags, the push
// buttons, the line edit and the image button, and the record the later controls share.
#include <cstdio>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "gdi/owned.h"
#include "gdi/gdi.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmformobj.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmpaint.h"
#include "user/controls.h"
#include "user/messages.h"
#include "user/user.h"

namespace {
// Gives the controls of a page native child windows and turns their state into form data and
// script events. HtmRealizeFormControl finds the view and calls Realize, which makes the font
// first because CreateControl sizes the window from its metrics; HtmPlaceFormWindows then moves,
// shows or hides the windows by the layout. For a submission UpdateValue brings m_strValue up to
// date before the append methods write it. Handlers run through the Fire methods, and the bits
// here record visibility and which handler is running, so that an event raised by its own handler
// is dropped.
enum : DWORD { kShown = 1, kOwnFocus = 2, kInFocus = 4, kInClick = 8, kInChange = 16, kInBlur = 32 };
}  // namespace

// ---- font

bool HtmControlFont::IsSame(int size, const char* newFace) const {
  // With a face both size and name must match. Without one the size is ignored, because
  // HtmCreateControlFont returns the same stock font for any size.
  if (hasFace) return newFace && size == pointSize && face == newFace;
  return newFace == nullptr;
}

void HtmControlFont::Set(HFONT made, int size, const char* newFace, HWND parent) {
  font.reset(made);
  pel::gdi::WindowDC dc(parent);
  if (dc) {
    HGDIOBJ old = SelectObject(dc.get(), made);
    GetTextMetricsA(dc.get(), &metrics);
    SelectObject(dc.get(), old);
  }
  pointSize = size;
  hasFace = newFace != nullptr;
  face = newFace ? newFace : "";
}

// Without a face the result is the stock system font, whatever the size. A named font that cannot
// be made gives null, and Realize and SetFont then ask again with a null face.
HFONT HtmCreateControlFont(int pointSize, const char* face, HWND window) {
  if (!face) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTA lf{};
  const int dpi = [window] {
    pel::gdi::WindowDC dc(window);
    return dc ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
  }();
  // The size is in tenths of a point and 360 rounds to the nearest pixel: 100 at 96 dpi gives
  // (9600 + 360) / 720 = 13, stored as -13. The minus sign asks for character height instead of
  // cell height, and the product is 64 bits wide so that it cannot overflow.
  lf.lfHeight = -static_cast<LONG>((static_cast<long long>(pointSize) * dpi + 360) / 720);
  lf.lfCharSet = SHIFTJIS_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return CreateFontIndirectA(&lf);
}

// ---- base

CHtmFormControl::CHtmFormControl(DWORD kind) : CHtmElement(kind) {}

CHtmFormControl::~CHtmFormControl() {
  // Destroying the window can send messages that end in the Fire methods. With the busy bits set,
  // they return before calling a handler on an element that is going away.
  m_dwFlags |= kInFocus | kInClick | kInChange | kInBlur;
  if (m_hWnd) DestroyWindow(m_hWnd);
  // A stock font is never deleted.
  if (!m_font.hasFace) m_font.font.release();
}

std::function<int(CHtmFormControl*, int, const std::string&)>& CHtmFormControl::EventHook() {
  // One hook serves all controls, and assigning through the returned reference installs it. While
  // set, it takes the events in place of the script engine.
  static std::function<int(CHtmFormControl*, int, const std::string&)> hook;
  return hook;
}

int CHtmFormControl::PrepareControl(int, int id) {
  m_nControlId = id;
  return 1;
}

int CHtmFormControl::CreateControl(HWND) { return 0; }

int CHtmFormControl::Realize(HWND parent, int pointSize, const char* face) {
  if (!IsKindOf(HTM_KIND_RADIO) && !IsKindOf(HTM_KIND_CHECKBOX)) {
    HFONT f = HtmCreateControlFont(pointSize, face, parent);
    if (!f && face) {
      // Clearing face makes Set record hasFace as false, which later tells the destructor to let
      // go of the stock font instead of deleting it.
      face = nullptr;
      f = HtmCreateControlFont(pointSize, nullptr, parent);
    }
    if (f) m_font.Set(f, pointSize, face, parent);
  }
  return CreateControl(parent);
}

int CHtmFormControl::SetFont(int pointSize, const char* face, HWND parent) {
  if (IsKindOf(HTM_KIND_RADIO) || IsKindOf(HTM_KIND_CHECKBOX) || !m_hWnd || m_font.IsSame(pointSize, face)) return 0;
  HFONT f = HtmCreateControlFont(pointSize, face, parent);
  if (!f && face) {
    face = nullptr;
    f = HtmCreateControlFont(pointSize, nullptr, parent);
  }
  if (!f) return 0;
  m_font.Set(f, pointSize, face, parent);
  // MoveControl compares corners and not sizes. Collapsing the window at the parent's origin makes
  // a control placed elsewhere differ, so the next placement applies the size that RecalcSize
  // works out.
  MoveWindow(m_hWnd, 0, 0, 0, 0, FALSE);
  RecalcSize();
  return 1;
}

void CHtmFormControl::HideControl() {
  if (m_hWnd && (m_dwFlags & kShown)) {
    ShowWindow(m_hWnd, SW_HIDE);
    m_dwFlags &= ~kShown;
  }
}

void CHtmFormControl::ShowControl() {
  if (m_hWnd && !(m_dwFlags & kShown)) {
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    m_dwFlags |= kShown;
  }
}

int CHtmFormControl::GetBoxSize(LONG* pair) {
  pair[0] = m_nWidth;
  pair[1] = m_nHeight;
  return 1;
}

void CHtmFormControl::MoveControl(POINT point, BOOL repaint) {
  if (!m_hWnd) return;
  RECT r{};
  // GetWindowRect answers in screen coordinates while point is in the parent's, so the target is
  // converted before the two are compared.
  GetWindowRect(m_hWnd, &r);
  POINT target = point;
  ClientToScreen(GetParent(m_hWnd), &target);
  if (std::abs(r.left - target.x) < 2 && std::abs(r.top - target.y) < 2) return;
  MoveWindow(m_hWnd, point.x, point.y, m_nWidth, m_nHeight, repaint);
}

// The sizes come from the control font; a width counts the text in bytes.
void CHtmFormControl::ControlSize(int chars, bool button) {
  const TEXTMETRICA& tm = m_font.metrics;
  const int extra = tm.tmExternalLeading ? tm.tmExternalLeading : tm.tmDescent;
  // Room for the text, two borders, 2 pixels and the leading, or the descent if there is no
  // leading. Height 16, leading 0, descent 3 and 1-pixel borders give 16 + 2 + 2 + 3 = 23.
  m_nHeight = tm.tmHeight + 2 * GetSystemMetrics(SM_CYBORDER) + 2 + extra;
  // A button gets two spare characters and a field one. At an average width of 7, a five-byte
  // button label gives 7 * 7 + 2 + 4 = 55, and a field of 20 columns 7 * 21 + 6 = 153.
  m_nWidth = tm.tmAveCharWidth * (chars + (button ? 2 : 1)) + 2 * GetSystemMetrics(SM_CXBORDER) + 4;
}

int CHtmFormControl::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName) return 0;
  SetValue(value.c_str());
  return 1;
}

bool CHtmFormControl::ScriptingOn() { return HtmScriptingOn() || EventHook() != nullptr; }

int CHtmFormControl::RunControlEvent(int code, const std::string& text) {
  auto& hook = EventHook();
  if (hook) return hook(this, code, text);
  return HtmRunScriptElementEvent(this, code, text.c_str());
}

// A handler never runs again inside itself, nor while the control is taken down.
void CHtmFormControl::RunGuarded(const std::string& text, DWORD bit, int code) {
  // Each event has a bit of its own, so a click handler can still raise a change event while a
  // second click is dropped.
  if (!ScriptingOn() || text.empty() || (m_dwFlags & bit)) return;
  m_dwFlags |= bit;
  RunControlEvent(code, text);
  m_dwFlags &= ~bit;
}

void CHtmFormControl::FireClick() { RunGuarded(m_strOnClick, kInClick, 4); }
void CHtmFormControl::FireChange() { RunGuarded(m_strOnChange, kInChange, 6); }
void CHtmFormControl::FireBlur() { RunGuarded(m_strOnBlur, kInBlur, 3); }

void CHtmFormControl::FireFocus() {
  // The focus the handler gave back is not a new one.
  if (m_pForm && !(m_dwFlags & kOwnFocus)) m_pForm->PostControlRequest(this);
  // kOwnFocus is used up by the next call even if no handler is set, or a later real focus would
  // be taken for the returned one.
  if (!ScriptingOn() || m_strOnFocus.empty()) {
    m_dwFlags &= ~kOwnFocus;
    return;
  }
  if (m_dwFlags & kOwnFocus) {
    m_dwFlags &= ~kOwnFocus;
    return;
  }
  if (m_dwFlags & kInFocus) return;
  m_dwFlags |= kInFocus;
  RunControlEvent(5, m_strOnFocus);
  // If the handler moved the focus elsewhere, it is taken back. A call that SetFocus causes finds
  // kOwnFocus set, clears it and returns without running the handler again.
  if (m_hWnd && GetFocus() != m_hWnd) {
    m_dwFlags |= kOwnFocus;
    SetFocus(m_hWnd);
  }
  m_dwFlags &= ~kInFocus;
}

// ---- push buttons

void CHtmButtonElement::RecalcSize() {
  ControlSize(static_cast<int>(Label().size()), true);
  if (m_hWnd && m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), TRUE);
}

// PrepareControl must have set the id by now. The window is made hidden, and it is hooked last,
// after the messages of its creation and of setting the font.
int CHtmButtonElement::CreateControl(HWND parent) {
  if (m_hWnd) return 1;
  ControlSize(static_cast<int>(Label().size()), true);
  m_hWnd = CreateWindowExA(0, "BUTTON", Label().c_str(), WS_CHILD | BS_VCENTER, 0, 0, m_nWidth, m_nHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_nControlId)), nullptr, nullptr);
  if (!m_hWnd) return 0;
  if (m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), FALSE);
  HtmHookControlWindow(m_hWnd, this);
  return 1;
}

void CHtmButtonElement::SetScriptValue(const char* text) {
  const size_t before = Label().size();
  SetDefaultValue(text);
  if (!m_hWnd) return;
  SetWindowTextA(m_hWnd, Label().c_str());
  // The width depends on the byte count and the height on the font alone, so a label of equal
  // length needs no new size.
  if (Label().size() == before) return;
  const int w = m_nWidth, h = m_nHeight;
  ControlSize(static_cast<int>(Label().size()), true);
  if (w == m_nWidth && h == m_nHeight) return;
  // The window stays hidden at its old corner until a later placement shows it at the new size.
  HideControl();
  RECT r{};
  GetWindowRect(m_hWnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(m_hWnd), &p);
  MoveWindow(m_hWnd, p.x, p.y, m_nWidth, m_nHeight, FALSE);
  if (m_pForm && m_pForm->m_pDocument) m_pForm->m_pDocument->PostRelayout(this);
}

void CHtmResetElement::Click() {
  FireClick();
  if (m_pForm) m_pForm->Reset(true);
}

void CHtmSubmitElement::Click() {
  FireClick();
  // The flag marks this button as the one that sends its name and value, and it is set only after
  // the click handler has run.
  m_bPressed = 1;
  if (m_pForm) m_pForm->Submit(true);
  m_bPressed = 0;
}

void CHtmSubmitElement::UpdateValue() {
  if (m_bPressed && !m_strName.empty()) m_strValue = m_strDefault.empty() ? DefaultLabel() : m_strDefault;
}

bool CHtmSubmitElement::AppendUrlEncoded(std::string& query) {
  if (m_strName.empty()) return true;
  // Only the pressed button names itself; a button not pressed sends nothing.
  if (!m_bPressed) return true;
  return CHtmFormControl::AppendUrlEncoded(query);
}

bool CHtmSubmitElement::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  if (!m_bPressed || m_strName.empty()) return true;
  const bool ok = WriteFormPart(body, charset, m_strName, m_strValue);
  // EncodeParam calls AppendUrlEncoded first for the same button, so the flag may be cleared only
  // here.
  m_bPressed = 0;
  return ok;
}

// ---- line edit

void CHtmLineEditElement::RecalcSize() {
  ControlSize(m_nSize > 0 ? m_nSize : 20, false);
  if (m_hWnd && m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), TRUE);
}

int CHtmLineEditElement::CreateControl(HWND parent) {
  if (m_hWnd) return 1;
  const int columns = m_nSize > 0 ? m_nSize : 20;
  DWORD style = WS_CHILD;
  // The field scrolls when there is no length limit or the limit exceeds the visible columns: 10
  // columns with a limit of 8 do not scroll, with a limit of 30 they do.
  if (m_nMaxLength < 1 || columns < m_nMaxLength) style |= ES_AUTOHSCROLL;
  if (m_nType == 0) style |= ES_PASSWORD;
  ControlSize(columns, false);
  // Sunken like the text area: the field shows its edge on any page ground.
  m_hWnd = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, m_nWidth, m_nHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(m_nControlId)), nullptr, nullptr);
  if (!m_hWnd) return 0;
  if (m_font.font) SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.font.get()), FALSE);
  const std::string& text = !m_strValue.empty() ? m_strValue : m_strDefault;
  if (!text.empty()) SetWindowTextA(m_hWnd, text.c_str());
  if (m_nMaxLength > 0) SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(m_nMaxLength), 0);
  HtmHookControlWindow(m_hWnd, this);
  return 1;
}

std::string CHtmLineEditElement::WindowText() {
  if (!m_hWnd) return m_strValue;
  const int n = GetWindowTextLengthA(m_hWnd);
  // One byte more than the reported length leaves room for the terminating zero. The text is then
  // cut to what was really copied, as the reported length can be too high.
  std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  const int got = GetWindowTextA(m_hWnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

// Without a window the value set last (the default at first) stays current.
void CHtmLineEditElement::UpdateValue() {
  if (m_hWnd) m_strValue = WindowText();
}

const char* CHtmLineEditElement::GetPrintText() {
  UpdateValue();
  // A password prints as one star per byte. The returned pointer is good until the next call
  // changes m_strPrint.
  m_strPrint = m_nType == 0 ? std::string(m_strValue.size(), '*') : m_strValue;
  return m_strPrint.c_str();
}

bool CHtmLineEditElement::AppendFormPart(std::string& body, int charset) {
  UpdateValue();
  // A nameless field is left out, except the ISINDEX field, whose value is written without a name.
  if (m_strName.empty() && !IsKindOf(HTM_KIND_ISINDEX_FIELD)) return true;
  return WriteFormPart(body, charset, m_strName, m_strValue);
}

int CHtmLineEditElement::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName) return 0;
  SetValue(value.c_str());
  return 1;
}

void CHtmLineEditElement::SetValue(const char* value) {
  m_strValue = value ? value : "";
  if (m_hWnd) SetWindowTextA(m_hWnd, m_strValue.c_str());
}

void CHtmLineEditElement::Reset() {
  m_strValue = m_strDefault;
  if (m_hWnd) SetWindowTextA(m_hWnd, m_strDefault.c_str());
}

void CHtmLineEditElement::SetScriptValue(const char* text) { SetValue(text); }

std::string CHtmLineEditElement::GetScriptValue() {
  if (m_hWnd) return m_strValue = WindowText();
  return m_strValue.empty() ? m_strDefault : m_strValue;
}

// With a window, Enter counts as a change only if the text differs from m_strFocusText. It submits
// only when the form has exactly one line edit.
bool CHtmLineEditElement::OnEnter() {
  if (!m_hWnd || WindowText() != m_strFocusText) FireChange();
  if (!m_pForm || m_pForm->m_nLineEdits != 1) return false;
  return m_pForm->Submit(true);
}

// ---- image button

CHtmImageInputElement::CHtmImageInputElement() : CHtmFormControl(HTM_KIND_IMAGE_INPUT), m_pImage(new CHtmImageElement) {
  m_pImage->m_dwFlags = (m_pImage->m_dwFlags & ~0x60u) | 0x10u;
}

CHtmImageInputElement::~CHtmImageInputElement() { delete m_pImage; }

int CHtmImageInputElement::PrepareControl(int parent, int id) {
  m_nControlId = id;
  return m_pImage->PrepareControl(parent, id);
}

int CHtmImageInputElement::GetBoxSize(LONG* pair) { return m_pImage->GetBoxSize(pair); }

void CHtmImageInputElement::BindImage(CHtmDocument* document, CHtmForm* form, const char* width, const char* height) {
  if (m_nAlign > 0) m_pImage->m_nAlign = static_cast<DWORD>(m_nAlign) & 0x7F;
  m_pImage->m_nBorder = 0;
  if (width && *width) HtmSetGivenSide(&m_pImage->m_width, width);
  if (height && *height) HtmSetGivenSide(&m_pImage->m_height, height);
  if (form && form->m_pLink) m_pImage->SetAnchorLink(form->m_pLink);
  if (!document || m_strSource.empty()) return;
  CHtmLink* link = document->AddLink(m_strSource.c_str(), nullptr, nullptr, false);
  // Not one of the page's images (script's document.images leaves buttons out).
  if (!link) return;
  m_pImage->SetLink(link, document);
  link->Release();
  const DWORD key = document->m_pFrame ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(document->m_pFrame->GetSafeHwnd())) : 0;
  m_pImage->StartImage(key, nullptr, (document->m_dwRequestFlags & ACC_RELOAD) || document->m_bReloaded ? 2 : 0, m_pImage, 0);
}

CHtmFormControl* HtmImageInputOf(CHtmNode* node) {
  auto* image = dynamic_cast<CHtmImageElement*>(node);
  CHtmDocument* doc = image ? image->m_pDocument : nullptr;
  // The button is found by searching the placed nodes for the one that owns this image; a button
  // not placed yields null.
  if (!doc || !doc->m_pLayout) return nullptr;
  for (CHtmNode* n : doc->m_pLayout->PlacedNodes())
    if (n->m_nKind == HTM_KIND_IMAGE_INPUT)
      if (auto* input = dynamic_cast<CHtmImageInputElement*>(n); input && input->m_pImage == image) return input;
  return nullptr;
}

int CHtmImageInputElement::ClickAt(CHtmNode* node, POINT point) {
  // The image has the first say, and only a click it does not take becomes a submission at that
  // point.
  if (m_pImage->ClickAt(node, point)) return 1;
  m_nX = point.x;
  m_nY = point.y;
  m_nClicked = 1;
  if (m_pForm) m_pForm->Submit(false);
  return 1;
}

void CHtmImageInputElement::UpdateValue() {
  if (m_nClicked == 0) {
    m_strValue.clear();
    return;
  }
  // m_nClicked also picks the axis, 1 for x and 2 for y. A button named go clicked at 12, 7 gives
  // go.x with 12 and go.y with 7; without a name they are x and y.
  const char axis = m_nClicked == 1 ? 'x' : 'y';
  m_strValue = std::to_string(m_nClicked == 1 ? m_nX : m_nY);
  m_strName = m_strSavedName;
  if (!m_strName.empty()) m_strName += '.';
  m_strName += axis;
}

bool CHtmImageInputElement::AppendUrlEncoded(std::string& query) {
  if (!m_nClicked) return true;
  // UpdateValue builds on the saved name, so it must be set before the loop, where the base method
  // calls UpdateValue in each round. Restoring the name afterwards keeps the next use from
  // starting at go.y.
  m_strSavedName = m_strName;
  bool ok = true;
  for (int i = 1; i <= 2 && ok; ++i) {
    m_nClicked = i;
    ok = CHtmFormControl::AppendUrlEncoded(query);
  }
  m_strName = m_strSavedName;
  return ok;
}

bool CHtmImageInputElement::AppendFormPart(std::string& body, int charset) {
  if (!m_nClicked) return true;
  m_strSavedName = m_strName;
  bool ok = true;
  for (int i = 1; i <= 2 && ok; ++i) {
    m_nClicked = i;
    UpdateValue();
    ok = WriteFormPart(body, charset, m_strName, m_strValue);
  }
  m_strName = m_strSavedName;
  return ok;
}

// ---- the shared record of the choice controls, the text area and the select

bool CHtmPlainControl::Contributes() {
  // An unchecked box or radio button sends nothing at all, not even its name.
  if (IsKindOf(HTM_KIND_CHECKBOX) || IsKindOf(HTM_KIND_RADIO)) return m_nChecked != 0;
  return true;
}

void CHtmPlainControl::UpdateValue() {}

bool CHtmPlainControl::AppendUrlEncoded(std::string& query) {
  if (!Contributes()) return true;
  UpdateValue();
  return CHtmFormControl::AppendUrlEncoded(query);
}

bool CHtmPlainControl::AppendFormPart(std::string& body, int charset) {
  if (!Contributes()) return true;
  UpdateValue();
  if (m_strName.empty() && m_strValue.empty()) return true;
  return WriteFormPart(body, charset, m_strName, m_strValue);
}

int CHtmPlainControl::RestoreValue(const std::string& name, const std::string& value) {
  if (name != m_strName) return 0;
  m_strValue = value;
  return 1;
}

void CHtmPlainControl::Reset() {}

// ---- the view's side

namespace {

HWND ViewOf(CHtmFormControl* c) {
  CHtmDocument* doc = c->m_pForm ? c->m_pForm->m_pDocument : nullptr;
  CHtmFrameWnd* frame = doc ? doc->m_pFrame : nullptr;
  return frame ? frame->GetViewHwnd() : nullptr;
}

}  // namespace

bool HtmRealizeFormControl(CHtmNode* node) {
  auto* c = node && node->IsKindOf(HTM_GROUP_CONTROL) ? dynamic_cast<CHtmFormControl*>(node) : nullptr;
  if (!c || c->IsKindOf(HTM_KIND_HIDDEN) || c->IsKindOf(HTM_KIND_IMAGE_INPUT)) return false;
  if (c->Window()) return true;
  HWND view = ViewOf(c);
  if (!view || !IsWindow(view)) return false;
  // ViewOf has already shown each pointer on this path to be non-null.
  CHtmFrameWnd* frame = c->m_pForm->m_pDocument->m_pFrame;
  const int size = frame->m_pControl ? frame->m_pControl->Settings().font.size : 100;
  // A missing or non-positive setting falls back to 100, ten points. The null face means the stock
  // system font.
  return c->Realize(view, size > 0 ? size : 100, nullptr) != 0;
}

void HtmPlaceFormWindows(CHtmDocument& document, CHtmPainter& painter, HWND view) {
  CHtmLayout* layout = document.m_pLayout.get();
  RECT client{};
  if (!layout || !view || !GetClientRect(view, &client)) return;
  // The layout's own list of what it placed: the parser may be adding controls meanwhile.
  for (CHtmNode* n : layout->PlacedNodes()) {
    auto* c = n->IsKindOf(HTM_GROUP_CONTROL) ? dynamic_cast<CHtmFormControl*>(n) : nullptr;
    if (!c || !c->Window() || GetParent(c->Window()) != view) continue;
    const int32_t block = layout->NodeBlock(c);
    HtmBlockEntry e;
    // Without a complete placement there is no spot for the window, so it is hidden instead of
    // left where an earlier layout put it.
    if (block == kHtmNone || !document.m_store.ReadBlockEntry(block, &e) || (e.flags & 4) ||
        e.placed.left == kHtmNone || e.placed.top == kHtmNone || e.placed.right == kHtmNone ||
        e.placed.bottom == kHtmNone) {
      c->HideControl();
      continue;
    }
    const RECT r = painter.BlockRectToClient(e.placed);
    c->MoveControl({r.left, r.top}, TRUE);
    RECT meet{};
    // The box uses the control's own size. At top -30 with height 23 it ends at -7, above the
    // client area, so the window is hidden.
    const RECT box{r.left, r.top, r.left + c->m_nWidth, r.top + c->m_nHeight};
    if (IntersectRect(&meet, &box, &client)) c->ShowControl();
    else c->HideControl();
  }
}
