// The pattern lexicon: phrases recognised by the categories of their words. A compiled lexicon
// (".cpl") gives every word or phrase an entry with a category; a compiled automaton (".cpm",
// the pattern rules) accepts sequences of those categories. The longest accepted run of
// entries is one phrase, numbered by the sequence of its entries' values. The numbers are
// given out in order of first appearance and hold for one run of the program only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "lexicon/lexicon.h"
#include "nlp/catset.h"
#include "ovkit/api.h"

namespace orvane {

class BackingStore;
class CachedLexicon;
class IntSeqCache;
class LRUCache;
class MorphSymbolSource;
class OSFile;
class Regex;

struct PatternMatch {
  uint32_t layer;
  uint32_t value;
};

class ORV_API PMRuleSet : public CategorySet {
 public:
  static constexpr const char* kTag = "CPM";
  static constexpr int kVersion = 0;
  static constexpr int32_t kHeaderWords = 6;

  // Reads the rules at the store's position; a version other than 0 stops the program.
  explicit PMRuleSet(BackingStore& store);
  ~PMRuleSet() override;

  // Non-zero when a prefix of the source's symbols is accepted; the stack then holds one
  // element per entry of the longest such prefix and the source stands right after it.
  int Match(MorphSymbolSource& source, std::vector<PatternMatch>* stack) const;

  uint32_t storeId[4] = {};

 private:
  std::unique_ptr<Regex> automaton_;
};

class ORV_API PMLexicon : public Lexicon {
 public:
  // The rules store is read here and may be closed afterwards; the pattern-lexicon file and
  // the temporary file stay the caller's and must outlive the lexicon.
  PMLexicon(CategorySet* language, BackingStore& rules, OSFile* patternLexicon, OSFile* temporary,
            LRUCache* sharedPageCache, int32_t pageSize);
  ~PMLexicon() override;

  int Lookup(Preprocessor* stream, WordRecord* record) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  void PrintStatistics(std::ostream& out) override;

  // Distinct entry sequences met so far.
  int32_t SequenceCount() const { return static_cast<int32_t>(sequenceAddresses_.size()); }
  const PMRuleSet& Rules() const { return *rules_; }
  CachedLexicon& Words() const { return *wordLexicon_; }

 private:
  std::unique_ptr<PMRuleSet> rules_;
  std::unique_ptr<LRUCache> ownCache_;
  std::unique_ptr<IntSeqCache> sequences_;
  std::vector<int32_t> sequenceAddresses_;  // by number
  std::vector<PatternMatch> matchStack_;
  std::unique_ptr<CachedLexicon> wordLexicon_;
};

}  // namespace orvane
