/*
 * Walks documents sentence by sentence, and each sentence term by term, over the one manager the
 * document set holds. The region iterator moves that manager to a sentence and wraps it in a
 * region, whose term iterator then takes the sentence. The manager's position is shared, so read a
 * sentence's terms before asking for the next region.
 */
#include "index/sentregion.h"

namespace orvane {

BlockPool& SentenceRegion::Pool() {
  static BlockPool& pool = NewPool("SentenceRegion");
  return pool;
}

BlockPool& SentenceRegionIterator::Pool() {
  static BlockPool& pool = NewPool("SentenceRegionIterator");
  return pool;
}

BlockPool& SentenceTermIterator::Pool() {
  static BlockPool& pool = NewPool("SentenceTermIterator");
  return pool;
}

RegionIterator* SentenceDocumentSet::NewRegionIterator() {
  return new SentenceRegionIterator(this, Manager()->NextDocument(), 1);
}

SentenceRegion::SentenceRegion(SentenceDocumentSet* set, int32_t text, int32_t field) : set_(set), field_(field) {
  set->Counter()->NextNumber(&number_);
  descriptor_.zero1 = 0;
  descriptor_.text = static_cast<uint32_t>(text);
  descriptor_.zero2 = 0;
  descriptor_.end = Extent{-1, -1, -1};
  descriptor_.field = static_cast<uint32_t>(field);
}

// Zero means unset at each level: the field's settings win, then the policy's default, then the
// caller's options. A field mask of 0 with a default of 4 gives 4, whatever the caller passed.
TermIterator* SentenceRegion::NewTermIterator(uint32_t options) {
  RegionNLPManager* manager = set_->Manager();
  uint32_t mask = 0;
  if (NLPPolicy* policy = manager->Policy()) {
    if (const uint32_t* settings = policy->FieldSettings(field_)) mask = settings[1];
    if (mask == 0) mask = policy->DefaultOptions();
  }
  if (mask == 0) mask = options;
  auto* it = new SentenceTermIterator(this, manager);
  manager->SetOptions(mask);
  it->TakeSentence();
  return it;
}

bool SentenceRegionIterator::Next(DocumentRegion** region) {
  while (hasDocument_) {
    RegionNLPManager* manager = set_->Manager();
    if (manager->NextSentenceAcrossFields()) {
      auto* r = new SentenceRegion(set_, manager->CurrentText(), manager->CurrentField());
      *region = r;
      manager->CountTerm(static_cast<uint32_t>(r->Number()));
      return true;
    }
    // Without advance_ the walk ends with the current document. Once hasDocument_ is cleared,
    // later calls return false without moving the manager.
    if (!(advance_ && manager->NextDocument())) hasDocument_ = 0;
  }
  return false;
}

SentenceTermIterator::SentenceTermIterator(SentenceRegion* region, RegionNLPManager* manager)
    : NLPTermIterator(manager, region->set_->Sink(), region->set_->TermValue()), region_(region) {}

bool SentenceTermIterator::Next(Term** term) {
  if (done_) return false;
  if (NLPTermIterator::Next(term)) return true;
  // Asked again later, the manager's span belongs to another sentence: the end stays.
  done_ = true;
  region_->descriptor_.end = manager_->CurrentSpan();
  region_->ended_ = true;
  // The listener comes last, so it finds the end and the ended flag already set.
  if (RegionListener* listener = region_->set_->Listener()) listener->RegionComplete(region_);
  return false;
}

}  // namespace orvane
