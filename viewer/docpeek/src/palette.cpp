// The palette's windows, toolbar groups and commands.
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "callbyname.h"
#include "com/dispatch.h"
#include "com/font.h"
#include "framekit/picture.h"
#include "ctrl.h"
#include "docpeek/docpeekids.h"
#include "module.h"
#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "gdi/owned.h"

namespace docpeek {

namespace {

// Builds and runs the palette, floating in a frame of its own or docked in the control. Creation
// makes all the windows once; a rebuild then fills the toolbar group by group from the control's
// settings and lays the lists and the ratio edit over separators left free for them. Window
// procedures turn clicks, keys and notifications into commands. A command that changes mode, term
// or ratio first asks the host through a cancellable event, then acts on the highlight object.
// Mode, ratio and button states live in the control, while the palette remembers what it last
// showed so that it can go back.
constexpr char kTitle[] = "ビューア パレット";
constexpr char kAllTerms[] = "(すべて)";
// The offsets Rebuild uses to place the child controls count on this value; change them together.
constexpr int kRoom = 20;  // separators of room for a group's child controls
// Positions here are also the indexes of remembered_, in RememberButtons and RestoreButtons alike.
constexpr int kModeIds[3] = {kCmdHighlight, kCmdSummaryHighlight, kCmdSummaryOnly};

TBBUTTON Separator() {
  TBBUTTON b{};
  b.fsStyle = TBSTYLE_SEP;
  return b;
}
TBBUTTON Button(int id, int image, bool check, bool checked = false) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = BYTE(TBSTATE_ENABLED | (checked ? TBSTATE_CHECKED : 0));
  b.fsStyle = BYTE(check ? TBSTYLE_CHECK : TBSTYLE_BUTTON);
  return b;
}

// Null until Create has stored the palette in the window, so the procedures must test it and fall
// back to default handling.
CViewerPalette* Of(HWND hwnd) { return reinterpret_cast<CViewerPalette*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

}  // namespace

// ---- windows

bool CViewerPalette::Create() {
  HWND control = control_->Window();
  // A second call leaves the existing palette alone and reports success; with neither a control
  // window nor a palette it fails.
  if (!control || bar_) return bar_ != nullptr;
  HWND parent = control;
  if (control_->paletteEnabled_) {
    RECT r{};
    GetWindowRect(control, &r);
    // A coordinate of 0x7FFFFFFF is replaced by the control's own edge. With the control at 100,50
    // to 500,350 and both coordinates so set, the frame opens at 100,350, right below it.
    const int x = control_->paletteX_ == 0x7FFFFFFF ? r.left : control_->paletteX_;
    const int y = control_->paletteY_ == 0x7FFFFFFF ? r.bottom : control_->paletteY_;
    frame_ = CreateWindowExA(WS_EX_TOOLWINDOW, PaletteClassName(), kTitle,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, x, y, 400, 80, control,
                             nullptr, nullptr, nullptr);
    if (!frame_) return false;
    // The pointer is stored before the procedure is swapped, so FrameProc finds its palette from
    // its first message on. The bar and the toolbar follow the same order.
    SetWindowLongPtrA(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    parent = frame_;
  } else {
    positionTracking_ = true;
  }
  bar_ = CreateWindowExA(0, PaletteClassName(), kTitle, WS_CHILD | WS_VISIBLE, 0, 0, 400, 80, parent, nullptr, nullptr,
                         nullptr);
  font_.reset(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック"));
  if (bar_) {
    SetWindowLongPtrA(bar_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(bar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc));
    toolbar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 400, 78,
                               bar_, reinterpret_cast<HMENU>(intptr_t(kToolbarId)), nullptr, nullptr);
  }
  if (toolbar_) {
    SetWindowLongPtrA(toolbar_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    toolbarDefault_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(toolbar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolbarProc)));
    // The toolbar must know the size of TBBUTTON before any button is added.
    SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(18, 18));
    SendMessageA(toolbar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(18, 18));
    // Images 0 to 6 are the built-in commands, 7 to 10 the four user buttons.
    for (int i = 0; i < 11; ++i) {
      pel::gdi::UniqueBitmap bmp(RenderImage(i, &pictured_[i]));  // the toolbar keeps a copy
      if (!bmp) {
        DestroyWindows();
        return false;
      }
      TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bmp.get())};
      // The index the toolbar answers with is kept, and later code goes through image_ instead of
      // assuming that it equals i.
      image_[i] = int(SendMessageA(toolbar_, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&add)));
    }
    // The lists, the edit and the spin are children of the toolbar, not of the bar, which is why
    // their notifications arrive in ToolbarProc.
    auto child = [&](DWORD ex, const char* cls, DWORD style, int id) {
      return CreateWindowExA(ex, cls, "", WS_CHILD | style, 0, 0, 60, 20, toolbar_,
                             reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    };
    terms_ = child(0, WC_COMBOBOXA, WS_VSCROLL | CBS_DROPDOWNLIST, kTermListId);
    edit_ = child(WS_EX_CLIENTEDGE, "Edit", WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_MULTILINE | ES_WANTRETURN | ES_NUMBER,
                  kRatioEditId);
    spin_ = child(0, UPDOWN_CLASSA, WS_VISIBLE | WS_BORDER | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, kSpinId);
    units_ = child(0, WC_COMBOBOXA, WS_VSCROLL | CBS_DROPDOWNLIST, kUnitListId);
  }
  // All or nothing: if any window or the font is missing, what was made is taken down again and
  // the palette stays uncreated.
  if (!bar_ || !toolbar_ || !terms_ || !edit_ || !spin_ || !units_ || !font_) {
    DestroyWindows();
    return false;
  }
  // The order is relied on elsewhere: index 1 must stay the ratio edit, for ChildProc tests for it
  // and RatioEditKey calls childDefault_[1].
  const HWND children[3] = {terms_, edit_, units_};
  for (int i = 0; i < 3; ++i) {
    childWindow_[i] = children[i];
    childDefault_[i] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(children[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc)));
  }
  for (int i = 0; i < 3; ++i) {
    tipWindow_[i] = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, bar_, nullptr,
                                    nullptr, nullptr);
    if (!tipWindow_[i]) {
      DestroyWindows();
      return false;
    }
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // Each child is the owner of its own tool, so the request for the text reaches ChildProc,
    // which passes it on to the bar. The control id serves as tool id and is what TipText looks
    // up.
    tool.hwnd = children[i];
    tool.uId = UINT_PTR(GetDlgCtrlID(children[i]));
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    GetClientRect(children[i], &tool.rect);
    SendMessageA(tipWindow_[i], TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  SendMessageA(terms_, CB_SETEXTENDEDUI, TRUE, 0);
  SendMessageA(units_, CB_SETEXTENDEDUI, TRUE, 0);
  SendMessageA(edit_, EM_LIMITTEXT, 6, 0);
  SendMessageA(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
  // The order gives the selection its meaning: entry 0 is the count and entry 1 the percentage, as
  // FillRatio and UnitChanged assume.
  for (unsigned id : {111u, 112u}) {
    const std::string unit = pel::com::Cp932FromWide(ModuleText(id));
    SendMessageA(units_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit.c_str()));
  }
  control_->LayoutViewWindow();
  // Docking set this flag above, so a docked palette gets its buttons here. With the flag clear, a
  // floating one is left without groups, its frame still hidden, until Rebuild is called.
  if (positionTracking_) Rebuild();
  return true;
}

namespace {
// The icons of images 0 to 6, and the bitmap of a button without a picture.
constexpr unsigned kIcons[7] = {241, 242, 243, 245, 246, 248, 240};
constexpr unsigned kNoPicture = 218;

bool ReportsPictureType(IDispatch* picture) {
  pel::com::Variant type;
  return SUCCEEDED(pel::com::InvokeByDispid(picture, DISPID_PICT_TYPE, DISPATCH_PROPERTYGET, nullptr, 0, &type)) &&
         SUCCEEDED(VariantChangeType(&type, &type, 0, VT_I4)) && type.lVal != PICTYPE_NONE;
}
}  // namespace

HBITMAP CViewerPalette::RenderImage(int i, bool* pictured) {
  *pictured = false;
  // The DC goes before the bitmap, so the bitmap is never deleted while selected.
  pel::gdi::UniqueBitmap bmp;
  pel::gdi::MemoryDC mem;
  if (pel::gdi::WindowDC screen(nullptr); screen) {
    bmp.reset(CreateCompatibleBitmap(screen.get(), 18, 18));
    mem.reset(CreateCompatibleDC(screen.get()));
  }
  if (!bmp || !mem) return nullptr;
  HGDIOBJ old = SelectObject(mem.get(), bmp.get());
  RECT cell{0, 0, 18, 18};
  // The temporary brush lives until the end of the full expression, so it is still valid while
  // FillRect uses it.
  FillRect(mem.get(), &cell, pel::gdi::UniqueBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))).get());
  // From 7 on the image belongs to a user button: image 9 shows the picture of buttons_[2].
  if (i < 7) {
    framekit::PictureHolder icon;
    if (icon.SetIcon(ModuleIcon(kIcons[i]), true)) *pictured = icon.Render(mem.get(), cell);
  } else if (IDispatch* picture = control_->buttons_[size_t(i - 7)].picture; picture && ReportsPictureType(picture)) {
    *pictured = pel::com::RenderPicture(picture, mem.get(), cell);
  }
  if (!*pictured) {
    // The 16 x 16 stand-in, in the middle of the cell.
    pel::gdi::UniqueBitmap stand(ModuleBitmap(kNoPicture));
    pel::gdi::MemoryDC from(stand ? CreateCompatibleDC(mem.get()) : nullptr);
    if (from) {
      HGDIOBJ was = SelectObject(from.get(), stand.get());
      // The margin is (18 - 16) / 2 = 1 pixel on each side.
      BitBlt(mem.get(), 1, 1, 16, 16, from.get(), 0, 0, SRCCOPY);
      SelectObject(from.get(), was);
    }
  }
  // The bitmap has to leave the DC before it is handed out, because a bitmap still selected in one
  // DC cannot be selected into another.
  SelectObject(mem.get(), old);
  return bmp.release();
}

// The pictures follow the button face of the new system colours.
void CViewerPalette::RerenderPictures() {
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar_, TB_GETIMAGELIST, 0, 0));
  if (!images) return;
  for (int i = 0; i < 11; ++i) {
    if (!pictured_[i] || image_[i] < 0) continue;
    bool pictured = false;
    pel::gdi::UniqueBitmap bmp(RenderImage(i, &pictured));
    // Caught in ToolbarProc, which reports it to the host; the images replaced so far stay
    // replaced.
    if (!bmp) throw framekit::ResourceException("button picture");
    // Replacing in place keeps the index, so the buttons that show the image need no change.
    ImageList_Replace(images, image_[i], bmp.get(), nullptr);
  }
  InvalidateRect(toolbar_, nullptr, TRUE);
}

void CViewerPalette::DestroyWindows() {
  // Has to run while terms_ is still set, or the list would not be emptied.
  ClearTerms();
  HWND frame = frame_, bar = bar_;
  // The members are cleared before the windows are destroyed, since destruction sends messages
  // back into the procedures, which then find null handles and leave them alone.
  frame_ = bar_ = toolbar_ = terms_ = edit_ = spin_ = units_ = nullptr;
  groups_.clear();
  for (HWND& tip : tipWindow_) {
    if (tip) DestroyWindow(tip);
    tip = nullptr;
  }
  if (frame) {
    // With the pointer gone, FrameProc gives the closing messages to the default procedure.
    SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
    // The bar and everything in it are descendants of the frame and go with it; docked, the bar is
    // destroyed by itself.
    DestroyWindow(frame);
  } else if (bar) {
    DestroyWindow(bar);
  }
  // Comes after the windows, because the lists and the edit draw with this font.
  font_.reset();
}

void CViewerPalette::Destroy() {
  if (!bar_) return;
  // The host hears of the closing while the windows still exist. The layout comes last, when bar_
  // is already null and the view is arranged without it.
  control_->Fire(kEventPaletteClosed);
  control_->SetDirty();
  DestroyWindows();
  control_->LayoutViewWindow();
}

void CViewerPalette::LayoutDocked(const RECT& client) {
  if (!Docked()) return;
  // For a client area of 0,0 to 400,300 the bar sits at 1,1 and is 398 wide and 31 high.
  MoveWindow(bar_, client.left + 1, client.top + 1, client.right - client.left - 2, 31 - client.top, TRUE);
}

LRESULT CALLBACK CViewerPalette::FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CViewerPalette* self = Of(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_SIZE && self->bar_) {
    RECT r;
    GetClientRect(hwnd, &r);
    // One pixel stays free at the top: a client area 54 high gives the bar 53.
    MoveWindow(self->bar_, 0, 1, r.right, r.bottom - 1, TRUE);
    return 0;
  }
  if (msg == WM_CLOSE) {
    // The user closed it: it comes back docked at the next paint.
    CDOCPEEKCtrl* control = self->control_;
    control->paletteClosedByUser_ = true;
    if (control->Window()) InvalidateRect(control->Window(), nullptr, TRUE);
    self->Destroy();
    // Cleared after the palette is gone, so that the next Create takes the docked branch.
    control->paletteEnabled_ = false;
    control->SetDirty();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK CViewerPalette::BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CViewerPalette* self = Of(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SIZE:
      // The toolbar ends two pixels above the bar's lower edge, where the dark line from WM_PAINT
      // shows. The cast to int lets a height below 2 turn negative and be raised to 0.
      if (self->toolbar_) MoveWindow(self->toolbar_, 0, 0, LOWORD(lp), std::max(0, int(HIWORD(lp)) - 2), TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so no fill flashes up behind the toolbar.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      RECT line{r.left, r.bottom - 4, r.right, r.bottom};
      FillRect(dc, &line, GetSysColorBrush(COLOR_3DDKSHADOW));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      self->HandFocusBack();
      return 0;
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
      if (info && info->hdr.code == TTN_NEEDTEXTA) {
        const std::string tip = self->TipText(int(info->hdr.idFrom));
        // The tool tip reads the text after this handler has returned, so it must sit in a member
        // and not in the local string.
        std::snprintf(self->tipText_, sizeof self->tipText_, "%s", tip.c_str());
        info->lpszText = self->tipText_;
      }
      return 0;
    }
    case WM_COMMAND:
      // The toolbar's buttons.
      if (reinterpret_cast<HWND>(lp) == self->toolbar_) {
        framekit::ModuleStateScope scope(ModuleState());
        try {
          self->Command(LOWORD(wp));
        } catch (...) {
          self->control_->Errors().ReportCurrent();
        }
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK CViewerPalette::ToolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  CViewerPalette* self = Of(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    framekit::ModuleStateScope scope(ModuleState());
    try {
      if (id == kTermListId && code == CBN_SELENDOK) {
        self->TermChosen();
      } else if (id == kUnitListId && (code == CBN_SELENDOK || code == CBN_CLOSEUP)) {
        self->UnitChanged();
      } else if (id == kRatioEditId && code == EN_KILLFOCUS) {
        self->ApplyRatio();
      } else if ((id == kTermListId || id == kUnitListId || id == kRatioEditId) &&
                 (code == CBN_SETFOCUS || code == CBN_KILLFOCUS || code == EN_SETFOCUS)) {
        self->control_->OnFocusChange(code == CBN_SETFOCUS || code == EN_SETFOCUS);
      } else if (!lp || reinterpret_cast<HWND>(lp) == hwnd) {
        self->Command(id);
      }
    } catch (...) {
      self->control_->Errors().ReportCurrent();
    }
    return 0;
  }
  if (msg == WM_VSCROLL && reinterpret_cast<HWND>(lp) == self->spin_) {
    // While the spin is held it just rewrites the number in the edit. The ratio is applied once,
    // when the scrolling ends, instead of at every step.
    if (LOWORD(wp) == SB_ENDSCROLL) self->ApplyRatio();
    return 0;
  }
  // The toolbar handles the message first; handing back the focus and firing the mouse events
  // follow.
  LRESULT r = CallWindowProcA(self->toolbarDefault_, hwnd, msg, wp, lp);
  CDOCPEEKCtrl* control = self->control_;
  framekit::ModuleStateScope scope(ModuleState());
  try {
    switch (msg) {
      case WM_LBUTTONDOWN:
        self->HandFocusBack();
        break;
      case WM_RBUTTONDOWN:
        self->rightDown_ = true;
        control->FireMouse(kEventMouseDown, msg, wp, lp);
        break;
      case WM_RBUTTONUP:
        control->FireMouse(kEventMouseUp, msg, wp, lp);
        // A click needs its press on the toolbar too: a right button released here after being
        // pressed elsewhere fires the mouse-up event alone.
        if (self->rightDown_) {
          self->rightDown_ = false;
          control->Fire(kEventClick);
        }
        break;
      case WM_SYSCOLORCHANGE:
        // GetVersion sets the top bit on Windows 9x and leaves it clear on the NT line, where the
        // pictures are therefore not drawn again.
        if ((StartVersion() & 0x80000000u) && !control->Dead()) self->RerenderPictures();
        break;
      default:
        break;
    }
  } catch (...) {
    control->Errors().ReportCurrent();
  }
  return r;
}

// The term list, ratio edit and unit list: the ratio edit applies on Tab and Enter, and keys
// that are not the controls' own reach the control window.
LRESULT CALLBACK CViewerPalette::ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The parent is the toolbar, and its user data holds the palette.
  CViewerPalette* self = Of(GetParent(hwnd));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  // By the window kept at subclassing: the members are cleared before the windows go.
  int which = 0;
  while (which < 3 && self->childWindow_[which] != hwnd) ++which;
  if (which == 3) return DefWindowProcA(hwnd, msg, wp, lp);
  WNDPROC base = self->childDefault_[which];
  const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000, shift = GetKeyState(VK_SHIFT) & 0x8000;
  if (msg == WM_NOTIFY) {
    // The child's tool tip asks for its text: the bar answers for every tool.
    auto* info = reinterpret_cast<NMHDR*>(lp);
    if (info && info->code == TTN_NEEDTEXTA && self->bar_) return SendMessageA(self->bar_, WM_NOTIFY, wp, lp);
  }
  if (which == 1) {
    // Keeps a dialog's keyboard handling from taking Tab and Enter before the edit sees them.
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    // The key-up is swallowed as well, so the control window does not receive half a keystroke.
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && (wp == VK_TAB || wp == VK_RETURN)) {
      if (msg == WM_KEYDOWN) {
        framekit::ModuleStateScope scope(ModuleState());
        self->ApplyRatio();
        self->HandFocusBack();
      }
      return 0;
    }
    // The edit is multi-line and accepts Enter, so the character that follows the key would
    // otherwise be inserted as a tab or line break.
    if (msg == WM_CHAR && (ctrl || wp == '\t' || wp == '\r' || wp == '\n')) return 0;
  }
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && self->control_->Window()) {
    const bool letter = wp >= 'A' && wp <= 'Z';
    // A plain A, a digit or an arrow key stays with the child, while Ctrl+A, Shift+A, Tab in a
    // list or F5 is sent to the control window. The child's own procedure still gets the key
    // afterwards.
    if (((ctrl || shift) && letter) || (wp != VK_RETURN && !(wp >= 0x21 && wp <= 0x28) && !letter &&
                                        !(wp >= '0' && wp <= '9') && wp != VK_BACK && wp != VK_DELETE)) {
      // While this is set RatioEditKey declines the key, so the control cannot pass it straight
      // back to the edit it came from.
      self->forwardingKey_ = true;
      SendMessageA(self->control_->Window(), msg, wp, lp);
      self->forwardingKey_ = false;
    }
  }
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && self->tipWindow_[which]) {
    // TTM_RELAYEVENT wants a complete MSG, so one is put together from the procedure's arguments,
    // the message time and the current cursor position.
    MSG m{hwnd, msg, wp, lp, DWORD(GetMessageTime()), POINT{}};
    GetCursorPos(&m.pt);
    SendMessageA(self->tipWindow_[which], TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  return base ? CallWindowProcA(base, hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
}

bool CViewerPalette::RatioEditKey(UINT msg, WPARAM wp, LPARAM lp) {
  // True from this function means the key is used up. Keys forwarded by ChildProc, keys pressed
  // while the edit lacks the focus and other messages are declined.
  if (!edit_ || forwardingKey_ || GetFocus() != edit_ || (msg != WM_KEYDOWN && msg != WM_KEYUP)) return false;
  if (wp == VK_TAB || wp == VK_RETURN) {
    if (msg == WM_KEYDOWN) {
      ApplyRatio();
      HandFocusBack();
    }
    return true;
  }
  if (wp >= VK_LEFT && wp <= VK_DOWN) {
    // Straight to the edit's own handling: the palette's would hand it back to the control.
    if (childDefault_[1]) CallWindowProcA(childDefault_[1], edit_, msg, wp, lp);
    return true;
  }
  return false;
}

bool CViewerPalette::PreTranslate(const MSG& msg) {
  // The result tells the caller whether the key was dealt with here and needs no further
  // dispatching.
  if (!bar_ || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) || !msg.hwnd) return false;
  if (msg.hwnd == edit_) return RatioEditKey(msg.message, msg.wParam, msg.lParam);
  if (msg.hwnd == terms_ || msg.hwnd == units_) {
    // Delivered directly, which takes the key through ChildProc and on to the list.
    SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return true;
  }
  return false;
}

void CViewerPalette::HandFocusBack() {
  // The viewer's own window gets the focus when it exists and selection is enabled with options_
  // set; otherwise the control window does. With neither, the focus stays where it is.
  if (control_->viewerWindow_ && control_->options_ && control_->selectionEnabled_)
    SetFocus(control_->viewerWindow_);
  else if (control_->Window())
    SetFocus(control_->Window());
}

std::string CViewerPalette::TipText(int id) {
  std::u16string text;
  // tips_ holds the command tips first, by distance from kCmdBackDocument, then the term list at 8
  // and the ratio edit at its id's distance from there, and the unit list at 10.
  if (id >= kCmdBackDocument && id <= kCmdNextHighlight)
    text = control_->tips_[size_t(id - kCmdBackDocument)];
  else if (id == kTermListId || id == kRatioEditId)
    text = control_->tips_[size_t(8 + id - kTermListId)];
  else if (id == kUnitListId)
    text = control_->tips_[10];
  else if (id >= kCmdUserButton && id < kCmdUserButton + 4) {
    text = control_->buttons_[size_t(id - kCmdUserButton)].tips;
    // A user button without a tip of its own takes the module string that has the same number as
    // its command.
    if (text.empty()) text = ModuleText(unsigned(id));
  }
  std::string narrow = pel::com::Cp932FromWide(text);
  // At most 127 bytes, never half a double-byte character.
  size_t cut = 0;
  for (size_t i = 0; i < narrow.size();) {
    const unsigned char c = static_cast<unsigned char>(narrow[i]);
    const size_t n = pel::cp932::IsLeadByte(c) && i + 1 < narrow.size() ? 2 : 1;
    // With 126 single bytes followed by a double-byte character, 126 + 2 passes 127 and the cut
    // stays at 126.
    if (i + n > 127) break;
    i += n;
    cut = i;
  }
  narrow.resize(cut);
  return narrow;
}

// ---- groups

void CViewerPalette::AddGroup(const std::vector<TBBUTTON>& buttons) {
  SendMessageA(toolbar_, TB_ADDBUTTONSA, WPARAM(buttons.size()), reinterpret_cast<LPARAM>(buttons.data()));
  // The sizes mirror the toolbar's contents from left to right; positions are computed from them,
  // so buttons must not be added past this function.
  groups_.push_back(int(buttons.size()));
}

void CViewerPalette::RemoveGroups() {
  while (!groups_.empty()) {
    // Works from the last group back. With sizes 3, 4 and 21 the last group starts at 7, and index
    // 7 is deleted 21 times because the rest move up after each deletion.
    int first = 0;
    for (size_t i = 0; i + 1 < groups_.size(); ++i) first += groups_[i];
    for (int k = 0; k < groups_.back(); ++k) SendMessageA(toolbar_, TB_DELETEBUTTON, WPARAM(first), 0);
    groups_.pop_back();
  }
  // Without this, Rebuild would lay the child controls over groups that no longer exist.
  ratioGroup_ = termGroup_ = -1;
}

void CViewerPalette::PlaceOverSeparators(HWND child, int first, int last, bool fromRightOfFirst, bool toRightOfLast) {
  RECT a{}, b{};
  SendMessageA(toolbar_, TB_GETITEMRECT, WPARAM(first), reinterpret_cast<LPARAM>(&a));
  SendMessageA(toolbar_, TB_GETITEMRECT, WPARAM(last), reinterpret_cast<LPARAM>(&b));
  TEXTMETRICA tm{};
  {
    pel::gdi::WindowDC dc(toolbar_);
    // The metrics must be those of the palette's font, since the height of the child comes from
    // them.
    HGDIOBJ old = SelectObject(dc.get(), font_.get());
    GetTextMetricsA(dc.get(), &tm);
    SelectObject(dc.get(), old);
  }
  const LONG height = tm.tmExternalLeading + tm.tmHeight;
  // Centres the child in the button's height: a button 24 high and text 14 high give an offset of
  // 5.
  const LONG top = a.top + (a.bottom - a.top - height) / 2;
  const LONG left = fromRightOfFirst ? a.right : a.left, right = toRightOfLast ? b.right : b.left;
  MoveWindow(child, left, top, std::max<LONG>(0, right - left), height, TRUE);
  ShowWindow(child, SW_SHOW);
  FitTip(child);
}

// Tells the child's tool tip its new size. The tool is found by the same window and id that Create
// registered, so both must match.
void CViewerPalette::FitTip(HWND child) {
  for (int i = 0; i < 3; ++i) {
    if (childWindow_[i] != child || !tipWindow_[i]) continue;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = child;
    tool.uId = UINT_PTR(GetDlgCtrlID(child));
    GetClientRect(child, &tool.rect);
    SendMessageA(tipWindow_[i], TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void CViewerPalette::Rebuild() {
  if (!bar_) return;
  for (HWND c : {terms_, edit_, units_}) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  // Everything is hidden first; the children come back only with the group that needs them.
  for (HWND c : {terms_, edit_, spin_, units_}) ShowWindow(c, SW_HIDE);
  RemoveGroups();
  const int32_t self = control_->selfControls_, mode = control_->displayMode_;
  // Each bit of selfControls_ lets one part appear, such as 0x10 the two document buttons. Whether
  // the ratio or the term group is shown depends on the display mode as well.
  if (self & 0x10)
    AddGroup({Separator(), Button(kCmdBackDocument, image_[0], false), Button(kCmdNextDocument, image_[1], false)});
  std::vector<TBBUTTON> modes{Separator()};
  if (self & 0x20000) modes.push_back(Button(kCmdHighlight, image_[2], true));
  if (self & 0x4) modes.push_back(Button(kCmdSummaryHighlight, image_[3], true));
  if (self & 0x2) modes.push_back(Button(kCmdSummaryOnly, image_[4], true));
  AddGroup(modes);
  // A mode whose button was left out above has nothing to check, and the message has no effect.
  Check(kCmdHighlight, mode == 3);
  Check(kCmdSummaryHighlight, mode == 1);
  Check(kCmdSummaryOnly, mode == 2);
  // The number of items so far is also the index at which the next group will start, so it must be
  // taken before AddGroup.
  auto count = [&] {
    int n = 0;
    for (int g : groups_) n += g;
    return n;
  };
  if ((mode == 1 || mode == 2) && (self & 0x20000)) {
    ratioGroup_ = count();
    // One separator more than the term group has, because the edit reaches to the item at kRoom.
    AddGroup(std::vector<TBBUTTON>(size_t(kRoom) + 1, Separator()));
  } else if (mode == 3 && (self & 0x10000)) {
    termGroup_ = count();
    std::vector<TBBUTTON> g(size_t(kRoom), Separator());
    g.push_back(Button(kCmdBackHighlight, image_[5], false));
    g.push_back(Button(kCmdNextHighlight, image_[6], false));
    AddGroup(g);
  }
  std::vector<TBBUTTON> user;
  bool anyType = false;
  for (auto& b : control_->buttons_) anyType |= b.type != 0;
  if ((self & 0xF00) && anyType) user.push_back(Separator());
  for (int n = 0; n < 4; ++n) {
    auto& b = control_->buttons_[size_t(n)];
    // Button n answers to bit 0x100 << n, so button 2 needs 0x400; a button of type 0 is left out
    // even with its bit set.
    if (!(self & (0x100 << n)) || !b.type) continue;
    user.push_back(Button(kCmdUserButton + n, image_[7 + n], b.type == 2, b.type == 2 && b.state));
  }
  // These two close the row in every case, so the toolbar has a last item to measure the width by.
  user.push_back(Separator());
  user.push_back(Separator());
  AddGroup(user);
  if (ratioGroup_ >= 0) {
    // With the group starting at 5, the unit list runs from the left of item 6 to the left of item
    // 17, and the edit from the right of 17 to the right of 25, the group's last separator.
    PlaceOverSeparators(units_, ratioGroup_ + 1, ratioGroup_ + 12, false, false);
    PlaceOverSeparators(edit_, ratioGroup_ + 12, ratioGroup_ + kRoom, true, true);
    // One pixel more above and below; the spin takes the right end.
    RECT e{};
    GetWindowRect(edit_, &e);
    POINT origin{e.left, e.top};
    ScreenToClient(toolbar_, &origin);
    // An edit 80 wide shrinks to 67, and the spin covers the next 16, ending 3 pixels beyond the
    // old right edge.
    const LONG spin = 16, width = e.right - e.left - (spin - 3);
    MoveWindow(edit_, origin.x, origin.y - 1, std::max<LONG>(0, width), e.bottom - e.top + 2, TRUE);
    MoveWindow(spin_, origin.x + std::max<LONG>(0, width), origin.y - 1, spin, e.bottom - e.top + 2, TRUE);
    // The edit was resized after PlaceOverSeparators had fitted its tip.
    FitTip(edit_);
    ShowWindow(spin_, SW_SHOW);
    FillRatio();
  }
  // Leaves the first and the last separator of the room free as gaps beside the list.
  if (termGroup_ >= 0) PlaceOverSeparators(terms_, termGroup_, termGroup_ + kRoom - 1, true, false);
  // Records the state a cancelled or failed mode change returns to.
  RememberButtons();
  // Size: the last item's right edge by 54.
  const int items = count();
  RECT last{};
  if (items) SendMessageA(toolbar_, TB_GETITEMRECT, WPARAM(items - 1), reinterpret_cast<LPARAM>(&last));
  if (frame_) {
    RECT w{};
    GetWindowRect(frame_, &w);
    SetWindowPos(frame_, nullptr, w.left, w.top, last.right, 54, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    control_->LayoutViewWindow();
  }
  InvalidateRect(toolbar_, nullptr, TRUE);
  ShowWindow(bar_, SW_SHOW);
  UpdateWindow(bar_);
  if (frame_) ShowWindow(frame_, SW_SHOWNOACTIVATE);
}

bool CViewerPalette::Checked(int id) { return SendMessageA(toolbar_, TB_ISBUTTONCHECKED, WPARAM(id), 0) > 0; }
void CViewerPalette::Check(int id, bool on) { SendMessageA(toolbar_, TB_CHECKBUTTON, WPARAM(id), MAKELPARAM(on, 0)); }
void CViewerPalette::RememberButtons() {
  for (int i = 0; i < 3; ++i) remembered_[i] = Checked(kModeIds[i]);
}
void CViewerPalette::RestoreButtons() {
  for (int i = 0; i < 3; ++i) Check(kModeIds[i], remembered_[i]);
}

// Refuses buttons that are not check buttons. The state is stored even without a toolbar, and the
// next Rebuild shows it.
bool CViewerPalette::SetButtonState(int n, int32_t state) {
  auto& b = control_->buttons_[size_t(n)];
  if (b.type != 2) return false;
  b.state = state;
  if (toolbar_) Check(kCmdUserButton + n, LOWORD(state) != 0);
  return true;
}

// ---- commands

bool CViewerPalette::FireCancel(DISPID id, std::vector<VARIANT> args) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT c;
  c.vt = VT_BYREF | VT_BOOL;
  c.pboolVal = &cancel;
  // The cancel flag goes last, by reference, and starts as false, so a host that does not touch it
  // lets the action proceed.
  args.push_back(c);
  control_->Fire(id, args.data(), UINT(args.size()));
  return cancel != VARIANT_FALSE;
}

namespace {
VARIANT Long(int32_t v) {
  VARIANT a;
  a.vt = VT_I4;
  a.lVal = v;
  return a;
}
VARIANT Bool(bool v) {
  VARIANT a;
  a.vt = VT_BOOL;
  a.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return a;
}
}  // namespace

void CViewerPalette::Command(int id) {
  switch (id) {
    case kCmdBackDocument:
    case kCmdNextDocument: {
      VARIANT next = Bool(id == kCmdNextDocument);
      control_->Fire(kEventChangeDocument, &next, 1);
      HandFocusBack();
      break;
    }
    case kCmdHighlight: case kCmdSummaryHighlight: case kCmdSummaryOnly:
      ModeButton(id);
      break;
    case kCmdBackHighlight:
      Jump(-1);
      break;
    case kCmdNextHighlight:
      Jump(+1);
      break;
    default:
      if (id >= kCmdUserButton && id < kCmdUserButton + 4) {
        auto& b = control_->buttons_[size_t(id - kCmdUserButton)];
        // The toolbar has already toggled the button, so its state is read back before the event
        // carries it to the host.
        if (b.type == 2) b.state = (SendMessageA(toolbar_, TB_GETSTATE, WPARAM(id), 0) & TBSTATE_CHECKED) ? 1 : 0;
        // The host counts the buttons from 1: command kCmdUserButton + 2 is reported as 3. Plain
        // buttons report state 0.
        VARIANT args[2] = {Long(id - kCmdUserButton + 1), Long(b.type == 2 ? b.state : 0)};
        control_->Fire(kEventClickButton, args, 2);
      }
  }
}

void CViewerPalette::ModeButton(int b) {
  const int32_t mode = b == kCmdHighlight ? 3 : b == kCmdSummaryHighlight ? 1 : 2;
  // The click has already toggled the button: checked means the mode is to be entered, unchecked
  // that the active mode was clicked again and normal display is wanted.
  const bool on = Checked(b);
  if (on && FireCancel(kEventChangeDisplayMode, {Long(mode)})) {
    // Undoes the toolbar's own toggle.
    RestoreButtons();
    return;
  }
  // The mode buttons are independent check buttons, so releasing the others is done by hand.
  for (int id : kModeIds)
    if (id != b) Check(id, false);
  if (!on) {
    NormalDisplay();
    // If the host cancelled the return to normal display, the buttons are already restored and
    // this saves the same state again.
    RememberButtons();
    return;
  }
  bool status = false;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  try {
    status = control_->SetDisplayMode(mode);
    Rebuild();
    if (b != kCmdHighlight) {
      control_->displayMode_ = mode;
      control_->SetDirty();
    } else {
      // Zero stands for no term yet: real terms are numbered from 1, and the entry for all terms
      // is -1.
      chosenTerm_ = lastJump_ = 0;
    }
    SetCursor(old);
    VARIANT args[2] = {Long(mode), Bool(status)};
    control_->Fire(kEventDisplayModeChanged, args, 2);
  } catch (...) {
    // The host gets this event on failure too, with the status reached so far, followed by the
    // error itself.
    VARIANT args[2] = {Long(mode), Bool(status)};
    control_->Fire(kEventDisplayModeChanged, args, 2);
    control_->Errors().ReportCurrent();
    RestoreButtons();
    SetCursor(old);
  }
  RememberButtons();
}

void CViewerPalette::NormalDisplay() {
  if (FireCancel(kEventChangeDisplayMode, {Long(0)})) {
    RestoreButtons();
    return;
  }
  bool status = false;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  try {
    status = control_->SetDisplayMode(0);
    // Set before Rebuild, which chooses the groups by it.
    control_->displayMode_ = 0;
    control_->SetDirty();
    // The group of the mode left (ratio or terms) goes at once.
    Rebuild();
    SetCursor(old);
    VARIANT args[2] = {Long(0), Bool(status)};
    control_->Fire(kEventDisplayModeChanged, args, 2);
  } catch (...) {
    VARIANT args[2] = {Long(0), Bool(status)};
    control_->Fire(kEventDisplayModeChanged, args, 2);
    control_->Errors().ReportCurrent();
    RestoreButtons();
    SetCursor(old);
  }
}

// ---- terms

int CViewerPalette::SelectedTermIndex() {
  if (!terms_) return -1;
  const int sel = int(SendMessageA(terms_, CB_GETCURSEL, 0, 0));
  // In exMode_ 1 the entry for all terms comes first, so selection 0 gives -2 and selection 3
  // gives term index 2. In exMode_ 0 selection 3 is index 3. A result of -1 tells the callers to
  // do nothing.
  if (control_->exMode_ == 1) return sel <= 0 ? -2 : sel - 1;
  if (control_->exMode_ == 0) return sel < 0 ? -1 : sel;
  return -1;
}

void CViewerPalette::ClearTerms() {
  if (terms_) SendMessageA(terms_, CB_RESETCONTENT, 0, 0);
  // Gives up the reference RefreshTerms took over from GetTerms.
  if (collection_) collection_->Release();
  collection_ = nullptr;
}

void CViewerPalette::RefreshTerms() {
  if (!terms_ || control_->displayMode_ != 3) return;
  IDispatch* got = nullptr;
  if (control_->highlight_)
    control_->highlight_->GetTerms(&got);
  else if (control_->highlightLite_)
    control_->highlightLite_->GetTerms(&got);
  // If no collection was delivered, the present list stays untouched.
  if (!got) return;
  ClearTerms();
  collection_ = got;
  pel::com::Variant count;
  int32_t n = 0;
  // When the count cannot be read n stays 0 and the list ends up empty.
  if (CallByName(got, "Count", VT_NULL, nullptr, DISPATCH_PROPERTYGET, &count)) VariantValue(count, &n);
  pel::gdi::WindowDC windowDC(terms_);
  HDC dc = windowDC.get();
  HGDIOBJ old = SelectObject(dc, font_.get());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  LONG widest = 0;
  int entries = 0;
  auto add = [&](const std::string& text) {
    SendMessageA(terms_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
    widest = std::max<LONG>(widest, s.cx + 2 * tm.tmAveCharWidth);
    ++entries;
  };
  // The collection counts from 1, which is why Jump asks for s + 1. Entries that do not deliver a
  // text are skipped.
  for (int32_t i = 1; i <= n; ++i) {
    pel::com::Variant item, term;
    if (!CallByName(got, "Item", VT_I4, &i, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &item) || item.vt != VT_DISPATCH ||
        !item.pdispVal || !CallByName(item.pdispVal, "Term", VT_NULL, nullptr, DISPATCH_PROPERTYGET, &term) ||
        term.vt != VT_BSTR)
      continue;
    // Added ahead of the first term, which puts it at index 0, where SelectedTermIndex expects it.
    if (control_->exMode_ == 1 && i == 1) add(kAllTerms);
    add(pel::com::Cp932FromBstr(term.bstrVal));
  }
  SelectObject(dc, old);
  windowDC.reset();
  // 14 entries of height 12 come to 168, more than 160, and so get the extra width.
  if (entries * std::max<LONG>(tm.tmHeight, 1) > 160) widest += 16;
  // The drop-down is widened when needed but never narrowed.
  if (SendMessageA(terms_, CB_GETDROPPEDWIDTH, 0, 0) < widest) SendMessageA(terms_, CB_SETDROPPEDWIDTH, WPARAM(widest), 0);
  SendMessageA(terms_, CB_SETCURSEL, 0, 0);
  // Selecting by message sends no notification, so the choice is handled directly.
  TermChosen();
}

void CViewerPalette::TermChosen() {
  const int s = SelectedTermIndex();
  if (s == -1) return;
  // Choosing the same term again skips the question to the host but still jumps.
  if (s + 1 != chosenTerm_) {
    VARIANT args[2] = {Long(s + 1), Long(chosenTerm_)};
    if (FireCancel(kEventChangeTerm, {args[0], args[1]})) {
      // A cancelled choice: the previous term stays selected and nothing moves.
      SendMessageA(terms_, CB_SETCURSEL, WPARAM(std::max(0, control_->exMode_ == 1 ? chosenTerm_ : chosenTerm_ - 1)), 0);
      return;
    }
  }
  Jump(+1);
  // Follows the list's selection even if the jump was cancelled, whereas lastJump_ changes after a
  // successful jump.
  chosenTerm_ = s + 1;
}

void CViewerPalette::Jump(int direction) {
  const int s = SelectedTermIndex();
  if (s == -1) return;
  if (FireCancel(kEventJumpToTerm, {Long(s + 1), Long(lastJump_), Bool(direction > 0)})) return;
  // Holds the reference behind term, so it has to outlive the call to MoveToTerm.
  pel::com::Variant item;
  IDispatch* term = nullptr;
  if (s >= 0 && collection_) {
    int32_t i = s + 1;
    if (CallByName(collection_, "Item", VT_I4, &i, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &item) &&
        item.vt == VT_DISPATCH)
      term = item.pdispVal;
  }
  // No term object means all terms, which is accepted in exMode_ 1 alone.
  if (!term && control_->exMode_ != 1) return;
  HRESULT hr = control_->highlight_       ? control_->highlight_->MoveToTerm(term, direction)
               : control_->highlightLite_ ? control_->highlightLite_->MoveToTerm(term, direction)
                                          : E_FAIL;
  if (hr >= 0) lastJump_ = s + 1;
}

bool CViewerPalette::MoveToTerm(IDispatch* term, int32_t direction) {
  const int c = SelectedTermIndex();
  if (c == -1) return false;
  // The event names the term selected in the list, while the move uses the term the caller passed
  // in.
  if (FireCancel(kEventJumpToTerm, {Long(c + 1), Long(lastJump_), Bool(direction > 0)})) return false;
  HRESULT hr = control_->highlight_       ? control_->highlight_->MoveToTerm(term, direction)
               : control_->highlightLite_ ? control_->highlightLite_->MoveToTerm(term, direction)
                                          : E_FAIL;
  // Stricter than Jump: S_FALSE counts as not moved here, while Jump accepts any success code.
  if (hr != S_OK) return false;
  lastJump_ = c + 1;
  return true;
}

// ---- summary ratio

void CViewerPalette::ShowRatio(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", value);
  SetWindowTextA(edit_, text);
}

void CViewerPalette::FillRatio() {
  IViewerHighlight* h = control_->highlight_;
  LONG applied = control_->currentCount_, total = 1;
  if (h) {
    // In ratio mode -1 is passed in place of a count, matching what ApplyRatio sends for a
    // percentage.
    h->SetSummaryCount(control_->ratioMode_ ? -1 : control_->currentCount_);
    h->GetSummaryCount(&applied);
    h->GetTotalCount(&total);
    double r = 0;
    if (SUCCEEDED(h->GetSummaryRatio(&r)) && r != control_->summaryRatio_) h->SetSummaryRatio(control_->summaryRatio_);
  }
  // A count below 1 cannot be shown, so the display falls back to percent even if the count was
  // chosen. UnitChanged looks at unit_ afterwards to notice this.
  if (unit_ == 1 || applied < 1) {
    // A ratio of 0.25 shows as 25. One of 0.004 would show as 0 and is raised to 1, and the stored
    // ratio follows to 0.01.
    long v = std::clamp<long>(long(control_->summaryRatio_ * 100), 1, 100);
    control_->summaryRatio_ = double(v) * 0.01;
    ShowRatio(v);
    shown_ = v;
    SendMessageA(spin_, UDM_SETRANGE32, 1, 100);
    SendMessageA(edit_, EM_LIMITTEXT, 3, 0);
    unit_ = 1;
    SendMessageA(units_, CB_SETCURSEL, 1, 0);
  } else {
    long v = std::max<long>(applied, 1);
    // Having 12 applied out of 10 shows 10. Without a highlight object there is no real total to
    // limit by.
    if (h) v = std::min<long>(v, std::max<LONG>(total, 1));
    control_->currentCount_ = int32_t(v);
    ShowRatio(v);
    shown_ = v;
    SendMessageA(spin_, UDM_SETRANGE32, 1, std::max<LONG>(total, 1));
    SendMessageA(edit_, EM_LIMITTEXT, 6, 0);
    unit_ = 0;
    SendMessageA(units_, CB_SETCURSEL, 0, 0);
  }
}

void CViewerPalette::ApplyRatio() {
  if (!edit_) return;
  char text[32] = {};
  GetWindowTextA(edit_, text, sizeof text);
  // Empty text reads as 0, which the limits below raise to 1.
  long v = std::strtol(text, nullptr, 10);
  IViewerHighlight* h = control_->highlight_;
  LONG total = 1;
  if (h) h->GetTotalCount(&total);
  // As a percentage, 250 becomes 100; as a count with a total of 40, 99 becomes 40.
  v = unit_ == 1 ? std::clamp<long>(v, 1, 100) : std::clamp<long>(v, 1, std::max<long>(total, 1));
  // Enter applies the value and then moves the focus, and the loss of focus calls this again; the
  // second call ends here without another event. Text such as 007 is rewritten as 7.
  if (v == shown_) {
    char again[16];
    std::snprintf(again, sizeof again, "%ld", v);
    if (std::string(again) != text) ShowRatio(v);
    return;
  }
  if (FireCancel(kEventChangeSummarizeRatio, {})) {
    ShowRatio(shown_);
    return;
  }
  const long previous = shown_;
  try {
    ShowRatio(v);
    shown_ = v;
    if (unit_ == 1) {
      const double r = double(v) * 0.01;
      // The text may differ from shown_ while the stored ratio already matches; then nothing is
      // sent or marked dirty.
      if (r == control_->summaryRatio_) return;
      control_->summaryRatio_ = r;
      // Ratio and count exclude each other: choosing a percentage drops both counts, and choosing
      // a count clears ratioMode_.
      control_->requestedCount_ = control_->currentCount_ = -1;
      control_->ratioMode_ = true;
      if (h) {
        h->SetSummaryCount(-1);
        h->SetSummaryRatio(r);
      }
      control_->SetDirty();
    } else {
      if (h) h->SetSummaryCount(v);
      control_->requestedCount_ = control_->currentCount_ = int32_t(v);
      control_->ratioMode_ = false;
    }
    if (h) {
      // Comes after the new ratio or count is set; the mode itself stays the same, and the view is
      // redrawn last.
      h->SetDisplayMode(control_->displayMode_);
      if (control_->viewerObject_) control_->viewerObject_->Redraw();
    }
  } catch (...) {
    ShowRatio(previous);
    // Text and shown_ go back together, so the next call compares with what is on display.
    shown_ = previous;
    control_->Errors().ReportCurrent();
  }
}

void CViewerPalette::UnitChanged() {
  IViewerHighlight* h = control_->highlight_;
  // Puts the list back on the unit in force, after a refusal or a cancelled change.
  auto back = [&] { SendMessageA(units_, CB_SETCURSEL, unit_ == 1 ? 1 : 0, 0); };
  if (!h) return back();
  const int sel = int(SendMessageA(units_, CB_GETCURSEL, 0, 0));
  const int32_t chosen = sel == 0 ? 0 : 1;  // the first entry is "文"
  if (chosen == unit_) return;
  if (FireCancel(kEventChangeSummarizeRatio, {})) return back();
  LONG a = -1, t = 1;
  h->GetSummaryCount(&a);
  h->GetTotalCount(&t);
  a = std::min(a, t);
  double ratio = control_->summaryRatio_;
  h->GetSummaryRatio(&ratio);
  if (chosen == 1) {
    // Whole-number arithmetic in thousandths: 3 of 40 gives (3000 + 5) / 40 = 75, a ratio of
    // 0.075. The cap of 1000 keeps it at 1.0 or below.
    if (a > 0 && t != 0) ratio = double(std::min<long>((long(a) * 1000 + 5) / t, 1000)) * 0.001;
    h->SetSummaryCount(-1);
    h->SetSummaryRatio(ratio);
    control_->summaryRatio_ = ratio;
    control_->currentCount_ = -1;
    control_->ratioMode_ = true;
  } else {
    double mine = control_->summaryRatio_;
    if (mine != ratio) h->SetSummaryRatio(mine);
    // With no count available one is worked out from the ratio: 0.25 of 42 is 10.5 and rounds to
    // 11. At least 1 is asked for.
    if (a < 0) a = std::max<LONG>(1, LONG(std::lround(mine * double(t))));
    h->SetSummaryCount(a);
    LONG read = -1;
    h->GetSummaryCount(&read);
    // The count is read back, and the object's answer is stored if it is positive.
    if (read > 0) control_->currentCount_ = read;
    control_->ratioMode_ = false;
  }
  // Set before FillRatio, which decides by it what to show and may change it back to percent.
  unit_ = chosen;
  FillRatio();
  if (unit_ == chosen) {
    h->SetDisplayMode(control_->displayMode_);
    if (control_->viewerObject_) control_->viewerObject_->Redraw();
  } else {
    back();
  }
}

}  // namespace docpeek
