// Resource tables compiled by restable: strings, raw data and dialog templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "user/resources.h"
#include "user/user.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

// Checks that compiled resources come back unchanged, both through the Win32 calls and through the
// pel::user readers that parse templates from raw bytes. Most of the tests look things up without
// registering anything, so they need the table behind UserTestResources to be registered before
// they run. The dialog and menu readers are also given shortened data, which they must refuse. The
// last test registers a small table of its own and takes it out again.
const PelResourceTable* UserTestResources();

namespace {

TEST(UserResources, LoadStringGivesTheExactBytes) {
  struct Case {
    UINT id;
    const char* bytes;
  } cases[] = {
      {1, "対象ファイルの数を求めています..."},  // CP932 through the compiler's literal
      {17, "second block"},
      {18, "raw \x82\xa0 bytes\ttab"},
      {40000, "\xce\xde\xaf\xb8\xbd"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    char buf[128];
    int n = LoadStringA(nullptr, c.id, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(strlen(c.bytes)));
    EXPECT_EQ(std::string(buf, n), c.bytes);
    LPCSTR direct = nullptr;
    // With a buffer size of 0 LoadStringA copies nothing and stores a pointer to the string
    // itself, so the address of `direct` travels in place of a buffer. The check after it also
    // needs the stored string to end in a zero byte.
    EXPECT_EQ(LoadStringA(nullptr, c.id, reinterpret_cast<LPSTR>(&direct), 0), n);
    EXPECT_STREQ(direct, c.bytes);
    int len = 0;
    EXPECT_STREQ(pel::user::TableString(UserTestResources(), c.id, &len), c.bytes);
  }
  // Missing strings, also in a block that exists; a short buffer keeps characters whole.
  char buf[8] = "x";
  // Strings are grouped in blocks of 16 ids: 2 shares a block with 1, and 16 and 19 share one with
  // 17 and 18, so finding the block is not enough. 70000 does not fit in 16 bits.
  for (UINT missing : {2u, 16u, 19u, 70000u}) EXPECT_EQ(LoadStringA(nullptr, missing, buf, sizeof buf), 0);
  // Size 4 leaves three bytes before the terminator. The first character takes two and the second
  // would need bytes three and four, so only two bytes are copied.
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, 4), 2);
  EXPECT_STREQ(buf, "対");
}

TEST(UserResources, RawDataAndLookups) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(300), RT_RCDATA);
  ASSERT_TRUE(r);
  EXPECT_EQ(SizeofResource(nullptr, r), 4u);
  auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r)));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), "AB");
  EXPECT_EQ(p[3], 255);
  // "#300" is the text spelling of id 300 and must lead to the same entry.
  EXPECT_EQ(FindResourceA(nullptr, "#300", RT_RCDATA), r);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(301), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The type is part of the key: 300 exists as raw data but not as a dialog.
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(300), RT_DIALOG), nullptr);
  EXPECT_TRUE(WinHelpA(nullptr, "help.hlp", 3, 0));
}

TEST(UserResources, DialogTemplateRoundTrips) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(103), RT_DIALOG);
  ASSERT_TRUE(r);
  const void* data = LockResource(LoadResource(nullptr, r));
  DWORD size = SizeofResource(nullptr, r);
  pel::user::DialogTemplate t;
  ASSERT_TRUE(pel::user::ReadDialogTemplate(data, size, &t));
  EXPECT_EQ(t.style, static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT));
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.cy, 77);
  EXPECT_EQ(t.title, u"dizuriziraz");
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.fontName, u"ＭＳ Ｐゴシック");
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[0].title, u"Harrowfenが起動中です。");
  // 0x82 and 0x80 are the predefined class numbers of static and button controls. An item whose
  // class is given by name has classId 0 instead, as the third one shows.
  EXPECT_EQ(t.items[0].classId, 0x82);
  // The id is held in 16 bits, so -1 reads as 0xFFFF.
  EXPECT_EQ(t.items[0].id, 0xFFFF);
  EXPECT_EQ(t.items[1].classId, 0x80);
  EXPECT_EQ(t.items[1].id, 1);
  EXPECT_EQ(t.items[1].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 1));
  EXPECT_EQ(t.items[1].x, 68);
  EXPECT_EQ(t.items[2].className, u"KitGauge");
  EXPECT_EQ(t.items[2].classId, 0);
  EXPECT_EQ(t.items[2].cy, 10);
  // Every shorter piece of the template is refused, never read past.
  for (DWORD cut = 0; cut + 1 < size; ++cut) {
    // The piece is copied into a block of exactly `cut` bytes, so a read past its end would leave
    // the allocation instead of quietly finding the rest of the template.
    std::vector<unsigned char> part(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + cut);
    pel::user::DialogTemplate ignored;
    EXPECT_FALSE(pel::user::ReadDialogTemplate(part.data(), part.size(), &ignored)) << cut;
  }
}

}  // namespace

namespace {

TEST(UserResources, MenuAndAcceleratorTables) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(200), RT_MENU);
  ASSERT_TRUE(r);
  std::vector<pel::user::MenuItem> menu;
  const void* data = LockResource(LoadResource(nullptr, r));
  DWORD size = SizeofResource(nullptr, r);
  ASSERT_TRUE(pel::user::ReadMenuTemplate(data, size, &menu));
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, u"ファイル(&F)");
  EXPECT_EQ(menu[0].flags, MF_POPUP);
  ASSERT_EQ(menu[0].items.size(), 3u);
  EXPECT_EQ(menu[0].items[0].id, 100);
  EXPECT_EQ(menu[0].items[1].text, u"");
  // In a menu template the last entry of each level carries an end mark among its flags. The exact
  // comparison here and on menu[1] shows that the reader keeps that mark out of `flags`.
  EXPECT_EQ(menu[0].items[2].flags, MF_GRAYED | MF_CHECKED);
  EXPECT_EQ(menu[1].flags, MF_HELP);
  EXPECT_EQ(menu[1].id, 102);
  for (DWORD cut = 0; cut < size; ++cut) {
    std::vector<pel::user::MenuItem> ignored;
    // The buffer stays whole and only the stated size shrinks, so the reader has to go by the size
    // it is given.
    EXPECT_FALSE(pel::user::ReadMenuTemplate(data, cut, &ignored)) << cut;
  }

  HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_TRUE(accel);
  ACCEL entries[4];
  // Without a destination the call only reports the number of entries; the next one copies them,
  // and the spare room in `entries` does not change the result.
  ASSERT_EQ(CopyAcceleratorTableA(accel, nullptr, 0), 2);
  ASSERT_EQ(CopyAcceleratorTableA(accel, entries, 4), 2);
  // A control character as a plain code: 'O' is 0x4F, less 0x40 gives 15. The second entry holds a
  // virtual key code instead, as its FVIRTKEY flag says.
  EXPECT_EQ(entries[0].key, 15);  // ^O
  EXPECT_EQ(entries[0].cmd, 100);
  EXPECT_EQ(entries[1].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[1].key, 0x74);
  EXPECT_TRUE(DestroyAcceleratorTable(accel));
}

}  // namespace

// A table leaves the look-up when its module unloads (the compiled table's registrar does it),
// so a library loaded later at the same address never sees the old entries.
TEST(ResourceTables, AnUnregisteredTableIsNoLongerFound) {
  // The table refers to the entries and the entries to the bytes by pointer, so all three are
  // static and outlive the registration.
  static const BYTE data[] = {1, 2, 3};
  static const PelResource entries[] = {{10, nullptr, 4321, nullptr, data, sizeof data}};
  static const PelResourceTable table{entries, 1};
  PelRegisterResourceTable(&table);
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(4321), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 3u);
  PelUnregisterResourceTable(&table);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(4321), RT_RCDATA), nullptr);
}
