// Reclaiming replaced text: updates by LWDBBLDJ past the "ReclaimTextPercent" share rewrite the
// box's live text into one file, which also takes the name "source"; the box answers, and holds
// in every stored region, what a fresh build of the same documents does, and below the share
// nothing is rewritten. A region outside its document's refuses the compaction, and a reader
// that opened the box before one never reads the new text at its old offsets.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/document.h"
#include "corpus/summaries.h"
#include "dbfixture.h"
#include "fixture.h"
#include "index/dbaux.h"
#include "lwdbbld/sizefiles.h"
#include "index/ixcorpus.h"
#include "morpher/nuvautil.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovpol/corpusft.h"
#include "pel/testing.h"

namespace {

namespace fs = std::filesystem;

std::string Cp932(const std::string& utf8) { return bldtest::Convert("CP932", "UTF-8", utf8); }
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

const char8_t* const kWords[] = {u8"台風", u8"花見", u8"電車", u8"カレー", u8"紅葉", u8"改札", u8"寿司", u8"洗濯",
                                 u8"天気", u8"公園", u8"料理", u8"季節", u8"学校", u8"病院", u8"映画", u8"音楽"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::string DocText(int i, int v) {
  auto w = [&](int k) { return U8(kWords[((i + v * 5) * (k * 7 + 3) + k) % kWordCount]); };
  std::string text = U8(u8"文書") + w(0) + "\n";
  // Long enough for several subdocuments.
  for (int s = 0; s < 6; ++s)
    text += w(s) + U8(u8"と") + w(s + 1) + U8(u8"の話です。") + w(s + 2) + U8(u8"について書きます。\n");
  return text;
}

struct Stat {
  bool found = false;
  ino_t inode = 0;
  int64_t size = 0;
};
// The total a box's size file holds (deciphered), or -1 when it cannot be read.
int64_t SizeTotalOf(const std::string& folder) {
  HANDLE file = lwdbbld::OpenSizeFile(folder + "/source.siz");
  if (file == INVALID_HANDLE_VALUE || !file) return -1;
  const bool read = lwdbbld::CheckSizeFileHeader(file) && lwdbbld::ReadSizeTotal(file);
  CloseHandle(file);
  return read ? static_cast<int64_t>(lwdbbld::TotalSourceSize()) : -1;
}

Stat StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_ino, st.st_size};
}

// Everything the box's stored regions give of each live document, by its address: the raw text
// (the document's region), every value's text (value postings) and every subdocument's text
// (subdocument summaries).
using Regions = std::map<std::string, std::string>;

Regions ReadRegions(const std::string& folder) {
  Regions out;
  {
    orvane::PrivateDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<orvane::DatabaseCorpus> opened(policy.OpenCorpus(folder.c_str(), 0));
    auto* corpus = dynamic_cast<orvane::LocalIndexedCorpus*>(opened.get());
    if (!corpus) return out;
    orvane::DBInfo* info = corpus->GetDBInfo();
    const int32_t urlTag = info->GetTag("_url");
    char* values = nullptr;
    int32_t capacity = 0;
    for (int32_t d = 0; d < info->NextIndex(); ++d) {
      orvane::DocumentRecord record;
      if (!info->GetDocumentInfo(d, &record)) continue;
      orvane::TxBuffer url(64, orvane::SystemAllocator::Instance());
      corpus->GetFieldText(d, urlTag, &url, " ");
      std::string text;
      std::unique_ptr<orvane::Document> doc(corpus->GetDocument(static_cast<uint32_t>(d)));
      orvane::TxBuffer raw(256, orvane::SystemAllocator::Instance());
      if (doc && doc->GetRawText(&raw) && raw.CString()) text += std::string("raw:") + raw.CString() + "\n";
      const int32_t bytes = info->ReadValues(record, &values, &capacity);
      for (int32_t k = 0; k < bytes / orvane::kValuePostingSize; ++k) {
        const auto* v = reinterpret_cast<const orvane::ValuePosting*>(values) + k;
        orvane::TxBuffer field(64, orvane::SystemAllocator::Instance());
        corpus->GetFieldText(d, v->fieldCode, &field, "|");
        text += "value " + std::string(info->GetName(v->fieldCode) ? info->GetName(v->fieldCode) : "?") + ":" +
                (field.CString() ? field.CString() : "") + "\n";
      }
      const uint32_t first = static_cast<uint32_t>(record.firstTerm) & orvane::kTermValueMask;
      for (int32_t k = 0; orvane::HasTermValue(record.firstTerm) && k < record.termCount; ++k) {
        orvane::SubdocSummary* s = corpus->Subdocs()->FindSummary(first + static_cast<uint32_t>(k), 0, 0);
        if (!s) continue;
        const orvane::Extent extent = s->extent;
        orvane::TxBuffer sub(64, orvane::SystemAllocator::Instance());
        corpus->Table()->Extract(extent.extra, extent.start, extent.length, sub, nullptr);
        text += "subdoc:" + std::string(sub.CString() ? sub.CString() : "") + "\n";
      }
      out[url.CString() ? url.CString() : "?"] = text;
    }
    std::free(values);
  }
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return out;
}

class Reclaim : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ENGINE_DATA();
    ASSERT_TRUE(bldtest::RegisterFolderSearch());
    docs_ = box_ / "docs";
    fs::create_directories(docs_);
    pel::testing::WriteFile(box_ / "list", "box\nfile:///" + docs_ + "\tTRUE\n");
    pel::testing::WriteFile(box_ / "fresh.lst", "fresh\nfile:///" + docs_ + "\tTRUE\n");
    std::string queries;
    for (const char8_t* w : kWords) queries += U8(w) + "\n";
    for (int i = 0; i < kWordCount; ++i) queries += U8(kWords[i]) + " " + U8(kWords[(i * 5 + 3) % kWordCount]) + "\n";
    pel::testing::WriteFile(box_ / "queries", queries);
    for (int i = 0; i < kDocs; ++i) WriteDoc(i, 0);
  }
  void TearDown() override { unsetenv("ORVANE_ReclaimTextPercent"); }

  void WriteDoc(int i, int v) {
    const std::string path = docs_ + "/d" + std::to_string(i) + ".txt";
    pel::testing::WriteFile(path, Cp932(DocText(i, v)));
    timespec times[2] = {{1700000000 + v * 3600, 0}, {1700000000 + v * 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  int Builder(const char* command, const char* list = "list") {
    bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", command, list});
    EXPECT_EQ(r.status, 100) << command << ": " << r.err.substr(0, 500);
    return r.status;
  }
  // Every query's ranked hits: rank, score, title and file, as the search server gives them.
  std::string Ask(const std::string& folder, const std::string& program = pel::testing::BinPath("vixquery")) {
    pel::testing::ProgramRun r = pel::testing::RunCaptured(
        {program, "--count", "1000", "--db", folder, "--queries", box_ / "queries"}, scratch_.path());
    EXPECT_EQ(r.code, 0) << r.err.substr(0, 500);
    EXPECT_NE(r.out.find("hits: "), std::string::npos);
    return r.out;
  }
  // The answers without the ranks and document order among equal scores (a fresh build numbers
  // its documents afresh).
  static std::vector<std::string> Sorted(const std::string& answers) {
    std::vector<std::string> lines;
    std::istringstream in(answers);
    std::vector<std::string> block;
    auto close = [&] {
      std::sort(block.begin(), block.end());
      lines.insert(lines.end(), block.begin(), block.end());
      block.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("database: ", 0) == 0) continue;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        close();
        lines.push_back(line);
      } else {
        block.push_back(line.substr(tab + 1));
      }
    }
    close();
    return lines;
  }
  // The compacted files the box holds.
  std::vector<std::string> Compacted() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(box_ / "box"))
      if (e.path().filename().string().rfind("source.c", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> UpdateSources() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(box_ / "box")) {
      const std::string n = e.path().filename().string();
      if (n != "source" && n[0] == 's' && n.find('.') == std::string::npos) names.push_back(n);
    }
    return names;
  }

  static constexpr int kDocs = 24;
  bldtest::EngineFolder box_{"reclaim"};
  pel::testing::ScratchDir scratch_{"reclaimq"};
  std::string docs_;
};

}  // namespace

// Four updates of a quarter of the documents each, at the default share: each time the box
// answers as a fresh build of the documents and every region gives the same text; once the
// dead share passes a tenth the text is rewritten into one file that "source" also names, the
// update files go, and the box's text is its live text alone. The size file's total follows:
// a fresh build's, and each update text file's first line more until a rewrite; no update
// reports an error.
TEST_F(Reclaim, UpdatesPastTheShareGiveAFreshBuildsAnswersFromOneTextFile) {
  ASSERT_EQ(Builder("build"), 100);
  int compactions = 0;
  const int64_t head = static_cast<int64_t>(std::string("<!DOCTYPE PLDATA>\n").size());
  int64_t heads = 0;  // update files' first lines since the last rewrite
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    for (int i = (round - 1) * kDocs / 4; i < round * kDocs / 4; ++i) WriteDoc(i, round);
    const Regions before = ReadRegions(box_ / "box");
    const std::vector<std::string> beforeCompacted = Compacted();
    const size_t logged = bldtest::EventLogLines().size();
    ASSERT_EQ(Builder("update"), 100);
    const auto lines = bldtest::EventLogLines();
    for (size_t i = logged; i < lines.size(); ++i)
      EXPECT_NE(lines[i].size() > 2 ? lines[i][2] : "", "error") << "an update of a good box reports no error";
    fs::remove_all(box_ / "fresh");
    ASSERT_EQ(Builder("build", "fresh.lst"), 100);
    EXPECT_EQ(Sorted(Ask(box_ / "box")), Sorted(Ask(box_ / "fresh")));
    heads = Compacted() == beforeCompacted ? heads + head : 0;
    EXPECT_EQ(SizeTotalOf(box_ / "box"), SizeTotalOf(box_ / "fresh") + heads) << "the size file tracks the box";
    const Regions regions = ReadRegions(box_ / "box");
    EXPECT_EQ(regions.size(), static_cast<size_t>(kDocs));
    EXPECT_EQ(regions, ReadRegions(box_ / "fresh"));
    EXPECT_NE(regions, before);
    if (Compacted() == beforeCompacted) continue;
    ++compactions;
    // One compacted file, the one "source" names; no update file is left.
    ASSERT_EQ(Compacted().size(), 1u);
    const Stat source = StatOf(box_ / "box/source"), compacted = StatOf(box_ / ("box/" + Compacted()[0]));
    EXPECT_TRUE(source.found && compacted.found && source.inode == compacted.inode);
    EXPECT_TRUE(UpdateSources().empty());
    // The text is the fresh build's, byte for byte but for the order of the documents.
    EXPECT_EQ(source.size, StatOf(box_ / "fresh/source").size);
  }
  EXPECT_GE(compactions, 1);
}

// The share as a table: below it no file is written or moved and "source" keeps its bytes and
// its file; at or past it the text is rewritten; 0 never rewrites.
TEST_F(Reclaim, TheShareDecidesWhetherTheTextIsRewritten) {
  ASSERT_EQ(Builder("build"), 100);
  ASSERT_EQ(Builder("update"), 100);
  const std::string pristine = box_ / "pristine";
  fs::copy(box_ / "box", pristine, fs::copy_options::recursive);
  // A sixth of the documents replaced: about a seventh of the text is dead.
  for (int i = 0; i < kDocs / 6; ++i) WriteDoc(i, 1);
  const struct {
    const char* percent;
    bool rewrites;
  } cases[] = {{"90", false}, {"0", false}, {"20", false}, {"10", true}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    fs::remove_all(box_ / "box");
    fs::copy(pristine, box_ / "box", fs::copy_options::recursive);
    const Stat source = StatOf(box_ / "box/source");
    const std::string bytes = pel::testing::ReadFile(box_ / "box/source");
    setenv("ORVANE_ReclaimTextPercent", c.percent, 1);
    ASSERT_EQ(Builder("update"), 100);
    EXPECT_EQ(!Compacted().empty(), c.rewrites);
    EXPECT_EQ(UpdateSources().empty(), c.rewrites);
    if (!c.rewrites) {
      EXPECT_EQ(StatOf(box_ / "box/source").inode, source.inode);
      EXPECT_EQ(pel::testing::ReadFile(box_ / "box/source"), bytes);
    }
  }
}

// A value region reaching past its document's region: the compaction refuses the box (a
// warning says so), writes no file and moves nothing; the update itself is done.
TEST_F(Reclaim, AValueOutsideItsDocumentRefusesTheCompaction) {
  ASSERT_EQ(Builder("build"), 100);
  {
    std::unique_ptr<orvane::DBInfoFile> file = orvane::DBInfoFile::Open((box_ / "box/source.dbi").c_str(), 1);
    ASSERT_TRUE(file);
    orvane::DBInfo& info = file->Info();
    // In every document, a value other than its address (the update finds replaced documents
    // by it) is made to end past the document's region.
    const int32_t urlTag = info.GetTag("_url");
    std::map<int32_t, orvane::ValuePosting> moved;
    char* values = nullptr;
    int32_t capacity = 0;
    for (int32_t d = 0; d < info.NextIndex(); ++d) {
      orvane::DocumentRecord record;
      if (!info.GetDocumentInfo(d, &record)) continue;
      const int32_t bytes = info.ReadValues(record, &values, &capacity);
      auto* postings = reinterpret_cast<orvane::ValuePosting*>(values);
      for (int32_t k = 0; k < bytes / orvane::kValuePostingSize; ++k)
        if (postings[k].fieldCode != urlTag && postings[k].regionTag >= 0) {
          postings[k].regionLength = record.regionStart + record.regionLength - postings[k].regionStart + 1;
          moved[d] = postings[k];
          break;
        }
      EXPECT_TRUE(info.MoveRegions(d, record, postings));
    }
    file->Save();
    ASSERT_EQ(moved.size(), static_cast<size_t>(kDocs));
    // Read back as written.
    std::unique_ptr<orvane::DBInfoFile> again = orvane::DBInfoFile::Open((box_ / "box/source.dbi").c_str(), 0);
    for (const auto& [d, posting] : moved) {
      orvane::DocumentRecord record;
      ASSERT_TRUE(again->Info().GetDocumentInfo(d, &record));
      const int32_t bytes = again->Info().ReadValues(record, &values, &capacity);
      const auto* postings = reinterpret_cast<const orvane::ValuePosting*>(values);
      bool found = false;
      for (int32_t k = 0; k < bytes / orvane::kValuePostingSize; ++k)
        found = found || std::memcmp(&postings[k], &posting, sizeof posting) == 0;
      EXPECT_TRUE(found) << d;
    }
    std::free(values);
  }
  for (int i = 0; i < kDocs / 2; ++i) WriteDoc(i, 1);
  setenv("ORVANE_ReclaimTextPercent", "1", 1);
  const size_t logged = bldtest::EventLogLines().size();
  ASSERT_EQ(Builder("update"), 100);
  EXPECT_TRUE(Compacted().empty());
  EXPECT_FALSE(UpdateSources().empty());
  bool warned = false;
  const auto lines = bldtest::EventLogLines();
  for (size_t i = logged; i < lines.size(); ++i)
    for (const std::string& field : lines[i]) warned = warned || field.find("outside its document") != std::string::npos;
  EXPECT_TRUE(warned);
}

// A reader that opened the box before a compaction holds records of the old text: its reads of
// a document's text either give the old text or fail, never other bytes at the old offsets.
TEST_F(Reclaim, AReaderOpenedBeforeACompactionNeverReadsTheNewTextAtOldOffsets) {
  ASSERT_EQ(Builder("build"), 100);
  for (int i = 0; i < kDocs / 2; ++i) WriteDoc(i, 1);
  setenv("ORVANE_ReclaimTextPercent", "90", 1);
  ASSERT_EQ(Builder("update"), 100);
  for (int i = kDocs / 2; i < kDocs; ++i) WriteDoc(i, 1);
  {
    orvane::PrivateDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<orvane::DatabaseCorpus> opened(policy.OpenCorpus((box_ / "box").c_str(), 0));
    auto* corpus = dynamic_cast<orvane::LocalIndexedCorpus*>(opened.get());
    ASSERT_TRUE(corpus);
    // The records as this reader has them, and the text files they name, before the run.
    orvane::DBInfo* info = corpus->GetDBInfo();
    std::map<int32_t, orvane::DocumentRecord> records;
    std::map<std::string, std::string> texts;
    std::map<int32_t, std::string> files;
    for (int32_t d = 0; d < info->NextIndex(); ++d) {
      orvane::DocumentRecord record;
      if (!info->GetDocumentInfo(d, &record)) continue;
      records[d] = record;
      files[d] = corpus->Table()->FileNameOf(record.regionTag);
      texts[files[d]] = pel::testing::ReadFile(box_ / ("box/" + files[d]));
    }
    ASSERT_EQ(records.size(), static_cast<size_t>(kDocs));
    ASSERT_EQ(texts.size(), 2u) << "the first text file and the update's";
    setenv("ORVANE_ReclaimTextPercent", "1", 1);
    ASSERT_EQ(Builder("update"), 100);
    ASSERT_FALSE(Compacted().empty());
    ASSERT_NE(pel::testing::ReadFile(box_ / "box/source"), texts["source"]);
    int refused = 0, read = 0;
    for (const auto& [d, record] : records) {
      SCOPED_TRACE(d);
      orvane::DocumentRecord now;
      ASSERT_TRUE(info->GetDocumentInfo(d, &now));
      if (std::memcmp(&now, &record, sizeof now) != 0) continue;  // a page read afresh: the new record
      std::unique_ptr<orvane::Document> doc(corpus->GetDocument(static_cast<uint32_t>(d)));
      ASSERT_TRUE(doc);
      orvane::TxBuffer raw(256, orvane::SystemAllocator::Instance());
      try {
        doc->GetRawText(&raw);
        ++read;
        EXPECT_EQ(std::string(raw.CString() ? raw.CString() : ""),
                  texts[files[d]].substr(static_cast<size_t>(record.regionStart), static_cast<size_t>(record.regionLength)));
      } catch (const orvane::Exception&) {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << read << " read: the old text files are gone or replaced, their offsets are refused";
  }
  while (orvane::NuvaUtil::ExitMorph()) {
  }
}
