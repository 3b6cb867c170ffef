// A scored document fetches its real document once, on the first question that needs it,
// and answers as a plain document while there is none.
#include <gtest/gtest.h>

#include <string>

#include "corpus/indexedcorpus.h"
#include "corpus/scoreddoc.h"
#include "corpus/textdoc.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

// Goes up with each CountedDocument built and down with each destroyed, so 0 after a scope means
// that nothing leaked.
int gLiveDocuments = 0;

// Its answers differ from a plain document's: a stored count of 3 and a range starting at 1000
// plus the number. They show whether a question really reached the fetched document.
class CountedDocument : public TextDocument {
 public:
  CountedDocument(const char* text, uint32_t number, CorpusInterface* corpus)
      : TextDocument(text, 0, 1, number, corpus) {
    ++gLiveDocuments;
  }
  ~CountedDocument() override { --gLiveDocuments; }
  int32_t GetStoredCount() override { return 3; }
  void GetSubdocRange(uint32_t* first, int32_t* count) override {
    *first = 1000 + DocumentNumber();
    *count = 3;
  }
};

// Document n's text is "document n"; the first `failures` lookups find nothing.
class FakeCorpus : public IndexedCorpus {
 public:
  // Counts the lookup before deciding on failure, so failed ones are included. Each success builds
  // a new document, which the caller has to free.
  Document* GetDocument(uint32_t number) override {
    ++lookups;
    if (failures > 0) {
      --failures;
      return nullptr;
    }
    return new CountedDocument(("document " + std::to_string(number)).c_str(), number, this);
  }
  TermIterator* StartTermIteration(int32_t) override { return new EmptyTermIterator; }

  int lookups = 0;
  int failures = 0;
};

class Hit : public ScoredDocument {
 public:
  using ScoredDocument::ScoredDocument;
  double GetScore() override { return 0.75; }
  SubdocRegion* GetHitSubdocument() override { return nullptr; }
  void GetHitSubdocNumber(uint32_t* number) override { *number = 7; }
  // Reads the member directly, so looking at it causes no lookup.
  Document* Held() const { return realDocument_; }
};

std::string Text(Document& d) {
  TxBuffer buffer(64, SystemAllocator::Instance());
  d.GetText(&buffer);
  return buffer.CString();
}

TEST(ScoredDocument, WithoutCorpusAnswersTheDocumentDefaults) {
  Hit hit(nullptr, 12);
  EXPECT_EQ(hit.GetStoredCount(), 1);
  uint32_t first = 0;
  int32_t count = 0;
  // The defaults come from the hit's own number: a range of one that starts at 12.
  hit.GetSubdocRange(&first, &count);
  EXPECT_EQ(first, 12u);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Text(hit), "");
  EXPECT_EQ(hit.GetExtent()->start, -1);
  EXPECT_EQ(hit.GetCorpus(), nullptr);
  EXPECT_EQ(hit.RealDocument(), nullptr);
}

TEST(ScoredDocument, FetchesOnceAndOwnsWhatItFetched) {
  FakeCorpus corpus;
  gLiveDocuments = 0;
  {
    Hit hit(&corpus, 4);
    // Building the hit asks the corpus for nothing; the first lookup comes with the text question
    // below.
    EXPECT_EQ(corpus.lookups, 0);
    EXPECT_EQ(Text(hit), "document 4");
    Document* real = hit.Held();
    ASSERT_NE(real, nullptr);
    // The same pointer, not an equal copy: the extent belongs to the real document and lives only
    // as long as it does. Its length of 10 is that of "document 4".
    EXPECT_EQ(hit.GetExtent(), real->GetExtent());
    EXPECT_EQ(hit.GetExtent()->length, 10);
    EXPECT_EQ(hit.GetStoredCount(), 3);
    uint32_t first;
    int32_t count;
    hit.GetSubdocRange(&first, &count);
    EXPECT_EQ(first, 1004u);
    EXPECT_EQ(count, 3);
    // The title and field questions run the document's own walks over the real fields.
    TxBuffer body(64, SystemAllocator::Instance());
    EXPECT_EQ(hit.GetFieldText(kBodyTag, &body, nullptr), 1);
    EXPECT_STREQ(body.CString(), "document 4");
    EXPECT_EQ(hit.Held(), real);
    // Text, extent, count, range and field were all answered from a single lookup.
    EXPECT_EQ(corpus.lookups, 1);
    EXPECT_EQ(hit.GetCorpus(), &corpus);
    EXPECT_EQ(gLiveDocuments, 1);
  }
  // Leaving the block destroyed the hit, and the document it had fetched went with it.
  EXPECT_EQ(gLiveDocuments, 0);
}

TEST(ScoredDocument, FailedFetchIsTriedAgain) {
  FakeCorpus corpus;
  corpus.failures = 1;
  Hit hit(&corpus, 9);
  EXPECT_EQ(hit.GetStoredCount(), 1);  // no document yet: the default
  EXPECT_EQ(Text(hit), "document 9");
  EXPECT_EQ(hit.GetStoredCount(), 3);
  // The failed lookup and the one that succeeded; the last question used the document already
  // held.
  EXPECT_EQ(corpus.lookups, 2);
}

}  // namespace
