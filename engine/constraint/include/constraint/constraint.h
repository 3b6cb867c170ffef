// Constraint objects: a tree of conditions on a document's fields, terms, types, entities,
// roles and relations, asked per document (Evaluate) or for the whole database (ComputeSet,
// a set of document numbers). The negation flag set by "!" applies on both paths.
#pragma once

#include <cstdint>
#include <vector>

#include "constraint/cnstrenv.h"
#include "constraint/pooled.h"
#include "constraint/fldmatch.h"
#include "ovkit/api.h"

namespace orvane {

constexpr uint32_t kNoTerm = 0xFFFFFFFFu;
constexpr uint32_t kTermIdentifierMask = 0x1FFFFFFFu;

class ORV_API Constraint {
 public:
  Constraint() = default;
  Constraint(const Constraint&) = delete;
  Constraint& operator=(const Constraint&) = delete;
  virtual ~Constraint() = default;

  virtual int Evaluate(const DocumentContext& context);
  virtual double Estimate() { return estimate_; }
  virtual ElementSet* ComputeSet(const SetContext& context, int negate);

  int32_t Negated() const { return negated_; }
  void InvertNegation() { negated_ ^= 1; }

 protected:
  int32_t negated_ = 0;
  double estimate_ = 0.0;
};

class ORV_API CompositeConstraint : public Constraint {
 public:
  ORV_POOLED_CLASS;
  // Takes the members.
  CompositeConstraint(std::vector<Constraint*> members, int isOr);
  ~CompositeConstraint() override;

  int Evaluate(const DocumentContext& context) override;
  double Estimate() override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  int IsOr() const { return isOr_; }
  const std::vector<Constraint*>& Members() const { return members_; }

 private:
  std::vector<Constraint*> members_;
  int isOr_;
};

// Whether a document's value or one of its field texts of the tag satisfies the matcher.
int MatchFieldValues(const DocumentContext& context, int32_t field, FieldMatcher* matcher);

class ORV_API FieldConstraint : public Constraint {
 public:
  ORV_POOLED_CLASS;
  // Takes the matcher.
  FieldConstraint(int32_t field, FieldMatcher* matcher) : field_(field), matcher_(matcher) {}
  ~FieldConstraint() override { delete matcher_; }

  int Evaluate(const DocumentContext& context) override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  int32_t Field() const { return field_; }
  FieldMatcher* Matcher() const { return matcher_; }

 private:
  int32_t field_;
  FieldMatcher* matcher_;
};

class ORV_API TermConstraint : public Constraint {
 public:
  ORV_POOLED_CLASS;
  // The term is looked up once, here; an empty or unknown text leaves kNoTerm.
  TermConstraint(ConstraintCorpus* corpus, int32_t field, const char* text);

  int Evaluate(const DocumentContext& context) override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  // A text that is no term of the corpus but is cut into terms that are: the documents whose
  // field holds every one of them.
  void UseTermParts(const char* text);

  uint32_t TermCode() const { return term_; }
  int32_t Field() const { return field_; }
  int32_t EntityType() const { return entityType_; }
  bool HasTerm() const { return (term_ & kTermIdentifierMask) != kTermIdentifierMask; }
  const std::vector<uint32_t>& TermParts() const { return parts_; }

 protected:
  int TermEvaluate(const DocumentContext& context);
  ElementSet* TermSet(const SetContext& context, int negate);
  int OneTermEvaluate(uint32_t term, const DocumentContext& context);
  ElementSet* OneTermSet(uint32_t term, const SetContext& context, int negate);

  uint32_t term_ = kNoTerm;
  std::vector<uint32_t> parts_;
  ConstraintCorpus* corpus_;
  int32_t field_;
  int32_t entityType_ = 0;
};

// A term of a field that keeps its text as one value: the documents whose value is the
// text's, found through the field postings.
class FieldValueTermConstraint : public TermConstraint {
 public:
  ORV_POOLED_CLASS;
  // known 0: no document has the text in the field.
  FieldValueTermConstraint(ConstraintCorpus* corpus, int32_t field, int known, int32_t value);

  int Evaluate(const DocumentContext& context) override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  int32_t Value() const { return known_ ? value_ : -1; }

 private:
  int known_;
  int32_t value_;
};

class ORV_API RoleTermConstraint : public TermConstraint {
 public:
  ORV_POOLED_CLASS;
  RoleTermConstraint(ConstraintCorpus* corpus, int32_t field, const char* text, int anyValue);

  ElementSet* ComputeSet(const SetContext& context, int negate) override;
  int AnyValue() const { return anyValue_; }

 private:
  int anyValue_;
};

class ORV_API EntityConstraint : public TermConstraint {
 public:
  ORV_POOLED_CLASS;
  EntityConstraint(ConstraintCorpus* corpus, int32_t field, const char* text)
      : TermConstraint(corpus, field, text) {}
  void SetEntityType(int32_t type) { entityType_ = type; }

  int Evaluate(const DocumentContext& context) override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;
};

class ORV_API TypeConstraint : public Constraint {
 public:
  ORV_POOLED_CLASS;
  TypeConstraint(ConstraintCorpus* corpus, int32_t field, int32_t type, int relationType)
      : corpus_(corpus), field_(field), type_(type), relationType_(relationType) {}

  int Evaluate(const DocumentContext& context) override;
  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  int32_t Type() const { return type_; }
  int RelationType() const { return relationType_; }

 private:
  ConstraintCorpus* corpus_;
  int32_t field_;
  int32_t type_;
  int relationType_;
};

class ORV_API RelationConstraint : public Constraint {
 public:
  ORV_POOLED_CLASS;
  // Takes the nested constraint.
  RelationConstraint(ConstraintCorpus* corpus, int32_t field, int32_t relation, Constraint* nested)
      : corpus_(corpus), field_(field), relation_(relation), nested_(nested) {}
  ~RelationConstraint() override { delete nested_; }

  ElementSet* ComputeSet(const SetContext& context, int negate) override;

  int32_t Relation() const { return relation_; }
  Constraint* Nested() const { return nested_; }

 private:
  ConstraintCorpus* corpus_;
  int32_t field_;
  int32_t relation_;
  Constraint* nested_;
};

}  // namespace orvane
