/*
 * Feeds postings to a sink term by term, keeping the current term's handle, frequency and weight
 * between calls, so that further postings of the same term need no new lookup. A change of term
 * reloads this state and first turns a pending count into room for the new postings.
 */
#include "index/idxcomp.h"

#include "index/idfstats.h"

namespace orvane {

int32_t gDefaultPostingLength = 4;

IndexCompiler::IndexCompiler(CompilerStatistics* statistics, PostingSink* sink, int weighting)
    : weighting_(weighting), statistics_(statistics), sink_(sink) {}

double IndexCompiler::Weight(int32_t documentFrequency) const {
  double total;
  if (!statistics_->CountedDocuments(&total)) total = statistics_->documentCount;
  return IdfWeight(total, static_cast<double>(documentFrequency));
}

void IndexCompiler::AddPosting(const uint32_t* term, const void* data, int32_t length) {
  TermStatRecord* s = nullptr;
  bool looked = false;
  if (!SameElement(*term, key_)) {
    if (CountsDocuments(&key_)) statistics_->documentCount = baseCount_ + addedCount_;
    key_ = *term;
    looked = true;
    s = statistics_->Find(term);
    uint32_t* o = OwnRecord(term, 1);
    // Until the term has a list, its postings must not go into the list of the term before.
    frequency_ = -1;
    handle_ = -1;
    if (!o || !s) return;
    CompilerStatistics* second = statistics_->Second();
    if (second == statistics_) second = nullptr;
    if (weighting_ && second) {
      if (TermStatRecord* r = second->Record(term, 0)) weight_ = Weight(r->frequency);
    }
    if (!(*o & kPending)) {
      if (weighting_ && !second) weight_ = Weight(s->frequency);
    } else {
      *o &= ~kPending;
      int32_t v = static_cast<int32_t>(*o);
      bool inlineKind = statistics_->StorageKind() == 4;
      // The single posting so far sits in the handle itself. With v = 2 the frequency becomes 3,
      // and the old posting is appended first to a new list with room for three.
      if (s->frequency == 1 && inlineKind) {
        s->frequency += v;
        if (weighting_ && !second) weight_ = Weight(s->frequency);
        int32_t old = s->handle;
        s->handle = -1;
        sink_->Append(&old, gDefaultPostingLength, weight_, &s->handle, s->frequency);
      } else {
        int32_t f0 = s->frequency;
        s->frequency += v;
        if (weighting_ && !second) weight_ = Weight(s->frequency);
        // A first and single posting goes into the handle, without a list; frequency_ stays -1, so
        // nothing more is appended for this term.
        if (s->frequency == 1 && inlineKind) {
          sink_->Inline(&s->handle, data, length, weight_);
          return;
        }
        sink_->Grow(&s->handle, f0, v, s);
      }
    }
    handle_ = s->handle;
    frequency_ = s->frequency;
  }
  if (frequency_ == -1) return;
  int32_t was = handle_;
  sink_->Append(data, length, weight_, &handle_, frequency_);
  // The append can change the handle, and the term's record must follow.
  if (handle_ != was) {
    TermStatRecord* r = looked ? s : statistics_->Record(term, 1);
    if (r) r->handle = handle_;
  }
}

}  // namespace orvane
