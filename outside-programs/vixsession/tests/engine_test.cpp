// The engine behind the server on a box the builder program made: a commit its builder left
// unfinished is settled before anything is read, also in a folder named beyond ASCII, and the
// box's gate file kept open between reads still sees the commits after.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pel/testing.h"
#include "sourceformat.h"
#include "vixsession/backend.h"
#include "win32/path.h"
#include "win32/windows.h"

namespace vix = orvane::vix;
using pel::testing::BinPath;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

// "ボックス": in CP932 for the builder's list, in UTF-8 on disk.
constexpr const char kBoxCp932[] = "\x83\x7B\x83\x62\x83\x4E\x83\x58";
constexpr const char kBoxUtf8[] = "\xE3\x83\x9C\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void SetText(const char* key, const char* name, const std::string& text) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

class EngineBox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(BinPath("korimo.dic")) || !Exists(BinPath("LWDBBLDJ")))
      GTEST_SKIP() << "the dictionary or the builder is not built";
    ASSERT_EQ(pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath("filestore.so")}), 0);
    SetText("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
    docs_ = dir_ / "docs";
    ASSERT_EQ(mkdir(docs_.c_str(), 0700), 0);
    WriteFile(dir_ / "stdfscan.def", bldtest::kSourceFormat);
    WriteFile(dir_ / "ovprefs", "DataPath \"" + dir_.path() + ";" + BinPath("") + "\"\nLexicons ovbuild\n");
    WriteFile(dir_ / "list", std::string(kBoxCp932) + "\nfile:///" + docs_ + "\tTRUE\n");
    box_ = dir_ / kBoxUtf8;
  }
  void Build(const char* command) {
    pel::testing::RunOptions options;
    options.workDir = dir_.path();
    pel::testing::ProgramRun r =
        pel::testing::RunCaptured({BinPath("LWDBBLDJ"), "/b", "/c", "/s", command, "list"}, dir_.path(), options);
    ASSERT_EQ(r.code, 100) << r.err;
  }
  // Two documents that both hold "rain", built.
  void BuildTwoRainDocuments() {
    WriteFile(docs_ + "/a.txt", "rain and sunshine\nover the hills\n");
    WriteFile(docs_ + "/b.txt", "rain in the harbour\nboats at anchor\n");
    Build("build");
  }
  // The two rain documents built and searched in the box opened in db: the hits.
  std::vector<vix::Hit> RainHits(vix::SearchBackend& backend, std::shared_ptr<vix::SearchDatabase>& db) {
    BuildTwoRainDocuments();
    db = OpenBox(backend);
    return db ? backend.Search(*db, backend.QueryTerms("rain")) : std::vector<vix::Hit>{};
  }
  // An update that gives the two files each other's text and adds a third.
  void SwapTheRainTexts() {
    WriteFile(docs_ + "/a.txt", "rain in the harbour\nboats at anchor\n");
    WriteFile(docs_ + "/b.txt", "rain and sunshine\nover the hills\n");
    WriteFile(docs_ + "/c.txt", "rain on the roses\nin the garden\n");
    Build("update");
  }
  std::shared_ptr<vix::SearchDatabase> OpenBox(vix::SearchBackend& backend) {
    std::string error;
    std::shared_ptr<vix::SearchDatabase> db = backend.Open(pel::win32::FromLinuxPath(box_), &error);
    EXPECT_TRUE(db) << error;
    return db;
  }
  std::vector<std::string> FilesOf(vix::SearchBackend& backend, vix::SearchDatabase& db, const std::string& word) {
    std::vector<std::string> files;
    for (const vix::Hit& h : backend.Search(db, backend.QueryTerms(word))) {
      const std::string file = db.Field(h.doc, "file");
      files.push_back(file.substr(file.find_last_of("/\\") + 1));
    }
    return files;
  }

  ScratchDir dir_;
  std::string docs_, box_;
};

}  // namespace

TEST_F(EngineBox, AnUnfinishedCommitIsSettledBeforeTheOpenAndLaterCommitsAreSeen) {
  WriteFile(docs_ + "/a.txt", "rain and sunshine\nover the hills\n");
  Build("build");
  ASSERT_TRUE(Exists(box_ + "/source.gen"));
  // A builder killed before its commit copied a page: a marker without its mark, no live lock.
  WriteFile(box_ + "/source.cmt", "");
  auto backend = vix::MakeEngineBackend(vix::Language::kJapanese);
  std::string error;
  std::shared_ptr<vix::SearchDatabase> db = backend->Open(pel::win32::FromLinuxPath(box_), &error);
  ASSERT_TRUE(db) << error;
  EXPECT_FALSE(Exists(box_ + "/source.cmt"));
  EXPECT_EQ(FilesOf(*backend, *db, "rain"), std::vector<std::string>{"a.txt"});

  // Rebuilt and updated while the server holds the box (and its gate file) open: each search
  // answers from the box after, and a hit found before refuses its fields.
  const std::vector<vix::Hit> before = backend->Search(*db, backend->QueryTerms("rain"));
  ASSERT_EQ(before.size(), 1u);
  WriteFile(docs_ + "/b.txt", "harbour\nships in the fog\n");
  Build("build");
  EXPECT_THROW(db->Field(before[0].doc, "file"), vix::BoxChanged);
  EXPECT_EQ(FilesOf(*backend, *db, "fog"), std::vector<std::string>{"b.txt"});
  WriteFile(docs_ + "/c.txt", "garden\nroses in the fog\n");
  Build("update");
  std::vector<std::string> fog = FilesOf(*backend, *db, "fog");
  std::sort(fog.begin(), fog.end());
  EXPECT_EQ(fog, (std::vector<std::string>{"b.txt", "c.txt"}));
}

// Each field of a hit is read from the commit its search saw. A hit's row (its title and file)
// comes from one commit: a commit after its first field is seen by the next document's read,
// never between the row's two fields. The search's own hits are live in the state it searched;
// any other question of liveness after the commit is refused as well.
TEST_F(EngineBox, ACommitBetweenFieldReadsIsSeenByTheNextDocumentsRead) {
  auto backend = vix::MakeEngineBackend(vix::Language::kJapanese);
  std::shared_ptr<vix::SearchDatabase> db;
  const std::vector<vix::Hit> hits = RainHits(*backend, db);
  ASSERT_EQ(hits.size(), 2u);
  std::vector<int32_t> docs;
  for (const vix::Hit& h : hits) docs.push_back(h.doc);
  EXPECT_EQ(db->HoldsEach(docs), std::vector<bool>(2, true));
  const std::string title1 = db->Field(hits[1].doc, "title");
  const std::string file1 = db->Field(hits[1].doc, "file");
  const std::string title0 = db->Field(hits[0].doc, "title");
  ASSERT_NE(title0, title1);
  // The update gives both files each other's text: the row's file must still be the one of its
  // title, the box's other file than the second hit's.
  SwapTheRainTexts();
  const std::string file0 = db->Field(hits[0].doc, "file");
  const std::string name0 = file0.substr(file0.find_last_of("/\\") + 1);
  EXPECT_TRUE(name0 == "a.txt" || name0 == "b.txt") << file0;
  EXPECT_NE(file0, file1);
  EXPECT_EQ(db->Field(hits[0].doc, "title"), title0);
  EXPECT_THROW(db->Field(hits[1].doc, "title"), vix::BoxChanged);
  EXPECT_THROW(db->Field(hits[0].doc, "author"), vix::BoxChanged);
  EXPECT_THROW(db->Text(hits[1].doc), vix::BoxChanged);
  EXPECT_THROW(db->HoldsEach(docs), vix::BoxChanged);
  // A search after the commit answers from the box after, and its hits read again.
  const std::vector<vix::Hit> after = backend->Search(*db, backend->QueryTerms("rain"));
  ASSERT_EQ(after.size(), 3u);
  for (const vix::Hit& h : after) EXPECT_FALSE(db->Field(h.doc, "file").empty());
}

// The rows a list reads together come from one commit: a commit after them leaves each row as
// it was read (title, file and scheme of one document) and is seen by the next read outside them.
TEST_F(EngineBox, RowsReadTogetherAreAnsweredFromTheirCommitAfterAnother) {
  auto backend = vix::MakeEngineBackend(vix::Language::kJapanese);
  std::shared_ptr<vix::SearchDatabase> db;
  const std::vector<vix::Hit> hits = RainHits(*backend, db);
  ASSERT_EQ(hits.size(), 2u);
  std::vector<int32_t> docs;
  std::vector<std::vector<std::string>> alone;
  for (const vix::Hit& h : hits) {
    docs.push_back(h.doc);
    alone.push_back({db->Field(h.doc, "title"), db->Field(h.doc, "file"), db->Field(h.doc, "protocol")});
  }
  ASSERT_NE(alone[0][1], alone[1][1]);
  db->ReadRows(docs);
  SwapTheRainTexts();
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(db->Field(hits[i].doc, "protocol"), alone[i][2]);
    EXPECT_EQ(db->Field(hits[i].doc, "file"), alone[i][1]);
    EXPECT_EQ(db->Field(hits[i].doc, "title"), alone[i][0]);
  }
  EXPECT_THROW(db->Field(hits[0].doc, "author"), vix::BoxChanged);
  EXPECT_THROW(db->Text(hits[1].doc), vix::BoxChanged);
}

// A hit's fields read in any order, across documents, are what a database opened afresh for
// each read answers; a box built again (the same document numbers for other texts) answers from
// its own documents.
TEST_F(EngineBox, FieldsReadInAnyOrderAreTheirDocumentsOwnAlsoAfterTheBoxIsBuiltAgain) {
  BuildTwoRainDocuments();
  auto backend = vix::MakeEngineBackend(vix::Language::kJapanese);
  std::shared_ptr<vix::SearchDatabase> db = OpenBox(*backend);
  ASSERT_TRUE(db);
  auto fresh = [&](int32_t doc, const char* field) {
    auto other = vix::MakeEngineBackend(vix::Language::kJapanese);
    std::string why;
    std::shared_ptr<vix::SearchDatabase> alone = other->Open(pel::win32::FromLinuxPath(box_), &why);
    EXPECT_TRUE(alone) << why;
    return alone ? alone->Field(doc, field) : std::string();
  };
  auto docsOf = [&](const std::string& word) {
    std::vector<int32_t> docs;
    for (const vix::Hit& h : backend->Search(*db, backend->QueryTerms(word))) docs.push_back(h.doc);
    std::sort(docs.begin(), docs.end());
    return docs;
  };
  std::vector<int32_t> docs = docsOf("rain");
  ASSERT_EQ(docs.size(), 2u);
  const int32_t a = docs[0], b = docs[1];
  const std::pair<int32_t, const char*> reads[] = {{a, "title"}, {b, "file"},  {a, "file"},     {b, "title"},
                                                   {b, "title"}, {a, "title"}, {a + b + 7, "title"}, {a, "protocol"},
                                                   {b, "body"},  {b, "file"}};
  std::vector<std::string> before;
  for (const auto& [doc, field] : reads) {
    SCOPED_TRACE(std::to_string(doc) + " " + field);
    before.push_back(db->Field(doc, field));
    EXPECT_EQ(before.back(), fresh(doc, field));
  }
  EXPECT_NE(before[0], before[3]);  // two documents' titles
  EXPECT_EQ(before[6], "");         // no such document
  // Built again with other texts: the same numbers name other documents. Read back from the
  // last read on, so that the first reads ask for the document read just before.
  WriteFile(docs_ + "/a.txt", "rain and wind\nover the hills\n");
  WriteFile(docs_ + "/b.txt", "rain on the quay\nat dusk\n");
  Build("build");
  ASSERT_EQ(docsOf("rain"), docs);
  for (size_t i = std::size(reads); i-- > 0;) {
    const auto& [doc, field] = reads[i];
    SCOPED_TRACE(std::to_string(doc) + " " + field + " after");
    const std::string now = db->Field(doc, field);
    EXPECT_EQ(now, fresh(doc, field));
    if (std::string(field) == "title" && !before[i].empty()) {
      EXPECT_NE(now, before[i]);
    }
  }
}
