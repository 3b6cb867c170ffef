// The road as a user has it: scripts/register, a box the manager creates (folders, preference
// file from the template, data paths), a folder source, the scheduler started from the
// manager, update-now, the real builder, and the box answering through the search server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "document.h"
#include "boxmodel/folders.h"
#include "boxmodel/scheduler.h"
#include "support.h"
#include "win32/stateroot.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

TEST(Road, UpdateNowBuildsTheBoxAndTheBoxAnswers) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  const std::string base = pel::testing::TempFolder() + "/road", parent = base + "/p", docs = base + "/docs";
  for (const std::string& d : {base, parent, docs, base + "/log"}) mkdir(d.c_str(), 0700);
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", base + "/log");
  pel::testing::WriteFile(docs + "/a.txt", "今日は晴れの日です。明日は雨が降るでしょう。\n");
  pel::testing::WriteFile(docs + "/b.txt", "会議の議事録です。予算について話し合いました。\n");

  SetRegistryRoots();
  Recorder rec;
  CKVTLDBDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  CInfoBox* box = CreateNewBox(doc, "Road", parent, 1, false);
  ASSERT_NE(box, nullptr) << doc.pendingMessage;
  auto folder = std::make_unique<CBoxSource>();
  folder->kind = sourcepath::kKindFolder;
  folder->url = "file:///" + docs + "/";
  folder->name = docs;
  folder->subfolders = 1;
  ASSERT_NE(box->AddSource(std::move(folder)), nullptr);
  ASSERT_TRUE(box->Save());

  doc.StartScheduler();
  ASSERT_EQ(rec.shown, std::vector<UINT>{3209});
  doc.SelectBox(box->id);
  doc.UpdateNow();
  EXPECT_EQ(rec.shown.size(), 1u);
  int status = -1;
  for (int waited = 0; waited < 240000; waited += 200) {
    PlLWSL_GetDBstatus(static_cast<DWORD>(box->id), &status);
    if (status != 1 && status != 2 && status != 14 && status != 15 && status != 16) break;
    Sleep(200);
  }
  doc.Refresh();
  EXPECT_EQ(status, 3);
  const std::string log = pel::testing::ReadFile(pel::StatePath("eventlog/boxclock.LOG"));
  EXPECT_NE(log.find(",\"Road\",作成,正常終了,100,"), std::string::npos) << log;

  // The terminal's text is UTF-8, the sources' narrow literals are CP932.
  const std::string query = reinterpret_cast<const char*>(u8"晴れの日の天気");
  auto run = pel::testing::RunCaptured({bin + "/vixquery", "--db", box->record.Path, query}, base);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("a.txt"), std::string::npos) << run.out << run.err;

  rec.answers[3212] = IDYES;
  doc.StopScheduler();
  EXPECT_FALSE(SchedulerRuns());
  pel::testing::RemoveTree(base);
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}

}  // namespace
}  // namespace boxkeeper
