/*
 * Keeps words in a paged cache over a file the lexicon owns, each word's text leading to a small
 * fixed slot of layer, value, category and tag. RecordWord fills a slot and LookupString reads it
 * back, so the two must agree on the byte offsets. The iterator below pulls words from a stream
 * through a lexicon and marks the stream before each lookup, so that the last one can be undone.
 */
#include "morpher/normlex.h"

#include <cstring>
#include <ostream>

#include "nlp/preproc.h"
#include "ovkit/atomcache.h"
#include "ovkit/creationstamp.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/words.h"

namespace orvane {

namespace {

using words::SetWord;
using words::Word;

}  // namespace

NormLexicon::NormLexicon(CategorySet* lang, LRUCache* lru, int32_t pageSize)
    : Lexicon(lang, "NormLexicon"), file_(new OSFile()) {
  cache_.reset(new AtomCache(lru, pageSize, file_.get(), kSlotSize, nullptr, nullptr, nullptr, nullptr));
  // No stored file can claim to be this lexicon.
  CreationStamp fresh;
  fresh.MakeUniqueId();
  SetIdentifier(fresh.w0, fresh.w1, fresh.w2, fresh.w3);
}

// The cache goes before the file it pages.
NormLexicon::~NormLexicon() {
  cache_.reset();
  file_.reset();
}

// Returns 1 on a hit; a miss leaves the record untouched. The slot holds no code, so every hit
// reports all ones.
int NormLexicon::LookupString(const char* text, int32_t length, WordRecord* record) {
  // A length of 0 would ask the cache for a NUL-terminated text.
  if (length <= 0) return 0;
  const char* slot = cache_->Lookup(text, length);
  if (!slot) return 0;
  record->code = 0xFFFFFFFFu;
  record->layer = Word(slot + 4);
  record->value = static_cast<uint32_t>(Word(slot + 8));
  // Values above 127 survive the signed char: 200 may be held as -56 and still reads back as 200.
  record->category = static_cast<uint8_t>(slot[12]);
  record->tag = static_cast<uint8_t>(slot[13]);
  record->wordCount = 1;
  return 1;
}

// On a mismatch the result is 0, but the record has already been filled.
int NormLexicon::LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                                WordRecord* record) {
  if (!LookupString(text, length, record)) return 0;
  return (byTag ? record->tag : record->category) == wanted ? 1 : 0;
}

void NormLexicon::RecordWord(const char* text, int32_t length, const WordRecord& record) {
  if (length <= 0) return;
  char* slot = cache_->Map(text, length);
  if (!slot) return;
  // The slot found may sit on a page fetched for reading: write through a writable one.
  slot = cache_->FindByReference(Word(slot), 1);
  if (!slot) FatalError("NormLexicon::RecordWord: the word's slot vanished");
  // Bytes 0 to 3 hold the reference used just above, so the fields start at 4.
  SetWord(slot + 4, record.layer);
  SetWord(slot + 8, static_cast<int32_t>(record.value));
  slot[12] = static_cast<char>(record.category);
  slot[13] = static_cast<char>(record.tag);
}

void NormLexicon::InsertString(uint32_t, TxBuffer*) { FatalError("NormLexicon::InsertString called unexpectedly."); }

void NormLexicon::PrintMorpheme(std::ostream&, uint32_t) {
  FatalError("NormLexicon::PrintMorpheme called unexpectedly.");
}

void NormLexicon::PrintStatistics(std::ostream& out) {
  out << "NormLexicon cache misses: " << (cache_->PageReads() + cache_->BTreeMemory::Map().PageReads()) << std::endl;
}

int MorphIterator::NextSymbol(uint32_t entry[2], uint32_t* category) {
  if (!stream_->HasWord()) return 0;
  mark_ = stream_->MarkLookahead();
  WordRecord record = {};
  // Stays -1 if the lookup sets no layer.
  record.layer = -1;
  if (!lexicon_->Lookup(stream_, &record)) return 0;
  entry[0] = static_cast<uint32_t>(record.layer);
  entry[1] = record.value;
  *category = record.category;
  return 1;
}

int MorphIterator::NextEntry(WordRecord* record) {
  if (!stream_->HasWord()) return 0;
  mark_ = stream_->MarkLookahead();
  return lexicon_->Lookup(stream_, record);
}

// Goes back one lookup only; NewMark and RewindTo serve longer retreats.
void MorphIterator::RewindLast() { stream_->RewindLookahead(mark_); }
int32_t MorphIterator::NewMark() { return stream_->MarkLookahead(); }
void MorphIterator::RewindTo(int32_t mark) { stream_->RewindLookahead(mark); }

// Takes pointers to the string pointers, as qsort passes them. Bytes compare unsigned, so 0x83
// sorts after 'z', and "ab" comes before "abc".
int CompareStringPointers(const void* a, const void* b) {
  auto* x = *static_cast<const unsigned char* const*>(a);
  auto* y = *static_cast<const unsigned char* const*>(b);
  for (;; ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
    if (!*x) return 0;
  }
}

}  // namespace orvane
