// The term lexicon: the word list of one database. Every word the database has seen maps to
// its word number (the atom of its text) and to the term code the term store gave it; the
// list lives in the database's word-list file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "lexicon/lexicon.h"
#include "ovkit/api.h"
#include "ovkit/atomcache.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class CodeCounter;

class ORV_API TermLexicon : public Lexicon, public AtomCache {
 public:
  static constexpr const char* kTag = "TLX";
  static constexpr int kVersion = 0;
  // Slot: word number (the text's key reference), term code.
  static constexpr int32_t kSlotSize = 8;
  static constexpr uint32_t kNoCode = 0xFFFFFFFFu;

  // A new, empty word list in a new store on the file.
  TermLexicon(CategorySet* language, LRUCache* lru, int32_t pageSize, OSFile* file);
  // Reopens a stored word list; read-only until SetReadOnly(0).
  TermLexicon(CategorySet* language, LRUCache* lru, OSFile* file);
  ~TermLexicon() override;

  void SetReadOnly(int32_t flag) override;
  using Lexicon::Lookup;
  int LookupValue(Preprocessor* stream, uint32_t* value) override;
  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag, WordRecord* record) override;
  void InsertString(uint32_t value, TxBuffer* buffer) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  void PrintStatistics(std::ostream& out) override;
  int LookupString(const char* text, int32_t length, WordRecord* record) override;
  int GetStoreStamp(CreationStamp::Record* stamp);

  // The text as an atomized field keeps it: white space runs made one blank, ASCII letters
  // lower-cased, byte by byte as the field's value was entered.
  static std::string ValueKey(const char* text, int32_t length);
  // The word number of a text entered as a field value; false when the list lacks it.
  bool FindValue(const char* text, int32_t length, uint32_t* wordNumber);

  // The word's slot, entered unless the lexicon is read-only (then null for a new word);
  // a coder numbers a word that has no code yet.
  char* FindOrAdd(const char* text, int32_t length, CodeCounter* coder);
  // Enters the word with the code (unless read-only) and describes it in the record.
  void AddWord(const char* text, int32_t length, uint32_t code, WordRecord* record);
  // The code of a word number; kNoCode for a number that names no word.
  uint32_t GetCode(uint32_t wordNumber);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void Clear() override;

  uint8_t Category() const { return category_; }
  uint8_t Tag() const { return tag_; }
  int32_t WordCount() const { return map_.Count(); }
  int64_t Misses() const;

 private:
  void InitLanguage();
  // The word's text in a buffer of its own; false for a number that names no word.
  bool TextOf(uint32_t wordNumber, std::string* text);

  uint8_t category_ = 0;
  uint8_t tag_ = 0;
  int64_t missBase_ = 0;
  class RecentTexts;
  std::unique_ptr<RecentTexts> recent_;
};

}  // namespace orvane
