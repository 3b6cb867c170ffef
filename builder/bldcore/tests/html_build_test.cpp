// A folder of HTML pages built through the file-system provider, the filter manager and the
// HTML engine: body text without markup, titles from the pages, Shift-JIS and JIS alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"
#include "pel/testing.h"

namespace {

using pel::testing::WriteFile;
namespace fs = std::filesystem;

TEST(HtmlBuild, PagesAreIndexedThroughTheHtmlEngine) {
  REQUIRE_ENGINE_DATA();
  bldtest::EngineFolder f{"htmlbuild"};
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}));
  bldtest::SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "",
                   "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  fs::create_directories(f / "pages");
  // 検索 in Shift-JIS, and 日本 as an ISO-2022-JP run.
  WriteFile(f / "pages/a.html",
            "<html><head><title>alpha page</title><script>hidden</script></head>"
            "<body><p>alpha &amp; \x8C\x9F\x8D\xF5</p></body></html>");
  WriteFile(f / "pages/b.html", "<html><body><p>beta \x1B$BF|K\\\x1B(B words<!-- gone --></p></body></html>");
  WriteFile(f / "list", "DB\nfile:///" + (f / "pages") + "\tTRUE\n");
  auto run = f.Run({"/b", "/c", "/s", "build", "list"});
  ASSERT_EQ(run.status, 100) << run.err;
  std::map<std::string, std::string> docs = bldtest::LiveDocuments(f / "DB");
  ASSERT_EQ(docs.size(), 2u);
  const std::string url = "file:///" + (f / "pages") + "/";
  EXPECT_NE(docs[url + "a.html"].find("alpha & \x8C\x9F\x8D\xF5"), std::string::npos) << docs[url + "a.html"];
  EXPECT_NE(docs[url + "b.html"].find("beta \x93\xFA\x96\x7B words"), std::string::npos) << docs[url + "b.html"];
  // Searched as a user searches the box: the title comes from the page, scripts and comments
  // are not text.
  EXPECT_EQ(bldtest::QueryTitles(f / "DB", "\x8C\x9F\x8D\xF5"), std::vector<std::string>{"alpha page"});
  EXPECT_EQ(bldtest::QueryTitles(f / "DB", "\x93\xFA\x96\x7B").size(), 1u);
  for (const char* hidden : {"hidden", "gone", "script"})
    EXPECT_TRUE(bldtest::QueryTitles(f / "DB", hidden).empty()) << hidden;
}

}  // namespace
