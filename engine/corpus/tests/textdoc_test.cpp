#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corpus/corpusif.h"
#include "corpus/textdoc.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

struct Buffer {
  TxBuffer tx{64, SystemAllocator::Instance()};
  std::string Text() { return std::string(tx.CString(), static_cast<size_t>(tx.Length())); }
};

std::string TextOf(DocumentRegion& region) {
  Buffer b;
  region.GetText(&b.tx);
  return b.Text();
}

}  // namespace

TEST(TextDocument, BorrowedAndCopiedText) {
  TextDocument doc("twelve bytes", 0, 1, 3, nullptr);
  EXPECT_EQ(doc.Length(), 12);
  const Extent* e = doc.GetExtent();
  EXPECT_EQ(e->start, 0);
  EXPECT_EQ(e->length, 12);
  EXPECT_EQ(e->extra, -1);
  EXPECT_EQ(TextOf(doc), "twelve bytes");

  char caller[] = "abcdefgh";
  {
    TextDocument borrowed(caller, 5, 0, 0, nullptr);
    EXPECT_EQ(caller[5], '\0');  // the caller's buffer is terminated at the length
    EXPECT_EQ(borrowed.Text(), caller);
    EXPECT_FALSE(borrowed.OwnsText());
  }
  char other[] = "ABCDEFGH";
  TextDocument copied(other, 5, 1, 0, nullptr);
  EXPECT_STREQ(other, "ABCDEFGH");
  EXPECT_STREQ(copied.Text(), "ABCDE");  // the constructor's copy keeps the letters
  // A copy takes exactly the length, NUL bytes inside included.
  TextDocument binary("ab\0cd", 5, 1, 0, nullptr);
  EXPECT_EQ(TextOf(binary), std::string("ab\0cd", 5));

  EXPECT_THROW(TextDocument(nullptr, 3, 1, 0, nullptr), InvalidArgument);
  EXPECT_THROW(doc.GetText(nullptr), InvalidArgument);
}

TEST(TextDocument, OneBodyFieldWithOneSubdocument) {
  CorpusInterface corpus;
  std::string hundred(100, 'x');
  TextDocument doc(hundred.c_str(), 0, 0, 9, &corpus);

  Buffer title;
  EXPECT_EQ(doc.GetFieldText(1, &title.tx, " "), 0);
  EXPECT_EQ(title.tx.Length(), 0);
  Buffer body;
  EXPECT_EQ(doc.GetFieldText(4, &body.tx, " "), 1);
  EXPECT_EQ(body.Text(), hundred);
  Buffer whole;
  EXPECT_TRUE(doc.Document::GetText(&whole.tx));  // one field: no separator
  EXPECT_EQ(whole.Text(), hundred);

  FieldRegion* field = reinterpret_cast<FieldRegion*>(0x1);
  EXPECT_EQ(doc.GetField(1, &field), 0);
  EXPECT_EQ(field, reinterpret_cast<FieldRegion*>(0x1));  // left as it was
  for (int32_t tag : {0, 4}) {
    ASSERT_EQ(doc.GetField(tag, &field), 1);
    EXPECT_EQ(field->GetTag(), kBodyTag);
    EXPECT_EQ(field->GetCorpus(), &corpus);
    EXPECT_EQ(field->GetExtent(), doc.GetExtent());
    delete field;
  }
  struct Case {
    int32_t tag;
    int fields;
  } cases[] = {{0, 1}, {4, 1}, {7, 0}};
  for (const Case& c : cases) {
    FieldIterator* it = doc.StartFieldIteration(c.tag);
    int n = 0;
    while (it->Next(&field)) {
      ++n;
      delete field;
    }
    delete it;
    EXPECT_EQ(n, c.fields) << c.tag;
  }

  ASSERT_EQ(doc.GetField(4, &field), 1);
  SubdocIterator* subdocs = field->StartSubdocIteration();
  SubdocRegion* subdoc;
  ASSERT_TRUE(subdocs->Next(&subdoc));
  SubdocRegion* again;
  EXPECT_FALSE(subdocs->Next(&again));
  SubdocSummary* record;
  int32_t size;
  EXPECT_EQ(subdoc->GetSummary(&record, &size, 0), &ExtentSummaryKind);
  EXPECT_EQ(size, 28);
  int32_t words[7];
  std::memcpy(words, record, sizeof words);
  EXPECT_EQ(std::vector<int32_t>(words, words + 7), (std::vector<int32_t>{0, 0, 1, 0, 100, -1, 4}));
  uint32_t number = 5;
  subdoc->GetDocumentNumber(&number);
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(subdoc->GetCorpus(), &corpus);
  EXPECT_EQ(TextOf(*subdoc), hundred);
  Buffer fragment;
  TextFragment f = doc.GetTextFragment(&fragment.tx, 10, 5);  // the one subdocument, whole
  EXPECT_EQ(f.offset, 0);
  EXPECT_EQ(f.length, 100);
  // The document's terms are for term-producing kinds to give: asking a plain text document
  // is an error, not an endless walk.
  EXPECT_THROW(subdoc->StartTermIteration(0), SubclassResponsibility);
  EXPECT_THROW(doc.StartTermIteration(0), SubclassResponsibility);
  delete subdoc;
  delete subdocs;
  delete field;
}

TEST(TextDocument, SetText) {
  TextDocument doc("first", 0, 1, 0, nullptr);
  doc.SetText(nullptr, 0, 1);
  Buffer empty;
  EXPECT_TRUE(doc.GetText(&empty.tx));
  EXPECT_EQ(empty.tx.Length(), 0);
  EXPECT_EQ(doc.GetExtent()->length, 0);

  doc.SetText("ABC", 0, 1);
  EXPECT_EQ(TextOf(doc), "abc");
  EXPECT_TRUE(doc.OwnsText());
  // The folding copy does not know double-byte characters: ア (0x83 0x41) changes too.
  doc.SetText("\x83\x41Xyz", 3, 1);
  EXPECT_EQ(TextOf(doc), "\x83\x61x");
  EXPECT_EQ(doc.GetExtent()->length, 3);
  const char* text = "Borrowed";
  doc.SetText(text, 0, 0);
  EXPECT_EQ(doc.Text(), text);
  EXPECT_FALSE(doc.OwnsText());
}
