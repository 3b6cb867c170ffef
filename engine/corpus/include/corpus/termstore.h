// The term store: hands out the 32-bit codes of a database's words and phrases. It owns the
// database's morpher (not as an object: the pointer is not owned) for single lexemes and a
// table of multi-lexeme terms that the concrete stores keep.
#pragma once

#include <cstdint>

#include "corpus/document.h"
#include "corpus/term.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"
#include "ovkit/intseqcache.h"

namespace orvane {

class Morpher;
struct WordRecordArray;

// Every multi-lexeme term of a store, as records.
class TermRecordIterator {
 public:
  virtual ~TermRecordIterator() = default;
  virtual bool Next(TermRecord* record) = 0;
};

// Gives the lexical entry of a lexeme code: {.., .., layer index, entry id}.
struct LexemeEntry {
  uint32_t word0;
  uint32_t word1;
  int32_t layer;
  uint32_t entry;
};
class LexemeResolver {
 public:
  virtual ~LexemeResolver() = default;
  virtual const LexemeEntry* Lookup(const uint32_t* code, int32_t flags) = 0;
};

class ORV_API TermStore {
 public:
  // Phrases are kept, and looked up, as at most this many lexemes.
  static constexpr int32_t kMaxPhraseLength = 16;
  static constexpr int32_t kWorkCodes = 2048;

  // The morpher is not owned; null for a store without language resources.
  explicit TermStore(Morpher* morpher) : morpher_(morpher) {}
  TermStore(const TermStore&) = delete;
  TermStore& operator=(const TermStore&) = delete;
  virtual ~TermStore() = default;

  virtual void Save() = 0;
  virtual uint32_t GetVersionKey() = 0;
  // The backing store's file record (its creation stamp).
  virtual const CreationStamp* GetFileRecord() = 0;
  virtual void Clear() = 0;
  virtual void SetModifiable(int32_t flag);
  virtual int32_t IsModifiable();
  // Find or enter the phrase of n lexeme codes; nonzero with the record filled on success.
  virtual int AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) = 0;
  virtual int FindTerm(const uint32_t* codes, int32_t n, TermRecord* record) = 0;
  virtual void TermRepresentation(Term* term, TxBuffer* buffer);
  virtual void LexemeRepresentation(const TermRecord& record, LexemeResolver* resolver, TxBuffer* buffer);
  // Nonzero when the text is a valid term, found or (unless findOnly) entered.
  virtual int LookupText(const char* text, TermRecord* record, WordRecordArray* scratch, int findOnly);
  // The lexeme codes of a stored phrase; location points at words 1 and 2 of its record.
  virtual IntSeqIterator* NewComponentIterator(const uint32_t* location) = 0;
  virtual TermRecordIterator* NewTermIterator() = 0;
  virtual int32_t IsReadOnly() = 0;
  virtual Morpher* GetLexicons();
  // 1 with the stamp filled for a store with a backing store.
  virtual int GetCreationStamp(CreationStamp* stamp);

 protected:
  Morpher* morpher_;
};

// The sub-terms of a stored term record: mode 1 its lexemes; 2 the known phrases inside it,
// longest ending at the last lexeme first; 3 as 2 with each lexeme after the phrases that end
// at it. The term itself is never given.
class ORV_API TermStore_SubtermIterator : public TermCodeIterator {
 public:
  TermStore_SubtermIterator(TermStore* store, const TermRecord& record, int32_t mode);
  bool Next(uint32_t* code) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 protected:
  TermStore_SubtermIterator(TermStore* store, int32_t mode);
  // One step over the codes in codes_[0, count_); false at their end.
  bool Step(uint32_t* code, int32_t* position, int32_t* length);

  TermStore* store_;
  int32_t mode_;
  uint32_t* codes_;
  int32_t count_ = 0;
  int32_t start_ = 0;
  int32_t end_ = -1;
  uint32_t work_[TermStore::kWorkCodes];
};

// The sub-terms of a term object. With a record wanted, the term's own record is found or
// entered (its first 16 lexemes). The code face yields codes; the object face yields terms
// made by the term's NewInstance, skipping lexemes without a code.
class TermStore_TermSubtermIterator : public TermStore_SubtermIterator {
 public:
  TermStore_TermSubtermIterator(TermStore* store, Term* term, int32_t mode, int32_t weightMode, TermRecord* record);
  ~TermStore_TermSubtermIterator() override;
  bool Next(uint32_t* code) override;
  bool NextTerm(Term** subterm);
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  bool NextItem(uint32_t* code, int32_t* position, int32_t* length);

  Term* term_;
  int32_t weightMode_;
  ComponentIterator* components_ = nullptr;
  int32_t rest_ = 0;  // position of the next component beyond the buffer
  uint32_t* heap_ = nullptr;
};

// The object face: owns its code iterator.
class TermStore_TermSubtermObjects : public TermIterator {
 public:
  explicit TermStore_TermSubtermObjects(TermStore_TermSubtermIterator* codes) : codes_(codes) {}
  ~TermStore_TermSubtermObjects() override;
  bool Next(Term** term) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  TermStore_TermSubtermIterator* codes_;
};

}  // namespace orvane
