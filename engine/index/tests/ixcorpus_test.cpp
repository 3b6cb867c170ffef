// A tiny database made through the role makers, opened through the local database policy and
// read back as an indexed corpus.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "corpus/doccache.h"
#include "index/dbaux.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "index/ixdoc.h"
#include "corpus/termstore.h"
#include "corpus/textdoc.h"
#include "index/locdbtbl.h"
#include "index/termfreq.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovpol/corpusft.h"
#include "ovpol/policy.h"
#include "pel/testing.h"
#include "tinydb.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Constraints for the tests: "runs" of first-last:member separated by blanks.
class RunResult : public ConstraintResult {
 public:
  // Both ends belong to the run, so 3-3 is one document. A member of 0 marks a stretch outside the
  // set.
  struct Run {
    int32_t first, last;
    int member;
  };
  explicit RunResult(std::vector<Run> runs) : runs_(std::move(runs)) {}
  void Rewind(int) override { next_ = 0; }
  // Hands out one run per call, in the order of the text. At the end it answers false and leaves
  // the three outputs as they were.
  bool NextRun(int32_t* first, int32_t* last, int* member) override {
    if (next_ >= runs_.size()) return false;
    const Run& r = runs_[next_++];
    *first = r.first;
    *last = r.last;
    *member = r.member;
    return true;
  }
  // Counts documents, not runs, wherever the cursor stands: 0-0:0 1-1:1 2-2:0 3-3:1 gives 1 + 1 =
  // 2. The longest run used below, 0-2147483646, adds 2147483647, the largest int32_t, which
  // leaves no room for another member run beside it.
  int32_t DocumentCount() override {
    int32_t n = 0;
    for (const Run& r : runs_)
      if (r.member) n += r.last - r.first + 1;
    return n;
  }

 private:
  std::vector<Run> runs_;
  size_t next_ = 0;
};

// Turns the constraint text straight into runs and keeps the highest document number the corpus
// passed, for a test to look at.
class RunEvaluator : public ConstraintEvaluator {
 public:
  ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation& evaluation, MemoryStack*) override {
    highest = evaluation.highestDocument;
    std::istringstream in(text);
    std::vector<RunResult::Run> runs;
    RunResult::Run r;
    // The separators are read into these but not compared. The loop ends at the first run that
    // does not parse, so an empty text gives a result without runs.
    char dash, colon;
    while (in >> r.first >> dash >> r.last >> colon >> r.member) runs.push_back(r);
    return new RunResult(runs);
  }
  int32_t highest = -2;
};

// Every body field holds the one word.
class WordCollector : public FieldElementCollector {
 public:
  // Adds kWord without looking at the region, so a caller gets the same single element for
  // whatever field it passes.
  void Collect(FieldRegion*, uint32_t, HshStkMap* elements) override {
    uint32_t element = kWord;
    elements->Add(&element, nullptr);
  }
};

// The documents that have the date.
std::vector<int32_t> Dated(DatabaseCorpus& corpus, int32_t date) {
  std::unique_ptr<ElementRangeSet> set(corpus.GetFieldPostings()->FetchValues(kPubdate, date, 1, date, 1, 0));
  set->Reset(0, 0);
  std::vector<int32_t> out;
  int32_t s, e, v;
  // Ranges include both ends; those with a v of 0 lie outside the set and add nothing.
  while (set->Next(&s, &e, &v))
    for (int32_t d = s; v && d <= e; ++d) out.push_back(d);
  return out;
}

// Returns the element's posting words in ascending order. The sort lets tests compare with a
// literal list without relying on the order of the iteration.
std::vector<uint32_t> Postings(DatabaseCorpus& corpus, int32_t element) {
  std::unique_ptr<SubdocIterator> it(corpus.StartPostingIteration(element));
  std::vector<uint32_t> out;
  uint32_t posting;
  while (static_cast<IndexedCorpus_PostingIterator*>(it.get())->NextPosting(&posting)) out.push_back(posting);
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each test its own fresh database in a scratch folder, with the run evaluator and the
// one-word collector installed while it runs.
class IndexedCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_ / "db";
    MakeDir(db_);
    MakeDatabase(db_, &terms_);
    previousEvaluator_ = SetConstraintEvaluator(&evaluator_);
    previousCollector_ = SetFieldElementCollector(&collector_);
  }
  // evaluator_ and collector_ die with the fixture, so leaving them installed would give later
  // tests dangling pointers.
  void TearDown() override {
    SetConstraintEvaluator(previousEvaluator_);
    SetFieldElementCollector(previousCollector_);
  }
  // The caller owns the corpus. Tests that delete pass 1 for update; with 0, DeleteDocument
  // answers 0 and removes nothing.
  std::unique_ptr<DatabaseCorpus> Open(int update) {
    return std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(db_.c_str(), update));
  }

  pel::testing::ScratchDir dir_{"ixcorpus"};
  std::string db_;
  // Declared ahead of policy_, which is given its address: members are built in this order and
  // destroyed in reverse, so the policy goes first.
  TermUniverseSupport terms_;
  PrivateDBPolicy policy_{nullptr, nullptr, &terms_};
  RunEvaluator evaluator_;
  WordCollector collector_;
  ConstraintEvaluator* previousEvaluator_ = nullptr;
  FieldElementCollector* previousCollector_ = nullptr;
};

TEST_F(IndexedCorpusTest, DocumentsGiveTheirFieldsTextAndValues) {
  auto corpus = Open(0);
  ASSERT_NE(corpus, nullptr);
  EXPECT_EQ(corpus->DocumentCount(), kDocuments);
  EXPECT_EQ(static_cast<TermUniverse*>(static_cast<void*>(corpus->GetTermStore()))->marker, 42);
  std::unique_ptr<IndexedDocument> doc(corpus->GetIndexedDocument(2));
  ASSERT_NE(doc, nullptr);

  TxBuffer authors(64, SystemAllocator::Instance());
  // The answer counts the joined pieces, 3, and not the 7 characters they make with the separator.
  EXPECT_EQ(doc->GetFieldText(kAuthor, &authors, ", "), 3);
  EXPECT_EQ(ReadAll(authors), "a, b, c");
  FieldRegion* field = nullptr;
  EXPECT_EQ(doc->GetField(kAuthor, &field), 2);
  // Taken into the unique_ptr before the next call is given the same variable, so the AUTHOR
  // region keeps its owner.
  std::unique_ptr<FieldRegion> first(field);
  EXPECT_EQ(doc->GetField(99, &field), 0);
  EXPECT_STREQ(first->GetFieldName(), "AUTHOR");
  EXPECT_EQ(corpus->CountUnplacedObjects(), 1);  // the text file is no object

  // The address keeps its one line feed.
  TxBuffer url(64, SystemAllocator::Instance());
  EXPECT_EQ(corpus->GetFieldText(2, corpus->GetDBInfo()->GetTag("_url"), &url, nullptr), 1);
  EXPECT_EQ(ReadAll(url), "http://h/2.htm\n");

  int32_t value = 0;
  EXPECT_TRUE(doc->GetFieldValue(kPubdate, &value));
  EXPECT_EQ(value, 19970307);
  // The odd start value shows that a failed lookup leaves the output alone.
  value = -5;
  EXPECT_FALSE(doc->GetFieldValue(kAuthor, &value));  // a text field, though present
  EXPECT_EQ(value, -5);
  EXPECT_FALSE(corpus->GetFieldValue(77, kPubdate, &value));

  TxBuffer raw(64, SystemAllocator::Instance());
  EXPECT_TRUE(doc->GetRawText(&raw));
  EXPECT_EQ(ReadAll(raw), DocumentText(2));
  // A null buffer throws, unlike an absent field or document, which gives 0, false or null.
  EXPECT_THROW(doc->GetFieldText(kAuthor, nullptr, ", "), InvalidArgument);
  EXPECT_THROW(doc->GetRawTextFragment(nullptr, 0, 1), InvalidArgument);
  // Numbers run from 0 to kDocuments - 1, so the count itself is the first number without a
  // document.
  EXPECT_EQ(corpus->GetDocument(kDocuments), nullptr);
}

// Document 1 has 100 characters. Asking for 50 from 90 gives the 100 - 90 = 10 that are left. A
// start of 100 or -1, or a length of -2, gives offset 0, length 0 and no text; a negative start is
// not moved up to 0.
TEST_F(IndexedCorpusTest, RawFragmentsAreClippedToTheDocument) {
  auto corpus = Open(0);
  std::unique_ptr<IndexedDocument> doc(corpus->GetIndexedDocument(1));
  struct Case {
    int32_t start, length, offset, got;
    const char* text;
  } cases[] = {
      {90, 50, 90, 10, "0123456789"}, {90, 10, 90, 10, "0123456789"}, {0, 3, 0, 3, "abc"},
      {100, 5, 0, 0, ""},             {-1, 5, 0, 0, ""},              {5, -2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TxBuffer out(64, SystemAllocator::Instance());
    TextFragment f = doc->GetRawTextFragment(&out, c.start, c.length);
    EXPECT_EQ(f.offset, c.offset) << c.start;
    EXPECT_EQ(f.length, c.got) << c.start;
    EXPECT_EQ(ReadAll(out), c.text) << c.start;
  }
}

TEST_F(IndexedCorpusTest, FieldsAndCorpusWalkTheirSubdocuments) {
  auto corpus = Open(0);
  std::unique_ptr<IndexedDocument> doc(corpus->GetIndexedDocument(3));
  FieldRegion* field;
  ASSERT_EQ(doc->GetField(kBody, &field), 1);
  std::unique_ptr<FieldRegion> body(field);
  std::unique_ptr<SubdocIterator> it(body->StartSubdocIteration());
  std::vector<uint32_t> numbers;
  SubdocRegion* s;
  // Each region that Next hands out belongs to the loop, which deletes it after the checks.
  while (it->Next(&s)) {
    numbers.push_back(static_cast<IndexedSubdoc*>(s)->Number());
    TxBuffer text(64, SystemAllocator::Instance());
    EXPECT_TRUE(s->GetText(&text));
    // The number was pushed already, so size() - 1 is this subdocument's place in the document:
    // characters 0 to 49 for the first, 50 to 99 for the second.
    EXPECT_EQ(ReadAll(text), DocumentText(3).substr(50 * (numbers.size() - 1), 50));
    delete s;
  }
  // Subdocuments are numbered across the corpus, two to a document: document 3 has 2 * 3 = 6 and
  // 7.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{6, 7}));
  EXPECT_FALSE(it->Next(&s));

  // A date field spans no subdocument.
  ASSERT_EQ(doc->GetField(kPubdate, &field), 1);
  std::unique_ptr<FieldRegion> date(field);
  std::unique_ptr<SubdocIterator> none(date->StartSubdocIteration());
  EXPECT_FALSE(none->Next(&s));

  std::unique_ptr<SubdocIterator> ofDoc(corpus->NewSubdocIterator(doc.get()));
  int32_t n = 0;
  while (ofDoc->Next(&s)) {
    ++n;
    delete s;
  }
  EXPECT_EQ(n, 2);

  int32_t count;
  EXPECT_EQ(corpus->SubdocCount(&count), 2 * kDocuments);
  EXPECT_EQ(corpus->GetSubdocument(2 * kDocuments), nullptr);
  // Flag bits above the number are kept but not counted.
  std::unique_ptr<SubdocRegion> flagged(corpus->GetSubdocument(0x30000001u));
  ASSERT_NE(flagged, nullptr);
  EXPECT_EQ(static_cast<IndexedSubdoc*>(flagged.get())->Number(), 0x30000001u);
  // The lookup drops the bits of 0x30000000 and finds subdocument 1, the second half of document
  // 0, which starts at character 50.
  EXPECT_EQ(flagged->GetExtent()->start, 50);

  EXPECT_EQ(Postings(*corpus, kWord), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // An element the database does not have throws here; it does not give an empty iteration.
  EXPECT_THROW(corpus->StartPostingIteration(kWord + 1), FatalException);
  uint32_t frequency;
  EXPECT_EQ(corpus->GetTermFrequency(kWord, &frequency), 1);
  EXPECT_EQ(frequency, 8u);
  // The statistics count subdocuments as their documents, two for each document of the corpus.
  EXPECT_DOUBLE_EQ(corpus->StatisticsDocumentCount(), 2.0 * kDocuments);
}

// Puts both kinds of answer in one list in the order they arrive: a file page as its path, a text
// page as number, colon and text.
class Pages : public PageReceiver {
 public:
  void TakePageText(Document*, int32_t page, TxBuffer* text, TxBuffer*) override {
    got.push_back(std::to_string(page) + ":" + ReadAll(*text));
  }
  void TakePageFileName(const char* name) override { got.push_back(name); }
  std::vector<std::string> got;
};

// Document 0 counts the three p files and document 2 the two pages in its own fields. Documents 1
// and 3 have none, although two q files lie in the folder.
TEST_F(IndexedCorpusTest, PagesComeFromAPageFileSetOrFromPageImageFields) {
  MakeDir(db_ + "/pages");
  for (const char* name : {"p001.TIF", "p002.TIF", "p003.TIF", "q001.tiff", "q002.tiff"}) Touch(db_ + "/pages/" + name);
  auto corpus = Open(0);
  std::unique_ptr<IndexedDocument> set(corpus->GetIndexedDocument(0)), tiff(corpus->GetIndexedDocument(1)),
      images(corpus->GetIndexedDocument(2)), none(corpus->GetIndexedDocument(3));
  EXPECT_EQ(set->GetPageCount(), 3);
  EXPECT_EQ(tiff->GetPageCount(), 0);
  EXPECT_EQ(images->GetPageCount(), 2);
  EXPECT_EQ(none->GetPageCount(), 0);
  // Counted once: a page added later is not seen.
  Touch(db_ + "/pages/p004.TIF");
  EXPECT_EQ(set->GetPageCount(), 3);

  Pages pages;
  // Pages count from 1: for the set of three, 0 and 4 are refused, and so is page 1 with a mode of
  // 1. answer is the return value of GetPageFile.
  struct Case {
    IndexedDocument* doc;
    int32_t page, mode, answer;
  } cases[] = {{set.get(), 2, 0, 1},    {set.get(), 0, 0, 0},    {set.get(), 4, 0, 0}, {set.get(), 1, 1, 0},
               {images.get(), 2, 0, 1}, {images.get(), 3, 0, 0}, {tiff.get(), 1, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.doc->GetPageFile(c.page, &pages, c.mode), c.answer) << c.page;
  // Two of the seven calls answer 1, and only those reach the receiver; a refused page leaves no
  // entry.
  ASSERT_EQ(pages.got.size(), 2u);
  EXPECT_EQ(pages.got[0], db_ + "/pages/p002.TIF");
  EXPECT_EQ(pages.got[1], "2:img-two");
}

TEST_F(IndexedCorpusTest, ConstrainedSetsCountMembersAndNumberPositionsFromOne) {
  auto corpus = Open(1);
  EXPECT_EQ(corpus->NewConstrainedSet(""), nullptr);
  EXPECT_EQ(corpus->NewConstrainedSet(nullptr), nullptr);
  // Documents 1 and 3 are members, so index 0 of the set is document 1 and index 1 is document 3.
  std::unique_ptr<IndexedCorpus_ConstrainedSet> set(corpus->NewConstrainedSet("0-0:0 1-1:1 2-2:0 3-3:1"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(evaluator_.highest, kDocuments - 1);
  EXPECT_EQ(set->DocumentCount(), 2);
  struct Case {
    int32_t index;
    int32_t document;  // -1: none
  } cases[] = {{-1, -1}, {0, 1}, {1, 3}, {2, -1}};
  for (const Case& c : cases) {
    std::unique_ptr<Document> d(set->GetDocument(c.index));
    EXPECT_EQ(d ? static_cast<int32_t>(d->DocumentNumber()) : -1, c.document) << c.index;
  }

  // A member without a record still takes its position.
  ASSERT_EQ(corpus->DeleteDocument(2), 1);
  // The run reaches far past the last document: the walk stops there.
  std::unique_ptr<IndexedCorpus_ConstrainedSet> run(corpus->NewConstrainedSet("0-0:0 1-2147483646:1"));
  std::unique_ptr<ConstrainedSet_DocIterator> it(run->NewDocumentIterator());
  std::vector<std::pair<int32_t, int32_t>> seen;
  Document* d;
  while (it->NextDoc(&d)) {
    auto* doc = static_cast<IndexedDocument*>(d);
    EXPECT_EQ(doc->PlacementSet(), run.get());
    seen.emplace_back(static_cast<int32_t>(doc->DocumentNumber()), doc->Position());
    delete d;
  }
  // Position() counts from 1, unlike the index of GetDocument. Members 1, 2 and 3 take positions
  // 1, 2 and 3; the deleted 2 is passed over, so document 3 reports 3.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 3}}));
  EXPECT_FALSE(it->NextDoc(&d));
}

TEST_F(IndexedCorpusTest, DeletingADocumentRemovesItsPostingsAndKeepsTheTerms) {
  {
    // A corpus opened without update refuses to delete and answers 0. The block closes it before
    // the update open.
    auto reader = Open(0);
    EXPECT_EQ(reader->DeleteDocument(1), 0);
    EXPECT_EQ(reader->DocumentCount(), kDocuments);
  }
  auto corpus = Open(1);
  EXPECT_EQ(Dated(*corpus, 19970306), (std::vector<int32_t>{1}));
  EXPECT_EQ(corpus->DeleteDocument(1), 1);
  EXPECT_EQ(Dated(*corpus, 19970306), (std::vector<int32_t>{}));
  EXPECT_EQ(Dated(*corpus, 19970307), (std::vector<int32_t>{2}));
  EXPECT_EQ(corpus->DocumentCount(), kDocuments - 1);
  EXPECT_EQ(corpus->GetDocument(1), nullptr);
  EXPECT_EQ(corpus->DeleteDocument(1), 0);
  // The element's record stays; only the deleted subdocuments left its postings.
  EXPECT_EQ(Postings(*corpus, kWord), (std::vector<uint32_t>{0, 1, 4, 5, 6, 7}));
  EXPECT_DOUBLE_EQ(corpus->StatisticsDocumentCount(), 2.0 * kDocuments - 2);
  EXPECT_EQ(static_cast<TermUniverse*>(static_cast<void*>(corpus->GetTermStore()))->marker, 42);

  // A run over the hole frees the documents on both sides of it.
  corpus->DeleteConstraintResult("0-2:1 3-2147483646:0");
  // Of the four documents, 1 was gone already; the run 0-2 takes 0 and 2, and document 3 stays
  // with subdocuments 6 and 7.
  EXPECT_EQ(corpus->DocumentCount(), 1);
  EXPECT_EQ(Postings(*corpus, kWord), (std::vector<uint32_t>{6, 7}));
  corpus->DeleteConstraintResult("");
  EXPECT_EQ(corpus->DocumentCount(), 1);

  // Saved, the deletions are there on the next open.
  corpus->Save();
  corpus.reset();
  auto again = Open(0);
  EXPECT_EQ(again->DocumentCount(), 1);
  EXPECT_NE(std::unique_ptr<Document>(again->GetDocument(3)), nullptr);
  again.reset();

  // A member run far past the last document ends with it.
  auto last = Open(1);
  last->DeleteConstraintResult("0-2147483646:1");
  EXPECT_EQ(last->DocumentCount(), 0);
}

TEST_F(IndexedCorpusTest, OpeningAFolderWithoutATableRaisesThePathException) {
  std::string empty = dir_ / "empty";
  MakeDir(empty);
  try {
    policy_.OpenCorpus(empty.c_str(), 1);
    FAIL() << "no exception";
  } catch (const PathException& e) {
    std::ostringstream text;
    e.Print(text);
    EXPECT_NE(text.str().find("(unknown path)"), std::string::npos) << text.str();
  }
  // Without its term universe a database is no corpus.
  std::string noTerms = dir_ / "noterms";
  MakeDir(noTerms);
  MakeDatabase(noTerms, &terms_, kWithSubdocs);
  EXPECT_THROW(policy_.OpenCorpus(noTerms.c_str(), 0), CouldNotFindObjectException);
}

// A store file cut short or with a damaged lead block is refused when the database opens,
// never read as a file without documents. (The files read before the term universe: a later
// failure leaves the universe's object unreleased.)
TEST_F(IndexedCorpusTest, CutOrDamagedStoreFilesAreRefusedAtOpen) {
  struct Case {
    const char* file;
    bool cut;  // else the lead block's signature is damaged
  } cases[] = {{"source.sbd", true}, {"source.sbd", false}, {"source.fvi", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.cut ? " cut" : " lead block"));
    std::string db = dir_ / (std::string("damaged-") + c.file + (c.cut ? "-cut" : "-lead"));
    MakeDir(db);
    MakeDatabase(db, &terms_);
    std::string path = db + "/" + c.file;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GT(bytes.size(), 8192u) << "a data page to lose";
    // Half the size is rounded down to whole 8192-byte blocks, so 40960 bytes would become 16384
    // and the cut falls on a block boundary. The other branch flips one bit and keeps the length,
    // so only the content can give the damage away.
    if (c.cut)
      bytes.resize(bytes.size() / 2 / 8192 * 8192);
    else
      bytes[61] = static_cast<char>(bytes[61] ^ 0x40);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // OpenCorpus reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_THROW(std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(db.c_str(), 0)), FileException);
  }
}

TEST_F(IndexedCorpusTest, ADatabaseWithATermSpaceOpensThroughThePolicysOwnTermStores) {
  std::string spaced = dir_ / "spaced";
  MakeDir(spaced);
  // No TermUniverseSupport is passed here or to the plain policy below, so the test's own universe
  // plays no part in this database.
  MakeDatabase(spaced, nullptr);
  PrivateDBPolicy plain(nullptr, nullptr);
  std::unique_ptr<DatabaseCorpus> corpus(plain.OpenCorpus(spaced.c_str(), 0));
  ASSERT_NE(corpus, nullptr);
  ASSERT_NE(corpus->GetTermStore(), nullptr);
  EXPECT_EQ(corpus->GetTermStore()->IsReadOnly(), 1);
  EXPECT_EQ(corpus->DocumentCount(), kDocuments);
  // A store without language resources knows no text.
  uint32_t element = 5, frequency = 5;
  EXPECT_EQ(corpus->FindTerm("word", &element), 0);
  EXPECT_EQ(corpus->FindTermFrequency("word", &element, &frequency), 0);

  // A subdocument's words come out of its text as terms.
  std::unique_ptr<SubdocRegion> subdoc(corpus->GetSubdocument(0));
  std::unique_ptr<TermIterator> words(subdoc->StartTermIteration(0));
  int32_t n = 0;
  Term* term;
  while (words->Next(&term)) {
    ++n;
    delete term;
  }
  EXPECT_GT(n, 0);
  corpus.reset();

  // Deleting walks those terms; without codes they hold no postings to remove.
  SetFieldElementCollector(nullptr);
  std::unique_ptr<DatabaseCorpus> update(plain.OpenCorpus(spaced.c_str(), 1));
  EXPECT_EQ(update->DeleteDocument(0), 1);
  EXPECT_EQ(update->DocumentCount(), kDocuments - 1);
  // Subdocuments 0 and 1 keep their postings though document 0 is gone, unlike in the deletion
  // test, where the collector names kWord.
  EXPECT_EQ(Postings(*update, kWord), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(IndexedCorpusTest, MergePostingsReopenInTheVariantTheyWereSavedIn) {
  {
    LRUCache lru(16, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
    DatabaseRolePolicy roles(&lru, kPage, &terms_);
    std::unique_ptr<CorpusFileTable> table(CorpusFileTable::Open(db_.c_str(), &lru, nullptr, 1, nullptr));
    auto* file = new OSFile((db_ + "/source.ofq").c_str(), 2, kOpenCreate | kOpenTruncate);
    // Neither the file nor the frequencies are deleted here: both go to the table with
    // RegisterObject.
    auto* frequencies = new TermFrequencies(4, kPage, file, nullptr, 32, 1, TermFrequencies::kOFQ);
    // The key is derived from the object itself, so the table's entry goes with the variant it was
    // made in.
    table->RegisterObject("source.ofq", nullptr, MergePostingsRole, frequencies, file, roles.TermFrequenciesMaker(),
                          static_cast<int32_t>(roles.TermFrequenciesMaker()->VersionKeyOf(frequencies)));
    table->SaveIn(1);
  }
  // A new cache, so the second open cannot find pages left by the first.
  LRUCache lru(16, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  DatabaseRolePolicy roles(&lru, kPage, &terms_);
  std::unique_ptr<CorpusFileTable> table(CorpusFileTable::Open(db_.c_str(), &lru, nullptr, 0, nullptr));
  auto* reopened = static_cast<TermFrequencies*>(table->LookupObject(MergePostingsRole, roles.TermFrequenciesMaker(), 0));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetVariant(), TermFrequencies::kOFQ);
  // The statistics that consume them were opened with them.
  EXPECT_NE(table->LookupObject(StatisticsRole, roles.StatisticsMaker(), 0), nullptr);
}

TEST(IndexedCorpusWithoutObjects, AnswersEmptyAndRefusesEveryDocument) {
  // With null for the stored objects, counts are 0 and document lookups give null, while a posting
  // iteration throws.
  DatabaseCorpus corpus("bare", nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr);
  EXPECT_STREQ(corpus.Name(), "bare");
  EXPECT_EQ(corpus.DocumentCount(), 0);
  for (int32_t n : {0, 1, -1}) EXPECT_FALSE(corpus.IsDocumentValid(n)) << n;
  EXPECT_EQ(corpus.GetDocument(0), nullptr);
  // Missing statistics give -1.0, which sets them apart from a count of no documents.
  EXPECT_DOUBLE_EQ(corpus.StatisticsDocumentCount(), -1.0);
  EXPECT_EQ(corpus.NewConstrainedSet("0-0:1"), nullptr);
  EXPECT_EQ(corpus.DeleteDocument(0), 0);
  int32_t count;
  EXPECT_EQ(corpus.SubdocCount(&count), 0);
  EXPECT_EQ(corpus.GetSubdocument(0), nullptr);
  EXPECT_THROW(corpus.StartPostingIteration(0), FatalException);
  std::unique_ptr<TextDocument> text(corpus.NewTextDocument("query words", 5, 1));
  // The length passed in rules, 5 here, not the 11 characters of the string.
  EXPECT_EQ(text->Length(), 5);
  EXPECT_EQ(text->GetCorpus(), &corpus);
}

}  // namespace
