// The term: one indexable unit of meaning. Only its lifetime is fixed here; the term store
// gives the base its operations.
#pragma once

namespace orvane {

class Term {
 public:
  Term() = default;
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;
  virtual ~Term() = default;
};

}  // namespace orvane
