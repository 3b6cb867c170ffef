// Both combos under arbitrary sequences of combo-box messages with any positions, keys, mouse
// messages over the field and the open list, sort changes and timer ticks: nothing crashes, and
// after every step the count, the current selection and the chosen item agree with the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvkit/qvcombo.h"
#include "qvkit/qvctrlclass.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

// The parent window of each combo under test. It answers WM_GETFONT with its own font and leaves
// the rest to CWnd.
struct Host : CWnd {
  HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
    return CWnd::WindowProc(msg, w, l);
  }
};

// The host is made on the first call and kept for the life of the process, so each run pays just
// for its combo.
Host* TheHost() {
  static Host* host = [] {
    auto* h = new Host;
    h->CreateEx(0, AfxRegisterWndClass(0), "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr);
    return h;
  }();
  return host;
}

// Turns a control's class id into the name of its window class. The plain cast suits ASCII names
// only. An unresolved id gives an empty name, and then no combo is created and the run aborts.
std::string ClassOf(const WCHAR* clsid) {
  QvCtrlCreateRequest req{clsid, nullptr, WS_CHILD, 0};
  std::string name;
  if (!QvResolveCtrlClsid(&req, nullptr)) return name;
  for (const WCHAR* c = req.className; *c; ++c) name += static_cast<char>(*c);
  return name;
}

// A null item counts as present, since it stands for no selection. Just the pointers are compared,
// so a stale item is detected without being read.
bool InList(CQvDropListView* list, CqvListItem* item) {
  if (!item) return true;
  for (CqvListItem* it = list->Model()->GetHeadItem(); it; it = list->Model()->GetNextItem(it))
    if (it == item) return true;
  return false;
}

// Compares what the messages report with the list behind them. A current selection of -1 means
// none; any other value must be below the count, so an empty list allows only -1.
void Check(CQvComboBase* combo) {
  HWND h = combo->m_hWnd;
  CQvDropListView* list = combo->List();
  const LRESULT count = SendMessageA(h, CB_GETCOUNT, 0, 0);
  if (count != list->Model()->GetCount()) abort();
  const LRESULT cur = SendMessageA(h, CB_GETCURSEL, 0, 0);
  if (cur < -1 || cur >= count) abort();
  if (!InList(list, combo->GetSelItem()) || !InList(list, list->Current())) abort();
  if ((SendMessageA(h, CB_GETDROPPEDSTATE, 0, 0) != 0) != combo->IsOpen()) abort();
}

// Chosen to collide in searches and sorting: an empty text, prefixes such as "a" and "ab", pairs
// differing in case, and double-byte and half-width characters.
const char* const kTexts[] = {"", "a", "ab", "B", "apple", "日本", "ｶﾅ", "zz", "Ab"};
const UINT kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_RETURN, VK_ESCAPE, VK_F4};
const UINT kMouse[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Host* host = TheHost();
  static const std::string combo = ClassOf(u"{145E23F3-03D5-11CF-96D6-0020AFD806F4}");
  static const std::string dropList = ClassOf(u"{18F4C063-B2AB-11D1-8D49-0060089D09A4}");
  // Bit 0 picks the control, bit 1 asks for a sort mode and the bits above choose it: 0x07 gives
  // the first control with mode (7 >> 2) % 3 = 1.
  const uint8_t flags = data[0];
  HWND h = CreateWindowExA(0, (flags & 1) ? combo.c_str() : dropList.c_str(), "", WS_CHILD | WS_VISIBLE, 10, 10, 120,
                           22, host->m_hWnd, nullptr, nullptr, nullptr);
  auto* c = dynamic_cast<CQvComboBase*>(CWnd::FromHandlePermanent(h));
  // A failed creation ends up here too, so a run never goes on without a combo.
  if (!c) abort();
  if (flags & 2) c->List()->SetSortMode((flags >> 2) % 3);
  SetFocus(h);
  size_t i = 1;
  // Gives 0 once the input is used up, so a last step with missing bytes still runs.
  auto next = [&]() -> int { return i < size ? data[i++] : 0; };
  while (i < size) {
    // Three bytes per step, read in this order: the operation and its two arguments.
    const int op = next(), a = next(), b = next();
    const char* text = kTexts[b % (sizeof(kTexts) / sizeof(kTexts[0]))];
    const auto textArg = reinterpret_cast<LPARAM>(text);
    switch (op % 16) {
      case 0: SendMessageA(h, CB_ADDSTRING, 0, textArg); break;
      // Subtracting 3 gives positions from -3 to 252, so negative and far too large ones are tried
      // along with valid ones.
      case 1: SendMessageA(h, CB_INSERTSTRING, static_cast<WPARAM>(a - 3), textArg); break;
      case 2: SendMessageA(h, CB_DELETESTRING, static_cast<WPARAM>(a - 2), 0); break;
      case 3: SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(a - 2), 0); break;
      case 4: {
        static const UINT kFinds[] = {CB_FINDSTRING, CB_FINDSTRINGEXACT, CB_SELECTSTRING};
        // The low bits of a pick the message and the rest the start position, from -3 to 60.
        SendMessageA(h, kFinds[a % 3], static_cast<WPARAM>((a >> 2) - 3), textArg);
        break;
      }
      case 5: SendMessageA(h, WM_KEYDOWN, kKeys[a % (sizeof(kKeys) / sizeof(kKeys[0]))], 1); break;
      case 6: SendMessageA(h, CB_SHOWDROPDOWN, a & 1, 0); break;
      case 7: {
        // The two halves of b place the mouse: x from -20 to 130 and y from -20 to 160, around a
        // field of 120 by 22.
        const UINT msg = kMouse[a % (sizeof(kMouse) / sizeof(kMouse[0]))];
        // Over the field, the button, the list below it and beyond.
        const int x = (b & 0x0F) * 10 - 20, y = (b >> 4) * 12 - 20;
        // A right click may open the field's context menu, whose loop runs until it is
        // dismissed: the Esc waiting in the queue does that, as a user would.
        const bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP;
        if (right) PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 1);
        SendMessageA(h, msg, (a & 0x80) ? MK_LBUTTON : 0, MAKELPARAM(x, y));
        if (right) {
          MSG m;  // an Esc no menu took is dropped, not dispatched to the combo
          while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
          }
        }
        break;
      }
      case 8: SendMessageA(h, WM_CHAR, static_cast<WPARAM>('a' + a % 4), 1); break;
      case 9:
        // Emptying the list only one time in eight lets it grow long enough for the other steps to
        // matter.
        if (a % 8 == 0) SendMessageA(h, CB_RESETCONTENT, 0, 0);
        break;
      case 10: c->List()->SetSortMode(a % 4); break;
      case 11: {
        const LRESULT n = SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(a - 2), 0);
        // A negative length means a bad position. Otherwise the copy must return the same length
        // and end with a zero; filling the buffer with 0x7F first makes a missing terminator
        // visible.
        if (n >= 0) {
          std::string buffer(static_cast<size_t>(n) + 1, '\x7F');
          if (SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(a - 2), reinterpret_cast<LPARAM>(buffer.data())) != n ||
              buffer[static_cast<size_t>(n)] != 0)
            abort();
        }
        break;
      }
      case 12: SendMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, (a & 1) ? 120 : static_cast<WORD>(-120)), 0); break;
      // 0x20000000 is the bit that says Alt is held, so the arrow keys are tried both with and
      // without it.
      case 13: SendMessageA(h, WM_SYSKEYDOWN, (a & 1) ? VK_UP : VK_DOWN, (a & 2) ? 0x20000000 : 0); break;
      case 14: SendMessageA(h, (a & 1) ? CB_SETTOPINDEX : CB_GETTOPINDEX, static_cast<WPARAM>(b - 2), 0); break;
      // The timer handler is called directly with id 1 or 2, so no real time has to pass.
      case 15: c->List()->OnTimer(1 + a % 2); break;
    }
    // Checking after each step pins a mismatch to the step that caused it.
    Check(c);
  }
  DestroyWindow(h);
  return 0;
}
