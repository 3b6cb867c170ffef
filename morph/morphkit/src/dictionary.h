// Reader of the morphology dictionary file: header, directory, grammar tables, key index,
// block table and the blocks' tries. Every size and offset is checked against the file before
// it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "heap.h"
#include "morph/dicformat.h"

namespace morphkit {

// One block as the analysis keeps it.
struct Block {
  const uint8_t* trie = nullptr;  // elements of 4 bytes
  size_t elements = 0;
  const uint8_t* records = nullptr;
  size_t recordBytes = 0;
};

enum class Found { No, Yes, ReadError };

class Dictionary {
 public:
  // Opens the file for analysis and reads everything but the blocks. Returns the open result:
  // 0, 1 (memory), 2 (cannot open, first signature), 3, 4, 5 (read error), 6 (in use). The
  // connection tables go to the caller's work areas.
  int16_t Open(const std::string& hostPath, PrivateHeap* heap, uint8_t* codeConn, uint8_t* fineConn);
  void Close();
  bool open() const { return fd_ >= 0; }

  // Exact key: its entries (the bytes after the record's length).
  Found Lookup(const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize);
  // The longest prefix of `text` (at most 100 bytes) that is a key; 0 when none.
  Found LongestStoredPrefix(const uint8_t* text, size_t size, size_t* length);

  int16_t ClassOf(uint16_t code) const;
  uint8_t Cost(int fromClass, int toClass) const { return costMatrix_[fromClass * 70 + toClass]; }

  // Raw reads for the string table and the descriptive blocks.
  bool ReadAt(uint64_t offset, void* buffer, size_t size);
  uint32_t Dir32(size_t at) const { return morph::dic::Get32(directory_ + at); }
  uint16_t Dir16(size_t at) const { return morph::dic::Get16(directory_ + at); }
  uint64_t fileSize() const { return fileSize_; }

 private:
  int FindBlock(const uint8_t* key, size_t size) const;
  Found GetBlock(int index, const Block** block);
  // Walks `key` through one block; on a stored key gives its entries.
  bool WalkExact(const Block& b, const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize) const;
  size_t WalkPrefixes(const Block& b, const uint8_t* text, size_t size) const;
  // The record at a leaf: its tail, and the entries after the terminator and length.
  bool ParseRecord(const Block& b, int base, const uint8_t** tail, size_t* tailSize, const uint8_t** entries,
                   size_t* entriesSize) const;
  bool Step(const Block& b, size_t state, uint8_t byte, size_t* next) const;

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  PrivateHeap* heap_ = nullptr;
  uint8_t directory_[morph::dic::kDirectorySize] = {};
  uint8_t* scratch_ = nullptr;
  int16_t byteCode_[256] = {};
  int16_t codeClass_[morph::dic::kCodeClassMax / 2] = {};
  uint8_t costMatrix_[morph::dic::kCostMatrixMax] = {};
  char* keySlots_ = nullptr;  // 7 bytes a block
  uint8_t* blockTable_ = nullptr;
  Block* blocks_ = nullptr;
  size_t blockCount_ = 0;
  size_t keyLength_ = 0;
  size_t trieRoom_ = 0;
  size_t recordRoom_ = 0;
  size_t longestRecord_ = 0;
};

}  // namespace morphkit
