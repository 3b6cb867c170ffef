// The term morpher: the index morpher of a database that gives every lexicon entry a stable
// code, kept in its own file (".tix") under the key (layer index, lexeme id). The layer
// indexes follow the order of the database's lexicon list, so the list is stored beside the
// codes and a morpher given another list refuses to work. The second form ("STX") keeps its
// own code counter in the file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "morpher/morpher.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"

namespace orvane {

class BackingStore;
class BTreeMap;
class OSFile;

// The lexicons attached to a stored term morpher are not the ones it was built with.
class LexiconListMismatch : public Exception {
 public:
  LexiconListMismatch(const std::string& stored, const std::string& given);
  LexiconListMismatch(const LexiconListMismatch& other);
  const std::string& Stored() const { return stored_; }
  const std::string& Given() const { return given_; }

 private:
  std::string stored_;
  std::string given_;
  std::string text_;
};

class ORV_API TermMorpher : public IndexMorpher {
 public:
  static constexpr const char* kTag = "TIX";
  static constexpr const char* kListTag = "TXL";
  static constexpr int kVersion = 0;

  // Create: a new store on the file, an empty map; mode 0.
  TermMorpher(LanguageSpec* language, LRUCache* lru, int32_t pageSize, OSFile* file, CodeCounter* counter);
  // Open: the map read from the store (which the morpher then owns); mode 1.
  TermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store, CodeCounter* counter);
  ~TermMorpher() override;

  void Reset() override;
  void VisitRecord(WordRecord* record) override;
  // Mode 0 on a reopened morpher is an update: its lexicons must be the stored ones.
  void SetMode(int32_t mode) override;
  int GetCreationStamp(CreationStamp* stamp) override;
  virtual void PrintStatistics(std::ostream& out);
  virtual void SaveIn(int restart);
  virtual uint32_t VersionKey() const;

  // The names the lexicon layers are stored under: the file title of each layer's name, in
  // layer order, without the term lexicon and the normalisation lexicon.
  std::vector<std::string> LexiconNames() const;
  // Raises LexiconListMismatch when a stored list differs from the attached lexicons.
  void CheckLexicons();
  bool HasStoredList() const { return hasStoredList_; }
  const std::vector<std::string>& StoredList() const { return storedList_; }

  BTreeMap* WordMap() const { return map_.get(); }
  int32_t KnownWords() const;
  int64_t Misses() const;
  BackingStore* Store() const;

 protected:
  // Open form that reads what follows the map and the key (the counting form's part).
  TermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store, CodeCounter* counter, int counting);
  virtual void SaveOwnPart() {}
  void ReadLexiconList();

 private:
  void ReadKey();
  void SaveLexiconList();
  // The code of a lexicon entry (its key at the front of entry), given now when it has none.
  void MapEntry(WordRecord* record, char* entry);

  class RecentCodes;
  std::unique_ptr<BTreeMap> map_;
  std::unique_ptr<RecentCodes> recentCodes_;
  std::vector<std::string> storedList_;
  bool hasStoredList_ = false;
  bool checked_ = false;
};

// The form with its own counter, saved after the morpher's key.
class ORV_API CountingTermMorpher : private detail::OwnCounter, public TermMorpher {
 public:
  static constexpr const char* kOwnTag = "STX";

  CountingTermMorpher(LanguageSpec* language, LRUCache* lru, int32_t pageSize, OSFile* file);
  CountingTermMorpher(LanguageSpec* language, LRUCache* lru, BackingStore* store);

  void Reset() override;
  uint32_t VersionKey() const override;

 protected:
  void SaveOwnPart() override;
};

}  // namespace orvane
