/*
 * Feeds the term occurrences of documents into a frequency collector and keeps a small record of
 * totals for each document. There are two routes: walking subdocuments and their terms directly,
 * or first collecting the terms into a cache and then replaying that cache document by document.
 * The overloads choose the route from the parse options, the term store and the presence of a
 * cache. On both routes a document's postings are added first, then its total is kept, then it is
 * reported as recorded, and finally a progress hook may stop the run.
 */
#include "index/idf.h"

#include <memory>

#include "index/idfstats.h"
#include "index/indexmsgs.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"
#include "ovkit/msgreg.h"

#define IDF_SUBGOAL(message) ::orvane::Goal0 idfSub_(&orvGoalLocation_, message)

namespace orvane {

SubdocHook gSubdocProgress;

namespace {

TraceModule& Module() {
  static TraceModule module("IDF");
  return module;
}

const int kModuleReady = (Module(), 1);

// The cache route needs bit 2 of parseKind and a term store whose TermCacheTest returns 0. Callers
// also check that they were given a cache.
bool CollectFirst(const IndexOptions& options, IndexTermStore* terms) {
  return (options.parseKind & 2) != 0 && terms && terms->TermCacheTest() == 0;
}

// Subterms of these two kinds are dropped unless their flag is set; other kinds pass.
bool Admitted(int32_t kind, int32_t flags) {
  if (kind == IDF::kSubtermKind5) return (flags & IDF::kAdmitKind5) != 0;
  if (kind == IDF::kSubtermKind6) return (flags & IDF::kAdmitKind6) != 0;
  return true;
}

ElementPosting CachePosting(int32_t element, int32_t count, int32_t weight, int32_t document) {
  // The count is clamped to 1 .. kMaxFrequency and stored less one above bit 28, next to the
  // document number. Count 2 in document 7 gives 0x10000007, and a count of 0 is stored like 1.
  // Weights are in 1/256 units, so 256 becomes 1.0.
  int32_t f = count < 1 ? 1 : (count > TermFrequencies::kMaxFrequency ? TermFrequencies::kMaxFrequency : count);
  uint32_t word = (static_cast<uint32_t>(document) & kDocumentMask) | (static_cast<uint32_t>(f - 1) << 28);
  return {element, word, weight / 256.0};
}

int32_t* FreshRecord(SubdocRecords* store, int32_t document) {
  int32_t* record = store->DocumentRecord(document);
  if (!record) InvalidArgumentError("(record != 0)", "IDF::ComputeIndex");
  // The caller adds up the term total here, so a value from an earlier run must not remain.
  record[2] = 0;
  return record;
}

}  // namespace

void IDF::ComputeIndex(IndexDocumentSet* set, SubdocRecords* store, IndexTermStore* terms, IndexingTermCache* cache,
                       TermFrequencies* frequencies, const IndexOptions& options) {
  ORV_GOAL("query", "IDF", "ComputeIndex");
  IDF_SUBGOAL(Msg8032);
  if (CollectFirst(options, terms) && cache) {
    terms->CollectCorpusTermStatistics(set, cache, store, options.parseFlags);
    ComputeIndex(store, terms, cache, frequencies, options);
    return;
  }
  std::unique_ptr<IndexSubdocIterator> subdocs(set->NewSubdocIterator(0));
  ComputeIndex(subdocs.get(), store, terms, cache, frequencies, options);
}

void IDF::ComputeIndex(IndexSubdocIterator* subdocs, SubdocRecords* store, IndexTermStore* terms, IndexingTermCache* cache,
                       TermFrequencies* frequencies, const IndexOptions& options) {
  ORV_GOAL("query", "IDF", "ComputeIndex");
  IDF_SUBGOAL(Msg8033);
  if (CollectFirst(options, terms) && cache) {
    terms->CollectTermStatistics(subdocs, cache, store, options.parseFlags);
    ComputeIndex(store, terms, cache, frequencies, options);
  } else {
    ComputeIndex(subdocs, store, terms, frequencies, options);
  }
}

void IDF::ComputeIndex(IndexSubdocIterator* subdocs, SubdocRecords* store, IndexTermStore* terms,
                       TermFrequencies* frequencies, const IndexOptions& options) {
  ORV_GOAL("query", "IDF", "ComputeIndex");
  IDF_SUBGOAL(Msg8034);
  (void)terms;
  SubdocHook hook = gSubdocProgress;
  int32_t every = hook.interval > 0 ? hook.interval : 100;
  int32_t seen = 0;
  IndexSubdoc* next;
  while (subdocs->Next(&next)) {
    // The iterators hand over ownership of each subdocument and each term; the wrappers free them
    // on every way out of the loop body.
    std::unique_ptr<IndexSubdoc> subdoc(next);
    int32_t document = 0;
    int32_t* record = store->SubdocRecord(subdoc.get(), &document);
    if (!record) InvalidArgumentError("(record != 0)", "IDF::ComputeIndex");
    record[2] = 0;
    std::unique_ptr<IndexTermIterator> termIt(subdoc->NewTermIterator(options.parseFlags));
    IndexingTerm* t;
    while (termIt->Next(&t)) {
      std::unique_ptr<IndexingTerm> term(t);
      int32_t element = kNullElement;
      // This call also fills in `element`, so it has to come before the null test. A term whose
      // element stays null adds no posting of its own, but its subterms are still read.
      std::unique_ptr<IndexSubterms> parts(term->NewSubterms(options.parseKind, options.subtermCoefficient, &element));
      if (!IsNullElement(static_cast<uint32_t>(element))) {
        int32_t count = term->Occurrences();
        frequencies->AddOccurrences({element, count, term->Weight()}, &record[0], document);
        record[2] += count;
      }
      IndexSubterm sub;
      // Subterms add occurrences to the collector but not to record[2], which totals whole terms
      // only.
      while (parts && parts->Next(&sub)) {
        if (!Admitted(sub.kind, options.parseFlags)) continue;
        frequencies->AddOccurrences({sub.element, sub.count, sub.weight}, &record[0], document);
      }
    }
    if (options.uniqueTermCount) record[2] = frequencies->PendingCount();
    store->KeepTermTotal(document, record[2]);
    uint32_t summary[3] = {0, 0, 0};
    subdoc->GetSummary(summary);
    for (int i = 0; i < 3; ++i) record[3 + i] = static_cast<int32_t>(summary[i]);
    frequencies->RecordDocument(&record[0], document);
    // The hook runs on every `every`-th document: an interval of 25 calls it after 25, 50 and so
    // on. Returning 0 ends the run, with the current document already recorded.
    if (hook.callback && ++seen % every == 0 && hook.callback(subdoc.get(), hook.argument) == 0) {
      subdocs->Stop();
      break;
    }
  }
}

void IDF::ComputeIndex(SubdocRecords* store, IndexTermStore* terms, IndexingTermCache* cache, TermFrequencies* frequencies,
                       const IndexOptions& options) {
  ORV_GOAL("query", "IDF", "ComputeIndex");
  IDF_SUBGOAL(Msg8031);
  SubdocHook hook = gSubdocProgress;
  int32_t every = hook.interval > 0 ? hook.interval : 100;
  const int32_t first = options.firstDocument;
  int32_t document = first;
  // A document's record is fetched when the cache reaches it, so that none is made past the
  // last document.
  int32_t* record = nullptr;
  std::unique_ptr<TermCacheIterator> items(cache->NewIterator(0));
  TermCacheItem item;
  // A result that is neither kItem nor kEnd closes the current document. With first document 10,
  // the sequence item, item, close, close, end gives document 10 two items and document 11 none,
  // yet document 11 still gets its record and total.
  for (;;) {
    int what = items->Next(&item);
    if (what == TermCacheIterator::kEnd) break;
    if (!record) record = FreshRecord(store, document);
    if (what == TermCacheIterator::kItem) {
      int32_t element = static_cast<int32_t>(item.element & kElementMask);
      frequencies->AddPosting(CachePosting(element, item.count, item.weight, document), &record[0], document);
      record[2] += item.count;
      // The bits of item.element above the element mask carry flags, which is why the number was
      // masked before use.
      if (!(item.element & TermCacheItem::kNoSubterms) && terms) {
        // Without subtermCoefficient the item's weight does not pass to its subterms; they get the
        // default weight instead.
        int32_t weight = options.subtermCoefficient ? item.weight : gDefaultPostingWeight;
        std::unique_ptr<IndexSubterms> parts(terms->NewItemSubterms(item, options.parseKind));
        IndexSubterm sub;
        while (parts && parts->Next(&sub))
          frequencies->AddPosting(CachePosting(sub.element, item.count, weight, document), &record[0], document);
      }
      continue;
    }
    if (options.uniqueTermCount) record[2] = frequencies->PendingCount();
    store->KeepTermTotal(document, record[2]);
    frequencies->RecordDocument(&record[0], document);
    // On this route the hook receives a pointer to the document number, not to a subdocument.
    if (hook.callback && (document - first + 1) % every == 0 && hook.callback(&document, hook.argument) == 0) break;
    ++document;
    record = nullptr;
  }
}

}  // namespace orvane
