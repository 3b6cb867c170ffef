#include "win32/lockfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "filetest.h"
#include "win32/faulthook.h"

namespace fs = pel::win32::fs;
namespace fault = pel::win32::fault;

namespace {

class LockFiles : public DriveD {
 protected:
  void TearDown() override {
    fault::Disarm();
    DriveD::TearDown();
  }
  static fs::MappedPath At(const char* path) {
    auto mapped = fs::MappedPath::Of(path);
    EXPECT_TRUE(mapped) << path;
    return mapped ? *mapped : fs::MappedPath();
  }
  static std::string Content(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void FailNext(fault::Op op) {
    fault::Plan plan;
    plan.at = 1;
    plan.kind = fault::Kind::IoError;
    plan.ops = op;
    fault::Arm(plan);
  }
};

TEST_F(LockFiles, OpensOnlyWhatItMayAndKnowsTheFileItOpened) {
  EXPECT_FALSE(fs::LockFile::Open(At("D:\\gate.gen"), false));
  EXPECT_EQ(errno, ENOENT);
  auto made = fs::LockFile::Open(At("D:\\gate.gen"), true);
  ASSERT_TRUE(made);
  auto named = fs::Look("D:\\gate.gen");
  ASSERT_TRUE(named);
  EXPECT_EQ(made->Identity(), named->id);
  // A link at the name is never followed, to what it points at or to make a file there.
  ASSERT_EQ(symlink(Disk("gate.gen").c_str(), Disk("link.gen").c_str()), 0);
  EXPECT_FALSE(fs::LockFile::Open(At("D:\\link.gen"), false));
  EXPECT_FALSE(fs::LockFile::Open(At("D:\\link.gen"), true));
  EXPECT_FALSE(fs::LockFile::Open(fs::MappedPath(), true));
}

TEST_F(LockFiles, SharedHoldsExcludeExclusiveAndLetGoAtClose) {
  auto writer = fs::LockFile::Open(At("D:\\gate.gen"), true);
  auto reader1 = fs::LockFile::Open(At("D:\\gate.gen"), false);
  auto reader2 = fs::LockFile::Open(At("D:\\gate.gen"), false);
  ASSERT_TRUE(writer && reader1 && reader2);
  EXPECT_EQ(reader1->Lock(fs::LockMode::Shared), 0);
  EXPECT_EQ(reader2->Lock(fs::LockMode::Shared, false), 0);
  EXPECT_EQ(writer->Lock(fs::LockMode::Exclusive, false), EWOULDBLOCK);
  reader1->Unlock();
  EXPECT_EQ(writer->Lock(fs::LockMode::Exclusive, false), EWOULDBLOCK);
  reader2->Close();
  EXPECT_EQ(writer->Lock(fs::LockMode::Exclusive, false), 0);
  EXPECT_EQ(reader1->Lock(fs::LockMode::Shared, false), EWOULDBLOCK);
  // Moved, the hold goes with the file, and lets go once.
  fs::LockFile moved = std::move(*writer);
  EXPECT_FALSE(writer->IsOpen());
  EXPECT_EQ(reader1->Lock(fs::LockMode::Shared, false), EWOULDBLOCK);
  moved = fs::LockFile();
  EXPECT_EQ(reader1->Lock(fs::LockMode::Shared, false), 0);
  EXPECT_EQ(fs::LockFile().Lock(fs::LockMode::Shared), EBADF);
}

TEST_F(LockFiles, WritesInPlaceSeenThroughTheMapAndReads) {
  auto gate = fs::LockFile::Open(At("D:\\gate.gen"), true);
  ASSERT_TRUE(gate);
  const char* head = gate->MapHead(4096);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(gate->MapHead(4096), head);
  ASSERT_EQ(gate->WriteAt("41\n", 3, 0), 0);
  ASSERT_EQ(gate->WriteAt("2", 1, 1), 0);
  EXPECT_EQ(std::string(head, 3), "42\n");
  char text[8] = {};
  EXPECT_EQ(gate->ReadAt(text, sizeof text, 0), 3);
  EXPECT_STREQ(text, "42\n");
  EXPECT_EQ(gate->SyncData(), 0);
  EXPECT_EQ(Content(Disk("gate.gen")), "42\n");
  // Opened for reading only, it cannot be written.
  auto reader = fs::LockFile::Open(At("D:\\gate.gen"), false);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->WriteAt("9", 1, 0), EBADF);
}

TEST_F(LockFiles, FaultedChangesFailAndChangeNothing) {
  auto gate = fs::LockFile::Open(At("D:\\gate.gen"), true);
  ASSERT_TRUE(gate);
  ASSERT_EQ(gate->WriteAt("7\n", 2, 0), 0);
  FailNext(fault::kWrite);
  EXPECT_EQ(gate->WriteAt("8\n", 2, 0), EIO);
  EXPECT_EQ(Content(Disk("gate.gen")), "7\n");
  FailNext(fault::kSync);
  EXPECT_EQ(gate->SyncData(), EIO);
  const int fd = open(Disk("gate.gen").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FailNext(fault::kSync);
  EXPECT_EQ(fs::SyncDescriptorData(fd, false), 0);  // asked already by the caller
  EXPECT_EQ(fs::SyncDescriptorData(fd), EIO);
  EXPECT_EQ(fs::SyncDescriptorData(fd), 0);
  close(fd);
  EXPECT_EQ(fs::SyncDescriptorData(-1), EBADF);
}

TEST_F(LockFiles, PlacesAWholeFileOnceAndLeavesNoDraft) {
  const fs::MappedPath lock = At("D:\\source.lck");
  const std::string draft = Disk("source.lck." + std::to_string(getpid()));
  ASSERT_EQ(fs::PlaceNewFile(lock, "12 34\n"), 0);
  EXPECT_EQ(Content(Disk("source.lck")), "12 34\n");
  EXPECT_EQ(fs::PlaceNewFile(lock, "56 78\n"), EEXIST);
  EXPECT_EQ(Content(Disk("source.lck")), "12 34\n");
  EXPECT_FALSE(Exists(draft));
  // A failure at the link leaves neither the file nor its draft.
  ASSERT_TRUE(lock.Remove());
  FailNext(fault::kRename);
  EXPECT_EQ(fs::PlaceNewFile(lock, "12 34\n"), EIO);
  EXPECT_FALSE(Exists(Disk("source.lck")));
  EXPECT_FALSE(Exists(draft));
  EXPECT_EQ(fs::PlaceNewFile(fs::MappedPath(), "x"), ENOENT);
}

TEST_F(LockFiles, RemovesOnlyTheDraftsOfEndedProcesses) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string kept[] = {"source.lck", "source.lck." + std::to_string(getpid()), "source.lck.1",
                              "source.lck.12ab", "source.lck.1234567890", "other.lck." + std::to_string(child)};
  for (const std::string& name : kept) Make(("D:\\" + name).c_str());
  const std::string dead = "source.lck." + std::to_string(child);
  Make(("D:\\" + dead).c_str());
  fs::RemoveDeadDrafts(At("D:\\source.lck"));
  EXPECT_FALSE(Exists(Disk(dead)));
  for (const std::string& name : kept) EXPECT_TRUE(Exists(Disk(name))) << name;
}

TEST_F(LockFiles, AnOwnedStreamIsClosedWithItsDataWhenItsOwnerGoes) {
  {
    fs::UniqueStream out(fs::OpenStream("D:\\log.txt", "w"));
    ASSERT_TRUE(out);
    ASSERT_GE(std::fputs("line\n", out.get()), 0);
    EXPECT_EQ(Content(Disk("log.txt")), "");  // still buffered
  }
  EXPECT_EQ(Content(Disk("log.txt")), "line\n");
  EXPECT_FALSE(fs::CloseStream(nullptr));
}

TEST_F(LockFiles, MakesATemporaryFileOfItsOwnAndRemovesItByItsMapping) {
  fs::MappedPath mapped;
  auto name = fs::MakeTemporaryFile("trm", &mapped);
  ASSERT_TRUE(name);
  auto look = fs::Look(*name);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->kind, fs::Kind::File);
  EXPECT_EQ(look->mode & 0777, 0600u);
  auto again = fs::MakeTemporaryFile("trm");
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *name);
  EXPECT_TRUE(mapped.Remove());
  EXPECT_FALSE(fs::Look(*name));
  EXPECT_TRUE(fs::MappedPath::Of(*again)->Remove());
}

TEST_F(LockFiles, PathsMadeFromOneMappingNameWhatTheFullMappingNames) {
  ASSERT_TRUE(CreateDirectoryA("D:\\\x83\x65\x83\x58\x83\x67", nullptr));  // テスト
  Make("D:\\\x83\x65\x83\x58\x83\x67\\source.gen", "1\n");
  const fs::MappedPath folder = At("D:\\\x83\x65\x83\x58\x83\x67");
  const fs::MappedPath child = folder.Child("source");
  EXPECT_EQ(child.WithSuffix(".gen"), At("D:\\\x83\x65\x83\x58\x83\x67\\source.gen"));
  EXPECT_EQ(folder.Child("\x83\x65").KernelText(), Disk(U8(u8"テスト/テ")));
  auto look = child.WithSuffix(".gen").Look();
  ASSERT_TRUE(look);
  EXPECT_EQ(look->size, 2u);
  EXPECT_EQ(look->name, "source.gen");
  auto peek = child.WithSuffix(".gen").Peek();
  ASSERT_TRUE(peek);
  EXPECT_EQ(peek->id, look->id);
  EXPECT_TRUE(peek->name.empty());
  EXPECT_TRUE(child.WithSuffix(".gen").Exists());
  EXPECT_TRUE(child.WithSuffix(".gen").Remove());
  EXPECT_FALSE(child.WithSuffix(".gen").Exists());
  EXPECT_FALSE(child.WithSuffix(".gen").Remove());
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(fs::MappedPath().Child("x").empty());
  EXPECT_TRUE(folder.Child("\x81").empty());  // a lead byte without its trail
}

}  // namespace
