// The thread's caret: one owner at a time, nested hiding, and a caret that dies with its window.
#include <gtest/gtest.h>

#include "recorder.h"
#include "user/caret.h"

namespace {

TEST(Caret, OwnerHidingAndPlace) {
  rec::Register();
  HWND a = CreateWindowExA(0, "Recorder", "a", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "b", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(ShowCaret(a));  // no caret yet
  ASSERT_TRUE(CreateCaret(a, nullptr, 2, 14));
  auto info = pel::user::GetCaretInfo();
  EXPECT_EQ(info.owner, a);
  EXPECT_FALSE(info.visible);  // a new caret starts hidden
  EXPECT_EQ(info.height, 14);
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_TRUE(pel::user::GetCaretInfo().visible);
  EXPECT_FALSE(HideCaret(b));  // only the owner (or null) hides it
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_FALSE(pel::user::GetCaretInfo().visible);  // hidden twice, shown once
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_TRUE(pel::user::GetCaretInfo().visible);
  EXPECT_TRUE(SetCaretPos(7, 9));
  POINT p{};
  EXPECT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  ASSERT_TRUE(CreateCaret(b, nullptr, 1, 10));  // replaces the first
  EXPECT_EQ(pel::user::GetCaretInfo().owner, b);
  DestroyWindow(b);
  EXPECT_EQ(pel::user::GetCaretInfo().owner, nullptr);
  EXPECT_FALSE(ShowCaret(nullptr));
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(DestroyCaret());
  DestroyWindow(a);
}

}  // namespace
