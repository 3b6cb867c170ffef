#include "constraint/constraint.h"

#include <algorithm>
#include <memory>
#include <string>

namespace orvane {

namespace {

ElementSet* ConstantSet(const SetContext& context, int negate) {
  if (!context.factory) ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
  return context.factory->ConstantSet(context.universe, negate);
}

bool FieldMatches(int32_t wanted, int32_t field) { return wanted == 0 || wanted == field; }

// Switches the field postings to the location universe for as long as it lives.
class LocationUniverse {
 public:
  explicit LocationUniverse(ConstraintFieldPostings* postings) : postings_(postings), saved_(postings->Universe()) {
    postings_->SetUniverse(postings_->LocationCount());
  }
  ~LocationUniverse() { postings_->SetUniverse(saved_); }
  LocationUniverse(const LocationUniverse&) = delete;
  LocationUniverse& operator=(const LocationUniverse&) = delete;

 private:
  ConstraintFieldPostings* postings_;
  int32_t saved_;
};

// Whether a location of the set is a counting location of the document (and of the field).
bool AnyLocationOf(ConstraintCorpus* corpus, ElementSet* locations, int32_t document, int32_t field) {
  if (!corpus) return false;
  locations->Rewind();
  int32_t lower, upper, present;
  while (locations->NextRange(&lower, &upper, &present)) {
    if (!present) continue;
    for (int32_t l = lower; l <= upper; ++l) {
      int32_t d, f;
      if (corpus->LocationDocument(l, &d, &f) && d == document && FieldMatches(field, f)) return true;
      if (l == upper) break;
    }
  }
  return false;
}

// The documents of the counting locations of a location set.
ElementSet* DocumentsOf(const SetContext& context, ConstraintCorpus* corpus, ElementSet* locations,
                        int32_t field, int negate) {
  if (!context.factory) ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
  ElementSet* result = context.factory->NewSet(context.universe, negate);
  if (!corpus) return result;
  locations->Rewind();
  int32_t lower, upper, present;
  while (locations->NextRange(&lower, &upper, &present)) {
    if (!present) continue;
    int32_t firstDoc, lastDoc, f;
    if (field == 0 && corpus->LocationDocument(lower, &firstDoc, &f) &&
        corpus->LocationDocument(upper, &lastDoc, &f) && firstDoc <= lastDoc) {
      for (int32_t d = firstDoc; d <= lastDoc; ++d) result->AddElement(d);
      continue;
    }
    // An end that does not count: the locations one by one, so that no document is lost.
    for (int32_t l = lower; l <= upper; ++l) {
      int32_t d;
      if (corpus->LocationDocument(l, &d, &f) && FieldMatches(field, f)) result->AddElement(d);
      if (l == upper) break;
    }
  }
  return result;
}

}  // namespace

int Constraint::Evaluate(const DocumentContext&) { ORV_RAISE(SubclassResponsibility, "Constraint", "Evaluate"); }

ElementSet* Constraint::ComputeSet(const SetContext&, int) {
  ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
}

CompositeConstraint::CompositeConstraint(std::vector<Constraint*> members, int isOr)
    : members_(std::move(members)), isOr_(isOr ? 1 : 0) {}

CompositeConstraint::~CompositeConstraint() {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) delete *it;
}

int CompositeConstraint::Evaluate(const DocumentContext& context) {
  int answer = isOr_ ? 0 : 1;
  for (Constraint* member : members_) {
    answer = member->Evaluate(context);
    if (answer == isOr_) break;
  }
  return answer ^ negated_;
}

double CompositeConstraint::Estimate() {
  estimate_ = 0.0;
  for (Constraint* member : members_) estimate_ += member->Estimate();
  return estimate_;
}

ElementSet* CompositeConstraint::ComputeSet(const SetContext& context, int negate) {
  if (!context.factory) ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
  negate ^= negated_;
  if (members_.empty()) return context.factory->ConstantSet(context.universe, negate);
  std::unique_ptr<ElementSet> result(members_[0]->ComputeSet(context, negate));
  int32_t universe = result->UniverseSize();
  // De Morgan: under negation an AND becomes the union of the complemented sets.
  int intersect = (isOr_ ? 0 : 1) ^ negate;
  for (size_t i = 1; i < members_.size(); ++i) {
    std::unique_ptr<ElementSet> next(members_[i]->ComputeSet(context, negate));
    universe = std::max(universe, next->UniverseSize());
    result->Rewind();
    next->Rewind();
    result.reset(context.factory->Combine(intersect, result.get(), next.get(), universe));
  }
  return result.release();
}

int MatchFieldValues(const DocumentContext& context, int32_t field, FieldMatcher* matcher) {
  if (!context.object && !context.corpus) return 0;
  int32_t value;
  bool hasValue = context.object ? context.object->GetFieldValue(field, &value)
                                 : context.corpus->GetFieldValue(context.document, field, &value);
  if (hasValue) return matcher->MatchValue(value);
  std::unique_ptr<FieldTextIterator> fields(context.object ? context.object->StartFieldIteration(field)
                                                           : context.corpus->StartFieldIteration(context.document, field));
  if (!fields) return 0;
  std::string text;
  while (fields->Next(&text)) {
    if (!text.empty() && matcher->MatchText(text.c_str())) return 1;
  }
  return 0;
}

int FieldConstraint::Evaluate(const DocumentContext& context) {
  return MatchFieldValues(context, field_, matcher_) ^ negated_;
}

ElementSet* FieldConstraint::ComputeSet(const SetContext& context, int negate) {
  return matcher_->ComputeFieldSet(context, field_, negate ^ negated_);
}

TermConstraint::TermConstraint(ConstraintCorpus* corpus, int32_t field, const char* text)
    : corpus_(corpus), field_(field) {
  uint32_t code;
  if (text && *text && corpus && corpus->TermCodeOf(text, &code)) term_ = code;
}

void TermConstraint::UseTermParts(const char* text) {
  parts_.clear();
  if (HasTerm() || !corpus_ || !text || !*text) return;
  std::vector<uint32_t> parts;
  if (corpus_->TermCodesOf(text, &parts) && !parts.empty()) parts_ = std::move(parts);
}

int TermConstraint::TermEvaluate(const DocumentContext& context) {
  if (HasTerm()) return OneTermEvaluate(term_, context);
  if (parts_.empty()) return 0;
  for (uint32_t part : parts_)
    if (!OneTermEvaluate(part, context)) return 0;
  return 1;
}

int TermConstraint::OneTermEvaluate(uint32_t term, const DocumentContext& context) {
  if (context.object) {
    if (context.termIndex) return context.termIndex->HasTerm(term, field_) ? 1 : 0;
    return context.object->ContainsTerm(term, field_) ? 1 : 0;
  }
  ConstraintCorpus* corpus = context.corpus ? context.corpus : corpus_;
  if (!corpus) return 0;
  std::unique_ptr<LocationIterator> it(corpus->StartLocationIteration(term));
  int32_t location;
  while (it && it->Next(&location)) {
    int32_t d, f;
    if (corpus->LocationDocument(location, &d, &f) && d == context.document && FieldMatches(field_, f)) return 1;
  }
  return 0;
}

int TermConstraint::Evaluate(const DocumentContext& context) { return TermEvaluate(context) ^ negated_; }

ElementSet* TermConstraint::TermSet(const SetContext& context, int negate) {
  if (HasTerm()) return OneTermSet(term_, context, negate);
  if (parts_.empty()) return ConstantSet(context, negate);
  // Every part must be there: under negation the union of the complements.
  std::unique_ptr<ElementSet> result(OneTermSet(parts_[0], context, negate));
  for (size_t i = 1; i < parts_.size(); ++i) {
    std::unique_ptr<ElementSet> next(OneTermSet(parts_[i], context, negate));
    result->Rewind();
    next->Rewind();
    result.reset(context.factory->Combine(1 ^ negate, result.get(), next.get(),
                                          std::max(result->UniverseSize(), next->UniverseSize())));
  }
  return result.release();
}

ElementSet* TermConstraint::OneTermSet(uint32_t term, const SetContext& context, int negate) {
  ElementSet* result = context.factory->NewSet(context.universe, negate);
  TermPostings* postings = context.termPostings ? context.termPostings : corpus_;
  std::unique_ptr<LocationIterator> it(postings->StartLocationIteration(term));
  int32_t location;
  while (it && it->Next(&location)) {
    int32_t d, f;
    if (corpus_->LocationDocument(location, &d, &f) && FieldMatches(field_, f)) result->AddElement(d);
  }
  return result;
}

ElementSet* TermConstraint::ComputeSet(const SetContext& context, int negate) {
  if (!context.factory) ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
  return TermSet(context, negate ^ negated_);
}

FieldValueTermConstraint::FieldValueTermConstraint(ConstraintCorpus* corpus, int32_t field, int known,
                                                   int32_t value)
    : TermConstraint(nullptr, field, nullptr), known_(known ? 1 : 0), value_(value) {
  corpus_ = corpus;
}

int FieldValueTermConstraint::Evaluate(const DocumentContext& context) {
  int found = 0;
  ConstraintCorpus* corpus = context.corpus ? context.corpus : corpus_;
  if (known_ && corpus) {
    // Each of the document's texts of the field, as the field keeps it.
    std::unique_ptr<FieldTextIterator> fields(context.object ? context.object->StartFieldIteration(field_)
                                                             : corpus->StartFieldIteration(context.document, field_));
    std::string text;
    int32_t value;
    while (!found && fields && fields->Next(&text))
      found = corpus->FieldValueOf(field_, text.c_str(), &value) == 1 && value == value_;
  }
  return found ^ negated_;
}

ElementSet* FieldValueTermConstraint::ComputeSet(const SetContext& context, int negate) {
  negate ^= negated_;
  if (!known_ || !context.fieldPostings) return ConstantSet(context, negate);
  return context.fieldPostings->ValueRange(field_, value_, 1, value_, 1, negate);
}

RoleTermConstraint::RoleTermConstraint(ConstraintCorpus* corpus, int32_t field, const char* text, int anyValue)
    : TermConstraint(corpus, field, text), anyValue_(anyValue || !text || !*text) {}

ElementSet* RoleTermConstraint::ComputeSet(const SetContext& context, int negate) {
  negate ^= negated_;
  if (context.fieldPostings && (anyValue_ || HasTerm())) {
    if (anyValue_) return context.fieldPostings->ValueRange(field_, 0, 1, 0x7FFFFFFF, 1, negate);
    int32_t code = static_cast<int32_t>(term_ & kTermIdentifierMask);
    return context.fieldPostings->ValueRange(field_, code, 1, code, 1, negate);
  }
  return ConstantSet(context, negate);
}

int EntityConstraint::Evaluate(const DocumentContext& context) {
  if (entityType_ == 0 || context.object || !context.fieldPostings) return TermEvaluate(context) ^ negated_;
  ConstraintFieldPostings* postings = context.fieldPostings;
  LocationUniverse locations(postings);
  int32_t code = static_cast<int32_t>(term_ & kTermIdentifierMask);
  std::unique_ptr<ElementSet> set(HasTerm() ? postings->ValueRange(entityType_, code, 1, code, 1, 0)
                                            : postings->ValueRange(entityType_, 1, 1, 0, 1, 0));
  return (AnyLocationOf(corpus_, set.get(), context.document, field_) ? 1 : 0) ^ negated_;
}

ElementSet* EntityConstraint::ComputeSet(const SetContext& context, int negate) {
  if (entityType_ == 0) return TermConstraint::ComputeSet(context, negate);
  negate ^= negated_;
  if (!context.fieldPostings) return ConstantSet(context, negate);
  ConstraintFieldPostings* postings = context.fieldPostings;
  std::unique_ptr<ElementSet> set;
  {
    LocationUniverse locations(postings);
    int32_t code = static_cast<int32_t>(term_ & kTermIdentifierMask);
    if (HasTerm()) {
      set.reset(postings->ValueRange(entityType_, code, 1, code, 1, 0));
    } else {
      if (!context.factory) ORV_RAISE(SubclassResponsibility, "Constraint", "ComputeSet");
      set.reset(context.factory->ConstantSet(postings->LocationCount(), 0));
    }
  }
  return DocumentsOf(context, corpus_, set.get(), field_, negate);
}

int TypeConstraint::Evaluate(const DocumentContext& context) {
  if (type_ == 0 || context.object || !context.fieldPostings) return Constraint::Evaluate(context);
  ConstraintFieldPostings* postings = context.fieldPostings;
  LocationUniverse locations(postings);
  int32_t annotation = relationType_ ? kRelationTypeField : kTermTypeField;
  std::unique_ptr<ElementSet> set(postings->ValueRange(annotation, type_, 1, type_, 1, 0));
  return (AnyLocationOf(corpus_, set.get(), context.document, field_) ? 1 : 0) ^ negated_;
}

ElementSet* TypeConstraint::ComputeSet(const SetContext& context, int negate) {
  negate ^= negated_;
  if (!context.fieldPostings) return ConstantSet(context, negate);
  ConstraintFieldPostings* postings = context.fieldPostings;
  std::unique_ptr<ElementSet> set;
  {
    LocationUniverse locations(postings);
    int32_t annotation = relationType_ ? kRelationTypeField : kTermTypeField;
    set.reset(postings->ValueRange(annotation, type_, 1, type_, 1, 0));
  }
  return DocumentsOf(context, corpus_, set.get(), field_, negate);
}

ElementSet* RelationConstraint::ComputeSet(const SetContext& context, int negate) {
  negate ^= negated_;
  if (!context.fieldPostings) return ConstantSet(context, negate);
  ConstraintFieldPostings* postings = context.fieldPostings;
  std::unique_ptr<ElementSet> set;
  {
    LocationUniverse locations(postings);
    SetContext inner = context;
    inner.universe = postings->LocationCount();
    // The nested constraint's fields are the relation's roles, valued per location.
    set.reset(nested_ ? nested_->ComputeSet(inner, 0) : ConstantSet(inner, 0));
  }
  return DocumentsOf(context, corpus_, set.get(), field_, negate);
}

ORV_POOLED_CLASS_DEFINE(CompositeConstraint)
ORV_POOLED_CLASS_DEFINE(FieldConstraint)
ORV_POOLED_CLASS_DEFINE(TermConstraint)
ORV_POOLED_CLASS_DEFINE(FieldValueTermConstraint)
ORV_POOLED_CLASS_DEFINE(RoleTermConstraint)
ORV_POOLED_CLASS_DEFINE(EntityConstraint)
ORV_POOLED_CLASS_DEFINE(TypeConstraint)
ORV_POOLED_CLASS_DEFINE(RelationConstraint)

}  // namespace orvane
