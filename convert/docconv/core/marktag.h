// "MarkTag" (bookmark names by number) and "Note" (comments as plain text) of the output.
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

class CMarkTagTable {
 public:
  struct Entry {
    uint16_t number;
    uint16_t reserved;
    uint32_t units;
    char16_t* name;  // big-endian units and a zero unit
  };
  CMarkTagTable() { Init(); }
  ~CMarkTagTable() { Free(); }
  void Init() { count = 0; }
  // An existing number gets the new name; on failure the table is unchanged.
  int32_t Add(uint16_t number, const char16_t* name);
  // Nothing when the table is empty; else the stream "MarkTag" of `root`.
  int32_t Write(VesselHandle root) const;
  void Free();

  uint16_t count;
  CSortedPairArray<Entry, uint16_t> entries;
};

// The 154 bytes the text conversion hands over for one comment, in memory order.
struct AnnotationRecord {
  uint8_t bytes[154];
};
// A record for note `number` with the descriptor bytes and a text of `units` units (the
// length field and the constants 227 and 45 filled in).
AnnotationRecord MakeNoteRecord(uint16_t number, const uint8_t descriptor[138], uint16_t units);

class CVesselItemArray2 {
 public:
  struct Item {
    uint16_t key;
    AnnotationRecord record;
    char16_t* text;
  };
  ~CVesselItemArray2() { Free(); }
  // Copies the text (the record's length at 152 units; more than 65535 units is refused).
  int32_t Insert(const AnnotationRecord& record, const char16_t* text, uint32_t units);
  // Nothing without notes; else the stream "Note" of `root`.
  int32_t WriteNote(VesselHandle root) const;
  void Free();

  CSortedPairArray<Item, uint16_t> items;
};

}  // namespace docconv
