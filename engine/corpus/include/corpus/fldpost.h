// Field postings: which documents carry which value of a field. The abstract interface that the
// stored form and the build form implement; its changing operations raise unless a subclass
// provides them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ovkit/api.h"

namespace orvane {

class ElementRangeSet;
class FieldMap;
class LRUCache;
class SetSupport;

// Document sets are kept over document numbers 0 .. this when no narrower bound is known; the
// counts of such sets stay below the "every element" count of a run-length coded set.
constexpr int32_t kWideDocumentBound = 0x7FFFFFFE;

// Walks (field, value, document set) triples; each set is a new range source owned by the
// caller.
class ORV_API FieldPostings_Iterator {
 public:
  virtual ~FieldPostings_Iterator() = default;
  // 1 with the next triple, 0 at the end.
  virtual int Next(int32_t* field, int32_t* value, ElementRangeSet** set) {
    (void)field;
    (void)value;
    (void)set;
    return 0;
  }
};

// The word tables through which a merge carries atomized string values from one database to
// another: the source's gives the text of a number, the target's the number of a text.
class FieldValueWords {
 public:
  virtual ~FieldValueWords() = default;
  // The text of word number `number`; false when the table has no such word.
  virtual bool TextOf(int32_t number, std::string* text) = 0;
  // The number of a text; a writable table adds a text it lacks. False when the table has no
  // number for the text and cannot add one.
  virtual bool NumberOf(const std::string& text, int32_t* number) = 0;
};

class ORV_API FieldPostings {
 public:
  explicit FieldPostings(LRUCache* pageCache) : pageCache_(pageCache) {}
  FieldPostings(const FieldPostings&) = delete;
  FieldPostings& operator=(const FieldPostings&) = delete;
  virtual ~FieldPostings() = default;

  virtual void Clear();
  virtual int PostFieldValue(int32_t field, int32_t value, int32_t document);
  // 1 when the field had the value.
  virtual int RemovePostings(int32_t field, int32_t value, int32_t firstDocument, int32_t lastDocument);
  virtual void RecordValuePostings();
  // The documents whose value of the field lies in the range, or with negate those whose value
  // does not; a new range source over 0 .. the document bound, owned by the caller.
  virtual ElementRangeSet* FetchValues(int32_t field, int32_t low, int lowInclusive, int32_t high,
                                       int highInclusive, int negate) = 0;
  // Adds every posting of another database, its documents moved up by offset, or, with a
  // document map, each source document d to (*documents)[d] (a source document without a place
  // there is refused). fieldMap[f] is the target field of source field f (fieldCount entries).
  virtual void MergeFieldPostings(FieldPostings* source, int32_t offset, const int32_t* fieldMap,
                                  int32_t fieldCount, FieldMap* sourceFields, FieldValueWords* sourceWords,
                                  FieldValueWords* targetWords, const std::vector<int32_t>* documents = nullptr);
  // Adds one value's document set (the source is rewound and read; it stays the caller's).
  virtual void MergeValuePostings(int32_t field, int32_t value, ElementRangeSet* source);
  virtual SetSupport* RangeSetFactory() = 0;
  // Triples of one field, or of every field when field is 0; owned by the caller.
  virtual FieldPostings_Iterator* NewIterator(int32_t field) = 0;

  // The documents sets are read over: the owner's bound, or the wide bound while it has none.
  int32_t ReadBound() const { return documentBound >= 0 ? documentBound : kWideDocumentBound; }
  LRUCache* PageCache() const { return pageCache_; }
  int32_t InversionHeaderSize() const { return inversionHeaderSize_; }

  // Both bounds start at -1; the indexed corpus sets them to its highest document number.
  int32_t documentBound = -1;
  int32_t secondBound = -1;
  int32_t thirdWord = 0x7FFFFFFF;

 protected:
  LRUCache* pageCache_;
  int32_t inversionHeaderSize_ = 32;
};

}  // namespace orvane
