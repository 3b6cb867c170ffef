// The edit engine under arbitrary sequences of edits, keys, clicks, selections and scrolls:
// nothing crashes, and after every step the text length, the line tops and the caret agree
// with the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvkit/qvedit.h"
#include "user/dialogs.h"

namespace {

struct Host : CWnd {};

Host* TheHost() {
  static Host* host = [] {
    auto* h = new Host;
    h->CreateEx(0, AfxRegisterWndClass(0), "fuzz", WS_POPUP | WS_VISIBLE, 0, 0, 160, 90, nullptr, nullptr);
    return h;
  }();
  return host;
}

HFONT TheFont() {
  static HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
  return font;
}

void Check(const CQvEditEngine& e) {
  WCHAR* text = e.GetText();
  int n = 0;
  while (text && text[n]) ++n;
  delete[] text;
  if (n != e.GetTextLength() || n > e.GetLimitText()) abort();
  for (int i = 0; i < e.GetLineCount(); ++i) {
    CQvEditLine* l = e.LineAt(i);
    if (i > 0 && l->top != e.LineAt(i - 1)->bottom) abort();
    if (l->length < 0 || l->length > l->capacity || (l->length && !l->text)) abort();
  }
  CQvEditLine* caret = e.LineAt(e.GetCaretLine());
  if (!caret || e.GetCaretColumn() < 0 || e.GetCaretColumn() > caret->length) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Host* host = TheHost();
  CQvEditEngine e(host);
  e.SetFont(TheFont());
  const uint8_t flags = data[0];
  e.SetMultiLine(flags & 1);
  e.SetScrollBars((flags >> 1) & 3);
  e.SetBorderStyle((flags >> 3) % 3);
  e.SetLimitText(flags & 0x20 ? 40 : 2000);
  if (flags & 0x40) e.SetForbidString(u"-");
  e.SetViewSize(160, 90);
  e.OnSetFocus();
  static const char16_t kAlphabet[] = u"ab cd.-\r\n\t日本語かなｶﾅ_9W";
  size_t i = 1;
  auto next = [&]() -> int { return i < size ? data[i++] : 0; };
  while (i < size) {
    const int op = next();
    const int a = next(), b = next();
    const bool shift = a & 0x80, ctrl = a & 0x40;
    pel::user::SetKeyDown(VK_SHIFT, shift);
    pel::user::SetKeyDown(VK_CONTROL, ctrl);
    switch (op % 16) {
      case 0: {
        std::u16string s;
        for (int k = 0; k < (a & 0x3F); ++k) s += kAlphabet[(b + k * 7) % (sizeof(kAlphabet) / 2 - 1)];
        e.InsertText(s.c_str());
        break;
      }
      case 1: e.OnChar(kAlphabet[a % (sizeof(kAlphabet) / 2 - 1)], 0); break;
      case 2: e.OnChar(8, 0); break;
      case 3: e.OnChar(13, 0); break;
      case 4: e.OnChar(26, 0); break;
      case 5: e.OnKeyDown(VK_PRIOR + (a % 8), 0); break;  // Page Up .. Down
      case 6: e.OnKeyDown(VK_DELETE, 0); break;
      case 7: e.SetSel(a - 2, b - 2); break;
      case 8: e.OnLButtonDown(shift ? MK_SHIFT : 0, {a, b}); break;
      case 9: e.OnMouseMove(MK_LBUTTON, {a, b}); break;
      case 10: e.OnLButtonDblClk(0, {a, b}); break;
      case 11: e.OnVScroll(a % 8, b); e.OnHScroll(b % 8, a); break;
      case 12: e.OnChar(a & 1 ? 24 : 22, 0); break;  // Cut, Paste
      case 13: e.SetViewSize(40 + a, 20 + b); break;
      case 14: e.SetMultiLine(a & 1); break;
      case 15: e.SetReadOnly(a & 1); break;
    }
    pel::user::SetKeyDown(VK_SHIFT, false);
    pel::user::SetKeyDown(VK_CONTROL, false);
    Check(e);
  }
  e.OnKillFocus();
  return 0;
}
