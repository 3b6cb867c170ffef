// ivralib through its ordinals, as the kit's controls call it.
#include "ivralib/ivralib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

HMODULE Lib() {
  static HMODULE lib = LoadLibraryA("ivralib.dll");
  return lib;
}

template <typename F>
F* Ordinal(WORD n) {
  return reinterpret_cast<F*>(GetProcAddress(Lib(), MAKEINTRESOURCEA(n)));
}

std::vector<std::string> g_seen;

// A control's handling: take the context, read the record for the message's flags, release.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_IME_COMPOSITION) {
    HIMC c = Ordinal<HIMC(HWND)>(353)(hwnd);
    IVRCOMPOSITION record;
    std::string line = "?";
    if (Ordinal<int(HIMC, LPARAM, IVRCOMPOSITION*)>(302)(c, lParam, &record)) {
      std::u16string result(record.result, record.resultChars), reading(record.reading, record.readingChars);
      line = std::to_string(result.size()) + ":" + std::to_string(record.readingChars) + ":" +
             (reading == std::u16string(record.reading) ? "terminated" : "open");
    }
    Ordinal<int(HWND, HIMC)>(354)(hwnd, c);
    g_seen.push_back(line);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(Ivralib, OrdinalsResolveToTheFunctions) {
  ASSERT_NE(Lib(), nullptr);
  struct {
    WORD ordinal;
    FARPROC proc;
  } expected[] = {
      {302, reinterpret_cast<FARPROC>(&IvrGetCompositionRecord)}, {327, reinterpret_cast<FARPROC>(&IvrFocusLost)},
      {330, reinterpret_cast<FARPROC>(&IvrGetOpenStatus)},        {331, reinterpret_cast<FARPROC>(&IvrSetOpenStatus)},
      {332, reinterpret_cast<FARPROC>(&IvrGetConversionMode)},    {333, reinterpret_cast<FARPROC>(&IvrSetConversionMode)},
      {352, reinterpret_cast<FARPROC>(&IvrAssociateContext)},     {353, reinterpret_cast<FARPROC>(&IvrGetContext)},
      {354, reinterpret_cast<FARPROC>(&IvrReleaseContext)},       {360, reinterpret_cast<FARPROC>(&IvrSetCompositionWindow)},
      {372, reinterpret_cast<FARPROC>(&IvrSetCompositionFont)},   {380, reinterpret_cast<FARPROC>(&IvrEndDialog)},
  };
  for (const auto& e : expected) EXPECT_EQ(GetProcAddress(Lib(), MAKEINTRESOURCEA(e.ordinal)), e.proc) << e.ordinal;
}

TEST(Ivralib, ACompositionReachesTheControlAndFocusLossCommits) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "IvrProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "IvrProbe", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  HIMC c = IvrGetContext(w);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(IvrSetOpenStatus(c, 1));
  EXPECT_TRUE(IvrSetConversionMode(c, IME_CMODE_NATIVE | IME_CMODE_KATAKANA));
  EXPECT_EQ(IvrGetConversionMode(c), static_cast<DWORD>(IME_CMODE_NATIVE | IME_CMODE_KATAKANA));
  COMPOSITIONFORM form{CFS_POINT, {5, 6}, {}};
  EXPECT_TRUE(IvrSetCompositionWindow(c, &form));
  LOGFONTW font{};
  font.lfHeight = -16;
  EXPECT_TRUE(IvrSetCompositionFont(c, &font));

  // "kyou" typed and converted; the preedit steps carry no result.
  g_seen.clear();
  pel::user::ImePreedit(w, u"\u304d\u3087\u3046");
  pel::user::ImePreedit(w, u"\u4eca\u65e5");
  pel::user::ImeCommit(w, u"\u4eca\u65e5");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"0:0:terminated", "0:0:terminated", "2:3:terminated"}));
  // Losing the focus commits what is left; the end of a dialog drops it.
  g_seen.clear();
  pel::user::ImePreedit(w, u"\u3042");
  EXPECT_TRUE(IvrFocusLost(c));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"0:0:terminated", "1:1:terminated"}));
  g_seen.clear();
  pel::user::ImePreedit(w, u"\u3044");
  EXPECT_TRUE(IvrEndDialog(c));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"0:0:terminated", "0:0:terminated"}));
  // A result longer than the record is cut and still terminated.
  g_seen.clear();
  pel::user::ImeCommit(w, std::u16string(3000, u'\u3042'));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"1276:1276:terminated"}));
  // No context: the input method is off for the window.
  EXPECT_EQ(IvrAssociateContext(w, nullptr), c);
  EXPECT_EQ(IvrGetContext(w), nullptr);
  EXPECT_FALSE(pel::user::ImeCommit(w, u"x"));
  IVRCOMPOSITION record;
  EXPECT_FALSE(IvrGetCompositionRecord(nullptr, GCS_RESULTSTR, &record));
  EXPECT_FALSE(IvrGetOpenStatus(nullptr));
  DestroyWindow(w);
}

}  // namespace
