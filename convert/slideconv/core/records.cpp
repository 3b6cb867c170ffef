#include "records.h"

#include <algorithm>

#include "slideconv/slideconv.h"

namespace slideconv {

int32_t ReadRecordHeader(MemStream& s, RecordHeader* h) {
  uint8_t b[8];
  if (int32_t r = s.Read(b, 8); r < 0) return r;
  h->verInstance = Get16(b);
  h->type = Get16(b + 2);
  h->length = Get32(b + 4);
  return 0;
}

int32_t FindRecord(MemStream& s, uint16_t wanted, uint16_t stop, uint64_t range, RecordHeader* out) {
  for (;;) {
    RecordHeader h;
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    if (h.type == wanted) {
      if (out) *out = h;
      return 0;
    }
    if (range != kNoLimit) {
      // A record that overruns the range ends it as one that fills it does.
      uint64_t used = uint64_t(h.length) + 8;
      if (used >= range) return SLIDECONV_E_FORMAT;
      range -= used;
    }
    if (h.type == stop) return SLIDECONV_E_FORMAT;
    s.Skip(h.length);
  }
}

int32_t FindRecordAcrossPadding(MemStream& s, uint16_t wanted, uint16_t stop, uint64_t range, RecordHeader* out,
                                bool* end) {
  *end = false;
  uint64_t padding = 0;
  for (;;) {
    RecordHeader h;
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    if (h.verInstance == 0 && h.type == 0 && h.length == 0) {
      uint64_t skip = 1024 - (s.tell() % 1024);
      s.Skip(skip);
      padding += skip + 8;
      // Padding that fills the range ends it, also where the stream stops inside it.
      int32_t r = ReadRecordHeader(s, &h);
      if (padding >= range) {
        *end = true;
        return 0;
      }
      if (r < 0) return r;
      while (h.verInstance == 0 && h.type == 0 && h.length == 0) {
        s.Skip(1024);
        r = ReadRecordHeader(s, &h);
        padding += 1024;
        if (padding >= range) {
          *end = true;
          return 0;
        }
        if (r < 0) return r;
      }
    }
    if (h.type == wanted) {
      if (out) *out = h;
      return 0;
    }
    if (range != kNoLimit) {
      uint64_t used = uint64_t(h.length) + padding + 8;
      if (used >= range) return SLIDECONV_E_FORMAT;
      range -= used;
    }
    padding = 0;
    if (h.type == stop) return SLIDECONV_E_FORMAT;
    s.Skip(h.length);
  }
}

bool IsContainerType(uint32_t type) {
  struct Entry {
    uint32_t type;
    bool entered;
  };
  static constexpr Entry kTable[] = {
      {1000, true},    {1001, false},   {1002, false},   {1006, true},    {1007, false},   {1010, true},
      {1011, false},   {1016, true},    {1018, true},    {1019, false},   {1021, false},   {1022, false},
      {1035, true},    {1036, true},    {2005, true},    {2000, true},    {2032, false},   {3999, false},
      {4000, false},   {4001, false},   {4003, false},   {4009, false},   {4010, false},   {4023, false},
      {4040, true},    {4050, false},   {4057, true},    {4058, false},   {4080, true},    {4085, false},
      {6002, false},   {0xF000, true},  {0xF002, true},  {0xF003, true},  {0xF004, true},  {0xF006, false},
      {0xF008, false}, {0xF009, false}, {0xF00A, false}, {0xF00B, false}, {0xF00D, true},  {0xF010, false},
      {0xF11E, false},
  };
  static_assert(sizeof kTable / sizeof kTable[0] == 43);
  for (const Entry& e : kTable)
    if (e.type == type) return e.entered;
  return false;
}

bool PersistTable::Offset(uint32_t id, uint64_t* out) const {
  if (id == 0 || id > offsets.size()) return false;
  *out = offsets[id - 1];
  return true;
}

namespace {

// The blocks of one PersistPtrIncrementalBlock whose content the stream stands at.
int32_t ReadBlocks(MemStream& s, uint32_t length, PersistTable* table) {
  uint64_t consumed = 0;
  while (consumed < length) {
    uint8_t word[4];
    if (int32_t r = s.Read(word, 4); r < 0) return r;
    uint32_t w = Get32(word);
    uint32_t first = w & 0xFFFF, n = w >> 20;
    if (n && first == 0) return SLIDECONV_E_FORMAT;  // identifiers start at 1
    if (n && table->offsets.size() < uint64_t(first) + n - 1) table->offsets.resize(first + n - 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t o[4];
      if (int32_t r = s.Read(o, 4); r < 0) return r;
      table->offsets[first - 1 + i] = Get32(o);
    }
    consumed += 4 + 4 * uint64_t(n);
  }
  return 0;
}

}  // namespace

int32_t BuildPersistTable(MemStream& s, PersistTable* table) {
  table->offsets.assign(1, 0);
  uint64_t size = s.size();
  s.SeekTo(0);
  RecordHeader h;
  if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
  if (h.type != 1000) return SLIDECONV_E_FORMAT;
  s.SeekTo(0);
  if (int32_t r = FindRecord(s, 6002, 4085, size, &h); r < 0) return r;
  for (;;) {
    if (int32_t r = ReadBlocks(s, h.length, table); r < 0) return r;
    RecordHeader next;
    if (int32_t r = ReadRecordHeader(s, &next); r < 0) return r;
    s.Skip(next.length);
    if (s.tell() >= size) return 0;
    bool end = false;
    if (int32_t r = FindRecordAcrossPadding(s, 6002, 4085, size - s.tell(), &h, &end); r < 0) return r;
    if (end) return 0;
  }
}

}  // namespace slideconv
