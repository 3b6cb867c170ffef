/*
 * Finds words and phrases in a lexicon kept as one binary region of nodes, strings and key tables,
 * and turns readings back into text. A subclass opens the store, calls ReadHeader to check and
 * load the tables, and supplies GetNode and GetSymbolText for later reads. Lookup takes a word
 * from the preprocessor, Find searches the bucket of its first byte layer by layer, and
 * MatchPhrase follows nodes to longer phrases. A record's value is an explicit number or the
 * offset of a reading, which MorphemeText can resolve. Bad offsets stop the program during look-up
 * but only yield no text during printing.
 */
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lexicon/resstop.h"
#include "nlp/preproc.h"
#include "ovkit/backingstore.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

// The big-endian packing of up to four bytes of a text from `from` on (missing bytes 0).
uint32_t PackKey(const char* text, int32_t length, int32_t from) {
  // Keys compare as unsigned numbers in the order of the bytes they hold: "ab" gives 0x61620000,
  // which is below "abc" with 0x61626300.
  uint32_t key = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t at = from + i;
    const uint32_t byte = at < length ? static_cast<uint8_t>(text[at]) : 0;
    key |= byte << (24 - 8 * i);
  }
  return key;
}

// Byte order of two texts: negative, 0 or positive as a is before, equal to or after b.
int CompareBytes(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  // The shared length is compared first and the shorter text wins a tie, so "on" is before "one".
  // memcmp takes bytes as unsigned, which agrees with the order of the packed keys.
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(aLength, bLength)));
  if (c != 0) return c;
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

int64_t FileSize(const BackingStore& store) { return store.file->Bytes(); }

}  // namespace

// The tables are filled by ReadHeader, which the subclass must call before any look-up.
CompiledLexicon::CompiledLexicon(CategorySet* lang, const char* fileName, int print)
    : Lexicon(lang, fileName ? fileName : "", 1), printNormalForms(print) {}

CompiledLexicon::~CompiledLexicon() = default;

uint32_t CompiledLexicon::GetVersionKey() const { return Version::MakeKey("CLX", 1); }

// Does not come back: StopOnResource ends the process or its handler raises, so callers need no
// error path after it.
void CompiledLexicon::Damaged(const char* what) const {
  const std::string reason = std::string("Damaged CompiledLexicon file ") + (name ? name : "") + ": " + what;
  StopOnResource(reason.c_str());
}

// Reads the store in sequence, so the order of the calls is the file format: version key, sizes,
// tables. Find and the bucket searches index the tables without further checks and rely on the
// bounds tested here.
void CompiledLexicon::ReadHeader(BackingStore& store) {
  swapped_ = store.swapBytes;
  fileId_ = store.creationStamp;
  store.GetCreationStamp(stamp_);
  std::memcpy(headerBlock_, store.leadBlock, sizeof headerBlock_);
  SetIdentifier(fileId_.w0, fileId_.w1, fileId_.w2, fileId_.w3);
  const int64_t fileSize = FileSize(store);

  const int version = Version::CheckVersion(static_cast<uint32_t>(store.RetrieveInt()), "CLX");
  if (version != 0 && version != 1) StopOnResource("Invalid CompiledLexicon version key.");
  formatVersion = version;
  auto read = [&](int32_t* into, int64_t words) {
    // Compared in 64 bits with what is left of the file, before the byte count is narrowed for the
    // read.
    if (4 * words > fileSize - store.position) Damaged("the tables reach past the end of the file");
    const int32_t bytes = static_cast<int32_t>(4 * words);
    if (words > 0 && store.RetrieveIntSeq(into, bytes) != bytes) Damaged("the file ends too early");
  };
  if (version == 1) {
    // Version 1 starts with nine words: four sizes, the layer count and the four words of the
    // language's stamp. The tables of the layers follow.
    int32_t h[9];
    read(h, 9);
    dataStart = h[0], nodeBytes = h[1], stringBytes = h[2], dataBytes = h[3], layerCount = h[4];
    for (int i = 0; i < 4; ++i) languageId[i] = static_cast<uint32_t>(h[5 + i]);
    if (layerCount < 0) Damaged("a negative layer count");
    // Checked before the allocation it sizes.
    if (int64_t{layerCount} * 2 * kBuckets * 4 > fileSize - store.position) Damaged("too many layers");
    layerTables.resize(static_cast<size_t>(layerCount) * 2 * kBuckets);
    read(layerTables.data(), int64_t{layerCount} * 2 * kBuckets);
  } else {
    // Version 0 has no layer count. Its four sizes, one set of tables and the language's stamp lie
    // in one run, which is read at once and treated as a single layer.
    std::vector<int32_t> h(4 + 2 * kBuckets + 4);
    read(h.data(), static_cast<int64_t>(h.size()));
    dataStart = h[0], nodeBytes = h[1], stringBytes = h[2], dataBytes = h[3], layerCount = 1;
    layerTables.assign(h.begin() + 4, h.begin() + 4 + 2 * kBuckets);
    for (int i = 0; i < 4; ++i) languageId[i] = static_cast<uint32_t>(h[4 + 2 * kBuckets + i]);
  }
  // The sums are made in 64 bits because two sizes that are valid alone can overflow 32 bits
  // together.
  if (dataStart < 0 || nodeBytes < 0 || stringBytes < 0 || dataBytes < 0 ||
      int64_t{nodeBytes} + stringBytes > dataBytes || int64_t{dataStart} + dataBytes > fileSize)
    Damaged("the data region does not fit in the file");
  // The key table is what nodes and strings leave of the data region; bucket starts count from its
  // beginning.
  const int64_t keyTableBytes = int64_t{dataBytes} - nodeBytes - stringBytes;
  for (int32_t layer = 0; layer < layerCount; ++layer) {
    // A layer holds kBuckets starts followed by kBuckets counts, so bucket b has its start at b
    // and its count at kBuckets + b.
    const int32_t* starts = layerTables.data() + static_cast<size_t>(layer) * 2 * kBuckets;
    for (int32_t b = 0; b < kBuckets; ++b) {
      const int64_t start = starts[b], count = starts[kBuckets + b];
      // The start of an empty bucket may hold anything, since Find does not search a bucket with
      // count 0.
      if (count == 0) continue;
      // An entry takes 12 bytes in both versions: a 4-byte key and an 8-byte entry in version 1,
      // an 8-byte entry and a 4-byte value in version 0. Five entries at start 24 thus need a key
      // table of at least 84 bytes.
      if (count < 0 || start < 0 || start % 4 != 0 || start + 12 * count > keyTableBytes)
        Damaged("a bucket lies outside the key table");
    }
  }
}

// Needs languageId, so it must run after ReadHeader. A different language raises an exception
// instead of stopping the program; without a language nothing is compared.
void CompiledLexicon::CheckLanguage(const char* location, const char* line) const {
  if (!language) return;
  if (std::memcmp(languageId, language->sourceStamp, sizeof languageId) != 0)
    RaiseAt<CreationStamp_Mismatch>(location, line, language->sourceName ? language->sourceName : "", name);
}

// Offsets count from the start of the store, the result from the start of the data region. Only
// aligned words wholly inside the nodes or the key table are accepted. With dataStart 100 and
// nodeBytes 40, offset 136 gives 36, while 134 is unaligned and gives -1.
int64_t CompiledLexicon::WordInData(uint32_t offset) const {
  const int64_t o = offset;
  const int64_t nodeEnd = int64_t{dataStart} + nodeBytes;
  if (o >= dataStart && o + 4 <= nodeEnd && (o - dataStart) % 4 == 0) return o - dataStart;
  const int64_t keys = KeyTableOffset();
  if (o >= keys && o + 4 <= int64_t{dataStart} + dataBytes && (o - keys) % 4 == 0) return o - dataStart;
  return -1;
}

// Ids count from dataStart: with dataStart 100 and nodeBytes 400 the first text has id 100, lies
// at store offset 500 and gives 400. The limit is relative to the data region like the result, so
// a reader can stop there if no zero byte comes.
int64_t CompiledLexicon::TextInData(uint32_t id, int64_t* limit) const {
  const int64_t at = int64_t{nodeBytes} + id;  // store offset of the text
  const int64_t begin = int64_t{dataStart} + nodeBytes;
  if (at < begin || at >= begin + stringBytes) return -1;
  *limit = int64_t{nodeBytes} + stringBytes;
  return at - dataStart;
}

uint8_t CompiledLexicon::CategoryOf(uint32_t readingWord) const {
  const int32_t category = (readingWord >> 16) & 0xFF;
  // Callers index the language's tables with it.
  if (language && category >= language->CategoryCount()) Damaged("a reading names a category the language lacks");
  return static_cast<uint8_t>(category);
}

// Look-ups read through this so that a bad offset stops the program; the printing methods call
// GetNode directly and just fail.
uint32_t CompiledLexicon::Word(uint32_t offset) {
  uint32_t w;
  if (!GetNode(offset, &w)) Damaged("an offset lies outside the nodes and keys");
  return w;
}

// Compares from byte `from` on, so the caller must have matched the bytes before it. A stored text
// shorter than that equals only a query with nothing left either.
bool CompiledLexicon::SameText(uint32_t id, int32_t from, const char* text, int32_t length) {
  const char* stored;
  int32_t storedLength;
  if (!GetSymbolText(id, &stored, &storedLength)) Damaged("a string id lies outside the strings");
  if (storedLength < from) return length <= from;
  return CompareBytes(stored + from, storedLength - from, text + from, std::max(length - from, 0)) == 0;
}

// Bucket searches over the implicit binary trees

int CompiledLexicon::LookupInLayer(int32_t start, int32_t count, uint32_t key, const uint8_t* suffix,
                                   int32_t suffixLength, uint32_t entry[2], uint32_t* entryOffset) {
  // A version 1 bucket keeps its keys together and the entries behind them, so passing an unequal
  // key costs one word read.
  const int64_t keys = KeyTableOffset() + start;
  const int64_t entries = keys + 4 * int64_t{count};
  // Slots count from 1, and slot i has the smaller texts under 2i and the larger under 2i + 1. In
  // a bucket of 5, going right from slot 1 and left from slot 3 reaches 6, past the end, so the
  // text is absent.
  for (int64_t i = 1; i <= count;) {
    const uint32_t k = Word(static_cast<uint32_t>(keys + 4 * (i - 1)));
    if (k != key) {
      i = k < key ? 2 * i + 1 : 2 * i;
      continue;
    }
    const uint32_t at = static_cast<uint32_t>(entries + 8 * (i - 1));
    const uint32_t word = Word(at), id = Word(at + 4);
    int c;  // the stored entry against the query
    // A short word ends within the five bytes that bucket and key cover. It equals a query without
    // a suffix and comes before one that has a suffix.
    if (word & kShortWord) {
      c = suffixLength == 0 ? 0 : -1;
    } else if (suffixLength == 0) {
      c = 1;
    } else {
      const char* stored;
      int32_t storedLength;
      // The stored text is used at once, because an implementation may reuse its buffer on the
      // next call, as CachedLexicon does.
      if (!GetSymbolText(id, &stored, &storedLength)) Damaged("a string id lies outside the strings");
      c = storedLength <= 5 ? -1
                            : CompareBytes(stored + 5, storedLength - 5, reinterpret_cast<const char*>(suffix),
                                           suffixLength);
    }
    if (c == 0) {
      entry[0] = word;
      entry[1] = id;
      *entryOffset = at;
      return 1;
    }
    i = c > 0 ? 2 * i : 2 * i + 1;
  }
  return 0;
}

// Version 0 keeps {key, string id} pairs first and one value word for each behind them. The walk
// is that of LookupInLayer.
int CompiledLexicon::LookupInLayerV0(int32_t start, int32_t count, uint32_t key, const uint8_t* suffix,
                                     int32_t suffixLength, uint32_t* valueWord) {
  const int64_t entries = KeyTableOffset() + start;
  const int64_t values = entries + 8 * int64_t{count};
  for (int64_t i = 1; i <= count;) {
    const uint32_t at = static_cast<uint32_t>(entries + 8 * (i - 1));
    const uint32_t k = Word(at);
    if (k != key) {
      i = k < key ? 2 * i + 1 : 2 * i;
      continue;
    }
    int c = 0;
    // The key's last byte is the word's fifth. When it is 0 the key alone decides; otherwise the
    // rest must be compared through the stored string.
    if ((k & 0xFF) != 0) {
      const char* stored;
      int32_t storedLength;
      if (!GetSymbolText(Word(at + 4), &stored, &storedLength)) Damaged("a string id lies outside the strings");
      const int32_t from = std::min(storedLength, 5);
      c = CompareBytes(stored + from, storedLength - from, reinterpret_cast<const char*>(suffix), suffixLength);
    }
    if (c == 0) {
      *valueWord = Word(static_cast<uint32_t>(values + 4 * (i - 1)));
      return 1;
    }
    i = c > 0 ? 2 * i : 2 * i + 1;
  }
  return 0;
}

// Splits the word into bucket, key and suffix: "lexicon" has bucket 'l', key "exic" and suffix
// "on". An empty text has no first byte and is not found.
bool CompiledLexicon::Find(const char* text, int32_t length, Found* found) {
  if (length <= 0) return false;
  const int32_t bucket = static_cast<uint8_t>(text[0]);
  const uint32_t key = PackKey(text, length, 1);
  const auto* suffix = reinterpret_cast<const uint8_t*>(text) + std::min(length, 5);
  const int32_t suffixLength = std::max(length - 5, 0);
  if (formatVersion == 0) {
    const int32_t count = layerTables[kBuckets + bucket];
    uint32_t value;
    if (count == 0 || !LookupInLayerV0(layerTables[bucket], count, key, suffix, suffixLength, &value)) return false;
    *found = {false, value, 0};
    return true;
  }
  // The first layer that has the word wins; later layers are not asked, even if this one's node
  // leads to no usable reading.
  for (int32_t layer = 0; layer < layerCount; ++layer) {
    const int32_t* table = layerTables.data() + static_cast<size_t>(layer) * 2 * kBuckets;
    const int32_t count = table[kBuckets + bucket];
    uint32_t entry[2], offset;
    if (count != 0 && LookupInLayer(table[bucket], count, key, suffix, suffixLength, entry, &offset)) {
      *found = {(entry[0] & kInlineEntry) != 0, entry[0], offset};
      return true;
    }
  }
  return false;
}

// Phrases through the nodes

uint32_t CompiledLexicon::SearchChildren(uint32_t at, int64_t count, const char* text, int32_t length) {
  // The result is the child's node offset from the low 24 bits, with 0 for no match. Version 0
  // children are {string id, node} pairs compared as texts; version 1 children put a key first,
  // which settles most mismatches without a string read.
  const uint32_t key = PackKey(text, length, 0);
  for (int64_t i = 0; i < count; ++i) {
    if (formatVersion == 0) {
      const uint32_t child = at + static_cast<uint32_t>(8 * i);
      if (SameText(Word(child), 0, text, length)) return Word(child + 4) & 0xFFFFFF;
      continue;
    }
    const uint32_t child = at + static_cast<uint32_t>(12 * i);
    if (Word(child) != key) continue;
    const uint32_t word = Word(child + 4);
    // A short child has no bytes beyond the key, so only the query's length is left to check. A
    // longer one is compared from byte 4 on.
    const bool same = (word & kShortWord) ? length <= 4 : length > 4 && SameText(Word(child + 8), 4, text, length);
    if (same) return word & 0xFFFFFF;
  }
  return 0;
}

uint32_t CompiledLexicon::FindChild(uint32_t node, uint32_t header, const char* text, int32_t length) {
  const int64_t count = header & 0x7FFF;
  const uint32_t area = node + 4;
  if (!(header & kIndexedChildren)) return SearchChildren(area, count, text, length);
  // Index entries {largest key of the block, block count, block offset}, ascending; the
  // first one only bounds the search from below.
  const uint32_t key = PackKey(text, length, 0);
  // Finds the first block whose largest key is not below the query's. With largest keys 10, 20 and
  // 30, key 15 or 20 gives entry 1; key 10 gives 0 and key 31 gives 3, which both mean no child.
  int64_t lo = 0, hi = count;
  while (lo < hi) {
    const int64_t mid = (lo + hi) / 2;
    if (Word(area + static_cast<uint32_t>(12 * mid)) < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0 || lo >= count) return 0;
  const uint32_t entry = area + static_cast<uint32_t>(12 * lo);
  return SearchChildren(Word(entry + 8), Word(entry + 4), text, length);
}

// Prefers the longest phrase: a child's match is tried first, and the node's own reading counts
// only if that fails. The look-ahead must be just after this node's words on entry, and is put
// back there before the own reading is used.
int CompiledLexicon::MatchPhrase(Preprocessor* stream, uint32_t node, WordRecord* record, int32_t depth) {
  const uint32_t header = Word(node);
  const int64_t children = header & 0x7FFF;
  // The depth limit bounds the recursion even if nodes lead back to one another.
  if (children > 0 && depth < kMaxPhraseWords) {
    const int32_t mark = stream->MarkLookahead();
    const char* text;
    int32_t length;
    if (stream->ReadWord(&text, &length)) {
      const uint32_t child = FindChild(node, header, text, length);
      if (child != 0 && MatchPhrase(stream, child, record, depth + 1)) return 1;
    }
    stream->RewindLookahead(mark);
  }
  // A node without readings is only a step towards longer phrases.
  if (((header >> 16) & 0xFF) == 0) return 0;
  // Readings follow the child area, whose items take 8 bytes for plain version 0 children and 12
  // otherwise. With three version 1 children the first reading is at node + 40.
  const int64_t childBytes = (formatVersion == 0 && !(header & kIndexedChildren)) ? 8 : 12;
  const uint32_t reading = node + 4 + static_cast<uint32_t>(childBytes * children);
  const uint32_t r = Word(reading);
  record->wordCount = static_cast<uint8_t>(r & 0xFF);
  record->value = (r & kExplicitValue) ? Word(reading + 4) : reading;
  record->category = CategoryOf(r);
  record->tag = static_cast<uint8_t>(header >> 24);
  return 1;
}

// A miss at any stage puts the look-ahead back to where it was on entry, so the same words can be
// read again.
int CompiledLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  const int32_t mark = stream->MarkLookahead();
  const char* text;
  int32_t length;
  Found found;
  if (stream->ReadWord(&text, &length) && Find(text, length, &found)) {
    if (found.isInline) {
      // An inline entry is its own reading: MorphemeText later reads the entry word and the string
      // id after it as it would a node's reading.
      record->value = found.offset;
      record->wordCount = 1;
      record->category = CategoryOf(found.word);
      record->tag = TagOf(record->category);
      stream->SetPhraseExtent(record);
      return 1;
    }
    const uint32_t node = found.word & 0xFFFFFF;
    if (node != 0 && MatchPhrase(stream, node, record, 1)) {
      stream->SetPhraseExtent(record);
      return 1;
    }
  }
  stream->RewindLookahead(mark);
  stream->EndMarking();
  return 0;
}

// Looks up one word without the preprocessor and without phrases. Unlike Lookup it passes over
// readings of other categories or tags until one matches.
int CompiledLexicon::LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                                    WordRecord* record) {
  Found found;
  if (!Find(text, length, &found)) return 0;
  auto matches = [&](int32_t category) { return (byTag ? TagOf(category) : category) == wanted; };
  if (found.isInline) {
    const int32_t category = CategoryOf(found.word);
    if (!matches(category)) return 0;
    record->wordCount = 1;
    record->value = found.offset;
    record->category = static_cast<uint8_t>(category);
    record->tag = TagOf(category);
    return 1;
  }
  const uint32_t node = found.word & 0xFFFFFF;
  if (node == 0) return 0;
  const uint32_t header = Word(node);
  const int64_t childBytes = (formatVersion == 0 && !(header & kIndexedChildren)) ? 8 : 12;
  uint32_t reading = node + 4 + static_cast<uint32_t>(childBytes * (header & 0x7FFF));
  for (uint32_t j = 0, n = (header >> 16) & 0xFF; j < n; ++j) {
    const uint32_t r = Word(reading);
    const int32_t category = CategoryOf(r);
    if (matches(category)) {
      record->wordCount = static_cast<uint8_t>(r & 0xFF);
      record->value = (r & kExplicitValue) ? Word(reading + 4) : reading;
      record->category = static_cast<uint8_t>(category);
      record->tag = TagOf(category);
      return 1;
    }
    // A reading is one word plus either a number or a string id for each of its words, so a
    // reading of three words takes 16 bytes.
    reading += (r & kExplicitValue) ? 8 : 4 + 4 * (r & 0xFFFF);
  }
  return 0;
}

// Printing a reading

bool CompiledLexicon::MorphemeText(uint32_t value, std::string* text) {
  // Reads with GetNode, so a bad value gives false and an empty text instead of stopping the
  // program.
  text->clear();
  uint32_t r;
  if (!GetNode(value, &r)) return false;
  if (r & kExplicitValue) {
    uint32_t v;
    if (!GetNode(value + 4, &v)) return false;
    *text = std::to_string(v);
    return true;
  }
  for (uint32_t i = 0, k = r & 0xFFFF; i < k; ++i) {
    uint32_t id;
    const char* word;
    int32_t length;
    if (!GetNode(value + 4 + 4 * i, &id) || !GetSymbolText(id, &word, &length)) {
      text->clear();
      return false;
    }
    if (i > 0) text->push_back(' ');
    text->append(word, static_cast<size_t>(length));
  }
  return true;
}

void CompiledLexicon::PrintMorpheme(std::ostream& out, uint32_t value) {
  std::string text;
  if (MorphemeText(value, &text)) out << text;
}

void CompiledLexicon::InsertString(uint32_t value, TxBuffer* buffer) {
  std::string text;
  if (MorphemeText(value, &text) && !text.empty()) buffer->Append(text.c_str(), static_cast<int32_t>(text.size()));
}

// Gives 0 and prints nothing when normal forms are off, the value is no valid offset or the
// reading is marked as having none.
int CompiledLexicon::PrintNormalForm(std::ostream& out, uint32_t value) {
  uint32_t r;
  if (!printNormalForms || !GetNode(value, &r) || (r & kNoNormalForm)) return 0;
  PrintMorpheme(out, value);
  return 1;
}

int CompiledLexicon::GetCreationStamp(CreationStamp* stamp) {
  *stamp = fileId_;
  return 1;
}

void CompiledLexicon::GetStampRecord(CreationStamp::Record* record) const {
  *record = stamp_;
  CreationStamp::ComputeDateFields(*record);
}

int CompiledLexicon::GetHeaderRecord(char* block) {
  // The caller's block must have room for the whole of headerBlock_.
  std::memcpy(block, headerBlock_, sizeof headerBlock_);
  return 1;
}

}  // namespace orvane
