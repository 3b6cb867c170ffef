// The local database table: databases found on the search path and opened by name.

#include "index/locdbtbl.h"

#include <cstring>

#include "index/dbaux.h"
#include "ovkit/msgreg.h"
#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/policy.h"

namespace orvane {

namespace {

// The module is a function-local static, built at the first call, so code running during static
// initialization can already use it; kDbTableModuleReady makes sure that call happens.
TraceModule& DbTableModule() {
  static TraceModule module("LOCDBTBL");
  return module;
}
const bool kDbTableModuleReady = (DbTableModule(), true);

}  // namespace

LocalDBI::LocalDBI(DatabaseRolePolicy* rolePolicy, ObjectFileTableSet* tableSet, const char* const* corpusList)
    : LocalCorpusTable(this, nullptr), rolePolicy_(rolePolicy), tableSet_(tableSet) {
  InternCorpusList(corpusList);
}

LocalDBI::~LocalDBI() {
  // The corpora go while this owner is still whole.
  try {
    // An exception leaving a destructor would end the program, so failures while closing are
    // swallowed.
    CloseAll();
  } catch (...) {
  }
}

const Path* LocalDBI::SearchPath() const { return OrvanePolicy::DataPath(); }

const char* LocalDBI::ResolveName(const char* name) { return tableSet_ ? tableSet_->ResolveName(name) : nullptr; }

CorpusInterface* LocalDBI::OpenCorpus(const char* canonicalName, int32_t mode) {
  return OpenCorpusByName(canonicalName, mode);
}

// Returns null for a missing table set or name, a table that cannot be opened, or one without
// database objects; exceptions other than FileException pass through. Once Open has succeeded,
// each way out that returns no corpus closes the name again, the throwing one included.
CorpusInterface* LocalDBI::OpenCorpusByName(const char* name, int32_t mode) {
  if (!tableSet_ || !name) return nullptr;
  CorpusFileTable* table = nullptr;
  try {
    table = tableSet_->Open(name, mode);
  } catch (const FileException&) {
    table = nullptr;
  }
  if (!table) return nullptr;
  try {
    if (DatabaseRolePolicy::HasDatabaseObjects(rolePolicy_, table, mode) != 1) {
      tableSet_->Close(name, 0);
      return nullptr;
    }
    return new LocalIndexedCorpus(rolePolicy_, name, table, mode, 0, tableSet_);
  } catch (...) {
    tableSet_->Close(name, 0);
    throw;
  }
}

void LocalDBI::CloseCorpus(CorpusTableEntry entry) {
  delete entry.Corpus();
  entry.SetOpenCount(0);
  entry.SetCorpus(nullptr);
}

CorpusNameIterator* LocalDBI::StartNameIteration() { return new NameIterator(this); }

intptr_t LocalDBI::HandleRequest(void*) { return 0; }

// LocalDBI::NameIterator

LocalDBI::NameIterator::NameIterator(LocalDBI* table) : table_(table) {}

LocalDBI::NameIterator::~NameIterator() = default;

bool LocalDBI::NameIterator::Next(const char** name, CorpusInterface** corpus) {
  if (!NextName(name)) return false;
  if (corpus) *corpus = nullptr;
  return true;
}

// The open directory and the index of the next one are kept between calls, so a call resumes
// behind the last name returned. No names are remembered: one present in two directories of the
// path can be returned twice.
bool LocalDBI::NameIterator::NextName(const char** name) {
  const Path* path = table_->SearchPath();
  ObjectFileTableSet* set = table_->TableSet();
  if (!path || !set) return false;
  for (;;) {
    if (!directory_) {
      if (nextDirectory_ >= path->DirectoryCount()) return false;
      directory_ = std::make_unique<OSDirectory>(path->Directory(nextDirectory_++), DirectoryEntry);
    }
    const char* full;
    const char* entry;
    EntryKind kind;
    while (directory_->Next(&full, &entry, &kind)) {
      if (kind != DirectoryEntry || !std::strcmp(entry, ".") || !std::strcmp(entry, "..")) continue;
      std::string candidate = entry;
      if (std::ostream* out = DbTableModule()->Stream(GoalMode))
        *out << "LocalDBI::NextName : Validating database " << candidate << '\n';
      try {
        CorpusFileTable* table = set->Open(candidate.c_str(), 0);
        bool isDatabase = table && DatabaseRolePolicy::HasDatabaseRoles(table_->RolePolicy(), table) == 1;
        // The table was opened just for the test; the caller gets a name, not an open table.
        set->Close(candidate.c_str(), 0);
        if (isDatabase) {
          // The member keeps the characters alive, so the returned pointer holds until a later
          // call stores another name.
          name_ = candidate;
          *name = name_.c_str();
          return true;
        }
      } catch (const Exception& e) {
        if (std::ostream* out = DbTableModule()->Stream(ExceptionMode)) {
          *out << "Caught exception verifying database " << candidate << " : ";
          e.Print(*out);
          *out << '\n';
        }
        // The exception may have come after Open succeeded, so the name is closed here too; a
        // failure of this Close is ignored and the walk goes on.
        try {
          set->Close(candidate.c_str(), 0);
        } catch (...) {
        }
      }
    }
    // Dropping the exhausted directory makes the loop open the next one, or return false at the
    // end of the path.
    directory_.reset();
  }
}

}  // namespace orvane
