/*
 * Keeps byte data under integer keys and writes it in fixed-size blocks: a big-endian header, the
 * data padded to block limits, then an index with lengths and block numbers. Init sets the block
 * size that the writers divide by, so it comes first. Data and index are written by separate loops
 * over arrays sorted by key, and the block numbers hold only because both follow the same order.
 * The counted table wraps the plain one and puts a trailer, with any marks, after each key's data.
 */
#include "tagged.h"

#include <cstring>

#include "com/errors.h"

namespace docconv {

int32_t WriteBE32(VesselHandle stream, uint32_t value) {
  uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return Stg_Write(stream, b, 4);
}

int32_t WriteBE16(VesselHandle stream, uint16_t value) {
  uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
  return Stg_Write(stream, b, 2);
}

// Moves ahead from the current position, which must be just past the written bytes: 300 bytes in
// blocks of 256 leave 44 over and skip 212; 512 need no move.
int32_t PadToBlock(VesselHandle stream, uint32_t written, uint32_t blockSize) {
  uint32_t rest = written % blockSize;
  return rest ? Stg_Seek(stream, 0x1000, int32_t(blockSize - rest)) : 0;
}

namespace {

uint32_t BlocksOf(uint32_t length, uint32_t blockSize) { return (length + blockSize - 1) / blockSize; }

}  // namespace

void CTaggedTableStream::Init() {
  std::memcpy(tag, "Ssmg", 4);
  std::memcpy(version, "V.01", 4);
  keyCount = 0;
  blockSize = 256;
}

uint32_t CTaggedTableStream::LengthOf(int32_t key) const {
  uint32_t i = 0;
  return lengths.Find(key, &i) ? lengths[i].length : 0;
}

const void* CTaggedTableStream::DataOf(int32_t key) const {
  uint32_t i = 0;
  return blocks.Find(key, &i) ? blocks[i].data : nullptr;
}

int32_t CTaggedTableStream::Append(int32_t key, const void* bytes, uint32_t length) {
  if (length == 0) return 0;
  uint32_t li = 0, bi = 0;
  bool haveLength = lengths.Find(key, &li);
  uint32_t old = haveLength ? lengths[li].length : 0;
  bool haveBlock = blocks.Find(key, &bi);
  if (old > 0) {
    if (!haveBlock) return E_FAIL;
    // Checked before the sum, which could otherwise wrap and ask for a block that is too small.
    if (old > 0xFFFFFFFFu - length) return VESSEL_E_MEMORY;
    void* v = blocks[bi].data;
    if (int32_t r = Val_Resize(&v, old + length); r < 0) return r;
    std::memcpy(static_cast<char*>(v) + old, bytes, length);
    // Resizing may move the data, so the new pointer is stored back.
    blocks[bi].data = v;
    lengths[li].length = old + length;
    return 0;
  }
  // Room in both arrays first, so that a failure leaves the table as it was.
  if (int32_t r = blocks.EnsureRoom(); r < 0) return r;
  if (int32_t r = lengths.EnsureRoom(); r < 0) return r;
  void* v = nullptr;
  if (int32_t r = Val_CreateBytes(length, &v); r < 0) return r;
  std::memcpy(v, bytes, length);
  // An entry with length 0 can remain after FreeBlocks; it is reused here, so the key does not get
  // a second one.
  if (haveBlock) {
    if (blocks[bi].data) Val_Free(blocks[bi].data);
    blocks[bi].data = v;
  } else {
    blocks.InsertAt(bi, Block{key, v});
  }
  if (haveLength)
    lengths[li].length = length;
  else
    lengths.InsertAt(li, Length{key, length});
  // Counts keys that hold data: extending one returns earlier and leaves the count alone.
  ++keyCount;
  return 0;
}

int32_t WriteTableHeader(VesselHandle stream, const CTaggedTableStream& t, uint32_t count, uint32_t totalBlocks) {
  int32_t r = Stg_Write(stream, t.tag, 4);
  if (r >= 0) r = Stg_Write(stream, t.version, 4);
  if (r >= 0) r = WriteBE32(stream, count);
  if (r >= 0) r = WriteBE32(stream, t.blockSize);
  if (r >= 0) r = WriteBE32(stream, totalBlocks);
  return r;
}

// n is written twice, then the block numbers: 300 bytes from block 2 give n = 2 and the numbers 2
// and 3.
int32_t WriteIndexEntry(VesselHandle stream, int32_t key, uint32_t length, uint32_t firstBlock, uint32_t n) {
  int32_t r = WriteBE32(stream, uint32_t(key));
  if (r >= 0) r = WriteBE32(stream, 0);
  if (r >= 0) r = WriteBE32(stream, length);
  if (r >= 0) r = WriteBE32(stream, n);
  if (r >= 0) r = WriteBE32(stream, n);
  for (uint32_t i = 0; i < n && r >= 0; ++i) r = WriteBE32(stream, firstBlock + i);
  return r;
}

int32_t CTaggedTableStream::Write(VesselHandle stream) const {
  uint32_t total = 0;
  for (uint32_t i = 0; i < lengths.count; ++i) total += BlocksOf(lengths[i].length, blockSize);
  if (int32_t r = WriteTableHeader(stream, *this, keyCount, total); r < 0) return r;
  for (uint32_t i = 0; i < blocks.count; ++i) {
    uint32_t length = LengthOf(blocks[i].key);
    if (length == 0 || !blocks[i].data) continue;
    if (int32_t r = Stg_Write(stream, blocks[i].data, length); r < 0) return r;
    if (int32_t r = PadToBlock(stream, length, blockSize); r < 0) return r;
  }
  uint32_t next = 0;
  for (uint32_t i = 0; i < lengths.count; ++i) {
    uint32_t n = BlocksOf(lengths[i].length, blockSize);
    if (int32_t r = WriteIndexEntry(stream, lengths[i].key, lengths[i].length, next, n); r < 0) return r;
    next += n;
  }
  return WriteBE32(stream, 0);
}

void CTaggedTableStream::FreeBlocks() {
  for (uint32_t i = 0; i < blocks.count; ++i) {
    if (blocks[i].data) Val_Free(blocks[i].data);
    blocks[i].data = nullptr;
  }
  for (uint32_t i = 0; i < lengths.count; ++i) lengths[i].length = 0;
  keyCount = 0;
  blockSize = 256;
}

void CTaggedTableStream::Clear() {
  ReleaseOwned(blocks, [](Block& b) -> void*& { return b.data; });
  lengths.Free();
}

// Orders by key and then number, so a key's marks lie side by side, as the loop in Write needs. On
// a miss, index receives the place to insert.
bool CMarkEntryList::Find(int32_t key, uint16_t number, uint32_t* index) const {
  return Bisect(
      entries,
      [&](const Entry& e) {
        int c = Compare(e.key, key);
        return c ? c : Compare(e.number, number);
      },
      index);
}

int32_t CMarkEntryList::Insert(int32_t key, uint16_t number, uint32_t value) {
  uint32_t i = 0;
  if (Find(key, number, &i)) {
    entries[i].value = value;
    return 0;
  }
  return entries.InsertAt(i, Entry{key, number, 0, value});
}

void CCountedTaggedTable::Init() {
  data.Init();
  recordCount = 0;
}

int32_t CCountedTaggedTable::Append(int32_t key, const void* bytes, uint32_t length) {
  uint32_t before = data.keyCount;
  int32_t r = data.Append(key, bytes, length);
  // The difference is 1 when the key is new and 0 when it was extended or the call failed.
  recordCount += data.keyCount - before;
  return r;
}

int32_t CCountedTaggedTable::AddMark(int32_t key, uint16_t number, uint32_t value) {
  // Room everywhere first: a failure adds nothing and keeps the earlier entries.
  if (int32_t r = markCounts.EnsureRoom(); r < 0) return r;
  if (int32_t r = marks.entries.EnsureRoom(); r < 0) return r;
  uint32_t ci = 0, ei = 0;
  bool counted = markCounts.Find(key, &ci);
  bool present = marks.Find(key, number, &ei);
  // The first mark of a key adds a record, because its trailer gets an index entry of its own.
  if (!counted) {
    ++recordCount;
    markCounts.InsertAt(ci, MarkCount{key, 0});
  }
  // A replaced mark is not counted again; the trailer size comes from this count, so it must match
  // the entries.
  if (!present) ++markCounts[ci].count;
  return marks.Insert(key, number, value);
}

uint32_t CCountedTaggedTable::MarkTrailerSize(int32_t key) const {
  uint32_t i = 0;
  // 22 covers two 8-byte tags, the zero u16 and the closing u32; a mark adds a u16 and a u32.
  // Three marks give 40 bytes.
  return markCounts.Find(key, &i) ? 22 + 6 * markCounts[i].count : 0;
}

int32_t CCountedTaggedTable::Write(VesselHandle stream) const {
  const uint32_t B = data.blockSize;
  const auto& lengths = data.lengths;
  uint32_t total = 0;
  for (uint32_t i = 0; i < lengths.count; ++i) total += BlocksOf(lengths[i].length, B);
  for (uint32_t i = 0; i < markCounts.count; ++i) total += BlocksOf(22 + 6 * markCounts[i].count, B);
  // Keys without marks still take one block for the bare tag. The subtraction relies on every
  // marked key also having a length entry. One key of 300 bytes with three marks and one of 100
  // without give 2 + 1 + 1 + 1 = 5 blocks.
  total += lengths.count - markCounts.count;
  if (int32_t r = WriteTableHeader(stream, data, recordCount, total); r < 0) return r;
  for (uint32_t i = 0; i < lengths.count; ++i) {
    int32_t key = lengths[i].key;
    uint32_t length = lengths[i].length;
    const void* bytes = data.DataOf(key);
    int32_t r = length && bytes ? Stg_Write(stream, bytes, length) : 0;
    if (r >= 0) r = PadToBlock(stream, length, B);
    if (r >= 0) r = Stg_Write(stream, "TCntV.01", 8);
    uint32_t trailer = MarkTrailerSize(key);
    if (r >= 0 && trailer) {
      r = WriteBE16(stream, 0);
      if (r >= 0) r = Stg_Write(stream, "MarkV.01", 8);
      uint32_t e = 0;
      // Number 0 sorts first, so e lands on the key's first mark whether or not that number
      // exists.
      marks.Find(key, 0, &e);
      for (; r >= 0 && e < marks.entries.count && marks.entries[e].key == key; ++e) {
        r = WriteBE16(stream, marks.entries[e].number);
        if (r >= 0) r = WriteBE32(stream, marks.entries[e].value);
      }
      if (r >= 0) r = WriteBE32(stream, 0xFFFFFFFFu);
    }
    if (r >= 0) r = PadToBlock(stream, trailer ? trailer : 8, B);
    if (r < 0) return r;
  }
  uint32_t next = 0;
  for (uint32_t i = 0; i < lengths.count; ++i) {
    uint32_t n = BlocksOf(lengths[i].length, B);
    if (int32_t r = WriteIndexEntry(stream, lengths[i].key, lengths[i].length, next, n); r < 0) return r;
    next += n;
    uint32_t trailer = MarkTrailerSize(lengths[i].key);
    if (trailer) {
      uint32_t t = BlocksOf(trailer, B);
      // Trailers are listed under a key counted down from 0xFFFFFFFE: key 5 gives 0xFFFFFFF9.
      if (int32_t r = WriteIndexEntry(stream, int32_t(0xFFFFFFFEu - uint32_t(lengths[i].key)), trailer, next, t); r < 0)
        return r;
      next += t;
    } else {
      // The bare tag block has no index entry but must be passed over, or later block numbers
      // would be one too low.
      next += 1;
    }
  }
  return WriteBE32(stream, 0);
}

void CCountedTaggedTable::Clear() {
  data.Clear();
  markCounts.Free();
  marks.entries.Free();
}

}  // namespace docconv
