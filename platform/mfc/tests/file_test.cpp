// Files: text lines of CP932 files, status, errors as exceptions, memory files and finding.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "mfc/afx.h"
#include "pel/testing.h"

namespace {

// The temporary stream closes at the end of the statement, so the bytes are on disk on return.
// Binary mode keeps CR and LF as given.
void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the bytes untranslated, so a test sees the line ends really written; a file that cannot be
// opened gives an empty string.
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileTest, StdioFileReadsCp932LinesWithEitherEnd) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "lines.txt";
  // "表" ends in 0x5C and "ソ" too; the last line has no line end; an empty line in between.
  WriteRaw(path, "一行目\r\n表\\ソ\n\r\nlast\rline\r\nend");
  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::typeText));
  CStringArray lines;
  CString line;
  while (f.ReadString(line)) lines.Add(line);
  // The five are the two CP932 lines, the empty one, the one with a CR inside, and "end".
  ASSERT_EQ(lines.GetSize(), 5);
  EXPECT_STREQ(lines[0], "一行目");
  EXPECT_STREQ(lines[1], "表\\ソ");
  EXPECT_STREQ(lines[2], "");
  EXPECT_STREQ(lines[3], "last\rline");  // a lone CR is not a line end
  EXPECT_STREQ(lines[4], "end");
  EXPECT_FALSE(f.ReadString(line));

  // The buffer form keeps the LF, and a buffer too small splits the line.
  f.SeekToBegin();
  // Room for four bytes and the terminating null, which is exactly two double-byte characters of
  // the first line.
  char small[5];
  ASSERT_NE(f.ReadString(small, sizeof small), nullptr);
  EXPECT_STREQ(small, "一行");
  f.Close();

  std::string out = dir / "out.txt";
  CStdioFile w(out.c_str(), CFile::modeCreate | CFile::modeWrite);
  // Text mode is in force without typeBinary, so each LF is written as CR LF.
  w.WriteString("a\nb\n");
  w.Close();
  EXPECT_EQ(ReadRaw(out), "a\r\nb\r\n");
  // Binary mode translates nothing: ReadString still drops the LF, but the CR stays in the line.
  CStdioFile bin(out.c_str(), CFile::modeRead | CFile::typeBinary);
  ASSERT_TRUE(bin.ReadString(line));
  EXPECT_STREQ(line, "a\r");
}

TEST(FileTest, StatusHasWholeSecondsSizeAndFullName) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "status.dat";
  WriteRaw(path, "12345");
  // Access time first, then modification time. The fractions .999 and .75 show that seconds are
  // cut, not rounded: 1700000123, not 1700000124.
  struct timespec times[2] = {{1700000000, 999000000}, {1700000123, 750000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_EQ(st.m_mtime.GetTime(), 1700000123);
  EXPECT_EQ(st.m_atime.GetTime(), 1700000000);
  EXPECT_STREQ(st.m_szFullName, path.c_str());
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);

  // The status of the open file must agree with the one found by path.
  CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
  CFileStatus open;
  ASSERT_TRUE(f.GetStatus(open));
  EXPECT_EQ(open.m_mtime, st.m_mtime);
  EXPECT_STREQ(f.GetFileName(), "status.dat");
  EXPECT_STREQ(f.GetFileTitle(), "status");

  EXPECT_FALSE(CFile::GetStatus((dir / "missing").c_str(), st));
  // A pattern is not a file name: this fails although "*.dat" would match status.dat.
  EXPECT_FALSE(CFile::GetStatus((dir / "*.dat").c_str(), st));
  ASSERT_TRUE(CFile::GetStatus(dir.path().c_str(), st));
  EXPECT_NE(st.m_attribute & CFile::directory, 0);
}

TEST(FileTest, ErrorsAreFileExceptions) {
  pel::testing::ScratchDir dir;
  std::string missing = dir / "none.txt";
  int cause = -1;
  CString name;
  // A constructor cannot return FALSE, so a failed open is thrown.
  TRY { CFile f(missing.c_str(), CFile::modeRead); }
  CATCH(CFileException, e) {
    // Copied out because the exception is freed when the handler ends.
    cause = e->m_cause;
    name = e->m_strFileName;
  }
  END_CATCH
  EXPECT_EQ(cause, CFileException::fileNotFound);
  EXPECT_STREQ(name, missing.c_str());

  CFileException error;
  CFile f;
  // Open reports through its result and fills `error` instead of throwing.
  EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  char text[256];
  EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
  EXPECT_NE(strstr(text, "none.txt"), nullptr);

  // Share modes hold: a second exclusive open is a sharing violation.
  std::string held = dir / "held.txt";
  CFile first(held.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
  // `first` is still open and shares nothing, so even reading is refused. f can be used again
  // because its earlier Open failed.
  EXPECT_FALSE(f.Open(held.c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);

  // An exception thrown on from a handler reaches the outer one, which frees it.
  int outer = 0;
  TRY {
    TRY { CFile::Remove(missing.c_str()); }
    CATCH_ALL(e) { THROW_LAST(); }
    END_CATCH_ALL
  }
  CATCH(CFileException, e) { outer = e->m_cause; }
  END_CATCH
  EXPECT_EQ(outer, CFileException::fileNotFound);
}

TEST(FileTest, MemFileAndFind) {
  CMemFile m(16);
  m.Write("abcdef", 6);
  // Seeking past the end is allowed; the later write makes the length 10 + 1 = 11, and bytes 6 to
  // 9 read as zero.
  m.Seek(10, CFile::begin);
  m.Write("z", 1);
  EXPECT_EQ(m.GetLength(), 11u);
  m.SeekToBegin();
  char buf[16] = {};
  EXPECT_EQ(m.Read(buf, sizeof buf), 11u);
  // The explicit length is needed because the zero bytes would otherwise end the literal after
  // "abcdef".
  EXPECT_EQ(std::string(buf, 11), std::string("abcdef\0\0\0\0z", 11));
  // Detach hands the block over to the caller, who must release it with free.
  BYTE* block = m.Detach();
  free(block);

  BYTE fixed[4] = {1, 2, 3, 4};
  // A file over a caller's buffer with no growth step cannot get larger, so one byte written at
  // its end throws.
  CMemFile over(fixed, sizeof fixed);
  EXPECT_EQ(over.GetLength(), 4u);
  over.SeekToEnd();
  EXPECT_THROW(over.Write("x", 1), CMemoryException*);

  pel::testing::ScratchDir dir;
  WriteRaw(dir / "b.txt", "1");
  {
    // Through the layer, which keeps the name's CP932 form apart from the disk's UTF-8.
    CFile named((dir / "表示.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    // The destructor closes the file at the end of this scope, before the search looks at its
    // length.
    named.Write("22", 2);
  }
  mkdir((dir / "sub").c_str(), 0700);
  CFileFind find;
  std::vector<std::string> names;
  // FindFile only starts the search. FindNextFile must run before any entry is read, and its
  // result says whether another one follows, so the last entry is handled with `more` already
  // FALSE.
  BOOL more = find.FindFile((dir.path() + "/*.*").c_str());
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots()) continue;
    // The slash marks folders in the expected list.
    names.push_back(find.GetFileName().str() + (find.IsDirectory() ? "/" : ""));
    if (find.GetFileName() == "表示.txt") {
      EXPECT_EQ(find.GetLength(), 2u);
      EXPECT_STREQ(find.GetFilePath(), (dir.path() + "/表示.txt").c_str());
      EXPECT_STREQ(find.GetFileTitle(), "表示");
    }
  }
  // The order is compared too. "sub" is found although it has no dot, since "*.*" matches every
  // name.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "sub/", "表示.txt"}));
  EXPECT_FALSE(find.FindFile((dir.path() + "/*.none").c_str()));
}

}  // namespace
