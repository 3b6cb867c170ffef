// CDOCPEEKCtrl: construction, properties, persistence, drawing, the view window and the viewer
// hand-over.
#include "ctrl.h"

#include <cstring>

#include "callbyname.h"
#include "com/font.h"
#include "docpeek/docpeekids.h"
#include "docpresent/docpresent.h"
#include "framekit/gdiobj.h"
#include "framekit/olectl.h"
#include "module.h"
#include "selection.h"
#include "site.h"
#include "typelib.h"
#include "user/dialogs.h"
#include "user/placement.h"
#include "user/user.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace docpeek {

namespace {

constexpr UINT kViewId = 1100;
// Sent to the view window with a code page 932 string address in wParam; ViewProc turns it into a
// call of Hyperlink.
constexpr UINT kHyperlinkMessage = WM_USER + 50;
constexpr UINT kHelpHitTest = 0x0366;
// The extent a control may have at least, in pixels.
constexpr LONG kMinWidth = 100, kMinHeight = 50;
// The default stock font: the face the original gave, at a readable size.
constexpr int64_t kDefaultFontSize = 9 * 10000;
// One string resource id for each slot of tips_, in the same order. LoadDefaultTips indexes both
// with one counter, and the Tips entries 0 to 10 of the dispatch table use the same numbering, so
// all three must change together.
const unsigned kTipIds[11] = {103, 104, 105, 106, 107, 108, 109, 110, 125, 126, 128};

// The control's pointer arrives as the creation parameter and is kept in the window's extra bytes
// from WM_NCCREATE on. Messages that come before it find a null pointer and get default handling.
// Input goes to ViewWindowMessage and painting to PaintView.
LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* control = reinterpret_cast<CDOCPEEKCtrl*>(GetWindowLongPtrA(hwnd, 0));
  if (!control) return DefWindowProcA(hwnd, msg, wp, lp);
  framekit::ModuleStateScope scope(ModuleState());
  if (msg == kHyperlinkMessage) {
    if (!wp) return 0;
    std::optional<std::u16string> url = pel::cp932::ToUtf16(reinterpret_cast<const char*>(wp));
    // A text that does not convert answers 1, the same value Hyperlink gives when its event is
    // switched off.
    return url ? LRESULT(control->Hyperlink(*url)) : 1;
  }
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_KEYDOWN || msg == WM_KEYUP ||
      msg == WM_SETFOCUS || msg == WM_CONTEXTMENU || msg == kHelpHitTest)
    return control->ViewWindowMessage(hwnd, msg, wp, lp);
  if (msg == WM_PAINT) {
    control->PaintView(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Builds the shift mask of the mouse events: 1 for Shift, 2 for Ctrl, 4 for Alt. Mouse messages
// carry no Alt flag in wParam, so its state is asked from the keyboard. Shift and Alt together
// give 5.
int32_t MouseShift(WPARAM wp) {
  int32_t s = 0;
  if (wp & MK_SHIFT) s |= 1;
  if (wp & MK_CONTROL) s |= 2;
  if (GetKeyState(VK_MENU) & 0x8000) s |= 4;
  return s;
}

}  // namespace

CDOCPEEKCtrl::CDOCPEEKCtrl(pel::com::ServerModule& module) : ControlObject(module) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ViewProc;
  // Room for the control pointer that ViewProc stores at offset 0. Without it SetWindowLongPtrA
  // would have nowhere to write.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = kViewClass;
  RegisterClassA(&wc);  // already registered by an earlier control: the same class
  StartVersion();  // the module's start-up has run
  site_ = CDocpeekSite::Create(this);
  if (!site_) throw std::bad_alloc();
  int32_t word = 0;
  // The conditions are tested in order, and the session is begun only if the readiness call
  // succeeds and reports 1. The flag thus records that a session was opened here, and the
  // destructor ends one only when it is set.
  storageReady_ = VesselReadiness(&word) == 0 && word == 1 && VesselSessionBegin(nullptr) == 0;
}

// The flag is set first because destroying the view window can still deliver messages.
// ViewWindowMessage tests it and then takes no reference on an object whose last one is already
// gone.
CDOCPEEKCtrl::~CDOCPEEKCtrl() {
  destroying_ = true;
  // Final release: the viewer, the document set, then the site.
  ReleaseViewer();
  CloseStorage();
  ReleaseDocumentObject();
  if (storageReady_) VesselSessionEnd(nullptr);
  if (documentSet_) {
    // An exception that left a destructor would end the process, so failures of the outside
    // document set stop here and the remaining releases still run.
    try {
      CallMemberTolerant(documentSet_, "ReleaseAll");
    } catch (const std::exception&) {
      // Nobody is left to hear of it.
    }
    documentSet_->Release();
  }
  for (Button& b : buttons_)
    if (b.picture) b.picture->Release();
  if (view_) DestroyWindow(view_);
  viewBrush_.reset();
  site_->Detach();
  site_->ExternalRelease();
}

const pel::com::ControlClassInfo& CDOCPEEKCtrl::ClassInfo() {
  static const pel::com::ControlClassInfo info{CLSID_DOCPEEK, DIID_IDOCPEEKEvents, &Library()};
  return info;
}

bool CDOCPEEKCtrl::AnswersIid(REFIID riid) { return riid == DIID_IDOCPEEK || riid == IID_IDocPresentObject; }

HRESULT CDOCPEEKCtrl::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* excepInfo, UINT* argErr) {
  framekit::ModuleStateScope scope(ModuleState());
  return ControlObject::Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
}

void CDOCPEEKCtrl::InvalidValue() {
  throw pel::com::DispatchException(u"Docpeek", u"プロパティの値が無効です", kInvalidPropertyValue)
      .WithHelp(u"DOCPEEK.HLP", kInvalidValueHelp);
}

// Turns an OLE colour into a plain RGB value. A system colour such as 0x80000005 resolves to the
// current window colour, and a value that cannot be translated becomes black.
COLORREF CDOCPEEKCtrl::Translate(int32_t color) const {
  COLORREF c = 0;
  if (FAILED(OleTranslateColor(OLE_COLOR(color), nullptr, &c))) c = 0;
  return c;
}

// ---- stock properties

int32_t CDOCPEEKCtrl::GetBackColor() {
  // With Ambient on, the system's window colour wins over both the stored value and the viewer's.
  // Otherwise a current viewer is asked first and its answer is kept in the control and the site,
  // so the property reflects changes made inside the viewer.
  if (ambient_) return int32_t(GetSysColor(COLOR_WINDOW));
  COLORREF c = 0;
  if (OwnViewerCurrent() && viewerObject_->GetBackColor(&c) == S_OK) {
    backColor_ = int32_t(c);
    site_->Info().backColor = c;
  }
  return backColor_;
}

// The raw OLE colour is kept in the property while the site and the viewer get the translated one.
// The view's brush is replaced last, from the value stored here.
void CDOCPEEKCtrl::SetBackColor(int32_t value) {
  backColor_ = ambient_ ? int32_t(GetSysColor(COLOR_WINDOW)) : value;
  // Remembers that the caller asked for the system window colour and not a fixed one.
  // WM_SYSCOLORCHANGE uses the flag to run this setter again, since the translated colour goes
  // stale when the system's colours change.
  backFollowsSystem_ = !ambient_ && uint32_t(value) == 0x80000005u;
  Changed();
  site_->Info().backColor = Translate(backColor_);
  if (OwnViewerCurrent()) viewerObject_->SetBackColor(site_->Info().backColor);
  ReplaceViewBrush();
}

int32_t CDOCPEEKCtrl::GetForeColor() {
  if (ambient_) return int32_t(GetSysColor(COLOR_WINDOWTEXT));
  COLORREF c = 0;
  if (OwnViewerCurrent() && viewerObject_->GetTextColor(&c) == S_OK) {
    foreColor_ = int32_t(c);
    site_->Info().textColor = c;
  }
  return foreColor_;
}

// Works like SetBackColor, with 0x80000008, the system's window text colour, as the value that
// follows the system. There is no brush to replace, so a refresh takes its place.
void CDOCPEEKCtrl::SetForeColor(int32_t value) {
  foreColor_ = ambient_ ? int32_t(GetSysColor(COLOR_WINDOWTEXT)) : value;
  foreFollowsSystem_ = !ambient_ && uint32_t(value) == 0x80000008u;
  Changed();
  site_->Info().textColor = Translate(foreColor_);
  if (OwnViewerCurrent()) viewerObject_->SetTextColor(site_->Info().textColor);
  RefreshAfterSetting(true);
}

IDispatch* CDOCPEEKCtrl::GetFont() {
  if (ambient_) {
    pel::com::Variant v;
    if (Ambient(DISPID_AMBIENT_FONT, &v) && v.vt == VT_DISPATCH && v.pdispVal) {
      IDispatch* d = v.pdispVal;
      // The variant gives up its own reference when it goes out of scope, so the returned pointer
      // needs one of its own.
      d->AddRef();
      return d;
    }
  }
  FONTDESC fd{};
  fd.cbSizeofstruct = sizeof fd;
  if (OwnViewerCurrent() && viewerObject_->GetFont(&fd) == S_OK && fd.lpstrName) {
    // The viewer's font is adopted, into the site as well.
    framekit::FontSetting setting{reinterpret_cast<const char16_t*>(fd.lpstrName), fd.cySize.int64, fd.sWeight,
                            fd.sCharset, fd.fItalic != 0, fd.fUnderline != 0, fd.fStrikethrough != 0};
    if (font_.InitFromSetting(setting)) FontChanged();
  }
  return font_.Dispatch();
}

HRESULT CDOCPEEKCtrl::PutFont(pel::com::DispatchCall& call) {
  pel::com::Variant v;
  HRESULT hr = call.GetPutValue(VT_DISPATCH, &v);
  if (FAILED(hr)) return hr;
  IDispatch* given = v.pdispVal;
  pel::com::Variant ambientFont;
  // With Ambient on, the container's font replaces the one the caller passed. The pointer is
  // borrowed from one of the two variants, and both live until the function returns.
  if (ambient_ && Ambient(DISPID_AMBIENT_FONT, &ambientFont) && ambientFont.vt == VT_DISPATCH)
    given = ambientFont.pdispVal;
  if (!font_.InitFromFont(given)) return DISP_E_TYPEMISMATCH;
  Changed();
  FontChanged();
  RefreshAfterSetting(true);
  return S_OK;
}

void CDOCPEEKCtrl::SetEnabled(bool value) {
  enabled_ = value;
  Changed();
  site_->Info().enabled = value ? 1 : 0;
  if (OwnViewerCurrent()) viewerObject_->SetEnabled(value);
}

// Two kinds of bad value are told apart. 40000 does not fit 16 bits, so it is reported and the
// style becomes 0 without an exception to the caller; 2 fits but is no style, so InvalidValue
// throws and the old style stays.
void CDOCPEEKCtrl::SetBorderStyle(int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) {
    // Reported, not raised: the style falls back to none.
    try {
      docpresent::RaiseError(5, "BorderStyle", DISP_E_OVERFLOW, 800, docpresent::InnerCodeOf(DISP_E_OVERFLOW),
                             docpresent::MakeHelpInfo("DOCPEEK.HLP", kInvalidValueHelp, 0x60000));
    } catch (...) {
      error_.ReportCurrent();
    }
    borderStyle_ = 0;
    Changed();
    return;
  }
  if (value != 0 && value != 1) InvalidValue();
  Store(borderStyle_, int16_t(value));
}

int32_t CDOCPEEKCtrl::GetHwnd() { return int32_t(reinterpret_cast<intptr_t>(Window())); }

void CDOCPEEKCtrl::SetCaption(std::u16string value) { Store(caption_, std::move(value)); }

void CDOCPEEKCtrl::DoClick() { Fire(kEventClick); }

void CDOCPEEKCtrl::Refresh() {
  if (Window()) {
    InvalidateRect(Window(), nullptr, TRUE);
    UpdateWindow(Window());
  }
  if (OwnViewerCurrent()) viewerObject_->Redraw();
}

// ---- custom properties

int32_t CDOCPEEKCtrl::GetXRate() {
  LONG x = 0, y = 0;
  if (OwnViewerCurrent() && viewerObject_->GetRates(&x, &y) == S_OK) xRate_ = x, yRate_ = y;
  return xRate_;
}
int32_t CDOCPEEKCtrl::GetYRate() {
  GetXRate();
  return yRate_;
}
void CDOCPEEKCtrl::SetRates(int32_t x, int32_t y) {
  xRate_ = x;
  yRate_ = y;
  site_->Info().xRate = x;
  site_->Info().yRate = y;
  if (OwnViewerCurrent()) viewerObject_->SetRates(x, y);
  Changed();
}

void CDOCPEEKCtrl::SetAmbient(bool v) { Store(ambient_, v); }

// Positions 1 to 9 form a grid of three rows, counted from the top left. PaintView derives row and
// column from the number by division, so the range check here is what keeps its alignment table in
// bounds.
void CDOCPEEKCtrl::SetCaptionPos(int32_t v) {
  if (v == captionPos_) return;
  if (v < 1 || v > 9) InvalidValue();
  Store(captionPos_, v);
}

void CDOCPEEKCtrl::SetCaptionEnabled(bool v) {
  if (v != captionEnabled_) Store(captionEnabled_, v);
}

int32_t CDOCPEEKCtrl::GetContentSelected() {
  LONG state = 0;
  if (OwnViewerCurrent() && options_ && SUCCEEDED(options_->GetContentSelected(&state))) return state;
  return 0;
}

void CDOCPEEKCtrl::SetContentSelected(int32_t v) {
  if (v != 0 && v != 1) InvalidValue();
  // The viewer is asked to select its content only while selection is enabled. A valid value is
  // otherwise accepted without effect on it.
  if (OwnViewerCurrent() && options_ && selectionEnabled_) options_->SetContentSelected(v);
  Changed();
}

bool CDOCPEEKCtrl::GetSelectionEnabled() {
  BOOL on = FALSE;
  if (OwnViewerCurrent() && options_ && options_->GetSelectionEnabled(&on) == S_OK) selectionEnabled_ = on != 0;
  return selectionEnabled_;
}

void CDOCPEEKCtrl::SetSelectionEnabled(bool v) {
  if (v == selectionEnabled_) return;
  selectionEnabled_ = v;
  if (OwnViewerCurrent() && options_) options_->SetSelectionEnabled(v);
  Changed();
}

void CDOCPEEKCtrl::PutDisplayMode(int32_t v) {
  if (v < 0 || v > 3) InvalidValue();
  SetDisplayMode(v);
}

IDispatch* CDOCPEEKCtrl::GetDocumentSet() {
  if (documentSet_) documentSet_->AddRef();
  return documentSet_;
}

// Takes an object or Empty, where Empty means no set. The set is handed over first and then
// attached to whichever highlight interface the viewer offers. The full interface is preferred,
// and the lite one is used only in its absence.
HRESULT CDOCPEEKCtrl::PutDocumentSet(pel::com::DispatchCall& call) {
  VARIANT* value = pel::com::RefTarget(call.PutValue());
  if (!value || (value->vt != VT_DISPATCH && value->vt != VT_EMPTY)) return DISP_E_TYPEMISMATCH;
  IDispatch* set = value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
  HandOverDocumentSet(set);
  if (highlight_)
    highlight_->AttachDocumentSet(set);
  else if (highlightLite_)
    highlightLite_->AttachDocumentSet(set);
  return S_OK;
}

IDispatch* CDOCPEEKCtrl::GetHighlightFont() { return highlightFont_.Dispatch(); }

HRESULT CDOCPEEKCtrl::PutHighlightFont(pel::com::DispatchCall& call) {
  pel::com::Variant v;
  HRESULT hr = call.GetPutValue(VT_DISPATCH, &v);
  if (FAILED(hr)) return hr;
  if (!highlightFont_.InitFromFont(v.pdispVal)) return DISP_E_TYPEMISMATCH;
  if (highlight_) {
    framekit::FontSetting setting = highlightFont_.Setting();
    FONTDESC fd = framekit::DescOf(setting);
    highlight_->SetHighlightFont(&fd, nullptr);
  }
  Changed();
  RefreshAfterSetting(true);
  return S_OK;
}

// The lite interface is asked only when the viewer lacks the full one, not when the full one
// fails. If no interface answers, the stored colour is returned.
int32_t CDOCPEEKCtrl::GetHighlightTextColor() {
  COLORREF c = 0;
  if ((highlight_ && highlight_->GetHighlightColor(&c) == S_OK) ||
      (!highlight_ && highlightLite_ && highlightLite_->GetHighlightColor(&c) == S_OK))
    highlightTextColor_ = int32_t(c);
  return highlightTextColor_;
}

void CDOCPEEKCtrl::SetHighlightTextColor(int32_t v) {
  if (v == highlightTextColor_) return;
  Store(highlightTextColor_, v);
  if (highlight_)
    highlight_->SetHighlightColor(Translate(v));
  else if (highlightLite_)
    highlightLite_->SetHighlightColor(Translate(v));
  RefreshAfterSetting(true);
}

// The reference obtained from the viewer passes to the result variant. If the caller wants no
// result it is released at once, as it would leak otherwise. Without a selection the call still
// succeeds and leaves the result as it was.
HRESULT CDOCPEEKCtrl::GetSelectedObject(pel::com::DispatchCall& call) {
  IDataObject* data = nullptr;
  if (OwnViewerCurrent() && options_ && SUCCEEDED(options_->GetSelection(&data)) && data) {
    if (call.Result()) {
      call.Result()->vt = VT_UNKNOWN;
      call.Result()->punkVal = reinterpret_cast<IUnknown*>(data);
    } else {
      reinterpret_cast<IUnknown*>(data)->Release();
    }
  }
  return S_OK;
}

std::u16string CDOCPEEKCtrl::GetSelectedText() {
  IDataObject* data = nullptr;
  if (!OwnViewerCurrent() || !options_ || FAILED(options_->GetSelection(&data)) || !data) return {};
  std::u16string text = SelectionText(data);
  reinterpret_cast<IUnknown*>(data)->Release();
  return text;
}

void CDOCPEEKCtrl::SetSelfControls(int32_t v) {
  if (v == selfControls_) return;
  Store(selfControls_, v);
  PaletteChanged();
}

// Brings the palette in line with selfControls_: destroyed when that is zero, created and filled
// when missing, and refilled otherwise. Nothing happens without a window or in design mode. The
// view is laid out last because a docked palette takes space from it.
void CDOCPEEKCtrl::PaletteChanged() {
  if (!Window() || !UserMode()) return;
  if (!selfControls_) {
    palette_.Destroy();
  } else if (!palette_.Exists()) {
    if (palette_.Create()) palette_.Rebuild();
  } else {
    palette_.Rebuild();
  }
  LayoutViewWindow();
}

void CDOCPEEKCtrl::SetPaletteEnabled(bool v) {
  if (v == paletteEnabled_) return;
  paletteEnabled_ = v;
  if (Window() && UserMode()) {
    // The palette is made anew because the flag also decides the layout: LayoutViewWindow keeps a
    // strip free at the top only while the flag is off and self controls are on.
    palette_.Destroy();
    if (selfControls_ && palette_.Create()) palette_.Rebuild();
    LayoutViewWindow();
  }
  SetDirty();
}

// The palette counts its selection from 0 while the collection's Item counts from 1, so selection
// 0 asks for item 1. No selection, no collection or an item that is not an object all give null.
IDispatch* CDOCPEEKCtrl::GetCurrentTerm() {
  int s = palette_.SelectedTermIndex();
  pel::com::Variant item;
  int32_t i = s + 1;
  if (s < 0 || !palette_.Collection() ||
      !CallByName(palette_.Collection(), "Item", VT_I4, &i, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &item) ||
      item.vt != VT_DISPATCH || !item.pdispVal)
    return nullptr;
  IDispatch* d = item.pdispVal;
  d->AddRef();
  return d;
}

double CDOCPEEKCtrl::GetSummaryCutoff() {
  double cutoff = 0.0;
  if (highlight_ && SUCCEEDED(highlight_->GetSummaryCutoff(&cutoff))) return cutoff;
  return 0.0;
}

void CDOCPEEKCtrl::SetSummaryCutoff(double v) {
  if (!highlight_ || v == summaryCutoff_) return;
  Store(summaryCutoff_, v);
  highlight_->SetSummaryCutoff(v);
  RefreshAfterSetting(true);
}

// The viewer's actual count is preferred and remembered in currentCount_. Without a highlighting
// viewer the caller gets back the number last requested.
int32_t CDOCPEEKCtrl::GetSummarizedSentenceCount() {
  LONG n = 0;
  if (highlight_ && SUCCEEDED(highlight_->GetSummaryCount(&n))) return currentCount_ = n;
  return requestedCount_;
}

void CDOCPEEKCtrl::SetSummarizedSentenceCount(int32_t v) {
  requestedCount_ = currentCount_ = v;
  // A count below 1 selects ratio mode: 5 asks for five sentences, while 0 or -1 leaves the amount
  // to the ratio.
  ratioMode_ = v < 1;
  if (highlight_) highlight_->SetSummaryCount(v);
  RefreshAfterSetting(true);
}

int32_t CDOCPEEKCtrl::GetTotalSentenceCount() {
  LONG n = 0;
  return highlight_ && SUCCEEDED(highlight_->GetTotalCount(&n)) ? n : 0;
}

double CDOCPEEKCtrl::GetSummarizedSentenceRatio() {
  double r = 0;
  if (highlight_ && SUCCEEDED(highlight_->GetSummaryRatio(&r))) summaryRatio_ = r;
  return summaryRatio_;
}

void CDOCPEEKCtrl::SetSummarizedSentenceRatio(double v) {
  // The test is written as a negated range so that a NaN, which fails every comparison, is refused
  // along with values such as 1.5.
  if (!(v >= 0.0 && v <= 1.0)) InvalidValue();
  summaryRatio_ = v;
  if (requestedCount_ < 0) ratioMode_ = true;
  Changed();
  if (highlight_) highlight_->SetSummaryRatio(v);
  RefreshAfterSetting(true);
}

// The viewer's reference is handed straight to the caller. The result stays null when no highlight
// interface is present.
IDispatch* CDOCPEEKCtrl::GetTerms() {
  IDispatch* terms = nullptr;
  if (highlight_)
    highlight_->GetTerms(&terms);
  else if (highlightLite_)
    highlightLite_->GetTerms(&terms);
  return terms;
}

template <int N>
IDispatch* CDOCPEEKCtrl::GetButtonPicture() {
  IDispatch* p = buttons_[N].picture;
  if (p) p->AddRef();
  return p;
}

template <int N>
HRESULT CDOCPEEKCtrl::PutButtonPicture(pel::com::DispatchCall& call) {
  VARIANT* value = pel::com::RefTarget(call.PutValue());
  if (!value || (value->vt != VT_DISPATCH && value->vt != VT_EMPTY)) return DISP_E_TYPEMISMATCH;
  IDispatch* p = value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
  // The new picture gets its reference before the old one loses its own. Setting the same picture
  // again would otherwise risk destroying it between the two steps. An Empty value clears the
  // button.
  if (p) p->AddRef();
  if (buttons_[N].picture) buttons_[N].picture->Release();
  buttons_[N].picture = p;
  return S_OK;
}

// ---- methods

bool CDOCPEEKCtrl::DispatchMessage(int32_t msg, int32_t wp, int32_t lp) {
  if (!OwnViewerCurrent()) return false;
  translationSuspended_ = true;
  // The cast through uint32_t keeps wParam from being sign-extended on 64-bit Windows, where -1
  // would otherwise fill the upper half as well.
  HRESULT r = viewerObject_->KeyMessage(UINT(msg), WPARAM(uint32_t(wp)), LPARAM(lp));
  translationSuspended_ = false;
  return r != 0;
}


bool CDOCPEEKCtrl::CopyToClipboard(bool all) {
  return OwnViewerCurrent() && options_ && options_->CopyToClipboard(all) == S_OK;
}

bool CDOCPEEKCtrl::IsMovableTerm(IDispatch* term, int32_t direction) {
  BOOL can = FALSE;
  if (highlight_) return SUCCEEDED(highlight_->IsMovableTerm(term, direction, &can)) && can;
  if (highlightLite_) return SUCCEEDED(highlightLite_->IsMovableTerm(term, direction, &can)) && can;
  return false;
}

bool CDOCPEEKCtrl::MoveToTerm(IDispatch* term, int32_t direction) {
  if (!highlight_ && !highlightLite_) return false;
  return palette_.MoveToTerm(term, direction);
}

// An unknown id, a window that was not created and a hidden one all answer false, and the focus
// stays where it was.
bool CDOCPEEKCtrl::SetFocusOnSelfControl(int32_t id) {
  HWND child = id == kTermListId ? palette_.TermList() : id == kRatioEditId ? palette_.RatioEdit()
             : id == kUnitListId ? palette_.UnitList() : nullptr;
  if (!child || !IsWindowVisible(child)) return false;
  SetFocus(child);
  return true;
}

bool CDOCPEEKCtrl::MoveToHighlight(int32_t direction) {
  if (!palette_.Exists()) return false;
  // Any direction from 0 upwards counts as forward, and only negative values go back: 0 and 7 both
  // jump by 1, and -3 jumps by -1.
  palette_.Jump(direction >= 0 ? 1 : -1);
  return true;
}

namespace {
// An address argument: a pointer-sized integer (or a by-reference argument's own address).
void* AddressArg(const pel::com::DispatchCall& call, UINT i) {
  VARIANT* a = pel::com::RefTarget(call.Arg(i));
  if (!a) return nullptr;
  switch (a->vt) {
    case VT_I8:
    case VT_UI8:
      return reinterpret_cast<void*>(static_cast<uintptr_t>(a->ullVal));
    case VT_I4:
    case VT_UI4:
      // A 32-bit integer names no address here: only zero is taken.
      return nullptr;
    default:
      return (a->vt & VT_BYREF) ? a->byref : nullptr;
  }
}
void SetBoolResult(pel::com::DispatchCall& call, bool v) {
  if (call.Result()) {
    call.Result()->vt = VT_BOOL;
    call.Result()->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  }
}
}  // namespace

// A successful query hands the caller a reference, which the caller must release. Exceptions from
// the viewer end here as false.
bool CDOCPEEKCtrl::GetSpecialInterface(const IID* iid, void** object) {
  if (!iid || !object || !viewer_) return false;
  try {
    return SUCCEEDED(viewer_->QueryInterface(*iid, object));
  } catch (...) {
    return false;
  }
}

bool CDOCPEEKCtrl::GetKindOfViewer(GUID* out) {
  if (!out) return false;
  // The output is zeroed before the viewer is looked at, so a false answer leaves a null GUID and
  // not old content.
  std::memset(out, 0, sizeof *out);
  static const GUID none{};
  if (!viewer_ || viewerClass_ == none) return false;
  *out = viewerClass_;
  return true;
}

HRESULT CDOCPEEKCtrl::GetSpecialInterfaceCall(pel::com::DispatchCall& call) {
  if (call.Count() != 2) return DISP_E_BADPARAMCOUNT;
  SetBoolResult(call, GetSpecialInterface(static_cast<const IID*>(AddressArg(call, 0)),
                                          static_cast<void**>(AddressArg(call, 1))));
  return S_OK;
}

// Any argument is taken: one that yields no automation object answers FALSE.
HRESULT CDOCPEEKCtrl::ShowFromDatabaseCall(pel::com::DispatchCall& call) {
  if (call.Count() != 1) return DISP_E_BADPARAMCOUNT;
  VARIANT* a = pel::com::RefTarget(call.Arg(0));
  pel::com::ComPtr<IDispatch> set;
  if (a && a->vt == VT_DISPATCH && a->pdispVal) {
    set = pel::com::ComPtr<IDispatch>(a->pdispVal, true);
  } else if (a && a->vt == (VT_BYREF | VT_DISPATCH) && a->ppdispVal && *a->ppdispVal) {
    set = pel::com::ComPtr<IDispatch>(*a->ppdispVal, true);
  } else if (a && a->vt == VT_UNKNOWN && a->punkVal) {
    a->punkVal->QueryInterface(IID_IDispatch, set.OutVoid());
  }
  SetBoolResult(call, ShowFromDatabase(set.Get()));
  return S_OK;
}

HRESULT CDOCPEEKCtrl::GetKindOfViewerCall(pel::com::DispatchCall& call) {
  if (call.Count() != 1) return DISP_E_BADPARAMCOUNT;
  SetBoolResult(call, GetKindOfViewer(static_cast<GUID*>(AddressArg(call, 0))));
  return S_OK;
}

// ---- persistence

void CDOCPEEKCtrl::LoadDefaultTips() {
  for (size_t i = 0; i < tips_.size(); ++i) tips_[i] = ModuleText(kTipIds[i]);
}

// Persists the four buttons, the palette's state and the tips, or resets them when the set
// predates them. The exchange calls carry no property names, so the order of calls is the stored
// layout and must stay the same for reading and writing.
void CDOCPEEKCtrl::ExchangePalette(pel::com::PropertyExchange& px, bool stored, bool tipsStored) {
  if (!stored) {
    for (Button& b : buttons_) {
      if (b.picture) b.picture->Release();
      b.picture = nullptr;
      b.state = 0;
      b.tips.clear();
      b.type = 0;
    }
    paletteX_ = paletteY_ = 0x7FFFFFFF;
    paletteEnabled_ = false;
    LoadDefaultTips();
    return;
  }
  for (Button& b : buttons_) {
    // The picture as its persisted form; a set without one (an empty picture) holds a count of 0.
    std::vector<uint8_t> picture;
    if (!px.Loading()) picture = pel::com::SavePicture(b.picture);
    px.Blob(picture);
    if (px.Loading()) {
      // On loading, the old picture's reference is dropped before the pointer is overwritten; this
      // is the last place that still knows it.
      if (b.picture) b.picture->Release();
      b.picture = pel::com::LoadPicture(picture);
    }
    px.Int(b.state, 0);
    px.Text(b.tips, u"");
    px.Int(b.type, 0);
  }
  px.Bool(paletteEnabled_, true);
  px.Int(paletteX_, 0x7FFFFFFF);
  px.Int(paletteY_, 0x7FFFFFFF);
  if (tipsStored) {
    for (std::u16string& t : tips_) px.Text(t, u"");
  } else if (px.Loading()) {
    LoadDefaultTips();
  }
}

// Reads and writes the whole property set through one sequence of calls. The version holds the
// major number in the high word and the minor in the low word, and each later group is guarded by
// the version that introduced it. When an older set is loaded, the skipped groups get fixed
// defaults, so no value of a previous load survives.
bool CDOCPEEKCtrl::Exchange(pel::com::PropertyExchange& px) {
  const bool loading = px.Loading();
  DWORD version = px.Version(kCurrentSetVersion);
  if (loading && (version >> 16) > 2) return false;  // a set of a newer control
  const WORD major = WORD(version >> 16), minor = WORD(version);
  // Tells whether the set is at least version M.m. For 0x00020001, major 2 and minor 1, from(2, 1)
  // holds and the tips are read, but from(2, 2) does not and exMode_ becomes 0.
  auto from = [&](WORD M, WORD m) { return major > M || (major == M && minor >= m); };

  // The stock properties; the framework's border style stays 0, the control draws its own.
  int32_t border = borderStyle_;
  px.Int(border, 0);
  if (loading) borderStyle_ = int16_t(border == 1 ? 1 : 0);
  px.Bool(enabled_, true);
  framekit::FontSetting fallback{u"MS Sans Serif", kDefaultFontSize, FW_NORMAL, DEFAULT_CHARSET, false, false, false};
  pel::com::Variant ambientFont;
  framekit::FontSetting ambientSetting = fallback;
  if (Ambient(DISPID_AMBIENT_FONT, &ambientFont) && ambientFont.vt == VT_DISPATCH)
    framekit::FontHolder::SettingOf(ambientFont.pdispVal, &ambientSetting);
  font_.Exchange(px, ambientSetting);

  const int32_t ambientBack = AmbientOleColor(DISPID_AMBIENT_BACKCOLOR, int32_t(0x80000005));
  const int32_t ambientFore = AmbientOleColor(DISPID_AMBIENT_FORECOLOR, int32_t(0x80000008));
  px.Text(caption_, u"");
  px.Bool(ambient_, false);
  px.Int(backColor_, ambientBack);
  // The stored colour is still read in ambient mode, because skipping it would shift all values
  // that follow. It is then replaced by the system's colour.
  if (loading && ambient_) backColor_ = int32_t(GetSysColor(COLOR_WINDOW));
  px.Int(foreColor_, ambientFore);
  if (loading && ambient_) {
    foreColor_ = int32_t(GetSysColor(COLOR_WINDOWTEXT));
    font_.InitFromSetting(ambientSetting);
  }
  px.Int(xRate_, 1000);
  px.Int(yRate_, 1000);
  px.Bool(useQuickView_, false);
  for (int32_t& q : qv_) px.Int(q, 0);

  if (from(1, 1)) {
    px.Int(captionPos_, 5);
    px.Bool(captionEnabled_, false);
    // Loading writes the fields directly and passes by the setters, so their range checks are
    // repeated here. A bad stored value falls back to the default and does not fail the load.
    if (loading && (captionPos_ < 1 || captionPos_ > 9)) captionPos_ = 5;
  } else if (loading) {
    caption_.clear();
    captionPos_ = 5;
    captionEnabled_ = false;
  }
  if (from(1, 2))
    px.Bool(selectionEnabled_, false);
  else if (loading)
    selectionEnabled_ = false;
  if (from(1, 3))
    px.Int(miscOptions_, 0);
  else if (loading)
    miscOptions_ = 0;
  if (from(2, 0)) {
    px.Int(displayMode_, 0);
    if (loading && (displayMode_ < 0 || displayMode_ > 3)) displayMode_ = 0;
    highlightFont_.Exchange(px, ambientSetting);
    px.Int(highlightTextColor_, ambientFore);
    px.Int(selfControls_, 0);
    px.Double(summaryCutoff_, 0.0);
    px.Double(summaryRatio_, 0.2);
    if (loading && !(summaryRatio_ >= 0.0 && summaryRatio_ <= 1.0)) summaryRatio_ = 0.2;
    ExchangePalette(px, true, from(2, 1));
  } else if (loading) {
    displayMode_ = 0;
    highlightTextColor_ = ambientFore;
    selfControls_ = 0;
    summaryCutoff_ = 0.0;
    highlightFont_.InitFromSetting(ambientSetting);
    summaryRatio_ = 0.2;
    ExchangePalette(px, false, false);
  }
  if (from(2, 2))
    px.Int(exMode_, 0);
  else if (loading)
    exMode_ = 0;
  if (loading) AfterLoad();
  return true;
}

// The container may supply the colour in another numeric type, so it is converted in place to a
// 32-bit integer. A missing or inconvertible property yields the fallback.
int32_t CDOCPEEKCtrl::AmbientOleColor(DISPID id, int32_t fallback) {
  pel::com::Variant v;
  if (Ambient(id, &v) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) return v.lVal;
  return fallback;
}

// Exchange fills the fields without calling setters, so this step rebuilds what depends on them:
// the flags for following system colours, the site's colours, rates and font, and the view's
// brush. The viewer goes first, as it still shows a document under the old settings.
void CDOCPEEKCtrl::AfterLoad() {
  ReleaseViewer();
  filePath_.clear();
  viewerPath_.clear();
  fileType_.clear();
  status_.clear();
  backFollowsSystem_ = uint32_t(backColor_) == 0x80000005u;
  foreFollowsSystem_ = uint32_t(foreColor_) == 0x80000008u;
  site_->Info().backColor = Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOW)) : backColor_);
  site_->Info().textColor = Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOWTEXT)) : foreColor_);
  site_->Info().xRate = xRate_;
  site_->Info().yRate = yRate_;
  FontChanged();
  ReplaceViewBrush();
}

HRESULT CDOCPEEKCtrl::InitNew() {
  framekit::ModuleStateScope scope(ModuleState());
  HRESULT hr = ControlObject::InitNew();
  // The default face is set only if the base class left the font empty, so a font that is already
  // there is kept.
  if (font_.Empty())
    font_.InitFromSetting(framekit::FontSetting{u"MS Sans Serif", kDefaultFontSize, FW_NORMAL, DEFAULT_CHARSET, false, false, false});
  LoadDefaultTips();
  exMode_ = 0;
  return hr;
}

// ---- extent and status

HRESULT CDOCPEEKCtrl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
  SIZE px = pel::com::HimetricToPixels(*size);
  if (px.cx == kMinWidth && px.cy == kMinHeight) return ControlObject::SetExtent(aspect, size);
  if (px.cx >= kMinWidth && px.cy >= kMinHeight) return ControlObject::SetExtent(aspect, size);
  SIZEL enlarged = pel::com::PixelsToHimetric(SIZE{std::max(px.cx, kMinWidth), std::max(px.cy, kMinHeight)});
  HRESULT hr = ControlObject::SetExtent(aspect, &enlarged);
  if (FAILED(hr)) return hr;
  pel::com::ComPtr<IOleClientSite> site;
  if (FAILED(GetClientSite(site.Out())) || !site) return E_FAIL;
  return site->RequestNewObjectLayout();
}

HRESULT CDOCPEEKCtrl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

// ---- windows

LRESULT CDOCPEEKCtrl::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  framekit::ModuleStateScope scope(ModuleState());
  try {
    switch (msg) {
      case WM_CREATE:
        CreateViewWindow(hwnd);
        return 0;
      case WM_SIZE:
        LayoutViewWindow();
        return 0;
      case WM_DESTROY:
        // The view window and a docked palette go with their parent.
        palette_.DestroyWindows();
        // Windows destroys the child with its parent, so the handle is dropped here. The
        // destructor then does not destroy it a second time, and the site no longer names a dead
        // window as owner.
        view_ = nullptr;
        site_->Info().owner = nullptr;
        return ControlObject::OnMessage(hwnd, msg, wp, lp);
      case WM_KEYDOWN:
      case WM_KEYUP:
        KeyHandling(msg, wp, lp);
        return 0;
      case WM_GETDLGCODE:
        // Inside a dialog the arrow keys would otherwise move the focus between controls and not
        // reach this window.
        return DLGC_WANTARROWS;
      case WM_SETFOCUS: {
        LRESULT r = ControlObject::OnMessage(hwnd, msg, wp, lp);
        // The base class handles the focus first, then it moves on to the viewer's window, but
        // only if selection is enabled there. Otherwise the control keeps the keyboard itself.
        if (viewerWindow_ && options_ && selectionEnabled_) SetFocus(viewerWindow_);
        return r;
      }
      case WM_CONTEXTMENU:
        // Default handling of WM_CONTEXTMENU in a child passes the message on to its parent, so an
        // unhandled one could return here from the viewer. The flag marks a forward in progress
        // and breaks that circle.
        if (viewer_ && viewerWindow_ && !forwardingMenu_) {
          forwardingMenu_ = true;
          LRESULT r = SendMessageA(viewerWindow_, WM_CONTEXTMENU, wp, lp);
          forwardingMenu_ = false;
          return r;
        }
        return ControlObject::OnMessage(hwnd, msg, wp, lp);
      case WM_MOVE:
        // A floating palette follows until the control's first paint.
        if (palette_.Frame() && IsWindowVisible(hwnd) && !paletteShown_) palette_.Rebuild();
        return ControlObject::OnMessage(hwnd, msg, wp, lp);
      case WM_SYSCOLORCHANGE:
        // Running the setters again with the system colour values translates them afresh and
        // passes the new RGB values on to the site and the viewer.
        if (backFollowsSystem_) SetBackColor(int32_t(0x80000005));
        if (foreFollowsSystem_) SetForeColor(int32_t(0x80000008));
        // The palette's pictures stand on the button face.
        if (palette_.Toolbar()) SendMessageA(palette_.Toolbar(), WM_SYSCOLORCHANGE, wp, lp);
        return 0;
      default:
        return ControlObject::OnMessage(hwnd, msg, wp, lp);
    }
  } catch (...) {
    error_.ReportCurrent();
    return 0;
  }
}

// Creates the child window that becomes the viewer's owner, then its brush and font, then the
// palette. The font and brush steps need view_ to be set. Each failure is raised as an error and
// reported by the handler below, so the caller sees none of them.
void CDOCPEEKCtrl::CreateViewWindow(HWND control) {
  if (dead_) return;
  try {
    if (FreeMemory() <= 0x7FFFF) error_.RaiseError(kErrorMemory);
    if ((StartVersion() & 0x80000000u) && FreeResources() <= 4) error_.RaiseError(kErrorResources);
    RECT r;
    GetClientRect(control, &r);
    // The view leaves two pixels free at the left and top and one at the right and bottom, where
    // Draw puts the border. A client area of 200 by 100 gives a view of 197 by 97 at (2, 2). The
    // last argument is the pointer ViewProc stores.
    view_ = CreateWindowExA(0, kViewClass, "Zazuderuz", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                            r.left + 2, r.top + 2, std::max<LONG>(0, r.right - r.left - 3),
                            std::max<LONG>(0, r.bottom - r.top - 3), control, reinterpret_cast<HMENU>(kViewId),
                            nullptr, this);
    if (!view_) error_.RaiseError(kErrorResources);
    site_->Info().owner = view_;
    ReplaceViewBrush();
    RebuildSiteFont();
    if (selfControls_ && UserMode() && !palette_.Create()) error_.RaiseError(kErrorResources);
  } catch (...) {
    error_.ReportCurrent();
  }
}

// Places the view beside the border and, with a docked palette, below its strip. For a client area
// of 300 by 200 the view is 297 by 197 at (2, 2), or 297 by 167 at (2, 32) with the strip. Site
// and viewer get the same size; tiny windows are clamped to zero.
void CDOCPEEKCtrl::LayoutViewWindow() {
  if (!view_ || !Window()) return;
  RECT r;
  GetClientRect(Window(), &r);
  LONG top = selfControls_ && !paletteEnabled_ ? r.top + 32 : r.top + 2;
  palette_.LayoutDocked(r);
  LONG w = std::max<LONG>(0, r.right - 1 - (r.left + 2)), h = std::max<LONG>(0, r.bottom - 1 - top);
  MoveWindow(view_, r.left + 2, top, w, h, TRUE);
  site_->SetViewSize(w, h);
  if (OwnViewerCurrent()) viewerObject_->Resize(w, h);
}

void CDOCPEEKCtrl::ReplaceViewBrush() {
  if (!view_) return;
  HBRUSH brush = CreateSolidBrush(Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOW)) : backColor_));
  if (!brush) error_.RaiseError(kErrorResources);
  SetClassLongPtrA(view_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
  viewBrush_.reset(brush);
  InvalidateRect(view_, nullptr, TRUE);
}

// Makes a new GDI font from the property and hands it to the site and a current viewer. Without a
// window or a usable font it does nothing, so it may be called early; CreateViewWindow calls it
// again once the view exists.
void CDOCPEEKCtrl::RebuildSiteFont() {
  LOGFONTA lf{};
  if (dead_ || !(Window() || view_) || !font_.LogFont(&lf)) return;
  int dpi = 96;
  if (pel::gdi::WindowDC dc(nullptr); dc) dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);  // the display
  if (dpi <= 0) dpi = 96;
  framekit::FontSetting s = font_.Setting();
  // Converts the pixel height back to the font's unit of 1/10000 point, with 72 points to the
  // inch. A height of 12 pixels at 96 dpi gives 12 * 720000 / 96 = 90000, which is 9 points.
  // lfHeight is negated because a negative value there denotes character height.
  s.size = int64_t(-lf.lfHeight) * 720000 / dpi;
  HFONT handle = CreateFontIndirectA(&lf);
  if (!handle) error_.RaiseError(kErrorResources);
  site_->SetFont(s, handle);
  if (OwnViewerCurrent()) viewerObject_->SetFont(&site_->Info().font, site_->Info().fontHandle);
}

// For callers that must not see an exception from the font's rebuilding: a failure is reported and
// the caller goes on.
void CDOCPEEKCtrl::FontChanged() {
  try {
    RebuildSiteFont();
  } catch (...) {
    error_.ReportCurrent();
  }
}

// ---- drawing

namespace {
constexpr char kDesignText[] = "Pellucrane simple viewer control";

// Text centred in the rectangle by the font's height, opaque and clipped.
void CentredText(HDC dc, const RECT& r, const std::string& text) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  UINT old = SetTextAlign(dc, TA_CENTER);
  // With TA_CENTER the x value is the middle of the text, while y is its top edge. In a rectangle
  // from 0 to 100 and a font 16 high, the text starts at y = 42.
  ExtTextOutA(dc, (r.left + r.right) / 2, (r.top + r.bottom - tm.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &r,
              text.c_str(), UINT(text.size()), nullptr);
  SetTextAlign(dc, old);
}

void Line(HDC dc, HPEN pen, std::initializer_list<POINT> points) {
  framekit::Selection selected(dc, pen);
  // Draw catches this exception and turns it into the control's own resource error.
  if (!selected) throw framekit::ResourceException("pen");
  Polyline(dc, points.begin(), int(points.size()));
}
}  // namespace

// A container that does not supply the ambient property, or supplies one that is no boolean,
// counts as running, so the control is fully active there.
bool CDOCPEEKCtrl::UserMode() {
  pel::com::Variant v;
  if (!Ambient(DISPID_AMBIENT_USERMODE, &v) || FAILED(VariantChangeType(&v, &v, 0, VT_BOOL))) return true;
  return v.boolVal != 0;
}

COLORREF CDOCPEEKCtrl::BackNow() const {
  return Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOW)) : backColor_);
}
COLORREF CDOCPEEKCtrl::ForeNow() const {
  return Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOWTEXT)) : foreColor_);
}

// Paints the control's own window: the palette is brought up to date first, then come the ground,
// the design-time text and the border. When the view exists it covers the inside, so the ground is
// filled only without it.
void CDOCPEEKCtrl::Draw(HDC dc, const RECT& bounds) {
  if (dead_) return;
  try {
    // A palette the user closed comes back at the next paint while self controls are still on. The
    // flag is cleared first, so each closing leads to one attempt.
    if (UserMode() && paletteClosedByUser_ && selfControls_) {
      paletteClosedByUser_ = false;
      if (palette_.Create()) palette_.Rebuild();
    } else if (UserMode() && palette_.Frame() && !paletteShown_) {
      // A floating palette made with the control gets its buttons at the first paint.
      palette_.Rebuild();
    }
    if (UserMode()) paletteShown_ = true;
    const COLORREF back = BackNow();
    SetBkColor(dc, back);
    SetTextColor(dc, ForeNow());
    if (!view_) {
      // Nothing covers the inside: the control's own ground.
      framekit::Brush ground(back);
      if (!ground.handle()) error_.RaiseError(kErrorResources);
      FillRect(dc, &bounds, ground);
    }
    if (!UserMode()) {
      framekit::Selection font(dc, site_->Info().fontHandle);
      RECT inside{bounds.left + 2, bounds.top + 2, bounds.right - 1, bounds.bottom - 1};
      CentredText(dc, inside, kDesignText);
    }
    const LONG L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
    try {
      if (borderStyle_ == 1) {
        framekit::Pen black(PS_SOLID, 1, RGB(0, 0, 0)), grey(PS_SOLID, 1, RGB(192, 192, 192));
        // Draws a black outer frame and then a grey line inside its left and top edges, which
        // fills the margin the view leaves free: two pixels at the left and top, one at the right
        // and bottom.
        Line(dc, black, {{L, B}, {L, T}, {R, T}});
        Line(dc, black, {{R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
        Line(dc, grey, {{L + 1, B - 2}, {L + 1, T + 1}, {R - 1, T + 1}});
      } else {
        framekit::Pen ground(PS_SOLID, 1, back);
        // Without a border the margin is still drawn, in the background colour. This wipes out a
        // border that was visible before the style changed.
        Line(dc, ground, {{L, B}, {L, T}, {R, T}});
        Line(dc, ground, {{R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
        Line(dc, ground, {{L + 1, B - 1}, {L + 1, T + 1}, {R - 1, T + 1}});
      }
    } catch (const framekit::ResourceException&) {
      error_.RaiseError(kErrorResources);
    }
  } catch (...) {
    error_.ReportCurrent();
  }
}

// Paints the view window when no viewer covers it: the design text, the status text or the
// caption, depending on mode and CaptionEnabled. Each way out after BeginPaint passes through
// EndPaint, the early return for a dead control included.
void CDOCPEEKCtrl::PaintView(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  try {
    if (!dc) error_.RaiseError(kErrorResources);
    if (dead_) {
      EndPaint(hwnd, &ps);
      return;
    }
    RECT r;
    GetClientRect(hwnd, &r);
    framekit::Selection font(dc, site_->Info().fontHandle);
    // A docked toolbar repaints in the current colours.
    if (palette_.Docked()) SendMessageA(palette_.Toolbar(), WM_SYSCOLORCHANGE, 0, 0);
    framekit::Brush ground(BackNow());
    if (!ground.handle()) error_.RaiseError(kErrorResources);
    FillRect(dc, &r, ground);
    SetBkColor(dc, BackNow());
    SetTextColor(dc, ForeNow());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (!UserMode()) {
      CentredText(dc, r, kDesignText);
    } else if (!captionEnabled_) {
      if (!status_.empty()) CentredText(dc, r, status_);
    } else if (!caption_.empty()) {
      // A caption takes the place of a document, so the viewer is released before the text is
      // drawn. This clears the file paths as well.
      ReleaseViewer();
      std::string text = pel::cp932::FromUtf16(caption_).value_or(std::string());
      RECT t{r.left + tm.tmAveCharWidth, r.top, r.right - tm.tmAveCharWidth, r.bottom};
      static const UINT kHorizontal[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
      // Row and column come from the one-based position: 6 gives row 5 / 3 = 1, the middle, and
      // column 5 % 3 = 2, right-aligned.
      const int row = (captionPos_ - 1) / 3;
      UINT format = kHorizontal[(captionPos_ - 1) % 3] | DT_WORDBREAK;
      if (row == 0) {
        t.top = r.top + tm.tmHeight;
      } else if (row == 1) {
        // The middle row is centred by the height of one line, so a caption that wraps grows
        // downwards from there.
        t.top = (r.top + r.bottom - tm.tmHeight) / 2;
      } else {
        RECT m = t;
        // This first call only measures the wrapped text. With a line height of 16 and a bottom
        // edge at 200, a single line starts at 168 and keeps one line free below, while text 48
        // high starts at 152 and ends at the edge.
        DrawTextA(dc, text.c_str(), int(text.size()), &m, format | DT_CALCRECT);
        LONG height = m.bottom - m.top;
        t.top = height <= tm.tmHeight ? r.bottom - 2 * tm.tmHeight : r.bottom - height;
      }
      DrawTextA(dc, text.c_str(), int(text.size()), &t, format);
    }
  } catch (...) {
    error_.ReportCurrent();
  }
  EndPaint(hwnd, &ps);
}

// ---- ambient properties and the viewer

void CDOCPEEKCtrl::OnAmbientChanged(DISPID id) {
  // Outside ambient mode the container's settings do not apply, and without a current viewer there
  // is nobody to tell, so the notification is dropped.
  if (!ambient_ || !OwnViewerCurrent() || !site_) return;
  framekit::ModuleStateScope scope(ModuleState());
  try {
    site_->Info().backColor = GetSysColor(COLOR_WINDOW);
    site_->Info().textColor = GetSysColor(COLOR_WINDOWTEXT);
    pel::com::Variant f;
    if (Ambient(DISPID_AMBIENT_FONT, &f) && f.vt == VT_DISPATCH) font_.InitFromFont(f.pdispVal);
    RebuildSiteFont();
    if (Window()) InvalidateRect(Window(), nullptr, TRUE);
    const ViewerInitInfo& info = site_->Info();
    // DISPID_UNKNOWN says that several properties may have changed, so all three values are sent.
    // The site's record was updated above because these calls take their values from it.
    if (id == DISPID_AMBIENT_FORECOLOR || id == DISPID_UNKNOWN) viewerObject_->SetTextColor(info.textColor);
    if (id == DISPID_AMBIENT_FONT || id == DISPID_UNKNOWN) viewerObject_->SetFont(&info.font, info.fontHandle);
    if (id == DISPID_AMBIENT_BACKCOLOR || id == DISPID_UNKNOWN) viewerObject_->SetBackColor(info.backColor);
  } catch (...) {
    error_.ReportCurrent();
  }
}

// Replaces the current viewer with the given one. The control adds its own reference and the
// caller keeps the one it holds. Kind 1 must offer IID_IViewerObject; if not, false is returned
// with no viewer attached. The other interfaces are optional, and null pointers stand for missing
// ones.
bool CDOCPEEKCtrl::AttachViewer(IUnknown* viewer, const CLSID& given, int kind) {
  const CLSID viewerClass = given;  // may be the member the release below clears
  // The paths of the document being shown stay.
  std::u16string viewerPath = viewerPath_, filePath = filePath_, fileType = fileType_;
  ReleaseViewer();
  // ReleaseViewer cleared these three fields, so the copies taken before it are put back.
  viewerPath_ = viewerPath, filePath_ = filePath, fileType_ = fileType;
  if (!viewer) return false;
  if (kind == 1 && FAILED(viewer->QueryInterface(IID_IViewerObject, reinterpret_cast<void**>(&viewerObject_))))
    return false;
  viewer->AddRef();
  viewer_ = viewer;
  viewerClass_ = viewerClass;
  kind_ = kind;
  // Collects the optional interfaces as bits: 1 for options, 2 for highlighting, 4 for the lite
  // form. A viewer with options and the lite form alone ends up with 5.
  caps_ = 0;
  if (SUCCEEDED(viewer->QueryInterface(IID_IViewerOptions, reinterpret_cast<void**>(&options_)))) caps_ |= 1;
  if (SUCCEEDED(viewer->QueryInterface(IID_IViewerHighlight, reinterpret_cast<void**>(&highlight_)))) caps_ |= 2;
  if (SUCCEEDED(viewer->QueryInterface(IID_IViewerHighlightLite, reinterpret_cast<void**>(&highlightLite_))))
    caps_ |= 4;
  return true;
}

// Drops the optional interfaces before the viewer itself and resets all that describes it. Since
// each pointer is set to null, a second call is harmless, which matters because painting a caption
// calls this on each pass.
void CDOCPEEKCtrl::ReleaseViewer() {
  auto drop = [](auto*& p) {
    if (p) p->Release();
    p = nullptr;
  };
  drop(options_);
  drop(highlight_);
  drop(highlightLite_);
  drop(viewerObject_);
  drop(viewer_);
  palette_.ClearTerms();
  viewerShown_ = false;
  viewerInitialised_ = false;
  viewerWindow_ = nullptr;
  viewerClass_ = CLSID{};
  kind_ = 0;
  caps_ = 0;
  viewerPath_.clear();
  filePath_.clear();
  fileType_.clear();
}

// Fills the site's record and starts the viewer with it. The record must be complete before
// Initialize, which receives its address. Later calls for the same viewer skip the start and only
// renew the record and the highlight settings.
bool CDOCPEEKCtrl::InitialiseViewer() {
  if (!OwnViewerCurrent()) return false;
  ViewerInitInfo& info = site_->Info();
  info.size = sizeof(ViewerInitInfo);
  info.owner = view_;
  info.xRate = xRate_;
  info.yRate = yRate_;
  info.enabled = 1;
  if (!site_->SetViewerPath(viewerPath_)) return false;
  info.site = site_->ViewerSite();
  info.textColor = Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOWTEXT)) : foreColor_);
  info.backColor = Translate(ambient_ ? int32_t(GetSysColor(COLOR_WINDOW)) : backColor_);
  if (!viewerInitialised_) {
    // Cleared before the call so that a viewer that reports no window leaves null here.
    // KeyHandling then talks to the viewer object and not to a window.
    info.viewerWindow = nullptr;
    if (FAILED(viewerObject_->Initialize(&info))) return false;
    viewerInitialised_ = true;
    viewerWindow_ = info.viewerWindow;
    if (options_ && FAILED(options_->SetSelectionEnabled(selectionEnabled_))) return false;
  }
  PushHighlightSettings();
  return true;
}

// ---- input

void CDOCPEEKCtrl::FireMouse(DISPID id, UINT msg, WPARAM wp, LPARAM lp) {
  int16_t button = 0;
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: button = 1; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: button = 2; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: button = 4; break;
    default:
      // Moves name no single button, so the mask combines all that are held: left and right
      // together give 3.
      button = int16_t(((wp & MK_LBUTTON) ? 1 : 0) | ((wp & MK_RBUTTON) ? 2 : 0) | ((wp & MK_MBUTTON) ? 4 : 0));
  }
  VARIANT args[4];
  args[0].vt = VT_I2;
  args[0].iVal = button;
  args[1].vt = VT_I2;
  args[1].iVal = int16_t(MouseShift(wp));
  args[2].vt = VT_I4;
  // The cast through int16_t keeps the sign. With the mouse left of the window the low word may be
  // 0xFFFB, which must arrive as -5 and not as 65531.
  args[2].lVal = int16_t(LOWORD(lp));
  args[3].vt = VT_I4;
  args[3].lVal = int16_t(HIWORD(lp));
  Fire(id, args, 4);
}

// The key code goes out by reference to a local variable, so it is valid only while the event
// runs. The shift mask uses the same bits as MouseShift, but all three keys are read from the
// keyboard state.
void CDOCPEEKCtrl::FireKey(DISPID id, WPARAM wp) {
  int16_t key = int16_t(wp);
  int16_t shift = int16_t(((GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 2 : 0) |
                          ((GetKeyState(VK_MENU) & 0x8000) ? 4 : 0));
  VARIANT args[2];
  args[0].vt = VT_BYREF | VT_I2;
  args[0].piVal = &key;
  args[1].vt = VT_I2;
  args[1].iVal = shift;
  Fire(id, args, 2);
}

bool CDOCPEEKCtrl::PreTranslateMessage(MSG* msg) {
  if (!msg || !Window() || (msg->hwnd != Window() && !IsChild(Window(), msg->hwnd))) return false;
  framekit::ModuleStateScope scope(ModuleState());
  try {
    if (palette_.PreTranslate(*msg)) return true;
    // Virtual keys VK_LEFT to VK_DOWN are the four consecutive arrow codes. They are handled here,
    // before a container can use them for its own navigation; the palette gets its chance first.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN) {
      KeyHandling(msg->message, msg->wParam, msg->lParam);
      return true;
    }
  } catch (...) {
    error_.ReportCurrent();
    return true;
  }
  return false;
}

// Offers a key to one receiver after another: the palette's ratio edit, the viewer's window, the
// viewer object if there is no window, and last the container as an event. With a current viewer
// no key event is fired from here.
void CDOCPEEKCtrl::KeyHandling(UINT msg, WPARAM wp, LPARAM lp) {
  // A key meant for the focused ratio edit goes there first.
  if (palette_.RatioEditKey(msg, wp, lp)) return;
  if (OwnViewerCurrent()) {
    if (viewerWindow_)
      SendMessageA(viewerWindow_, msg, wp, lp);
    else
      viewerObject_->KeyMessage(msg, wp, lp);
    return;
  }
  FireKey(msg == WM_KEYDOWN ? kEventKeyDown : kEventKeyUp, wp);
}

LRESULT CDOCPEEKCtrl::ViewWindowMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Fixed once at the start, so that the Release at the end matches the AddRef even if destruction
  // begins while a handler runs.
  const bool hold = !destroying_;
  if (hold) AddRef();  // a handler may release the control
  LRESULT result = 0;
  try {
    auto down = [&](size_t i, UINT m) {
      buttonDown_[i] = true;
      FireMouse(kEventMouseDown, m, wp, lp);
    };
    auto up = [&](size_t i, UINT m) {
      FireMouse(kEventMouseUp, m, wp, lp);
      // A click needs a press that was seen here before the release; letting go of a button
      // pressed elsewhere fires only the release event. The flag is cleared before the handler
      // runs, so a nested message cannot fire the click again.
      if (buttonDown_[i]) {
        buttonDown_[i] = false;
        Fire(kEventClick);
      }
    };
    switch (msg) {
      case WM_SETFOCUS:
        if (Window()) SetFocus(Window());
        break;
      case WM_MOUSEMOVE:
        FireMouse(kEventMouseMove, msg, wp, lp);
        break;
      case WM_LBUTTONDOWN:
        // In selection mode the viewer handles the left button; the control fires nothing.
        if (!selectionEnabled_ && !OwnViewerCurrent()) down(0, msg);
        break;
      case WM_LBUTTONUP:
        if (!selectionEnabled_ && !OwnViewerCurrent()) up(0, msg);
        break;
      case WM_RBUTTONDOWN:
        down(1, msg);
        break;
      case WM_MBUTTONDOWN:
        down(2, msg);
        break;
      case WM_RBUTTONUP:
        // Focusing the view brings WM_SETFOCUS to this same method, which passes the focus on to
        // the control's window. A right click thus activates the control before its events fire.
        SetFocus(hwnd);
        up(1, msg);
        break;
      case WM_MBUTTONUP:
        up(2, msg);
        break;
      case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        Fire(kEventDblClick);
        break;
      case WM_KEYDOWN: case WM_KEYUP:
        KeyHandling(msg, wp, lp);
        break;
      case WM_CONTEXTMENU:
        if (viewer_ && viewerWindow_ && !forwardingMenu_) {
          forwardingMenu_ = true;
          result = SendMessageA(viewerWindow_, WM_CONTEXTMENU, wp, lp);
          forwardingMenu_ = false;
        }
        break;
      case kHelpHitTest:
        result = LRESULT(Window() ? GetWindowContextHelpId(Window()) : 0);
        break;
      default:
        result = DefWindowProcA(hwnd, msg, wp, lp);
    }
  } catch (...) {
    error_.ReportCurrent();
  }
  if (hold) Release();
  return result;
}

// Receives the input messages reported by the viewer and fires them as the control's events. Focus
// changes are split off first. The reference held across the switch keeps the object alive for the
// Release at the end.
LRESULT CDOCPEEKCtrl::ViewerMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (translationSuspended_) return 0;
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
    OnFocusChange(msg == WM_SETFOCUS);
    return 0;
  }
  // Keys pressed together with Alt arrive as system key messages. They are folded into the plain
  // ones, so they raise the same events, with the Alt bit set by FireKey.
  if (msg == WM_SYSKEYDOWN) msg = WM_KEYDOWN;
  if (msg == WM_SYSKEYUP) msg = WM_KEYUP;
  AddRef();  // a handler may release the control
  try {
    int index = -1;
    switch (msg) {
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        index = msg == WM_LBUTTONDOWN ? 0 : msg == WM_RBUTTONDOWN ? 1 : 2;
        buttonDown_[size_t(index)] = true;
        FireMouse(kEventMouseDown, msg, wp, lp);
        break;
      case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        index = msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2;
        FireMouse(kEventMouseUp, msg, wp, lp);
        if (buttonDown_[size_t(index)]) Fire(kEventClick);
        buttonDown_[size_t(index)] = false;
        break;
      case WM_MOUSEMOVE:
        FireMouse(kEventMouseMove, msg, wp, lp);
        break;
      case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        Fire(kEventDblClick);
        break;
      case WM_KEYDOWN:
        FireKey(kEventKeyDown, wp);
        break;
      case WM_KEYUP:
        FireKey(kEventKeyUp, wp);
        break;
      default:
        break;
    }
  } catch (...) {
    error_.ReportCurrent();
  }
  Release();
  return 0;
}

// The handler receives the flag by reference and may set it. The answer is true if it did, and
// false when it left the flag alone.
bool CDOCPEEKCtrl::FireMenuRequest() {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT arg;
  arg.vt = VT_BYREF | VT_BOOL;
  arg.pboolVal = &cancel;
  Fire(kEventRequestMenuDropDown, &arg, 1);
  return cancel != VARIANT_FALSE;
}

bool CDOCPEEKCtrl::Hyperlink(std::u16string_view url) {
  // Bit 0 of MiscOptions switches the event on. While it is off the answer is true and no event
  // fires; with it on, the result is what the handler leaves in the cancel flag, which starts as
  // false.
  if (!(miscOptions_ & 1)) return true;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  BSTR text = docpresent::AllocString(url);
  VARIANT args[2];
  args[0].vt = VT_BYREF | VT_BOOL;
  args[0].pboolVal = &cancel;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = text;
  Fire(kEventHyperlinkClicked, args, 2);
  // The event only borrows the string, so it is freed here after the handlers have run.
  docpresent::FreeString(text);
  return cancel != VARIANT_FALSE;
}

// ---- the dispatch table

std::span<const pel::com::DispatchEntry> CDOCPEEKCtrl::DispatchEntries() {
  using C = CDOCPEEKCtrl;
  using pel::com::DispMethod;
  using pel::com::DispProperty;
  using pel::com::DispRawMethod;
  using pel::com::kDispProperty;
  namespace d = pel::com::detail;
  // Maps names and ids to members, and is built once for all instances. Each button takes four
  // consecutive ids from 50 + 4 * (n - 1): button 3 has 58 for the picture, 59 for the state, 60
  // for the tips and 61 for the type. The ids 80 to 90 follow the index in tips_. Compiled clients
  // call by id, so existing numbers must stay.
  static const pel::com::DispatchEntry table[] = {
      DispProperty<&C::GetBackColor, &C::SetBackColor>(u"BackColor", kBackColor),
      DispProperty<&C::GetBorderStyle, &C::SetBorderStyle>(u"BorderStyle", kBorderStyle),
      {u"Font", kFont, kDispProperty, &d::InvokeMember<&C::GetFont>, &d::InvokeRaw<&C::PutFont>},
      DispProperty<&C::GetForeColor, &C::SetForeColor>(u"ForeColor", kForeColor),
      DispProperty<&C::GetEnabled, &C::SetEnabled>(u"Enabled", kEnabled),
      DispProperty<&C::GetHwnd>(u"hWnd", kHwnd),
      DispProperty<&C::GetCaption, &C::SetCaption>(u"Caption", kCaption),
      DispProperty<&C::GetFilePath>(u"FilePath", kFilePath),
      DispProperty<&C::GetViewerPath>(u"ViewerPath", kViewerPath),
      DispProperty<&C::GetXRate, &C::SetXRate>(u"XRate", kXRate),
      DispProperty<&C::GetYRate, &C::SetYRate>(u"YRate", kYRate),
      DispProperty<&C::GetUseQuickView, &C::SetUseQuickView>(u"UseQuickView", kUseQuickView),
      DispProperty<&C::GetQVLeft, &C::SetQVLeft>(u"QVLeft", kQVLeft),
      DispProperty<&C::GetQVTop, &C::SetQVTop>(u"QVTop", kQVTop),
      DispProperty<&C::GetQVRight, &C::SetQVRight>(u"QVRight", kQVRight),
      DispProperty<&C::GetQVBottom, &C::SetQVBottom>(u"QVBottom", kQVBottom),
      DispProperty<&C::GetFileType>(u"FileType", kFileType),
      DispProperty<&C::GetAmbient, &C::SetAmbient>(u"Ambient", kAmbient),
      DispProperty<&C::GetCaptionPos, &C::SetCaptionPos>(u"CaptionPos", kCaptionPos),
      DispProperty<&C::GetCaptionEnabled, &C::SetCaptionEnabled>(u"CaptionEnabled", kCaptionEnabled),
      DispProperty<&C::GetContentSelected, &C::SetContentSelected>(u"ContentSelected", kContentSelected),
      DispProperty<&C::GetViewerCaps>(u"ViewerCaps", kViewerCaps),
      DispProperty<&C::GetSelectionEnabled, &C::SetSelectionEnabled>(u"SelectionEnabled", kSelectionEnabled),
      DispProperty<&C::GetDisplayMode, &C::PutDisplayMode>(u"DisplayMode", kDisplayMode),
      {u"DocumentSet", kDocumentSet, kDispProperty, &d::InvokeMember<&C::GetDocumentSet>,
       &d::InvokeRaw<&C::PutDocumentSet>},
      {u"HighlightFont", kHighlightFont, kDispProperty, &d::InvokeMember<&C::GetHighlightFont>,
       &d::InvokeRaw<&C::PutHighlightFont>},
      DispProperty<&C::GetHighlightTextColor, &C::SetHighlightTextColor>(u"HighlightTextColor", kHighlightTextColor),
      {u"SelectedObject", kSelectedObject, kDispProperty, &d::InvokeRaw<&C::GetSelectedObject>, nullptr},
      DispProperty<&C::GetSelectedText>(u"SelectedText", kSelectedText),
      DispProperty<&C::GetSelfControls, &C::SetSelfControls>(u"SelfControls", kSelfControls),
      DispProperty<&C::GetSummaryCutoff, &C::SetSummaryCutoff>(u"SummaryCutoff", kSummaryCutoff),
      DispProperty<&C::GetSummarizedSentenceCount, &C::SetSummarizedSentenceCount>(u"SummarizedSentenceCount",
                                                                                   kSummarizedSentenceCount),
      DispProperty<&C::GetTotalSentenceCount>(u"TotalSentenceCount", kTotalSentenceCount),
      DispProperty<&C::GetMiscOptions, &C::SetMiscOptions>(u"MiscOptions", kMiscOptions),
      DispProperty<&C::GetSummarizedSentenceRatio, &C::SetSummarizedSentenceRatio>(u"SummarizedSentenceRatio",
                                                                                   kSummarizedSentenceRatio),
      DispProperty<&C::GetTerms>(u"Terms", kTerms),
      DispProperty<&C::GetPaletteEnabled, &C::SetPaletteEnabled>(u"PaletteEnabled", kPaletteEnabled),
      DispProperty<&C::GetPaletteX, &C::SetPaletteX>(u"PaletteX", kPaletteX),
      DispProperty<&C::GetPaletteY, &C::SetPaletteY>(u"PaletteY", kPaletteY),
      DispProperty<&C::GetCurrentTerm>(u"CurrentTerm", kCurrentTerm),
#define DOCPEEK_BUTTON(n)                                                                                  \
  {u"Button" #n "Picture", 50 + 4 * (n - 1), kDispProperty, &d::InvokeMember<&C::GetButtonPicture<n - 1>>, \
   &d::InvokeRaw<&C::PutButtonPicture<n - 1>>},                                                            \
      DispProperty<&C::GetButtonState<n - 1>, &C::SetButtonState<n - 1>>(u"Button" #n "State", 51 + 4 * (n - 1)), \
      DispProperty<&C::GetButtonTips<n - 1>, &C::SetButtonTips<n - 1>>(u"Button" #n "Tips", 52 + 4 * (n - 1)),    \
      DispProperty<&C::GetButtonType<n - 1>, &C::SetButtonType<n - 1>>(u"Button" #n "Type", 53 + 4 * (n - 1)),
      DOCPEEK_BUTTON(1) DOCPEEK_BUTTON(2) DOCPEEK_BUTTON(3) DOCPEEK_BUTTON(4)
#undef DOCPEEK_BUTTON
      DispProperty<&C::GetTips<0>, &C::SetTips<0>>(u"BackDocumentButtonTips", 80),
      DispProperty<&C::GetTips<1>, &C::SetTips<1>>(u"NextDocumetButtonTips", 81),
      DispProperty<&C::GetTips<2>, &C::SetTips<2>>(u"NormalDisplayButtonTips", 82),
      DispProperty<&C::GetTips<3>, &C::SetTips<3>>(u"HighlightButtonTips", 83),
      DispProperty<&C::GetTips<4>, &C::SetTips<4>>(u"SummarizeHighlightButtonTips", 84),
      DispProperty<&C::GetTips<5>, &C::SetTips<5>>(u"SummarizeButtonTips", 85),
      DispProperty<&C::GetTips<6>, &C::SetTips<6>>(u"BackHighlightButtonTips", 86),
      DispProperty<&C::GetTips<7>, &C::SetTips<7>>(u"NextHighlightButtonTips", 87),
      DispProperty<&C::GetTips<8>, &C::SetTips<8>>(u"ListComboControlTips", 88),
      DispProperty<&C::GetTips<9>, &C::SetTips<9>>(u"RatioEditControlTips", 89),
      DispProperty<&C::GetTips<10>, &C::SetTips<10>>(u"UnitComboControlTips", 90),
      DispProperty<&C::GetExMode, &C::SetExMode>(u"ExMode", kExMode),
      DispMethod<&C::DoClick>(u"DoClick", kDoClick),
      DispMethod<&C::Refresh>(u"Refresh", kRefresh),
      DispMethod<&C::DispatchMessage>(u"DispatchMessage", kDispatchMessage),
      DispMethod<&C::ShowFile>(u"ShowFile", kShowFile),
      DispMethod<&C::CheckFile>(u"CheckFile", kCheckFile),
      DispMethod<&C::CopyToClipboard>(u"CopyToClipboard", kCopyToClipboard),
      DispRawMethod<&C::ShowFromDatabaseCall>(u"ShowFromDatabase", kShowFromDatabase),
      DispMethod<&C::IsMovableTerm>(u"IsMovableTerm", kIsMovableTerm),
      DispMethod<&C::MoveToTerm>(u"MoveToTerm", kMoveToTerm),
      DispMethod<&C::SetFocusOnSelfControl>(u"SetFocusOnSelfControl", kSetFocusOnSelfControl),
      DispMethod<&C::MoveToHighlight>(u"MoveToHighlight", kMoveToHighlight),
      DispRawMethod<&C::GetSpecialInterfaceCall>(u"GetSpecialInterface", kGetSpecialInterface),
      DispRawMethod<&C::GetKindOfViewerCall>(u"GetKindOfViewer", kGetKindOfViewer),
  };
  return table;
}

}  // namespace docpeek
