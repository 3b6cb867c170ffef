#include <gtest/gtest.h>

#include "boxwidgets/text.h"

namespace {

// A fixed-width fake font: every byte 1 pixel, so a double-byte character is 2.
int Bytes(const std::string& s) { return static_cast<int>(s.size()); }

TEST(ShortenPath, FolderByFolderThenTail) {
  struct Case {
    const char* path;
    int width;
    const char* shown;
  } cases[] = {
      {"C:\\aaa\\bbb\\ccc\\file.txt", 24, "C:\\aaa\\bbb\\ccc\\file.txt"},  // fits
      {"C:\\aaa\\bbb\\ccc\\file.txt", 23, "C:\\aaa\\...\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 19, "C:\\...\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 15, "...\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 12, "...ile.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 10, "...e.txt"},
      {"C:\\aaa\\bbb\\ccc\\", 15, "C:\\...\\ccc\\"},  // the trailing separator stays
      {"file.txt", 5, "..."},                          // nothing left to drop
      // Double-byte names: separators are never taken from trail bytes (0x5C in 表), and the
      // tail is cut by whole characters.
      {"C:\\表示\\ソフト\\ファイル名.txt", 26, "C:\\...\\ファイル名.txt"},
      {"C:\\表示\\ソフト\\ファイル名.txt", 17, "...ァイル名.txt"},
      {"C:\\表示\\ソフト\\ファイル名.txt", 15, "...イル名.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortenPathToWidth(c.path, c.width, Bytes), c.shown) << c.path << " in " << c.width;
}

TEST(TrimEx, AsciiAndFullWidthBlanks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"\x81\x40 abc \x81\x40\x81\x40", "abc"},
      {"\x81\x40\x81\x40", ""},
      {"a\x81\x40 b", "a\x81\x40 b"},
      {"\x83\x81\x40", "\x83\x81\x40"},  // a trail byte 0x81 and '@' are no full-width space
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    TrimEx(s);
    EXPECT_EQ(s, c.out) << c.in;
    CString m(c.in.c_str());
    TrimEx(m);
    EXPECT_EQ(m.str(), c.out);
  }
}

}  // namespace
