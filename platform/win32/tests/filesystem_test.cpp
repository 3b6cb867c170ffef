// The file-system door on a scratch drive: listings and kinds that never follow a link, trees
// removed, emptied and copied without leaving their root or passing a link, refusals of the
// paths no walk may touch, and whole files read and written (durably through an exclusive
// temporary name).
#include <fcntl.h>

#include <algorithm>
#include <map>

#include "filetest.h"
#include "win32/filesystem.h"

namespace fs = pel::win32::fs;

namespace {

class FileSystem : public DriveD {
 protected:
  void SetUp() override {
    DriveD::SetUp();
    // D:\tree holds files, a Japanese folder, and links to a folder and a file outside it.
    ASSERT_TRUE(CreateDirectoryA("D:\\tree", nullptr));
    ASSERT_TRUE(CreateDirectoryA("D:\\tree\\日本語", nullptr));
    Make("D:\\tree\\a.txt", "alpha");
    Make("D:\\tree\\日本語\\中.txt", "naka");
    ASSERT_TRUE(CreateDirectoryA("D:\\outside", nullptr));
    Make("D:\\outside\\keep.txt", "keep");
    ASSERT_EQ(symlink(Disk("outside").c_str(), Disk("tree/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(Disk("outside/keep.txt").c_str(), Disk("tree/filelink").c_str()), 0);
  }
  static std::map<std::string, fs::Kind> Kinds(const std::vector<fs::Entry>& entries) {
    std::map<std::string, fs::Kind> out;
    for (const auto& e : entries) out[e.name] = e.kind;
    return out;
  }
  bool OutsideIntact() const { return Exists(Disk("outside/keep.txt")) && Exists(Disk("outside")); }
};

}  // namespace

TEST_F(FileSystem, ListingAndKindsNeverFollowALink) {
  auto entries = fs::ListFolder("D:\\tree");
  ASSERT_TRUE(entries);
  EXPECT_EQ(Kinds(*entries), (std::map<std::string, fs::Kind>{{"a.txt", fs::Kind::File},
                                                              {"日本語", fs::Kind::Folder},
                                                              {"dirlink", fs::Kind::Link},
                                                              {"filelink", fs::Kind::Link}}));
  auto a = std::find_if(entries->begin(), entries->end(), [](const fs::Entry& e) { return e.name == "a.txt"; });
  EXPECT_EQ(a->size, 5u);

  EXPECT_EQ(fs::KindOf("D:\\tree\\dirlink"), fs::Kind::Link);
  EXPECT_EQ(fs::TargetKindOf("D:\\tree\\dirlink"), fs::Kind::Folder);
  EXPECT_EQ(fs::KindOf("D:\\tree\\filelink"), fs::Kind::Link);
  EXPECT_TRUE(fs::IsFile("D:\\tree\\filelink"));
  EXPECT_TRUE(fs::IsFolder("D:\\tree\\日本語"));
  // A Linux path in the system's form (CP932 names) maps as a drive path does.
  EXPECT_EQ(fs::KindOf(Root() + "/tree/日本語/中.txt"), fs::Kind::File);
  EXPECT_EQ(fs::KindOf("D:\\tree\\none"), fs::Kind::Missing);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(fs::ListFolder("D:\\tree\\a.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(fs::ListFolder("D:\\none"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(fs::RealPath("D:\\tree\\dirlink\\keep.txt"), std::optional<std::string>("D:\\outside\\keep.txt"));
  EXPECT_EQ(fs::RealPath("D:\\tree\\日本語\\..\\a.txt"), std::optional<std::string>("D:\\tree\\a.txt"));
  EXPECT_FALSE(fs::RealPath("D:\\tree\\none"));
}

TEST_F(FileSystem, RemoveTreeTakesTheTreeAndItsLinksButNothingTheyPointTo) {
  ASSERT_TRUE(fs::RemoveTree("D:\\tree", "D:\\"));
  EXPECT_FALSE(Exists(Disk("tree")));
  EXPECT_TRUE(OutsideIntact());
  // Nothing there is no failure; a link at the top is removed itself.
  EXPECT_TRUE(fs::RemoveTree("D:\\tree", "D:\\"));
  ASSERT_EQ(symlink(Disk("outside").c_str(), Disk("top").c_str()), 0);
  EXPECT_TRUE(fs::RemoveTree("D:\\top", "D:\\"));
  EXPECT_FALSE(Exists(Disk("top")));
  EXPECT_TRUE(OutsideIntact());
}

TEST_F(FileSystem, EveryForbiddenTreeIsRefusedWithNothingTouched) {
  const std::string home = getenv("HOME") ? getenv("HOME") : "/root";
  struct Case {
    std::string path, root;
  } cases[] = {
      {"", "D:\\"},
      {"D:\\tree", ""},
      {"/", "/"},
      {home, "/"},
      {home + "/", "/"},
      {"D:\\outside", "D:\\tree"},         // outside the root
      {"D:\\tree\\..\\outside", "D:\\tree"},  // out again through ".."
      {"D:\\tree\\dirlink\\keep.txt", "D:\\tree"},  // out through a link in the folder part
      {"D:\\tree", "D:\\tree"},            // the root itself
  };
  for (const auto& c : cases) {
    fs::TreeFailure failure;
    EXPECT_FALSE(fs::RemoveTree(c.path, c.root, {}, &failure)) << c.path << " in " << c.root;
    EXPECT_EQ(failure.step, fs::TreeStep::Refused) << c.path;
  }
  for (const std::string& top : {std::string(), std::string("/"), home, Root() + "/none"}) {
    fs::TreeFailure failure;
    EXPECT_FALSE(fs::EmptyFolder(top, {}, &failure)) << top;
    EXPECT_EQ(failure.step, fs::TreeStep::Refused) << top;
    EXPECT_FALSE(fs::CopyTree("D:\\tree", top)) << top;
    EXPECT_FALSE(fs::CopyTree(top, "D:\\outside")) << top;
  }
  for (const std::string& top : {std::string(), std::string("/"), home, std::string("/tmp/..")})
    EXPECT_TRUE(fs::IsRefusedTop(top)) << top;
  EXPECT_FALSE(fs::IsRefusedTop("D:\\tree"));
  EXPECT_TRUE(Exists(Disk("tree/a.txt")));
  EXPECT_TRUE(Exists(Disk(U8(u8"tree/日本語"))));
  EXPECT_TRUE(OutsideIntact());
}

TEST_F(FileSystem, EmptyingKeepsWhatTheRulesLeaveAndSaysWhatWasHeld) {
  fs::TreeRules rules;
  rules.leave = [](const fs::Entry& e, int depth) { return depth == 0 && e.name == "a.txt"; };
  ASSERT_TRUE(fs::EmptyFolder("D:\\tree", rules));
  auto left = fs::ListFolder("D:\\tree");
  ASSERT_TRUE(left);
  EXPECT_EQ(Kinds(*left), (std::map<std::string, fs::Kind>{{"a.txt", fs::Kind::File}}));
  EXPECT_TRUE(OutsideIntact());

  // A file held without delete sharing is kept as DeleteFileA keeps it, unless asked otherwise.
  HANDLE held = CreateFileA("D:\\tree\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  fs::TreeFailure failure;
  EXPECT_FALSE(fs::EmptyFolder("D:\\tree", {}, &failure));
  EXPECT_EQ(failure.step, fs::TreeStep::FileDeletion);
  EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  fs::TreeRules unlinking;
  unlinking.windowsDeletes = false;
  EXPECT_TRUE(fs::EmptyFolder("D:\\tree", unlinking));
  EXPECT_FALSE(Exists(Disk("tree/a.txt")));
  CloseHandle(held);
}

TEST_F(FileSystem, CopyTreeCopiesFilesAndFoldersButNoLink) {
  ASSERT_TRUE(CreateDirectoryA("D:\\copy", nullptr));
  // A link in the target is replaced, not written through.
  ASSERT_EQ(symlink(Disk("outside/keep.txt").c_str(), Disk("copy/a.txt").c_str()), 0);
  ASSERT_TRUE(fs::CopyTree("D:\\tree", "D:\\copy"));
  EXPECT_EQ(pel::testing::ReadFile(Disk("copy/a.txt")), "alpha");
  EXPECT_EQ(fs::KindOf("D:\\copy\\a.txt"), fs::Kind::File);
  EXPECT_EQ(pel::testing::ReadFile(Disk("copy/" + U8(u8"日本語/中.txt"))), "naka");
  EXPECT_EQ(fs::KindOf("D:\\copy\\dirlink"), fs::Kind::Missing);
  EXPECT_EQ(fs::KindOf("D:\\copy\\filelink"), fs::Kind::Missing);
  EXPECT_EQ(pel::testing::ReadFile(Disk("outside/keep.txt")), "keep");
  // Times come along.
  struct stat from, to;
  ASSERT_EQ(stat(Disk("tree/a.txt").c_str(), &from), 0);
  ASSERT_EQ(stat(Disk("copy/a.txt").c_str(), &to), 0);
  EXPECT_EQ(from.st_mtim.tv_sec, to.st_mtim.tv_sec);
  EXPECT_EQ(from.st_mtim.tv_nsec, to.st_mtim.tv_nsec);
}

TEST_F(FileSystem, WholeFilesAreReadAndWrittenWithTheirErrors) {
  EXPECT_EQ(fs::ReadWholeFile("D:\\tree\\日本語\\中.txt"), std::optional<std::string>("naka"));
  EXPECT_EQ(fs::ReadWholeFile("D:\\tree\\filelink"), std::optional<std::string>("keep"));
  EXPECT_FALSE(fs::ReadWholeFile("D:\\tree\\a.txt", 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(fs::ReadFileHead("D:\\tree\\a.txt", 3), std::optional<std::string>("alp"));
  EXPECT_EQ(fs::ReadFileHead("D:\\tree\\a.txt", 99), std::optional<std::string>("alpha"));
  EXPECT_FALSE(fs::ReadWholeFile("D:\\tree\\日本語"));
  EXPECT_FALSE(fs::ReadWholeFile("D:\\tree\\none"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  const std::string body("line\0with a NUL\n", 16);
  ASSERT_TRUE(fs::WriteWholeFile("D:\\tree\\日本語\\new.txt", body));
  EXPECT_EQ(fs::ReadWholeFile("D:\\tree\\日本語\\new.txt"), std::optional<std::string>(body));
  struct stat st;
  ASSERT_EQ(stat(Disk(U8(u8"tree/日本語/new.txt")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A durable write replaces the file whole and leaves no temporary name behind.
  ASSERT_TRUE(fs::WriteWholeFile("D:\\tree\\a.txt", "beta"));
  EXPECT_EQ(pel::testing::ReadFile(Disk("tree/a.txt")), "beta");
  ASSERT_TRUE(fs::WriteWholeFile("D:\\tree\\plain.txt", "p", fs::Keep::Plain));
  EXPECT_EQ(pel::testing::ReadFile(Disk("tree/plain.txt")), "p");
  auto entries = fs::ListFolder("D:\\tree");
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 5u);  // a.txt, plain.txt, 日本語, two links, nothing else
  EXPECT_FALSE(fs::WriteWholeFile("D:\\none\\x.txt", "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystem, AHardLinkNamesTheSameFileAndNeverPassesALink) {
  ASSERT_TRUE(fs::HardLink("D:\\tree\\a.txt", "D:\\tree\\日本語\\b.txt"));
  struct stat a, b;
  ASSERT_EQ(stat(Disk("tree/a.txt").c_str(), &a), 0);
  ASSERT_EQ(stat(Disk(U8(u8"tree/日本語/b.txt")).c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  // A taken name stays as it is; a missing file is named as missing.
  EXPECT_FALSE(fs::HardLink("D:\\tree\\a.txt", "D:\\tree\\日本語\\中.txt"));
  EXPECT_EQ(fs::ReadWholeFile("D:\\tree\\日本語\\中.txt"), std::optional<std::string>("naka"));
  EXPECT_FALSE(fs::HardLink("D:\\tree\\none", "D:\\tree\\other"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A link at the first name is linked itself, not the file it points to.
  ASSERT_TRUE(fs::HardLink("D:\\tree\\filelink", "D:\\tree\\second"));
  EXPECT_EQ(fs::KindOf("D:\\tree\\second"), fs::Kind::Link);
}

// The identity of a file is the same by any of its names, through a link, and at an open handle;
// another file (a replacement moved in under the name) has another.
TEST_F(FileSystem, AFileIsKnownByItsIdentityByNameLinkAndHandle) {
  ASSERT_TRUE(fs::HardLink("D:\\tree\\a.txt", "D:\\tree\\日本語\\b.txt"));
  auto byName = fs::Look("D:\\tree\\a.txt");
  auto bySecond = fs::Look("D:\\tree\\日本語\\b.txt");
  ASSERT_TRUE(byName && bySecond);
  EXPECT_NE(byName->id, fs::FileIdentity{});
  EXPECT_EQ(byName->id, bySecond->id);
  EXPECT_EQ(byName->links, 2u);
  // A link is an entry of its own; through it, the file it points to.
  auto link = fs::Look("D:\\tree\\filelink"), target = fs::Look("D:\\tree\\filelink", true);
  ASSERT_TRUE(link && target);
  EXPECT_NE(link->id, target->id);
  EXPECT_EQ(target->id, fs::Look("D:\\outside\\keep.txt")->id);

  HANDLE h = CreateFileA("D:\\tree\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  auto open = fs::LookOpen(pel::win32::FileHandleDescriptor(h));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->id, byName->id);
  EXPECT_EQ(open->size, 5u);
  EXPECT_EQ(open->kind, fs::Kind::File);
  EXPECT_TRUE(open->name.empty());
  // Replaced under its name: the open file keeps its identity, the name gives another.
  Make("D:\\tree\\new.txt", "beta");
  ASSERT_TRUE(fs::MoveReplacing("D:\\tree\\new.txt", "D:\\tree\\a.txt"));
  EXPECT_EQ(fs::LookOpen(pel::win32::FileHandleDescriptor(h))->id, open->id);
  EXPECT_NE(fs::Look("D:\\tree\\a.txt")->id, open->id);
  CloseHandle(h);
  EXPECT_FALSE(fs::LookOpen(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A path mapped once keeps naming what it named (its case found once), and says so at each look.
TEST_F(FileSystem, AMappedPathLooksAndOpensWithTheErrorsOfAPath) {
  auto mapped = fs::MappedPath::Of("d:\\TREE\\日本語\\中.TXT");
  ASSERT_TRUE(mapped);
  auto entry = mapped->Look();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "中.txt");
  EXPECT_EQ(entry->size, 4u);
  std::ifstream in = mapped->InputStream();
  std::string text;
  ASSERT_TRUE(in.is_open());
  std::getline(in, text);
  EXPECT_EQ(text, "naka");
  // Through a link as asked.
  auto link = fs::MappedPath::Of("D:\\tree\\dirlink");
  EXPECT_EQ(link->Look()->kind, fs::Kind::Link);
  EXPECT_EQ(link->Look(true)->kind, fs::Kind::Folder);
  // Gone after the mapping: missing, and nothing opens.
  ASSERT_TRUE(DeleteFileA("D:\\tree\\日本語\\中.txt"));
  EXPECT_FALSE(mapped->Look());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(mapped->InputStream().is_open());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A path that cannot name a file has no mapping; a default one looks at nothing.
  EXPECT_FALSE(fs::MappedPath::Of("\\\\server\\share\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_FALSE(fs::MappedPath().Look());
  EXPECT_FALSE(fs::MappedPath().InputStream().is_open());
}

// A file of one's own is new, the owner's alone, never made through a link at its name, and
// open for reading and writing; a taken name is said as EEXIST for a caller that tries another.
TEST_F(FileSystem, APrivateDescriptorIsANewFileOfOnesOwn) {
  const int fd = fs::CreatePrivateDescriptor("D:\\tree\\日本語\\own.tmp");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "xy", 2), 2);
  char back[2] = {};
  EXPECT_EQ(pread(fd, back, 2, 0), 2);
  EXPECT_EQ(std::string(back, 2), "xy");
  close(fd);
  EXPECT_EQ(fs::Look("D:\\tree\\日本語\\own.tmp")->mode, 0600u);
  const struct {
    const char* path;
    int err;
    DWORD error;
  } refused[] = {
      {"D:\\tree\\日本語\\own.tmp", EEXIST, ERROR_FILE_EXISTS},
      {"D:\\tree\\filelink", EEXIST, ERROR_FILE_EXISTS},  // the link, not written through
      {"D:\\none\\own.tmp", ENOENT, ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\own.tmp", ENOENT, ERROR_BAD_NETPATH},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(fs::CreatePrivateDescriptor(c.path), -1) << c.path;
    EXPECT_EQ(errno, c.err) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(fs::ReadWholeFile("D:\\outside\\keep.txt"), std::optional<std::string>("keep"));
}

TEST_F(FileSystem, AnOutputStreamEmptiesWhatWasThereOrSaysWhyItCannot) {
  {
    std::ofstream out = fs::OutputStream("d:\\TREE\\A.TXT");
    ASSERT_TRUE(out.is_open());
    out << "b\n";
  }
  EXPECT_EQ(fs::ReadWholeFile("D:\\tree\\a.txt"), std::optional<std::string>("b\n"));
  EXPECT_FALSE(fs::OutputStream("D:\\none\\a.txt").is_open());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystem, SyncsByNameSayWhatTheyCouldNotReach) {
  EXPECT_TRUE(fs::SyncFolder("D:\\tree\\日本語"));
  EXPECT_TRUE(fs::MappedPath::Of("D:\\tree\\a.txt")->SyncData());
  EXPECT_FALSE(fs::SyncFolder("D:\\tree\\none"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  auto missing = fs::MappedPath::Of("D:\\tree\\none.txt");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->SyncData(false));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::MappedPath().SyncData());
  // A file is no folder.
  EXPECT_FALSE(fs::SyncFolder("D:\\tree\\a.txt"));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}
