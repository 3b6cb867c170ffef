// The update pass over a change list through filestore: changed documents are extracted again
// into the current source, a node that is gone is passed over, and a stopped run writes nothing.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sourcegen.h"
#include "pel/testing.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

// Each test gets a fresh source "s1" and a three-entry change list. gtest runs SetUp again per
// test, while the state behind Run() outlives the fixture, so tests that alter its stop or total
// put them back to 0.
class ChangedSources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}));
    bldtest::SetText(std::string(kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    bldtest::SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
    // A thread already initialised in this mode returns S_FALSE, which SUCCEEDED accepts, so
    // repeated SetUp calls pass.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    pel::testing::WriteFile(dir_ / "a.txt", "alpha text\n");
    pel::testing::WriteFile(dir_ / "b.txt", "beta text\n");
    CreateDirectoryA((dir_ / "db").c_str(), nullptr);
    gen_.folder = dir_ / "db";
    ASSERT_EQ(StartSources(gen_, "s1"), 0);
    list_ = NewChangeList();
    // gone.txt is never created, and it sits between two real files so that the pass has to carry
    // on beyond it to reach b.txt.
    for (const char* name : {"a.txt", "gone.txt", "b.txt"})
      ASSERT_EQ(AppendChange(list_, Url(name), 0, "", "", {}, 0, 0), 1);
  }
  void TearDown() override { FreeChangeList(list_); }
  std::string Url(const char* name) { return "file:///" + (dir_ / name); }

  pel::testing::ScratchDir dir_{"changed"};
  SourceGeneration gen_;
  // Starts null because gtest still calls TearDown when an ASSERT in SetUp fails before the list
  // is made.
  ChangeList* list_ = nullptr;
};

TEST_F(ChangedSources, EachListedDocumentIsExtractedOnceAndAGoneOneIsPassedOver) {
  EXPECT_EQ(GenerateChangedSources(gen_, list_), 0);
  gen_.CloseCurrent();
  const std::string source = pel::testing::ReadFile(dir_ / "db/s1");
  SCOPED_TRACE(source);
  const size_t a = source.find("<_url>" + Url("a.txt") + "\n"), b = source.find("<_url>" + Url("b.txt") + "\n");
  // npos is the largest size_t, so a missing b.txt would satisfy the order check below if it were
  // not ruled out first.
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_EQ(source.find("gone.txt"), std::string::npos);
  EXPECT_NE(source.find("alpha text"), std::string::npos);
  EXPECT_EQ(source.find("<_url>", b + 1), std::string::npos);
}

TEST_F(ChangedSources, EachDocumentWritesTheProgressValue) {
  // Half the bar is the extraction; without a count the documents done stand for it.
  struct Case {
    // The missing entry does not count: 2 of 4 gives 50 * 2 / 4 = 25. With no total, 0 + 2 gives
    // 2, and 150 + 2 is capped at 100.
    uint32_t total, processedBefore, expected;
  } cases[] = {{4, 0, 25}, {0, 0, 2}, {0, 150, 100}};
  for (const Case& c : cases) {
    // 7 matches no expected result, so a leftover value cannot pass.
    bldtest::SetDword(bldtest::kBuilderKey, "progress", 7);
    lwdbbld::Run().total.store(c.total);
    lwdbbld::Run().processed.store(c.processedBefore);
    EXPECT_EQ(GenerateChangedSources(gen_, list_), 0);
    DWORD progress = 0;
    ASSERT_TRUE(bldtest::ReadDword(bldtest::kBuilderKey, "progress", &progress));
    EXPECT_EQ(progress, c.expected) << c.total << " " << c.processedBefore;
  }
  lwdbbld::Run().total.store(0);
}

TEST_F(ChangedSources, AStoppedRunWritesNothing) {
  lwdbbld::Run().stop.store(1);
  EXPECT_EQ(GenerateChangedSources(gen_, list_), -2);
  lwdbbld::Run().stop.store(0);
  gen_.CloseCurrent();
  // SetUp has already started s1, so the check is for the absence of document records, not of the
  // file.
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "db/s1").find("<doc>"), std::string::npos);
}

}  // namespace
