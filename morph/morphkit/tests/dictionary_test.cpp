// The file format: the reader against a dictionary made by hand, and the compiler's output
// against the same bytes, so that writer and reader cannot share one misreading of the layout.
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "../src/dictionary.h"
#include "../src/editblock.h"
#include "../src/library.h"
#include "helpers.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

const char* kHandWords =
    "あ,0,0,100,名詞,一般,*,*,*,*,あ,ア,ア\n"
    "あい,0,0,100,名詞,一般,*,*,*,*,あい,アイ,アイ\n"
    "い,0,0,100,名詞,一般,*,*,*,*,い,イ,イ\n";

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

const char* const kBlockKana[] = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ"};
const char* const kTwentyKana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",
                                   "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と"};

// Enough words for several blocks, sharing first characters across block boundaries: each
// kana alone, and three kana then nothing, ん or んご. The word lines, and the words in `words`.
std::string ManyBlockWords(std::vector<std::string>* words) {
  std::string csv;
  const auto& kana = kBlockKana;
  for (const char* a : kana) {
    words->push_back(a);
    csv += std::string(a) + ",0,0,100,名詞,一般,*,*,*,*," + a + ",*,*\n";
  }
  for (const char* a : kana)
    for (const char* b : kana)
      for (const char* c : kana)
        for (const char* e : {"", "ん", "んご"}) {
          std::string w = std::string(a) + b + c + e;
          words->push_back(w);
          csv += w + ",0,0,100,名詞,一般,*,*,*,*," + w + ",*,*\n";
        }
  return csv;
}

// A dictionary opened on its own heap, closed with it.
struct OpenedDictionary {
  morphkit::PrivateHeap heap;
  morphkit::Dictionary dic;
  ~OpenedDictionary() {
    dic.Close();
    heap.Destroy();
  }
};

}  // namespace

// The open itself tells a missing file or a folder, for reading and for writing alike.
TEST(MorphDictionary, OpenOfAMissingFileOrAFolderCannotOpen) {
  ScratchDir dir;
  pel::testing::RunProgram({"mkdir", "-p", dir / "folder.dic"});
  for (const std::string& path : {dir / "missing.dic", dir / "folder.dic"})
    for (const bool writable : {false, true}) {
      OpenedDictionary opened;
      EXPECT_EQ(opened.dic.Open(path.c_str(), writable, &opened.heap), morphkit::OpenFault::CannotOpen) << path;
      EXPECT_FALSE(opened.dic.open()) << path;
    }
}

// Two damaged bytes give the entries a connection value (384) past the fine connection table:
// such values never connect, and the analysis reads nothing outside the table.
TEST(MorphDictionary, EntryValuesPastTheFineTableNeverConnect) {
  ScratchDir dir;
  CloseAll closer;
  std::string bytes = HandFixture();
  const std::string entry = "\xFD\x08\x07\x02";
  int patched = 0;
  for (size_t at = bytes.find(entry); at != std::string::npos; at = bytes.find(entry, at + 1), ++patched)
    bytes[at + 4] = '\x40';  // the value flag; the first two attribute bytes become the value
  ASSERT_EQ(patched, 3);
  const std::string path = dir / "values.dic";
  pel::testing::WriteFile(path, bytes);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  const Analysis a = Analyse("あいあ");
  EXPECT_NE(a.surfaces, (std::vector<std::string>{"あい", "あ"}));
}

TEST(MorphDictionary, ReadsTheHandMadeFile) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = dir / "hand.dic";
  pel::testing::WriteFile(path, HandFixture());
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  struct Case {
    const char* word;
    const char* reading;  // null: not stored
  } cases[] = {{"あ", "\xB1"}, {"あい", "\xB1\xB2"}, {"い", "\xB2"}, {"う", nullptr}, {"あいう", nullptr}};
  for (const auto& c : cases) {
    const MorphemeInfo* info = Morph_LookupWord(c.word);
    if (!c.reading) {
      EXPECT_EQ(info, nullptr) << c.word;
      continue;
    }
    ASSERT_NE(info, nullptr) << c.word;
    EXPECT_EQ(info->entryCode, 2);
    EXPECT_EQ(info->posCodes[0], 800);
    EXPECT_STREQ(info->reading, c.reading);
    EXPECT_EQ(info->next, nullptr);
  }
  Morph_FreeWordList();

  // Every step costs the same, so the fewest words win: あい, then あ.
  const Analysis a = Analyse("あいあ");
  ASSERT_EQ(a.error, 0);
  EXPECT_EQ(a.surfaces, (std::vector<std::string>{"あい", "あ"}));
  EXPECT_EQ(a.morphemes[0].code, 2u);
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(a.infos[0])->reading, "\xB1\xB2");
}

// The key-end flag of the element after あ cleared: the key is still found through its
// terminator step, as the walk reads a block whose flags do not tell every key end. A block's
// flags are checked after its first uses: the answers before and after are the same, with the
// flag and without.
TEST(MorphDictionary, KeyEndsFoundWithoutTheirFlag) {
  ScratchDir dir;
  const size_t trie = 47713;
  for (const bool cleared : {false, true}) {
    CloseAll closer;
    std::string bytes = HandFixture();
    ASSERT_EQ(uint8_t(bytes[trie + 4 * 4 + 3]), 0x20);  // element 4: base 5, check 0x2003
    if (cleared) bytes[trie + 4 * 4 + 3] = 0;
    const std::string path = dir / (cleared ? "unflagged.dic" : "flagged.dic");
    pel::testing::WriteFile(path, bytes);
    ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
    for (int use = 0; use < 40; ++use) {
      const Analysis a = Analyse("あいあ");
      ASSERT_EQ(a.error, 0) << cleared << " " << use;
      ASSERT_EQ(a.surfaces, (std::vector<std::string>{"あい", "あ"})) << cleared << " " << use;
      ASSERT_NE(a.infos[1], nullptr) << use;  // the dictionary word, not a run of hiragana
      EXPECT_STREQ(Morph_DecodeMorphemeInfo(a.infos[1])->reading, "\xB1") << use;
    }
  }
}

TEST(MorphDictionary, CompilerWritesTheHandMadeBytes) {
  ScratchDir dir;
  const std::string data = pel::testing::ReadFile(CompileTiny(dir, kHandWords));
  auto u8 = [&](size_t at) { return reinterpret_cast<const uint8_t*>(data.data()) + at; };
  using namespace morph::dic;
  const uint8_t* d = u8(kDirectoryOffset);
  EXPECT_EQ(Get16(d + dir::kBlockCount), 1);
  EXPECT_EQ(data.substr(Get32(d + dir::kKeyIndexOffset), 6), Bytes(kHandKeyIndex));
  const uint8_t* codes = u8(Get32(d + dir::kByteCodeOffset));
  EXPECT_EQ(Get16(codes + 2 * 0xFD), 1);
  EXPECT_EQ(Get16(codes + 2 * 0x82), 2);
  EXPECT_EQ(Get16(codes + 2 * 0xA0), 3);
  EXPECT_EQ(Get16(codes + 2 * 0xA2), 4);
  const uint8_t* entry = u8(Get32(d + dir::kBlockTableOffset));
  const size_t size = Get16(entry + 4) + Get16(entry + 6);
  EXPECT_EQ(data.substr(Get32(entry), size), Bytes(HandBlock()));
}

TEST(MorphDictionary, KeysAcrossManyBlocksAreFound) {
  ScratchDir dir;
  CloseAll closer;
  std::vector<std::string> words;
  const std::string path = CompileTiny(dir, ManyBlockWords(&words));
  const std::string data = pel::testing::ReadFile(path);
  EXPECT_GT(morph::dic::Get16(reinterpret_cast<const uint8_t*>(data.data()) + 128 + morph::dic::dir::kBlockCount), 2);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  size_t found = 0;
  for (const auto& w : words) found += Morph_LookupWord(w.c_str()) != nullptr;
  EXPECT_EQ(found, words.size());
  EXPECT_EQ(Morph_LookupWord("あかさんごご"), nullptr);
}

// The analysis finds every stored prefix of a position in one walk per block: words whose
// shorter prefixes lie in other blocks come out whole, and two words side by side split
// between them.
TEST(MorphDictionary, AnalysisFindsWordsAcrossBlocks) {
  ScratchDir dir;
  CloseAll closer;
  std::vector<std::string> words;
  const std::string path = CompileTiny(dir, ManyBlockWords(&words));
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  struct Case {
    const char* text;
    std::vector<std::string> surfaces;
  } cases[] = {
      {"あかさ", {"あかさ"}},
      {"わらやんご", {"わらやんご"}},
      {"なはまん", {"なはまん"}},
      {"あかさたなは", {"あかさ", "たなは"}},
      {"やらわんごあああん", {"やらわんご", "あああん"}},
      {"まままんさささんご", {"まままん", "さささんご"}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A one-kana word in front of a longer one: the short key may lie in an earlier block than
  // the position's longer prefixes.
  for (const char* k : kBlockKana) all.push_back({"", {k, "さささんご"}});
  for (const auto& c : all) {
    const std::string text = *c.text ? std::string(c.text) : c.surfaces[0] + c.surfaces[1];
    const Analysis a = Analyse(text);
    EXPECT_EQ(a.error, 0) << text;
    EXPECT_EQ(a.surfaces, c.surfaces) << text;
    for (const uint8_t* info : a.infos) EXPECT_NE(info, nullptr) << text;
  }
}

// The analysis reads the blocks of a read-only open where they lie in the file: a file cut short
// under it (by a program that ignores the share modes) gives read errors, never a bus error,
// and a file whole again after a new open answers as before.
TEST(MorphDictionary, AFileCutShortUnderTheAnalysisGivesReadErrors) {
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ScratchDir dir;
  CloseAll closer;
  const std::string path = dir / "cut.dic";
  const std::string whole = pel::testing::ReadFile(system);
  pel::testing::WriteFile(path, whole);
  const char* const texts[] = {"今日は晴れ。", "ファイルを開く", "漢字の読み方", "ネットワーク接続"};
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  std::vector<std::vector<std::string>> before;
  for (const char* t : texts) {
    const Analysis a = Analyse(t);
    ASSERT_EQ(a.error, 0) << t;
    before.push_back(a.surfaces);
  }
  // Whole pages of the blocks gone, those already read and those not yet.
  ASSERT_EQ(truncate(path.c_str(), 65536), 0);
  for (const char* t : {texts[0], texts[1], "東京都の天気", "送受信の設定"}) {
    const Analysis a = Analyse(t);
    EXPECT_EQ(a.error, MORPH_ERROR_READ) << t;
  }
  EXPECT_EQ(Morph_LookupWord("今日"), nullptr);
  CloseAll();
  pel::testing::WriteFile(path, whole);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(Analyse(texts[i]).surfaces, before[i]) << texts[i];
}

// The block a key falls in, found through the index by first and second byte, is the one a
// scan of the whole index finds: the last block whose index key is not greater than the key's
// first bytes (0 before them all). Probes: every first two bytes with no, the least and the
// greatest rest, and each index key as is, cut short and one off in its last byte.
TEST(MorphDictionary, TheBlockOfAKeyIsTheOneAScanOfTheIndexFinds) {
  ScratchDir dir;
  // Three hiragana of twenty: half a dozen blocks whose keys share their first byte.
  const auto& kana = kTwentyKana;
  std::string csv;
  for (const char* a : kana)
    for (const char* b : kana)
      for (const char* c : kana) {
        const std::string w = std::string(a) + b + c;
        csv += w + ",0,0,100,名詞,一般,*,*,*,*," + w + ",*,*\n";
      }
  const std::string tiny = CompileTiny(dir, csv);
  for (const std::string& path : {tiny, SystemDictionary()}) {
    if (path.empty()) continue;  // no system dictionary: the tiny one alone
    OpenedDictionary opened;
    morphkit::Dictionary& dic = opened.dic;
    ASSERT_EQ(dic.Open(path.c_str(), false, &opened.heap), morphkit::OpenFault::None) << path;
    const size_t keyLength = dic.keyLength(), blocks = dic.blockCount();
    ASSERT_GT(blocks, 5u) << path;
    // Keys as big-endian numbers cut at their first NUL, which order as strncmp orders them.
    auto number = [&](const uint8_t* key, size_t size) {
      uint64_t n = 0;
      size_t i = 0;
      for (; i < std::min(size, keyLength) && key[i]; ++i) n |= uint64_t(key[i]) << (56 - 8 * i);
      return n;
    };
    std::vector<uint64_t> index;
    for (size_t i = 0; i < blocks; ++i) index.push_back(number(reinterpret_cast<const uint8_t*>(dic.indexKey(i)), 7));
    std::vector<std::vector<uint8_t>> probes;
    for (size_t b = 0; b < 65536; ++b)
      for (const int rest : {-1, 0x00, 0xFF}) {
        std::vector<uint8_t> p = {uint8_t(b >> 8), uint8_t(b)};
        if (rest >= 0) p.insert(p.end(), keyLength, uint8_t(rest));
        probes.push_back(p);
      }
    for (size_t i = 0; i < blocks; ++i) {
      const auto* k = reinterpret_cast<const uint8_t*>(dic.indexKey(i));
      std::vector<uint8_t> p(k, k + keyLength);
      probes.push_back(p);
      probes.emplace_back(k, k + 1);
      for (const int step : {-1, 1}) {
        std::vector<uint8_t> q = p;
        q[keyLength - 1] = uint8_t(q[keyLength - 1] + step);
        probes.push_back(q);
      }
    }
    size_t wrong = 0;
    for (const auto& p : probes) {
      const uint64_t n = number(p.data(), p.size());
      size_t expected = 0;
      for (size_t i = 0; i < blocks; ++i)
        if (index[i] <= n) expected = i;
      const size_t found = dic.FindBlock(p.data(), p.size());
      if (found != expected && ++wrong <= 5)
        ADD_FAILURE() << path << ": probe " << std::hex << n << " found block " << std::dec << found << ", not "
                      << expected;
    }
    EXPECT_EQ(wrong, 0u) << path;
  }
}

// A prefix walk reads the first bytes of its text at once: what it finds is what the exact
// look-up finds, and a NUL among those bytes ends the text as a shorter text would.
TEST(MorphDictionary, APrefixWalkFindsWhatTheExactLookupFinds) {
  ScratchDir dir;
  const auto& kana = kTwentyKana;
  std::string csv;
  for (const char* a : kana)
    for (const char* b : kana) {
      const std::string w = std::string(a) + b + "く";
      csv += w + ",0,0,100,名詞,一般,*,*,*,*," + w + ",*,*\n";
    }
  const std::string tiny = CompileTiny(dir, csv);
  std::vector<std::string> texts;
  for (size_t i = 0; i < 20; ++i)
    for (size_t j = 0; j < 20; ++j)
      texts.push_back(std::string(kana[i]) + kana[j] + "く" + kana[(i * 7 + j) % 20] + "をab");
  for (const char* t : {"東京都庁舎の前で", "日本語の文章を", "設定ファイルを読む", "ab", "abcdefghij"}) texts.push_back(t);
  for (const std::string& path : {tiny, SystemDictionary()}) {
    if (path.empty()) continue;
    OpenedDictionary opened;
    morphkit::Dictionary& dic = opened.dic;
    ASSERT_EQ(dic.Open(path.c_str(), false, &opened.heap), morphkit::OpenFault::None) << path;
    size_t wrong = 0, found = 0;
    auto check = [&](const std::vector<uint8_t>& text, size_t size, const std::string& what) {
      morphkit::PrefixWalk walk(dic, text.data(), size);
      // The text as far as its first NUL is all a key can match.
      const size_t valid = size_t(std::find(text.begin(), text.begin() + size, 0) - text.begin());
      for (size_t length = 1; length <= size; ++length) {
        const uint8_t *e1 = nullptr, *e2 = nullptr;
        size_t s1 = 0, s2 = 0;
        const morphkit::Found a = walk.Lookup(length, &e1, &s1);
        const morphkit::Found b = length <= valid ? dic.Lookup(text.data(), length, &e2, &s2) : morphkit::Found::No;
        found += a == morphkit::Found::Yes;
        if ((a != b || (a == morphkit::Found::Yes && (e1 != e2 || s1 != s2))) && ++wrong <= 5)
          ADD_FAILURE() << path << ": " << what << " length " << length << ": walk " << int(a) << ", look-up " << int(b);
      }
      size_t longest = 99, cutLongest = 99;
      morphkit::PrefixWalk cut(dic, text.data(), valid);
      EXPECT_EQ(walk.Longest(&longest), cut.Longest(&cutLongest)) << what;
      EXPECT_EQ(longest, cutLongest) << path << ": " << what;
    };
    for (const std::string& t : texts) {
      const std::vector<uint8_t> bytes(t.begin(), t.end());
      check(bytes, bytes.size(), t);
      for (size_t nul = 0; nul < std::min<size_t>(bytes.size(), 9); ++nul) {
        std::vector<uint8_t> cut = bytes;
        cut[nul] = 0;
        check(cut, cut.size(), t + " with a NUL at " + std::to_string(nul));
      }
    }
    EXPECT_EQ(wrong, 0u) << path;
    EXPECT_GT(found, texts.size()) << path;  // the texts hold words
  }
}

// The analysis descrambles a word's attributes while copying them: the bytes must be those of a
// copy descrambled in place. Every entry of the system dictionary (cut where the analysis cuts
// it), then every byte value at both parities and across the position wrap, with 0xFF ending
// the run at its start, middle and end.
TEST(MorphDictionary, DescramblingWhileCopyingGivesTheBytesOfACopyDescrambledInPlace) {
  auto same = [](const uint8_t* in, size_t size) {
    std::vector<uint8_t> twoStep(in, in + size), fused(size + 1, 0xA5);
    morph::dic::Descramble(twoStep.data(), size);
    morph::dic::DescrambleCopy(fused.data(), in, size);
    return std::equal(twoStep.begin(), twoStep.end(), fused.begin()) && fused[size] == 0xA5;
  };
  std::vector<uint8_t> bytes(300);
  for (size_t v = 0; v < 256; ++v)
    for (const size_t size : {size_t(0), size_t(1), size_t(2), size_t(129), size_t(300)}) {
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(v == 0xFF ? i * 37 % 255 : v + i * (i & 1));
      EXPECT_TRUE(same(bytes.data(), size)) << v << " " << size;
      if (size == 0) continue;
      for (const size_t at : {size_t(0), size / 2, size - 1}) {
        std::vector<uint8_t> cut = bytes;
        cut[at] = 0xFF;
        EXPECT_TRUE(same(cut.data(), size)) << v << " " << size << " " << at;
      }
    }

  const std::string path = SystemDictionary();
  if (path.empty()) GTEST_SKIP() << "no system dictionary";
  OpenedDictionary opened;
  morphkit::Dictionary& dic = opened.dic;
  ASSERT_EQ(dic.Open(path.c_str(), false, &opened.heap), morphkit::OpenFault::None) << path;
  int16_t codes[256];
  std::memcpy(codes, dic.byteCodes(), sizeof codes);
  size_t entries = 0, wrong = 0;
  std::set<uint16_t> kinds;
  for (size_t block = 0; block < dic.blockCount(); ++block) {
    std::vector<uint8_t> raw;
    morphkit::EditBlock b;
    b.Init(dic.trieRoom(), dic.recordRoom(), dic.longestRecord(), codes);
    std::vector<morphkit::KeyedRecord> keys;
    ASSERT_TRUE(dic.ReadBlock(block, &raw) && b.Load(raw, dic.entry(block).trieBytes) && b.Keys(&keys)) << block;
    for (const morphkit::KeyedRecord& k : keys) {
      const uint8_t* p = k.entries.data();
      morphkit::EntryView v;
      while (morphkit::NextEntry(&p, k.entries.data() + k.entries.size(), &v)) {
        ++entries;
        kinds.insert(v.code);
        if (!same(v.attributes, std::min<size_t>(v.attributeSize, morphkit::kInfoBlockSize))) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(entries, 100000u);
  EXPECT_GT(kinds.size(), 50u);
}

// The grammar load fills its areas whole, as the open hands them over uncleared: the file's
// tables, then zero (no connection) to the areas' ends; and the step costs are the stored
// matrix, widened by a class that costs 10000 both ways. On the hand-made file and the system
// dictionary, whose tables are of other sizes.
TEST(MorphDictionary, TheGrammarLoadFillsItsAreasAndStepCostsWhole) {
  ScratchDir dir;
  const std::string hand = dir / "hand.dic";
  pel::testing::WriteFile(hand, HandFixture());
  std::vector<std::string> paths = {hand};
  if (const std::string system = pel::testing::SystemDictionary(); !system.empty()) paths.push_back(system);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OpenedDictionary d;
    ASSERT_EQ(d.dic.Open(path.c_str(), false, &d.heap), morphkit::OpenFault::None);
    std::vector<uint8_t> code(morph::dic::kCodeConnMax, 0xA5), fine(morph::dic::kFineConnMax, 0x5A);
    ASSERT_EQ(d.dic.LoadGrammar(code.data(), fine.data()), morphkit::OpenFault::None);
    const std::string bytes = pel::testing::ReadFile(path);
    auto expect = [&](const std::vector<uint8_t>& area, size_t offsetField, size_t sizeField) {
      const size_t at = d.dic.Dir32(offsetField), size = d.dic.Dir16(sizeField);
      ASSERT_LE(at + size, bytes.size());
      std::vector<uint8_t> want(area.size(), 0);
      std::copy_n(bytes.begin() + std::ptrdiff_t(at), size, want.begin());
      EXPECT_EQ(area, want);
    };
    expect(code, morph::dic::dir::kCodeConnOffset, morph::dic::dir::kCodeConnSize);
    expect(fine, morph::dic::dir::kFineConnOffset, morph::dic::dir::kFineConnSize);
    constexpr int kOut = morphkit::Dictionary::kOutsideClass;
    for (int from = 0; from <= kOut; ++from)
      for (int to = 0; to <= kOut; ++to) {
        const int want = from == kOut || to == kOut ? 10000 : d.dic.Cost(from, to);
        ASSERT_EQ(d.dic.StepRow(from)[to], want) << from << " " << to;
      }
  }
}
