// The font list by kind: counts, paging and the kinds of the library's own faces.
#include "textkit/fontlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Names(DWORD kinds, DWORD step) {
  std::vector<std::u16string> names;
  std::vector<TKFONTDESC> page(step);
  for (DWORD first = 0;; first += step) {
    int got = TkEnumFonts(kinds, first, step, page.data());
    for (int i = 0; i < got; ++i) names.emplace_back(reinterpret_cast<const char16_t*>(page[size_t(i)].font.lfFaceName));
    if (got < int(step)) break;
  }
  return names;
}

bool Has(const std::vector<std::u16string>& v, const std::u16string& s) {
  for (const auto& n : v)
    if (n == s) return true;
  return false;
}

TEST(FontList, CountPagesAndKindsAgree) {
  for (DWORD kinds : {DWORD(TK_ENUM_JAPANESE), DWORD(TK_ENUM_WESTERN), DWORD(TK_ENUM_FIXED), DWORD(TK_ENUM_ALL)}) {
    SCOPED_TRACE(kinds);
    const int count = TkEnumFonts(kinds, 0, 0, nullptr);
    ASSERT_GT(count, 0);
    // All at once, 32 at a time from an index, and one by one give the same list.
    std::vector<TKFONTDESC> all(size_t(count) + 4);
    ASSERT_EQ(TkEnumFonts(kinds, 0, DWORD(all.size()), all.data()), count);
    auto by32 = Names(kinds, 32), by1 = Names(kinds, 1);
    ASSERT_EQ(by32.size(), size_t(count));
    EXPECT_EQ(by32, by1);
    EXPECT_EQ(by32.front(), reinterpret_cast<const char16_t*>(all[0].font.lfFaceName));
    EXPECT_EQ(TkEnumFonts(kinds, DWORD(count), 32, all.data()), 0);
  }
  auto japanese = Names(TK_ENUM_JAPANESE, 32), western = Names(TK_ENUM_WESTERN, 32);
  auto fixed = Names(TK_ENUM_FIXED, 32), all = Names(TK_ENUM_ALL, 32);
  EXPECT_TRUE(Has(japanese, u"ＭＳ Ｐゴシック"));
  EXPECT_FALSE(Has(japanese, u"Arial"));
  EXPECT_TRUE(Has(western, u"Times New Roman"));
  EXPECT_FALSE(Has(western, u"ＭＳ 明朝"));
  EXPECT_TRUE(Has(fixed, u"ＭＳ ゴシック"));
  EXPECT_TRUE(Has(fixed, u"Courier New"));
  EXPECT_FALSE(Has(fixed, u"ＭＳ Ｐゴシック"));
  EXPECT_EQ(all.front(), u"ＭＳ 明朝");  // the library's own faces lead
  EXPECT_GE(all.size(), japanese.size() + western.size() - fixed.size());
  // Each face once.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]);
}

TEST(FontList, MachineFamiliesFollowTheOwnFaces) {
  auto all = Names(TK_ENUM_ALL, 32);
  // fontconfig knows at least the fonts the layer's GDI draws with.
  bool machine = false;
  for (const auto& n : all) machine = machine || n.find(u"IPA") != std::u16string::npos;
  EXPECT_TRUE(machine);
}

TEST(FontList, SetupAndOutputKind) {
  TKSETUP a{}, b{};
  EXPECT_EQ(TkDefaultSetup(&a), 1);
  EXPECT_EQ(TkInitSetup(&b), 1);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(TkDefaultSetup(nullptr), 0);
  EXPECT_EQ(TkSetOutputKind(2), 1);
  EXPECT_EQ(TkSetOutputKind(1), 2);
  EXPECT_EQ(TkSetOutputKind(7), 0);
  EXPECT_EQ(TkSetOutputKind(1), 1);
}

}  // namespace
