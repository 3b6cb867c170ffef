// The mailbox family: files, entries walked by position, and paths copied into callers' buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mailface/mailface.h"
#include "pel/testing.h"

namespace {

// Stores mails in an index file and a data file, reads them back through a second handle and
// checks how positions and paths are guarded. The fixture gives each case a started library and
// one mailbox handle, which TearDown ends, so a case must not end box_ itself. Positions are
// opaque values that belong to the mailbox that gave them out. Texts come back as counted blocks
// to be freed, while paths are copied into a buffer the caller owns.
class MailBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MailfaceStart());
    box_ = MB_Init();
    ASSERT_NE(box_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(MB_Term(box_), 1);
    MailfaceEnd();
  }
  void* box_ = nullptr;
};

// Copies by the count and then frees, so the pointer is dead once this returns and each result can
// be taken just once.
std::string Take(char* s, int n) {
  std::string out(s, static_cast<size_t>(n));
  EXPECT_EQ(MB_Free(s), 1);
  return out;
}

TEST_F(MailBox, EntriesAddedWalkedAndWrittenBack) {
  pel::testing::ScratchDir dir("mbox");
  std::string index = dir.path() + "/in.idx", data = dir.path() + "/in.dat";
  // Both paths are required; an index path alone is refused.
  EXPECT_EQ(MB_InitMailBox(box_, index.c_str(), nullptr), 0);
  ASSERT_EQ(MB_InitMailBox(box_, index.c_str(), data.c_str()), 1);
  // Neither file exists yet in the new scratch folder, so the result is not checked.
  MB_ReadMailBox(box_);
  EXPECT_EQ(MB_Add(box_, "x", 0), 0);
  const std::string mails[] = {"From: a@example.org\r\nTo: b@example.org\r\nSubject: first\r\nMessage-ID: <1@x>\r\n\r\nbody one\r\n",
                               "From: c@example.org\r\nSubject: second\r\n\r\nbody two\r\n"};
  for (const std::string& m : mails) EXPECT_NE(MB_Add(box_, m.data(), static_cast<int>(m.size())), 0);
  EXPECT_EQ(MB_GetCount(box_), 2);
  EXPECT_EQ(MB_WriteMailBox(box_), 1);

  // A second handle on the same files, so what it walks has been through the disk and not just
  // through box_.
  void* again = MB_Init();
  ASSERT_EQ(MB_InitMailBox(again, index.c_str(), data.c_str()), 1);
  ASSERT_EQ(MB_ReadMailBox(again), 1);
  std::vector<std::string> subjects;
  intptr_t pos = MB_GetHeadPosition(again);
  // Kept because the walk moves pos on, and it is 0 by the end.
  intptr_t first = pos;
  char* s = nullptr;
  int n = 0;
  while (pos) {
    // The outputs are pairs of text and length, and a null pair is skipped. The third pair is the
    // subject; MB_GetAtIndex below uses the same order, with the sender first and the message id
    // last.
    ASSERT_EQ(MB_GetNextIndex(again, &pos, nullptr, nullptr, nullptr, nullptr, &s, &n, nullptr, nullptr), 1);
    subjects.push_back(Take(s, n));
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(MB_GetNextIndex(again, &pos, nullptr, nullptr, nullptr, nullptr, &s, &n, nullptr, nullptr), 0);
  ASSERT_EQ(MB_GetAtData(again, first, &s, &n), 1);
  EXPECT_NE(Take(s, n).find("body one"), std::string::npos);
  char *from = nullptr, *id = nullptr;
  int fromLength = 0, idLength = 0;
  ASSERT_EQ(MB_GetAtIndex(again, first, &from, &fromLength, nullptr, nullptr, nullptr, nullptr, &id, &idLength), 1);
  EXPECT_NE(Take(from, fromLength).find("a@example.org"), std::string::npos);
  EXPECT_EQ(Take(id, idLength), "<1@x>");
  // A position that is none of this mailbox's is refused, not followed.
  int local = 0;
  EXPECT_EQ(MB_GetAtData(again, reinterpret_cast<intptr_t>(&local), &s, &n), 0);
  EXPECT_EQ(MB_RemoveAt(again, reinterpret_cast<intptr_t>(&local)), 0);
  // box_ holds the same two mails, yet the position still belongs to the other handle.
  EXPECT_EQ(MB_RemoveAt(box_, first), 0);  // another mailbox's position
  EXPECT_EQ(MB_RemoveAt(again, first), 1);
  EXPECT_EQ(MB_GetCount(again), 1);
  EXPECT_EQ(MB_Term(again), 1);
}

TEST_F(MailBox, PathsFitTheCallersBufferOrAreRefused) {
  std::string shortPath = "/tmp/box.idx";
  ASSERT_EQ(MB_InitMailBox(box_, shortPath.c_str(), "/tmp/box.dat"), 1);
  // The 16 extra bytes lie past the size the library may fill, and the 'Z' in them shows any write
  // beyond it.
  char buffer[kMailfacePathBuffer + 16];
  std::memset(buffer, 'Z', sizeof buffer);
  ASSERT_EQ(MB_GetIndexFileName(box_, buffer), 1);
  EXPECT_STREQ(buffer, shortPath.c_str());
  EXPECT_EQ(MB_GetDataFileName(box_, nullptr), 0);

  // With the terminator counted, a path of kMailfacePathBuffer - 1 characters fills the buffer
  // exactly; the next length is one byte too long, and the last is far over.
  for (size_t length : {kMailfacePathBuffer - 1, kMailfacePathBuffer, kMailfacePathBuffer + 40}) {
    std::string path = "/" + std::string(length - 1, 'p');
    // The long path is accepted here; the limit applies when it is copied out.
    ASSERT_EQ(MB_InitMailBox(box_, path.c_str(), path.c_str()), 1);
    std::memset(buffer, 'Z', sizeof buffer);
    int result = MB_GetDataFileName(box_, buffer);
    if (length + 1 <= kMailfacePathBuffer) {
      EXPECT_EQ(result, 1) << length;
      EXPECT_EQ(std::string(buffer), path);
    } else {
      EXPECT_EQ(result, 0) << length;
      EXPECT_EQ(buffer[0], 'Z');  // nothing written at all
    }
    // Checked after the copies that fit as well, since the exact fit is where a terminator could
    // land one byte too far.
    for (size_t i = kMailfacePathBuffer; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << length;
  }
  void* text = MT_Init();
  // For another family's handle the count is 0, the same answer an empty mailbox would give.
  EXPECT_EQ(MB_GetCount(text), 0);
  EXPECT_EQ(MB_GetIndexFileName(text, buffer), 0);
  MT_Term(text);
}

}  // namespace
