// A reader of the output streams for the tests, written from the stream layouts (not from the
// writers): the "Ssmg" tagged table, text blocks and the counted trailers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wpdecode {

inline uint32_t BE32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}
inline uint16_t BE16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])); }

struct IndexEntry {
  int32_t key;
  uint32_t length;
  std::vector<uint32_t> blocks;
};

struct Table {
  uint32_t count = 0, blockSize = 0, totalBlocks = 0;
  std::vector<IndexEntry> index;  // in stream order
  std::map<int32_t, std::string> data;  // each key's bytes, from its blocks
};

// Nullopt for anything that is not a well-formed table.
inline std::optional<Table> ParseTable(const std::string& s) {
  if (s.size() < 24 || s.compare(0, 8, "SsmgV.01") != 0 || BE32(s, s.size() - 4) != 0) return std::nullopt;
  Table t;
  t.count = BE32(s, 8);
  t.blockSize = BE32(s, 12);
  t.totalBlocks = BE32(s, 16);
  if (t.blockSize != 256) return std::nullopt;
  size_t at = 20 + size_t(t.totalBlocks) * 256, end = s.size() - 4;
  while (at < end) {
    if (end - at < 20 || BE32(s, at + 4) != 0 || BE32(s, at + 12) != BE32(s, at + 16)) return std::nullopt;
    IndexEntry e{int32_t(BE32(s, at)), BE32(s, at + 8), {}};
    uint32_t n = BE32(s, at + 12);
    at += 20;
    if ((end - at) / 4 < n) return std::nullopt;
    std::string bytes;
    for (uint32_t i = 0; i < n; ++i, at += 4) {
      uint32_t b = BE32(s, at);
      e.blocks.push_back(b);
      if (b >= t.totalBlocks) return std::nullopt;
      bytes += s.substr(20 + size_t(b) * 256, 256);
    }
    if (bytes.size() < e.length) bytes.resize(e.length, '\0');  // the last block may end short
    t.data[e.key] = bytes.substr(0, e.length);
    t.index.push_back(std::move(e));
  }
  return t;
}

// A text block: the UTF-16 text (from big-endian) and the attribute bytes after it.
struct TextBlock {
  std::u16string text;
  std::string attributes;
};
inline std::optional<TextBlock> ParseTextBlock(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 8, "TextV.01") != 0) return std::nullopt;
  uint32_t n = BE32(b, 8);
  if ((b.size() - 12) / 2 < n) return std::nullopt;
  TextBlock t;
  for (uint32_t i = 0; i < n; ++i) t.text.push_back(char16_t(BE16(b, 12 + 2 * i)));
  t.attributes = b.substr(12 + 2 * size_t(n));
  return t;
}

// A story's text without its tags: a head runs from 28 to 31 or 29, an end from 30 to 31.
inline std::u16string Plain(const std::u16string& t) {
  std::u16string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == 28) {
      while (i < t.size() && t[i] != 31 && t[i] != 29) ++i;
    } else if (t[i] == 30) {
      while (i < t.size() && t[i] != 31) ++i;
    } else {
      out.push_back(t[i]);
    }
  }
  return out;
}

}  // namespace wpdecode
