// The scheduler's source list: the line grammar, deciphered credentials, the two lists the
// builder keeps, and the lookups of the source time table.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "lwdbbld/sourcelist.h"
#include "pel/testing.h"
#include "sundries32/sundries32.h"

using namespace lwdbbld;

namespace {

// The bytes as the scheduler writes a /U or /P value: zero-padded to a multiple of 8,
// enciphered under TOVRASEL, two lower-case hexadecimal digits a byte.
using bldtest::EncipheredHex;

// The outcome of reading one line: result is 1 for an entry ended by a line end, 0 for an entry
// ended by the end of the text, and 2 when there is no entry, in which case the tests leave entry
// unchecked.
struct Read {
  int result;
  SourceEntry entry;
};

Read ReadOne(const std::string& text) {
  TextReader in;
  in.OpenText(text);
  Read r;
  r.result = ReadSourceEntry(in, &r.entry);
  return r;
}

// Makes data comparable as a string; the range constructor keeps zero bytes.
std::string Bytes(const std::vector<BYTE>& data) { return std::string(data.begin(), data.end()); }

}  // namespace

TEST(SourceList, SchedulerWrittenCredentialsReadBackPlain) {
  pel::testing::ScratchDir dir("srclist");
  const std::string longPassword = "パスワード-1234";  // double-byte, three blocks
  std::string list = "C:\\db\\box\n";
  // The mixed-case /D0a0B reads as the bytes 0x0A and 0x0B. The slash at the end of the path is
  // dropped in the source entries but kept in the time table, as the checks below show. In the
  // third line /uplain and /ppw are not enciphered and come back as they stand.
  list += "file:///C:/docs/\tTRUE\t/U" + EncipheredHex("operator") + "\t/P" + EncipheredHex(longPassword) + "\t/D0a0B\n";
  list += "x-lotus-notes://srv/mail.nsf\tFALSE\r\n";
  list += "file:///C:/表\tFALSE\t/uplain\t/ppw\n";  // 表 ends in the byte 0x5C
  pel::testing::WriteFile(dir / "a.lst", list);

  ASSERT_EQ(ReadSourceList(dir / "a.lst"), 0);
  const auto& e = SourceEntries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].path, "file:///C:/docs");
  EXPECT_EQ(e[0].subfolders, 1);
  EXPECT_EQ(e[0].user, "operator");
  EXPECT_EQ(e[0].password, longPassword);
  EXPECT_EQ(Bytes(e[0].data), "\x0a\x0b");
  EXPECT_EQ(e[1].path, "x-lotus-notes://srv/mail.nsf");
  EXPECT_EQ(e[1].subfolders, 1);  // forced on for that scheme
  EXPECT_EQ(e[2].path, "file:///C:/表");  // its trail byte is no separator
  EXPECT_EQ(e[2].subfolders, 0);
  EXPECT_EQ(e[2].user, "plain");
  EXPECT_EQ(e[2].password, "pw");

  // The time table keeps paths as written, in reverse order.
  ASSERT_EQ(ReadSourceTimeList(dir / "a.lst"), 0);
  const auto& t = SourceTimes();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].path, "file:///C:/表");
  EXPECT_EQ(t[2].path, "file:///C:/docs/");
  EXPECT_EQ(t[2].time, 0u);

  // Both tables are shared by the whole process, so the test empties them for the ones that
  // follow.
  FreeSourceList();
  FreeSourceTimeList();
  EXPECT_TRUE(SourceEntries().empty());
  EXPECT_TRUE(SourceTimes().empty());
}

TEST(SourceList, KeySettingReplacesTheDefaultKey) {
  bldtest::SetText(bldtest::kBuilderKey, "SourceListKey", "QUIBBLER");
  // The setting takes the place of the default key and is not tried beside it: text enciphered
  // under the default no longer reads as "operator".
  EXPECT_NE(ReadOne("p\tT\t/U" + EncipheredHex("operator") + "\n").entry.user, "operator");
  EXPECT_EQ(ReadOne("p\tT\t/U" + EncipheredHex("operator", "QUIBBLER") + "\n").entry.user, "operator");
}

TEST(SourceList, LineGrammar) {
  struct Case {
    const char* text;
    int result;
    const char* path;
    int subfolders;
    const char* user;
    const char* password;
  };
  // A repeated switch overrides the earlier one, and the unknown /x1 is ignored. The flag may be
  // shortened, is read in either case, and counts as on when empty. For the x-lotus-notes scheme
  // it is on even after "F", and the scheme is recognised in capitals. A path with no tab after it
  // is no entry.
  const Case cases[] = {
      {"C:\\a\tTRUE\t/uu\t/pp\n", 1, "C:\\a", 1, "u", "p"},
      // A "/" starts a new field at once: the user is dropped.
      {"C:\\a\tTRUE\t/uu/pp\n", 1, "C:\\a", 1, "", "p"},
      {"C:\\a\tFALSE\t/D0A0b", 0, "C:\\a", 0, "", ""},
      {"  \t C:\\with blank\t  false\n", 1, "C:\\with blank", 0, "", ""},
      {"C:\\a\tTRUE\t/uone\t/utwo\t/x1\r\n", 1, "C:\\a", 1, "two", ""},
      {"C:\\a\t\n", 1, "C:\\a", 1, "", ""},
      {"C:\\a\tT\t/dzz1\n", 1, "C:\\a", 1, "", ""},
      {"C:\\a\tT\t/u表示\n", 1, "C:\\a", 1, "表示", ""},
      {"X-LOTUS-NOTES://s/d\tF\n", 1, "X-LOTUS-NOTES://s/d", 1, "", ""},
      {"C:\\only-a-path\n", 2, "", 1, "", ""},
      {"", 2, "", 1, "", ""},
      {"\n", 2, "", 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Read r = ReadOne(c.text);
    EXPECT_EQ(r.result, c.result);
    if (c.result == 2) continue;
    EXPECT_EQ(r.entry.path, c.path);
    EXPECT_EQ(r.entry.subfolders, c.subfolders);
    EXPECT_EQ(r.entry.user, c.user);
    EXPECT_EQ(r.entry.password, c.password);
  }
  // Hexadecimal data: two digits a byte, other characters count as 0, an odd digit is dropped.
  EXPECT_EQ(Bytes(ReadOne("C:\\a\tT\t/dzz1\n").entry.data), std::string("\0", 1));
  // Here the text ends without a line end, and the data is still complete.
  EXPECT_EQ(Bytes(ReadOne("C:\\a\tFALSE\t/D0A0b").entry.data), "\x0a\x0b");
}

TEST(SourceList, ALineThatIsNoSourceIsRefusedWithItsNumber) {
  pel::testing::ScratchDir dir("srclist");
  struct Case {
    const char* list;
    const char* where;
    const char* cause;
  } cases[] = {
      {"C:\\db\nfile:///C:/a\tTRUE\nfile:///C:/b\nfile:///C:/c\tTRUE\n", ":3", "URL の後にタブと TRUE または FALSE がありません"},
      {"C:\\db\nfile:///C:/a\tTRUE\nfile:///C:/b", ":3", "URL の後にタブと TRUE または FALSE がありません"},
      {"C:\\db\n/home/me/docs\tTRUE\n", ":2", "行が URL ではありません"},
      {"C:\\db\nC:\\a\tTRUE\n", ":2", "行が URL ではありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The event log grows with every case, so the check is for exactly one more event than before.
    const size_t before = bldtest::EventLogLines().size();
    pel::testing::WriteFile(dir / "a.lst", c.list);
    EXPECT_EQ(ReadSourceList(dir / "a.lst"), -1);
    FreeSourceList();
    auto events = bldtest::EventLogLines();
    ASSERT_EQ(events.size(), before + 1);
    ASSERT_GE(events.back().size(), 9u);
    // "/" binds tighter than "+", so this is the path of the list with ":3" or ":2" appended.
    EXPECT_EQ(events.back()[7], dir / "a.lst" + c.where);
    EXPECT_NE(events.back()[8].find(c.cause), std::string::npos) << events.back()[8];
  }
  // An empty line ends the list.
  pel::testing::WriteFile(dir / "a.lst", "C:\\db\nfile:///C:/a\tTRUE\n\n");
  ASSERT_EQ(ReadSourceList(dir / "a.lst"), 0);
  ASSERT_EQ(SourceEntries().size(), 1u);
  EXPECT_EQ(SourceEntries()[0].path, "file:///C:/a");
  FreeSourceList();
}

TEST(SourceList, ALongFirstLineIsReadWhole) {
  pel::testing::ScratchDir dir("srclist");
  // The first line is skipped as a whole. If it were read only in part, its remainder would be
  // taken for a source line and the list refused.
  pel::testing::WriteFile(dir / "a.lst", std::string(400, 'd') + "\tX\nfile:///C:/a\tTRUE\n");
  ASSERT_EQ(ReadSourceList(dir / "a.lst"), 0);
  ASSERT_EQ(SourceEntries().size(), 1u);
  EXPECT_EQ(SourceEntries()[0].path, "file:///C:/a");
}

TEST(SourceList, UnreadableListsFail) {
  pel::testing::ScratchDir dir("srclist");
  EXPECT_EQ(ReadSourceList(dir / "missing.lst"), -1);
  EXPECT_TRUE(bldtest::EventLogLines().empty());  // no message for a missing list

  pel::testing::WriteFile(dir / "empty.lst", "");
  // A list that exists but is empty lacks even its first line, which is an error with a message.
  // One that holds only the first line, as below, is valid and has no sources.
  EXPECT_EQ(ReadSourceTimeList(dir / "empty.lst"), -1);
  auto events = bldtest::EventLogLines();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][4], "0xC0000FA1");
  EXPECT_EQ(std::vector<std::string>(events[0].begin() + 6, events[0].begin() + 9),
            (std::vector<std::string>{"処理内容記述ファイルが不正です", dir / "empty.lst", "更新・作成処理はできません。"}));

  pel::testing::WriteFile(dir / "one.lst", "C:\\db");
  EXPECT_EQ(ReadSourceList(dir / "one.lst"), 0);
  EXPECT_TRUE(SourceEntries().empty());
}

TEST(SourceTimes, CoveringFollowsTheSubfolderFlag) {
  struct Case {
    const char* path;
    int subfolders;
    const char* url;
    bool covered;
  };
  // With the flag off, what follows the folder may hold no further separator, so "a.txt" is
  // covered and "sub/a.txt" is not. The folder name has to end at a separator, which keeps "docs"
  // from covering "docsx". Slash and backslash count as the same.
  const Case cases[] = {
      {"file:///C:/docs", 0, "file:///C:/docs", true},
      {"file:///C:/docs", 0, "file:///C:/docs/a.txt", true},
      {"file:///C:/docs", 0, "file:///C:/docs/sub/a.txt", false},
      {"file:///C:/docs", 1, "file:///C:/docs/sub/deeper/a.txt", true},
      {"file:///C:/docs", 1, "file:///C:/docsx/a.txt", false},
      {"file:///C:/docs", 1, "file:///C:/docs/", true},
      {"C:\\docs\\", 0, "C:/docs/a.txt", true},
      {"C:\\docs", 1, "C:\\docs\\sub\\a.txt", true},
      {"C:\\表", 0, "C:\\表x", false},  // the trail byte 0x5C is no folder end
      {"file:///C:/docs/long", 1, "file:///C:/x", false},
      {"file:///C:/docs", 1, "file:///D:/docs/a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.url);
    EXPECT_EQ(SourcePathCovers(SourceTimeEntry{c.path, c.subfolders, 0}, c.url), c.covered);
  }
}

TEST(SourceTimes, LookupsTakeTheFirstEntryInTableOrder) {
  pel::testing::ScratchDir dir("srclist");
  pel::testing::WriteFile(dir / "a.lst",
                          "C:\\db\nfile:///C:/docs\tTRUE\nfile:///C:/docs/sub\tTRUE\nfile:///C:/docs\tFALSE\n");
  ASSERT_EQ(ReadSourceTimeList(dir / "a.lst"), 0);
  // Table order is the reverse of the file: docs (off), docs/sub, docs (on).
  SetSourceTime("file:///C:/docs", 5);
  // The time went to the first entry with that path, the one with subfolders off; its twin with
  // subfolders on still has 0.
  EXPECT_EQ(GetSourceTime("file:///C:/docs", 0), 5u);
  EXPECT_EQ(GetSourceTime("file:///C:/docs", 1), 0u);

  SetSourceTimeByPrefix("file:///C:/docs/sub/x/a.txt", 7);  // docs (off) does not cover it
  // Of the two entries that cover the URL, docs/sub comes first in the table and takes the 7, so
  // docs (on) stays at 0.
  EXPECT_EQ(GetSourceTime("file:///C:/docs/sub", 1), 7u);
  EXPECT_EQ(GetSourceTimeByPrefix("file:///C:/docs/sub/b.txt"), 7u);
  EXPECT_EQ(GetSourceTimeByPrefix("file:///C:/docs/a.txt"), 5u);
  EXPECT_EQ(GetSourceTimeByPrefix("file:///C:/other/a.txt"), 0u);
  // Neither docs (off) nor docs/sub covers this one, so the time falls to the last entry, docs
  // (on).
  SetSourceTimeByPrefix("file:///C:/docs/other/a.txt", 9);
  EXPECT_EQ(GetSourceTime("file:///C:/docs", 1), 9u);
}
