#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "corpus/querydoc.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

struct Buffer {
  TxBuffer tx{64, SystemAllocator::Instance()};
  std::string Text() { return std::string(tx.CString(), static_cast<size_t>(tx.Length())); }
};

// Records what HighlightText was asked to mark.
class RecordingQuery : public QueryDocument {
 public:
  RecordingQuery() : QueryDocument("query", nullptr, 0, nullptr, nullptr, 0, 0, 0, nullptr) {}
  void HighlightText(TxBuffer* buffer, int32_t a, int32_t b) override {
    calls.push_back({std::string(buffer->CString(), static_cast<size_t>(buffer->Length())), a, b});
  }
  struct Call {
    std::string text;
    int32_t a, b;
  };
  std::vector<Call> calls;
};

}  // namespace

TEST(QueryDocument, ConstraintCopiesAreOwnedAndFreed) {
  char p[] = "Title == \"ABC\"";
  char q[] = "Date > 1999";
  QueryDocument doc("tokyo tower", nullptr, 0, p, q, 1, 0, 7, nullptr);
  EXPECT_NE(doc.Constraint(), p);
  EXPECT_STREQ(doc.Constraint(), "title == \"abc\"");
  EXPECT_STREQ(doc.SecondConstraint(), "date > 1999");
  EXPECT_TRUE(doc.OwnsConstraints());
  EXPECT_STREQ(doc.Text(), "tokyo tower");

  // The copies go (the sanitizer sees a double free or a leak); a string given without copy
  // is kept as it is.
  char r[] = "Author == \"Kim\"";
  doc.SetConstraints(r, nullptr, 0);
  EXPECT_EQ(doc.Constraint(), r);
  EXPECT_STREQ(doc.Constraint(), "Author == \"Kim\"");
  EXPECT_EQ(doc.SecondConstraint(), nullptr);
  EXPECT_FALSE(doc.OwnsConstraints());

  // Constructed without copying: the caller's strings, and nothing freed at the end.
  QueryDocument kept("q", nullptr, 0, p, nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(kept.Constraint(), p);
}

// The copy folds bytes, not characters: a second byte of a double-byte character in 0x41-0x5A
// is made small too, so such a katakana turns into another character. The atomized field
// values are folded the same way when they are stored, so a folded constraint still names
// them; a caller that needs the text as typed passes copy 0.
TEST(QueryDocument, ConstraintFoldingIsByteWise) {
  struct Case {
    const char* given;
    int copy;
    const char* kept;
  } cases[] = {
      // ア 0x83 0x41 -> ヂ 0x83 0x61, カ 0x83 0x4A -> ニ 0x83 0x6A; メ and リ have second
      // bytes above 0x5A and stay.
      {"TITLE==\"アメリカ\"", 1, "title==\"ヂメリニ\""},
      // Second bytes outside 0x41-0x5A: unchanged.
      {"place==\"東京タワー\"", 1, "place==\"東京タワー\""},
      // Without copying nothing is folded.
      {"TITLE==\"アメリカ\"", 0, "TITLE==\"アメリカ\""},
  };
  for (const Case& c : cases) {
    QueryDocument doc("", nullptr, 0, nullptr, nullptr, 0, 0, 0, nullptr);
    doc.SetConstraints(c.given, c.given, c.copy);
    EXPECT_STREQ(doc.Constraint(), c.kept) << c.given;
    EXPECT_STREQ(doc.SecondConstraint(), c.kept) << c.given;
  }
  const unsigned char katakana[] = {0x83, 0x41, 0};
  QueryDocument doc("", nullptr, 0, reinterpret_cast<const char*>(katakana), nullptr, 1, 0, 0, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(doc.Constraint()[1]), 0x61);
  EXPECT_EQ(static_cast<unsigned char>(doc.Constraint()[0]), 0x83);
}

TEST(QueryDocument, TermSetOperationsAreTheSubclassesAndNameTheirLine) {
  QueryDocument doc("q", nullptr, 0, nullptr, nullptr, 0, 0, 0, nullptr);
  struct Case {
    const char* line;
    std::function<void()> call;
  } cases[] = {
      {"314", [&] { doc.AddTermString("a", 1, 1.0, 1, 0); }},
      {"320", [&] { doc.GetTerm(nullptr); }},
      {"326", [&] { doc.RemoveTerm(nullptr); }},
      {"332", [&] { doc.AddDatabase(nullptr); }},
      {"337", [&] { doc.RemoveDatabase(nullptr); }},
      {"364", [&] { doc.ReleaseTerms(); }},
      {"369", [&] { doc.ComputeScores(nullptr); }},
      {"377", [&] { doc.HighlightText(nullptr, 0, 0); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for line " << c.line;
    } catch (const SubclassResponsibility& e) {
      EXPECT_STREQ(e.Location().file, "querydoc");
      EXPECT_STREQ(e.Location().line, c.line);
    }
  }
  // Reset clears the constraints before the term release raises.
  doc.SetConstraints("A", "B", 1);
  EXPECT_THROW(doc.Reset(), SubclassResponsibility);
  EXPECT_EQ(doc.Constraint(), nullptr);
  EXPECT_EQ(doc.GetTermInfo(nullptr, nullptr), 0);
  doc.SetUserWord(42);
  EXPECT_EQ(doc.GetUserWord(), 42);
}

TEST(QueryDocument, RegionTextIsCompressedAndHighlighted) {
  RecordingQuery query;
  TextDocument region("one  two\n\n\n three ", 0, 1, 0, nullptr);
  Buffer b;
  b.tx.Append("keep  this|");
  EXPECT_TRUE(query.HighlightRegionText(&region, &b.tx, 3, 4, 0));
  // Only the region's text is compressed; paragraph breaks stay.
  EXPECT_EQ(b.Text(), "keep  this|one two\n\nthree");
  ASSERT_EQ(query.calls.size(), 1u);
  EXPECT_EQ(query.calls[0].text, b.Text());
  EXPECT_EQ(query.calls[0].a, 3);
  EXPECT_EQ(query.calls[0].b, 4);

  Buffer raw;
  EXPECT_TRUE(query.HighlightRegionText(&region, &raw.tx, 0, 0, 1));
  EXPECT_EQ(raw.Text(), "one  two\n\n\n three ");
  EXPECT_EQ(query.calls.size(), 2u);

  // A region that gives nothing is not highlighted.
  TextDocument empty("", 0, 1, 0, nullptr);
  Buffer none;
  query.HighlightRegionText(&empty, &none.tx, 0, 0, 0);
  TextFragment out{-5, -5};
  query.HighlightRegionFragment(&out, &empty, &none.tx, 0, 10, 0, 0, 0);
  EXPECT_EQ(out.length, 0);
  EXPECT_EQ(query.calls.size(), 2u);

  query.HighlightRegionFragment(&out, &region, &none.tx, 0, 5, 1, 2, 1);
  EXPECT_EQ(out.offset, 0);
  EXPECT_EQ(out.length, region.Length());
  EXPECT_EQ(query.calls.size(), 3u);
}
