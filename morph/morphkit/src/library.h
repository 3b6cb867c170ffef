// The library's static state: one open dictionary, its work areas and the analysis results.
#pragma once

#include <cstdint>

#include "dictionary.h"
#include "heap.h"
#include "morphkit/morphkit.h"

namespace morphkit {

inline constexpr size_t kCodeConnArea = 0x8000;
inline constexpr size_t kFineConnArea = 8192;
inline constexpr size_t kInitialResults = 200;
inline constexpr size_t kMaxResults = 30000;
inline constexpr size_t kInfoBlockSize = 4096;
inline constexpr size_t kInfoBlocks = 8;

// The code connection table as the links read it: codes of equal rows share one row, so that
// the table stays in the first-level cache (the system dictionary's 512 codes have 29
// distinct rows).
struct Connections {
  static constexpr size_t kRowWords = morph::dic::kCodeCount / 64;
  uint16_t rowOf[morph::dic::kCodeCount] = {};
  uint64_t* bits = nullptr;  // rows of kRowWords words, from the heap
  const uint64_t* Row(uint16_t row) const { return bits + size_t(row) * kRowWords; }
  // Whether a code of row `row` may be followed by `code`.
  bool Follows(uint16_t row, uint16_t code) const { return (Row(row)[code / 64] >> (code % 64)) & 1; }
  // A row as one byte a code, for the linking's test of every candidate: a byte is read in
  // fewer steps than a bit. Made in memory the first time it is asked for.
  uint8_t* bytes = nullptr;  // rows of kCodeCount bytes, from the heap
  bool made[morph::dic::kCodeCount] = {};
  const uint8_t* ByteRow(uint16_t row) {
    if (!made[row]) [[unlikely]] MakeByteRow(row);
    return bytes + size_t(row) * morph::dic::kCodeCount;
  }
  void MakeByteRow(uint16_t row);
};
// Made from the loaded table (`codeConn`, 512 rows of 64 bytes); false without memory.
bool MakeConnections(const uint8_t* codeConn, PrivateHeap* heap, Connections* out);

struct Library {
  uint32_t openCount = 0;
  char dictionaryPath[257] = {};
  int16_t mode = 0;
  PrivateHeap* heap = nullptr;
  uint8_t* codeConn = nullptr;
  uint8_t* fineConn = nullptr;
  Connections connections;  // from codeConn
  MorphemeEntry* results = nullptr;
  size_t resultRoom = 0;
  uint8_t* infoBlocks[kInfoBlocks] = {};
  Dictionary dictionary;
  uint16_t version = 0;
  uint32_t lastSystemError = 0;
  int16_t errorSlot = 0;
  MorphemeInfo info = {};
  MorphemeInfo* wordList = nullptr;
  // The numbered string table, once loaded.
  uint32_t* stringOffsets = nullptr;
  int16_t stringFirst = 0, stringLast = 0;
  uint64_t stringBase = 0;
};

Library& State();

// Lower-cases the single-byte letters of a path; double-byte characters stay as they are.
void LowerCopy(const char* path, char* out, size_t room);
// The private heap, created when the first user comes.
bool EnsureHeap(Library& L);
// Closes the file and destroys the heap when neither the analysis nor an edit session uses
// them; the heap's destruction result.
bool ReleaseIfUnused(Library& L);

// The old dictionary of a merge (opened with edit mode 5).
int16_t OpenMergeSource(const char* path);
int16_t CloseMergeSource();

// Diagnostic sink: takes the library's texts and shows nothing.
void Report(int severity, const char* text);
void ReportFormat(const char* format, ...);

// Descrambled attribute bytes of entry `index` of a word's entries, and its code.
struct EntryView {
  uint16_t code = 0;      // first + 128 * second code byte
  uint16_t value = 0;
  const uint8_t* attributes = nullptr;  // still scrambled
  size_t attributeSize = 0;
};
// The entry at `*p` of the entries ending at `end`, and `*p` moved past it; false when it is
// damaged.
inline bool NextEntry(const uint8_t** p, const uint8_t* end, EntryView* out) {
  uint32_t length = 0;
  const size_t n = morph::dic::GetVarint(*p, end, &length);
  if (n == 0 || length < 2 || length > size_t(end - *p - n)) return false;
  const uint8_t* e = *p + n;
  out->code = uint16_t(e[0] + 128 * e[1]);
  size_t head = 2;
  out->value = 0;
  if (out->code & morph::dic::kFlagHasValue) {
    if (length < 4) return false;
    out->value = uint16_t(e[2] + 128 * e[3]);
    head = 4;
  }
  out->attributes = e + head;
  out->attributeSize = length - head;
  *p = e + length;
  return true;
}
// Walks the entries of a record; false when they are damaged.
bool NthEntry(const uint8_t* entries, size_t size, size_t index, EntryView* out);
size_t EntryCount(const uint8_t* entries, size_t size);

// Length of a validly structured attribute run (reading and items) within `size` bytes of
// descrambled attributes: the bytes up to the first item that does not fit.
size_t ValidAttributeLength(const uint8_t* attrs, size_t size);

}  // namespace morphkit
