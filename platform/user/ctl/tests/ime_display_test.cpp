// Typing into a window through a real input-method server: ibus serving XIM with the mozc
// engine, started on the virtual X display by tests/launch/with-ibus.sh (the test
// "ctl_tests.display-ibus"). Keys typed by xdotool compose in mozc; what the window sees are the
// layer's composition messages, the result with the reading mozc's last kana preedit showed.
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

std::u16string Part(HIMC c, DWORD index) {
  LONG bytes = ImmGetCompositionStringW(c, index, nullptr, 0);
  std::u16string w(static_cast<size_t>(bytes > 0 ? bytes / 2 : 0), u'\0');
  ImmGetCompositionStringW(c, index, w.data(), static_cast<DWORD>(bytes));
  return w;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_IME_COMPOSITION) {
    HIMC c = ImmGetContext(hwnd);
    if (lParam & GCS_COMPSTR) g_preedits.push_back(Part(c, GCS_COMPSTR));
    if (lParam & GCS_RESULTSTR) g_results.push_back(Part(c, GCS_RESULTSTR));
    if (lParam & GCS_RESULTREADSTR) g_readings.push_back(Part(c, GCS_RESULTREADSTR));
    ImmReleaseContext(hwnd, c);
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

bool IsKana(char16_t c) { return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF); }

struct WithAnInputMethodServer : ::testing::Test {
  void SetUp() override {
    if (const char* missing = getenv("PEL_IBUS_MISSING")) GTEST_SKIP() << missing;
    if (!getenv("PEL_IBUS")) GTEST_SKIP() << "runs under tests/launch/with-ibus.sh (the test ctl_tests.display-ibus)";
    if (!pel::user::DisplayConnected()) GTEST_SKIP() << "no X display: the test runs under xvfb-run";
    if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    g_results.clear();
    g_readings.clear();
    g_preedits.clear();
  }
};

// Disabled: on Xvfb the keys reach ibus's XIM server and come back unhandled, mozc staying in its
// direct mode (its server is never started); run with --gtest_also_run_disabled_tests.
TEST_F(WithAnInputMethodServer, DISABLED_ARomajiCompositionConvertedAndCommittedGivesTheResultAndItsReading) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "ImeServerProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "ImeServerProbe", "Typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 120, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HIMC c = ImmGetContext(w);
  ImmSetOpenStatus(c, TRUE);
  ImmReleaseContext(w, c);
  SetFocus(w);
  Pump(500);
  const std::string xw = std::to_string(pel::user::DisplayWindowOf(w));
  ASSERT_NE(xw, "0");

  // Kana typed and committed as they stand: the kana are the result and their own reading.
  ASSERT_EQ(system(("xdotool windowfocus --sync " + xw).c_str()), 0);
  Pump(300);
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

}  // namespace
