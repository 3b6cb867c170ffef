/*
 * Reads the header of a dictionary resource and the complete tables of a language specification,
 * and serves grammar and normalization requests from them. ReadVersion first checks the counts
 * against the bytes left, then reads the tables in their file order, then checks the offsets in
 * them, and only then builds the rules and hands the category tables to Init. Grammar and
 * Normalize rely on those checks and do not repeat them for table contents. A failed check ends in
 * StopOnResource.
 */
#include "lexicon/langspec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lexicon/resstop.h"
#include "nlp/nlpmsgs.h"
#include "nlp/wordrecord.h"
#include "ovkit/backingstore.h"
#include "ovkit/mallocblock.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "win32/crtio.h"

namespace orvane {

namespace {

// Categories are numbered by a byte.
constexpr int32_t kMaxCategories = 256;

[[noreturn]] void Damaged(const BackingStore& store, const char* what) {
  std::string reason = std::string("Damaged LanguageSpec file ") + store.FileName() + ": " + what;
  StopOnResource(reason.c_str());
}

// Bytes from the store's position to the end of its file.
int64_t BytesLeft(const BackingStore& store) {
  return store.file->Bytes() - store.position;
}

// The byte count is narrowed to 32 bits, so counts must be checked against the file size before
// they come here. A count of zero reads nothing and is no error.
template <class T>
void ReadWords(BackingStore& store, T* into, int64_t count) {
  const int32_t bytes = static_cast<int32_t>(4 * count);
  if (count > 0 && store.RetrieveIntSeq(into, bytes) != bytes) Damaged(store, "the file ends too early");
}

}  // namespace

// The dictionary resource

JMorphDic::JMorphDic(OSFile* file) {
  // Positioned reads: the header is at the start wherever the descriptor stands, with no seek.
  int32_t got = 0;
  // A positioned read may return fewer bytes than asked, so the loop goes on from got until it has
  // 128 bytes or meets the end of the file. An interrupted read is repeated.
  while (got < 128) {
    const int n = _readat(file->Descriptor(), header + got, static_cast<unsigned>(128 - got), got);
    if (n < 0) {
      if (errno == EINTR) continue;
      file->RaiseError("Failure reading file");
    }
    if (n == 0) break;
    got += n;
  }
  // The compared lengths of 4 and 8 take in the terminating zero of each literal, so the header
  // must hold that zero too. This check stands before the malloc below, so raising here leaves no
  // path behind.
  if (std::memcmp(header, "DIC", 4) != 0 || std::memcmp(header + 8, "KWTLDIC", 8) != 0 || header[18] != 5)
    ORV_RAISE(JMorphException, 5, 0);
  reserved[0] = reserved[1] = reserved[2] = 0;
  // The value is put together from bytes, lowest first, so neither its odd offset nor the host
  // byte order matters. Bytes 1, 2, 0, 0 give 513.
  headerValue = static_cast<uint32_t>(header[21]) | static_cast<uint32_t>(header[22]) << 8 |
                static_cast<uint32_t>(header[23]) << 16 | static_cast<uint32_t>(header[24]) << 24;
  const char* name = file->Name() ? file->Name() : "";
  const size_t n = std::strlen(name);
  path = static_cast<char*>(std::malloc(n + 1));
  if (!path) Sysmem::ThrowMemoryExhausted();
  // Running i up to n itself copies the terminator along with the text.
  for (size_t i = 0; i <= n; ++i) path[i] = name[i] == '/' ? '\\' : name[i];
}

// The path came from malloc, so it must go back through free and not delete.
JMorphDic::~JMorphDic() { std::free(path); }

// The language specification

LanguageSpec::LanguageSpec(OSFile* file) {
  BackingStore store(file);
  const uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (!Version::MatchesKey(key, "LNG")) StopOnResource("Invalid LanguageSpec version key.");
  const int version = Version::KeyVersion(key);
  if (version == 0 || version == 1) StopOnResource("Unable to read old version of LanguageSpec.");
  if (version != kVersion) StopOnResource("Invalid LanguageSpec version key.");
  // The bytes left are measured after the key has been read, so all later size checks count from
  // the word that follows it.
  ReadVersion(store, BytesLeft(store));
}

LanguageSpec::~LanguageSpec() = default;

void LanguageSpec::ReadVersion(BackingStore& store, int64_t available) {
  identifier = store.creationStamp;
  store.GetCreationStamp(stamp);
  std::memcpy(headerRecord, store.leadBlock, sizeof headerRecord);

  int32_t h[16];
  if (available < 64) Damaged(store, "the file ends too early");
  ReadWords(store, h, 16);
  // Words 1, 2, 3 and 10 are left out here. Word 1 has its own check below, and words 2 and 3 are
  // cut down to one byte when they are stored.
  for (int32_t v : {h[0], h[4], h[5], h[6], h[7], h[8], h[9], h[11], h[12], h[13], h[14], h[15]})
    if (v < 0) Damaged(store, "a count is negative");
  const int64_t H0 = h[0], H4 = h[4], H5 = h[5], H6 = h[6], H7 = h[7], H8 = h[8], H9 = h[9], H11 = h[11],
                H12 = h[12], H13 = h[13], H14 = h[14], H15 = h[15];
  if (H0 > kMaxCategories) Damaged(store, "too many categories");
  // The default category must be an existing one; with no categories at all, only 0 is accepted.
  if (h[1] < 0 || (H0 > 0 && h[1] >= H0) || (H0 == 0 && h[1] != 0)) Damaged(store, "bad default category");
  // Every count sizes an allocation: all of them must fit in what the file still holds. The
  // one product is checked alone, so that the sum cannot overflow.
  if (H4 > 0 && H11 > available / (8 * H4)) Damaged(store, "a count reaches past the end of the file");
  // The terms follow the tables read below, and a table added there must be added here. List
  // values count only if there are lists. With H0 3, H4 2, H11 2, H14 4, one each of H6 to H9 and
  // no lists, this is 29 words, so 64 + 116 bytes plus both text pools must be available.
  const int64_t words = H0 + (H0 + H4) + H5 + (H5 > 0 ? H12 : 0) + 4 * H6 + 3 * H7 + H9 + H8 + H11 * 2 * H4 + H14;
  if (64 + 4 * words + H13 + H15 > available) Damaged(store, "a count reaches past the end of the file");

  // The blocks stay with local owners until Init takes them through release, so a stop on the way
  // does not have to free them by hand.
  Block<uint32_t> values(AllocateArray<uint32_t>(H0));
  ReadWords(store, values.get(), H0);
  std::unique_ptr<int32_t[]> nameOffsets(new int32_t[static_cast<size_t>(H0 + H4 + 1)]);
  ReadWords(store, nameOffsets.get(), H0 + H4);
  Block<uint32_t*> lists;
  Block<uint32_t> listValues;
  if (H5 > 0) {
    std::unique_ptr<int32_t[]> starts(new int32_t[static_cast<size_t>(H5)]);
    ReadWords(store, starts.get(), H5);
    listValues.reset(AllocateArray<uint32_t>(H12));
    ReadWords(store, listValues.get(), H12);
    lists.reset(AllocateArray<uint32_t*>(H5));
    for (int64_t i = 0; i < H5; ++i) {
      // A start equal to H12 is allowed: it points just past the values and can be used only for
      // an empty list.
      if (starts[i] < 0 || starts[i] > H12) Damaged(store, "a list starts outside the list values");
      lists.get()[i] = listValues.get() + starts[i];
    }
  }
  classEntries.resize(static_cast<size_t>(4 * H6));
  ReadWords(store, classEntries.data(), 4 * H6);
  std::vector<int32_t> ruleHeads(static_cast<size_t>(3 * H7));
  ReadWords(store, ruleHeads.data(), 3 * H7);
  std::vector<int32_t> stringOffsets(static_cast<size_t>(H9));
  ReadWords(store, stringOffsets.data(), H9);
  ruleCategoryValues.resize(static_cast<size_t>(H8));
  ReadWords(store, ruleCategoryValues.data(), H8);
  grammarTables.resize(static_cast<size_t>(H11 * 2 * H4));
  ReadWords(store, grammarTables.data(), H11 * 2 * H4);
  grammarProgram.resize(static_cast<size_t>(H14));
  ReadWords(store, grammarProgram.data(), H14);
  rulePool.assign(static_cast<size_t>(H13 + 1), '\0');
  if (H13 > 0 && store.RetrieveChars(rulePool.data(), static_cast<int32_t>(H13), false) != H13)
    Damaged(store, "the file ends too early");
  Block<char> namePool(AllocateArray<char>(H15 + 1));
  namePool.get()[H15] = '\0';
  if (H15 > 0 && store.RetrieveChars(namePool.get(), static_cast<int32_t>(H15), false) != H15)
    Damaged(store, "the file ends too early");

  // An offset equal to H15 lands on the terminator added above and gives an empty name. Because of
  // that terminator, each accepted offset leads to a string that ends inside the pool.
  for (int64_t i = 0; i < H0 + H4; ++i)
    if (nameOffsets[i] < 0 || nameOffsets[i] > H15) Damaged(store, "a name lies outside the name text");
  // Each entry is a pair of next state and program offset. Checking both here lets Grammar return
  // them as they are.
  for (int64_t i = 0; i < H11 * H4; ++i) {
    const int32_t next = grammarTables[2 * i], offset = grammarTables[2 * i + 1];
    if (next < 0 || next >= H11 || offset < 0 || offset >= H14) Damaged(store, "a grammar entry leads outside");
  }

  // The rules, in file order, over the pools.
  const auto* pool = reinterpret_cast<const uint8_t*>(rulePool.data());
  const uint8_t* poolEnd = pool + H13;
  // Rules do not store where their strings and categories begin. These two cursors run on from
  // rule to rule, so the rules must be taken in file order.
  int64_t nextString = 0, nextCategory = 0;
  rules.resize(static_cast<size_t>(H7));
  for (int64_t i = 0; i < H7; ++i) {
    const int32_t strings = ruleHeads[3 * i], categories = ruleHeads[3 * i + 1], affixAt = ruleHeads[3 * i + 2];
    if (strings < 0 || categories < 0 || strings > H9 - nextString || categories > H8 - nextCategory)
      Damaged(store, "a rule reaches past the rule tables");
    // The affix is a length byte, a flag byte and the text. At offset 10 with length 3 it fills
    // bytes 10 to 14, so H13 must be at least 15. The middle test guards the read of the length
    // byte in the last one.
    if (affixAt < 0 || int64_t{affixAt} + 2 > H13 || int64_t{affixAt} + 2 + pool[affixAt] > H13)
      Damaged(store, "an affix lies outside the rule text");
    NormalizationRule& rule = rules[static_cast<size_t>(i)];
    // The rules keep bare pointers into rulePool and ruleCategoryValues, so neither vector may be
    // resized or reassigned while the rules are in use.
    rule.affix = pool + affixAt;
    for (int32_t s = 0; s < strings; ++s) {
      const int32_t at = stringOffsets[static_cast<size_t>(nextString++)];
      // Applying a pattern has no end pointer to stop at, so Measure must find its end code inside
      // the pool before the pattern is accepted.
      if (at < 0 || at >= H13 || RewritePattern::Measure(pool + at, poolEnd, static_cast<int32_t>(H6)) < 0)
        Damaged(store, "a rewrite pattern lies outside the rule text");
      rule.patterns.push_back(pool + at);
    }
    rule.categories = ruleCategoryValues.data() + nextCategory;
    rule.categoryCount = categories;
    // Bits 8 to 15 of a rule category hold the category that a match puts in the record.
    for (int32_t c = 0; c < categories; ++c)
      if (((rule.categories[c] >> 8) & 0xFF) >= H0) Damaged(store, "a rule names an unknown category");
    nextCategory += categories;
  }

  classEntryCount = h[6];
  ruleCount = h[7];
  storedCount = h[10];
  grammarStateCount = h[11];
  endClass = static_cast<uint8_t>(h[2]);
  storedByte = static_cast<uint8_t>(h[3]);
  classCount = h[4];
  const uint32_t stampWords[4] = {identifier.w0, identifier.w1, identifier.w2, identifier.w3};
  // One offset array serves both: the first H0 entries name the categories, the H4 after them the
  // classes.
  Init(h[0], nameOffsets.get(), h[4], nameOffsets.get() + H0, values.release(), store.FileName(), stampWords,
       namePool.release(), 1, h[1], h[5], lists.release(), listValues.release());
  listValueCount = H5 > 0 ? h[12] : 0;
  BuildCodes(h[0]);
  BuildCodeMap(h[0]);
}

bool LanguageSpec::Grammar(int32_t state, int32_t cls, GrammarEntry* entry) const {
  if (state < 0 || state >= grammarStateCount || cls < 0 || cls >= classCount) return false;
  // The table is laid out by state, then class, two words an entry. With 5 classes, state 3 and
  // class 2 take words 34 and 35.
  const size_t at = 2 * (static_cast<size_t>(state) * static_cast<size_t>(classCount) + static_cast<size_t>(cls));
  entry->nextState = grammarTables[at];
  entry->programOffset = grammarTables[at + 1];
  return true;
}

uint8_t LanguageSpec::TagOf(int32_t category) const {
  if (!categoryValues || category < 0 || category >= CategoryCount()) return 0;
  return static_cast<uint8_t>(categoryValues[category] & 0xFF);
}

// The first rule in file order that matches wins, so that order decides between competing rules.
// The rule sets the category, and the tag is derived from it only afterwards. Words of fewer than
// three bytes are not tried, whatever the affix length.
int LanguageSpec::Normalize(const char* text, int32_t length, Lexicon* lexicon, WordRecord* term) const {
  if (length < 3) return 0;
  const ClassTable classes{classEntries.data(), classEntryCount};
  for (const NormalizationRule& rule : rules) {
    if (rule.Apply(text, length, classes, lexicon, term)) {
      term->tag = TagOf(term->category);
      return 1;
    }
  }
  return 0;
}

}  // namespace orvane
