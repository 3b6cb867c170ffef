#include "dictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "morph/kana.h"
#include "win32/windows.h"

namespace morphkit {

using namespace morph::dic;

namespace {

// A block's uses before its elements' key-end flags are checked (the check reads every element,
// as much as a few hundred walks): a one-word analysis loads several blocks and uses each once.
constexpr uint16_t kUsesBeforeCheck = 16;
// A first byte with more blocks than this has its own table by the second byte.
constexpr size_t kSecondTableFrom = 4;

bool Overlaps(const Interval& a, const Interval& b) { return a.start < b.end && b.start < a.end; }

}  // namespace

bool Dictionary::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (!file_ || offset > fileSize_ || size > fileSize_ - offset) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  // A read-only file is mapped whole: its tables are copied from the mapping, a read each fewer.
  // A file cut short under it reads zeros there and fails, as the read past its end would.
  if (map_.data()) {
    if (size) std::memcpy(p, map_.data() + offset, size);
    return !map_.Cut();
  }
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD n = 0;
    const DWORD want = DWORD(std::min<size_t>(size, 1u << 30));
    if (!ReadFile(file_.get(), p, want, &n, &at) || n == 0) return false;
    p += n;
    offset += n;
    size -= n;
  }
  return true;
}

bool Dictionary::WriteAt(uint64_t offset, const void* buffer, size_t size, DWORD* error) {
  *error = 0;
  if (!file_ || !writable_) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD n = 0;
  if (!WriteFile(file_.get(), buffer, DWORD(size), &n, &at) || n != size) {
    *error = GetLastError();
    if (*error == 0) *error = ERROR_WRITE_FAULT;
    return false;
  }
  fileSize_ = std::max<uint64_t>(fileSize_, offset + size);
  return true;
}

OpenFault Dictionary::Open(const char* path, bool writable, PrivateHeap* heap) {
  heap_ = heap;
  path_ = path;
  // A read open needs no look first: a missing file or a folder fails its open as CannotOpen.
  if (writable) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return OpenFault::CannotOpen;
    if (attributes & FILE_ATTRIBUTE_READONLY) return OpenFault::ReadOnly;
  }
  const HANDLE h = CreateFileA(path, writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION) return OpenFault::InUse;
    if (e == ERROR_ACCESS_DENIED && writable) return OpenFault::ReadOnly;
    return OpenFault::CannotOpen;
  }
  file_.reset(h);
  writable_ = writable;
  // Mapped before its structure is read, so that the structure's reads come from the mapping.
  if (!writable) map_.MapWhole(pel::win32::FileHandleDescriptor(file_.get()), &fileSize_);
  const OpenFault fault = ReadStructure();
  if (fault != OpenFault::None) Close();
  else if (!map_.data()) MapFile();
  return fault;
}

OpenFault Dictionary::Reopen(bool writable) {
  if (!file_) return OpenFault::CannotOpen;
  if (writable == writable_) return OpenFault::None;
  if (writable && (GetFileAttributesA(path_.c_str()) & FILE_ATTRIBUTE_READONLY)) return OpenFault::ReadOnly;
  // Edits write the file: its blocks are read again from the new handle.
  DropCachedBlocks();
  map_.Unmap();
  // Our own handle shares only reading: it must go before a writable one can come.
  file_.reset();
  auto openWith = [&](bool w) {
    return CreateFileA(path_.c_str(), w ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  };
  HANDLE h = openWith(writable);
  OpenFault fault = OpenFault::None;
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    fault = e == ERROR_SHARING_VIOLATION ? OpenFault::InUse
            : e == ERROR_ACCESS_DENIED   ? OpenFault::ReadOnly
                                         : OpenFault::CannotOpen;
    h = openWith(writable_);
    if (h == INVALID_HANDLE_VALUE) {
      Close();
      return fault;
    }
  } else {
    writable_ = writable;
  }
  file_.reset(h);
  // Another process may have changed the file between our handles.
  if (fault == OpenFault::None) {
    uint8_t now[kDirectorySize];
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size)) return OpenFault::Read;
    fileSize_ = uint64_t(size.QuadPart);
    if (!ReadAt(kDirectoryOffset, now, sizeof now)) return OpenFault::Read;
    if (std::memcmp(now, directory_, sizeof now) != 0) {
      FreeStructure();
      if (OpenFault f = ReadStructure(); f != OpenFault::None) {
        Close();
        return f;
      }
    } else if (writable_ && !Grow()) {
      // Edits need the room of the most blocks: without it the file stays open for reading.
      return Reopen(false) == OpenFault::None ? OpenFault::Memory : OpenFault::CannotOpen;
    } else if (writable_ && !LayoutConsistent()) {
      // Blocks that overlap other data are read, never written.
      return Reopen(false) == OpenFault::None ? OpenFault::Read : OpenFault::CannotOpen;
    }
  }
  if (file_ && !writable_) MapFile();
  return fault;
}

void Dictionary::MapFile() {
  map_.Unmap();
  if (file_ && !writable_) map_.Map(pel::win32::FileHandleDescriptor(file_.get()), fileSize_);
}

OpenFault Dictionary::ReadStructure() {
  // A mapping was made at the size its file has now.
  if (!map_.data()) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size)) return OpenFault::Read;
    fileSize_ = uint64_t(size.QuadPart);
  }
  uint8_t header[kHeaderSize];
  if (!ReadAt(0, header, sizeof header)) return OpenFault::Read;
  if (std::memcmp(header, kSignature1, 4) != 0) return OpenFault::FirstSignature;
  if (std::memcmp(header + 8, kSignature2, 8) != 0) return OpenFault::SecondSignature;
  if (header[18] != kMajorVersion) return OpenFault::Major;
  if (header[19] != kMinorVersion) return OpenFault::Minor;
  if (!ReadAt(kDirectoryOffset, directory_, kDirectorySize)) return OpenFault::Read;

  uint8_t codes[kByteCodeTableSize];
  if (Dir16(dir::kByteCodeSize) < kByteCodeTableSize || !ReadAt(Dir32(dir::kByteCodeOffset), codes, sizeof codes))
    return OpenFault::Read;
  for (size_t b = 0; b < 256; ++b) byteCode_[b] = int16_t(Get16(codes + 2 * b));

  keyLength_ = Dir16(dir::kKeyLength);
  blockCount_ = Dir16(dir::kBlockCount);
  trieRoom_ = Dir16(dir::kTrieRoom);
  recordRoom_ = Dir16(dir::kRecordRoom);
  longestRecord_ = Dir16(dir::kLongestRecord);
  if (keyLength_ < 1 || keyLength_ > kMaxKeyLength || blockCount_ < 1 || blockCount_ > kMaxBlocks ||
      Dir16(dir::kBlockEntrySize) != kBlockEntryBytes || Dir16(dir::kKeyIndexSize) < keyLength_ * blockCount_ ||
      Dir16(dir::kBlockTableSize) < kBlockEntryBytes * (blockCount_ + 1) || trieRoom_ < 8 ||
      trieRoom_ > 4 * kMaxElements || recordRoom_ > 0x7FFF)
    return OpenFault::Read;

  // The key index, descrambled into 7-byte slots (see room_).
  uint8_t* index = static_cast<uint8_t*>(heap_->AllocFilled(keyLength_ * blockCount_));
  room_ = writable_ ? kMaxBlocks : blockCount_;
  keySlots_ = static_cast<char*>(heap_->Alloc(7 * room_));
  table_ = static_cast<BlockEntry*>(heap_->Alloc(sizeof(BlockEntry) * (room_ + 1)));
  blocks_ = static_cast<Block*>(heap_->Alloc(sizeof(Block) * room_));
  uint8_t* raw = static_cast<uint8_t*>(heap_->AllocFilled(kBlockEntryBytes * (blockCount_ + 1)));
  auto done = [&](OpenFault f) {
    heap_->Free(index);
    heap_->Free(raw);
    return f;
  };
  if (!index || !keySlots_ || !table_ || !blocks_ || !raw) return done(OpenFault::Memory);
  if (!ReadAt(Dir32(dir::kKeyIndexOffset), index, keyLength_ * blockCount_)) return done(OpenFault::Read);
  Descramble(index, keyLength_ * blockCount_);
  for (size_t i = 0; i < blockCount_; ++i) std::memcpy(keySlots_ + 7 * i, index + keyLength_ * i, keyLength_);
  IndexKeys();
  if (!ReadAt(Dir32(dir::kBlockTableOffset), raw, kBlockEntryBytes * (blockCount_ + 1))) return done(OpenFault::Read);
  for (size_t i = 0; i <= blockCount_; ++i) {
    const uint8_t* e = raw + kBlockEntryBytes * i;
    table_[i] = {Get32(e), Get16(e + 4), Get16(e + 6), Get16(e + 8), Get16(e + 10)};
    if (i == blockCount_) break;
    const BlockEntry& b = table_[i];
    if (b.trieBytes % 4 != 0 || b.trieBytes < 8 || b.trieBytes > trieRoom_ || b.recordBytes > recordRoom_ ||
        b.offset > fileSize_ || b.size() > fileSize_ - b.offset)
      return done(OpenFault::Read);
  }

  // What the directory names besides the edited tables: edits never write there.
  fixed_.clear();
  auto fix = [&](uint64_t offset, uint64_t bytes) {
    if (bytes) fixed_.push_back({offset, offset + bytes});
  };
  fix(0, kFirstDataOffset);
  fix(Dir32(dir::kCodeClassOffset), Dir16(dir::kCodeClassSize));
  fix(Dir32(dir::kCodeConnOffset), Dir16(dir::kCodeConnSize));
  fix(Dir32(dir::kFineConnOffset), Dir16(dir::kFineConnSize));
  fix(Dir32(dir::kCostMatrixOffset), Dir16(dir::kCostMatrixSize));
  for (size_t i = 0; i < 4; ++i) fix(Dir32(dir::kDescriptiveOffset + 4 * i), Dir16(dir::kDescriptiveSize + 2 * i));
  for (size_t i = 0; i < 2; ++i) fix(Dir32(dir::kAuxiliaryOffset + 4 * i), Dir16(dir::kAuxiliarySize + 2 * i));
  {
    const uint64_t base = Dir32(dir::kStringTableOffset);
    uint8_t head[12];
    bool known = ReadAt(base, head, sizeof head);
    if (known) {
      const int first = int16_t(Get16(head + 4)), last = int16_t(Get16(head + 6));
      fix(base, 12);
      if (last >= first) {
        const uint64_t offsets = base + Get16(head), count = uint64_t(last - first) + 2;
        uint8_t end[4];
        known = ReadAt(offsets + 4 * (count - 1), end, 4);
        fix(offsets, 4 * count);
        if (known) fix(base + Get16(head + 2), Get32(end));
      }
    }
    // An unreadable table may lie anywhere: keep everything there is.
    if (!known) fix(0, fileSize_);
  }
  if (writable_ && !LayoutConsistent()) return done(OpenFault::Read);
  return done(OpenFault::None);
}

bool Dictionary::LayoutConsistent() const {
  std::vector<Interval> fixed = fixed_;
  fixed.push_back({Dir32(dir::kByteCodeOffset), uint64_t(Dir32(dir::kByteCodeOffset)) + kByteCodeTableSize});
  fixed.push_back({Dir32(dir::kKeyIndexOffset), uint64_t(Dir32(dir::kKeyIndexOffset)) + keyLength_ * blockCount_});
  fixed.push_back(
      {Dir32(dir::kBlockTableOffset), uint64_t(Dir32(dir::kBlockTableOffset)) + kBlockEntryBytes * (blockCount_ + 1)});
  std::vector<Interval> blocks;
  for (size_t i = 0; i < blockCount_; ++i) {
    const BlockEntry& e = table_[i];
    blocks.push_back({e.offset, uint64_t(e.offset) + e.size() + e.freeBytes});
  }
  std::sort(blocks.begin(), blocks.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0 && blocks[i].start < blocks[i - 1].end) return false;
    for (const Interval& f : fixed)
      if (Overlaps(f, blocks[i])) return false;
  }
  return true;
}

OpenFault Dictionary::LoadGrammar(uint8_t* codeConn, uint8_t* fineConn) {
  auto readTable = [&](size_t offsetField, size_t sizeField, size_t limit, void* area) {
    const size_t size = Dir16(sizeField);
    return size <= limit && ReadAt(Dir32(offsetField), area, size);
  };
  std::memset(codeClass_, 0xFF, sizeof codeClass_);
  uint8_t classBytes[kCodeClassMax];
  if (!readTable(dir::kCodeClassOffset, dir::kCodeClassSize, kCodeClassMax, classBytes)) return OpenFault::Read;
  for (size_t i = 0; i < Dir16(dir::kCodeClassSize) / 2; ++i) codeClass_[i] = int16_t(Get16(classBytes + 2 * i));
  if (!readTable(dir::kCostMatrixOffset, dir::kCostMatrixSize, kCostMatrixMax, costMatrix_)) return OpenFault::Read;
  // Row by row without a test per step, so that the widening runs in vector steps.
  static_assert(kOutsideClass * kOutsideClass <= morph::dic::kCostMatrixMax);
  for (int from = 0; from < kOutsideClass; ++from) {
    const uint8_t* row = costMatrix_ + from * kOutsideClass;
    for (int to = 0; to < kOutsideClass; ++to) stepCosts_[from][to] = int16_t(row[to]);
    stepCosts_[from][kOutsideClass] = 10000;
  }
  for (int to = 0; to <= kOutsideClass; ++to) stepCosts_[kOutsideClass][to] = 10000;
  for (size_t code = 0; code < kCodeCount; ++code) {
    const int16_t cls = ClassOf(uint16_t(code));
    stepClass_[code] = uint8_t(cls >= 0 && cls < kOutsideClass ? cls : kOutsideClass);
  }
  // The connection areas come uncleared: what the file does not fill is cleared here.
  auto readArea = [&](size_t offsetField, size_t sizeField, size_t room, uint8_t* area) {
    if (!readTable(offsetField, sizeField, room, area)) return false;
    const size_t size = Dir16(sizeField);
    std::memset(area + size, 0, room - size);
    return true;
  };
  if (!readArea(dir::kCodeConnOffset, dir::kCodeConnSize, kCodeConnMax, codeConn)) return OpenFault::Read;
  if (!readArea(dir::kFineConnOffset, dir::kFineConnSize, kFineConnMax, fineConn)) return OpenFault::Read;
  grammarLoaded_ = true;
  return OpenFault::None;
}

void Dictionary::DropBlock(size_t index) {
  Block& b = blocks_[index];
  if (!b.mapped) heap_->Free(const_cast<uint8_t*>(b.trie));
  b = Block{};
}

void Dictionary::DropCachedBlocks() {
  if (!blocks_ || !heap_) return;
  for (size_t i = 0; i < room_; ++i) DropBlock(i);
}

bool Dictionary::Grow() {
  if (room_ >= kMaxBlocks) return true;
  auto grow = [&](auto*& area, size_t had, size_t want) {
    using T = std::remove_reference_t<decltype(*area)>;
    void* p = heap_->ReAlloc(area, sizeof(T) * want);
    if (!p) return false;
    area = static_cast<T*>(p);
    std::memset(static_cast<void*>(area + had), 0, sizeof(T) * (want - had));
    return true;
  };
  if (!grow(keySlots_, 7 * room_, 7 * kMaxBlocks) || !grow(table_, room_ + 1, kMaxBlocks + 1) ||
      !grow(blocks_, room_, kMaxBlocks))
    return false;
  room_ = kMaxBlocks;
  return true;
}

void Dictionary::FreeStructure() {
  if (heap_) {
    // The blocks' own memory only: their slots go with them.
    if (blocks_)
      for (size_t i = 0; i < room_; ++i)
        if (blocks_[i].trie && !blocks_[i].mapped) heap_->Free(const_cast<uint8_t*>(blocks_[i].trie));
    heap_->Free(blocks_);
    heap_->Free(table_);
    heap_->Free(keySlots_);
  }
  map_.Unmap();
  blocks_ = nullptr;
  table_ = nullptr;
  keySlots_ = nullptr;
  room_ = 0;
  keyNumbers_.clear();
  secondByteBlock_.clear();
  std::fill(std::begin(secondPage_), std::end(secondPage_), kNoPage);
  lastFound_ = SIZE_MAX;
  blockCount_ = 0;
}

void Dictionary::Close() {
  file_.reset();
  writable_ = false;
  grammarLoaded_ = false;
  FreeStructure();
  path_.clear();
}

size_t Dictionary::maxBlockCount() const {
  return std::min<size_t>(Dir16(dir::kMaxBlockCount), kMaxBlocks);
}

namespace {

// Up to 7 key bytes as a big-endian number, cut at the first NUL as strncmp reads them: two
// numbers compare as strncmp compares the bytes.
uint64_t KeyNumber(const uint8_t* key, size_t size) {
  uint64_t n = 0;
  size_t i = 0;
  for (; i < size && i < 7 && key[i]; ++i) n = (n << 8) | key[i];
  return i == 0 ? 0 : n << (8 * (8 - i));
}

// KeyNumber(key, 7) of eight readable bytes in one load, and the bytes it counts in `*bytes`.
[[gnu::always_inline]] inline uint64_t KeyNumberOfWord(const uint8_t* key, size_t* bytes) {
  static_assert(std::endian::native == std::endian::little);
  // Cut before the first NUL: the lowest byte flagged by the zero-byte test is the first NUL
  // (flags above it may be false).
  uint64_t word;
  std::memcpy(&word, key, 8);
  const uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  *bytes = std::min<size_t>(zeros ? size_t(__builtin_ctzll(zeros)) / 8 : 8, 7);
  return *bytes == 0 ? 0 : __builtin_bswap64(word) & (~uint64_t(0) << (64 - 8 * *bytes));
}

}  // namespace

void Dictionary::IndexKeys() {
  keyNumbers_.resize(blockCount_);
  // The slots lie 7 bytes apart in room for room_: all but the last have 8 readable bytes.
  size_t unused;
  for (size_t i = 0; i < blockCount_; ++i) {
    const auto* slot = reinterpret_cast<const uint8_t*>(keySlots_ + 7 * i);
    keyNumbers_[i] = i + 1 < room_ ? KeyNumberOfWord(slot, &unused) : KeyNumber(slot, 7);
  }
  keysSorted_ = std::is_sorted(keyNumbers_.begin(), keyNumbers_.end());
  lastFound_ = SIZE_MAX;
  std::fill(std::begin(secondPage_), std::end(secondPage_), kNoPage);
  secondByteBlock_.clear();
  if (!keysSorted_ || blockCount_ == 0) return;
  // The block of the smallest number with each first byte, in one pass as every open pays for
  // it; the last block for the end.
  const uint64_t* keys = keyNumbers_.data();
  size_t k = 0;
  for (size_t b = 0; b < 256; ++b) {
    while (k + 1 < blockCount_ && keys[k + 1] <= uint64_t(b) << 56) ++k;
    firstByteBlock_[b] = uint16_t(k);
  }
  firstByteBlock_[256] = uint16_t(blockCount_ - 1);
  // Kana and the commonest kanji lead bytes hold dozens of blocks each: halving among them
  // costs a few steps per text position, a second table only two reads. Each is made at the
  // first search of its first byte: a short analysis needs few.
  size_t pages = 0;
  for (size_t b = 0; b < 256; ++b)
    if (size_t(firstByteBlock_[b + 1] - firstByteBlock_[b]) >= kSecondTableFrom && pages < kUnbuilt) {
      secondPage_[b] = kUnbuilt;
      ++pages;
    }
  secondByteBlock_.reserve(257 * pages);
}

[[gnu::noinline, gnu::cold]] void Dictionary::MakeSecondTable(size_t first) const {
  const uint8_t page = uint8_t(secondByteBlock_.size() / 257);
  secondByteBlock_.resize(secondByteBlock_.size() + 257);
  uint16_t* table = secondByteBlock_.data() + 257 * size_t(page);
  // Block i after the first counts from the least second byte whose smallest number is not
  // below its key (256: none, for a key of the next first byte), rising with i.
  const uint64_t* keys = keyNumbers_.data();
  size_t from = 0;
  uint16_t current = firstByteBlock_[first];
  for (size_t i = size_t(current) + 1; i <= firstByteBlock_[first + 1]; ++i) {
    const uint64_t key = keys[i];
    const size_t counts = (key >> 56) != first ? 256 : std::min<size_t>(((key >> 48) & 0xFF) + ((key << 16) != 0), 256);
    if (counts > from) {
      std::fill(table + from, table + counts, current);
      from = counts;
    }
    current = uint16_t(i);
  }
  std::fill(table + from, table + 256, current);
  table[256] = firstByteBlock_[first + 1];
  secondPage_[first] = page;
}

size_t Dictionary::FindBlock(const uint8_t* key, size_t size) const {
  if (size > 0) PrepareSearch(key[0]);
  return FindBlockOfNumber(KeyNumber(key, std::min(size, keyLength_)));
}

// Inlined into the prefix walks, which ask for a block at every text position.
[[gnu::always_inline]] inline size_t Dictionary::FindBlockOfNumber(uint64_t probe) const {
  if (lastFound_ != SIZE_MAX && probe == lastProbe_) return lastFound_;
  const uint64_t* keys = keyNumbers_.data();
  if (keysSorted_) {
    // The last key not greater than the probe, by halving without branches: the probes of
    // successive text positions jump about the index.
    const size_t first = size_t(probe >> 56);
    const uint16_t* range = firstByteBlock_ + first;
    // A table not made yet: the first byte's whole range, which holds the same answer.
    if (const uint8_t page = secondPage_[first]; page < kUnbuilt)
      range = secondByteBlock_.data() + size_t(page) * 257 + size_t((probe >> 48) & 0xFF);
    const uint64_t* base = keys + range[0];
    size_t n = size_t(range[1] - range[0]) + 1;
    while (n > 1) {
      const size_t half = n / 2;
      base = base[half] <= probe ? base + half : base;
      n -= half;
    }
    lastProbe_ = probe;
    return lastFound_ = size_t(base - keys);
  }
  // Keys out of order (a damaged file): the search that reads them as the file's writer did.
  size_t lo = 0, hi = blockCount_;  // answer in [lo, hi): the last i with key(i) <= probe
  while (hi - lo > 10) {
    const size_t mid = lo + (hi - lo) / 2;
    if (keys[mid] <= probe) lo = mid;
    else hi = mid;
  }
  size_t found = lo;
  for (size_t i = lo; i < hi; ++i)
    if (keys[i] <= probe) found = i;
  lastProbe_ = probe;
  lastFound_ = found;
  return found;
}

bool Dictionary::ReadBlock(size_t index, std::vector<uint8_t>* bytes) {
  if (index >= blockCount_) return false;
  const BlockEntry& e = table_[index];
  bytes->resize(e.size());
  if (!ReadAt(e.offset, bytes->data(), e.size())) return false;
  // Element 0 holds the element count and the record bytes in use.
  const size_t count = Get16(bytes->data());
  const uint16_t check = Get16(bytes->data() + 2);
  return count * 4 == e.trieBytes && count <= kMaxElements && (check & kCheckHeader) &&
         (check & 0x7FFF) <= e.recordBytes;
}

[[gnu::noinline, gnu::cold]] Found Dictionary::LoadBlock(size_t index, Block& b) {
  const BlockEntry& e = table_[index];
  // The table's offsets and sizes were checked against the file's size at open.
  const bool mapped = map_.data() != nullptr;
  uint8_t* data;
  if (mapped) {
    data = const_cast<uint8_t*>(map_.data()) + e.offset;
  } else {
    data = static_cast<uint8_t*>(heap_->AllocFilled(e.size()));  // read whole below
    if (!data) return Found::ReadError;
    if (!ReadAt(e.offset, data, e.size())) {
      heap_->Free(data);
      return Found::ReadError;
    }
  }
  const size_t count = Get16(data);
  const uint16_t check = Get16(data + 2);
  if (count * 4 != e.trieBytes || count > kMaxElements || !(check & kCheckHeader) || (check & 0x7FFF) > e.recordBytes) {
    if (!mapped) heap_->Free(data);
    return Found::ReadError;
  }
  b.mapped = mapped;
  b.trie = data;
  b.elements = uint16_t(count);
  b.records = data + e.trieBytes;
  b.recordBytes = uint16_t(check & 0x7FFF);
  b.endsFlagged = false;
  b.usesBeforeCheck = kUsesBeforeCheck;
  if (mapped && map_.Cut()) {
    b = Block{};
    return Found::ReadError;
  }
  return Found::Yes;
}

[[gnu::noinline, gnu::cold]] void Dictionary::CountUse(Block& b) const {
  // A file cut short under the mapping reads zeros here: the walk that follows reports it.
  if (--b.usesBeforeCheck == 0) b.endsFlagged = EndsFlagged(b);
}

// Every walk asks for its block, which is nearly always read already: inlined, the read aside.
[[gnu::always_inline]] inline Found Dictionary::GetBlock(size_t index, const Block** block) {
  Block& b = blocks_[index];
  if (!b.trie) [[unlikely]] {
    const Found f = LoadBlock(index, b);
    if (f != Found::Yes) return f;
  }
  if (b.usesBeforeCheck) [[unlikely]] CountUse(b);
  *block = &b;
  return Found::Yes;
}

// Inlined into the walks, whose every byte takes one or two steps. The walks keep the element
// they stand on: its base is not read again after the step that reached it.
[[gnu::always_inline]] inline bool Dictionary::StepFrom(const Block& b, size_t state, uint32_t element, uint8_t byte,
                                                        size_t* next, uint32_t* reached) const {
  const int16_t code = byteCode_[byte];
  const int16_t base = int16_t(element & 0xFFFF);
  if (code <= 0 || base <= 0) return false;
  const size_t t = size_t(base) + size_t(code);
  if (t >= b.elements) return false;
  const uint32_t e = Get32(b.trie + 4 * t);
  const uint16_t check = uint16_t(e >> 16);
  if ((e & 0xFFFF) == 0 || (check & kCheckParentMask) != state) return false;
  if ((byte == kTerminator) != bool(check & kCheckTerminal)) return false;
  *next = t;
  *reached = e;
  return true;
}

[[gnu::always_inline]] inline bool Dictionary::Step(const Block& b, size_t state, uint8_t byte, size_t* next) const {
  uint32_t reached;
  return StepFrom(b, state, Get32(b.trie + 4 * state), byte, next, &reached);
}

bool Dictionary::EndsFlagged(const Block& b) const {
  size_t t;
  for (size_t s = 1; s < b.elements; ++s)
    if (!(Get16(b.trie + 4 * s + 2) & kCheckKeyEnds) && Step(b, s, kTerminator, &t)) return false;
  return true;
}

[[gnu::always_inline]] inline bool Dictionary::ParseRecord(const Block& b, int base, const uint8_t** tail, size_t* tailSize,
                             const uint8_t** entries, size_t* entriesSize) const {
  if (base >= 0) return false;
  const size_t start = size_t(-base);
  if (start >= b.recordBytes) return false;
  const uint8_t* p = b.records + start;
  const uint8_t* end = b.records + b.recordBytes;
  // The rest of a key is short: a plain loop, no further than the longest key.
  const uint8_t* fd = p;
  const uint8_t* limit = p + std::min(size_t(end - p), kMaxWordKey + 1);
  while (fd < limit && *fd != kTerminator) ++fd;
  if (fd == limit) return false;
  uint32_t length = 0;
  const size_t n = GetVarint(fd + 1, end, &length);
  if (n == 0 || length > size_t(end - (fd + 1 + n))) return false;
  if (size_t(fd + 1 + n + length - p) > longestRecord_) return false;
  *tail = p;
  *tailSize = size_t(fd - p);
  *entries = fd + 1 + n;
  *entriesSize = length;
  return true;
}

bool Dictionary::WalkExact(const Block& b, const uint8_t* key, size_t size, const uint8_t** entries,
                           size_t* entriesSize) const {
  size_t s = 1;
  const uint8_t* tail;
  size_t tailSize;
  for (size_t i = 0; i < size; ++i) {
    size_t t;
    if (key[i] == kTerminator || !Step(b, s, key[i], &t)) return false;
    const int16_t base = int16_t(Get16(b.trie + 4 * t));
    if (base < 0) {
      if (!ParseRecord(b, base, &tail, &tailSize, entries, entriesSize)) return false;
      return tailSize == size - i - 1 && std::memcmp(tail, key + i + 1, tailSize) == 0;
    }
    s = t;
  }
  size_t t;
  if (!Step(b, s, kTerminator, &t)) return false;
  return ParseRecord(b, int16_t(Get16(b.trie + 4 * t)), &tail, &tailSize, entries, entriesSize) && tailSize == 0;
}

template <class F>
void Dictionary::WalkAll(const Block& b, const uint8_t* text, size_t size, F&& match) const {
  size_t s = 1;
  uint32_t element = Get32(b.trie + 4);
  const uint8_t *tail, *entries;
  size_t tailSize, entriesSize;
  for (size_t i = 0;; ++i) {
    size_t t;
    uint32_t reached;
    if (i > 0 && (!b.endsFlagged || ((element >> 16) & kCheckKeyEnds)) &&
        StepFrom(b, s, element, kTerminator, &t, &reached) &&
        ParseRecord(b, int16_t(reached & 0xFFFF), &tail, &tailSize, &entries, &entriesSize) && tailSize == 0 &&
        !match(i, entries, entriesSize))
      return;
    if (i == size || text[i] == kTerminator || !StepFrom(b, s, element, text[i], &t, &reached)) return;
    const int16_t base = int16_t(reached & 0xFFFF);
    if (base < 0) {
      // A leaf holds the rest of its one key.
      if (ParseRecord(b, base, &tail, &tailSize, &entries, &entriesSize) && tailSize <= size - i - 1 &&
          std::memcmp(tail, text + i + 1, tailSize) == 0)
        match(i + 1 + tailSize, entries, entriesSize);
      return;
    }
    s = t;
    element = reached;
  }
}

Found Dictionary::Lookup(const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize) {
  if (!file_ || size == 0 || size > kMaxWordKey) return Found::No;
  const Block* b;
  if (GetBlock(FindBlock(key, size), &b) != Found::Yes) return Found::ReadError;
  const bool found = WalkExact(*b, key, size, entries, entriesSize);
  // A walk over a file cut short under the mapping read zeros, not the file.
  if (b->mapped && map_.Cut()) return Found::ReadError;
  return found ? Found::Yes : Found::No;
}

Found Dictionary::LongestStoredPrefix(const uint8_t* text, size_t size, size_t* length) {
  PrefixWalk walk(*this, text, size);
  return walk.Longest(length);
}

PrefixWalk::PrefixWalk(Dictionary& dic, const uint8_t* text, size_t size)
    : dic_(dic), text_(text), size_(std::min(size, kMaxWordKey)) {
  // Every number the walk needs is of at most 7 bytes of the text: one reading of them.
  static_assert(std::endian::native == std::endian::little);
  if (size_ >= 8) {
    number_ = KeyNumberOfWord(text, &numbered_);
    return;
  }
  const size_t limit = std::min<size_t>(size_, 7);
  uint64_t number = 0;
  size_t i = 0;
  for (; i < limit && text[i]; ++i) number = (number << 8) | text[i];
  number_ = i == 0 ? 0 : number << (8 * (8 - i));
  numbered_ = i;
}

uint64_t PrefixWalk::NumberOf(size_t length) const {
  const size_t bytes = std::min(length, numbered_);
  return bytes == 0 ? 0 : number_ & (~uint64_t(0) << (64 - 8 * bytes));
}

size_t PrefixWalk::BlockOf(size_t length) {
  // Lengths from the key length on share one block.
  if (length >= dic_.keyLength_) {
    if (longBlock_ == SIZE_MAX) longBlock_ = dic_.FindBlockOfNumber(NumberOf(dic_.keyLength_));
    return longBlock_;
  }
  // A shorter prefix's number is not greater: with sorted keys it falls in the same block
  // unless it falls before that block's key.
  const uint64_t number = NumberOf(length);
  if (longBlock_ != SIZE_MAX && dic_.keysSorted_ && dic_.keyNumbers_[longBlock_] <= number) return longBlock_;
  return dic_.FindBlockOfNumber(number);
}

// Most asks are for a block walked already: that answer without the walk's register saves.
[[gnu::always_inline]] inline const PrefixWalk::Walked* PrefixWalk::Walk(size_t block) {
  for (size_t i = 0; i < walkCount_; ++i)
    if (walks_[i].block == block) return &walks_[i];
  return WalkNew(block);
}

[[gnu::noinline]] const PrefixWalk::Walked* PrefixWalk::WalkNew(size_t block) {
  const Block* b;
  if (walkCount_ == kMaxWalks || dic_.GetBlock(block, &b) != Found::Yes) return nullptr;
  Walked& w = walks_[walkCount_++];
  w.block = block;
  w.first = uint16_t(matchCount_);
  dic_.WalkAll(*b, text_, size_, [&](size_t length, const uint8_t* entries, size_t entriesSize) {
    matches_[matchCount_++] = {uint8_t(length), uint32_t(entriesSize), entries};
    return true;
  });
  if (b->mapped && dic_.map_.Cut()) {
    --walkCount_;
    matchCount_ = w.first;
    return nullptr;
  }
  w.end = uint16_t(matchCount_);
  return &w;
}

Found PrefixWalk::Longest(size_t* length) {
  *length = 0;
  if (!dic_.file_) return Found::No;
  // Every block this walk asks for is of keys with the text's first byte.
  if (numbered_ > 0) dic_.PrepareSearch(text_[0]);
  // The lengths tried are the whole text and then each shorter one ending before a character
  // start. Those from the key length on share the whole text's block, walked first: only the
  // character starts below the key length are needed.
  size_t starts[kMaxWordKey];
  size_t count = 0;
  const size_t shortest = std::min(size_, dic_.keyLength_);
  for (size_t i = 0; i < shortest; i += (morph::kana::IsLeadByte(text_[i]) && i + 1 < size_) ? 2 : 1) starts[count++] = i;
  for (size_t k = count, size = size_; size > 0; size = starts[--k]) {
    const Walked* w = Walk(BlockOf(size));
    if (!w) return Found::ReadError;
    for (size_t m = w->end; m > w->first; --m)
      if (matches_[m - 1].length <= size) {
        *length = matches_[m - 1].length;
        return Found::Yes;
      }
  }
  return Found::No;
}

Found PrefixWalk::Lookup(size_t length, const uint8_t** entries, size_t* entriesSize) {
  if (length > size_) return dic_.Lookup(text_, length, entries, entriesSize);
  if (!dic_.file_ || length == 0) return Found::No;
  const Walked* w = Walk(BlockOf(length));
  if (!w) return Found::ReadError;
  for (size_t m = w->first; m < w->end && matches_[m].length <= length; ++m)
    if (matches_[m].length == length) {
      *entries = matches_[m].entries;
      *entriesSize = matches_[m].entriesSize;
      return Found::Yes;
    }
  return Found::No;
}

uint64_t Dictionary::FreeDiskSpace() const {
  std::string folder = path_;
  const size_t cut = folder.find_last_of("\\/");
  folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut == 0 ? 1 : cut);
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
  if (!GetDiskFreeSpaceA(folder.c_str(), &sectors, &bytes, &freeClusters, &total)) return UINT64_MAX;
  return uint64_t(freeClusters) * sectors * bytes;
}

CommitResult Dictionary::Commit(const std::vector<BlockImage>& images, size_t insertAt, const char* newKey,
                                const int16_t* byteCodes) {
  if (!file_ || !writable_) return CommitResult::Failed;
  const bool inserting = insertAt <= blockCount_;
  const size_t count = blockCount_ + (inserting ? 1 : 0);
  if (count > room_) return CommitResult::NoRoom;

  // Free space is what the committed state does not refer to, from the block area to the end
  // of the data; nothing else may be written before the new directory.
  std::vector<Interval> used = fixed_;
  used.push_back({Dir32(dir::kByteCodeOffset), uint64_t(Dir32(dir::kByteCodeOffset)) + kByteCodeTableSize});
  used.push_back({Dir32(dir::kBlockTableOffset), uint64_t(Dir32(dir::kBlockTableOffset)) + kBlockEntryBytes * (blockCount_ + 1)});
  used.push_back({Dir32(dir::kKeyIndexOffset), uint64_t(Dir32(dir::kKeyIndexOffset)) + keyLength_ * blockCount_});
  uint64_t areaStart = Dir32(dir::kBlockAreaOffset);
  for (size_t i = 0; i < blockCount_; ++i) {
    used.push_back({table_[i].offset, uint64_t(table_[i].offset) + table_[i].size()});
    areaStart = std::min<uint64_t>(areaStart, table_[i].offset);
  }
  areaStart = std::max<uint64_t>(areaStart, kFirstDataOffset);
  std::sort(used.begin(), used.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
  const uint64_t dataEnd = Dir32(dir::kDataEnd);
  std::vector<Interval> gaps;
  uint64_t tail = std::max(dataEnd, areaStart);
  {
    uint64_t at = areaStart;
    for (const Interval& u : used) {
      if (u.start > at && at < dataEnd) gaps.push_back({at, std::min(u.start, dataEnd)});
      at = std::max(at, u.end);
      tail = std::max(tail, u.end);
    }
    if (at < dataEnd) gaps.push_back({at, dataEnd});
  }
  uint64_t newDataEnd = dataEnd;
  // The smallest gap that holds `size` bytes, else the end of the data (with the free space
  // the directory asks for after a block).
  auto allocate = [&](uint64_t size, uint64_t reserve) {
    Interval* best = nullptr;
    for (Interval& g : gaps)
      if (g.end - g.start >= size && (!best || g.end - g.start < best->end - best->start)) best = &g;
    uint64_t at;
    if (best) {
      at = best->start;
      best->start += size;
    } else {
      at = tail;
      tail += size + reserve;
    }
    newDataEnd = std::max(newDataEnd, best ? at + size : tail);
    return at;
  };

  // The new table: the committed one with the inserted entry.
  std::vector<BlockEntry> table(table_, table_ + blockCount_);
  if (inserting) table.insert(table.begin() + long(insertAt), BlockEntry{});
  std::vector<bool> placed(count, false);
  for (const BlockImage& im : images) {
    if (im.index >= count || im.bytes.size() > 0xFFFF * 2 || im.trieBytes > im.bytes.size()) return CommitResult::Failed;
    const uint64_t at = allocate(im.bytes.size(), freeAfterBlock());
    BlockEntry& e = table[im.index];
    e.offset = uint32_t(at);
    e.trieBytes = im.trieBytes;
    e.recordBytes = uint16_t(im.bytes.size() - im.trieBytes);
    placed[im.index] = true;
  }
  if (inserting && !placed[insertAt]) return CommitResult::Failed;
  const size_t tablesSize = kByteCodeTableSize + kBlockEntryBytes * (count + 1) + keyLength_ * count;
  const uint64_t slot = allocate(tablesSize, 0);
  if (newDataEnd > 0x7FFFFFFF) return CommitResult::NoRoom;

  // File order, next links and free counts follow from the offsets: a block's free space runs
  // to whatever the new state refers to next. A gap too long for its 16-bit count is partly
  // left unused.
  std::vector<Interval> after = fixed_;
  after.push_back({slot, slot + tablesSize});
  for (const BlockEntry& e : table) after.push_back({e.offset, uint64_t(e.offset) + e.size()});
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return table[a].offset < table[b].offset; });
  for (size_t k = 0; k < count; ++k) {
    BlockEntry& e = table[order[k]];
    const Interval mine{e.offset, uint64_t(e.offset) + e.size()};
    uint64_t next = std::max(newDataEnd, mine.end);
    for (const Interval& u : after) {
      if (u.start == mine.start && u.end == mine.end) continue;
      if (Overlaps(u, mine)) return CommitResult::Failed;
      if (u.start >= mine.end) next = std::min(next, u.start);
    }
    e.freeBytes = uint16_t(std::min<uint64_t>(next - mine.end, 0xFFFF));
    e.next = uint16_t(k + 1 < count ? order[k + 1] : count);
  }
  table.push_back(BlockEntry{uint32_t(newDataEnd), 0, 0, 0, 0xFFFF});

  std::vector<uint8_t> slotBytes(tablesSize);
  const int16_t* codes = byteCodes ? byteCodes : byteCode_;
  for (size_t b = 0; b < 256; ++b) Put16(&slotBytes[2 * b], uint16_t(codes[b]));
  uint8_t* t = &slotBytes[kByteCodeTableSize];
  for (size_t i = 0; i <= count; ++i) {
    const BlockEntry& e = table[i];
    uint8_t* p = t + kBlockEntryBytes * i;
    Put32(p, e.offset);
    Put16(p + 4, e.trieBytes);
    Put16(p + 6, e.recordBytes);
    Put16(p + 8, e.freeBytes);
    Put16(p + 10, e.next);
  }
  std::vector<char> keys(7 * count, 0);
  for (size_t i = 0, from = 0; i < count; ++i) {
    if (inserting && i == insertAt) {
      std::memcpy(&keys[7 * i], newKey, keyLength_);
    } else {
      std::memcpy(&keys[7 * i], keySlots_ + 7 * from, 7);
      ++from;
    }
  }
  uint8_t* k = t + kBlockEntryBytes * (count + 1);
  for (size_t i = 0; i < count; ++i) std::memcpy(k + keyLength_ * i, &keys[7 * i], keyLength_);
  Scramble(k, keyLength_ * count);
  const uint64_t slotEnd = slot + slotBytes.size();

  uint8_t newDirectory[kDirectorySize];
  std::memcpy(newDirectory, directory_, sizeof newDirectory);
  Put32(newDirectory + dir::kByteCodeOffset, uint32_t(slot));
  Put16(newDirectory + dir::kByteCodeSize, kByteCodeTableSize);
  Put32(newDirectory + dir::kBlockTableOffset, uint32_t(slot + kByteCodeTableSize));
  Put16(newDirectory + dir::kBlockTableSize, uint16_t(kBlockEntryBytes * (count + 1)));
  Put32(newDirectory + dir::kKeyIndexOffset, uint32_t(slot + kByteCodeTableSize + kBlockEntryBytes * (count + 1)));
  Put16(newDirectory + dir::kKeyIndexSize, uint16_t(keyLength_ * count));
  Put32(newDirectory + dir::kDataEnd, uint32_t(newDataEnd));
  Put16(newDirectory + dir::kFirstBlock, uint16_t(order[0]));
  Put16(newDirectory + dir::kBlockCount, uint16_t(count));

  // Room on the disk for what the file grows by.
  uint64_t end = slotEnd;
  for (const BlockImage& im : images) end = std::max<uint64_t>(end, uint64_t(table[im.index].offset) + im.bytes.size());
  if (end > fileSize_ && FreeDiskSpace() < end - fileSize_) return CommitResult::DiskFull;

  DWORD error = 0;
  auto failed = [&]() { return error == ERROR_DISK_FULL ? CommitResult::DiskFull : CommitResult::Failed; };
  for (const BlockImage& im : images)
    if (!WriteAt(table[im.index].offset, im.bytes.data(), im.bytes.size(), &error)) return failed();
  if (!WriteAt(slot, slotBytes.data(), slotBytes.size(), &error)) return failed();
  // Everything the new directory names is on the disk before the directory is.
  if (!FlushFileBuffers(file_.get())) return CommitResult::Failed;
  if (!WriteAt(kDirectoryOffset, newDirectory, sizeof newDirectory, &error)) return failed();
  // And the directory before a later edit reuses what this one freed.
  if (!FlushFileBuffers(file_.get())) return CommitResult::Failed;

  std::memcpy(directory_, newDirectory, sizeof directory_);
  std::copy(table.begin(), table.end(), table_);
  std::memcpy(keySlots_, keys.data(), keys.size());
  if (byteCodes) std::memcpy(byteCode_, byteCodes, sizeof byteCode_);
  if (inserting) {
    DropCachedBlocks();
  } else {
    for (const BlockImage& im : images) DropBlock(im.index);
  }
  blockCount_ = count;
  IndexKeys();
  return CommitResult::Ok;
}

}  // namespace morphkit
