// The merge's term side: the source term store's codes entered in the destination's, answered
// as element pairs for the statistics merge. Installed when the library loads.
#pragma once

#include <cstdint>
#include <vector>

#include "index/mrgxact.h"

namespace orvane {

class StoreTermMerger : public TermStoreMerger {
 public:
  // Pairs (source element, destination element) in ascending source order. With
  // CallbackPostings set, the known-terms, unknown-terms and phrase callbacks trace the passes.
  std::vector<int32_t> MergeTerms(TermStore* source, TermStore* destination, char* buffer,
                                  int32_t bufferSize) override;
};

StoreTermMerger* StoreTerms();

}  // namespace orvane
