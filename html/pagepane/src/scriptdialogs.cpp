// The dialogs page scripts open: the prompt (265) and the script error report (266).
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmscriptdialogs.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/eventlog.h"

namespace {

// Runs the two script dialogs from resource templates and supplies the replaceable functions
// through which scripts open them. Prompt and ErrorReport first ask HtmAnswerWithoutScreen, which
// logs the texts and answers for the user when no display is connected. Otherwise they fill a
// dialog object and call DoModal. The dialog procedure finds that object through the window's user
// data, fills the controls from it, and stores the answer in it before closing. The prompt also
// grows to fit its message.
constexpr int kPromptDialog = 265, kErrorDialog = 266;
constexpr int kPromptMessage = 293, kPromptInput = 294;
constexpr int kErrorSource = 301, kErrorURL = 302, kErrorMessage = 295;

// A child's rectangle in its dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &r);
  // A RECT is mapped as two points, from the screen (the null window) to the dialog, which are the
  // coordinates Place needs for MoveWindow.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Place(HWND dialog, int id, const RECT& r) {
  MoveWindow(GetDlgItem(dialog, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The widest line and the tallest line times the count, in the message control's font.
SIZE MeasureLines(HWND control, const std::string& text) {
  SIZE total{0, 0};
  pel::gdi::WindowDC dc(control);
  if (!dc) return total;
  HGDIOBJ old = nullptr;
  // A control on the system font answers null, and the device context then keeps its default font.
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)))
    old = SelectObject(dc.get(), font);
  LONG tallest = 0, lines = 0;
  size_t start = 0;
  for (;;) {
    // A break at the very end still opens one more empty line: "a\r\nb" and "a\n" both count as
    // two lines. The start may equal the text's size, which substr accepts.
    size_t end = text.find_first_of("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    SIZE s{0, 0};
    // An empty line is measured as a space, since empty text would give it no height.
    GetTextExtentPoint32A(dc.get(), line.empty() ? " " : line.c_str(), line.empty() ? 1 : static_cast<int>(line.size()),
                          &s);
    if (s.cx > total.cx) total.cx = s.cx;
    if (s.cy > tallest) tallest = s.cy;
    ++lines;
    if (end == std::string::npos) break;
    // CR LF is one break.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  total.cy = tallest * lines;
  // The old font must be back before the context is released at the end of the function.
  if (old) SelectObject(dc.get(), old);
  return total;
}

// Enlarges the prompt and never shrinks it. Extra width moves the buttons right and extra height
// moves the input field down, so that the message has room to grow.
void FitPrompt(HWND dialog, const std::string& message) {
  RECT text = ChildRect(dialog, kPromptMessage);
  const SIZE need = MeasureLines(GetDlgItem(dialog, kPromptMessage), message);
  RECT box{};
  GetWindowRect(dialog, &box);
  const LONG dx = need.cx - (text.right - text.left);
  const LONG dy = need.cy - (text.bottom - text.top);
  if (dx > 0) {
    for (int id : {IDOK, IDCANCEL}) {
      RECT b = ChildRect(dialog, id);
      OffsetRect(&b, dx, 0);
      Place(dialog, id, b);
    }
    // The control gets 2 more than measured as slack. The box takes dx in two halves that add up
    // exactly: 15 moves the left side by 7 and the right side by 8.
    text.right += dx + 2;
    box.left -= dx / 2;
    box.right += dx - dx / 2;
  }
  if (dy > 0) {
    RECT edit = ChildRect(dialog, kPromptInput);
    OffsetRect(&edit, 0, dy);
    Place(dialog, kPromptInput, edit);
    text.bottom += dy + 2;
    box.top -= dy / 2;
    box.bottom += dy - dy / 2;
  }
  // The message is placed once, after both directions have changed its rectangle.
  if (dx > 0 || dy > 0) Place(dialog, kPromptMessage, text);
  // A box that grew past the left or top edge is shifted whole, so it keeps its new size.
  if (box.left < 0) OffsetRect(&box, -box.left, 0);
  if (box.top < 0) OffsetRect(&box, 0, -box.top);
  MoveWindow(dialog, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
}

template <class Dialog>
void Finish(HWND dialog, Dialog* self, INT_PTR result) {
  // The result is kept in the object too, where it can be read without DoModal's return value.
  self->m_nResult = result;
  EndDialog(dialog, result);
}

}  // namespace

// The object arrives as the WM_INITDIALOG parameter and is kept in DWLP_USER. It is not owned by
// the window, so it has to outlive the dialog.
INT_PTR CALLBACK CHtmScriptPromptDlg::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CHtmScriptPromptDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<CHtmScriptPromptDlg*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, kPromptMessage, self->m_strMessage.c_str());
      SetDlgItemTextA(dialog, kPromptInput, self->m_strInput.c_str());
      FitPrompt(dialog, self->m_strMessage);
      HWND edit = GetDlgItem(dialog, kPromptInput);
      SetFocus(edit);
      SendMessageA(edit, EM_SETSEL, 0, -1);
      // FALSE keeps the focus set by hand; TRUE would let the dialog manager move it to its own
      // choice.
      return FALSE;
    }
    case WM_COMMAND:
      // Messages can arrive before WM_INITDIALOG has stored the object.
      if (!self) break;
      if (LOWORD(wParam) == IDOK) {
        // At most 4095 bytes of input are taken; longer text is cut there.
        char buffer[4096] = {};
        GetDlgItemTextA(dialog, kPromptInput, buffer, sizeof buffer);
        self->m_strInput = buffer;
        Finish(dialog, self, IDOK);
        return TRUE;
      }
      // Cancelling leaves m_strInput as it was.
      if (LOWORD(wParam) == IDCANCEL) {
        Finish(dialog, self, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

INT_PTR CHtmScriptPromptDlg::DoModal(HWND owner) {
  return DialogBoxParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kPromptDialog), owner, &DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

// This returns while the dialog is still open, so the object must live on after the call.
HWND CHtmScriptPromptDlg::Create(HWND owner) {
  return CreateDialogParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kPromptDialog), owner, &DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CHtmScriptErrorDlg::DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CHtmScriptErrorDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<CHtmScriptErrorDlg*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      // Only the first 256 bytes of the address are shown.
      SetDlgItemTextA(dialog, kErrorURL, self->m_strURL.substr(0, 256).c_str());
      std::string message = "エラー内容：";
      message.append(self->m_strMessage);
      SetDlgItemTextA(dialog, kErrorMessage, message.c_str());
      SetDlgItemTextA(dialog, kErrorSource, self->m_strSource.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      // Both buttons end the dialog with their own id, which ErrorReport tells apart later.
      if (self && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        Finish(dialog, self, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

INT_PTR CHtmScriptErrorDlg::DoModal(HWND owner) {
  return DialogBoxParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kErrorDialog), owner, &DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CHtmScriptErrorDlg::Create(HWND owner) {
  return CreateDialogParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kErrorDialog), owner, &DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

// Returns false when a display is connected, and the caller then shows its dialog. Otherwise it
// returns true, even if the event source could not be registered, so the caller never waits for a
// user.
bool HtmAnswerWithoutScreen(const char* caption, std::initializer_list<const char*> texts) {
  if (pel::user::DisplayConnected()) return false;
  // The vector only borrows the texts, which must stay valid until ReportEventA returns. Null
  // becomes an empty string, as the log call needs real strings.
  std::vector<const char*> strings{caption ? caption : ""};
  for (const char* t : texts) strings.push_back(t ? t : "");
  if (HANDLE log = RegisterEventSourceA(nullptr, "pagepane")) {
    ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, static_cast<WORD>(strings.size()), 0, strings.data(),
                 nullptr);
    DeregisterEventSource(log);
  }
  return true;
}

// The reference leads to a function-local static, so assigning to it replaces the prompt for later
// callers.
std::function<INT_PTR(HWND, const char*, std::string*)>& HtmScriptOutside::Prompt() {
  static std::function<INT_PTR(HWND, const char*, std::string*)> f = [](HWND owner, const char* message,
                                                                        std::string* input) {
    // Without a screen the default text is taken, as OK would.
    if (HtmAnswerWithoutScreen("JavaScript-プロンプト", {message, input ? input->c_str() : ""})) return INT_PTR(IDOK);
    CHtmScriptPromptDlg dlg;
    dlg.m_strMessage = message ? message : "";
    dlg.m_strInput = input ? *input : "";
    const INT_PTR r = dlg.DoModal(owner);
    // The caller's string changes only on OK; cancelling or a dialog that failed to open leaves
    // the default text in it.
    if (r == IDOK && input) *input = dlg.m_strInput;
    return r;
  };
  return f;
}

std::function<INT_PTR(HWND, const char*, const char*, const char*, const char*)>& HtmScriptOutside::ErrorReport() {
  static std::function<INT_PTR(HWND, const char*, const char*, const char*, const char*)> f =
      [](HWND owner, const char* url, const char* message, const char* line, const char* pt) {
        // Without a screen the page goes on, as "了解" (the default button) says.
        if (HtmAnswerWithoutScreen("JavaScript エラー", {url, message, line})) return static_cast<INT_PTR>(IDOK);
        CHtmScriptErrorDlg dlg;
        dlg.m_strURL = url ? url : "";
        dlg.m_strMessage = message ? message : "";
        // The line and pt texts share one control, separated by CR LF.
        dlg.m_strSource.assign(line ? line : "").append("\r\n").append(pt ? pt : "");
        const INT_PTR r = dlg.DoModal(owner);
        // Everything except IDCANCEL counts as IDOK, including the value returned when the dialog
        // could not be opened.
        return r == IDCANCEL ? static_cast<INT_PTR>(IDCANCEL) : static_cast<INT_PTR>(IDOK);
      };
  return f;
}
