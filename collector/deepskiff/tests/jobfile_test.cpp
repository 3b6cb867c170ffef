// The job file as the collector reads it.
#include <gtest/gtest.h>

#include "jobfile.h"
#include "pel/testing.h"

using namespace deepskiff;

TEST(JobFile, HeaderAndEntries) {
  const std::string text =
      "FlagFile: /t/HFWEB.FLG\r\nlogfile:   /t/HFWEB.LOG  \r\nSaveDir: C:\\Save\\\r\n"
      "URL: http://h/a.html\r\nLevel: 2\r\nSearchAll: FALSE\r\nImage: TRUE\r\nBackGround: FALSE\r\nFrame: TRUE\r\n"
      "Meta: FALSE\r\n"
      // A URL holding a key counts for that key too: the level becomes that line's number (0).
      "Meta: TRUE\r\nFrame: FALSE\r\nBackGround: TRUE\r\nImage: FALSE\r\nSearchAll: TRUE\r\n"
      "URL: http://h/LEVEL:/b.html\r\n"
      // An entry lacking a key is dropped.
      "URL: http://h/c.html\r\nLevel: 3\r\n";
  JobHeader h;
  ParseJobHeader(text, &h);
  EXPECT_EQ(h.flagFile, "/t/HFWEB.FLG");
  EXPECT_EQ(h.logFile, "/t/HFWEB.LOG");
  EXPECT_EQ(h.saveDir, "C:\\Save");
  auto entries = ParseJobEntries(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].url, "http://h/a.html");
  EXPECT_EQ(entries[0].level, 2);
  EXPECT_EQ(entries[0].domainCheck, 1);
  EXPECT_EQ(entries[0].linkKinds, 1 | 2 | 16);
  EXPECT_EQ(entries[1].url, "http://h/LEVEL:/b.html");
  EXPECT_EQ(entries[1].level, 0);
  EXPECT_EQ(entries[1].domainCheck, 3);
  EXPECT_EQ(entries[1].linkKinds, 1 | 4 | 8);

  // A backslash followed by a blank stays; a trail byte 0x5C is no backslash.
  ParseJobHeader("SAVEDIR: D:\\x\\ \r\n", &h);
  EXPECT_EQ(h.saveDir, "D:\\x\\");
  ParseJobHeader("SaveDir: D:\\\x95\x5C\r\n", &h);
  EXPECT_EQ(h.saveDir, "D:\\\x95\x5C");
  EXPECT_EQ(JobPathOfWord("AJAM/\"/tmp/job tmp/HFWEB.TXT\""), "/tmp/job tmp/HFWEB.TXT");
  EXPECT_EQ(JobPathOfWord("AJAM"), "");
}

TEST(JobFile, FlagFileAndRetries) {
  pel::testing::ScratchDir dir;
  const std::string flag = dir.path() + "/f.flg";
  ASSERT_TRUE(WriteFlagFile(flag, true));
  EXPECT_EQ(pel::testing::ReadFile(flag), "OK\r\n");
  ASSERT_TRUE(WriteFlagFile(flag, false));
  EXPECT_EQ(pel::testing::ReadFile(flag), "NG\r\n");
  int waits = 0;
  std::string text;
  EXPECT_FALSE(OpenJobFileWithRetry("\"" + dir.path() + "/missing.txt\"", &text, [&] { return ++waits, true; }));
  EXPECT_EQ(waits, 3);
  pel::testing::WriteFile(dir.path() + "/job.txt", "URL: x\r\n");
  EXPECT_TRUE(OpenJobFileWithRetry("\"" + dir.path() + "/job.txt\"", &text, nullptr));
  EXPECT_EQ(text, "URL: x\r\n");
}
