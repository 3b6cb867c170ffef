// Old-format dictionaries for the merge tests: the current header and block tries, the old
// directory, and word records whose entries end with the byte 255 and the record with 254.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "morph/dicformat.h"

namespace morphtest {

struct OldWord {
  std::string key;
  std::vector<std::vector<uint8_t>> entries;
};

// One old entry: the code bytes (with the flags 0x08 and 0x20 of the second), the reading (the
// marker 0x01, or its length and bytes) and the candidates.
inline std::vector<uint8_t> OldEntry(uint16_t code, uint8_t flags, const std::string& reading,
                                     const std::vector<std::string>& candidates = {}) {
  std::vector<uint8_t> e{uint8_t(code & 0x7F), uint8_t(((code >> 7) & 3) | flags)};
  if (reading == "\x01") {
    e.push_back(0x01);
  } else {
    morph::dic::AppendReading(e, reading, false);
  }
  if (!candidates.empty()) {
    e.push_back(31);
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (i) e.push_back(30);
      e.insert(e.end(), candidates[i].begin(), candidates[i].end());
    }
  }
  e.push_back(255);
  return e;
}

namespace olddetail {

struct Trie {
  std::vector<int16_t> base = std::vector<int16_t>(2048, 0);
  std::vector<uint16_t> check = std::vector<uint16_t>(2048, 0);
  std::vector<uint8_t> records{0};
  size_t highest = 1;
  const int16_t* codes;

  int Record(const OldWord& w, size_t from) {
    const int offset = int(records.size());
    records.insert(records.end(), w.key.begin() + long(from), w.key.end());
    records.push_back(0xFD);
    for (const auto& e : w.entries) records.insert(records.end(), e.begin(), e.end());
    records.push_back(254);
    return -offset;
  }

  void Build(const std::vector<OldWord>& words, size_t first, size_t last, size_t state, size_t depth) {
    struct Child {
      int code;
      size_t first, last;
      bool terminator;
    };
    std::vector<Child> kids;
    size_t i = first;
    if (words[i].key.size() == depth) kids.push_back({codes[0xFD], i, ++i, true});
    while (i < last) {
      size_t j = i + 1;
      while (j < last && words[j].key[depth] == words[i].key[depth]) ++j;
      kids.push_back({codes[uint8_t(words[i].key[depth])], i, j, false});
      i = j;
    }
    int b = 1;
    for (;; ++b) {
      bool fits = true;
      for (const auto& k : kids)
        if (b + k.code >= 2048 || base[size_t(b + k.code)] != 0 || check[size_t(b + k.code)] != 0) fits = false;
      if (fits) break;
    }
    base[state] = int16_t(b);
    for (const auto& k : kids) check[size_t(b + k.code)] = uint16_t(state | (k.terminator ? 0x6000 : 0));
    for (const auto& k : kids) {
      const size_t t = size_t(b + k.code);
      highest = std::max(highest, t);
      if (k.terminator) {
        check[state] |= 0x2000;
        base[t] = int16_t(Record(words[k.first], depth));
      } else if (k.last - k.first == 1) {
        base[t] = int16_t(Record(words[k.first], depth + 1));
      } else {
        base[t] = 1;  // a state, given its base below
        Build(words, k.first, k.last, t, depth + 1);
      }
    }
  }
};

}  // namespace olddetail

// An old dictionary of `blocks` blocks over `words` (sorted, unique), cut evenly.
inline std::string OldDictionary(const std::vector<OldWord>& words, size_t blocks) {
  using namespace morph::dic;
  int16_t codes[256] = {};
  int16_t next = 1;
  codes[0xFD] = next++;
  bool seen[256] = {};
  for (const auto& w : words)
    for (char c : w.key) seen[uint8_t(c)] = true;
  for (int b = 0; b < 256; ++b)
    if (seen[b] && b != 0xFD) codes[b] = next++;
  std::vector<uint8_t> f(256, 0);
  std::memcpy(&f[0], "DIC", 4);
  std::memcpy(&f[8], "KWTLDIC", 8);
  f[18] = 5;
  f[19] = 2;
  uint8_t* d = &f[128];
  Put32(d + 24, 256);
  Put32(d + 32, 768);
  Put16(d + 54, 512);
  Put16(d + 62, 12);
  Put16(d + 66, 8192);
  Put16(d + 68, 32000);
  Put16(d + 78, uint16_t(blocks));
  Put16(d + 80, uint16_t(blocks + 1));
  Put16(d + 82, 4096);
  f.resize(768 + 12 * (blocks + 1), 0);
  for (int b = 0; b < 256; ++b) Put16(&f[256 + 2 * size_t(b)], uint16_t(codes[b]));
  for (size_t k = 0; k < blocks; ++k) {
    const size_t first = words.size() * k / blocks, last = words.size() * (k + 1) / blocks;
    olddetail::Trie trie;
    trie.codes = codes;
    trie.Build(words, first, last, 1, 0);
    const size_t count = trie.highest + 1;
    trie.base[0] = int16_t(count);
    trie.check[0] = uint16_t(0x8000 | trie.records.size());
    uint8_t* e = &f[768 + 12 * k];
    Put32(e, uint32_t(f.size()));
    Put16(e + 4, uint16_t(count * 4));
    Put16(e + 6, uint16_t(trie.records.size()));
    Put16(e + 10, uint16_t(k + 1));
    for (size_t t = 0; t < count; ++t) {
      uint8_t x[4];
      Put16(x, uint16_t(trie.base[t]));
      Put16(x + 2, trie.check[t]);
      f.insert(f.end(), x, x + 4);
    }
    f.insert(f.end(), trie.records.begin(), trie.records.end());
  }
  return std::string(f.begin(), f.end());
}

}  // namespace morphtest
