// The recorded tone.
#include <gtest/gtest.h>

#include "win32/beep.h"
#include "win32/windows.h"

namespace {

TEST(Beep, TonesAreRecordedInOrderAndOutOfRangeFrequenciesRefused) {
  pel::win32::ClearRecordedBeeps();
  EXPECT_TRUE(Beep(768, 50));
  EXPECT_TRUE(Beep(37, 0));
  EXPECT_TRUE(Beep(32767, 1000));
  SetLastError(0);
  EXPECT_FALSE(Beep(36, 50));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Beep(32768, 50));
  const auto tones = pel::win32::RecordedBeeps();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].frequency, 768u);
  EXPECT_EQ(tones[0].duration, 50u);
  EXPECT_EQ(tones[2].frequency, 32767u);
  pel::win32::ClearRecordedBeeps();
  EXPECT_TRUE(pel::win32::RecordedBeeps().empty());
}

}  // namespace
