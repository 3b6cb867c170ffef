// The up-down control: two arrows that step a position through a range, optionally shown as
// decimal text in a buddy window. The parent may veto a step (UDN_DELTAPOS) and is told of
// each change with WM_VSCROLL (WM_HSCROLL when horizontal).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"

namespace {

// Keeps a position inside a range and moves it by mouse, by a repeat timer, by the buddy's arrow
// keys or by message. UpDownProc owns one UpDown state per window, created at WM_NCCREATE and
// given up at WM_NCDESTROY. Mouse, timer and keys all go through Step, which takes in typed text,
// asks the parent, moves the position, rewrites the buddy and then reports. SetBuddy lays the two
// windows side by side and may put BuddyProc in front of the buddy's own procedure; Unhook undoes
// that before the buddy changes or the control goes away.
constexpr UINT_PTR kRepeatTimer = 1;
// Two window properties set on the buddy: the control it serves and the procedure that BuddyProc
// replaced. They live on the window because BuddyProc is handed nothing but the buddy's handle.
constexpr char kBuddyOf[] = "PelUpDownOwner";
constexpr char kBuddyProc[] = "PelUpDownProc";

struct UpDown {
  // The range may run backwards, as it does here: with lower 100 and upper 0 the up arrow counts
  // down towards 0. Code that needs the smaller and larger bound must take min and max of the two.
  int lower = 100, upper = 0, pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  int pressed = 0;  // +1 up arrow held, -1 down arrow held
  // The buddy's border the arrows stand over when aligned to it (1 a plain border, 2 a sunken
  // edge, 0 none or not aligned): the arrows draw it on their three other sides.
  int buddyBorder = 0;
  std::vector<UDACCEL> accel{{0, 1}};
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

// Hexadecimal shows the low 16 bits in at least four digits, so 255 becomes 0x00FF. Decimal puts
// commas in from the right: 1234567 gets one at index 4, then at index 1, giving 1,234,567.
std::string Format(HWND hwnd, UpDown* u) {
  if (u->base == 16) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(u->pos) & 0xFFFF);
    return buf;
  }
  // Widened before abs, because the smallest int has no positive counterpart in int.
  std::string digits = std::to_string(std::abs(static_cast<long long>(u->pos)));
  if (!(Style(hwnd) & UDS_NOTHOUSANDS))
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), 1, ',');
  return (u->pos < 0 ? "-" : "") + digits;
}

// The buddy's number, read without its thousands separators; false when it is not one.
bool ReadBuddy(UpDown* u, int* out) {
  if (!u->buddy) return false;
  std::string text = pel::ctl::TextOf(u->buddy), clean;
  for (char ch : text)
    if (ch != ',') clean += ch;
  // Without this test an empty field would pass as 0, since strtol stops at once on the
  // terminating null and the check of *end would succeed.
  if (clean.empty()) return false;
  char* end = nullptr;
  long v = strtol(clean.c_str(), &end, u->base == 16 ? 16 : 10);
  // Anything left after the number, as in "12a", makes the whole text invalid.
  if (*end) return false;
  int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
  // Compared while still a long, before the narrowing to int. Text outside the range is refused
  // and not clamped: with 1 to 1000, "5000" leaves *out untouched.
  if (v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

void ShowInBuddy(HWND hwnd, UpDown* u) {
  if (u->buddy && (Style(hwnd) & UDS_SETBUDDYINT)) SetWindowTextA(u->buddy, Format(hwnd, u).c_str());
}

void Clamp(UpDown* u) { u->pos = std::clamp(u->pos, std::min(u->lower, u->upper), std::max(u->lower, u->upper)); }

// The message has 16 bits for the position, so 70000 arrives as 4464. A parent with a wider range
// has to ask with UDM_GETPOS32.
void Tell(HWND hwnd, UpDown* u, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageA(parent, (Style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
               MAKEWPARAM(code, static_cast<WORD>(u->pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step of the arrow `dir` (+1 up, -1 down) as the user makes it.
void Step(HWND hwnd, UpDown* u, int dir) {
  // A number typed since the last step becomes the starting point; text that ReadBuddy refuses
  // leaves the stored position in force.
  if (u->buddy && (Style(hwnd) & UDS_SETBUDDYINT)) {
    int typed;
    if (ReadBuddy(u, &typed)) u->pos = typed;
  }
  int delta = dir * static_cast<int>(u->accel.empty() ? 1 : u->accel.front().nInc);
  NMUPDOWN note{};
  note.iPos = u->pos;
  note.iDelta = delta;
  if (pel::ctl::SendNotify(hwnd, UDN_DELTAPOS, &note.hdr)) return;  // the parent refused
  // Read back from the note, not from delta, so a parent that rewrites iDelta while handling the
  // notification changes the step. In a backwards range the sign flips, which keeps the up arrow
  // heading for upper.
  int toward = u->upper >= u->lower ? note.iDelta : -note.iDelta;
  // Summed in 64 bits so that a position near the limits of int cannot overflow before it is
  // checked.
  long long next = static_cast<long long>(u->pos) + toward;
  int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
  if (next < lo || next > hi) {
    // Wrapping jumps to the opposite end and does not carry the remainder: in 0 to 10, position 8
    // plus 5 lands on 0, not on 2.
    if (!(Style(hwnd) & UDS_WRAP)) next = std::clamp<long long>(next, lo, hi);
    else next = next < lo ? hi : lo;
  }
  // A step stopped at the end of the range rewrites no text and sends no scroll message, though
  // UDN_DELTAPOS has already gone out.
  if (next == u->pos) return;
  u->pos = static_cast<int>(next);
  ShowInBuddy(hwnd, u);
  Tell(hwnd, u, SB_THUMBPOSITION);
}

// Sits in front of the buddy's procedure and turns Up and Down into steps of the owner. Those keys
// are not passed on; other messages go to the saved procedure.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kBuddyProc));
  HWND owner = static_cast<HWND>(GetPropA(hwnd, kBuddyOf));
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && owner) {
    if (auto* u = pel::ctl::StateOf<UpDown>(owner)) Step(owner, u, wParam == VK_UP ? 1 : -1);
    return 0;
  }
  // The key's release ends the scroll just as the mouse button's does, after however many steps
  // the held key made.
  if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && owner) {
    if (auto* u = pel::ctl::StateOf<UpDown>(owner)) Tell(owner, u, SB_ENDSCROLL);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    // The saved procedure was fetched at the top, so it can still be restored and called with this
    // last message after the properties are gone.
    RemovePropA(hwnd, kBuddyOf);
    RemovePropA(hwnd, kBuddyProc);
    if (old) SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Unhook(HWND buddy) {
  // The saved-procedure property marks a hooked buddy, so a buddy taken without UDS_ARROWKEYS
  // passes through unchanged. The buddy may also have been destroyed before the control.
  if (!buddy || !IsWindow(buddy) || !GetPropA(buddy, kBuddyProc)) return;
  SetWindowLongPtrA(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(buddy, kBuddyProc)));
  RemovePropA(buddy, kBuddyProc);
  RemovePropA(buddy, kBuddyOf);
}

HWND SetBuddy(HWND hwnd, UpDown* u, HWND buddy) {
  HWND old = u->buddy;
  // Must come before the new hook even when the same buddy is set again: otherwise BuddyProc would
  // be saved as the procedure to call next and would call itself without end.
  Unhook(old);
  u->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!u->buddy) return old;
  DWORD style = Style(hwnd);
  u->buddyBorder = 0;
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The arrows take the side of the buddy's rectangle and stand over the buddy's border
    // there, so that buddy and arrows read as one field inside one frame: the buddy gives up
    // the arrows' width less that border.
    RECT br, mine;
    GetWindowRect(u->buddy, &br);
    GetWindowRect(hwnd, &mine);
    HWND parent = GetParent(hwnd);
    // MoveWindow places a child in its parent's coordinates, while GetWindowRect gives screen
    // ones. The control's own rectangle is used for its width alone and needs no mapping.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    const DWORD buddyStyle = GetWindowLongA(u->buddy, GWL_STYLE), buddyEx = GetWindowLongA(u->buddy, GWL_EXSTYLE);
    u->buddyBorder = (buddyEx & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : (buddyStyle & WS_BORDER) ? 1 : 0;
    const int w = std::min<int>(mine.right - mine.left, br.right - br.left);
    // A buddy 100 wide with arrows of 16 and a border of 1 keeps 85. Aligned right, the buddy
    // covers 0 to 85 and the arrows 84 to 100, sharing the one border pixel.
    const int kept = std::max<int>(0, br.right - br.left - w + u->buddyBorder);
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(u->buddy, br.left, br.top, kept, br.bottom - br.top, TRUE);
      MoveWindow(hwnd, br.right - w, br.top, w, br.bottom - br.top, TRUE);
    } else {
      MoveWindow(u->buddy, br.right - kept, br.top, kept, br.bottom - br.top, TRUE);
      MoveWindow(hwnd, br.left, br.top, w, br.bottom - br.top, TRUE);
    }
  }
  if (style & UDS_ARROWKEYS) {
    // Both properties are in place before the procedure is swapped, because BuddyProc looks them
    // up for every message it receives.
    SetPropA(u->buddy, kBuddyOf, hwnd);
    SetPropA(u->buddy, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(u->buddy, GWL_WNDPROC)));
    SetWindowLongPtrA(u->buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc));
  }
  ShowInBuddy(hwnd, u);
  return old;
}

void Paint(HWND hwnd, UpDown* u, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  const DWORD style = Style(hwnd);
  bool horz = style & UDS_HORZ;
  if (const int b = u->buddyBorder) {
    // The buddy's frame goes on round the arrows: top, bottom and the outer side.
    const bool right = style & UDS_ALIGNRIGHT;
    if (b == 1) {
      RECT top{r.left, r.top, r.right, r.top + 1}, bottom{r.left, r.bottom - 1, r.right, r.bottom};
      RECT side = right ? RECT{r.right - 1, r.top, r.right, r.bottom} : RECT{r.left, r.top, r.left + 1, r.bottom};
      for (RECT* e : {&top, &bottom, &side}) FillRect(dc, e, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else {
      // The frame is stretched past the side that touches the buddy, so that side of the edge
      // falls outside the window and is clipped away.
      RECT frame = r;
      if (right) frame.left -= b;
      else frame.right += b;
      DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    }
    // The arrows shrink to the space inside the frame; the side towards the buddy has no frame and
    // stays as it is.
    r.top += b, r.bottom -= b;
    if (right) r.right -= b;
    else r.left += b;
  }
  RECT a = r, b = r;
  if (horz) a.right = b.left = r.left + (r.right - r.left) / 2;
  else a.bottom = b.top = r.top + (r.bottom - r.top) / 2;
  UINT off = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
  // The up (or right) arrow comes first: at the top, or at the right.
  RECT up = horz ? b : a, down = horz ? a : b;
  DrawFrameControl(dc, &up, DFC_SCROLL, (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLUP) | off | (u->pressed > 0 ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &down, DFC_SCROLL,
                   (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLDOWN) | off | (u->pressed < 0 ? DFCS_PUSHED : 0));
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UpDown* u = pel::ctl::StateOf<UpDown>(hwnd);
  // Messages that come before WM_NCCREATE or after the state is detached have no UpDown to work
  // on.
  if (!u && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new UpDown);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // The previous sibling is taken as buddy, so the buddy has to be created before the control.
      if (Style(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_NCDESTROY:
      Unhook(u->buddy);
      pel::ctl::Detach<UpDown>(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, u, dc); });
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click and
    // has to step as well.
    case WM_LBUTTONDBLCLK: {
      RECT r;
      GetClientRect(hwnd, &r);
      bool horz = Style(hwnd) & UDS_HORZ;
      u->pressed = horz ? (GET_X_LPARAM(lParam) >= r.right / 2 ? 1 : -1) : (GET_Y_LPARAM(lParam) < r.bottom / 2 ? 1 : -1);
      SetCapture(hwnd);
      if (u->buddy) SetFocus(u->buddy);
      InvalidateRect(hwnd, nullptr, FALSE);
      Step(hwnd, u, u->pressed);
      // The first step is made at once, the next after 400 ms; WM_TIMER then sets the same timer
      // to 80 ms for as long as the button is held.
      SetTimer(hwnd, kRepeatTimer, 400, nullptr);
      return 0;
    }
    case WM_TIMER:
      // A timer message already queued can still arrive after KillTimer, hence the look at
      // pressed.
      if (wParam == kRepeatTimer && u->pressed) {
        SetTimer(hwnd, kRepeatTimer, 80, nullptr);
        Step(hwnd, u, u->pressed);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (!u->pressed) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure: the
      // nested call then returns early and the parent hears SB_ENDSCROLL once.
      u->pressed = 0;
      KillTimer(hwnd, kRepeatTimer);
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      Tell(hwnd, u, SB_ENDSCROLL);
      return 0;
    case UDM_SETRANGE:
      // The words are read as signed, so 0xFFF6 means a bound of -10.
      u->upper = static_cast<short>(LOWORD(lParam)), u->lower = static_cast<short>(HIWORD(lParam));
      Clamp(u);
      return 0;
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wParam), u->upper = static_cast<int>(lParam);
      Clamp(u);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      // A position set by message is clamped and shown in the buddy, but the parent is not told,
      // unlike a step by the user.
      u->pos = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      Clamp(u);
      ShowInBuddy(hwnd, u);
      return msg == UDM_SETPOS ? static_cast<WORD>(old) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // Set when the buddy's text is no number in range; the last good position is returned beside
      // it, with the flag in the high word or, for UDM_GETPOS32, through lParam.
      bool bad = false;
      if (u->buddy && (Style(hwnd) & UDS_SETBUDDYINT)) {
        int typed;
        if (ReadBuddy(u, &typed)) u->pos = typed;
        else bad = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = bad;
        return u->pos;
      }
      return MAKELONG(static_cast<WORD>(u->pos), bad ? 1 : 0);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, u, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wParam);
      ShowInBuddy(hwnd, u);
      return old;
    }
    case UDM_GETBASE:
      return u->base;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      // An empty list is refused and the old one stays, so there is an increment left for Step to
      // use.
      if (!a || wParam == 0) return FALSE;
      u->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      size_t n = std::min<size_t>(wParam, u->accel.size());
      for (size_t i = 0; a && i < n; ++i) a[i] = u->accel[i];
      // The full number of entries, not the number copied, so a caller can pass no buffer to learn
      // the size it needs.
      return static_cast<LRESULT>(u->accel.size());
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterUpDown() { RegisterControl(UPDOWN_CLASSA, UpDownProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl

HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int pos) {
  pel::ctl::RegisterClasses();
  HWND h = CreateWindowExA(0, UPDOWN_CLASSA, "", style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, nullptr);
  if (!h) return nullptr;
  // The range goes first so that the position is clamped against it, and the buddy comes before
  // the position so that the position is written there. Bounds and position travel as 16-bit
  // words.
  SendMessageA(h, UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
  if (buddy) SendMessageA(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageA(h, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
  return h;
}
