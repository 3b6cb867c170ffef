#include "dictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "morph/kana.h"

namespace morphkit {

using namespace morph::dic;

bool Dictionary::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (fd_ < 0 || offset > fileSize_ || size > fileSize_ - offset) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd_, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += uint64_t(n);
    size -= size_t(n);
  }
  return true;
}

int16_t Dictionary::Open(const std::string& hostPath, PrivateHeap* heap, uint8_t* codeConn, uint8_t* fineConn) {
  heap_ = heap;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 2;
  fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return 2;
  auto fail = [&](int16_t code) {
    Close();
    return code;
  };
  if (fstat(fd_, &st) != 0) return fail(5);
  fileSize_ = uint64_t(st.st_size);
  scratch_ = static_cast<uint8_t*>(heap_->Alloc(0x3000));
  if (!scratch_) return fail(1);

  uint8_t header[kHeaderSize];
  if (!ReadAt(0, header, sizeof header)) return fail(5);
  if (std::memcmp(header, kSignature1, 4) != 0) return fail(2);
  if (std::memcmp(header + 8, kSignature2, 8) != 0 || header[18] != kMajorVersion) return fail(3);
  if (header[19] != kMinorVersion) return fail(4);
  if (!ReadAt(kDirectoryOffset, directory_, kDirectorySize)) return fail(5);

  // Grammar tables, each refused when larger than its area.
  auto readTable = [&](size_t offsetField, size_t sizeField, size_t limit, void* area) {
    const size_t size = Dir16(sizeField);
    return size <= limit && ReadAt(Dir32(offsetField), area, size);
  };
  std::memset(codeClass_, 0xFF, sizeof codeClass_);
  uint8_t classBytes[kCodeClassMax];
  if (!readTable(dir::kCodeClassOffset, dir::kCodeClassSize, kCodeClassMax, classBytes)) return fail(5);
  for (size_t i = 0; i < Dir16(dir::kCodeClassSize) / 2; ++i) codeClass_[i] = int16_t(Get16(classBytes + 2 * i));
  if (!readTable(dir::kCostMatrixOffset, dir::kCostMatrixSize, kCostMatrixMax, costMatrix_)) return fail(5);
  if (!readTable(dir::kCodeConnOffset, dir::kCodeConnSize, kCodeConnMax, codeConn)) return fail(5);
  if (!readTable(dir::kFineConnOffset, dir::kFineConnSize, kFineConnMax, fineConn)) return fail(5);

  uint8_t codes[kByteCodeTableSize];
  if (Dir16(dir::kByteCodeSize) < kByteCodeTableSize || !ReadAt(Dir32(dir::kByteCodeOffset), codes, sizeof codes))
    return fail(5);
  for (size_t b = 0; b < 256; ++b) byteCode_[b] = int16_t(Get16(codes + 2 * b));

  keyLength_ = Dir16(dir::kKeyLength);
  blockCount_ = Dir16(dir::kBlockCount);
  trieRoom_ = Dir16(dir::kTrieRoom);
  recordRoom_ = Dir16(dir::kRecordRoom);
  longestRecord_ = Dir16(dir::kLongestRecord);
  if (keyLength_ < 1 || keyLength_ > kMaxKeyLength || blockCount_ < 1 || blockCount_ > kMaxBlocks ||
      Dir16(dir::kBlockEntrySize) != kBlockEntryBytes || Dir16(dir::kKeyIndexSize) < keyLength_ * blockCount_ ||
      Dir16(dir::kBlockTableSize) < kBlockEntryBytes * (blockCount_ + 1) || trieRoom_ < 8 ||
      trieRoom_ > 4 * kMaxElements)
    return fail(5);

  // The key index, descrambled into 7-byte slots.
  uint8_t* index = static_cast<uint8_t*>(heap_->Alloc(keyLength_ * blockCount_));
  keySlots_ = static_cast<char*>(heap_->Alloc(7 * kMaxBlocks));
  blockTable_ = static_cast<uint8_t*>(heap_->Alloc(kBlockEntryBytes * (blockCount_ + 1)));
  blocks_ = static_cast<Block*>(heap_->Alloc(sizeof(Block) * blockCount_));
  if (!index || !keySlots_ || !blockTable_ || !blocks_) return fail(1);
  if (!ReadAt(Dir32(dir::kKeyIndexOffset), index, keyLength_ * blockCount_)) return fail(5);
  Descramble(index, keyLength_ * blockCount_);
  for (size_t i = 0; i < blockCount_; ++i) std::memcpy(keySlots_ + 7 * i, index + keyLength_ * i, keyLength_);
  heap_->Free(index);
  if (!ReadAt(Dir32(dir::kBlockTableOffset), blockTable_, kBlockEntryBytes * (blockCount_ + 1))) return fail(5);
  for (size_t i = 0; i < blockCount_; ++i) {
    const uint8_t* e = blockTable_ + kBlockEntryBytes * i;
    const uint64_t offset = Get32(e), trie = Get16(e + 4), records = Get16(e + 6);
    if (trie % 4 != 0 || trie < 8 || trie > trieRoom_ || records > recordRoom_ || records > 0x7FFF ||
        offset > fileSize_ || trie + records > fileSize_ - offset)
      return fail(5);
  }
  return 0;
}

void Dictionary::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (heap_) {
    if (blocks_) {
      for (size_t i = 0; i < blockCount_; ++i) heap_->Free(const_cast<uint8_t*>(blocks_[i].trie));
    }
    heap_->Free(blocks_);
    heap_->Free(blockTable_);
    heap_->Free(keySlots_);
    heap_->Free(scratch_);
  }
  blocks_ = nullptr;
  blockTable_ = nullptr;
  keySlots_ = nullptr;
  scratch_ = nullptr;
  blockCount_ = 0;
}

int16_t Dictionary::ClassOf(uint16_t code) const {
  code &= kCodeMask;
  return code < kCodeCount ? codeClass_[code] : int16_t(-1);
}

// The last block whose index key is not greater than the key's first bytes.
int Dictionary::FindBlock(const uint8_t* key, size_t size) const {
  char probe[8] = {};
  std::memcpy(probe, key, std::min(size, keyLength_));
  auto compare = [&](size_t i) {  // index key i against the probe, as unsigned bytes
    return std::strncmp(keySlots_ + 7 * i, probe, 7) <= 0;  // strncmp compares as unsigned char
  };
  size_t lo = 0, hi = blockCount_;  // answer in [lo, hi): the last i with key(i) <= probe
  while (hi - lo > 10) {
    const size_t mid = lo + (hi - lo) / 2;
    if (compare(mid)) lo = mid;
    else hi = mid;
  }
  size_t found = lo;
  for (size_t i = lo; i < hi; ++i)
    if (compare(i)) found = i;
  return int(found);
}

Found Dictionary::GetBlock(int index, const Block** block) {
  Block& b = blocks_[index];
  if (!b.trie) {
    const uint8_t* e = blockTable_ + kBlockEntryBytes * size_t(index);
    const size_t trie = Get16(e + 4), records = Get16(e + 6);
    auto* data = static_cast<uint8_t*>(heap_->Alloc(trie + records));
    if (!data) return Found::ReadError;
    if (!ReadAt(Get32(e), data, trie + records)) {
      heap_->Free(data);
      return Found::ReadError;
    }
    // Element 0 holds the element count and the record bytes in use.
    const size_t count = Get16(data);
    const uint16_t check = Get16(data + 2);
    if (count * 4 != trie || count > kMaxElements || !(check & kCheckHeader) || (check & 0x7FFF) > records) {
      heap_->Free(data);
      return Found::ReadError;
    }
    b.trie = data;
    b.elements = count;
    b.records = data + trie;
    b.recordBytes = check & 0x7FFF;
  }
  *block = &b;
  return Found::Yes;
}

bool Dictionary::Step(const Block& b, size_t state, uint8_t byte, size_t* next) const {
  const int16_t code = byteCode_[byte];
  const int16_t base = int16_t(Get16(b.trie + 4 * state));
  if (code <= 0 || base <= 0) return false;
  const size_t t = size_t(base) + size_t(code);
  if (t >= b.elements) return false;
  const int16_t tb = int16_t(Get16(b.trie + 4 * t));
  const uint16_t check = Get16(b.trie + 4 * t + 2);
  if (tb == 0 || (check & kCheckParentMask) != state) return false;
  if ((byte == kTerminator) != bool(check & kCheckTerminal)) return false;
  *next = t;
  return true;
}

bool Dictionary::ParseRecord(const Block& b, int base, const uint8_t** tail, size_t* tailSize,
                             const uint8_t** entries, size_t* entriesSize) const {
  if (base >= 0) return false;
  const size_t start = size_t(-base);
  if (start >= b.recordBytes) return false;
  const uint8_t* p = b.records + start;
  const uint8_t* end = b.records + b.recordBytes;
  const uint8_t* fd = static_cast<const uint8_t*>(std::memchr(p, kTerminator, size_t(end - p)));
  if (!fd || size_t(fd - p) > kMaxWordKey) return false;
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

size_t Dictionary::WalkPrefixes(const Block& b, const uint8_t* text, size_t size) const {
  size_t s = 1, best = 0;
  const uint8_t *tail, *entries;
  size_t tailSize, entriesSize;
  for (size_t i = 0;; ++i) {
    size_t t;
    if (i > 0 && Step(b, s, kTerminator, &t) &&
        ParseRecord(b, int16_t(Get16(b.trie + 4 * t)), &tail, &tailSize, &entries, &entriesSize) && tailSize == 0)
      best = i;
    if (i == size || text[i] == kTerminator || !Step(b, s, text[i], &t)) break;
    const int16_t base = int16_t(Get16(b.trie + 4 * t));
    if (base < 0) {
      if (ParseRecord(b, base, &tail, &tailSize, &entries, &entriesSize) && tailSize <= size - i - 1 &&
          std::memcmp(tail, text + i + 1, tailSize) == 0)
        best = i + 1 + tailSize;
      break;
    }
    s = t;
  }
  return best;
}

Found Dictionary::Lookup(const uint8_t* key, size_t size, const uint8_t** entries, size_t* entriesSize) {
  if (fd_ < 0 || size == 0 || size > kMaxWordKey) return Found::No;
  const Block* b;
  if (GetBlock(FindBlock(key, size), &b) != Found::Yes) return Found::ReadError;
  return WalkExact(*b, key, size, entries, entriesSize) ? Found::Yes : Found::No;
}

Found Dictionary::LongestStoredPrefix(const uint8_t* text, size_t size, size_t* length) {
  *length = 0;
  if (fd_ < 0) return Found::No;
  size = std::min(size, kMaxWordKey);
  int walked = -1;
  while (size > 0) {
    const int index = FindBlock(text, size);
    if (index != walked) {
      const Block* b;
      if (GetBlock(index, &b) != Found::Yes) return Found::ReadError;
      if (size_t best = WalkPrefixes(*b, text, size)) {
        *length = best;
        return Found::Yes;
      }
      walked = index;
    }
    // Shorten by the last character: find where it starts.
    size_t last = 0;
    for (size_t i = 0; i < size;) {
      last = i;
      i += (morph::kana::IsLead(text[i]) && i + 1 < size) ? 2 : 1;
    }
    size = last;
  }
  return Found::No;
}

}  // namespace morphkit
