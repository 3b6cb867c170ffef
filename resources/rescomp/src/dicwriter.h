// Writes a morphology dictionary file: grammar tables, the key index, the block table and the
// blocks, each a double-array trie over the keys with its word records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grammar.h"

namespace rescomp {

// One key with the bytes of its entries (each a varint length, the code bytes and the
// scrambled attribute bytes).
struct KeyRecord {
  std::string key;  // CP932, full-width
  std::vector<uint8_t> entries;
};

struct DictionaryText {
  std::string title;             // CP932, header text and descriptive block 1
  std::vector<std::string> strings;  // the numbered strings 1..n (CP932)
  std::vector<std::string> descriptive;  // descriptive blocks 2-4
  uint32_t stamp = 1;            // the 32-bit value at bytes 21-24
};

struct WriterLimits {
  size_t trieElements = 2048;      // trie room / 4
  size_t recordRoom = 32000;
  size_t fillElements = 1792;      // leave room for words registered later
  size_t fillRecords = 28000;
  size_t freeAfterBlock = 256;
  size_t longestRecord = 4096;
};

struct WriterStats {
  size_t blocks = 0;
  size_t keys = 0;
  size_t elements = 0;
  size_t recordBytes = 0;
  size_t fileSize = 0;
};

// `keys` must be sorted by byte value and unique. False with a message on failure.
bool WriteDictionary(const std::vector<KeyRecord>& keys, const Grammar& grammar,
                     const DictionaryText& text, const WriterLimits& limits,
                     std::vector<uint8_t>* file, WriterStats* stats, std::string* error);

}  // namespace rescomp
