// The control's settings, the control table, the shared window list and the script lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pagekit/genshared.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscriptlock.h"
#include "quiethost.h"
#include "win32/owned.h"
#include "win32/testclock.h"

namespace {

using QuietHost = QuietControlHost;

// The text of a value as the control stored it, in UTF-8 (the registry holds CP932).
std::string StoredString(const char* section, const char* name) {
  // The fallback "?" marks a value that is not in the registry, so a caller can tell "never
  // written" from any face name a test stores.
  return HtmReadSettingString(section, name, "?");
}

// The settings are read twice here: as the colours the control paints with, and as the raw record.
// They differ because each chosen colour has a switch beside it, and while the switch is off the
// built-in colour is used.
TEST(Settings, DefaultsWithoutRegistryValues) {
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
  HtmColorSettings c;
  control.GetColorSettings(&c);
  // Colours are COLORREF values, blue in the high byte: 0xFF0000 is blue, 0x0000FF is red.
  EXPECT_EQ(HtmTextColourOf(c), 0u);
  EXPECT_EQ(HtmBackColourOf(c), 0xFFFFFFu);
  EXPECT_EQ(HtmLinkColourOf(c, 0), 0xFF0000u);
  EXPECT_EQ(HtmLinkColourOf(c, 1), 0x800080u);
  EXPECT_EQ(HtmLinkColourOf(c, 2), 0x0000FFu);
  // The registry's own defaults differ from the built-in colours: a switch turned on without a
  // chosen colour gives red (and magenta) links.
  EXPECT_EQ(c.anchor1, 0xFFu);
  EXPECT_EQ(c.anchor2, 0xFF00FFu);
  EXPECT_EQ(c.b2TableTop, 1u);
  LONG size = 0;
  std::string wabun, oubun, fixed;
  control.GetFontSettings(&size, &wabun, &oubun, &fixed);
  // Font sizes are kept in tenths of a point, so 100 is 10 pt.
  EXPECT_EQ(size, 100);
  EXPECT_EQ(wabun, "ＭＳ Ｐゴシック");
  EXPECT_EQ(oubun, "Times New Roman");
  EXPECT_EQ(fixed, "ＭＳ ゴシック");
  LONG aync = 0;
  // One image setting is the return value, the other comes through the pointer. The second is the
  // reverse of the module's synchronous flag: 1 here goes with synchronous 0 below, and a stored 0
  // gives synchronous 1 in StoredValuesAreReadAndBounded.
  EXPECT_EQ(control.GetImageSettings(&aync), 0);
  EXPECT_EQ(aync, 1);
  EXPECT_EQ(HtmModule().javaScript, 1);
  EXPECT_EQ(HtmModule().plugin, 1);
  EXPECT_EQ(HtmModule().synchronous, 0);
  EXPECT_EQ(HtmModule().scriptMinTimeout, 25);
  // Nothing is written at start.
  EXPECT_EQ(StoredString("FONT", "wabun"), "?");
  // 7 is only the fallback. Getting it back shows that creating the control did not write its
  // default colour to the registry.
  EXPECT_EQ(HtmReadSettingInt("COLOR", "Back", 7), 7u);
}

// Every read and write of a setting gives its registry key back: a missing section, a missing
// value, a value of the wrong type and a present one.
TEST(Settings, ReadsAndWritesLeaveNoKeyOpen) {
  // The count is compared with this starting value and not with zero, so keys already held open
  // elsewhere in the process do not matter.
  const size_t keys = pel::registry::OpenKeyCount();
  EXPECT_EQ(HtmReadSettingInt("NoSuchSection", "X", 3), 3u);
  EXPECT_EQ(HtmReadSettingString("NoSuchSection", "X", "d"), "d");
  HtmWriteSettingInt("Image", "Delay", 9);
  HtmWriteSettingString("FONT", "wabun", "w");
  EXPECT_EQ(HtmReadSettingInt("Image", "Delay", 0), 9u);
  EXPECT_EQ(HtmReadSettingInt("Image", "Missing", 4), 4u);
  EXPECT_EQ(HtmReadSettingInt("FONT", "wabun", 5), 5u) << "a text is no number";
  EXPECT_EQ(HtmReadSettingString("FONT", "wabun", "d"), "w");
  EXPECT_EQ(pel::registry::OpenKeyCount(), keys);
}

// The values are written before the control exists, since the stored size is taken at creation;
// written later, they would not reach the layout checked here.
TEST(Settings, StoredValuesAreReadAndBounded) {
  HtmWriteSettingInt("FONT", "Point", 0);
  // Both values are needed: B_Ancer1 is the switch and Anchor1 the colour. With the switch off,
  // the link would keep its built-in blue and 0x123456 would not show.
  HtmWriteSettingInt("COLOR", "B_Ancer1", 1);
  HtmWriteSettingInt("COLOR", "Anchor1", 0x00123456);
  HtmWriteSettingInt("Image", "Aync", 0);
  // A face that fills its whole field keeps 128 bytes and no more.
  const std::string longFace(200, 'F');
  HtmWriteSettingString("FONT", "oubun", longFace.c_str());
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
  LONG size = 0;
  std::string wabun, oubun, fixed;
  control.GetFontSettings(&size, &wabun, &oubun, &fixed);
  EXPECT_EQ(size, 1);  // a stored 0 reads as 1: the page shows "0.1"
  EXPECT_EQ(HtmFormatSizeText(size), "0.1");
  EXPECT_EQ(oubun, std::string(128, 'F'));
  // The layout itself never goes below 5 pt.
  EXPECT_EQ(control.GetTopFrame()->m_document.m_store.BaseFontSize(), 50) << "the stored size, taken at creation";
  // Stepping down from a stored 1 leaves it at 1, since a step never raises a size when asked for
  // a smaller one; the layout therefore stays at its own floor of 50.
  control.StepFontSize(false);
  EXPECT_EQ(control.GetTopFrame()->m_document.m_store.BaseFontSize(), 50) << "no step below 7";
  EXPECT_EQ(HtmLinkColourOf(control.Settings().color, 0), 0x123456u);
  EXPECT_EQ(HtmModule().synchronous, 1);
}

TEST(Settings, FontSizeTexts) {
  struct Case {
    const char* text;
    LONG tenths;
    bool accepted;
  } cases[] = {{"4.9", 49, false}, {"101", 1010, false}, {"100", 1000, true}, {"12.5", 125, true},
               {"12.55", 125, true}, {".5", 5, false},   {"5", 50, true},     {"12..5", 120, true},
               {"1a", -1, false},  {"", 0, false},        {"99999999999", 1000001, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(HtmParseSizeText(c.text), c.tenths) << c.text;
    // HtmCheckSizeText returns null for a size it accepts and otherwise the message to show, so
    // null is the success case.
    EXPECT_EQ(HtmCheckSizeText(c.text) == nullptr, c.accepted) << c.text;
  }
  // There are two messages: one for text that is no number, one for a number outside the range.
  EXPECT_STREQ(HtmCheckSizeText("x"), "サイズは数字で指定してください");
  EXPECT_STREQ(HtmCheckSizeText("4.9"), "指定できるフォントサイズの範囲は５ｐ～１００ｐです");
  EXPECT_EQ(HtmFormatSizeText(125), "12.5");
  EXPECT_EQ(HtmFormatSizeText(100), "10");
}

// A size between two steps goes to the next step in the direction asked: 75 becomes 80 or 70. The
// ends hold: 70 does not get smaller and 800 does not get larger. The steps widen as sizes grow,
// from 10 tenths near 100 to 60 between 300 and 360.
TEST(Settings, FontSizeSteps) {
  struct Case {
    LONG from;
    bool larger;
    LONG to;
  } cases[] = {{75, true, 80},   {75, false, 70},  {70, false, 70},  {800, true, 800}, {800, false, 720},
               {720, true, 720}, {60, true, 70},   {100, true, 110}, {100, false, 90}, {300, false, 280},
               {300, true, 360}, {1, false, 1},    {1, true, 70}};
  for (const Case& c : cases) EXPECT_EQ(HtmStepFontSize(c.from, c.larger), c.to) << c.from << " " << c.larger;

  // Through a control: applied to it and stored.
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
  // The control starts at the default 100, so one step up gives 110, both in its own settings and
  // in the registry.
  control.StepFontSize(true);
  LONG size = 0;
  control.GetFontSettings(&size, nullptr, nullptr, nullptr);
  EXPECT_EQ(size, 110);
  EXPECT_EQ(HtmReadSettingInt("FONT", "Point", 0), 110u);
}

// The apply functions take no control argument. They have to write the registry and also reach
// each registered control, which is why a second control is created and both are checked.
TEST(Settings, PagesApplyToEveryLiveControl) {
  QuietHost host;
  CRURUrizareCtrl a(&host), b(&host);
  ASSERT_TRUE(a.Create(nullptr, {0, 0, 320, 240}));
  ASSERT_TRUE(b.Create(nullptr, {0, 0, 320, 240}));
  EXPECT_EQ(HtmGetLastControl(), &b);
  // The record starts as a copy of b's current settings, so the fields not changed below are
  // applied again with the values they already had.
  HtmColorSettings record;
  b.GetColorSettings(&record);
  record.bAncer1 = 1;
  record.anchor1 = 0x00AA00;
  record.nonDocColor = 1;
  HtmApplyColorPage(record);
  for (CRURUrizareCtrl* c : {&a, &b}) {
    EXPECT_EQ(HtmLinkColourOf(c->Settings().color, 0), 0x00AA00u);
    EXPECT_EQ(c->Settings().color.nonDocColor, 1u);
  }
  EXPECT_EQ(HtmReadSettingInt("COLOR", "NonDocColor", 0), 1u);
  EXPECT_EQ(HtmReadSettingInt("COLOR", "B_Ancer1", 0), 1u);
  EXPECT_EQ(HtmReadSettingInt("COLOR", "Anchor1", 0), 0x00AA00u);

  // The first face passed comes back as oubun, although GetFontSettings hands out wabun before
  // oubun. Mind the order when calling either one.
  HtmApplyFontPage(125, "ＭＳ 明朝", "和文フォント", "ＭＳ ゴシック");
  LONG size = 0;
  std::string wabun, oubun;
  a.GetFontSettings(&size, &wabun, &oubun, nullptr);
  EXPECT_EQ(size, 125);
  EXPECT_EQ(oubun, "ＭＳ 明朝");
  // The new size reaches the document's layout store at once, not only the settings record; b is
  // checked so that both controls are covered.
  EXPECT_EQ(b.GetTopFrame()->m_document.m_store.BaseFontSize(), 125);

  HtmApplyImagePage(1, 0);
  EXPECT_EQ(HtmModule().delay, 1);
  EXPECT_EQ(HtmReadSettingInt("Image", "Delay", 0), 1u);
  HtmApplyExtensionPage(0, 1, 1);  // Java stays 0 whatever the page's box says
  // The fallback 9 separates a stored 0 from a value that was never written.
  EXPECT_EQ(HtmReadSettingInt("Image", "Java", 9), 0u);
  EXPECT_EQ(HtmReadSettingInt("Image", "InterFrameExchange", 9), 1u);
  // The registry now holds 1 for the exchange switch, yet a, which was created before the change,
  // still answers false.
  EXPECT_FALSE(a.Settings().framesMayExchange);
  // Starting at 9, which no switch uses, shows that each of the four values is really written by
  // the call.
  LONG plugin = 9, java = 9, js = 9, ife = 9;
  HtmGetSwitchSettings(&plugin, &java, &js, &ife);
  EXPECT_EQ(plugin, 0);
  EXPECT_EQ(java, 0);
  EXPECT_EQ(js, 1);
  EXPECT_EQ(ife, 1);
}

// The control is never created, so OnDraw runs without a window or a page and fills the rectangle
// with the background colour alone.
TEST(Settings, DesignModeDrawingUsesTheBackgroundSwitch) {
  HtmWriteSettingInt("COLOR", "Back", 0x00123456);
  QuietHost host;
  CRURUrizareCtrl control(&host);
  BITMAPINFO bi{};
  // The negative height makes the bitmap top-down, and 32 bits per pixel keep the colour exact, so
  // GetPixel can be compared with the full value.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, b);
  control.OnDraw(dc, {0, 0, 8, 8});
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));  // "B_Back" off: white
  HtmColorSettings c;
  control.GetColorSettings(&c);
  // Only the switch changes. The colour 0x123456 is already in the record, read from the registry,
  // and was held back while the switch was off.
  c.bBack = 1;
  control.SetColorSettings(c);
  control.OnDraw(dc, {0, 0, 8, 8});
  EXPECT_EQ(GetPixel(dc, 3, 3), 0x00123456u);
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back in first.
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

// Without a document, setting the fonts fails and stores nothing: the size read at the end is the
// fallback 7 and not 120. Reading leaves the caller's variable alone, which is why it starts at
// -5.
TEST(Settings, FontSettingsNeedADocument) {
  QuietHost host;
  CRURUrizareCtrl control(&host);  // never created: no document
  EXPECT_FALSE(control.SetFontSettings(120, "a", "b", "c"));
  LONG size = -5;
  control.GetFontSettings(&size, nullptr, nullptr, nullptr);
  EXPECT_EQ(size, -5);
  EXPECT_EQ(HtmReadSettingInt("FONT", "Point", 7), 7u);
}

// A control enters the table in its constructor and leaves it in its destructor. When every slot
// is taken a further control still works, but no lookup finds it.
TEST(ControlTable, FullTableLeavesTheControlWorkingButUnregistered) {
  QuietHost host;
  std::vector<std::unique_ptr<CRURUrizareCtrl>> controls;
  // Owning pointers let a single control be destroyed later, which frees exactly one slot in the
  // middle of the table.
  for (int i = 0; i < kHtmMaxControls; ++i) controls.push_back(std::make_unique<CRURUrizareCtrl>(&host));
  EXPECT_EQ(HtmControlCount(), kHtmMaxControls);
  CRURUrizareCtrl extra(&host);
  EXPECT_EQ(HtmControlCount(), kHtmMaxControls);
  for (int i = 0; i < kHtmMaxControls; ++i) EXPECT_NE(HtmGetControlAt(i), &extra);
  // It still reads its settings (its pages have values to show).
  EXPECT_EQ(extra.Settings().font.size, 100);
  // The last control is the highest slot, not the latest registration.
  controls[5].reset();
  CRURUrizareCtrl refill(&host);
  // The freed slot 5 goes to the next control constructed. The extra one, turned away earlier, is
  // not entered late.
  EXPECT_EQ(HtmGetControlAt(5), &refill);
  EXPECT_EQ(HtmGetLastControl(), controls.back().get());
  controls.clear();
  // With the others gone, the search from the top has to pass the empty slots and still find the
  // control in slot 5.
  EXPECT_EQ(HtmGetLastControl(), &refill);
  HtmUnregisterControl(&extra);  // unknown: nothing changes
  EXPECT_EQ(HtmControlCount(), 1);
}

// Mode 0 means there is no shared palette: the getter returns null, realizing it changes no
// entries, and resetting the flag must work with nothing to reset.
TEST(ControlTable, TrueColourDisplaysNeedNoPalette) {
  EXPECT_EQ(HtmPaletteMode(), 0);
  EXPECT_EQ(HtmGetSharedPalette(), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(HtmRealizeSharedPalette(dc, TRUE), 0u);
  HtmResetPaletteFlag();
  DeleteDC(dc);
}

// ---- the window list

struct ParseCase {
  // The fields after ok are compared only for arguments that parse; for the others they are
  // placeholders.
  const char* text;
  bool ok;
  uint32_t list, opener;
  const char* name;
};

// An argument is eight hex digits for the list, a separator, eight for the opener, a separator and
// a name that may be empty. Digits may be in either case and the separator may be a colon or a
// dash. An opener of 0 is refused, while a list of FFFFFFFF is accepted.
TEST(WindowList, ParsesOpenerArguments) {
  const ParseCase cases[] = {
      {"0000000A:0000000B:main", true, 0xA, 0xB, "main"},
      {"0000000a-0000000b-", true, 0xA, 0xB, ""},
      {"0000000A:00000000:x", false, 0, 0, ""},
      {"ab", false, 0, 0, ""},
      {"", false, 0, 0, ""},
      {"0000000G:0000000B:x", false, 0, 0, ""},
      {"0000000A:0000000", false, 0, 0, ""},
      {"FFFFFFFF:7fffffff:日本", true, 0xFFFFFFFF, 0x7FFFFFFF, "日本"},
  };
  for (const ParseCase& c : cases) {
    uint32_t list = 0, opener = 0;
    std::string name;
    EXPECT_EQ(CHtmWindowList::ParseOpenerArgument(c.text, &list, &opener, &name), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(list, c.list) << c.text;
    EXPECT_EQ(opener, c.opener) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
  // Null text is refused before any output is written, so null output pointers are harmless in
  // this call.
  EXPECT_FALSE(CHtmWindowList::ParseOpenerArgument(nullptr, nullptr, nullptr, nullptr));
}

// Runs a helper program that opens the list by its name and prints the entries, which shows that
// the list is visible across processes. If the program cannot be started, the returned text
// matches no expected entry and the test fails.
std::string PeerEntries(const std::string& name) {
  const std::string command = std::string(PEL_BIN_DIR) + "/pagepane_winlist_peer " + name;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

TEST(WindowList, AttachesToTheOpenersChain) {
  QuietHost host;
  CRURUrizareCtrl opener(&host), viewer(&host);
  ASSERT_TRUE(opener.Create(nullptr, {0, 0, 320, 240}));
  ASSERT_TRUE(viewer.Create(nullptr, {0, 0, 320, 240}));
  // A malformed argument starts a new chain named by the root window.
  ASSERT_EQ(opener.m_windowList.Init("ab", opener.GetTopFrame(), &opener.m_scriptHost), 1);
  EXPECT_EQ(opener.m_windowList.m_openerId, -1);
  // With no usable opener, the list is named after the window handle of the control's own top
  // frame, and the opener id is -1.
  EXPECT_EQ(opener.m_windowList.m_listId, HtmWindowWord(opener.GetTopFrame()->GetSafeHwnd()));
  EXPECT_EQ(opener.m_windowList.Init("whatever", opener.GetTopFrame(), &opener.m_scriptHost), 1);  // set up already

  // The counter is shared, so the check below is made against this value rather than a fixed
  // number.
  const DWORD countBefore = HtmBrowserWindowCount();
  // The opener waits on the start event (a named event lives while a handle is open).
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, "_pkStart0000000a");
  ASSERT_NE(started, nullptr);
  ASSERT_EQ(viewer.m_windowList.Init("0000000A:0000000B:main", viewer.GetTopFrame(), &viewer.m_scriptHost), 1);
  EXPECT_EQ(viewer.m_windowList.m_listId, 0xAu);
  EXPECT_EQ(viewer.m_windowList.m_openerId, 11);
  EXPECT_EQ(viewer.GetTopFrame()->m_strName, "main");
  EXPECT_EQ(HtmBrowserWindowCount(), countBefore + 1);
  std::string name;
  ASSERT_TRUE(viewer.m_windowList.FormatName(&name));
  EXPECT_EQ(name, "_PLHTMWinArray0000000a");
  const int32_t id = viewer.m_windowList.m_windowId;
  EXPECT_NE(id, 0);
  HtmWindowEntry e{};
  // -2 is neither a valid index nor the "not found" answer, so both 0 and -1 below prove that the
  // index was written.
  int index = -2;
  ASSERT_TRUE(viewer.m_windowList.FindById(id, &index, &e));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(e.openerId, 11);
  EXPECT_EQ(e.parentId, -1);
  EXPECT_EQ(e.windowId, id);
  EXPECT_FALSE(viewer.m_windowList.FindById(id + 1000, &index, nullptr));
  EXPECT_EQ(index, -1);
  // The opener reads its hand-over value, and the start event is set.
  unsigned long handed = 0;
  // Shared value 2 carries the new window's id to the opener. It is unsigned, hence the cast
  // before comparing.
  CGenSharedValue(2).GetValue(handed);
  EXPECT_EQ(static_cast<int32_t>(handed), id);
  // A timeout of 0 means the event must already have been set when Init returned.
  EXPECT_EQ(WaitForSingleObject(started, 0), WAIT_OBJECT_0);
  CloseHandle(started);

  // Another process sees the entry.
  char expected[96];
  // The fields are the window, 0, the frame, its parent, the window id and the opener. The parent
  // -1 prints as ffffffff and the opener 11 as b.
  std::snprintf(expected, sizeof expected, "%x 0 %x ffffffff %x b\n", e.window, static_cast<unsigned>(id),
                static_cast<unsigned>(id));
  EXPECT_EQ(PeerEntries(name), expected);

  // Removing a frame takes every entry naming it as frame, parent or window.
  viewer.m_windowList.m_pArray->Lock();
  // Entries are added with the array locked. The first is a child of the root frame, the second
  // has that child as its parent, the third is related to neither. Removing id + 1 takes the first
  // as the frame itself and the second through its parent, leaving the root and id + 3.
  viewer.m_windowList.AddEntry({1, 0, id + 1, id, id, 11});
  viewer.m_windowList.AddEntry({2, 0, id + 2, id + 1, 77, 11});
  viewer.m_windowList.AddEntry({3, 0, id + 3, 5, 77, 11});
  viewer.m_windowList.m_pArray->Unlock();
  viewer.m_windowList.RemoveFrame(id + 1);
  HtmWindowEntry all[8];
  ASSERT_EQ(viewer.m_windowList.ReadEntries(all, 8), 2);
  EXPECT_EQ(all[0].frameId, id);
  EXPECT_EQ(all[1].frameId, id + 3);
}

TEST(WindowList, ClosingRemovesTheWindowsEntriesAndSignals) {
  QuietHost host;
  CRURUrizareCtrl first(&host);
  ASSERT_TRUE(first.Create(nullptr, {0, 0, 320, 240}));
  ASSERT_EQ(first.m_windowList.Init(nullptr, first.GetTopFrame(), nullptr), 1);
  std::string name;
  ASSERT_TRUE(first.m_windowList.FormatName(&name));
  std::string term;
  first.m_windowList.FormatName(&term, "_pkTerm");
  // The end event is named from the same list with another prefix, and must exist before the
  // viewer is destroyed for its signal to be seen here.
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, term.c_str());
  ASSERT_NE(ended, nullptr);
  {
    auto viewer = std::make_unique<CRURUrizareCtrl>(&host);
    ASSERT_TRUE(viewer->Create(nullptr, {0, 0, 320, 240}));
    char argument[64];
    // The argument is built from the first window's real ids, with an empty name after the last
    // colon, so the viewer joins that chain.
    std::snprintf(argument, sizeof argument, "%08X:%08X:", first.m_windowList.m_listId,
                  static_cast<unsigned>(first.m_windowList.m_windowId));
    ASSERT_EQ(viewer->m_windowList.Init(argument, viewer->GetTopFrame(), nullptr), 1);
    HtmWindowEntry all[4];
    EXPECT_EQ(first.m_windowList.ReadEntries(all, 4), 2);
    // Two windows are in the list but only one is counted: the viewer, which has an opener. The
    // first started its own chain, and the count falls to 0 at the end while it is still open.
    EXPECT_EQ(HtmBrowserWindowCount(), 1u);
  }
  EXPECT_EQ(WaitForSingleObject(ended, 0), WAIT_OBJECT_0);
  HtmWindowEntry all[4];
  ASSERT_EQ(first.m_windowList.ReadEntries(all, 4), 1);
  EXPECT_EQ(all[0].windowId, first.m_windowList.m_windowId);
  EXPECT_EQ(HtmBrowserWindowCount(), 0u);
  CloseHandle(ended);
}

// The high byte holds a flag and the count sits below it. Taking 1 from a count of 0 would borrow
// from the flag and give 0x00FFFFFF, so the value must stay unchanged, and HtmBrowserWindowCount
// leaves the flag out.
TEST(WindowList, CounterKeepsItsFlagAndNeverGoesBelowZero) {
  CGenSharedValue counter(4);
  counter.SetValue(0x01000000);
  HtmAddBrowserWindow(-1);
  unsigned long v = 0;
  counter.GetValue(v);
  EXPECT_EQ(v, 0x01000000u);
  HtmAddBrowserWindow(1);
  counter.GetValue(v);
  EXPECT_EQ(v, 0x01000001u);
  EXPECT_EQ(HtmBrowserWindowCount(), 1u);
}

// ---- the script lock

// A stand-in for the script library's engine: counts what it is asked.
struct FakeEngine : CJavaScript {
  FakeEngine(void* context, HtmScriptCallbackProc callback) : CJavaScript(context, callback) {}
  // The counters are static because the host makes the engine itself and the tests have no pointer
  // to it. They are atomic because worker threads read them too.
  static inline std::atomic<int> made{0}, opened{0}, entries{0}, closed{0};
  static inline std::atomic<DWORD> entryThread{0};
  static inline bool openFails = false;
  BOOL Open() override {
    ++opened;
    return !openFails;
  }
  void Close() override { ++closed; }
  void EntryWindow(LONG, LONG) override {
    ++entries;
    entryThread = GetCurrentThreadId();
  }
};

class ScriptLock : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeEngine::made = FakeEngine::opened = FakeEngine::entries = FakeEngine::closed = 0;
    FakeEngine::openFails = false;
    // Hosts now get a FakeEngine instead of a real one. Making it also checks that the host is
    // already known as live and hands over the common callback.
    HtmScriptEngineStandIn() = [](void* context, HtmScriptCallbackProc callback) -> CJavaScript* {
      EXPECT_TRUE(CHtmScriptHost::IsLive(context));
      EXPECT_EQ(callback, &HtmScriptCallback);
      ++FakeEngine::made;
      return new FakeEngine(context, callback);
    };
  }
  void TearDown() override {
    // Cleared again so that hosts made by later tests do not get the fake engine.
    HtmScriptEngineStandIn() = nullptr;
  }
};

// One thread holds the script lock while the owner thread asks for it. The owner must give up
// after 15 seconds instead of hanging; the test clock makes that wait short in real time.
TEST_F(ScriptLock, OwnerThreadGivesUpAfterFifteenSecondsOfTheTestClock) {
  ASSERT_TRUE(pel::win32::StartTestClock(1000000));
  CHtmScriptHost host(nullptr);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    CHtmScriptLock lock(&host);
    ASSERT_EQ(lock.Lock(host.m_ownerThread, -1), 1);  // another thread: waits without limit
    held = true;
    // The hold ends by itself after 20 seconds of test time, so a failure elsewhere does not leave
    // the lock taken for good.
    const uint64_t until = pel::win32::TestClockNow() + 20000;
    while (!release && pel::win32::TestClockNow() < until) Sleep(1);
  });
  while (!held) Sleep(1);
  std::atomic<bool> done{false};
  // The clock moves only while this thread pushes it, 50 ms at a time, so the 15 seconds take 300
  // pushes.
  std::thread clock([&] {
    while (!done) {
      pel::win32::AdvanceTestClock(50);
      Sleep(1);
    }
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(host.EntryWindow(1, -1, nullptr), 0);
  const DWORD waited = GetTickCount() - start;
  done = true;
  clock.join();
  release = true;
  holder.join();
  EXPECT_GE(waited, 15000u);
  EXPECT_LT(waited, 20000u);
  // The lock comes before the engine, so a call that gives up has created nothing.
  EXPECT_EQ(host.m_pEngine, nullptr);
  EXPECT_EQ(FakeEngine::made, 0);
  // Once free, the same call goes through and makes the engine.
  EXPECT_EQ(host.EntryWindow(1, -1, nullptr), 1);
  EXPECT_NE(host.m_pEngine, nullptr);
  EXPECT_EQ(FakeEngine::entries, 1);
}

TEST_F(ScriptLock, FailingOpenLeavesNoEngine) {
  FakeEngine::openFails = true;
  {
    CHtmScriptHost host(nullptr);
    EXPECT_EQ(host.EntryWindow(1, -1, nullptr), 0);
    EXPECT_EQ(host.m_pEngine, nullptr);
    EXPECT_EQ(host.EntryWindow(1, -1, nullptr), 0);  // tried again, fails again
    EXPECT_EQ(FakeEngine::opened, 2);
    EXPECT_EQ(FakeEngine::entries, 0);

  }
  // An engine that failed to open is not closed, not even when the host goes away; the inner scope
  // makes sure the host is gone before this check.
  EXPECT_EQ(FakeEngine::closed, 0);
}

// A call from another thread is carried out on the thread that owns the host, and the caller waits
// for it. The owner must therefore handle its messages, or the worker does not get on.
TEST_F(ScriptLock, WorkerRegistrationRunsOnTheWindowThread) {
  CHtmScriptHost host(nullptr);
  const DWORD owner = GetCurrentThreadId();
  std::atomic<int> result{-1}, entriesAtReturn{-1};
  std::thread worker([&] {
    const int r = host.EntryWindow(7, -1, nullptr);
    // Read before the result is published, so it shows whether the registration had already run
    // when the call returned.
    entriesAtReturn = FakeEngine::entries.load();
    result = r;
  });
  // Without the window thread's messages the worker keeps waiting.
  Sleep(100);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(FakeEngine::entries, 0);
  const DWORD start = GetTickCount();
  // The loop handles messages until the worker has its answer, with a limit of ten seconds.
  while (result == -1 && GetTickCount() - start < 10000) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    else Sleep(1);
  }
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(entriesAtReturn, 1);  // it returned after the registration ran
  EXPECT_EQ(FakeEngine::entries, 1);
  EXPECT_EQ(FakeEngine::entryThread, owner);
}

TEST_F(ScriptLock, CallbackPassesOnOnlyForLiveHosts) {
  // escape() answers for a live host only.
  auto ask = [](void* context) {
    CArgList in, out;
    in.Add("strString", "a b");
    return HtmScriptCallback(context, 1, -1, 1, 3, &in, &out);
  };
  int notAHost = 0;
  // The context is checked against the live hosts, so a pointer to something else is answered with
  // 0, just like null.
  EXPECT_EQ(ask(&notAHost), 0);
  EXPECT_EQ(ask(nullptr), 0);
  void* gone;
  {
    CHtmScriptHost host(nullptr);
    // Only the address is kept past the host's life. It has to be refused afterwards, which shows
    // that hosts leave the live list when destroyed.
    gone = &host;
    EXPECT_EQ(ask(&host), 1);
  }
  EXPECT_EQ(ask(gone), 0);
}

// Two windows share the one engine made by the first call, and the host closes it once when it is
// destroyed.
TEST_F(ScriptLock, DestructionClosesTheEngine) {
  {
    CHtmScriptHost host(nullptr);
    ASSERT_EQ(host.EntryWindow(1, -1, nullptr), 1);
    ASSERT_EQ(host.EntryWindow(2, 1, nullptr), 1);
    EXPECT_EQ(FakeEngine::made, 1);
  }
  EXPECT_EQ(FakeEngine::closed, 1);
}

}  // namespace
