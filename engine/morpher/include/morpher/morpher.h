// Morphers turn the words of a text into terms: a layered lexicon recognises known words and
// phrases, the language's rules normalise the rest, and the index morphers give every
// remaining word a term of the database (a new code while building, a default term while
// querying).
#pragma once

#include <cstdint>
#include <memory>

#include "lexicon/lexicon.h"
#include "morpher/codecounter.h"
#include "ovkit/api.h"

namespace orvane {

class JMorphDic;
class LanguageSpec;
class LRUCache;
class NormLexicon;
class TermLexicon;

// {record size, count, first record}
struct WordRecordArray {
  int32_t recordSize;
  int32_t count;
  WordRecord* base;
  WordRecord* At(int32_t i) const { return WordRecordAt(base, recordSize, i); }
};

class ORV_API Morpher {
 public:
  static constexpr int32_t kTermBufferStep = 224;

  explicit Morpher(LanguageSpec* resources);
  Morpher(const Morpher&) = delete;
  Morpher& operator=(const Morpher&) = delete;
  virtual ~Morpher();

  virtual void Reset();
  // The new layer's index; layers are asked in the order they were added.
  virtual int32_t AddLexicon(Lexicon* lexicon);
  virtual void AddNormLexicon(LRUCache* lru, int32_t pageSize);
  virtual int NextTerm(Preprocessor* stream, WordRecord* record);
  virtual int LookupTerm(const char* text, int32_t length, WordRecord* record);
  virtual void VisitRecord(WordRecord* record);
  virtual void VisitRecords(const WordRecordArray& records);
  // Passed to every layer as its read-only flag: 0 builds, anything else only reads.
  virtual void SetMode(int32_t mode);
  virtual int GetCreationStamp(CreationStamp* stamp);

  // The terms of a whole string, valid until the next call. Morphemes of the Japanese
  // analyser when useMorphology is set, else the blank-separated words.
  void AnalyzeString(const char* text, WordRecordArray* result);

  LayeredLexicon& Lexicons() { return lexicons_; }
  NormLexicon* GetNormLexicon() const { return normLexicon_.get(); }
  int32_t Mode() const { return mode_; }
  LanguageSpec* Language() const { return languageSpec_; }

  int32_t useMorphology = 0;

 protected:
  // The dictionary resource attached to the language, or null for the options' dictionary.
  const JMorphDic* Dictionary() const;
  // English: a word the formatting broke at a line end with a hyphen ("organi-" / "zations")
  // is read as one word when the joined form is a word of the language's compiled lexicons or
  // a form of one; 1 with the record covering both pieces, else 0 with the look-ahead as it was.
  int JoinBrokenWord(Preprocessor* stream, WordRecord* record);

  LayeredLexicon lexicons_;
  int32_t mode_ = 0;
  LanguageSpec* normSource_;
  LanguageSpec* dictionarySource_;
  LanguageSpec* languageSpec_;
  std::unique_ptr<NormLexicon> normLexicon_;
};

class ORV_API IndexMorpher : public Morpher {
 public:
  // Neither the language nor the counter is owned.
  IndexMorpher(LanguageSpec* language, CodeCounter* counter);
  ~IndexMorpher() override;

  void Reset() override;
  int NextTerm(Preprocessor* stream, WordRecord* record) override;
  int LookupTerm(const char* text, int32_t length, WordRecord* record) override;
  void VisitRecord(WordRecord* record) override;
  // The database's word list, as a further layer; not owned.
  virtual void SetTermLexicon(TermLexicon* lexicon);

  CodeCounter* Counter() const { return counter_; }
  // A morpher reopened before its database's statistics gets their numbering as its counter
  // once they are there.
  void SetCounter(CodeCounter* counter) { counter_ = counter; }
  TermLexicon* GetTermLexicon() const { return termLexicon_; }
  int32_t TermLayer() const { return termLayer_; }

 protected:
  // A new word: a new code in the term lexicon while building, a default term otherwise.
  void NewWord(const char* text, int32_t length, WordRecord* record);

  CodeCounter* counter_;
  TermLexicon* termLexicon_ = nullptr;
  int32_t termLayer_ = 0;

 private:
  class RecentWords;
  std::unique_ptr<RecentWords> recentWords_;
};

namespace detail {
struct OwnCounter {
  CodeCounter ownCounter;
};
}  // namespace detail

// The index morpher that numbers its words itself, from 0.
class SimpleIndexMorpher : private detail::OwnCounter, public IndexMorpher {
 public:
  explicit SimpleIndexMorpher(LanguageSpec* language) : IndexMorpher(language, &ownCounter) {}
};

// Low 29 bits all ones: no code given yet.
inline bool IsUncoded(uint32_t code) { return (code & 0x1FFFFFFFu) == 0x1FFFFFFFu; }

}  // namespace orvane
