/*
 * Keeps two tables sorted by 16-bit number, one of mark names and one of notes, and writes each to
 * a stream of its own. Adding a number that is already there replaces its text, and each table
 * owns copies of the texts. MakeNoteRecord lays out the fixed part of a note, Insert checks it
 * against the text, and WriteNote relies on the lengths in it.
 */
#include "marktag.h"

#include <cstring>

#include "byteorder.h"
#include "tagged.h"

namespace docconv {

int32_t CMarkTagTable::Add(uint16_t number, const char16_t* name) {
  uint32_t units = 0;
  while (name[units]) ++units;
  char16_t* value = nullptr;
  if (int32_t r = Val_CreateWideString(units, &value); r < 0) return r;
  std::memcpy(value, name, size_t(units) * 2);
  // The copy is swapped when it is stored, so Write can send its bytes out unchanged.
  SwapWideStringBytes(value);
  uint32_t i = 0;
  if (entries.Find(number, &i)) {
    // The new name is complete before the old one is freed, so a failed allocation leaves the
    // entry as it was. Replacing does not change count.
    Val_Free(entries[i].name);
    entries[i].name = value;
    entries[i].units = units;
    return 0;
  }
  if (int32_t r = entries.InsertAt(i, Entry{number, 0, units, value}); r < 0) {
    Val_Free(value);
    return r;
  }
  ++count;
  return 0;
}

int32_t CMarkTagTable::Write(VesselHandle root) const {
  if (count == 0) return 0;
  VesselHandle stream = VESSEL_NONE;
  int32_t r = Stg_OpenStreamMode0(root, u"MarkTag", &stream);
  if (r < 0) return r;
  r = Stg_Write(stream, "MarkV.01", 8);
  if (r >= 0) r = WriteBE16(stream, count);
  // Entries are sorted by number: the walk from 0 upwards is the array's order.
  for (uint32_t i = 0; i < entries.count && r >= 0; ++i) {
    r = WriteBE16(stream, entries[i].number);
    if (r >= 0) r = WriteBE32(stream, entries[i].units);
    if (r >= 0 && entries[i].units) r = Stg_Write(stream, entries[i].name, entries[i].units * 2);
  }
  // Reached after a failed write as well, so the stream is released on both paths.
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

void CMarkTagTable::Free() {
  for (uint32_t i = 0; i < entries.count; ++i) Val_Free(entries[i].name);
  entries.Free();
  count = 0;
}

AnnotationRecord MakeNoteRecord(uint16_t number, const uint8_t descriptor[138], uint16_t units) {
  AnnotationRecord r{};
  // Counts the bytes after the first six: 138 + 4 + 4 + 2 = 148, plus the text. A note of 5 units
  // gives 158.
  uint32_t rest = 148 + 2u * units, a = 227, b = 45;
  std::memcpy(r.bytes, &number, 2);
  std::memcpy(r.bytes + 2, &rest, 4);
  std::memcpy(r.bytes + 6, descriptor, 138);
  std::memcpy(r.bytes + 144, &a, 4);
  std::memcpy(r.bytes + 148, &b, 4);
  std::memcpy(r.bytes + 152, &units, 2);
  return r;
}

int32_t CVesselItemArray2::Insert(const AnnotationRecord& record, const char16_t* text, uint32_t units) {
  // The stream keeps text lengths in 16 bits: a longer comment would come out cut.
  if (units > 0xFFFF) return VESSEL_E_ARGUMENT;
  uint16_t key = 0, stored = 0;
  std::memcpy(&key, record.bytes, 2);
  std::memcpy(&stored, record.bytes + 152, 2);
  // WriteNote takes the text length from the record, so a mismatch would make it read past the
  // text or cut it short.
  if (stored != units) return VESSEL_E_ARGUMENT;
  char16_t* copy = nullptr;
  if (int32_t r = Val_CreateWideString(units, &copy); r < 0) return r;
  if (units) std::memcpy(copy, text, size_t(units) * 2);
  uint32_t i = 0;
  if (items.Find(key, &i)) {
    Val_Free(items[i].text);
    items[i].record = record;
    items[i].text = copy;
    return 0;
  }
  Item item{};
  item.key = key;
  item.record = record;
  item.text = copy;
  if (int32_t r = items.InsertAt(i, item); r < 0) {
    Val_Free(copy);
    return r;
  }
  return 0;
}

int32_t CVesselItemArray2::WriteNote(VesselHandle root) const {
  if ((items.count & 0xFFFF) == 0) return 0;
  VesselHandle stream = VESSEL_NONE;
  int32_t r = Stg_OpenStreamMode1(root, u"Note", &stream);
  if (r < 0) return r;
  // The total is written ahead of the notes, so it is summed first. The 16 is the 10-byte header
  // plus the 6-byte end record; one note of 5 units gives 16 + 164 = 180.
  uint32_t total = 16;
  for (uint32_t i = 0; i < items.count; ++i) {
    uint16_t units = 0;
    std::memcpy(&units, items[i].record.bytes + 152, 2);
    total += 154 + 2u * units;
  }
  r = WriteBE16(stream, 2);
  if (r >= 0) r = WriteBE16(stream, 2);
  if (r >= 0) r = WriteBE32(stream, total);
  if (r >= 0) r = WriteBE16(stream, uint16_t(items.count));
  for (uint32_t i = 0; i < items.count && r >= 0; ++i) {
    const uint8_t* rec = items[i].record.bytes;
    uint16_t number = 0, units = 0;
    uint32_t rest = 0;
    std::memcpy(&number, rec, 2);
    std::memcpy(&rest, rec + 2, 4);
    std::memcpy(&units, rec + 152, 2);
    r = WriteBE16(stream, number);
    if (r >= 0) r = WriteBE32(stream, rest);
    // Only the number and the length before this are turned to big-endian; these 148 bytes go out
    // as the record holds them.
    if (r >= 0) r = Stg_Write(stream, rec + 6, 148);
    if (r >= 0 && units) r = Stg_Write(stream, items[i].text, units * 2u);
  }
  if (r >= 0) r = WriteBE16(stream, 0xFFFF);
  if (r >= 0) r = WriteBE32(stream, 0);
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

void CVesselItemArray2::Free() {
  for (uint32_t i = 0; i < items.count; ++i) Val_Free(items[i].text);
  items.Free();
}

}  // namespace docconv
