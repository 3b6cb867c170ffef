// The normalisation lexicon: the words a morpher normalised during this run, remembered with
// the entry their normal form was found as, so that the rules run once per distinct word.
// Also the morph iterator through which the pattern automaton reads lexicon entries, and the
// comparison of string-pointer keys used by sorted tables.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "lexicon/lexicon.h"
#include "ovkit/api.h"

namespace orvane {

class AtomCache;
class LRUCache;
class OSFile;

class ORV_API NormLexicon : public Lexicon {
 public:
  // Slot: key reference, layer, value, category, tag and two spare bytes.
  static constexpr int32_t kSlotSize = 16;

  NormLexicon(CategorySet* language, LRUCache* lru, int32_t pageSize);
  ~NormLexicon() override;

  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag, WordRecord* record) override;
  [[noreturn]] void InsertString(uint32_t value, TxBuffer* buffer) override;
  [[noreturn]] void PrintMorpheme(std::ostream& out, uint32_t value) override;
  void PrintStatistics(std::ostream& out) override;
  int LookupString(const char* text, int32_t length, WordRecord* record) override;

  // Remembers what the word normalised to; a later call for the same word replaces it.
  void RecordWord(const char* text, int32_t length, const WordRecord& record);

 private:
  std::unique_ptr<OSFile> file_;
  std::unique_ptr<AtomCache> cache_;
};

// The input side of the pattern automaton: its symbols are the entries one lexicon
// recognises at the preprocessor's look-ahead.
class MorphSymbolSource {
 public:
  virtual ~MorphSymbolSource() = default;
  virtual int NextSymbol(uint32_t entry[2], uint32_t* category) = 0;
  virtual int NextEntry(WordRecord* record) = 0;
  virtual void RewindLast() = 0;
  virtual int32_t NewMark() = 0;
  virtual void RewindTo(int32_t mark) = 0;
};

class ORV_API MorphIterator : public MorphSymbolSource {
 public:
  // Neither is owned.
  MorphIterator(Preprocessor* stream, Lexicon* lexicon) : stream_(stream), lexicon_(lexicon) {}

  // 1 with the entry {layer, value} and its category; 0 when no word is left or the lexicon
  // does not know the input.
  int NextSymbol(uint32_t entry[2], uint32_t* category) override;
  int NextEntry(WordRecord* record) override;
  // Back to the look-ahead as it was before the last entry was read.
  void RewindLast() override;
  int32_t NewMark() override;
  void RewindTo(int32_t mark) override;

  int32_t Mark() const { return mark_; }

 private:
  Preprocessor* stream_;
  Lexicon* lexicon_;
  int32_t mark_ = 0;
};

// Keys are the addresses of two string pointers; the strings compare as unsigned bytes.
ORV_API int CompareStringPointers(const void* a, const void* b);

}  // namespace orvane
