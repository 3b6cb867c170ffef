// The document model's default walks, over a small document whose fields are regions of one
// text and whose subdocuments are the fields' words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corpus/corpusif.h"
#include "corpus/document.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

int gLiveRegions = 0;
int gLiveDocuments = 0;

// A fake term: the walk only hands pointers on.
Term* FakeTerm(uintptr_t n) { return reinterpret_cast<Term*>(n); }

class WordTerms : public TermIterator {
 public:
  WordTerms(uintptr_t first, int count) : next_(first), left_(count) {}
  bool Next(Term** term) override {
    if (left_ == 0) return false;
    --left_;
    *term = FakeTerm(next_++);
    return true;
  }

 private:
  uintptr_t next_;
  int left_;
};

// A word of a field: its extent lives in its summary record.
class Word : public SubdocRegion {
 public:
  Word(const std::string* text, Extent e) : text_(text) {
    ++gLiveRegions;
    summary_ = SubdocSummary{0, 7, 0, e, 4};
  }
  ~Word() override { --gLiveRegions; }
  bool GetText(TxBuffer* buffer) override {
    buffer->Append(text_->data() + summary_.extent.start, summary_.extent.length);
    return summary_.extent.length > 0;
  }
  const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t) override {
    *record = &summary_;
    *size = kSubdocSummarySize;
    return &ExtentSummaryKind;
  }
  // Two terms per word, numbered from its offset.
  TermIterator* StartTermIteration(int32_t argument) override {
    EXPECT_EQ(argument, 9);
    return new WordTerms(100 + static_cast<uintptr_t>(summary_.extent.start), 2);
  }

 private:
  const std::string* text_;
  SubdocSummary summary_;
};

class Words : public SubdocIterator {
 public:
  Words(const std::string* text, std::vector<Extent> words) : text_(text), words_(std::move(words)) {}
  bool Next(SubdocRegion** subdoc) override {
    if (at_ >= words_.size()) return false;
    *subdoc = new Word(text_, words_[at_++]);
    return true;
  }

 private:
  const std::string* text_;
  std::vector<Extent> words_;
  size_t at_ = 0;
};

struct FieldShape {
  int32_t tag;
  Extent extent;
  int32_t valueType = kTextValue;
};

class Field : public FieldRegion {
 public:
  Field(Document* doc, const std::string* text, FieldShape shape) : FieldRegion(doc, 0), text_(text), shape_(shape) {
    ++gLiveRegions;
  }
  ~Field() override { --gLiveRegions; }
  bool GetText(TxBuffer* buffer) override {
    if (shape_.extent.length == 0) return false;  // a length of 0 would append up to the NUL
    buffer->Append(text_->data() + shape_.extent.start, shape_.extent.length);
    return true;
  }
  const Extent* GetExtent() override { return &shape_.extent; }
  int32_t GetTag() override { return shape_.tag; }
  int32_t GetValueType() override { return shape_.valueType; }
  bool GetValue(int32_t* value) override {
    if (!FieldRegion::GetValue(value)) return false;
    *value = 42;
    return true;
  }
  // The words of the field, split at blanks.
  SubdocIterator* StartSubdocIteration() override {
    std::vector<Extent> words;
    int32_t end = shape_.extent.start + shape_.extent.length;
    for (int32_t i = shape_.extent.start; i < end;) {
      int32_t j = i;
      while (j < end && (*text_)[j] != ' ') ++j;
      if (j > i) words.push_back({i, j - i, -1});
      i = j + 1;
    }
    return new Words(text_, words);
  }

 private:
  const std::string* text_;
  FieldShape shape_;
};

class Fields : public FieldIterator {
 public:
  Fields(Document* doc, const std::string* text, std::vector<FieldShape> fields)
      : doc_(doc), text_(text), fields_(std::move(fields)) {}
  bool Next(FieldRegion** field) override {
    if (at_ >= fields_.size()) return false;
    *field = new Field(doc_, text_, fields_[at_++]);
    return true;
  }

 private:
  Document* doc_;
  const std::string* text_;
  std::vector<FieldShape> fields_;
  size_t at_ = 0;
};

class Names : public CorpusInterface {
 public:
  const char* GetFieldName(int32_t tag) override { return tag == 1 ? "title" : nullptr; }
};

// A document over one text whose fields are given as extents.
class FieldsDocument : public Document {
 public:
  FieldsDocument(std::string text, std::vector<FieldShape> fields, CorpusInterface* corpus = nullptr)
      : Document(corpus, 7), text_(std::move(text)), fields_(std::move(fields)), extent_{0, 0, -1} {
    extent_.length = static_cast<int32_t>(text_.size());
    ++gLiveDocuments;
  }
  ~FieldsDocument() override { --gLiveDocuments; }
  const Extent* GetExtent() override { return &extent_; }
  FieldIterator* StartFieldIteration(int32_t tag) override {
    std::vector<FieldShape> chosen;
    for (const FieldShape& f : fields_)
      if (tag == kAllFields || f.tag == tag) chosen.push_back(f);
    return new Fields(this, &text_, chosen);
  }

 private:
  std::string text_;
  std::vector<FieldShape> fields_;
  Extent extent_;
};

// Fields at 0 (11 bytes), 13 (17 bytes) and 32 (6 bytes).
const std::string kText = "hello world\n\nsecond field here\n\nto end";
const std::vector<FieldShape> kThreeFields = {
    {1, {0, 11, -1}}, {4, {13, 17, -1}}, {4, {32, 6, -1}, kIntegerValue}};

struct Buffer {
  TxBuffer tx{64, SystemAllocator::Instance()};
  std::string Text() { return std::string(tx.CString(), static_cast<size_t>(tx.Length())); }
};

}  // namespace

TEST(Document, TextOfFieldsWithSeparators) {
  {
    FieldsDocument doc(kText, {{4, {0, 5, -1}}, {4, {6, 0, -1}}, {4, {6, 0, -1}}, {4, {6, 5, -1}}});
    Buffer b;
    EXPECT_TRUE(doc.GetText(&b.tx));
    EXPECT_EQ(b.Text(), "hello\n\nworld");  // the empty fields add no separator
    Buffer f;
    EXPECT_EQ(doc.GetFieldText(4, &f.tx, " | "), 2);
    EXPECT_EQ(f.Text(), "hello | world");
  }
  {
    FieldsDocument empty(kText, {});
    Buffer b;
    EXPECT_FALSE(empty.GetText(&b.tx));
    EXPECT_EQ(b.tx.Length(), 0);
    TextFragment none = empty.GetTextFragment(&b.tx, 0, 10);
    EXPECT_EQ(none.offset, 0);
    EXPECT_EQ(none.length, 0);
  }
  FieldsDocument doc(kText, kThreeFields);
  Buffer t;
  EXPECT_TRUE(doc.GetTitle(&t.tx));
  EXPECT_EQ(t.Text(), "hello world");
  EXPECT_EQ(gLiveRegions, 0);
}

TEST(Document, FieldsAndValuesByTag) {
  Names names;
  FieldsDocument doc(kText, kThreeFields, &names);
  struct Case {
    int32_t tag;
    int answer;
    int32_t start;  // of the field handed out
  } cases[] = {{4, 2, 13}, {1, 1, 0}, {9, 0, -1}};
  for (const Case& c : cases) {
    FieldRegion* field = nullptr;
    EXPECT_EQ(doc.GetField(c.tag, &field), c.answer) << c.tag;
    if (c.answer == 0) {
      EXPECT_EQ(field, nullptr);
      continue;
    }
    EXPECT_EQ(field->GetExtent()->start, c.start);
    EXPECT_EQ(gLiveRegions, 1);  // the second field, when there was one, is gone
    EXPECT_EQ(field->GetCorpus(), &names);
    EXPECT_EQ(field->GetRegionKind(), kFieldKind);
    delete field;
  }
  FieldRegion* title;
  doc.GetField(1, &title);
  EXPECT_STREQ(title->GetFieldName(), "title");
  delete title;

  int32_t value = 0;
  EXPECT_FALSE(doc.GetFieldValue(1, &value));  // a text field
  EXPECT_TRUE(FieldsDocument(kText, {kThreeFields[2]}).GetFieldValue(4, &value));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(doc.GetFieldValue(9, &value));
  EXPECT_EQ(gLiveRegions, 0);

  uint32_t first;
  int32_t count;
  doc.GetSubdocRange(&first, &count);
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(doc.GetRegionKind(), kDocumentKind);
  EXPECT_EQ(doc.GetPageFile(1, nullptr, 0), 0);
}

TEST(Document, TextFragmentWindows) {
  FieldsDocument doc(kText, kThreeFields);
  struct Case {
    int32_t start, length;
    const char* text;
    int32_t offset;
  } cases[] = {
      // From the middle of the first field into the second: its tail, the separator, the
      // head of the next (whole words).
      {6, 10, "world\n\nsecond", 6},
      {0, 40, "hello world\n\nsecond field here\n\nto end", 0},
      {13, 17, "second field here", 13},
      {20, 1, "field", 20},      // a window inside one word gives the word
      {11, 2, "", 0},            // between two fields
      {33, 1, "to", 32},
      {32, 6, "to end", 32},
      // A field shorter than the window that starts inside it but ends after it gives its
      // head only.
      {26, 8, "here\n\nto", 26},
  };
  for (const Case& c : cases) {
    Buffer b;
    b.tx.Append("#", 1);
    TextFragment got = doc.GetTextFragment(&b.tx, c.start, c.length);
    EXPECT_EQ(b.Text(), std::string("#") + c.text) << c.start << "+" << c.length;
    EXPECT_EQ(got.length, static_cast<int32_t>(std::string(c.text).size()));
    EXPECT_EQ(got.offset, c.offset) << c.start << "+" << c.length;
  }
  EXPECT_EQ(gLiveRegions, 0);
}

TEST(Document, FieldFragmentBeforeAndAfterItsWords) {
  FieldsDocument doc(kText, {{4, {10, 20, -1}}});  // "d\n\nsecond field here"
  FieldRegion* field;
  ASSERT_EQ(doc.GetField(4, &field), 1);
  struct Case {
    int32_t start, length;
    const char* text;
    int32_t offset;
  } cases[] = {
      {0, 1, "d\n\nsecond", 0},  // the first word is "d\n\nsecond" (no blank inside)
      {12, 3, "field", 10},
      {30, 5, "", 0},          // wholly after the last word
  };
  for (const Case& c : cases) {
    Buffer b;
    TextFragment got = field->GetTextFragment(&b.tx, c.start, c.length);
    EXPECT_EQ(b.Text(), c.text) << c.start;
    EXPECT_EQ(got.offset, c.offset) << c.start;
  }
  delete field;

  // A window wholly before the field's first word: nothing, and the offset is start + length.
  FieldsDocument gap(std::string("     word"), {{4, {0, 9, -1}}});
  ASSERT_EQ(gap.GetField(4, &field), 1);
  Buffer b;
  TextFragment got = field->GetTextFragment(&b.tx, 1, 2);
  EXPECT_EQ(got.offset, 3);
  EXPECT_EQ(got.length, 0);
  got = field->GetTextFragment(&b.tx, 9, 4);
  EXPECT_EQ(got.offset, 0);
  EXPECT_EQ(got.length, 0);
  got = field->GetTextFragment(&b.tx, 4, 3);
  EXPECT_EQ(b.Text(), "word");
  EXPECT_EQ(got.offset, 5);
  delete field;
}

TEST(Document, TermsOfEveryWordOfEveryField) {
  // Fields without words are passed over.
  FieldsDocument doc(kText, {{4, {5, 1, -1}}, {1, {0, 11, -1}}, {4, {11, 0, -1}}, {4, {32, 6, -1}}});
  TermIterator* it = doc.StartTermIteration(9);
  std::vector<uintptr_t> terms;
  Term* t;
  while (it->Next(&t)) terms.push_back(reinterpret_cast<uintptr_t>(t));
  EXPECT_FALSE(it->Next(&t));
  EXPECT_EQ(terms, (std::vector<uintptr_t>{100, 101, 106, 107, 132, 133, 135, 136}));
  EXPECT_EQ(gLiveRegions, 0);  // released at the end
  delete it;

  // Stopped half-way, the iterator gives back what it holds.
  it = doc.StartTermIteration(9);
  ASSERT_TRUE(it->Next(&t));
  EXPECT_EQ(gLiveRegions, 2);
  EXPECT_EQ(it->Stop(), 0);
  delete it;
  EXPECT_EQ(gLiveRegions, 0);

  FieldsDocument none(kText, {{4, {5, 1, -1}}});
  it = none.StartTermIteration(9);
  EXPECT_FALSE(it->Next(&t));
  delete it;
}

TEST(Document, BaseDefaultsAndErrors) {
  FieldsDocument doc(kText, kThreeFields);
  EXPECT_THROW(doc.GetText(nullptr), InvalidArgument);
  EXPECT_THROW(doc.GetFieldText(1, nullptr, " "), InvalidArgument);
  EXPECT_THROW(doc.GetTextFragment(nullptr, 0, 1), InvalidArgument);

  // A field that cannot give its text, and a subdocument without a summary.
  FieldRegion bare(&doc, 0);
  Buffer b;
  EXPECT_THROW(bare.GetText(&b.tx), SubclassResponsibility);
  EXPECT_THROW(bare.GetTextFragment(&b.tx, 0, 1), SubclassResponsibility);  // no words: whole text
  EXPECT_THROW(bare.GetTextFragment(nullptr, 0, 1), InvalidArgument);
  EXPECT_EQ(bare.GetTag(), kBodyTag);
  EXPECT_EQ(bare.GetFieldName(), nullptr);  // no corpus
  SubdocRegion subdoc;
  const Extent* e = subdoc.GetExtent();
  EXPECT_EQ(e, &kEmptyExtent);
  EXPECT_EQ(e->start, -1);
  EXPECT_EQ(e->length, 0);
  EXPECT_EQ(e->extra, -1);
  uint32_t number = 0;
  subdoc.GetDocumentNumber(&number);
  EXPECT_EQ(number, 0xFFFFFFFFu);
  Term* t;
  TermIterator* terms = subdoc.StartTermIteration(0);
  EXPECT_FALSE(terms->Next(&t));
  delete terms;

  Word word(&kText, {6, 5, -1});
  word.GetDocumentNumber(&number);
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(word.GetExtent()->start, 6);

  EXPECT_TRUE(ExtentSummaryKind.Contains(&DocNumberSummaryKind));
  EXPECT_TRUE(ExtentSummaryKind.Contains(&ExtentSummaryKind));
  EXPECT_FALSE(DocNumberSummaryKind.Contains(&ExtentSummaryKind));
  EXPECT_FALSE(NoSummaryKind.Contains(&DocNumberSummaryKind));

  // A field that owns its document destroys it.
  auto* owned = new FieldsDocument(kText, kThreeFields);
  EXPECT_EQ(gLiveDocuments, 2);
  { FieldRegion borrowing(owned, 0); }
  EXPECT_EQ(gLiveDocuments, 2);
  { FieldRegion owning(owned, 1); }
  EXPECT_EQ(gLiveDocuments, 1);
}
