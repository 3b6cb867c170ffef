// The text edit engine on a headless host window: the text model and its filters, word wrap,
// undo, caret and selection, the clipboard, the view geometry and what it paints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pel/shell.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvedit.h"
#include "qvtestcheck.h"
#include "user/caret.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {

// Runs the edit engine on a bare popup window and checks its text, selection, undo, clipboard,
// geometry and pixels. The host window passes painting to the engine and records the two
// notifications it sends back; the Edit fixture builds both and calls the engine's handlers
// directly, with modifier keys set in the simulated keyboard state. The engine needs a live host
// window, gets its font before its view size, and must be deleted before that window goes. Text
// comes back as arrays the caller owns. Expected positions are worked out from a fixed character
// advance and a text margin of 3 pixels.
struct Host : CWnd {
  CQvEditEngine* engine = nullptr;
  // The message with its LPARAM. A typing notification carries a pointer, stored as 1 so that it
  // can be compared; 0 means that a deletion emptied the text.
  std::vector<std::pair<UINT, LPARAM>> notes;
  std::u16string typed;  // the characters the typing notification announced
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Painting reaches the engine only while engine is set, so the pointer must be cleared when
    // the engine is deleted and the window lives on.
    if (msg == WM_PAINT && engine) {
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& r) { engine->Draw(dc, r); });
      return 0;
    }
    if (msg == QV_EDIT_NOTIFY_CHAR || msg == QV_EDIT_NOTIFY_SELECTION) {
      notes.emplace_back(msg, msg == QV_EDIT_NOTIFY_CHAR && lParam ? 1 : lParam);
      if (msg == QV_EDIT_NOTIFY_CHAR && lParam) typed += *reinterpret_cast<const WCHAR*>(lParam);
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

// Takes over the new[] array the engine returns and frees it. Null turns into an empty string, so
// a test that must tell the two apart calls the engine's getter itself.
std::u16string Take(WCHAR* s) {
  std::u16string out = s ? std::u16string(s) : std::u16string();
  delete[] s;
  return out;
}

struct Edit : ::testing::Test {
  static constexpr int kW = 200, kH = 100;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "edit", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr));
    // A fixed-pitch face, so that every ASCII character has the same advance.
    font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
    Make();
  }
  // The engine goes before its window and its font, and engine is cleared so that no late paint
  // reaches it. The simulated keys live outside the fixture; one left down would change the next
  // test.
  void TearDown() override {
    delete e;
    host.engine = nullptr;
    host.DestroyWindow();
    DeleteObject(font);
    pel::user::SetKeyDown(VK_SHIFT, false);
    pel::user::SetKeyDown(VK_CONTROL, false);
  }
  // Replaces any earlier engine, so a test can call it again to get back to default settings. On
  // the first call e is null and the delete does nothing.
  void Make() {
    delete e;
    e = new CQvEditEngine(&host);
    host.engine = e;
    e->SetFont(font);
    e->SetViewSize(kW, kH);
  }
  // With the fixed-pitch font the average width is every ASCII character's advance. Column n
  // therefore starts at 3 + n * Advance(), and the mouse tests add 1 to land inside the character.
  int Advance() const { return e->Metrics().tmAveCharWidth; }
  std::u16string Text() const { return Take(e->GetText()); }
  std::u16string Sel() const { return Take(e->GetSelText()); }
  // Goes straight to OnChar, one UTF-16 unit at a time, with no key-down before it.
  void Type(const std::u16string& s) {
    for (char16_t c : s) e->OnChar(c, 0);
  }
  // OnKeyDown takes no modifier arguments, so Shift and Ctrl are set in the keyboard state around
  // the call and released again; a key left down would affect the calls after it.
  int Key(UINT vk, bool shift = false, bool ctrl = false) {
    pel::user::SetKeyDown(VK_SHIFT, shift);
    pel::user::SetKeyDown(VK_CONTROL, ctrl);
    int r = e->OnKeyDown(vk, 0);
    pel::user::SetKeyDown(VK_SHIFT, false);
    pel::user::SetKeyDown(VK_CONTROL, false);
    return r;
  }
  // Multi-line with word wrap `chars` characters wide.
  void WrapAt(int chars) {
    e->SetMultiLine(1);
    e->SetBorderStyle(0);
    // The sum is the margin of 3, the characters, 2 pixels right of the text rectangle and 2 more
    // the wrap keeps free at its edge. With an advance of 6, ten characters need 3 + 60 + 2 + 2 =
    // 67, and an eleventh wraps.
    e->SetViewSize(3 + chars * Advance() + 2 + 2, kH);
    ASSERT_TRUE(e->IsWordWrap());
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(host.m_hWnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(host.m_hWnd, dc);
    return c;
  }
  // Counts the pixels of exactly this colour inside a client rectangle.
  int Count(COLORREF color, RECT r) { return qvtest::CountClientPixels(host.m_hWnd, r, color); }
  Host host;
  CQvEditEngine* e = nullptr;
  HFONT font = nullptr;
};

TEST_F(Edit, BreaksCountTwoAndSingleLineDropsThem) {
  e->SetText(u"ab\r\ncd", 0);
  EXPECT_EQ(e->GetTextLength(), 4);
  EXPECT_EQ(Text(), u"abcd");
  e->SetMultiLine(1);  // rebuilt from "abcd": the break is gone for good
  EXPECT_EQ(e->GetLineCount(), 1);
  e->SetText(u"ab\r\ncd", 0);
  EXPECT_EQ(e->GetTextLength(), 6);
  EXPECT_EQ(e->GetLineCount(), 2);
  EXPECT_EQ(Text(), u"ab\r\ncd");
  // A line's length includes its break: 2 characters and CR LF make 4. The last line has no break,
  // and an index past the end gives -1.
  EXPECT_EQ(e->LineLength(0), 4);
  EXPECT_EQ(e->LineLength(1), 2);
  EXPECT_EQ(e->LineLength(2), -1);
  EXPECT_EQ(e->CharsThroughLine(0), 4);
  // Here a line index out of range gives 0, where LineLength gives -1.
  EXPECT_EQ(e->CharsThroughLine(-1), 0);
  EXPECT_EQ(e->CharsThroughLine(5), 0);
  EXPECT_EQ(Take(e->GetLine(0)), u"ab\r\n");
  EXPECT_EQ(e->GetLine(2), nullptr);
  EXPECT_EQ(e->LineFromChar(-1), -1);
  EXPECT_EQ(e->LineFromChar(7), -1);
  EXPECT_EQ(e->LineFromChar(3), 0);
  EXPECT_EQ(e->LineFromChar(4), 1);
  EXPECT_EQ(e->LineFromChar(6), 1);
  e->SetMultiLine(0);
  EXPECT_EQ(Text(), u"abcd");
  EXPECT_EQ(e->GetLineCount(), 1);
  // Breaks alone go too.
  e->SetMultiLine(1);
  e->SetText(u"\r\n\r\n", 0);
  // Two breaks make three lines, the last one empty.
  EXPECT_EQ(e->GetLineCount(), 3);
  e->SetMultiLine(0);
  EXPECT_TRUE(e->IsEmpty());
  EXPECT_EQ(e->GetLineCount(), 1);
  e->SetText(nullptr, 0);
  EXPECT_TRUE(e->IsEmpty());
  // Empty text is returned as null, not as an empty string, though the line count stays at 1.
  EXPECT_EQ(e->GetText(), nullptr);
}

TEST_F(Edit, SettingsRefuseWhatIsOutOfRange) {
  e->SetText(u"abcde", 0);
  // The text has 5 characters, so a limit of 3 is refused and a limit of exactly 5 is accepted.
  EXPECT_EQ(e->SetLimitText(3), 0);
  EXPECT_EQ(e->SetLimitText(70000), 0);
  EXPECT_EQ(e->SetLimitText(1024), 0);  // unchanged
  EXPECT_EQ(e->SetLimitText(5), 1);
  EXPECT_EQ(e->SetBorderStyle(3), 0);
  EXPECT_EQ(e->SetBorderStyle(0x8001), 0);
  EXPECT_EQ(e->SetScrollBars(4), 0);
  EXPECT_EQ(e->SetScrollBars(-1), 0);
  EXPECT_EQ(e->SetPermitString(nullptr), 0);  // null is the empty string it already has
  EXPECT_EQ(e->SetPermitString(u"0123456789"), 1);
  // The setters answer 1 for a change, so repeating the same value gives 0, just like a refusal.
  EXPECT_EQ(e->SetPermitString(u"0123456789"), 0);
}

TEST_F(Edit, InsertionDropsWhatTheFiltersRefuse) {
  struct Case {
    const char* what;
    int multiLine, limit;
    const char16_t *permit, *forbid, *text, *want;
  };
  const Case cases[] = {
      {"the maximum length keeps the first five", 0, 5, u"", u"", u"abcdefg", u"abcde"},
      {"a forbidden hyphen", 0, 1024, u"", u"-", u"1-2", u"12"},
      {"only the permitted digits", 0, 1024, u"0123456789", u"", u"1a2b", u"12"},
      {"a tab", 1, 1024, u"", u"", u"a\tb", u"ab"},
      {"CR LF in single-line mode", 0, 1024, u"", u"", u"a\r\nb", u"ab"},
      {"CR LF in multi-line mode", 1, 1024, u"", u"", u"a\r\nb", u"a\r\nb"},
      {"lone CR and LF", 1, 1024, u"", u"", u"a\rb\nc", u"abc"},
      {"a break needs two characters of room", 1, 4, u"", u"", u"abc\r\nd", u"abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so that limits and filters do not carry over to the next.
    Make();
    e->SetMultiLine(c.multiLine);
    e->SetLimitText(c.limit);
    e->SetPermitString(c.permit);
    e->SetForbidString(c.forbid);
    // The result is 1 even when part of the text was dropped; what the filters refused shows only
    // in the text read back.
    EXPECT_EQ(e->InsertText(c.text), 1);
    EXPECT_EQ(Text(), c.want);
    EXPECT_EQ(e->GetTextLength(), static_cast<int>(std::u16string(c.want).size()));
  }
}

TEST_F(Edit, TypedCharactersReportWhyTheyWereRefused) {
  e->SetPermitString(u"0123456789");
  // A refused character typed over a selection leaves it be.
  e->SetText(u"12", 0);
  e->SetSel(0, -1);
  // OnChar answers a plain 0 for a refusal; the reason comes from InsertTypedChar below: -2 for a
  // character outside the permitted set, -1 for full text, 0 for a tab and 1 for success.
  EXPECT_EQ(e->OnChar(u'a', 0), 0);
  EXPECT_EQ(e->OnChar(9, 0), 0);
  EXPECT_EQ(Sel(), u"12");
  e->SetText(nullptr, 0);
  EXPECT_EQ(e->InsertTypedChar(u'a'), -2);
  EXPECT_EQ(e->InsertTypedChar(u'\t'), 0);
  EXPECT_TRUE(e->IsEmpty());
  e->SetLimitText(2);
  EXPECT_EQ(e->InsertTypedChar(u'1'), 1);
  EXPECT_EQ(e->InsertTypedChar(u'2'), 1);
  EXPECT_EQ(e->InsertTypedChar(u'3'), -1);
  EXPECT_EQ(Text(), u"12");
  // Enter needs room for two characters.
  e->SetMultiLine(1);
  e->SetText(u"12", 0);
  // The two digits and a break need 4, so a limit of 3 refuses Enter and 4 lets it through.
  e->SetLimitText(3);
  EXPECT_EQ(e->OnChar(13, 0), 0);
  e->SetLimitText(4);
  EXPECT_EQ(e->OnChar(13, 0), 1);
  EXPECT_EQ(Text(), u"12\r\n");
  e->SetMultiLine(0);
  e->SetText(u"12", 0);
  // The host hears of each typed character, and of a deletion that empties the text.
  e->SetCharNotify(1);
  e->SetLimitText(3);
  host.notes.clear();
  Type(u"3");
  EXPECT_EQ(host.typed, u"3");
  e->SetPermitString(nullptr);
  e->SetText(u"x", 0);
  e->SetCaret(0, 0);
  host.notes.clear();
  EXPECT_EQ(Key(VK_DELETE), 1);
  EXPECT_TRUE(e->IsEmpty());
  ASSERT_FALSE(host.notes.empty());
  // The last notification is the one without a character, which stands for text that has just
  // become empty.
  EXPECT_EQ(host.notes.back(), std::make_pair(UINT(QV_EDIT_NOTIFY_CHAR), LPARAM(0)));
}

TEST_F(Edit, UndoTakesBackARunAndRedoesItSelected) {
  e->SetText(u"xy", 0);
  e->SetCaret(0, 1);
  Type(u"abc");
  EXPECT_EQ(Text(), u"xabcy");
  // 26 is Ctrl+Z. One undo takes back the whole run typed at one place, and the next one puts it
  // in again, so undo works as a toggle.
  EXPECT_EQ(e->OnChar(26, 0), 1);
  EXPECT_EQ(Text(), u"xy");
  EXPECT_EQ(e->OnChar(26, 0), 1);
  EXPECT_EQ(Text(), u"xabcy");
  EXPECT_EQ(Sel(), u"abc");

  // Delete then Backspace at one place make one record.
  e->SetText(u"abcd", 0);
  e->SetCaret(0, 2);
  // Delete takes the c after the caret and Backspace the b before it. The single record reports
  // the later kind, and one undo restores both.
  EXPECT_EQ(Key(VK_DELETE), 1);
  EXPECT_EQ(e->OnChar(8, 0), 1);
  EXPECT_EQ(Text(), u"ad");
  EXPECT_EQ(e->GetUndoKind(), QV_UNDO_BACKSPACE);
  e->Undo();
  EXPECT_EQ(Text(), u"abcd");

  // A run typed elsewhere starts a new record.
  e->SetText(u"----", 0);
  e->SetCaret(0, 1);
  Type(u"ab");
  // In "-ab---" column 5 lies before the last hyphen, away from where the first run ended at 3, so
  // undo takes back cd and leaves ab.
  e->SetCaret(0, 5);
  Type(u"cd");
  EXPECT_EQ(Text(), u"-ab--cd-");
  e->Undo();
  EXPECT_EQ(Text(), u"-ab---");

  // A pasted run with a break is undone whole.
  e->SetMultiLine(1);
  e->SetText(u"", 0);
  e->InsertText(u"ab\r\ncd");
  EXPECT_EQ(e->GetLineCount(), 2);
  e->Undo();
  EXPECT_TRUE(e->IsEmpty());
  e->Undo();
  EXPECT_EQ(Text(), u"ab\r\ncd");
  EXPECT_EQ(Sel(), u"ab\r\ncd");
}

TEST_F(Edit, WordWrapMovesTheOverflowAndADeletionPullsItBack) {
  WrapAt(10);
  Type(u"abcdefghij");
  EXPECT_EQ(e->GetLineCount(), 1);
  // Marks the tenth character, j, to show below that a line keeps its attributes when the text
  // after it wraps.
  e->SetCharAttr(0, 9, 1);
  Type(u"kl");
  ASSERT_EQ(e->GetLineCount(), 2);
  EXPECT_EQ(Take(e->GetLine(0)), u"abcdefghij");
  EXPECT_EQ(Take(e->GetLine(1)), u"kl");
  // A soft wrap is not a break: the line is marked 0 and adds nothing to the length, which stays
  // at 12.
  EXPECT_EQ(e->LineAt(0)->hardBreak, 0);
  EXPECT_EQ(e->GetCaretLine(), 1);
  EXPECT_EQ(e->GetCaretColumn(), 2);
  EXPECT_EQ(e->GetCharAttr(0, 9), 1);
  EXPECT_EQ(e->GetTextLength(), 12);
  // Typing in the first line pushes its last character over, which loses its attribute.
  e->SetCaret(0, 0);
  Type(u"0");
  // The line holds ten characters, so the inserted 0 pushes j down in front of kl.
  EXPECT_EQ(Take(e->GetLine(1)), u"jkl");
  EXPECT_EQ(e->GetCharAttr(1, 0), 0);
  EXPECT_EQ(e->GetCaretLine(), 0);
  EXPECT_EQ(e->GetCaretColumn(), 1);
  // Deleting in the first line pulls text back from the continuation.
  EXPECT_EQ(e->OnChar(8, 0), 1);
  EXPECT_EQ(e->OnChar(8, 0), 0);  // at the start of the text
  Key(VK_DELETE);
  Key(VK_DELETE);
  // Backspace took the 0 away and the two deletions a and b. The ten characters left fit one line,
  // so the continuation line disappears.
  EXPECT_EQ(Take(e->GetLine(0)), u"cdefghijkl");
  EXPECT_EQ(e->GetLineCount(), 1);
  EXPECT_EQ(Text(), u"cdefghijkl");
  // Enter inside a soft-wrapped line ends the paragraph there; the rest goes before the next line.
  e->SetText(u"abcdefghijklmnop", 0);
  ASSERT_EQ(e->GetLineCount(), 2);
  e->SetCaret(0, 4);
  // The 16 characters stood as 10 and 6. After the break the remaining 12 are wrapped afresh into
  // 10 and 2, instead of keeping efghij as a short line of its own.
  EXPECT_EQ(e->OnChar(13, 0), 1);
  EXPECT_EQ(Text(), u"abcd\r\nefghijklmnop");
  EXPECT_EQ(Take(e->GetLine(0)), u"abcd\r\n");
  EXPECT_EQ(Take(e->GetLine(1)), u"efghijklmn");
  EXPECT_EQ(Take(e->GetLine(2)), u"op");
  EXPECT_EQ(e->GetCaretLine(), 1);
  EXPECT_EQ(e->GetCaretColumn(), 0);
  // Line tops follow each other.
  for (int i = 1; i < e->GetLineCount(); ++i) EXPECT_EQ(e->LineAt(i)->top, e->LineAt(i - 1)->bottom);
}

TEST_F(Edit, DoubleClickSelectsBothHalvesOfAWrappedWord) {
  WrapAt(10);
  e->SetText(u"ab cdefghijklmn op", 0);
  ASSERT_EQ(Take(e->GetLine(0)), u"ab cdefghi");
  ASSERT_EQ(Take(e->GetLine(1)), u"jklmn op");
  CQvEditLine* second = e->LineAt(1);
  POINT inside{3 + Advance() * 2 + 1, second->top + 2};
  e->OnLButtonDown(0, inside);
  e->OnLButtonDblClk(0, inside);
  EXPECT_EQ(Sel(), u"cdefghijklmn");
  EXPECT_EQ(e->GetCaretLine(), 1);
  EXPECT_EQ(e->GetCaretColumn(), 5);
  // On the first half too.
  POINT first{3 + Advance() * 4 + 1, e->LineAt(0)->top + 2};
  e->OnLButtonDown(0, first);
  e->OnLButtonDblClk(0, first);
  EXPECT_EQ(Sel(), u"cdefghijklmn");
  // A word within one line.
  POINT op{3 + Advance() * 6 + 1, second->top + 2};
  e->OnLButtonDown(0, op);
  e->OnLButtonDblClk(0, op);
  EXPECT_EQ(Sel(), u"op");
}

TEST_F(Edit, SelectionByKeysMouseAndSetSel) {
  e->SetText(u"abcdef", 0);
  EXPECT_EQ(e->SetSel(0, -1), 1);
  EXPECT_TRUE(e->IsAllSelected());
  // Both ends are inclusive, so equal ends select one character instead of none.
  EXPECT_EQ(e->SetSel(2, 2), 1);
  EXPECT_EQ(Sel(), u"c");
  EXPECT_EQ(e->SetSel(1, 6), 0);  // the end is inclusive: the length itself is no character
  EXPECT_EQ(e->SetSel(1, 5), 1);
  EXPECT_EQ(Sel(), u"bcdef");
  // A start of -1 clears the selection and still counts as success.
  EXPECT_EQ(e->SetSel(-1, 0), 1);
  EXPECT_FALSE(e->HasSelection());

  e->SetCaret(0, 1);
  host.notes.clear();
  Key(VK_RIGHT, true);
  Key(VK_RIGHT, true);
  Key(VK_LEFT, true);
  EXPECT_EQ(Sel(), u"b");
  Key(VK_LEFT, true);
  EXPECT_FALSE(e->HasSelection());
  // Four key presses give just two notifications: 1 when a selection appears and 0 when it is
  // gone. Growing or shrinking it in between is not reported.
  ASSERT_EQ(host.notes.size(), 2u);
  EXPECT_EQ(host.notes[0].second, 1);
  EXPECT_EQ(host.notes[1].second, 0);
  // Shift+Left past the anchor selects the other side.
  Key(VK_LEFT, true);
  EXPECT_EQ(Sel(), u"a");

  // Dragging the mouse.
  const int y = e->LineAt(0)->top + 2;
  e->OnLButtonDown(MK_LBUTTON, {3 + Advance() * 1 + 1, y});
  // The end of a drag is a caret position, not a character: from column 1 to column 4 the
  // selection covers 1, 2 and 3.
  e->OnMouseMove(MK_LBUTTON, {3 + Advance() * 4 + 1, y});
  EXPECT_EQ(Sel(), u"bcd");
  // With Shift the click keeps the anchor at column 1 and moves the other end to 5.
  e->OnLButtonDown(MK_LBUTTON | MK_SHIFT, {3 + Advance() * 5 + 1, y});
  EXPECT_EQ(Sel(), u"bcde");
  // Across a break.
  e->SetMultiLine(1);
  e->SetText(u"ab\r\ncd", 0);
  // The break takes positions 2 and 3 of "ab\r\ncd", so ending at 3 selects it whole and ending at
  // 4 adds the c.
  e->SetSel(1, 3);
  EXPECT_EQ(Sel(), u"b\r\n");
  e->SetSel(1, 4);
  EXPECT_EQ(Sel(), u"b\r\nc");
  Key(VK_DELETE);
  // Removing the break along with b and c joins the two lines.
  EXPECT_EQ(Text(), u"ad");
  EXPECT_EQ(e->GetTextLength(), 2);
  // Losing the focus drops the selection.
  e->OnSetFocus();
  e->SetSel(0, -1);
  e->OnKillFocus();
  EXPECT_FALSE(e->HasSelection());
}

TEST_F(Edit, KeysMoveTheCaretByCharactersWordsAndLines) {
  e->SetMultiLine(1);
  e->SetText(u"one two\r\nthree", 0);
  e->SetCaret(0, 0);
  Key(VK_RIGHT, false, true);
  // Ctrl+Right stops at the end of the word, column 3, and not at the start of the next one.
  EXPECT_EQ(e->GetCaretColumn(), 3);
  Key(VK_END);
  EXPECT_EQ(e->GetCaretColumn(), 7);
  Key(VK_RIGHT);
  EXPECT_EQ(e->GetCaretLine(), 1);
  EXPECT_EQ(e->GetCaretColumn(), 0);
  Key(VK_LEFT);
  EXPECT_EQ(e->GetCaretLine(), 0);
  EXPECT_EQ(e->GetCaretColumn(), 7);
  Key(VK_DOWN);
  EXPECT_EQ(e->GetCaretLine(), 1);
  // Column 7 does not exist in "three", so the caret stops at its end, column 5.
  EXPECT_EQ(e->GetCaretColumn(), 5);
  Key(VK_HOME, false, true);
  EXPECT_EQ(e->GetCaretLine(), 0);
  Key(VK_END, true, true);
  EXPECT_EQ(Sel(), u"one two\r\nthree");
  // 0 reports a key the engine has no use for.
  EXPECT_EQ(Key(VK_F1), 0);
  // Read-only: Home goes to the start of the text, End only scrolls.
  e->SetReadOnly(1);
  e->SetCaret(1, 2);
  Key(VK_HOME);
  EXPECT_EQ(e->GetCaretLine(), 0);
  EXPECT_EQ(e->GetCaretColumn(), 0);
  EXPECT_EQ(Key(VK_DELETE), 0);
  EXPECT_EQ(e->OnChar(u'x', 0), 0);
  EXPECT_EQ(Text(), u"one two\r\nthree");
}

TEST_F(Edit, CopyPutsBothTextFormatsAndPasteTakesEither) {
  e->SetText(u"日本 abc", 0);
  EXPECT_EQ(e->OnChar(3, 0), 0);  // nothing selected: nothing copied
  e->SetSel(0, -1);
  // Copied, the two blocks are the clipboard's until it is emptied.
  const size_t blocks = pel::win32::GlobalBlockCount();
  EXPECT_EQ(e->CopyToClipboard(), 1);
  // One block for each text format. They stay allocated after the call because the clipboard owns
  // them; emptying it brings the count back down.
  EXPECT_EQ(pel::win32::GlobalBlockCount(), blocks + 2);
  ASSERT_TRUE(OpenClipboard(host.m_hWnd));
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(wide && narrow);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"日本 abc");
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "日本 abc");
  GlobalUnlock(wide);
  GlobalUnlock(narrow);
  // Shift-JIS text set alone is pasted converted.
  EmptyClipboard();
  EXPECT_EQ(pel::win32::GlobalBlockCount(), blocks);
  const char sjis[] = "かな";
  HGLOBAL h = GlobalAlloc(GHND, sizeof(sjis));
  std::memcpy(GlobalLock(h), sjis, sizeof(sjis));
  GlobalUnlock(h);
  // From here the clipboard owns the block, so the test does not free it.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  // The pair -1, -1 puts the caret at the end of the text, and the paste is appended there.
  e->SetCaret(-1, -1);
  EXPECT_EQ(e->OnChar(22, 0), 1);
  EXPECT_EQ(Text(), u"日本 abcかな");
  // Cut takes the selection away; read-only refuses to cut or paste.
  e->SetSel(0, 1);
  // 24 is Ctrl+X. Positions 0 and 1 are the two Japanese characters, so the text left starts with
  // the space.
  EXPECT_EQ(e->OnChar(24, 0), 1);
  EXPECT_EQ(Text(), u" abcかな");
  e->SetReadOnly(1);
  e->SetSel(0, 0);
  EXPECT_EQ(e->Cut(), 0);
  EXPECT_EQ(e->Paste(), 0);
  // 0 says only that the text did not change; the copy is made, as the clipboard shows below. It
  // also drops the selection.
  EXPECT_EQ(e->OnChar(3, 0), 0);  // Ctrl+C still copies
  EXPECT_FALSE(e->HasSelection());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))), u" ");
  CloseClipboard();
}

TEST_F(Edit, GeometryOfBordersAndBars) {
  e->SetScrollBars(3);
  e->SetViewSize(kW, kH);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  auto rectOf = [&](HWND bar) {
    RECT r{};
    GetWindowRect(bar, &r);
    // Turns the bar's screen rectangle into client coordinates, treating it as two points.
    MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  ASSERT_TRUE(e->GetVScrollBar() && e->GetHScrollBar() && e->GetSizeBox());
  RECT v = rectOf(e->GetVScrollBar()), h = rectOf(e->GetHScrollBar());
  EXPECT_EQ(v.left, kW - cx - 2);
  EXPECT_EQ(v.top, 2);
  // With the 2-pixel border the vertical bar stops above the horizontal one, and the horizontal
  // bar ends where the vertical begins, which leaves the corner to the size box.
  EXPECT_EQ(v.bottom, kH - cy - 2);
  EXPECT_EQ(h.top, kH - cy - 2);
  EXPECT_EQ(h.left, 2);
  EXPECT_EQ(h.right, kW - cx - 2);
  RECT t = e->GetTextRect();
  EXPECT_EQ(t.right, v.left);
  EXPECT_EQ(t.bottom, h.top);
  EXPECT_EQ(GetWindowLongA(e->GetVScrollBar(), GWL_STYLE), 0x50000005);
  e->SetScrollBars(0);
  e->SetBorderStyle(0);
  EXPECT_EQ(e->GetVScrollBar(), nullptr);
  EXPECT_EQ(e->GetSizeBox(), nullptr);
  t = e->GetTextRect();
  // Without border and bars the text starts at 3 and ends 2 pixels before the view's edge. The
  // click positions and WrapAt rely on these numbers.
  EXPECT_EQ(t.left, 3);
  EXPECT_EQ(t.top, 3);
  EXPECT_EQ(t.right, kW - 2);
  EXPECT_EQ(t.bottom, kH - 2);
}

TEST_F(Edit, ScrollingFollowsTheCaret) {
  // Single line: past the right edge the caret comes to stand at three quarters.
  e->SetBorderStyle(0);
  const int W = e->GetTextRect().right - e->GetTextRect().left;
  Type(std::u16string(40, u'x'));
  // The offset is zero or negative and is added to the position. With an advance of 6 the caret's
  // place in the text is 3 + 240 = 243, and the offset must bring it to between 141 and 196 in
  // this 200-pixel view.
  const int caretX = 3 + 40 * Advance() + e->GetHScrollOffset();
  EXPECT_LT(e->GetHScrollOffset(), 0);
  EXPECT_LE(caretX, e->GetTextRect().right - 2);
  EXPECT_GE(caretX, W - W / 4 - Advance());
  Key(VK_HOME);
  EXPECT_EQ(e->GetHScrollOffset(), 0);
  // Read-only multi-line with a vertical bar: Page Down moves the thumb to the new first line.
  e->SetMultiLine(1);
  e->SetScrollBars(2);
  std::u16string many;
  for (int i = 0; i < 30; ++i) many += u"line\r\n";
  e->SetText(many.c_str(), 0);
  e->SetReadOnly(1);
  e->UpdateScrollRanges();
  Key(VK_NEXT);
  EXPECT_GT(e->GetFirstVisibleLine(), 0);
  EXPECT_EQ(GetScrollPos(e->GetVScrollBar(), SB_CTL), e->GetFirstVisibleLine());
  // Line tops are stored unscrolled, so the offset that puts the first visible line at the margin
  // is 3 minus its top.
  EXPECT_EQ(e->GetVScrollOffset(), 3 - e->LineAt(e->GetFirstVisibleLine())->top);
  // Dragging the thumb scrolls by the lines between the positions.
  e->OnVScroll(SB_THUMBTRACK, 5);
  EXPECT_EQ(e->GetFirstVisibleLine(), 5);
  EXPECT_EQ(GetScrollPos(e->GetVScrollBar(), SB_CTL), 5);
  e->OnVScroll(SB_TOP, 0);
  EXPECT_EQ(e->GetFirstVisibleLine(), 0);
  EXPECT_EQ(e->GetVScrollOffset(), 0);
  e->OnVScroll(SB_TOP, 0);  // at the top already: nothing
  EXPECT_EQ(e->GetFirstVisibleLine(), 0);
  e->OnVScroll(SB_BOTTOM, 0);
  // Thirty breaks make 31 lines with the empty last one, and the bottom position brings that line,
  // index 30, to the top.
  EXPECT_EQ(e->GetFirstVisibleLine(), e->GetLineCount() - 1);
}

TEST_F(Edit, IncrementalDrawingMatchesAFullRepaint) {
  e->SetMultiLine(1);
  e->SetScrollBars(2);
  std::u16string many;
  for (int i = 0; i < 20; ++i) many += u"row " + std::u16string(1, char16_t(u'A' + i)) + u"\r\n";
  e->SetText(many.c_str(), 0);
  UpdateWindow(host.m_hWnd);
  const RECT t = e->GetTextRect();
  auto grab = [&] { return qvtest::ClientPixels(host.m_hWnd, t); };
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (UINT code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP}) {
    e->OnVScroll(code, 0);
    // Taken before the forced repaint, so it shows what scrolling alone left on the screen.
    // Reading it after the repaint would compare the picture with itself.
    auto moved = grab();
    RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(moved == grab()) << "after scroll code " << code;
  }
  // Three lines down and one up.
  EXPECT_EQ(e->GetFirstVisibleLine(), 2);

  // Edits and selections in a wrapped text draw only what changed, and that must be enough.
  e->SetScrollBars(0);
  e->SetText(u"The quick brown fox jumps over the lazy dog, again and again and again.\r\nEnd", 0);
  ASSERT_TRUE(e->IsWordWrap());
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const RECT t2 = e->GetTextRect();
  auto grab2 = [&] {
    std::vector<COLORREF> px;
    HDC dc = GetDC(host.m_hWnd);
    for (int y = t2.top; y < t2.bottom; ++y)
      for (int x = t2.left; x < t2.right; ++x) px.push_back(GetPixel(dc, x, y));
    ReleaseDC(host.m_hWnd, dc);
    return px;
  };
  // Compares the pixels an edit left with those of a full repaint. It must be called right after
  // the edit, before anything else redraws the window.
  auto same = [&](const char* what) {
    auto now = grab2();
    RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(now == grab2()) << what;
  };
  e->SetCaret(0, 0);
  Type(u"WWW");
  same("typed at the start");
  Type(std::u16string(40, u'i'));
  same("typed a new line's worth");
  Key(VK_DELETE);
  e->OnChar(8, 0);
  same("deleted");
  Key(VK_DOWN, true);
  Key(VK_RIGHT, true);
  same("selected");
  Key(VK_LEFT);
  same("selection cancelled");
}

TEST_F(Edit, PaintsSelectionColoursAndTheDisabledLook) {
  e->SetText(u"WWWWWWWW", 0);
  e->SetSel(2, 5);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvedit_selection.png"));
  const int top = e->LineAt(0)->top, bottom = e->LineAt(0)->bottom;
  // Characters 2 to 5 are selected, both included, so the band runs from column 2 to the start of
  // column 6.
  RECT selected{3 + 2 * Advance(), top, 3 + 6 * Advance(), bottom};
  RECT plain{3, top, 3 + 2 * Advance(), bottom};
  EXPECT_GT(Count(GetSysColor(COLOR_HIGHLIGHT), selected), 0);
  EXPECT_GT(Count(GetSysColor(COLOR_HIGHLIGHTTEXT), selected), 0);
  EXPECT_EQ(Count(GetSysColor(COLOR_HIGHLIGHT), plain), 0);
  EXPECT_GT(Count(GetSysColor(COLOR_WINDOWTEXT), plain), 0);
  EXPECT_EQ(Pixel(kW / 2, kH - 6), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(Pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));  // the sunken border
  EXPECT_EQ(Pixel(1, 1), GetSysColor(COLOR_3DDKSHADOW));

  e->SetEnabled(0);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvedit_disabled.png"));
  RECT line{3, top, 3 + 8 * Advance(), bottom};
  // The selection from above was not cleared by the test; the disabled look simply draws no
  // highlight, with grey text on the face colour.
  EXPECT_EQ(Count(GetSysColor(COLOR_HIGHLIGHT), line), 0);
  EXPECT_GT(Count(GetSysColor(COLOR_GRAYTEXT), line), 0);
  EXPECT_EQ(Count(GetSysColor(COLOR_WINDOWTEXT), line), 0);
  EXPECT_EQ(Pixel(kW / 2, kH - 6), GetSysColor(COLOR_3DFACE));
}

TEST_F(Edit, WrappedJapaneseTextIsDrawnOnEveryLine) {
  e->SetMultiLine(1);
  e->SetScrollBars(2);
  e->SetText(u"日本語の文章を折り返して表示します。長い段落は次の行へ続き、\r\n改行で段落が終わります。", 0);
  ASSERT_TRUE(e->IsWordWrap());
  ASSERT_GE(e->GetLineCount(), 3);
  e->SetCharAttr(0, 0, 1);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvedit_wrapped.png"));
  const int right = e->GetTextRect().right;
  for (int i = 0; i < e->GetLineCount(); ++i) {
    CQvEditLine* l = e->LineAt(i);
    SCOPED_TRACE(i);
    EXPECT_LE(3 + l->Width(), right - 2);  // within the wrap width
    EXPECT_GT(Count(GetSysColor(COLOR_WINDOWTEXT), {3, l->top, right, l->bottom}), 10);
  }
  // The underlined first character: a line in the text colour on its bottom row.
  CQvEditLine* first = e->LineAt(0);
  // The underline fills the bottom row across the character's stored width, so the count must
  // equal that width exactly.
  EXPECT_EQ(Count(GetSysColor(COLOR_WINDOWTEXT), {3, first->bottom - 1, 3 + first->widths[0], first->bottom}),
            first->widths[0]);
}

TEST_F(Edit, CaretFollowsFocusAndStoredAdvances) {
  e->SetText(u"abc", 0);
  EXPECT_EQ(pel::user::GetCaretInfo().owner, nullptr);
  e->OnSetFocus();
  auto info = pel::user::GetCaretInfo();
  EXPECT_EQ(info.owner, host.m_hWnd);
  EXPECT_TRUE(info.visible);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.height, e->Metrics().tmHeight);
  e->SetCaret(0, 2);
  POINT p{};
  GetCaretPos(&p);
  // The caret's place is the sum of the stored widths before it, which must match the advances
  // used for drawing or it would drift away from the text.
  EXPECT_EQ(p.x, 3 + e->LineAt(0)->widths[0] + e->LineAt(0)->widths[1]);
  // The input method composes at the caret, in the engine's font.
  HIMC context = ImmGetContext(host.m_hWnd);
  COMPOSITIONFORM form{};
  ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
  EXPECT_EQ(form.dwStyle, DWORD(CFS_POINT));
  // The composition window must move along with the caret; otherwise the input method would open
  // at an old place.
  EXPECT_EQ(form.ptCurrentPos.x, p.x);
  EXPECT_EQ(form.ptCurrentPos.y, p.y);
  LOGFONTW composition{};
  ASSERT_TRUE(ImmGetCompositionFontW(context, &composition));
  EXPECT_EQ(composition.lfHeight, -12);
  EXPECT_EQ(std::u16string(composition.lfFaceName), u"ＭＳ ゴシック");
  ImmReleaseContext(host.m_hWnd, context);
  e->SetReadOnly(1);
  EXPECT_EQ(pel::user::GetCaretInfo().owner, nullptr);
  e->SetReadOnly(0);
  // The focus was kept all along, so leaving read-only brings the caret back without another
  // OnSetFocus.
  EXPECT_TRUE(pel::user::GetCaretInfo().visible);
  e->OnKillFocus();
  EXPECT_EQ(pel::user::GetCaretInfo().owner, nullptr);
  // A typed character through the input method's path.
  EXPECT_EQ(e->InsertChar(u'字'), 1);
  EXPECT_EQ(Text(), u"ab字c");
}

TEST_F(Edit, EnginesShareOneContextAndMeasureWithTheirOwnFonts) {
  HTKCONTEXT shared = QvEditSharedContext();
  ASSERT_NE(shared, nullptr);
  HFONT large = CreateFontA(-24, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  auto* second = new CQvEditEngine(&host);
  EXPECT_EQ(QvEditSharedContext(), shared);
  second->SetFont(large);
  second->SetText(u"W", 0);
  e->SetText(u"W", 0);
  // The first engine measures its W after the second has used the shared context with the large
  // font, so this holds only if an engine selects its own font before measuring.
  EXPECT_GT(second->LineAt(0)->widths[0], e->LineAt(0)->widths[0]);
  delete e;
  // Cleared so that the delete in TearDown does nothing, and the host's pointer follows so that no
  // paint reaches the deleted engine.
  e = nullptr;
  host.engine = nullptr;
  EXPECT_EQ(QvEditSharedContext(), shared);  // still alive for the second engine
  delete second;
  // The context lives as long as some engine does, so it is gone with the last one.
  EXPECT_EQ(QvEditSharedContext(), nullptr);
  DeleteObject(large);
}

// The copy reaches another X client as UTF-8 (under xvfb-run; skipped without a display).
TEST_F(Edit, OnTheDisplayXclipReadsTheCopy) {
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) FAIL() << "no DISPLAY: the display tests run under xvfb-run";
  if (system("command -v xclip >/dev/null") != 0) FAIL() << "xclip is not installed";
  e->SetText(u"かな abc", 0);
  e->SetSel(0, -1);
  EXPECT_EQ(e->OnChar(3, 0), 0);
  // Each of the two kana takes three bytes in UTF-8, followed by the space and abc.
  EXPECT_EQ(pel::testing::CommandOutput("xclip -o -selection clipboard"), "\xe3\x81\x8b\xe3\x81\xaa abc");
}

}  // namespace
