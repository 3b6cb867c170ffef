// The memory file under an archive: what is stored loads back, reads end at the end, and a
// seek before the start is refused.
#include <gtest/gtest.h>

#include "framekit/memfile.h"
#include "mfc/archive.h"

namespace {

TEST(MemoryFile, AnArchiveStoresAndLoadsThroughItAndBadSeeksThrow) {
  framekit::MemoryFile file;
  {
    CArchive out(&file, CArchive::store, 16);
    out << UINT(0x01020304) << CString("漢字") << WORD(7);
    for (int i = 0; i < 40; ++i) out << BYTE(i);  // past the archive's buffer
    out.Close();
  }
  const size_t stored = file.bytes().size();
  EXPECT_EQ(file.GetLength(), stored);
  framekit::MemoryFile in(file.bytes());
  CArchive load(&in, CArchive::load, 16);
  UINT n = 0;
  CString s;
  WORD w = 0;
  load >> n >> s >> w;
  EXPECT_EQ(n, 0x01020304u);
  EXPECT_EQ(s, CString("漢字"));
  EXPECT_EQ(w, 7);
  BYTE rest[64];
  EXPECT_EQ(load.Read(rest, sizeof rest), 40u);
  EXPECT_EQ(rest[39], 39);
  EXPECT_EQ(load.Read(rest, sizeof rest), 0u);
  load.Close();

  struct Case {
    LONGLONG offset;
    UINT from;
  } before[] = {{-1, CFile::begin}, {-LONGLONG(stored) - 1, CFile::end}, {-1, CFile::current}};
  in.SeekToBegin();
  for (const Case& c : before) {
    try {
      in.Seek(c.offset, c.from);
      ADD_FAILURE() << "a seek before the start: " << c.offset;
    } catch (CFileException* e) {
      e->Delete();
    }
  }
  // Past the end reads nothing; a write there fills the gap with zeros.
  in.Seek(3, CFile::end);
  BYTE b = 0;
  EXPECT_EQ(in.Read(&b, 1), 0u);
  in.Write("x", 1);
  EXPECT_EQ(in.GetLength(), stored + 4);
  EXPECT_EQ(in.bytes()[stored], 0);
  in.SetLength(2);
  EXPECT_EQ(in.GetPosition(), 2u);
}

}  // namespace
