// File names, search paths, directories, file utilities, operating-system files, temporary
// files and the file exceptions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ovkit/environment.h"
#include "ovkit/filename.h"
#include "ovkit/msgreg.h"
#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "pel/inchild.h"
#include "pel/testing.h"
#include "recording_logger.h"
#include "win32/crtio.h"
#include "win32/windows.h"
#include "testhelp.h"

using namespace orvane;
using orvane::testing::Printed;
using orvane::testing::RecordingLogger;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

// Collects the bare names of files and directories alike. Each is copied into a string at once,
// since the next call may reuse the memory behind entry.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  OSDirectory d(dir.c_str(), AnyEntry);
  const char* entry;
  while (d.Next(nullptr, &entry, nullptr)) names.push_back(entry);
  return names;
}

// A failed ASSERT_EQ returns from this helper alone: the failure is recorded, but the calling test
// goes on.
void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path; }

// Gives the nine permission bits, or -1 for a name that cannot be examined, a value no real mode
// has.
int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Points the temporary-file settings at a folder of the test's own.
class TempFolder {
 public:
  // dir is a member, so it exists before this body runs and is destroyed after the destructor's
  // body: the variable is unset while the folder object is still alive.
  TempFolder() { setenv("ORVANE_TEMPDIR", dir.path().c_str(), 1); }
  ~TempFolder() { unsetenv("ORVANE_TEMPDIR"); }
  ScratchDir dir{"temps"};
};

}  // namespace

// File names

TEST(FileNameParts, SplitsDirectoryBaseAndExtension) {
  struct Case {
    const char* name;
    // The extension counts from the character after the dot: in the first name the dot is at 11
    // and the extension at 12. Offsets are in bytes, so two bytes of one character and a dot put
    // an extension at 3.
    int dir, base, ext;  // offsets into the name, -1 for none
  } cases[] = {
      {"C:\\ix\\terms.idx", 0, 6, 12},
      {".profile", -1, 0, -1},  // a leading dot starts no extension
      {"a/b.c", 0, 2, 4},
      {"dir\\sub.d\\name", 0, 10, -1},  // a dot of the directory is no extension
      {"noext", -1, 0, -1},
      {"表.idx", -1, 0, 3},  // the second byte of the first character is a backslash
      {"ix\\表", 0, 3, -1},
  };
  for (const Case& c : cases) {
    const char *dir, *base, *ext;
    int32_t length = -1;
    // The pieces come back as pointers into the name itself, null when absent, so subtracting the
    // name gives the offset. The base is subtracted without a null test, as each name here has
    // one.
    FileNameParts::ParsePieces(c.name, &dir, &base, &ext, &length);
    EXPECT_EQ(dir ? dir - c.name : -1, c.dir) << c.name;
    EXPECT_EQ(base - c.name, c.base) << c.name;
    EXPECT_EQ(ext ? ext - c.name : -1, c.ext) << c.name;
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.name)));
  }
  // Confirms that an escaped backslash counts as one character, which the offsets in the table
  // rest on.
  EXPECT_EQ(std::strlen("C:\\ix\\terms.idx"), 15u);
}

TEST(FileNameParts, AbsoluteNames) {
  // A drive letter is enough, even with no separator after the colon; so is a leading separator of
  // either kind.
  EXPECT_TRUE(FileNameParts::IsAbsoluteFileName("C:rel"));
  EXPECT_TRUE(FileNameParts::IsAbsoluteFileName("\\root"));
  EXPECT_TRUE(FileNameParts::IsAbsoluteFileName("/usr"));
  EXPECT_FALSE(FileNameParts::IsAbsoluteFileName("dir\\name"));
  EXPECT_FALSE(FileNameParts::IsAbsoluteFileName(""));
}

TEST(FileNameBuffer, SetAndReplaceExtension) {
  FileNameBuffer b;
  b.Set("a\\b.c", nullptr);
  // The directory part counts its separator and the base leaves out the extension: 2 and 1
  // characters, and 5 in all with the dot and the c.
  EXPECT_EQ(b.dirLength, 2);
  EXPECT_EQ(b.baseLength, 1);
  EXPECT_EQ(b.length, 5);
  b.SetExtension("d");
  EXPECT_STREQ(b.text, "a\\b.d");
  EXPECT_EQ(b.length, 5);
  b.SetExtension(".e");  // one leading dot is dropped
  EXPECT_STREQ(b.text, "a\\b.e");
  // Null takes away the extension together with its dot, so 5 characters become 3.
  b.SetExtension(nullptr);
  EXPECT_STREQ(b.text, "a\\b");
  EXPECT_EQ(b.length, 3);

  // With an extension given, the old one stays in the base name.
  b.Set("dir/x.idx", "bak");
  EXPECT_STREQ(b.text, "dir/x.idx.bak");
  // The base is now x.idx, 5 characters, and the total is 4 + 5 + 1 + 3 = 13.
  EXPECT_EQ(b.baseLength, 5);
  EXPECT_EQ(b.length, 13);
}

TEST(FileNameBuffer, NamesThatDoNotFitRaise) {
  FileNameBuffer b;
  // The limit is 1023 characters, which with the terminator makes 1024 bytes.
  std::string fits(1023, 'n');
  b.Set(fits.c_str(), nullptr);
  EXPECT_EQ(b.length, 1023);
  std::string tooLong(1024, 'n');
  EXPECT_THROW(b.Set(tooLong.c_str(), nullptr), FileException);
  // 1020 characters, a dot and three more make 1024, one too many; with two more it is 1023. The
  // call that raises has to leave the base in place, or the next one would not reach 1023.
  std::string base(1020, 'n');
  b.Set(base.c_str(), nullptr);
  EXPECT_THROW(b.SetExtension("idx"), FileException);
  b.SetExtension("id");
  EXPECT_EQ(b.length, 1023);
}

TEST(FileNameBuffer, FindAlongPathWithDefaultExtension) {
  ScratchDir root;
  MakeDir(root / "d1");
  MakeDir(root / "d2");
  WriteFile(root / "d2/lex.clx", "x");
  WriteFile(root / "d1/lex.bak", "x");
  // d1 comes first but holds lex.bak alone. A match on the base name would stop there; the default
  // extension makes the search go on to d2.
  Path path((root / "d1" + ";" + root / "d2").c_str(), NoCheck);
  FileNameBuffer b;
  char* found = b.Find(path, "lex", ".clx");
  EXPECT_STREQ(found, "lex.clx");
  // The result points into the buffer, at the name behind the directory: lex.clx has 7 characters.
  // It is good for as long as the buffer keeps this text.
  EXPECT_EQ(b.text + b.length - 7, found);
  EXPECT_EQ(std::string(b.text), root / "d2" + "\\lex.clx");
  // The separator that Find put in counts as part of the directory, hence the + 1.
  EXPECT_EQ(b.dirLength, static_cast<int32_t>((root / "d2").size()) + 1);

  // An absolute name that exists is taken as it stands, without searching.
  std::string absolute = root / "d1/lex.bak";
  EXPECT_EQ(std::string(b.Find(path, absolute.c_str())), absolute);

  try {
    b.Find(path, "missing", "clx");
    FAIL();
  } catch (const PathException& e) {
    // The exception names the file with the default extension added, and with the dot that was not
    // in the argument.
    EXPECT_STREQ(e.FileName(), "missing.clx");
    // Searching backwards from position 0 makes this a prefix test, so the error number that may
    // follow is left open.
    EXPECT_EQ(Printed(e).rfind("Could not find file \"missing.clx\" in path \"" + std::string(path.Text()) + "\"", 0), 0u);
  }
  EXPECT_THROW(b.Find(path, "missing", nullptr), PathException);
  EXPECT_THROW(b.Find(path, ""), InvalidArgument);
}

// Search paths

TEST(Path, SplitsTheStringAtSemicolons) {
  Path p("a;;c", NoCheck);
  // An empty piece between two semicolons is not skipped: it counts as a directory with an empty
  // name.
  ASSERT_EQ(p.DirectoryCount(), 3);
  EXPECT_STREQ(p.Directory(0), "a");
  EXPECT_STREQ(p.Directory(1), "");
  EXPECT_STREQ(p.Directory(2), "c");
  EXPECT_STREQ(p.Text(), "a;;c");
  p.AddDir("d");  // the destructor frees the copies it appended
  EXPECT_EQ(p.DirectoryCount(), 4);
  EXPECT_STREQ(p.Directory(3), "d");
}

TEST(Path, CheckModesAtConstruction) {
  ScratchDir root;
  MakeDir(root / "data");
  std::ostringstream trace;
  // The tracer's stream and modes are static and shared. They are saved here and put back before
  // the checks, because trace is a local and the pointer would dangle after the test.
  std::ostream* savedStream = Tracer::traceStream;
  uint32_t savedModes = Tracer::globalMode;
  Tracer::traceStream = &trace;
  Tracer::globalMode |= WarningMode;
  {
    // A relative directory is checked against the directories before it.
    Path p((root.path() + ";data;nothere").c_str(), WarnMissing);
    // WarnMissing reports the missing directory but keeps it in the path. data causes no warning,
    // since it exists under the first directory.
    EXPECT_EQ(p.DirectoryCount(), 3);
  }
  Tracer::traceStream = savedStream;
  Tracer::globalMode = savedModes;
  EXPECT_EQ(trace.str(), "Directory not found: nothere\n");

  EXPECT_NO_THROW(Path((root.path() + ";data").c_str(), RequireDirs));
  EXPECT_THROW(Path((root.path() + ";nothere").c_str(), RequireDirs), PathException);
}

TEST(Path, LookupAndIteration) {
  ScratchDir root;
  MakeDir(root / "d1");
  MakeDir(root / "d2");
  WriteFile(root / "d2/x", "");
  WriteFile(root / "d2/y", "");
  WriteFile(root / "d1/y", "");
  Path p((root / "d1" + ";" + root / "d2").c_str(), NoCheck);

  const char* first = p.LookupEntry("x", FileEntry);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first), root / "d2" + "\\x");
  const char* second = p.LookupEntry("y", AnyEntry);
  // This is why results are copied into strings before the next lookup: a caller still holding
  // first now sees the name of y.
  EXPECT_EQ(second, first);  // the shared result buffer, overwritten
  EXPECT_EQ(std::string(second), root / "d1" + "\\y");
  EXPECT_EQ(p.LookupEntry("x", DirectoryEntry), nullptr);
  EXPECT_EQ(p.LookupEntry("z", AnyEntry), nullptr);

  std::string absolute = root / "d2";
  // For an absolute name the caller's own pointer comes back instead of the shared buffer. The
  // kind is tested all the same, so asking for a file here gives null.
  EXPECT_EQ(p.LookupEntry(absolute.c_str(), DirectoryEntry), absolute.c_str());
  EXPECT_EQ(p.LookupEntry(absolute.c_str(), FileEntry), nullptr);
  EXPECT_THROW(p.EnsureEntry("z", FileEntry), PathException);
  EXPECT_EQ(p.Exists(absolute.c_str()), 1);

  // One directory ends in a slash and the other in a backslash; the join has to cope with a
  // separator that is already there.
  Path trailing((root / "d2" + "/;" + root / "d1" + "\\").c_str(), NoCheck);  // directories ending in a separator
  EXPECT_NE(trailing.LookupEntry("x", FileEntry), nullptr);
  EXPECT_NE(trailing.LookupEntry("y", FileEntry), nullptr);

  Path relative((root.path() + ";d1").c_str(), NoCheck);
  EXPECT_EQ(relative.Exists("d1"), 1);  // found in the first directory
  EXPECT_EQ(relative.Exists("nothere"), 0);

  std::vector<std::string> seen;
  // The iterator goes on after a hit, so both files named y come out in path order, where
  // LookupEntry stops at the first.
  Path::Iterator it(p, "y", FileEntry);
  const char* name;
  while (it.Next(&name)) seen.push_back(name);
  EXPECT_EQ(seen, (std::vector<std::string>{root / "d1" + "\\y", root / "d2" + "\\y"}));

  std::string file = root / "d2/x";
  // An absolute pattern does not depend on the path's directories: it is given once if it exists
  // with the right kind, and then the iterator ends.
  Path::Iterator once(p, file.c_str(), FileEntry);
  ASSERT_EQ(once.Next(&name), 1);
  EXPECT_EQ(std::string(name), file);
  EXPECT_EQ(once.Next(&name), 0);
  Path::Iterator none(p, file.c_str(), DirectoryEntry);
  EXPECT_EQ(none.Next(&name), 0);

  // Without a pattern the iterator yields the directories that exist.
  Path mixed((root / "d1" + ";" + root / "gone").c_str(), NoCheck);
  Path::Iterator dirs(mixed, nullptr, AnyEntry);
  ASSERT_EQ(dirs.Next(&name), 1);
  EXPECT_EQ(std::string(name), root / "d1");
  EXPECT_EQ(dirs.Next(&name), 0);
}

TEST(Path, EntryNamesThatDoNotFitRaise) {
  ScratchDir root;
  Path p(root.path().c_str(), NoCheck);
  // Directory, separator and name come to exactly 1024 characters, which leaves no room for the
  // terminator. One character less fits, and the name is then simply not found.
  std::string longName(1024 - root.path().size() - 1, 'e');
  EXPECT_THROW(p.LookupEntry(longName.c_str(), AnyEntry), FileException);
  longName.pop_back();
  EXPECT_EQ(p.LookupEntry(longName.c_str(), AnyEntry), nullptr);
}

// Directories

TEST(OSDirectory, ExistenceByKind) {
  ScratchDir root;
  WriteFile(root / "f", "");
  std::string dir = root.path(), file = root / "f", missing = root / "nothing";
  struct Case {
    const std::string* name;
    // The table ends with a kind of 7, which is none of those used elsewhere here: it matches
    // nothing, not even a directory that exists.
    EntryKind kind;
    int expected;
  } cases[] = {
      {&dir, AnyEntry, 1},      {&dir, DirectoryEntry, 1},      {&dir, FileEntry, 0},
      {&file, FileEntry, 1},    {&file, DirectoryEntry, 0},     {&missing, AnyEntry, 0},
      {&missing, FileEntry, 0}, {&dir, static_cast<EntryKind>(7), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OSDirectory::EntryExists(c.name->c_str(), c.kind), c.expected) << *c.name << c.kind;
}

TEST(OSDirectory, StepsFilesOfItsKindAndStartsAgain) {
  ScratchDir root;
  WriteFile(root / "a", "");
  WriteFile(root / "b", "");
  MakeDir(root / "s");
  OSDirectory d(root.path().c_str(), FileEntry);
  std::set<std::string> names;
  const char *full, *entry;
  EntryKind kind = AnyEntry;
  while (d.Next(&full, &entry, &kind)) {
    EXPECT_EQ(kind, FileEntry);
    EXPECT_EQ(std::string(full), root.path() + "\\" + entry);
    names.insert(entry);
  }
  EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
  // Next returned 0 once, at the end of the search, and this call starts over. A loop therefore
  // has to stop at that 0.
  ASSERT_EQ(d.Next(&full, &entry, nullptr), 1);  // a new search from the first entry
  EXPECT_TRUE(names.count(entry));

  // One entry of the new search has already been taken when the kind changes, and the directory s
  // must still be found.
  d.SetKind(DirectoryEntry);
  ASSERT_EQ(d.Next(nullptr, &entry, &kind), 1);
  EXPECT_STREQ(entry, "s");
  EXPECT_EQ(kind, DirectoryEntry);
  EXPECT_EQ(d.Next(nullptr, &entry, nullptr), 0);

  // A missing folder behaves like an empty one and raises nothing, unlike the null and the
  // overlong name below.
  OSDirectory gone((root / "gone").c_str(), AnyEntry);
  EXPECT_EQ(gone.Next(&full, &entry, nullptr), 0);
  EXPECT_THROW(OSDirectory(nullptr), InvalidArgument);
  std::string tooLong(1023, 'd');
  EXPECT_THROW(OSDirectory(tooLong.c_str()), FileException);
}

// File utilities

TEST(FileUtil, FindPrefersTheSuffixedName) {
  ScratchDir root;
  Path p(root.path().c_str(), NoCheck);
  FileNameBuffer name;
  // The folder is filled step by step: with no file the search raises, with data alone it falls
  // back to the bare name, and with both files the suffixed one wins. The buffer receives the name
  // that matched.
  EXPECT_THROW(FileUtil::FindFile(p, "data", ".stt", &name, FileEntry), PathException);
  WriteFile(root / "data", "");
  EXPECT_EQ(std::string(FileUtil::FindFile(p, "data", ".stt", &name, FileEntry)), root.path() + "\\data");
  EXPECT_STREQ(name.text, "data");
  WriteFile(root / "data.stt", "");
  EXPECT_EQ(std::string(FileUtil::FindFile(p, "data", ".stt", &name, FileEntry)), root.path() + "\\data.stt");
  EXPECT_STREQ(name.text, "data.stt");

  // An absolute name with the suffix is handed back whole.
  std::string absolute = root / "data";
  EXPECT_EQ(std::string(FileUtil::FindFile(p, absolute.c_str(), ".stt", nullptr, FileEntry)), absolute + ".stt");
}

TEST(FileUtil, CreateTruncatesAndKeepsTheBareName) {
  ScratchDir root;
  WriteFile(root / "stats.stt", "old contents");
  FileNameBuffer name;
  std::ostringstream errors;
  // The caller owns the returned object and has to delete it, as is done before the emptied file
  // is read.
  OSFile* f = FileUtil::CreateFile(root.path().c_str(), "stats", ".stt", &name, "statistics store", errors);
  EXPECT_STREQ(name.text, "stats.stt");
  EXPECT_EQ(std::string(f->Name()), root / "stats.stt");
  EXPECT_EQ(f->AccessMode(), 2);
  delete f;
  EXPECT_EQ(ReadFile(root / "stats.stt"), "");
  EXPECT_TRUE(errors.str().empty());

  EXPECT_THROW(FileUtil::CreateFile((root / "nodir").c_str(), "x", nullptr, &name, "statistics store", errors),
               FileException);
  // The failure is told twice, as a line in the stream and as an exception. With a null suffix the
  // name stays x.
  EXPECT_EQ(errors.str(), "Could not create statistics store " + root / "nodir/x" + "\n");
}

TEST(FileUtil, OpenReadOnlyOrComplain) {
  ScratchDir root;
  WriteFile(root / "tab.oft", "abc");
  Path p(root.path().c_str(), NoCheck);
  std::ostringstream errors;
  FileNameBuffer name;
  OSFile* f = FileUtil::OpenFile(p, "tab", ".oft", 0, "object file table", &name, errors);
  EXPECT_EQ(f->AccessMode(), 0);
  // The read-only mode is enforced by the system: even a direct write on the descriptor fails.
  EXPECT_LT(write(f->Descriptor(), "x", 1), 0);
  delete f;
  EXPECT_EQ(ReadFile(root / "tab.oft"), "abc");

  // Held by a handle that shares nothing: the open fails after the file was found.
  HANDLE holder = CreateFileA((root / "tab.oft").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // If the holder had not been opened, the next open would meet no conflict and prove nothing.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_THROW(FileUtil::OpenFile(p, "tab", ".oft", 1, "object file table", &name, errors), FileException);
  CloseHandle(holder);
  EXPECT_EQ(errors.str(), "Could not open object file table " + root.path() + "\\tab.oft\n");
  EXPECT_THROW(FileUtil::OpenFile(p, "none", nullptr, 0, "object file table", &name, errors), PathException);
  std::string complaints = errors.str();
  EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1);  // no complaint for a missing file
}

// Operating-system files

TEST(OSFile, OpenFlagsAndFailures) {
  ScratchDir root;
  std::string name = root / "f.dat";
  {
    OSFile f(name.c_str(), 2, kOpenCreate | kOpenExclusive);
    EXPECT_EQ(write(f.Descriptor(), "hello", 5), 5);
    // The second argument is the origin: 2 is the end and 1 the current position. The calls thus
    // read off the size, 5, and after truncation the position, 0.
    EXPECT_EQ(f.Seek(0, 2), 5);
    f.TruncateToSize(2);
    EXPECT_EQ(f.Seek(0, 1), 0);  // positioned at the start
    f.SynchronizeOutput();
  }
  EXPECT_EQ(ReadFile(name), "he");

  try {
    // With the exclusive flag an existing name raises a class of its own, so it can be told from
    // other failures.
    OSFile again(name.c_str(), 2, kOpenCreate | kOpenExclusive);
    FAIL();
  } catch (const FileAlreadyExistsException& e) {
    EXPECT_EQ(e.ErrorNumber(), EEXIST);
    EXPECT_EQ(Printed(e), "Could not create file (because it already exists) \"" + name + "\": [" +
                              std::to_string(EEXIST) + "] " + std::strerror(EEXIST));
  }
  try {
    OSFile missing((root / "none").c_str(), 0, 0);
    FAIL();
  } catch (const FileException& e) {
    // ClassName gives the failure as text and not a C++ type name; a failed Remove further down
    // gives another text.
    EXPECT_STREQ(e.ClassName(), "Could not open file");
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
  }

  // The two parts are joined as they stand, so the slash has to come with the second.
  OSFile joined(root.path().c_str(), "/f.dat", 0, 0);
  EXPECT_EQ(std::string(joined.Name()), name);
  joined.SynchronizeOutput();  // read-only: nothing to do, nothing to fail
  EXPECT_THROW(joined.TruncateToSize(0), FileException);
  EXPECT_THROW(joined.Seek(-1, 0), FileException);
  // Remove goes by the name and so works after Close. A second Remove fails because the name is
  // gone.
  joined.Close();
  joined.Remove();
  EXPECT_EQ(access(name.c_str(), F_OK), -1);
  try {
    joined.Remove();
    FAIL();
  } catch (const FileException& e) {
    EXPECT_STREQ(e.ClassName(), "Could not delete file");
  }
  EXPECT_THROW(OSFile(nullptr, 0, 0), InvalidArgument);
  EXPECT_THROW(OSFile(nullptr, ".x", 0, 0), InvalidArgument);
}

TEST(OSFile, FilesAreCreatedWithOwnerRights) {
  ScratchDir root;
  // With a mask of 0 the requested mode arrives unchanged. The mask belongs to the whole process,
  // so it is put back as soon as the one file exists.
  mode_t old = umask(0);
  { OSFile f((root / "new").c_str(), 2, kOpenCreate); }
  umask(old);
  EXPECT_EQ(ModeOf(root / "new") & 0600, 0600);
}

TEST(FileExceptions, PrintedAndReported) {
  RecordingLogger log;
  // The exceptions pick up errno when they are built, so it is set directly before each
  // construction that depends on it.
  errno = EACCES;
  OSException os(nullptr, nullptr);
  EXPECT_EQ(Printed(os), std::string("OS Exception: [") + std::to_string(EACCES) + "] " + std::strerror(EACCES));
  os.Report();
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].number, 1000u);
  EXPECT_EQ(log.messages[0].args[1], std::to_string(EACCES));

  errno = 0;
  FileException quiet(nullptr, "Failure reading file");
  // Without an error number, as the report says it: no "[0] Success".
  EXPECT_EQ(Printed(quiet), "Failure reading file \"(no file name given)\"");
  quiet.Report();
  // Report picks its message by the error number: 1002 without one and 1001 with one. Path
  // exceptions do the same with 1004 and 1003.
  EXPECT_EQ(log.messages.back().number, 1002u);
  EXPECT_EQ(log.messages.back().text.rfind("FileException: Failure reading file (no file name given)", 0), 0u);
  errno = EIO;
  FileException loud("x.dat", "Failure writing file");
  loud.Report();
  EXPECT_EQ(log.messages.back().number, 1001u);
  // A name joined from a folder of the other form shows one separator throughout; a trail byte
  // that is a backslash stays ("表" is 0x95 0x5C).
  const struct {
    // The start of the name decides the form: one that begins with a slash is shown with slashes,
    // one that begins with a drive letter with backslashes.
    const char* name;
    const char* shown;
  } names[] = {{"/tmp/box\\source.dbi", "/tmp/box/source.dbi"},
               {"C:\\db/box/source.dbi", "C:\\db\\box\\source.dbi"},
               {"/tmp/\x95\x5C/box\\s", "/tmp/\x95\x5C/box/s"},
               {"\x95\x5C\\a/b", "\x95\x5C\\a\\b"},
               {"box\\source.siz", "box\\source.siz"}};
  for (const auto& n : names) EXPECT_STREQ(FileException(n.name, "x").FileName(), n.shown) << n.name;

  struct Case {
    EntryKind kind;
    const char* word;
  } kinds[] = {{FileEntry, "file"}, {DirectoryEntry, "directory"}, {AnyEntry, "file or directory"}};
  for (const Case& c : kinds) {
    errno = ENOENT;
    PathException e("lex", "a;b", c.kind);
    EXPECT_EQ(Printed(e), std::string("Could not find ") + c.word + " \"lex\" in path \"a;b\": [" +
                              std::to_string(ENOENT) + "] " + std::strerror(ENOENT));
    e.Report();
    EXPECT_EQ(log.messages.back().number, 1003u);
    EXPECT_EQ(log.messages.back().args[0], c.word);
  }
  errno = 0;
  PathException nopath("lex", nullptr, FileEntry);
  EXPECT_STREQ(nopath.SearchedPath(), "(no path given)");
  nopath.Report();
  EXPECT_EQ(log.messages.back().number, 1004u);
  PathException copy(nopath);
  EXPECT_STREQ(copy.SearchedPath(), "(no path given)");
  EXPECT_STREQ(copy.FileName(), "lex");
}

// Temporary files. The folder, the name prefix and the kept files are the process's, read or
// made at the first use: each test that depends on them runs in a child of its own.

TEST(TempFiles, ReleasedFilesAreReusedEmpty) {
  pel::testing::InChildProcess([] {
    TempFolder temps;
    std::string first;
    {
      OSFile t;
      // The name is copied into a string because the object is gone when the file is looked for
      // again.
      first = t.Name();
      EXPECT_TRUE(t.IsTemporary());
      EXPECT_EQ(first.rfind(temps.dir.path() + "/TMP", 0), 0u);
      EXPECT_EQ(ModeOf(first), 0600);
      EXPECT_EQ(write(t.Descriptor(), "data", 4), 4);
    }
    EXPECT_EQ(access(first.c_str(), F_OK), 0);  // kept for the next request
    OSFile again;
    EXPECT_EQ(std::string(again.Name()), first);
    // Seeking to the end gives the size: the four bytes written earlier are gone from the reused
    // file.
    EXPECT_EQ(again.Seek(0, 2), 0);
    OSFile other;  // the list is empty now: a new name
    EXPECT_NE(std::string(other.Name()), first);
  });
}

TEST(TempFiles, NamesLeaveTheEnvironmentAlone) {
  pel::testing::InChildProcess([] {
    TempFolder temps;
    setenv("ORVANE_TEMPFILEPREFIX", "ovk", 1);
    // TMP must neither be used, as the folder set above wins, nor be changed. This is checked once
    // while it is set and once while it is not.
    setenv("TMP", "/elsewhere", 1);
    char* name = OSFile::GenerateTempFileName();
    EXPECT_STREQ(getenv("TMP"), "/elsewhere");
    EXPECT_EQ(std::string(name).rfind(temps.dir.path() + "/ovk", 0), 0u);
    EXPECT_EQ(ModeOf(name), 0600);  // reserved by creating it
    unsetenv("TMP");
    char* second = OSFile::GenerateTempFileName();
    EXPECT_EQ(getenv("TMP"), nullptr);
    EXPECT_STRNE(name, second);
    // The names are handed over to the caller, who releases them with free and not with delete.
    std::free(name);
    std::free(second);
    unsetenv("ORVANE_TEMPFILEPREFIX");
  });
}

TEST(TempFiles, MissingFolderIsMadeAndUnusableFolderRaises) {
  pel::testing::InChildProcess([] {
    ScratchDir root;
    setenv("ORVANE_TEMPDIR", (root / "new").c_str(), 1);
    OSFile inUse;  // kept, so that the next request cannot reuse it
    EXPECT_EQ(Entries(root / "new").size(), 1u);
    // A plain file where the folder should be fails whatever rights the user running the test has.
    WriteFile(root / "plain", "");
    // The shell variable was read once; a value set now replaces it.
    Environment::SetValue("TempDir", (root / "plain").c_str());
    try {
      OSFile t;
      FAIL();
    } catch (const FileException& e) {
      EXPECT_STREQ(e.ClassName(), "Could not create temporary file in");
      EXPECT_EQ(std::string(e.FileName()), root / "plain");
    }
    unsetenv("ORVANE_TEMPDIR");
  });
}

TEST(TempFiles, ListDeletesWhatItHolds) {
  ScratchDir root;
  TempFPList list;
  EXPECT_FALSE(list.DeleteOne());
  EXPECT_FALSE(list.DeleteAll());
  for (const char* n : {"a", "b", "c"}) {
    std::string path = root / n;
    WriteFile(path, "x");
    int fd = open(path.c_str(), O_RDWR);
    // The list takes over the name and the open descriptor, hence the strdup: path itself dies
    // with this round of the loop.
    list.SaveTempFile(strdup(path.c_str()), fd);
  }
  std::string closed = root / "closed";
  WriteFile(closed, "");
  list.SaveTempFile(strdup(closed.c_str()), -1);  // nothing to keep open: deleted at once
  EXPECT_EQ(access(closed.c_str(), F_OK), -1);
  EXPECT_EQ(list.Count(), 3);

  char* name;
  int32_t fd;
  // The last file saved is the first to come out, here c. Its name and descriptor are then the
  // caller's, who saves them again so that DeleteAll meets all three files.
  ASSERT_TRUE(list.PopTempFile(&name, &fd));
  EXPECT_EQ(std::string(name), root / "c");
  list.SaveTempFile(name, fd);

  // One file already gone: the others are still deleted, then the failure is raised.
  unlink((root / "b").c_str());
  EXPECT_THROW(list.DeleteAll(), FileException);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Entries(root.path()).empty());
}

TEST(TempFiles, OpenOutOfDescriptorsGivesUpAKeptTemporaryFile) {
  pel::testing::InChildProcess([] {
    TempFolder temps;
    std::string kept;
    {
      OSFile t;
      kept = t.Name();
    }
    ScratchDir dir;
    WriteFile(dir / "f", "x");
    // The same open once with descriptors to spare, so that the sanitizer's type checks of the
    // layer's objects are settled before none are left.
    { OSFile warm((dir / "f").c_str(), 0, 0); }
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Just the soft limit is lowered, so the old value can be restored without special rights, and
    // the loop below ends after at most 256 descriptors.
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    // None left: the layer's open needs one, for the file (its share claim takes the lock file's
    // description that the warm open's claim left).
    int direct = _open((dir / "f").c_str(), _O_RDONLY);  // no room without the kept file
    // The outcome is stored and checked after the fillers are closed and the limit is restored,
    // since reporting a failure may itself need a descriptor.
    bool opened = false;
    try {
      // The constructor deletes the kept temporary file, whose descriptor then serves this open.
      // The direct _open above has no such way out and fails.
      OSFile f((dir / "f").c_str(), 0, 0);
      opened = true;
    } catch (const FileException&) {
    }
    for (int fd : fillers) close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LT(direct, 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(access(kept.c_str(), F_OK), -1);  // the kept file made room and is gone
  });
}

TEST(TempFiles, NoneLeftAfterTheProgramEnds) {
  ScratchDir temps;
  // The program started below inherits this variable. It is run to its end before the folder is
  // searched for files left behind.
  setenv("TEMP", temps.path().c_str(), 1);  // the default of the temporary folder
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovkit_tempfiles")}), 0);
  unsetenv("TEMP");
  EXPECT_TRUE(Entries(temps.path()).empty());
}
