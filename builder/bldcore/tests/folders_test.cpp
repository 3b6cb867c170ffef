// The work copy of a database folder, clearing (never through links, never a refused folder),
// copying, swapping, the nobody blanking, the builder mutex and the service check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/guards.h"
#include "pel/testing.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

using namespace lwdbbld;
using pel::testing::ReadFile;
using pel::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// A database folder: sources and database files ("s"/"S" names), other files, a subfolder.
void MakeDatabase(const std::string& db) {
  fs::create_directories(db + "/work");
  WriteFile(db + "/source", "<!DOCTYPE PLDATA>\n");
  WriteFile(db + "/source.oft", "oft");
  WriteFile(db + "/Stats", "S");
  WriteFile(db + "/LWDField.def", "def");
  // An "s" name below the top level: the copy that leaves out the sources must still take this
  // one.
  WriteFile(db + "/work/sinner", "in sub");
  WriteFile(db + "/work/other", "other");
}

// Paths are relative to the folder and sorted, because the iterator promises no order. It does not
// descend into linked folders, so a link shows up as a single name. A missing folder throws
// instead of giving an empty list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

using Names_ = std::vector<std::string>;

TEST(Backup, FolderWithoutSourceGivesOneAndNoCopy) {
  pel::testing::ScratchDir dir("bak");
  std::string db = dir / "db";
  fs::create_directories(db);
  WriteFile(db + "/other", "x");
  EXPECT_EQ(BackupDatabase(0, db, nullptr), 1);
  EXPECT_FALSE(fs::exists(db + ".bak"));
}

TEST(Backup, CommandDecidesWhatIsCopied) {
  struct Case {
    int command;
    Names_ expected;
  };
  // Command 0 leaves out the top-level names in "s" or "S" but takes work/sinner, command 1 copies
  // everything, and command 5 only clears the work copy and copies nothing.
  const Case cases[] = {
      {0, {"LWDField.def", "work", "work/other", "work/sinner"}},
      {1, {"LWDField.def", "Stats", "source", "source.oft", "work", "work/other", "work/sinner"}},
      {5, {"kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    pel::testing::ScratchDir dir("bak");
    std::string db = dir / "db";
    MakeDatabase(db);
    // A stale work copy: its "s" files and subfolders go, other files stay.
    fs::create_directories(db + ".bak/old");
    WriteFile(db + ".bak/source01", "old");
    WriteFile(db + ".bak/old/sx", "old");
    WriteFile(db + ".bak/kept", "k");
    // For the copying commands "kept" would survive the clearing and turn up in the result, so it
    // is removed to let their lists name copied files alone.
    if (c.command != 5) fs::remove(db + ".bak/kept");
    std::string copy;
    // The folder is given with a trailing slash, yet the work copy must be "db.bak" beside it and
    // not ".bak" inside it.
    EXPECT_EQ(BackupDatabase(c.command, db + "/", &copy), 0);
    EXPECT_EQ(copy, db + ".bak");
    EXPECT_EQ(Names(db + ".bak"), c.expected);
  }
}

TEST(Backup, LinkAsWorkCopyIsRefused) {
  pel::testing::ScratchDir dir("bak");
  std::string db = dir / "db";
  MakeDatabase(db);
  fs::create_directories(dir / "elsewhere");
  WriteFile(dir / "elsewhere/source", "keep me");
  fs::create_directory_symlink(dir / "elsewhere", db + ".bak");
  // Command 5 clears the work copy. If it went through the link, elsewhere/source would be deleted
  // as an "s" name.
  EXPECT_EQ(BackupDatabase(5, db, nullptr), -5);
  EXPECT_EQ(ReadFile(dir / "elsewhere/source"), "keep me");
}

TEST(Clear, NeverFollowsLinksOutOfTheFolder) {
  pel::testing::ScratchDir dir("clr");
  std::string db = dir / "db", outside = dir / "outside";
  fs::create_directories(db + "/deep");
  fs::create_directories(outside);
  WriteFile(outside + "/source", "outside");
  WriteFile(outside + "/sfile", "outside");
  WriteFile(db + "/source", "s");
  WriteFile(db + "/keep.txt", "k");
  WriteFile(db + "/deep/sx", "s");
  // Three ways out of the folder: a folder link with an ordinary name, a folder link with an "s"
  // name one level down, and a file link with an "s" name. Following the folder links would delete
  // both outside files. The subfolder "deep" holds nothing but "s" names, so it disappears as a
  // whole.
  fs::create_directory_symlink(outside, db + "/dirlink");
  fs::create_directory_symlink(outside, db + "/deep/sdirlink");
  fs::create_symlink(outside + "/sfile", db + "/slink");
  EXPECT_EQ(ClearFolder(db), 0);
  // The links of "s" names are gone themselves; a link of another name stays; nothing outside moved.
  EXPECT_EQ(Names(db), (Names_{"dirlink", "keep.txt"}));
  EXPECT_TRUE(fs::is_symlink(db + "/dirlink"));
  EXPECT_EQ(ReadFile(outside + "/source"), "outside");
  EXPECT_EQ(ReadFile(outside + "/sfile"), "outside");
}

TEST(Clear, RefusesEmptyRootAndHome) {
  pel::testing::ScratchDir dir("clr");
  std::string home = dir / "home";
  fs::create_directories(home);
  WriteFile(home + "/source", "mine");
  std::string saved = getenv("HOME") ? getenv("HOME") : "";
  // HOME points to a scratch folder during the test, so the refusal is tried on a home that may be
  // lost.
  setenv("HOME", home.c_str(), 1);
  // The last two spellings name the home folder by other text, so comparing the strings as given
  // would not be enough to refuse them. The check in the loop is an EXPECT, which lets the test
  // reach the line that sets HOME again.
  for (const std::string& folder : {std::string(), std::string("/"), home, home + "/", home + "/../home"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ClearFolder(folder), 1);
  }
  setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(ReadFile(home + "/source"), "mine");
}

TEST(Clear, SubfolderWithOtherFilesStopsTheWalk) {
  pel::testing::ScratchDir dir("clr");
  std::string db = dir / "db";
  fs::create_directories(db + "/work");
  WriteFile(db + "/work/other", "o");
  // "work" still holds a file that is not an "s" name and so cannot go. The result is 1, the same
  // value as for a refused folder.
  EXPECT_EQ(ClearFolder(db), 1);
  EXPECT_TRUE(fs::exists(db + "/work/other"));
}

TEST(Copy, LinksAreNotCopiedNorWrittenThrough) {
  pel::testing::ScratchDir dir("cpy");
  std::string from = dir / "from", to = dir / "to";
  fs::create_directories(from + "/sub");
  fs::create_directories(to);
  WriteFile(from + "/a", "new a");
  WriteFile(from + "/sub/b", "b");
  WriteFile(dir / "victim", "victim");
  fs::create_symlink(dir / "victim", from + "/link");
  // The target already has "a" as a link to the victim. Opening it for writing would put "new a"
  // into the victim, so the copy has to replace the link with a file of its own.
  fs::create_symlink(dir / "victim", to + "/a");
  EXPECT_EQ(CopyFolder(from, to), 0);
  EXPECT_EQ(Names(to), (Names_{"a", "sub", "sub/b"}));
  EXPECT_FALSE(fs::is_symlink(to + "/a"));
  EXPECT_EQ(ReadFile(to + "/a"), "new a");
  EXPECT_EQ(ReadFile(dir / "victim"), "victim");
}

TEST(Swap, ExchangesFolderAndWorkCopy) {
  pel::testing::ScratchDir dir("swp");
  std::string db = dir / "db";
  fs::create_directories(db);
  fs::create_directories(db + ".bak");
  WriteFile(db + "/source", "old");
  WriteFile(db + ".bak/source", "new");
  EXPECT_EQ(SwapWithBackup(db), 0);
  EXPECT_EQ(ReadFile(db + "/source"), "new");
  EXPECT_EQ(ReadFile(db + ".bak/source"), "old");
  EXPECT_FALSE(fs::exists(db + ".tmp"));
  // With no work copy left there is nothing to exchange, which has its own result, -11.
  fs::remove_all(db + ".bak");
  EXPECT_EQ(SwapWithBackup(db), -11);
}

// Blanks the text as the nobody command does, feeding it in pieces of `piece` bytes.
std::string Blank(const std::string& text, size_t piece) {
  // One blanker must see all pieces in order, since a tag or a double-byte character may begin in
  // one piece and end in the next. Finish comes after the last piece and may still add to the
  // output.
  BodyBlanker blanker;
  std::string out;
  for (size_t i = 0; i < text.size(); i += piece) blanker.Feed(text.data() + i, std::min(piece, text.size() - i), &out);
  blanker.Finish(&out);
  return out;
}

TEST(Nobody, BlanksEveryBodyKeepingLength) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In the first case "ab c", a line feed and "d" become four blanks, the line feed and one blank,
  // so lines keep their places. The CP932 pairs 82 A0 and 82 A2 each become 81 40, the double-byte
  // blank, which keeps the length. In "<bod<body>" the broken tag must not hide the whole one that
  // starts at the second "<". Without a complete "<body>" nothing changes.
  const Case cases[] = {
      {"<doc>\n<title>T</title><body>ab c\nd<x>e</doc>", "<doc>\n<title>T</title><body>    \n <x>e</doc>"},
      // A second body after one ended in the same piece.
      {"<body>one<a>mid<body>two<b>", "<body>   <a>mid<body>   <b>"},
      {"<body>\x82\xa0\x82\xa2 x", "<body>\x81\x40\x81\x40  "},
      {"<bod<body>y", "<bod<body> "},
      {"<body>", "<body>"},
      {"body>x<body", "body>x<body"},
  };
  for (const Case& c : cases) {
    // Pieces of 1, 2 and 3 bytes cut through the tags and the double-byte characters, while 4096
    // passes each text in one go. The result must not depend on it.
    for (size_t piece : {1, 2, 3, 7, 4096}) {
      SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(piece));
      std::string out = Blank(c.text, piece);
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(Nobody, RewritesOnlyGeneratedSources) {
  pel::testing::ScratchDir dir("nob");
  std::string db = dir / "db";
  fs::create_directories(db);
  std::string record = "<!DOCTYPE PLDATA>\n<doc>\n<_url>file:///x\n<body>secret\n</doc>\n";
  // Many records, so that bodies straddle every read of the file; "\x88\xa4" is double-byte.
  std::string big = "<!DOCTYPE PLDATA>\n", bigBlanked = big;
  for (int i = 0; i < 500; ++i) {
    std::string n = std::to_string(i);
    big += "<doc>\n<body>\x88\xa4 text " + n + "\n<_size>9\n</doc>\n";
    // After the double-byte blank come five blanks for " text" and one more than the digits of the
    // number for the blank and the number itself: for "499" that is 5 + 4 = 9, the length of "
    // text 499".
    bigBlanked += "<doc>\n<body>\x81\x40     " + std::string(n.size() + 1, ' ') + "\n<_size>9\n</doc>\n";
  }
  WriteFile(db + "/source", record);
  WriteFile(db + "/s20240101", big);
  WriteFile(db + "/source.siz", record);
  WriteFile(db + "/other", record);
  WriteFile(dir / "outside", record);
  fs::create_symlink(dir / "outside", db + "/slink");
  // A trailing backslash is accepted as a folder separator.
  EXPECT_EQ(BlankSourceBodies(db + "\\"), 0);
  EXPECT_EQ(ReadFile(db + "/source"), "<!DOCTYPE PLDATA>\n<doc>\n<_url>file:///x\n<body>      \n</doc>\n");
  EXPECT_EQ(ReadFile(db + "/s20240101"), bigBlanked);
  // "source.siz" starts with "s" but is no source, so the first letter alone does not choose the
  // files to rewrite.
  for (const char* kept : {"/source.siz", "/other"}) EXPECT_EQ(ReadFile(db + kept), record);
  EXPECT_EQ(ReadFile(dir / "outside"), record);
  // The same five names as before: the rewriting leaves no temporary file behind and the link is
  // still there.
  EXPECT_EQ(Names(db), (Names_{"other", "s20240101", "slink", "source", "source.siz"}));
  EXPECT_EQ(BlankBodiesInFile(db + "/missing"), -1);
}

TEST(Mutex, AbandonedByAnEndedBuilderIsTaken) {
  pid_t child = fork();
  if (child == 0) {
    HANDLE h = nullptr;
    // The child ends while it still holds the mutex. _exit also skips the exit handlers copied
    // from the test program, and the exit status carries the result to the parent.
    _exit(AcquireBuilderMutex(&h) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  HANDLE h = nullptr;
  // An abandoned mutex must give 1 just as a free one does; otherwise one builder that died would
  // block the next.
  EXPECT_EQ(AcquireBuilderMutex(&h), 1);
  EXPECT_NE(h, nullptr);
  ReleaseBuilderMutex(h);
  EXPECT_EQ(AcquireBuilderMutex(&h), 1);
  ReleaseBuilderMutex(h);
}

TEST(ServiceCheck, StoppedUnlessTheStateRootSaysOtherwise) {
  pel::testing::FreshStateRoot root;
  // No state file at all counts as stopped.
  EXPECT_EQ(SearchServiceIsStopped(), 1);
  fs::create_directories(root.path() + "/services");
  WriteFile(root.path() + "/services/VADUDI", "running\n");
  EXPECT_EQ(SearchServiceIsStopped(), 0);
  WriteFile(root.path() + "/services/VADUDI", "stopped\n");
  EXPECT_EQ(SearchServiceIsStopped(), 1);
}

}  // namespace

namespace {

// The body spans of generated records: the bytes nobody may change.
std::vector<bool> BodyBytes(const std::string& text) {
  std::vector<bool> body(text.size(), false);
  for (size_t at = text.find("<body>"); at != std::string::npos; at = text.find("<body>", at + 1)) {
    // The tag is six bytes long, so in "<body>ab<" bytes 6 and 7 are marked. A body without a
    // following "<" runs to the end of the text. Line feeds inside a body are marked as well, so
    // this mask alone does not show that they are kept.
    size_t end = text.find('<', at + 6);
    for (size_t i = at + 6; i < (end == std::string::npos ? text.size() : end); ++i) body[i] = true;
  }
  return body;
}

TEST(BuilderCommands, BackupNobodyAndSwap) {
  // A parameter that starts with "/" is a switch: the folder is named by its drive form.
  pel::testing::FreshStateRoot root;
  std::string db = root.path() + "/drive_c/DB";
  // The same folder as db: drive C: is the folder drive_c under the state root.
  const std::string param = "C:\\DB";
  MakeDatabase(db);
  std::string records = "<!DOCTYPE PLDATA>\n";
  for (int i = 0; i < 40; ++i)
    records += "<doc>\n<_url>file:///d" + std::to_string(i) + "\n<body>本文 text " + std::to_string(i) +
               "\n<title>t</title>\n<body>second body\n<_size>1\n</doc>\n";
  WriteFile(db + "/source", records);
  const std::string builder = pel::testing::BinPath("LWDBBLDJ");

  // The builder ends with 100 on success, not 0.
  ASSERT_EQ(pel::testing::RunProgram({builder, "/s", "backup", param}), 100);
  // The work copy is there but empty, as after command 5 above. Listing it would throw if it did
  // not exist.
  EXPECT_EQ(Names(db + ".bak"), Names_{});

  ASSERT_EQ(pel::testing::RunProgram({builder, "/s", "nobody", param}), 100);
  std::string blanked = ReadFile(db + "/source");
  // Must stop the test on a difference, because the loop below reads both texts by the same index.
  ASSERT_EQ(blanked.size(), records.size());
  std::vector<bool> body = BodyBytes(records);
  size_t changed = 0;
  for (size_t i = 0; i < records.size(); ++i)
    if (blanked[i] != records[i]) {
      ++changed;
      ASSERT_TRUE(body[i]) << "byte " << i << " outside a body changed";
    }
  // Without this a command that did nothing would pass the loop.
  EXPECT_GT(changed, 0u);
  // The records have "text" and "second" in their bodies alone, so the whole file can be searched.
  EXPECT_EQ(blanked.find("text"), std::string::npos);
  EXPECT_EQ(blanked.find("second"), std::string::npos);  // every body, also a second one in a record
  EXPECT_EQ(ReadFile(db + "/LWDField.def"), "def");

  // Only the work copy has this file, so finding it in the database folder proves the exchange.
  WriteFile(db + ".bak/marker", "copy");
  ASSERT_EQ(pel::testing::RunProgram({builder, "/s", "swap", param}), 100);
  EXPECT_EQ(ReadFile(db + "/marker"), "copy");
  EXPECT_EQ(ReadFile(db + ".bak/source"), blanked);
}

}  // namespace
