// The morphology dictionary file: header, directory, grammar tables, key index, block table and
// the blocks' tries. Every size and offset is checked against the file before it is used.
//
// The file is opened through the platform layer with Windows share modes: the analysis shares
// reading, a writable session shares nothing but reading, so a file that another process
// analyses cannot be opened for writing and the other way round.
//
// Edits never overwrite what the file's directory refers to: changed blocks go to free space
// (a gap left by moved blocks, or the end of the data), the byte codes, block table and key
// index go to one of two slots past the end of the data, and the 128-byte directory is written
// last. A process that dies at any point leaves the old or the new dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filemap.h"
#include "heap.h"
#include "morph/dicformat.h"
#include "win32/file.h"
#include "win32/owned.h"

namespace morphkit {

// One block as the analysis keeps it.
// 24 bytes: every walk reads its block's, at a place of the table the text chooses.
struct Block {
  const uint8_t* trie = nullptr;  // elements of 4 bytes
  const uint8_t* records = nullptr;
  uint16_t elements = 0;     // at most kMaxElements
  uint16_t recordBytes = 0;  // at most 0x7FFF
  // Every element with a terminator step carries the key-end flag, so that an element without
  // it needs no look at its terminator step (checked when the block is read).
  bool endsFlagged = false;
  bool mapped = false;  // trie and records lie in the file's mapping, not in the heap
  // Uses left before the check of the key-end flags, 0 once made: a block's first uses walk
  // without the flags, so that a short analysis pays no look at every element.
  uint16_t usesBeforeCheck = 0;
};
static_assert(sizeof(Block) <= 24);

// A byte range of the file.
struct Interval {
  uint64_t start, end;
};

// One entry of the block table.
struct BlockEntry {
  uint32_t offset = 0;
  uint16_t trieBytes = 0;
  uint16_t recordBytes = 0;
  uint16_t freeBytes = 0;
  uint16_t next = 0;  // the next block in file order; the block count stands for the end
  size_t size() const { return size_t(trieBytes) + recordBytes; }
};

enum class Found { No, Yes, ReadError };

class Dictionary;

// Every key that is a prefix of one text: each block the prefixes fall in is walked once, for
// all lengths, and the answers are those of Dictionary::LongestStoredPrefix and
// Dictionary::Lookup on the same text.
class PrefixWalk {
 public:
  PrefixWalk(Dictionary& dic, const uint8_t* text, size_t size);
  Found Longest(size_t* length);
  Found Lookup(size_t length, const uint8_t** entries, size_t* entriesSize);

 private:
  struct Match {
    uint8_t length;
    uint32_t entriesSize;
    const uint8_t* entries;
  };
  struct Walked {
    size_t block;
    uint16_t first, end;  // its matches in matches_, by rising length
  };
  // The walk of a block, made when first asked for; nullptr on a read error.
  const Walked* Walk(size_t block);
  const Walked* WalkNew(size_t block);  // Walk's first walk of a block
  size_t BlockOf(size_t length);

  // The number of a prefix of the text (KeyNumber's), cut from that of its first bytes.
  uint64_t NumberOf(size_t length) const;

  Dictionary& dic_;
  const uint8_t* text_;
  size_t size_;
  uint64_t number_ = 0;  // of the text's first bytes, up to 7 and a NUL
  size_t numbered_ = 0;  // how many bytes it holds
  size_t longBlock_ = SIZE_MAX;  // the block of every length from the key length on
  // A block per length below the key length and one for the rest: at most this many walks.
  static constexpr size_t kMaxWalks = morph::dic::kMaxKeyLength + 1;
  Walked walks_[kMaxWalks];
  size_t walkCount_ = 0;
  Match matches_[kMaxWalks * morph::dic::kMaxWordKey];
  size_t matchCount_ = 0;
};

// Why an open failed; each caller turns it into its own result code.
enum class OpenFault { None, Memory, CannotOpen, FirstSignature, SecondSignature, Major, Minor, Read, InUse, ReadOnly };

// A block written by an edit: `index` in the table after the edit.
struct BlockImage {
  size_t index = 0;
  std::vector<uint8_t> bytes;  // trie, then records
  uint16_t trieBytes = 0;
};

// Results of a commit.
enum class CommitResult { Ok, DiskFull, NoRoom, Failed };

class Dictionary {
 public:
  // Opens the file (`path` in the system's form) and reads everything but the blocks and the
  // grammar tables.
  OpenFault Open(const char* path, bool writable, PrivateHeap* heap);
  // Reads the grammar tables (the connection tables into the caller's work areas).
  OpenFault LoadGrammar(uint8_t* codeConn, uint8_t* fineConn);
  bool grammarLoaded() const { return grammarLoaded_; }
  // Opens the same file again with other access; on failure the old handle is kept open.
  OpenFault Reopen(bool writable);
  void Close();
  bool open() const { return bool(file_); }
  bool writable() const { return writable_; }

  friend class PrefixWalk;

  // Exact key: its entries (the bytes after the record's length).
  Found Lookup(const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize);
  // The longest prefix of `text` (at most 100 bytes) that is a key; 0 when none.
  Found LongestStoredPrefix(const uint8_t* text, size_t size, size_t* length);

  int16_t ClassOf(uint16_t code) const {
    code &= morph::dic::kCodeMask;
    return code < morph::dic::kCodeCount ? codeClass_[code] : int16_t(-1);
  }
  uint8_t Cost(int fromClass, int toClass) const { return costMatrix_[fromClass * 70 + toClass]; }
  const uint8_t* CostRow(int fromClass) const { return costMatrix_ + fromClass * 70; }
  // The cost matrix widened by a class for codes outside it (kOutsideClass), whose steps to or
  // from anything cost 10000: a step's cost is one read, without a test of either class.
  static constexpr int kOutsideClass = 70;
  const int16_t* StepRow(int fromClass) const { return stepCosts_[fromClass]; }
  // ClassOf with kOutsideClass for a code without a class of the matrix.
  int StepClassOf(uint16_t code) const { return stepClass_[code & morph::dic::kCodeMask]; }

  // Raw reads and writes at file offsets.
  bool ReadAt(uint64_t offset, void* buffer, size_t size);
  bool WriteAt(uint64_t offset, const void* buffer, size_t size, DWORD* error);
  bool Flush() { return file_ && FlushFileBuffers(file_.get()); }
  uint32_t Dir32(size_t at) const { return morph::dic::Get32(directory_ + at); }
  uint16_t Dir16(size_t at) const { return morph::dic::Get16(directory_ + at); }
  uint64_t fileSize() const { return fileSize_; }
  const std::string& path() const { return path_; }

  // The editor's view of the committed state.
  size_t blockCount() const { return blockCount_; }
  size_t maxBlockCount() const;
  size_t keyLength() const { return keyLength_; }
  size_t trieRoom() const { return trieRoom_; }
  size_t recordRoom() const { return recordRoom_; }
  size_t longestRecord() const { return longestRecord_; }
  size_t freeAfterBlock() const { return Dir16(morph::dic::dir::kFreeAfterBlock); }
  const BlockEntry& entry(size_t index) const { return table_[index]; }
  const char* indexKey(size_t index) const { return keySlots_ + 7 * index; }
  const int16_t* byteCodes() const { return byteCode_; }
  // The block for a key: the last block whose index key is not greater than its first bytes.
  size_t FindBlock(const uint8_t* key, size_t size) const;
  // The same for a key's first bytes (at most the key length) as a number (see KeyNumber).
  size_t FindBlockOfNumber(uint64_t probe) const;
  // Makes the searches of keys with this first byte quick (their second table).
  void PrepareSearch(uint8_t first) const {
    if (secondPage_[first] == kUnbuilt) MakeSecondTable(first);
  }
  // Reads a block's trie and records as stored; false when it is damaged.
  bool ReadBlock(size_t index, std::vector<uint8_t>* bytes);

  // Writes the changed blocks and, last, the directory. With `insertAt` below the block count
  // + 1, a new block (with index key `newKey`) is inserted there first and later indexes shift.
  // `byteCodes` replaces the byte-code table. The file is unchanged unless the result is Ok.
  CommitResult Commit(const std::vector<BlockImage>& images, size_t insertAt, const char* newKey,
                      const int16_t* byteCodes);

  // Free bytes of the file's disk, or UINT64_MAX when unknown.
  uint64_t FreeDiskSpace() const;

 private:
  OpenFault ReadStructure();
  Found GetBlock(size_t index, const Block** block);
  Found LoadBlock(size_t index, Block& b);  // GetBlock's first read of a block
  void CountUse(Block& b) const;  // GetBlock's count of a block's uses before its check
  void DropCachedBlocks();
  void DropBlock(size_t index);
  // Read-only opens read their blocks from a mapping of the file where it can be made.
  void MapFile();
  bool WalkExact(const Block& b, const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize) const;
  // Calls `match(length, entries, entriesSize)` for every key of the block that is a prefix of
  // `text`, by rising length, until it returns false.
  template <class F>
  void WalkAll(const Block& b, const uint8_t* text, size_t size, F&& match) const;
  bool ParseRecord(const Block& b, int base, const uint8_t** tail, size_t* tailSize, const uint8_t** entries,
                   size_t* entriesSize) const;
  bool Step(const Block& b, size_t state, uint8_t byte, size_t* next) const;
  // Step from `state`, whose element (base, then check, as one little-endian word) is
  // `element`; `reached` is the element stepped to.
  bool StepFrom(const Block& b, size_t state, uint32_t element, uint8_t byte, size_t* next, uint32_t* reached) const;
  bool EndsFlagged(const Block& b) const;
  // The block index keys as numbers that compare as the keys do, rebuilt whenever the slots
  // change; FindBlock searches these.
  void IndexKeys();
  // Whether the blocks and their free space overlap nothing else: a precondition of writing.
  bool LayoutConsistent() const;
  void FreeStructure();

  pel::win32::UniqueHandle file_;
  FileMapping map_;
  bool writable_ = false;
  bool grammarLoaded_ = false;
  std::string path_;
  uint64_t fileSize_ = 0;
  // The regions the directory names that edits never move: header, grammar tables, descriptive
  // and auxiliary blocks, string table.
  std::vector<Interval> fixed_;
  PrivateHeap* heap_ = nullptr;
  uint8_t directory_[morph::dic::kDirectorySize] = {};
  int16_t byteCode_[256] = {};
  int16_t codeClass_[morph::dic::kCodeClassMax / 2] = {};
  uint8_t costMatrix_[morph::dic::kCostMatrixMax] = {};
  int16_t stepCosts_[kOutsideClass + 1][kOutsideClass + 1] = {};  // from LoadGrammar
  uint8_t stepClass_[morph::dic::kCodeCount] = {};  // likewise
  char* keySlots_ = nullptr;  // 7 bytes a block, room for room_ blocks
  std::vector<uint64_t> keyNumbers_;  // one a block, from IndexKeys
  bool keysSorted_ = false;
  // With sorted keys, the blocks a key of each first byte may fall in: from firstByteBlock_[b]
  // to firstByteBlock_[b + 1], both included.
  uint16_t firstByteBlock_[257] = {};
  // For a first byte whose blocks are many, the same by the second byte c: the range from
  // secondByteBlock_[257 * page + c] to the next entry, both included, where page is the first
  // byte's in secondPage_ (kNoPage: its range is searched whole; kUnbuilt: not made yet).
  // Made in memory, never stored.
  static constexpr uint8_t kNoPage = 0xFF, kUnbuilt = 0xFE;
  mutable uint8_t secondPage_[256] = {};
  mutable std::vector<uint16_t> secondByteBlock_;
  void MakeSecondTable(size_t first) const;
  // The last search: the look-ups of one position ask for the same block again and again.
  mutable uint64_t lastProbe_ = 0;
  mutable size_t lastFound_ = SIZE_MAX;
  BlockEntry* table_ = nullptr;  // block count + 1 entries, room for room_ + 1
  Block* blocks_ = nullptr;
  size_t blockCount_ = 0;
  // The blocks the areas above have room for: the most blocks when the file is open for
  // writing, so that splits need no new areas; the block count when it is only read (a one-term
  // analysis pays for no zeroed room it never touches).
  size_t room_ = 0;
  // The room for the most blocks, the new part cleared; false when memory runs out.
  bool Grow();
  size_t keyLength_ = 0;
  size_t trieRoom_ = 0;
  size_t recordRoom_ = 0;
  size_t longestRecord_ = 0;
};

}  // namespace morphkit
