// Merging the registered words of an old dictionary file into the open one, block by block.
#include <cstring>
#include <string>
#include <vector>

#include "edit.h"
#include "library.h"
#include "morph/dicformat.h"
#include "morph/kana.h"
#include "syspath.h"
#include "wordfile.h"
#include "words.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace morphkit {
namespace {

using namespace morph::dic;

// The old file's directory fields (offsets within its directory at byte 128).
namespace olddir {
constexpr size_t kByteCodeOffset = 24;
constexpr size_t kBlockTableOffset = 32;
constexpr size_t kByteCodeSize = 54;
constexpr size_t kBlockEntrySize = 62;
constexpr size_t kTrieRoom = 66;
constexpr size_t kRecordRoom = 68;
constexpr size_t kBlockCount = 78;
constexpr size_t kLongestRecord = 82;
}  // namespace olddir

constexpr uint8_t kEntryEnd = 255;
constexpr uint8_t kRecordEnd = 254;

// Old codes and the codes they become; any other becomes 0.
const uint16_t kCodeMap[][2] = {
    {10, 2},   {13, 22},  {16, 17},  {17, 94},  {18, 20},  {24, 27},  {25, 28},  {27, 31},  {28, 32},  {30, 91},
    {32, 9},   {33, 8},   {34, 7},   {35, 5},   {36, 33},  {37, 96},  {38, 87},  {40, 59},  {41, 60},  {42, 61},
    {43, 62},  {44, 63},  {45, 64},  {46, 65},  {47, 66},  {48, 67},  {49, 68},  {71, 77},  {72, 76},  {73, 18},
    {80, 70},  {81, 71},  {82, 72},  {83, 73},  {84, 74},  {85, 75},  {481, 42}, {486, 41}, {497, 57}, {511, 55},
};

struct OldEntry {
  uint16_t code = 0;  // old code bits 0-8
  uint8_t flags = 0;  // the old second byte's 0x08 and 0x20
  std::string reading;
  std::vector<std::string> candidates;
};

struct OldKey {
  std::string key;
  std::vector<OldEntry> entries;
};

struct Source {
  pel::win32::UniqueHandle file;
  uint64_t size = 0;
  int16_t codes[256] = {};
  std::vector<BlockEntry> table;
  size_t trieRoom = 0, recordRoom = 0, longestRecord = 0;
  // Where the merge stands.
  size_t block = 0;
  bool loaded = false;
  std::vector<OldKey> keys;
  size_t key = 0, entry = 0;
};

Source& Old() {
  static Source s;
  return s;
}

bool ReadAt(const Source& s, uint64_t offset, void* buffer, size_t size) {
  if (offset > s.size || size > s.size - offset) return false;
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD n = 0;
  return ReadFile(s.file.get(), buffer, DWORD(size), &n, &at) && n == size;
}

uint16_t NewCode(uint16_t old) {
  for (const auto& m : kCodeMap)
    if (m[0] == old) return m[1];
  return 0;
}

// One old block: its trie walked in byte order to every key, each key's record parsed.
class OldBlock {
 public:
  OldBlock(const Source& s, const std::vector<uint8_t>& bytes, size_t trieBytes)
      : s_(s), trie_(bytes.data()), count_(Get16(bytes.data())), records_(bytes.data() + trieBytes),
        recordBytes_(Get16(bytes.data() + 2) & 0x7FFF) {}

  bool Keys(std::vector<OldKey>* out) {
    std::string prefix;
    return Walk(1, prefix, 0, out);
  }

 private:
  int16_t Base(size_t t) const { return int16_t(Get16(trie_ + 4 * t)); }
  uint16_t Check(size_t t) const { return Get16(trie_ + 4 * t + 2); }

  size_t Child(size_t st, uint8_t c) const {
    const int16_t code = s_.codes[c];
    if (code <= 0 || Base(st) <= 0) return 0;
    const size_t t = size_t(Base(st)) + size_t(code);
    if (t >= count_ || Base(t) == 0 || (Check(t) & kCheckParentMask) != st) return 0;
    if ((c == kTerminator) != bool(Check(t) & kCheckTerminal)) return 0;
    return t;
  }

  bool Record(size_t offset, const std::string& prefix, OldKey* out) const {
    if (offset == 0 || offset >= recordBytes_) return false;
    const uint8_t* p = records_ + offset;
    const uint8_t* end = records_ + recordBytes_;
    const uint8_t* fd = static_cast<const uint8_t*>(std::memchr(p, kTerminator, size_t(end - p)));
    if (!fd || size_t(fd - p) > kMaxWordKey) return false;
    out->key = prefix + std::string(reinterpret_cast<const char*>(p), size_t(fd - p));
    if (out->key.empty() || out->key.size() > kMaxWordKey) return false;
    const uint8_t* q = fd + 1;
    while (q < end && *q != kRecordEnd) {
      const uint8_t* e = static_cast<const uint8_t*>(std::memchr(q, kEntryEnd, size_t(end - q)));
      if (!e || e - q < 2) return false;
      OldEntry entry;
      entry.code = uint16_t(q[0] | ((q[1] & 0x03) << 7));
      entry.flags = q[1] & 0x28;
      const uint8_t* a = q + 2;
      if (a < e && *a == kReadingFromSurface) {
        std::string half;
        morph::kana::ToHalfWidth(out->key, &half);
        entry.reading = half;
        ++a;
      } else if (a < e) {
        uint32_t length;
        const size_t n = GetVarint(a, e, &length);
        if (n == 0 || length > size_t(e - a - n)) return false;
        entry.reading.assign(reinterpret_cast<const char*>(a + n), length);
        a += n + length;
      }
      if (a < e && *a == kTagCandidates) {
        const uint8_t* c = a + 1;
        while (c <= e) {
          const uint8_t* stop = c;
          while (stop < e && *stop != kCandidateSeparator) ++stop;
          if (stop - c > 100) return false;
          if (stop > c && entry.candidates.size() < 3) entry.candidates.emplace_back(reinterpret_cast<const char*>(c), stop - c);
          c = stop + 1;
        }
      }
      out->entries.push_back(std::move(entry));
      q = e + 1;
    }
    // The record must end within the block and within the longest record.
    return q < end && size_t(q + 1 - p) <= s_.longestRecord;
  }

  bool Walk(size_t st, std::string& prefix, size_t depth, std::vector<OldKey>* out) const {
    if (depth > kMaxWordKey) return false;
    auto visit = [&](uint8_t byte) {
      const size_t t = Child(st, byte);
      if (!t) return true;
      if (Base(t) < 0) {
        OldKey k;
        std::string head = prefix;
        if (byte != kTerminator) head.push_back(char(byte));
        if (!Record(size_t(-Base(t)), head, &k)) return false;
        out->push_back(std::move(k));
        return true;
      }
      if (byte == kTerminator) return false;
      prefix.push_back(char(byte));
      const bool ok = Walk(t, prefix, depth + 1, out);
      prefix.pop_back();
      return ok;
    };
    if (!visit(kTerminator)) return false;
    for (int b = 0; b < 256; ++b)
      if (b != kTerminator && !visit(uint8_t(b))) return false;
    return true;
  }

  const Source& s_;
  const uint8_t* trie_;
  size_t count_;
  const uint8_t* records_;
  size_t recordBytes_;
};

bool LoadOldBlock(Source& s) {
  const BlockEntry& e = s.table[s.block];
  std::vector<uint8_t> bytes(e.size());
  if (!ReadAt(s, e.offset, bytes.data(), bytes.size())) return false;
  const size_t count = Get16(bytes.data());
  const uint16_t head = Get16(bytes.data() + 2);
  if (count * 4 != e.trieBytes || count * 4 > s.trieRoom || count > kMaxElements || !(head & kCheckHeader) ||
      (head & 0x7FFF) > e.recordBytes || (head & 0x7FFF) > s.recordRoom)
    return false;
  s.keys.clear();
  OldBlock block(s, bytes, e.trieBytes);
  if (!block.Keys(&s.keys)) return false;
  s.key = s.entry = 0;
  s.loaded = true;
  return true;
}

}  // namespace

int16_t OpenMergeSource(const char* path) {
  Source& s = Old();
  if (s.file) return 0;
  if (!path || !CheckDictionaryPath(path, PathUse::Analysis)) return -6;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  const HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? -8 : -1;
  s = Source{};
  s.file.reset(h);
  auto fail = [&](int16_t code) {
    s = Source{};
    return code;
  };
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return fail(-5);
  s.size = uint64_t(size.QuadPart);
  uint8_t head[kFirstDataOffset];
  if (!ReadAt(s, 0, head, sizeof head)) return fail(-5);
  if (std::memcmp(head, kSignature1, 4) != 0 || std::memcmp(head + 8, kSignature2, 8) != 0) return fail(-2);
  if (head[18] != kMajorVersion || head[19] != kMinorVersion) return fail(-3);
  const uint8_t* d = head + kDirectoryOffset;
  const size_t count = Get16(d + olddir::kBlockCount);
  s.trieRoom = Get16(d + olddir::kTrieRoom);
  s.recordRoom = Get16(d + olddir::kRecordRoom);
  s.longestRecord = Get16(d + olddir::kLongestRecord);
  if (count < 1 || count > kMaxBlocks || Get16(d + olddir::kBlockEntrySize) != kBlockEntryBytes ||
      Get16(d + olddir::kByteCodeSize) < kByteCodeTableSize || s.trieRoom < 8 || s.trieRoom > 4 * kMaxElements ||
      s.recordRoom > 0x7FFF)
    return fail(-5);
  uint8_t codes[kByteCodeTableSize];
  if (!ReadAt(s, Get32(d + olddir::kByteCodeOffset), codes, sizeof codes)) return fail(-5);
  for (size_t b = 0; b < 256; ++b) s.codes[b] = int16_t(Get16(codes + 2 * b));
  std::vector<uint8_t> raw(kBlockEntryBytes * count);
  if (!ReadAt(s, Get32(d + olddir::kBlockTableOffset), raw.data(), raw.size())) return fail(-5);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + kBlockEntryBytes * i;
    const BlockEntry b{Get32(e), Get16(e + 4), Get16(e + 6), Get16(e + 8), Get16(e + 10)};
    if (b.trieBytes > s.trieRoom || b.recordBytes > s.recordRoom || b.trieBytes < 8 || b.offset > s.size ||
        b.size() > s.size - b.offset)
      return fail(-5);
    s.table.push_back(b);
  }
  return 0;
}

int16_t CloseMergeSource() {
  Source& s = Old();
  if (!s.file) return -1;
  s = Source{};
  return 0;
}

}  // namespace morphkit

using namespace morphkit;

extern "C" int16_t Morph_MergeStep(UserWordRecord* r) {
  Source& s = Old();
  EditSession& S = Session();
  if (!r || !s.file || !SessionWritable()) return -1;
  auto progress = [&]() { return int16_t(s.block * 100 / s.table.size()); };
  if (s.block >= s.table.size()) {
    r->number = 100;
    return 0;
  }
  if (!s.loaded && !LoadOldBlock(s)) return MORPH_REG_READ_ERROR;
  std::string candidates[3], posName;
  for (; s.key < s.keys.size(); ++s.key, s.entry = 0) {
    const OldKey& k = s.keys[s.key];
    for (; s.entry < k.entries.size(); ++s.entry) {
      const OldEntry& e = k.entries[s.entry];
      // Only what users registered is carried over.
      if (!(e.flags & 0x20)) continue;
      const uint16_t code = NewCode(e.code);
      const int pos = PosIndexOfCode(code);
      std::string word = k.key, reading = e.reading;
      for (size_t i = 0; i < 3; ++i) candidates[i] = i < e.candidates.size() ? e.candidates[i] : std::string();
      posName = pos ? PosName(pos) : "";
      UserWordRecord shown{word.data(), nullptr, reading.data(), candidates[0].data(), candidates[1].data(),
                           candidates[2].data(), posName.data(), 0, 0, 0};
      CopyOut(r->word, MORPH_WORD_ROOM, word);
      CopyOut(r->reading, MORPH_WORD_ROOM, reading);
      CopyOut(r->candidate1, MORPH_WORD_ROOM, candidates[0]);
      CopyOut(r->candidate2, MORPH_WORD_ROOM, candidates[1]);
      CopyOut(r->candidate3, MORPH_WORD_ROOM, candidates[2]);
      CopyOut(r->partOfSpeech, MORPH_POS_ROOM, posName);

      ++S.attempts;
      int16_t result;
      uint8_t bits = 0;
      std::string half;
      const std::vector<std::string> list(candidates, candidates + 3);
      if (code == 0) {
        result = MORPH_LINE_PART_OF_SPEECH;  // no part of speech to register it with
      } else if (!WordCharsOk(word) || ConvertReading(reading, &half) != 0 || half != reading) {
        result = MORPH_REG_FAILED;
      } else {
        const uint16_t flags = (e.flags & 0x08) ? kFlagZeroCost : 0;
        result = RegisterEntry(word, uint16_t(code | flags), reading, list, &bits);
      }
      if (result == MORPH_REG_DISK_FULL || result == MORPH_REG_NO_ROOM) {
        r->number = progress();
        return result;  // the same word is tried again by the next step
      }
      if (result == 0) {
        ++S.registered;
      } else {
        ++S.rejected;
        shown.number = bits;
        const std::string line = WordLine(&shown) + "\r\n";
        std::vector<char> lineBuffer(line.begin(), line.end());
        lineBuffer.push_back('\0');
        shown.line = lineBuffer.data();
        const int16_t w = Morph_WriteReject(result, &shown);
        if (w == -2) {
          ++s.entry;
          r->number = progress();
          return MORPH_REG_DISK_FULL;
        }
      }
      r->registered = S.registered;
      r->rejected = S.rejected;
    }
  }
  ++s.block;
  s.loaded = false;
  r->number = progress();
  r->registered = S.registered;
  r->rejected = S.rejected;
  if (s.block < s.table.size()) return 2;
  r->number = 100;
  return 0;
}
