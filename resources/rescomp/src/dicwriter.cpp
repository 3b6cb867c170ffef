#include "dicwriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

#include "morph/dicformat.h"

namespace rescomp {
namespace {

using namespace morph::dic;

size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

struct Element {
  int16_t base = 0;
  uint16_t check = 0;
};

struct BuiltBlock {
  std::vector<Element> elements;
  std::vector<uint8_t> records;
};

// Builds the trie of keys[first, last) with their records. False when it does not fit.
bool BuildBlock(const std::vector<KeyRecord>& keys, size_t first, size_t last,
                const std::array<int16_t, 256>& codes, const WriterLimits& limits, BuiltBlock* out,
                std::string* error) {
  const size_t room = limits.trieElements;
  std::vector<Element> el(room);
  std::vector<bool> used(room, false);
  used[0] = used[1] = true;
  std::vector<uint8_t> rec(1, 0);  // offset 0 stays unused: a leaf's base is minus its offset
  size_t highest = 1;
  size_t firstFree = 2;

  auto addRecord = [&](const KeyRecord& k, size_t tailFrom) -> int {
    const size_t offset = rec.size();
    rec.insert(rec.end(), k.key.begin() + long(tailFrom), k.key.end());
    rec.push_back(kTerminator);
    uint8_t v[2];
    rec.insert(rec.end(), v, v + PutVarint(v, uint32_t(k.entries.size())));
    rec.insert(rec.end(), k.entries.begin(), k.entries.end());
    if (rec.size() - offset > limits.longestRecord) return -1;
    if (offset > 0x7FFF) return -2;
    return int(offset);
  };

  struct State {
    size_t element, first, last, depth;
  };
  std::deque<State> queue{{1, first, last, 0}};
  while (!queue.empty()) {
    State s = queue.front();
    queue.pop_front();
    struct Child {
      int code;
      size_t first, last;  // keys below it; first == last for the terminator
      bool terminator;
    };
    std::vector<Child> children;
    size_t i = s.first;
    if (keys[i].key.size() == s.depth) {
      children.push_back({codes[kTerminator], i, i + 1, true});
      ++i;
    }
    while (i < s.last) {
      const uint8_t b = uint8_t(keys[i].key[s.depth]);
      size_t j = i + 1;
      while (j < s.last && uint8_t(keys[j].key[s.depth]) == b) ++j;
      children.push_back({codes[b], i, j, false});
      i = j;
    }
    // The lowest base at which every child finds a free element.
    int base = 0;
    while (firstFree < room && used[firstFree]) ++firstFree;
    const int lowest = std::max(1, int(firstFree) - children.front().code);
    for (int b = lowest; size_t(b) + size_t(children.front().code) < room; ++b) {
      bool fits = true;
      for (const auto& c : children) {
        const size_t t = size_t(b) + size_t(c.code);
        if (t >= room || used[t]) {
          fits = false;
          break;
        }
      }
      if (fits) {
        base = b;
        break;
      }
    }
    if (base == 0) return false;
    el[s.element].base = int16_t(base);
    for (const auto& c : children) {
      const size_t t = size_t(base) + size_t(c.code);
      used[t] = true;
      highest = std::max(highest, t);
      el[t].check = uint16_t(s.element);
      if (c.terminator) {
        el[t].check |= kCheckTerminal | kCheckKeyEnds;
        el[s.element].check |= kCheckKeyEnds;
        const int off = addRecord(keys[c.first], s.depth);
        if (off < 0) {
          if (off == -1) *error = "word record too long";
          return false;
        }
        el[t].base = int16_t(-off);
      } else if (c.last - c.first == 1) {
        const int off = addRecord(keys[c.first], s.depth + 1);
        if (off < 0) {
          if (off == -1) *error = "word record too long";
          return false;
        }
        el[t].base = int16_t(-off);
      } else {
        queue.push_back({t, c.first, c.last, s.depth + 1});
      }
    }
  }
  const size_t count = highest + 1;
  if (count > limits.fillElements || rec.size() > limits.fillRecords || rec.size() > 0x7FFF) return false;
  el.resize(count);
  el[0].base = int16_t(count);
  el[0].check = uint16_t(kCheckHeader | rec.size());
  out->elements = std::move(el);
  out->records = std::move(rec);
  return true;
}

// Whether a block may start at key i: blocks are found by the first bytes of a key, so two
// keys that share them stay in one block.
bool MayStartBlock(const std::vector<KeyRecord>& keys, size_t i) {
  return i == 0 || CommonPrefix(keys[i - 1].key, keys[i].key) < kMaxKeyLength;
}

void Append(std::vector<uint8_t>& f, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  f.insert(f.end(), b, b + n);
}

}  // namespace

bool WriteDictionary(const std::vector<KeyRecord>& keys, const Grammar& grammar,
                     const DictionaryText& text, const WriterLimits& limits,
                     std::vector<uint8_t>* file, WriterStats* stats, std::string* error) {
  if (keys.empty()) {
    *error = "no words";
    return false;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].key.empty() || keys[i].key.size() > kMaxWordKey) {
      *error = "bad key length";
      return false;
    }
    if (i && !(keys[i - 1].key < keys[i].key)) {
      *error = "keys not sorted or not unique";
      return false;
    }
  }

  // Byte codes: the terminator first, then every byte that occurs in a key, in byte order.
  std::array<int16_t, 256> codes{};
  std::array<bool, 256> seen{};
  for (const auto& k : keys)
    for (char c : k.key) seen[uint8_t(c)] = true;
  int16_t next = 1;
  codes[kTerminator] = next++;
  for (int b = 0; b < 256; ++b)
    if (seen[size_t(b)] && b != kTerminator) codes[size_t(b)] = next++;

  // Cut the sorted keys into blocks: fill each by an estimate of its trie and records, then
  // build it and step back while it does not fit.
  std::vector<std::pair<size_t, BuiltBlock>> blocks;
  for (size_t first = 0; first < keys.size();) {
    size_t elements = 2, recordBytes = 1, end = first;
    size_t prevShared = 0;
    while (end < keys.size()) {
      const size_t shared = end > first ? CommonPrefix(keys[end - 1].key, keys[end].key) : 0;
      const size_t nextShared = end + 1 < keys.size() ? CommonPrefix(keys[end].key, keys[end + 1].key) : 0;
      const size_t depth = std::max(shared, nextShared);
      const size_t tail = depth >= keys[end].key.size() ? 0 : keys[end].key.size() - depth - 1;
      const size_t addElements = 1 + (shared > prevShared ? shared - prevShared : 0);
      const size_t addRecords = tail + 3 + keys[end].entries.size();
      if (end > first && (elements + addElements > limits.fillElements * 15 / 16 ||
                          recordBytes + addRecords > limits.fillRecords)) break;
      elements += addElements;
      recordBytes += addRecords;
      prevShared = shared;
      ++end;
    }
    while (end < keys.size() && end > first + 1 && !MayStartBlock(keys, end)) --end;
    BuiltBlock built;
    for (;;) {
      if (BuildBlock(keys, first, end, codes, limits, &built, error)) break;
      if (!error->empty()) return false;
      if (end - first <= 1) {
        *error = "a word does not fit a block";
        return false;
      }
      size_t shrink = std::max<size_t>(1, (end - first) / 32);
      end -= shrink;
      while (end > first + 1 && !MayStartBlock(keys, end)) --end;
      if (!MayStartBlock(keys, end)) {
        *error = "too many words share their first bytes";
        return false;
      }
    }
    blocks.emplace_back(first, std::move(built));
    first = end;
  }
  if (blocks.size() > kMaxBlocks) {
    *error = "more than " + std::to_string(kMaxBlocks) + " blocks";
    return false;
  }

  // Compose the file.
  std::vector<uint8_t>& f = *file;
  f.assign(kFirstDataOffset, 0);
  std::memcpy(&f[0], kSignature1, 4);
  std::memcpy(&f[8], kSignature2, 8);
  f[18] = uint8_t(kMajorVersion);
  f[19] = uint8_t(kMinorVersion);
  Put32(&f[21], text.stamp);
  std::memcpy(&f[32], text.title.data(), std::min<size_t>(text.title.size(), 95));
  uint8_t* d = &f[kDirectoryOffset];
  auto put16 = [&](size_t at, size_t v) { Put16(d + at, uint16_t(v)); };
  auto put32 = [&](size_t at, size_t v) { Put32(d + at, uint32_t(v)); };
  auto table = [&](size_t offsetField, size_t sizeField, const std::vector<uint8_t>& bytes) {
    put32(offsetField, f.size());
    if (sizeField != SIZE_MAX) put16(sizeField, bytes.size());
    Append(f, bytes.data(), bytes.size());
    d = &f[kDirectoryOffset];
  };

  std::vector<uint8_t> classBytes(grammar.codeClass.size() * 2);
  for (size_t i = 0; i < grammar.codeClass.size(); ++i) Put16(&classBytes[2 * i], uint16_t(grammar.codeClass[i]));
  table(dir::kCodeClassOffset, dir::kCodeClassSize, classBytes);
  table(dir::kCodeConnOffset, dir::kCodeConnSize, grammar.codeConn);
  table(dir::kFineConnOffset, dir::kFineConnSize, grammar.fineConn);
  table(dir::kCostMatrixOffset, dir::kCostMatrixSize, grammar.costMatrix);

  auto scrambled = [](const std::string& s) {
    std::vector<uint8_t> v(s.begin(), s.end());
    Scramble(v.data(), v.size());
    return v;
  };
  std::vector<std::string> desc = {text.title};
  for (size_t i = 0; i < 3; ++i) desc.push_back(i < text.descriptive.size() ? text.descriptive[i] : std::string());
  for (size_t i = 0; i < 4; ++i) table(dir::kDescriptiveOffset + 4 * i, dir::kDescriptiveSize + 2 * i, scrambled(desc[i]));

  {
    // Numbered strings 1..n: a 12-byte header, n + 1 offsets, the scrambled strings.
    const size_t n = text.strings.size();
    std::vector<uint8_t> t(12 + 4 * (n + 1));
    Put16(&t[0], 12);
    Put16(&t[2], uint16_t(12 + 4 * (n + 1)));
    Put16(&t[4], 1);
    Put16(&t[6], uint16_t(n));
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      Put32(&t[12 + 4 * i], at);
      auto s = scrambled(text.strings[i]);
      Append(t, s.data(), s.size());
      at += uint32_t(s.size());
    }
    Put32(&t[12 + 4 * n], at);
    table(dir::kStringTableOffset, SIZE_MAX, t);
  }
  const std::vector<uint8_t> aux(256, 0);
  table(dir::kAuxiliaryOffset, dir::kAuxiliarySize, aux);
  table(dir::kAuxiliaryOffset + 4, dir::kAuxiliarySize + 2, aux);

  std::vector<uint8_t> codeBytes(kByteCodeTableSize);
  for (size_t b = 0; b < 256; ++b) Put16(&codeBytes[2 * b], uint16_t(codes[b]));
  table(dir::kByteCodeOffset, dir::kByteCodeSize, codeBytes);

  std::vector<uint8_t> index;
  for (const auto& [firstKey, built] : blocks) {
    uint8_t k[kMaxKeyLength] = {};
    std::memcpy(k, keys[firstKey].key.data(), std::min(kMaxKeyLength, keys[firstKey].key.size()));
    Append(index, k, kMaxKeyLength);
  }
  Scramble(index.data(), index.size());
  table(dir::kKeyIndexOffset, dir::kKeyIndexSize, index);

  const size_t count = blocks.size();
  std::vector<uint8_t> blockTable(kBlockEntryBytes * (count + 1));
  const size_t tableAt = f.size();
  table(dir::kBlockTableOffset, dir::kBlockTableSize, blockTable);
  put32(dir::kBlockAreaOffset, f.size());
  size_t elements = 0, recordBytes = 0;
  for (size_t i = 0; i < count; ++i) {
    const BuiltBlock& b = blocks[i].second;
    uint8_t* e = &blockTable[kBlockEntryBytes * i];
    Put32(e, uint32_t(f.size()));
    Put16(e + 4, uint16_t(b.elements.size() * 4));
    Put16(e + 6, uint16_t(b.records.size()));
    Put16(e + 8, uint16_t(limits.freeAfterBlock));
    Put16(e + 10, uint16_t(i + 1));
    for (const auto& el : b.elements) {
      uint8_t x[4];
      Put16(x, uint16_t(el.base));
      Put16(x + 2, el.check);
      Append(f, x, 4);
    }
    Append(f, b.records.data(), b.records.size());
    f.resize(f.size() + limits.freeAfterBlock, 0);
    elements += b.elements.size();
    recordBytes += b.records.size();
  }
  uint8_t* endEntry = &blockTable[kBlockEntryBytes * count];
  Put32(endEntry, uint32_t(f.size()));
  Put16(endEntry + 10, 0xFFFF);
  std::memcpy(&f[tableAt], blockTable.data(), blockTable.size());

  d = &f[kDirectoryOffset];
  put16(dir::kKeyLength, kMaxKeyLength);
  put16(dir::kBlockEntrySize, kBlockEntryBytes);
  put16(dir::kTrieRoom, limits.trieElements * 4);
  put16(dir::kRecordRoom, limits.recordRoom);
  put32(dir::kDataEnd, f.size());
  put16(dir::kFirstBlock, 0);
  put16(dir::kBlockCount, count);
  put16(dir::kMaxBlockCount, kMaxBlocks);
  put16(dir::kLongestRecord, limits.longestRecord);
  put16(dir::kFreeAfterBlock, limits.freeAfterBlock);

  stats->blocks = count;
  stats->keys = keys.size();
  stats->elements = elements;
  stats->recordBytes = recordBytes;
  stats->fileSize = f.size();
  return true;
}

}  // namespace rescomp
