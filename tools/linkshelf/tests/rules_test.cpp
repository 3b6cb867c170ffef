// The dialogs' rules as tables.
#include <gtest/gtest.h>

#include "rules.h"

namespace {

TEST(Rules, TrimNameTakesAsciiAndFullWidthBlanksFromBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"\x81\x40 a b \x81\x40\x81\x40", "a b"},
      {" \x81\x40 \x81\x40 ", ""},
      {"", ""},
      // The trail byte 0x81 of a double-byte character followed by "@" is no full-width blank.
      {"\x88\x81\x40", "\x88\x81\x40"},
      {"\x88\x9f\x81\x40", "\x88\x9f"},
  };
  // TrimName edits the string it is given, so a fresh copy is made for each case. The two kinds of
  // blank may alternate: " \x81\x40 \x81\x40 " must shrink to nothing, which one pass for each
  // kind would not achieve.
  for (const Case& c : cases) {
    CString s(c.in);
    TrimName(s);
    EXPECT_STREQ(static_cast<LPCSTR>(s), c.out) << c.in;
  }
}

TEST(Rules, SiteRefusals) {
  struct Case {
    const char* title;
    const char* url;
    const char* refusal;
    // The title as the call leaves it. SiteRefusal trims it in place even when it refuses, so
    // "\x81\x40 " ends up empty and is refused as a missing title.
    const char* storedTitle;
  } cases[] = {
      {" t ", "http://x/", "", "t"},
      {"t", "http://x/a#b%20", "", "t"},
      {"\x81\x40 ", "http://x/", "サイト名を設定してください。", ""},
      {"t", "", "サイト\"t\"は、URLに使用できない文字を使用しました。", "t"},
      {"t", "http://x/?q=1", "サイト\"t\"は、URLに使用できない文字を使用しました。", "t"},
      {"t", "http://x/a b", "サイト\"t\"は、URLに使用できない文字を使用しました。", "t"},
  };
  for (const Case& c : cases) {
    CString title(c.title);
    EXPECT_STREQ(static_cast<LPCSTR>(SiteRefusal(title, c.url)), c.refusal) << c.url;
    EXPECT_STREQ(static_cast<LPCSTR>(title), c.storedTitle);
  }
  // Looping over a std::string leaves out the literal's terminating null, which would add nothing
  // to the URL.
  for (char bad : std::string(" <>\"{}|\\^[]`?")) {
    const std::string url = std::string("http://x/") + bad;
    EXPECT_TRUE(UrlHasForbiddenCharacter(url.c_str())) << bad;
  }
}

TEST(Rules, FolderNameOkAndLevel) {
  // Null means accepted here, while SiteRefusal reports acceptance as an empty string.
  EXPECT_EQ(FolderNameRefusal("A"), nullptr);
  EXPECT_STREQ(FolderNameRefusal(" \x81\x40"), "フォルダ名を入力してください");
  // The button rule wants text in both fields and no more: "h" is enough, though it has no scheme.
  EXPECT_FALSE(SiteOkEnabled("", "http://x/"));
  EXPECT_FALSE(SiteOkEnabled("t", ""));
  EXPECT_TRUE(SiteOkEnabled("t", "h"));
  struct Level {
    const char* text;
    bool parses;
    bool inRange;
  } levels[] = {{"1", true, true}, {"99", true, true}, {"0", true, false}, {"100", true, false},
                {"", false, false}, {"1a", false, false}, {"99999999999", false, false}};
  for (const Level& l : levels) {
    int v = 0;
    EXPECT_EQ(ParseLevel(l.text, &v), l.parses) << l.text;
    // The range is asked only after a successful parse, so v is not judged for failed text. 0 and
    // 100 parse but lie outside 1 to 99; 99999999999 does not fit a 32-bit int and must fail
    // instead of wrapping.
    EXPECT_EQ(l.parses && LevelInRange(v), l.inRange) << l.text;
  }
}

// The browser command as read from HKCR "http\shell\open\command", and the URLs it may open.
TEST(Rules, BrowserCommandAndBrowsableUrls) {
  // Quotes and arguments are dropped and ASCII letters lowered. The literals with 0x41 are split
  // because the hex escape would otherwise take the following B and C as digits.
  const struct {
    const char* value;
    const char* command;
  } commands[] = {
      {"\"C:\\Program Files\\Web\\BROWSE.EXE\" -nohome \"%1\"", "c:\\program files\\web\\browse.exe"},
      {"C:\\WEB\\Open.Exe %1", "c:\\web\\open.exe"},
      {"/usr/bin/Opener %1", "/usr/bin/opener %1"},  // no ".exe": whole, in lower case
      {"\"C:\\\x83\x41" "BC\\b.exe\"", "c:\\\x83\x41" "bc\\b.exe"},  // a trail byte is no letter
      {"", ""},
  };
  for (const auto& c : commands) EXPECT_STREQ(static_cast<LPCSTR>(BrowserCommandFrom(c.value)), c.command) << c.value;
  // The scheme may be in either case but must start the text and be followed by "//". A line feed
  // or tab spoils an otherwise good URL.
  const struct {
    const char* url;
    bool browsable;
  } urls[] = {{"http://x/", true},          {"HTTPS://x/a?b", true},   {"https:x", false},
              {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"ftp://x/", true},
              {"http://x/\n-h", false},      {"", false},               {" http://x/", false},
              {"FTP://x/pub/a.txt", true},  {"ftp:x", false},          {"ftps://x/", false},
              {"ftp://x/\t", false}};
  for (const auto& u : urls) EXPECT_EQ(BrowsableUrl(u.url), u.browsable) << u.url;
  // Either kind of slash ends the folder, and a bare file name has none.
  EXPECT_STREQ(static_cast<LPCSTR>(CollectionFolder("C:\\Lwhf\\LWHFMark.htm")), "C:\\Lwhf");
  EXPECT_STREQ(static_cast<LPCSTR>(CollectionFolder("/home/u/links.htm")), "/home/u");
  EXPECT_STREQ(static_cast<LPCSTR>(CollectionFolder("links.htm")), "");
}

}  // namespace
