#include "corpus/fldpost.h"

#include "ovkit/exception.h"

namespace orvane {

void FieldPostings::Clear() { ORV_RAISE(SubclassResponsibility, "FieldPostings", "Clear"); }

int FieldPostings::PostFieldValue(int32_t, int32_t, int32_t) {
  ORV_RAISE(SubclassResponsibility, "FieldPostings", "PostFieldValue");
}

int FieldPostings::RemovePostings(int32_t, int32_t, int32_t, int32_t) {
  ORV_RAISE(SubclassResponsibility, "FieldPostings", "RemovePostings");
}

void FieldPostings::RecordValuePostings() { ORV_RAISE(SubclassResponsibility, "FieldPostings", "RecordValuePostings"); }

void FieldPostings::MergeFieldPostings(FieldPostings*, int32_t, const int32_t*, int32_t, FieldMap*, FieldValueWords*,
                                       FieldValueWords*, const std::vector<int32_t>*) {
  ORV_RAISE(SubclassResponsibility, "FieldPostings", "MergeFieldPostings");
}

void FieldPostings::MergeValuePostings(int32_t, int32_t, ElementRangeSet*) {
  ORV_RAISE(SubclassResponsibility, "FieldPostings", "MergeValuePostings");
}

}  // namespace orvane
