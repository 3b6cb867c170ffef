/*
 * Feeds postings into the database's postings store while keeping the per-element records of count
 * and position in step. The object's own B-tree holds how many postings of each element are still
 * awaited, marked by a flag. When PostingCallback() meets a new element, it adds that number to
 * the database's record and makes room in the store; following postings of the same element reuse
 * the cached count, position and weight.
 */
#include "index/bldstats.h"

#include "ovkit/osfile.h"

namespace orvane {

namespace {

void Unpin(LRUPin& pin) {
  // Left empty after release, the pin can be used for the next lookup.
  pin.Release(1);
  pin = LRUPin{};
}

std::unique_ptr<OSFile> TemporaryUnless(OSFile* file) { return file ? nullptr : std::make_unique<OSFile>(); }

}  // namespace

// Goes through a second constructor because the base class needs the file before any member
// exists: the temporary file travels as an argument and moves into ownFile_ afterwards.
BuildBTreeStatistics::BuildBTreeStatistics(LRUCache* lru, int32_t pageSize, IDFStatistics* database, OSFile* file)
    : BuildBTreeStatistics(lru, pageSize, database, TemporaryUnless(file), file) {}

BuildBTreeStatistics::BuildBTreeStatistics(LRUCache* lru, int32_t pageSize, IDFStatistics* database,
                                           std::unique_ptr<OSFile> own, OSFile* file)
    : BTreeStatistics(lru, pageSize, file ? file : own.get(), database->Owner(), database->Documents(),
                      database->Postings(), nullptr),
      ownFile_(std::move(own)),
      startCount_(database->DocumentCount()),
      database_(database) {}

BuildBTreeStatistics::~BuildBTreeStatistics() = default;

double BuildBTreeStatistics::DatabaseWeight(double df) const {
  DocumentSource* documents = database_->Documents();
  double total = documents ? documents->DocumentTotal() : database_->DocumentCount();
  return IdfWeight(total, df);
}

void BuildBTreeStatistics::PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument) {
  PostingsStore* store = postings_;
  if (!store) return;
  bool local = database_->IsLocal();
  if (currentElement_ == -1 || !SameElement(static_cast<uint32_t>(element), static_cast<uint32_t>(currentElement_))) {
    if (currentElement_ == -1) database_->SetDocumentCount(documentCount_ + startCount_);
    currentElement_ = element;
    // Until the element has its place, its postings must not reach the element before.
    currentCount_ = currentPosition_ = -1;
    LRUPin pin;
    uint32_t* d = database_->RecordForCounting(element, &pin);
    if (!d) return;
    // Copied so that the pin can go before other lookups and store calls use the cache.
    uint32_t db[2] = {d[0], d[1]};
    Unpin(pin);
    uint32_t* own = Lookup(element, 1, &pin);
    if (!own) return;
    uint32_t mine = own[0];
    // Clearing the flag at first sight makes the awaited number count once, even if the element
    // comes back later.
    if (mine & kAwaitingPostings) own[0] = mine & ~kAwaitingPostings;
    Unpin(pin);
    if (weightFlag_ && !local) {
      LRUPin sp;
      if (const uint32_t* r = database_->Source()->Find(element, &sp)) weight_ = DatabaseWeight(r[0] & ~kAwaitingPostings);
      Unpin(sp);
    }
    bool inlineKind = store->Kind() == 4;
    if (!(mine & kAwaitingPostings)) {
      if (weightFlag_ && local) weight_ = DatabaseWeight(db[0] & ~kAwaitingPostings);
    } else {
      uint32_t n = mine & ~kAwaitingPostings;
      // In this kind of store a lone posting sits in the record's second word instead of a
      // position. Going from 1 to 1 + 3 = 4, that posting is first written to the store and the
      // word becomes a position.
      if (db[0] == 1 && inlineKind) {
        db[0] += n;
        if (weightFlag_ && local) weight_ = DatabaseWeight(db[0]);
        uint32_t inlined = db[1];
        int32_t position = -1;
        store->AddPosting(&inlined, gDefaultPostingWeight, weight_, &position, static_cast<int32_t>(db[0]));
        db[1] = static_cast<uint32_t>(position);
      } else {
        uint32_t old = db[0];
        db[0] += n;
        if (weightFlag_ && local) weight_ = DatabaseWeight(db[0]);
        // The first and only posting fits in the record itself, with no space taken in the store.
        if (db[0] == 1 && inlineKind) {
          store->StorePosting(reinterpret_cast<char*>(&db[1]), documentWord, weightArgument, weight_);
        } else {
          int32_t position = static_cast<int32_t>(db[1]), grown = 0;
          // Room is made for all awaited postings at once, such as 3 more after 5.
          store->Grow(&position, static_cast<int32_t>(old), static_cast<int32_t>(n), &grown);
          db[1] = static_cast<uint32_t>(position);
        }
      }
      d = database_->RecordForCounting(element, &pin);
      if (d) {
        d[0] = db[0];
        d[1] = db[1];
      }
      Unpin(pin);
      // The posting is already in the record, and the count left at -1 stops the code below from
      // adding it twice.
      if (db[0] == 1 && inlineKind) return;
    }
    currentPosition_ = static_cast<int32_t>(db[1]);
    currentCount_ = static_cast<int32_t>(db[0]);
  }
  if (currentCount_ == -1) return;
  int32_t was = currentPosition_;
  store->AddPosting(documentWord, weightArgument, weight_, &currentPosition_, currentCount_);
  if (currentPosition_ != was) {
    // Looked up again: adding may have pushed the record's page out of the shared cache.
    LRUPin pin;
    if (uint32_t* d = database_->RecordForCounting(element, &pin)) d[1] = static_cast<uint32_t>(currentPosition_);
    Unpin(pin);
  }
}

}  // namespace orvane
