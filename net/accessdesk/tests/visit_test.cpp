// The visit history: records, marks and expiry, bucket chains, VstMgr20.dat in its forms, and a
// table whose chains another process spoiled.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pel/testing.h"
#include "win32/mapping.h"

namespace {

// Points the history at a scratch folder and keeps 30 days. These settings come before
// InitVisitData, which every test calls itself, so that a test can also write a history file and
// load it afresh.
class Visits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The history file holds times as plain text without a zone, so the zone is fixed for the
    // whole process.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    RegSaveCacheDir(dir_.path().c_str());
    RegSaveVisitDays(30);
  }
  void TearDown() override { TerminateVisitData(); }
  std::string Text(const char* url) {
    CAccString text, extra;
    DWORD time = 0, flags = 0;
    return GetVisitData(url, text, &time, &flags, extra) ? std::string(text) : "<none>";
  }
  // Gives 0 for an unknown URL too, so it cannot tell an unmarked entry from a missing one.
  DWORD Flags(const char* url) {
    CAccString text, extra;
    DWORD time = 0, flags = 0;
    GetVisitData(url, text, &time, &flags, extra);
    return flags;
  }
  // The history is held from a successful GetFirstVisitData until GetNextVisitDataEnd, so the walk
  // must not return in between. The pointers are copied into the string while it is held.
  std::string List() {
    DWORD_PTR cursor = 0;
    std::string out;
    if (!GetFirstVisitData(&cursor)) return "<no table>";
    char *url, *text, *extra;
    DWORD time, flags;
    while (GetNextVisitData(&cursor, &url, &text, &time, &flags, &extra)) out += std::string(url) + " ";
    GetNextVisitDataEnd();
    return out;
  }
  pel::testing::ScratchDir dir_{"visits"};
};

const DWORD kNow = static_cast<DWORD>(std::time(nullptr));
// Forty days is past the 30 that the fixture keeps, so such an entry survives a save only by its
// mark.
const DWORD kOld = kNow - 40 * 86400;

}  // namespace

TEST_F(Visits, MarksExpiryAndRemoval) {
  ASSERT_TRUE(InitVisitData());
  ASSERT_TRUE(SetVisitData("http://a/", "A", kNow, 3, "x"));
  EXPECT_EQ(Flags("http://a/"), 0u);  // marks are not set by SetVisitData
  ASSERT_TRUE(ModifyVisitFlags("http://a/", 3));
  ASSERT_TRUE(SetVisitData("http://a/", "A2", kNow, 0, nullptr));
  EXPECT_EQ(Flags("http://a/"), 3u);  // and kept by it
  EXPECT_EQ(Text("http://a/"), "A2");
  EXPECT_TRUE(IsVisited("http://a/"));
  // An entry exactly 30 days old already counts as expired, though it is still in the table until
  // removed.
  ASSERT_TRUE(SetVisitData("http://old/", "O", kNow - 30 * 86400, 0, nullptr));
  EXPECT_FALSE(IsVisited("http://old/"));
  ASSERT_TRUE(SetVisitData("http://old/", "", 0, 0, nullptr));  // the removal form
  EXPECT_EQ(Text("http://old/"), "<none>");
  // Marking an unknown URL is no error, whereas storing an empty URL is refused.
  EXPECT_TRUE(ModifyVisitFlags("http://missing/", 1));
  EXPECT_FALSE(SetVisitData("", "x", kNow, 0, nullptr));
  ASSERT_TRUE(ClearAllVisitMarks());
  EXPECT_EQ(Flags("http://a/"), 0u);
}

TEST_F(Visits, ChainsSurviveMovesAndRemovals) {
  ASSERT_TRUE(InitVisitData());
  // Many URLs share buckets (59 of them); moving and removing keeps every chain whole.
  for (int i = 0; i < 200; ++i) SetVisitData(("http://h/" + std::to_string(i)).c_str(), "t", kNow, 0, nullptr);
  // The longer text makes these records grow, while their neighbours in the same buckets must stay
  // reachable.
  for (int i = 0; i < 200; i += 3) SetVisitData(("http://h/" + std::to_string(i)).c_str(), "again", kNow, 0, nullptr);
  // Removal works with a null text as well as with an empty one, as long as the time is 0.
  for (int i = 1; i < 200; i += 3) SetVisitData(("http://h/" + std::to_string(i)).c_str(), nullptr, 0, 0, nullptr);
  for (int i = 0; i < 200; ++i) {
    std::string url = "http://h/" + std::to_string(i);
    EXPECT_EQ(Text(url.c_str()), i % 3 == 0 ? "again" : i % 3 == 1 ? "<none>" : "t") << url;
  }
  // High bytes hash as negative values: such URLs are found like any other.
  ASSERT_TRUE(SetVisitData("http://h/\x82\xA0\x82\xA2", "jp", kNow, 0, nullptr));
  EXPECT_EQ(Text("http://h/\x82\xA0\x82\xA2"), "jp");
  DWORD count = 0, size = 0, used = 0;
  ASSERT_TRUE(GetVisitManagementData(&count, &size, &used));
  // Of the 200 entries, 67 were removed (1, 4, ... 199), which leaves 133; the Japanese URL makes
  // 134.
  EXPECT_EQ(count, 134u);
  EXPECT_EQ(size, 0x80000u);
}

TEST_F(Visits, TheFileKeepsWhatIsMarkedOrRecent) {
  ASSERT_TRUE(InitVisitData());
  SetVisitData("http://new/", "N", kNow, 4, "extra text");
  SetVisitData("http://marked/", "M", kOld, 0, nullptr);
  ModifyVisitFlags("http://marked/", 1);
  SetVisitData("http://stale/", "S", kOld, 0, nullptr);
  SetVisitData("http://long/", "L", kNow, 0, std::string(1000, 'e').c_str());
  ASSERT_TRUE(SaveVisitData());
  std::string file = pel::testing::ReadFile(dir_ / "VstMgr20.dat");
  // Position 0 means that the heading and the first record open the file, with nothing before
  // them.
  EXPECT_EQ(file.find("Lookwell3.0 Visit Management Data/1\r\nhttp://new/\tN\t"), 0u) << file;
  EXPECT_NE(file.find("\t4\textra text\r\n"), std::string::npos);
  EXPECT_NE(file.find("http://marked/\tM\t"), std::string::npos);
  EXPECT_EQ(file.find("stale"), std::string::npos);
  EXPECT_NE(file.find("http://long/\tL\t"), std::string::npos);
  EXPECT_EQ(file.find("eeee"), std::string::npos);  // the long extra text is written empty
  TerminateVisitData();
  // The older comma forms, with commas inside URLs; dated yesterday, so that the entry stays
  // inside the kept days whenever the test runs.
  char yesterday[32];
  const std::time_t day = static_cast<std::time_t>(kNow) - 86400;
  std::strftime(yesterday, sizeof yesterday, "%y-%m-%d %H:%M:%S", std::localtime(&day));
  pel::testing::WriteFile(dir_ / "VstMgr20.dat",
                          std::string("Lookwell2.0 Visit Management Data/1\r\nhttp://c/a,b,T,") + yesterday +
                              ",5,rest, of it\r\nbroken line\r\n");
  ASSERT_TRUE(InitVisitData());
  EXPECT_EQ(List(), "http://c/a,b ");
  CAccString text, extra;
  // Starting from 9 shows that the call really writes the flags, as 0 is expected.
  DWORD time = 0, flags = 9;
  ASSERT_TRUE(GetVisitData("http://c/a,b", text, &time, &flags, extra));
  EXPECT_STREQ(text, "T");
  EXPECT_STREQ(extra, "5,rest, of it");  // this form has no flags: all after the time
  EXPECT_EQ(flags, 0u);
  ASSERT_TRUE(DeleteAllVisitData());
  // An empty list and not "<no table>": the table itself stays in use after its entries are gone.
  EXPECT_EQ(List(), "");
}

TEST_F(Visits, SpoiledChainsAreNeverFollowed) {
  ASSERT_TRUE(InitVisitData());
  SetVisitData("http://a/", "A", kNow, 0, nullptr);
  SetVisitData("http://b/", "B", kNow, 0, nullptr);
  // Opening the mapping by its name gives the same memory the library works on, so writes here
  // change its table directly.
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "PlMmfVidOzeVisitData300");
  ASSERT_NE(map, nullptr);
  auto* view = static_cast<unsigned char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0x80000));
  ASSERT_NE(view, nullptr);
  // These bytes cover the 59 heads, which run from 8 to 8 + 59 * 4 = 244, and the start of the
  // first record at 244.
  unsigned char saved[512];
  std::memcpy(saved, view, sizeof saved);
  // 7 points before the heads, 0x7FFFFFF0 far past the 0x80000 bytes of the table, and 245 one
  // byte into the first record. The table is restored each round, since the SetVisitData below may
  // change it.
  for (uint32_t bad : {7u, 0x7FFFFFF0u, 244u + 1, 0u}) {
    std::memcpy(view, saved, sizeof saved);
    for (int b = 0; b < 59; ++b) std::memcpy(view + 8 + 4 * b, &bad, 4);  // every head
    uint32_t loop = 244;
    std::memcpy(view + 248, &loop, 4);  // the first record's next points at itself
    EXPECT_FALSE(IsVisited("http://zzz/")) << bad;
    // The results of these two calls do not matter; they only have to return without a crash or an
    // endless loop.
    Text("http://a/");
    SetVisitData("http://c/", "C", kNow, 0, nullptr);
  }
  std::memcpy(view, saved, sizeof saved);
  uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(view + 244, &huge, 4);  // a record length past the table
  // The listing stops at the bad length and does not step past the table, and a new record is
  // refused.
  EXPECT_EQ(List(), "");
  EXPECT_FALSE(SetVisitData("http://d/", "D", kNow, 0, nullptr));
  UnmapViewOfFile(view);
  CloseHandle(map);
}

TEST_F(Visits, AHolderThatDiedInsideTheListingBlocksNoOne) {
  ASSERT_TRUE(InitVisitData());
  // The child shares the mapped history with the parent. It leaves by _exit, which runs no
  // destructors or exit handlers, so nothing gives the history back in an orderly way.
  pid_t pid = fork();
  if (pid == 0) {
    DWORD_PTR cursor = 0;
    GetFirstVisitData(&cursor);
    _exit(0);  // dies holding the history
  }
  int status = 0;
  // The child must be dead before the parent goes on; otherwise the next call could meet a living
  // holder or come before it took hold.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(SetVisitData("http://after/", "A", kNow, 0, nullptr));
  EXPECT_EQ(Text("http://after/"), "A");
}
