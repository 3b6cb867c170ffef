// Merging one built database into another as one transaction: the duplicates the source replaces
// are removed from the destination by an identity field first; progress goes to the trace stream.
#pragma once

#include <cstdint>
#include <string>

#include "index/termfreq.h"

namespace orvane {

class DatabaseCorpus;
class IndexedCorpus_ConstrainedSet;

// The field hook (interval 5) and the subdocument hook (interval 500) of the statistics merge.
extern ProgressHook gMergeFieldProgress;
extern ProgressHook gMergeSubdocProgress;

// The merge's progress counters: they start at 0 and are never reset.
struct MergeProgress {
  int64_t knownTerms = 0;
  int64_t unknownTerms = 0;
  int64_t phrases = 0;
  int64_t fields = 0;
  int64_t subdocs = 0;
  int64_t postings = 0;
};
MergeProgress& MergeCounters();

// The progress callbacks: each writes its line and answers 1, so tracing never stops a merge.
int KnownCallback(int32_t item, void* argument);
int UnknownCallback(int32_t item, void* argument);
int PhraseCallback(int32_t item, void* argument);
int FieldCallback(int32_t item, void* argument);
int SubdocCallback(int32_t item, void* argument);
int PostingCallback(int32_t item, void* argument);

// The constraint that the identity field holds the value as one term, whatever bytes it holds.
std::string IdentityConstraint(const char* field, const char* value);
// The destination documents whose field holds the value, or null when the constraint cannot
// be evaluated (a warning line says why).
IndexedCorpus_ConstrainedSet* ApplyConstraint(const char* field, const char* value, DatabaseCorpus* corpus);
// Deletes from the destination every document whose identity value a source document has;
// answers how many were deleted.
int32_t EliminateDuplicates(const char* field, DatabaseCorpus* destination, DatabaseCorpus* source);

}  // namespace orvane
