// System settings: what the window system answers is what the GDI reads.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi/gdi.h"
#include "user/user.h"
#include "win32/lasterror.h"

TEST(SystemParameters, WheelLinesStartAtThreeAndFollowTheSetting) {
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 7, nullptr, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 7u);
  SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
}

TEST(SystemParameters, IconTitleFontIsALogFontTheGdiMakes) {
  LOGFONTA lf;
  std::memset(&lf, 0x5A, sizeof lf);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfCharSet, 128);
  EXPECT_STREQ(lf.lfFaceName, "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
  HFONT f = CreateFontIndirectA(&lf);
  ASSERT_NE(f, nullptr);
  DeleteObject(f);
}

TEST(SystemParameters, UnknownActionsAndMissingBuffersAreRefused) {
  UINT lines = 0;
  struct {
    UINT action, ui;
    PVOID out;
  } cases[] = {{SPI_GETWHEELSCROLLLINES, 0, nullptr}, {SPI_GETICONTITLELOGFONT, 0, nullptr},
               {SPI_GETICONTITLELOGFONT, 10, &lines}, {0x9999, 0, &lines}};
  for (auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoA(c.action, c.ui, c.out, 0)) << c.action;
    EXPECT_EQ(GetLastError(), 87u) << c.action;
  }
}

TEST(SystemParameters, TheWorkAreaIsTheScreenUntilOneIsSet) {
  RECT work{1, 2, 3, 4};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.left, 0);
  EXPECT_EQ(work.top, 0);
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
  const RECT small{10, 20, 650, 500};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, const_cast<RECT*>(&small), 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.left, 10);
  EXPECT_EQ(work.bottom, 500);
  const RECT empty{10, 10, 10, 40};
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, const_cast<RECT*>(&empty), 0));
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, nullptr, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
}
