// The engine as users reach it: ifilter-dump through filterdesk and vessel, vare-dump on the
// engine's commands.
#include <gtest/gtest.h>

#include "docfixture/docfixture.h"
#include "pel/testing.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(ScrivseekRoads, FilterHostAndVareDumpReachTheEngine) {
  ScratchDir dir;
  docfixture::Document doc;
  doc.sheets.push_back(docfixture::TextSheet(u"報告書の本文\r二行目", u"この脚注は三十文字を超える長さで書かれているので索引に入ります。"));
  ASSERT_TRUE(docfixture::WriteDocument(dir / "doc.sc", doc));
  auto text = RunCaptured({BinPath("ifilter-dump"), "--text", dir / "doc.sc"}, dir.path());
  ASSERT_EQ(text.code, 0) << text.err;
  for (const char* want : {"報告書の本文", "二行目"}) EXPECT_NE(text.out.find(want), std::string::npos) << text.out;
  // The filter host hands out body text only; footnotes are for the engine's own search.
  EXPECT_EQ(text.out.find("索引に入ります"), std::string::npos) << text.out;

  auto dump = RunCaptured({BinPath("vare-dump"), "--mode", "1", dir / "doc.sc"}, dir.path());
  ASSERT_EQ(dump.code, 0) << dump.err;
  for (std::string want : {std::string("format: PL Scrivlet 8.1 (kind 0x10 class 18)"),
                           std::string("engine format 3: PL Ledgerwick 2.0 (kind 0x10 class 18)"),
                           Utf8(u8"本文ﾃｷｽﾄ\n      = 報告書の本文\\n二行目"), Utf8(u8"脚注ﾃｷｽﾄ\n")})
    EXPECT_NE(dump.out.find(want), std::string::npos) << want << "\n" << dump.out;
  for (const char* command : {"0", "14", "31"}) {
    auto bad = RunCaptured({BinPath("vare-dump"), "--engine", "scrivseek.dll", "--command", command}, dir.path());
    EXPECT_EQ(bad.out, "command " + std::string(command) + ": result -1 status {3, 17}\n") << bad.err;
  }
}

}  // namespace
