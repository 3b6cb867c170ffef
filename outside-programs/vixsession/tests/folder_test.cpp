// The folder engine over a real folder on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "pel/testing.h"
#include "vixsession/backend.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/path.h"

namespace vix = orvane::vix;
namespace fs = pel::win32::fs;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

// 表: its second CP932 byte is the backslash.
constexpr const char kFolderUtf8[] = "\xE8\xA1\xA8";
// ボックス, in both forms.
constexpr const char kNameCp932[] = "\x83\x7B\x83\x62\x83\x4E\x83\x58";
// The test writes the file under this UTF-8 form and expects the CP932 form back in the "file"
// field.
constexpr const char kNameUtf8[] = "\xE3\x83\x9C\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9";

// Sets a file's times to noon UTC of a calendar day, with month and day counted from 1: 2001, 2, 3
// becomes tm_year 101, tm_mon 1, tm_mday 3. Noon keeps the local day the same in zones less than
// twelve hours from UTC. A failed assertion leaves this helper alone; the calling test goes on.
void SetWritten(const std::string& path, int year, int month, int day) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  struct timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// Text and HTML files below the folder are its documents, each named in the system's form with
// the day it was written; other files are not, and links are neither read nor entered.
TEST(FolderBackend, TheFoldersTextFilesAreItsDocumentsNamedInTheSystemsFormWithTheirDays) {
  ScratchDir dir;
  const std::string top = dir / kFolderUtf8;
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((top + "/sub").c_str(), 0700), 0);
  const std::string text = top + "/" + kNameUtf8 + ".txt";
  // The blank first line and the indent must both be skipped for the title to come out as "Rain
  // report".
  WriteFile(text, "\n  Rain report\nrain and sun\n");
  WriteFile(top + "/sub/b.html", "<html><head><title>Harbour</title></head><body>boats in rain</body></html>");
  WriteFile(top + "/notes.doc", "rain");
  WriteFile(dir / "outside.txt", "secret rain");
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (top + "/link.txt").c_str()), 0);
  // This link leads to the parent, which holds both outside.txt and the folder itself, so entering
  // it would add documents and come round again.
  ASSERT_EQ(symlink(dir.path().c_str(), (top + "/up").c_str()), 0);
  // The times are set after the writing, which would otherwise stamp today's date. Single-digit
  // month and day show that the field pads them: 2001/02/03.
  SetWritten(text, 2001, 2, 3);
  SetWritten(top + "/sub/b.html", 1999, 12, 31);

  std::shared_ptr<vix::SearchBackend> backend = vix::MakeFolderBackend(vix::Language::kEnglish);
  std::string error;
  std::shared_ptr<vix::SearchDatabase> db = backend->Open(pel::win32::FromLinuxPath(top), &error);
  ASSERT_TRUE(db) << error;
  ASSERT_EQ(db->DocumentCount(), 2);
  struct Seen {
    std::string name, title, day;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (int32_t d = 0; d < db->DocumentCount(); ++d) {
    const std::string file = db->Field(d, "file");
    EXPECT_EQ(fs::TargetKindOf(file), fs::Kind::File) << file;
    EXPECT_EQ(fs::RealPath(file), fs::RealPath(pel::win32::FromLinuxPath(d == 0 ? top + "/sub/b.html" : text)));
    // The folder's own name contains a backslash byte, so the file name is cut off with the
    // CP932-aware search for the last separator; a plain byte search could stop inside a
    // character.
    seen.push_back({file.substr(pel::cp932::LastSeparator(file) + 1), db->Field(d, "title"), db->Field(d, "PubDate")});
  }
  // In the order of their paths: "sub/" sorts before the double-byte name.
  EXPECT_EQ(seen, (std::vector<Seen>{{"b.html", "Harbour", "1999/12/31"},
                                     {std::string(kNameCp932) + ".txt", "Rain report", "2001/02/03"}}));
}

// Three refusals, each with its own words: no such path, a path that is a file, and a folder that
// exists but has no document in it. A refused Open answers null and fills the error.
TEST(FolderBackend, AMissingFolderAndAFileAreRefusedWithTheirWordsInTheServersLanguage) {
  ScratchDir dir;
  WriteFile(dir / "plain.txt", "rain");
  std::filesystem::create_directories(dir / "empty");
  struct Case {
    std::string path, japanese, english;
  } cases[] = {{dir / "missing", "フォルダがありません", "the folder does not exist"},
               {dir / "plain.txt", "フォルダではありません", "it is not a folder"},
               {dir / "empty", "検索できる文書がありません", "it holds no document to search"}};
  for (vix::Language language : {vix::Language::kJapanese, vix::Language::kEnglish}) {
    std::shared_ptr<vix::SearchBackend> backend = vix::MakeFolderBackend(language);
    for (const Case& c : cases) {
      // Declared anew for each case, so words left by an earlier refusal cannot satisfy the
      // comparison.
      std::string error;
      EXPECT_FALSE(backend->Open(pel::win32::FromLinuxPath(c.path), &error)) << c.path;
      EXPECT_EQ(error, language == vix::Language::kEnglish ? c.english : c.japanese) << c.path;
    }
  }
}
