// The file stamp, the header token scanner, the library's strings and the send-type dialog.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "mailwire/libutil.h"
#include "pel/testing.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void SetTime(const std::string& path, time_t t) {
  utimbuf times{t, t};
  utime(path.c_str(), &times);
}

TEST(FileStamp, NoticesAnotherWriterByTheModificationTime) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "index";
  Write(path, "one");
  SetTime(path, 1000000000);
  CFileStamp stamp(CString(path.c_str()));
  EXPECT_TRUE(stamp.Refresh());
  EXPECT_TRUE(stamp.IsUnchanged());
  Write(path, "two, longer");
  SetTime(path, 1000000005);
  EXPECT_FALSE(stamp.IsUnchanged());
  EXPECT_TRUE(stamp.Refresh());
  EXPECT_TRUE(stamp.IsUnchanged());
  // Only the time counts, in whole seconds: a rewrite that keeps it is not seen.
  Write(path, "three");
  SetTime(path, 1000000005);
  EXPECT_TRUE(stamp.IsUnchanged());
  // Touch moves the time to now and refreshes.
  EXPECT_TRUE(stamp.Touch());
  CFileStatus status;
  stamp.GetStatus(status);
  EXPECT_GT(status.m_mtime.GetTime(), 1000000005);
  EXPECT_TRUE(stamp.IsUnchanged());
  // Existence: gone is a change; both absent is not.
  std::remove(path.c_str());
  EXPECT_FALSE(stamp.IsUnchanged());
  EXPECT_FALSE(stamp.Refresh());
  EXPECT_TRUE(stamp.IsUnchanged());
  EXPECT_FALSE(stamp.Touch());
  // Folders, empty paths, copies.
  EXPECT_FALSE(CFileStamp::GetFileStatus(CString(dir.path().c_str()), status));
  EXPECT_EQ(status.m_size, 0u);
  EXPECT_FALSE(CFileStamp::GetFileStatus("", status));
  EXPECT_FALSE(CFileStamp::SetFileStatus("", status));
  CFileStamp copy(&stamp);
  EXPECT_EQ(copy.GetPath().str(), path);
  CFileStamp assigned;
  assigned = stamp;
  EXPECT_EQ(assigned.GetPath().str(), path);
  assigned.Clear();
  EXPECT_TRUE(assigned.GetPath().IsEmpty());
}

struct Token {
  int kind;
  std::string text;
  int start;
  bool operator==(const Token&) const = default;
};

std::vector<Token> Scan(int mode, const std::string& text, int size = 256) {
  std::vector<Token> out;
  int pos = 0;
  for (int guard = 0; guard < 100; ++guard) {
    std::vector<char> token(static_cast<size_t>(size), '?');
    int start = -1, kind = 0;
    int next = ScanHeaderToken(mode, &start, text.c_str() + pos, token.data(), size, &kind);
    out.push_back({kind, std::string(token.data()), pos + start});
    if (kind == kTokenEnd || next == 0) break;
    pos += next;
  }
  return out;
}

TEST(HeaderToken, KindsOfBothModes) {
  struct Case {
    int mode;
    std::string text;
    std::vector<Token> tokens;
  } cases[] = {
      {0, "a \"b c\" (d (e)) [f]", {{1, "a", 0}, {3, "b c", 2}, {4, "d (e)", 8}, {4, "f", 16}, {9, "", 19}}},
      {0, "Taro <taro@example.jp>",
       {{1, "Taro", 0}, {6, "<", 5}, {1, "taro", 6}, {6, "@", 10}, {1, "example", 11}, {6, ".", 18}, {1, "jp", 19},
        {6, ">", 21}, {9, "", 22}}},
      {1, "text/plain; charset=\"iso-2022-jp\"",
       {{2, "text", 0}, {7, "/", 4}, {2, "plain", 5}, {7, ";", 10}, {2, "charset", 12}, {7, "=", 19},
        {3, "iso-2022-jp", 20}, {9, "", 33}}},
      {1, "a.b", {{2, "a.b", 0}, {9, "", 3}}},
      {0, "\"open", {{-1, "open", 0}, {9, "", 5}}},
      {0, "(a (b)", {{-1, "a (b)", 0}, {9, "", 6}}},
      {0, "[a[b]", {{-1, "a", 0}, {4, "b", 2}, {9, "", 5}}},
      // A backslash in comments and literals keeps the next character; quotes know none.
      {0, "(a\\)b) \"c\\\"", {{4, "a)b", 0}, {3, "c\\", 7}, {9, "", 11}}},
      {0, "\tx\x01y", {{1, "x", 1}, {8, "\x01", 2}, {1, "y", 3}, {9, "", 4}}},
      {0, "   ", {{9, "", 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.mode, c.text), c.tokens) << c.text;
}

TEST(HeaderToken, TrailBytesNeverEndATokenAndCutsKeepCharactersWhole) {
  const std::string hyo = "\x95\x5C";  // 表: trail byte 0x5C
  const std::string xa = "\x83\x40";   // ァ: trail byte 0x40
  const std::string ze = "\x83\x5B";   // ゼ: trail byte 0x5B
  const std::string zo = "\x83\x5D";   // ゾ: trail byte 0x5D
  struct Case {
    int mode;
    std::string text;
    std::vector<Token> tokens;
  } cases[] = {
      {0, hyo + xa + ze + "@x", {{1, hyo + xa + ze, 0}, {6, "@", 6}, {1, "x", 7}, {9, "", 8}}},
      {0, "(" + hyo + ")", {{4, hyo, 0}, {9, "", 4}}},
      {0, "[" + ze + zo + "]", {{4, ze + zo, 0}, {9, "", 6}}},
      {0, "\"" + hyo + "\"", {{3, hyo, 0}, {9, "", 4}}},
      {1, hyo + "=1", {{2, hyo, 0}, {7, "=", 2}, {2, "1", 3}, {9, "", 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.mode, c.text), c.tokens) << c.text;
  // A token longer than the buffer is cut, the position then inside its rest.
  EXPECT_EQ(Scan(0, "abcdef", 4), (std::vector<Token>{{1, "abc", 0}, {1, "def", 3}, {9, "", 6}}));
  EXPECT_EQ(Scan(0, "a" + hyo + hyo, 4), (std::vector<Token>{{1, "a" + hyo, 0}, {1, hyo, 3}, {9, "", 5}}));
  EXPECT_EQ(Scan(0, "ab" + hyo, 4), (std::vector<Token>{{1, "ab", 0}, {1, hyo, 2}, {9, "", 4}}));
  std::vector<Token> cutQuote = Scan(0, "\"abcdef\"", 4);
  ASSERT_GE(cutQuote.size(), 1u);
  EXPECT_EQ(cutQuote[0], (Token{3, "abc", 0}));
}

TEST(LibraryStrings, TheTableAndTheDialog) {
  CString text;
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {10000, "エラーが発生しました。 %d"},
      {19000, "中止しました。"},
      {19004, "サーバがエラーのメッセージを返してきました。"},
      {19013, "Windowの作成に失敗しました。(WSAAsyncGetHostByName)"},
      {20000, "通信エラーが発生しました。 %d"},
      {20009, "WSAEINPROGRESS 操作が現在実行中です。"},
      {20052, "WSANO_DATA 要求された形式のデータレコードになっておりません。"},
      {12345, ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LoadLibraryString(c.id, text));
    EXPECT_EQ(text.str(), c.text) << c.id;
  }
  for (UINT id = 20000; id <= 20052; ++id) {
    LoadLibraryString(id, text);
    EXPECT_FALSE(text.IsEmpty()) << id;
  }

  // The dialog: the first way chosen at the start, the third picked and confirmed.
  static bool firstChecked = false;
  // PEL_SHOT_DIR keeps a picture of the dialog for a look.
  static std::string png;
  const char* shots = std::getenv("PEL_SHOT_DIR");
  png = shots ? std::string(shots) + "/send-type.png" : std::string();
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowA(nullptr, "送信方法の選択");
    if (!dialog) return;
    KillTimer(nullptr, id);
    firstChecked = IsDlgButtonChecked(dialog, 1011) == BST_CHECKED;
    if (!png.empty()) pel::gdi::SaveWindowPng(dialog, png);
    CheckRadioButton(dialog, 1011, 1017, 1013);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  CSendTypeDialog dialog;
  EXPECT_EQ(dialog.m_nSelect, -1);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(firstChecked);
  EXPECT_EQ(dialog.m_nSelect, 2);
}

}  // namespace
