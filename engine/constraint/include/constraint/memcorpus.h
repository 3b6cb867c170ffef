// An in-memory corpus that constraints can be asked against: documents with text fields whose
// blank-separated words are the terms (one location each), integer and date values, category
// values of text fields, location annotations, and a name-to-code table. Sets are bit sets.
// For drivers and tests; a built database answers the same interfaces from its files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "constraint/cnstrenv.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API BitElementSet : public ElementSet {
 public:
  BitElementSet(int32_t universe, int complemented)
      : bits_(static_cast<size_t>(universe > 0 ? universe : 0), 0), complemented_(complemented ? 1 : 0) {}
  void Rewind() override { cursor_ = 0; }
  int NextRange(int32_t* lower, int32_t* upper, int32_t* present) override;
  void AddElement(int32_t element) override;
  int32_t UniverseSize() const override { return static_cast<int32_t>(bits_.size()); }
  bool Contains(int32_t element) const;

 private:
  std::vector<uint8_t> bits_;
  int complemented_;
  size_t cursor_ = 0;
};

class ORV_API BitSetFactory : public SetFactory {
 public:
  ElementSet* NewSet(int32_t universe, int complemented) override { return new BitElementSet(universe, complemented); }
  ElementSet* ConstantSet(int32_t universe, int complemented) override;
  ElementSet* Combine(int intersect, ElementSet* a, ElementSet* b, int32_t universe) override;
};

// Whether an element set holds the element, read through its ranges.
ORV_API bool SetContains(ElementSet* set, int32_t element);

class ORV_API MemoryCorpus : public ConstraintCorpus,
                     public FieldPlan,
                     public ConstraintFieldPostings,
                     public ValueTable,
                     public CategoryLookup {
 public:
  MemoryCorpus();

  void AddField(const char* name, int32_t code, int32_t type) { fields_[name] = {code, type}; }
  int32_t AddDocument();
  // The words of the text become terms of the field, one location each.
  void AddText(int32_t document, int32_t field, const char* text);
  void SetValue(int32_t document, int32_t field, int32_t value) { docValues_[{document, field}] = value; }
  void AddCategory(const char* name, int32_t code) { categories_[name] = code; }
  // The category value of a text field, seen by the field postings only.
  void SetCategory(int32_t document, int32_t field, int32_t code) { categoryValues_[{document, field}] = code; }
  // A value of an annotation field at the last location added.
  void AnnotateLastLocation(int32_t field, int32_t value) { AnnotateLocation(LastLocation(), field, value); }
  void AnnotateLocation(int32_t location, int32_t field, int32_t value) { locationValues_[{location, field}] = value; }
  int32_t LastLocation() const { return static_cast<int32_t>(locations_.size()) - 1; }
  // Definitions are refused (256) while set.
  void RefuseDefinitions(bool refuse) { refuse_ = refuse; }

  SetContext MakeSetContext();
  DocumentContext MakeDocumentContext(int32_t document);

  // ConstraintCorpus
  LocationIterator* StartLocationIteration(uint32_t termCode) override;
  bool TermCodeOf(const char* text, uint32_t* code) override;
  bool LocationDocument(int32_t location, int32_t* document, int32_t* field) override;
  bool GetFieldValue(int32_t document, int32_t field, int32_t* value) override;
  FieldTextIterator* StartFieldIteration(int32_t document, int32_t field) override;
  ConstraintFieldPostings* GetFieldPostings() override { return this; }
  const CategoryLookup* Categories() override { return categories_.empty() ? nullptr : this; }

  // FieldPlan
  int32_t FieldCode(const char* name) override;
  int32_t FieldType(int32_t code) override;
  ValueTable* Vocabulary() override { return this; }

  // ConstraintFieldPostings
  ElementSet* ValueRange(int32_t field, int32_t lower, int lowerInclusive, int32_t upper, int upperInclusive,
                         int complemented) override;
  int32_t DocumentCount() const override { return static_cast<int32_t>(documents_.size()); }
  int32_t LocationCount() const override { return static_cast<int32_t>(locations_.size()); }
  int32_t Universe() const override { return universe_ < 0 ? DocumentCount() : universe_; }
  void SetUniverse(int32_t size) override { universe_ = size; }

  // ValueTable
  int32_t Define(const char* name, int32_t flags, int32_t a, int32_t b) override;
  void SetText(int32_t code, const char* text, int32_t a) override;
  int32_t CodeOf(const char* name) override;
  const char* FindEntry(const char* name) override;
  const char* TextOf(int32_t code) override;

  // CategoryLookup
  bool Lookup(const char* name, int32_t* code) const override;

  std::string defineLog;  // each Define and SetText, one line each

 private:
  struct FieldInfo {
    int32_t code;
    int32_t type;
  };
  struct Location {
    int32_t document;
    int32_t field;
    uint32_t term;
  };
  struct Entry {
    std::string name;
    std::string bytes;  // kind byte, then the name
    std::string text;
    bool hasText = false;
  };

  std::map<std::string, FieldInfo> fields_;
  std::vector<std::vector<std::pair<int32_t, std::string>>> documents_;  // (field, text) per document
  std::vector<Location> locations_;
  std::map<std::string, uint32_t> terms_;
  std::map<std::pair<int32_t, int32_t>, int32_t> docValues_;
  std::map<std::pair<int32_t, int32_t>, int32_t> categoryValues_;
  std::map<std::pair<int32_t, int32_t>, int32_t> locationValues_;  // (location, field)
  std::map<std::string, int32_t> categories_;
  std::map<int32_t, Entry> entries_;
  int32_t nextCode_ = 300;
  int32_t universe_ = -1;
  bool refuse_ = false;
  BitSetFactory factory_;
};

}  // namespace orvane

namespace orvane {

// Fields of the sample corpus.
constexpr int32_t kSampleTitle = 1;
constexpr int32_t kSampleBody = 4;
constexpr int32_t kSampleYear = 10;
constexpr int32_t kSampleDate = 11;
constexpr int32_t kSamplePrice = 12;
constexpr int32_t kSampleKind = 13;

// Three documents: 0 "tokyo report" of 1995 dated 19970305, 1 "osaka news" of 1999 dated
// 19980101, 2 "kyoto" of 2005 whose date text was no date (-1 stored); the type "place" on
// the title word tokyo of document 0, the entity smith of the type person in its body; the text
// field kind with the categories memo and letter.
ORV_API void BuildSampleCorpus(MemoryCorpus* corpus);

}  // namespace orvane
