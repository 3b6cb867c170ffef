// The comparison folding of ordinal 2 under the find options' mode bits.
#include <gtest/gtest.h>

#include <string>

#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace {

std::u16string Fold(const std::u16string& text, DWORD mode) {
  // One unit more than the text leaves room for the terminator. No mode tested here lengthens a
  // text, so its own size is limit enough.
  std::u16string out(text.size() + 1, u'\0');
  const int n = SunConvertKana(reinterpret_cast<WCHAR*>(out.data()), reinterpret_cast<const WCHAR*>(text.c_str()),
                               int(text.size()), mode);
  // Cutting to the returned count drops the terminator, and also the spare units when a sound mark
  // was composed.
  out.resize(size_t(n));
  return out;
}

TEST(SundriesFolding, EachModeBitFoldsItsKindOnly) {
  struct Case {
    const char16_t* text;
    DWORD mode;
    const char16_t* folded;
  } cases[] = {
      {u"abcＡｂｃ", SUN_FOLD_CASE, u"ABCＡＢＣ"},
      {u"αωςабяё", SUN_FOLD_CASE, u"ΑΩΣАБЯЁ"},
      {u"ＡＢＣ１２　！", SUN_FOLD_WIDTH, u"ABC12 !"},
      {u"ｶﾞｷﾟｰ｡ｦ", SUN_FOLD_WIDTH, u"カ゛キ゜ー。ヲ"},
      {u"￥￡", SUN_FOLD_WIDTH, u"¥£"},
      {u"ひらがなゝカタカナ", SUN_FOLD_KANA, u"ヒラガナヽカタカナ"},
      {u"ｂとｶ", SUN_FOLD_CASE | SUN_FOLD_WIDTH | SUN_FOLD_KANA, u"Bトカ"},
      // Unknown bits and a mode of 0 copy.
      {u"aＡあｱ", 0x10 | 0x40, u"aＡあｱ"},
      // The reading form still composes the sound marks.
      {u"ｶﾞぱ", SUN_KANA_READING, u"ガパ"},
  };
  // The mode is printed in hex on failure, since the bits tell the cases apart.
  for (const Case& c : cases) EXPECT_EQ(Fold(c.text, c.mode), std::u16string(c.folded)) << std::hex << c.mode;
}

TEST(SundriesFolding, AFoldedTextKeepsItsLengthSoCellsFoldAsTheWholeDoes) {
  // The text mixes both widths and both kana, and its ｶﾞ is a base and a separate sound mark, the
  // place where a composing fold would lose a unit.
  const std::u16string text = u"ｶﾞﾗｽのＧｌａｓｓとがらすｇｌａｓｓ";
  const DWORD mode = SUN_FOLD_CASE | SUN_FOLD_WIDTH | SUN_FOLD_KANA;
  const std::u16string whole = Fold(text, mode);
  ASSERT_EQ(whole.size(), text.size());
  // Folding one unit at a time must give the unit at the same index of the whole, so a fold may
  // not look at its neighbours: ﾞ becomes ゛ whether or not ｶ stands before it.
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(Fold(text.substr(i, 1), mode)[0], whole[i]) << i;
  EXPECT_EQ(whole, u"カ゛ラスノGLASSトガラスGLASS");
}

TEST(SundriesFolding, ThroughTheOrdinalWithLimitsAndNulls) {
  auto fold = reinterpret_cast<int (*)(WCHAR*, const WCHAR*, int, DWORD)>(
      GetProcAddress(LoadLibraryA("sundries32.dll"), MAKEINTRESOURCEA(2)));
  ASSERT_NE(fold, nullptr);
  // The non-zero fill proves that the terminator after three units is written by the call.
  WCHAR out[4] = {1, 1, 1, 1};
  EXPECT_EQ(fold(out, reinterpret_cast<const WCHAR*>(u"abcdef"), 3, SUN_FOLD_CASE), 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"ABC");
  // A null source gives 0 and still leaves an empty string in the output; a null output just gives
  // 0.
  EXPECT_EQ(fold(out, nullptr, 3, SUN_FOLD_CASE), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(fold(nullptr, reinterpret_cast<const WCHAR*>(u"a"), 1, SUN_FOLD_CASE), 0);
}

}  // namespace
