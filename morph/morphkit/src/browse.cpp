// Browsing the registered words of a dictionary by key range, forwards and backwards.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browse.h"
#include "edit.h"
#include "library.h"
#include "words.h"

namespace morphkit {
namespace {

// One reported entry of the block being walked.
struct Item {
  std::string key;
  int16_t index;  // among the reported entries of its key
  WordEntry entry;
};

struct Scan {
  bool active = false;
  std::string from, to;  // empty: the first or the last key there is
  size_t firstBlock = 0, lastBlock = 0;
  bool positioned = false;
  size_t block = 0;
  std::vector<Item> items;
  size_t cursor = 0;  // between items
  std::string lastKey;
  int16_t lastIndex = 0;
  bool lastBackward = false;
};

Scan& S() {
  static Scan scan;
  return scan;
}

bool InRange(const Scan& s, const std::string& key) {
  return (s.from.empty() || key >= s.from) && (s.to.empty() || key <= s.to);
}

// An entry is listed when registration wrote it; the six forms of "カ変動詞" are listed once,
// by the form that is the word's dictionary form.
bool Listed(const WordEntry& e) {
  const int pos = PosIndexOfCode(e.code);
  return e.registered() && pos != 0 && (pos != kPosKahen || e.grammar() == 72);
}

bool LoadItems(Scan& s, size_t block) {
  s.block = block;
  s.items.clear();
  Dictionary& d = State().dictionary;
  std::vector<uint8_t> bytes;
  EditBlock b;
  int16_t codes[256];
  std::memcpy(codes, d.byteCodes(), sizeof codes);
  b.Init(d.trieRoom(), d.recordRoom(), d.longestRecord(), codes);
  std::vector<KeyedRecord> keys;
  if (!d.ReadBlock(block, &bytes) || !b.Load(bytes, d.entry(block).trieBytes) || !b.Keys(&keys)) return false;
  for (const KeyedRecord& k : keys) {
    if (!InRange(s, k.key)) continue;
    std::vector<WordEntry> entries;
    if (!ParseEntries(k.key, k.entries, &entries)) return false;
    int16_t index = 0;
    for (WordEntry& e : entries)
      if (Listed(e)) s.items.push_back({k.key, index++, std::move(e)});
  }
  return true;
}

void Fill(UserWordRecord* r, const Item& item, bool numbered) {
  if (!r) return;
  CopyOut(r->word, MORPH_WORD_ROOM, item.key);
  CopyOut(r->reading, MORPH_WORD_ROOM, item.entry.reading);
  char* c[3] = {r->candidate1, r->candidate2, r->candidate3};
  for (size_t i = 0; i < 3; ++i) CopyOut(c[i], MORPH_WORD_ROOM, i < item.entry.candidates.size() ? item.entry.candidates[i] : "");
  CopyOut(r->partOfSpeech, MORPH_POS_ROOM, PosName(PosIndexOfCode(item.entry.code)));
  if (numbered) r->number = item.index;
}

enum class Step { Forward, ForwardSameKey, Backward };

int16_t Move(UserWordRecord* r, Step step, bool numbered) {
  Scan& s = S();
  if (!s.active || !State().dictionary.open() || s.lastBlock >= State().dictionary.blockCount()) return -1;
  const bool backward = step == Step::Backward;
  if (!s.positioned) {
    if (!LoadItems(s, backward ? s.lastBlock : s.firstBlock)) return -1;
    s.cursor = backward ? s.items.size() : 0;
    s.positioned = true;
  }
  if (step == Step::ForwardSameKey && s.lastBackward && s.cursor < s.items.size() && s.items[s.cursor].key == s.lastKey)
    while (s.cursor > 0 && s.items[s.cursor - 1].key == s.lastKey) --s.cursor;
  if (backward ? s.cursor > 0 : s.cursor < s.items.size()) {
    const Item& item = s.items[backward ? --s.cursor : s.cursor++];
    Fill(r, item, numbered);
    s.lastKey = item.key;
    s.lastIndex = item.index;
    s.lastBackward = backward;
    return 1;
  }
  // The block is done: the next one in the range, or the range's end.
  if (backward ? s.block <= s.firstBlock : s.block >= s.lastBlock) return 0;
  if (!LoadItems(s, backward ? s.block - 1 : s.block + 1)) return -1;
  s.cursor = backward ? s.items.size() : 0;
  return 2;
}

}  // namespace

int16_t RangeProgress() {
  const Scan& s = S();
  if (!s.active) return 100;
  const size_t blocks = s.lastBlock - s.firstBlock + 1;
  const size_t passed = s.positioned ? s.block - s.firstBlock : 0;
  return int16_t(passed * 100 / blocks);
}

}  // namespace morphkit

using namespace morphkit;

extern "C" int16_t Morph_BeginRange(const RangeRecord* range) {
  Scan& s = S();
  s = Scan{};
  if (!range) return -1;
  const std::string from = Field(range->from), to = Field(range->to);
  for (const std::string* k : {&from, &to}) {
    if (k->size() > kFieldLimit) return -1;
    if (!k->empty() && !WordCharsOk(*k)) return -2;
  }
  if (!from.empty() && !to.empty() && from > to) return -3;
  Dictionary& d = State().dictionary;
  if (!d.open()) return -1;
  s.from = from;
  s.to = to;
  s.firstBlock = from.empty() ? 0 : d.FindBlock(reinterpret_cast<const uint8_t*>(from.data()), from.size());
  s.lastBlock = to.empty() ? d.blockCount() - 1 : d.FindBlock(reinterpret_cast<const uint8_t*>(to.data()), to.size());
  s.active = true;
  return 0;
}

extern "C" int16_t Morph_EndRange() {
  S() = Scan{};
  return 0;
}

extern "C" int16_t Morph_NextWord(UserWordRecord* r) { return Move(r, Step::Forward, false); }
extern "C" int16_t Morph_NextWordNumbered(UserWordRecord* r) { return Move(r, Step::Forward, true); }
extern "C" int16_t Morph_NextWordAlt(UserWordRecord* r) { return Move(r, Step::Forward, false); }
extern "C" int16_t Morph_NextWordAltNumbered(UserWordRecord* r) { return Move(r, Step::Forward, true); }
extern "C" int16_t Morph_NextWordSameKey(UserWordRecord* r) { return Move(r, Step::ForwardSameKey, false); }
extern "C" int16_t Morph_PreviousWord(UserWordRecord* r) { return Move(r, Step::Backward, false); }
extern "C" int16_t Morph_PreviousWordNumbered(UserWordRecord* r) { return Move(r, Step::Backward, true); }

extern "C" int16_t Morph_SeekRange(UserWordRecord* r) {
  Scan& s = S();
  Dictionary& d = State().dictionary;
  if (!r || !s.active || !d.open()) return -1;
  const std::string word = Field(r->word);
  if (word.empty() || word.size() > kFieldLimit || (!s.to.empty() && word > s.to)) return -1;
  size_t block = d.FindBlock(reinterpret_cast<const uint8_t*>(word.data()), word.size());
  block = std::min(std::max(block, s.firstBlock), s.lastBlock);
  if (!LoadItems(s, block)) return -1;
  s.cursor = 0;
  while (s.cursor < s.items.size() &&
         (s.items[s.cursor].key < word || (s.items[s.cursor].key == word && s.items[s.cursor].index < r->number)))
    ++s.cursor;
  s.positioned = true;
  return 0;
}

extern "C" int16_t Morph_GetRangePosition(UserWordRecord* r) {
  if (!r) return -1;
  CopyOut(r->word, MORPH_WORD_ROOM, S().lastKey);
  r->number = S().lastIndex;
  return 0;
}
