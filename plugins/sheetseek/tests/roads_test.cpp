// The engine as users reach it: vessel names the document, ifilter-dump reads it through
// filterdesk, vare-dump drives the commands; python3-olefile reads the temporary copy of an
// embedded item.
#include <gtest/gtest.h>

#include "com/com.h"
#include "docfixture/docfixture.h"
#include "docfixture/reading.h"
#include "pel/testing.h"
#include "sheetseek.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(SheetseekRoads, VesselNamesEveryDocumentKindAndVersion) {
  ScratchDir dir;
  struct Case {
    int kind, major, minor;
    const char16_t* name;
    uint16_t cls;
  } cases[] = {{docfixture::kGridlore, 9, 0, u"PL Gridlore", 18},        {docfixture::kGridlore, 8, 1, u"PL Gridlore", 18},
               {docfixture::kGridlore, 1, 0, u"PL Gridlore", 2},         {docfixture::kVozuzud, 3, 0, u"DI Vozuzud", 18},
               {docfixture::kRededevAdorez, 1, 0, u"DU RededevAdorez", 18},
               {docfixture::kRavavivEvurudev, 1, 0, u"RU RavavivEvurudev", 18},
               {docfixture::kZarevivUreruvadez, 1, 0, u"ZU ZarevivUreruvadez", 18},
               {docfixture::kScrivlet, 7, 0, u"PL Scrivlet", 18},        {docfixture::kLedgerwick, 2, 0, u"PL Ledgerwick", 18}};
  for (const Case& c : cases) {
    std::string path = dir / "doc.bin";
    ASSERT_TRUE(docfixture::WriteCompound(path, docfixture::Mark(c.kind, c.major, c.minor), 0, {}));
    docfixture::Opened doc(path);
    ASSERT_TRUE(doc.detected);
    EXPECT_EQ(std::u16string(doc.detected->name), c.name);
    EXPECT_EQ(doc.detected->kind, 0x10);
    EXPECT_EQ(doc.detected->cls, c.cls);
    EXPECT_EQ(doc.detected->major, c.major);
    EXPECT_EQ(doc.detected->minor, c.minor);
  }
  // Another class id stays a plain compound document.
  std::string other = dir / "other.bin";
  GUID id = docfixture::Mark(9, 1, 0);
  ASSERT_TRUE(docfixture::WriteCompound(other, id, 0, {}));
  docfixture::Opened doc(other);
  EXPECT_EQ(std::u16string(doc.detected->name), u"Compound Document");
}

TEST(SheetseekRoads, FilterHostAndVareDumpReachTheEngine) {
  ScratchDir dir;
  docfixture::Workbook book;
  book.cells = {{0, 0, 0, u"売上"}, {0, 1, 0, u"集計"}};
  book.frames = {{0, 2, 298, u"枠の文字"}};
  ASSERT_TRUE(docfixture::WriteWorkbook(dir / "book.gd", book));
  auto text = RunCaptured({BinPath("ifilter-dump"), "--text", dir / "book.gd"}, dir.path());
  ASSERT_EQ(text.code, 0) << text.err;
  for (const char* want : {"売上", "集計", "枠の文字"}) EXPECT_NE(text.out.find(want), std::string::npos) << text.out;

  auto dump = RunCaptured({BinPath("vare-dump"), "--mode", "1", dir / "book.gd"}, dir.path());
  ASSERT_EQ(dump.code, 0) << dump.err;
  for (std::string want : {std::string("format: PL Gridlore 9.0 (kind 0x10 class 18)"),
                           std::string("engine format 9: PL Gridlore 1.0 (kind 0x10 class 2)"),
                           Utf8(u8"本文テキスト\n      = 売上\\e"), Utf8(u8"= 集計\\n"),
                           std::string("position 16777218")})
    EXPECT_NE(dump.out.find(want), std::string::npos) << want << "\n" << dump.out;
  for (const char* command : {"0", "14", "31"}) {
    auto bad = RunCaptured({BinPath("vare-dump"), "--engine", "sheetseek.dll", "--command", command}, dir.path());
    EXPECT_EQ(bad.out, "command " + std::string(command) + ": result -1 status {3, 17}\n") << bad.err;
  }
}

TEST(SheetseekRoads, TemporaryCopyKeepsEveryStorageButThePressCache) {
  if (RunCaptured({"/usr/bin/python3", "-c", "import olefile"}, ScratchDir().path()).code != 0)
    GTEST_SKIP() << "python3-olefile is needed";
  ScratchDir dir;
  docfixture::Node item{u"Embedding 1", true};
  item.children = {{u"Contents", false, docfixture::Contents(u"x")},
                   {u"\x0003" u"EMBEDDEDpress", false, "cache"},
                   {u"Pool", true, "", {{u"Inner", true, "", {{u"Deep", false, "deep"}}}, {u"\x0003" u"EmbeddedPress", false, "kept inside"}}},
                   {u"Other", true}};
  ASSERT_TRUE(docfixture::WriteCompound(dir / "source.bin", GUID{}, 0, {item}));
  std::string s = dir / "source.bin", c = dir / "copy.bin";
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorage(reinterpret_cast<const WCHAR*>(std::u16string(s.begin(), s.end()).c_str()), nullptr,
                           STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root),
            S_OK);
  IStorage* sub = nullptr;
  ASSERT_EQ(root->OpenStorage(u"Embedding 1", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub), S_OK);
  EXPECT_EQ(sheetseek::CopyEmbedding(sub, std::u16string(c.begin(), c.end())), S_OK);
  sub->Release();
  root->Release();
  auto listed = RunCaptured({"/usr/bin/python3", "-c",
                             "import olefile,sys\n"
                             "f=olefile.OleFileIO(sys.argv[1])\n"
                             "for e in sorted(f.listdir(streams=True, storages=True)): print('/'.join(e).encode('unicode_escape').decode())\n",
                             c},
                            dir.path());
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Contents\nOther\nPool\nPool/\\x03EmbeddedPress\nPool/Inner\nPool/Inner/Deep\n");
}

}  // namespace
