// Input contexts of the fake input method, as the title field and the mode switches use them.
#include <gtest/gtest.h>

#include "user/commctrl.h"
#include "user/imm.h"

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

}  // namespace
