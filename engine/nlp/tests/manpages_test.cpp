// Every Japanese manual page, in Shift-JIS, through the string scanner and through a
// lexer-driven scanner of roff markup: word walks and sentence walks end, and every word and
// sentence is the text at its offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "manpages.h"
#include "nlp/lexfscan.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "walk.h"

using namespace orvane;
using manpages::kRoot;
using manpages::PageFiles;
using manpages::ReadPage;
using manpages::ToCp932;

namespace {

// roff as a tagged format: the page is one document; the title line opens the title field,
// section headings the body, paragraph requests break paragraphs; comments and font escapes
// are dropped.
class RoffScan : public LexorFieldScan {
 public:
  explicit RoffScan(std::istream* in) : LexorFieldScan(in, "page", 0, 1, nullptr, 0) {
    struct {
      const char* text;
      int32_t code;
      intptr_t argument;
    } keywords[] = {
        {"<DOC>", lexcode::kDocumentStart, 0}, {"</DOC>", lexcode::kDocumentEnd, 0}, {"\n.TH", lexcode::kFieldStart, 1},
        {"\n.SH", lexcode::kFieldOrParagraph, 4}, {"\n.PP", lexcode::kParagraphBreak, 0},
        {"\n.LP", lexcode::kParagraphBreak, 0}, {"\n\n", lexcode::kBlankLine, 0}, {"\n", lexcode::kDrop, 0},
        {"\\FB", lexcode::kDrop, 0}, {"\\FI", lexcode::kDrop, 0}, {"\\FR", lexcode::kDrop, 0},
        {"\\FP", lexcode::kDrop, 0},
    };
    for (const auto& k : keywords) lexer().AddKeyword(k.text, k.code, k.argument);
    lexer().AddEOLComment("\n.\\\"", lexcode::kComment);
  }
};

struct Totals {
  size_t pages = 0, unconvertible = 0, bytes = 0, sentences = 0, words = 0;
};

// Every sentence and word of the walks is the input at its offset.
void CheckWalks(const std::string& name, const std::string& input, FieldScan& sentenceScan, FieldScan& wordScan,
                Totals* totals) {
  Preprocessor pp(&sentenceScan);
  std::vector<walk::Piece> pieces = walk::Sentences(pp, input.size() * 4 + 100);
  int32_t last = -1;
  for (const walk::Piece& p : pieces) {
    ASSERT_GE(p.span.start, last) << name;
    ASSERT_LE(p.text.size(), 2001u) << name;
    ASSERT_LE(static_cast<size_t>(p.span.start) + p.text.size(), input.size()) << name;
    ASSERT_EQ(p.text, input.substr(static_cast<size_t>(p.span.start), p.text.size())) << name << " at " << p.span.start;
    ASSERT_EQ(static_cast<size_t>(p.span.length), p.text.size()) << name;
    last = p.span.start;
  }
  totals->sentences += pieces.size();

  Preprocessor words(&wordScan);
  const char* text;
  int32_t length;
  size_t steps = 0, limit = input.size() * 4 + 100;
  while (words.NextDocument() && ++steps < limit) {
    int32_t start;
    while (words.NextField(&start) && ++steps < limit)
      while (words.NextParagraph() && ++steps < limit)
        while (words.NextSentence() && ++steps < limit)
          while (words.ReadWord(&text, &length) && ++steps < limit) {
            int32_t at = wordScan.TokenOffset();
            ASSERT_TRUE(at >= 0 && static_cast<size_t>(at) + static_cast<size_t>(length) <= input.size()) << name;
            ASSERT_EQ(std::memcmp(text, input.data() + at, static_cast<size_t>(length)), 0) << name << " at " << at;
            ++totals->words;
          }
  }
  ASSERT_LT(steps, limit) << name << ": the walk did not end";
}

}  // namespace

TEST(ManualPages, EveryJapanesePageScans) {
  std::vector<std::string> files = PageFiles();
  if (files.empty()) GTEST_SKIP() << "manpages-ja is not installed (" << kRoot << ")";
  Totals totals;
  // The preprocessor's warnings about stray tokens between fields are counted, not shown.
  manpages::CerrCapture warnings;
  for (const std::string& file : files) {
    std::string utf8, text;
    ASSERT_TRUE(ReadPage(file, &utf8)) << file;
    if (!ToCp932(utf8, &text)) {
      ++totals.unconvertible;
      continue;
    }
    // The string scanner takes the text up to its first NUL.
    text.resize(std::strlen(text.c_str()));
    ++totals.pages;
    totals.bytes += text.size();
    {
      StringFieldScan sentences(text.c_str(), 0, 4, 0, 0), words(text.c_str(), 0, 4, 0, 0);
      CheckWalks(file, text, sentences, words, &totals);
    }
    std::string tagged = "<DOC>\n" + text + "\n</DOC>";
    std::istringstream in1(tagged), in2(tagged);
    RoffScan sentences(&in1), words(&in2);
    try {
      CheckWalks(file + " (roff)", tagged, sentences, words, &totals);
    } catch (const Exception& e) {
      ADD_FAILURE() << file << ": " << e.ClassName() << ": " << e.Reason();
    }
    if (HasFatalFailure()) return;
  }
  std::string warned = warnings.text.str();
  std::printf(
      "manual pages: %zu scanned (%zu bytes, %zu sentences, %zu words, %zu stray-token warnings), %zu not "
      "convertible to CP932\n",
      totals.pages, totals.bytes, totals.sentences, totals.words,
      static_cast<size_t>(std::count(warned.begin(), warned.end(), '\n')), totals.unconvertible);
  EXPECT_GT(totals.pages, totals.unconvertible);
}
