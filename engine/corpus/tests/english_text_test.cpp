// The English edition's documents over a given string: an owned copy ignores the case of
// ASCII letters, a borrowed text is seen as given.
#include <gtest/gtest.h>

#include <string>

#include "corpus/querydoc.h"
#include "ovkit/edition.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

std::string TextOf(TextDocument& doc) {
  TxBuffer buffer(64, SystemAllocator::Instance());
  doc.GetText(&buffer);
  return std::string(buffer.CString() ? buffer.CString() : "", static_cast<size_t>(buffer.Length()));
}

TEST(EnglishText, OwnedQueryCopiesAreFoldedAndBorrowedTextsKept) {
  SetEngineEdition(EngineEdition::kEnglish);
  QueryDocument copied("New York \x93\x8C", nullptr, 0, nullptr, nullptr, 0, 1, 0, nullptr);
  char borrowedText[] = "New York";
  QueryDocument borrowed(borrowedText, nullptr, 0, nullptr, nullptr, 0, 0, 0, nullptr);
  SetEngineEdition(EngineEdition::kJapanese);
  QueryDocument japanese("New York", nullptr, 0, nullptr, nullptr, 0, 1, 0, nullptr);
  EXPECT_EQ(TextOf(copied), "new york \x93\x8C");
  EXPECT_EQ(TextOf(borrowed), "New York");
  EXPECT_EQ(TextOf(japanese), "New York");
}

}  // namespace
