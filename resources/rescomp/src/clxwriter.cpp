/*
 * Turns the tab-separated text of a lexicon into entries in layers, and such entries into the
 * binary image of a clx file. The writer builds one trie per layer and works in passes whose order
 * matters: words with equal readings are joined, nodes get their offsets, texts get their ids, and
 * only then are nodes and key tables written, because the written words contain both offsets and
 * ids. Sizes are computed in one pass and bytes written in another, so a change to a record's
 * layout has to be made in both.
 */
#include "clxwriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "text.h"

namespace rescomp {

namespace {

// Flags that share a word with an offset or a reading's head, so they sit above the 24 bits of the
// offset and above the word count and category.
constexpr uint32_t kInline = 1u << 24, kShort = 1u << 25, kNoNormalForm = 1u << 26, kExplicit = 1u << 31;
constexpr uint32_t kIndexed = 1u << 15;
constexpr int64_t kLargestOffset = 1 << 24;  // offsets live in 24 bits

// Four bytes of the text as a big-endian number, padded with zeros past its end: "cat" from 1
// gives 0x61740000. Comparing such keys as unsigned numbers therefore agrees with the byte order
// in which the maps hold their words.
uint32_t Pack(const std::string& s, size_t from) {
  uint32_t key = 0;
  for (size_t i = 0; i < 4; ++i)
    key |= uint32_t(from + i < s.size() ? uint8_t(s[from + i]) : 0) << (24 - 8 * i);
  return key;
}

struct Node {
  std::vector<ClxReading> readings;
  std::map<std::string, std::unique_ptr<Node>> children;
  // Counted like dataStart_, from imageStart and not from the start of the nodes. It stays 0 for a
  // node that is never placed, that is, an inline or an aliased word.
  int64_t offset = 0;
  int64_t size = 0;
  // Indexed children: blocks of children, each with its offset.
  std::vector<std::vector<std::pair<const std::string*, Node*>>> blocks;
  std::vector<int64_t> blockOffsets;
};

class Writer {
 public:
  Writer(const ClxLexicon& lexicon, const ClxLayout& layout) : lex_(lexicon), layout_(layout) {}

  bool Build(int32_t imageStart, std::string* image, std::string* error);

 private:
  // Every number of the image goes through here, so the byte order is decided in this one place.
  void Put(std::string& out, uint32_t w) const {
    if (layout_.swapped) w = __builtin_bswap32(w);
    char b[4];
    std::memcpy(b, &w, 4);
    out.append(b, 4);
  }
  int64_t ChildBytes() const { return layout_.version == 0 ? 8 : 12; }
  // An inline word has no node: its key table entry holds the reading itself. The entry has room
  // for one text id, that of the normal form, so a word that its first byte and four-byte key do
  // not spell in full (over 5 bytes) qualifies only if it is its own normal form. A shared node is
  // excluded because other words need its offset. Call it only after ShareReadings has filled
  // shared_.
  bool IsInline(const std::string& word, const Node& n) const {
    if (layout_.version == 0 || !n.children.empty() || n.readings.size() != 1 || shared_.count(&n)) return false;
    const ClxReading& r = n.readings[0];
    return !r.hasValue && r.words.size() == 1 && (word.size() <= 5 || r.words[0] == word);
  }
  int64_t ReadingBytes(const ClxReading& r) const { return r.hasValue ? 8 : 4 + 4 * int64_t(r.words.size()); }
  void Place(Node& n);
  void ShareReadings(std::map<std::string, std::unique_ptr<Node>>& root);
  void EmitNode(const Node& n, std::string& out) const;
  // Usable only once Build has numbered the texts; at() throws for a text that was not collected.
  uint32_t Id(const std::string& s) const { return uint32_t(dataStart_ + strings_.at(s)); }
  uint8_t Tag(int category) const { return category < int(lex_.tags.size()) ? lex_.tags[size_t(category)] : 0; }

  const ClxLexicon& lex_;
  const ClxLayout& layout_;
  std::vector<std::map<std::string, std::unique_ptr<Node>>> roots_;
  std::map<std::string, int64_t> strings_;
  int64_t dataStart_ = 0;
  int64_t nodeEnd_ = 0;
  std::vector<Node*> order_;
  // Keyed by address, which holds because each node is owned through a unique_ptr and does not
  // move when its map grows.
  std::map<const Node*, const Node*> aliases_;  // a word's node -> the node it takes over
  std::set<const Node*> shared_;
};

bool SameReading(const ClxReading& a, const ClxReading& b) {
  return a.category == b.category && a.words == b.words && a.hasValue == b.hasValue && a.value == b.value &&
         a.noNormalForm == b.noNormalForm;
}

// A word whose one reading is that of the word its normal form names ("children" read as
// "child") points at that word's node, so both give one reading: one term.
void Writer::ShareReadings(std::map<std::string, std::unique_ptr<Node>>& root) {
  for (auto& [word, n] : root) {
    if (!n->children.empty() || n->readings.size() != 1 || n->readings[0].words.size() != 1 ||
        n->readings[0].hasValue || n->readings[0].words[0] == word)
      continue;
    auto base = root.find(n->readings[0].words[0]);
    // The base must carry the very reading that names it, so it is its own normal form and can't
    // be an alias in turn: a lookup follows one step at most. Bases are sought in the same layer
    // only.
    if (base == root.end() || !base->second->children.empty() || base->second->readings.size() != 1 ||
        !SameReading(base->second->readings[0], n->readings[0]))
      continue;
    aliases_[n.get()] = base->second.get();
    shared_.insert(base->second.get());
  }
}

// Gives the node its offset and size, then its children theirs, parents first. order_ records the
// sequence, and writing the nodes in that order makes the offsets come true. With version 1, a
// node with two unindexed children and one reading of one word takes 4 + 24 + 8 = 36 bytes.
void Writer::Place(Node& n) {
  n.offset = nodeEnd_;
  order_.push_back(&n);
  int64_t size = 4;
  if (int(n.children.size()) > layout_.indexAbove) {
    // Blocks never split children that share their first four bytes.
    std::vector<std::pair<const std::string*, Node*>> block;
    uint32_t lastKey = 0;
    for (auto& [token, child] : n.children) {
      const uint32_t key = Pack(token, 0);
      // A full block is closed only when the key changes, so it can outgrow blockSize: with a size
      // of 2, "inter", "internal" and "internet" share the key "inte" and stay in one block of
      // three.
      if (int(block.size()) >= layout_.blockSize && key != lastKey) {
        n.blocks.push_back(std::move(block));
        block.clear();
      }
      block.push_back({&token, child.get()});
      lastKey = key;
    }
    if (!block.empty()) n.blocks.push_back(std::move(block));
    // Three words for each block and three for the lower bound that precedes them.
    size += 12 * (int64_t(n.blocks.size()) + 1);
  } else {
    size += ChildBytes() * int64_t(n.children.size());
  }
  for (const auto& r : n.readings) size += ReadingBytes(r);
  for (const auto& b : n.blocks) {
    n.blockOffsets.push_back(n.offset + size);
    size += ChildBytes() * int64_t(b.size());
  }
  n.size = size;
  nodeEnd_ += size;
  for (auto& [token, child] : n.children) Place(*child);
}

// Writes exactly the n.size bytes that Place reserved, in the same sequence: head, index or
// children, readings, then the blocks.
void Writer::EmitNode(const Node& n, std::string& out) const {
  const bool indexed = !n.blocks.empty();
  const uint32_t count = indexed ? uint32_t(n.blocks.size() + 1) : uint32_t(n.children.size());
  const uint32_t tag = n.readings.empty() ? 0 : Tag(n.readings[0].category);
  // From the low end: 15 bits of count, the index flag, 8 bits for the number of readings, 8 bits
  // for the tag of the first reading's category. Three blocks give a count of 4, as the lower
  // bound is counted too.
  Put(out, count | (indexed ? kIndexed : 0) | uint32_t(n.readings.size()) << 16 | tag << 24);
  auto child = [&](const std::string& token, const Node& c) {
    if (layout_.version == 0) {
      Put(out, Id(token));
      Put(out, uint32_t(c.offset));
    } else {
      Put(out, Pack(token, 0));
      Put(out, uint32_t(c.offset) | (token.size() <= 4 ? kShort : 0));
      Put(out, Id(token));
    }
  };
  if (indexed) {
    Put(out, 0), Put(out, 0), Put(out, 0);  // the lower bound
    for (size_t b = 0; b < n.blocks.size(); ++b) {
      // A block is listed under the key of its last child, the highest in it.
      Put(out, Pack(*n.blocks[b].back().first, 0));
      Put(out, uint32_t(n.blocks[b].size()));
      Put(out, uint32_t(n.blockOffsets[b]));
    }
  } else {
    for (const auto& [token, c] : n.children) child(token, *c);
  }
  for (const auto& r : n.readings) {
    const uint32_t k = r.hasValue ? 0 : uint32_t(r.words.size());
    Put(out, k | uint32_t(r.category) << 16 | (r.noNormalForm ? kNoNormalForm : 0) | (r.hasValue ? kExplicit : 0));
    if (r.hasValue) Put(out, r.value);
    else
      for (const auto& w : r.words) Put(out, Id(w));
  }
  for (const auto& b : n.blocks)
    for (const auto& [token, c] : b) child(*token, *c);
}

bool Writer::Build(int32_t imageStart, std::string* image, std::string* error) {
  const int version = layout_.version;
  if (version == 0 && lex_.layers.size() != 1) {
    *error = "a version 0 lexicon has exactly one layer";
    return false;
  }
  // The tries, and every text the file holds.
  std::set<std::string> texts;
  for (const auto& layer : lex_.layers) {
    auto& root = roots_.emplace_back();
    for (const auto& e : layer) {
      Node* n = nullptr;
      // A phrase needs at least one word, or n stays null below; ParseClxSource refuses empty
      // ones. Repeating a phrase adds a reading to the same node, in source order.
      for (size_t i = 0; i < e.phrase.size(); ++i) {
        auto& map = i == 0 ? root : n->children;
        auto& slot = map[e.phrase[i]];
        if (!slot) slot = std::make_unique<Node>();
        n = slot.get();
        texts.insert(e.phrase[i]);
      }
      // The number of readings has 8 bits in the node's head.
      if (n->readings.size() >= 255) {
        *error = "more than 255 readings for one phrase";
        return false;
      }
      n->readings.push_back(e.reading);
      for (const auto& w : e.reading.words) texts.insert(w);
    }
  }
  const int32_t layers = int32_t(lex_.layers.size());
  // The words between the first word and the nodes: four sizes, the language id and 512 table
  // words a layer, and in version 1 the layer count. One layer of version 1 takes 9 + 512 = 521
  // words, so the nodes start 2088 bytes after imageStart.
  const int64_t tableWords = version == 0 ? 520 : 9 + 512 * int64_t(layers);
  dataStart_ = imageStart + 4 + 4 * tableWords;
  nodeEnd_ = dataStart_;
  // Sharing comes first in each layer, since it decides which words may be inline and which need
  // no node.
  for (auto& root : roots_) {
    ShareReadings(root);
    for (auto& [word, n] : root)
      if (!IsInline(word, *n) && !aliases_.count(n.get())) Place(*n);
  }
  const int64_t nodeBytes = nodeEnd_ - dataStart_;
  int64_t stringBytes = 0;
  for (const auto& t : texts) {
    strings_[t] = stringBytes;  // a string id is its text's store offset less nodeBytes
    stringBytes += int64_t(t.size()) + 1;
  }
  stringBytes = (stringBytes + 3) & ~int64_t{3};  // the key table stays word-aligned
  if (nodeEnd_ >= kLargestOffset) {
    *error = "the nodes reach past 16 MiB";
    return false;
  }

  std::string nodes, keys;
  for (const Node* n : order_) EmitNode(*n, nodes);
  std::vector<int32_t> tables(512 * size_t(layers), 0);
  for (int32_t l = 0; l < layers; ++l) {
    std::vector<std::vector<std::pair<const std::string*, const Node*>>> buckets(256);
    for (const auto& [word, n] : roots_[size_t(l)]) buckets[uint8_t(word[0])].push_back({&word, n.get()});
    for (int b = 0; b < 256; ++b) {
      const auto& sorted = buckets[size_t(b)];  // in byte order: keys, then suffixes
      if (sorted.empty()) continue;
      const size_t count = sorted.size();
      // Lays the sorted words out as an implicit binary search tree, where entry i has its
      // children at 2i and 2i + 1. The in-order walk hands out sorted positions: five words are
      // stored in the order 3, 1, 4, 0, 2.
      std::vector<size_t> tree(count + 1);
      size_t next = 0;
      std::function<void(size_t)> fill = [&](size_t i) {
        if (i > count) return;
        fill(2 * i);
        tree[i] = next++;
        fill(2 * i + 1);
      };
      fill(1);
      // Offset within the key table, then the number of words. An empty bucket keeps 0 in both,
      // and as 0 is also the first bucket's offset, only the count tells them apart.
      tables[size_t(l) * 512 + size_t(b)] = int32_t(keys.size());
      tables[size_t(l) * 512 + 256 + size_t(b)] = int32_t(count);
      std::string first, second;
      for (size_t i = 1; i <= count; ++i) {
        const std::string& word = *sorted[tree[i]].first;
        // An aliased word keeps its own key and text id and borrows just the offset of the base's
        // node, its own node having none.
        const Node* const alias = aliases_.count(sorted[tree[i]].second) ? aliases_.at(sorted[tree[i]].second) : nullptr;
        const Node& n = alias ? *alias : *sorted[tree[i]].second;
        const uint32_t key = Pack(word, 1);
        if (version == 0) {
          Put(first, key);
          Put(first, Id(word));
          Put(second, uint32_t(n.offset));
        } else if (!alias && IsInline(word, n)) {
          const ClxReading& r = n.readings[0];
          Put(first, key);
          Put(second, 1 | uint32_t(r.category) << 16 | kInline | (word.size() <= 5 ? kShort : 0) |
                          (r.noNormalForm ? kNoNormalForm : 0));
          Put(second, Id(r.words[0]));
        } else {
          Put(first, key);
          Put(second, uint32_t(n.offset) | (word.size() <= 5 ? kShort : 0));
          Put(second, Id(word));
        }
      }
      keys += first;
      keys += second;
    }
  }
  // Filled with zeros beforehand, so each text ends in the zero byte counted for it.
  std::string strings(size_t(stringBytes), '\0');
  for (const auto& [t, at] : strings_) std::memcpy(&strings[size_t(at)], t.data(), t.size());

  const int64_t dataBytes = nodeBytes + stringBytes + int64_t(keys.size());
  if (dataStart_ + dataBytes > INT32_MAX) {
    *error = "the lexicon is too large";
    return false;
  }
  // All checks are behind us here, so a failed build leaves the caller's image as it was.
  image->clear();
  Put(*image, (uint32_t('C') << 24) | (uint32_t('L') << 16) | (uint32_t('X') << 8) | uint32_t(version));
  const uint32_t sizes[4] = {uint32_t(dataStart_), uint32_t(nodeBytes), uint32_t(stringBytes), uint32_t(dataBytes)};
  if (version == 1) {
    for (uint32_t s : sizes) Put(*image, s);
    Put(*image, uint32_t(layers));
    for (uint32_t w : lex_.languageId) Put(*image, w);
    for (int32_t t : tables) Put(*image, uint32_t(t));
  } else {
    for (uint32_t s : sizes) Put(*image, s);
    for (int32_t t : tables) Put(*image, uint32_t(t));
    for (uint32_t w : lex_.languageId) Put(*image, w);
  }
  *image += nodes;
  *image += strings;
  *image += keys;
  return true;
}

}  // namespace

bool BuildClx(const ClxLexicon& lexicon, const ClxLayout& layout, int32_t imageStart, std::string* image,
              std::string* error) {
  return Writer(lexicon, layout).Build(imageStart, image, error);
}

namespace {

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  for (auto w : Split(text, ' '))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

}  // namespace

// Replaces what the lexicon held. On failure the entries of the lines before the bad one remain in
// it.
bool ParseClxSource(const std::string& text, const std::vector<std::string>& categories, ClxLexicon* lexicon,
                    std::string* error) {
  lexicon->layers.assign(1, {});
  int lineNo = 0;
  for (auto raw : Split(text, '\n')) {
    ++lineNo;
    const auto line = Trim(raw);
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (line.empty() || line[0] == '#') continue;
    if (line == "layer") {
      // A "layer" line before the first entry, or repeated, opens no further layer.
      if (!lexicon->layers.back().empty()) lexicon->layers.emplace_back();
      continue;
    }
    const auto fields = Split(line, '\t');
    if (fields.size() < 2 || fields.size() > 4) return fail("expected phrase, category, normal form and flag");
    ClxEntry e;
    e.phrase = Words(fields[0]);
    if (e.phrase.empty() || e.phrase.size() > 255) return fail("a phrase has 1 to 255 words");
    const auto cat = std::find(categories.begin(), categories.end(), std::string(Trim(fields[1])));
    if (cat == categories.end()) return fail("unknown category \"" + std::string(Trim(fields[1])) + "\"");
    // The category number is the position of the name in the list, the first one if it occurs
    // twice.
    e.reading.category = int(cat - categories.begin());
    const std::string_view form = fields.size() > 2 ? Trim(fields[2]) : std::string_view();
    if (!form.empty() && form[0] == '#') {
      const std::string digits(form.substr(1));
      // The limit of ten digits is tested before the conversion, so stoull can't overflow:
      // 4294967295 passes and 4294967296 is refused.
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 10 ||
          std::stoull(digits) > UINT32_MAX)
        return fail("a value is a number below 2^32");
      e.reading.hasValue = true;
      e.reading.value = uint32_t(std::stoull(digits));
    } else {
      // Without a normal form the phrase stands for itself.
      e.reading.words = form.empty() ? e.phrase : Words(form);
      // A reading's head has 16 bits for the number of words.
      if (e.reading.words.size() > 0xFFFF) return fail("the normal form is too long");
    }
    if (fields.size() == 4) {
      if (Trim(fields[3]) != "-") return fail("the only flag is -");
      e.reading.noNormalForm = true;
    }
    lexicon->layers.back().push_back(std::move(e));
  }
  return true;
}

}  // namespace rescomp
