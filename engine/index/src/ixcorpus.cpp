// The indexed corpus: a built database read through its stored objects, its constrained sets
// and the deletion of documents with their postings.

#include "index/ixcorpus.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "corpus/dbinfo.h"
#include "corpus/nlpterm.h"
#include "corpus/summaries.h"
#include "corpus/termstore.h"
#include "corpus/textdoc.h"
#include "corpus/fldpost.h"
#include "docruns.h"
#include "index/bldfpost.h"
#include "index/idfstats.h"
#include "index/ixdoc.h"
#include "index/ixterm.h"
#include "morpher/morpher.h"
#include "nlp/fields.h"
#include "nlp/nlpenv.h"
#include "ixgoals.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/lrucache.h"
#include "ovkit/osdir.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/slotsearch.h"
#include "ovkit/strutil.h"
#include "ovpol/corpusft.h"

namespace orvane {

namespace {

// Keeps the one process-wide evaluator in a function-local static and hands it out by reference,
// so that the setter and the getter work on the same slot. It is null until SetConstraintEvaluator
// fills it, and ComputeConstraintResult raises NoConstraintEvaluator while it is.
ConstraintEvaluator*& Evaluator() {
  static ConstraintEvaluator* evaluator = nullptr;
  return evaluator;
}

// The element words of a text field: every sub-term of every term of its subdocuments, then
// the term itself.
class SubdocTermCollector : public FieldElementCollector {
 public:
  // Walks field, subdocuments, terms and sub-terms in nested loops. What each iterator hands out
  // belongs to the caller, so it goes into a unique_ptr at once and is freed even when a later
  // step throws.
  void Collect(FieldRegion* field, uint32_t lexiconSetting, HshStkMap* elements) override {
    std::unique_ptr<SubdocIterator> subdocs(field->StartSubdocIteration());
    SubdocRegion* region;
    while (subdocs->Next(&region)) {
      std::unique_ptr<SubdocRegion> subdoc(region);
      std::unique_ptr<TermIterator> terms(subdoc->StartTermIteration(static_cast<int32_t>(lexiconSetting)));
      Term* found;
      while (terms->Next(&found)) {
        std::unique_ptr<Term> term(found);
        TermRecord record = kNoTermRecord;
        std::unique_ptr<TermCodeIterator> subterms(term->StartSubtermIteration(3, &record));
        uint32_t code;
        while (subterms && subterms->Next(&code)) Add(code, elements);
        // Reuses the variable of the sub-term loop, so the term's own code may only be read once
        // that loop has ended.
        term->GetTermCode(&code);
        Add(code, elements);
      }
    }
  }

 private:
  static void Add(uint32_t code, HshStkMap* elements) {
    if (IsNullElement(code)) return;
    elements->Add(&code, nullptr);
  }
};

// Starts at the built-in collector, so deleting documents works without anyone having registered
// one.
FieldElementCollector*& Collector() {
  static SubdocTermCollector builtIn;
  static FieldElementCollector* collector = &builtIn;
  return collector;
}

// Element words are keyed, compared and hashed on their low 29 bits.
const void* ElementKey(const void* item) { return item; }
// The words are copied out with memcpy because entries are plain bytes with no promise of
// alignment. Bits above the mask do not count: 0x20000005 and 0x00000005 compare as equal.
int CompareElements(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  x &= kElementMask;
  y &= kElementMask;
  return x < y ? -1 : (x > y ? 1 : 0);
}
// Must mask just as CompareElements does: two words that compare as equal have to hash to the same
// bucket, or a look-up would miss an entry that is there.
uint32_t HashElement(const void* key, int32_t buckets) {
  uint32_t x;
  std::memcpy(&x, key, 4);
  x &= kElementMask;
  return Hashing::HashNumber(&x, buckets);
}

const SubdocChain* FoundSummary() { return &ExtentSummaryKind; }

}  // namespace

// Returns the evaluator that was set before, so that a caller can put it back later. The pointer
// is only stored and never deleted here, so it must stay valid for as long as it is set.
ConstraintEvaluator* SetConstraintEvaluator(ConstraintEvaluator* evaluator) {
  ConstraintEvaluator* previous = Evaluator();
  Evaluator() = evaluator;
  return previous;
}

ConstraintEvaluator* GetConstraintEvaluator() { return Evaluator(); }

// Null puts a built-in collector back, so the slot is not emptied this way. The static here is
// another object than the one Collector() starts with, but the class has no state and both act
// alike; do not compare pointers to find out whether the built-in one is set.
FieldElementCollector* SetFieldElementCollector(FieldElementCollector* collector) {
  static SubdocTermCollector builtIn;
  FieldElementCollector* previous = Collector();
  Collector() = collector ? collector : &builtIn;
  return previous;
}

// DatabaseCorpus

DatabaseCorpus::DatabaseCorpus(const char* name, DBInfo* dbinfo, CorpusFileTable* table, IDFStatistics* statistics,
                               int update, TermStore* termStore, SubdocSummaries* subdocs,
                               FieldPostings* fieldPostings)
    : dbinfo_(dbinfo),
      name_(name ? StrUtil::Duplicate(name) : nullptr),
      table_(table),
      statistics_(statistics),
      update_(update),
      termStore_(termStore),
      subdocs_(subdocs),
      fieldPostings_(fieldPostings) {
  // Runs last, since it reads the members set above.
  SettleCounts();
}

// Brings the counts of the stored objects into line: the field postings get the database's highest
// document index as both bounds, and a negative termTotal, which stands for a total not known, is
// replaced by the live count of the summaries, or by 0 without summaries.
void DatabaseCorpus::SettleCounts() {
  if (fieldPostings_ && dbinfo_) {
    fieldPostings_->documentBound = dbinfo_->Info().highestIndex;
    fieldPostings_->secondBound = dbinfo_->Info().highestIndex;
  }
  if (dbinfo_ && dbinfo_->Info().termTotal < 0) {
    uint32_t count = 0;
    if (subdocs_) subdocs_->GetLiveCount(&count);
    // The count is unsigned and the total signed. Without the cap a count of 0x80000000 would
    // become negative and read as "not known" again; it is stored as 0x7FFFFFFF.
    dbinfo_->SetSubdocTotal(static_cast<int32_t>(std::min<uint32_t>(count, 0x7FFFFFFFu)));
  }
}

// Works in two passes: the first finds, for each text file, the furthest byte that a document
// record reaches, the second checks that the file exists and is at least that long. Records at 0
// with length 500 and at 500 with length 300 need 800 bytes, so a file of 799 raises a
// FileException.
void DatabaseCorpus::CheckTextFiles() {
  if (!dbinfo_ || !table_) return;
  std::map<int32_t, int64_t> ends;  // by the file's reference in the table
  // Every open walks all records: a page at a time, the file's entry found again only when
  // the reference changes (the texts of a box mostly lie in one file).
  const int32_t highest = dbinfo_->Info().highestIndex;
  int32_t lastReference = 0;
  // Points into the map. That is sound across later insertions, because std::map does not move its
  // entries.
  int64_t* end = nullptr;
  // The index is 64 bits wide so that stepping past a highest index near the int32 limit cannot
  // overflow. A negative lowest index starts the walk at 0.
  for (int64_t i = dbinfo_->Info().lowestIndex < 0 ? 0 : dbinfo_->Info().lowestIndex; i <= highest;) {
    int32_t count = 0;
    const DocumentRecord* records = dbinfo_->RecordsFrom(static_cast<int32_t>(i), &count);
    if (!records) {
      // Setting the low bits and adding 1 gives the first index of the next page, which needs a
      // page size that is a power of two. If a page held 64 records, index 70 would go to 127 and
      // then to 128.
      i = (i | (DBInfo::kRecordsPerPage - 1)) + 1;  // a page never written holds no document
      continue;
    }
    for (int32_t k = 0; k < count; ++k) {
      const DocumentRecord& r = records[k];
      // Such records reach no text. They must be passed over before the map is touched, since a
      // mere entry in it would make the second pass demand the file.
      if (r.valueBytes < 0 || r.regionLength <= 0 || r.regionStart < 0) continue;
      if (!end || r.regionTag != lastReference) {
        end = &ends[r.regionTag];
        lastReference = r.regionTag;
      }
      *end = std::max(*end, static_cast<int64_t>(r.regionStart) + r.regionLength);
    }
    i += count;
  }
  for (const auto& [reference, end] : ends) {
    const char* stored = table_->FileNameOf(reference);
    if (!stored) continue;  // text kept elsewhere than in a file of the table
    // Found as the text is found: in the database's own folder.
    std::string name = stored;
    const Path* folder = table_->ObjectPath();
    // Without a folder the stored name is used as it stands, and a missing file then shows when it
    // is opened below.
    const char* found = folder ? folder->LookupEntry(name.c_str(), FileEntry) : name.c_str();
    if (!found) {
      // Only completes the name for the message; the look-up has already failed. Clearing errno
      // keeps an error code left by an earlier call from being taken for the cause.
      if (folder && folder->Text()) name = std::string(folder->Text()) + "/" + name;
      errno = 0;
      ORV_RAISE(FileException, name.c_str(), "Missing document text file");
    }
    name = found;
    std::unique_ptr<OSFile> file;
    try {
      file = std::make_unique<OSFile>(name.c_str(), 0, 0);
    } catch (const FileException&) {
      // A file that is there but cannot be opened is told by its own cause (its access rights).
      if (OSDirectory::EntryExists(name.c_str(), FileEntry)) throw;
      errno = 0;
      ORV_RAISE(FileException, name.c_str(), "Missing document text file");
    }
    // Kept open for the reads of the text that follow.
    int64_t size = FileTable::KeepForExtraction(std::move(file));
    // A negative size means that keeping the file gave none. The handle was moved away by then, so
    // the file is opened once more and its length read by seeking to the end.
    if (size < 0) size = OSFile(name.c_str(), 0, 0).Seek(0, 2);
    // Only a file that is too short is an error; bytes beyond the last recorded text do no harm.
    if (size < end) {
      errno = 0;
      ORV_RAISE(FileException, name.c_str(), "Document text cut short in file");
    }
  }
}

// Only the duplicated name belongs to the corpus. The table, statistics, stores and postings
// passed to the constructor are left alone here.
DatabaseCorpus::~DatabaseCorpus() { std::free(name_); }

// Appends the text of an extent and returns true as soon as any of it was read, so true does not
// promise the full length. An extent with a negative start or no length appends nothing.
bool DatabaseCorpus::AppendText(const Extent& span, TxBuffer* buffer) {
  if (!table_ || span.length <= 0 || span.start < 0) return false;
  // The sum is taken in 64 bits, so that an end past the int32 range is seen and offset cannot
  // overflow in the loop. A start of 0x7FFFFFF0 with length 0x20 would end at 0x80000010 and is
  // refused.
  if (static_cast<int64_t>(span.start) + span.length > 0x7FFFFFFF) return false;
  // In pieces, so that a damaged length never grows the buffer beyond the text there is.
  constexpr int32_t kPiece = 65536;
  int32_t offset = span.start, rest = span.length, total = 0;
  while (rest > 0) {
    // A length of 150000 is read as 65536, 65536 and 18928 bytes.
    int32_t want = rest < kPiece ? rest : kPiece;
    int32_t got = table_->Extract(span.extra, offset, want, *buffer, nullptr);
    if (got <= 0) break;
    total += got;
    offset += got;
    rest -= got;
    // A short piece means that the text has ended, so no further read is tried.
    if (got < want) break;
  }
  return total > 0;
}

Document* DatabaseCorpus::GetDocument(uint32_t number) { return GetIndexedDocument(static_cast<int32_t>(number)); }

// Returns null for a number that is not valid. Otherwise the caller owns the new document, which
// keeps a pointer to this corpus and so must not outlive it.
IndexedDocument* DatabaseCorpus::GetIndexedDocument(int32_t number) {
  IX_TRACE("IndexedCorpus", "GetDocument");
  IX_SUBGOAL(Msg8041);
  if (!IsDocumentValid(number)) return nullptr;
  return new IndexedDocument(static_cast<uint32_t>(number), this);
}

TermIterator* DatabaseCorpus::StartTermIteration(int32_t) {
  IX_TRACE("IndexedCorpus", "StartTermIteration");
  return new DatabaseTermIterator(this);
}

const char* DatabaseCorpus::GetFieldName(int32_t tag) { return dbinfo_ ? dbinfo_->GetName(tag) : nullptr; }

int32_t DatabaseCorpus::GetFieldType(int32_t tag) {
  const uint32_t* info = dbinfo_ ? dbinfo_->GetTagInfo(tag) : nullptr;
  return info ? FieldMap::ValueType(info[0]) : kTextValue;
}

// An unknown tag gives 0, which matches none of the kinds DeleteDocumentPostings acts on, so such
// a field is passed over.
int32_t DatabaseCorpus::GetFieldKind(int32_t tag) {
  const uint32_t* info = dbinfo_ ? dbinfo_->GetTagInfo(tag) : nullptr;
  return info ? FieldMap::FieldPlan(info[0]) : 0;
}

// The setting is the second 32-bit word of the tag's description and exists only when descriptions
// are at least 8 bytes wide. In the other cases the result is 0, which DeleteDocumentPostings
// takes as "no setting of its own".
uint32_t DatabaseCorpus::GetLexiconSetting(int32_t tag) {
  const uint32_t* info = dbinfo_ ? dbinfo_->GetTagInfo(tag) : nullptr;
  return info && dbinfo_->DescriptionWidth() >= 8 ? info[1] : 0;
}

int32_t DatabaseCorpus::GetFieldText(int32_t number, int32_t tag, TxBuffer* buffer, const char* separator) {
  IX_TRACE("IndexedCorpus", "GetFieldText");
  IX_SUBGOAL_NUMBER(Msg8045, tag);
  if (!IsDocumentValid(number)) return 0;
  IndexedDocument document(static_cast<uint32_t>(number), this);
  return document.GetFieldText(tag, buffer, separator);
}

bool DatabaseCorpus::GetFieldValue(int32_t number, int32_t tag, int32_t* value) {
  IX_TRACE("IndexedCorpus", "GetFieldValue");
  if (!IsDocumentValid(number)) return false;
  IndexedDocument document(static_cast<uint32_t>(number), this);
  return document.GetFieldValue(tag, value);
}

int32_t DatabaseCorpus::DocumentCount() { return dbinfo_ ? dbinfo_->Info().documentCount : 0; }

SubdocIterator* DatabaseCorpus::NewSubdocIterator(Document* document) {
  return new IndexedCorpus_SubdocIterator(this, document);
}

// Prefers the stored total and counts the live summaries only while that total is negative. The
// number is both stored through the pointer and returned.
int32_t DatabaseCorpus::SubdocCount(int32_t* count) {
  IX_TRACE("IndexedCorpus", "SubdocCount");
  if (dbinfo_ && dbinfo_->Info().termTotal >= 0) {
    *count = dbinfo_->Info().termTotal;
  } else if (subdocs_) {
    uint32_t n;
    subdocs_->GetLiveCount(&n);
    *count = static_cast<int32_t>(n);
  } else {
    *count = 0;
  }
  return *count;
}

int32_t DatabaseCorpus::FirstDocumentIndex(int32_t* index) {
  *index = dbinfo_ ? dbinfo_->Info().lowestIndex : 0;
  return *index;
}

int32_t DatabaseCorpus::LastDocumentIndex(int32_t* index) {
  *index = dbinfo_ ? dbinfo_->Info().highestIndex : DocumentCount() - 1;
  return *index;
}

// Without a database the numbers are taken to run from 0 without gaps, so the next index is plain
// addition, done in 64 bits against overflow. With 10 documents, 7 and a step of 2 give 9, while a
// step of 3 gives -1 for "none".
int32_t DatabaseCorpus::NextDocumentIndex(int32_t* index, int32_t from, int32_t n) {
  if (dbinfo_) {
    *index = dbinfo_->NextLiveIndex(from, n);
  } else {
    int64_t to = static_cast<int64_t>(from) + n;
    *index = to >= 0 && to < DocumentCount() ? static_cast<int32_t>(to) : -1;
  }
  return *index;
}

int32_t DatabaseCorpus::PreviousDocumentIndex(int32_t* index, int32_t from, int32_t n) {
  if (dbinfo_) {
    *index = dbinfo_->PreviousLiveIndex(from, n);
  } else {
    int64_t to = static_cast<int64_t>(from) - n;
    *index = to >= 0 && to < DocumentCount() ? static_cast<int32_t>(to) : -1;
  }
  return *index;
}

// With a database the record must be live; otherwise every number from 0 to the last is valid. The
// unsigned comparison also turns away negative numbers, as -1 becomes 0xFFFFFFFF.
bool DatabaseCorpus::IsDocumentValid(int32_t number) {
  if (dbinfo_) return dbinfo_->IsLive(number) != 0;
  int32_t last;
  LastDocumentIndex(&last);
  // An empty corpus has no valid number (as unsigned, -1 would admit them all).
  return last >= 0 && static_cast<uint32_t>(number) <= static_cast<uint32_t>(last);
}

// Gives null for an empty constraint or a corpus without statistics. The caller owns the set,
// which refers to this corpus and must be deleted before it.
IndexedCorpus_ConstrainedSet* DatabaseCorpus::NewConstrainedSet(const char* constraint) {
  if (!statistics_ || !constraint || !*constraint) return nullptr;
  return new IndexedCorpus_ConstrainedSet(this, constraint);
}

TextDocument* DatabaseCorpus::NewTextDocument(const char* text, int32_t length, int copy) {
  return new CorpusTextDocument(text, length, copy, this, termStore_);
}

BlockPool& CorpusTextDocument::Pool() {
  static BlockPool& pool = NewPool("CorpusTextDocument");
  return pool;
}

TermIterator* CorpusTextDocument::StartTermIteration(int32_t options) {
  return StartTextTermIteration(Text(), store_, static_cast<uint32_t>(options));
}

// Differs from LookupTerm only in the last argument of the look-up, which is 0 for a corpus open
// for update and 1 otherwise. The element is left untouched when nothing is found.
int DatabaseCorpus::FindTerm(const char* text, uint32_t* element) {
  if (!termStore_ || !text) return 0;
  TermRecord record;
  WordRecordArray scratch{};
  if (!termStore_->LookupText(text, &record, &scratch, update_ ? 0 : 1)) return 0;
  *element = record.code;
  return 1;
}

int DatabaseCorpus::LookupTerm(const char* text, uint32_t* element) {
  if (!termStore_ || !text) return 0;
  TermRecord record;
  WordRecordArray scratch{};
  if (!termStore_->LookupText(text, &record, &scratch, 1)) return 0;
  *element = record.code;
  return 1;
}

// Splits a text into its words and returns the element of each one that has a code. The result is
// 1 if at least one is left: of three words with one unknown, two elements come back. The vector
// is emptied first, so a failed call leaves nothing old in it.
int DatabaseCorpus::LookupTermParts(const char* text, std::vector<uint32_t>* elements) {
  elements->clear();
  Morpher* morpher = termStore_ ? termStore_->GetLexicons() : nullptr;
  if (!morpher || !text || !*text) return 0;
  // Read-only for the look-up, so that no word is numbered.
  const int32_t mode = morpher->Mode();
  morpher->SetMode(1);
  WordRecordArray records{};
  try {
    morpher->AnalyzeString(text, &records);
    if (records.count > 0) morpher->VisitRecords(records);
  } catch (...) {
    // The morpher belongs to the term store and goes on being used, so its mode has to be put back
    // on this path too; otherwise later work would stay in the look-up mode.
    morpher->SetMode(mode);
    throw;
  }
  morpher->SetMode(mode);
  for (int32_t i = 0; i < records.count; ++i) {
    const WordRecord* record = records.At(i);
    // Signs, stop words and words no document has get no code: the build passes the first
    // two over, so all are left out, and the parts find a superset of the text's documents.
    if (IsUnknownTermCode(record->code)) continue;
    // As the build numbers a lone lexeme.
    elements->push_back(SingleLexemeCode(record->code) & kElementMask);
  }
  return elements->empty() ? 0 : 1;
}

Term* DatabaseCorpus::GetTerm(const char* text) {
  IX_TRACE("IndexedCorpus", "GetTerm");
  IX_SUBGOAL(Msg8043);
  if (!termStore_ || !text) return nullptr;
  TermRecord record;
  WordRecordArray scratch{};
  if (!termStore_->LookupText(text, &record, &scratch, 1)) return nullptr;
  return new DatabaseTerm(this, record, text, 1.0, 1);
}

// A result of 0 has two causes: the term is unknown, or it is known with a frequency of 0. In the
// second case the element has been set all the same.
int DatabaseCorpus::FindTermFrequency(const char* text, uint32_t* element, uint32_t* frequency) {
  if (!FindTerm(text, element)) return 0;
  return GetTermFrequency(static_cast<int32_t>(*element & kElementMask), frequency);
}

// The kAwaitingPostings flag shares the word with the count and is masked off, so an element that
// has only the flag set gives 0.
int DatabaseCorpus::GetTermFrequency(int32_t element, uint32_t* frequency) {
  *frequency = statistics_ ? statistics_->GetFrequency(element, nullptr) & ~kAwaitingPostings : 0;
  return *frequency != 0;
}

// The element must be known to the statistics; an unknown one is a fatal error, not an empty
// iteration. The pin serves only for this test and is released before the postings are opened.
SubdocIterator* DatabaseCorpus::StartPostingIteration(int32_t element) {
  IX_TRACE("IndexedCorpus", "StartPostingIteration");
  IX_SUBGOAL(Msg8050);
  bool known = false;
  if (statistics_) {
    LRUPin pin;
    known = statistics_->Find(element, &pin) != nullptr;
    pin.Release();
  }
  // known also stays false when there are no statistics at all, so that case is caught here before
  // the pointer is used.
  if (!known) FatalError("StartPostingIteration: Illegal term index");
  return new IndexedCorpus_PostingIterator(this, statistics_->ElementPostings(element));
}

SubdocRegion* DatabaseCorpus::GetSubdocument(uint32_t number) {
  IX_TRACE("IndexedCorpus", "GetSubdocument");
  IX_SUBGOAL(Msg8044);
  int32_t count;
  if (subdocs_) {
    uint32_t n;
    subdocs_->GetLiveCount(&n);
    count = static_cast<int32_t>(n);
  } else {
    count = SubdocCount(&count) & static_cast<int32_t>(kSubdocNumberMask);
  }
  // Only the masked part of the number is compared, while the whole word goes on to the
  // IndexedSubdoc with its upper bits. Numbers count from 0, so with 50 subdocuments 49 is the
  // last one accepted.
  if (static_cast<int32_t>(number & kSubdocNumberMask) >= count) return nullptr;
  return new IndexedSubdoc(number, this);
}

// The returned kind tells how to read the record. Whenever it is NoSummaryKind the record is null
// and the extra size 0, so a caller may test either one.
const SubdocChain* DatabaseCorpus::GetSummary(uint32_t number, SubdocSummary** record, int32_t* extra,
                                              int32_t option) {
  IX_TRACE("IndexedCorpus", "GetSummary");
  *record = nullptr;
  *extra = 0;
  if (!subdocs_) return &NoSummaryKind;
  *record = subdocs_->FindSummary(number & kSubdocNumberMask, option, 0);
  if (!*record) return &NoSummaryKind;
  *extra = subdocs_->GetRecordSize();
  return FoundSummary();
}

double DatabaseCorpus::StatisticsDocumentCount() {
  return statistics_ ? static_cast<double>(statistics_->DocumentCount()) : -1.0;
}

// Gathers the stored objects into one evaluation and leaves the work to the registered evaluator.
// The caller owns the result and must keep the stack alive until the result is deleted, since the
// evaluator was given that stack to work with.
ConstraintResult* DatabaseCorpus::ComputeConstraintResult(const char* constraint, MemoryStack* stack) {
  IX_TRACE("IndexedCorpus", "ComputeConstraintResult");
  IX_SUBGOAL_TEXT(Msg8047, constraint ? constraint : "");
  ConstraintEvaluator* evaluator = Evaluator();
  if (!evaluator) ORV_RAISE(NoConstraintEvaluator);
  // The element ranges of the evaluation go to a temporary store of its own, gone with the
  // scope. The field postings keep no range record of their own here: the range word is 0.
  EltRangeScope ranges(0);
  ConstraintEvaluation evaluation{};
  // The bound comes from the first source there is: the field postings, then the database, then
  // the document count. SettleCounts has set the first from the second.
  if (fieldPostings_)
    evaluation.highestDocument = fieldPostings_->documentBound;
  else if (dbinfo_)
    evaluation.highestDocument = dbinfo_->Info().highestIndex;
  else
    evaluation.highestDocument = DocumentCount() - 1;
  evaluation.statistics = statistics_;
  evaluation.fieldPostings = fieldPostings_;
  evaluation.dbinfo = dbinfo_;
  evaluation.corpus = this;
  return evaluator->Evaluate(constraint, evaluation, stack);
}

// Deletes every document that meets the constraint, run by run. Without update mode, statistics, a
// database or a constraint it does nothing.
void DatabaseCorpus::DeleteConstraintResult(const char* constraint) {
  IX_TRACE("IndexedCorpus", "DeleteConstraintResult");
  IX_SUBGOAL_TEXT(Msg8046, constraint ? constraint : "");
  if (!update_ || !statistics_ || !dbinfo_ || !constraint || !*constraint) return;
  // Declared before the result, so that it is destroyed after it.
  MemoryStack stack(0, 32, SystemAllocator::Instance());
  std::unique_ptr<ConstraintResult> result(ComputeConstraintResult(constraint, &stack));
  if (!result) return;
  result->Rewind(1);
  int32_t first, last;
  int member;
  // No document lies beyond the highest: a run past it is cut there, not walked to its end.
  const int32_t highest = dbinfo_->Info().highestIndex;
  while (result->NextRun(&first, &last, &member)) {
    if (!member) continue;
    // A run from 90 to the int32 limit with 99 as the highest index becomes 90 to 99. A run wholly
    // past the highest ends with n at 0 or below and skips the loop.
    if (last > highest) last = highest;
    if (first < 0) first = 0;
    int64_t n = static_cast<int64_t>(last) - first + 1;
    int64_t d = first;
    while (n > 0) {
      // The postings go first, because finding them needs the record that FreeDocuments gives up.
      // For documents 10 to 19 with no record at 14, this returns 4, documents 10 to 13 are freed,
      // and the loop goes on at 15 with 5 left.
      int32_t k = DeleteDocumentPostings(static_cast<int32_t>(d), static_cast<int32_t>(n));
      if (k > 0) dbinfo_->FreeDocuments(static_cast<int32_t>(d), k);
      // The document that stopped the run has no record: it is stepped over.
      d += k + 1;
      n -= k + 1;
    }
  }
}

int DatabaseCorpus::DeleteDocument(int32_t number) {
  if (!update_ || !dbinfo_) return 0;
  // Postings before record: the fields and the subdocument range are read through the record.
  // Without a record nothing is freed and the result is 0.
  if (DeleteDocumentPostings(number, 1) <= 0) return 0;
  dbinfo_->FreeDocument(number);
  return 1;
}

// Deletes the listed documents, in whatever order they come, and returns how many went. Removals
// are gathered by element and by tag and value while the records are freed one at a time, then
// carried out together at the end, so the postings still name deleted documents until removeValues
// has run.
int32_t DatabaseCorpus::DeleteDocuments(const std::vector<int32_t>& numbers) {
  if (!update_ || !dbinfo_) return 0;
  // Only this class offers the removal of a whole document set. With other field postings build is
  // null, values are removed one document at a time, and removals stays empty, so removeValues
  // does not reach the null pointer.
  auto* build = dynamic_cast<BuildFieldPostings*>(fieldPostings_);
  // A value's set was rewritten once per document: an update that replaces many documents of one
  // value (a date, a size) rewrote that set as many times.
  ValueRemovals removals;
  // A term's list was walked once per document: a word of most documents was walked as many
  // times as documents went.
  PostingRemovals postings;
  auto removeValues = [&] {
    for (auto& [element, ranges] : postings)
      statistics_->RemovePostingRanges(static_cast<int32_t>(element), ranges.first.data(), ranges.second.data(),
                                       static_cast<int32_t>(ranges.first.size()));
    postings.clear();
    for (auto& [key, documents] : removals) {
      // The documents were noted in the caller's order, so they are put in ascending order before
      // runs are formed from them.
      std::sort(documents.begin(), documents.end());
      DocumentRuns removed(documents, kWideDocumentBound);
      build->RemoveDocumentSet(key.first, key.second, &removed);
    }
    removals.clear();
  };
  int32_t deleted = 0;
  try {
    for (int32_t number : numbers) {
      // Tested for each number just before its turn, after the documents ahead of it in the list
      // have been freed.
      if (number < 0 || !IsDocumentValid(number)) continue;
      if (DeleteDocumentPostings(number, 1, build ? &removals : nullptr, statistics_ ? &postings : nullptr) <= 0)
        continue;
      dbinfo_->FreeDocument(number);
      ++deleted;
    }
  } catch (...) {
    // The documents deleted before the failure leave their terms' lists and values' sets as one
    // by one.
    try {
      // A second failure in here is swallowed, so that the rethrow below reports the first one.
      removeValues();
    } catch (...) {
    }
    throw;
  }
  removeValues();
  return deleted;
}

int32_t DatabaseCorpus::DeleteDocumentPostings(int32_t first, int32_t count) {
  return DeleteDocumentPostings(first, count, nullptr);
}

// Takes a run of documents out of the statistics and field postings and returns how many had a
// record, stopping at the first without one. The records stay: the caller must free that many
// afterwards. Where removals or postings is given, the work is only noted there and the caller
// must carry it out.
int32_t DatabaseCorpus::DeleteDocumentPostings(int32_t first, int32_t count, ValueRemovals* removals,
                                               PostingRemovals* postings) {
  IX_TRACE("IndexedCorpus", "DeleteDocumentPostings");
  IX_SUBGOAL(Msg8048);
  if (!dbinfo_) return 0;
  // Gathers the element words of the whole run, so that after the loop one subdocument range is
  // taken out of each list.
  HshStkMap elements(4, 0, &ElementKey, &CompareElements, 1, 1, &FindSlotBinary, 500, 4000, &HashElement);
  int32_t processed = 0;
  uint32_t rangeStart = 0, lastSubdoc = 0;
  for (int64_t d = first; d < static_cast<int64_t>(first) + count; ++d) {
    DocumentRecord record;
    if (!dbinfo_->GetDocumentInfo(static_cast<int32_t>(d), &record)) break;
    // Never below 0: the statistics reader refuses a negative count as damage.
    if (statistics_) statistics_->SetDocumentCount(std::max(0, statistics_->OwnDocumentCount() - record.termCount));
    // The elements are cut by a single range from the first document's first subdocument to the
    // last document's last, which relies on the run's documents being numbered one after another.
    // Documents starting at 100 with 3 and at 103 with 2 give 104 here and the range 100 up to,
    // but not including, 105.
    lastSubdoc = (static_cast<uint32_t>(record.firstTerm) & kSubdocNumberMask) + static_cast<uint32_t>(record.termCount) - 1;
    if (processed == 0) rangeStart = static_cast<uint32_t>(record.firstTerm);
    ++processed;
    std::unique_ptr<IndexedDocument> document(GetIndexedDocument(static_cast<int32_t>(d)));
    // The document still counts as processed, since its record was found and its subdocuments lie
    // within the range.
    if (!document) continue;
    std::unique_ptr<FieldIterator> fields(document->StartFieldIteration(0));
    FieldRegion* region;
    while (fields->Next(&region)) {
      std::unique_ptr<FieldRegion> field(region);
      int32_t tag = field->GetTag();
      int32_t kind = GetFieldKind(tag);
      // Fields of this kind are indexed by their element words, which must be read again from the
      // text; the kinds below have a single value per document.
      if (kind == 0x100) {
        // A field without a setting of its own was indexed with the database's default, and
        // with numbers unless the build skips them: its terms are read again the same way.
        uint32_t setting = GetLexiconSetting(tag);
        if (!setting) setting = dbinfo_->defaultParseOptions | (dbenv::BuildSkipNumbers ? 0u : kKeepNumbersBit);
        if (Collector()) Collector()->Collect(field.get(), setting, &elements);
      } else if ((kind == 0x200 || kind == 0x300) && fieldPostings_) {
        int32_t value;
        if (!field->GetValue(&value)) continue;
        // Noted under tag and value, so that the caller can take all documents of one value out in
        // one go.
        if (removals)
          (*removals)[{tag, value}].push_back(static_cast<int32_t>(d));
        else
          fieldPostings_->RemovePostings(tag, value, static_cast<int32_t>(d), static_cast<int32_t>(d));
      }
    }
  }
  if (processed > 0 && statistics_) {
    // The end is exclusive: one past the last subdocument.
    uint32_t end = (lastSubdoc & kSubdocNumberMask) + 1;
    std::unique_ptr<MapCursor> cursor(elements.NewCursor(nullptr, nullptr, nullptr));
    char* entry;
    while (cursor->Next(&entry)) {
      uint32_t element;
      std::memcpy(&element, entry, 4);
      if (postings) {
        // Starts and ends are kept in two parallel vectors, so both must grow together.
        auto& ranges = (*postings)[element];
        ranges.first.push_back(rangeStart);
        ranges.second.push_back(end);
      } else {
        statistics_->RemovePostings(static_cast<int32_t>(element), &rangeStart, &end);
      }
    }
  }
  IX_SUBGOAL_NUMBER(Msg8049, processed);
  return processed;
}

// IndexedCorpus_SubdocIterator

BlockPool& IndexedCorpus_SubdocIterator::Pool() {
  static BlockPool& pool = NewPool("IndexedCorpus_SubdocIterator");
  return pool;
}

// Three cases: no document walks all subdocuments from 0, a document of this corpus walks its own
// range, and a document of another corpus gives an empty walk, as its numbers would mean nothing
// here.
IndexedCorpus_SubdocIterator::IndexedCorpus_SubdocIterator(DatabaseCorpus* corpus, Document* document)
    : corpus_(corpus), next_(0), remaining_(0) {
  IX_TRACE("IndexedCorpus_SubdocIterator", "IndexedCorpus_SubdocIterator");
  if (!document) {
    int32_t count;
    remaining_ = corpus->SubdocCount(&count) & static_cast<int32_t>(kSubdocNumberMask);
  } else if (document->GetCorpus() == corpus) {
    document->GetSubdocRange(&next_, &remaining_);
  } else {
    next_ = 0xFFFFFFFFu;
    remaining_ = 0;
  }
}

bool IndexedCorpus_SubdocIterator::Next(SubdocRegion** subdoc) {
  while (remaining_ > 0) {
    SubdocRegion* s = corpus_->GetSubdocument(next_);
    // Both counters move before the null test, so a number without a subdocument is stepped over
    // and not tried again. The caller owns what is handed out.
    --remaining_;
    ++next_;
    if (s) {
      *subdoc = s;
      return true;
    }
  }
  return false;
}

// IndexedCorpus_PostingIterator

BlockPool& IndexedCorpus_PostingIterator::Pool() {
  static BlockPool& pool = NewPool("IndexedCorpus_PostingIterator");
  return pool;
}

IndexedCorpus_PostingIterator::IndexedCorpus_PostingIterator(DatabaseCorpus* corpus, ElementIterator* postings)
    : corpus_(corpus), postings_(postings) {
  IX_TRACE("IndexedCorpus_PostingIterator", "IndexedCorpus_PostingIterator");
}

// The iterator took over the element iterator given to its constructor; deleting null is harmless.
IndexedCorpus_PostingIterator::~IndexedCorpus_PostingIterator() { delete postings_; }

bool IndexedCorpus_PostingIterator::NextPosting(uint32_t* posting) {
  char* element;
  if (!postings_ || !postings_->Next(&element)) return false;
  std::memcpy(posting, element, 4);
  return true;
}

// True means that a posting was read. The subdocument comes from GetSubdocument, which gives null
// for a number past the count, so a caller has to test the pointer too.
bool IndexedCorpus_PostingIterator::Next(SubdocRegion** subdoc) {
  uint32_t posting;
  if (!NextPosting(&posting)) return false;
  *subdoc = corpus_->GetSubdocument(posting);
  return true;
}

// IndexedCorpus_TermIterator

BlockPool& IndexedCorpus_TermIterator::Pool() {
  static BlockPool& pool = NewPool("IndexedCorpus_TermIterator");
  return pool;
}

IndexedCorpus_TermIterator::IndexedCorpus_TermIterator(DatabaseCorpus* corpus, uint32_t options, char* text,
                                                       int32_t textOffset, int32_t summaryWord, int ownsText)
    : corpus_(corpus), text_(text), textOffset_(textOffset), summaryWord_(summaryWord), ownsText_(ownsText) {
  IX_TRACE("IndexedCorpus_TermIterator", "IndexedCorpus_TermIterator");
  try {
    terms_ = new Text_TermIterator(text_, corpus->GetTermStore(), options);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so text handed over has
    // to be freed here.
    if (ownsText_) std::free(text_);
    throw;
  }
}

IndexedCorpus_TermIterator::~IndexedCorpus_TermIterator() {
  // Goes before the text, which the term iterator was built on.
  delete terms_;
  if (ownsText_) std::free(text_);
}

bool IndexedCorpus_TermIterator::Next(Term** term) { return terms_ && terms_->Next(term); }

// IndexedCorpus_ConstrainedSet

IndexedCorpus_ConstrainedSet::IndexedCorpus_ConstrainedSet(DatabaseCorpus* corpus, const char* constraint)
    : dbinfo_(corpus->GetDBInfo()), corpus_(corpus), stack_(new MemoryStack(0, 32, SystemAllocator::Instance())) {
  IX_TRACE("IndexedCorpus_ConstrainedSet", "IndexedCorpus_ConstrainedSet");
  try {
    result_ = corpus->ComputeConstraintResult(constraint, stack_);
  } catch (...) {
    // As the constructor has not finished, the destructor will not run and the stack must be freed
    // here.
    delete stack_;
    throw;
  }
  if (result_) result_->Rewind(1);
}

IndexedCorpus_ConstrainedSet::~IndexedCorpus_ConstrainedSet() {
  // The result goes before the stack it was computed with.
  delete result_;
  delete stack_;
}

// The argument is a place among the members, not a document number. With member runs 5 to 7 and 10
// to 12, place 4 passes the first run, leaving 1, and gives document 11. Null comes back past the
// end.
Document* IndexedCorpus_ConstrainedSet::GetDocument(int32_t i) {
  IX_TRACE("IndexedCorpus_ConstrainedSet", "GetDocument");
  IX_SUBGOAL(Msg8042);
  if (i < 0 || !result_) return nullptr;
  // The result has a single run cursor, which the document iterators of this set use as well. Do
  // not call this in the middle of such a walk, as it would move the iterator's place.
  result_->Rewind(1);
  int64_t rest = i;
  int32_t first, last;
  int member;
  while (rest >= 0 && result_->NextRun(&first, &last, &member)) {
    if (!member) continue;
    if (rest <= static_cast<int64_t>(last) - first) return corpus_->GetDocument(static_cast<uint32_t>(first + rest));
    rest -= static_cast<int64_t>(last) - first + 1;
  }
  return nullptr;
}

int32_t IndexedCorpus_ConstrainedSet::DocumentCount() {
  if (!result_) return 0;
  int32_t first, last;
  // When the set is one explicit range the count follows from its ends, both included: 5 to 7
  // gives 3.
  if (result_->ExplicitRange(&first, &last)) return last - first + 1;
  return result_->DocumentCount();
}

// The iterator keeps a pointer to this set and reads its result at every step, so the set must
// outlive it. The caller owns the iterator.
ConstrainedSet_DocIterator* IndexedCorpus_ConstrainedSet::NewDocumentIterator() {
  return new ConstrainedSet_DocIterator(this);
}

TermStore* IndexedCorpus_ConstrainedSet::GetTermStore() { return corpus_->GetTermStore(); }

// ConstrainedSet_DocIterator

BlockPool& ConstrainedSet_DocIterator::Pool() {
  static BlockPool& pool = NewPool("ConstrainedSet_DocIterator");
  return pool;
}

ConstrainedSet_DocIterator::ConstrainedSet_DocIterator(IndexedCorpus_ConstrainedSet* set) : set_(set) {
  IX_TRACE("ConstrainedSet_DocIterator", "ConstrainedSet_DocIterator");
  ConstraintResult* result = set->Result();
  if (!result) return;
  result->Rewind(1);
  // Takes one number before any document is read; the first document tried gets the next.
  position_ = counter_++;
  int member = 0;
  haveRun_ = result->NextRun(&current_, &last_, &member);
  // The first run may be one of non-members; the one after it is then taken as the first member
  // run.
  if (haveRun_ && !member) haveRun_ = result->NextRun(&current_, &last_, &member);
}

// Hands out the documents of the current member run one by one and moves to the next member run
// when it is used up. Numbers for which the corpus gives no document are passed over.
bool ConstrainedSet_DocIterator::NextDoc(Document** document) {
  ConstraintResult* result = set_->Result();
  int32_t highest;
  set_->Corpus()->LastDocumentIndex(&highest);
  while (haveRun_) {
    // Beyond the highest document a run holds nothing to hand out.
    if (last_ > highest) last_ = highest;
    while (current_ <= last_) {
      int32_t d = current_++;
      Document* doc = set_->Corpus()->GetDocument(static_cast<uint32_t>(d));
      // Counted for every number tried, also when no document comes back, so positions can have
      // gaps and are not a count of the documents handed out.
      position_ = counter_++;
      if (doc) {
        // Only indexed documents can hold their place in the set; others are handed out without
        // it.
        if (auto* indexed = dynamic_cast<IndexedDocument*>(doc)) indexed->SetPlacement(set_, position_);
        *document = doc;
        return true;
      }
    }
    // Over the non-member run that follows to the next member run.
    int member;
    haveRun_ = result->NextRun(&current_, &last_, &member);
    // The member flag is not tested, so this relies on member and non-member runs strictly
    // alternating. If the result ends after either step, the walk is over.
    if (haveRun_) haveRun_ = result->NextRun(&current_, &last_, &member);
  }
  return false;
}

}  // namespace orvane
