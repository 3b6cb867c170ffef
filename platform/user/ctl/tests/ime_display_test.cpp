// Typing into a window through a real input-method server. Keys typed by xdotool compose in the
// server; what the window sees are the layer's composition messages, the result with the reading
// the server's last kana preedit showed.
//
// WithTheTestInputMethod: the tests' own server (tests/ximserver), started on the virtual X
// display by tests/launch/with-xim.sh (the test "ctl_tests.display-xim").
// WithAnInputMethodServer: ibus serving XIM with the mozc engine, started by
// tests/launch/with-ibus.sh (the test "ctl_tests.display-ibus").
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "user/controls.h"
#include "user/imm.h"
#include "win32/windows.h"
#include "pump.h"

namespace {

std::vector<std::u16string> g_results, g_readings, g_preedits;
std::string g_chars;  // what came as plain characters: the server passed the keys through
std::vector<std::u16string> g_seen;  // the composition messages in order, as lines

std::u16string Part(HIMC c, DWORD index) {
  LONG bytes = ImmGetCompositionStringW(c, index, nullptr, 0);
  std::u16string w(static_cast<size_t>(bytes > 0 ? bytes / 2 : 0), u'\0');
  ImmGetCompositionStringW(c, index, w.data(), static_cast<DWORD>(bytes));
  return w;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_IME_STARTCOMPOSITION) g_seen.push_back(u"start");
  if (msg == WM_IME_ENDCOMPOSITION) g_seen.push_back(u"end");
  if (msg == WM_IME_STARTCOMPOSITION || msg == WM_IME_ENDCOMPOSITION) return 0;
  if (msg == WM_IME_COMPOSITION) {
    HIMC c = ImmGetContext(hwnd);
    std::u16string line = u"comp";
    if (lParam & GCS_COMPSTR) g_preedits.push_back(Part(c, GCS_COMPSTR)), line += u" pre=" + g_preedits.back();
    if (lParam & GCS_RESULTSTR) g_results.push_back(Part(c, GCS_RESULTSTR)), line += u" result=" + g_results.back();
    if (lParam & GCS_RESULTREADSTR)
      g_readings.push_back(Part(c, GCS_RESULTREADSTR)), line += u" reading=" + g_readings.back();
    ImmReleaseContext(hwnd, c);
    g_seen.push_back(line);
    return 0;
  }
  if (msg == WM_CHAR) g_chars += static_cast<char>(wParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Types and serves messages until the window has seen a result (the server answers at its own pace).
void TypeUntilResult(const std::vector<std::string>& xdotool) {
  for (const std::string& step : xdotool) {
    ASSERT_EQ(system(("xdotool " + step + " >/dev/null 2>&1").c_str()), 0) << step;
    Pump(300);
  }
  for (int i = 0; i < 100 && g_results.empty(); ++i) Pump(50);
}

// A shown window with an open input context, given the X focus as a user's click would.
HWND OpenTypingWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "ImeServerProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "ImeServerProbe", "Typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 120, nullptr,
                           nullptr, nullptr, nullptr);
  if (!w) return nullptr;
  HIMC c = ImmGetContext(w);
  ImmSetOpenStatus(c, TRUE);
  ImmReleaseContext(w, c);
  SetFocus(w);
  Pump(500);
  const std::string xw = std::to_string(pel::user::DisplayWindowOf(w));
  if (xw == "0" || system(("xdotool windowfocus --sync " + xw).c_str()) != 0) {
    DestroyWindow(w);
    return nullptr;
  }
  Pump(300);
  return w;
}

bool IsKana(char16_t c) { return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF); }

// Why a case typing through a server its launcher starts cannot run here; empty when it can.
std::string Unready(const char* missingVariable, const char* startedVariable, const char* launcher) {
  if (const char* missing = getenv(missingVariable)) return missing;
  if (!getenv(startedVariable)) return std::string("runs under tests/launch/") + launcher;
  if (!pel::user::DisplayConnected()) return "no X display: the test runs under xvfb-run";
  if (system("command -v xdotool >/dev/null") != 0) return "xdotool is not installed";
  return {};
}

struct WithAnInputMethodServer : ::testing::Test {
  void SetUp() override {
    std::string why = Unready("PEL_IBUS_MISSING", "PEL_IBUS", "with-ibus.sh (the test ctl_tests.display-ibus)");
    if (!why.empty()) FAIL() << why;
    g_results.clear();
    g_readings.clear();
    g_preedits.clear();
  }
};

// Mozc's converter does not run for root: there its engine stays in direct mode and every key
// comes back unhandled, so the launcher has the case skip.
TEST_F(WithAnInputMethodServer, ARomajiCompositionConvertedAndCommittedGivesTheResultAndItsReading) {
  HWND w = OpenTypingWindow();
  ASSERT_NE(w, nullptr);

  // Kana typed and committed as they stand: the kana are the result and their own reading.
  // The engine is chosen for the input context that has the focus: ours, now. (Setting it
  // answers failure without a panel even where it took: what it reads back counts.)
  ASSERT_EQ(system("ibus engine mozc-jp >/dev/null 2>&1; test \"$(ibus engine)\" = mozc-jp"), 0);
  Pump(300);
  TypeUntilResult({"type --delay 60 kana", "key Return"});
  ASSERT_EQ(g_results.size(), 1u) << "no result from the input method; " << g_preedits.size() << " preedits, characters \"" << g_chars << "\"";
  EXPECT_EQ(g_results[0], u"\u304b\u306a");
  ASSERT_EQ(g_readings.size(), 1u);
  EXPECT_EQ(g_readings[0], u"\u304b\u306a");
  ASSERT_FALSE(g_preedits.empty());
  EXPECT_EQ(g_preedits.back(), u"\u304b\u306a");

  // Converted first: the result is no longer kana, its reading is what was typed.
  g_results.clear();
  g_readings.clear();
  g_preedits.clear();
  TypeUntilResult({"type --delay 60 kyou", "key space", "key Return"});
  ASSERT_EQ(g_results.size(), 1u) << "no result from the input method; " << g_preedits.size() << " preedits, characters \"" << g_chars << "\"";
  ASSERT_FALSE(g_results[0].empty());
  bool allKana = true;
  for (char16_t ch : g_results[0]) allKana = allKana && IsKana(ch);
  EXPECT_FALSE(allKana) << "the space did not convert";
  ASSERT_EQ(g_readings.size(), 1u);
  EXPECT_EQ(g_readings[0], u"\u304d\u3087\u3046");
  // The preedits went from kana to the converted text.
  ASSERT_GE(g_preedits.size(), 2u);
  EXPECT_EQ(g_preedits.back(), g_results[0]);
  DestroyWindow(w);
}

std::string Utf8(const std::u16string& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The fake input method's script that reports what the lines of `seen` show.
std::string ScriptOf(const std::vector<std::u16string>& seen) {
  std::string script;
  for (const std::u16string& line : seen) {
    if (line.rfind(u"comp pre=", 0) == 0) script.append("preedit ").append(Utf8(line.substr(9))).append("\n");
    else if (line.rfind(u"comp result=", 0) == 0)
      script.append("commit ").append(Utf8(line.substr(12, line.find(u" reading=") - 12))).append("\n");
    else if (line == u"comp") script.append("cancel\n");
  }
  return script;
}

struct WithTheTestInputMethod : ::testing::Test {
  void SetUp() override {
    std::string why = Unready("PEL_XIM_MISSING", "PEL_XIM", "with-xim.sh (the test ctl_tests.display-xim)");
    if (!why.empty()) FAIL() << why;
  }
};

// The server shows typed romaji as they stand until they spell kana, converts on Space from a
// fixed dictionary (kyou, kana), commits on Return, takes a conversion back on BackSpace and
// drops the composition on Escape.
TEST_F(WithTheTestInputMethod, TypedCompositionsGiveTheResultAndItsReadingAsTheFakeInputMethodDoes) {
  HWND w = OpenTypingWindow();
  ASSERT_NE(w, nullptr) << "the window was not shown or took no focus";
  struct Case {
    std::vector<std::string> keys;  // xdotool's arguments, one step each
    std::vector<std::u16string> seen;
  };
  const Case cases[] = {
      // Kana committed as they stand are the result and their own reading.
      {{"type --delay 40 kana", "key Return"},
       {u"start", u"comp pre=k", u"comp pre=\u304b", u"comp pre=\u304bn", u"comp pre=\u304b\u306a",
        u"comp result=\u304b\u306a reading=\u304b\u306a", u"end"}},
      // Converted: the reading is the last kana-only preedit, not the romaji nor the conversion.
      {{"type --delay 40 kyou", "key space", "key Return"},
       {u"start", u"comp pre=k", u"comp pre=ky", u"comp pre=\u304d\u3087", u"comp pre=\u304d\u3087\u3046",
        u"comp pre=\u4eca\u65e5", u"comp result=\u4eca\u65e5 reading=\u304d\u3087\u3046", u"end"}},
      // A conversion taken back and the kana committed.
      {{"type --delay 40 kana", "key space", "key BackSpace", "key Return"},
       {u"start", u"comp pre=k", u"comp pre=\u304b", u"comp pre=\u304bn", u"comp pre=\u304b\u306a",
        u"comp pre=\u4eee\u540d", u"comp pre=\u304b\u306a", u"comp result=\u304b\u306a reading=\u304b\u306a",
        u"end"}},
      // A dropped composition ends without a result, and its kana are no reading of the next.
      {{"type --delay 40 ka", "key Escape", "type a", "key space", "key Return"},
       {u"start", u"comp pre=k", u"comp pre=\u304b", u"comp", u"end", u"start", u"comp pre=\u3042",
        u"comp pre=\u3042", u"comp result=\u3042 reading=\u3042", u"end"}},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& k : c.keys) typed.append(k).append("; ");
    g_seen.clear();
    g_chars.clear();
    for (const std::string& step : c.keys) {
      ASSERT_EQ(system(("xdotool " + step + " >/dev/null 2>&1").c_str()), 0) << step;
      Pump(100);
    }
    size_t ends = 0;
    for (const auto& line : c.seen) ends += line == u"end";
    PumpUntil([&] {
      size_t n = 0;
      for (const auto& line : g_seen) n += line == u"end";
      return n >= ends && g_seen.size() >= c.seen.size();
    });
    EXPECT_EQ(g_seen, c.seen) << typed << " (the server's keys came back as \"" << g_chars << "\")";
    EXPECT_EQ(g_chars, "") << typed;
    // Headless, the scripted fake input method gives the same messages for the same preedits.
    std::vector<std::u16string> onDisplay = g_seen;
    g_seen.clear();
    ASSERT_TRUE(pel::user::ImeRunScript(w, ScriptOf(onDisplay))) << ScriptOf(onDisplay);
    EXPECT_EQ(g_seen, onDisplay) << typed;
  }
  // A key the server does not compose with reaches the window as typed.
  g_chars.clear();
  ASSERT_EQ(system("xdotool type 7 >/dev/null 2>&1"), 0);
  EXPECT_TRUE(PumpUntil([] { return g_chars == "7"; })) << g_chars;
  DestroyWindow(w);
}

}  // namespace
