// A folder of the maker's spreadsheet, address-book, word-processor and report documents, written
// by docfixture, built by LWDBBLDJ through the file-system provider, the filter manager and the
// sub-engines, and searched through the search-session server with vixquery.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"
#include "pel/testing.h"

namespace {

namespace fs = std::filesystem;
using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::WriteFile;

// In C++20 a u8 literal is made of char8_t, which std::string does not take; the cast keeps the
// UTF-8 bytes as they are.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(CompoundBuild, DocumentsAreIndexedThroughTheirEnginesAndFound) {
  REQUIRE_ENGINE_DATA();
  bldtest::EngineFolder f{"compoundbuild"};
  for (const char* server : {"filestore.so", "vixsession.so"})
    ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath(server)}));
  // The documents are listed by file: URLs, so the provider entry for "file" has to be there
  // before the builder runs.
  bldtest::SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "",
                   "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  fs::create_directories(f / "docs");
  struct Doc {
    const char* kind;
    const char* file;
    std::vector<std::string> texts;
  } docs[] = {{"workbook", "sales.gd", {U8(u8"売上集計表"), "quarterly"}},
              {"addressbook", "friends.ad", {U8(u8"山田太郎"), "yamada"}},
              {"document", "letter.sc", {U8(u8"会議の議事録を送ります")}},
              {"report", "monthly.rp", {U8(u8"月次報告 inventory")}}};
  for (const Doc& d : docs) {
    // The argument order is the kind, the output path, then one argument for each text.
    std::vector<std::string> argv = {BinPath("docfixture"), d.kind, f / ("docs/" + std::string(d.file))};
    argv.insert(argv.end(), d.texts.begin(), d.texts.end());
    ASSERT_EQ(pel::testing::RunProgram(argv), 0) << d.kind;
  }
  WriteFile(f / "list", "DB\nfile:///" + (f / "docs") + "\tTRUE\n");
  auto run = f.Run({"/b", "/c", "/s", "build", "list"});
  ASSERT_EQ(run.status, 100) << run.err;
  std::map<std::string, std::string> built = bldtest::LiveDocuments(f / "DB");
  ASSERT_EQ(built.size(), 4u);
  // Joined the same way as the URL in the list, so the keys match however many slashes the path
  // brings.
  const std::string url = "file:///" + (f / "docs") + "/";
  // The built text is CP932 although docfixture was given UTF-8. A URL missing from the map yields
  // an empty string here, so the check fails rather than throws.
  EXPECT_NE(built[url + "sales.gd"].find("\x94\x84\x8F\xE3"), std::string::npos) << built[url + "sales.gd"];  // 売上
  // In CP932 a second byte may be plain ASCII, as 0x63 and 0x5E are here.
  EXPECT_NE(built[url + "letter.sc"].find("\x8B\x63\x8E\x96\x98\x5E"), std::string::npos)  // 議事録
      << built[url + "letter.sc"];

  // Each word was written into one document only, hence the single hit expected below.
  struct Query {
    std::string word, file;
  } queries[] = {{"quarterly", "sales.gd"},
                 {"yamada", "friends.ad"},
                 {U8(u8"議事録"), "letter.sc"},
                 {"inventory", "monthly.rp"}};
  for (const Query& q : queries) {
    auto r = RunCaptured({BinPath("vixquery"), "--db", f / "DB", q.word}, f.dir().path());
    ASSERT_EQ(r.code, 0) << q.word << "\n" << r.err;
    // The line feed belongs to the match: without it "hits: 12" would pass too.
    EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << q.word << "\n" << r.out;
    // The slash and the line feed pin the whole file name, not just a part of it.
    EXPECT_NE(r.out.find("/" + q.file + "\n"), std::string::npos) << q.word << "\n" << r.out;
  }
}

}  // namespace
