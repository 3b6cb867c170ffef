// Structured storage: element operations, modes, the file format's limits and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "com/com.h"
#include "pel/testing.h"
#include "paths.h"
#include "support.h"

using comtest::ReadElement;
using comtest::WriteElement;
using pel::com::ComPtr;

namespace {

std::u16string WidePath(const std::string& p) { return std::u16string(p.begin(), p.end()); }

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

ComPtr<IStorage> Create(const std::string& path, DWORD extra = 0) {
  ComPtr<IStorage> stg;
  std::u16string w = WidePath(path);
  EXPECT_EQ(S_OK, StgCreateDocfile(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | extra, 0, stg.Out()));
  return stg;
}

ComPtr<IStorage> Open(const std::string& path, DWORD mode = STGM_READ | STGM_SHARE_DENY_WRITE) {
  ComPtr<IStorage> stg;
  std::u16string w = WidePath(path);
  EXPECT_EQ(S_OK, StgOpenStorage(w.c_str(), nullptr, mode, nullptr, 0, stg.Out()));
  return stg;
}

std::vector<std::u16string> Names(IStorage* stg) {
  std::vector<std::u16string> out;
  ComPtr<IEnumSTATSTG> e;
  EXPECT_EQ(S_OK, stg->EnumElements(0, nullptr, 0, e.Out()));
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    out.push_back(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
  }
  return out;
}

}  // namespace

TEST(Storage, ElementsSurviveReopenWithTheirNamesClassesAndSizes) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "a.stg";
  const CLSID cls = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  {
    ComPtr<IStorage> root = Create(path);
    WriteElement(root.Get(), u"Small", Bytes("hello"));
    WriteElement(root.Get(), u"Large", Pattern(70000, 1));
    WriteElement(root.Get(), u"Empty", {});
    ComPtr<IStorage> sub;
    ASSERT_EQ(S_OK, root->CreateStorage(u"Sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.Out()));
    ASSERT_EQ(S_OK, WriteClassStg(sub.Get(), cls));
    WriteElement(sub.Get(), u"Inner", Bytes("inner data"));
  }  // releasing the root writes the file (direct mode)
  ASSERT_EQ(S_OK, StgIsStorageFile(WidePath(path).c_str()));
  ComPtr<IStorage> root = Open(path);
  EXPECT_EQ((std::vector<std::u16string>{u"Sub", u"Empty", u"Large", u"Small"}), Names(root.Get()));
  EXPECT_EQ(Bytes("hello"), ReadElement(root.Get(), u"Small"));
  EXPECT_EQ(Pattern(70000, 1), ReadElement(root.Get(), u"Large"));
  EXPECT_TRUE(ReadElement(root.Get(), u"Empty").empty());
  ComPtr<IStorage> sub;
  ASSERT_EQ(S_OK, root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out()));
  CLSID got;
  ASSERT_EQ(S_OK, ReadClassStg(sub.Get(), &got));
  EXPECT_EQ(cls, got);
  EXPECT_EQ(Bytes("inner data"), ReadElement(sub.Get(), u"Inner"));
  STATSTG st;
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, root->OpenStream(u"Large", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
  ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_DEFAULT));
  EXPECT_EQ(std::u16string(u"Large"), st.pwcsName);
  EXPECT_EQ(70000u, st.cbSize.QuadPart);
  EXPECT_EQ(static_cast<DWORD>(STGTY_STREAM), st.type);
  CoTaskMemFree(st.pwcsName);
}

TEST(Storage, NamesCompareWithoutCase) {
  pel::testing::ScratchDir dir;
  ComPtr<IStorage> root = Create(dir / "n.stg");
  WriteElement(root.Get(), u"Data", Bytes("one"));
  EXPECT_EQ(Bytes("one"), ReadElement(root.Get(), u"DATA"));
  ComPtr<IStream> s;
  EXPECT_EQ(STG_E_FILEALREADYEXISTS,
            root->CreateStream(u"data", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  // Case folding reaches beyond ASCII (Greek and full-width letters).
  WriteElement(root.Get(), u"αβγ", Bytes("greek"));
  EXPECT_EQ(Bytes("greek"), ReadElement(root.Get(), u"ΑΒΓ"));
  WriteElement(root.Get(), u"ｆｕｌｌ", Bytes("wide"));
  EXPECT_EQ(Bytes("wide"), ReadElement(root.Get(), u"ＦＵＬＬ"));
  EXPECT_EQ(S_OK, root->RenameElement(u"DATA", u"Daten"));
  EXPECT_EQ(Bytes("one"), ReadElement(root.Get(), u"daten"));
  EXPECT_EQ(S_OK, root->DestroyElement(u"DATEN"));
  EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(u"Daten", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
}

TEST(Storage, ElementOperationsReportTheirErrors) {
  pel::testing::ScratchDir dir;
  ComPtr<IStorage> root = Create(dir / "e.stg");
  WriteElement(root.Get(), u"A", Bytes("a"));
  WriteElement(root.Get(), u"B", Bytes("b"));
  ComPtr<IStream> s;
  ComPtr<IStorage> st;
  const DWORD rw = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  struct Case {
    const char* what;
    HRESULT expected;
    HRESULT got;
  } cases[] = {
      {"missing stream", STG_E_FILENOTFOUND, root->OpenStream(u"Z", nullptr, rw, 0, s.Out())},
      {"stream opened as storage", STG_E_FILENOTFOUND, root->OpenStorage(u"A", nullptr, rw, nullptr, 0, st.Out())},
      {"32-character name", STG_E_INVALIDNAME,
       root->CreateStream(u"0123456789012345678901234567890X", rw, 0, 0, s.Out())},
      {"name with a slash", STG_E_INVALIDNAME, root->CreateStream(u"a/b", rw, 0, 0, s.Out())},
      {"name with a colon", STG_E_INVALIDNAME, root->CreateStorage(u"c:", rw, 0, 0, st.Out())},
      {"rename onto an existing name", STG_E_FILEALREADYEXISTS, root->RenameElement(u"A", u"b")},
      {"rename of a missing element", STG_E_FILENOTFOUND, root->RenameElement(u"Q", u"R")},
      {"destroy of a missing element", STG_E_FILENOTFOUND, root->DestroyElement(u"Q")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
  // A 31-character name is the longest allowed.
  EXPECT_EQ(S_OK, root->CreateStream(u"0123456789012345678901234567890", rw, 0, 0, s.Out()));
}

TEST(Storage, ReadOnlyOpenRefusesChanges) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "r.stg";
  { WriteElement(Create(path).Get(), u"S", Bytes("data")); }
  ComPtr<IStorage> root = Open(path);
  ComPtr<IStream> s;
  EXPECT_EQ(STG_E_ACCESSDENIED,
            root->CreateStream(u"New", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  EXPECT_EQ(STG_E_ACCESSDENIED, root->DestroyElement(u"S"));
  ASSERT_EQ(S_OK, root->OpenStream(u"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
  ULONG n = 0;
  EXPECT_EQ(STG_E_ACCESSDENIED, s->Write("x", 1, &n));
  EXPECT_EQ(STG_E_ACCESSDENIED,
            root->OpenStream(u"S", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
}

TEST(Storage, StreamSeekWriteAndSetSize) {
  pel::testing::ScratchDir dir;
  ComPtr<IStorage> root = Create(dir / "s.stg");
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, root->CreateStream(u"S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  ASSERT_EQ(S_OK, s->Write("abcdef", 6, nullptr));
  LARGE_INTEGER to;
  ULARGE_INTEGER pos;
  to.QuadPart = 10;
  ASSERT_EQ(S_OK, s->Seek(to, STREAM_SEEK_SET, &pos));
  ASSERT_EQ(S_OK, s->Write("Z", 1, nullptr));  // writing past the end fills the gap with zeros
  to.QuadPart = -2;
  ASSERT_EQ(S_OK, s->Seek(to, STREAM_SEEK_END, &pos));
  EXPECT_EQ(9u, pos.QuadPart);
  to.QuadPart = -100;
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(to, STREAM_SEEK_CUR, &pos));
  ULARGE_INTEGER size;
  size.QuadPart = 4;
  ASSERT_EQ(S_OK, s->SetSize(size));
  s.Reset();
  EXPECT_EQ(Bytes("abcd"), ReadElement(root.Get(), u"S"));
  // Growing a stream across the mini-stream cutoff keeps its bytes.
  std::vector<uint8_t> big = Pattern(5000, 7);
  WriteElement(root.Get(), u"Grow", std::vector<uint8_t>(big.begin(), big.begin() + 100));
  ASSERT_EQ(S_OK, root->OpenStream(u"Grow", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
  to.QuadPart = 100;
  s->Seek(to, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(S_OK, s->Write(big.data() + 100, 4900, nullptr));
  s.Reset();
  ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
  EXPECT_EQ(big, ReadElement(root.Get(), u"Grow"));
}

TEST(Storage, CopyToHonoursExclusionsAndMergesIntoTheTarget) {
  pel::testing::ScratchDir dir;
  ComPtr<IStorage> src = Create(dir / "src.stg");
  WriteElement(src.Get(), u"Keep", Bytes("keep"));
  WriteElement(src.Get(), u"Skip", Bytes("skip"));
  ComPtr<IStorage> sub;
  ASSERT_EQ(S_OK, src->CreateStorage(u"Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.Out()));
  WriteElement(sub.Get(), u"Deep", Bytes("deep"));
  sub.Reset();
  ComPtr<IStorage> dst = Create(dir / "dst.stg");
  WriteElement(dst.Get(), u"Keep", Bytes("old"));
  WriteElement(dst.Get(), u"Other", Bytes("other"));

  OLECHAR skip[] = u"SKIP";
  OLECHAR* exclude[] = {skip, nullptr};
  ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, exclude, dst.Get()));
  EXPECT_EQ((std::vector<std::u16string>{u"Sub", u"Keep", u"Other"}), Names(dst.Get()));
  EXPECT_EQ(Bytes("keep"), ReadElement(dst.Get(), u"Keep"));
  ASSERT_EQ(S_OK, dst->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out()));
  EXPECT_EQ(Bytes("deep"), ReadElement(sub.Get(), u"Deep"));

  // Excluding IID_IStorage copies the streams only.
  ComPtr<IStorage> flat = Create(dir / "flat.stg");
  ASSERT_EQ(S_OK, src->CopyTo(1, &IID_IStorage, nullptr, flat.Get()));
  EXPECT_EQ((std::vector<std::u16string>{u"Keep", u"Skip"}), Names(flat.Get()));

  // A storage cannot be copied into itself.
  ASSERT_EQ(S_OK, src->OpenStorage(u"Sub", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out()));
  EXPECT_EQ(STG_E_ACCESSDENIED, src->CopyTo(0, nullptr, nullptr, sub.Get()));

  // MoveElementTo moves, or copies with STGMOVE_COPY.
  ASSERT_EQ(S_OK, src->MoveElementTo(u"Keep", flat.Get(), u"Moved", STGMOVE_MOVE));
  ASSERT_EQ(S_OK, src->MoveElementTo(u"Sub", flat.Get(), u"SubCopy", STGMOVE_COPY));
  EXPECT_EQ((std::vector<std::u16string>{u"Sub", u"Skip"}), Names(src.Get()));
  EXPECT_EQ((std::vector<std::u16string>{u"Keep", u"Skip", u"Moved", u"SubCopy"}), Names(flat.Get()));
}

TEST(Storage, DestroyedElementsInvalidateOpenObjects) {
  pel::testing::ScratchDir dir;
  ComPtr<IStorage> root = Create(dir / "d.stg");
  ComPtr<IStorage> sub;
  ASSERT_EQ(S_OK, root->CreateStorage(u"Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.Out()));
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, sub->CreateStream(u"S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  ASSERT_EQ(S_OK, root->DestroyElement(u"Sub"));
  EXPECT_EQ(STG_E_REVERTED, s->Write("x", 1, nullptr));
  EXPECT_EQ(STG_E_REVERTED, sub->CreateStream(u"T", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  EXPECT_TRUE(Names(root.Get()).empty());
}

TEST(Storage, TransactedRootKeepsTheFileUntilCommit) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "t.stg";
  { WriteElement(Create(path).Get(), u"Base", Bytes("base")); }
  {
    ComPtr<IStorage> root = Open(path, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE);
    WriteElement(root.Get(), u"Dropped", Bytes("x"));
    ASSERT_EQ(S_OK, root->Revert());
    EXPECT_EQ((std::vector<std::u16string>{u"Base"}), Names(root.Get()));
    WriteElement(root.Get(), u"Kept", Bytes("y"));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    WriteElement(root.Get(), u"Lost", Bytes("z"));  // released without a commit
  }
  EXPECT_EQ((std::vector<std::u16string>{u"Base", u"Kept"}), Names(Open(path).Get()));
}

TEST(Storage, CreateAndOpenReportFileProblems) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "x.stg";
  { Create(path); }
  ComPtr<IStorage> stg;
  std::u16string w = WidePath(path);
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgCreateDocfile(w.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stg.Out()));
  std::u16string missing = WidePath(dir / "missing.stg");
  EXPECT_EQ(STG_E_FILENOTFOUND, StgOpenStorage(missing.c_str(), nullptr, STGM_READ, nullptr, 0, stg.Out()));
  EXPECT_EQ(STG_E_FILENOTFOUND, StgIsStorageFile(missing.c_str()));
  pel::testing::WriteFile(dir / "plain.txt", "not a compound file at all, but long enough to have a header");
  std::u16string plain = WidePath(dir / "plain.txt");
  EXPECT_EQ(S_FALSE, StgIsStorageFile(plain.c_str()));
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgOpenStorage(plain.c_str(), nullptr, STGM_READ, nullptr, 0, stg.Out()));
  EXPECT_FALSE(stg);
}

TEST(Storage, FourKilobyteSectorsAndTemporaryFiles) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "v4.stg";
  std::u16string w = WidePath(path);
  STGOPTIONS opt{1, 0, 4096, nullptr};
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateStorageEx(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                       STGFMT_DOCFILE, 0, &opt, nullptr, IID_IStorage, root.OutVoid()));
    WriteElement(root.Get(), u"Big", Pattern(200000, 3));
    WriteElement(root.Get(), u"Tiny", Bytes("t"));
  }
  std::string bytes = pel::testing::ReadFile(path);
  ASSERT_GE(bytes.size(), 4096u);
  EXPECT_EQ(4, bytes[0x1A]);   // major version 4
  EXPECT_EQ(12, bytes[0x1E]);  // sector shift
  EXPECT_EQ(0u, bytes.size() % 4096);
  ComPtr<IStorage> root = Open(path);
  EXPECT_EQ(Pattern(200000, 3), ReadElement(root.Get(), u"Big"));
  EXPECT_EQ(Bytes("t"), ReadElement(root.Get(), u"Tiny"));

  // Without a name: a temporary compound file that goes away with the storage.
  ComPtr<IStorage> temp;
  ASSERT_EQ(S_OK, StgCreateDocfile(nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, temp.Out()));
  STATSTG st;
  ASSERT_EQ(S_OK, temp->Stat(&st, STATFLAG_DEFAULT));
  std::string tempPath = pel::com::internal::LinuxPath(st.pwcsName);
  CoTaskMemFree(st.pwcsName);
  struct stat sb;
  EXPECT_EQ(0, stat(tempPath.c_str(), &sb));
  temp.Reset();
  EXPECT_NE(0, stat(tempPath.c_str(), &sb));
}

TEST(Storage, InMemoryLockBytes) {
  ComPtr<ILockBytes> lb;
  ASSERT_EQ(S_OK, pel::com::CreateMemoryLockBytes(nullptr, 0, lb.Out()));
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.Get(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0,
                                                 root.Out()));
    WriteElement(root.Get(), u"M", Bytes("memory"));
  }
  EXPECT_EQ(S_OK, StgIsStorageILockBytes(lb.Get()));
  ComPtr<IStorage> root;
  ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(lb.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                             root.Out()));
  EXPECT_EQ(Bytes("memory"), ReadElement(root.Get(), u"M"));
}

namespace {

// A small file to damage: "A" (id 1) holding "B" (id 3) holding s0..s4 (ids 4-8), and the
// 6000-byte stream "Big" (id 2) in sectors 0-11.
std::string Sample(const pel::testing::ScratchDir& dir) {
  std::string path = dir / "sample.stg";
  ComPtr<IStorage> root = Create(path);
  ComPtr<IStorage> a, b;
  root->CreateStorage(u"A", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, a.Out());
  a->CreateStorage(u"B", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, b.Out());
  for (const char16_t* n : {u"s0", u"s1", u"s2", u"s3", u"s4"}) WriteElement(b.Get(), n, Bytes("small"));
  WriteElement(root.Get(), u"Big", Pattern(6000, 5));
  root->Commit(STGC_DEFAULT);
  return pel::testing::ReadFile(path);
}

uint32_t U32(const std::string& f, size_t off) {
  uint32_t v;
  memcpy(&v, f.data() + off, 4);
  return v;
}
void Put(std::string& f, size_t off, uint32_t v) { memcpy(&f[off], &v, 4); }
size_t FatEntry(const std::string& f, uint32_t sector) { return (U32(f, 0x4C) + 1) * 512 + 4 * sector; }
size_t DirEntry(const std::string& f, uint32_t id) { return (U32(f, 0x30) + 1) * 512 + 128 * id; }

}  // namespace

TEST(Storage, DamagedFilesAreRefusedNotFollowed) {
  pel::testing::ScratchDir dir;
  const std::string good = Sample(dir);
  struct Case {
    const char* what;
    void (*damage)(std::string&);
    HRESULT open;    // from opening the file
    HRESULT stream;  // from then opening "Big" (when the open succeeds)
  } cases[] = {
      {"undamaged", [](std::string&) {}, S_OK, S_OK},
      {"stream chain loops back", [](std::string& f) { Put(f, FatEntry(f, 11), 0); }, S_OK, STG_E_DOCFILECORRUPT},
      {"stream chain leaves the file", [](std::string& f) { Put(f, FatEntry(f, 5), 0x00FFFFFF); }, S_OK,
       STG_E_DOCFILECORRUPT},
      {"stream starts outside the file", [](std::string& f) { Put(f, DirEntry(f, 2) + 116, 0x7FFFFFF0); }, S_OK,
       STG_E_DOCFILECORRUPT},
      {"stream larger than its chain", [](std::string& f) { Put(f, DirEntry(f, 2) + 120, 0x40000000); }, S_OK,
       STG_E_DOCFILECORRUPT},
      {"directory chain loops",
       [](std::string& f) { Put(f, FatEntry(f, U32(f, 0x30)), U32(f, 0x30)); }, STG_E_DOCFILECORRUPT, S_OK},
      {"directory tree loops", [](std::string& f) { Put(f, DirEntry(f, 8) + 68, 3); }, STG_E_DOCFILECORRUPT, S_OK},
      {"sibling outside the directory", [](std::string& f) { Put(f, DirEntry(f, 8) + 72, 5000); },
       STG_E_DOCFILECORRUPT, S_OK},
      {"FAT sector outside the file", [](std::string& f) { Put(f, 0x4C, 0x00FFFFFF); }, STG_E_DOCFILECORRUPT, S_OK},
      {"FAT count beyond the file", [](std::string& f) { Put(f, 0x2C, 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT, S_OK},
      {"bad sector shift", [](std::string& f) { f[0x1E] = 20; }, STG_E_INVALIDHEADER, S_OK},
      {"cut short", [](std::string& f) { f.resize(300); }, STG_E_FILEALREADYEXISTS, S_OK},
  };
  for (const Case& c : cases) {
    std::string f = good;
    c.damage(f);
    ComPtr<IStorage> root;
    HRESULT hr = pel::com::OpenStorageOnMemory(f.data(), f.size(), root.Out());
    EXPECT_EQ(c.open, hr) << c.what;
    if (FAILED(hr)) continue;
    ComPtr<IStream> s;
    EXPECT_EQ(c.stream, root->OpenStream(u"Big", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out())) << c.what;
  }
}

TEST(Storage, FileNamesInTheSystemsFormGoThroughTheDriveMapping) {
  pel::testing::FreshStateRoot home;  // drive C: lives in the state root
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(u"C:\\文書.stg", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.Out()));
    WriteElement(root.Get(), u"S", Bytes("drive"));
    STATSTG st;
    ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
    EXPECT_EQ(std::u16string(u"C:\\文書.stg"), st.pwcsName);
    CoTaskMemFree(st.pwcsName);
  }
  EXPECT_EQ(S_OK, StgIsStorageFile(u"c:/文書.STG"));  // names resolve without case
  ComPtr<IStorage> root;
  ASSERT_EQ(S_OK, StgOpenStorage(u"C:\\文書.stg", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.Out()));
  EXPECT_EQ(Bytes("drive"), ReadElement(root.Get(), u"S"));
  std::string onDisk = pel::testing::ReadFile(home.path() + reinterpret_cast<const char*>(u8"/drive_c/文書.stg"));
  EXPECT_EQ(0, onDisk.compare(0, 4, "\xD0\xCF\x11\xE0"));
}
