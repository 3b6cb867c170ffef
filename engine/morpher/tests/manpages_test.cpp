// Every Japanese manual page, in Shift-JIS, cut into sentences by the string scanner's
// sentence finder, through the morpheme scanner and the adapter with the system dictionary:
// the only analyser failure is the refusal of a sentence whose first line is empty, and every
// token lies on the first line at its offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dics.h"
#include "lexicon/langspec.h"
#include "manpages.h"
#include "morpher/jmorphscan.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpmsgs.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/osfile.h"
#include "walk.h"

using namespace orvane;
using manpages::kRoot;
using manpages::PageFiles;
using manpages::ReadPage;
using manpages::ToCp932;
using namespace morphertest;

namespace {

// Only converted pages count in pages, so pages and unconvertible don't overlap, while a refused
// sentence counts in sentences too.
struct Totals {
  size_t pages = 0, unconvertible = 0, sentences = 0, refused = 0, tokens = 0, terms = 0;
};

// Runs one sentence through the scanner and then, independently, through the adapter. A failed
// ASSERT leaves only this function, so the caller has to test for it.
void CheckSentence(const std::string& name, const walk::Piece& s, const JMorphDic& dic, NuvaUtil& util,
                   Totals* totals) {
  // Sentences keep the analyser's offsets in range.
  ASSERT_LE(s.text.size(), static_cast<size_t>(JMorphStringFieldScan::kLongestLine)) << name;
  // Without a line feed, find gives npos and min turns that into the whole length: "ab\ncd" and
  // "ab" both give 2, "\nab" gives 0.
  const size_t firstLine = std::min(s.text.find('\n'), s.text.size());
  JMorphStringFieldScan scan(s.text.c_str(), &dic, 0, 4, 0, s.span.start);
  try {
    // The bound keeps a scanner that never reports the end of input from hanging the test.
    for (int steps = 0; steps < 100000; ++steps) {
      const ScanToken t = scan.ScanWord(nullptr);
      if (t == ScanToken::EndOfInput) break;
      if (t != ScanToken::Word) continue;
      // The scanner was given the sentence's start as its base, so subtracting it turns a text
      // offset into an index into s.text.
      const int32_t at = scan.TokenOffset() - s.span.start;
      // This must come before the memcmp, which relies on the range lying inside s.text.
      ASSERT_TRUE(at >= 0 && static_cast<size_t>(at + scan.TextLength()) <= firstLine) << name << " at " << at;
      ASSERT_EQ(std::memcmp(scan.TextStart(), s.text.data() + at, static_cast<size_t>(scan.TextLength())), 0);
      const char* text;
      int32_t length;
      scan.GetText(&text, &length);
      ASSERT_TRUE(length > 0 && length < JMorphStringFieldScan::kJoinRoom) << name;
      ++totals->tokens;
    }
  } catch (const JMorphException& e) {
    // A refusal passes only if the first line is empty, and the next two checks pin its kind and
    // code.
    ASSERT_EQ(firstLine, 0u) << name << ": kind " << e.kind << " code " << e.code << " for "
                             << walk::Utf8(s.text.substr(0, 80));
    ASSERT_EQ(e.kind, 4);
    ASSERT_EQ(e.code, MORPH_ERROR_CANNOT_ANALYSE);
    ++totals->refused;
  }
  // The adapter drops the line ends and analyses the whole sentence.
  try {
    // No exemption here: a sentence the scanner refused must still get through the adapter.
    util.KorimoMorphAnalyze(s.text.c_str(), s.span);
  } catch (const JMorphException& e) {
    FAIL() << name << ": adapter kind " << e.kind << " code " << e.code << " for " << walk::Utf8(s.text.substr(0, 80));
  }
  MorphTerm term;
  int32_t last = s.span.start;
  while (util.NextTerm(&term)) {
    // Starts may repeat but not go back; last holds the previous term's start, not its end, so
    // overlapping terms pass.
    ASSERT_GE(term.offset, last) << name;
    ASSERT_LE(term.offset + term.span, s.span.start + s.span.length) << name;
    ASSERT_TRUE(term.length > 0 && term.length < NuvaUtil::kBufferRoom) << name;
    last = term.offset;
    ++totals->terms;
  }
}

}  // namespace

TEST(ManualPages, EverySentenceAnalyses) {
  const std::vector<std::string> files = PageFiles();
  if (files.empty()) GTEST_SKIP() << "manpages-ja is not installed (" << kRoot << ")";
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  // Declared first so that it is destroyed last, after util, dic and file.
  CloseAtEnd closer;
  OSFile file(system.c_str(), 0, 0);
  JMorphDic dic(&file);
  NuvaUtil util(static_cast<const CategorySet*>(nullptr), &dic, 0);
  Totals totals;
  manpages::CerrCapture warnings;
  for (const std::string& page : files) {
    std::string utf8;
    ASSERT_TRUE(ReadPage(page, &utf8)) << page;
    std::string text;
    if (!ToCp932(utf8, &text)) {
      ++totals.unconvertible;
      continue;
    }
    // Cuts the text at its first NUL, where a C string ends, so that size() matches what the
    // scanner is given.
    text.resize(std::strlen(text.c_str()));
    ++totals.pages;
    StringFieldScan sentences(text.c_str(), 0, 4, 0, 0);
    Preprocessor pp(&sentences);
    // The limit grows with the text: 1000 bytes allow 4100.
    for (const walk::Piece& s : walk::Sentences(pp, text.size() * 4 + 100)) {
      ASSERT_GE(s.span.start, 0) << page << ": the sentence walk did not end";
      CheckSentence(page, s, dic, util, &totals);
      // Stops at the first bad sentence instead of repeating the failure for the rest.
      if (HasFatalFailure()) return;
      ++totals.sentences;
    }
  }
  std::printf("manual pages: %zu pages, %zu sentences (%zu with an empty first line), %zu tokens, %zu terms; %zu "
              "not convertible to CP932\n",
              totals.pages, totals.sentences, totals.refused, totals.tokens, totals.terms, totals.unconvertible);
  // More than half of the pages must convert: 60 against 40 passes, 50 against 50 fails.
  EXPECT_GT(totals.pages, totals.unconvertible);
  EXPECT_GT(totals.tokens, totals.sentences);
}
