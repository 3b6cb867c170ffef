/*
 * Gathers header and footer texts with their attributes and marks in memory, then writes them as
 * up to two tables. Text and marks share one numbering: a slot is found by kind x 3 + variant, and
 * a table key is the kind, raised by (section + 3) x 9 for sections. AddText and AddMark may be
 * called in any order, but WriteStreams takes in just what was added before it. The slots own
 * their text and attribute values until FreeAll, which the destructor also calls.
 */
#include "headerstore.h"

#include <cstring>
#include <string>

#include "values.h"

namespace docconv {

namespace {

// Judges by character counts alone; a slot that holds only attributes counts as empty.
bool AnyText(const CHeaderFooterStore::Slot* slots) {
  for (int i = 0; i < 27; ++i)
    if (slots[i].count) return true;
  return false;
}

// Clears each slot after freeing it, so a second call finds no pointers to free again.
void FreeSlots(CHeaderFooterStore::Slot* slots) {
  for (int i = 0; i < 27; ++i) {
    if (slots[i].text) Val_Free(slots[i].text);
    if (slots[i].attributes) Val_Free(slots[i].attributes);
    slots[i] = CHeaderFooterStore::Slot{};
  }
}

// Behind the bytes already in `*value` (creating it when there is none).
int32_t Join(uint8_t** value, uint32_t had, const void* bytes, uint32_t n) {
  // With no bytes to add an existing value stays as it is, but a missing one is still created,
  // with length zero.
  if (n == 0 && *value) return 0;
  // The sum is formed in 64 bits, as a 32-bit one could wrap and size the value too small for the
  // copy.
  if (uint64_t(had) + n > 0xFFFFFFFFu) return VESSEL_E_MEMORY;
  void* v = *value;
  int32_t r = v ? Val_Resize(&v, had + n) : Val_CreateBytes(n, &v);
  if (r < 0) return r;
  *value = static_cast<uint8_t*>(v);
  if (n) std::memcpy(*value + had, bytes, n);
  return 0;
}

}  // namespace

// Overwrites the pointers without freeing them, so it is meant for a store whose document slots
// hold nothing.
void CHeaderFooterStore::Init() {
  for (Slot& s : document_) s = Slot{};
}

// The section slots are freed before the array, which holds the only pointers to their values.
void CHeaderFooterStore::FreeAll() {
  FreeSlots(document_);
  for (uint32_t i = 0; i < sections_.count; ++i) FreeSlots(sections_[i].slots);
  sections_.Free();
  for (CMarkEntryList& m : marks_) m.entries.Free();
}

// Appends to a slot, creating the section's entry on its first text. Section entries are changed
// in a copy and put back, so each path that may have resized a value has to store the copy.
int32_t CHeaderFooterStore::AddText(bool perSection, int32_t section, uint16_t kind, uint16_t variant,
                                    const void* chars, uint32_t count, const void* attributes,
                                    uint32_t attributeCount) {
  // The count is doubled to bytes below, which has to fit 32 bits.
  if (kind > 8 || count > 0x7FFFFFFFu) return VESSEL_E_ARGUMENT;
  if (perSection && (section < 0 || section > kHighestSection)) return VESSEL_E_ARGUMENT;
  if (variant > 1) variant = 2;
  Section item{};
  item.section = section;
  uint32_t place = 0;
  bool present = perSection && sections_.Find(section, &place);
  if (perSection && present) item = sections_[place];
  // Room is made before any value is allocated, so a new entry's text cannot be left without an
  // owner by a failed insertion.
  if (perSection && !present)
    if (int32_t r = sections_.EnsureRoom(); r < 0) return r;
  Slot* slots = perSection ? item.slots : document_;
  Slot& slot = slots[kind * 3 + variant];
  Slot before = slot;
  int32_t r = Join(&slot.text, slot.count * 2, chars, count * 2);
  if (r >= 0) r = Join(&slot.attributes, slot.attributeCount, attributes, attributeCount);
  if (r < 0) {
    // A value already enlarged stays, with the counts of before; a new one goes.
    if (!before.text && slot.text) Val_Free(slot.text), slot.text = nullptr;
    if (!before.attributes && slot.attributes) Val_Free(slot.attributes), slot.attributes = nullptr;
    slot.count = before.count;
    slot.attributeCount = before.attributeCount;
    // The first join may have moved the text, so the held entry needs the new pointer although the
    // call fails.
    if (perSection && present) sections_[place] = item;
    return r;
  }
  slot.count += count;
  slot.attributeCount += attributeCount;
  if (!perSection) return 0;
  if (present) {
    sections_[place] = item;
    return 0;
  }
  return sections_.InsertAt(place, item);  // room was made first: cannot fail
}

// Unlike AddText, this refuses a variant above 2 and does not fold it into 2.
int32_t CHeaderFooterStore::AddMark(bool perSection, int32_t section, uint16_t kind, uint16_t variant,
                                    uint16_t number, uint32_t value) {
  if (variant > 2 || kind > 8) return VESSEL_E_ARGUMENT;
  if (perSection && (section < 0 || section > kHighestSection)) return VESSEL_E_ARGUMENT;
  // Section 2, kind 5 gives (2 + 3) x 9 + 5 = 50. The highest section with kind 8 gives 65528,
  // which still fits 16 bits.
  const int32_t key = perSection ? (section + 3) * 9 + kind : kind;
  return marks_[(perSection ? 3 : 0) + variant].Insert(key, number, value);
}

// Each block is an eight-character tag, the character count as four big-endian bytes, the text and
// the attributes. Three characters with 5 attribute bytes make 8 + 4 + 6 + 5 = 23 bytes.
int32_t CHeaderFooterStore::WriteSlots(CCountedTaggedTable* table, const Slot* slots, uint16_t firstKey) {
  for (uint16_t kind = 0; kind < 9; ++kind) {
    const Slot* v = slots + kind * 3;
    if (!v[0].count && !v[1].count && !v[2].count) continue;
    if (!v[0].count) continue;  // only variant 0 is written
    std::string block = "TextV.01";
    const uint32_t n = v[0].count;
    for (int shift = 24; shift >= 0; shift -= 8) block.push_back(char(n >> shift));
    block.append(reinterpret_cast<const char*>(v[0].text), size_t(n) * 2);
    if (v[0].attributeCount) block.append(reinterpret_cast<const char*>(v[0].attributes), v[0].attributeCount);
    if (int32_t r = table->Append(uint16_t(firstKey + kind), block.data(), uint32_t(block.size())); r < 0) return r;
  }
  return 0;
}

int32_t CHeaderFooterStore::WriteTable(VesselHandle root, const char16_t* name, const CCountedTaggedTable& table) {
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(root, name, &stream); r < 0) return r;
  int32_t r = table.Write(stream);
  Stg_ReleaseStream(stream);
  return r;
}

// Only the marks of variant 0 are copied, lists 0 and 3, matching the texts WriteSlots takes.
// Nothing is freed here.
int32_t CHeaderFooterStore::WriteStreams(VesselHandle root) {
  auto copyMarks = [](CCountedTaggedTable* table, const CMarkEntryList& list) -> int32_t {
    for (uint32_t i = 0; i < list.entries.count; ++i) {
      const CMarkEntryList::Entry& e = list.entries[i];
      if (int32_t r = table->AddMark(e.key, e.number, e.value); r < 0) return r;
    }
    return 0;
  };
  // Without document text there is no "Header" stream, even when marks were added.
  if (AnyText(document_)) {
    CCountedTaggedTable header;
    int32_t r = WriteSlots(&header, document_, 0);
    if (r >= 0) r = copyMarks(&header, marks_[0]);
    if (r >= 0) r = WriteTable(root, u"Header", header);
    if (r < 0) return r;
  }
  // One section entry is enough for this stream, even if its texts are all empty.
  if (sections_.count) {
    CCountedTaggedTable layout;
    int32_t r = 0;
    for (uint32_t i = 0; r >= 0 && i < sections_.count; ++i)
      if (AnyText(sections_[i].slots))
        r = WriteSlots(&layout, sections_[i].slots, uint16_t((sections_[i].section + 3) * 9));
    if (r >= 0) r = copyMarks(&layout, marks_[3]);
    if (r >= 0) r = WriteTable(root, u"PageLayoutStyleHeader", layout);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace docconv
