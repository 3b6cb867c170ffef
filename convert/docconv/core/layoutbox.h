// The layout boxes of a word-processor output (frames, text boxes and placed objects that
// hold text), one record per box keyed by its frame number, written as "LayoutBox".
#pragma once

#include <cstdint>
#include <string>

#include "arrays.h"
#include "frames.h"
#include "styles.h"
#include "vessel/vessel.h"

namespace docconv {

// The text-box group: vertical flag, an 8-bit field, insets top, bottom, left, right (16-bit,
// host order), then its presence byte (0x01 to 0x20 for the six fields in order).
struct TextBoxGroup {
  uint8_t b[11];
};

class CLayoutBoxTable {
 public:
  struct Record {
    int32_t link1, link2;
    StyleParaLayout para;
    uint32_t paraSize;
    StyleCharAttrs chars;
    uint32_t charsSize;
    StyleParaExtra extra;
    uint32_t extraSize;
    TextBoxGroup textBox;
    uint32_t textBoxSize;
    uint8_t objectBlock[84];  // as the stream holds it: normalised, big-endian
    uint32_t pairA, pairB;
  };
  struct Item {
    int32_t box;
    Record record;
  };

  CLayoutBoxTable() = default;
  CLayoutBoxTable(const CLayoutBoxTable&) = delete;
  CLayoutBoxTable& operator=(const CLayoutBoxTable&) = delete;

  void Init() { items.Free(); }
  void FreeAll() { items.Free(); }
  bool Find(int32_t box, uint32_t* index) const { return items.Find(box, index); }
  static void DefaultRecord(Record* r);
  int32_t ResetBox(int32_t box);
  int32_t SetLink(int32_t box, int32_t link1, int32_t link2);
  int32_t SetGroup6009(int32_t box, const StyleParaLayout& para);
  // The 11 bytes of the group: the first two words whole, then the third's low 24 bits.
  int32_t SetGroup6006(int32_t box, uint32_t first, uint32_t second, uint32_t third);
  int32_t SetGroup6006(int32_t box, const TextBoxGroup& group);
  int32_t SetObjectBlock(int32_t box, FrameDescription d);
  int32_t SetFinalPair(int32_t box, uint32_t a, uint32_t b);
  // Nothing, and 0, for an empty table.
  int32_t Write(VesselHandle output) const;

  // Gives each absent field of the three main groups its default (and marks it present).
  static void FillDefaults(Record* r);
  static void CalcGroupSizes(Record* r);
  static uint16_t CalcGroupSize6006(const TextBoxGroup& g);
  static void PackGroup6006(const TextBoxGroup& g, uint16_t size, std::string* out);
  // The records of one box as the stream holds them (0x0201 to 0x0403).
  static int32_t BoxBytes(const Record& stored, std::string* out);

  CSortedPairArray<Item> items;

 private:
  template <class Change>
  int32_t Update(int32_t box, Change change);
};

}  // namespace docconv
