// The clipboard on the display, against xclip as the other client. Runs under xvfb-run (the
// test "user_tests.display"); without DISPLAY it skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pel/shell.h"
#include "user/clipboard.h"
#include "win32/windows.h"

namespace {

using pel::testing::CommandOutput;

// xclip keeps serving its selection in the background until another client takes it.
void XclipSets(const std::string& file) {
  ASSERT_EQ(system(("xclip -selection clipboard -i " + file + " >/dev/null 2>&1").c_str()), 0);
  Sleep(100);
}

std::string Read(UINT format) {
  if (!OpenClipboard(nullptr)) return "<not open>";
  HANDLE h = GetClipboardData(format);
  std::string s = h ? std::string(static_cast<const char*>(GlobalLock(h)), GlobalSize(h)) : "<none>";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  return s;
}

struct ClipboardDisplay : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) FAIL() << "no DISPLAY: the display tests run under xvfb-run";
    if (system("command -v xclip >/dev/null") != 0) FAIL() << "xclip is not installed";
    char tmpl[] = "/tmp/pelxselXXXXXX";
    dir = mkdtemp(tmpl);
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
};

TEST_F(ClipboardDisplay, TextGoesOutAsUtf8AndComesBackInBothEncodings) {
  // CP932 "日本語 abc" copied through the layer.
  const std::string narrow = "\x93\xfa\x96\x7b\x8c\xea abc";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GHND, narrow.size() + 1);
  memcpy(GlobalLock(h), narrow.c_str(), narrow.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  EXPECT_EQ(CommandOutput("xclip -o -selection clipboard"), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e abc");

  // Set by xclip (UTF-8 "かな x"): both text formats read it.
  XclipSets(File("in", "\xe3\x81\x8b\xe3\x81\xaa x"));
  EXPECT_EQ(Read(CF_TEXT), std::string("\x82\xa9\x82\xc8 x") + '\0');
  const std::u16string wide = u"\u304b\u306a x";
  EXPECT_EQ(Read(CF_UNICODETEXT), std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2));

  // Malformed UTF-8: each bad byte becomes U+FFFD; nothing is cut short.
  XclipSets(File("bad", "a\xff\xc3(b"));
  const std::u16string replaced = u"a\uFFFD\uFFFD(b";
  EXPECT_EQ(Read(CF_UNICODETEXT),
            std::string(reinterpret_cast<const char*>(replaced.c_str()), (replaced.size() + 1) * 2));

  // Oversized: refused, the clipboard keeps what the layer had.
  XclipSets(File("big", std::string(5 << 20, 'x')));
  const std::u16string kept = u"\u65e5\u672c\u8a9e abc";
  EXPECT_EQ(Read(CF_UNICODETEXT), std::string(reinterpret_cast<const char*>(kept.c_str()), (kept.size() + 1) * 2));
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
