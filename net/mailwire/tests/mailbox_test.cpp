// Mailboxes: the index file of every version, the data file's segments, the lookups, adding,
// removing and restoring, and the maintenance operations, with the probe run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mailwire/mailbox.h"
#include "mailwire/mailtext.h"
#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

namespace fs = std::filesystem;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

const std::string kDelimiter(kMailBoxDelimiter, kMailBoxDelimiterLength);

// The length of the segment that stores a message file.
size_t kDelimiterLengthPlus(const std::string& path) { return kDelimiter.size() + fs::file_size(path); }

std::string Message(const std::string& from, const std::string& subject, const std::string& extra = "",
                    const std::string& body = "body\r\n") {
  return "From: " + from + "\r\nTo: x@example.com\r\nSubject: " + subject + "\r\n" + extra + "\r\n" + body;
}

// The independent writer and reader of index files (struct, not the library's archive code).
std::string IndexTool() { return pel::testing::DataPath("mailbox/index.py"); }

void MakeGolden(const std::string& folder) {
  ASSERT_EQ(pel::testing::RunProgram({"python3", IndexTool(), "make", folder}), 0);
}

struct Box {
  ScratchDir dir{"mbox"};
  CMailBox box{0};
  std::string index = dir / "box.idx", data = dir / "box.dat";
  Box() { box.InitMailBox(index.c_str(), data.c_str()); }
  POSITION Add(const std::string& text, int mode = 0, int* flags = nullptr) {
    return box.AddTail(CString(std::string_view(text)), mode, flags);
  }
  std::string Text(int number) {
    CString text;
    EXPECT_TRUE(box.GetAtData(number, text)) << number;
    return text.str();
  }
  std::vector<std::string> Subjects() {
    std::vector<std::string> out;
    for (POSITION p = box.GetHeadPosition(); p;) out.push_back(box.GetNextIndex(p)->strSubject.str());
    return out;
  }
};

std::vector<std::string> TempFilesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind("tmp", 0) == 0 || name.rfind("idx", 0) == 0) out.push_back(name);
  }
  return out;
}

// ---- the index file

TEST(MailBoxIndex, GoldenFilesOfEveryVersionReadAndConvert) {
  ScratchDir dir("golden");
  MakeGolden(dir.path());
  struct Case {
    const char* file;
    int box1, box2, recipients;
    const char* reply;
  } cases[] = {
      {"v100.idx", 7, 8, 9, "<stored@x>"},
      {"v020.idx", 7, 8, 9, "<stored@x>"},
      {"v010.idx", -1, 0, 9, "<stored@x>"},
      // 0.001 lacks the recipient count and reply target: they come from the messages' texts.
      {"v0001.idx", -1, 0, 2, "<m0@x>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string index = dir / c.file;
    std::string before = ReadFile(index);
    CMailBox box(0);
    box.InitMailBox(index.c_str(), (dir / "box.dat").c_str());
    ASSERT_TRUE(box.ReadMailBox());
    ASSERT_EQ(box.GetCount(), 2);
    CMailIndex* r = box.GetHead();
    EXPECT_EQ(r->iNumber, 0);
    EXPECT_EQ(r->strMessageID.str(), "<m1@x>");
    EXPECT_EQ(r->tAdded, 1000);
    EXPECT_EQ(r->iAppValue1, 11);
    EXPECT_EQ(r->iAppValue2, 21);
    EXPECT_EQ(r->iPriority, 2);
    EXPECT_EQ(r->iRecipientCount, c.recipients);
    EXPECT_EQ(r->iBoxValue1, c.box1);
    EXPECT_EQ(r->iBoxValue2, c.box2);
    EXPECT_EQ(r->strReplyTarget.str(), c.reply);
    EXPECT_EQ(r->strSender.str(), "Sender 0");
    EXPECT_EQ(r->strSubject.str(), "Subject 0");
    EXPECT_EQ(r->tSent, 5000);
    EXPECT_EQ(r->strAppText3.str(), "t3");
    CMailIndex* second = box.GetTail();
    EXPECT_EQ(second->iNumber, 1);
    EXPECT_EQ(second->iOffset, 247);
    EXPECT_EQ(second->iLength, 270);
    if (std::string(c.file) == "v0001.idx") {
      EXPECT_EQ(second->iRecipientCount, 3);
      EXPECT_EQ(second->strReplyTarget.str(), "<r2@x>");
    }
    CString text;
    ASSERT_TRUE(box.GetAtData(1, text));
    EXPECT_EQ(text.str().rfind("From: Bob", 0), 0u);
    // Only the old versions are rewritten, as version 1.00.
    std::string after = ReadFile(index);
    if (std::string(c.file) == "v100.idx" || std::string(c.file) == "v020.idx") {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(after.substr(1, 25), "MailBoxFileVersion:1.00\r\n");
      EXPECT_EQ(ReadFile(index + ".bak"), before);
    }
    CMailBox again(0);
    again.InitMailBox(index.c_str(), (dir / "box.dat").c_str());
    EXPECT_TRUE(again.CheckVersion());
  }
}

TEST(MailBoxIndex, ArchivedStringsAtEveryLengthPrefixBoundary) {
  ScratchDir dir("strings");
  MakeGolden(dir.path());
  std::string index = dir / "strings.idx";
  std::string golden = ReadFile(index);
  CMailBox box(0);
  box.InitMailBox(index.c_str(), (dir / "box.dat").c_str());
  ASSERT_TRUE(box.ReadMailBox());
  std::vector<int> lengths;
  for (POSITION p = box.GetHeadPosition(); p;) lengths.push_back(box.GetNextIndex(p)->strSubject.GetLength());
  EXPECT_EQ(lengths, (std::vector<int>{0, 254, 255, 65534, 65535}));
  // Written back, the bytes are the golden ones.
  box.SetModified(1);
  ASSERT_TRUE(box.WriteMailBox());
  EXPECT_EQ(ReadFile(index), golden);
}

TEST(MailBoxIndex, AWrittenIndexReadsWithAnIndependentReader) {
  Box b;
  b.Add(Message("A <a@example.com>", "first", "Message-ID: <1@x>\r\nX-Priority: 4\r\n"));
  b.Add(Message("B <b@example.com>", "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="));
  ASSERT_TRUE(b.box.WriteMailBox());
  auto run = pel::testing::RunCaptured({"python3", IndexTool(), "dump", b.index}, b.dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 2u);
  auto field = [](const std::string& line, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
  };
  EXPECT_EQ(field(lines[0], 0), "<1@x>");
  EXPECT_EQ(field(lines[0], 4), "4");
  EXPECT_EQ(field(lines[0], 6), "-1");
  EXPECT_EQ(field(lines[0], 9), "A <a@example.com>");
  EXPECT_EQ(field(lines[1], 11), pel::cp932::ToUtf8Lossy("テスト"));
  EXPECT_EQ(field(lines[1], 17), std::to_string(b.box.GetTail()->iOffset));
  EXPECT_EQ(field(lines[1], 18), std::to_string(kMailBoxDelimiterLength + b.Text(1).size()));
}

TEST(MailBoxIndex, NewerAndUnknownVersionsAreNotRead) {
  for (const char* line : {"MailBoxFileVersion:2.00\r\n", "MailBoxFileVersion:0.50\r\n", "garbage"}) {
    SCOPED_TRACE(line);
    Box b;
    std::string bytes = std::string(1, static_cast<char>(std::string(line).size())) + line + std::string(4, '\0');
    WriteFile(b.index, bytes);
    EXPECT_FALSE(b.box.ReadMailBox());
    EXPECT_EQ(b.box.GetCount(), 0);
    EXPECT_FALSE(b.box.CheckVersion());
    EXPECT_EQ(ReadFile(b.index), bytes);
  }
}

// A current index cut short is damaged, not complete; an empty file is one not yet written.
TEST(MailBoxIndex, ACutIndexIsNotTakenForTheWholeOne) {
  ScratchDir dir("cut");
  MakeGolden(dir.path());
  std::string index = dir / "v100.idx";
  std::string whole = ReadFile(index);
  WriteFile(index, whole.substr(0, whole.size() - 3));
  CMailBox box(0);
  box.InitMailBox(index.c_str(), (dir / "box.dat").c_str());
  EXPECT_FALSE(box.ReadMailBox());
  EXPECT_FALSE(box.GetLastErrorText().IsEmpty());
  WriteFile(index, "");
  EXPECT_TRUE(box.ReadMailBox());
  EXPECT_EQ(box.GetCount(), 0);
}

TEST(MailBoxIndex, ACountLargerThanTheFileIsRefused) {
  Box b;
  std::string bytes = std::string(1, 25) + "MailBoxFileVersion:1.00\r\n" + std::string("\xff\xff\xff\x0f", 4);
  WriteFile(b.index, bytes);
  EXPECT_FALSE(b.box.ReadMailBox());
  EXPECT_EQ(b.box.GetCount(), 0);
}

// A damaged 0.20 index is kept as it is and reported; Rebuild then finds every message.
TEST(MailBoxIndex, ADamagedOldIndexIsKeptAndRebuildRecovers) {
  ScratchDir dir("damaged");
  MakeGolden(dir.path());
  std::string index = dir / "v020.idx";
  std::string whole = ReadFile(index);
  std::string damaged = whole.substr(0, whole.size() - 20);
  WriteFile(index, damaged);
  CMailBox box(0);
  box.InitMailBox(index.c_str(), (dir / "box.dat").c_str());
  EXPECT_FALSE(box.CheckVersion());
  EXPECT_EQ(box.GetCount(), 1) << "the record read before the fault";
  EXPECT_EQ(ReadFile(index), damaged);
  EXPECT_FALSE(fs::exists(index + ".bak"));
  ASSERT_TRUE(box.Rebuild(0, nullptr));
  ASSERT_EQ(box.GetCount(), 2);
  EXPECT_EQ(box.GetTail()->strMessageID.str(), "<m2@x>");
  EXPECT_TRUE(box.CheckVersion());
}

// ---- adding, lookups, removing

TEST(MailBox, ANewMailBoxIsCreatedByItsFirstMessage) {
  Box b;
  EXPECT_FALSE(b.box.ReadMailBox());
  EXPECT_EQ(b.box.GetCount(), 0);
  EXPECT_TRUE(b.box.CheckVersion());
  EXPECT_FALSE(fs::exists(b.data));
  b.box.SetModified(1);
  ASSERT_TRUE(b.box.WriteMailBox());
  EXPECT_EQ(ReadFile(b.index), std::string(1, 25) + "MailBoxFileVersion:1.00\r\n" + std::string(4, '\0'));
  std::string text = Message("A <a@example.com>", "hello");
  POSITION p = b.Add(text);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadFile(b.data), kDelimiter + text);
  EXPECT_EQ(b.box.GetAtIndex(p)->iLength, kMailBoxDelimiterLength + static_cast<int>(text.size()));
  EXPECT_EQ(b.Text(0), text);
  EXPECT_EQ(b.box.GetMutexName(b.index.c_str()).Left(22).str(), "ZEVADAR_Mutex_MailBox_");
}

TEST(MailBox, PriorityFromTheHeaderIsClamped) {
  Box b;
  struct Case {
    const char* header;
    int priority;
  } cases[] = {{"X-Priority: 0\r\n", 3}, {"X-Priority: 7\r\n", 5}, {"X-Priority: 2 (High)\r\n", 2}, {"", 3},
               {"X-Priority: -4\r\n", 3}, {"X-Priority: 99999999999\r\n", 5}};
  for (const auto& c : cases) {
    POSITION p = b.Add(Message("a@example.com", "p", c.header));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.box.GetAtIndex(p)->iPriority, c.priority) << c.header;
  }
}

TEST(MailBox, FieldsComeFromTheMessage) {
  Box b;
  int flags = -1;
  POSITION p = b.Add(
      "From: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= <a@example.com>\r\nTo: b@example.com, c@example.com\r\n"
      "Cc: d@example.com\r\nSubject: s\r\nMessage-ID: <id@x>\r\nReferences: <a@x> <b@x>\r\n"
      "Date: Thu, 01 Jan 2004 00:00:00 +0000\r\n\r\nbody\r\n",
      1, &flags);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(flags, 0);
  CMailIndex* r = b.box.GetAtIndex(p);
  EXPECT_EQ(r->strMessageID.str(), "<id@x>");
  EXPECT_EQ(r->iRecipientCount, 3);
  EXPECT_EQ(r->strReplyTarget.str(), "<b@x>");
  EXPECT_EQ(r->strSender.str().find("テスト"), 0u);
  EXPECT_NE(r->tSent, -1);
  EXPECT_EQ(r->iBoxValue1, -1);
  EXPECT_EQ(r->iBoxValue2, 0);
  EXPECT_EQ(b.box.IsModified(), 1);
}

TEST(MailBox, DuplicateMessageIdsAndRemoveUnremove) {
  Box b;
  b.Add(Message("a", "one", "Message-ID: <same@x>\r\n"));
  b.Add(Message("a", "two", "Message-ID: <other@x>\r\n"));
  POSITION later = b.Add(Message("a", "three", "Message-ID: <same@x>\r\n"));
  EXPECT_EQ(b.box.FindMessageID("<same@x>"), later);
  EXPECT_EQ(b.box.GetNumberOfMessageID("<same@x>"), 2);
  EXPECT_EQ(b.box.GetNumberOfMessageID("<none@x>"), -1);
  CUIntArray duplicates;
  b.box.UniqueCheck(duplicates);
  ASSERT_EQ(duplicates.GetSize(), 1);
  EXPECT_EQ(duplicates[0], 2u);
  EXPECT_EQ(b.box.FindIndexAt(1), b.box.FindIndex(1));
  EXPECT_EQ(b.box.FindIndexAt(3), nullptr);
  EXPECT_EQ(b.box.FindIndexAt(-1), nullptr);

  EXPECT_FALSE(b.box.RemoveAt(static_cast<POSITION>(nullptr)));
  EXPECT_FALSE(b.box.RemoveAt(42));
  ASSERT_TRUE(b.box.RemoveAt(0));
  EXPECT_EQ(b.box.GetCount(), 2);
  EXPECT_EQ(b.box.FindIndex(0), nullptr);
  EXPECT_EQ(b.box.Unremove(7), nullptr);
  POSITION back = b.box.Unremove(0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back, b.box.GetTailPosition());
  EXPECT_EQ(b.box.GetNumber(back), 0);
  EXPECT_EQ(b.Subjects(), (std::vector<std::string>{"two", "three", "one"}));
  ASSERT_TRUE(b.box.RemoveAt(1));
  ASSERT_TRUE(b.box.WriteMailBox());
  ASSERT_TRUE(b.box.ReadMailBox());
  EXPECT_EQ(b.box.Unremove(1), nullptr) << "a read forgets removed records";
  EXPECT_EQ(b.Subjects(), (std::vector<std::string>{"three", "one"}));
  EXPECT_EQ(b.box.GetNumber(b.box.GetHeadPosition()), 0) << "numbers are dense after a read";
}

TEST(MailBox, ModifyTakesOnlyABuiltMessage) {
  Box b;
  POSITION p = b.Add(Message("a", "old", "Message-ID: <m@x>\r\n"));
  CMailIndex* r = b.box.GetAtIndex(p);
  r->iAppValue1 = 5;
  CMailText parsed;
  parsed.ParseMailText(CString(Message("a", "parsed")));
  EXPECT_FALSE(b.box.ModifyIndex(p, parsed));
  CMailText built;
  built.EntryRoot(1, "new subject", "c@example.com", "d@example.com", "", "");
  built.AddMain("text/plain", "", "", "", CString("text\r\n"));
  ASSERT_TRUE(built.BuildMailText(0));
  ASSERT_TRUE(b.box.ModifyIndex(0, built));
  EXPECT_EQ(r->strSubject.str(), "new subject");
  EXPECT_EQ(b.box.FindMessageID("<m@x>"), nullptr) << "the old Message-ID no longer leads to it";
  if (!r->strMessageID.IsEmpty()) {
    EXPECT_EQ(b.box.FindMessageID(r->strMessageID), p);
  }
  EXPECT_EQ(r->iAppValue1, 5);
  EXPECT_EQ(r->iNumber, 0);
  EXPECT_EQ(b.Text(0), built.GetBufferE().str());
}

// A write that fails keeps the index marked as changed, so the next write stores it.
TEST(MailBox, AFailedWriteKeepsTheModifiedFlag) {
  ScratchDir dir("writefail");
  std::string blocker = dir / "sub";
  WriteFile(blocker, "a file where the index folder should be");
  CMailBox box(0);
  box.InitMailBox((blocker + "/box.idx").c_str(), (dir / "box.dat").c_str());
  ASSERT_NE(box.AddTail(CString(Message("a", "kept")), 0, nullptr), nullptr);
  EXPECT_FALSE(box.WriteMailBox());
  EXPECT_EQ(box.IsModified(), 1);
  fs::remove(blocker);
  fs::create_directory(blocker);
  EXPECT_TRUE(box.WriteMailBox());
  EXPECT_EQ(box.IsModified(), 0);
  CMailBox reread(0);
  reread.InitMailBox((blocker + "/box.idx").c_str(), (dir / "box.dat").c_str());
  ASSERT_TRUE(reread.ReadMailBox());
  EXPECT_EQ(reread.GetCount(), 1);
}

// Offsets in the index are 31-bit: an append that would pass them is refused, not wrapped.
TEST(MailBox, AnAppendPastTheOffsetLimitIsRefused) {
  Box b;
  {
    FILE* f = std::fopen(b.data.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ASSERT_EQ(truncate(b.data.c_str(), 0x7FFFFFFF - 200), 0);
  EXPECT_EQ(b.Add(Message("a", "too far", "", std::string(100, 'x'))), nullptr);
  EXPECT_EQ(fs::file_size(b.data), 0x7FFFFFFFu - 200);
  EXPECT_EQ(b.box.GetCount(), 0);
  EXPECT_NE(b.Add("x"), nullptr) << "what still fits is taken";
}

TEST(MailBox, JapaneseFolderNamesReachTheDiskInUtf8) {
  ScratchDir dir("japanese");
  std::string folder = dir.path() + "/" + "受信箱";  // CP932, as every narrow literal
  CMailBox box(0);
  box.InitMailBox((folder + "/box.idx").c_str(), (folder + "/box.dat").c_str());
  ASSERT_NE(box.AddTail(CString(Message("a", "x")), 0, nullptr), nullptr);
  ASSERT_TRUE(box.WriteMailBox());
  EXPECT_TRUE(fs::exists(dir / pel::cp932::ToUtf8Lossy("受信箱/box.idx")));
  EXPECT_TRUE(fs::exists(dir / pel::cp932::ToUtf8Lossy("受信箱/box.dat")));
}

// ---- across mailboxes

TEST(MailBoxMaintenance, CopyAndMove) {
  Box a, b;
  a.Add(Message("a", "one", "Message-ID: <1@x>\r\n"));
  a.Add(Message("a", "two"));
  a.box.GetHead()->iBoxValue1 = 9;
  a.box.GetHead()->strTransient = "memory only";
  a.box.GetHead()->iAppValue2 = 4;
  EXPECT_EQ(a.box.CopyTo(0, &a.box), nullptr);
  EXPECT_EQ(a.box.CopyTo(99, &b.box), nullptr);
  POSITION copied = a.box.CopyTo(0, &b.box);
  ASSERT_NE(copied, nullptr);
  CMailIndex* c = b.box.GetAtIndex(copied);
  EXPECT_EQ(c->iBoxValue1, -1);
  EXPECT_TRUE(c->strTransient.IsEmpty());
  EXPECT_EQ(c->iAppValue2, 4);
  EXPECT_EQ(b.Text(0), a.Text(0));
  EXPECT_EQ(b.box.IsModified(), 1);

  EXPECT_EQ(a.box.CopyTo(static_cast<CLockedRandomFile*>(nullptr), 1, &b.box), nullptr);
  EXPECT_EQ(b.box.GetCount(), 1) << "a file-taking copy given no file copies nothing";
  EXPECT_EQ(a.box.MoveTo(static_cast<CLockedRandomFile*>(nullptr), 1, &b.box), nullptr);
  EXPECT_EQ(a.box.GetCount(), 2) << "a move that copied nothing keeps the source";
  CLockedRandomFile* target = b.box.OpenData();
  ASSERT_NE(target, nullptr);
  POSITION moved = a.box.MoveTo(target, 1, &b.box);
  CMailBox::CloseData(target);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(a.box.GetCount(), 1);
  EXPECT_NE(a.box.Unremove(1), nullptr);
  EXPECT_EQ(b.Subjects(), (std::vector<std::string>{"one", "two"}));
}

// A text that cannot be read is not copied into a segment of its own.
TEST(MailBoxMaintenance, CopyOfAnUnreadableTextIsRefused) {
  Box a, b;
  a.Add(Message("a", "lost"));
  fs::remove(a.data);
  EXPECT_EQ(a.box.CopyTo(0, &b.box), nullptr);
  EXPECT_FALSE(fs::exists(b.data));
  EXPECT_EQ(b.box.GetCount(), 0);
  EXPECT_EQ(a.box.MoveTo(0, &b.box), nullptr);
  EXPECT_EQ(a.box.GetCount(), 1);
}

TEST(MailBoxMaintenance, CompactKeepsTheLiveSegments) {
  Box b;
  for (const char* s : {"one", "two", "three", "four"}) b.Add(Message("a", s));
  std::string two = b.Text(1), four = b.Text(3);
  ASSERT_TRUE(b.box.RemoveAt(0));
  ASSERT_TRUE(b.box.RemoveAt(2));
  ASSERT_TRUE(b.box.Compact());
  LONGLONG used = 0, size = 0, free = 0;
  b.box.GetStatistics(used, size, free);
  EXPECT_EQ(used, size);
  EXPECT_GT(free, 0);
  EXPECT_EQ(ReadFile(b.data), kDelimiter + two + kDelimiter + four);
  EXPECT_EQ(b.Text(1), two);
  EXPECT_EQ(b.Text(3), four);
  EXPECT_EQ(b.box.Unremove(0), nullptr) << "removed segments are gone";
  EXPECT_TRUE(TempFilesIn(b.dir.path()).empty());
  CMailBox reread(0);
  reread.InitMailBox(b.index.c_str(), b.data.c_str());
  ASSERT_TRUE(reread.ReadMailBox());
  CString text;
  ASSERT_TRUE(reread.GetAtData(1, text));
  EXPECT_EQ(text.str(), four);
}

TEST(MailBoxMaintenance, AFailedCompactLeavesNoTemporaryFiles) {
  Box b;
  b.Add(Message("a", "one"));
  b.Add(Message("a", "two"));
  ASSERT_TRUE(b.box.WriteMailBox());
  std::string data = ReadFile(b.data), index = ReadFile(b.index);
  b.box.GetTail()->iOffset = 100000;  // a segment the data file does not hold
  EXPECT_FALSE(b.box.Compact());
  EXPECT_TRUE(TempFilesIn(b.dir.path()).empty());
  EXPECT_EQ(ReadFile(b.data), data);
  EXPECT_EQ(ReadFile(b.index), index);
  EXPECT_EQ(b.box.GetTail()->iOffset, 100000);
}

TEST(MailBoxMaintenance, FilePairCopyMoveDeleteClear) {
  Box b;
  b.Add(Message("a", "one"));
  ASSERT_TRUE(b.box.WriteMailBox());
  std::string index = ReadFile(b.index), data = ReadFile(b.data);
  EXPECT_TRUE(b.box.CopyMailBox(b.index.c_str(), b.data.c_str()));
  ASSERT_TRUE(b.box.CopyMailBox((b.dir / "c.idx").c_str(), (b.dir / "c.dat").c_str()));
  EXPECT_EQ(ReadFile(b.dir / "c.idx"), index);
  EXPECT_EQ(ReadFile(b.dir / "c.dat"), data);
  // Only the data file's name changes: the index under its old name stays.
  ASSERT_TRUE(b.box.MoveMailBox(b.index.c_str(), (b.dir / "moved.dat").c_str()));
  EXPECT_EQ(ReadFile(b.index), index);
  EXPECT_FALSE(fs::exists(b.data));
  EXPECT_EQ(ReadFile(b.dir / "moved.dat"), data);
  // Names compare without case.
  std::string upper = b.index.substr(0, b.index.size() - 7) + "BOX.IDX";
  b.box.InitMailBox(b.index.c_str(), (b.dir / "moved.dat").c_str());
  ASSERT_TRUE(b.box.MoveMailBox(upper.c_str(), (b.dir / "m2.dat").c_str()));
  EXPECT_TRUE(fs::exists(b.index));
  b.box.InitMailBox(b.index.c_str(), (b.dir / "m2.dat").c_str());
  ASSERT_TRUE(b.box.ClearMailBox());
  EXPECT_FALSE(fs::exists(b.dir / "m2.dat"));
  EXPECT_EQ(ReadFile(b.index), std::string(1, 25) + "MailBoxFileVersion:1.00\r\n" + std::string(4, '\0'));
  EXPECT_FALSE(b.box.DeleteMailBox()) << "there is no data file to delete";
}

TEST(MailBoxMaintenance, ConsistencyFollowsOtherWriters) {
  Box b;
  b.Add(Message("a", "one"));
  ASSERT_TRUE(b.box.WriteMailBox());
  // The index written after the data file: consistent.
  utimbuf old{1000000000, 1000000000};
  ASSERT_EQ(utime(b.data.c_str(), &old), 0);
  ASSERT_TRUE(b.box.ReadMailBox());
  EXPECT_TRUE(b.box.IsConsistent());
  EXPECT_FALSE(b.box.IsDirty());
  // Another process appends to the data file.
  CMailBox other(0);
  other.InitMailBox(b.index.c_str(), b.data.c_str());
  ASSERT_NE(other.AddTail(CString(Message("b", "two")), 0, nullptr), nullptr);
  EXPECT_FALSE(b.box.IsConsistent());
  EXPECT_TRUE(b.box.IsDirty());
  // An index older than its data file is not consistent.
  ASSERT_EQ(utime(b.index.c_str(), &old), 0);
  ASSERT_TRUE(b.box.ReadMailBox());
  EXPECT_FALSE(b.box.IsConsistent());
}

// ---- rebuild

// Keeps every report; at `stopAt` it answers stop, or, with a mailbox given, asks that mailbox
// to cancel and answers the cancel question with `cancelReply`.
struct Reports {
  std::vector<std::string> lines;
  std::string stopAt;
  CMailBox* cancelBox = nullptr;
  int cancelReply = 0;
};

int Record(INT_PTR user, CArgumentMap* arguments, CArgumentMap*) {
  auto* r = reinterpret_cast<Reports*>(user);
  CString status;
  int number = 0, total = 0;
  arguments->GetString("strStatus", status);
  arguments->GetInt("iNo", number);
  arguments->GetInt("iTotalCount", total);
  std::string line = status.str() + " " + std::to_string(number) + "/" + std::to_string(total);
  r->lines.push_back(line);
  if (line == "キャンセル 0/0") return r->cancelReply;
  if (line != r->stopAt) return 1;
  if (!r->cancelBox) return 0;
  r->cancelBox->Cancel();
  return 1;
}

TEST(MailBoxRebuild, RecoversTheIndexWithItsProgress) {
  Box b;
  b.Add(Message("a", "one", "Message-ID: <1@x>\r\n"));
  b.Add(Message("a", "two", "Message-ID: <2@x>\r\n"));
  b.box.GetHead()->iAppValue1 = 77;
  b.box.GetHead()->tAdded = 1234;
  // A message whose own text holds the delimiter line comes back as two: Rebuild trusts the
  // data file.
  b.Add(Message("a", "three", "", "before\r\n" + kDelimiter + "Subject: forged\r\n\r\nafter\r\n"));
  ASSERT_TRUE(b.box.RemoveAt(1));
  ASSERT_TRUE(b.box.WriteMailBox());
  Reports reports;
  ASSERT_TRUE(b.box.Rebuild(reinterpret_cast<INT_PTR>(&reports), Record));
  EXPECT_EQ(reports.lines, (std::vector<std::string>{"開始 -1/-1", "情報取得中 -1/-1", "解析中 0/4", "解析中 1/4",
                                                     "解析中 2/4", "解析中 3/4", "解析中 4/4", "書き込み中 -1/-1",
                                                     "終了 -1/-1"}));
  EXPECT_EQ(b.Subjects(), (std::vector<std::string>{"one", "two", "three", "forged"}));
  EXPECT_EQ(b.box.GetHead()->iAppValue1, 77);
  EXPECT_EQ(b.box.GetHead()->tAdded, 1234);
  CMailBox reread(0);
  reread.InitMailBox(b.index.c_str(), b.data.c_str());
  ASSERT_TRUE(reread.ReadMailBox());
  EXPECT_EQ(reread.GetCount(), 4);
}

TEST(MailBoxRebuild, StopsLeaveTheIndexFileAlone) {
  Box b;
  b.Add(Message("a", "one"));
  ASSERT_TRUE(b.box.WriteMailBox());
  std::string index = ReadFile(b.index);
  Reports stop;
  stop.stopAt = "解析中 0/1";
  EXPECT_FALSE(b.box.Rebuild(reinterpret_cast<INT_PTR>(&stop), Record));
  EXPECT_EQ(stop.lines.back(), "終了 -1/-1");
  EXPECT_EQ(ReadFile(b.index), index);
  // A cancel asked from inside the callback stops it unless the callback overrules it (1).
  for (int reply : {0, 1}) {
    SCOPED_TRACE(reply);
    Reports cancel;
    cancel.stopAt = "解析中 1/1";
    cancel.cancelBox = &b.box;
    cancel.cancelReply = reply;
    EXPECT_EQ(b.box.Rebuild(reinterpret_cast<INT_PTR>(&cancel), Record), reply);
    EXPECT_NE(std::find(cancel.lines.begin(), cancel.lines.end(), "キャンセル 0/0"), cancel.lines.end());
    bool wrote = std::find(cancel.lines.begin(), cancel.lines.end(), "書き込み中 -1/-1") != cancel.lines.end();
    EXPECT_EQ(wrote, reply == 1);
    EXPECT_EQ(b.box.IsCancelled(), 0) << "cleared when the rebuild ends";
  }
  ASSERT_TRUE(b.box.WriteMailBox());
  index = ReadFile(b.index);
  // A forced cancel stops whatever the callback answers.
  Reports force;
  force.stopAt = "解析中 1/1";
  auto forced = [](INT_PTR user, CArgumentMap* a, CArgumentMap* res) {
    auto* r = reinterpret_cast<Reports*>(user);
    int answer = Record(user, a, res);
    if (r->lines.back() == "解析中 1/1") r->cancelBox->ForceCancel();
    return answer == 0 ? 1 : answer;
  };
  force.cancelBox = &b.box;
  force.stopAt = "never";
  EXPECT_FALSE(b.box.Rebuild(reinterpret_cast<INT_PTR>(&force), forced));
  EXPECT_NE(std::find(force.lines.begin(), force.lines.end(), "強制キャンセル 0/0"), force.lines.end());
  EXPECT_EQ(ReadFile(b.index), index);
  // Without a callback a cancel only sets the flag, which the next rebuild clears.
  b.box.Cancel();
  EXPECT_EQ(b.box.IsCancelled(), 1);
  EXPECT_TRUE(b.box.Rebuild(0, nullptr));
}

TEST(MailBoxRebuild, AMissingOrEmptyDataFileGivesAnEmptyIndex) {
  Box b;
  EXPECT_TRUE(b.box.Rebuild(0, nullptr));
  EXPECT_EQ(ReadFile(b.index), std::string(1, 25) + "MailBoxFileVersion:1.00\r\n" + std::string(4, '\0'));
  WriteFile(b.data, "");
  EXPECT_TRUE(b.box.Rebuild(0, nullptr));
  // Bytes before the first delimiter line belong to no message.
  WriteFile(b.data, "junk" + kDelimiter + Message("a", "only"));
  EXPECT_TRUE(b.box.Rebuild(0, nullptr));
  EXPECT_EQ(b.Subjects(), (std::vector<std::string>{"only"}));
  EXPECT_EQ(b.box.GetHead()->iOffset, 4);
}

// ---- the probe, run as a user runs it

TEST(MailBoxProbe, AddListRemoveCompactRebuild) {
  ScratchDir dir("probe");
  std::string probe = pel::testing::BinPath("mailwire-probe");
  fs::create_directory(dir / "msgs");
  WriteFile(dir / "msgs/1.eml", Message("Alice <a@example.com>", "first", "X-Priority: 3\r\n"));
  WriteFile(dir / "msgs/2.eml", Message("Bob <b@example.com>", "second", "X-Priority: 9\r\n"));
  WriteFile(dir / "msgs/3.eml", Message("Carol <c@example.com>", "third", "X-Priority: 2\r\n"));
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), probe);
    pel::testing::RunOptions options;
    options.workDir = dir.path();
    return pel::testing::RunCaptured(args, dir.path(), options);
  };
  auto added = run({"mbox", "add", "box.idx", "box.dat", "3", "msgs/1.eml", "msgs/2.eml", "msgs/3.eml"});
  ASSERT_EQ(added.code, 0) << added.err;
  // A mailbox holds private mail: its new files are their owner's alone.
  for (const char* name : {"box.idx", "box.dat"})
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(dir / name).permissions() & fs::perms::all)
        << name;
  auto listed = run({"mbox", "list", "box.idx", "box.dat"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "0\t3\t0\t" + std::to_string(kDelimiterLengthPlus(dir / "msgs/1.eml")) +
                "\tAlice <a@example.com>\tfirst\n"
                "1\t5\t" +
                std::to_string(kDelimiterLengthPlus(dir / "msgs/1.eml")) + "\t" +
                std::to_string(kDelimiterLengthPlus(dir / "msgs/2.eml")) +
                "\tBob <b@example.com>\tsecond\n"
                "2\t2\t" +
                std::to_string(kDelimiterLengthPlus(dir / "msgs/1.eml") + kDelimiterLengthPlus(dir / "msgs/2.eml")) +
                "\t" + std::to_string(kDelimiterLengthPlus(dir / "msgs/3.eml")) + "\tCarol <c@example.com>\tthird\n");
  ASSERT_EQ(run({"mbox", "remove", "box.idx", "box.dat", "1"}).code, 0);
  ASSERT_EQ(run({"mbox", "compact", "box.idx", "box.dat"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "box.dat"), kDelimiter + ReadFile(dir / "msgs/1.eml") + kDelimiter + ReadFile(dir / "msgs/3.eml"));
  std::string compacted = run({"mbox", "list", "box.idx", "box.dat"}).out;
  fs::remove(dir / "box.idx");
  auto rebuilt = run({"mbox", "rebuild", "box.idx", "box.dat"});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find(pel::cp932::ToUtf8Lossy("解析中 2/2")), std::string::npos);
  EXPECT_EQ(run({"mbox", "list", "box.idx", "box.dat"}).out, compacted);
  EXPECT_EQ(run({"mbox", "show", "box.idx", "box.dat", "1"}).out, ReadFile(dir / "msgs/3.eml"));
  EXPECT_NE(run({"mbox", "remove", "box.idx", "box.dat", "7"}).code, 0);
}

TEST(MailBoxProbe, TwoProcessesAppendingLoseNothing) {
  ScratchDir dir("race");
  std::string probe = pel::testing::BinPath("mailwire-probe");
  constexpr int kEach = 15;
  std::vector<std::string> files[2];
  for (int who = 0; who < 2; ++who)
    for (int i = 0; i < kEach; ++i) {
      std::string name = dir / ("m" + std::to_string(who) + "_" + std::to_string(i) + ".eml");
      WriteFile(name, Message("p" + std::to_string(who), "s" + std::to_string(who) + "_" + std::to_string(i)));
      files[who].push_back(name);
    }
  // Each process adds its messages one at a time, so the two interleave.
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (const auto& f : files[who]) {
        pid_t one = fork();
        if (one == 0) {
          execl(probe.c_str(), probe.c_str(), "mbox", "add", (dir / "box.idx").c_str(), (dir / "box.dat").c_str(),
                "0", f.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }
        int status = 0;
        waitpid(one, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  CMailBox box(0);
  box.InitMailBox((dir / "box.idx").c_str(), (dir / "box.dat").c_str());
  ASSERT_TRUE(box.ReadMailBox());
  EXPECT_EQ(box.GetCount(), 2 * kEach);
  std::vector<std::string> seen;
  for (POSITION p = box.GetHeadPosition(); p;) {
    CMailIndex* r = box.GetNextIndex(p);
    CString text;
    ASSERT_TRUE(box.GetAtData(r->iNumber, text));
    EXPECT_NE(text.str().find("Subject: " + r->strSubject.str()), std::string::npos);
    seen.push_back(r->strSubject.str());
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(fs::file_size(dir / "box.dat"), [&] {
    size_t total = 0;
    for (auto& list : files)
      for (auto& f : list) total += kDelimiter.size() + ReadFile(f).size();
    return total;
  }());
}

}  // namespace

namespace {

// Clients bind the mailbox, the dial-up binding and the dialogs by ordinal only.
TEST(MailBoxExports, OrdinalsBindAndAMailBoxWorksThroughThem) {
  HMODULE lib = LoadLibraryA("mailwire.DLL");
  ASSERT_NE(lib, nullptr);
  for (WORD ordinal :
       {13, 51, 640, 336, 783, 999, 1088, 597, 538, 945, 1112, 940, 1110, 1031, 768, 243, 941, 942, 943, 1103, 1104,
        1105, 1058, 858, 530, 809, 581, 739, 576, 735, 460, 451, 463, 459, 457, 454, 456, 453, 458, 455, 662, 684, 661,
        683, 663, 685, 664, 660, 398, 254, 423, 253, 397, 422, 420, 853, 1099, 190, 207, 197, 789, 797, 191, 196, 213,
        203, 793, 801, 855, 856, 850, 346, 879, 878, 1032, 1033, 982, 981, 1101, 967, 898, 900, 247, 246, 14, 15, 16,
        52, 271, 968, 1029, 269, 266, 268, 267, 887, 884, 886, 885, 250, 806, 808, 279, 889, 314, 327, 244, 1079, 830,
        960, 961, 957, 962, 958, 959, 7, 47, 832, 440, 817, 837, 836, 838, 548, 802, 839, 547, 688, 539, 1052, 321,
        320, 322, 637, 1024, 1026, 1025, 904, 416, 392, 393, 306, 307, 449, 903})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  ScratchDir dir("ordinals");
  alignas(CMailBox) unsigned char storage[sizeof(CMailBox)];
  auto ctor = reinterpret_cast<void (*)(void*, int)>(GetProcAddress(lib, MAKEINTRESOURCEA(13)));
  auto init = reinterpret_cast<void (*)(void*, const CString&, const CString&)>(GetProcAddress(lib, MAKEINTRESOURCEA(999)));
  auto add = reinterpret_cast<POSITION (*)(void*, const CString&, int, int*)>(GetProcAddress(lib, MAKEINTRESOURCEA(207)));
  auto write = reinterpret_cast<BOOL (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(1112)));
  auto read = reinterpret_cast<BOOL (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(945)));
  auto count = reinterpret_cast<int (*)(const void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(530)));
  auto dtor = reinterpret_cast<void (*)(void*)>(GetProcAddress(lib, MAKEINTRESOURCEA(51)));
  ctor(storage, 0);
  init(storage, (dir / "box.idx").c_str(), (dir / "box.dat").c_str());
  EXPECT_NE(add(storage, CString(Message("a", "by ordinal")), 0, nullptr), nullptr);
  EXPECT_TRUE(write(storage));
  EXPECT_TRUE(read(storage));
  EXPECT_EQ(count(storage), 1);
  dtor(storage);
  FreeLibrary(lib);
}

}  // namespace
