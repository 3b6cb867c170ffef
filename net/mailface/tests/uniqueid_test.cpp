// The unique-id map family over a real state file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mailface/mailface.h"
#include "pel/testing.h"

namespace {

// Saves two ids through one map handle, then reopens the same file, host and user with a second
// handle to check lookup, walking and removal. The handles share nothing but the state file, so
// the write must come before the first handle is ended.
TEST(UniqueIdMap, AddedWrittenReadAndWalked) {
  ASSERT_TRUE(MailfaceStart());
  pel::testing::ScratchDir dir("uidmap");
  std::string path = dir.path() + "/state.txt";
  void* map = MU_Init();
  ASSERT_EQ(MU_Open(map, path.c_str(), "pop.example.org", "alice"), 1);
  MU_Read(map);
  EXPECT_EQ(MU_MapGetStartPosition(map), 0);
  // A time of -1 or a null id is refused with 0, and the later walk confirms neither left an
  // entry.
  EXPECT_EQ(MU_Add(map, "id-1", -1), 0);
  EXPECT_EQ(MU_Add(map, nullptr, 5), 0);
  EXPECT_NE(MU_Add(map, "id-1", 1700000000), 0);
  EXPECT_NE(MU_Add(map, "id-2", 1700000100), 0);
  EXPECT_EQ(MU_Lookup(map, "id-3"), 0);
  ASSERT_EQ(MU_Write(map), 1);
  EXPECT_EQ(MU_Term(map), 1);

  map = MU_Init();
  ASSERT_EQ(MU_Open(map, path.c_str(), "pop.example.org", "alice"), 1);
  ASSERT_EQ(MU_Read(map), 1);
  intptr_t entry = MU_Lookup(map, "id-2");
  ASSERT_NE(entry, 0);
  char* id = nullptr;
  int length = 0, time = 0;
  ASSERT_EQ(MU_GetAt(map, entry, &id, &length, &time), 1);
  EXPECT_EQ(std::string(id, static_cast<size_t>(length)), "id-2");
  // The id handed out is the caller's to release, once per successful call.
  EXPECT_EQ(MU_Free(id), 1);
  int local = 0;
  EXPECT_EQ(MU_GetAt(map, reinterpret_cast<intptr_t>(&local), &id, &length, &time), 0);  // not an entry

  std::set<std::string> seen;
  // The call advances pos itself; 0 ends the walk.
  for (intptr_t pos = MU_MapGetStartPosition(map); pos;) {
    ASSERT_EQ(MU_MapGetNextAssoc(map, &pos, &id, &length, &time), 1);
    seen.insert(std::string(id, static_cast<size_t>(length)));
    MU_Free(id);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"id-1", "id-2"}));
  EXPECT_EQ(MU_RemoveAt(map, "id-1"), 1);
  EXPECT_EQ(MU_Lookup(map, "id-1"), 0);
  // A handle of another kind must be refused with 0.
  void* box = MB_Init();
  EXPECT_EQ(MU_Read(box), 0);
  MB_Term(box);
  EXPECT_EQ(MU_Term(map), 1);
  MailfaceEnd();
}

}  // namespace
