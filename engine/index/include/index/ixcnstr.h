// Constraints over a built database: the constraint layer's view of an opened database (its
// terms and their subdocument postings as locations, its field values and texts, its field
// postings and field map), and the evaluator that the indexed corpus asks to turn a constraint
// text into runs of documents.
#pragma once

#include <cstdint>
#include <memory>

#include "constraint/cnstrenv.h"
#include "constraint/memcorpus.h"
#include "index/ixcorpus.h"
#include "ovkit/api.h"

namespace orvane {

class ElementRangeSet;
class EltRangeSupport;
class FieldPostings;

// A set of the element-range store of the running evaluation: elements arrive in any order
// and are sorted outside memory; on its first reading the set moves into its run-length coded
// form, from which every later reading comes. A complemented set holds what was not added.
class ORV_API StoredElementSet : public ElementSet {
 public:
  StoredElementSet(EltRangeSupport* store, int32_t universe, int complemented);
  // A set made in the store already (owned from here on).
  StoredElementSet(EltRangeSupport* store, ElementRangeSet* made, int32_t universe);
  ~StoredElementSet() override;

  void Rewind() override;
  int NextRange(int32_t* lower, int32_t* upper, int32_t* present) override;
  void AddElement(int32_t element) override;
  int32_t UniverseSize() const override { return universe_; }
  // The next runs at once, up to `room`, as that many calls of NextRange would hand them out:
  // the first one's lower end and presence, and every run's upper end (runs alternate). 0 at
  // the end.
  int32_t NextRanges(int32_t* uppers, int32_t room, int32_t* firstLower, int32_t* firstPresent);

 private:
  friend class StoredSetFactory;
  void Reopen();

  EltRangeSupport* store_;
  std::unique_ptr<ElementRangeSet> set_;  // none over an empty universe
  int32_t universe_;
  int32_t complemented_ = 0;
  bool read_ = false;
};

// Sets in the store the process-wide element-range context points at; raises without one.
class ORV_API StoredSetFactory : public SetFactory {
 public:
  ElementSet* NewSet(int32_t universe, int complemented) override;
  ElementSet* ConstantSet(int32_t universe, int complemented) override;
  ElementSet* Combine(int intersect, ElementSet* a, ElementSet* b, int32_t universe) override;

 private:
  EltRangeSupport* Store() const;
};

// Locations are subdocument numbers; the universe of sets is the documents up to the highest.
class ORV_API DatabaseConstraintCorpus : public ConstraintCorpus,
                                 public FieldPlan,
                                 public ConstraintFieldPostings,
                                 public ValueTable {
 public:
  // highestDocument: the last document number sets are made over.
  DatabaseConstraintCorpus(DatabaseCorpus* corpus, int32_t highestDocument);

  SetContext MakeSetContext();

  // ConstraintCorpus
  LocationIterator* StartLocationIteration(uint32_t termCode) override;
  bool TermCodeOf(const char* text, uint32_t* code) override;
  bool TermCodesOf(const char* text, std::vector<uint32_t>* codes) override;
  bool LocationDocument(int32_t location, int32_t* document, int32_t* field) override;
  bool GetFieldValue(int32_t document, int32_t field, int32_t* value) override;
  FieldTextIterator* StartFieldIteration(int32_t document, int32_t field) override;
  ConstraintFieldPostings* GetFieldPostings() override { return this; }
  // An atomized string field keeps the number of its text in the database's word list.
  int FieldValueOf(int32_t field, const char* text, int32_t* value) override;

  // FieldPlan
  int32_t FieldCode(const char* name) override;
  int32_t FieldType(int32_t code) override;
  ValueTable* Vocabulary() override { return this; }

  // ConstraintFieldPostings
  ElementSet* ValueRange(int32_t field, int32_t lower, int lowerInclusive, int32_t upper, int upperInclusive,
                         int complemented) override;
  int32_t DocumentCount() const override { return documents_; }
  int32_t LocationCount() const override { return locations_; }
  int32_t Universe() const override { return universe_; }
  void SetUniverse(int32_t size) override { universe_ = size; }

  // ValueTable: a database keeps no names of term types or relations, so every definition
  // is refused and no name has a code.
  int32_t Define(const char*, int32_t, int32_t, int32_t) override { return 256; }
  void SetText(int32_t, const char*, int32_t) override {}
  int32_t CodeOf(const char*) override { return 256; }
  const char* FindEntry(const char*) override { return nullptr; }
  const char* TextOf(int32_t) override { return nullptr; }

 private:
  DatabaseCorpus* corpus_;
  FieldPostings* postings_;
  int32_t documents_;
  int32_t locations_;
  int32_t universe_;
  StoredSetFactory factory_;
};

// Compiles the text with the constraint language and computes its document set over the
// whole database.
class ORV_API DatabaseConstraintEvaluator : public ConstraintEvaluator {
 public:
  // Null for a null or empty text.
  ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation& evaluation, MemoryStack* stack) override;
};

// The evaluator of the library, installed while no other one is.
ORV_API DatabaseConstraintEvaluator* DatabaseConstraints();

}  // namespace orvane
