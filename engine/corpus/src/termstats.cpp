/*
 * Walks the terms of an iterator together with their postings, handing valid postings to an
 * accumulator and summing their frequencies into a new store entry for the term. Both receivers
 * are optional. The corpus variant starts a term iteration and runs it through the same loop. A
 * global hook can watch the walk and ask the iterator to stop.
 */
#include "corpus/termstats.h"

#include <memory>

#include "corpus/document.h"
#include "corpus/indexedcorpus.h"
#include "ovkit/exception.h"

namespace orvane {

TermStatisticsHook gTermStatisticsHook;

void CollectTermStatistics(TermIterator* terms, void*, TermStatsAccumulator* accumulator, TermStatsStore* store,
                           int32_t postingSelector) {
  if (!terms) InvalidArgumentError("terms != NULL", "CollectTermStatistics");
  // The hook is copied once, so changing the global during a walk takes effect only in the next
  // call.
  const TermStatisticsHook hook = gTermStatisticsHook;
  const int32_t interval = hook.interval > 0 ? hook.interval : 1;
  int32_t countdown = interval;
  Term* next = nullptr;
  while (terms->Next(&next)) {
    std::unique_ptr<Term> owned(next);
    auto* term = dynamic_cast<IndexTerm*>(next);
    if (!term) InvalidArgumentError("term is an IndexTerm", "CollectTermStatistics");

    TermStatsEntry* entry = nullptr;
    if (store) {
      uint32_t key = 0;
      store->NewEntry(&key, term, &entry);
      if (!entry) InvalidArgumentError("entry != NULL", "CollectTermStatistics");
      entry->frequencySum = 0;
    }
    std::unique_ptr<PostingIterator> postings(term->StartPostingIteration(postingSelector));
    Posting* raw = nullptr;
    while (postings && postings->Next(&raw)) {
      std::unique_ptr<Posting> posting(raw);
      const uint32_t code = posting->GetCode();
      // Only a code with all bits of kInvalidPostingCode set is skipped; it reaches neither the
      // accumulator nor the sum.
      if ((code & kInvalidPostingCode) == kInvalidPostingCode) continue;
      const uint32_t frequency = posting->GetFrequency();
      if (accumulator) accumulator->AddPosting(code, frequency, posting->GetFirst(), posting->GetSecond());
      if (entry) entry->frequencySum += frequency;
    }
    postings.reset();
    if (accumulator) accumulator->FinishTerm();
    if (entry) term->GetKey(entry->key);

    // With interval 3 the hook runs after terms 3, 6 and 9. A return of 0 calls Stop, but the loop
    // itself ends only when Next returns false.
    if (hook.function && --countdown == 0) {
      countdown = interval;
      if (hook.function(term, hook.argument) == 0) terms->Stop();
    }
  }
}

void CollectCorpusTermStatistics(IndexedCorpus* corpus, void* unused, TermStatsAccumulator* accumulator,
                                 TermStatsStore* store, int32_t postingSelector) {
  if (!corpus) InvalidArgumentError("corpus != NULL", "CollectCorpusTermStatistics");
  std::unique_ptr<TermIterator> terms(corpus->StartTermIteration(0));
  CollectTermStatistics(terms.get(), unused, accumulator, store, postingSelector);
}

}  // namespace orvane
