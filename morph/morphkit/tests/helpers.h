// Dictionaries for the analyser's tests: tiny ones compiled by rescomp from a few word lines,
// the hand-made byte-level fixture, and the system dictionary of the build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "morph/dicformat.h"
#include "morphkit/morphkit.h"
#include "pel/testing.h"
#include "pel/testdata.h"

namespace morphtest {

// Compiles word lines (mecab-ipadic csv form; the tests' literals are CP932) into folder/name.dic with the project's
// part-of-speech table; `matrix` is a matrix.def.
inline std::string CompileTiny(const pel::testing::ScratchDir& dir, const std::string& csv,
                               const std::string& matrix = "1 1\n0 0 0\n", const std::string& name = "tiny") {
  const std::string src = dir / (name + "-src");
  pel::testing::RunProgram({"mkdir", "-p", src});
  pel::testing::WriteFile(src + "/words.csv", csv);
  pel::testing::WriteFile(src + "/matrix.def", matrix);
  const std::string out = dir / (name + ".dic");
  const int rc = pel::testing::RunProgram({pel::testing::BinPath("rescomp"), "dic", "--source", src, "--map",
                                           MORPH_MAP_FILE, "--out", out, "--charset", "CP932"});
  EXPECT_EQ(rc, 0) << "rescomp failed";
  return out;
}

using pel::testing::SystemDictionary;

struct Morpheme {
  int offset, length;
  unsigned code;
  bool operator==(const Morpheme& o) const { return offset == o.offset && length == o.length && code == o.code; }
};

// The morphemes of a text (end entry left out), the end offset, and the error.
struct Analysis {
  std::vector<Morpheme> morphemes;
  std::vector<std::string> surfaces;
  std::vector<const uint8_t*> infos;
  int end = -1;
  int error = -1;
};
inline Analysis Analyse(const std::string& text) {
  Analysis a;
  int16_t error = -1;
  const MorphemeEntry* m = Morph_AnalyzeText(text.c_str(), &error);
  a.error = error;
  if (!m) return a;
  for (; (m->code & MORPH_CODE_MASK) != MORPH_CODE_END; ++m) {
    a.morphemes.push_back({m->offset, m->length, unsigned(m->code & MORPH_CODE_MASK)});
    a.surfaces.push_back(text.substr(size_t(m->offset), size_t(m->length)));
    a.infos.push_back(m->info);
  }
  a.end = m->offset;
  return a;
}

// The hand-made fixture: words あ, あい and い (noun, code 2, detailed part of speech 800,
// reading = the half-width form), one block, every code pair allowed, every step cost 10.
// Worked out by hand from the file format, byte by byte.
inline const std::vector<uint8_t>& HandBlock() {
  static const std::vector<uint8_t> block = {
      // Trie: element 0 (element count 8, record bytes 32 | 0x8000), root, unused, state
      // after 0x82, state after 0x82 0xA0 (a key ends there), leaf い, terminator leaf あ,
      // leaf あい.
      0x08, 0x00, 0x20, 0x80,  0x01, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00,  0x05, 0x00, 0x03, 0x20,  0xFF, 0xFF, 0x03, 0x00,
      0xF5, 0xFF, 0x04, 0x60,  0xEB, 0xFF, 0x04, 0x00,
      // Records: an unused byte; い (empty tail); あ (empty tail); あい (tail A2). Each: the
      // terminator, the entries' length 8, one entry: length 7, code 2, then the attributes
      // 01 (reading from the surface), tag 1 length 2 value 800, scrambled.
      0x00,
      0xFD, 0x08, 0x07, 0x02, 0x00, 0x00, 0x03, 0x01, 0x24, 0x06,
      0xFD, 0x08, 0x07, 0x02, 0x00, 0x00, 0x03, 0x01, 0x24, 0x06,
      0xA2, 0xFD, 0x08, 0x07, 0x02, 0x00, 0x00, 0x03, 0x01, 0x24, 0x06,
  };
  return block;
}
// The key index of that block: 82 A0 00 00 00 00, scrambled.
inline const std::vector<uint8_t> kHandKeyIndex = {0xC0, 0x82, 0x03, 0x04, 0x05, 0x06};

inline std::string HandFixture() {
  using namespace morph::dic;
  std::vector<uint8_t> f(47777, 0);
  std::memcpy(&f[0], "DIC", 4);
  std::memcpy(&f[8], "KWTLDIC", 8);
  f[18] = 5;
  f[19] = 2;
  uint8_t* d = &f[128];
  auto at = [&](size_t field, uint32_t offset, int sizeField, uint16_t size) {
    Put32(d + field, offset);
    if (sizeField >= 0) Put16(d + sizeField, size);
  };
  at(dir::kCodeClassOffset, 256, dir::kCodeClassSize, 1024);
  for (int c = 0; c < 512; ++c) Put16(&f[256 + 2 * c], 0xFFFF);
  Put16(&f[256 + 2 * 2], 2);
  Put16(&f[256 + 2 * 491], 0);
  Put16(&f[256 + 2 * 496], 1);
  Put16(&f[256 + 2 * 498], 1);
  for (int c = 500; c <= 511; ++c) Put16(&f[256 + 2 * c], 3);
  at(dir::kCostMatrixOffset, 1280, dir::kCostMatrixSize, 4900);
  std::memset(&f[1280], 10, 4900);
  at(dir::kCodeConnOffset, 6180, dir::kCodeConnSize, 32768);
  std::memset(&f[6180], 0xFF, 32768);
  at(dir::kFineConnOffset, 38948, dir::kFineConnSize, 8192);
  for (int i = 0; i < 4; ++i) at(dir::kDescriptiveOffset + 4 * i, 47140, dir::kDescriptiveSize + 2 * i, 0);
  at(dir::kStringTableOffset, 47140, -1, 0);
  const uint8_t strings[] = {12, 0, 20, 0, 1, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x60, 0x60, 0x60};
  std::memcpy(&f[47140], strings, sizeof strings);  // string 1 "abc"
  at(dir::kAuxiliaryOffset, 47163, dir::kAuxiliarySize, 4);
  at(dir::kAuxiliaryOffset + 4, 47167, dir::kAuxiliarySize + 2, 4);
  for (int i = 0; i < 8; ++i) f[47163 + size_t(i)] = uint8_t(i + 1);
  at(dir::kByteCodeOffset, 47171, dir::kByteCodeSize, 512);
  Put16(&f[47171 + 2 * 0xFD], 1);
  Put16(&f[47171 + 2 * 0x82], 2);
  Put16(&f[47171 + 2 * 0xA0], 3);
  Put16(&f[47171 + 2 * 0xA2], 4);
  at(dir::kKeyIndexOffset, 47683, dir::kKeyIndexSize, 6);
  std::memcpy(&f[47683], kHandKeyIndex.data(), 6);
  at(dir::kBlockTableOffset, 47689, dir::kBlockTableSize, 24);
  // Block 0 at 47713 (0xBA61): 32 trie bytes, 32 record bytes, next 1; the end entry.
  const uint8_t table[] = {0x61, 0xBA, 0, 0, 32, 0, 32, 0, 0, 0, 1, 0,
                           0,    0,    0, 0, 0,  0, 0,  0, 0, 0, 0xFF, 0xFF};
  std::memcpy(&f[47689], table, sizeof table);
  Put32(&f[47689 + 12], 47777);
  at(dir::kBlockAreaOffset, 47713, -1, 0);
  std::memcpy(&f[47713], HandBlock().data(), HandBlock().size());
  Put16(d + dir::kKeyLength, 6);
  Put16(d + dir::kBlockEntrySize, 12);
  Put16(d + dir::kTrieRoom, 8192);
  Put16(d + dir::kRecordRoom, 32000);
  Put32(d + dir::kDataEnd, 47777);
  Put16(d + dir::kBlockCount, 1);
  Put16(d + dir::kMaxBlockCount, 1024);
  Put16(d + dir::kLongestRecord, 4096);
  return std::string(f.begin(), f.end());
}

// RAII: closes every open the test left, the edit session and the merge source too.
struct CloseAll {
  ~CloseAll() {
    Morph_CloseEditDictionary(MORPH_EDIT_MERGE_SOURCE);
    Morph_CloseEditDictionary(MORPH_EDIT_WRITE);
    while (Morph_CloseDictionary() != 0) {
    }
  }
};

// A UserWordRecord with buffers of its own, larger than the library's limits so that tests can
// hand in over-long fields.
struct Word {
  char word[256] = {}, line[MORPH_LINE_ROOM] = {}, reading[256] = {};
  char c1[256] = {}, c2[256] = {}, c3[256] = {};
  char pos[32] = {};
  UserWordRecord r{word, line, reading, c1, c2, c3, pos, 0, 0, 0};

  explicit Word(const std::string& w = "", const std::string& rd = "", const std::string& p = "名詞",
                const std::vector<std::string>& cands = {}) {
    Set(word, w);
    Set(reading, rd);
    Set(pos, p);
    if (cands.size() > 0) Set(c1, cands[0]);
    if (cands.size() > 1) Set(c2, cands[1]);
    if (cands.size() > 2) Set(c3, cands[2]);
  }
  Word(const Word&) = delete;
  Word& operator=(const Word&) = delete;
  UserWordRecord* operator&() { return &r; }
  std::vector<std::string> candidates() const {
    std::vector<std::string> v;
    for (const char* c : {c1, c2, c3})
      if (*c) v.push_back(c);
    return v;
  }

 private:
  template <size_t N>
  static void Set(char (&dst)[N], const std::string& s) {
    std::snprintf(dst, N, "%s", s.c_str());
  }
};

// The entry codes (low 9 bits) and readings of a word in the open dictionary.
inline std::vector<std::pair<unsigned, std::string>> Entries(const std::string& word) {
  std::vector<std::pair<unsigned, std::string>> out;
  for (const MorphemeInfo* m = Morph_LookupWord(word.c_str()); m; m = m->next)
    out.emplace_back(m->entryCode & MORPH_CODE_MASK, m->reading);
  Morph_FreeWordList();
  return out;
}

// Whether the analyser takes `word` as one registered morpheme of `text`.
inline bool AnalysedAsWord(const std::string& text, const std::string& word) {
  const Analysis a = Analyse(text);
  for (size_t i = 0; i < a.surfaces.size(); ++i)
    if (a.surfaces[i] == word && a.infos[i]) return true;
  return false;
}

// Every registered entry of the open dictionary, as kind-0 TAB lines, by browsing it whole.
inline std::vector<std::string> Browse() {
  std::vector<std::string> lines;
  const RangeRecord all{"", ""};
  if (Morph_BeginRange(&all) != 0) return lines;
  Word w;
  for (int r; (r = Morph_NextWord(&w)) != 0;) {
    if (r < 0) {
      lines.push_back("error");
      break;
    }
    if (r != 1) continue;
    std::string line = std::string(w.word) + "\t" + w.reading + "\t" + w.pos;
    for (const auto& c : w.candidates()) line += "\t" + c;
    lines.push_back(line);
  }
  Morph_EndRange();
  return lines;
}

// A word file of kind 0 from lines (CR LF added).
inline std::string WordFile(const std::vector<std::string>& lines, const std::string& header = "!!KORIMO2") {
  std::string text = header + "\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The lines of a file after its header block (up to the first empty line), without CR LF.
inline std::vector<std::string> BodyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = text.find("\r\n\r\n");
  if (at == std::string::npos) return lines;
  at += 4;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

inline const char* kTinyWords =
    "大学,0,0,100,名詞,一般,*,*,*,*,大学,ダイガク,ダイガク\n"
    "学生,0,0,100,名詞,一般,*,*,*,*,学生,ガクセイ,ガクセイ\n"
    "は,0,0,100,助詞,係助詞,*,*,*,*,は,ハ,ワ\n";

// A tiny dictionary whose blocks are small, so that a few hundred words split them.
inline std::string SmallBlocks(const pel::testing::ScratchDir& dir, const std::string& name = "small") {
  const std::string path = CompileTiny(dir, kTinyWords, "1 1\n0 0 0\n", name);
  std::string data = pel::testing::ReadFile(path);
  auto put16 = [&](size_t at, uint16_t v) {
    data[at] = char(v & 0xFF);
    data[at + 1] = char(v >> 8);
  };
  put16(128 + morph::dic::dir::kTrieRoom, 512 * 4);
  put16(128 + morph::dic::dir::kRecordRoom, 6000);
  pel::testing::WriteFile(path, data);
  return path;
}

inline uint16_t BlockCount(const std::string& path) {
  const std::string data = pel::testing::ReadFile(path);
  return morph::dic::Get16(reinterpret_cast<const uint8_t*>(data.data()) + 128 + morph::dic::dir::kBlockCount);
}

// Distinct katakana words: three to five characters.
inline std::vector<std::string> Katakana(size_t n, size_t seed = 0) {
  const char* kana[] = {"ア", "カ", "サ", "タ", "ナ", "ハ", "マ", "ヤ", "ラ", "ワ", "ガ", "ザ", "ダ", "バ", "パ"};
  std::vector<std::string> words;
  for (size_t i = seed; words.size() < n; ++i) {
    std::string w;
    size_t v = i;
    for (int k = 0; k < 3 || v; ++k) {
      w += kana[v % 15];
      v /= 15;
    }
    words.push_back(w + "ン");
  }
  return words;
}

}  // namespace morphtest
