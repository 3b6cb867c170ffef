// The tagged table stream ("Ssmg", "V.01"): byte blocks under 32-bit keys, stored as a header,
// the blocks in 256-byte units and an index of keys; and the counted tagged table, whose
// blocks each carry a count trailer of numbered marks. Writing never changes the table, so
// writing it twice gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "arrays.h"

namespace docconv {

// Big-endian pieces of the output streams, written at the current position.
int32_t WriteBE32(VesselHandle stream, uint32_t value);
int32_t WriteBE16(VesselHandle stream, uint16_t value);
// Moves the position over the rest of the block after `written` bytes (nothing on a boundary).
int32_t PadToBlock(VesselHandle stream, uint32_t written, uint32_t blockSize);

class CTaggedTableStream {
 public:
  struct Block {
    int32_t key;
    void* data;  // a byte value, or null
  };
  struct Length {
    int32_t key;
    uint32_t length;
  };

  CTaggedTableStream() { Init(); }
  ~CTaggedTableStream() { Clear(); }
  CTaggedTableStream(const CTaggedTableStream&) = delete;
  CTaggedTableStream& operator=(const CTaggedTableStream&) = delete;

  void Init();
  // Adds bytes behind the key's block; 0 bytes change nothing. A failure leaves the table as it was.
  int32_t Append(int32_t key, const void* bytes, uint32_t length);
  int32_t Write(VesselHandle stream) const;
  // Frees every block, keeping the keys (length 0) for a new fill.
  void FreeBlocks();
  void Clear();

  uint32_t LengthOf(int32_t key) const;
  const void* DataOf(int32_t key) const;

  char tag[4];
  char version[4];
  uint32_t keyCount;
  uint32_t blockSize;
  CSortedPairArray<Block> blocks;
  CSortedPairArray<Length> lengths;
};

int32_t WriteTableHeader(VesselHandle stream, const CTaggedTableStream& t, uint32_t count, uint32_t totalBlocks);
// key, 0, length, n, n, then n block numbers from `firstBlock`.
int32_t WriteIndexEntry(VesselHandle stream, int32_t key, uint32_t length, uint32_t firstBlock, uint32_t n);

// Numbered marks of the counted table (and of the header and footer mark lists), sorted by key,
// then number.
class CMarkEntryList {
 public:
  struct Entry {
    int32_t key;
    uint16_t number;
    uint16_t reserved;
    uint32_t value;
  };
  bool Find(int32_t key, uint16_t number, uint32_t* index) const;
  // Replaces the value of an equal entry or inserts one.
  int32_t Insert(int32_t key, uint16_t number, uint32_t value);
  CVesselItemArray<Entry> entries;
};

class CCountedTaggedTable {
 public:
  struct MarkCount {
    int32_t key;
    uint32_t count;
  };

  CCountedTaggedTable() { Init(); }
  ~CCountedTaggedTable() { Clear(); }

  void Init();
  int32_t Append(int32_t key, const void* bytes, uint32_t length);
  int32_t AddMark(int32_t key, uint16_t number, uint32_t value);
  uint32_t MarkTrailerSize(int32_t key) const;
  int32_t Write(VesselHandle stream) const;
  void Clear();

  uint32_t recordCount;
  CTaggedTableStream data;  // its own key count stays unused
  CSortedPairArray<MarkCount> markCounts;
  CMarkEntryList marks;
};

}  // namespace docconv
