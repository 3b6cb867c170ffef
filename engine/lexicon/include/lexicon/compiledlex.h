// Compiled lexicons (".clx"): read-only dictionaries of words and phrases with their readings,
// in one of two layouts (version 0: one layer; version 1: several layers and inline entries).
// CompiledLexicon does all matching; FastLexicon holds the data region in memory,
// CachedLexicon reads it page by page through the shared page cache.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class BackingStore;
class LanguageSpec;
class LRUCache;
class OSFile;

class ORV_API CompiledLexicon : public Lexicon {
 public:
  static constexpr int32_t kBuckets = 256;
  // Entry words of version-1 buckets.
  static constexpr uint32_t kInlineEntry = 1u << 24;
  static constexpr uint32_t kShortWord = 1u << 25;
  // Reading headers.
  static constexpr uint32_t kNoNormalForm = 1u << 26;
  static constexpr uint32_t kExplicitValue = 1u << 31;
  // Node headers.
  static constexpr uint32_t kIndexedChildren = 1u << 15;
  // The longest phrase followed through the nodes, in words.
  static constexpr int32_t kMaxPhraseWords = 255;

  CompiledLexicon(CategorySet* language, const char* name, int printNormalForms);
  ~CompiledLexicon() override;

  int Lookup(Preprocessor* stream, WordRecord* record) override;
  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag, WordRecord* record) override;
  void InsertString(uint32_t value, TxBuffer* buffer) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  int PrintNormalForm(std::ostream& out, uint32_t value) override;
  int GetCreationStamp(CreationStamp* stamp) override;
  int GetHeaderRecord(char* block) override;
  virtual uint32_t GetVersionKey() const;

  // The stamp record of the file, with its date fields.
  void GetStampRecord(CreationStamp::Record* record) const;
  // The words of the reading at a store offset, separated by one blank (an explicit value
  // as its number); false when the value names no reading of this lexicon.
  bool MorphemeText(uint32_t value, std::string* text);

  int32_t dataStart = 0;
  int32_t nodeBytes = 0;
  int32_t stringBytes = 0;
  int32_t dataBytes = 0;
  int32_t layerCount = 0;
  uint32_t languageId[4] = {};
  std::vector<int32_t> layerTables;  // per layer: 256 bucket starts, 256 bucket counts
  int32_t formatVersion = 1;
  int32_t printNormalForms;

 protected:
  // Reads the version key, the header and the bucket tables at the store's position and
  // checks them against the file; keeps the stamp and header block of the store.
  void ReadHeader(BackingStore& store);
  // CreationStamp_Mismatch when the file was compiled against another language.
  void CheckLanguage(const char* location, const char* line) const;

  virtual int LookupInLayer(int32_t start, int32_t count, uint32_t key, const uint8_t* suffix,
                            int32_t suffixLength, uint32_t entry[2], uint32_t* entryOffset);
  virtual int LookupInLayerV0(int32_t start, int32_t count, uint32_t key, const uint8_t* suffix,
                              int32_t suffixLength, uint32_t* valueWord);
  // The 32-bit word (host order) at a store offset of the node or key-table region; false
  // when the offset is not a word of either.
  virtual bool GetNode(uint32_t offset, uint32_t* word) = 0;
  // The text of a string id; false when it does not lie, terminated, in the string region.
  virtual bool GetSymbolText(uint32_t id, const char** text, int32_t* length) = 0;

  // Where a store offset lies: the word's position in the data region, or -1.
  int64_t WordInData(uint32_t offset) const;
  // The position in the data region of a string id's text, or -1; limit: its region's end.
  int64_t TextInData(uint32_t id, int64_t* limit) const;
  int64_t KeyTableOffset() const { return int64_t{dataStart} + nodeBytes + stringBytes; }
  // The store's stamp and saved header block.
  CreationStamp::Record stamp_{};
  CreationStamp fileId_;
  unsigned char headerBlock_[128] = {};
  bool swapped_ = false;

 private:
  struct Found {
    bool isInline;
    uint32_t word;    // entry word, or the value word of version 0
    uint32_t offset;  // store offset of an inline entry
  };
  bool Find(const char* text, int32_t length, Found* found);
  int MatchPhrase(Preprocessor* stream, uint32_t node, WordRecord* record, int32_t depth);
  uint32_t FindChild(uint32_t node, uint32_t header, const char* text, int32_t length);
  uint32_t SearchChildren(uint32_t at, int64_t count, const char* text, int32_t length);
  bool SameText(uint32_t id, int32_t from, const char* text, int32_t length);
  uint32_t Word(uint32_t offset);
  // The category of a reading or inline entry; one the language lacks is damage.
  uint8_t CategoryOf(uint32_t readingWord) const;
  [[noreturn]] void Damaged(const char* what) const;
};

class ORV_API FastLexicon : public CompiledLexicon {
 public:
  // Reads the whole data region; the store is closed before the constructor returns (the
  // file stays the caller's).
  FastLexicon(LanguageSpec* language, OSFile* file, int printNormalForms);
  ~FastLexicon() override;

 protected:
  bool GetNode(uint32_t offset, uint32_t* word) override;
  bool GetSymbolText(uint32_t id, const char** text, int32_t* length) override;

 private:
  std::vector<unsigned char> data_;
};

class ORV_API CachedLexicon : public CompiledLexicon {
 public:
  // Keeps a store on the file until destruction; its pages go through the shared cache
  // (or a small cache of its own when none is given or its pages are too small).
  // language: the categories the file was compiled against (a pattern lexicon passes its rules).
  CachedLexicon(CategorySet* language, LRUCache* sharedPageCache, OSFile* file, int printNormalForms);
  ~CachedLexicon() override;

  void PrintStatistics(std::ostream& out) override;
  int32_t CacheMisses() const;

 protected:
  bool GetNode(uint32_t offset, uint32_t* word) override;
  bool GetSymbolText(uint32_t id, const char** text, int32_t* length) override;

 private:
  class Pages;
  bool Read(int64_t at, void* into, int32_t n);
  BackingStore* store_ = nullptr;
  Pages* cache_ = nullptr;
  std::string text_;
};

}  // namespace orvane
