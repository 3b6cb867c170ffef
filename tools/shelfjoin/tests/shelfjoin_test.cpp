/*
 * Checks the merge program at three levels: its two path and file helpers directly, its dialog
 * inside the test process, and the built program as a child process. The registry value written by
 * SetCollectionPath tells both the dialog and the child which collection to use, so it is set
 * before either starts. Windows are found by the dialog's title and driven by WM_COMMAND messages.
 * The merged file is then compared as text and read by two other programs, to show that its format
 * still holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "pel/testing.h"
#include "shelfjoin.h"
#include "gdi/gdi.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

// An absent or unreadable file gives "(missing)", so a test can compare for absence like for any
// content.
std::string Text(const std::string& path) {
  return pel::win32::fs::ReadWholeFile(path, uint64_t{1} << 30, FILE_SHARE_READ | FILE_SHARE_WRITE).value_or("(missing)");
}

void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(pel::win32::fs::WriteWholeFile(path, text, pel::win32::fs::Keep::Plain)) << path;
}

void SetCollectionPath(const std::string& path) {
  pel::win32::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key.get(), "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size()));
}

TEST(Shelfjoin, UpdatedMeansTheFirstSiteLineCarriesTheAttributes) {
  pel::testing::ScratchDir dir("shelfjoin");
  struct Case {
    const char* text;
    bool updated;
  } cases[] = {
      {"<DL>\n<DT><A HREF=\"http://a/\">a</A><PLSKIFF_LAYER=\"1\">\n<DT><A HREF=\"http://b/\">b</A>\n", true},
      {"<DL>\n<DT><A HREF=\"http://a/\">a</A>\n<DT><A HREF=\"http://b/\">b</A><PLSKIFF_LAYER=\"1\">\n", false},
      {"<DL>\n<DT><H3 FOLDER=\"PLSKIFF_LAYER\">x</H3>\n", false},  // no site line at all
      {"", false},
  };
  std::string path = dir / "links.htm";
  for (const Case& c : cases) {
    Write(path, c.text);
    EXPECT_EQ(IsCollectionUpdated(path.c_str()), c.updated) << c.text;
  }
  // Asking about a missing file must answer false and must not create it.
  EXPECT_FALSE(IsCollectionUpdated((dir / "missing.htm").c_str()));
  EXPECT_EQ(GetFileAttributesA((dir / "missing.htm").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The folder dir.x has a stop that must survive. The second byte of 表 in code page 932 is 0x5C,
// the backslash, so a bytewise search would take it for a separator.
TEST(Shelfjoin, TheBackupNameReplacesTheFileNamesExtensionOnly) {
  struct Case {
    const char* path;
    const char* backup;
  } cases[] = {
      {"C:\\links\\LWHFMark.htm", "C:\\links\\LWHFMark.bak"},
      {"dir.x\\LWHFMark", "dir.x\\LWHFMark.bak"},
      {"/home/u/dir.x/LWHFMark", "/home/u/dir.x/LWHFMark.bak"},
      {"LWHFMark.htm", "LWHFMark.bak"},
      {"表.htm", "表.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeBackupName(c.path), c.backup) << c.path;
}

// The dialog in this process: collapsed at first, each click on the details button resizes it.
TEST(Shelfjoin, TheDialogOpensCollapsedAndTheDetailsButtonTogglesItsHeight) {
  pel::testing::ScratchDir dir("shelfjoin");
  SetCollectionPath(dir / "LWHFMark.htm");
  // Static like the results below, because a lambda used as a timer procedure cannot capture
  // locals.
  static std::string shots;
  const char* keep = std::getenv("PEL_SHOT_DIR");
  shots = keep ? keep : "";
  static int heights[3];
  static char detailsText[64];
  static bool explanationEnabled[3];
  // Set before DoModal, which blocks here while its message loop delivers the timer; each tick
  // looks again until the dialog exists.
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowA(nullptr, "ﾘﾝｸ集の更新");
    if (!dialog) return;
    // Stopped first, so that no later tick repeats the clicks.
    KillTimer(nullptr, id);
    // Three measurements with two clicks between them: collapsed, expanded, collapsed. The two
    // clicks also bring the program-wide details state back to its start.
    for (int i = 0; i < 3; ++i) {
      RECT r;
      GetWindowRect(dialog, &r);
      heights[i] = r.bottom - r.top;
      explanationEnabled[i] = IsWindowEnabled(GetDlgItem(dialog, CShelfjoinDlg::kExplanation));
      if (i == 0) GetDlgItemTextA(dialog, CShelfjoinDlg::kDetails, detailsText, sizeof detailsText);
      if (!shots.empty()) pel::gdi::SaveWindowPng(dialog, shots + "/shelfjoin-" + std::to_string(i) + ".png");
      if (i < 2) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CShelfjoinDlg::kDetails, BN_CLICKED), 0);
    }
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  CShelfjoinDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_STREQ(detailsText, "詳細情報(&I)");
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_EQ(heights[2], heights[0]);
  // The explanation lies below the boundary, so it is disabled until the dialog is expanded.
  EXPECT_FALSE(explanationEnabled[0]);
  EXPECT_TRUE(explanationEnabled[1]);
  EXPECT_EQ(Text(dir / "LWHFMark.htm"), "(missing)");  // Escape changes no file
}

// The program as the user runs it: started, its dialog's button pressed from outside, ended.
int RunAndPress(const std::string& dir, bool* sawDialog) {
  // Atomic because both threads use it; code is plain, since it is read only after join.
  std::atomic<bool> done{false};
  int code = -1;
  // RunCaptured returns when the program has ended, so it needs a thread of its own while this one
  // looks for the dialog.
  std::thread run([&] {
    pel::testing::ProgramRun r = pel::testing::RunCaptured({pel::testing::BinPath("shelfjoin")}, dir);
    code = r.code;
    done = true;
  });
  *sawDialog = false;
  // Waits at most about 30 seconds, 3000 rounds of 10 ms, and stops early when the program ends
  // without a dialog.
  for (int i = 0; i < 3000 && !done; ++i) {
    if (HWND dialog = FindWindowA(nullptr, "ﾘﾝｸ集の更新")) {
      *sawDialog = true;
      // Posted, not sent, so the test does not wait on a handler that closes its own window.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(CShelfjoinDlg::kExecute, BN_CLICKED), 0);
      break;
    }
    Sleep(10);
  }
  run.join();
  return code;
}

TEST(Shelfjoin, AHeadlessRunAddsTheAttributesOnceAndReadsBackInOtherTools) {
  pel::testing::ScratchDir dir("shelfjoin");
  std::string collection = dir / "LWHFMark.htm";
  SetCollectionPath(collection);
  const std::string original =
      "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n"
      "<DT><H3 FOLDER=\"ニュース\">ニュース</H3>\r\n<DL>\r\n"
      "<DT><A HREF=\"http://old.example.jp/\">総合ニュース</A>\r\n<DD>mine\r\n"
      "<DT><A HREF=\"http://mine.example.jp/?a=1&amp;b=2\">自分の &amp; サイト</A>\r\n</DL>\r\n"
      "<DT><A HREF=\"http://top.example.jp/\">Top</A>\r\n</DL>\r\n</HTML>\r\n";
  Write(collection, original);
  bool saw = false;
  EXPECT_EQ(RunAndPress(dir.path(), &saw), 0);
  EXPECT_TRUE(saw);
  std::string merged = Text(collection);
  EXPECT_EQ(Text(dir / "LWHFMark.bak"), original);
  // Every site line now carries the three attributes; the recommended site took its values.
  size_t lines = 0;
  for (size_t at = merged.find("HREF"); at != std::string::npos; at = merged.find("HREF", at + 1)) {
    size_t end = merged.find("\r\n", at);
    EXPECT_NE(merged.substr(at, end - at).find("PLSKIFF_PARENT"), std::string::npos);
    ++lines;
  }
  // The three sites of the original; the recommended collection changes values but adds no site.
  EXPECT_EQ(lines, 3u);
  // The site keeps its title but has a new address and description, and the values 2, 1 and 0.
  EXPECT_NE(merged.find("<DT><A HREF=\"http://news.example.jp/\">総合ニュース</A><PLSKIFF_LAYER=\"2\" "
                        "PLSKIFF_SAMESITE=\"1\" PLSKIFF_PARENT=\"0\">\r\n<DD>その日の主なニュース\r\n"),
            std::string::npos)
      << merged;
  EXPECT_EQ(merged.find("天気"), std::string::npos);  // nothing added
  EXPECT_TRUE(IsCollectionUpdated(collection.c_str()));

  // A second start ends at once: no dialog, the file and the first backup as they were.
  Write(collection, merged);
  EXPECT_EQ(RunAndPress(dir.path(), &saw), 0);
  EXPECT_FALSE(saw);
  EXPECT_EQ(Text(collection), merged);
  EXPECT_EQ(Text(dir / "LWHFMark.bak"), original);

  // buku imports the collection (as UTF-8) with the same addresses and titles; html5lib parses it.
  std::string utf8 = pel::cp932::ToUtf8(merged).value_or("");
  pel::testing::WriteFile(dir / "utf8.html", utf8);
  // Both variables point into the scratch directory, so buku makes its database there and not in
  // the real user's home.
  std::vector<std::string> env = {"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path(), "PATH=/usr/bin:/bin"};
  pel::testing::RunOptions options;
  options.environment = &env;
  options.feedInput = true;
  pel::testing::ProgramRun imported = pel::testing::RunCaptured(
      {"/usr/bin/buku", "--nostdin", "--np", "--tacit", "--import", dir / "utf8.html"}, dir.path(), options);
  ASSERT_EQ(imported.code, 0) << imported.err;
  pel::testing::ProgramRun listed =
      pel::testing::RunCaptured({"/usr/bin/buku", "--nostdin", "--np", "-p", "-f", "4"}, dir.path(), options);
  EXPECT_NE(listed.out.find("http://news.example.jp/"), std::string::npos) << listed.out;
  // The entity in the file must come back as a plain &.
  EXPECT_NE(listed.out.find("http://mine.example.jp/?a=1&b=2"), std::string::npos) << listed.out;
  // buku prints UTF-8, while the plain literals here are in code page 932, hence u8.
  EXPECT_NE(listed.out.find(reinterpret_cast<const char*>(u8"自分の & サイト")), std::string::npos) << listed.out;
  pel::testing::WriteFile(dir / "parse.py",
                          "import html5lib, sys\n"
                          "doc = html5lib.parse(open(sys.argv[1], encoding='utf-8').read(), namespaceHTMLElements=False)\n"
                          "for a in doc.iter('a'):\n"
                          "    print(a.get('href'), '|', ''.join(a.itertext()))\n");
  pel::testing::ProgramRun parsed =
      pel::testing::RunCaptured({"/usr/bin/python3", dir / "parse.py", dir / "utf8.html"}, dir.path(), options);
  ASSERT_EQ(parsed.code, 0) << parsed.err;
  EXPECT_NE(parsed.out.find("http://mine.example.jp/?a=1&b=2 | " + std::string(reinterpret_cast<const char*>(
                                                                      u8"自分の & サイト"))),
            std::string::npos)
      << parsed.out;
}

}  // namespace
