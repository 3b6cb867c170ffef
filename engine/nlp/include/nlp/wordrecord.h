// The record of one word or phrase on its way from the field scanners through the lexicons
// and the morpheme parser to the NLP manager.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

struct WordRecord {
  uint32_t code;      // term code (term lexicon)
  int32_t layer;      // lexicon layer that recognised the entry; -1 before
  uint32_t value;     // the entry's value: word number, reading offset, number, YYYYMMDD...
  uint8_t category;   // category index in the language
  uint8_t tag;        // that category's tag
  uint8_t wordCount;  // words of the entry's normal form
  uint8_t termType;   // 0: no term ends here; 1 to 7: a term of that type ends here
  int32_t span;       // records, ending with this one, that the term covers
  // Text positions, only in records of scanners that keep them.
  uint32_t offset;    // absolute byte offset of the entry's text
  uint32_t length;    // byte length of the entry's text
};

// Scanners with text positions hand out whole records; the others records that end after
// span.
constexpr int32_t kWordRecordSize = 28;
constexpr int32_t kShortWordRecordSize = 20;

static_assert(sizeof(WordRecord) == kWordRecordSize);
static_assert(offsetof(WordRecord, offset) == kShortWordRecordSize);
static_assert(offsetof(WordRecord, category) == 12 && offsetof(WordRecord, span) == 16);

// The record at an index of a word buffer whose records are recordSize bytes apart.
inline WordRecord* WordRecordAt(void* buffer, int32_t recordSize, int32_t index) {
  return reinterpret_cast<WordRecord*>(static_cast<char*>(buffer) + static_cast<ptrdiff_t>(recordSize) * index);
}

}  // namespace orvane
