// The frames of a word-processor output (placed objects taking part in the page layout) and
// the figure table of its drawn shapes, written at the end of a conversion.
#pragma once

#include <cstdint>
#include <string>

#include "arrays.h"
#include "vessel/vessel.h"

namespace docconv {

// Fields 1 to 45 of a frame description, in order.
struct FrameDescription {
  int16_t textShape;                 // 1
  int16_t anchorKind;                // 2: 0, 1 paragraph, 2 page
  int16_t f3, f4, f5, f6;            // 3 to 6
  int32_t x, y, width, height;       // 7 to 10
  int32_t wrapDistance;              // 11
  int16_t wrapMode;                  // 12
  int16_t f13, f14;                  // 13, 14
  int32_t f15, lineWidth;            // 15, 16
  int32_t f17, f18, f19;             // 17 to 19
  int32_t lineColour, f21;           // 20, 21
  int32_t f22, f23, f24;             // 22 to 24
  int32_t f25, f26, f27, f28;        // 25 to 28
  int16_t fillFlag, lineStyleFlag;   // 29, 30
  uint8_t f31, lineMask, f33;        // 31 to 33
  int16_t f34;                       // 34
  uint8_t f35, f36;                  // 35, 36
  int32_t f37, f38, secondFill;      // 37 to 39
  int16_t contentKind;               // 40: 1 picture or embedded object, 2 text box, 4 drawn shape
  int32_t verticalScale, horizontalScale;  // 41
  int32_t order;                     // 42
  int32_t contentFlags, contentSubkind;    // 43
  int32_t iconFlag;                  // 44
  int32_t fillColour;                // 45
};

void InitFrameDescription(FrameDescription* d);

// The 56-byte frame record, host order.
struct FrameRecord {
  int32_t number;
  int16_t contentKind;
  int32_t order;
  int16_t head[6];
  int32_t place[5];
  int16_t wrap[3];
};

class CFrameStore {
 public:
  CFrameStore() { Init(); }
  void Init() {
    items.Free();
    counter = 0;
  }
  void Free() { items.Free(); }
  // The frame number is consumed also when the store fails.
  int32_t AddFrame(FrameDescription d, uint16_t* number);
  bool Find(int32_t number, uint32_t* index) const { return items.Find(number, index); }
  // Makes the frames' orders consecutive from 1, keeping their sequence.
  void CompactOrder();
  int32_t Write(VesselHandle output);
  // The record bytes as the stream holds them.
  static std::string SwapFrameRecord(const FrameRecord& r);

  CSortedPairArray<FrameRecord> items;
  uint32_t counter = 0;
};

// Drawn shapes of the output: one 12-byte entry per figure frame, written as "Figure".
class CFigureTable {
 public:
  struct Entry {
    int32_t number;
  };
  int32_t Add();
  int32_t Write(VesselHandle output) const;
  void Free() {
    entries.Free();
    next = 0;
  }
  uint16_t next = 0;
  uint16_t spare = 0;
  CSortedPairArray<Entry> entries;
};

// The 84-byte object block of a frame as the streams hold it (big-endian, normalised).
std::string ObjectBlockBytes(const FrameDescription& d);

// The frames of embedded items: their object blocks and fills, written as "EmbedFrame".
class CEmbedFrameList {
 public:
  struct Block {
    int32_t frame;
    char bytes[84];
  };
  struct Fill {
    int32_t frame;
    uint32_t flag, colour;
  };
  int32_t AddBlock(int32_t frame, FrameDescription d);
  int32_t AddFill(int32_t frame, FrameDescription d);
  int32_t Write(VesselHandle output) const;
  void FreeBlocks() { blocks.Free(); }
  void FreeFills() { fills.Free(); }
  CSortedPairArray<Block> blocks;
  CSortedPairArray<Fill> fills;
};

// Big-endian appenders for the output's streams.
void AppendBe16(std::string* out, uint16_t v);
void AppendBe32(std::string* out, uint32_t v);

}  // namespace docconv
