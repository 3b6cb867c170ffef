// Font descriptions from the library's own table of faces.
#include <gtest/gtest.h>

#include <cstring>

#include "textkit/fontdesc.h"

namespace {

TEST(FontDesc, KnownFacesAreDescribedUnknownOnesRefused) {
  TKFONTDESC d;
  ASSERT_TRUE(TkLookupFontDescription(0, u"ＭＳ 明朝", &d));
  EXPECT_EQ(d.font.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(std::u16string(d.font.lfFaceName), u"ＭＳ 明朝");
  EXPECT_EQ(std::u16string(d.fullName), u"ＭＳ 明朝");
  EXPECT_EQ(d.font.lfWeight, FW_NORMAL);
  TKFONTDESC again;
  ASSERT_TRUE(TkLookupFontDescription(TK_FONT_BYNAME, u"ＭＳ 明朝", &again));
  // The comparison takes in every byte of two records that start uninitialised, so a lookup has to
  // write the whole record, the units after each name's terminator included.
  EXPECT_EQ(std::memcmp(&d, &again, sizeof d), 0);  // the same on every call, with any flags
  ASSERT_TRUE(TkLookupFontDescription(0, u"Arial", &d));
  EXPECT_EQ(d.font.lfCharSet, 0);
  // A known fill goes in first, so that the check after the refusals can tell an untouched record
  // from a cleared one.
  std::memset(&again, 0x5A, sizeof again);
  // Names match whole: "Arial" is in the table, yet neither a longer name that begins with it nor
  // a shortened one finds it.
  EXPECT_FALSE(TkLookupFontDescription(0, u"Arial Black", &again));
  EXPECT_FALSE(TkLookupFontDescription(0, u"Aria", &again));
  EXPECT_FALSE(TkLookupFontDescription(0, nullptr, &again));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&again)[0], 0x5A);
}

TEST(FontDesc, DefaultFontInBothForms) {
  LOGFONTA ansi;
  LOGFONTW wide;
  DWORD size = 0;
  ASSERT_TRUE(TkGetDefaultFont(&ansi, &wide, &size));
  EXPECT_STREQ(ansi.lfFaceName, "ＭＳ 明朝");  // CP932 bytes, as the build stores narrow text
  EXPECT_EQ(std::u16string(wide.lfFaceName), u"ＭＳ 明朝");
  EXPECT_EQ(ansi.lfHeight, wide.lfHeight);
  EXPECT_EQ(size, 105u);
  // Each output is optional.
  EXPECT_TRUE(TkGetDefaultFont(nullptr, nullptr, nullptr));
}

}  // namespace
