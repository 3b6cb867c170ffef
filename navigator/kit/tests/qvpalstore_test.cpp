// The stored palettes and gradations against the registry they live in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"
#include "win32/registry.h"

namespace {

struct Store : ::testing::Test {
  pel::testing::FreshStateRoot root;

  static std::string Root(const char* name) {
    CQvProfile p;
    p.Open("COMMON\\ColorPalette");
    char buffer[80] = {};
    p.GetString(nullptr, name, buffer, sizeof buffer, "");
    return buffer;
  }
  // Goes straight to the stored values, so the tests call QvLoadColorPalettes afterwards to have
  // them taken up.
  static void WriteRoot(const char* name, const char* text) {
    CQvProfile p;
    p.Open("COMMON\\ColorPalette");
    p.WriteString(nullptr, name, text);
  }
  static std::string Name(int n) {
    CQvColorPalette p;
    if (!p.Load(QvPaletteKey(n))) return "<none>";
    CString s;
    p.GetName(s);
    return static_cast<const char*>(s);
  }
  static bool Exists(int n) {
    HKEY key = nullptr;
    // Asks the registry directly for the full path instead of loading a palette, so a leftover key
    // is found even if it holds nothing loadable.
    std::string path = "Software\\Pellucrane\\Common\\ColorPalette\\Palette" + std::to_string(n);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // The palette held in memory, as against the name stored under "Current2"; the tests look at
  // both because the two can differ after a registration.
  static std::string CurrentName() {
    CQvColorPalette* p = QvCurrentPalette();
    if (!p) return "<none>";
    CString s;
    p->GetName(s);
    return static_cast<const char*>(s);
  }
  // Palettes named A, B, C... with n + 1 colours each (colour = n).
  static void Write(int count) {
    for (int n = 1; n <= count; ++n) {
      CQvColorPalette p;
      p.SetName(std::string(1, static_cast<char>('A' + n - 1)).c_str());
      // Runs from 0 to n inclusive, so palette n has n + 1 colours: B, the second, has three. The
      // count that QvLoadColorPalettes returns therefore tells which palette was loaded.
      for (int i = 0; i <= n; ++i) p.AddColor(static_cast<COLORREF>(n));
      ASSERT_EQ(p.Save(QvPaletteKey(n)), 1);
    }
    QvSetPaletteCount(count);
  }
};

std::string Hex(const std::vector<COLORREF>& colors) {
  std::string out;
  char buf[8];
  for (size_t i = 0; i < colors.size(); ++i) {
    COLORREF c = colors[i];
    // Red first, although COLORREF keeps it in the low byte: 0x000000FF prints as FF0000.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    out.append(buf).append(i % 8 == 7 ? "\n" : " ");
  }
  return out;
}

TEST_F(Store, AnEmptyStoreGetsTheFiveDefaultsAndStandardIsCurrent) {
  CQvColorPalette* current = nullptr;
  // The result is the colour count of the current palette: 144 belongs to the fifth default, where
  // the first would give 256.
  EXPECT_EQ(QvLoadColorPalettes(&current), 144);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current, QvCurrentPalette());
  EXPECT_EQ(QvGetPaletteCount(), 5);
  // The two stored names start out different: "Current2" names the fifth default and "Current" the
  // first.
  EXPECT_EQ(Root("Current2"), "ｽﾀﾝﾀﾞｰﾄﾞ");
  EXPECT_EQ(Root("Current"), "ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ");
  EXPECT_STREQ(QvCurrentPaletteKey(), "ColorPalette\\Palette5");
  const char* names[5] = {"ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ", "ｸﾞﾚｰｽｹｰﾙ", "ﾊﾟｽﾃﾙ", "ｸﾚﾖﾝ", "ｽﾀﾝﾀﾞｰﾄﾞ"};
  const int sizes[5] = {256, 80, 80, 80, 144};
  for (int n = 1; n <= 5; ++n) {
    CQvColorPalette p;
    ASSERT_EQ(p.Load(QvPaletteKey(n)), 1) << n;
    EXPECT_EQ(Name(n), names[n - 1]);
    ASSERT_EQ(p.GetCount(), sizes[n - 1]) << n;
    std::vector<COLORREF> stored;
    for (int i = 0; i < p.GetCount(); ++i) stored.push_back(p.GetColor(i));
    EXPECT_EQ(stored, QvDefaultPaletteColors(n)) << n;
  }
  // A second load keeps the store and answers the same.
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 144);
  EXPECT_EQ(QvGetPaletteCount(), 5);
}

// The rows the description states, then the whole of every default pinned.
TEST(DefaultPalettes, StatedColoursAndPinnedContent) {
  struct Case {
    int palette, index;
    uint32_t rrggbb;
  } cases[] = {
      {1, 0, 0xFFFFFF}, {1, 2, 0xC0C0C0}, {1, 15, 0x800080}, {1, 16, 0xF0F0F0}, {1, 31, 0x0F0F0F},
      {1, 32, 0xFFCCCC}, {1, 35, 0xFF66CC}, {1, 254, 0xCC66CC}, {1, 255, 0xCC3399},
      {2, 0, 0x000000}, {2, 15, 0x808080}, {2, 16, 0x010101}, {2, 17, 0x040404}, {2, 78, 0xFAFAFA}, {2, 79, 0xFEFEFE},
      {3, 16, 0xFF7F7F}, {3, 31, 0xFF7FAF}, {3, 32, 0xF28C8C}, {3, 48, 0xE59999}, {3, 64, 0xD8A5A5},
      {4, 16, 0xCC0000}, {4, 31, 0xCC004C}, {4, 32, 0xB71414}, {4, 48, 0xA32828}, {4, 64, 0x8E3D3D},
      {5, 0, 0xFFFFFF}, {5, 15, 0x800080}, {5, 16, 0xDDDDDD}, {5, 23, 0x222222},
      {5, 24, 0xFFCCCC}, {5, 27, 0xFF0000}, {5, 31, 0x330000}, {5, 136, 0xFFCCFF}, {5, 143, 0x330033},
  };
  for (const Case& c : cases) {
    std::vector<COLORREF> colors = QvDefaultPaletteColors(c.palette);
    ASSERT_LT(static_cast<size_t>(c.index), colors.size());
    // The table writes colours as RRGGBB and COLORREF is the other way round: 0xCC004C becomes
    // RGB(0xCC, 0x00, 0x4C), which is 0x004C00CC.
    COLORREF want = RGB((c.rrggbb >> 16) & 0xFF, (c.rrggbb >> 8) & 0xFF, c.rrggbb & 0xFF);
    EXPECT_EQ(colors[static_cast<size_t>(c.index)], want) << c.palette << "/" << c.index;
  }
  EXPECT_TRUE(QvDefaultPaletteColors(0).empty());
  EXPECT_TRUE(QvDefaultPaletteColors(6).empty());
  std::string all;
  for (int n = 1; n <= 5; ++n) all.append("palette ").append(std::to_string(n)).append("\n").append(Hex(QvDefaultPaletteColors(n)));
  const std::string path = std::string(PEL_TEST_DATA_DIR) + "/default_palettes.txt";
  // With QV_WRITE_REFERENCE set, the file is first rewritten from the current output, so the
  // comparison then passes on whatever was generated and the changed file has to be looked at. The
  // temporary stream closes at the end of the statement, before the file is read.
  if (std::getenv("QV_WRITE_REFERENCE")) std::ofstream(path, std::ios::binary) << all;
  std::ifstream in(path, std::ios::binary);
  std::stringstream pinned;
  // A missing file leaves this empty, and the comparison fails rather than being skipped.
  pinned << in.rdbuf();
  EXPECT_EQ(all, pinned.str());
}

TEST_F(Store, TheCurrentNameFallsBackToCurrentThenToTheFirst) {
  Write(3);
  WriteRoot("Current2", "gone");
  WriteRoot("Current", "B");
  // Three colours mean B: "Current2" names no palette, so "Current" decides, and "Current2" is
  // rewritten to match. When neither name is found, the next load gives A with two colours and
  // rewrites both.
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 3);
  EXPECT_EQ(CurrentName(), "B");
  EXPECT_EQ(Root("Current2"), "B");
  WriteRoot("Current2", "gone");
  WriteRoot("Current", "also gone");
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 2);
  EXPECT_EQ(CurrentName(), "A");
  EXPECT_EQ(Root("Current2"), "A");
  EXPECT_EQ(Root("Current"), "A");
  EXPECT_STREQ(QvCurrentPaletteKey(), "ColorPalette\\Palette1");
}

TEST_F(Store, DeletingMovesTheLaterPalettesDown) {
  Write(5);
  WriteRoot("Current2", "E");
  WriteRoot("Current", "B");
  QvLoadColorPalettes(nullptr);
  // Palette 2 goes; C, D and E move from 3, 4, 5 to 2, 3, 4 and key 5 is removed, so the numbers
  // stay without a gap.
  QvDeletePalette("B");
  EXPECT_EQ(QvGetPaletteCount(), 4);
  EXPECT_EQ(Name(2), "C");
  EXPECT_EQ(Name(3), "D");
  EXPECT_EQ(Name(4), "E");
  EXPECT_FALSE(Exists(5));
  EXPECT_TRUE(Exists(4));
  EXPECT_EQ(CurrentName(), "C");  // the former palette 3, whatever was current
  // C was written as the third palette, with 3 + 1 colours; the number 4 shows that its content
  // moved with its name.
  EXPECT_EQ(QvCurrentPalette()->GetCount(), 4);
  EXPECT_STREQ(QvCurrentPaletteKey(), "ColorPalette\\Palette2");
  EXPECT_EQ(Root("Current2"), "C");
  EXPECT_EQ(Root("Current"), "C");  // it named the deleted one
  // An unknown name changes nothing.
  QvDeletePalette("nobody");
  QvDeletePalette(nullptr);
  EXPECT_EQ(QvGetPaletteCount(), 4);
}

// The kit's termination frees the current palette every time it runs, not only the first.
TEST_F(Store, EveryTerminationFreesTheCurrentPalette) {
  for (int round = 0; round < 2; ++round) {
    QvKitInitialize(nullptr);
    ASSERT_EQ(QvLoadColorPalettes(nullptr), 144) << round;
    ASSERT_NE(QvCurrentPalette(), nullptr);
    QvKitTerminate();
    EXPECT_EQ(QvCurrentPalette(), nullptr) << round;
  }
  // Not initialised: a loaded palette stays.
  QvLoadColorPalettes(nullptr);
  QvKitTerminate();
  EXPECT_NE(QvCurrentPalette(), nullptr);
}

TEST_F(Store, DeletingTheLastMakesTheOneBeforeCurrent) {
  Write(3);
  WriteRoot("Current2", "A");
  WriteRoot("Current", "A");
  QvLoadColorPalettes(nullptr);
  QvDeletePalette("C");
  EXPECT_EQ(QvGetPaletteCount(), 2);
  EXPECT_FALSE(Exists(3));
  EXPECT_EQ(CurrentName(), "B");
  EXPECT_EQ(Root("Current2"), "B");
  // Still names a palette that exists, so it is left alone, unlike in the test that deletes B
  // while "Current" names it.
  EXPECT_EQ(Root("Current"), "A");
  // The only palette left: nothing is current, and the next load writes the defaults.
  QvDeletePalette("B");
  QvDeletePalette("A");
  EXPECT_EQ(QvGetPaletteCount(), 0);
  EXPECT_EQ(QvCurrentPalette(), nullptr);
  QvAddPaletteColor(1);  // nothing to edit: no crash, nothing written
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 144);
}

TEST_F(Store, RegisteringWritesANewLastPaletteAndMakesItCurrent) {
  Write(5);
  WriteRoot("Current2", "C");
  QvLoadColorPalettes(nullptr);
  QvRegisterPalette("新しい");
  EXPECT_EQ(QvGetPaletteCount(), 6);
  EXPECT_EQ(Name(6), "新しい");
  CQvColorPalette p;
  ASSERT_EQ(p.Load(QvPaletteKey(6)), 1);
  // The new palette takes over the colours of the current one, C with 3 + 1.
  EXPECT_EQ(p.GetCount(), 4);
  EXPECT_EQ(Root("Current2"), "新しい");
  EXPECT_STREQ(QvCurrentPaletteKey(), "ColorPalette\\Palette3");  // the caller moves it
  // Loading follows "Current2", which registration set to the new name, so now the key moves to
  // palette 6.
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 4);
  EXPECT_STREQ(QvCurrentPaletteKey(), "ColorPalette\\Palette6");
}

TEST_F(Store, ColourEditsAreSavedAtOnceAndOutOfRangeIndexesChangeNothing) {
  Write(2);
  WriteRoot("Current2", "B");
  ASSERT_EQ(QvLoadColorPalettes(nullptr), 3);
  // Loads the record anew on each call, so an edit shows up only if it was saved.
  auto stored = [] {
    CQvColorPalette p;
    p.Load(QvPaletteKey(2));
    std::vector<COLORREF> v;
    for (int i = 0; i < p.GetCount(); ++i) v.push_back(p.GetColor(i));
    return v;
  };
  // The editing calls count from 1, GetColor from 0. B starts as 2, 2, 2; setting 1 changes the
  // first and adding appends. Removing 2 then takes out the second and leaves three.
  QvSetPaletteColor(1, 0x111111);
  QvAddPaletteColor(0x222222);
  EXPECT_EQ(stored(), (std::vector<COLORREF>{0x111111, 2, 2, 0x222222}));
  QvRemovePaletteColor(2);
  EXPECT_EQ(stored(), (std::vector<COLORREF>{0x111111, 2, 0x222222}));
  // Three colours are left, so 0 and -1 lie below the range and 4 is the first above it.
  for (int bad : {0, -1, 4}) {
    QvSetPaletteColor(bad, 0x999999);
    QvRemovePaletteColor(bad);
  }
  EXPECT_EQ(stored(), (std::vector<COLORREF>{0x111111, 2, 0x222222}));
  EXPECT_EQ(Name(1), "A");  // the other palette untouched
}

// A damaged "Count" is read as far as the records reach: no walk over millions of keys, no
// palettes made up, registration right after the last real one.
TEST_F(Store, ADamagedCountIsReadAsFarAsTheRecordsReach) {
  Write(2);
  QvSetPaletteCount(0x7FFFFFFF);
  WriteRoot("Current2", "B");
  EXPECT_EQ(QvLoadColorPalettes(nullptr), 3);
  QvRegisterPalette("C");
  // Registration replaces the damaged count with the real one: two records found plus the new one.
  EXPECT_EQ(QvGetPaletteCount(), 3);
  EXPECT_EQ(Name(3), "C");
  QvDeletePalette("A");
  EXPECT_EQ(QvGetPaletteCount(), 2);
  EXPECT_EQ(Name(1), "B");
  EXPECT_FALSE(Exists(3));
  // A negative count, or one that names no record at all, is an empty store.
  for (int bad : {-5, 7}) {
    // A new state for each value, so the defaults written in the first round cannot serve the
    // second.
    pel::testing::FreshStateRoot fresh;
    QvSetPaletteCount(bad);
    EXPECT_EQ(QvLoadColorPalettes(nullptr), 144) << bad;
    EXPECT_EQ(QvGetPaletteCount(), 5) << bad;
  }
}

// ---- gradations

int Version() {
  CQvProfile p;
  p.Open("COMMON\\Gradation");
  int v = 0;
  // A store without a "Version" value reads as version 1.
  p.GetInt(nullptr, "Version", &v, 1);
  return v;
}

TEST_F(Store, AFreshGradationStoreGetsTwentyFourEntriesOnce) {
  CxplGradationTable table;
  QvCheckGradationVersion(&table);
  EXPECT_EQ(table.GetCount(), 24);
  EXPECT_EQ(Version(), 2);
  CxplGradationTable stored;
  // Read back into a second table, to show that the entries were saved and not just placed in the
  // caller's table.
  ASSERT_EQ(stored.Load("Gradation"), 1);
  ASSERT_EQ(stored.GetCount(), 24);
  EXPECT_EQ(stored.GetAt(6)->GetType(), 2);
  EXPECT_EQ(stored.GetAt(6)->GetAngle(), 90);
  EXPECT_EQ(stored.GetAt(12)->GetPointX(), 100);
  EXPECT_EQ(stored.GetAt(23)->GetType(), 4);
  CxplGradationTable again;
  // The stored version is 2 by now, so the second check loads the entries and adds none.
  QvCheckGradationVersion(&again);
  EXPECT_EQ(again.GetCount(), 24);
  QvCheckGradationVersion(nullptr);
  // 0 means that nothing was saved; a successful save returns 1.
  EXPECT_EQ(QvSaveGradations(nullptr), 0);
}

TEST_F(Store, AVersionOneStoreGetsOnlyTheMissingAdditions) {
  struct Entry {
    int type, x, y, angle;
  };
  struct Case {
    std::vector<Entry> held;
    // Held entries plus the additions still missing, out of eleven: with one unrelated entry 1 +
    // 11 = 12; where one of three already matches an addition, 3 + 10 = 13.
    int after;
  } cases[] = {
      {{{3, 50, 50, 75}}, 1 + 11},
      // radial ignores the angle, so the second equals an addition; linear turns, so the
      // third differs from (1, 35, 50, 0)
      {{{3, 50, 50, 75}, {2, 70, 30, 5}, {1, 35, 50, 90}}, 3 + 10},
  };
  for (const Case& c : cases) {
    pel::testing::FreshStateRoot fresh;
    CxplGradationTable old;
    for (const Entry& e : c.held) old.AddNew(e.type, e.x, e.y, e.angle);
    ASSERT_EQ(QvSaveGradations(&old), 1);
    CxplGradationTable table;
    QvCheckGradationVersion(&table);
    EXPECT_EQ(table.GetCount(), c.after);
    EXPECT_EQ(Version(), 2);
    // Angle 75 at index 0 is the entry held before, so the additions did not displace it.
    EXPECT_EQ(table.GetAt(0)->GetAngle(), 75);
  }
}

}  // namespace
