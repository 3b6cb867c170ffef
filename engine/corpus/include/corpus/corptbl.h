// The table of open databases of a process: names resolve to canonical database names, and
// a database opened shared is opened once and handed to every later caller until the last
// one closes it. How names resolve and how a corpus is made is for the derived tables.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/atoms.h"
#include "ovkit/exception.h"

namespace orvane {

class CorpusInterface;

// Raised for a name in a corpus list that resolves to no database; the reason is the name
// (kept as a copy of its own).
class ORV_API CorpusTable_InvalidDatabase : public Exception {
 public:
  explicit CorpusTable_InvalidDatabase(const char* name);
  CorpusTable_InvalidDatabase(const CorpusTable_InvalidDatabase& other);
  ~CorpusTable_InvalidDatabase() override;

 private:
  char* name_;
};

// The entry initialiser of the builder's name tables, whose entries carry three further
// words after the key reference: they become -1, 1 and 0.
ORV_API void InitNameEntry(char* slot);

// Iteration over the databases of a table: the name and the open corpus of each.
class ORV_API CorpusNameIterator {
 public:
  virtual ~CorpusNameIterator() = default;
  virtual bool Next(const char** name, CorpusInterface** corpus);
  virtual int32_t Count() { return 0; }
};

// An entry of the table: the canonical name's key reference, the open count and the open
// corpus (the pointer is read and written by copy, since entries are not aligned for it).
class ORV_API CorpusTableEntry {
 public:
  static constexpr int32_t kCountOffset = 4;
  static constexpr int32_t kCorpusOffset = 8;
  static constexpr int32_t kSize = kCorpusOffset + static_cast<int32_t>(sizeof(void*));

  explicit CorpusTableEntry(char* slot) : slot_(slot) {}
  int32_t OpenCount() const;
  void SetOpenCount(int32_t count);
  CorpusInterface* Corpus() const;
  void SetCorpus(CorpusInterface* corpus);
  char* Slot() const { return slot_; }

 private:
  char* slot_;
};

class SimpleCorpusTable : public AtomStack {
 public:
  SimpleCorpusTable(int32_t step, NewSlotCallback initialiser);

  virtual CorpusInterface* OpenDatabase(const char* name, int shared, int32_t mode) = 0;
  virtual CorpusInterface* FindDatabase(const char* name) = 0;
  virtual void Close(const char* name, int force) = 0;
  virtual CorpusNameIterator* StartNameIteration();
};

class ORV_API CorpusTable : public SimpleCorpusTable {
 public:
  // A new entry starts with open count 0 and no corpus.
  static void InitCorpusEntry(char* slot);

  explicit CorpusTable(int32_t step = 16, NewSlotCallback initialiser = &CorpusTable::InitCorpusEntry);
  // Destroys every corpus still open. Derived tables whose CloseCorpus differs close their
  // corpora in their own destructor first (CloseAll).
  ~CorpusTable() override;

  CorpusInterface* OpenDatabase(const char* name, int shared, int32_t mode) override;
  CorpusInterface* FindDatabase(const char* name) override;
  // Takes one shared open back; the corpus is closed when the count reaches 0 or with force.
  void Close(const char* name, int force) override;
  CorpusNameIterator* StartNameIteration() override;

  // Shared: the one open corpus of the database, counted; not shared: a private corpus the
  // table neither counts nor keeps. Null when the name does not resolve, when the table has
  // no entry for it (read-only after a corpus list) or when opening fails.
  virtual CorpusInterface* Open(const char* name, int shared, int32_t mode);
  // The open shared corpus of the database; nothing is opened.
  virtual CorpusInterface* Find(const char* name);
  // The canonical name of a database, or null when there is none.
  virtual const char* ResolveName(const char* name) = 0;
  virtual CorpusInterface* OpenCorpus(const char* canonicalName, int32_t mode) = 0;
  // Destroys the entry's corpus and clears the pointer.
  virtual void CloseCorpus(CorpusTableEntry entry);

  // Enters the canonical names of a null-terminated list; afterwards no other name gains an
  // entry. A name that does not resolve raises CorpusTable_InvalidDatabase.
  void InternCorpusList(const char* const* names);
  // Closes every open corpus and clears its count.
  void CloseAll();
};

}  // namespace orvane
