// The article table: keys and handles, the 20-article limit, the data buffer's dot-unstuffing,
// the copy rules of the getters and the export table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "newsrender/newsrender.h"
#include "table.h"
#include "win32/exports.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace {

int Feed(int h, const std::string& data) {
  return NWRSetData(h, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Renders an article from the blocks and gives its handle.
int Rendered(const std::string& url, const std::vector<std::string>& blocks) {
  int h = NWROpen(url.c_str());
  EXPECT_GT(h, 0);
  for (const std::string& b : blocks) EXPECT_EQ(Feed(h, b), 1);
  EXPECT_EQ(NWRSetData(h, nullptr, 0), 1);
  return h;
}

// What the main file holds after its header.
std::string MainBody(int h) {
  char path[1024];
  int headerLength = -1;
  EXPECT_EQ(NWRGetFileName(h, nullptr, path, sizeof path, &headerLength, 1), 1);
  FILE* f = std::fopen(path, "rb");
  if (!f) return "<no file>";
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  std::fclose(f);
  return all.substr(static_cast<size_t>(NWRGetBodyPos(h, nullptr)));
}

}  // namespace

TEST(Table, KeysHandlesAndReopening) {
  int h = Rendered("news:id1@host?part=1.2", {"Subject: x\r\n\r\nbody\r\n"});
  EXPECT_EQ(NWRClose(h), 1);
  // The same key in every spelling finds the rendered article again under its handle.
  EXPECT_EQ(NWROpen("<id1@host>"), h);
  EXPECT_EQ(NWROpen("id1@host"), h);
  EXPECT_EQ(NWRClose(h), 0);
  EXPECT_EQ(NWRClose(h), 1);
  EXPECT_EQ(NWROpen(""), 0);
  EXPECT_EQ(NWROpen(nullptr), 0);
  // "news:<id>" keeps its opening bracket.
  int other = NWROpen("news:<id2@host>");
  ASSERT_GT(other, h);
  EXPECT_EQ(nwr::Table::Get().articles.at(other).key, "<id2@host");
  // Still receiving: -1, as is a second open of it.
  EXPECT_EQ(Feed(other, "Subject: y\r\n"), 1);
  EXPECT_EQ(NWROpen("news:<id2@host>"), -1);
  EXPECT_EQ(NWRClose(other), 1);
  EXPECT_EQ(nwr::Table::Get().articles.count(other), 0u);
  EXPECT_EQ(NWRClose(12345), 1);
}

TEST(Table, AnotherConversionModeRendersAgain) {
  int h = Rendered("modal", {"Subject: x\r\n\r\nbody\r\n"});
  NWRClose(h);
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Pellucrane\\ZadezaVoriviz\\2.0", &key), 0);
  DWORD mode = 1;
  RegSetValueExA(key, "KanjiConvMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
  int again = NWROpen("modal");
  EXPECT_GT(again, h);
  EXPECT_EQ(nwr::Table::Get().articles.count(h), 0u);
  EXPECT_EQ(nwr::Table::Get().articles.at(again).mode, 1);
}

TEST(Table, CallersOnSeveralThreads) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 15; ++i) {
        std::string url = "t" + std::to_string(t) + "-" + std::to_string(i);
        int h = NWROpen(url.c_str());
        if (h <= 0) continue;  // the table may be full of open articles for a moment
        std::string data = "Subject: " + url + "\r\n\r\ntext " + url + "\r\n";
        char path[1024];
        if (!NWRSetData(h, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) ||
            !NWRSetData(h, nullptr, 0) || !NWRGetFileName(h, "1.1", path, sizeof path, nullptr, 1))
          ++failures;
        NWRClose(h);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(Table, TwentyArticlesAtMost) {
  std::vector<int> handles;
  for (int i = 0; i < 20; ++i) handles.push_back(Rendered("a" + std::to_string(i), {"Subject: s\r\n\r\nx\r\n"}));
  EXPECT_EQ(NWROpen("a20"), -1);
  EXPECT_EQ(NWRClose(handles[5]), 1);
  char path[1024];
  ASSERT_EQ(NWRGetFileName(handles[5], nullptr, path, sizeof path, nullptr, 1), 1);
  std::string recycled = path;
  int h = NWROpen("a20");
  EXPECT_GT(h, 0);
  // The closed article went, with its files.
  EXPECT_EQ(NWRGetFileName(handles[5], nullptr, path, sizeof path, nullptr, 1), 0);
  struct stat st;
  EXPECT_NE(stat(recycled.c_str(), &st), 0);
  EXPECT_EQ(nwr::Table::Get().handles.size(), 20u);
}

TEST(Table, NoDataRendersNothing) {
  int h = NWROpen("empty");
  EXPECT_EQ(NWRSetData(h, nullptr, 0), 0);
  char path[64];
  EXPECT_EQ(NWRGetFileName(h, nullptr, path, sizeof path, nullptr, 1), 0);
  EXPECT_EQ(NWRSetData(h, nullptr, 0), 0);
  EXPECT_EQ(NWRSetData(999, nullptr, 0), 0);
}

TEST(DataBuffer, DotUnstuffingAcrossBlocks) {
  struct Case {
    std::vector<std::string> blocks;
    std::string data;
  } cases[] = {
      {{"a\r\n..b\r\n"}, "a\r\n.b\r\n"},
      {{"a\r\n.", ".b\r\n"}, "a\r\n.b\r\n"},   // split after the first dot
      {{"a\r\n", "..b\r\n"}, "a\r\n.b\r\n"},   // the block starts with the doubled dot
      {{"..first\r\n"}, ".first\r\n"},
      {{"x..y\r\n.z\r\n"}, "x..y\r\n.z\r\n"},  // only a doubled leading dot loses one
      {{"a\r\n.\r\n"}, "a\r\n"},                // the end line goes
      {{"a\r\n", ".\r\n"}, "a\r\n"},
      {{"a\r\n..\r\n"}, "a\r\n.\r\n"},          // a stuffed dot line is no end line
      {{".\r\n"}, ""},
      {{"a.\r\n"}, "a.\r\n"},
  };
  for (const Case& c : cases) {
    nwr::DataBuffer buffer;
    for (const std::string& b : c.blocks)
      ASSERT_TRUE(buffer.Append(reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size())));
    buffer.Finish();
    EXPECT_EQ(std::string(buffer.Data(), buffer.Length()), c.data) << c.blocks[0];
    EXPECT_FALSE(buffer.Append(reinterpret_cast<const unsigned char*>("x"), 1));
  }
}

TEST(Table, ArticleFedInBlocksRendersTheWholeText) {
  int h = Rendered("blocks", {"Subject: b\r\n\r\nline\r\n.", ".dot\r\n", "..two\r\n.\r\n"});
  EXPECT_EQ(MainBody(h), "<!--hr--><br><pre>line\r\n.dot\r\n.two</pre><br>\r\n\r\n");
}

TEST(Table, GettersCopyAsTheyShould) {
  int h = Rendered("getters", {"From: f\r\nSubject: s\r\nDate: d\r\nX-Other: o\r\n\r\ntext\r\n"});
  char buf[2048];
  int headerLength = -1;
  ASSERT_EQ(NWRGetFileName(h, nullptr, buf, sizeof buf, &headerLength, 1), 1);
  char small[4] = "xyz";
  EXPECT_EQ(NWRGetFileName(h, nullptr, small, sizeof small, nullptr, 1), 0);
  EXPECT_EQ(small[0], '\0');
  ASSERT_EQ(NWRGetDisplayHeader(h, nullptr, buf, sizeof buf), 1);
  std::string full = buf;
  EXPECT_EQ(headerLength, static_cast<int>(full.size()));
  EXPECT_NE(full.find("X-Other"), std::string::npos);
  NWRSetShowHeader(0);
  ASSERT_EQ(NWRGetDisplayHeader(h, nullptr, buf, sizeof buf), 1);
  std::string shortHeader = buf;
  NWRSetShowHeader(1);
  EXPECT_EQ(shortHeader.find("X-Other"), std::string::npos);
  EXPECT_NE(shortHeader.find("<b> s</b>"), std::string::npos);
  EXPECT_NE(shortHeader.find("Date:"), std::string::npos);
  // Part 1 and 1.1 have no header to show; a part without a type reads as text/plain.
  ASSERT_EQ(NWRGetFileName(h, "1.1", buf, sizeof buf, &headerLength, 1), 1);
  EXPECT_EQ(headerLength, 0);
  EXPECT_EQ(NWRGetContentType(h, "1.1", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "text/plain");
  EXPECT_EQ(NWRGetContentType(h, "9.9", buf, sizeof buf), 0);
  EXPECT_EQ(NWRGetOriginalFileName(h, "1.1", buf, sizeof buf), 0);
  EXPECT_EQ(NWRGetBodyPos(h, "9.9"), 0);
  EXPECT_EQ(NWRGetBodyPos(h, "1.1"), static_cast<int>(std::string("Content-Type: \r\n\r\n").size()));
}

TEST(Table, PartFilesAreTheUsersAloneAndNeverReused) {
  int h = Rendered("modes", {"Subject: m\r\n\r\nx\r\n"});
  char path[1024];
  ASSERT_EQ(NWRGetFileName(h, "1.1", path, sizeof path, nullptr, 1), 1);
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A name taken by someone else is passed over, never opened.
  nwr::Table& t = nwr::Table::Get();
  std::string folder = t.CacheFolder();
  std::vector<std::unique_ptr<nwr::PartFile>> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(t.NewPartFile("txt"));
    ASSERT_TRUE(made.back());
    EXPECT_EQ(made.back()->path.rfind(folder, 0), 0u);
  }
  for (size_t i = 1; i < made.size(); ++i) EXPECT_NE(made[i]->path, made[i - 1]->path);
}

TEST(Exports, FifteenByNameAndOrdinal) {
  HMODULE lib = LoadLibraryA("newsrender.DLL");
  ASSERT_NE(lib, nullptr);
  const char* names[] = {"NWROpen", "NWRClose", "NWRSetHeader", "NWRSetData", "NWRGetFileName",
                         "NWRGetDisplayHeader", "NWRGetOriginalFileName", "NWRGetContentType", "NWRSetShowHeader",
                         "NWRMakeMultiPart", "NWRGetBodyPos", "NWRConvKanjiCode", "NWRConvKanjiCodeFromBuff",
                         "NWREncodingBase64", "NWRGetContentTypeFromSuffix"};
  for (WORD ordinal = 1; ordinal <= 15; ++ordinal) {
    FARPROC byOrdinal = GetProcAddress(lib, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(byOrdinal, nullptr) << ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(lib, names[ordinal - 1])) << names[ordinal - 1];
  }
  auto base64 = reinterpret_cast<int (*)(const unsigned char*, int, char*, int*)>(GetProcAddress(lib, MAKEINTRESOURCEA(14)));
  int size = 0;
  EXPECT_EQ(base64(nullptr, 100, nullptr, &size), 0);
  EXPECT_EQ(size, 141);
  FreeLibrary(lib);
}
