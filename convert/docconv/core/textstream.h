// Text blocks ("Text", "V.01", N, N UTF-16BE units, the run-attribute bytes) and the
// "LayoutBoxText" stream: one text block per layout box in one tagged table.
#pragma once

#include <cstdint>

#include "tagged.h"

namespace docconv {

// Appends one text block under `key`: `text` holds N units, already big-endian.
int32_t AppendTextBlock(CTaggedTableStream* table, int32_t key, const void* text, uint32_t units,
                        const void* attributes, uint32_t attributeLength);

class CVesselItemList {
 public:
  struct Item {
    uint16_t key;
    uint16_t reserved;
    uint32_t units;
    void* text;
    void* attributes;
    uint32_t attributeLength;
    uint32_t reserved2;
  };

  CVesselItemList() = default;
  ~CVesselItemList() { FreeItems(); }

  void Init() { FreeItems(); }
  // Copies the box's text and attributes; an equal key replaces its item. On failure the list
  // is unchanged.
  int32_t Insert(uint16_t key, const void* text, uint32_t units, const void* attributes, uint32_t attributeLength);
  // Nothing for an empty list; else the stream "LayoutBoxText" of `root`.
  int32_t WriteLayoutBoxText(VesselHandle root) const;
  void FreeItems();

  CSortedPairArray<Item, uint16_t> items;
};

}  // namespace docconv
