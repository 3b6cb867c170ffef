// Compound files against real peers: files written by LibreOffice read here, files written
// here read by python3-olefile and libgsf; summary information read and copied raw.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "com/com.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/codepage.h"

using pel::com::ComPtr;

namespace {

std::u16string WidePath(const std::string& p) { return std::u16string(p.begin(), p.end()); }

// The PowerPoint fixture is kept compressed (its thumbnail is a large, highly regular bitmap).
std::string Unpacked(const std::string& gz, const pel::testing::ScratchDir& dir) {
  gzFile in = gzopen(gz.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  int n;
  while (in && (n = gzread(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  if (in) gzclose(in);
  std::string path = dir / "unpacked.bin";
  pel::testing::WriteFile(path, bytes);
  return path;
}

ComPtr<IStorage> OpenRead(const std::string& path) {
  ComPtr<IStorage> stg;
  std::u16string w = WidePath(path);
  EXPECT_EQ(S_OK, StgOpenStorage(w.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, stg.Out()));
  return stg;
}

// Title and author through IPropertySetStorage, in the listing's "title\t..." form (UTF-8).
std::vector<std::string> Metadata(IStorage* root) {
  ComPtr<IPropertySetStorage> sets;
  EXPECT_EQ(S_OK, root->QueryInterface(IID_IPropertySetStorage, sets.OutVoid()));
  ComPtr<IPropertyStorage> props;
  EXPECT_EQ(S_OK, sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, props.Out()));
  if (!props) return {};
  PROPSPEC spec[2];
  spec[0].ulKind = spec[1].ulKind = PRSPEC_PROPID;
  spec[0].propid = PIDSI_TITLE;
  spec[1].propid = PIDSI_AUTHOR;
  PROPVARIANT v[2];
  EXPECT_EQ(S_OK, props->ReadMultiple(2, spec, v));
  std::vector<std::string> out;
  const char* keys[] = {"title", "author"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(VT_LPSTR, v[i].vt);
    // Strings arrive in the system's code page, CP932.
    auto utf8 = v[i].vt == VT_LPSTR ? pel::cp932::ToUtf8(v[i].pszVal) : std::nullopt;
    out.push_back(std::string(keys[i]) + "\t" + utf8.value_or("?"));
  }
  FreePropVariantArray(2, v);
  return out;
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!comtest::HavePythonOlefile()) GTEST_SKIP() << "python3-olefile is not installed (scripts/setup installs it)";
  }
};

}  // namespace

TEST_F(Interop, LibreOfficeFilesListAndDescribeThemselvesAsOlefileSees) {
  pel::testing::ScratchDir dir;
  struct Fixture {
    std::string path;
    const char* title;
    const char* author;
  } fixtures[] = {
      {comtest::Data("word97.doc"), "試験文書 Word", "山田太郎"},
      {Unpacked(comtest::Data("impress.ppt.gz"), dir), "発表資料 Slides", "鈴木花子"},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.path);
    std::vector<std::string> meta;
    std::vector<std::string> expected = comtest::OlefileListing(f.path, &meta);
    ASSERT_FALSE(expected.empty());
    ComPtr<IStorage> root = OpenRead(f.path);
    ASSERT_TRUE(root);
    EXPECT_EQ(expected, comtest::Listing(root.Get()));
    EXPECT_EQ(meta, Metadata(root.Get()));
    // The UTF-8 literals of this file are CP932 bytes; compare as UTF-8.
    EXPECT_EQ("title\t" + pel::cp932::ToUtf8(f.title).value(), meta.at(0));
    EXPECT_EQ("author\t" + pel::cp932::ToUtf8(f.author).value(), meta.at(1));
  }
}

TEST_F(Interop, FileWrittenHereReadsBackInOlefileAndGsf) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "written.stg";
  std::vector<uint8_t> big(5 * 1024 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  {
    std::u16string w = WidePath(path);
    ComPtr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.Out()));
    comtest::WriteElement(root.Get(), u"Big", big);
    // With this one the file passes 7 MB, so its FAT no longer fits the header's 109 slots.
    comtest::WriteElement(root.Get(), u"More", std::vector<uint8_t>(big.begin(), big.begin() + 3 * 1024 * 1024));
    // 300 small streams in the mini stream, and the control-character prefixes of the
    // standard element names.
    for (int i = 0; i < 300; ++i) {
      std::string name = "s" + std::to_string(i);
      std::vector<uint8_t> data(static_cast<size_t>(1 + i * 13 % 4000), static_cast<uint8_t>(i));
      comtest::WriteElement(root.Get(), comtest::W(name.c_str()).c_str(), data);
    }
    comtest::WriteElement(root.Get(), u"\u0003Special", {1, 2, 3});
    // Summary information copied raw from the Word fixture.
    ComPtr<IStorage> word = OpenRead(comtest::Data("word97.doc"));
    ASSERT_EQ(S_OK, pel::com::CopyPropertySet(word.Get(), root.Get(), FMTID_SummaryInformation));
    ComPtr<IStorage> a, b;
    ASSERT_EQ(S_OK, root->CreateStorage(u"Outer", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, a.Out()));
    ASSERT_EQ(S_OK, a->CreateStorage(u"日本語の名前", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, b.Out()));
    comtest::WriteElement(b.Get(), u"Leaf", {9, 8, 7});
    ComPtr<IStorage> empty;
    ASSERT_EQ(S_OK, a->CreateStorage(u"Empty", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, empty.Out()));
  }
  std::vector<std::string> meta;
  std::vector<std::string> olefile = comtest::OlefileListing(path, &meta);
  std::string bytes = pel::testing::ReadFile(path);
  uint32_t difatSectors;
  memcpy(&difatSectors, bytes.data() + 0x48, 4);
  EXPECT_EQ(1u, difatSectors);
  ComPtr<IStorage> root = OpenRead(path);
  std::vector<std::string> ours = comtest::Listing(root.Get());
  EXPECT_EQ(308u, ours.size());  // 305 streams, 3 storages
  EXPECT_EQ(olefile, ours);
  EXPECT_EQ("title\t" + pel::cp932::ToUtf8("試験文書 Word").value(), meta.at(0));
  if (access("/usr/bin/gsf", X_OK) == 0)
    EXPECT_EQ(0, pel::testing::RunProgram({"/usr/bin/gsf", "list", path}));
  else
    ADD_FAILURE() << "gsf (libgsf-bin) is not installed";
}

TEST(PropertySets, SectionsAreFoundAndCopiedExactly) {
  ComPtr<IStorage> word;
  std::u16string w = WidePath(comtest::Data("word97.doc"));
  ASSERT_EQ(S_OK, StgOpenStorage(w.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, word.Out()));
  ComPtr<IStream> s;
  ASSERT_EQ(S_OK, word->OpenStream(u"\u0005DocumentSummaryInformation", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   s.Out()));
  std::vector<uint8_t> section;
  EXPECT_EQ(S_OK, pel::com::ReadPropertySetSection(s.Get(), FMTID_DocSummaryInformation, &section));
  EXPECT_EQ(STG_E_FILENOTFOUND, pel::com::ReadPropertySetSection(s.Get(), FMTID_SummaryInformation, &section));

  // A section that is not the first of its stream is found; its bytes round-trip.
  std::vector<uint8_t> first = {8, 0, 0, 0, 0, 0, 0, 0};  // size 8, no properties
  std::vector<uint8_t> second = {12, 0, 0, 0, 1, 0, 0, 0, 0x7F, 0, 0, 0};
  const FMTID other = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  ComPtr<ILockBytes> lb;
  ASSERT_EQ(S_OK, pel::com::CreateMemoryLockBytes(nullptr, 0, lb.Out()));
  ComPtr<IStorage> mem;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(lb.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                               mem.Out()));
  ASSERT_EQ(S_OK, mem->CreateStream(u"P", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out()));
  ASSERT_EQ(S_OK, pel::com::WritePropertySetStream(s.Get(), CLSID_NULL,
                                                   {{other, first}, {FMTID_SummaryInformation, second}}));
  EXPECT_EQ(S_OK, pel::com::ReadPropertySetSection(s.Get(), FMTID_SummaryInformation, &section));
  EXPECT_EQ(second, section);

  // A section whose size runs past the end of the stream is refused.
  std::vector<uint8_t> bytes = comtest::ReadElement(mem.Get(), u"P");
  bytes.resize(bytes.size() - 4);
  comtest::WriteElement(mem.Get(), u"Cut", bytes);
  ASSERT_EQ(S_OK, mem->OpenStream(u"Cut", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()));
  EXPECT_EQ(STG_E_INVALIDHEADER, pel::com::ReadPropertySetSection(s.Get(), FMTID_SummaryInformation, &section));
}

TEST(PropertySets, StandardNamesOfFormatIdentifiers) {
  OLECHAR name[32];
  ASSERT_EQ(S_OK, FmtIdToPropStgName(&FMTID_SummaryInformation, name));
  EXPECT_EQ(std::u16string(u"\u0005SummaryInformation"), name);
  ASSERT_EQ(S_OK, FmtIdToPropStgName(&FMTID_UserDefinedProperties, name));
  EXPECT_EQ(std::u16string(u"\u0005DocumentSummaryInformation"), name);
  // Other identifiers: 26 characters of base-32 text that map back to the identifier.
  const FMTID id = {0x027F6FE8, 0xA739, 0x11D0, {0x88, 0xED, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E}};
  ASSERT_EQ(S_OK, FmtIdToPropStgName(&id, name));
  EXPECT_EQ(27u, std::u16string(name).size());
  FMTID back;
  ASSERT_EQ(S_OK, PropStgNameToFmtId(name, &back));
  EXPECT_EQ(id, back);
}
