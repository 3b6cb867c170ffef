#include "constraint/memcorpus.h"

#include <algorithm>

namespace orvane {

namespace {

bool InInterval(int32_t v, int32_t lower, int lowerInclusive, int32_t upper, int upperInclusive) {
  if (lowerInclusive ? v < lower : v <= lower) return false;
  if (upperInclusive ? v > upper : v >= upper) return false;
  return true;
}

class VectorLocations : public LocationIterator {
 public:
  explicit VectorLocations(std::vector<int32_t> locations) : locations_(std::move(locations)) {}
  bool Next(int32_t* location) override {
    if (next_ >= locations_.size()) return false;
    *location = locations_[next_++];
    return true;
  }

 private:
  std::vector<int32_t> locations_;
  size_t next_ = 0;
};

class VectorTexts : public FieldTextIterator {
 public:
  explicit VectorTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {}
  bool Next(std::string* text) override {
    if (next_ >= texts_.size()) return false;
    *text = texts_[next_++];
    return true;
  }

 private:
  std::vector<std::string> texts_;
  size_t next_ = 0;
};

}  // namespace

int BitElementSet::NextRange(int32_t* lower, int32_t* upper, int32_t* present) {
  if (cursor_ >= bits_.size()) return 0;
  const uint8_t bit = bits_[cursor_];
  size_t end = cursor_;
  while (end + 1 < bits_.size() && bits_[end + 1] == bit) ++end;
  *lower = static_cast<int32_t>(cursor_);
  *upper = static_cast<int32_t>(end);
  *present = (bit ^ complemented_) ? 1 : 0;
  cursor_ = end + 1;
  return 1;
}

void BitElementSet::AddElement(int32_t element) {
  if (element >= 0 && static_cast<size_t>(element) < bits_.size()) bits_[static_cast<size_t>(element)] = 1;
}

bool BitElementSet::Contains(int32_t element) const {
  if (element < 0 || static_cast<size_t>(element) >= bits_.size()) return false;
  return (bits_[static_cast<size_t>(element)] ^ complemented_) != 0;
}

ElementSet* BitSetFactory::ConstantSet(int32_t universe, int complemented) {
  return new BitElementSet(universe, complemented);
}

ElementSet* BitSetFactory::Combine(int intersect, ElementSet* a, ElementSet* b, int32_t universe) {
  auto* result = new BitElementSet(universe, 0);
  std::vector<uint8_t> inA(static_cast<size_t>(std::max(universe, 0)), 0), inB(inA.size(), 0);
  auto read = [](ElementSet* set, std::vector<uint8_t>& into) {
    set->Rewind();
    int32_t lower, upper, present;
    while (set->NextRange(&lower, &upper, &present)) {
      if (!present) continue;
      for (int32_t e = std::max(lower, 0); e <= upper && static_cast<size_t>(e) < into.size(); ++e) into[e] = 1;
    }
  };
  read(a, inA);
  read(b, inB);
  for (size_t e = 0; e < inA.size(); ++e)
    if (intersect ? (inA[e] && inB[e]) : (inA[e] || inB[e])) result->AddElement(static_cast<int32_t>(e));
  return result;
}

bool SetContains(ElementSet* set, int32_t element) {
  set->Rewind();
  int32_t lower, upper, present;
  while (set->NextRange(&lower, &upper, &present))
    if (element >= lower && element <= upper) return present != 0;
  return false;
}

MemoryCorpus::MemoryCorpus() = default;

int32_t MemoryCorpus::AddDocument() {
  documents_.emplace_back();
  return static_cast<int32_t>(documents_.size()) - 1;
}

void MemoryCorpus::AddText(int32_t document, int32_t field, const char* text) {
  documents_.at(static_cast<size_t>(document)).emplace_back(field, text);
  const std::string s = text;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) {
      auto [it, fresh] = terms_.emplace(s.substr(i, j - i), static_cast<uint32_t>(terms_.size() + 1));
      locations_.push_back({document, field, it->second});
    }
    i = j;
  }
}


SetContext MemoryCorpus::MakeSetContext() {
  SetContext c;
  c.universe = DocumentCount();
  c.factory = &factory_;
  c.termPostings = this;
  c.fieldPostings = this;
  return c;
}

DocumentContext MemoryCorpus::MakeDocumentContext(int32_t document) {
  DocumentContext c;
  c.document = document;
  c.corpus = this;
  c.fieldPostings = this;
  return c;
}

LocationIterator* MemoryCorpus::StartLocationIteration(uint32_t termCode) {
  std::vector<int32_t> found;
  for (size_t l = 0; l < locations_.size(); ++l)
    if (locations_[l].term == termCode) found.push_back(static_cast<int32_t>(l));
  return new VectorLocations(std::move(found));
}

bool MemoryCorpus::TermCodeOf(const char* text, uint32_t* code) {
  auto it = terms_.find(text ? text : "");
  if (it == terms_.end()) return false;
  *code = it->second;
  return true;
}

bool MemoryCorpus::LocationDocument(int32_t location, int32_t* document, int32_t* field) {
  if (location < 0 || static_cast<size_t>(location) >= locations_.size()) return false;
  *document = locations_[static_cast<size_t>(location)].document;
  *field = locations_[static_cast<size_t>(location)].field;
  return true;
}

bool MemoryCorpus::GetFieldValue(int32_t document, int32_t field, int32_t* value) {
  auto it = docValues_.find({document, field});
  if (it == docValues_.end()) return false;
  *value = it->second;
  return true;
}

FieldTextIterator* MemoryCorpus::StartFieldIteration(int32_t document, int32_t field) {
  std::vector<std::string> texts;
  if (document >= 0 && static_cast<size_t>(document) < documents_.size())
    for (const auto& [f, text] : documents_[static_cast<size_t>(document)])
      if (f == field) texts.push_back(text);
  return new VectorTexts(std::move(texts));
}

int32_t MemoryCorpus::FieldCode(const char* name) {
  auto it = fields_.find(name ? name : "");
  return it == fields_.end() ? kNoField : it->second.code;
}

int32_t MemoryCorpus::FieldType(int32_t code) {
  for (const auto& [name, info] : fields_)
    if (info.code == code) return info.type;
  return -1;
}

ElementSet* MemoryCorpus::ValueRange(int32_t field, int32_t lower, int lowerInclusive, int32_t upper,
                                     int upperInclusive, int complemented) {
  auto* set = new BitElementSet(Universe(), complemented);
  if (Universe() == LocationCount() && universe_ >= 0) {
    for (const auto& [key, value] : locationValues_)
      if (key.second == field && InInterval(value, lower, lowerInclusive, upper, upperInclusive)) set->AddElement(key.first);
    return set;
  }
  for (const auto* values : {&docValues_, &categoryValues_})
    for (const auto& [key, value] : *values)
      if (key.second == field && InInterval(value, lower, lowerInclusive, upper, upperInclusive)) set->AddElement(key.first);
  return set;
}

int32_t MemoryCorpus::Define(const char* name, int32_t flags, int32_t, int32_t) {
  defineLog += "Define " + std::string(name ? name : "(none)") + " " + std::to_string(flags) + "\n";
  if (refuse_) return 256;
  if (name) {
    int32_t existing = CodeOf(name);
    if (existing != 256) return existing;
  }
  Entry e;
  e.name = name ? name : "";
  e.bytes = std::string(1, '\x01') + e.name;
  entries_[nextCode_] = e;
  return nextCode_++;
}

void MemoryCorpus::SetText(int32_t code, const char* text, int32_t) {
  defineLog += "SetText " + std::to_string(code) + " " + std::string(text ? text : "(none)") + "\n";
  auto it = entries_.find(code);
  if (it == entries_.end()) return;
  it->second.text = text ? text : "";
  it->second.hasText = text != nullptr;
}

int32_t MemoryCorpus::CodeOf(const char* name) {
  for (const auto& [code, e] : entries_)
    if (!e.name.empty() && e.name == (name ? name : "")) return code;
  return 256;
}

const char* MemoryCorpus::FindEntry(const char* name) {
  for (const auto& [code, e] : entries_)
    if (!e.name.empty() && e.name == (name ? name : "")) return e.bytes.c_str();
  return nullptr;
}

const char* MemoryCorpus::TextOf(int32_t code) {
  auto it = entries_.find(code);
  if (it == entries_.end()) return nullptr;
  return it->second.hasText ? it->second.text.c_str() : it->second.name.c_str();
}

bool MemoryCorpus::Lookup(const char* name, int32_t* code) const {
  auto it = categories_.find(name ? name : "");
  if (it == categories_.end()) return false;
  *code = it->second;
  return true;
}

}  // namespace orvane

namespace orvane {

void BuildSampleCorpus(MemoryCorpus* c) {
  c->AddField("title", kSampleTitle, kTextFieldType);
  c->AddField("body", kSampleBody, kTextFieldType);
  c->AddField("year", kSampleYear, kIntegerFieldType);
  c->AddField("date", kSampleDate, kDateFieldType);
  c->AddField("price", kSamplePrice, kRealFieldType);
  c->AddField("kind", kSampleKind, kTextFieldType);
  c->AddCategory("memo", 1);
  c->AddCategory("letter", 2);
  int32_t place = c->Define("place", 0x300, 0, 0);
  c->SetText(place, "place", 0);
  int32_t person = c->Define("person", 0x300, 0, 0);
  c->SetText(person, "person", 0);
  c->defineLog.clear();

  int32_t d = c->AddDocument();
  c->AddText(d, kSampleTitle, "tokyo");
  c->AnnotateLastLocation(kTermTypeField, place);
  c->AddText(d, kSampleTitle, "report");
  c->AddText(d, kSampleBody, "smith");
  // The word smith is an entity of the type person: the entity's term code at its location.
  uint32_t smith = 0;
  c->TermCodeOf("smith", &smith);
  c->AnnotateLastLocation(person, static_cast<int32_t>(smith & 0x1FFFFFFFu));
  c->AddText(d, kSampleBody, "went to tokyo");
  c->AddText(d, kSampleKind, "memo");
  c->SetCategory(d, kSampleKind, 1);
  c->AddText(d, kSamplePrice, "12.5");
  c->SetValue(d, kSampleYear, 1995);
  c->SetValue(d, kSampleDate, 19970305);

  d = c->AddDocument();
  c->AddText(d, kSampleTitle, "osaka news");
  c->AddText(d, kSampleBody, "john smyth in osaka");
  c->AddText(d, kSampleKind, "letter");
  c->SetCategory(d, kSampleKind, 2);
  c->AddText(d, kSamplePrice, "7");
  c->SetValue(d, kSampleYear, 1999);
  c->SetValue(d, kSampleDate, 19980101);

  d = c->AddDocument();
  c->AddText(d, kSampleTitle, "kyoto");
  c->AddText(d, kSampleBody, "nothing here");
  c->SetValue(d, kSampleYear, 2005);
  c->SetValue(d, kSampleDate, -1);
}

}  // namespace orvane
