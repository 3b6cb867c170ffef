// The edit engine's caret, selection, keyboard, mouse, clipboard and input-method handling.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ivralib/ivralib.h"
#include "qvkit/qvedit.h"
#include "sundries32/sundries32.h"
#include "user/caret.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {

constexpr DWORD kWordClass = 0x700FF;
constexpr WCHAR kDelimiters[] = u" .";

bool IsDelimiter(WCHAR c) { return c == kDelimiters[0] || c == kDelimiters[1]; }

}  // namespace

// ---------------------------------------------------------------------------------- caret

void CQvEditEngine::ShowCaret() {
  HWND hwnd = Hwnd();
  if (readOnly_ || !focus_ || !hwnd) return;
  ::CreateCaret(hwnd, nullptr, 2, metrics_.tmHeight);
  int x = 3 + current_->XOf(current_->caretColumn) + hOffset_;
  int y = current_->top + vOffset_;
  ::SetCaretPos(x, y);
  ::ShowCaret(hwnd);
  if (imeContext_) {
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = {x, y};
    IvrSetCompositionWindow(imeContext_, &form);
  }
}

void CQvEditEngine::DestroyCaret() {
  HWND hwnd = Hwnd();
  if (hwnd && pel::user::GetCaretInfo().owner == hwnd) ::DestroyCaret();
}

void CQvEditEngine::HideCaret() {
  if (!readOnly_ && focus_) DestroyCaret();
}

void CQvEditEngine::SetCurrentLine(CQvEditLine* line, bool place) {
  current_ = line;
  if (!readOnly_ && place) {
    DestroyCaret();
    ShowCaret();
  }
}

// ---------------------------------------------------------------------------------- selection

void CQvEditEngine::NotifySelection(int state) {
  if (HWND hwnd = Hwnd()) SendMessageA(hwnd, QV_EDIT_NOTIFY_SELECTION, 0, state);
}

// Marks every line between the anchor and the caret; lines that change are redrawn. An empty
// range drops the selection.
void CQvEditEngine::SetSelection(CQvEditLine* anchor, int anchorColumn, CQvEditLine* caret, int caretColumn) {
  bool had = selFirst_ != nullptr;
  int a = PositionOf(anchor, anchorColumn), c = PositionOf(caret, caretColumn);
  CQvEditLine *from = anchor, *to = caret;
  int fromCol = anchorColumn, toCol = caretColumn;
  if (c < a || (c == a && NumberOf(caret) < NumberOf(anchor))) {
    std::swap(from, to);
    std::swap(fromCol, toCol);
  }
  // The lines marked before lose their marks unless they stay selected.
  CQvEditLine* oldFirst = selFirst_;
  CQvEditLine* oldLast = selLast_;
  struct Mark {
    CQvEditLine* line;
    int s, e;
  };
  std::vector<Mark> before;
  if (oldFirst)
    for (CQvEditLine* l = oldFirst;; l = l->next) {
      before.push_back({l, l->selStart, l->selEnd});
      l->selStart = l->selEnd = -1;
      if (l == oldLast || l->next == head_) break;
    }
  if (a == c) {
    selFirst_ = selLast_ = anchorLine_ = nullptr;
  } else {
    for (CQvEditLine* l = from;; l = l->next) {
      l->selStart = l == from ? fromCol : 0;
      l->selEnd = l == to ? toCol : l->length;
      if (l == to || l->next == head_) break;
    }
    selFirst_ = from;
    selLast_ = to;
    anchorLine_ = anchor;
    anchorColumn_ = anchorColumn;
  }
  for (auto& m : before)
    if (m.line->selStart != m.s || m.line->selEnd != m.e) RedrawLine(m.line);
  if (selFirst_)
    for (CQvEditLine* l = selFirst_;; l = l->next) {
      bool was = false;
      for (auto& m : before)
        if (m.line == l) was = true;
      if (!was) RedrawLine(l);
      if (l == selLast_ || l->next == head_) break;
    }
  if (!had && selFirst_) NotifySelection(1);
  if (had && !selFirst_) NotifySelection(0);
}

void CQvEditEngine::MoveCaret(int column, bool extend, CQvEditLine* to) {
  if (!extend) CancelSelection();
  column = std::clamp(column, 0, to->length);
  if (extend && selectionEnabled_) {
    CQvEditLine* anchor = selFirst_ ? anchorLine_ : current_;
    int anchorColumn = selFirst_ ? anchorColumn_ : current_->caretColumn;
    if (!anchor) {
      anchor = current_;
      anchorColumn = current_->caretColumn;
    }
    SetSelection(anchor, anchorColumn, to, column);
  }
  to->caretColumn = column;
  SetCurrentLine(to, true);
}

void CQvEditEngine::CancelSelection() {
  if (!selFirst_) return;
  for (CQvEditLine* l = selFirst_;; l = l->next) {
    l->selStart = l->selEnd = -1;
    RedrawLine(l);
    if (l == selLast_ || l->next == head_) break;
  }
  selFirst_ = selLast_ = anchorLine_ = nullptr;
  ShowCaret();
  NotifySelection(0);
}

int CQvEditEngine::SelectAll() {
  if (!selectionEnabled_) return 0;
  MoveCaret(0, false, head_);
  MoveCaret(Last()->length, true, Last());
  ScrollCaretIntoView();
  return 1;
}

int CQvEditEngine::IsAllSelected() const {
  return selFirst_ == head_ && head_->selStart == 0 && selLast_ == Last() && Last()->selEnd == Last()->length;
}

int CQvEditEngine::SetSel(int start, int end) {
  if (IsEmpty()) return 0;
  if (start == -1) {
    CancelSelection();
    return 1;
  }
  if (start == 0 && end == -1) return SelectAll();
  if (start < 0 || end >= textLength_) return 0;
  int sc = 0, ec = 0;
  CQvEditLine* sl = LineOfPosition(start, &sc, false);
  CQvEditLine* el = LineOfPosition(end + 1, &ec, true);
  MoveCaret(sc, false, sl);
  if (selectionEnabled_) MoveCaret(ec, true, el);
  ScrollCaretIntoView();
  return 1;
}

void CQvEditEngine::SetCaret(int line, int column) {
  CQvEditLine* l;
  if (line == -1 && column == -1) {
    l = Last();
    column = l->length;
  } else {
    l = LineAt(std::clamp(line, 0, GetLineCount() - 1));
  }
  MoveCaret(std::clamp(column, 0, l->length), false, l);
  ScrollCaretIntoView();
}

WCHAR* CQvEditEngine::GetSelText() const {
  if (!selFirst_) return nullptr;
  int n = 0;
  for (CQvEditLine* l = selFirst_;; l = l->next) {
    n += std::max(0, l->selEnd - l->selStart);
    if (l != selLast_ && l->hardBreak && l->selEnd == l->length) n += 2;
    if (l == selLast_ || l->next == head_) break;
  }
  auto* out = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (!out) return nullptr;
  int k = 0;
  for (CQvEditLine* l = selFirst_;; l = l->next) {
    int len = std::max(0, l->selEnd - l->selStart);
    if (len) std::memcpy(out + k, l->text + l->selStart, sizeof(WCHAR) * size_t(len));
    k += len;
    if (l != selLast_ && l->hardBreak && l->selEnd == l->length) {
      out[k++] = '\r';
      out[k++] = '\n';
    }
    if (l == selLast_ || l->next == head_) break;
  }
  out[k] = 0;
  return out;
}

// ---------------------------------------------------------------------------------- words

bool CQvEditEngine::InWord(WCHAR c) const { return SunCharClass(c, kWordClass) != 0; }

int CQvEditEngine::WordStart(const CQvEditLine* line, int column, bool skip) const {
  const WCHAR* t = line->text;
  int p = std::min(column, line->length);
  if (skip)
    while (p > 0 && IsDelimiter(t[p - 1]) && InWord(t[p - 1])) --p;
  while (p > 0) {
    --p;
    if (p == 0) break;
    if (InWord(t[p - 1]) != InWord(t[p])) break;
    if (IsDelimiter(t[p - 1]) && InWord(t[p - 1])) break;
  }
  return p;
}

int CQvEditEngine::WordEnd(const CQvEditLine* line, int column, bool skip) const {
  const WCHAR* t = line->text;
  int n = line->length;
  int p = std::max(column, 0);
  while (p < n) {
    ++p;
    if (p >= n) break;
    bool delimiterNext = IsDelimiter(t[p]) && InWord(t[p]);
    if (delimiterNext) {
      if (skip) {
        while (p < n && IsDelimiter(t[p]) && InWord(t[p])) ++p;
        break;
      }
      break;
    }
    if (InWord(t[p - 1]) != InWord(t[p])) break;
  }
  return std::min(p, n);
}

int CQvEditEngine::EndPosition(const CQvEditLine* line) const {
  if (line->hardBreak || line->next == head_) return line->length;
  return std::max(0, line->length - 1);
}

int CQvEditEngine::ColumnNearest(const CQvEditLine* line, int x) const {
  int pos = 0;
  for (int i = 0; i < line->length; ++i) {
    int w = line->widths[i];
    if (x < pos + (w + 1) / 2) return i;
    pos += w;
  }
  return line->length;
}

CQvEditLine* CQvEditEngine::HitLine(int y) const {
  for (CQvEditLine* l = current_;;) {
    if (l->top <= y && y < l->bottom) return l;
    l = l->next;
    if (l == current_) break;
  }
  // Beyond the text: the nearest end.
  if (y < head_->top) return head_;
  if (y >= Last()->bottom) return Last();
  return current_;
}

int CQvEditEngine::HitColumn(const CQvEditLine* line, int x) const {
  if (x < 3) return 0;
  int pos = 3;
  for (int i = 0; i < line->length; ++i) {
    int w = line->widths[i];
    if (x < pos + w) return x >= pos + w / 2 + (w & 1) ? i + 1 : i;
    pos += w;
  }
  return line->length;
}

// ---------------------------------------------------------------------------------- mouse

int CQvEditEngine::OnLButtonDown(UINT flags, POINT point) {
  if (IsEmpty()) return 0;
  int x = point.x - hOffset_, y = point.y - vOffset_;
  CQvEditLine* line = HitLine(y);
  MoveCaret(HitColumn(line, x), (flags & MK_SHIFT) && selectionEnabled_, line);
  return 0;
}

int CQvEditEngine::OnMouseMove(UINT flags, POINT point) {
  if (!(flags & MK_LBUTTON) || IsEmpty()) return 0;
  int x = point.x - hOffset_, y = point.y - vOffset_;
  CQvEditLine* line = HitLine(y);
  MoveCaret(HitColumn(line, x), selectionEnabled_ != 0, line);
  ScrollCaretIntoView();
  return 0;
}

int CQvEditEngine::OnLButtonDblClk(UINT flags, POINT point) {
  (void)flags;
  (void)point;
  if (IsEmpty() || !selectionEnabled_) return 0;
  CQvEditLine* line = current_;
  // The word is the one of the character at the caret (at a line's end, the one before it).
  int start = WordStart(line, std::min(line->caretColumn + 1, line->length), false);
  int end = WordEnd(line, line->caretColumn, false);
  if (start == end) return 0;
  CQvEditLine* first = line;
  int firstCol = start;
  // A word cut by wrapping goes on across the soft-wrapped lines on either side.
  while (firstCol == 0 && first != head_ && !first->prev->hardBreak && first->prev->length > 0 &&
         first->length > 0 && InWord(first->prev->text[first->prev->length - 1]) == InWord(first->text[0])) {
    first = first->prev;
    firstCol = WordStart(first, first->length, false);
  }
  CQvEditLine* last = line;
  int lastCol = end;
  while (lastCol == last->length && !last->hardBreak && last->next != head_ && last->next->length > 0 &&
         last->length > 0 && InWord(last->text[last->length - 1]) == InWord(last->next->text[0])) {
    last = last->next;
    lastCol = WordEnd(last, 0, false);
  }
  CancelSelection();
  SetSelection(first, firstCol, last, lastCol);
  last->caretColumn = lastCol;
  SetCurrentLine(last, true);
  ScrollCaretIntoView();
  return 0;
}

// ---------------------------------------------------------------------------------- keyboard

bool CQvEditEngine::ShiftDown() const { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool CQvEditEngine::CtrlDown() const { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

int CQvEditEngine::OnKeyDown(UINT key, UINT data) {
  (void)data;
  const bool ctrl = CtrlDown();
  const bool extend = ShiftDown() && selectionEnabled_;
  int result = 0;
  if (key == VK_PRIOR || key == VK_NEXT) {
    if (multiLine_) {
      if (key == VK_PRIOR)
        ctrl ? ScrollRight(3, 1) : ScrollUp(2, 1);
      else
        ctrl ? ScrollLeft(2, 1) : ScrollDown(3, 1);
    }
    return 0;
  }
  if (readOnly_) {
    const bool wrap = IsWordWrap();
    switch (key) {
      case VK_HOME:
        MoveCaret(0, false, head_);
        ScrollCaretIntoView();
        break;
      case VK_END:
        if (!wrap) ScrollRight(7, 1);
        break;
      case VK_LEFT:
        if (!wrap) ctrl ? ScrollLeft(6, 1) : ScrollLeft(0, 1);
        break;
      case VK_RIGHT:
        if (!wrap) ctrl ? ScrollRight(7, 1) : ScrollRight(1, 1);
        break;
      case VK_UP:
        ScrollUp(0, 1);
        break;
      case VK_DOWN:
        ScrollDown(1, 1);
        break;
      default:
        break;
    }
    return 0;
  }
  CQvEditLine* line = current_;
  int col = line->caretColumn;
  switch (key) {
    case VK_HOME:
      MoveCaret(0, extend, ctrl ? head_ : line);
      break;
    case VK_END:
      if (ctrl)
        MoveCaret(Last()->length, extend, Last());
      else
        MoveCaret(EndPosition(line), extend, line);
      break;
    case VK_LEFT:
      if (ctrl) {
        CQvEditLine* l = line;
        int c = WordStart(l, col, true);
        while (c == 0 && l != head_ && !l->prev->hardBreak) {
          l = l->prev;
          c = WordStart(l, l->length, true);
        }
        if (c == 0 && l == line && col == 0 && l != head_) {
          l = l->prev;
          c = EndPosition(l);
        }
        MoveCaret(c, extend, l);
      } else if (col > 0) {
        MoveCaret(col - 1, extend, line);
      } else if (line != head_) {
        MoveCaret(EndPosition(line->prev), extend, line->prev);
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        CQvEditLine* l = line;
        int c = WordEnd(l, col, true);
        while (c == l->length && !l->hardBreak && l->next != head_) {
          l = l->next;
          c = WordEnd(l, 0, true);
        }
        if (c == col && l == line && l->next != head_) {
          l = l->next;
          c = 0;
        }
        MoveCaret(c, extend, l);
      } else {
        bool soft = !line->hardBreak && line->next != head_;
        int endCol = soft ? line->length - 1 : line->length;
        if (col < endCol)
          MoveCaret(col + 1, extend, line);
        else if (line->next != head_)
          MoveCaret(0, extend, line->next);
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      CQvEditLine* target = key == VK_UP ? (line == head_ ? nullptr : line->prev)
                                         : (line->next == head_ ? nullptr : line->next);
      if (!target) break;
      int x = line->XOf(col);
      MoveCaret(ColumnNearest(target, x), extend, target);
      break;
    }
    case VK_DELETE: {
      if (selFirst_) {
        result = DeleteSelection();
      } else {
        UndoRunCheck();
        int n = DeleteAtCaret(QV_UNDO_DELETE);
        if (n > 0) {
          textLength_ -= n;
          result = 1;
          if (IsEmpty() && charNotify_ && Hwnd()) SendMessageA(Hwnd(), QV_EDIT_NOTIFY_CHAR, 0, 0);
        }
      }
      break;
    }
    default:
      return 0;
  }
  if (key != VK_DELETE && !extend && selFirst_) CancelSelection();
  ScrollCaretIntoView();
  if (result == 1) {
    UpdateScrollRanges();
    modified_ = 1;
  }
  return result;
}

int CQvEditEngine::OnChar(UINT c, UINT data) {
  (void)data;
  if (c == 3) {
    CopyToClipboard();
    CancelSelection();
    return 0;
  }
  if (readOnly_) return 0;
  int result = 0;
  switch (c) {
    case 8:
      if (selFirst_) {
        result = DeleteSelection();
      } else if (!(current_ == head_ && current_->caretColumn == 0)) {
        // The run is checked where the caret stood, so Backspace after Delete at one place
        // extends the same record.
        UndoRunCheck();
        CQvEditLine* line = current_;
        if (line->caretColumn > 0)
          MoveCaret(line->caretColumn - 1, false, line);
        else
          MoveCaret(EndPosition(line->prev), false, line->prev);
        ScrollCaretIntoView();
        int n = DeleteAtCaret(QV_UNDO_BACKSPACE);
        if (n > 0) {
          textLength_ -= n;
          result = 1;
          if (IsEmpty() && charNotify_ && Hwnd()) SendMessageA(Hwnd(), QV_EDIT_NOTIFY_CHAR, 0, 0);
        }
      }
      break;
    case 13:
      if (!multiLine_) return 0;
      DeleteSelection();
      result = InsertLineBreak(1, 1);
      break;
    case 22:
      result = Paste();
      break;
    case 24:
      result = Cut();
      break;
    case 26:
      result = Undo();
      break;
    default: {
      WCHAR t = TkTranslateChar(0, static_cast<WCHAR>(c));
      // A character that cannot go in leaves the selection in place rather than deleting it
      // for nothing.
      if (IsControl(t) || !Allowed(t)) return 0;
      DeleteSelection();
      result = InsertTypedChar(t) == 1 ? 1 : 0;
      if (result) ScrollCaretIntoView();
      break;
    }
  }
  if (result == 1) {
    UpdateScrollRanges();
    modified_ = 1;
  }
  return result;
}

int CQvEditEngine::InsertChar(WCHAR c) {
  WCHAR text[2] = {TkTranslateChar(0, c), 0};
  return InsertText(text);
}

// ---------------------------------------------------------------------------------- clipboard

int CQvEditEngine::CopyToClipboard() {
  if (!selFirst_) return 0;
  std::unique_ptr<WCHAR[]> text(GetSelText());
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  // Every UTF-16 unit takes at most two Shift-JIS bytes.
  int bytes = 2 * n;
  pel::win32::UniqueGlobal wide(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WCHAR) * size_t(n + 1)));
  pel::win32::UniqueGlobal ansi(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(bytes) + 1));
  if (!wide || !ansi) return 0;
  {
    pel::win32::GlobalLockGuard w(wide.get()), a(ansi.get());
    if (!w || !a) return 0;
    std::memcpy(w.get(), text.get(), sizeof(WCHAR) * size_t(n + 1));
    int written = SunWideToSjis(text.get(), n, a.as<char>(), bytes + 1, 0);
    a.as<char>()[std::max(0, written)] = 0;
  }
  if (!OpenClipboard(Hwnd())) return 0;
  EmptyClipboard();
  // The clipboard owns what it took.
  if (SetClipboardData(CF_UNICODETEXT, wide.get())) wide.release();
  if (SetClipboardData(CF_TEXT, ansi.get())) ansi.release();
  CloseClipboard();
  return 1;
}

int CQvEditEngine::Cut() {
  if (readOnly_) return 0;
  if (!CopyToClipboard()) return 0;
  return DeleteSelection();
}

int CQvEditEngine::Paste() {
  if (readOnly_) return 0;
  bool unicode = IsClipboardFormatAvailable(CF_UNICODETEXT);
  bool ansi = !unicode && IsClipboardFormatAvailable(CF_TEXT);
  if (!unicode && !ansi) return 0;
  if (!OpenClipboard(Hwnd())) return 0;
  int result = 0;
  HANDLE data = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT);
  if (data) {
    SIZE_T size = GlobalSize(data);
    const void* p = GlobalLock(data);
    if (p && unicode) {
      // The block may lack its terminator: copy what it holds and end it.
      size_t n = size / sizeof(WCHAR);
      auto* copy = new (std::nothrow) WCHAR[n + 1];
      if (copy) {
        std::memcpy(copy, p, n * sizeof(WCHAR));
        copy[n] = 0;
        result = InsertString(copy, 1);
        delete[] copy;
      }
    } else if (p) {
      auto* copy = new (std::nothrow) char[size + 1];
      if (copy) {
        std::memcpy(copy, p, size);
        copy[size] = 0;
        result = InsertAnsiString(copy, 1);
        delete[] copy;
      }
    }
    GlobalUnlock(data);
  }
  CloseClipboard();
  return result;
}

// ---------------------------------------------------------------------------------- focus

int CQvEditEngine::OnSetFocus() {
  TkFocus();
  HWND hwnd = Hwnd();
  if (hwnd) imeContext_ = IvrGetContext(hwnd);
  if (imeContext_ && font_) {
    LOGFONTA lf{};
    if (GetObjectA(font_, sizeof(lf), &lf) > 0) {
      LOGFONTW w{};
      std::memcpy(&w, &lf, offsetof(LOGFONTA, lfFaceName));
      char face[LF_FACESIZE + 1] = {};
      std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
      int n = MultiByteToWideChar(932, 0, face, -1, w.lfFaceName, LF_FACESIZE);
      if (n <= 0) w.lfFaceName[0] = 0;
      w.lfFaceName[LF_FACESIZE - 1] = 0;
      IvrSetCompositionFont(imeContext_, &w);
    }
  }
  focus_ = 1;
  ShowCaret();
  return 0;
}

int CQvEditEngine::OnKillFocus() {
  if (imeContext_) {
    IvrFocusLost(imeContext_);
    if (HWND hwnd = Hwnd()) IvrReleaseContext(hwnd, imeContext_);
    imeContext_ = nullptr;
  }
  CancelSelection();
  DestroyCaret();
  focus_ = 0;
  return 0;
}

int CQvEditEngine::OnInputLangChange(DWORD charset, DWORD layout) { return TkInputLanguage(charset, layout); }
