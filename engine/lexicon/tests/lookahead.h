// A sentence of blank-separated words at the preprocessor's look-ahead, the way the lexicons
// meet their input, with what they leave unread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lexicon/lexicon.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"

class Lookahead {
 public:
  explicit Lookahead(const char* text, int32_t base = 0) : scan_(text, 0, 4, 0, base), pp_(&scan_) {
    int32_t start;
    // An empty text has a document and a field but no sentence.
    int expected = *text ? 1 : 0;
    EXPECT_EQ(pp_.NextDocument(), 1);
    EXPECT_EQ(pp_.NextField(&start), 1);
    EXPECT_EQ(pp_.NextParagraph(), expected);
    EXPECT_EQ(pp_.NextSentence(), expected);
  }

  orvane::Preprocessor* operator->() { return &pp_; }
  orvane::Preprocessor* get() { return &pp_; }

  // A fresh record, looked up; found tells whether the lexicon knew the input.
  orvane::WordRecord Lookup(orvane::Lexicon& lexicon, int* found) {
    orvane::WordRecord record = {};
    record.layer = -7;
    record.offset = record.length = 0xFFFFFFFF;
    *found = lexicon.Lookup(&pp_, &record);
    return record;
  }

  // The words still to be read, blank-separated (reads them all).
  std::string Rest() {
    std::string out;
    const char* text;
    int32_t length;
    while (pp_.ReadWord(&text, &length)) {
      if (!out.empty()) out += ' ';
      out.append(text, static_cast<size_t>(length));
    }
    return out;
  }

 private:
  orvane::StringFieldScan scan_;
  orvane::Preprocessor pp_;
};
