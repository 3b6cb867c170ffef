/*
 * Reads document records and their value postings from a DBInfo, collects them for a new document,
 * and maps them from one database to another. DocumentValues fetches postings at load time or on
 * first demand, and the value iterators walk them in stored order. A new document runs from
 * StartDocument through AddFieldValue to SetRegion. In a merge, Record moves to the next live
 * source document and NewValueIterator then gives that document's postings. Records and postings
 * handed out sit in storage that is reused, so they must be consumed before moving on.
 */
#include "corpus/docinfo.h"

#include <cstdlib>
#include <cstring>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "ovkit/base.h"
#include "ovkit/exception.h"

namespace orvane {

namespace {

int CompareWords(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  // A plain x - y would overflow for operands such as -2147483648 and 1.
  return ThreeWay(x, y);
}

}  // namespace

// DocumentValues

DocumentValues::DocumentValues(DBInfo* info) : dbinfo(info) { ClearRecord(); }

DocumentValues::DocumentValues(DBInfo* info, int32_t doc, int with) : dbinfo(info) {
  ClearRecord();
  Load(doc, with);
}

// The buffer is released with free, so ReadValues has to allocate it from the malloc family.
DocumentValues::~DocumentValues() { std::free(postings); }

void DocumentValues::ClearRecord() {
  record = DocumentRecord{0, -1, 0, -1, 0, -1, 0, -1};
  loadedBytes_ = 0;
}

// The postings buffer and its size survive from one load to the next, so ReadValues can reuse
// them; pointers obtained from Postings before this call must not be used after it.
int DocumentValues::Load(int32_t doc, int with) {
  document = doc;
  ClearRecord();
  withPostings = 0;
  int live = dbinfo->GetDocumentInfo(doc, &record);
  if (live && with) {
    loadedBytes_ = dbinfo->ReadValues(record, &postings, &postingsSize);
    withPostings = 1;
  }
  return live;
}

// Reads at most once per load: withPostings is set even when the record has no value bytes, and
// later calls return the same buffer.
const ValuePosting* DocumentValues::Postings() {
  if (!withPostings) {
    loadedBytes_ = record.valueBytes > 0 ? dbinfo->ReadValues(record, &postings, &postingsSize) : 0;
    withPostings = 1;
  }
  return reinterpret_cast<const ValuePosting*>(postings);
}

// Gives the smaller of the recorded count and the whole postings actually read, and never trusts a
// negative count. A record counting 5 values with bytes for 3 gives 3; with no bytes read it gives
// 0.
int32_t DocumentValues::PostingCount() {
  Postings();
  // A database that keeps no postings still counts them in the record.
  int32_t held = loadedBytes_ / kValuePostingSize;
  return record.valueCount < held ? (record.valueCount > 0 ? record.valueCount : 0) : held;
}

// FieldPostings_ValueIterator

BlockPool& FieldPostings_ValueIterator::Pool() {
  static BlockPool& pool = NewPool("FieldPostings_ValueIterator");
  return pool;
}

// Borrows the holder's buffer, so the holder must outlive the iterator and not be loaded again
// while it is in use.
FieldPostings_ValueIterator::FieldPostings_ValueIterator(DocumentValues* holder, int32_t field)
    : current_(holder->Postings()), remaining_(holder->PostingCount()), field_(field) {}

int FieldPostings_ValueIterator::NextValue(const ValuePosting** posting) {
  while (remaining_ > 0) {
    --remaining_;
    const ValuePosting* p = current_++;
    // Field 0 selects the postings of all fields.
    if (field_ == 0 || p->fieldCode == field_) {
      *posting = p;
      return 1;
    }
  }
  return 0;
}

// DocumentInfoBuilder

namespace {

// The builder's postings from the first, in the order they were added.
class BuilderValueIterator : public ValueIterator {
 public:
  BuilderValueIterator(const ValuePosting* first, int32_t count) : current_(first), remaining_(count) {}
  int NextValue(const ValuePosting** posting) override {
    if (remaining_ <= 0) return 0;
    --remaining_;
    *posting = current_++;
    return 1;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("DocumentInfoBuilder_ValueIterator");
    return pool;
  }

 private:
  const ValuePosting* current_;
  int32_t remaining_;
};

}  // namespace

DocumentInfoBuilder::DocumentInfoBuilder(DBInfo* dbInfo)
    : dbInfo_(dbInfo), postings_(0, 16, SystemAllocator::Instance()) {
  Reset();
}

void DocumentInfoBuilder::Reset() {
  record_ = DocumentRecord{0, 0, 0, -1, 0, -1, 0, -1};
  postings_.Grow(-postings_.Size());
}

int32_t DocumentInfoBuilder::StartDocument() {
  Reset();
  index_ = dbInfo_->NextIndex();
  return index_;
}

void DocumentInfoBuilder::AddFieldValue(int32_t fieldCode, int32_t firstTerm, int32_t termCount, const Extent& region,
                                        int32_t handlerValue) {
  // The first value that has terms decides the document's start: after one value without terms,
  // values starting at 40 and 47 leave 40 here.
  if (!HasTermValue(record_.firstTerm)) record_.firstTerm = firstTerm;
  record_.termCount += termCount;
  // Counted even if the database stores no postings, which is why PostingCount compares this
  // number with the bytes read.
  ++record_.valueCount;
  if (dbInfo_->StoresValues()) {
    ValuePosting p{firstTerm, termCount, fieldCode, region.start, region.length, region.extra, handlerValue};
    postings_.Push(&p, kValuePostingSize);
  }
}

// Call it after the last AddFieldValue, because valueBytes takes the size the postings have at
// this moment.
void DocumentInfoBuilder::SetRegion(const Extent& region) {
  record_.valueBytes = dbInfo_->StoresValues() ? postings_.Size() : 0;
  record_.regionStart = region.start;
  record_.regionLength = region.length;
  record_.regionTag = region.extra;
}

const ValuePosting* DocumentInfoBuilder::ValueBlock() {
  return postings_.Size() > 0 ? reinterpret_cast<const ValuePosting*>(postings_.Base()) : nullptr;
}

// The iterator takes the buffer's address and count as they are now, so add all values first; the
// caller owns the iterator.
ValueIterator* DocumentInfoBuilder::NewValueIterator() {
  return new BuilderValueIterator(reinterpret_cast<const ValuePosting*>(postings_.Base()), PostingCount());
}

// DBInfoDocumentIterator

DBInfoDocumentIterator::DBInfoDocumentIterator(DBInfo* dbInfo, int loadValues)
    : dbInfo_(dbInfo), loadValues_(loadValues ? 1 : 0), state_(dbInfo) {}

// Numbers without a live document are skipped, and highestIndex itself is still visited. Each hit
// returns the same state_ object, reloaded.
int DBInfoDocumentIterator::Next(DocumentValues** state) {
  while (next_ >= 0 && next_ <= dbInfo_->Info().highestIndex) {
    int32_t index = next_++;
    if (state_.Load(index, loadValues_)) {
      *state = &state_;
      return 1;
    }
  }
  return 0;
}

// MergeDocument

namespace {

// The merge's postings of the current source document, mapped to the target.
class MergeValueIterator : public ValueIterator {
 public:
  MergeValueIterator(MergeDocument* merge, DocumentValues* source) : merge_(merge), source_(source, 0) {}
  int NextValue(const ValuePosting** posting) override {
    const ValuePosting* p;
    if (!source_.NextValue(&p)) return 0;
    mapped_ = *p;
    mapped_.firstTerm = merge_->MoveTerm(p->firstTerm);
    mapped_.fieldCode = merge_->MapField(p->fieldCode);
    mapped_.regionTag = merge_->RemapTag(p->regionTag);
    // The value is looked up by the source field code, since MapValue asks the source database
    // about the field; the mapped code would name the wrong field there.
    mapped_.handlerValue = merge_->MapValue(p->fieldCode, p->handlerValue);
    *posting = &mapped_;
    return 1;
  }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("MergeDocument_ValueIterator");
    return pool;
  }

 private:
  MergeDocument* merge_;
  FieldPostings_ValueIterator source_;
  ValuePosting mapped_{};
};

// Gives nothing: a merge document before its first or after its last document.
class NoValues : public ValueIterator {
 public:
  int NextValue(const ValuePosting**) override { return 0; }
};

}  // namespace

MergeDocument::MergeDocument(DBInfo* source, int32_t termOffset, MergeAtomTable* sourceAtoms, MergeAtomTable* targetAtoms,
                             const int32_t* fieldCodes, int32_t fieldCount)
    : documents_(source, 1),
      termOffset_(static_cast<int32_t>(static_cast<uint32_t>(termOffset) & kTermValueMask)),
      sourceAtoms_(sourceAtoms),
      targetAtoms_(targetAtoms),
      fieldCodes_(fieldCodes),
      fieldCount_(fieldCodes ? fieldCount : 0),
      tags_(4, 4, IdentityAccessor, CompareWords, 1, 1, nullptr, 64, 64),
      record_{} {}

MergeDocument::~MergeDocument() = default;

// Only the bits under kTermValueMask move, and the others are kept. Value 100 with offset 250
// becomes 350; a negative offset also works, because the sum wraps inside the mask, so offset -10
// gives 90.
int32_t MergeDocument::MoveTerm(int32_t value) const {
  // A document or field without terms stays without them.
  if (!HasTermValue(value)) return value;
  uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int32_t>((v & ~kTermValueMask) | ((v + static_cast<uint32_t>(termOffset_)) & kTermValueMask));
}

// Without a field-code map fieldCount_ is 0, so every field code is rejected here.
int32_t MergeDocument::MapField(int32_t field) const {
  if (field < 0 || field >= fieldCount_)
    InvalidArgumentError("(field code inside the field-code map)", "MergeDocument::MapField");
  return fieldCodes_[field];
}

void MergeDocument::SetValueAtoms(MergeAtomTable* sourceValues, MergeAtomTable* targetValues) {
  sourceValues_ = sourceValues;
  targetValues_ = targetValues;
}

// Only non-negative values of atomized text fields are translated, by way of their text, and only
// when both value tables are set; everything else passes through unchanged.
int32_t MergeDocument::MapValue(int32_t field, int32_t value) {
  if (!sourceValues_ || !targetValues_ || value < 0) return value;
  DBInfo* source = documents_.Source();
  const uint32_t* info = source ? source->GetTagInfo(field) : nullptr;
  if (!info || FieldMap::FieldPlan(info[0]) != kAtomizeFields || FieldMap::ValueType(info[0]) != kTextValue)
    return value;
  const char* text = sourceValues_->AtomString(value);
  const int32_t mapped = text ? targetValues_->MapString(text) : -1;
  // A value whose text cannot be carried over names no word in the target.
  return mapped;
}

// Each distinct tag goes through the atom tables once; the result, including a tag left unchanged,
// is remembered in tags_ for later postings and documents.
int32_t MergeDocument::RemapTag(int32_t tag) {
  int32_t mapped;
  if (tags_.Lookup(&tag, &mapped, nullptr)) return mapped;
  const char* text = sourceAtoms_ ? sourceAtoms_->AtomString(tag) : nullptr;
  // A tag that names no atom (the empty region's -1) stays as it is.
  mapped = text && targetAtoms_ ? targetAtoms_->MapString(text) : tag;
  tags_.Add(&tag, &mapped);
  return mapped;
}

const DocumentRecord* MergeDocument::Record() {
  // Cleared before the step, so that once the source is exhausted NewValueIterator gives an empty
  // iterator and not the last document's postings.
  current_ = nullptr;
  DocumentValues* state;
  if (!documents_.Next(&state)) return nullptr;
  current_ = state;
  // The changes are made on a copy, which leaves the loaded source record intact. Counts and byte
  // sizes carry over as they are, since mapping neither adds nor drops postings.
  record_ = state->record;
  record_.firstTerm = MoveTerm(record_.firstTerm);
  record_.regionTag = RemapTag(record_.regionTag);
  return &record_;
}

ValueIterator* MergeDocument::NewValueIterator() {
  if (!current_) return new NoValues;
  return new MergeValueIterator(this, current_);
}

}  // namespace orvane
