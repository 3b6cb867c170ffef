// CQvEditEngine: the window-less text editor that the kit's text-entry controls embed. The host
// control owns the window and forwards its messages; the engine owns the text (UTF-16 display
// lines in a circular list, each character with the advance measured when it entered), the
// caret and selection, a one-step undo record, the clipboard transfer, its own scroll bars and
// its painting. Positions count every hard line break as two characters (CR LF).
//
// Text is measured and drawn through textkit. The process shares one textkit context; fonts
// come from textkit's cache per LOGFONT, so every engine measures with the font it was given.
#pragma once

#include <unordered_map>

#include "gdi/gdi.h"
#include "mfc/afxwin.h"
#include "textkit/textkit.h"
#include "user/imm.h"

class CQvEditLine {
 public:
  CQvEditLine() = default;
  virtual ~CQvEditLine();
  CQvEditLine(const CQvEditLine&) = delete;
  CQvEditLine& operator=(const CQvEditLine&) = delete;

  // Inserts `count` characters with their advances (attributes 0) at the caret column, which
  // advances past them. 0 for nothing to insert or when the buffers cannot grow.
  int InsertAtCaret(const WCHAR* chars, const int* advances, int count, int fontHeight);
  // Inserts at `column` without touching the caret column; attributes may be null (0).
  int InsertAt(int column, const WCHAR* chars, const int* advances, const BYTE* attributes, int count,
               int fontHeight);
  // Removes characters [from, from + count).
  void Remove(int from, int count);
  int Length() const { return length; }
  int Height() const { return bottom - top; }
  // The sum of the advances of the characters before `column`.
  int XOf(int column) const;
  int Width() const { return XOf(length); }

  int left = 3;
  int top = 3, bottom = 3;
  DWORD reserved = 0;
  CQvEditLine* prev = nullptr;
  CQvEditLine* next = nullptr;
  WCHAR* text = nullptr;
  int* widths = nullptr;
  BYTE* attributes = nullptr;
  int caretColumn = 0;
  int capacity = 0;
  int selStart = -1, selEnd = -1;
  int hardBreak = 0;
  int length = 0;

  // Room for `needed` characters (the first allocation sets the line's height).
  bool Reserve(int needed, int fontHeight);
};

// Notifications to the host window.
#define QV_EDIT_NOTIFY_CHAR (WM_USER + 1)       // lParam: the typed character, or 0: text emptied
#define QV_EDIT_NOTIFY_SELECTION (WM_USER + 2)  // lParam 1: a selection began, 0: it ended

// Undo kinds.
#define QV_UNDO_NONE 0
#define QV_UNDO_INSERT 1
#define QV_UNDO_DELETE 2
#define QV_UNDO_BACKSPACE 3

class CQvEditEngine {
 public:
  explicit CQvEditEngine(CWnd* host);
  virtual ~CQvEditEngine();
  CQvEditEngine(const CQvEditEngine&) = delete;
  CQvEditEngine& operator=(const CQvEditEngine&) = delete;

  // ---- settings (1 when something changed)
  int SetForbidString(const WCHAR* text);
  int SetPermitString(const WCHAR* text);
  int SetLimitText(int limit);
  int SetMultiLine(int flag);
  int SetScrollBars(int style);
  int SetBorderStyle(int style);
  int SetReadOnly(int flag);
  int SetEnabled(int flag);
  int SetModify(int flag);
  int SetSelectionEnabled(int flag);
  int SetFont(HFONT font);
  int OnSetFont(HFONT font);
  int SetViewSize(int width, int height);
  void SetTextColor(COLORREF color) { textColor_ = color; }
  void SetCharNotify(int flag) { charNotify_ = flag; }

  int GetLimitText() const { return maxLength_; }
  int GetTextLength() const { return textLength_; }
  int IsMultiLine() const { return multiLine_; }
  int IsReadOnly() const { return readOnly_; }
  int IsEnabled() const { return enabled_; }
  int GetModify() const { return modified_; }
  int GetScrollBarStyle() const { return scrollBarStyle_; }
  int GetBorderStyle() const { return borderStyle_; }
  HFONT GetFont() const { return font_; }
  // The textkit font the engine draws with (null before a font was set); hosts draw with it too.
  HTKFONT GetTkFont() const { return tkFont_; }
  const TEXTMETRICA& Metrics() const { return metrics_; }
  RECT GetTextRect() const { return textRect_; }
  int GetHScrollOffset() const { return hOffset_; }
  int GetVScrollOffset() const { return vOffset_; }
  int GetWidestLineWidth() const { return widest_; }
  HWND GetHScrollBar() const { return hBar_; }
  HWND GetVScrollBar() const { return vBar_; }
  HWND GetSizeBox() const { return sizeBox_; }
  bool IsWordWrap() const;

  // ---- text
  WCHAR* GetText() const;  // new[]; null when empty
  int SetText(const WCHAR* text, int repaint);
  int Rebuild(int repaint);
  int IsEmpty() const;
  int GetLineCount() const;
  int GetFirstVisibleLine() const { return NumberOf(firstVisible_); }
  int GetCaretLine() const { return NumberOf(current_); }
  int GetCaretColumn() const { return current_->caretColumn; }
  int LineLength(int line) const;
  WCHAR* GetLine(int line) const;  // new[]
  int LineFromChar(int position) const;
  int CharsThroughLine(int line) const;
  int GetCharAttr(int line, int column) const;
  void SetCharAttr(int line, int column, int value);
  void EmptyUndoBuffer();
  int GetUndoKind() const { return undoKind_; }
  // The caret's place as a text position.
  int GetCaretPosition() const { return PositionOf(current_, current_->caretColumn); }

  // ---- insertion, deletion, undo
  int InsertString(const WCHAR* text, int repaint);
  int InsertText(const WCHAR* text);
  int InsertAnsiString(const char* text, int repaint);
  int InsertLineBreak(int moveCaret, int record);
  int InsertTypedChar(WCHAR c);
  int DeleteAtCaret(int kind);
  int DeleteSelection();
  int Undo();

  // ---- caret, selection and input
  int OnLButtonDown(UINT flags, POINT point);
  int OnMouseMove(UINT flags, POINT point);
  int OnLButtonDblClk(UINT flags, POINT point);
  int OnKeyDown(UINT key, UINT data);
  int OnChar(UINT c, UINT data);
  int InsertChar(WCHAR c);
  int OnSetFocus();
  int OnKillFocus();
  int OnInputLangChange(DWORD charset, DWORD layout);
  int SetSel(int start, int end);
  int SelectAll();
  void CancelSelection();
  int IsAllSelected() const;
  WCHAR* GetSelText() const;  // new[]; null without a selection
  bool HasSelection() const { return selFirst_ != nullptr; }
  void SetCaret(int line, int column);
  int CopyToClipboard();
  int Cut();
  int Paste();
  void HideCaret();
  int HasFocus() const { return focus_; }

  // ---- view
  void Draw(HDC dc, const RECT& rect);
  int OnHScroll(UINT code, int position);
  int OnVScroll(UINT code, int position);
  int ScrollCaretIntoView();
  void RepaintFrom(CQvEditLine* line);
  void UpdateScrollRanges();
  void LayoutScrollBars();
  void ScrollUp(int kind, int count);
  void ScrollDown(int kind, int count);
  // A page or end scroll: the line at the top, everything drawn again.
  void ShowFromLine(CQvEditLine* first);
  void ScrollLeft(int kind, int count);
  void ScrollRight(int kind, int count);

  // The line object of a number (null beyond the last line); for the hosts and tests.
  CQvEditLine* LineAt(int line) const;

 private:
  HWND Hwnd() const;
  CQvEditLine* Last() const { return head_->prev; }
  int NumberOf(const CQvEditLine* line) const;
  int PositionOf(const CQvEditLine* line, int column) const;
  CQvEditLine* LineOfPosition(int position, int* column, bool endBelongs) const;
  void ClearLines();
  CQvEditLine* NewLineAfter(CQvEditLine* line);
  void Unlink(CQvEditLine* line);
  void ShiftFrom(CQvEditLine* line, int dy);
  bool Measure(const WCHAR* chars, int count, int* out);
  bool Allowed(WCHAR c) const;
  static bool IsControl(WCHAR c);

  // insertion internals
  int InsertChunk(const WCHAR* chunk, int count, int withBreak);
  int InsertWrapped(const WCHAR* chunk, int count, int moveCaret, int repaint);
  int InsertWrappedAt(CQvEditLine* line, const WCHAR* chunk, const int* advances, int count, int moveCaret,
                      int repaint);
  // Returns the last line it changed; *added tells whether it made a new line.
  CQvEditLine* Rewrap(CQvEditLine* line, bool* added = nullptr);
  void JoinLines(CQvEditLine* first, CQvEditLine* last);
  void Merge(CQvEditLine* first, CQvEditLine* merged);
  void UndoRunCheck();
  void RecordUndo(int kind, const WCHAR* text, int count);
  bool UndoReserve(int needed);

  // selection internals
  void SetSelection(CQvEditLine* anchor, int anchorColumn, CQvEditLine* caret, int caretColumn);
  void MoveCaret(int column, bool extend, CQvEditLine* to);
  void SetCurrentLine(CQvEditLine* line, bool place);
  void ShowCaret();
  void DestroyCaret();
  bool InWord(WCHAR c) const;
  int WordStart(const CQvEditLine* line, int column, bool skip) const;
  int WordEnd(const CQvEditLine* line, int column, bool skip) const;
  int EndPosition(const CQvEditLine* line) const;
  int ColumnNearest(const CQvEditLine* line, int x) const;
  CQvEditLine* HitLine(int y) const;
  int HitColumn(const CQvEditLine* line, int x) const;
  void NotifySelection(int state);
  bool ShiftDown() const;
  bool CtrlDown() const;

  // view internals
  COLORREF BackColor() const;
  COLORREF ForeColor() const;
  void DrawLine(HDC dc, CQvEditLine* line, POINT origin, bool whole);
  void DrawRun(HDC dc, CQvEditLine* line, int from, int to, POINT origin, bool selected);
  void RedrawLine(CQvEditLine* line);
  void FillRest(HDC dc, int top, POINT origin);
  void ApplyOffsets(int h, int v);
  void SetBarPositions();
  void RecomputeWidest();
  void ScrollPixels(int dx, int dy);
  int VisibleLineCount() const;
  bool BeginText(HDC dc, POINT origin);
  void EndText(HDC dc);

  CWnd* host_;
  CQvEditLine* selFirst_ = nullptr;
  CQvEditLine* selLast_ = nullptr;
  CQvEditLine* current_ = nullptr;
  CQvEditLine* firstVisible_ = nullptr;
  CQvEditLine* head_ = nullptr;
  int hOffset_ = 0, vOffset_ = 0;
  int textLength_ = 0;
  HWND hBar_ = nullptr, vBar_ = nullptr, sizeBox_ = nullptr;
  HFONT font_ = nullptr;
  int maxLength_ = 1024;
  int multiLine_ = 0;
  WCHAR* permit_ = nullptr;
  WCHAR* forbid_ = nullptr;
  WORD scrollBarStyle_ = 0;
  int enabled_ = 1;
  WORD borderStyle_ = 1;
  COLORREF textColor_;
  int readOnly_ = 0;
  int modified_ = 0;
  int selectionEnabled_ = 1;
  int undoKind_ = 0;
  WCHAR* undoText_ = nullptr;
  int undoCapacity_ = 0;
  int undoLength_ = 0;
  int undoLine_ = -1, undoColumn_ = -1;
  HIMC imeContext_ = nullptr;
  RECT corner_{};
  RECT textRect_{3, 3, 0, 0};
  int charNotify_ = 0;
  int widest_ = 0;
  int focus_ = 0;
  TEXTMETRICA metrics_{};

  // The anchor of the selection (the end the caret is not at).
  CQvEditLine* anchorLine_ = nullptr;
  int anchorColumn_ = 0;
  HTKFONT tkFont_ = nullptr;
  // Each character's advance alone in the engine's font, as measured once.
  std::unordered_map<WCHAR, int> advances_;
  // Text drawing in progress: what BeginText saved.
  COLORREF savedBack_ = 0, savedText_ = 0;
  int savedMode_ = 0;
  HTKFONT savedFont_ = nullptr;
};

// The engines' shared textkit context (null while no engine lives); for tests.
HTKCONTEXT QvEditSharedContext();
