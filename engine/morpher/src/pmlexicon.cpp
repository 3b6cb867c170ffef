/*
 * Recognises phrases by running an automaton of pattern rules over a stream's words, and gives
 * each distinct phrase a number. Lookup feeds the automaton through SymbolReader, which gathers
 * the words' values on matchStack_. The accepted run of values is mapped to a slot in sequences_,
 * and that slot's number becomes the record's value. PrintMorpheme goes back from the number to
 * the sequence and prints its words. Numbers are indexes into sequenceAddresses_, so the slots and
 * that list must stay in step.
 */
#include "morpher/pmlexicon.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "lexicon/compiledlex.h"
#include "lexicon/resstop.h"
#include "morpher/normlex.h"
#include "nlp/preproc.h"
#include "ovkit/backingstore.h"
#include "ovkit/intseqcache.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/sorts.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "win32/filesystem.h"

namespace orvane {

namespace {

// The automaton's input: the entries the pattern lexicon's word lexicon recognises, each
// pushed on the match stack as it is read.
class SymbolReader : public RegexInput {
 public:
  SymbolReader(MorphSymbolSource& source, std::vector<PatternMatch>& stack) : source_(source), stack_(stack) {}

  int Next(int32_t* symbol) override {
    uint32_t entry[2], category;
    if (!source_.NextSymbol(entry, &category)) return 0;
    // A value with the top bit cannot be part of a stored sequence: it ends the phrase.
    if (entry[1] & 0x80000000u) return 0;
    stack_.push_back({entry[0], entry[1]});
    *symbol = static_cast<int32_t>(category & 0xFF);
    return 1;
  }
  void Mark() override {
    mark_ = source_.NewMark();
    depth_ = stack_.size();
  }
  // Source and stack go back together: words read past the accepted end would otherwise stay in
  // the phrase. With a mark at depth 2 and three more words read, the stack shrinks from 5 entries
  // to 2.
  void Reset() override {
    source_.RewindTo(mark_);
    stack_.resize(depth_);
  }

 private:
  MorphSymbolSource& source_;
  std::vector<PatternMatch>& stack_;
  int32_t mark_ = 0;
  size_t depth_ = 0;
};

int64_t FileSize(BackingStore& store) {
  auto open = pel::win32::fs::LookOpen(store.file->Descriptor());
  if (!open) store.file->RaiseError("Failure reading file");
  return static_cast<int64_t>(open->size);
}

// Sequence slots: the key reference, then the sequence's number. New slots are numbered
// through the cache being filled (one at a time: the engine runs lexicons from one thread).
constexpr int32_t kSlotSize = 8;
thread_local int32_t* tNextNumber = nullptr;

// The callback is handed nothing but the slot, so the next number has to reach it through
// tNextNumber. A slot made while that is null gets -1.
void NumberSequence(char* slot) {
  int32_t n = tNextNumber ? (*tNextNumber)++ : -1;
  std::memcpy(slot + 4, &n, 4);
}

}  // namespace

// PMRuleSet

PMRuleSet::PMRuleSet(BackingStore& store) {
  const uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion) StopOnResource("Invalid PMRuleSet version key.");
  int32_t header[kHeaderWords];
  if (store.RetrieveIntSeq(header, sizeof header) != static_cast<int32_t>(sizeof header))
    store.file->RaiseError("Damaged pattern rules");
  // The reads follow the store's layout: version key, header, rules, automaton, trailing block.
  ReadFrom(store);
  automaton_ = std::make_unique<Regex>(store);
  // The trailing block is read and dropped.
  int64_t left = header[0];
  // The length comes from the file, so it is held against the bytes left there before the loop
  // trusts it.
  if (left < 0 || left > FileSize(store) - store.position) store.file->RaiseError("Damaged pattern rules");
  char discard[512];
  while (left > 0) {
    // A block of 1200 bytes goes in pieces of 512, 512 and 176.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, sizeof discard));
    if (store.RetrieveChars(discard, n, false) != n) store.file->RaiseError("Damaged pattern rules");
    left -= n;
  }
  const CreationStamp& id = store.creationStamp;
  storeId[0] = id.w0, storeId[1] = id.w1, storeId[2] = id.w2, storeId[3] = id.w3;
}

PMRuleSet::~PMRuleSet() = default;

int PMRuleSet::Match(MorphSymbolSource& source, std::vector<PatternMatch>* stack) const {
  SymbolReader reader(source, *stack);
  int32_t value = 0;
  return automaton_->Match(reader, &value);
}

// PMLexicon

PMLexicon::PMLexicon(CategorySet* language, BackingStore& rules, OSFile* patternLexicon, OSFile* temporary,
                     LRUCache* sharedPageCache, int32_t pageSize)
    : Lexicon(language, patternLexicon->Name(), 1) {
  rules_ = std::make_unique<PMRuleSet>(rules);
  const int32_t entrySize = pageSize + static_cast<int32_t>(sizeof(CacheEntry));
  LRUCache* lru = sharedPageCache;
  // An entry has to hold a page plus its CacheEntry, so a shared cache with smaller entries cannot
  // serve the sequences; a private one of 16 entries is used then.
  if (!lru || lru->EntrySize() < entrySize) {
    ownCache_ = std::make_unique<LRUCache>(16, entrySize);
    lru = ownCache_.get();
  }
  sequences_ = std::make_unique<IntSeqCache>(lru, pageSize, temporary, kSlotSize, NumberSequence, nullptr, nullptr,
                                             nullptr);
  matchStack_.reserve(32);
  wordLexicon_ = std::make_unique<CachedLexicon>(rules_.get(), sharedPageCache, patternLexicon, 0);
  // The phrase lexicon goes by the identifier of its word lexicon, which therefore has to exist by
  // now.
  const uint32_t* id = wordLexicon_->identifier;
  SetIdentifier(id[0], id[1], id[2], id[3]);
}

PMLexicon::~PMLexicon() = default;

// Returns 1 with the record filled, or 0 with the look-ahead rewound to where the call began. The
// stack has to be empty again on leaving, as the next call appends to it.
int PMLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  const int32_t mark = stream->MarkLookahead();
  MorphIterator words(stream, wordLexicon_.get());
  // The word lexicon's own accepts must leave the words on the look-ahead for the rewinds.
  const int32_t held = stream->holdExtents;
  stream->holdExtents = 1;
  int matched;
  try {
    matched = rules_->Match(words, &matchStack_);
  } catch (...) {
    stream->holdExtents = held;
    matchStack_.clear();
    throw;
  }
  stream->holdExtents = held;
  // An accepted empty prefix is no phrase.
  if (!matched || matchStack_.empty()) {
    stream->RewindLookahead(mark);
    stream->EndMarking();
    matchStack_.clear();
    return 0;
  }
  std::vector<int32_t> values;
  values.reserve(matchStack_.size());
  for (const PatternMatch& m : matchStack_) values.push_back(static_cast<int32_t>(m.value));
  const int32_t count = static_cast<int32_t>(values.size());
  matchStack_.clear();
  // A new sequence takes the count so far as its number; a known one keeps the number in its slot.
  int32_t next = SequenceCount();
  tNextNumber = &next;
  char* slot;
  try {
    slot = sequences_->Map(values.data(), count);
  } catch (...) {
    tNextNumber = nullptr;
    stream->RewindLookahead(mark);
    stream->EndMarking();
    throw;
  }
  tNextNumber = nullptr;
  int32_t number, address;
  std::memcpy(&address, slot, 4);
  std::memcpy(&number, slot + 4, 4);
  // With five sequences numbered 0 to 4, a new one gets 5, which equals the count, and its address
  // lands at index 5. A repeat has a lower number and adds nothing.
  if (number == SequenceCount()) sequenceAddresses_.push_back(address);
  record->value = static_cast<uint32_t>(number);
  record->category = language ? language->defaultCategory : 0;
  record->tag = TagOf(record->category);
  record->wordCount = static_cast<uint8_t>(count & 0xFF);
  stream->SetPhraseExtent(record);
  return 1;
}

void PMLexicon::PrintMorpheme(std::ostream& out, uint32_t value) {
  if (value >= sequenceAddresses_.size()) return;
  std::unique_ptr<IntSeqIterator> it(new IntSeq_Iterator(sequences_.get(), sequenceAddresses_[value]));
  int32_t element;
  bool first = true;
  while (it->Next(&element)) {
    if (!first) out << ' ';
    first = false;
    wordLexicon_->PrintMorpheme(out, static_cast<uint32_t>(element));
  }
}

void PMLexicon::PrintStatistics(std::ostream& out) {
  out << "PMLexicon cache map misses: " << sequences_->BTreeMemory::Map().PageReads()
      << "\n             memory misses: " << sequences_->BTreeMemory::PageReads() << '\n';
}

}  // namespace orvane
