// Width conversions of the analyser, shared with the dictionary compiler so that dictionary
// keys are stored in the form the analyser looks them up in. All text is CP932.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win32/codepage.h"

namespace morph::kana {

using pel::cp932::IsLeadByte;
inline bool IsTrail(uint8_t c) { return pel::cp932::IsTrailByte(c); }
inline bool IsHalfKana(uint8_t c) { return c >= 0xA1 && c <= 0xDF; }

// Full-width form of an ASCII byte 0x20-0x7E, as a two-byte code.
inline uint16_t FullOfAscii(uint8_t c) {
  static const std::array<uint16_t, 95> table = [] {
    std::array<uint16_t, 95> t{};
    const char* s = "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠"
                    "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿‘"
                    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = uint16_t((uint8_t(s[2 * i]) << 8) | uint8_t(s[2 * i + 1]));
    return t;
  }();
  return (c >= 0x20 && c <= 0x7E) ? table[c - 0x20] : 0;
}

// Full-width form of a half-width katakana byte 0xA1-0xDF (voicing marks alone included).
inline uint16_t FullOfHalfKana(uint8_t c) {
  static const std::array<uint16_t, 63> table = [] {
    std::array<uint16_t, 63> t{};
    const char* s = "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                    "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = uint16_t((uint8_t(s[2 * i]) << 8) | uint8_t(s[2 * i + 1]));
    return t;
  }();
  return IsHalfKana(c) ? table[c - 0xA1] : 0;
}

// The full-width kana that half-width kana `c` followed by the voicing mark `mark` (0xDE or
// 0xDF) stands for, or 0 when the pair does not join.
inline uint16_t JoinVoiced(uint8_t c, uint8_t mark) {
  if (mark == 0xDE) {
    if (c >= 0xB6 && c <= 0xC4) return uint16_t(FullOfHalfKana(c) + 1);  // ｶﾞ..ﾄﾞ
    if (c >= 0xCA && c <= 0xCE) return uint16_t(FullOfHalfKana(c) + 1);  // ﾊﾞ..ﾎﾞ
    if (c == 0xB3) return 0x8394;                                          // ｳﾞ
  } else if (mark == 0xDF) {
    if (c >= 0xCA && c <= 0xCE) return uint16_t(FullOfHalfKana(c) + 2);  // ﾊﾟ..ﾎﾟ
  }
  return 0;
}

// Converts a run of single-byte characters to full-width: `sink(full, byte, used)` receives
// each output character (0 when the byte has no full-width form), its first input byte and
// the number of input bytes it stands for.
template <class Sink>
inline void ToFullWidthRun(std::string_view in, Sink&& sink) {
  for (size_t i = 0; i < in.size();) {
    const uint8_t c = uint8_t(in[i]);
    uint16_t full = 0;
    size_t used = 1;
    if (IsHalfKana(c)) {
      if (i + 1 < in.size()) {
        if (uint16_t v = JoinVoiced(c, uint8_t(in[i + 1]))) {
          full = v;
          used = 2;
        }
      }
      if (!full) full = FullOfHalfKana(c);
    } else {
      full = FullOfAscii(c);
    }
    sink(full, c, used);
    i += used;
  }
}

// Whole-string form used for dictionary keys: single-byte characters become full-width,
// double-byte characters stay. False when a byte has no full-width form or a double-byte
// character is broken.
inline bool ToFullWidth(std::string_view in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size();) {
    const uint8_t c = uint8_t(in[i]);
    if (IsLeadByte(c)) {
      if (i + 1 >= in.size() || !IsTrail(uint8_t(in[i + 1]))) return false;
      out->append(in.substr(i, 2));
      i += 2;
      continue;
    }
    size_t j = i;
    while (j < in.size() && !IsLeadByte(uint8_t(in[j]))) ++j;
    bool ok = true;
    ToFullWidthRun(in.substr(i, j - i), [&](uint16_t full, uint8_t, size_t) {
      if (!full) {
        ok = false;
        return;
      }
      out->push_back(char(full >> 8));
      out->push_back(char(full & 0xFF));
    });
    if (!ok) return false;
    i = j;
  }
  return true;
}

// One pair of the full-width to half-width table: a two-byte code and its one or two bytes.
struct HalfPair {
  uint16_t full;
  uint8_t half[2];
  uint8_t size;
};

namespace detail {

inline constexpr char kAsciiFull[] = "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠"
                                     "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿‘"
                                     "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";
inline constexpr char kHalfKanaFull[] = "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                                        "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr uint16_t CodeAt(const char* s, size_t i) {
  return uint16_t((uint8_t(s[2 * i]) << 8) | uint8_t(s[2 * i + 1]));
}
constexpr uint16_t HalfKanaFull(uint8_t c) { return CodeAt(kHalfKanaFull, size_t(c - 0xA1)); }
constexpr uint16_t VoicedFull(uint8_t c, uint8_t mark) {
  if (mark == 0xDE) {
    if ((c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE)) return uint16_t(HalfKanaFull(c) + 1);
    if (c == 0xB3) return 0x8394;
  } else if (mark == 0xDF && c >= 0xCA && c <= 0xCE) {
    return uint16_t(HalfKanaFull(c) + 2);
  }
  return 0;
}

// The pairs in the order they are added (the first pair added for a code is the one kept),
// counted or written; `out` may be null.
constexpr size_t AddHalfPairs(HalfPair* out) {
  size_t n = 0;
  HalfPair scratch[512] = {};
  HalfPair* t = out ? out : scratch;
  auto add = [&](uint16_t full, uint8_t a, uint8_t b, uint8_t size) {
    for (size_t i = 0; i < n; ++i)
      if (t[i].full == full) return;
    t[n++] = {full, {a, b}, size};
  };
  for (int c = 0x20; c <= 0x7E; ++c) add(CodeAt(kAsciiFull, size_t(c - 0x20)), uint8_t(c), 0, 1);
  add(0x818F, 0x5C, 0, 1);  // ￥
  for (int c = 0xA1; c <= 0xDF; ++c) {
    add(HalfKanaFull(uint8_t(c)), uint8_t(c), 0, 1);
    for (uint8_t mark : {uint8_t(0xDE), uint8_t(0xDF)})
      if (uint16_t v = VoicedFull(uint8_t(c), mark)) add(v, uint8_t(c), mark, 2);
  }
  // Hiragana take the half-width form of the katakana of the same sound.
  const size_t katakanaCount = n;
  for (size_t k = 0; k < katakanaCount; ++k) {
    const uint16_t f = t[k].full;
    uint16_t hira = 0;
    if (f >= 0x8340 && f <= 0x837E) hira = uint16_t(f - 0x8340 + 0x829F);
    else if (f >= 0x8380 && f <= 0x8393) hira = uint16_t(f - 0x8380 + 0x82DE);
    if (hira) add(hira, t[k].half[0], t[k].half[1], t[k].size);
  }
  return n;
}

inline constexpr size_t kHalfPairs = AddHalfPairs(nullptr);

// Made at compile time: a process that converts one word pays nothing to set it up.
inline constexpr std::array<HalfPair, kHalfPairs> kHalfTable = [] {
  std::array<HalfPair, kHalfPairs> t{};
  AddHalfPairs(t.data());
  std::sort(t.begin(), t.end(), [](const HalfPair& a, const HalfPair& b) { return a.full < b.full; });
  return t;
}();

// Every full-width code of the table lies in rows 0x81-0x83: an index of those rows.
inline constexpr uint16_t kHalfIndexFirst = 0x8100, kHalfIndexCodes = 0x300;
inline constexpr std::array<int16_t, kHalfIndexCodes> kHalfIndex = [] {
  std::array<int16_t, kHalfIndexCodes> x{};
  for (auto& i : x) i = -1;
  for (size_t i = 0; i < kHalfTable.size(); ++i)
    if (kHalfTable[i].full >= kHalfIndexFirst && kHalfTable[i].full - kHalfIndexFirst < kHalfIndexCodes)
      x[kHalfTable[i].full - kHalfIndexFirst] = int16_t(i);
  return x;
}();

}  // namespace detail

// The table of full-width characters that have a half-width form, sorted by full-width code:
// the ASCII forms, the Japanese punctuation and every katakana and hiragana with a
// half-width katakana form (voiced kana give the kana and 0xDE or 0xDF).
inline const std::array<HalfPair, detail::kHalfPairs>& HalfTable() { return detail::kHalfTable; }

inline const HalfPair* FindHalf(uint16_t full) {
  using detail::kHalfIndexCodes;
  using detail::kHalfIndexFirst;
  const auto& t = detail::kHalfTable;
  if (full >= kHalfIndexFirst && full - kHalfIndexFirst < kHalfIndexCodes) {
    const int16_t i = detail::kHalfIndex[full - kHalfIndexFirst];
    return i >= 0 ? &t[size_t(i)] : nullptr;
  }
  auto it = std::lower_bound(t.begin(), t.end(), full,
                             [](const HalfPair& p, uint16_t v) { return p.full < v; });
  return (it != t.end() && it->full == full) ? &*it : nullptr;
}

// Half-width form of a text, two bytes at a time, stopping at the first pair without one.
// Returns the number of input bytes converted.
inline size_t ToHalfWidth(std::string_view in, std::string* out) {
  out->clear();
  size_t i = 0;
  for (; i + 2 <= in.size(); i += 2) {
    const HalfPair* p = FindHalf(uint16_t((uint8_t(in[i]) << 8) | uint8_t(in[i + 1])));
    if (!p) break;
    out->append(reinterpret_cast<const char*>(p->half), p->size);
  }
  return i;
}

}  // namespace morph::kana
