/*
 * Keeps corpora in a table under their canonical names, with a count of shared opens beside the
 * corpus pointer in the entry. A name goes through ResolveName first; Map or Lookup then yields
 * the slot, which CorpusTableEntry reads and writes as raw bytes. Open fills the entry and raises
 * the count, Close lowers it and deletes the corpus at zero, and CloseAll empties the table. Slots
 * may move while a corpus opens or closes, so they are looked up again afterwards instead of being
 * kept.
 */
#include "corpus/corptbl.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "corpus/corpusif.h"
#include "corpus/locctbl.h"
#include "ovkit/goal.h"
#include "ovkit/msgreg.h"

namespace orvane {

namespace {

TraceModule& TableModule() {
  static TraceModule module("CORPTBL");
  return module;
}
// The comma expression calls TableModule during static initialisation, so the module exists before
// the first trace asks for it.
const bool kModuleReady = (TableModule(), true);

constexpr uint32_t kCloseTrace = 0x10;
constexpr uint32_t kNotFoundTrace = 0x20;
constexpr uint32_t kResolveTrace = 0x40;

void Trace(uint32_t mode, const char* text, const char* name = nullptr) {
  if (std::ostream* out = TableModule()->Stream(mode)) {
    *out << text;
    if (name) *out << name;
    *out << '\n';
    // Flushed per message, so the text is out even if the program ends abruptly right after.
    out->flush();
  }
}

char* CopyText(const char* text) {
  // Null stays null, which delete[] in the destructor accepts.
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Expands to declarations in the method's own scope, so the activity object lives until the method
// returns.
#define CORPTBL_GOAL(method, message)                                                       \
  ORV_GOAL("corpus", "CorpusTable", method);                                                \
  ::orvane::Goal0 orvActivity_(&orvGoalLocation_, message)

}  // namespace

// CorpusTable_InvalidDatabase

CorpusTable_InvalidDatabase::CorpusTable_InvalidDatabase(const char* name)
    : Exception(nullptr, "CorpusTable_InvalidDatabase"), name_(CopyText(name)) {
  reason_ = name_;
}

CorpusTable_InvalidDatabase::CorpusTable_InvalidDatabase(const CorpusTable_InvalidDatabase& other)
    : Exception(other), name_(CopyText(other.name_)) {
  // Set again after the base copy: the reason must point at this object's own text, as the other
  // object deletes its text when it goes.
  reason_ = name_;
}

CorpusTable_InvalidDatabase::~CorpusTable_InvalidDatabase() { delete[] name_; }

// Entries

void InitNameEntry(char* slot) {
  const int32_t words[3] = {-1, 1, 0};
  // Fills bytes 4 to 15 and leaves the first four bytes of the slot as they are.
  std::memcpy(slot + 4, words, sizeof words);
}

int32_t CorpusTableEntry::OpenCount() const {
  int32_t count;
  // Copying bytes puts no alignment demand on the slot.
  std::memcpy(&count, slot_ + kCountOffset, sizeof count);
  return count;
}

void CorpusTableEntry::SetOpenCount(int32_t count) { std::memcpy(slot_ + kCountOffset, &count, sizeof count); }

CorpusInterface* CorpusTableEntry::Corpus() const {
  CorpusInterface* corpus;
  std::memcpy(&corpus, slot_ + kCorpusOffset, sizeof corpus);
  return corpus;
}

void CorpusTableEntry::SetCorpus(CorpusInterface* corpus) {
  std::memcpy(slot_ + kCorpusOffset, &corpus, sizeof corpus);
}

// The base iterator is an empty sequence and leaves both outputs unset.
bool CorpusNameIterator::Next(const char**, CorpusInterface**) { return false; }

// SimpleCorpusTable

SimpleCorpusTable::SimpleCorpusTable(int32_t step, NewSlotCallback initialiser)
    : AtomStack(step * 16, step, CorpusTableEntry::kSize, initialiser, 1) {}

CorpusNameIterator* SimpleCorpusTable::StartNameIteration() { return new CorpusNameIterator; }

// CorpusTable

void CorpusTable::InitCorpusEntry(char* slot) {
  CorpusTableEntry entry(slot);
  entry.SetOpenCount(0);
  entry.SetCorpus(nullptr);
}

CorpusTable::CorpusTable(int32_t step, NewSlotCallback initialiser)
    : SimpleCorpusTable(step > 0 ? step : 16, initialiser) {}

CorpusTable::~CorpusTable() {
  try {
    CloseAll();
  } catch (...) {
    // A corpus that fails while closing must not stop the others; its failure was reported.
  }
}

void CorpusTable::CloseAll() {
  // Entries do not move while corpora close, but a closing corpus may look another name up:
  // walk by index and take each slot afresh.
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    CorpusTableEntry entry(entries_.GetNthSlot(i));
    if (entry.Corpus()) CloseCorpus(entry);
    CorpusTableEntry again(entries_.GetNthSlot(i));
    // The count is cleared even for an entry without a corpus.
    again.SetOpenCount(0);
    again.SetCorpus(nullptr);
  }
}

CorpusInterface* CorpusTable::OpenDatabase(const char* name, int shared, int32_t mode) {
  return Open(name, shared, mode);
}

CorpusInterface* CorpusTable::FindDatabase(const char* name) { return Find(name); }

CorpusNameIterator* CorpusTable::StartNameIteration() { return new CorpusNameIterator; }

// The pointer is cleared before the delete, so a lookup made while the corpus closes cannot find
// the dying object. The entry is not touched afterwards, because its slot may have moved by then.
// The count is left to the caller.
void CorpusTable::CloseCorpus(CorpusTableEntry entry) {
  CorpusInterface* corpus = entry.Corpus();
  entry.SetCorpus(nullptr);
  delete corpus;
}

CorpusInterface* CorpusTable::Open(const char* name, int shared, int32_t mode) {
  CORPTBL_GOAL("Open", Msg4001);
  const char* resolved = ResolveName(name);
  if (!resolved) {
    Trace(kNotFoundTrace, "CorpusTable::Open : database not found");
    return nullptr;
  }
  // The canonical name is kept apart: the resolver's text and the table's text area may
  // both change while the corpus opens.
  const std::string canonical(resolved);
  Trace(kResolveTrace, "CorpusTable::Open : resolved to ", canonical.c_str());
  // The name must have an entry even for an unshared open.
  if (!Map(canonical.c_str(), 0)) return nullptr;
  // An unshared corpus is not noted in the entry: Find does not return it, Close does not count
  // it, and the caller alone holds it.
  if (!shared) return OpenCorpus(canonical.c_str(), mode);

  char* slot = Lookup(canonical.c_str(), 0);
  if (!CorpusTableEntry(slot).Corpus()) {
    CorpusInterface* corpus = OpenCorpus(canonical.c_str(), mode);
    // Opening may have entered further names and moved the entries.
    slot = Lookup(canonical.c_str(), 0);
    CorpusTableEntry entry(slot);
    if (entry.Corpus()) {
      // The corpus opened the same database shared while it opened: keep the first one.
      delete corpus;
    } else {
      entry.SetCorpus(corpus);
    }
  }
  CorpusTableEntry entry(slot);
  // A failed open leaves the count alone, and the next shared open tries again.
  if (entry.Corpus()) entry.SetOpenCount(entry.OpenCount() + 1);
  return entry.Corpus();
}

// Gives the corpus opened shared under the name, or null, without raising the count.
CorpusInterface* CorpusTable::Find(const char* name) {
  CORPTBL_GOAL("Find", Msg4003);
  const char* resolved = ResolveName(name);
  if (!resolved) {
    Trace(kNotFoundTrace, "CorpusTable::Find : database not found");
    return nullptr;
  }
  const std::string canonical(resolved);
  Trace(kResolveTrace, "CorpusTable::Find : resolved to ", canonical.c_str());
  char* slot = Map(canonical.c_str(), 0);
  return slot ? CorpusTableEntry(slot).Corpus() : nullptr;
}

void CorpusTable::Close(const char* name, int force) {
  CORPTBL_GOAL("Close", Msg4002);
  Trace(kCloseTrace, "CorpusTable::Close : name = ", name ? name : "");
  const char* resolved = ResolveName(name);
  if (!resolved) return;
  char* slot = Lookup(resolved, 0);
  if (!slot) return;
  CorpusTableEntry entry(slot);
  int32_t count = entry.OpenCount();
  // An entry that is not open is left alone, even with force.
  if (count <= 0) return;
  entry.SetOpenCount(--count);
  // With a count of 3, a plain close leaves 2 and keeps the corpus; a forced one goes straight to
  // 0 and deletes it.
  if (force || count == 0) {
    entry.SetOpenCount(0);
    CloseCorpus(entry);
  }
}

// Enters a null-terminated list of names and then makes the table read-only. A name that does not
// resolve raises the exception, leaving the earlier names entered and the table still open to new
// ones. A null list changes nothing.
void CorpusTable::InternCorpusList(const char* const* names) {
  CORPTBL_GOAL("InternCorpusList", Msg4000);
  if (!names) return;
  for (const char* const* name = names; *name; ++name) {
    const char* canonical = ResolveName(*name);
    if (!canonical) ORV_RAISE(CorpusTable_InvalidDatabase, *name);
    Map(canonical, 0);
  }
  SetReadOnly(1);
}

}  // namespace orvane
