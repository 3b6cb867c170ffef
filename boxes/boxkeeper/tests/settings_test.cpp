// The message table and routine, the manager's settings stores and its shared checks.
#include <gtest/gtest.h>

#include "boxmodel/settings.h"
#include <type_traits>

#include "user/imm.h"
#include "user/resources.h"
#include "user/shell.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

// Pins a sample of messages exactly, then sweeps the whole id range for rules every styled message
// keeps. The styles are Win32 message box flags: 0x134 is MB_DEFBUTTON2 (0x100) +
// MB_ICONEXCLAMATION (0x30) + MB_YESNO (0x4).
TEST(Messages, EveryMessageHasItsTextAndStyle) {
  const struct {
    UINT id, style;
    const char* starts;
  } cases[] = {
      {3200, 0x30, "設定日時が不適切です。"}, {3210, 0x30, "doredudodavozoを起動できませんでした。"},
      {3211, 0x34, "doredudodavozoが起動されていません。\nすぐに"}, {3249, 0x33, "%1のサブフォルダ"},
      {3259, 0x30, "システム時刻がzovarireveredの動作範囲外です。\n"}, {3280, 0x134, "情報ボックス %1 を削除します。"},
      {3282, 0x134, "フォルダ \"%1\" を削除"}, {3293, 0x133, "情報ボックス\"%1\"は\n"},
      {3335, 0x30, "ファイルの読み込みができませんでした。"},
  };
  for (const auto& c : cases) {
    UINT style = 0;
    ASSERT_TRUE(MessageStyle(c.id, &style)) << c.id;
    EXPECT_EQ(style, c.style) << c.id;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(MessageText(c.id).rfind(c.starts, 0), 0u) << c.id << ": " << MessageText(c.id);
  }
  int styled = 0;
  for (UINT id = 3200; id <= 3335; ++id) {
    UINT style = 0;
    // An id without a style is passed over here and does not enter the count.
    if (!MessageStyle(id, &style)) continue;
    ++styled;
    EXPECT_FALSE(MessageText(id).empty()) << id;
    EXPECT_EQ(style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION)) << id;
  }
  // Adding a styled message to this range, or removing one, changes this number.
  EXPECT_EQ(styled, 110);
  EXPECT_EQ(MessageText(128), "dizuriziraz");
  EXPECT_EQ(MessageText(57344), "boxkeeper");
}

TEST(Messages, VersionDialogHasItsCaption) {
  HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(31027), RT_DIALOG);
  ASSERT_NE(res, nullptr);
  pel::user::DialogTemplate t;
  // The template is parsed from the raw resource bytes, bounded by the resource's size; the
  // caption comes out as UTF-16.
  ASSERT_TRUE(pel::user::ReadDialogTemplate(LockResource(LoadResource(nullptr, res)), SizeofResource(nullptr, res), &t));
  EXPECT_EQ(t.title, u"ﾊﾞｰｼﾞｮﾝ情報");
}

TEST(Messages, RoutineShowsWithTheStyleAndFillsPlaceholders) {
  Recorder rec;
  // Without this the recorder would answer IDYES, as 3280 is not a plain OK box. Getting IDNO back
  // shows that the routine returns the user's choice.
  rec.answers[3280] = IDNO;
  EXPECT_EQ(ShowResourceMessageFormat(3280, "News"), IDNO);
  ASSERT_EQ(rec.shown.size(), 1u);
  EXPECT_EQ(rec.texts[0], "情報ボックス News を削除します。\nよろしいですか？");
  EXPECT_EQ(rec.styles[0], 0x134u);
  // A label without a style resource is never shown.
  EXPECT_EQ(ShowResourceMessage(3215), 0);
  EXPECT_EQ(ShowResourceMessage(3240), 0);
  EXPECT_EQ(rec.shown.size(), 1u);
  // No answer is set for 3296, so IDOK comes back only because the type bits of its style are
  // MB_OK.
  EXPECT_EQ(ShowResourceMessage(3296), IDOK);
  EXPECT_EQ(rec.texts.back(), "メモリ不足のため実行できません。");
}

TEST(Settings, ChecksAndPathRoutines) {
  // These checks return the id of the message to show, or 0 when the input passes. The folder
  // field takes up to 177 bytes; 178 gives 3252.
  EXPECT_EQ(CheckFolderField(""), 3251u);
  EXPECT_EQ(CheckFolderField(std::string(177, 'a')), 0u);
  EXPECT_EQ(CheckFolderField(std::string(178, 'a')), 3252u);
  for (const char* bad : {"a.b", "a/b", "a\\b", "a*", "a?", "a:", "a;", "a\"", "a<", "a>", "a|"})
    EXPECT_TRUE(BoxNameHasBadCharacter(bad)) << bad;
  EXPECT_FALSE(BoxNameHasBadCharacter("ニュース"));
  EXPECT_FALSE(BoxNameHasBadCharacter("表"));  // its trail byte is "\"
  EXPECT_EQ(CheckUrl(""), 3253u);
  EXPECT_EQ(CheckUrl("http://a b/"), 3254u);
  EXPECT_EQ(CheckUrl("http://a/?q"), 3254u);
  EXPECT_EQ(CheckUrl("http://a/b.html"), 0u);
  EXPECT_FALSE(FolderWithoutSemicolon("C:\\a;b"));
  EXPECT_EQ(CheckSiteName(""), 3255u);

  // A drive root and a bare network share both count as roots; a folder below a drive does not.
  // The 300-character path, longer than MAX_PATH, is reported as not a root.
  EXPECT_FALSE(IsNotRoot("D:\\"));
  EXPECT_FALSE(IsNotRoot("\\\\srv\\share"));
  EXPECT_TRUE(IsNotRoot("D:\\docs"));
  EXPECT_TRUE(IsNotRoot(std::string(300, 'a')));
  // The drive letter is made upper case, and a path without a drive gives an empty string.
  EXPECT_EQ(ToCanonicalForm("d:\\x"), "D:\\x");
  EXPECT_EQ(ToCanonicalForm("/tmp"), "");

  std::string text = std::string("abcd") + "日本";
  // Each kanji takes two bytes in CP932, so a limit of 5 would split the first one and the cut
  // falls back to 4. A limit of 6 keeps it whole.
  EXPECT_EQ(CutBytes(text, 5), "abcd");
  EXPECT_EQ(CutBytes(text, 6), text.substr(0, 6));
  EXPECT_EQ(CutBytes("ab", 5), "ab");
  // Days count from Monday as 0; a number outside 0 to 6 gives an empty name.
  EXPECT_EQ(WeekdayName(0), "月曜日");
  EXPECT_EQ(WeekdayName(6), "日曜日");
  EXPECT_EQ(WeekdayName(7), "");
  EXPECT_EQ(WeekdayName(-1), "");
}

TEST(Settings, InputMethodOpensClosesAndToggles) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ImeField";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "ImeField", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The first flag opens or closes the input method, the second toggles the conversion mode; 0
  // means success.
  ASSERT_EQ(SetImeMode(hwnd, true, false), 0u);
  HIMC context = ImmGetContext(hwnd);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(ImmGetOpenStatus(context));
  DWORD before = 0, after = 0, sentence = 0;
  ImmGetConversionStatus(context, &before, &sentence);
  ASSERT_EQ(SetImeMode(hwnd, false, true), 0u);
  EXPECT_FALSE(ImmGetOpenStatus(context));
  ImmGetConversionStatus(context, &after, &sentence);
  // Exactly these two bits flip and the rest of the conversion mode stays as it was.
  EXPECT_EQ(after, before ^ (IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE));
  ImmReleaseContext(hwnd, context);
  // Takes the input context away from the window, so the next call has nothing to work on and must
  // return an error.
  ImmAssociateContext(hwnd, nullptr);
  EXPECT_NE(SetImeMode(hwnd, true, false), 0u);
  DestroyWindow(hwnd);
}

TEST(Settings, NetworkFolderCheckRunsAsTheUserAndNeverLogsThePassword) {
  pel::testing::ScratchDir dir("netfolder");
  pel::testing::WriteFile(dir / "file", "x");
  // 1 means a folder, 0 something that exists but is no folder, and -1 nothing at that path.
  EXPECT_EQ(CheckNetworkFolder(dir.path(), "", "", ""), 1);
  EXPECT_EQ(CheckNetworkFolder(dir / "file", "", "", ""), 0);
  EXPECT_EQ(CheckNetworkFolder(dir / "none", "", "", ""), -1);
  EXPECT_EQ(CheckNetworkFolder(dir.path(), "alice", "WORK", "s3cret"), 1);
  const std::string log = pel::testing::ReadFile(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
  // The literal stands for two backslashes, because the log writes the one between domain and user
  // doubled.
  EXPECT_NE(log.find("WORK\\\\alice"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST(Settings, LogDefinitionsTakeTheFirstFreeNumber) {
  CLogDefinition d;
  d.name = "通信ログ";
  d.extension = "log";
  d.folder = "D:\\Logs";
  d.cutter = "LOG 自動選択";
  d.subfolders = 1;
  EXPECT_EQ(AddLogDefinition(d), 0);
  EXPECT_EQ(AddLogDefinition(d), 1);
  EXPECT_EQ(AddLogDefinition(d), 2);
  EXPECT_EQ(AddLogDefinition(d), 3);
  // Leaves 0, 1 and 3, so the next definition fills the gap at 2 instead of becoming 4.
  EXPECT_EQ(DeleteLogDefinition(2), 0);
  EXPECT_EQ(AddLogDefinition(d), 2);
  CLogDefinition back;
  ASSERT_EQ(ReadLogDefinition(3, &back), 0);
  // The test never sets a number on d, so this one comes from the read itself.
  EXPECT_EQ(back.number, 3);
  EXPECT_EQ(back.name, d.name);
  EXPECT_EQ(back.cutter, d.cutter);
  EXPECT_EQ(back.folder, d.folder);
  EXPECT_EQ(back.subfolders, 1u);
  std::vector<CLogDefinition> all;
  ASSERT_EQ(ReadLogDefinitions(&all), 0);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(ReadLogDefinition(9, &back), -1);
  // Stored with the terminating zero byte.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\logsnip\\0", 0, KEY_READ, &k), 0);
  // With no data buffer the query reports only the size: three letters of "log" and the zero byte
  // make 4.
  DWORD size = 0, type = 0;
  RegQueryValueExA(k, "Extension", nullptr, &type, nullptr, &size);
  RegCloseKey(k);
  EXPECT_EQ(size, 4u);
}

// The stores hold their keys in the platform's owner, which cannot be copied into a second close;
// every key they open is closed.
static_assert(!std::is_copy_constructible_v<decltype(OpenOrCreateKey("", 0, false))>);

TEST(Settings, StoresReadBackAndMissingKeysGiveNothing) {
  // Taken before the first store is touched and compared at the end, so a key left open on any
  // path in between, failed reads included, shows as a difference.
  const size_t openKeys = pel::registry::OpenKeyCount();
  int widths[3] = {7, 7, 7};
  EXPECT_EQ(ReadSourceColumnWidths(widths), -1);
  // A failed read leaves the caller's values alone.
  EXPECT_EQ(widths[0], 7);
  const int set[3] = {100, 200, 50};
  ASSERT_EQ(WriteSourceColumnWidths(set), 0);
  ASSERT_EQ(ReadSourceColumnWidths(widths), 0);
  EXPECT_EQ(widths[2], 50);
  std::string temp;
  EXPECT_EQ(ReadTempDir(&temp), -1);
  ASSERT_EQ(WriteTempDir("/var/tmp/x"), 0);
  ASSERT_EQ(ReadTempDir(&temp), 0);
  EXPECT_EQ(temp, "/var/tmp/x");
  NamedFlags mailers;
  EXPECT_EQ(ReadMailerList(&mailers), -1);
  ASSERT_EQ(WriteMailerList({{"Eudora", 1}, {"Becky!", 0}}), 0);
  ASSERT_EQ(ReadMailerList(&mailers), 0);
  ASSERT_EQ(mailers.size(), 2u);
  EXPECT_EQ(mailers[0], (std::pair<std::string, DWORD>("Eudora", 1)));

  // Three keys carry the same MailerName. This one has no CLSID, and the one spelled
  // "x-Mail-other" has a different one, so the lookup has to settle on {1}. The name itself is
  // matched with its case.
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file", "MailerName", "Eudora");
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-mail-eudora", "MailerName", "Eudora");
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-mail-eudora\\CLSID", "", "{1}");
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-Mail-other", "MailerName", "Eudora");
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-Mail-other\\CLSID", "", "{2}");
  WriteDword("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\x-mail-eudora", "ExistOptionSet", 1);
  EXPECT_EQ(MailerClassId("Eudora"), "{1}");
  EXPECT_EQ(MailerClassId("eudora"), "");
  EXPECT_EQ(MailerHasOptions("Eudora"), 1u);
  EXPECT_EQ(pel::registry::OpenKeyCount(), openKeys);
}

// The folder browser: where it starts, what OK gives, and Cancel.
std::string g_shownFolder;
// Set by the test before each run. It is a global, like the folder seen, because the window
// procedure has no other link to the test.
WPARAM g_button = IDOK;

// Plays the user. BrowseForFolder does not return until its dialog ends, so the test posts WM_APP
// to the owner first and the dialog's own message loop delivers it here. The handler then finds
// the dialog, notes the folder it shows and presses g_button.
LRESULT CALLBACK BrowseOwner(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_APP) return DefWindowProcA(hwnd, msg, wParam, lParam);
  struct Find {
    HWND found = nullptr;
  } f;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        // The browser is recognised as a visible window with a child 0x3741; returning FALSE ends
        // the enumeration at the first match.
        if (!IsWindowVisible(h) || !GetDlgItem(h, 0x3741)) return TRUE;
        reinterpret_cast<Find*>(p)->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  if (!f.found) {
    // Posting again instead of waiting here lets the loop go on and finish building the dialog.
    PostMessageA(hwnd, WM_APP, 0, 0);  // not up yet
    return 0;
  }
  char shown[MAX_PATH] = {};
  GetDlgItemTextA(f.found, 0x3742, shown, sizeof shown);
  g_shownFolder = shown;
  // Posted, not sent, so this handler has returned before the dialog acts on the button.
  PostMessageA(f.found, WM_COMMAND, g_button, 0);
  return 0;
}

TEST(Routines, BrowseForFolderStartsAtTheFolderAndGivesTheChoice) {
  pel::testing::ScratchDir dir;
  const std::string folder = dir / "box";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BrowseOwner;
  wc.lpszClassName = "BrowseOwner";
  RegisterClassA(&wc);
  // Never made visible, so the search for the browser skips it.
  HWND owner = CreateWindowExA(0, "BrowseOwner", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);

  std::string result = "unchanged";
  g_button = IDOK;
  PostMessageA(owner, WM_APP, 0, 0);
  ASSERT_TRUE(BrowseForFolder(&result, "参照", true, owner, folder + "/"));
  EXPECT_EQ(g_shownFolder, folder);  // the trailing separator dropped
  EXPECT_EQ(result, folder);

  g_button = IDCANCEL;
  // Reset because the OK run left the folder here; otherwise a Cancel that wrote the same folder
  // could not be told from one that wrote nothing.
  result = "unchanged";
  PostMessageA(owner, WM_APP, 0, 0);
  EXPECT_FALSE(BrowseForFolder(&result, "参照", true, owner, folder));
  EXPECT_EQ(result, "unchanged");
  DestroyWindow(owner);
}

}  // namespace
}  // namespace boxkeeper
