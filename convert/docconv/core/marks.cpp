/*
 * Builds sequences of 16-bit codes and files them in entries sorted by position and slot, each
 * entry joining the codes of its marks in one buffer. The opening adders fill in a fixed sequence
 * and pass it through Open to Add, which does the storing. Open also records which code was opened
 * and how many end marks are due, and AddEndMark uses that state up one call at a time. The state
 * belongs to the table and not to an entry, so end marks must follow their opening mark before
 * another is opened.
 */
#include "marks.h"

#include <cstring>

namespace docconv {

// Orders by position first and slot second. On a miss the index is the place where the entry
// belongs, which Add uses for its insert.
bool CMarkTable::Locate(int32_t position, uint16_t slot, uint32_t* index) const {
  return Bisect(
      entries,
      [&](const Entry& e) {
        int c = Compare(e.position, position);
        return c ? c : Compare(e.slot, slot);
      },
      index);
}

// The pointer leads into the entry array, so it should not be kept across an add, which may shift
// or move the entries.
const CMarkTable::Entry* CMarkTable::Find(int32_t position, uint16_t slot) const {
  uint32_t i = 0;
  return Locate(position, slot, &i) ? &entries[i] : nullptr;
}

namespace {

// Grows (or creates) a value to `bytes`; the holder keeps the old value on failure.
int32_t Room(void** holder, uint64_t bytes) {
  // Callers compute sizes in 64 bits, so a total that does not fit the 32-bit size fails here
  // instead of wrapping to a small buffer.
  if (bytes > 0xFFFFFFFFu) return VESSEL_E_MEMORY;
  if (!*holder) return Val_CreateBytes(uint32_t(bytes), holder);
  return Val_Resize(holder, uint32_t(bytes));
}

}  // namespace

// Works on a copy of the entry and stores it back at the end, so the counts change only once the
// codes, offset and attributes are all in place.
int32_t CMarkTable::Add(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs,
                        uint32_t count, bool first) {
  uint32_t index = 0;
  bool present = Locate(position, slot, &index);
  Entry e{};
  if (present) {
    e = entries[index];
  } else {
    e.position = position;
    e.slot = slot;
    if (int32_t r = entries.EnsureRoom(); r < 0) return r;
  }
  // All three buffers get their room first; a failure leaves the entry's marks as they were
  // (the buffers may have grown, which only adds unused room).
  void *c = e.codes, *o = e.offsets, *a = e.attributes;
  int32_t r = Room(&c, (uint64_t(e.total) + count) * 2);
  if (r >= 0) r = Room(&o, (uint64_t(e.markCount) + 1) * 4);
  if (r >= 0) r = Room(&a, (uint64_t(e.markCount) + 1) * sizeof(MarkAttributes));
  // The pointers are taken back before the result is tested, since a resize that succeeded may
  // have moved its buffer even though a later one failed.
  e.codes = static_cast<uint16_t*>(c);
  e.offsets = static_cast<uint32_t*>(o);
  e.attributes = static_cast<MarkAttributes*>(a);
  if (r < 0) {
    if (present) {
      // The old pointers in the stored entry may be stale by now, so the copy goes back with its
      // counts unchanged.
      entries[index] = e;
    } else {
      Val_Free(c);
      Val_Free(o);
      Val_Free(a);
    }
    return r;
  }
  // Prepending moves the existing codes up and shifts their offsets by the same amount. With
  // offsets {0, 31} and 27 new codes, the result is {0, 27, 58}.
  if (first) {
    std::memmove(e.codes + count, e.codes, size_t(e.total) * 2);
    std::memcpy(e.codes, codes, size_t(count) * 2);
    std::memmove(e.attributes + 1, e.attributes, size_t(e.markCount) * sizeof(MarkAttributes));
    e.attributes[0] = attrs;
    std::memmove(e.offsets + 1, e.offsets, size_t(e.markCount) * 4);
    for (uint32_t i = 1; i <= e.markCount; ++i) e.offsets[i] += count;
    e.offsets[0] = 0;
  } else {
    std::memcpy(e.codes + e.total, codes, size_t(count) * 2);
    // The new mark starts where the used codes end, so this must come before total is raised.
    e.offsets[e.markCount] = e.total;
    e.attributes[e.markCount] = attrs;
  }
  e.total += count;
  ++e.markCount;
  if (present)
    entries[index] = e;
  else
    entries.InsertAt(index, e);  // room was made above
  return 0;
}

int32_t CMarkTable::AddNamedMark(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs,
                                 uint32_t count) {
  return Add(position, slot, codes, attrs, count, false);
}

int32_t CMarkTable::AddMarkFirst(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs,
                                 uint32_t count) {
  return Add(position, slot, codes, attrs, count, true);
}

// The offset given is relative to the codes the caller is about to add, so this has to be called
// before they are added. With 31 codes already in the entry, offset 5 is stored as 36.
int32_t CMarkTable::AddMarkReference(int32_t position, uint16_t slot, int32_t value, int32_t offset) {
  const Entry* e = Find(position, slot);
  Reference ref{position, slot, 0, e ? int32_t(uint32_t(offset) + e->total) : offset, value};
  for (uint32_t i = 0; i < referenceUsed.count; ++i)
    if (!referenceUsed[i]) {
      references[i] = ref;
      referenceUsed[i] = 1;
      return 0;
    }
  // Every slot is used: both lists grow; a failure keeps the references stored so far.
  if (int32_t r = references.EnsureRoom(); r < 0) return r;
  // Both lists get room before either is appended to, which keeps them the same length when one
  // cannot grow.
  if (int32_t r = referenceUsed.EnsureRoom(); r < 0) return r;
  references.Append(ref);
  referenceUsed.Append(1);
  return 0;
}

// The state changes only after the codes are stored, so a failed opening leaves the previous
// mark's state in force. The open argument is the number of end marks that will still add codes.
int32_t CMarkTable::Open(int32_t position, uint16_t slot, const uint16_t* codes, uint32_t count, uint16_t code,
                         uint32_t open, bool first) {
  int32_t r = Add(position, slot, codes, current, count, first);
  if (r < 0) return r;
  lastCode = code;
  counter = 1;
  openRecords = open;
  return 0;
}

int32_t CMarkTable::AddMarkKind12Code5(int32_t position, uint16_t slot, uint32_t v, uint16_t sub) {
  // The opening value and the flag of the first end mark go together: the flag is this value less
  // 1 plus 128, so subtype 1 gives 9 here and 136 there. The size v is capped, so 20000 is stored
  // as 17640.
  uint16_t t = sub == 1 ? 9 : sub == 2 ? 17 : sub == 3 ? 19 : 1;
  const uint16_t codes[19] = {28, 0, 12, 0, 5, uint16_t(v > 17640 ? 17640 : v), 1541, 512, 12, 0,
                              0,  31, 28, 1, 7, 0, 0, t, 29};
  int32_t r = Open(position, slot, codes, 19, 5, 2);
  if (r >= 0) subtype = sub;
  return r;
}

int32_t CMarkTable::AddMarkKind13Code14(int32_t position, uint16_t slot, uint16_t v) {
  const uint16_t codes[20] = {28, 0, 13, 0, 14, 0, 391, 16, v, 13, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 20, 14, 1);
}

int32_t CMarkTable::AddMarkKind13(int32_t position, uint16_t slot, uint16_t v) {
  const uint16_t codes[20] = {28, 0, 13, 0, 15, 0, 3463, 48, v, 13, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 20, 15, 1);
}

int32_t CMarkTable::AddMarkKind18Code21(int32_t position, uint16_t slot, uint16_t a, uint16_t b, uint16_t c,
                                        uint32_t d, uint16_t e) {
  // The high word of d goes first here, unlike v in AddMarkKind14, which goes low word first. The
  // sequence already ends with the closing codes 30, 5, 0, 1, 31, hence zero end marks due.
  const uint16_t codes[31] = {28, 0, 18, 0, 21, 0,  23, 144, a, b, c, uint16_t(d >> 16), uint16_t(d), e, 18, 0,
                              0,  31, 28, 1, 7, 0, 0, 1,   29, 3, 30, 5, 0, 1, 31};
  return Open(position, slot, codes, 31, 21, 0);
}

int32_t CMarkTable::AddMarkKind13Code25(int32_t position, uint16_t slot, uint16_t v) {
  const uint16_t codes[20] = {28, 0, 13, 0, 25, 0, 263, 81, v, 13, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 20, 25, 1);
}

int32_t CMarkTable::AddMarkKind14(int32_t position, uint16_t slot, uint32_t v, int32_t first) {
  const uint16_t codes[27] = {28, 0, 14, 0, 48, 65535, 1287, 18, uint16_t(v), uint16_t(v >> 16), 14, 0, 0, 31,
                              28, 1, 7,  0, 0,  1,     29,   2,  30, 5, 0, 1, 31};
  return Open(position, slot, codes, 27, 48, 0, first != 0);
}

int32_t CMarkTable::AddMarkKind15Code53(int32_t position, uint16_t slot) {
  const uint16_t codes[22] = {28, 0, 15, 0, 53, 0, 141, 400, 0, 0, 1, 15, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 22, 53, 2);
}

int32_t CMarkTable::AddMarkKind22Code54(int32_t position, uint16_t slot) {
  const uint16_t codes[29] = {28, 0, 22, 0, 54, 0, 15, 400, 0, 0, 0, 0, 0, 0, 0,
                              0,  62136, 99, 22, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 29, 54, 3);
}

int32_t CMarkTable::AddMarkKind12Code71(int32_t position, uint16_t slot, uint16_t v) {
  const uint16_t codes[19] = {28, 0, 12, 0, 71, v, 5, 528, 12, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  // Three marks are added in a row: the opening, a single code 6 and the first end mark. Of the
  // two end marks due, one is left for the caller.
  if (int32_t r = Open(position, slot, codes, 19, 71, 2); r < 0) return r;
  const uint16_t six = 6;
  if (int32_t r = AddNamedMark(position, slot, &six, current, 1); r < 0) return r;
  return AddEndMark(position, slot);
}

int32_t CMarkTable::AddMarkKind12Code72(int32_t position, uint16_t slot) {
  const uint16_t codes[19] = {28, 0, 12, 0, 72, 0, 805, 1, 12, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 19, 72, 3);
}

int32_t CMarkTable::AddMarkKind13Code79(int32_t position, uint16_t slot, uint16_t v) {
  const uint16_t codes[20] = {28, 0, 13, 0, 79, 0, 7, 16, v, 13, 0, 0, 31, 28, 1, 7, 0, 0, 1, 29};
  return Open(position, slot, codes, 20, 79, 2);
}

// Every end mark but the last closes one record and opens the next with the running counter; the
// last one only closes. After AddMarkKind12Code5 with subtype 1, the first call adds 12 codes with
// counter 1 and flag 136, the second adds 5, and a third adds nothing.
int32_t CMarkTable::AddEndMark(int32_t position, uint16_t slot) {
  if (openRecords == 0) return 0;
  uint16_t flag = 0;
  // Only the first end mark after an opening carries a special flag; later ones have counter 2 or
  // more and use 0.
  if (lastCode == 5 && counter == 1)
    flag = subtype == 1 ? 136 : subtype == 2 ? 144 : subtype == 3 ? 146 : 128;
  else if (lastCode == 79 && counter == 1)
    flag = 1;
  int32_t r;
  if (openRecords == 1) {
    const uint16_t codes[5] = {30, 5, 0, 1, 31};
    r = AddNamedMark(position, slot, codes, current, 5);
  } else {
    const uint16_t codes[12] = {30, 5, 0, 1, 31, 28, 1, 7, 0, counter, flag, 29};
    r = AddNamedMark(position, slot, codes, current, 12);
  }
  ++counter;
  --openRecords;
  return r;
}

void CMarkTable::Free() {
  // Each entry's three buffers are reachable only through the entry, so they are released before
  // the array.
  for (uint32_t i = 0; i < entries.count; ++i) {
    Val_Free(entries[i].codes);
    Val_Free(entries[i].offsets);
    Val_Free(entries[i].attributes);
  }
  entries.Free();
  references.Free();
  referenceUsed.Free();
}

}  // namespace docconv
