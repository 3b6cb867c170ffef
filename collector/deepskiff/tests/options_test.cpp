// The options sheet's pages over the registry: what each page shows from stored values, what
// it writes, LoadSettings reading it back, the sheet's own run (cancel, start page), the
// password field, and a picture of every page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "cacheconv.h"
#include "gdi/gdi.h"
#include "optionsheet.h"
#include "prompts.h"
#include "settings.h"
#include "support.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "view.h"
#include "win32/registry.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

DWORD Stored(const char* name, DWORD fallback = 0xFFFFFFFF) {
  DWORD v = fallback;
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, name, &v);
  return v;
}
void Store(const char* name, DWORD v) { RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, name, v); }
std::string StoredText(const char* name) {
  CAccString s;
  RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, name, s);
  return static_cast<const char*>(s);
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    NoDialup();
    InitCommonControls();
    top_ = TopWindow("DeepskiffPagesTest", 520, 420);
    SetPromptHook([this](const std::string& text, UINT style) {
      prompts_.push_back(text);
      return (style & MB_TYPEMASK) == MB_YESNO ? answer_ : IDOK;
    });
  }
  void TearDown() override {
    SetPromptHook(nullptr);
    DestroyWindow(top_);
  }
  HWND Open(CKeelPage& page) {
    HWND h = page.CreateStandalone(top_);
    EXPECT_NE(h, nullptr);
    return h;
  }
  static void Click(HWND page, int id) {
    SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
  }
  static int SpinPos(HWND page, int spin) { return static_cast<int>(SendDlgItemMessageA(page, spin, UDM_GETPOS32, 0, 0)); }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  static bool On(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  HWND top_ = nullptr;
  std::vector<std::string> prompts_;
  int answer_ = IDNO;
};

}  // namespace

TEST_F(Pages, MethodPageShowsAndWritesItsValues) {
  Store("DomainCheck", 7);
  Store("Layer", 150);
  Store("LimitSize", 250);
  Store("NoCache", 1);
  Store("LastModify", 1);
  CPropPageHouhou page;
  HWND p = Open(page);
  EXPECT_TRUE(On(p, 1019));
  EXPECT_FALSE(Enabled(p, 1004));
  EXPECT_EQ(SpinPos(p, 1013), 1);  // 100 and more show 1
  EXPECT_TRUE(On(p, 1003) && On(p, 1005) && !On(p, 1006));  // no TagType: links and images
  int lo = -1, hi = -1;
  SendDlgItemMessageA(p, 1040, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 9999);
  EXPECT_EQ(SpinPos(p, 1040), 250);
  EXPECT_TRUE(On(p, 1002));  // NoCache wins: LastModify unchecked and disabled
  EXPECT_FALSE(On(p, 1009));
  EXPECT_FALSE(Enabled(p, 1009));
  Click(p, 1002);  // unchecking enables 1009
  EXPECT_TRUE(Enabled(p, 1009));
  Click(p, 1014);
  EXPECT_TRUE(Enabled(p, 1004));
  Click(p, 1019);
  EXPECT_TRUE(page.IsModified());
  Click(p, 1006);
  page.Write();
  EXPECT_EQ(Stored("DomainCheck"), 3u);
  EXPECT_EQ(Stored("TagType"), 7u);
  EXPECT_EQ(Stored("NoCache"), 0u);
  EXPECT_EQ(Stored("Layer"), 1u);
  CollectorSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.DomainCheck, 3u);
  EXPECT_EQ(s.TagType, 7u);
  EXPECT_EQ(s.LimitSize, 250u);
}

TEST_F(Pages, DebugConnectLoadsAsTenUnlessUnlocked) {
  CPropPageDebug page;
  HWND p = Open(page);
  EXPECT_EQ(SpinPos(p, 1013), 5);
  EXPECT_TRUE(On(p, 1002));  // NoParam on when missing
  SendDlgItemMessageA(p, 1013, UDM_SETPOS32, 0, 50);
  page.Write();
  EXPECT_EQ(Stored("Connect"), 50u);
  // Its maintenance buttons take the stored spool folder; the home folder is refused.
  const std::string home = getenv("HOME") ? getenv("HOME") : "/root";
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "SpoolDir", home.c_str());
  SetDlgItemTextA(p, 1026, "txt");
  answer_ = IDYES;
  Click(p, 1017);
  EXPECT_EQ(prompts_, (std::vector<std::string>{home + " フォルダは保存先にできません。"}));
  prompts_.clear();
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "SpoolDir", "");
  Click(p, 1016);
  EXPECT_EQ(prompts_, (std::vector<std::string>{"ファイルの保存先が設定されていません。"}));
  CollectorSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.Connect, 10u);
  Store(kUnlockName, kUnlockValue);
  LoadSettings(s);
  EXPECT_EQ(s.Connect, 50u);
  // The debug page is in the sheet only while the value is set.
  EXPECT_EQ(CKeelSheet().PageCount(), 8u);
  Store(kUnlockName, 1);
  EXPECT_EQ(CKeelSheet().PageCount(), 7u);
}

TEST_F(Pages, OtherPagePortListAndExclusions) {
  Store("LocalProxyPort", 0);
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "UnLoad", "http://a/,http://b/,http://c/");
  CPropPageEtc page;
  HWND p = Open(page);
  char text[16] = {};
  GetDlgItemTextA(p, 1027, text, sizeof text);
  EXPECT_STREQ(text, "1");
  EXPECT_EQ(SendDlgItemMessageA(p, 1024, LB_GETCOUNT, 0, 0), 3);
  EXPECT_FALSE(page.AddExcluded("http://b/"));
  EXPECT_TRUE(page.AddExcluded("http://B/"));
  EXPECT_FALSE(Enabled(p, 1017));
  EXPECT_FALSE(Enabled(p, 1012));  // no user indicator: its controls off
  SetDlgItemTextA(p, 1027, "8123");
  page.Write();
  EXPECT_EQ(StoredText("UnLoad"), "http://a/,http://b/,http://c/,http://B/,");
  EXPECT_EQ(Stored("LocalProxyPort"), 8123u);
  EXPECT_EQ(StoredText("UserBmpPath"), "");
  CollectorSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.UnLoadList.size(), 4u);
  // The view moves its listener to the new port.
  CVornKeelView view;
  int s1 = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s1, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(s1, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  close(s1);
  ASSERT_TRUE(view.ApplyProxyPort(static_cast<DWORD>(port)));
  EXPECT_EQ(view.ProxyPort(), port);
  int c = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(c);
}

TEST_F(Pages, TimerPageResetsOutOfRangeFields) {
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "ConnectTime", " 9:30");
  Store("SetConnect", 1);
  Store("Week", 1 | 64);
  CPropPageTimer page;
  HWND p = Open(page);
  EXPECT_EQ(SpinPos(p, 1013), 9);
  EXPECT_EQ(SpinPos(p, 1040), 30);
  EXPECT_TRUE(On(p, 1019) && On(p, 1063) && !On(p, 1064));
  EXPECT_TRUE(Enabled(p, 1006));
  EXPECT_FALSE(Enabled(p, 1026));  // no end time: its fields off
  SetDlgItemTextA(p, 1012, "25");
  EXPECT_EQ(SpinPos(p, 1013), 0);
  SetDlgItemTextA(p, 1025, "61");
  EXPECT_EQ(SpinPos(p, 1040), 0);
  SetDlgItemTextA(p, 1012, "7");
  Click(p, 1043);
  EXPECT_FALSE(Enabled(p, 1006));
  page.Write();
  EXPECT_EQ(StoredText("ConnectTime"), " 7: 0");
  EXPECT_EQ(Stored("Week"), 64u);  // once: the weekday bits kept
}

TEST_F(Pages, SpoolPageRulesAndFolders) {
  Store("ConvCache", 1);
  Store("WriteMode", 3);
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "SpoolDir2", "/old/two");
  CPropPageSpool page;
  HWND p = Open(page);
  EXPECT_TRUE(On(p, 1014));
  EXPECT_FALSE(Enabled(p, 1015));
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "file", "x");
  SetDlgItemTextA(p, 1020, (dir / "file/below").c_str());
  page.Write();
  EXPECT_EQ(prompts_, (std::vector<std::string>{"フォルダ名が不適切です。"}));
  EXPECT_EQ(StoredText("SpoolDir2"), "/old/two");
  EXPECT_EQ(Stored("WriteMode"), 1u);
  SetDlgItemTextA(p, 1020, (dir / "spool/deep").c_str());
  page.Write();
  EXPECT_TRUE(Exists(dir / "spool/deep"));
  EXPECT_EQ(StoredText("SpoolDir"), dir / "spool/deep");
  EXPECT_EQ(StoredText("SpoolDir3"), "/old/two");
  // "Delete all files" on a spool set to the home folder is refused before any question.
  prompts_.clear();
  answer_ = IDYES;
  const std::string home = getenv("HOME") ? getenv("HOME") : "/root";
  SetDlgItemTextA(p, 1020, home.c_str());
  Click(p, 1017);
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_NE(prompts_[0].find("保存先にできません"), std::string::npos);
  prompts_.clear();
  pel::testing::WriteFile(dir / "spool/deep/x.html", "x");
  SetDlgItemTextA(p, 1020, (dir / "spool").c_str());
  Click(p, 1017);
  EXPECT_EQ(prompts_, (std::vector<std::string>{dir / "spool" + " フォルダのファイルを全て削除してもいいですか？", "削除しました。"}));
  EXPECT_FALSE(Exists(dir / "spool/deep"));
}

TEST_F(Pages, ConnectPageKeepsCredentialsASealCannotTake) {
  ASSERT_TRUE(SaveDialCredentials("office", "alice", "secret", 77));
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "DialEntry", "office");
  CPropPageServer page;
  HWND p = Open(page);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(p, 1025), GWL_STYLE) & ES_PASSWORD);
  char text[64] = {};
  GetDlgItemTextA(p, 1012, text, sizeof text);
  EXPECT_STREQ(text, "alice");
  BYTE before[256] = {}, after[256] = {};
  const std::string sub = std::string(kSettingsKey) + "\\office";
  ReadBinaryValue(HKEY_CURRENT_USER, sub.c_str(), "PW", before, sizeof before);
  SetDlgItemTextA(p, 1025, "12345678901234567");  // 17 bytes
  page.Write();
  ReadBinaryValue(HKEY_CURRENT_USER, sub.c_str(), "PW", after, sizeof after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  std::string user, password;
  LoadDialCredentials("office", &user, &password);
  EXPECT_EQ(password, "secret");
  SetDlgItemTextA(p, 1025, "newpass");
  page.Write();
  LoadDialCredentials("office", &user, &password);
  EXPECT_EQ(password, "newpass");
  EXPECT_NE(RegLoadDialupConnect(), 0u);  // dial-up off stays off
}

TEST_F(Pages, CancellingTheSheetWritesOnlyTheActivePage) {
  Store("PropatyPage", 7);  // no debug page: the sheet opens on a page that is there
  CKeelSheet sheet;
  EXPECT_EQ(sheet.StartPage(), 0);
  bool ran = false;
  sheet.shown = [&](HWND h) {
    ran = true;
    SendMessageA(h, PSM_SETCURSEL, 5, 0);
    HWND page = reinterpret_cast<HWND>(SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageA(GetDlgItem(page, 1003), BM_CLICK, 0, 0);
    SendMessageA(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  };
  EXPECT_EQ(sheet.DoModal(top_), IDCANCEL);
  EXPECT_TRUE(ran);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  EXPECT_EQ(names, (std::vector<std::string>{"PropatyPage"}));
  EXPECT_EQ(Stored("PropatyPage"), 5u);
  // OK writes the pages that were shown.
  CKeelSheet again;
  EXPECT_EQ(again.StartPage(), 5);
  again.shown = [](HWND h) {
    HWND page = reinterpret_cast<HWND>(SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0));
    SendMessageA(GetDlgItem(page, 1003), BM_CLICK, 0, 0);
    SendMessageA(h, PSM_PRESSBUTTON, PSBTN_OK, 0);
  };
  EXPECT_EQ(again.DoModal(top_), IDOK);
  EXPECT_EQ(Stored("SetConnect"), 1u);
  EXPECT_EQ(Stored("Layer"), 0xFFFFFFFFu);  // the method page was never shown
}

TEST_F(Pages, ManualProxyBoxCopiesItsRowsBack) {
  RegSaveProtocolData("http", "proxy.example", 3128);
  CPropPageProxy page;
  HWND p = Open(page);
  EXPECT_EQ(page.rows[0].host, "proxy.example");
  EXPECT_EQ(page.rows[0].port, 3128u);
  EXPECT_TRUE(On(p, 1014));
  EXPECT_FALSE(Enabled(p, 1016));
  Click(p, 1015);
  EXPECT_TRUE(Enabled(p, 1016));
  EXPECT_FALSE(Enabled(p, 1012));
  page.rows[3] = {"ftp.example", 21};
  page.Write();
  CAccString host;
  DWORD port = 0;
  RegLoadProtocolData("ftp", host, &port, FALSE);
  EXPECT_STREQ(static_cast<const char*>(host), "ftp.example");
  EXPECT_EQ(port, 21u);
  EXPECT_EQ(RegLoadUseProxyEx(FALSE), 1u);
}

TEST_F(Pages, FolderChooserRows) {
  pel::testing::ScratchDir dir;
  for (const char* d : {"/b", "/A", "/c"}) mkdir((dir.path() + d).c_str(), 0700);
  pel::testing::WriteFile(dir / "file", "x");
  int current = -1;
  auto rows = COpenDirDlg::FolderRows(dir.path(), &current);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "/");
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()), (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(current, static_cast<int>(rows.size()) - 4);
  EXPECT_EQ(COpenDirDlg::StartFolder(dir / "missing/deeper"), dir.path());
  COpenDirDlg chooser(dir / "b", top_);
  chooser.shown = [](HWND h) {
    HWND list = GetDlgItem(h, 1037);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(n - 1), 0);
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(1037, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    SendMessageA(h, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(chooser.DoModal(), IDOK);
  EXPECT_EQ(chooser.Path(), dir / "b");  // the chosen folder has no subfolders: its own row
}

TEST_F(Pages, PicturesOfEveryPage) {
  Store(kUnlockName, kUnlockValue);
  CKeelSheet sheet;
  const char* dumps = std::getenv("DEEPSKIFF_PAGE_PNG");
  pel::testing::ScratchDir dir;
  const std::string folder = dumps ? std::string(dumps) : dir.path();
  std::vector<std::string> captions;
  sheet.shown = [&](HWND h) {
    char help[32] = {};
    GetDlgItemTextA(h, IDHELP, help, sizeof help);
    EXPECT_STREQ(help, "ﾍﾙﾌﾟ(&H)");
    for (size_t i = 0; i < sheet.PageCount(); ++i) {
      SendMessageA(h, PSM_SETCURSEL, i, 0);
      UpdateWindow(h);
      HWND page = reinterpret_cast<HWND>(SendMessageA(h, PSM_GETCURRENTPAGEHWND, 0, 0));
      char caption[64] = {};
      GetWindowTextA(page, caption, sizeof caption);
      captions.emplace_back(caption);
      EXPECT_TRUE(pel::gdi::SaveWindowPng(h, folder + "/page" + std::to_string(i) + ".png"));
    }
    SendMessageA(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  };
  EXPECT_EQ(sheet.DoModal(top_), IDCANCEL);
  EXPECT_EQ(captions, (std::vector<std::string>{"方法", "ﾌｧｲﾙ保存", "ｷｬｯｼｭ", "ﾌﾟﾛｸｼ", "接続", "ﾀｲﾏｰ", "その他",
                                                "ﾃﾞﾊﾞｯｸﾞ（消滅ﾍﾟｰｼﾞ）"}));
}

TEST_F(Pages, PicturesOfTheChooserAndTheProgressWindow) {
  const char* dumps = std::getenv("DEEPSKIFF_PAGE_PNG");
  pel::testing::ScratchDir dir;
  const std::string folder = dumps ? std::string(dumps) : dir.path();
  for (const char* d : {"/docs", "/Music", "/pages"}) mkdir((dir.path() + d).c_str(), 0700);
  COpenDirDlg chooser(dir.path(), top_);
  chooser.shown = [&](HWND h) {
    UpdateWindow(h);
    EXPECT_TRUE(pel::gdi::SaveWindowPng(h, folder + "/chooser.png"));
    SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  CConvertProgress progress;
  ASSERT_TRUE(progress.Open(top_, top_));
  progress.Range(10);
  progress.Position(4);
  UpdateWindow(progress.Window());
  EXPECT_TRUE(pel::gdi::SaveWindowPng(progress.Window(), folder + "/progress.png"));
  // Its button cancels and closes the window.
  SendMessageA(progress.Window(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_EQ(progress.Window(), nullptr);
}

TEST_F(Pages, CachePageFolderAndHistory) {
  pel::testing::ScratchDir dir;
  RegSaveCacheDir((dir / "cache").c_str());
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "CacheDir", "/first");
  CPropPageCache page;
  HWND p = Open(page);
  char text[512] = {};
  GetDlgItemTextA(p, 1020, text, sizeof text);
  EXPECT_EQ(std::string(text), dir / "cache");
  // A folder that cannot be made is told and not stored; the history takes it all the same.
  pel::testing::WriteFile(dir / "file", "x");
  SetDlgItemTextA(p, 1020, (dir / "file/cache").c_str());
  page.Write();
  EXPECT_EQ(prompts_, (std::vector<std::string>{"キャッシュの保存先が設定されていません。"}));
  CAccString now;
  RegLoadCacheDir(now);
  EXPECT_EQ(std::string(static_cast<const char*>(now)), dir / "cache");
  EXPECT_EQ(StoredText("CacheDir"), dir / "file/cache");
  EXPECT_EQ(StoredText("CacheDir2"), "/first");
  SetDlgItemTextA(p, 1020, (dir / "new/cache").c_str());
  page.Write();
  RegLoadCacheDir(now);
  EXPECT_EQ(std::string(static_cast<const char*>(now)), dir / "new/cache");
  EXPECT_TRUE(Exists(dir / "new/cache"));
  // The maintenance buttons ask first; No does nothing.
  prompts_.clear();
  Click(p, 1017);
  EXPECT_EQ(prompts_, (std::vector<std::string>{dir / "new/cache" + "のキャッシュを全て削除してもいいですか？"}));
}
