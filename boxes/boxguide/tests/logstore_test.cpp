// The registered communication logs as the wizard sees them before the finish, and what the
// finish writes: ids reserved by pending entries, titles of entries marked for deletion free
// again, a taken id replaced by a fresh one in the source that named it.
#include <gtest/gtest.h>

#include "logstore.h"
#include "win32/errors.h"
#include "win32/registry.h"

using namespace boxguide;

namespace {

boxmodel::CLogDefinition Log(const char* name, const char* folder = "C:\\logs") {
  boxmodel::CLogDefinition d;
  d.name = name;
  d.folder = folder;
  d.extension = "log";
  d.cutter = "LOG ";
  return d;
}

void Register(int id, const char* name) { ASSERT_EQ(boxmodel::StoreLogDefinition(id, Log(name)), 0); }

bool Registered(int id, std::string* name = nullptr) {
  boxmodel::CLogDefinition d;
  if (boxmodel::ReadLogDefinition(id, &d) != 0) return false;
  if (name) *name = d.name;
  return true;
}

// A log source of the box as the page makes it.
void AddSource(WizState& s, int id, const char* name) {
  auto source = std::make_unique<CBoxSource>();
  source->name = name;
  source->url = LogUrl(id);
  s.items[kKindLog - 1].push_back(std::move(source));
}

}  // namespace

TEST(LogStore, PendingEntriesReserveTheirIdsAndTitles) {
  Register(0, "A");
  Register(1, "B");
  Register(3, "D");
  WizState s;
  EXPECT_EQ(NextLogId(s), 2);
  EXPECT_EQ(AddPendingLog(s, Log("C")), 2);
  EXPECT_EQ(NextLogId(s), 4);
  EXPECT_TRUE(LogTitleTaken(s, "C"));
  EXPECT_TRUE(LogTitleTaken(s, "B"));
  EXPECT_FALSE(LogTitleTaken(s, "b"));  // titles compare with case
  // Marked for deletion: the title is free again, the id stays taken until the finish.
  MarkLogDeleted(s, 1);
  EXPECT_FALSE(LogTitleTaken(s, "B"));
  EXPECT_EQ(NextLogId(s), 4);
  // Nothing reached the registry.
  EXPECT_FALSE(Registered(2));
  EXPECT_TRUE(Registered(1));
  // A pending entry deleted with "Yes" is simply dropped.
  MarkLogDeleted(s, 2);
  EXPECT_TRUE(s.pendingLogs.empty());
  EXPECT_EQ(NextLogId(s), 2);
}

TEST(LogStore, FinishRegistersUnderAFreshIdWhenTheReservedOneWasTaken) {
  Register(0, "A");
  WizState s;
  const int first = AddPendingLog(s, Log("mine", "C:\\mine"));
  const int second = AddPendingLog(s, Log("also mine"));
  ASSERT_EQ(first, 1);
  ASSERT_EQ(second, 2);
  AddSource(s, first, "mine");
  AddSource(s, second, "also mine");
  // Another program registers its own log under id 1 meanwhile.
  Register(1, "theirs");
  ASSERT_TRUE(RegisterPendingLogs(s));
  std::string name;
  ASSERT_TRUE(Registered(1, &name));
  EXPECT_EQ(name, "theirs");
  ASSERT_TRUE(Registered(2, &name));
  EXPECT_EQ(name, "also mine");
  ASSERT_TRUE(Registered(3, &name));
  EXPECT_EQ(name, "mine");
  EXPECT_EQ(s.items[kKindLog - 1][0]->url, "x-Log:///3");
  EXPECT_EQ(s.items[kKindLog - 1][1]->url, "x-Log:///2");
  EXPECT_TRUE(s.pendingLogs.empty());
}

TEST(LogStore, DeletionsAndTheLastFolderWaitForTheSecondHalf) {
  Register(0, "A");
  Register(1, "B");
  WizState s;
  MarkLogDeleted(s, 1);
  s.logFolderToRemember = "C:\\logs\\net";
  ASSERT_TRUE(RegisterPendingLogs(s));
  EXPECT_TRUE(Registered(1));
  std::string folder;
  EXPECT_NE(boxmodel::ReadLogFolderPath(&folder), 0);
  ASSERT_TRUE(ApplyLogDeletions(s));
  EXPECT_FALSE(Registered(1));
  EXPECT_TRUE(Registered(0));
  ASSERT_EQ(boxmodel::ReadLogFolderPath(&folder), 0);
  EXPECT_EQ(folder, "C:\\logs\\net");
}

TEST(LogStore, OnlyLogUrlsNameAnId) {
  const struct {
    const char* url;
    int id;
  } cases[] = {{"x-Log:///0", 0}, {"x-Log:///17", 17}, {"x-Log:///", -1}, {"x-Log:///1a", -1},
               {"file:///C:/logs/", -1}, {"x-Log:///-3", -1}};
  for (const auto& c : cases) EXPECT_EQ(LogIdOfUrl(c.url), c.id) << c.url;
}
