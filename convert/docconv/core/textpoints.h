// The text points of a story (a mark's key and its position in the story's output text) and
// their position-table streams: one tagged-table block per story.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "tagged.h"

namespace docconv {

class CTextPointTable {
 public:
  CTextPointTable() { Init(); }
  ~CTextPointTable() { Destroy(); }
  CTextPointTable(const CTextPointTable&) = delete;
  CTextPointTable& operator=(const CTextPointTable&) = delete;

  void Init();
  void Destroy();
  // Enters the pair in key order, or replaces the position of a key already there.
  int32_t SetPoint(uint16_t key, int32_t position);
  // Story kind 0 main text, 1 notes, 2 a text box (the block key is then its frame number).
  int32_t WriteTables(VesselHandle output, int kind, int32_t blockKey);
  int32_t WriteLayoutBoxTables(VesselHandle output);
  int32_t BeginWalk();
  void NextPoint(int32_t* walk, uint16_t* key, int32_t* position);
  void Clear();

  uint16_t PointCount() const { return pointCount_; }
  uint32_t WriteCount() const { return writeCount_; }
  const CTaggedTableStream& Table() const { return table_; }

 private:
  struct Pair {
    uint16_t key;
    int32_t position;
  };
  int32_t WriteStream(VesselHandle output, const char16_t* name);

  uint16_t pointCount_ = 0;
  CSortedPairArray<Pair, uint16_t> pairs_;
  CTaggedTableStream table_;
  uint32_t writeCount_ = 0;
  int32_t cursor_ = -1;
};

}  // namespace docconv
