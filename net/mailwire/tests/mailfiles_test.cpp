// Locked and mapped files, the random source, the X-Mailer value and the security provider.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "mailwire/dataope.h"
#include "mailwire/mailfiles.h"
#include "pel/testing.h"

namespace {

TEST(LockedRandomFile, AppendsGiveOffsetsAndReadsStopAtTheEnd) {
  pel::testing::ScratchDir dir;
  CString path = (dir / "box.dat").c_str();
  CLockedRandomFile file;
  EXPECT_EQ(file.AppendFile(path, 5, "first"), 0);
  EXPECT_EQ(file.AppendFile(path, 7, "second\0"), 5);  // the length of the first
  CString text;
  EXPECT_TRUE(file.ReadFile(path, 5, 7, text));
  EXPECT_EQ(text.str(), std::string("second\0", 7));
  EXPECT_TRUE(file.ReadFile(path, 100, 10, text));
  EXPECT_TRUE(text.IsEmpty());
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.ReadAt(3, 100, text), 9);
  EXPECT_EQ(file.ReadAt(0, 0, text), 0);
  file.Close();
  EXPECT_FALSE(file.Open(""));
  EXPECT_EQ(file.AppendFile((dir / "no/such/folder/x").c_str(), 1, "x"), -1);
  EXPECT_FALSE(file.GetErrorText().IsEmpty());
  // Two spellings of one file share its lock name.
  CDataOpe ope;
  EXPECT_EQ(ope.PathObjectName("ZEVADAR_Mutex_RandomFile_", path).str(),
            ope.PathObjectName("ZEVADAR_Mutex_RandomFile_", (dir.path() + "/./sub/../box.dat").c_str()).str());
  EXPECT_EQ(ope.PathObjectName("ZEVADAR_Mutex_RandomFile_", path).GetLength(), 25 + 32);
}

// A second process waits on the path's lock while the first has the file open, then maps the
// bytes the first wrote.
TEST(MemoryMappedFile, ASecondProcessWaitsForTheFirstAndSeesItsBytes) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "index";
  std::ofstream(path, std::ios::binary) << "-----";
  CMemoryMappedFile first;
  ASSERT_TRUE(first.Open(path.c_str(), 1));
  void* view = nullptr;
  DWORD length = 0;
  ASSERT_TRUE(first.Map(view, length));
  ASSERT_EQ(length, 5u);
  std::memcpy(view, "hello", 5);
  FILE* child = popen((std::string(PEL_BIN_DIR) + "/mailwire_mapper '" + path + "'").c_str(), "r");
  ASSERT_NE(child, nullptr);
  pollfd p{fileno(child), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 500), 0) << "the second process did not wait";
  first.Unmap();
  first.Close();
  char buffer[16] = {};
  size_t got = std::fread(buffer, 1, sizeof buffer, child);
  EXPECT_EQ(pclose(child), 0);
  EXPECT_EQ(std::string(buffer, got), "hello");
  // An empty file cannot be mapped.
  std::ofstream(dir / "empty", std::ios::binary).close();
  CMemoryMappedFile empty;
  ASSERT_TRUE(empty.Open((dir / "empty").c_str(), 0));
  EXPECT_FALSE(empty.Map(view, length));
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(length, 0u);
  empty.Unmap();
  empty.Close();
  CMemoryMappedFile missing;
  EXPECT_FALSE(missing.Open((dir / "missing").c_str(), 0));
  missing.Close();
  EXPECT_FALSE(missing.Open("", 0));
}

TEST(MailRandom, FractionsAndBounds) {
  CMailRandom random;
  random.Seed();
  int seen[10] = {};
  for (int i = 0; i < 2000; ++i) {
    double r = random.Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    int v = random.RandomBelow(10);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    ++seen[v];
  }
  for (int n : seen) EXPECT_GT(n, 0);
}

TEST(XMailer, DefaultsAndTheClientOfTheProcess) {
  CXMailer x;
  EXPECT_EQ(x.GetFullValue().str(), "PlkMail 2.0 (Quillmer 2.0)");
  EXPECT_EQ(x.GetShortValue().str(), "PlkMail (Quillmer)");
  x.SetLibrary("", "");
  EXPECT_EQ(x.GetFullValue().str(), "  (Quillmer 2.0)");
  CString name, version;
  x.GetClient(name, version);
  EXPECT_EQ(name.str() + "/" + version.str(), "Quillmer/2.0");
  EXPECT_TRUE(SetXMailerClient("Pellucrane", "1.5"));
  EXPECT_EQ(GetXMailer()->GetFullValue().str(), "PlkMail 2.0 (Pellucrane 1.5)");
  EXPECT_EQ(GetXMailer(), GetXMailer());
  SetXMailerClient("Quillmer", "2.0");
  CMailSecurityProvider provider(0, "a", "b", "c");
  CString out = "x";
  EXPECT_FALSE(provider.Protect("m", out, 1));
  EXPECT_FALSE(provider.Open("m", out));
  EXPECT_FALSE(provider.IsSecure("m"));
  EXPECT_TRUE(provider.GetErrorText(1).IsEmpty());
}

}  // namespace
