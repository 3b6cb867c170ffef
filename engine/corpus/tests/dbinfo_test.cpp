/*
 * Drives the document record database through real files in a scratch directory: documents are
 * built, added and freed, then the counts, holes, live indices and postings are compared with
 * worked-out values. Changes go through the DBInfo that DBInfoFile::Info() gives out, and reach a
 * later Reopen through Save. Many tests share the layout made by AddDocuments, where document i
 * owns terms 10i to 10i+9, so expected term numbers follow from the index. The damage tests
 * overwrite single words of a saved file and open it again, which ties them to the order and size
 * of the stored fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

constexpr int32_t kTitle = 1;
constexpr int32_t kBody = 4;
// Also used as an index into the 32-entry field map of the merge test, so it has to stay below 32.
constexpr int32_t kPubdate = 20;

// Document i: terms 10i .. 10i+9, one title value and one body value.
void AddDocuments(DBInfo& info, int32_t n) {
  // A failed ASSERT here ends just this helper, and the calling test runs on.
  DocumentInfoBuilder builder(&info);
  for (int32_t k = 0; k < n; ++k) {
    // The index comes from the database, not from k, so a second call carries on with the term
    // numbers: after 2049 documents the next one starts at term 20490.
    int32_t i = builder.StartDocument();
    builder.AddFieldValue(kTitle, 10 * i, 4, Extent{0, 20, -1}, -1);
    builder.AddFieldValue(kBody, 10 * i + 4, 6, Extent{20, 200, -1}, -1);
    builder.SetRegion(Extent{0, 220, -1});
    ASSERT_EQ(info.AddDocument(&builder), 1);
  }
}

// Returns a copy, which does not follow later changes; tests take it again after freeing more.
std::vector<DualHoleExternalFree::Hole> Holes(DBInfo& info) {
  std::vector<DualHoleExternalFree::Hole> holes;
  for (int32_t i = 0; i < info.FreeList().HoleCount(); ++i) holes.push_back(info.FreeList().HoleAt(i));
  return holes;
}

// Writes a line of the "DBINFO" module's warnings into a string while it lives.
class CapturedTrace {
 public:
  // The old stream is saved in the initialiser list, before the body puts the string stream in its
  // place; the destructor puts it back.
  CapturedTrace() : saved_(Tracer::traceStream), module_(Tracer::FindModule("DBINFO")) {
    Tracer::traceStream = &text;
    module_->localMode |= WarningMode | WriteMode;
  }
  ~CapturedTrace() {
    module_->localMode = 0;
    Tracer::traceStream = saved_;
  }
  std::ostringstream text;

 private:
  std::ostream* saved_;
  Tracer* module_;
};

class DBInfoTest : public ::testing::Test {
 protected:
  std::string Path(const char* name = "db.dbi") { return dir_ / name; }
  // With storeValues 0 the records keep their counts but no postings are held.
  std::unique_ptr<DBInfoFile> Fresh(int storeValues = 1) { return DBInfoFile::Create(Path().c_str(), storeValues); }
  std::unique_ptr<DBInfoFile> Reopen(int writable = 0) { return DBInfoFile::Open(Path().c_str(), writable); }
  // A saved database of three documents; the offset of its first block of records.
  int32_t SaveThreeDocuments() {
    auto f = Fresh();
    AddDocuments(f->Info(), 3);
    // The upper 16 bits of a page-table word number a 65536-byte block, so block number 2 means
    // offset 131072. The cast to unsigned keeps the shift from dragging a sign bit along.
    const int32_t block =
        static_cast<int32_t>(static_cast<uint32_t>(f->Info().PageTableWord(0)) >> 16) * DBInfo::kBlockSize;
    f->Save();
    return block;
  }
  // Damage from outside: `words` written over the saved file from `offset` on.
  void Overwrite(int32_t offset, std::initializer_list<int32_t> words) {
    OSFile file(Path().c_str(), 2, 0);
    EltRangeSupport store(&file);
    // Storing goes on from this position word by word, so two words replace eight bytes and the
    // rest of the file stays.
    store.position = offset;
    for (int32_t w : words) store.StoreInt(w);
  }

  pel::testing::ScratchDir dir_;
};

TEST_F(DBInfoTest, RecordsAndPostingsSurviveSaveAndDump) {
  {
    auto f = Fresh();
    DBInfo& info = f->Info();
    info.DeclareName(kPubdate, "PUBDATE", 0);
    info.DeclareTag(kPubdate, 3, 0x200, 1, 0);
    DocumentInfoBuilder builder(&info);
    EXPECT_EQ(builder.StartDocument(), 0);
    builder.AddFieldValue(kTitle, 0, 3, Extent{7, 12, -1}, -1);
    // A value without terms: first term -1 and count 0, carrying just its handler value. It adds
    // nothing to the term total.
    builder.AddFieldValue(kPubdate, -1, 0, Extent{30, 8, -1}, 19970305);
    builder.AddFieldValue(kBody, 3, 9, Extent{50, 90, -1}, -1);
    builder.SetRegion(Extent{0, 140, -1});
    ASSERT_EQ(info.AddDocument(&builder), 1);
    EXPECT_EQ(builder.StartDocument(), 1);
    builder.SetRegion(Extent{140, 10, -1});
    ASSERT_EQ(info.AddDocument(&builder), 1);
    f->Save();
  }
  auto f = Reopen();
  DBInfo& info = f->Info();
  const DBInfo::Header& h = info.Info();
  EXPECT_EQ(h.documentCount, 2);
  // 3 + 0 + 9 terms from the first document; the second has a region but no values.
  EXPECT_EQ(h.termTotal, 12);
  EXPECT_EQ(h.lowestIndex, 0);
  EXPECT_EQ(h.highestIndex, 1);
  EXPECT_EQ(info.NextIndex(), 2);
  // Declared in capitals and found in lower case.
  EXPECT_EQ(info.GetTag("pubdate"), kPubdate);

  // The last argument 1 loads the postings at once; with 0 they wait for the first iterator step.
  DocumentValues values(&info, 0, 1);
  // Three postings of 28 bytes give the 84 that the dump shows for document 0.
  EXPECT_EQ(values.record.valueBytes, 3 * kValuePostingSize);
  EXPECT_EQ(values.record.valueCount, 3);
  EXPECT_EQ(values.record.firstTerm, 0);
  EXPECT_EQ(values.record.termCount, 12);
  EXPECT_EQ(values.record.regionLength, 140);
  FieldPostings_ValueIterator dates(&values, kPubdate);
  const ValuePosting* p;
  ASSERT_EQ(dates.NextValue(&p), 1);
  EXPECT_EQ(p->handlerValue, 19970305);
  EXPECT_EQ(p->regionStart, 30);
  EXPECT_EQ(dates.NextValue(&p), 0);

  std::ostringstream dump;
  DumpDBInfo(info, dump);
  const std::string text = dump.str();
  EXPECT_NE(text.find("documentCount 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("document 0: 84 "), std::string::npos) << text;
  // The tail of the record line: value count, first term, term count, region start, length and
  // tag. The value offset before it is not fixed by the test, so the line is matched in two
  // pieces.
  EXPECT_NE(text.find(" 3 0 12 0 140 -1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  value 20 PUBDATE: -1 0 30 8 -1 19970305\n"), std::string::npos) << text;
  EXPECT_NE(text.find("document 1: 0 "), std::string::npos) << text;
  // A read-only database refuses changes.
  EXPECT_EQ(info.AddDocument(nullptr), 0);
  // A properly filled builder is refused as well, not just the null source above.
  DocumentInfoBuilder builder(&info);
  builder.StartDocument();
  EXPECT_EQ(info.AddDocument(&builder), 0);
  EXPECT_EQ(info.FreeDocument(0), 0);
}

TEST_F(DBInfoTest, PageTableGrowsByAlignedBlocks) {
  {
    auto f = Fresh();
    DBInfo& info = f->Info();
    // Unaligned pages on the store's free-page list must not be taken for a block.
    info.FreePage(8192);
    info.FreePage(3 * 8192);
    // A record takes 32 bytes, so 256 fill an 8192-byte page and 2048 fill a block. Document 2049
    // needs a second block, which goes into the low half of the same page-table word.
    AddDocuments(info, 2049);
    ASSERT_EQ(info.PageTableLength(), 1);
    uint32_t word = static_cast<uint32_t>(info.PageTableWord(0));
    EXPECT_NE(word >> 16, 0u);
    EXPECT_NE(word & 0xFFFF, 0u);
    EXPECT_NE(word >> 16, word & 0xFFFF);
    // Brings the total to 4097. One word names two blocks, or 4096 records, so the last document
    // opens a second word whose low half is still 0.
    AddDocuments(info, 4097 - 2049);
    ASSERT_EQ(info.PageTableLength(), 2);
    EXPECT_EQ(static_cast<uint32_t>(info.PageTableWord(1)) & 0xFFFF, 0u);
    // The store ends at a whole block: blocks are named by offset / 65536.
    EXPECT_EQ(info.endOffset % DBInfo::kBlockSize, 0);
    f->Save();
  }
  auto f = Reopen();
  DocumentRecord r;
  // Both sides of each boundary: 255 and 256 for a page, 2047 and 2048 for a block, 4095 and 4096
  // for a page-table word.
  for (int32_t i : {0, 255, 256, 2047, 2048, 4095, 4096}) {
    ASSERT_EQ(f->Info().GetDocumentInfo(i, &r), 1) << i;
    EXPECT_EQ(r.firstTerm, 10 * i) << i;
  }
  EXPECT_EQ(f->Info().GetDocumentInfo(4097, &r), 0);
}

// Liveness answers as the records do, read-only (kept as bits per page) or writable, for holes
// across record pages and blocks, asked in an order that jumps between pages.
TEST_F(DBInfoTest, LivenessAnswersAsTheRecordsInEitherMode) {
  {
    auto f = Fresh();
    AddDocuments(f->Info(), 4100);
    f->Info().FreeDocuments(250, 20);  // across the first page boundary
    // Block edges and the two ends: freeing 4099, the last document, also makes the live range
    // shorter.
    for (int32_t i : {0, 511, 2048, 4095, 4099}) f->Info().FreeDocument(i);
    f->Save();
  }
  std::vector<int32_t> order;
  // Runs from below 0 to past the last document, so indices outside the table are asked about too.
  for (int32_t i = -2; i < 4110; ++i) order.push_back(i);
  // Swapping only reorders, so each index is still asked once, and the order is the same in every
  // run.
  for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 7919) % order.size()]);
  for (int writable : {0, 1}) {
    auto f = Reopen(writable);
    DocumentRecord r;
    // Only the return values are compared; GetDocumentInfo fills the record for a freed index too.
    for (int32_t i : order) ASSERT_EQ(f->Info().IsLive(i), f->Info().GetDocumentInfo(i, &r)) << i << " " << writable;
    EXPECT_EQ(f->Info().IsLive(260), 0);
    EXPECT_EQ(f->Info().IsLive(270), 1);
  }
}

// A walk by record pages, from any index on, gives every record as GetDocumentInfo copies it,
// live or freed, each index once, in either mode.
TEST_F(DBInfoTest, RecordPagesGiveEachRecordAsItIsReadAlone) {
  {
    auto f = Fresh();
    AddDocuments(f->Info(), 1300);
    f->Info().FreeDocuments(250, 20);
    f->Info().FreeDocument(1000);
    f->Save();
  }
  for (int writable : {0, 1}) {
    auto f = Reopen(writable);
    DBInfo& info = f->Info();
    const int32_t highest = info.Info().highestIndex;
    ASSERT_GE(highest, 1299);
    // -1 and highest + 1 must give nothing. 255 starts on the last record of a page, so its first
    // step yields at most one record, and 1000 starts on a freed one.
    for (int32_t from : {-1, 0, 7, 255, 256, 1000, highest, highest + 1}) {
      SCOPED_TRACE(::testing::Message() << "from " << from << (writable ? " writable" : " read-only"));
      std::vector<DocumentRecord> walked;
      int32_t i = from, count = 0;
      // A step may give fewer records than are left, so the walk moves on by count until the null
      // that ends it.
      while (const DocumentRecord* records = info.RecordsFrom(i, &count)) {
        ASSERT_GT(count, 0);
        // From 7, for example, at most 249 records may come back, up to index 255.
        ASSERT_LE(count, DBInfo::kRecordsPerPage - i % DBInfo::kRecordsPerPage);  // never past its page
        walked.insert(walked.end(), records, records + count);
        i += count;
      }
      // The null result sets count to 0; without that the last page's count would still stand
      // here.
      EXPECT_EQ(count, 0);
      if (from < 0 || from > highest) {
        EXPECT_TRUE(walked.empty());
        continue;
      }
      ASSERT_EQ(walked.size(), static_cast<size_t>(highest - from + 1));
      for (size_t k = 0; k < walked.size(); ++k) {
        DocumentRecord alone{};
        const int live = info.GetDocumentInfo(from + static_cast<int32_t>(k), &alone);
        // Compares whole records byte by byte, freed ones included: GetDocumentInfo returns 0 for
        // those but copies them all the same.
        ASSERT_EQ(std::memcmp(&alone, &walked[k], sizeof alone), 0) << from + static_cast<int32_t>(k);
        // A negative valueBytes marks a freed record; a live one without postings has 0.
        EXPECT_EQ(live, walked[k].valueBytes >= 0 ? 1 : 0);
      }
    }
  }
}

TEST_F(DBInfoTest, FreeingRangesLeavesHolesAndLowersTheNextIndex) {
  auto f = Fresh();
  DBInfo& info = f->Info();
  AddDocuments(info, 100);
  info.FreeDocuments(10, 10);
  // This range reaches the end, so it leaves no hole and lowers the next index from 100 to 90
  // instead.
  info.FreeDocuments(90, 10);
  auto holes = Holes(info);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].firstPosition, 10);
  EXPECT_EQ(holes[0].firstSize, 10);
  // The second pair of a hole is in terms: ten documents from index 10 give back terms 100 to 199.
  EXPECT_EQ(holes[0].secondPosition, 100);
  EXPECT_EQ(holes[0].secondSize, 100);
  EXPECT_EQ(info.NextIndex(), 90);
  EXPECT_EQ(info.Info().highestIndex, 89);
  EXPECT_EQ(info.Info().documentCount, 80);
  EXPECT_EQ(info.Info().termTotal, 800);

  info.FreeDocuments(0, 10);
  holes = Holes(info);
  // They join because they touch in both measures: documents 0-9 with 10-19, and terms 0-99 with
  // 100-199.
  ASSERT_EQ(holes.size(), 1u);  // 0-9 and 10-19 join
  EXPECT_EQ(holes[0].firstPosition, 0);
  EXPECT_EQ(holes[0].firstSize, 20);
  EXPECT_EQ(info.Info().lowestIndex, 20);

  // The freed slot at the next index keeps its term value for a merge to continue.
  int32_t term;
  // The slot is index 90, whose document began at term 10 * 90.
  ASSERT_EQ(info.FreedSlotTerm(&term), 1);
  EXPECT_EQ(term, 900);

  // A freed index still gives its record out.
  DocumentRecord r;
  EXPECT_EQ(info.GetDocumentInfo(15, &r), 0);
  EXPECT_EQ(r.valueBytes, -1);
  EXPECT_EQ(r.firstTerm, 150);

  f->Save();
  // Closed first, because the assignment below would run Reopen while the old object still had the
  // file open.
  f.reset();
  f = Reopen();
  holes = Holes(f->Info());
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].firstSize, 20);
  EXPECT_EQ(f->Info().NextIndex(), 90);
}

TEST_F(DBInfoTest, FreeingSingleDocuments) {
  auto f = Fresh();
  DBInfo& info = f->Info();
  AddDocuments(info, 1);
  EXPECT_EQ(info.FreeDocument(0), 1);
  EXPECT_EQ(info.FreeDocument(0), 0);
  // An empty database has -1 at both ends and starts again at index 0, so the next twenty
  // documents get 0 to 19.
  EXPECT_EQ(info.Info().lowestIndex, -1);
  EXPECT_EQ(info.Info().highestIndex, -1);
  EXPECT_EQ(info.NextIndex(), 0);
  AddDocuments(info, 20);
  EXPECT_EQ(info.Info().lowestIndex, 0);
  EXPECT_EQ(info.Info().highestIndex, 19);

  // One by one with rising term values: one hole.
  for (int32_t i = 10; i < 15; ++i) EXPECT_EQ(info.FreeDocument(i), 1);
  auto holes = Holes(info);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].firstSize, 5);
  // Five documents of ten terms each, 100 to 149.
  EXPECT_EQ(holes[0].secondSize, 50);
  EXPECT_EQ(info.FreeDocument(0), 1);
  EXPECT_EQ(info.Info().lowestIndex, 1);

  // The last live documents go from the top: every hole above the new end is dropped with
  // them, so no later addition lands on an index that is still offered as free.
  for (int32_t i = 19; i >= 15; --i) EXPECT_EQ(info.FreeDocument(i), 1);
  // 10 to 14 were freed earlier, so once 15 goes the highest live index drops past that hole to 9.
  EXPECT_EQ(info.Info().highestIndex, 9);
  EXPECT_EQ(info.NextIndex(), 10);
  holes = Holes(info);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].firstPosition, 0);

  // Emptying the database forgets every hole.
  info.FreeDocuments(0, 10);
  EXPECT_EQ(info.Info().documentCount, 0);
  EXPECT_EQ(info.NextIndex(), 0);
  EXPECT_EQ(info.FreeList().HoleCount(), 0);
}

TEST_F(DBInfoTest, FreeDocumentsCutsRangesBeyondTheEnd) {
  auto f = Fresh();
  DBInfo& info = f->Info();
  AddDocuments(info, 100);
  CapturedTrace trace;
  // 95 to 104 is cut to 95 to 99, so five documents go, not ten.
  info.FreeDocuments(95, 10);
  EXPECT_EQ(trace.text.str(), "DBInfo::FreeDocuments: given doc count 10 is beyond max index 99\n");
  EXPECT_EQ(info.Info().documentCount, 95);
  EXPECT_EQ(info.Info().highestIndex, 94);
  trace.text.str("");
  // A start beyond the end frees nothing.
  info.FreeDocuments(200, 1);
  EXPECT_EQ(trace.text.str(), "DBInfo::FreeDocuments: given index 200 is beyond max index 94\n");
  EXPECT_EQ(info.Info().documentCount, 95);

  // A range over indices that are free already adds only what it frees now.
  info.FreeDocuments(20, 10);
  // Of 15 to 24 just 15 to 19 are still live: 95 - 10 - 5 leaves 80 documents, and the hole runs
  // from 15 to 29.
  info.FreeDocuments(15, 10);
  auto holes = Holes(info);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].firstPosition, 15);
  EXPECT_EQ(holes[0].firstSize, 15);
  EXPECT_EQ(info.Info().documentCount, 80);
  // A range that starts below the lowest live index moves it.
  info.FreeDocuments(0, 5);
  // The first call moved the lowest index to 5; this one frees 5 to 7 and moves it to 8, which
  // leaves 72 documents.
  info.FreeDocuments(0, 8);
  EXPECT_EQ(info.Info().lowestIndex, 8);
  EXPECT_EQ(info.NextLiveIndex(0, 1), 8);

  trace.text.str("");
  f->Save();
  // Searching backwards from position 0 can match just at the start, so this checks a prefix and
  // leaves the rest of the report open. The offset is read from the header after Save, as the test
  // does not fix its value.
  EXPECT_EQ(trace.text.str().rfind("DBI>> Documents: 72\tfieldMapOffset: " + std::to_string(info.Info().fieldMapOffset) + "\n", 0), 0u)
      << trace.text.str();
}

TEST_F(DBInfoTest, LiveIndexSteps) {
  auto f = Fresh();
  DBInfo& info = f->Info();
  AddDocuments(info, 10);
  info.FreeDocument(0);
  info.FreeDocument(4);
  info.FreeDocument(5);
  // Live are 1 to 3 and 6 to 9. With n = 0 an index inside the live range is its own answer even
  // when freed, as 4 is, but 0 and 12 lie outside and give -1. Otherwise freed indices are stepped
  // over: one step from 3 gives 6, two give 7, and one back from 6 gives 3. Running out of live
  // documents gives -1.
  struct Case {
    int32_t index, n, next;
  } cases[] = {
      {-1, 1, -1}, {-1, 0, -1}, {0, 0, -1}, {0, 1, 1}, {1, 0, 1}, {4, 0, 4}, {3, 1, 6},
      {3, 2, 7},   {9, 1, -1},  {6, -1, 3}, {1, -1, -1}, {0, 9, -1}, {12, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(info.NextLiveIndex(c.index, c.n), c.next) << c.index << " " << c.n;
  // A start beyond the end is allowed and steps back to the last live document.
  EXPECT_EQ(info.PreviousLiveIndex(20, 1), 9);
  EXPECT_EQ(info.PreviousLiveIndex(6, 1), 3);
  // A negative count turns the direction round, and nothing is live after 9.
  EXPECT_EQ(info.PreviousLiveIndex(9, -2), -1);
  EXPECT_EQ(info.PreviousLiveIndex(0, 0), -1);
}

TEST_F(DBInfoTest, ValuesWithoutABlockAreStreamedAcrossPages) {
  // A source that offers no block and more or fewer postings than its record promises.
  class Source : public DocumentInfoSource {
   public:
    // The promised number goes into the record and the given number into the iterator, so the two
    // can disagree.
    Source(int32_t promised, int32_t given) : given_(given) {
      record_ = DocumentRecord{promised * kValuePostingSize, 0, promised, 0, promised, 0, 10, -1};
    }
    const DocumentRecord* Record() override { return &record_; }
    ValueIterator* NewValueIterator() override {
      struct It : ValueIterator {
        int32_t i = 0, n;
        ValuePosting p{};
        explicit It(int32_t count) : n(count) {}
        int NextValue(const ValuePosting** out) override {
          if (i >= n) return 0;
          // The caller gets a pointer to this one member, so each posting is overwritten by the
          // next call. The handler value 1000 + i shows order and loss.
          p = ValuePosting{i, 1, 1, i, 1, -1, 1000 + i};
          ++i;
          *out = &p;
          return 1;
        }
      };
      return new It(given_);
    }

   private:
    DocumentRecord record_;
    int32_t given_;
  };
  auto f = Fresh();
  DBInfo& info = f->Info();
  // 700 postings take 19600 bytes and so cross 8192-byte pages; the 28 bytes stored before them
  // push the start off a page boundary.
  Source small(1, 1), many(700, 800), few(5, 2);
  ASSERT_EQ(info.AddDocument(&small), 1);  // the next document's values start inside a page
  ASSERT_EQ(info.AddDocument(&many), 1);
  ASSERT_EQ(info.AddDocument(&few), 1);
  f->Save();
  f.reset();
  f = Reopen();
  DocumentValues values(&f->Info(), 1, 0);
  EXPECT_NE(values.record.valueOffset % 8192, 0);
  // Field 0 filters nothing: the postings here have field codes from 0 up, and they are all
  // expected.
  FieldPostings_ValueIterator it(&values, 0);
  const ValuePosting* p;
  int32_t n = 0;
  while (it.NextValue(&p)) {
    ASSERT_EQ(p->handlerValue, 1000 + n);
    ++n;
  }
  // The record's promise is the limit; the 100 further postings of the source are dropped.
  EXPECT_EQ(n, 700);
  values.Load(2, 1);
  FieldPostings_ValueIterator rest(&values, 0);
  std::vector<int32_t> handlers;
  while (rest.NextValue(&p)) handlers.push_back(p->handlerValue);
  // Two postings were given for five promised, and the places left over read as zeros.
  EXPECT_EQ(handlers, (std::vector<int32_t>{1000, 1001, 0, 0, 0}));
}

TEST_F(DBInfoTest, WithoutStoredValuesPostingsAreOnlyCounted) {
  auto f = Fresh(0);
  DBInfo& info = f->Info();
  AddDocuments(info, 2);
  DocumentValues values(&info);
  ASSERT_EQ(values.Load(1, 0), 1);
  EXPECT_EQ(values.record.valueBytes, 0);
  // The count stays 2 though no bytes are held, so valueBytes and not valueCount tells whether
  // there is something to read.
  EXPECT_EQ(values.record.valueCount, 2);
  EXPECT_EQ(values.record.firstTerm, 10);
  EXPECT_EQ(values.record.termCount, 10);
  // The count in the record is no licence to read past what is held.
  FieldPostings_ValueIterator it(&values, 0);
  const ValuePosting* p;
  EXPECT_EQ(it.NextValue(&p), 0);
}

TEST_F(DBInfoTest, ValueIteratorFiltersAndLoadsLate) {
  auto f = Fresh();
  AddDocuments(f->Info(), 3);
  DocumentValues values(&f->Info(), 2, 0);
  EXPECT_EQ(values.withPostings, 0);
  const ValuePosting* p;
  FieldPostings_ValueIterator none(&values, 99);
  // No posting has field 99, yet the first step loads the postings of the document, as the next
  // check shows.
  EXPECT_EQ(none.NextValue(&p), 0);
  EXPECT_EQ(values.withPostings, 1);
  FieldPostings_ValueIterator body(&values, kBody);
  ASSERT_EQ(body.NextValue(&p), 1);
  // The body starts four terms into document 2: 10 * 2 + 4.
  EXPECT_EQ(p->firstTerm, 24);
  EXPECT_EQ(body.NextValue(&p), 0);
}

// The root record right after the store's own state, written by hand.
void WriteRoot(const std::string& path, const std::vector<int32_t>& words) {
  // Replaces just the leading words of a saved file, so the records and tables the root points to
  // stay in place.
  OSFile file(path.c_str(), 2, 0);
  EltRangeSupport store(&file);
  for (int32_t w : words) store.StoreInt(w);
}

TEST_F(DBInfoTest, StoredVersionsAndDamage) {
  // Word 0 is the version key, word 1 the free-list offset, and words 2 to 9 are header words 0 to
  // 7.
  int32_t root[10];
  {
    auto f = Fresh();
    AddDocuments(f->Info(), 3);
    // Leaves a hole in the saved file, so that finding none after the version 0 root is written
    // means something.
    f->Info().FreeDocument(1);
    f->Save();
    OSFile file(Path().c_str(), 0, 0);
    EltRangeSupport store(&file);
    for (int32_t& w : root) w = store.RetrieveInt();
  }
  ASSERT_EQ(static_cast<uint32_t>(root[0]), Version::MakeKey("DBI", 1));
  // Version 0: no free-list word, term total unknown, no holes.
  WriteRoot(Path(), {static_cast<int32_t>(Version::MakeKey("DBI", 0)), root[2], root[3], root[4], root[5], root[6],
                     root[7], root[8], root[9]});
  {
    auto f = Reopen();
    // The older root cannot tell the total, and -1 stands for unknown; the document count is still
    // read.
    EXPECT_EQ(f->Info().Info().termTotal, -1);
    EXPECT_EQ(f->Info().Info().documentCount, 2);
    EXPECT_EQ(f->Info().FreeList().HoleCount(), 0);
    DocumentRecord r;
    EXPECT_EQ(f->Info().GetDocumentInfo(2, &r), 1);
  }
  WriteRoot(Path(), {static_cast<int32_t>(Version::MakeKey("DBX", 1))});
  EXPECT_THROW(Reopen(), VersionMismatch);
  // The right name with an unknown number raises a different exception from a wrong name.
  WriteRoot(Path(), {static_cast<int32_t>(Version::MakeKey("DBI", 2))});
  try {
    Reopen();
    FAIL();
  } catch (const FatalException& e) {
    EXPECT_STREQ(e.Reason(), "Invalid DBInfo version key.");
  }
  // Root words that cannot be right: the free-list offset, then header words 0 to 7.
  struct Bad {
    int at;
    int32_t value;
  } bad[] = {{1, 1 << 30}, {2, -1}, {3, 2}, {4, -5}, {4, 3}, {5, 5000}, {7, 0x7FFFF000}, {8, 0}, {8, 1 << 30}, {9, -1}};
  for (const Bad& b : bad) {
    // Each case starts from a good copy, so exactly one word is wrong when the file is opened.
    std::vector<int32_t> words(root, root + 10);
    words[static_cast<size_t>(b.at)] = b.value;
    WriteRoot(Path(), words);
    EXPECT_THROW(Reopen(), FileException) << b.at << " " << b.value;
  }
}

TEST_F(DBInfoTest, DamagedValueRangeNeverFreesRecordPages) {
  const int32_t block = SaveThreeDocuments();
  // Document 1's values said to lie inside the record pages.
  Overwrite(block + 32, {28, block + 4096});
  // Opening succeeds here: the root is intact, and the changed record does not stop it.
  auto f = Reopen(1);
  DBInfo& info = f->Info();
  EXPECT_EQ(info.FreeDocument(1), 1);
  for (int32_t i = 0; i < info.FreeRegionCount(); ++i) {
    ExternalMemoryHeap::Region r = info.FreeRegion(i);
    // Each free region must end before the record block or begin after it; a region inside would
    // let later storage overwrite live records.
    EXPECT_TRUE(r.offset + r.length <= block || r.offset >= block + DBInfo::kBlockSize) << r.offset;
  }
}

// A damaged term count in a record: freeing the document keeps the totals in range, and the
// database saves and opens again.
TEST_F(DBInfoTest, DamagedTermCountKeepsTheTotalsInRange) {
  const int32_t block = SaveThreeDocuments();
  // Document 1's record starts 32 bytes into the block, and its term count is the fifth 4-byte
  // word, 16 bytes further on.
  Overwrite(block + 32 + 16, {INT32_MIN});  // document 1's term count
  {
    auto f = Reopen(1);
    EXPECT_EQ(f->Info().FreeDocument(1), 1);
    EXPECT_GE(f->Info().Info().termTotal, 0);
    f->Save();
  }
  auto again = Reopen(0);
  EXPECT_EQ(again->Info().Info().documentCount, 2);
}

TEST_F(DBInfoTest, MergeCopiesLiveDocumentsMapped) {
  // Atom tables over vectors of texts; lookups are counted.
  struct Atoms : MergeAtomTable {
    std::vector<std::string> texts;
    int lookups = 0;
    const char* AtomString(int32_t atom) override {
      ++lookups;
      // An atom out of range, -1 included, has no text and gives null.
      return atom >= 0 && atom < static_cast<int32_t>(texts.size()) ? texts[static_cast<size_t>(atom)].c_str() : nullptr;
    }
    int32_t MapString(const char* text) override {
      // Searches before adding, so a text the target already has keeps its atom.
      for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int32_t>(i);
      texts.push_back(text);
      return static_cast<int32_t>(texts.size() - 1);
    }
  } source{}, target{};
  source.texts = {"a", "b"};
  // Holds the source's texts under other numbers: "a" goes from 0 to 3 and "b" stays 1, so an
  // unmapped tag would show.
  target.texts = {"x", "b", "y", "a"};

  pel::testing::ScratchDir dir;
  auto from = DBInfoFile::Create((dir / "from.dbi").c_str());
  {
    DocumentInfoBuilder builder(&from->Info());
    for (int32_t i = 0; i < 6; ++i) {
      builder.StartDocument();
      builder.AddFieldValue(kTitle, 10 * i, 5, Extent{0, 5, i % 2}, -1);
      if (i == 2) builder.AddFieldValue(kPubdate, -1, 0, Extent{5, 8, -1}, 19970305);
      builder.SetRegion(Extent{0, 50, i % 2});
      ASSERT_EQ(from->Info().AddDocument(&builder), 1);
    }
    // Leaves 0, 1, 2 and 4 live, with region tags 0, 1, 0 and 0.
    from->Info().FreeDocument(3);
    from->Info().FreeDocument(5);
  }
  auto to = Fresh();
  AddDocuments(to->Info(), 2);
  // Maps source field codes to target codes by index. MergeDocument is given a bare pointer to it,
  // so the vector must live as long as the merge.
  std::vector<int32_t> fields(32, 0);
  fields[kTitle] = 7;
  fields[kPubdate] = 9;
  // 1000 is added to the first term numbers. The gaps of freed documents stay: source document 4
  // starts at 40 and arrives at 1040, with nothing at 1030.
  MergeDocument merge(&from->Info(), 1000, &source, &target, fields.data(), static_cast<int32_t>(fields.size()));
  int added = 0;
  while (to->Info().AddDocument(&merge)) ++added;
  // One merge object steps through the live source documents, one for each AddDocument, and the 0
  // that ends the loop comes when it has none left.
  EXPECT_EQ(added, 4);
  EXPECT_EQ(source.lookups, 3);  // tags 0, 1 and -1, each once
  DocumentValues values(&to->Info());
  // The target already holds two documents, so the merged ones get indices 2 to 5.
  struct Want {
    int32_t index, firstTerm, tag;
  } wants[] = {{2, 1000, 3}, {3, 1010, 1}, {4, 1020, 3}, {5, 1040, 3}};
  for (const Want& w : wants) {
    ASSERT_EQ(values.Load(w.index, 1), 1);
    EXPECT_EQ(values.record.firstTerm, w.firstTerm) << w.index;
    EXPECT_EQ(values.record.regionTag, w.tag) << w.index;
    FieldPostings_ValueIterator it(&values, 0);
    const ValuePosting* p;
    ASSERT_EQ(it.NextValue(&p), 1);
    EXPECT_EQ(p->fieldCode, 7);
    EXPECT_EQ(p->firstTerm, w.firstTerm);
    EXPECT_EQ(p->regionTag, w.tag);
    if (w.index == 4) {
      ASSERT_EQ(it.NextValue(&p), 1);
      EXPECT_EQ(p->fieldCode, 9);
      EXPECT_EQ(p->firstTerm, -1);  // no terms stay no terms
      EXPECT_EQ(p->handlerValue, 19970305);
    }
    EXPECT_EQ(it.NextValue(&p), 0);
  }
  // A merge that has run out has no record.
  EXPECT_EQ(merge.Record(), nullptr);
}

}  // namespace
