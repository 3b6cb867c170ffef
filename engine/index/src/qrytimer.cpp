#include "index/qrytimer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <utility>

#include "corpus/dbinfo.h"
#include "corpus/document.h"
#include "corpus/summaries.h"
#include "index/ixcorpus.h"
#include "index/ixdoc.h"
#include "nlp/fields.h"
#include "ovkit/clock.h"
#include "ovkit/msgreg.h"

namespace orvane {

namespace {

TraceModule& TimerModule() {
  static TraceModule module("QRYTIMER");
  return module;
}
const bool kTimerModuleReady = (TimerModule(), true);

constexpr uint32_t kBillion = 1000000000u;

uint32_t SubdocOf(const QueryResultEntry* e) { return e->key & kSubdocNumberMask; }

// A stable sort by the low `bytes` bytes of each item's key, a counting pass a byte that differs
// between the keys (all counts taken in one read): equal keys keep their order, as a stable
// comparison sort leaves them, with no branch on the keys' order.
template <class Item, class KeyOf>
void SortByKey(std::vector<Item>& items, KeyOf keyOf, int bytes) {
  if (items.empty()) return;
  const uint64_t first = keyOf(items[0]);
  uint64_t differ = 0;
  for (const Item& k : items) differ |= keyOf(k) ^ first;
  int passes[8], count = 0;
  for (int byte = 0; byte < bytes; ++byte)
    if ((differ >> (8 * byte)) & 0xFF) passes[count++] = byte;
  if (count == 0) return;
  std::vector<uint32_t> counts(static_cast<size_t>(count) * 256, 0);
  for (const Item& k : items) {
    const uint64_t key = keyOf(k);
    for (int p = 0; p < count; ++p) ++counts[static_cast<size_t>(p) * 256 + ((key >> (8 * passes[p])) & 0xFF)];
  }
  std::vector<Item> other(items.size());
  for (int p = 0; p < count; ++p) {
    uint32_t* c = counts.data() + static_cast<size_t>(p) * 256;
    uint32_t at = 0;
    for (int d = 0; d < 256; ++d) at += std::exchange(c[d], at);
    const int shift = 8 * passes[p];
    for (const Item& k : items) other[c[(keyOf(k) >> shift) & 0xFF]++] = k;
    items.swap(other);
  }
}

// A score's bits as an unsigned number that orders as the score does, highest score lowest
// (zeros of either sign alike, as the comparison of scores takes them).
uint64_t DescendingScoreKey(double score) {
  if (score == 0.0) score = 0.0;
  const uint64_t bits = std::bit_cast<uint64_t>(score);
  const uint64_t ascending = (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
  return ~ascending;
}

// Lists this long are sorted by their keys' bytes; shorter ones by comparing.
constexpr size_t kCountingSortLeast = 256;

}  // namespace

QueryTimerCallback::QueryTimerCallback(int32_t timeOut, ClockFunction clock) : clock_(clock ? clock : OSClock::Now) {
  if (timeOut <= 0) return;
  uint32_t seconds;
  int32_t nanoseconds;
  clock_(&seconds, &nanoseconds);
  uint64_t ns = static_cast<uint64_t>(nanoseconds) + static_cast<uint64_t>(timeOut % 1000) * 1000000u;
  uint64_t s = static_cast<uint64_t>(seconds) + static_cast<uint64_t>(timeOut / 1000);
  // A fraction that reaches a whole second carries.
  if (ns >= kBillion) {
    ns -= kBillion;
    ++s;
  }
  deadlineSeconds_ = static_cast<uint32_t>(s);
  deadlineNanoseconds_ = static_cast<uint32_t>(ns);
}

int32_t QueryTimerCallback::Callback() {
  if (firstCall_) {
    firstCall_ = 0;
    return stop;
  }
  uint32_t seconds;
  int32_t nanoseconds;
  clock_(&seconds, &nanoseconds);
  bool passed = deadlineSeconds_ < seconds ||
                (deadlineSeconds_ == seconds && deadlineNanoseconds_ < static_cast<uint32_t>(nanoseconds));
  if (passed && stop == 0) {
    stop = 1;
    if (std::ostream* out = TimerModule()->Stream(WarningMode))
      *out << "QueryTimerCallback::Callback :" << " query exceed alloted clock time.  " << "Results are truncated."
           << '\n';
  }
  return stop;
}

BlockPool& QueryResultList::Pool() {
  static BlockPool& pool = NewPool("QueryResultList");
  return pool;
}

BlockPool& QueryResultDocument::Pool() {
  static BlockPool& pool = NewPool("QueryResultDocument");
  return pool;
}

BlockPool& QueryResultList_DocumentIterator::Pool() {
  static BlockPool& pool = NewPool("QueryResultList_DocumentIterator");
  return pool;
}

BlockPool& QueryResultList_SubdocIterator::Pool() {
  static BlockPool& pool = NewPool("QueryResultList_SubdocIterator");
  return pool;
}

namespace {

// The bound of a list with no box to say how far its numbers go.
constexpr uint32_t kUnboxedBound = 1u << 20;

// Numbers below it are listed in the room: every number the box has handed out, so the room
// is at most a few bytes a subdocument of the largest box the thread searched. A whole word of
// bits: the room's bits and places then grow to the same bound.
uint32_t RoomBound(DatabaseCorpus* corpus) {
  SubdocSummaries* summaries = corpus ? corpus->Subdocs() : nullptr;
  if (!summaries) return kUnboxedBound;
  return std::max<uint32_t>((std::min<uint32_t>(summaries->NextNumber(), kSubdocNumberMask) + 63) & ~63u, 64);
}

// The entries' storage of the thread's last list, kept for its next one. Each list takes room
// for its whole working set at once (60 KB by default): a fresh block that size lands where the
// heap has room, often at its top, which the allocator gives back to the system when the list
// goes and the next search faults in again. Up to this many entries are kept.
constexpr size_t kSpareEntriesMost = size_t{1} << 16;

struct SpareEntries {
  std::vector<QueryResultEntry> entries;
  ~SpareEntries();
};
// Set once the thread's spare is gone: a list destroyed later in the thread's exit keeps its own.
thread_local bool spareGone = false;
thread_local SpareEntries spare;
SpareEntries::~SpareEntries() { spareGone = true; }

}  // namespace

QueryResultList::QueryResultList(DatabaseCorpus* corpus, int32_t workingSetSize)
    : corpus_(corpus), bound_(RoomBound(corpus)) {
  if (!spareGone) entries_.swap(spare.entries);
  entries_.reserve(static_cast<size_t>(std::max<int32_t>(0, workingSetSize)) + 1);
  Room& threadRoom = ThreadRoom();
  if (!threadRoom.taken) {
    room_ = &threadRoom;
  } else {
    ownRoom_ = std::make_unique<Room>();
    room_ = ownRoom_.get();
  }
  room_->taken = true;
}

QueryResultList::Room& QueryResultList::ThreadRoom() {
  thread_local Room room;
  return room;
}

size_t QueryResultList::ThreadRoomNumbers() {
  const Room& room = ThreadRoom();
  return std::max(room.placeCount, room.listed.size() * 64);
}

QueryResultList::~QueryResultList() {
  GiveBackRoom();
  if (!spareGone && entries_.capacity() <= kSpareEntriesMost && entries_.capacity() > spare.entries.capacity()) {
    entries_.clear();
    spare.entries.swap(entries_);
  }
}

void QueryResultList::GiveBackRoom() {
  if (!room_) return;
  // Only this list's bits are set: cleared by its entries, or word by word where they lie close.
  std::vector<uint64_t>& listed = room_->listed;
  if (lowestWord_ <= highestWord_ && highestWord_ - lowestWord_ <= entries_.size())
    std::fill(listed.begin() + lowestWord_, listed.begin() + highestWord_ + 1, uint64_t{0});
  else
    for (const QueryResultEntry& e : entries_)
      if ((SubdocOf(&e) >> 6) < listed.size()) listed[SubdocOf(&e) >> 6] = 0;
  room_->taken = false;
  room_ = nullptr;
  ownRoom_.reset();
}

void QueryResultList::List(uint32_t key, double increment, double squares, int32_t document) {
  static_assert(kEntrySubdocMask == kSubdocNumberMask);
  const uint32_t subdoc = key & kSubdocNumberMask;
  const size_t word = subdoc >> 6;
  Room& room = *room_;
  // Past the bound and without a place: it never gets one in this list, as the room grows only
  // below the bound.
  if ((word >= room.listed.size() || subdoc >= room.placeCount) && subdoc >= bound_) {
    AddPastBound(key, increment, 0, squares, document);
    return;
  }
  // Grown by halves at least, so that lists reaching further are not copied at every add, but
  // never past the bound (the subdocument lies below it).
  if (word >= room.listed.size())
    room.listed.resize(std::max<size_t>(word + 1, std::min<size_t>(room.listed.size() * 3 / 2, (bound_ + 63) / 64)), 0);
  if (subdoc >= room.placeCount) {
    const size_t count = std::max<size_t>(subdoc + 1, std::min<size_t>(std::max<size_t>(room.placeCount * 3 / 2, 4096), bound_));
    room.places = std::make_unique_for_overwrite<uint32_t[]>(count);
    room.placeCount = count;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (SubdocOf(&entries_[i]) < count) room.places[SubdocOf(&entries_[i])] = static_cast<uint32_t>(i);
  }
  Enter(key, increment, squares, document);
}

int QueryResultList::AddPastBound(uint32_t key, double increment, int32_t workingSetSize, double squares,
                                  int32_t document) {
  const uint32_t subdoc = key & kSubdocNumberMask;
  auto it = pastBound_.find(subdoc);
  if (it != pastBound_.end()) {
    QueryResultEntry& e = entries_[it->second];
    e.score += increment;
    e.squares += squares;
  } else if (increment != 0.0 && room_ && (workingSetSize <= 0 || count_ < workingSetSize)) {
    pastBound_.emplace(subdoc, static_cast<uint32_t>(entries_.size()));
    entries_.push_back({key, document, increment, squares});
    ++count_;
    return 0;
  }
  return (workingSetSize > 0 && count_ >= workingSetSize) ? 1 : 0;
}

QueryResultEntry* QueryResultList::Lookup(uint32_t subdoc) {
  if (Listed(subdoc)) return &Listing(subdoc);
  if (pastBound_.empty()) return nullptr;
  auto it = pastBound_.find(subdoc);
  return it == pastBound_.end() ? nullptr : &entries_[it->second];
}

const QueryResultEntry* QueryResultList::Find(uint32_t key) const {
  const uint32_t subdoc = key & kSubdocNumberMask;
  if (room_) return const_cast<QueryResultList*>(this)->Lookup(subdoc);
  for (const QueryResultEntry& e : entries_)
    if (SubdocOf(&e) == subdoc) return &e;
  return nullptr;
}

void QueryResultList::AddSquares(uint32_t key, double squares) {
  const uint32_t subdoc = key & kSubdocNumberMask;
  if (!unfinished_) return;
  if (QueryResultEntry* e = Lookup(subdoc)) e->squares += squares;
}

// The entries in subdocument order: read off the bits where they lie close enough together
// (a few words of bits an entry), else sorted by number.
void QueryResultList::RankBySubdocument() {
  ranked_.clear();
  ranked_.reserve(entries_.size());
  if (entries_.empty()) return;
  if (pastBound_.empty() && highestWord_ - lowestWord_ <= 4 * entries_.size() + 64) {
    const uint64_t* listed = room_->listed.data();
    for (uint32_t w = lowestWord_; w <= highestWord_; ++w)
      for (uint64_t bits = listed[w]; bits; bits &= bits - 1)
        ranked_.push_back(&Listing(w * 64 + static_cast<uint32_t>(std::countr_zero(bits))));
    return;
  }
  for (QueryResultEntry& e : entries_) ranked_.push_back(&e);
  // Subdocument numbers are unique in the list: however it is sorted, the order is the same.
  auto bySubdoc = [](const QueryResultEntry* a, const QueryResultEntry* b) { return SubdocOf(a) < SubdocOf(b); };
  if (ranked_.size() < kCountingSortLeast || ranked_.size() > UINT32_MAX) {
    std::sort(ranked_.begin(), ranked_.end(), bySubdoc);
    return;
  }
  // (subdocument, place) in one word, sorted by its high half.
  std::vector<uint64_t> keys(ranked_.size());
  for (size_t i = 0; i < ranked_.size(); ++i) keys[i] = (uint64_t{SubdocOf(ranked_[i])} << 32) | i;
  SortByKey(keys, [](uint64_t k) { return k >> 32; }, 4);
  for (size_t i = 0; i < keys.size(); ++i) ranked_[i] = &entries_[static_cast<uint32_t>(keys[i])];
}

namespace {

// What a title holding the whole query weighs against a passage that does: a licence's
// heading above the copyright files that quote its name, a manual's name line above the
// manuals that refer to it.
constexpr double kTitleWeight = 3.0;

double TitleShare(uint32_t terms) {
  // A title of a few words counts whole; a longer one, of which the query's words are a smaller
  // part, by the root of that part.
  constexpr double words = 4.0;
  if (terms == 0 || terms == UINT32_MAX || terms <= words) return 1.0;
  return std::sqrt(words / static_cast<double>(terms));
}

}  // namespace

void QueryResultList::Finish(double q, SubdocumentSource* source, int32_t option, int32_t mode, double lambda) {
  if (!unfinished_) return;
  unfinished_ = false;
  const bool withTitle = option == UnrankedBestWithTitle;
  bestPerDocument_ = option == BestPerDocument || option == UnrankedBestPerDocument || withTitle;
  // A term's postings are stored as the build's sort left them, not in subdocument order.
  RankBySubdocument();
  GiveBackRoom();
  // Per document the first of the highest score wins. Subdocuments are numbered in document
  // order unless a merge filled holes: while the documents come in order each one's best is
  // kept as the scores are made, else they are picked after a stable sort by document.
  std::vector<QueryResultEntry*> kept;
  // With the title counted apart: the entries that are a title, and the title score of each
  // kept document (added once every document is kept: a list found out of order starts again).
  std::vector<bool> titles;
  std::vector<double> keptTitles;
  std::vector<bool> keptIsTitles;  // the kept entry is the title itself: no passage was found
  bool inOrder = bestPerDocument_;
  if (bestPerDocument_) kept.reserve(ranked_.size());
  if (withTitle) titles.resize(ranked_.size(), false);
  const double queryLength = std::sqrt(q);
  for (size_t at = 0; at < ranked_.size(); ++at) {
    QueryResultEntry* e = ranked_[at];
    // The subdocument's record: its document, its term count for damping, its field.
    bool haveRecord = false;
    uint32_t terms = 0;
    int32_t tag = -1;
    if (source && (lambda > 0.0 || withTitle || (bestPerDocument_ && e->document == -1))) {
      int32_t document = -1;
      haveRecord = source->SubdocumentRecord(SubdocOf(e), &document, &terms, &tag);
      if (haveRecord) e->document = document;
    }
    double s = e->score, divisor = 1.0;
    switch (mode) {
      case 1:
        divisor = queryLength;
        break;
      case 4:
        divisor = std::sqrt(e->squares) * queryLength;
        break;
      case 5:
      case 7:
        divisor = std::sqrt(e->squares);
        break;
      default:
        break;
    }
    // A zero length leaves the sum: no score becomes infinite or NaN, which the sort cannot order.
    if (divisor > 0.0) s = s / divisor;
    const bool title = withTitle && haveRecord && tag == kTitleTag;
    if (title) {
      // A title counts by the share of the query it holds: one that names the query's words
      // nearly all, fully; one that shares a common word with it, hardly.
      const double share = fullScore_ > 0.0 ? std::min(1.0, s / fullScore_) : 1.0;
      s *= kTitleWeight * TitleShare(terms) * share;
    }
    else if (lambda > 0.0 && haveRecord && static_cast<double>(terms) < lambda)
      s = (static_cast<double>(terms) / lambda) * s;
    e->score = s;
    if (withTitle) titles[at] = title;
    if (!inOrder) continue;
    if (kept.empty() || kept.back()->document < e->document) {
      kept.push_back(e);
      if (withTitle) {
        keptTitles.push_back(title ? s : 0.0);
        keptIsTitles.push_back(title);
      }
    } else if (kept.back()->document != e->document) {
      inOrder = false;
    } else if (title) {
      keptTitles.back() += s;
    } else if ((withTitle && keptIsTitles.back()) || e->score > kept.back()->score) {
      // A passage of the document takes the place of its title, or of a weaker passage.
      kept.back() = e;
      if (withTitle) keptIsTitles.back() = false;
    }
  }
  if (inOrder) {
    // A document's title adds to its best passage; a document found by its title alone keeps the
    // title's score.
    for (size_t i = 0; i < keptTitles.size(); ++i)
      kept[i]->score = keptIsTitles[i] ? keptTitles[i] : kept[i]->score + keptTitles[i];
    ranked_.swap(kept);
  } else if (bestPerDocument_) {
    std::vector<std::pair<int32_t, size_t>> perDocument;
    perDocument.reserve(ranked_.size());
    for (size_t at = 0; at < ranked_.size(); ++at) perDocument.emplace_back(ranked_[at]->document, at);
    std::stable_sort(perDocument.begin(), perDocument.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QueryResultEntry*> best;
    best.reserve(perDocument.size());
    for (size_t i = 0; i < perDocument.size();) {
      QueryResultEntry* pick = nullptr;
      QueryResultEntry* titleEntry = nullptr;
      double titleScore = 0.0;
      size_t j = i;
      for (; j < perDocument.size() && perDocument[j].first == perDocument[i].first; ++j) {
        QueryResultEntry* e = ranked_[perDocument[j].second];
        if (withTitle && titles[perDocument[j].second]) {
          titleScore += e->score;
          if (!titleEntry) titleEntry = e;
        } else if (!pick || e->score > pick->score) {
          pick = e;
        }
      }
      if (pick) {
        pick->score += titleScore;
        best.push_back(pick);
      } else if (titleEntry) {
        titleEntry->score = titleScore;
        best.push_back(titleEntry);
      }
      i = j;
    }
    ranked_.swap(best);
  }
  if (option != UnsortedSubdocuments && option != UnrankedBestPerDocument && !withTitle) SortByScore();
}

void QueryResultList::SortByScore() {
  if (unfinished_ || sorted_) return;
  // Equal scores keep the order finishing left them in (subdocument, or document with the best
  // per document), so that a caller ranking ties by document finds them ranked.
  // A long list is sorted by its scores' keys; a score that is not a number orders with no
  // other, and a list that holds one is sorted by comparing as it always was.
  bool byKeys = ranked_.size() >= kCountingSortLeast && ranked_.size() <= UINT32_MAX;
  struct Keyed {
    uint64_t key;
    QueryResultEntry* entry;
  };
  std::vector<Keyed> keys;
  if (byKeys) keys.resize(ranked_.size());
  for (size_t i = 0; byKeys && i < ranked_.size(); ++i) {
    byKeys = !std::isnan(ranked_[i]->score);
    keys[i] = {DescendingScoreKey(ranked_[i]->score), ranked_[i]};
  }
  if (byKeys) {
    SortByKey(keys, [](const Keyed& k) { return k.key; }, 8);
    for (size_t i = 0; i < keys.size(); ++i) ranked_[i] = keys[i].entry;
  } else {
    std::stable_sort(ranked_.begin(), ranked_.end(),
                     [](const QueryResultEntry* a, const QueryResultEntry* b) { return a->score > b->score; });
  }
  sorted_ = true;
}

int32_t QueryResultList::HitDocument(int32_t p) {
  if (p < 0 || p >= Length()) return -1;
  QueryResultEntry* e = ranked_[static_cast<size_t>(p)];
  if (e->document == -1 && corpus_) {
    SubdocSummary* record = nullptr;
    int32_t extra = 0;
    corpus_->GetSummary(e->key, &record, &extra, 0);
    if (record) e->document = static_cast<int32_t>(record->document);
  }
  if (e->document == -1) return -1;
  if (corpus_ && !corpus_->IsDocumentValid(e->document)) return -1;
  return e->document;
}

void QueryResultList::AppendHits(std::vector<Hit>* hits) {
  // A read-only table answers validity from bits it keeps: tested here without a call a hit.
  DBInfo* info = corpus_ ? corpus_->GetDBInfo() : nullptr;
  const size_t first = hits->size(), n = ranked_.size();
  hits->resize(first + n);
  Hit* out = hits->data() + first;
  for (size_t p = 0; p < n; ++p) {
    const QueryResultEntry& e = *ranked_[p];
    int32_t d = e.document;
    if (d == -1 || !info) {
      d = HitDocument(static_cast<int32_t>(p));
    } else if (!info->IsLive(d)) {
      continue;
    }
    if (d != -1) *out++ = {d, e.score};
  }
  hits->resize(static_cast<size_t>(out - hits->data()));
}

QueryResultDocument* QueryResultList::GetDocument(int32_t p) {
  int32_t d = HitDocument(p);
  if (d == -1) return nullptr;
  return new QueryResultDocument(corpus_, d, this, p, *ranked_[static_cast<size_t>(p)]);
}

QueryResultDocument::QueryResultDocument(DatabaseCorpus* corpus, int32_t document, QueryResultList* list,
                                         int32_t position, const QueryResultEntry& entry)
    : Document(corpus, static_cast<uint32_t>(document)),
      database_(corpus),
      list_(list),
      position_(position),
      entry_(entry) {}

QueryResultDocument::~QueryResultDocument() { delete loaded_; }

IndexedDocument* QueryResultDocument::Load() {
  if (!tried_ && database_) {
    tried_ = true;
    loaded_ = database_->GetIndexedDocument(static_cast<int32_t>(number_));
  }
  return loaded_;
}

bool QueryResultDocument::GetText(TxBuffer* b) { return Load() ? loaded_->GetText(b) : Document::GetText(b); }
bool QueryResultDocument::GetRawText(TxBuffer* b) {
  return Load() ? loaded_->GetRawText(b) : Document::GetRawText(b);
}
TextFragment QueryResultDocument::GetTextFragment(TxBuffer* b, int32_t start, int32_t length) {
  return Load() ? loaded_->GetTextFragment(b, start, length) : Document::GetTextFragment(b, start, length);
}
TextFragment QueryResultDocument::GetRawTextFragment(TxBuffer* b, int32_t start, int32_t length) {
  return Load() ? loaded_->GetRawTextFragment(b, start, length) : Document::GetRawTextFragment(b, start, length);
}
const Extent* QueryResultDocument::GetExtent() { return Load() ? loaded_->GetExtent() : Document::GetExtent(); }
int32_t QueryResultDocument::GetSubdocCount() {
  return Load() ? loaded_->GetSubdocCount() : Document::GetSubdocCount();
}
void QueryResultDocument::GetSubdocRange(uint32_t* first, int32_t* count) {
  if (Load())
    loaded_->GetSubdocRange(first, count);
  else
    Document::GetSubdocRange(first, count);
}
int QueryResultDocument::GetField(int32_t tag, FieldRegion** field) {
  return Load() ? loaded_->GetField(tag, field) : Document::GetField(tag, field);
}
int32_t QueryResultDocument::GetFieldText(int32_t tag, TxBuffer* b, const char* separator) {
  return Load() ? loaded_->GetFieldText(tag, b, separator) : Document::GetFieldText(tag, b, separator);
}
bool QueryResultDocument::GetFieldValue(int32_t tag, int32_t* value) {
  return Load() ? loaded_->GetFieldValue(tag, value) : Document::GetFieldValue(tag, value);
}
FieldIterator* QueryResultDocument::StartFieldIteration(int32_t tag) {
  return Load() ? loaded_->StartFieldIteration(tag) : Document::StartFieldIteration(tag);
}
int32_t QueryResultDocument::GetPageCount() { return Load() ? loaded_->GetPageCount() : Document::GetPageCount(); }
int32_t QueryResultDocument::GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) {
  return Load() ? loaded_->GetPageFile(page, receiver, mode) : Document::GetPageFile(page, receiver, mode);
}
SubdocRegion* QueryResultDocument::GetSubdocument() {
  return database_ ? database_->GetSubdocument(entry_.key) : nullptr;
}

QueryResultList_SubdocIterator::QueryResultList_SubdocIterator(QueryResultList* list, Document* document)
    : list_(list), current_(document), position_(document ? -1 : 0) {
  if (document && list->Corpus()) inner_ = list->Corpus()->NewSubdocIterator(document);
}

QueryResultList_SubdocIterator::~QueryResultList_SubdocIterator() {
  delete inner_;
  if (ownsCurrent_) delete current_;
}

bool QueryResultList_SubdocIterator::Next(SubdocRegion** subdoc) {
  DatabaseCorpus* corpus = list_->Corpus();
  if (!corpus) return false;
  if (position_ == -1) return inner_ && inner_->Next(subdoc);
  if (!list_->IsBestPerDocument()) {
    while (position_ < list_->Length()) {
      SubdocRegion* s = corpus->GetSubdocument(list_->Entry(position_++).key);
      if (s) {
        *subdoc = s;
        return true;
      }
    }
    return false;
  }
  // Each listed document in turn, as the corpus's own document object.
  for (;;) {
    if (inner_ && inner_->Next(subdoc)) return true;
    delete inner_;
    inner_ = nullptr;
    if (ownsCurrent_) delete current_;
    current_ = nullptr;
    ownsCurrent_ = false;
    if (position_ >= list_->Length()) return false;
    int32_t d = list_->HitDocument(position_++);
    if (d == -1) continue;
    current_ = corpus->GetDocument(static_cast<uint32_t>(d));
    ownsCurrent_ = true;
    if (current_) inner_ = corpus->NewSubdocIterator(current_);
  }
}

QueryResultList_DocumentIterator::QueryResultList_DocumentIterator(QueryResultList* list, int allHits)
    : list_(list), allHits_(allHits) {}

bool QueryResultList_DocumentIterator::Next(int32_t* document, int32_t* position) {
  while (next_ < list_->Length()) {
    int32_t p = next_++;
    int32_t d = list_->HitDocument(p);
    if (d == -1) continue;
    if (!allHits_) {
      auto at = std::lower_bound(produced_.begin(), produced_.end(), d);
      if (at != produced_.end() && *at == d) continue;
      produced_.insert(at, d);
    }
    *document = d;
    *position = p;
    return true;
  }
  return false;
}

}  // namespace orvane
