// The "Edit" class: single- and multi-line text in CP932, with a byte limit, password display,
// digits only, read-only mode and selection. A double-byte character typed arrives as two
// WM_CHAR messages and is inserted whole.
#include <algorithm>
#include <cstring>

#include "common.h"
#include "user/clipboard.h"
#include "win32/codepage.h"

namespace {

// Holds one edit control's text as CP932 bytes and changes it through Replace, the shared path for
// typing, pasting, deleting and EM_REPLACESEL. EditProc creates the state at WM_NCCREATE, frees it
// at WM_NCDESTROY and hands keys to Typed and Key, which first adjust the selection and then call
// Replace. Offsets are bytes but should fall between characters, so movement and cuts go through
// Boundary, NextChar and PrevChar. WM_SETTEXT and undo set the text without Replace, so the byte
// limit does not bind them.
struct Edit {
  std::string text;
  size_t selStart = 0, selEnd = 0;  // bytes; selEnd is the caret
  size_t limit = 0x7FFFFFFE;
  char password = 0;
  bool modified = false, focused = false;
  // -1 when no lead byte is waiting.
  int pendingLead = -1;  // the lead byte of a double-byte character being typed
  HFONT font = nullptr;
  // One level only: the text as it was before the last Replace.
  std::string undo;
};

bool Multi(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE) & ES_MULTILINE; }
DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

// Character boundary at or before `at`.
size_t Boundary(const std::string& s, size_t at) {
  // The scan starts at the front because a trail byte can look like a lead byte or a plain
  // character, so a boundary can't be told from the bytes near `at`. With a double-byte character
  // at 0, `at` = 1 gives 0 and `at` = 2 gives 2.
  size_t i = 0;
  while (i < s.size()) {
    size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + n > at) break;
    i += n;
  }
  return std::min(i, s.size());
}
size_t NextChar(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  return std::min(s.size(), at + (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[at])) ? 2 : 1));
}
size_t PrevChar(const std::string& s, size_t at) {
  if (at == 0) return 0;
  // One byte back lands inside a double-byte character or at the start of a single-byte one;
  // Boundary takes both to the character's start.
  return Boundary(s, at - 1);
}

// The flag is set and the repaint asked for before the parent hears of it, so a handler that reads
// the control finds the new state.
void Changed(HWND hwnd, Edit* e) {
  e->modified = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  pel::ctl::Notify(hwnd, EN_UPDATE);
  pel::ctl::Notify(hwnd, EN_CHANGE);
}

// Replaces the selection with `in`, cut to the limit at a character boundary. False when
// nothing of it fits.
bool Replace(HWND hwnd, Edit* e, std::string in, bool notify) {
  // The caret may lie before the anchor, so the ends are put in order first.
  size_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
  if (!Multi(hwnd)) {
    // A single line keeps only what comes before the first line break.
    size_t nl = in.find_first_of("\r\n");
    if (nl != std::string::npos) in.resize(nl);
  }
  DWORD style = Style(hwnd);
  if (style & (ES_UPPERCASE | ES_LOWERCASE))
    in = style & ES_UPPERCASE ? pel::cp932::UpperAscii(in) : pel::cp932::LowerAscii(in);
  // The selected bytes are given back before room is counted: limit 10, 8 bytes of text and 3
  // selected leave 10 - 5 = 5. The comparison comes first because the subtraction is unsigned and
  // would wrap when the text is already over the limit.
  size_t room = e->limit > e->text.size() - (b - a) ? e->limit - (e->text.size() - (b - a)) : 0;
  bool cut = false;
  if (in.size() > room) {
    in.resize(Boundary(in, room));
    cut = true;
  }
  // With a selection the call goes on even if none of the input fits, and the selection is
  // deleted.
  if (cut && in.empty() && a == b) {
    pel::ctl::Notify(hwnd, EN_MAXTEXT);
    return false;
  }
  e->undo = e->text;
  e->text.replace(a, b - a, in);
  e->selStart = e->selEnd = a + in.size();
  if (notify) Changed(hwnd, e);
  if (cut) pel::ctl::Notify(hwnd, EN_MAXTEXT);
  return true;
}

std::string Shown(Edit* e) {
  if (!e->password) return e->text;
  // One mark stands for each character, not each byte: three double-byte and two single-byte
  // characters are 8 bytes but show 5 marks.
  size_t chars = 0;
  for (size_t i = 0; i < e->text.size(); i = NextChar(e->text, i)) ++chars;
  return std::string(chars, e->password);
}

void Paint(HWND hwnd, Edit* e, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  // A disabled field is drawn like a read-only one, with the static control's colour message.
  bool readOnly = (Style(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
  UINT msg = readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH brush = pel::ctl::ControlBrush(hwnd, dc, msg, readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRect(dc, &r, brush);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(e->font));
  SetBkMode(dc, TRANSPARENT);
  std::string shown = Shown(e);
  RECT tr = r;
  InflateRect(&tr, -1, -1);
  DWORD style = Style(hwnd);
  UINT fmt = DT_NOPREFIX | (style & ES_CENTER ? DT_CENTER : style & ES_RIGHT ? DT_RIGHT : DT_LEFT);
  fmt |= Multi(hwnd) ? DT_WORDBREAK : DT_SINGLELINE;
  DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &tr, fmt);
  // The selection is shown inverted on a single line.
  if (e->focused && e->selStart != e->selEnd && !Multi(hwnd) && !e->password) {
    // These are offsets into the text and also serve for the shown string, because password
    // fields, where the two differ, are excluded above.
    size_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
    SIZE pre{}, sel{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(a), &pre);
    GetTextExtentPoint32A(dc, shown.c_str() + a, static_cast<int>(b - a), &sel);
    RECT sr{tr.left + pre.cx, tr.top, tr.left + pre.cx + sel.cx, tr.top + sel.cy};
    PatBlt(dc, sr.left, sr.top, sr.right - sr.left, sr.bottom - sr.top, DSTINVERT);
  }
  SelectObject(dc, old);
}

// The clipboard's text: copied from the selection (never from a password field), pasted over it.
void Copy(HWND hwnd, Edit* e) {
  size_t a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
  if (a == b || e->password || !OpenClipboard(hwnd)) return;
  EmptyClipboard();
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, b - a + 1)) {
    if (auto* p = static_cast<char*>(GlobalLock(mem))) {
      memcpy(p, e->text.data() + a, b - a);
      p[b - a] = '\0';
      GlobalUnlock(mem);
      // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
      // failure.
      if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void Paste(HWND hwnd, Edit* e) {
  if ((Style(hwnd) & ES_READONLY) || !OpenClipboard(hwnd)) return;
  std::string text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    // The clipboard's owner may have left out the terminator, so the read is bounded by the
    // block's size. The text is copied because the handle belongs to the clipboard and may not be
    // used after it is closed.
    if (const auto* p = static_cast<const char*>(GlobalLock(h))) text.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  if (!text.empty()) Replace(hwnd, e, text, true);
}

void Clear(HWND hwnd, Edit* e) {
  if ((Style(hwnd) & ES_READONLY) || e->selStart == e->selEnd) return;
  Replace(hwnd, e, "", true);
}

void Typed(HWND hwnd, Edit* e, unsigned char c) {
  DWORD style = Style(hwnd);
  // The byte after a lead byte is taken as its trail byte before any other test, since its value
  // may equal a letter's. 0x82 then 0xA0 go to Replace as one two-byte string, so the limit keeps
  // or drops them together.
  if (e->pendingLead >= 0) {
    std::string two{static_cast<char>(e->pendingLead), static_cast<char>(c)};
    e->pendingLead = -1;
    // The comma with void() lets a function that returns nothing beep and leave in one statement.
    if (style & ES_NUMBER) return MessageBeep(0), void();
    if (!(style & ES_READONLY)) Replace(hwnd, e, two, true);
    return;
  }
  if (pel::cp932::IsLeadByte(c)) {
    e->pendingLead = c;
    return;
  }
  // Ctrl+C, Ctrl+V and Ctrl+X as the keyboard gives them.
  if (c == 0x03) return Copy(hwnd, e);
  if (c == 0x16) return Paste(hwnd, e);
  if (c == 0x18) return Copy(hwnd, e), Clear(hwnd, e);
  // Copying is handled above this test, so it still works in a read-only field; what follows
  // changes the text.
  if (style & ES_READONLY) return;
  if (c == VK_BACK) {
    if (e->selStart == e->selEnd) {
      if (e->selEnd == 0) return;
      // Backspace selects the character before the caret and lets Replace delete it. At the start
      // of the text it returns earlier, so no notification goes out and the undo text is kept.
      e->selStart = PrevChar(e->text, e->selEnd);
    }
    Replace(hwnd, e, "", true);
    return;
  }
  if (c == '\r') {
    if (Multi(hwnd)) Replace(hwnd, e, "\r\n", true);
    return;
  }
  // Control characters other than the tab are dropped.
  if (c < 0x20 && c != '\t') return;
  if ((style & ES_NUMBER) && (c < '0' || c > '9')) return MessageBeep(0), void();
  Replace(hwnd, e, std::string(1, static_cast<char>(c)), true);
}

void Key(HWND hwnd, Edit* e, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // selEnd moves and selStart is the anchor: with Shift held only the caret moves and the
  // selection grows or shrinks, without it both end at the new place.
  size_t caret = e->selEnd;
  switch (key) {
    case VK_LEFT: caret = PrevChar(e->text, caret); break;
    case VK_RIGHT: caret = NextChar(e->text, caret); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = e->text.size(); break;
    case VK_INSERT:
      if (shift) Paste(hwnd, e);
      else if (GetKeyState(VK_CONTROL) < 0) Copy(hwnd, e);
      return;
    case VK_DELETE:
      if (shift) return Copy(hwnd, e), Clear(hwnd, e);
      if (Style(hwnd) & ES_READONLY) return;
      // Delete selects the character after the caret; at the end of the text the selection stays
      // empty and nothing is replaced or notified.
      if (e->selStart == e->selEnd) e->selEnd = NextChar(e->text, e->selEnd);
      if (e->selStart != e->selEnd) Replace(hwnd, e, "", true);
      return;
    default:
      return;
  }
  e->selEnd = caret;
  if (!shift) e->selStart = caret;
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* e = pel::ctl::StateOf<Edit>(hwnd);
  // A window gets messages before WM_NCCREATE and after its state is gone; those take the default
  // path.
  if (!e && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      e = new Edit;
      pel::ctl::Attach(hwnd, e);
      if (GetWindowLongA(hwnd, GWL_STYLE) & ES_PASSWORD) e->password = '*';
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // A name that is a resource ordinal is a small number, not a pointer, and must not be read
      // as text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
      if (!Multi(hwnd)) e->text = e->text.substr(0, e->text.find_first_of("\r\n"));
      return TRUE;
    }
    case WM_NCDESTROY:
      pel::ctl::Detach<Edit>(hwnd);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Enter is claimed only by a multi-line field with ES_WANTRETURN; otherwise the dialog keeps
      // it for its default button.
      if (Multi(hwnd) && (Style(hwnd) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      auto* m = reinterpret_cast<MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && Multi(hwnd) && (Style(hwnd) & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT: {
      auto* s = reinterpret_cast<LPCSTR>(lParam);
      e->text = s ? s : "";
      // When there is no line break, find_first_of gives npos and substr keeps the whole text.
      if (!Multi(hwnd)) e->text = e->text.substr(0, e->text.find_first_of("\r\n"));
      e->selStart = e->selEnd = 0;
      e->modified = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      pel::ctl::Notify(hwnd, EN_UPDATE);
      pel::ctl::Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || !wParam) return 0;
      // wParam counts the terminator. A single-byte character followed by a double-byte one, read
      // into 3 bytes, has room for 2, and Boundary cuts that to 1 rather than split the pair.
      size_t n = Boundary(e->text, std::min<size_t>(wParam - 1, e->text.size()));
      memcpy(buffer, e->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e->text.size());
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e->font);
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, e, dc); });
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      pel::ctl::Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      // A lead byte still waiting must not pair with a byte typed after the focus returns.
      e->pendingLead = -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      pel::ctl::Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_CHAR:
      Typed(hwnd, e, static_cast<unsigned char>(wParam));
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, e, wParam);
      return 0;
    case WM_COPY:
      Copy(hwnd, e);
      return 0;
    case WM_PASTE:
      Paste(hwnd, e);
      return 0;
    case WM_CUT:
      Copy(hwnd, e);
      Clear(hwnd, e);
      return 0;
    case WM_CLEAR:
      Clear(hwnd, e);
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(e->selStart, e->selEnd)), b = static_cast<DWORD>(std::max(e->selStart, e->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The pointers receive full 32-bit offsets, while the packed result holds 16 bits for each
      // and stops at 0xFFFF.
      return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      // The casts to int turn a 32-bit -1 back into a negative number before the range tests.
      long long a = static_cast<int>(wParam), b = static_cast<int>(lParam);
      long long n = static_cast<long long>(e->text.size());
      if (a < 0) {
        e->selStart = e->selEnd;  // -1: no selection, the caret stays
      } else {
        // A negative or too large end means the end of the text, so 0 and -1 select everything.
        // The start may exceed the end, which puts the caret before the anchor.
        if (b < 0 || b > n) b = n;
        if (a > n) a = n;
        e->selStart = Boundary(e->text, static_cast<size_t>(a));
        e->selEnd = Boundary(e->text, static_cast<size_t>(b));
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL: {
      auto* s = reinterpret_cast<LPCSTR>(lParam);
      Replace(hwnd, e, s ? s : "", true);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero brings back the initial limit. Text already longer is not cut, but Replace then finds
      // no room.
      e->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY:
      return e->modified;
    case EM_SETMODIFY:
      e->modified = wParam != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      e->password = static_cast<char>(wParam);
      {
        // The style bit follows the character, so code that reads the window's style sees the same
        // mode.
        LONG style = static_cast<LONG>(Style(hwnd));
        SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(e->password);
    case EM_SETREADONLY: {
      LONG style = static_cast<LONG>(Style(hwnd));
      SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_CANUNDO:
      // Undo is on offer whenever the two texts differ, which is why EM_EMPTYUNDOBUFFER makes them
      // equal.
      return e->undo != e->text;
    case EM_UNDO:
      // The swap keeps the replaced text, so a second undo brings it back.
      std::swap(e->undo, e->text);
      e->selStart = e->selEnd = e->text.size();
      Changed(hwnd, e);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      e->undo = e->text;
      return 0;
    case EM_GETLINECOUNT: {
      if (!Multi(hwnd)) return 1;
      return 1 + std::count(e->text.begin(), e->text.end(), '\n');
    }
    case EM_LINELENGTH: {
      if (!Multi(hwnd)) return static_cast<LRESULT>(e->text.size());
      // wParam is a byte offset inside the line asked about; a negative one means the caret's
      // line.
      size_t at = static_cast<int>(wParam) < 0 ? e->selEnd : std::min<size_t>(wParam, e->text.size());
      // The search starts one byte before `at`, so a line feed at `at` counts as the end of this
      // line. In "ab", CR, LF, "cde" with `at` = 5, the line feed at 3 gives start 4 and the
      // length is 7 - 4 = 3.
      size_t start = e->text.rfind('\n', at ? at - 1 : 0);
      start = (start == std::string::npos || (at == 0)) ? 0 : start + 1;
      size_t end = e->text.find_first_of("\r\n", start);
      return static_cast<LRESULT>((end == std::string::npos ? e->text.size() : end) - start);
    }
    case WM_UNDO:
      return SendMessageA(hwnd, EM_UNDO, 0, 0);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
void RegisterEdit() { RegisterControl(WC_EDITA, EditProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl
