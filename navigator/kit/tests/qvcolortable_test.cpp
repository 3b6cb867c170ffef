// The transition colour table's messages to its owner, and the colour palette's registry record.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"

namespace {

// Records every WM_TCT_* message it receives, with what the table held at that moment.
struct Owner : CWnd {
  // Message and wParam in order of arrival. The base class still gets each message.
  std::vector<std::pair<UINT, WPARAM>> seen;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == QV_WM_TCT_ADDCOLOR || msg == QV_WM_TCT_REMOVECOLOR || msg == QV_WM_TCT_REMOVEALL ||
        msg == QV_WM_TCT_COPY || msg == QV_WM_TCT_COLORINFOCHANGED) {
      EXPECT_EQ(lParam, 0);
      seen.emplace_back(msg, wParam);
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

struct TransitionTable : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Set after the window exists, since the table sends its messages to this handle.
    table.SetOwnerWindow(owner.m_hWnd);
  }
  // Declared before table, so the table is destroyed first, while its owner object still exists.
  Owner owner;
  CQvTransitionColorTable table;
};

TEST_F(TransitionTable, EveryChangeReachesTheOwnerOnce) {
  EXPECT_EQ(table.GetStartColor(), 0u);
  EXPECT_EQ(table.GetEndColor(), 0xFFFFFFu);
  // A setter returns whether the colour changed, and black is already the start colour.
  EXPECT_FALSE(table.SetStartColor(0));  // unchanged: no message
  EXPECT_FALSE(table.SetEndColor(0xFFFFFF));
  EXPECT_TRUE(owner.seen.empty());
  EXPECT_NE(table.Add(0x0000FF, 20), nullptr);
  EXPECT_NE(table.Add(0x00FF00, 80), nullptr);
  EXPECT_NE(table.Add(0xFF0000, 50), nullptr);
  EXPECT_TRUE(table.SetStartColor(0x123456));
  EXPECT_TRUE(table.SetEndColor(0x654321));
  // GetAt counts from 1. Writing the value an entry already holds sends nothing.
  table.GetAt(1)->SetColor(0x0000FF);  // unchanged
  table.GetAt(1)->SetColor(0x0000FE);
  table.GetAt(1)->SetPosition(20);  // unchanged
  table.GetAt(1)->SetPosition(21);
  // For ADDCOLOR the wParam is the new entry's 1-based index. For COLORINFOCHANGED it is the kind
  // of change, not an index: 0 start colour, 1 end colour, 2 an entry's colour, 3 an entry's
  // position.
  std::vector<std::pair<UINT, WPARAM>> expect = {
      {QV_WM_TCT_ADDCOLOR, 1},          {QV_WM_TCT_ADDCOLOR, 2},          {QV_WM_TCT_ADDCOLOR, 3},
      {QV_WM_TCT_COLORINFOCHANGED, 0}, {QV_WM_TCT_COLORINFOCHANGED, 1}, {QV_WM_TCT_COLORINFOCHANGED, 2},
      {QV_WM_TCT_COLORINFOCHANGED, 3}};
  EXPECT_EQ(owner.seen, expect);
  // List order, never sorted by position.
  EXPECT_EQ(table.GetAt(3)->GetPosition(), 50);
  EXPECT_EQ(table.GetAt(0), nullptr);
  EXPECT_EQ(table.GetAt(4), nullptr);
  owner.seen.clear();
  EXPECT_TRUE(table.RemoveAt(2));
  // Two entries are left, so index 3 no longer exists; a refused removal sends no message.
  EXPECT_FALSE(table.RemoveAt(3));
  EXPECT_FALSE(table.RemoveAt(0));
  ASSERT_EQ(owner.seen.size(), 1u);
  EXPECT_EQ(owner.seen[0], std::make_pair(QV_WM_TCT_REMOVECOLOR, WPARAM(2)));
  EXPECT_EQ(table.GetAt(2)->GetPosition(), 50);  // what was the third
  table.RemoveAll();
  EXPECT_EQ(owner.seen.back(), std::make_pair(QV_WM_TCT_REMOVEALL, WPARAM(0)));
  EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(TransitionTable, CopySendsOneMessageAndKeepsTheOrder) {
  CQvTransitionColorTable other;
  other.SetStartColor(1);
  other.SetEndColor(2);
  other.Add(10, 70);
  other.Add(11, 30);
  other.Add(12, 50);
  // An entry for the copy to replace; the log is cleared afterwards so its ADDCOLOR is not
  // counted.
  table.Add(99, 99);
  owner.seen.clear();
  table.Copy(other);
  ASSERT_EQ(owner.seen.size(), 1u);
  // The wParam is the number of entries copied; the single message also stands for the new start
  // and end colours.
  EXPECT_EQ(owner.seen[0], std::make_pair(QV_WM_TCT_COPY, WPARAM(3)));
  // Has to stop the test on a mismatch, because the loop below writes into an array of three.
  ASSERT_EQ(table.GetCount(), 3);
  EXPECT_EQ(table.GetStartColor(), 1u);
  EXPECT_EQ(table.GetEndColor(), 2u);
  int positions[3] = {};
  int i = 0;
  for (POSITION p = table.GetHeadPosition(); p;) positions[i++] = table.GetNext(p)->GetPosition();
  EXPECT_EQ(positions[0], 70);
  EXPECT_EQ(positions[1], 30);
  EXPECT_EQ(positions[2], 50);
  EXPECT_EQ(table.GetAt(1)->GetTable(), &table);  // the copies belong to this table
  // The owner window is not copied: other has none, and table keeps its own.
  EXPECT_EQ(table.GetOwnerWindow(), owner.m_hWnd);
}

TEST_F(TransitionTable, GoneOwnerOrDestroyedTableSendsNothing) {
  {
    auto* doomed = new CQvTransitionColorTable;
    doomed->SetOwnerWindow(owner.m_hWnd);
    doomed->Add(1, 10);
    doomed->Add(2, 20);
    owner.seen.clear();
    delete doomed;
    // Deleting a table that still holds entries is silent, unlike RemoveAll.
    EXPECT_TRUE(owner.seen.empty());
  }
  table.Add(1, 10);
  owner.seen.clear();
  owner.DestroyWindow();
  // A destroyed window no longer counts as owner, and the changes below must still take effect
  // without one.
  EXPECT_EQ(table.GetOwnerWindow(), nullptr);
  table.Add(2, 20);
  table.SetStartColor(7);
  table.GetAt(1)->SetColor(5);
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_EQ(table.GetStartColor(), 7u);
}

// ---- colour palette

struct Palette : ::testing::Test {
  // The record of palette `n` as the framework keys it.
  static std::string Key(int n) { return "ColorPalette\\Palette" + std::to_string(n); }
  // Save and Load take the key without the COMMON prefix; reading the record directly needs it.
  // Each test uses palette numbers of its own, so the records do not mix.
  static CQvProfile* Open(CQvProfile* p, int n) {
    p->Open(("COMMON\\" + Key(n)).c_str());
    return p;
  }
};

TEST_F(Palette, ColoursGoToRegistryAsRgbBytesAndComeBack) {
  CQvColorPalette p;
  p.SetName("基本");
  EXPECT_EQ(p.AddColor(0xFF8040), 0);
  EXPECT_EQ(p.AddColor(0x000001), 1);
  ASSERT_EQ(p.Save(Key(3).c_str()), 1);
  CQvProfile raw;
  Open(&raw, 3);
  ASSERT_TRUE(raw.IsOpen());
  BYTE rgb[6] = {};
  ASSERT_EQ(raw.GetBinary(nullptr, "RGB", rgb, sizeof rgb), 6);
  // Red, green, blue per colour. Red is a COLORREF's low byte, so 0xFF8040 is stored as 40 80 FF.
  const BYTE expect[6] = {0x40, 0x80, 0xFF, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(rgb, expect, 6), 0);
  int count = 0;
  raw.GetInt(nullptr, "Count", &count, 0);
  EXPECT_EQ(count, 2);
  raw.Close();
  CQvColorPalette back;
  ASSERT_EQ(back.Load(Key(3).c_str()), 1);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetColor(0), 0xFF8040u);
  EXPECT_EQ(back.GetColor(1), 0x000001u);
  CString name;
  // The returned length is in bytes without the terminator, not in characters.
  EXPECT_EQ(back.GetName(name), static_cast<int>(std::strlen("基本")));
  EXPECT_STREQ(name, "基本");
  // Fewer colours: a shorter value and a smaller count.
  back.RemoveColors(0, 1);
  ASSERT_EQ(back.Save(Key(3).c_str()), 1);
  CQvColorPalette again;
  ASSERT_EQ(again.Load(Key(3).c_str()), 1);
  // The second save must shrink the stored bytes from 6 to 3 as well as the count, because Load
  // refuses an RGB value longer than its count.
  ASSERT_EQ(again.GetCount(), 1);
  EXPECT_EQ(again.GetColor(0), 1u);
}

TEST_F(Palette, EmptyPaletteKeepsItsName) {
  CQvColorPalette p;
  p.SetName("空");
  ASSERT_EQ(p.Save(Key(4).c_str()), 1);
  CQvColorPalette back;
  // A colour already present shows that loading an empty record replaces the contents and does not
  // add to them.
  back.AddColor(5);
  ASSERT_EQ(back.Load(Key(4).c_str()), 1);
  EXPECT_EQ(back.GetCount(), 0);
  CString name;
  back.GetName(name);
  EXPECT_STREQ(name, "空");
}

// Damaged records never load, and a refused load leaves the palette as it was.
TEST_F(Palette, DamagedRecordsAreRefused) {
  // A record is accepted when it has a name and the RGB value is exactly count * 3 bytes. Six
  // bytes fit a count of 2, while 3 would need nine and 1 would need three. For 0x7FFFFFFF the
  // product does not fit a 32-bit int.
  struct Case {
    const char* what;
    bool name;
    int count;
    int rgbBytes;
  } cases[] = {
      {"no name", false, 2, 6},
      {"RGB shorter than the count", true, 3, 6},
      {"RGB longer than the count", true, 1, 6},
      {"negative count", true, -1, 6},
      {"absurd count", true, 0x7FFFFFFF, 6},
  };
  // Every case writes to its own key, 10 to 14, so a name written for one cannot complete another.
  int n = 10;
  for (const Case& c : cases) {
    CQvProfile raw;
    Open(&raw, n);
    ASSERT_TRUE(raw.IsOpen());
    if (c.name) raw.WriteString(nullptr, "Name", "x");
    raw.WriteInt(nullptr, "Count", c.count);
    const BYTE rgb[6] = {1, 2, 3, 4, 5, 6};
    raw.WriteBinary(nullptr, "RGB", rgb, static_cast<DWORD>(c.rgbBytes));
    raw.Close();
    // Filled before the load, so a refusal that cleared or partly replaced the contents would
    // show.
    CQvColorPalette p;
    p.SetName("kept");
    p.AddColor(0x42);
    EXPECT_EQ(p.Load(Key(n).c_str()), 0) << c.what;
    CString name;
    p.GetName(name);
    EXPECT_STREQ(name, "kept") << c.what;
    ASSERT_EQ(p.GetCount(), 1) << c.what;
    EXPECT_EQ(p.GetColor(0), 0x42u) << c.what;
    ++n;
  }
}

TEST_F(Palette, CopyAndGrowth) {
  CQvColorPalette p;
  // Adds one at a time, so the storage has to grow while keeping the earlier colours.
  for (int i = 0; i < 40; ++i) p.AddColor(static_cast<COLORREF>(i));
  EXPECT_GE(p.Allocated(), 40);
  p.RemoveColors(10, 5);
  EXPECT_EQ(p.GetCount(), 35);
  // Colours 10 to 14 are gone and the rest moved down, so index 10 now holds 15.
  EXPECT_EQ(p.GetColor(10), 15u);
  *p.ColorAt(0) = 0xABCDEF;
  CQvColorPalette q;
  q.SetName("q");
  q.Copy(p);
  EXPECT_EQ(q.GetCount(), 35);
  EXPECT_EQ(q.GetColor(0), 0xABCDEFu);
  CString name;
  // Copy takes the name too: p was never named, so "q" is replaced by an empty name.
  EXPECT_EQ(q.GetName(name), 0);
}

}  // namespace
