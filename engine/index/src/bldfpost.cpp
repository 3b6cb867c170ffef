/*
 * Collects (value, document) postings per field in external sorts and turns them into one document
 * set per value in that field's inversion. PostFieldValue() only queues a record;
 * RecordValuePostings() drains the sorts, groups equal values and hands each group to the
 * inversion, and Save() runs it before writing. Another database's postings come in through
 * MergeFieldPostings(), which bypasses the sorts and wraps each set so that its documents appear
 * under their new numbers. Sorts and inversions share one index per field, so slot i of both
 * belongs to the same field.
 */
#include "index/bldfpost.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "docruns.h"
#include "fpgoals.h"
#include "pointerslots.h"
#include "index/fldinv.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"

namespace orvane {

namespace {

// Fewer pages leave a merge of runs without room for two of them.
constexpr int32_t kFewestSortPages = 4;
constexpr int32_t kStringType = 0;

// Unchecked downcast through RLESet: it holds only for sets that really are BuildRLE objects, here
// those made by the factory's CreateSet() and CreateCombinedSet().
BuildRLE* AsBuilder(ElementRangeSet* set) { return static_cast<BuildRLE*>(static_cast<RLESet*>(set)); }

int32_t SortPages(int32_t count) { return count < kFewestSortPages ? kFewestSortPages : count; }

// Another set's members placed one by one through a document map: the documents of a merged
// database spread over the holes of the target and its end. Members come out in rising order
// whatever order the map gives them.
class PlacedRangeSet : public DocumentRuns {
 public:
  // Looks up the place of each member document. With members 0 to 2 and the map {7, 3, 9, 12},
  // placed is 7, 3, 9, sorted to 3, 7, 9, with a count of 3 and a bound of 12. A document beyond
  // the map, or one with a negative place, is an argument error.
  PlacedRangeSet(ElementRangeSet* inner, const std::vector<int32_t>& documents) {
    std::vector<int32_t> placed;
    inner->Reset(0, 0);
    int32_t first, last, member;
    while (inner->Next(&first, &last, &member)) {
      if (!member) continue;
      // The 64-bit counter lets a run that ends at the largest int32_t finish; a 32-bit one would
      // overflow on its last step.
      for (int64_t d = first; d <= last; ++d) {
        if (d < 0 || d >= static_cast<int64_t>(documents.size()) || documents[static_cast<size_t>(d)] < 0)
          InvalidArgumentError("(every member document has a place)", "BuildFieldPostings::MergeFieldPostings");
        placed.push_back(documents[static_cast<size_t>(d)]);
      }
    }
    std::sort(placed.begin(), placed.end());
    int32_t highest = 0;
    // The bound is taken over the whole map, not over this set's members, so sets placed through
    // one map share one bound.
    for (int32_t d : documents) highest = std::max(highest, d);
    Assign(placed, highest);
    count_ = static_cast<int32_t>(placed.size());
  }
};

}  // namespace

// Sort

FieldSortPosting::FieldSortPosting(int32_t pageSize, int32_t pageCount)
    : ExternalHeapSort(&sortFile, pageSize, SortPages(pageCount), ComparePostings, IdentityAccessor, 8, nullptr, 0) {}

FieldSortPosting::~FieldSortPosting() = default;

// Reversed order on value, then on document: (3, 7) against (5, 1) gives 1 although 3 is smaller.
// The words must stay laid out as PostFieldValue() writes them, value first, because
// RecordValuePostings() relies on equal values coming out next to each other.
int FieldSortPosting::ComparePostings(const void* a, const void* b) {
  FP_TRACE("FieldSortPosting", "ComparePostings");
  int32_t x[2], y[2];
  std::memcpy(x, a, 8);
  std::memcpy(y, b, 8);
  if (x[0] != y[0]) return x[0] < y[0] ? 1 : -1;
  return ThreeWay(y[1], x[1]);
}

// Shifted sets

ResetRangeSet::ResetRangeSet(ElementRangeSet* inner, SetSupport* factory, int32_t offset)
    : BuildRange(0, 0), inner_(inner), factory_(factory), offset_(offset) {
  if (offset < 0 || offset > kWideDocumentBound)
    InvalidArgumentError("(0 <= offset <= 0x7FFFFFFE)", "ResetRangeSet::ResetRangeSet");
  // Added in 64 bits, since a wide inner bound plus the offset can pass int32_t; the sum is then
  // capped at kWideDocumentBound.
  int64_t bound = static_cast<int64_t>(inner->LastElement()) + offset;
  lastElement_ = bound < kWideDocumentBound ? static_cast<int32_t>(bound) : kWideDocumentBound;
  // An inverted inner set has its count subtracted from its range: last element 9 and count 3 give
  // 9 - 3 + 1 = 7.
  count_ = inner->Inverted() ? inner->LastElement() - inner->Count() + 1 : inner->Count();
}

void ResetRangeSet::Reset(int invert, int freeAsRead) {
  FP_TRACE("ResetRangeSet", "ResetIteration");
  inner_->Reset(invert, freeAsRead);
  ElementRangeSet::Reset(invert, freeAsRead);
  // A second half left over from an abandoned walk would otherwise come out first in the new one.
  pending_ = 0;
}

int ResetRangeSet::Next(int32_t* start, int32_t* end, int32_t* value) {
  FP_TRACE("ResetRangeSet", "NextRange");
  // Second half of the split made below: the moved members, after the gap before them has been
  // returned.
  if (pending_) {
    pending_ = 0;
    *start = pendingStart_;
    *end = pendingEnd_;
    *value = 1;
    return 1;
  }
  if (exhausted_) return 0;
  int32_t first, last, state;
  if (!inner_->Next(&first, &last, &state)) {
    exhausted_ = 1;
    return 0;
  }
  int64_t shiftedFirst = static_cast<int64_t>(first) + offset_;
  int64_t shiftedLast = static_cast<int64_t>(last) + offset_;
  // Only a stretch of non-members can reach past the widest bound: it is cut there.
  if (shiftedLast > lastElement_) {
    if (state) InvalidArgumentError("(shifted document <= 0x7FFFFFFE)", "ResetRangeSet::NextRange");
    shiftedLast = lastElement_;
    exhausted_ = 1;
    if (shiftedFirst > lastElement_) return 0;
  }
  // A run of members starting at 0 becomes two ranges. With offset 10, members 0 to 4 give (0, 9,
  // 0) now and (10, 14, 1) on the next call. A run of non-members starting at 0 needs no split: it
  // keeps its start at 0 and simply grows to 0 to 14.
  if (first == 0 && state && offset_ > 0) {
    // The first offset documents are the target's: a non-member run before the moved members.
    pending_ = 1;
    pendingStart_ = offset_;
    pendingEnd_ = static_cast<int32_t>(shiftedLast);
    *start = 0;
    *end = offset_ - 1;
    *value = 0;
    return 1;
  }
  *start = first == 0 ? 0 : static_cast<int32_t>(shiftedFirst);
  *end = static_cast<int32_t>(shiftedLast);
  *value = state;
  return 1;
}

void ResetRangeSet::GenerateRange(int32_t, int32_t, int32_t) {}

// This set only translates ranges and has no coded form to hand over. Combining it with an empty
// set makes the factory build a real one from the shifted ranges, and that copy fills the handle.
// Both inputs are rewound first, as the combination reads them from the start.
void ResetRangeSet::TerminateSet(SetDescriptor* handle) {
  FP_TRACE("ResetRangeSet", "TerminateSet");
  if (!handle) return;
  std::unique_ptr<ElementRangeSet> empty(factory_->OpenEmptySet(lastElement_, 0));
  empty->Reset(0, 0);
  Reset(0, 0);
  std::unique_ptr<ElementRangeSet> copy(factory_->CreateCombinedSet(0, empty.get(), this, lastElement_, 1));
  AsBuilder(copy.get())->TerminateSet(handle);
}

// Build form

BuildFieldPostings::BuildFieldPostings(LRUCache* pageCache, int32_t pageSize, OSFile* file, int32_t sortPageCount)
    : IndexedFieldPostings(pageCache, pageSize, file),
      sortPageSize_(pageSize),
      sortPageCount_(SortPages(sortPageCount)),
      sorters_(2, 2, static_cast<int32_t>(sizeof(FieldSortPosting*))) {}

BuildFieldPostings::BuildFieldPostings(LRUCache* pageCache, OSFile* file, int32_t sortPageSize, int32_t sortPageCount)
    : IndexedFieldPostings(pageCache, file, 1),
      sortPageSize_(sortPageSize),
      sortPageCount_(SortPages(sortPageCount)),
      sorters_(2, 2, static_cast<int32_t>(sizeof(FieldSortPosting*))) {
  // Fields already in the table get an empty sorter slot, so that SorterAt() can be asked for any
  // of them before something is posted.
  for (int32_t i = 0; i < FieldCount(); ++i) SetSorterAt(i, nullptr);
}

// Postings still queued are discarded here, not recorded: Save() or RecordValuePostings() has to
// run before destruction if they are to be kept.
BuildFieldPostings::~BuildFieldPostings() {
  try {
    Clear();
  } catch (...) {
    // A destructor never throws; what is left goes with the members.
  }
  // If Clear() threw before its own DropSorters(), the sorters are still held as raw pointers and
  // are deleted here.
  DropSorters();
}

FieldSortPosting* BuildFieldPostings::SorterAt(int32_t index) { return PointerAt<FieldSortPosting>(sorters_, index); }

void BuildFieldPostings::SetSorterAt(int32_t index, FieldSortPosting* sorter) { SetPointerAt(sorters_, index, sorter); }

void BuildFieldPostings::DropSorters() { DeletePointers<FieldSortPosting>(sorters_); }

void BuildFieldPostings::Clear() {
  FP_TRACE("BuildFieldPostings", "Clear");
  DropInversions();
  store_->Clear();
  fields_.Clear();
  DropSorters();
  highestDocument_ = -1;
}

// Tries three sources in order: the inversion already in memory, the one stored at the field's
// position in the table, and last a new one, which the array then owns.
FieldInversion* BuildFieldPostings::EnsureInversion(int32_t index) {
  if (FieldInversion* loaded = InversionAt(index)) return loaded;
  int32_t field, position;
  // A field of the table is opened from its header, never made anew over it.
  if (FieldAt(index, &field, &position)) return LoadInversion(index, position);
  return AdoptAt(inversions_, index, new FieldInversion(pageCache_, factory_.get()));
}

// The field is entered first, creating its inversion if need be, because the sorter is filed under
// the inversion's index and not under the field number.
FieldSortPosting* BuildFieldPostings::EnsureSort(int32_t field) {
  FP_TRACE("BuildFieldPostings", "EnsureSort");
  FieldInversion* inversion;
  int32_t index = FindInversion(field, &inversion, 1);
  if (FieldSortPosting* sorter = SorterAt(index)) {
    FP_SUBGOAL(Msg8037);
    return sorter;
  }
  FP_SUBGOAL(Msg8036);
  return AdoptAt(sorters_, index, new FieldSortPosting(sortPageSize_, sortPageCount_));
}

// Only queues the posting: the field's inversion does not hold it until RecordValuePostings()
// runs.
int BuildFieldPostings::PostFieldValue(int32_t field, int32_t value, int32_t document) {
  FP_TRACE("BuildFieldPostings", "PostFieldValue");
  FP_SUBGOAL(Msg8035);
  if (document < 0 || document > kWideDocumentBound)
    InvalidArgumentError("(0 <= document <= 0x7FFFFFFE)", "BuildFieldPostings::PostFieldValue");
  int32_t record[2] = {value, document};
  EnsureSort(field)->Add(record);
  if (document > highestDocument_) highestDocument_ = document;
  return 0;
}

void BuildFieldPostings::RecordValuePostings() {
  FP_TRACE("BuildFieldPostings", "RecordValuePostings");
  FP_SUBGOAL(Msg8038);
  // With nothing queued, the merge file and the set are not created at all, so calling this again,
  // as Save() does, costs little.
  bool queued = false;
  for (int32_t i = 0; i < sorters_.Count() && !queued; ++i) queued = SorterAt(i) != nullptr;
  if (!queued) return;
  OSFile mergeFile;
  // Every set is coded over the widest bound, so that sets posted now unite with stored ones
  // whatever documents either holds; the code does not depend on the bound.
  std::unique_ptr<ElementRangeSet> set(factory_->CreateSet(kWideDocumentBound, 0));
  BuildRLE* builder = AsBuilder(set.get());
  for (int32_t i = 0; i < sorters_.Count(); ++i) {
    FieldSortPosting* sorter = SorterAt(i);
    if (!sorter) continue;
    // One merge file serves the sorts in turn, since each is drained and deleted before the next
    // is rewound. The local pointer is set anew each round because Rewind() gets its address and
    // may change it.
    OSFile* alternate = &mergeFile;
    sorter->Rewind(&alternate);
    char* record;
    if (sorter->NextPointer(&record)) {
      FieldInversion* inversion = EnsureInversion(i);
      int32_t posting[2];
      std::memcpy(posting, record, 8);
      int32_t current = posting[0];
      builder->AddElement(posting[1]);
      while (sorter->NextPointer(&record)) {
        std::memcpy(posting, record, 8);
        // A new value closes the group before it. For (5, 2), (5, 9), (8, 4), the record with 8
        // makes the set {2, 9} go out under 5; the builder is then emptied for reuse, or 8 would
        // inherit those documents.
        if (posting[0] != current) {
          inversion->AddValue(current, builder);
          builder->ClearSet(0, 1, 1, 0, -1);
          current = posting[0];
        }
        builder->AddElement(posting[1]);
      }
      // No later record closes the last group, so it is written after the loop.
      inversion->AddValue(current, builder);
      builder->ClearSet(0, 1, 1, 0, -1);
    }
    // Recorded postings are not recorded again; later ones start a new sort.
    delete sorter;
    // EnsureSort() would hand out the deleted sorter if the slot kept its pointer.
    SetSorterAt(i, nullptr);
  }
}

// Reaches recorded postings only; those still queued in a sort stay there and are recorded later.
// An unknown field is not created and gives 0.
int BuildFieldPostings::RemovePostings(int32_t field, int32_t value, int32_t firstDocument, int32_t lastDocument) {
  FP_TRACE("BuildFieldPostings", "RemovePostings");
  FieldInversion* inversion;
  if (FindInversion(field, &inversion, 0) < 0) return 0;
  return inversion->RemoveDocuments(value, firstDocument, lastDocument);
}

int BuildFieldPostings::RemoveDocumentSet(int32_t field, int32_t value, ElementRangeSet* removed) {
  FP_TRACE("BuildFieldPostings", "RemoveDocumentSet");
  FieldInversion* inversion;
  if (FindInversion(field, &inversion, 0) < 0) return 0;
  return inversion->RemoveDocumentSet(value, removed);
}

// Adds the set straight to the inversion without sorting, creating the field if it is new. The
// source is already one whole set for one value.
void BuildFieldPostings::MergeValuePostings(int32_t field, int32_t value, ElementRangeSet* source) {
  FP_TRACE("BuildFieldPostings", "MergeValuePostings");
  FieldInversion* inversion;
  FindInversion(field, &inversion, 1);
  inversion->AddValue(value, source);
}

void BuildFieldPostings::MergeFieldPostings(FieldPostings* source, int32_t offset, const int32_t* fieldMap,
                                            int32_t fieldCount, FieldMap* sourceFields, FieldValueWords* sourceWords,
                                            FieldValueWords* targetWords, const std::vector<int32_t>* documents) {
  FP_TRACE("BuildFieldPostings", "MergeFieldPostings");
  // Postings merged into themselves would change the sets their own walk reads.
  if (!source || source == this || (fieldCount > 0 && !fieldMap) || offset < 0 || offset > kWideDocumentBound)
    InvalidArgumentError("(source != NULL) && (source != this) && (fieldMap != NULL) && (0 <= offset)",
                         "BuildFieldPostings::MergeFieldPostings");
  std::unique_ptr<FieldPostings_Iterator> triples(source->NewIterator(0));
  int32_t field, value;
  ElementRangeSet* set;
  std::string text;
  while (triples->Next(&field, &value, &set)) {
    // The iterator hands over each set, so it is freed at the end of the round, also when a check
    // below throws.
    std::unique_ptr<ElementRangeSet> owned(set);
    if (field < 0 || field >= fieldCount)
      InvalidArgumentError("(source field < field map size)", "BuildFieldPostings::MergeFieldPostings");
    int32_t target = fieldMap[field];
    uint32_t type = 0;
    if (sourceFields) {
      const uint32_t* info = sourceFields->GetTagInfo(field);
      // Masking the default plan clears its low byte, which then equals kStringType: a field
      // without tag info counts as a string field whenever the default plan is to atomize.
      type = info ? info[0] : static_cast<uint32_t>(sourceFields->defaultFieldPlan) & 0xFF00u;
    }
    if ((type & 0xFF00u) == static_cast<uint32_t>(kAtomizeFields) &&
        static_cast<int32_t>(type & 0xFFu) == kStringType) {
      // A string value is the number of its text in the database's own word table.
      if (!sourceWords || !targetWords)
        InvalidArgumentError("(word tables != NULL)", "BuildFieldPostings::MergeFieldPostings");
      text.clear();
      if (!sourceWords->TextOf(value, &text))
        ORV_RAISE(Exception, "in BuildFieldPostings::MergeFieldPostings: a string field value has no text in the "
                             "merged database's term lexicon",
                  "FieldPostingsMergeError");
      // Overwrites value with the target's number for the same text: if the source numbers a word
      // 12 and the target 40, the documents are posted under 40.
      if (!targetWords->NumberOf(text, &value))
        ORV_RAISE(Exception, "in BuildFieldPostings::MergeFieldPostings: a string field value is missing from the "
                             "read-only term lexicon of the target database",
                  "FieldPostingsMergeError");
    }
    // A document map takes the place of the offset, which is then not used for the set.
    if (documents) {
      PlacedRangeSet placed(owned.get(), *documents);
      MergeValuePostings(target, value, &placed);
      continue;
    }
    // Shifts while being read instead of copying, so the owned set must stay alive until the merge
    // call returns.
    ResetRangeSet shifted(owned.get(), factory_.get(), offset);
    MergeValuePostings(target, value, &shifted);
  }
}

void BuildFieldPostings::Save() {
  FP_TRACE("BuildFieldPostings", "Save");
  // Queued postings exist only in the sorts, so saving without this step would leave them out.
  RecordValuePostings();
  IndexedFieldPostings::Save();
}

}  // namespace orvane
