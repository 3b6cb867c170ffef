// The edit engine's text model: lines, settings, whole-text operations and queries, insertion
// with word wrap, line breaks, deletion and the one-step undo record.
#include "qvkit/qvedit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gdi/owned.h"
#include "ivralib/ivralib.h"
#include "sundries32/sundries32.h"
#include "user/caret.h"
#include "win32/codepage.h"

namespace {

// Line arrays and the undo buffer grow in steps of this many characters, so typing does not
// reallocate at each key.
constexpr int kStep = 255;
// The most characters InsertString gathers before it passes them on, and the size of the stack
// array for their widths in InsertWrapped.
constexpr int kChunk = 80;
constexpr DWORD kFontFlags = 0x3C0000;

// One toolkit context serves all engines. The constructor that raises engineCount from 0 creates
// it, and the destructor that brings the count back to 0 releases it.
HTKCONTEXT sharedContext = nullptr;
int engineCount = 0;

// The next multiple of kStep strictly above needed: 254 gives 255, 255 gives 510 and 300 also
// gives 510.
int Grown(int needed) { return needed / kStep * kStep + kStep; }

int WideLength(const WCHAR* s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Copies exactly n units and adds the terminator, so s need not be terminated at n. The caller
// frees the result with delete[]; null means that there was no memory.
WCHAR* WideCopy(const WCHAR* s, int n) {
  auto* out = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (!out) return nullptr;
  if (n) std::memcpy(out, s, sizeof(WCHAR) * size_t(n));
  out[n] = 0;
  return out;
}

bool Contains(const WCHAR* set, WCHAR c) {
  for (; set && *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

HTKCONTEXT QvEditSharedContext() { return sharedContext; }

// ---------------------------------------------------------------------------------- lines

CQvEditLine::~CQvEditLine() {
  // Frees only the arrays. The neighbours' links are not mended, so a line that leaves a living
  // ring goes through Unlink first.
  delete[] text;
  delete[] widths;
  delete[] attributes;
}

// A line's three arrays for `cap` characters, all or none.
static bool AllocateArrays(int cap, WCHAR** text, int** widths, BYTE** attributes) {
  // The text has one unit more than cap for its terminator, which capacity does not count.
  auto* t = new (std::nothrow) WCHAR[size_t(cap) + 1];
  auto* w = new (std::nothrow) int[size_t(cap)];
  auto* a = new (std::nothrow) BYTE[size_t(cap)];
  if (!t || !w || !a) {
    delete[] t;
    delete[] w;
    delete[] a;
    return false;
  }
  *text = t;
  *widths = w;
  *attributes = a;
  return true;
}

// Makes room for needed characters in total, not for needed more. If it returns false the line is
// unchanged.
bool CQvEditLine::Reserve(int needed, int fontHeight) {
  if (!text) {
    // Passing needed - 1 lets 255 characters fit the first step: 255 gives 255, and 256 gives 510.
    int cap = std::max(kStep, Grown(needed - 1));
    WCHAR* t = nullptr;
    int* w = nullptr;
    BYTE* a = nullptr;
    if (!AllocateArrays(cap, &t, &w, &a)) return false;
    t[0] = 0;
    text = t;
    widths = w;
    attributes = a;
    capacity = cap;
    // A line that has no height yet takes the font's height with its first text; one placed by
    // NewLineAfter already has its own.
    if (bottom == top) bottom = top + fontHeight;
    return true;
  }
  if (needed <= capacity) return true;
  int cap = Grown(needed);
  WCHAR* t = nullptr;
  int* w = nullptr;
  BYTE* a = nullptr;
  // The old arrays are freed only after the new ones exist and are filled, so a failed allocation
  // loses no text.
  if (!AllocateArrays(cap, &t, &w, &a)) return false;
  std::memcpy(t, text, sizeof(WCHAR) * size_t(length + 1));
  std::memcpy(w, widths, sizeof(int) * size_t(length));
  std::memcpy(a, attributes, size_t(length));
  delete[] text;
  delete[] widths;
  delete[] attributes;
  text = t;
  widths = w;
  attributes = a;
  capacity = cap;
  return true;
}

// The chars must not lie in this line's own arrays, because Reserve may free them and the moves
// below shift them. The caret is not touched, and missing advances or attributes are stored as
// zeros.
int CQvEditLine::InsertAt(int column, const WCHAR* chars, const int* advances, const BYTE* attrs, int count,
                          int fontHeight) {
  if (count <= 0 || !chars) return 0;
  if (!Reserve(length + count, fontHeight)) return 0;
  column = std::clamp(column, 0, length);
  int tail = length - column;
  // Moves one unit more than the tail to take the terminator along. Inserting 2 characters at
  // column 1 of "abcd" moves "bcd" and its zero, 4 units.
  std::memmove(text + column + count, text + column, sizeof(WCHAR) * size_t(tail + 1));
  std::memmove(widths + column + count, widths + column, sizeof(int) * size_t(tail));
  std::memmove(attributes + column + count, attributes + column, size_t(tail));
  std::memcpy(text + column, chars, sizeof(WCHAR) * size_t(count));
  for (int i = 0; i < count; ++i) widths[column + i] = advances ? advances[i] : 0;
  if (attrs)
    std::memcpy(attributes + column, attrs, size_t(count));
  else
    std::memset(attributes + column, 0, size_t(count));
  length += count;
  return 1;
}

int CQvEditLine::InsertAtCaret(const WCHAR* chars, const int* advances, int count, int fontHeight) {
  if (!InsertAt(caretColumn, chars, advances, nullptr, count, fontHeight)) return 0;
  // InsertAt clamps only its own copy of the column, so the same clamp is repeated here. length -
  // count is the old length: with 3 characters, the caret at 7 and 2 inserted, the caret ends at
  // 5.
  caretColumn = std::min(caretColumn, length - count) + count;
  return 1;
}

void CQvEditLine::Remove(int from, int count) {
  if (!text || from < 0 || count <= 0 || from >= length) return;
  // A count that runs past the end is cut: 9 characters from column 3 of a line of 5 remove 2.
  count = std::min(count, length - from);
  int tail = length - from - count;
  std::memmove(text + from, text + from + count, sizeof(WCHAR) * size_t(tail + 1));
  std::memmove(widths + from, widths + from + count, sizeof(int) * size_t(tail));
  std::memmove(attributes + from, attributes + from + count, size_t(tail));
  length -= count;
  // The caret is only brought back if it lies past the new end; callers that need it at the cut
  // place it themselves.
  if (caretColumn > length) caretColumn = length;
}

int CQvEditLine::XOf(int column) const {
  int x = 0;
  for (int i = 0; i < std::min(column, length); ++i) x += widths[i];
  return x;
}

// ---------------------------------------------------------------------------------- engine

CQvEditEngine::CQvEditEngine(CWnd* host) : host_(host), textColor_(GetSysColor(COLOR_WINDOWTEXT)) {
  // head_ is a real line of text, not a marker, so the text always has at least one line. The
  // lines form a ring, and loops end where next is head_ again.
  head_ = new CQvEditLine;
  head_->prev = head_->next = head_;
  current_ = firstVisible_ = head_;
  if (engineCount++ == 0) {
    TKSETUP setup;
    TkInitSetup(&setup);
    setup.options = 0;
    sharedContext = TkCreateContext(&setup);
  }
}

CQvEditEngine::~CQvEditEngine() {
  DestroyCaret();
  ClearLines();
  delete head_;
  delete[] undoText_;
  delete[] permit_;
  delete[] forbid_;
  // The bars are tested with IsWindow because they may have been destroyed along with their parent
  // before this runs.
  for (HWND bar : {hBar_, vBar_, sizeBox_})
    if (bar && IsWindow(bar)) DestroyWindow(bar);
  // The font was created in the shared context and is therefore released before the context can
  // go.
  if (tkFont_) TkReleaseFont(tkFont_);
  if (--engineCount == 0 && sharedContext) {
    TkReleaseContext(sharedContext);
    sharedContext = nullptr;
  }
}

// Null if there is no host or its window is gone. Callers test for it, as the text model also
// works without a window.
HWND CQvEditEngine::Hwnd() const {
  HWND h = host_ ? host_->GetSafeHwnd() : nullptr;
  return h && IsWindow(h) ? h : nullptr;
}

// Deletes the lines after head_ and closes the ring; head_ keeps its own text. current_,
// firstVisible_ and the selection may point to deleted lines afterwards, so a caller that goes on
// must reset them, as SetText does.
void CQvEditEngine::ClearLines() {
  CQvEditLine* line = head_->next;
  while (line != head_) {
    CQvEditLine* next = line->next;
    delete line;
    line = next;
  }
  head_->prev = head_->next = head_;
}

// Counts from 0 and walks the ring, so the cost grows with the line number; -1 if the line is not
// in the ring.
int CQvEditEngine::NumberOf(const CQvEditLine* line) const {
  int n = 0;
  for (const CQvEditLine* l = head_;; l = l->next, ++n) {
    if (l == line) return n;
    if (l->next == head_) return -1;
  }
}

CQvEditLine* CQvEditEngine::LineAt(int line) const {
  if (line < 0) return nullptr;
  CQvEditLine* l = head_;
  for (int i = 0; i < line; ++i) {
    l = l->next;
    if (l == head_) return nullptr;
  }
  return l;
}

// A hard break counts as the two units CR and LF, a soft wrap as nothing. After "abc" with a hard
// break, column 1 of the next line is position 3 + 2 + 1 = 6.
int CQvEditEngine::PositionOf(const CQvEditLine* line, int column) const {
  int pos = 0;
  for (const CQvEditLine* l = head_; l != line; l = l->next) {
    pos += l->length + (l->hardBreak ? 2 : 0);
    if (l->next == head_) break;
  }
  return pos + column;
}

// The line and column of a text position. A position at a line's end belongs to that line
// when endBelongs, else to the next line's start (a position inside a break stays at the end).
CQvEditLine* CQvEditEngine::LineOfPosition(int position, int* column, bool endBelongs) const {
  int pos = 0;
  CQvEditLine* l = head_;
  for (;;) {
    int len = l->length + (l->hardBreak ? 2 : 0);
    bool last = l->next == head_;
    // With "abc" wrapped softly before "de", position 3 is column 3 of the first line if
    // endBelongs, else column 0 of the second. After a hard break, positions 3 and 4 both give
    // column 3 of the first line. The last line takes whatever lies beyond it.
    if (position < pos + l->length || (endBelongs && position == pos + l->length) || last ||
        position < pos + len) {
      *column = std::clamp(position - pos, 0, l->length);
      return l;
    }
    pos += len;
    l = l->next;
  }
}

// The new line goes below the given one with the same height, or the font's if that is zero, and
// the lines after it move down. Its hardBreak is left for the caller to set.
CQvEditLine* CQvEditEngine::NewLineAfter(CQvEditLine* line) {
  auto* n = new (std::nothrow) CQvEditLine;
  if (!n) return nullptr;
  int h = line->Height() > 0 ? line->Height() : metrics_.tmHeight;
  n->top = line->bottom;
  n->bottom = n->top + h;
  n->prev = line;
  n->next = line->next;
  line->next->prev = n;
  line->next = n;
  if (n->next != head_) ShiftFrom(n->next, h);
  return n;
}

// Takes the line out of the ring but does not delete it; Merge still reads its text afterwards. It
// must not be head_, which is not replaced here, and a caller whose current_ is this line has to
// move it.
void CQvEditEngine::Unlink(CQvEditLine* line) {
  int h = line->Height();
  CQvEditLine* next = line->next;
  line->prev->next = next;
  next->prev = line->prev;
  line->prev = line->next = line;
  if (next != head_) ShiftFrom(next, -h);
  // A selection that begins or ends in this line is dropped, since its marks would point outside
  // the ring.
  if (selFirst_ == line || selLast_ == line) selFirst_ = selLast_ = nullptr;
  if (anchorLine_ == line) anchorLine_ = nullptr;
  if (firstVisible_ == line) firstVisible_ = next != head_ ? next : next->prev;
}

// Moves the given line and those after it, and stops at the last one. Callers skip the call when
// next is head_, because the walk would otherwise run through the whole text from the top.
void CQvEditEngine::ShiftFrom(CQvEditLine* line, int dy) {
  for (CQvEditLine* l = line;; l = l->next) {
    l->top += dy;
    l->bottom += dy;
    if (l->next == head_) break;
  }
}

bool CQvEditEngine::IsControl(WCHAR c) {
  // The control class of the character tables: C0, DEL and C1, on UTF-16 units.
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// A null or empty list sets no limit. A character in both lists is refused, as the forbidden list
// is tested first.
bool CQvEditEngine::Allowed(WCHAR c) const {
  if (forbid_ && *forbid_ && Contains(forbid_, c)) return false;
  if (permit_ && *permit_ && !Contains(permit_, c)) return false;
  return true;
}

bool CQvEditEngine::Measure(const WCHAR* chars, int count, int* out) {
  // Zeros first, so the early returns below leave defined widths.
  std::fill(out, out + count, 0);
  HWND hwnd = Hwnd();
  if (!sharedContext || !tkFont_ || !hwnd) return true;
  // The window's DC is got at the first width not yet known.
  pel::gdi::WindowDC dc;
  HTKFONT old = nullptr;
  for (int i = 0; i < count; ++i) {
    // Widths are cached by UTF-16 unit and measured one unit at a time, so a line's width is a
    // plain sum of its units' widths.
    auto it = advances_.find(chars[i]);
    if (it != advances_.end()) {
      out[i] = it->second;
      continue;
    }
    if (!dc) {
      dc = pel::gdi::WindowDC(hwnd);
      if (!dc) return true;
      TkBeginDC(sharedContext, dc.get());
      old = TkSelectFont(sharedContext, tkFont_);
    }
    SIZE size{};
    if (TkTextExtent(sharedContext, chars + i, 1, &size)) out[i] = size.cx;
    advances_[chars[i]] = out[i];
  }
  if (dc) {
    // The previous font is selected back before the DC is given up.
    TkSelectFont(sharedContext, old);
    TkEndDC(sharedContext);
  }
  return true;
}

// Wrapping needs multi-line mode, the low bit of scrollBarStyle_ clear and room for more than two
// of the widest characters: with 16-pixel characters, at least 33 pixels.
bool CQvEditEngine::IsWordWrap() const {
  return multiLine_ && !(scrollBarStyle_ & 1) && textRect_.right - textRect_.left > 2 * metrics_.tmMaxCharWidth;
}

// ---------------------------------------------------------------------------------- settings

// Keeps a copy of the text; 0 when it is the one held already (or no copy could be made).
static int ReplaceWideString(WCHAR*& held, const WCHAR* text) {
  const WCHAR* t = text ? text : u"";
  const WCHAR* old = held ? held : u"";
  // Compared by content, so null and an empty string count as the same.
  if (WideLength(t) == WideLength(old) && std::memcmp(t, old, sizeof(WCHAR) * size_t(WideLength(t))) == 0) return 0;
  // Copied before the old string is freed, so a failed allocation keeps the old one.
  WCHAR* copy = WideCopy(t, WideLength(t));
  if (!copy) return 0;
  delete[] held;
  held = copy;
  return 1;
}

// The text already held is not filtered by this call. The lists are consulted as characters are
// inserted, which includes the reinsertion in Rebuild.
int CQvEditEngine::SetForbidString(const WCHAR* text) { return ReplaceWideString(forbid_, text); }

int CQvEditEngine::SetPermitString(const WCHAR* text) { return ReplaceWideString(permit_, text); }

int CQvEditEngine::SetLimitText(int limit) {
  // The limit cannot go below the present length, so setting it never cuts text.
  if (limit < textLength_ || limit > 65535 || limit == maxLength_) return 0;
  maxLength_ = limit;
  return 1;
}

int CQvEditEngine::SetMultiLine(int flag) {
  flag = flag ? 1 : 0;
  if (flag == multiLine_) return 0;
  multiLine_ = flag;
  // The text is inserted anew, because InsertString decides there whether a CR LF pair becomes a
  // line break or is dropped.
  return Rebuild(1);
}

int CQvEditEngine::SetScrollBars(int style) {
  if (style < 0 || style > 3 || style == scrollBarStyle_) return 0;
  scrollBarStyle_ = static_cast<WORD>(style);
  LayoutScrollBars();
  // The style's low bit switches word wrap, so the lines have to be laid out again.
  return Rebuild(0);
}

int CQvEditEngine::SetBorderStyle(int style) {
  if ((style & 0x8000) || style < 0 || style > 2 || style == borderStyle_) return 0;
  borderStyle_ = static_cast<WORD>(style);
  LayoutScrollBars();
  return 1;
}

int CQvEditEngine::SetReadOnly(int flag) {
  flag = flag ? 1 : 0;
  // Read before the flag is stored, for the return value. The undo record is emptied below even if
  // nothing changed.
  int changed = flag != readOnly_;
  if (flag && !readOnly_) {
    DestroyCaret();
    if (!hBar_) RecomputeWidest();
  }
  readOnly_ = flag;
  EmptyUndoBuffer();
  if (!readOnly_ && focus_) ShowCaret();
  return changed;
}

int CQvEditEngine::SetEnabled(int flag) {
  flag = flag ? 1 : 0;
  int changed = flag != enabled_;
  enabled_ = flag;
  for (HWND bar : {hBar_, vBar_})
    if (bar) EnableScrollBar(bar, SB_CTL, enabled_ ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  return changed;
}

int CQvEditEngine::SetModify(int flag) {
  int changed = (flag ? 1 : 0) != modified_;
  modified_ = flag ? 1 : 0;
  return changed;
}

int CQvEditEngine::SetSelectionEnabled(int flag) {
  if (!flag) CancelSelection();
  selectionEnabled_ = flag ? 1 : 0;
  return 1;
}

// Updates the toolkit font used for measuring, the text metrics and the input method's composition
// font. The engine keeps the handle but does not delete it.
int CQvEditEngine::SetFont(HFONT font) {
  font_ = font;
  HWND hwnd = Hwnd();
  LOGFONTA lf{};
  bool haveFont = font && GetObjectA(font, sizeof(lf), &lf) > 0;
  if (sharedContext && hwnd && haveFont) {
    LOGFONTW w{};
    // LOGFONTA and LOGFONTW have the same layout up to lfFaceName, so that part is copied as
    // bytes; the name itself is converted from code page 932.
    std::memcpy(&w, &lf, offsetof(LOGFONTA, lfFaceName));
    w.lfPitchAndFamily = 0;
    std::u16string face = pel::cp932::ToUtf16(lf.lfFaceName).value_or(u"");
    // At most LF_FACESIZE - 1 characters are written, which leaves the last element zero as the
    // terminator.
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = face[i];
    HTKFONT f = TkCreateFont(sharedContext, &w, kFontFlags);
    // If no font can be created the previous one stays in use. Otherwise the cached widths are
    // dropped, as they belong to the old font.
    if (f) {
      if (tkFont_) TkReleaseFont(tkFont_);
      tkFont_ = f;
      advances_.clear();
    }
  }
  if (hwnd) {
    pel::gdi::WindowDC windowDc(hwnd);
    HDC dc = windowDc.get();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    ::GetTextMetricsA(dc, &metrics_);
    if (old) SelectObject(dc, old);
  }
  if (imeContext_ && haveFont) {
    LOGFONTW w{};
    std::memcpy(&w, &lf, offsetof(LOGFONTA, lfFaceName));
    std::u16string face = pel::cp932::ToUtf16(lf.lfFaceName).value_or(u"");
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = face[i];
    IvrSetCompositionFont(imeContext_, &w);
  }
  return 1;
}

int CQvEditEngine::OnSetFont(HFONT font) {
  SetFont(font);
  return 0;
}

// ---------------------------------------------------------------------------------- text

WCHAR* CQvEditEngine::GetText() const {
  if (IsEmpty()) return nullptr;
  // textLength_ counts a hard break as two units, so it must equal what the loop writes. Code that
  // changes lines has to keep it in step, or this buffer would be too small.
  auto* out = new (std::nothrow) WCHAR[size_t(textLength_) + 1];
  if (!out) return nullptr;
  int n = 0;
  for (CQvEditLine* l = head_;; l = l->next) {
    if (l->length) std::memcpy(out + n, l->text, sizeof(WCHAR) * size_t(l->length));
    n += l->length;
    if (l->hardBreak) {
      out[n++] = '\r';
      out[n++] = '\n';
    }
    if (l->next == head_) break;
  }
  out[n] = 0;
  // The caller frees the text with delete[].
  return out;
}

// Starts again from a fresh head line. The pointers into the old lines are reset before
// InsertString runs, so it finds no selection to delete.
int CQvEditEngine::SetText(const WCHAR* text, int repaint) {
  bool hadSelection = selFirst_ != nullptr;
  DestroyCaret();
  ClearLines();
  delete head_;
  head_ = new CQvEditLine;
  head_->prev = head_->next = head_;
  current_ = firstVisible_ = head_;
  selFirst_ = selLast_ = anchorLine_ = nullptr;
  hOffset_ = vOffset_ = 0;
  textLength_ = 0;
  EmptyUndoBuffer();
  int result = 0;
  if (text) {
    result = InsertString(text, repaint);
    if (result) {
      UpdateScrollRanges();
      // Emptied a second time because the insertion has recorded itself, and loading a text is not
      // to be undone.
      EmptyUndoBuffer();
      modified_ = 0;
      if (readOnly_) {
        // InsertString leaves the caret behind the text; a read-only view goes back to its start.
        current_ = head_;
        head_->caretColumn = 0;
      }
    }
  } else if (repaint) {
    RepaintFrom(nullptr);
  }
  if (hadSelection) NotifySelection(0);
  if (focus_ && !readOnly_) ShowCaret();
  return result;
}

// Lays the text out again under the present settings by passing it through SetText, which also
// clears the undo record and the modified flag.
int CQvEditEngine::Rebuild(int repaint) {
  WCHAR* text = GetText();
  int attrTotal = 0;
  for (CQvEditLine* l = head_;; l = l->next) {
    attrTotal += l->length;
    if (l->next == head_) break;
  }
  // A text of breaks alone has no attributes but is rebuilt all the same, so that turning
  // multi-line off removes its breaks.
  if (!text) return IsEmpty();
  auto* attrs = new (std::nothrow) BYTE[size_t(attrTotal) + 1];
  if (!attrs) {
    delete[] text;
    return 0;
  }
  // The attributes are saved as one run without the breaks, because the insertion stores zeros and
  // divides the characters differently among the lines.
  int n = 0;
  for (CQvEditLine* l = head_;; l = l->next) {
    if (l->length) std::memcpy(attrs + n, l->attributes, size_t(l->length));
    n += l->length;
    if (l->next == head_) break;
  }
  int result = SetText(text, repaint);
  n = 0;
  for (CQvEditLine* l = head_; n < attrTotal; l = l->next) {
    // Hands the run back line by line: 10 attributes over lines of 6 and 8 characters give 6 and
    // then 4.
    int take = std::min(l->length, attrTotal - n);
    if (take > 0) std::memcpy(l->attributes, attrs + n, size_t(take));
    n += take;
    if (l->next == head_) break;
  }
  delete[] attrs;
  delete[] text;
  return result;
}

// A single line that ends in a hard break has no characters but is not empty.
int CQvEditEngine::IsEmpty() const { return head_->next == head_ && head_->length == 0 && !head_->hardBreak; }

int CQvEditEngine::GetLineCount() const {
  int n = 1;
  for (CQvEditLine* l = head_->next; l != head_; l = l->next) ++n;
  return n;
}

int CQvEditEngine::LineLength(int line) const {
  CQvEditLine* l = LineAt(line);
  return l ? l->length + (l->hardBreak ? 2 : 0) : -1;
}

WCHAR* CQvEditEngine::GetLine(int line) const {
  CQvEditLine* l = LineAt(line);
  if (!l) return nullptr;
  // Three extra units hold CR, LF and the terminator. A line without text gives an empty string, a
  // missing line null.
  auto* out = new (std::nothrow) WCHAR[size_t(l->length) + 3];
  if (!out) return nullptr;
  if (l->length) std::memcpy(out, l->text, sizeof(WCHAR) * size_t(l->length));
  int n = l->length;
  if (l->hardBreak) {
    out[n++] = '\r';
    out[n++] = '\n';
  }
  out[n] = 0;
  return out;
}

int CQvEditEngine::LineFromChar(int position) const {
  if (position < 0 || position > textLength_) return -1;
  // Starting at -1 makes cumulative the last position that belongs to the line. "abc" with a hard
  // break covers 0 to 4, so position 5 is on the next line; the position at the text's end goes to
  // the last line.
  int cumulative = -1, n = 0;
  for (CQvEditLine* l = head_;; l = l->next, ++n) {
    cumulative += l->length + (l->hardBreak ? 2 : 0);
    if (cumulative >= position || l->next == head_) return n;
  }
}

int CQvEditEngine::CharsThroughLine(int line) const {
  if (line < 0) return 0;
  int total = 0, n = 0;
  for (CQvEditLine* l = head_;; l = l->next, ++n) {
    total += l->length + (l->hardBreak ? 2 : 0);
    if (n == line) return total;
    if (l->next == head_) return 0;
  }
}

int CQvEditEngine::GetCharAttr(int line, int column) const {
  CQvEditLine* l = LineAt(line);
  if (!l || column < 0 || column >= l->length) return -1;
  return l->attributes[column];
}

void CQvEditEngine::SetCharAttr(int line, int column, int value) {
  CQvEditLine* l = LineAt(line);
  if (!l || column < 0 || column >= l->length) return;
  l->attributes[column] = static_cast<BYTE>(value);
  CancelSelection();
  HWND hwnd = Hwnd();
  // HideCaret calls add up, so the same condition guards ShowCaret below to keep the two balanced.
  if (hwnd && focus_ && !readOnly_) ::HideCaret(hwnd);
  RedrawLine(l);
  if (hwnd && focus_ && !readOnly_) ::ShowCaret(hwnd);
}

void CQvEditEngine::EmptyUndoBuffer() {
  undoKind_ = QV_UNDO_NONE;
  // No caret position equals -1, so UndoRunCheck cannot join the next edit to the emptied record.
  undoLine_ = undoColumn_ = -1;
  delete[] undoText_;
  undoText_ = nullptr;
  undoCapacity_ = undoLength_ = 0;
}

// ---------------------------------------------------------------------------------- insertion

int CQvEditEngine::InsertString(const WCHAR* text, int repaint) {
  // Filters the text and passes it on in chunks. Control characters, tabs included, and a lone CR
  // or LF are dropped; a CR LF pair makes a break only in multi-line mode.
  if (!text) return 0;
  if (!readOnly_) DeleteSelection();
  // Taken after DeleteSelection, which moves current_ and may delete lines.
  CQvEditLine* start = current_;
  WCHAR buffer[kChunk];
  int n = 0;
  for (const WCHAR* p = text; *p; ++p) {
    WCHAR c = *p;
    if (IsControl(c)) {
      if (c == '\r' && p[1] == '\n') {
        ++p;
        if (multiLine_) {
          // The waiting characters go in together with the break, so that they land before it.
          // With n at 0 only the break is inserted.
          InsertChunk(buffer, n, 1);
          n = 0;
        }
      }
      continue;
    }
    if (!Allowed(c)) continue;
    // At the limit the rest of the text is given up, not just this character.
    if (textLength_ + 1 > maxLength_) break;
    buffer[n++] = c;
    // Characters are counted here and not in InsertWrapped; InsertLineBreak adds its own two.
    ++textLength_;
    // 200 plain characters go in as chunks of 80, 80 and 40, the last after the loop.
    if (n == kChunk) {
      InsertChunk(buffer, n, 0);
      n = 0;
    }
  }
  if (n) InsertChunk(buffer, n, 0);
  if (repaint && !ScrollCaretIntoView()) RepaintFrom(start);
  if (repaint && focus_ && !readOnly_) ShowCaret();
  return 1;
}

int CQvEditEngine::InsertChunk(const WCHAR* chunk, int count, int withBreak) {
  int result = 1;
  if (count > 0) {
    if (readOnly_) {
      result = InsertWrapped(chunk, count, 1, 0);
    } else {
      // The check comes before the insertion because it compares the caret with the place where
      // the last record ended. RecordUndo comes after it, to store the new place.
      UndoRunCheck();
      result = InsertWrapped(chunk, count, 1, 0);
      if (result) RecordUndo(QV_UNDO_INSERT, chunk, count);
    }
  }
  if (withBreak) result = InsertLineBreak(0, readOnly_ ? 0 : 1);
  return result;
}

int CQvEditEngine::InsertText(const WCHAR* text) {
  if (readOnly_) return 0;
  int r = InsertString(text, 1);
  if (r == 1) {
    UpdateScrollRanges();
    modified_ = 1;
  }
  return r;
}

int CQvEditEngine::InsertAnsiString(const char* text, int repaint) {
  if (!text) return 0;
  // A length of -1 makes the counted size include the terminator, so n is the full array size.
  int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
  if (n <= 0) return 0;
  auto* wide = new (std::nothrow) WCHAR[size_t(n)];
  if (!wide) return 0;
  MultiByteToWideChar(932, 0, text, -1, wide, n);
  int r = InsertString(wide, repaint);
  delete[] wide;
  return r;
}

// Leaves textLength_ and the undo record to its callers.
int CQvEditEngine::InsertWrapped(const WCHAR* chunk, int count, int moveCaret, int repaint) {
  int stackWidths[kChunk];
  int* widths = count <= kChunk ? stackWidths : new (std::nothrow) int[size_t(count)];
  if (!widths) return 0;
  Measure(chunk, count, widths);
  int r = InsertWrappedAt(current_, chunk, widths, count, moveCaret, repaint);
  if (widths != stackWidths) delete[] widths;
  return r;
}

int CQvEditEngine::InsertWrappedAt(CQvEditLine* line, const WCHAR* chunk, const int* advances, int count,
                                   int moveCaret, int repaint) {
  int oldColumn = line->caretColumn;
  if (!line->InsertAtCaret(chunk, advances, count, metrics_.tmHeight)) return 0;
  // InsertAtCaret has moved the caret behind the new text. Merge, which adds text after the caret,
  // needs it back in its old place.
  if (!moveCaret) line->caretColumn = oldColumn;
  if (!IsWordWrap()) {
    if (line->Width() > widest_) widest_ = line->Width();
    if (repaint) {
      RedrawLine(line);
      ShowCaret();
    }
    return 1;
  }
  bool added = false;
  CQvEditLine* changed = Rewrap(line, &added);
  if (moveCaret) {
    // The caret is found by walking the wrapped lines. With the caret at 8 and 5 characters
    // inserted, 13 remain; if the line now holds 10, the caret goes to column 3 of the next.
    // Exactly 10 would stay at the end of the first.
    int remaining = oldColumn + count;
    CQvEditLine* l = line;
    while (remaining > l->length && l->next != head_) {
      remaining -= l->length;
      l = l->next;
    }
    l->caretColumn = std::min(remaining, l->length);
    current_ = l;
  }
  if (repaint) {
    // Without a new line the lines below the paragraph's changed ones stay as they are.
    if (added) {
      RepaintFrom(line);
    } else {
      for (CQvEditLine* l = line;; l = l->next) {
        RedrawLine(l);
        if (l == changed || l->next == head_) break;
      }
    }
    ShowCaret();
  }
  return 1;
}

// Moves what overflows the wrap width to the following lines of the paragraph.
CQvEditLine* CQvEditEngine::Rewrap(CQvEditLine* line, bool* added) {
  if (added) *added = false;
  if (!IsWordWrap()) return line;
  const int wrap = textRect_.right - textRect_.left - 2;
  for (CQvEditLine* l = line;;) {
    // Finds the first character that passes the width; the line is cut there, without regard to
    // words. At a width of 100 and 30 pixels per character, the fourth makes 120, so three stay.
    int sum = 0, at = -1;
    for (int i = 0; i < l->length; ++i) {
      sum += l->widths[i];
      if (sum > wrap) {
        at = i;
        break;
      }
    }
    // The line fits, so the overflow has ended and this is the last line changed. Text is only
    // pushed down here; short lines are filled up by Merge.
    if (at < 0) return l;
    // A character wider than the whole line stays on a line of its own rather than moving on
    // for ever.
    if (at == 0) at = 1;
    if (at >= l->length) return l;
    CQvEditLine* next;
    // The paragraph's last line gets a new line below it, and its break moves there so that it
    // still ends the paragraph. Other lines pass their overflow to the front of the next one.
    if (l->next == head_ || l->hardBreak) {
      next = NewLineAfter(l);
      if (!next) return l;
      if (added) *added = true;
      next->hardBreak = l->hardBreak;
      l->hardBreak = 0;
    } else {
      next = l->next;
    }
    int moved = l->length - at;
    // Copied to the next line before it is removed here, so a failed insertion leaves the
    // characters where they were.
    if (!next->InsertAt(0, l->text + at, l->widths + at, nullptr, moved, l->Height())) return l;
    // Only the remaining characters stay; callers that move the caret place it afterwards.
    int caret = l->caretColumn;
    l->Remove(at, moved);
    l->caretColumn = std::min(caret, l->length);
    l = next;
  }
}

int CQvEditEngine::InsertLineBreak(int moveCaret, int record) {
  // A break counts as two units and is refused as a whole if both do not fit.
  if (textLength_ + 2 > maxLength_) return 0;
  bool recording = !readOnly_ && record;
  if (recording) UndoRunCheck();
  CQvEditLine* line = current_;
  if (line->Height() == 0) {
    // A line not yet written to takes the font's height before anything follows it.
    line->bottom = line->top + metrics_.tmHeight;
    if (line->next != head_) ShiftFrom(line->next, metrics_.tmHeight);
  }
  int col = std::min(line->caretColumn, line->length);
  int tail = line->length - col;
  // The paragraph's last line needs a new line for the tail. Elsewhere the next line already
  // continues the paragraph, so the tail goes to its front: breaking "abcdef" / "gh" after "abc"
  // gives "abc" and "defgh".
  bool split = line->next == head_ || line->hardBreak;
  CQvEditLine* next;
  if (split) {
    next = NewLineAfter(line);
    if (!next) return 0;
    if (tail > 0 && !next->InsertAt(0, line->text + col, line->widths + col, line->attributes + col, tail,
                                    line->Height())) {
      Unlink(next);
      delete next;
      return 0;
    }
    // The old break, if there was one, now ends the second half; the first half gets the new one
    // below.
    next->hardBreak = line->hardBreak;
  } else {
    next = line->next;
    if (tail > 0 &&
        !next->InsertAt(0, line->text + col, line->widths + col, line->attributes + col, tail, line->Height()))
      return 0;
  }
  line->Remove(col, tail);
  line->hardBreak = 1;
  next->caretColumn = 0;
  current_ = next;
  // Only a line that was already there and has grown can overflow; a new one holds no more than
  // the tail of a line.
  if (!split && tail > 0) Rewrap(next);
  // Recorded after current_ has moved, so the stored place lies behind the break.
  if (recording) RecordUndo(QV_UNDO_INSERT, u"\r\n", 2);
  textLength_ += 2;
  if (moveCaret) {
    if (!ScrollCaretIntoView()) RepaintFrom(line);
    ShowCaret();
  }
  return 1;
}

// Returns 1 when inserted, 0 for a control character or a failure, -1 at the length limit and -2
// for a character the lists refuse.
int CQvEditEngine::InsertTypedChar(WCHAR c) {
  if (IsControl(c)) return 0;
  if (!Allowed(c)) return -2;
  if (textLength_ >= maxLength_) return -1;
  if (charNotify_ && Hwnd()) {
    WCHAR one[2] = {c, 0};
    // SendMessage returns only after the window has handled it, so the array on the stack is still
    // there while it is read. The text does not yet hold the character at that point.
    SendMessageA(Hwnd(), QV_EDIT_NOTIFY_CHAR, 0, reinterpret_cast<LPARAM>(one));
  }
  UndoRunCheck();
  if (!InsertWrapped(&c, 1, 1, 1)) return 0;
  RecordUndo(QV_UNDO_INSERT, &c, 1);
  ++textLength_;
  return 1;
}

// ---------------------------------------------------------------------------------- deletion

int CQvEditEngine::DeleteAtCaret(int kind) {
  // Returns the number of units removed: 1 for a character, 2 for a break, 0 at the end of the
  // text. textLength_ is not changed here, so the caller must subtract the result.
  CQvEditLine* line = current_;
  // The end of a soft-wrapped line and the next line's start are one place in the text.
  while (line->caretColumn >= line->length && !line->hardBreak && line->next != head_) {
    line = line->next;
    line->caretColumn = 0;
    current_ = line;
  }
  int col = line->caretColumn;
  if (col < line->length) {
    WCHAR deleted = line->text[col];
    line->Remove(col, 1);
    RecordUndo(kind, &deleted, 1);
    // A soft-wrapped line has become shorter, so the next one is joined to it and the paragraph is
    // wrapped again.
    if (!line->hardBreak && line->next != head_) {
      JoinLines(line, nullptr);
    } else {
      RedrawLine(line);
      ShowCaret();
    }
    return 1;
  }
  if (!line->hardBreak) return 0;
  // A break exists only as this flag. Clearing it turns the next line into a continuation, which
  // JoinLines then pulls up.
  line->hardBreak = 0;
  RecordUndo(kind, u"\r\n", 2);
  if (line->next != head_) {
    JoinLines(line, nullptr);
  } else {
    RedrawLine(line);
    ShowCaret();
  }
  return 2;
}

// The merged line must be the one right after first. Its text is appended and wrapped again with
// the widths it already has, and then it is deleted.
void CQvEditEngine::Merge(CQvEditLine* first, CQvEditLine* merged) {
  Unlink(merged);
  // Set before the text is appended, because Rewrap looks at it to choose between a new line and
  // the next one, and hands it on if the paragraph grows.
  first->hardBreak = merged->hardBreak;
  if (current_ == merged) {
    current_ = first;
  }
  int caret = first->caretColumn;
  if (merged->length) {
    // Insertion happens at the line's caret, so the caret is put at the end for the moment and
    // restored afterwards.
    first->caretColumn = first->length;
    InsertWrappedAt(first, merged->text, merged->widths, merged->length, 0, 0);
    first->caretColumn = caret;
  }
  delete merged;
}

// Without last, the line after first is joined to it. With last, which must come after first, the
// lines between them are deleted as well.
void CQvEditEngine::JoinLines(CQvEditLine* first, CQvEditLine* last) {
  if (!last) {
    if (first->next != head_) Merge(first, first->next);
  } else if (last != first) {
    while (first->next != last && first->next != head_) {
      CQvEditLine* gone = first->next;
      Unlink(gone);
      delete gone;
    }
    // Worked out now because Merge deletes last. If the paragraph goes on after it, that next line
    // is pulled up too, provided it still follows first directly.
    bool continued = !last->hardBreak && last->next != head_;
    CQvEditLine* continuation = continued ? last->next : nullptr;
    Merge(first, last);
    if (continuation && first->next == continuation) Merge(first, continuation);
  }
  if (!ScrollCaretIntoView()) RepaintFrom(first);
  ShowCaret();
}

int CQvEditEngine::DeleteSelection() {
  if (readOnly_ || !selFirst_) return 0;
  // Fetched while the marks still stand. Its length is what textLength_ loses, and the text goes
  // into the undo record at the end.
  WCHAR* text = GetSelText();
  int length = WideLength(text);
  bool all = IsAllSelected();
  CQvEditLine* first = selFirst_;
  CQvEditLine* last = selLast_;
  // The columns are saved because the loop below wipes them from the lines.
  int fs = first->selStart, fe = first->selEnd;
  int le = last->selEnd;
  // Clear the marks first: the lines change shape below.
  for (CQvEditLine* l = first;; l = l->next) {
    l->selStart = l->selEnd = -1;
    if (l == last || l->next == head_) break;
  }
  selFirst_ = selLast_ = anchorLine_ = nullptr;
  current_ = first;
  first->caretColumn = fs;
  // The caret already stands at the start of the deletion here, so the check can tell whether it
  // continues the last record.
  UndoRunCheck();
  textLength_ -= length;
  if (charNotify_ && all && Hwnd()) SendMessageA(Hwnd(), QV_EDIT_NOTIFY_CHAR, 0, 0);
  if (first != last) {
    // The first line keeps what precedes the selection and the last what follows it; JoinLines
    // removes the lines between and puts the two rests together.
    first->Remove(fs, first->length - fs);
    first->hardBreak = 0;
    last->Remove(0, le);
    JoinLines(first, last);
  } else {
    first->Remove(fs, fe - fs);
    if (first->hardBreak || first->next == head_) {
      RedrawLine(first);
      ShowCaret();
    } else {
      JoinLines(first, nullptr);
    }
  }
  // Joining and wrapping may have moved the caret, so it is set back to the start of the deletion,
  // within the line's present length.
  current_ = first;
  first->caretColumn = std::min(fs, first->length);
  // Wrapping may have left the caret's place at the end of a shortened line.
  RecordUndo(QV_UNDO_DELETE, text, length);
  delete[] text;
  NotifySelection(0);
  return 1;
}

// ---------------------------------------------------------------------------------- undo

bool CQvEditEngine::UndoReserve(int needed) {
  // Asks for one unit more than needed, for the terminator. Growing copies only undoLength_ units,
  // so nothing of a run that has been reset is carried over.
  if (needed + 1 <= undoCapacity_ && undoText_) return true;
  int cap = undoText_ ? Grown(needed) : std::max(kStep, Grown(needed));
  auto* t = new (std::nothrow) WCHAR[size_t(cap) + 1];
  if (!t) return false;
  if (undoText_) std::memcpy(t, undoText_, sizeof(WCHAR) * size_t(undoLength_));
  t[undoLength_] = 0;
  delete[] undoText_;
  undoText_ = t;
  undoCapacity_ = cap;
  return true;
}

// Edits form one run while the caret stays where the last one left it. If it has moved, the length
// goes to 0 and the next RecordUndo starts a new text. Has to be called before the edit moves the
// caret.
void CQvEditEngine::UndoRunCheck() {
  if (GetCaretLine() != undoLine_ || current_->caretColumn != undoColumn_) undoLength_ = 0;
}

void CQvEditEngine::RecordUndo(int kind, const WCHAR* text, int count) {
  // Two different kinds share a run only if both are above 1; otherwise the new edit replaces the
  // record.
  if (kind != undoKind_ && (kind <= 1 || undoKind_ <= 1)) undoLength_ = 0;
  undoKind_ = kind;
  undoLine_ = GetCaretLine();
  undoColumn_ = current_->caretColumn;
  // Kind and place are already stored at this point, even if there is no room for the text. The
  // text must not lie in undoText_, which UndoReserve may free.
  if (count <= 0 || !UndoReserve(undoLength_ + count)) return;
  // Backspacing runs towards the front, so the new character goes before the earlier ones:
  // removing "c" and then "b" leaves "bc". Other kinds append.
  if (kind == QV_UNDO_BACKSPACE) {
    std::memmove(undoText_ + count, undoText_, sizeof(WCHAR) * size_t(undoLength_));
    std::memcpy(undoText_, text, sizeof(WCHAR) * size_t(count));
  } else {
    std::memcpy(undoText_ + undoLength_, text, sizeof(WCHAR) * size_t(count));
  }
  undoLength_ += count;
  undoText_[undoLength_] = 0;
}

// Takes back the one recorded run. It works through the normal deletion and insertion, which
// record themselves, so calling it again can reverse the step.
int CQvEditEngine::Undo() {
  if (undoKind_ == QV_UNDO_NONE || readOnly_) return 0;
  CancelSelection();
  CQvEditLine* line = LineAt(undoLine_);
  if (!line) return 0;
  int column = std::clamp(undoColumn_, 0, line->length);
  int end = PositionOf(line, column);
  int length = undoLength_;
  if (undoKind_ == QV_UNDO_INSERT) {
    // The record stores where the insertion ended, so its start is that less the length: end 12
    // and length 5 select 7 to 12.
    int start = std::max(0, end - length);
    int sc = 0, ec = 0;
    // At a soft wrap the start is taken as the beginning of the next line and the end as the end
    // of the previous one, so the selection has no empty piece on a neighbouring line.
    CQvEditLine* sl = LineOfPosition(start, &sc, false);
    CQvEditLine* el = LineOfPosition(end, &ec, true);
    current_ = sl;
    sl->caretColumn = sc;
    SetSelection(sl, sc, el, ec);
    if (selFirst_) DeleteSelection();
  } else {
    current_ = line;
    line->caretColumn = column;
    // InsertString records the insertion and may overwrite or free undoText_ on the way, so it is
    // given a copy.
    WCHAR* copy = WideCopy(undoText_ ? undoText_ : u"", length);
    if (!copy) return 0;
    int startPos = end;
    InsertString(copy, 0);
    delete[] copy;
    if (selectionEnabled_) {
      int nc = 0;
      // undoLine_ and undoColumn_ have been renewed by the insertion and now mark the end of the
      // restored text, which is then selected from startPos.
      CQvEditLine* endLine = LineAt(undoLine_);
      if (endLine) {
        nc = std::clamp(undoColumn_, 0, endLine->length);
        int sc = 0;
        CQvEditLine* sl = LineOfPosition(startPos, &sc, false);
        SetSelection(sl, sc, endLine, nc);
        current_ = endLine;
        endLine->caretColumn = nc;
      }
    }
  }
  if (!ScrollCaretIntoView()) RepaintFrom(nullptr);
  ShowCaret();
  return 1;
}
