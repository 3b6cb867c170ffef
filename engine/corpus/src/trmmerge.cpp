/*
 * Carries the terms of a source store into a destination store and records which destination code
 * each source code received. Words go first, then lexicon entries, then phrases, because phrases
 * are translated component by component through the codes recorded so far. Translated phrases
 * collect in a caller's memory block together with a heap of their offsets; when the block fills
 * up, and again at the end, they are entered in the order of their component codes. A hook for
 * each phase can stop the merge.
 */
#include "corpus/trmmerge.h"

#include <cstring>
#include <memory>

#include "morpher/codecounter.h"
#include "morpher/morpher.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/btreemap.h"
#include "ovkit/intseqcache.h"
#include "ovkit/mapping.h"

namespace orvane {

// Indexed by phase: 0 for words, 1 for lexicon entries, 2 for phrases.
TermMergeHook gTermMergeHooks[3];
int32_t gTermMergeHookInterval = 100;

namespace {

uint32_t WordAt(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Word map entries: an 8-byte key (layer, lexeme) and the 4-byte code.
constexpr int32_t kWordKey = 8;

}  // namespace

// TermMergeBuffer

TermMergeBuffer::TermMergeBuffer(void* block, int32_t size, TermMerge* owner) : owner_(owner) {
  char* start = static_cast<char*>(block);
  // Records are read as 32-bit words, so the block is trimmed to 4-byte alignment at both ends. A
  // block of 103 bytes starting 2 past a boundary loses 2 bytes in front and 1 behind, leaving
  // 100.
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(start) & 3u;
  int32_t skip = misalign ? static_cast<int32_t>(4 - misalign) : 0;
  // A null or too small block becomes an empty one, and BeginRecord then returns null.
  if (!block || size < skip) size = skip = 0;
  block_ = start + skip;
  size_ = (size - skip) & ~3;
  end_ = block_ + size_;
}

// Counts a 4-byte heap slot for each closed record and one reserved for the open record, but not
// the open record's own bytes. With 100 bytes, 24 written in two records and a third open, 64 are
// free.
int32_t TermMergeBuffer::Free() const { return size_ - written_ - 4 * (count_ + (open_ >= 0 ? 1 : 0)); }

// Ties on the first code are broken by the rest of the record, so that the order of a
// filling does not depend on where records sit in the block.
bool TermMergeBuffer::Less(uint32_t a, uint32_t b) const {
  // Word 0 of a record is its component count, word 1 the source code, and the components follow
  // from word 2. Codes are compared by their id bits, and a prefix sorts first: (5,7), then
  // (5,7,9), then (5,9).
  const uint32_t* x = At(static_cast<int32_t>(a));
  const uint32_t* y = At(static_cast<int32_t>(b));
  const uint32_t kx = x[2] & kTermIdMask, ky = y[2] & kTermIdMask;
  if (kx != ky) return kx < ky;
  const uint32_t n = x[0] < y[0] ? x[0] : y[0];
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t cx = x[2 + i] & kTermIdMask, cy = y[2 + i] & kTermIdMask;
    if (cx != cy) return cx < cy;
  }
  if (x[0] != y[0]) return x[0] < y[0];
  return x[1] < y[1];
}

// Parents larger than the new record move down until its place is found. The slot needed was set
// aside by Free while the record was open.
void TermMergeBuffer::Push(uint32_t offset) {
  int32_t i = count_++;
  while (i > 0) {
    const int32_t parent = (i - 1) / 2;
    if (!Less(offset, *HeapSlot(parent))) break;
    *HeapSlot(i) = *HeapSlot(parent);
    i = parent;
  }
  *HeapSlot(i) = offset;
}

// Takes out the smallest record's offset and sinks the last one into the gap. The heap must not be
// empty.
uint32_t TermMergeBuffer::Pop() {
  const uint32_t top = *HeapSlot(0);
  const uint32_t last = *HeapSlot(--count_);
  int32_t i = 0;
  for (;;) {
    int32_t child = 2 * i + 1;
    if (child >= count_) break;
    if (child + 1 < count_ && Less(*HeapSlot(child + 1), *HeapSlot(child))) ++child;
    if (!Less(*HeapSlot(child), last)) break;
    *HeapSlot(i) = *HeapSlot(child);
    i = child;
  }
  if (count_ > 0) *HeapSlot(i) = last;
  return top;
}

void TermMergeBuffer::Close() {
  if (open_ < 0) return;
  // A record without components says nothing and is not kept.
  if (openBytes_ >= kMinRecord && At(open_)[0] > 0) {
    Push(static_cast<uint32_t>(open_));
    written_ = open_ + openBytes_;
  } else {
    written_ = open_;
  }
  open_ = -1;
  openBytes_ = 0;
}

// The minimum record already includes the first component's place. The extra 4 bytes are for the
// heap slot, which Free does not count until a record is open. Null means that even an emptied
// block is too small.
uint32_t* TermMergeBuffer::BeginRecord() {
  Close();
  if (Free() < kMinRecord + 4) Flush(0);
  if (Free() < kMinRecord + 4) return nullptr;
  open_ = written_;
  openBytes_ = kMinRecord;
  std::memset(At(open_), 0, kMinRecord);
  return At(open_);
}

// Adds n bytes to the open record and returns their address, without clearing them. A full block
// is flushed first, which moves the open record to the front, so the caller's pointer is renewed
// through record. After a null return that old pointer must not be used.
uint32_t* TermMergeBuffer::Extend(int32_t n, uint32_t** record) {
  if (open_ < 0 || n < 0) return nullptr;
  // The open record's offset slot is counted in Free() already.
  if (Free() - openBytes_ < n) {
    Flush(openBytes_);
    if (Free() - openBytes_ < n) return nullptr;
    if (record) *record = At(open_);
  }
  char* place = block_ + open_ + openBytes_;
  openBytes_ += n;
  return reinterpret_cast<uint32_t*>(place);
}

// Leaves written_ where it was, so the next record reuses the space.
void TermMergeBuffer::DropRecord() {
  open_ = -1;
  openBytes_ = 0;
}

void TermMergeBuffer::Reset() {
  count_ = 0;
  written_ = 0;
  DropRecord();
}

void TermMergeBuffer::FlushAll() {
  Close();
  Flush(0);
}

void TermMergeBuffer::Flush(int32_t keepBytes) {
  if (count_ > 0) ++flushes_;
  while (count_ > 0) owner_->Enter(At(static_cast<int32_t>(Pop())));
  if (open_ >= 0 && keepBytes > 0) {
    // The closed records have been entered by now, so the open one may overwrite them. The two
    // ranges can overlap, hence memmove.
    std::memmove(block_, block_ + open_, static_cast<size_t>(keepBytes));
    open_ = 0;
    openBytes_ = keepBytes;
    written_ = 0;
  } else {
    open_ = -1;
    openBytes_ = 0;
    written_ = 0;
  }
}

// TermMerge

TermMerge::TermMerge(TermStore* source, TermStore* destination, void* block, int32_t blockSize)
    : source_(source), destination_(destination), buffer_(block, blockSize, this) {}

// With an interval of 100 the hook sees items 100, 200 and so on; an interval of zero or less
// counts as 1. A return of 0 stops the merge and is noted in the counts.
bool TermMerge::Due(int32_t phase, int32_t* seen, const void* item) {
  const TermMergeHook& hook = gTermMergeHooks[phase];
  if (!hook.function) return true;
  const int32_t interval = gTermMergeHookInterval > 0 ? gTermMergeHookInterval : 1;
  if (++*seen % interval != 0) return true;
  if (hook.function(item, hook.data) != 0) return true;
  counts_.stopped = true;
  return false;
}

void TermMerge::Merge() {
  counts_ = TermMergeCounts{};
  buffer_.Reset();
  if (!source_ || !destination_) return;
  if (!MergeWords()) return;
  if (!MergeEntries()) return;
  MergePhrases();
}

bool TermMerge::MergeWords() {
  auto* from = dynamic_cast<TermMorpher*>(source_->GetLexicons());
  auto* to = dynamic_cast<TermMorpher*>(destination_->GetLexicons());
  // A missing word map just skips this phase; false is kept for a stop by the hook, which would
  // also cancel the later phases.
  if (!from || !to || !from->WordMap() || !to->WordMap()) return true;
  CodeCounter* counter = to->Counter();
  std::unique_ptr<MapCursor> cursor(from->WordMap()->NewCursor(nullptr, nullptr, nullptr));
  int32_t seen = 0;
  char* entry;
  while (cursor && cursor->Next(&entry)) {
    char record[kWordKey + 4];
    std::memcpy(record, entry, kWordKey);
    uint32_t candidate = kNoTermCode;
    // Peeking does not use the number up. AssignNext does so only after a new entry was written,
    // so known words leave no gaps in the numbering.
    if (counter) counter->PeekNext(&candidate);
    if (!Due(0, &seen, &candidate)) return false;
    if (const char* known = counter ? to->WordMap()->Find(record) : nullptr) {
      // Only read: mapping a known word would take its page for writing, and a merge into a box
      // would write back every page of the words it shares with the box.
      candidate = WordAt(known + kWordKey);
    } else if (counter) {
      std::memcpy(record + kWordKey, &candidate, 4);
      char* slot;
      if (to->WordMap()->MapSlot(record, 1, &slot)) {
        candidate = WordAt(slot + kWordKey);
      } else {
        std::memcpy(slot, record, sizeof record);
        counter->AssignNext(&candidate);
      }
    } else {
      // Without a counter nothing new can be numbered: only known words are translated.
      char* found = to->WordMap()->Find(record);
      if (!found) continue;
      candidate = WordAt(found + kWordKey);
    }
    Record(WordAt(entry + kWordKey), candidate);
    ++counts_.words;
  }
  return true;
}

bool TermMerge::MergeEntries() {
  auto* from = dynamic_cast<IndexMorpher*>(source_->GetLexicons());
  auto* to = dynamic_cast<IndexMorpher*>(destination_->GetLexicons());
  TermLexicon* source = from ? from->GetTermLexicon() : nullptr;
  TermLexicon* destination = to ? to->GetTermLexicon() : nullptr;
  if (!source || !destination) return true;
  std::unique_ptr<MapCursor> cursor(source->CreateCursor());
  int32_t seen = 0;
  char* slot;
  while (cursor && cursor->Next(&slot)) {
    const uint32_t code = WordAt(slot + 4);
    if (IsUncoded(code)) continue;
    const char* text = source->KeyOf(slot);
    if (!text || !*text) continue;
    char* target = destination->FindOrAdd(text, static_cast<int32_t>(std::strlen(text)), to->Counter());
    uint32_t translated = target ? WordAt(target + 4) : kNoTermCode;
    // The hook is asked after the destination was searched or extended, so an entry it stops at
    // may have been added but is not recorded.
    if (!Due(1, &seen, &translated)) return false;
    if (!target || IsUncoded(translated)) continue;
    Record(code, translated);
    ++counts_.entries;
  }
  return true;
}

bool TermMerge::MergePhrases() {
  std::unique_ptr<TermRecordIterator> terms(source_->NewTermIterator());
  int32_t seen = 0;
  TermRecord term;
  while (terms && terms->Next(&term)) {
    uint32_t* record = buffer_.BeginRecord();
    if (!record) {
      ++counts_.refused;
      continue;
    }
    // The source code travels with the record, so that Enter can pair it with the new code however
    // late the flush comes.
    record[1] = term.code;
    bool translated = true;
    bool fits = true;
    std::unique_ptr<IntSeqIterator> parts(source_->NewComponentIterator(&term.first));
    int32_t component;
    while (parts && parts->Next(&component)) {
      // The first component fills the place BeginRecord reserved; later ones add 4 bytes each, and
      // each such call may move the record.
      uint32_t* place = record[0] == 0 ? &record[2] : buffer_.Extend(4, &record);
      if (!place) {
        fits = false;
        break;
      }
      // An untranslated component must not reach the destination as whatever the table
      // holds: the phrase is skipped instead.
      if (!Translate(place, static_cast<uint32_t>(component)) || *place == kNoTermCode) translated = false;
      ++record[0];
    }
    parts.reset();
    // A phrase that does not fit counts as refused and one with an unknown component as
    // untranslated; one without components is dropped uncounted.
    if (!fits || !translated || record[0] == 0) {
      buffer_.DropRecord();
      if (!fits) ++counts_.refused;
      else if (!translated) ++counts_.untranslated;
      continue;
    }
    // A stop here returns before FlushAll, so phrases still in the buffer are not entered.
    if (!Due(2, &seen, record)) return false;
  }
  terms.reset();
  buffer_.FlushAll();
  return true;
}

// Called from Flush for each record in sorted order. Only a phrase that received a code is
// recorded and counted.
void TermMerge::Enter(const uint32_t* record) {
  TermRecord entered = kNoTermRecord;
  if (!destination_->AddTerm(record + 2, static_cast<int32_t>(record[0]), &entered) ||
      entered.code == kNoTermCode) {
    ++counts_.refused;
    return;
  }
  Record(record[1], entered.code);
  ++counts_.phrases;
}

// MapTermMerge

int MapTermMerge::Translate(uint32_t* out, uint32_t sourceCode) {
  // Record and Translate both reduce the source code to its id bits, so codes that differ only in
  // flag bits share one entry. The destination code is kept whole.
  auto it = table_.find(sourceCode & kTermIdMask);
  if (it == table_.end()) {
    *out = kNoTermCode;
    return 0;
  }
  *out = it->second;
  return 1;
}

void MapTermMerge::Record(uint32_t sourceCode, uint32_t destinationCode) {
  table_[sourceCode & kTermIdMask] = destinationCode;
}

}  // namespace orvane
