#include "index/mrgxact.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "constraint/bldcnstr.h"
#include "corpus/dbinfo.h"
#include "index/blddbaux.h"
#include "index/dbaux.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/mrgstats.h"
#include "index/ixcorpus.h"
#include "ixgoals.h"
#include "ovkit/exception.h"
#include "ovkit/filetable.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovkit/strutil.h"
#include "ovkit/xactlog.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/objectft.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("MRGXACT");
  return module;
}

const int kModuleReady = (Module(), 1);

std::ostream* Progress() { return Module()->Stream(GoalMode); }
std::ostream* Warnings() { return Module()->Stream(WarningMode); }

void Line(std::ostream* out, const std::string& text) {
  if (!out) return;
  *out << text << '\n';
  out->flush();
}

// One counted callback: the opening line on the first call, then the count.
int Counted(int64_t* counter, int64_t step, const char* opening, const char* label) {
  std::ostream* out = Progress();
  if (*counter == 0 && opening) Line(out, opening);
  *counter += step;
  if (out) Line(out, std::string(label) + std::to_string(*counter));
  return 1;
}

}  // namespace

ProgressHook gMergeFieldProgress{nullptr, nullptr, 5};
ProgressHook gMergeSubdocProgress{nullptr, nullptr, 500};

MergeProgress& MergeCounters() {
  static MergeProgress counters;
  return counters;
}

int KnownCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "KnownCallback");
  return Counted(&MergeCounters().knownTerms, static_cast<ProgressHook*>(argument)->interval,
                 "Starting known terms", "Known terms: ");
}

int UnknownCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "UnknownCallback");
  return Counted(&MergeCounters().unknownTerms, static_cast<ProgressHook*>(argument)->interval,
                 "Starting unknown terms", "Unknown terms: ");
}

int PhraseCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "PhraseCallback");
  return Counted(&MergeCounters().phrases, static_cast<ProgressHook*>(argument)->interval, "Starting phrases",
                 "Phrases: ");
}

int FieldCallback(int32_t, void*) {
  IX_TRACE("MergeTransaction", "FieldCallback");
  return Counted(&MergeCounters().fields, gMergeFieldProgress.interval, "Starting fields", "Fields: ");
}

int SubdocCallback(int32_t, void*) {
  IX_TRACE("MergeTransaction", "SubdocCallback");
  return Counted(&MergeCounters().subdocs, gMergeSubdocProgress.interval, "Starting subdocs", "Subdocs: ");
}

int PostingCallback(int32_t, void* argument) {
  IX_TRACE("MergeTransaction", "PostingCallback");
  MergeProgress& counters = MergeCounters();
  counters.postings += gPostingsProgress.interval;
  if (std::ostream* out = Progress()) {
    *out << "Postings: " << counters.postings;
    // The argument names the statistics of the running merge, when it has them.
    if (auto* statistics = static_cast<IDFStatistics**>(argument)) {
      auto misses = [](IDFStatistics* s) -> int64_t {
        auto* e = dynamic_cast<EltStatistics*>(s);
        return e ? e->Cache().PageReads() : 0;
      };
      auto* postings = statistics[1] ? dynamic_cast<IDFWeights*>(statistics[1]->Postings()) : nullptr;
      *out << " mrg stat cache misses: " << misses(statistics[0])
           << " dst stat cache misses: " << misses(statistics[1])
           << " dst postings cache misses: " << (postings ? postings->PageReads() : 0);
    }
    *out << '\n';
    out->flush();
  }
  return 1;
}

std::string IdentityConstraint(const char* field, const char* value) {
  return HasTermConstraint(field ? field : "", value ? value : "");
}

IndexedCorpus_ConstrainedSet* ApplyConstraint(const char* field, const char* value, DatabaseCorpus* corpus) {
  IX_TRACE("MergeTransaction", "ApplyConstraint");
  // The value goes in as a length-prefixed literal: quotes, parentheses and trail bytes 0x5C
  // or 0x7C cannot change the structure of the constraint.
  std::string text = IdentityConstraint(field, value);
  try {
    return corpus->NewConstrainedSet(text.c_str());
  } catch (const Exception& e) {
    if (std::ostream* out = Warnings()) {
      std::ostringstream printed;
      e.Print(printed);
      Line(out, "Unable to parse/compile constraint " + text + " (Caught exception: " + printed.str() + ")");
    }
    return nullptr;
  }
}

namespace {

// The identity texts of destination documents, white space collapsed as the values are, each
// read once for the whole merge: many values share their common words, and so their candidates.
class IdentityTexts {
 public:
  // Candidates beyond which every destination text is read at once, and found by its text.
  static constexpr size_t kManyCandidates = 64;

  IdentityTexts(DatabaseCorpus* corpus, int32_t tag) : corpus_(corpus), tag_(tag) {}
  bool Is(uint32_t number, const std::string& value) {
    auto found = texts_.find(number);
    if (found == texts_.end()) found = texts_.emplace(number, Read(number)).first;
    return found->second == value;
  }
  bool AllRead() const { return allRead_; }
  void ReadAll() {
    int32_t d;
    for (corpus_->FirstDocumentIndex(&d); d >= 0; corpus_->NextDocumentIndex(&d, d, 1)) {
      if (!corpus_->IsDocumentValid(d)) continue;
      const uint32_t number = static_cast<uint32_t>(d);
      auto found = texts_.find(number);
      if (found == texts_.end()) found = texts_.emplace(number, Read(number)).first;
      byText_.emplace(found->second, number);
    }
    allRead_ = true;
  }
  // The live documents whose text is the value, once all are read.
  std::vector<uint32_t> Find(const std::string& value) const {
    std::vector<uint32_t> numbers;
    auto [first, last] = byText_.equal_range(value);
    for (auto it = first; it != last; ++it) numbers.push_back(it->second);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  void Forget(uint32_t number) {
    auto found = texts_.find(number);
    if (found == texts_.end()) return;
    auto [first, last] = byText_.equal_range(found->second);
    for (auto it = first; it != last;) it = it->second == number ? byText_.erase(it) : std::next(it);
  }

 private:
  std::string Read(uint32_t number) {
    TxBuffer buffer(32, SystemAllocator::Instance());
    if (corpus_->GetFieldText(static_cast<int32_t>(number), tag_, &buffer, " ") <= 0 || !buffer.CString())
      return std::string();
    std::string text(buffer.CString(), static_cast<size_t>(buffer.Length()));
    text.resize(StrUtil::CompressWhitespace(text.data(), text.data(), static_cast<uint32_t>(text.size()), 0));
    return text;
  }

  DatabaseCorpus* corpus_;
  int32_t tag_;
  std::unordered_map<uint32_t, std::string> texts_;
  std::unordered_multimap<std::string, uint32_t> byText_;
  bool allRead_ = false;
};

}  // namespace

int32_t EliminateDuplicates(const char* field, DatabaseCorpus* destination, DatabaseCorpus* source,
                            int64_t documentsPerMerged) {
  IX_TRACE("MergeTransaction", "EliminateDuplicates");
  std::string name = field ? field : "";
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  Line(Progress(), "Identity Field Name: " + name);
  DBInfo* info = destination->GetDBInfo();
  if (!info) {
    Line(Warnings(), "% No Fields Found, continuing without removals");
    return 0;
  }
  // The source's own table gives the code of its documents' values.
  DBInfo* sourceInfo = source->GetDBInfo();
  int32_t tag = (sourceInfo ? sourceInfo : info)->GetTag(name.c_str());
  IdentityTexts identities(destination, info->GetTag(name.c_str()));
  int32_t deleted = 0;
  // A look-up walks every document holding each word of the value, and values such as paths
  // share words that every document holds, while reading one text costs about what a few steps
  // of that walk do: with many documents merged, all texts are read before the first look-up.
  if (documentsPerMerged > 0 &&
      static_cast<int64_t>(source->DocumentCount()) * documentsPerMerged >= destination->DocumentCount())
    identities.ReadAll();
  int32_t index;
  for (source->FirstDocumentIndex(&index); index >= 0; source->NextDocumentIndex(&index, index, 1)) {
    if (!source->IsDocumentValid(index)) continue;
    TxBuffer value(32, SystemAllocator::Instance());
    int32_t count = source->GetFieldText(index, tag, &value, " ");
    std::string text = value.CString() ? std::string(value.CString(), static_cast<size_t>(value.Length())) : "";
    text.resize(StrUtil::CompressWhitespace(text.data(), text.data(), static_cast<uint32_t>(text.size()), 0));
    if (count != 1) {
      Line(Warnings(), "% fieldCount is not 1; skipping this document (" + text + ")");
      continue;
    }
    // An empty value names no document (the destination's documents without one would match).
    if (text.empty()) continue;
    // The numbers first: deleting while walking the set would change what it walks. A value
    // of several words finds every document holding those words: only a document whose value
    // is the same text is a duplicate. Once values share so many candidates, the destination's
    // texts are read once and the rest found by their text, so that the work grows with the
    // merged documents, not with their candidates.
    std::vector<uint32_t> numbers;
    if (identities.AllRead()) {
      numbers = identities.Find(text);
    } else {
      std::unique_ptr<IndexedCorpus_ConstrainedSet> results(ApplyConstraint(name.c_str(), text.c_str(), destination));
      if (!results) continue;
      std::vector<uint32_t> candidates;
      {
        std::unique_ptr<ConstrainedSet_DocIterator> it(results->NewDocumentIterator());
        Document* doc;
        while (it->NextDoc(&doc)) {
          candidates.push_back(doc->DocumentNumber());
          delete doc;
        }
      }
      if (candidates.size() > IdentityTexts::kManyCandidates) {
        identities.ReadAll();
        numbers = identities.Find(text);
      } else {
        for (uint32_t number : candidates)
          if (identities.Is(number, text)) numbers.push_back(number);
      }
    }
    for (uint32_t number : numbers) {
      Line(Progress(), "[Deleting duplicate document " + text + "]");
      if (destination->DeleteDocument(static_cast<int32_t>(number))) {
        ++deleted;
        identities.Forget(number);
      } else {
        Line(Warnings(), "? Could not delete " + text);
      }
    }
  }
  return deleted;
}

}  // namespace orvane

namespace orvane {

namespace {

TermStoreMerger*& InstalledTermMerger() {
  static TermStoreMerger* merger = nullptr;
  return merger;
}

DocumentMerger*& InstalledDocumentMerger() {
  static DocumentMerger* merger = nullptr;
  return merger;
}

// Puts the process-wide hooks back as they were when the merge leaves, also by an exception.
struct SavedHooks {
  ProgressHook postings = gPostingsProgress, fields = gMergeFieldProgress, subdocs = gMergeSubdocProgress;
  TransactionLog* current = TransactionLog::current;
  ~SavedHooks() {
    gPostingsProgress = postings;
    gMergeFieldProgress = fields;
    gMergeSubdocProgress = subdocs;
    TransactionLog::current = current;
  }
};

}  // namespace

TermStoreMerger* SetTermStoreMerger(TermStoreMerger* merger) {
  TermStoreMerger* previous = InstalledTermMerger();
  InstalledTermMerger() = merger;
  return previous;
}

DocumentMerger* SetDocumentMerger(DocumentMerger* merger) {
  DocumentMerger* previous = InstalledDocumentMerger();
  InstalledDocumentMerger() = merger;
  return previous;
}

MergeTransaction::MergeTransaction(int32_t logPages, LocalOVPOL* programPolicy, int32_t fillHoles,
                                   TransactionLockPolicy* lockPolicy, const char* destinationDirectory,
                                   const char* destinationName, const char* sourceDirectory, const char* sourceName,
                                   int32_t sourcePages, const char* identityField, int32_t bufferPages,
                                   const Path* dataPath)
    : LockPolicyTransaction(lockPolicy, logPages < 32 ? 32 : logPages, PolicyOptions::CachingPageSize,
                            destinationDirectory, destinationName, dataPath),
      programPolicy_(programPolicy),
      fillHoles_(fillHoles),
      destinationDirectory_(destinationDirectory),
      destinationName_(destinationName),
      sourceDirectory_(sourceDirectory),
      sourceName_(sourceName),
      sourcePages_(sourcePages),
      identityField_(identityField),
      bufferPages_(bufferPages),
      dataPath_(dataPath) {}

LRUCache* TransactionCache(int32_t pageSize, std::unique_ptr<LRUCache>* own) {
  if (LRUCache* shared = LocalOVPOL::SharedCache()) return shared;
  *own = std::make_unique<LRUCache>(64, pageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  return own->get();
}

TransactionLog* MergeTransaction::MakeChanges() {
  IX_TRACE("MergeTransaction", "MakeChanges");
  SavedHooks saved;
  const int32_t pageSize = pageSize_;
  std::unique_ptr<LRUCache> ownCache;
  LRUCache* sharedCache = TransactionCache(pageSize, &ownCache);
  // Both databases are opened with their lexicons and morphers: terms are merged by their
  // texts, and the identity values are looked up as terms.
  std::unique_ptr<DatabaseTermRoles> ownTermRoles;
  ObjectFileSupport* termStores = termStoreMaker_;
  if (!termStores) {
    ownTermRoles = std::make_unique<DatabaseTermRoles>(programPolicy_);
    termStores = ownTermRoles->TermStoreMaker();
  }
  DatabaseRolePolicy destinationPolicy(sharedCache, pageSize, termStores);

  TransactionLog* log = OrvaneTransaction::MakeChanges();
  TransactionLog::current = log;

  // Released in reverse order: the corpora before their tables, the source's page cache last.
  std::unique_ptr<LRUCache> sourceCache;
  // The tables release their objects through the policies' makers.
  std::unique_ptr<DatabaseRolePolicy> sourcePolicy;
  std::unique_ptr<CorpusFileTable> destinationTable, sourceTable;
  std::unique_ptr<DatabaseCorpus> destination, source;
  // The merges write each byte of it before they read it: left unfilled, its pages that a small
  // merge never reaches are never touched.
  std::unique_ptr<char[]> buffer;
  int32_t bufferBytes = 0;

  destinationTable.reset(CorpusFileTable::Open(destinationDirectory_, sharedCache, destinationName_, 1, dataPath_));
  {
    IX_SUBGOAL(Msg8039);
    destination = std::make_unique<LocalIndexedCorpus>(&destinationPolicy, destinationDirectory_, destinationTable.get(), 1, 0,
                                                       nullptr);
  }
  {
    // The transaction's lock keeps every writer out and readers change no text: the replaced
    // texts the deletions read again are looked up by name once, not at each document's field.
    TextFilesHeldStill still;
    deleted_ += destination->DeleteDocuments(toDelete_);
  }
  if (!sourceName_) {
    performed_ = kNotRun;
    destinationTable->SaveIn(1);
    return log;
  }

  // The source is read through a cache of its own and kept out of the change log.
  sourceCache = std::make_unique<LRUCache>(sourcePages_ < 32 ? 32 : sourcePages_,
                                           pageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  TransactionLog::current = nullptr;
  sourcePolicy = std::make_unique<DatabaseRolePolicy>(sourceCache.get(), pageSize, termStores);
  sourceTable.reset(CorpusFileTable::Open(sourceDirectory_, sourceCache.get(), sourceName_, 1, dataPath_));
  {
    IX_SUBGOAL(Msg8040);
    source = std::make_unique<LocalIndexedCorpus>(sourcePolicy.get(), sourceDirectory_, sourceTable.get(), 1, 0,
                                                  nullptr);
  }
  // The destination's changes from here on belong to the transaction.
  TransactionLog::current = log;

  if (identityField_ && *identityField_) duplicates_ = EliminateDuplicates(identityField_, destination.get(), source.get());

  auto* mergePostings = static_cast<TermFrequencies*>(
      sourceTable->LookupObject(MergePostingsRole, sourcePolicy->TermFrequenciesMaker(), 0));
  IDFStatistics* statistics[2] = {source->Statistics(), destination->Statistics()};

  if (PolicyOptions::CallbackPostings != 0) {
    gPostingsProgress = {PostingCallback, statistics, PolicyOptions::CallbackPostings};
    gMergeFieldProgress = {FieldCallback, nullptr, gMergeFieldProgress.interval};
  }
  if (PolicyOptions::CallbackSubdocs != 0)
    gMergeSubdocProgress = {SubdocCallback, nullptr, PolicyOptions::CallbackSubdocs};

  int64_t bytes = static_cast<int64_t>(bufferPages_ > 0 ? bufferPages_ : 1) * pageSize;
  if (bytes > INT32_MAX) Sysmem::ThrowMemoryExhausted();
  buffer.reset(new (std::nothrow) char[static_cast<size_t>(bytes)]);
  if (!buffer) Sysmem::ThrowMemoryExhausted();
  bufferBytes = static_cast<int32_t>(bytes);

  TermStoreMerger* terms = InstalledTermMerger();
  if (!terms) ORV_RAISE(FatalException, "No term merge installed", "MergeTransaction");
  auto mergeTerms = [&]() {
    return terms->MergeTerms(source->GetTermStore(), destination->GetTermStore(), buffer.get(), bufferBytes);
  };

  if (!statistics[0] || !statistics[1]) {
    mergeTerms();
    performed_ = kTermsOnly;
  } else if (!mergePostings) {
    IDFMerge merge(statistics[0], statistics[1]);
    merge.Merge(mergeTerms());
    performed_ = kFrequencies;
  } else {
    // Refused before anything reaches the destination.
    if (source->GetFieldPostings() && !destination->GetFieldPostings())
      ORV_RAISE(FatalException, "Cannot add field postings unless already there!", "MergeTransaction");
    auto* mergeSource = dynamic_cast<MergeStatistics*>(statistics[0]);
    if (!mergeSource) ORV_RAISE(FatalException, "Source statistics are not merge statistics", "MergeTransaction");
    DocumentMerger* documents = InstalledDocumentMerger();
    if (!documents) ORV_RAISE(FatalException, "No document merge installed", "MergeTransaction");
    std::vector<int32_t> pairs = mergeTerms();
    firstNewDocument_ = documents->MergeDocuments(source.get(), destination.get(), fillHoles_);
    PostingsMerge merge(mergeSource, statistics[1], mergePostings, buffer.get(), bufferBytes,
                        static_cast<uint32_t>(firstNewDocument_),
                        documents->SubdocumentMap());
    merge.Merge(pairs);
    performed_ = kFull;
  }

  buffer.reset();
  destinationTable->SaveIn(1);
  return log;
}

}  // namespace orvane
