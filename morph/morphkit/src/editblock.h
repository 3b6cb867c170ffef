// One block of the dictionary in the editor's working buffers: its double-array trie over the
// keys and its word records, with insertion, removal, record compaction and the walk over all
// keys in byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary.h"

namespace morphkit {

// A key and the entry bytes of its record.
struct KeyedRecord {
  std::string key;
  std::vector<uint8_t> entries;
};

class EditBlock {
 public:
  enum class Result { Ok, Full, Damaged };

  // `codes` is the byte-code table the block is read with; Insert gives a code to a byte that
  // has none (the caller commits the table with the block).
  void Init(size_t trieRoom, size_t recordRoom, size_t longestRecord, int16_t* codes);
  // Takes a block as stored; false when it is damaged.
  bool Load(const std::vector<uint8_t>& bytes, size_t trieBytes);
  void Clear();  // an empty trie

  // The entries of a stored key, and its leaf element.
  bool Find(std::string_view key, size_t* leaf, std::vector<uint8_t>* entries) const;
  // Inserts a key that is not stored yet with its entries.
  Result Insert(std::string_view key, const std::vector<uint8_t>& entries);
  // Gives a stored key's record new entries.
  Result SetEntries(std::string_view key, const std::vector<uint8_t>& entries);
  // Removes a stored key and the trie elements only it used.
  bool Remove(std::string_view key);
  // Rewrites the records without gaps; false when one is damaged.
  bool Compact();
  // Every key with its entries, in byte order; false when the block is damaged.
  bool Keys(std::vector<KeyedRecord>* out) const;

  size_t freeElements() const { return room_ - count_; }
  size_t recordBytes() const { return records_.size(); }
  size_t recordRoom() const { return recordRoom_; }
  // The bytes of a record for `tailSize` and `entriesSize`.
  static size_t RecordSize(size_t tailSize, size_t entriesSize);
  BlockImage Image(size_t index) const;

 private:
  bool Free(size_t t) const { return t >= 2 && t < room_ && base_[t] == 0 && check_[t] == 0; }
  size_t Parent(size_t t) const { return check_[t] & morph::dic::kCheckParentMask; }
  // The child of state s by byte c, or 0.
  size_t Child(size_t s, uint8_t c) const;
  std::vector<std::pair<uint8_t, size_t>> Children(size_t s) const;
  int16_t CodeOf(uint8_t c);
  // A new child element of *s for byte c (its base and check still to be set), moving children
  // where elements clash; *s follows its state when that moves. 0 when the trie is full.
  size_t AddChild(size_t* s, uint8_t c);
  size_t FindBase(const std::vector<int16_t>& codes) const;
  bool Relocate(size_t p, int16_t extraCode, size_t* tracked);
  // Appends a record; its offset, or 0 when the record area is full.
  size_t AppendRecord(std::string_view tail, const std::vector<uint8_t>& entries);
  bool ParseRecord(size_t offset, std::string* tail, std::vector<uint8_t>* entries, size_t* size) const;
  void SetLeaf(size_t t, size_t parent, bool terminal, size_t recordOffset);
  bool CollectKeys(size_t s, std::string& prefix, size_t depth, std::vector<KeyedRecord>* out) const;

  size_t room_ = 0;  // elements
  size_t recordRoom_ = 0;
  size_t longestRecord_ = 0;
  int16_t* codes_ = nullptr;
  std::vector<int16_t> base_;
  std::vector<uint16_t> check_;
  size_t count_ = 2;
  std::vector<uint8_t> records_;
};

}  // namespace morphkit
