// Input contexts of the fake input method, as the title field and the mode switches use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/commctrl.h"
#include "user/imm.h"
#include "win32/codepage.h"

namespace {

HWND MakeEdit() {
  InitCommonControls();
  return CreateWindowExA(0, WC_EDITA, "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
}

TEST(Imm, AWindowReportsWhatItsContextWasSet) {
  HWND w = MakeEdit();
  HIMC c = ImmGetContext(w);
  ASSERT_TRUE(c);
  EXPECT_FALSE(ImmGetOpenStatus(c));
  EXPECT_TRUE(ImmSetOpenStatus(c, TRUE));
  EXPECT_TRUE(ImmSetConversionStatus(c, IME_CMODE_NATIVE | IME_CMODE_KATAKANA, IME_SMODE_NONE));
  ImmReleaseContext(w, c);
  HIMC again = ImmGetContext(w);
  EXPECT_EQ(again, c);
  DWORD conv = 0, sent = 9;
  EXPECT_TRUE(ImmGetOpenStatus(again));
  EXPECT_TRUE(ImmGetConversionStatus(again, &conv, &sent));
  EXPECT_EQ(conv, static_cast<DWORD>(IME_CMODE_NATIVE | IME_CMODE_KATAKANA));
  EXPECT_EQ(sent, static_cast<DWORD>(IME_SMODE_NONE));
  EXPECT_TRUE(pel::user::ImeActive(w));
  DestroyWindow(w);
}

TEST(Imm, ADetachedContextTurnsTheInputMethodOff) {
  HWND w = MakeEdit();
  HIMC own = ImmCreateContext();
  ImmSetOpenStatus(own, TRUE);
  HIMC old = ImmAssociateContext(w, own);
  EXPECT_TRUE(old);
  EXPECT_EQ(ImmGetContext(w), own);
  EXPECT_TRUE(pel::user::ImeActive(w));
  EXPECT_EQ(ImmAssociateContext(w, nullptr), own);
  EXPECT_EQ(ImmGetContext(w), nullptr);
  EXPECT_FALSE(pel::user::ImeActive(w));
  EXPECT_FALSE(ImmGetOpenStatus(nullptr));
  EXPECT_FALSE(ImmSetOpenStatus(nullptr, TRUE));
  // Back to the thread's default.
  EXPECT_EQ(ImmAssociateContext(w, old), nullptr);
  EXPECT_EQ(ImmGetContext(w), old);
  EXPECT_TRUE(ImmDestroyContext(own));
  EXPECT_FALSE(ImmDestroyContext(own));
  EXPECT_EQ(ImmGetContext(reinterpret_cast<HWND>(0x1234)), nullptr);
  DestroyWindow(w);
}

// What a window is told of compositions, with the strings it reads back at each message.
std::vector<std::string> g_seen;

// The strings are read wide and shown in CP932, as this file's narrow literals are.
std::string Narrow(const std::u16string& w) {
  std::string out(w.size() * 3 + 1, '\0');
  int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

std::string Part(HIMC c, DWORD index) {
  LONG bytes = ImmGetCompositionStringW(c, index, nullptr, 0);
  std::u16string w(static_cast<size_t>(bytes > 0 ? bytes / 2 : 0), u'\0');
  ImmGetCompositionStringW(c, index, w.data(), static_cast<DWORD>(bytes));
  return Narrow(w);
}

LRESULT CALLBACK ImeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_IME_STARTCOMPOSITION: g_seen.push_back("start"); return 0;
    case WM_IME_ENDCOMPOSITION: g_seen.push_back("end"); return 0;
    case WM_INPUTLANGCHANGE: g_seen.push_back("lang"); return 0;
    case WM_IME_COMPOSITION: {
      HIMC c = ImmGetContext(hwnd);
      std::string line = "comp";
      if (lParam & GCS_COMPSTR) line += " pre=" + Part(c, GCS_COMPSTR);
      if (lParam & GCS_RESULTSTR) line += " result=" + Part(c, GCS_RESULTSTR);
      if (lParam & GCS_RESULTREADSTR) line += " reading=" + Part(c, GCS_RESULTREADSTR);
      ImmReleaseContext(hwnd, c);
      g_seen.push_back(line);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeImeWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ImeWindowProc;
  wc.lpszClassName = "ImeProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "ImeProbe", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  HIMC c = ImmGetContext(w);
  ImmSetOpenStatus(c, TRUE);
  ImmReleaseContext(w, c);
  g_seen.clear();
  return w;
}

using Seen = std::vector<std::string>;

TEST(ImmComposition, ScriptedTypingGivesTheResultAndItsReading) {
  HWND w = MakeImeWindow();
  struct Case {
    const char8_t* script;  // scripts are UTF-8
    Seen seen;
  };
  const Case cases[] = {
      // Converted: the reading is the last kana-only preedit.
      {u8"preedit \u304d\npreedit \u304d\u3087\u3046\npreedit \u4eca\u65e5\ncommit \u4eca\u65e5\n",
       {"start", "comp pre=\u304d", "comp pre=\u304d\u3087\u3046", "comp pre=\u4eca\u65e5",
        "comp result=\u4eca\u65e5 reading=\u304d\u3087\u3046", "end"}},
      // Committed straight away: no preedit, no reading, still one whole composition.
      {u8"commit Ab", {"start", "comp result=Ab reading=", "end"}},
      // Kana committed as typed is its own reading; a cancel ends without a result.
      {u8"preedit \u30ab\ncommit \u30ab\npreedit x\ncancel\nlang",
       {"start", "comp pre=\u30ab", "comp result=\u30ab reading=\u30ab", "end", "start", "comp pre=x", "comp",
        "end", "lang"}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    std::string script(reinterpret_cast<const char*>(c.script));
    EXPECT_TRUE(pel::user::ImeRunScript(w, script)) << script;
    EXPECT_EQ(g_seen, c.seen) << script;
  }
  // The narrow form of the result is CP932.
  HIMC ctx = ImmGetContext(w);
  pel::user::ImeCommit(w, u"\u65e5");
  char narrow[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(ctx, GCS_RESULTSTR, narrow, sizeof narrow), 2);
  EXPECT_STREQ(narrow, "\x93\xfa");
  EXPECT_EQ(ImmGetCompositionStringW(ctx, 0x4000, nullptr, 0), IMM_ERROR_NODATA);
  // Bad scripts stop at the faulty step.
  for (const char* bad : {"type x", "preedit \xff\xfe", "commit ", "cancel now"}) {
    EXPECT_FALSE(pel::user::ImeRunScript(w, bad)) << bad;
  }
  DestroyWindow(w);
}

TEST(ImmComposition, ClosedOrDetachedWindowsGetNothing) {
  HWND w = MakeImeWindow();
  HIMC c = ImmGetContext(w);
  ImmSetOpenStatus(c, FALSE);
  EXPECT_FALSE(pel::user::ImePreedit(w, u"a"));
  EXPECT_FALSE(pel::user::ImeCommit(w, u"a"));
  ImmSetOpenStatus(c, TRUE);
  HIMC old = ImmAssociateContext(w, nullptr);
  EXPECT_FALSE(pel::user::ImeCommit(w, u"a"));
  EXPECT_EQ(g_seen, Seen{});
  ImmAssociateContext(w, old);
  // Completing through the context commits what is being composed; the window and font stay.
  EXPECT_TRUE(pel::user::ImePreedit(w, u"\u3042"));
  EXPECT_TRUE(ImmNotifyIME(c, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_EQ(g_seen, (Seen{"start", "comp pre=\u3042", "comp result=\u3042 reading=\u3042", "end"}));
  EXPECT_FALSE(ImmNotifyIME(c, NI_COMPOSITIONSTR, 99, 0));
  COMPOSITIONFORM form{CFS_POINT, {12, 34}, {}}, back{};
  EXPECT_TRUE(ImmSetCompositionWindow(c, &form));
  EXPECT_TRUE(ImmGetCompositionWindow(c, &back));
  EXPECT_EQ(back.dwStyle, static_cast<DWORD>(CFS_POINT));
  EXPECT_EQ(back.ptCurrentPos.y, 34);
  LOGFONTW font{};
  font.lfHeight = -12;
  for (char16_t& ch : font.lfFaceName) ch = u'M';  // no terminator: one is kept
  LOGFONTW got{};
  EXPECT_TRUE(ImmSetCompositionFontW(c, &font));
  EXPECT_TRUE(ImmGetCompositionFontW(c, &got));
  EXPECT_EQ(got.lfHeight, -12);
  EXPECT_EQ(got.lfFaceName[LF_FACESIZE - 1], u'\0');
  EXPECT_FALSE(ImmSetCompositionWindow(nullptr, &form));
  EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_RESULTSTR, nullptr, 0), IMM_ERROR_GENERAL);
  DestroyWindow(w);
}

}  // namespace

namespace {

// A window that reads no composition gets the result as characters: the default procedure
// turns WM_IME_COMPOSITION into WM_IME_CHAR, and that into WM_CHAR bytes.
std::string g_chars;

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) g_chars += static_cast<char>(wParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(ImmComposition, AWindowThatLeavesCompositionsToTheDefaultGetsCharacters) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = "ImePlain";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "ImePlain", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  HIMC c = ImmGetContext(w);
  ImmSetOpenStatus(c, TRUE);
  ImmReleaseContext(w, c);
  g_chars.clear();
  std::string script(reinterpret_cast<const char*>(u8"preedit \u306b\npreedit \u65e5\ncommit \u65e5a\uff71"));
  EXPECT_TRUE(pel::user::ImeRunScript(w, script));
  // 日 as its two CP932 bytes, then a, then the half-width ｱ as one byte; no preedit typed.
  EXPECT_EQ(g_chars, "\x93\xfa" "a\xb1");
  // The edit control takes a committed word the same way.
  HWND edit = MakeEdit();
  c = ImmGetContext(edit);
  ImmSetOpenStatus(c, TRUE);
  ImmReleaseContext(edit, c);
  EXPECT_TRUE(pel::user::ImeCommit(edit, u"\u65e5\u672c"));
  char text[16] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "\x93\xfa\x96\x7b");
  DestroyWindow(edit);
  DestroyWindow(w);
}

}  // namespace
