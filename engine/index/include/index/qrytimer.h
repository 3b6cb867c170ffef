// What a scored query produces and how long it may take: the callback that stops a query when
// its clock time is used up, and the ranked list of subdocuments that scoring fills and then
// finishes (normalisation, damping, best subdocument per document, score order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "corpus/document.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class DatabaseCorpus;
class IndexedDocument;
class QueryResultList;

// Counts what one query took; Callback answers the stop value: 0 go on, 1 stop and keep the
// partial result, 2 abandon the query.
class QueryCallback {
 public:
  QueryCallback() = default;
  QueryCallback(const QueryCallback&) = delete;
  QueryCallback& operator=(const QueryCallback&) = delete;
  virtual ~QueryCallback() = default;
  virtual int32_t Callback() { return stop; }

  int32_t stop = 0;
  int32_t termEntries = 0;
  int32_t workingSetSize = 0;
  int32_t termsTaken = 0;
  uint32_t workTotal = 0;
  int32_t restrictionDocuments = 0;
  int32_t rejections = 0;
  int32_t acceptances = 0;
};

using ClockFunction = void (*)(uint32_t* seconds, int32_t* nanoseconds);

class ORV_API QueryTimerCallback : public QueryCallback {
 public:
  // A time-out of 0 leaves the deadline at 0. The clock is the system's unless one is given.
  explicit QueryTimerCallback(int32_t timeOutMilliseconds, ClockFunction clock = nullptr);
  // The first call answers without reading the clock; once past the deadline it answers 1.
  int32_t Callback() override;

  uint32_t DeadlineSeconds() const { return deadlineSeconds_; }
  uint32_t DeadlineNanoseconds() const { return deadlineNanoseconds_; }

 private:
  ClockFunction clock_;
  int32_t firstCall_ = 1;
  uint32_t deadlineSeconds_ = 0;
  uint32_t deadlineNanoseconds_ = 0;
};

// One listed subdocument.
struct QueryResultEntry {
  uint32_t key;       // posting word: subdocument in the low 28 bits
  int32_t document;   // -1 until known
  double score;
  double squares;
};
static_assert(sizeof(QueryResultEntry) == 24);

// What finishing asks of the subdocuments: the owning document, the term count and the tag of
// the field the subdocument lies in.
class SubdocumentSource {
 public:
  virtual ~SubdocumentSource() = default;
  // False for a subdocument without a record.
  virtual bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* termCount, int32_t* tag) = 0;
};

// UnrankedBestPerDocument: the best per document, left in document order for a caller that
// ranks (or only counts) the hits itself. UnrankedBestWithTitle: the same, where a document's
// title is no passage that competes with the others: its score (weighted three times by the
// share of the query it holds, not damped for its shortness, scaled down for a long title) is
// added to the best other passage's.
enum ResultOption : int32_t {
  RankedSubdocuments = 0,
  BestPerDocument = 1,
  UnsortedSubdocuments = 2,
  UnrankedBestPerDocument = 3,
  UnrankedBestWithTitle = 4
};

class ORV_API QueryResultList {
 public:
  // Room for workingSetSize entries is taken at once.
  QueryResultList(DatabaseCorpus* corpus, int32_t workingSetSize);
  QueryResultList(const QueryResultList&) = delete;
  QueryResultList& operator=(const QueryResultList&) = delete;
  virtual ~QueryResultList();

  // 1 when the add found the list full (w > 0 and w entries listed), else 0. A nonzero
  // increment lists a new subdocument only while there is room.
  // Inline: scoring calls it for every posting.
  int Add(uint32_t key, double increment, int32_t workingSetSize, double squares, int32_t document) {
    if (!unfinished_) return 0;
    const uint32_t subdoc = key & kEntrySubdocMask, word = subdoc >> 6;
    Room& room = *room_;
    if (word < room.listed.size() && ((room.listed[word] >> (subdoc & 63)) & 1)) {
      QueryResultEntry& e = entries_[room.places[subdoc]];
      e.score += increment;
      e.squares += squares;
    } else if (increment != 0.0 && (workingSetSize <= 0 || count_ < workingSetSize)) {
      // Where no room is wanting, listed inline (no call, no growth).
      if (word >= room.listed.size() || subdoc >= room.placeCount || entries_.size() == entries_.capacity())
        List(key, increment, squares, document);
      else
        Enter(key, increment, squares, document);
      return 0;
    } else if (!pastBound_.empty()) {
      return AddPastBound(key, increment, workingSetSize, squares, document);
    }
    return (workingSetSize > 0 && count_ >= workingSetSize) ? 1 : 0;
  }
  // Adds only to an already listed subdocument.
  void AddSquares(uint32_t key, double squares);
  // Runs once: normalises by the mode with Q the query's sum of squares, damps by lambda,
  // applies the option and sorts by score unless the option is 2 or 3.
  void Finish(double querySquares, SubdocumentSource* source, int32_t option, int32_t mode, double lambda);
  // For UnrankedBestWithTitle: the score of a subdocument that holds each of the query's terms at
  // full frequency (the sum of their weights times their IDFs), against which a title's score is
  // its share of the query. Set before Finish.
  void SetFullScore(double score) { fullScore_ = score; }
  void SortByScore();

  int32_t Length() const { return static_cast<int32_t>(ranked_.size()); }
  int32_t EntryCount() const { return count_; }
  const QueryResultEntry& Entry(int32_t position) const { return *ranked_[static_cast<size_t>(position)]; }
  // The listed subdocument's entry (finished: as finishing left it), or null; good until the
  // next add.
  const QueryResultEntry* Find(uint32_t key) const;
  bool IsFinished() const { return !unfinished_; }
  bool IsSorted() const { return sorted_; }
  bool IsBestPerDocument() const { return bestPerDocument_; }

  // The document of the hit at a position, completed from the subdocument's summary; -1 when
  // the position is out of range or the document is no longer valid.
  int32_t HitDocument(int32_t position);
  // The hit at a position as a document (the caller's), or null.
  class QueryResultDocument* GetDocument(int32_t position);
  // Appends, in list order, the document and score of every position whose HitDocument is a
  // document: one call for a whole result, which a search hands out hit by hit.
  struct Hit {
    int32_t document;
    double score;
  };
  void AppendHits(std::vector<Hit>* hits);
  DatabaseCorpus* Corpus() const { return corpus_; }
  // The subdocument numbers this thread's room has places for.
  static size_t ThreadRoomNumbers();
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  // Subdocument numbers are dense: a bit per number says which are listed (and gives them in
  // order when finishing) and a place per number holds its entry's index, so no number is
  // hashed or compared. Both are a thread's room, kept between its lists (a list is filled and
  // finished in the thread that made it); a list made while another is filling has its own.
  struct Room {
    std::vector<uint64_t> listed;  // all clear between lists
    std::unique_ptr<uint32_t[]> places;  // good only where listed
    size_t placeCount = 0;
    bool taken = false;
  };
  bool Listed(uint32_t subdoc) const {
    const size_t word = subdoc >> 6;
    return word < room_->listed.size() && ((room_->listed[word] >> (subdoc & 63)) & 1);
  }
  QueryResultEntry& Listing(uint32_t subdoc) { return entries_[room_->places[subdoc]]; }
  // The listed entry of a subdocument while filling, wherever it is kept, or null.
  QueryResultEntry* Lookup(uint32_t subdoc);
  // A number at or past the bound (past what the box holds: a damaged posting) that the room
  // has no place for is listed apart, so that the room never grows for it; the room grows only
  // below the bound, so such a number never finds a place later in the same list.
  int AddPastBound(uint32_t key, double increment, int32_t workingSetSize, double squares, int32_t document);
  static constexpr uint32_t kEntrySubdocMask = 0x0FFFFFFFu;  // the subdocument of a key
  // Lists a new subdocument, with room for its bit, place and entry taken first.
  void List(uint32_t key, double increment, double squares, int32_t document);
  void Enter(uint32_t key, double increment, double squares, int32_t document) {
    const uint32_t subdoc = key & kEntrySubdocMask, word = subdoc >> 6;
    room_->listed[word] |= uint64_t{1} << (subdoc & 63);
    room_->places[subdoc] = static_cast<uint32_t>(entries_.size());
    entries_.push_back({key, document, increment, squares});
    if (word < lowestWord_) lowestWord_ = word;
    if (word > highestWord_) highestWord_ = word;
    ++count_;
  }
  void RankBySubdocument();
  void GiveBackRoom();
  static Room& ThreadRoom();

  DatabaseCorpus* corpus_;
  Room* room_ = nullptr;  // while filling
  std::unique_ptr<Room> ownRoom_;
  std::vector<QueryResultEntry> entries_;  // in the order listed
  uint32_t bound_;  // numbers below it listed in the room
  std::unordered_map<uint32_t, uint32_t> pastBound_;  // subdocument -> entry
  uint32_t lowestWord_ = UINT32_MAX, highestWord_ = 0;  // of the bits, holding a listed one
  int32_t count_ = 0;
  bool bestPerDocument_ = false;
  bool unfinished_ = true;
  double fullScore_ = 0.0;
  bool sorted_ = false;
  std::vector<QueryResultEntry*> ranked_;  // into entries_, once finished
};

// One hit of a result list: the document loads on first use and answers for the hit's
// document; a hit whose document cannot be loaded answers as a plain document does.
class ORV_API QueryResultDocument : public Document {
 public:
  QueryResultDocument(DatabaseCorpus* corpus, int32_t document, QueryResultList* list, int32_t position,
                      const QueryResultEntry& entry);
  ~QueryResultDocument() override;

  bool GetText(TxBuffer* buffer) override;
  bool GetRawText(TxBuffer* buffer) override;
  TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  TextFragment GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  const Extent* GetExtent() override;
  int32_t GetSubdocCount() override;
  void GetSubdocRange(uint32_t* first, int32_t* count) override;
  int GetField(int32_t tag, FieldRegion** field) override;
  int32_t GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) override;
  bool GetFieldValue(int32_t tag, int32_t* value) override;
  FieldIterator* StartFieldIteration(int32_t tag) override;
  int32_t GetPageCount() override;
  int32_t GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) override;

  double Score() const { return entry_.score; }
  uint32_t EntryKey() const { return entry_.key; }
  int32_t Position() const { return position_; }
  // The hit's subdocument (the caller's), or null.
  SubdocRegion* GetSubdocument();
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  IndexedDocument* Load();

  DatabaseCorpus* database_;
  QueryResultList* list_;
  int32_t position_;
  IndexedDocument* loaded_ = nullptr;
  bool tried_ = false;
  QueryResultEntry entry_;
};

// The documents of a result list in rank order: each once, or every hit.
class ORV_API QueryResultList_DocumentIterator {
 public:
  QueryResultList_DocumentIterator(QueryResultList* list, int allHits);
  // The next valid hit's document and its position in the list.
  bool Next(int32_t* document, int32_t* position);
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  QueryResultList* list_;
  int allHits_;
  std::vector<int32_t> produced_;  // sorted
  int32_t next_ = 0;
};

// The subdocuments of a given document, or of the whole list: in list order, or, for a list
// finished with the best per document, every subdocument of each listed document.
class ORV_API QueryResultList_SubdocIterator {
 public:
  QueryResultList_SubdocIterator(QueryResultList* list, Document* document);
  ~QueryResultList_SubdocIterator();
  QueryResultList_SubdocIterator(const QueryResultList_SubdocIterator&) = delete;
  QueryResultList_SubdocIterator& operator=(const QueryResultList_SubdocIterator&) = delete;
  bool Next(SubdocRegion** subdoc);
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  QueryResultList* list_;
  Document* current_ = nullptr;  // owned when made here
  bool ownsCurrent_ = false;
  int32_t position_;
  SubdocIterator* inner_ = nullptr;
};

}  // namespace orvane
