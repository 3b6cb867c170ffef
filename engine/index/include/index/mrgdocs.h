// The merge's document side: the source's fields, document records, subdocument summaries and
// field postings added behind the destination's. Installed when the library loads.
#pragma once

#include <cstdint>
#include <vector>

#include "index/mrgxact.h"
#include "ovkit/api.h"

namespace orvane {

class DBInfo;

// The destination field of every source field code: codes up to 256 are themselves until
// mapped, names the destination lacks are declared with the source's description.
ORV_API std::vector<int32_t> MapFields(DBInfo* source, DBInfo* destination);

class StoreDocumentMerger : public DocumentMerger {
 public:
  // Answers the destination number of the source's subdocument 0, the number the postings of
  // the source move by. Documents are appended, or with fillHoles each put in the first hole
  // of the destination that holds it and its subdocuments (those that find none are appended);
  // the subdocuments then move each by its document's own amount (SubdocumentMap).
  int32_t MergeDocuments(DatabaseCorpus* source, DatabaseCorpus* destination, int fillHoles) override;
  const std::vector<uint32_t>* SubdocumentMap() const override { return spread_ ? &subdocumentOf_ : nullptr; }
  // The destination number of the first source document placed (the lowest when spread).
  int32_t FirstDocumentIndex() const { return firstDocument_; }

 private:
  int32_t firstDocument_ = 0;
  bool spread_ = false;
  std::vector<uint32_t> subdocumentOf_;
};

StoreDocumentMerger* StoreDocuments();

}  // namespace orvane
