// What constraints read of a database: element sets and their factory, field postings, the
// corpus's terms, locations and field values, the field plan with its name-to-code table, and
// the two contexts in which a constraint is asked. Only the operations the constraints use; a
// built database and the in-memory corpus implement them.
#pragma once

#include <cstdint>
#include <vector>
#include <string>

namespace orvane {

// A set of element numbers 0 .. universe-1. A complemented set holds every element that was
// not added.
class ElementSet {
 public:
  virtual ~ElementSet() = default;
  virtual void Rewind() = 0;
  // The next run of elements: 1 with lower..upper and whether they are members, 0 at the end.
  virtual int NextRange(int32_t* lower, int32_t* upper, int32_t* present) = 0;
  virtual void AddElement(int32_t element) = 0;
  virtual int32_t UniverseSize() const = 0;
};

class SetFactory {
 public:
  virtual ~SetFactory() = default;
  virtual ElementSet* NewSet(int32_t universe, int complemented) = 0;
  // The empty set, or every element when complemented.
  virtual ElementSet* ConstantSet(int32_t universe, int complemented) = 0;
  // A new set; a and b stay the caller's.
  virtual ElementSet* Combine(int intersect, ElementSet* a, ElementSet* b, int32_t universe) = 0;
};

class ConstraintFieldPostings {
 public:
  virtual ~ConstraintFieldPostings() = default;
  // The elements whose value of the field lies in the interval (all others when complemented),
  // over the universe in force.
  virtual ElementSet* ValueRange(int32_t field, int32_t lower, int lowerInclusive, int32_t upper,
                                 int upperInclusive, int complemented) = 0;
  virtual int32_t DocumentCount() const = 0;
  virtual int32_t LocationCount() const = 0;
  virtual int32_t Universe() const = 0;
  virtual void SetUniverse(int32_t size) = 0;
};

// Annotation fields of the field postings: the term type and the relation type of a location.
constexpr int32_t kTermTypeField = 19;
constexpr int32_t kRelationTypeField = 20;

class LocationIterator {
 public:
  virtual ~LocationIterator() = default;
  virtual bool Next(int32_t* location) = 0;
};

class TermPostings {
 public:
  virtual ~TermPostings() = default;
  virtual LocationIterator* StartLocationIteration(uint32_t termCode) = 0;
};

// The name of a category of the language specification, as text matchers look values up.
class CategoryLookup {
 public:
  virtual ~CategoryLookup() = default;
  virtual bool Lookup(const char* name, int32_t* code) const = 0;
};

// The texts of a document's fields of one tag, one after another.
class FieldTextIterator {
 public:
  virtual ~FieldTextIterator() = default;
  virtual bool Next(std::string* text) = 0;
};

// The document object of a document context: its field values and field texts, and whether a
// term occurs in a field (0: anywhere), answered by walking its fields, subdocuments and terms.
class ConstraintDocument {
 public:
  virtual ~ConstraintDocument() = default;
  virtual bool GetFieldValue(int32_t field, int32_t* value) = 0;
  virtual FieldTextIterator* StartFieldIteration(int32_t field) = 0;
  virtual bool ContainsTerm(uint32_t termCode, int32_t field) = 0;
};

// A document's term index: answers directly whether a term occurs in a field.
class DocumentTermIndex {
 public:
  virtual ~DocumentTermIndex() = default;
  virtual bool HasTerm(uint32_t termCode, int32_t field) = 0;
};

// The corpus as constraints use it.
class ConstraintCorpus : public TermPostings {
 public:
  // False when the text is no term of the corpus.
  virtual bool TermCodeOf(const char* text, uint32_t* code) = 0;
  // For a text that is no term itself: the terms it is cut into, every one a term of the
  // corpus; false otherwise.
  virtual bool TermCodesOf(const char* text, std::vector<uint32_t>* codes) {
    (void)text;
    (void)codes;
    return false;
  }
  // True when the location counts (its summary is an extent summary), with its document and
  // field.
  virtual bool LocationDocument(int32_t location, int32_t* document, int32_t* field) = 0;
  virtual bool GetFieldValue(int32_t document, int32_t field, int32_t* value) = 0;
  virtual FieldTextIterator* StartFieldIteration(int32_t document, int32_t field) = 0;
  virtual ConstraintFieldPostings* GetFieldPostings() = 0;
  // A field that keeps its text as one value (an atomized string field) has no term postings:
  // 1 with the value the field keeps for the text, 0 when no document can have the text there,
  // -1 for every other field.
  virtual int FieldValueOf(int32_t field, const char* text, int32_t* value) {
    (void)field;
    (void)text;
    (void)value;
    return -1;
  }
  // The category table of the corpus's language specification, or null.
  virtual const CategoryLookup* Categories() { return nullptr; }
};

// The database's name-to-code table of term types, relations and roles.
class ValueTable {
 public:
  virtual ~ValueTable() = default;
  // 256 when refused.
  virtual int32_t Define(const char* name, int32_t flags, int32_t a, int32_t b) = 0;
  virtual void SetText(int32_t code, const char* text, int32_t a) = 0;
  virtual int32_t CodeOf(const char* name) = 0;
  // The entry's bytes (the first is the name's kind), or null.
  virtual const char* FindEntry(const char* name) = 0;
  // Null when the code has no text.
  virtual const char* TextOf(int32_t code) = 0;
};

constexpr int32_t kNoField = 256;
constexpr int32_t kTextFieldType = 0;
constexpr int32_t kIntegerFieldType = 1;
constexpr int32_t kRealFieldType = 2;
constexpr int32_t kDateFieldType = 3;

class FieldPlan {
 public:
  virtual ~FieldPlan() = default;
  // kNoField when there is no such field.
  virtual int32_t FieldCode(const char* name) = 0;
  virtual int32_t FieldType(int32_t code) = 0;
  virtual ValueTable* Vocabulary() = 0;
};

struct DocumentContext {
  int32_t document = 0;
  ConstraintCorpus* corpus = nullptr;
  ConstraintDocument* object = nullptr;
  DocumentTermIndex* termIndex = nullptr;
  ConstraintFieldPostings* fieldPostings = nullptr;
};

struct SetContext {
  int32_t universe = 0;
  SetFactory* factory = nullptr;
  TermPostings* termPostings = nullptr;
  ConstraintFieldPostings* fieldPostings = nullptr;
};

}  // namespace orvane
