// The synchronous reader over local files: pieces in order, the end, failures and closing early.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pel/testing.h"
#include "win32/file.h"
#include "win32/path.h"
#include "user/messages.h"
#include "user/user.h"

namespace {

// Gives each test its own folder with a 1 MiB file and removes both afterwards. The file is
// written before any reader opens it, and silent mode stays on from SetUp to the end of TearDown.
class SyncReader : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    CreateDirectoryA("C:\\syncread", nullptr);
    folder_ = pel::win32::ToLinuxPath("C:\\syncread").value_or("");
    ASSERT_FALSE(folder_.empty());
    // The fixed seed gives the same bytes in every run, so a mismatch can be repeated.
    std::mt19937 g(3);
    big_.resize(1 << 20);
    for (char& c : big_) c = static_cast<char>(g());
    pel::testing::WriteFile(folder_ + "/big.bin", big_);
  }
  void TearDown() override {
    // Accesses still winding down are waited for first, so that the file is not deleted under a
    // loader.
    EXPECT_TRUE(WaitCleanupAccess());
    std::remove((folder_ + "/big.bin").c_str());
    RemoveDirectoryA("C:\\syncread");
    SetSilentMode(FALSE);
  }
  std::string folder_, big_;
};

TEST_F(SyncReader, ReadsAMegabyteInThousandBytePieces) {
  CAccSyncReader reader;
  ASSERT_TRUE(reader.Open("file:///C:/syncread/big.bin", ACC_NO_DELAY, nullptr, 0, nullptr, 0));
  std::string got;
  char piece[1000];
  int n, reads = 0;
  // The loop leaves on 0 as well as on -1. The check of n after it tells a clean end from a
  // failure.
  while ((n = reader.Read(piece, sizeof piece)) > 0) {
    ASSERT_LE(n, 1000);
    got.append(piece, static_cast<size_t>(n));
    ++reads;
  }
  EXPECT_EQ(0, n);
  EXPECT_EQ(0, reader.Read(piece, sizeof piece)) << "the end stays the end";
  EXPECT_TRUE(got == big_) << got.size();
  // 1048576 bytes are 1048 full pieces and one of 576, so 1049 reads at least. Read may give
  // shorter pieces, hence no upper limit.
  EXPECT_GE(reads, 1049);
  reader.Close();
  // Opened again after Close.
  ASSERT_TRUE(reader.Open("file:///C:/syncread/big.bin", ACC_NO_DELAY, nullptr, 0, nullptr, 0));
  n = reader.Read(piece, sizeof piece);
  EXPECT_EQ(1000, n);
  EXPECT_EQ(0, std::memcmp(piece, big_.data(), 1000));
  reader.Close();
}

TEST_F(SyncReader, FailureGivesMinusOneAndItsTextAfterTheAccessIsGone) {
  CAccSyncReader reader;
  // Open succeeds although the file does not exist; the failure only shows in Read.
  ASSERT_TRUE(reader.Open("file:///C:/syncread/missing.bin", ACC_NO_DELAY, nullptr, 0, nullptr, 0));
  char piece[100];
  EXPECT_EQ(-1, reader.Read(piece, sizeof piece));
  EXPECT_TRUE(WaitCleanupAccess());  // the access object is freed by now
  const char* text = reader.GetErrorText();
  ASSERT_NE(nullptr, text);
  EXPECT_NE(std::string::npos, std::string(text).find("をオープンできませんでした。")) << text;
  EXPECT_EQ(nullptr, reader.GetAccessObject());
  reader.Close();
  EXPECT_EQ(nullptr, reader.GetErrorText()) << "no access after Close";
}

TEST_F(SyncReader, CloseRightAfterOpenWaitsForTheEnd) {
  for (int i = 0; i < 5; ++i) {
    CAccSyncReader reader;
    ASSERT_TRUE(reader.Open("file:///C:/syncread/big.bin", 0, nullptr, 0, nullptr, 0));
    reader.Close();
  }
  // An unknown scheme, by contrast, is refused by Open itself.
  CAccSyncReader refused;
  EXPECT_FALSE(refused.Open("gopherx://h/", ACC_NO_DELAY, nullptr, 0, nullptr, 0));
}

}  // namespace

namespace {

TEST_F(SyncReader, QuitMessageEndsTheReadAndStaysForTheHost) {
  CAccSyncReader reader;
  ASSERT_TRUE(reader.Open("file:///C:/syncread/big.bin", 0, nullptr, 0, nullptr, 0));  // starts after its delay
  PostQuitMessage(3);
  char piece[10];
  EXPECT_EQ(-1, reader.Read(piece, sizeof piece));
  MSG msg;
  // Taking the message out also keeps it from ending the reads of a later test on this thread.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(3u, msg.wParam);
  reader.Close();
}

}  // namespace
