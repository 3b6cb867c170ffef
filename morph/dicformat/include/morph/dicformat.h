// Layout constants and byte-level helpers of the morphology dictionary (".dic"), shared by the
// analyser library that reads it and the resource compiler that writes it. Everything here is
// little-endian and byte-exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace morph::dic {

// Header (bytes 0-19) and the fixed places of the file.
inline constexpr char kSignature1[4] = {'D', 'I', 'C', '\0'};
inline constexpr char kSignature2[8] = {'K', 'W', 'T', 'L', 'D', 'I', 'C', '\0'};
inline constexpr int kMajorVersion = 5;
inline constexpr int kMinorVersion = 2;
inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kDirectoryOffset = 128;
inline constexpr size_t kDirectorySize = 128;
inline constexpr size_t kFirstDataOffset = 256;

// Offsets of the directory's fields (relative to byte 128).
namespace dir {
inline constexpr size_t kCodeClassOffset = 0;
inline constexpr size_t kCodeConnOffset = 4;
inline constexpr size_t kFineConnOffset = 8;
inline constexpr size_t kCostMatrixOffset = 12;
inline constexpr size_t kDescriptiveOffset = 16;  // four 32-bit offsets: 16, 20, 24, 28
inline constexpr size_t kStringTableOffset = 32;
inline constexpr size_t kAuxiliaryOffset = 36;  // two: 36, 40
inline constexpr size_t kByteCodeOffset = 44;
inline constexpr size_t kKeyIndexOffset = 48;
inline constexpr size_t kBlockTableOffset = 52;
inline constexpr size_t kBlockAreaOffset = 56;
inline constexpr size_t kCodeClassSize = 60;
inline constexpr size_t kCodeConnSize = 62;
inline constexpr size_t kFineConnSize = 64;
inline constexpr size_t kCostMatrixSize = 66;
inline constexpr size_t kDescriptiveSize = 68;  // four 16-bit sizes: 68, 70, 72, 74
inline constexpr size_t kCarried76 = 76;
inline constexpr size_t kAuxiliarySize = 80;  // two: 80, 82
inline constexpr size_t kByteCodeSize = 84;
inline constexpr size_t kKeyIndexSize = 86;
inline constexpr size_t kBlockTableSize = 88;
inline constexpr size_t kKeyLength = 90;
inline constexpr size_t kBlockEntrySize = 92;
inline constexpr size_t kCarried94 = 94;
inline constexpr size_t kTrieRoom = 96;
inline constexpr size_t kRecordRoom = 98;
inline constexpr size_t kDataEnd = 100;
inline constexpr size_t kCarried104 = 104;
inline constexpr size_t kFirstBlock = 106;
inline constexpr size_t kBlockCount = 108;
inline constexpr size_t kMaxBlockCount = 110;
inline constexpr size_t kLongestRecord = 112;
inline constexpr size_t kFreeAfterBlock = 114;
}  // namespace dir

// Limits of the grammar tables.
inline constexpr size_t kCodeCount = 512;
inline constexpr size_t kClassCount = 70;
inline constexpr size_t kCodeClassMax = 1024;
inline constexpr size_t kCodeConnMax = 32768;
inline constexpr size_t kFineConnMax = 8192;
inline constexpr size_t kCostMatrixMax = 9800;
inline constexpr size_t kCostMatrixUsed = kClassCount * kClassCount;
inline constexpr size_t kByteCodeTableSize = 512;
inline constexpr size_t kMaxKeyLength = 6;
inline constexpr size_t kBlockEntryBytes = 12;
inline constexpr size_t kMaxBlocks = 1024;

// Trie elements: a 16-bit base and a 16-bit check. The check's low 11 bits name the parent, so
// a block holds at most 2048 elements.
inline constexpr uint16_t kCheckParentMask = 0x07FF;
inline constexpr uint16_t kCheckWork1 = 0x0800;
inline constexpr uint16_t kCheckWork2 = 0x1000;
inline constexpr uint16_t kCheckKeyEnds = 0x2000;
inline constexpr uint16_t kCheckTerminal = 0x4000;
inline constexpr uint16_t kCheckHeader = 0x8000;
inline constexpr size_t kMaxElements = 2048;
inline constexpr uint8_t kTerminator = 0xFD;
inline constexpr size_t kMaxWordKey = 100;

// Entry code flags as the analyser reads them (first + 128 * second code byte).
inline constexpr uint16_t kCodeMask = 0x01FF;
inline constexpr uint16_t kFlagZeroCost = 0x0400;
inline constexpr uint16_t kFlagDictionary = 0x0800;
inline constexpr uint16_t kFlagBonus = 0x1000;
inline constexpr uint16_t kFlagHasValue = 0x2000;

// Attribute item tags.
inline constexpr uint8_t kTagPosCodes = 1;
inline constexpr uint8_t kTagForm = 4;
inline constexpr uint8_t kTagAnnotation = 9;
inline constexpr uint8_t kTagSubCodes = 13;
inline constexpr uint8_t kTagRaw = 14;
inline constexpr uint8_t kTagCandidates = 31;
inline constexpr uint8_t kCandidateSeparator = 30;
inline constexpr uint8_t kAttributesEnd = 255;
inline constexpr uint8_t kReadingFromSurface = 0x01;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Varint: one byte below 0x80, or two bytes (low 7 bits with the top bit set, then value / 128).
inline constexpr uint32_t kVarintMax = 127 + 128 * 255;
inline size_t PutVarint(uint8_t* p, uint32_t v) {
  if (v < 0x80) {
    p[0] = uint8_t(v);
    return 1;
  }
  p[0] = uint8_t(0x80 | (v & 0x7F));
  p[1] = uint8_t(v >> 7);
  return 2;
}
// Reads a varint from [p, end); 0 when it does not fit.
inline size_t GetVarint(const uint8_t* p, const uint8_t* end, uint32_t* v) {
  if (p >= end) return 0;
  if (p[0] < 0x80) {
    *v = p[0];
    return 1;
  }
  if (p + 1 >= end) return 0;
  *v = uint32_t(p[0] & 0x7F) + 128u * p[1];
  return 2;
}

// The position-dependent byte transform of key index, attributes, strings and descriptive
// blocks. Positions count from 1 over one run; 0xFF is left alone and ends the run; bytes below
// 0x80 are combined with (position mod 128); higher bytes keep their top bit and have their
// other seven bits moved by one permutation at odd positions and another at even ones.
namespace scramble_detail {
// kOdd[i] is the bit that bit i moves to at odd positions; kEven likewise at even ones.
inline constexpr uint8_t kOdd[7] = {3, 6, 0, 5, 1, 4, 2};
inline constexpr uint8_t kEven[7] = {5, 2, 6, 0, 3, 1, 4};

constexpr uint8_t Permute(uint8_t b, const uint8_t (&perm)[7], bool inverse) {
  uint8_t out = 0x80;
  for (int i = 0; i < 7; ++i) {
    if (inverse) {
      if (b & (1u << perm[i])) out |= uint8_t(1u << i);
    } else {
      if (b & (1u << i)) out |= uint8_t(1u << perm[i]);
    }
  }
  return out;
}

// Permute's answers for every high byte, [inverse][odd position][byte - 0x80]: the analysis
// descrambles the attributes of every word it reports.
struct Permutations {
  uint8_t of[2][2][128];
};
inline constexpr Permutations kPermuted = [] {
  Permutations t{};
  for (int inverse = 0; inverse < 2; ++inverse)
    for (int odd = 0; odd < 2; ++odd)
      for (int b = 0; b < 128; ++b) t.of[inverse][odd][b] = Permute(uint8_t(0x80 | b), odd ? kOdd : kEven, inverse != 0);
  return t;
}();

inline void Transform(uint8_t* data, size_t size, bool inverse) {
  for (size_t k = 0; k < size; ++k) {
    const size_t pos = k + 1;
    const uint8_t b = data[k];
    if (b == 0xFF) return;
    if (b < 0x80) {
      data[k] = uint8_t(b ^ (pos % 128));
    } else {
      data[k] = kPermuted.of[inverse][pos & 1][b & 0x7F];
    }
  }
}

// The inverse transform from `in` into `out` (apart): the bytes of a copy transformed in place,
// the bytes from the first 0xFF on copied as they are.
inline void InverseCopy(uint8_t* out, const uint8_t* in, size_t size) {
  const auto& table = kPermuted.of[1];
  size_t k = 0;
  for (; k < size; ++k) {
    const uint8_t b = in[k];
    if (b == 0xFF) break;
    const size_t pos = k + 1;
    out[k] = b < 0x80 ? uint8_t(b ^ (pos % 128)) : table[pos & 1][b & 0x7F];
  }
  if (k < size) std::memcpy(out + k, in + k, size - k);
}
}  // namespace scramble_detail

inline void Scramble(uint8_t* data, size_t size) { scramble_detail::Transform(data, size, false); }
inline void Descramble(uint8_t* data, size_t size) { scramble_detail::Transform(data, size, true); }
// Descramble of a copy of `size` bytes of `in` into `out`, in one pass.
inline void DescrambleCopy(uint8_t* out, const uint8_t* in, size_t size) {
  scramble_detail::InverseCopy(out, in, size);
}

inline void AppendVarint(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[2];
  out.insert(out.end(), b, b + PutVarint(b, v));
}

// The reading that opens an entry's attributes: the marker when it is the word's own
// half-width form, else its length and bytes. A length of 1 takes the two-byte form, since a
// single byte 0x01 would read as the marker.
inline void AppendReading(std::vector<uint8_t>& attributes, std::string_view reading, bool fromSurface) {
  if (fromSurface) {
    attributes.push_back(kReadingFromSurface);
    return;
  }
  if (reading.size() == 1) {
    attributes.push_back(0x81);
    attributes.push_back(0x00);
  } else {
    AppendVarint(attributes, uint32_t(reading.size()));
  }
  attributes.insert(attributes.end(), reading.begin(), reading.end());
}

// One entry of a word record: its length, the two code bytes of an analyser code (bits 0-6,
// then bits 7-8 and the flags 0x0400-0x2000 as 0x08-0x40) and the attributes, scrambled.
inline void AppendEntry(std::vector<uint8_t>& out, uint16_t code, std::vector<uint8_t> attributes) {
  Scramble(attributes.data(), attributes.size());
  AppendVarint(out, uint32_t(2 + attributes.size()));
  out.push_back(uint8_t(code & 0x7F));
  out.push_back(uint8_t(code >> 7));
  out.insert(out.end(), attributes.begin(), attributes.end());
}

}  // namespace morph::dic
