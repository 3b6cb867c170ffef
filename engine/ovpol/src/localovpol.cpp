/*
 * Keeps one page cache and one set of object file tables for the process, for as long as local
 * policies are alive. The first policy may create the cache, the set is made on first request, and
 * the last policy deletes the set before the cache its tables work on. The set maps a resolved
 * database directory to a shared table with an open count, which Open raises and Close lowers.
 */
#include "ovpol/localovpol.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osdir.h"
#include "ovkit/storecache.h"
#include "ovpol/corpusft.h"
#include "ovpol/policyoptions.h"
#include "poltrace.h"

namespace orvane {

namespace {

CapabilityClass gLocalClass{{"LocalOVPOL::Capability", 7, 0, 0}, &OrvaneCapability::classVariable};
CapabilityClass gLocalSetClass{{"LocalOFTSetOVPOL::Capability", 7, 0, 0}, &LocalOVPOL::classVariable};

}  // namespace

CapabilityClass* LocalOVPOL::classVariable = nullptr;
CapabilityClass* LocalOFTSetOVPOL::classVariable = nullptr;

namespace {

// A record holds the address of its parent's class variable, not its value, so it can be built
// while that variable is still null.
const int kLocalClassesReady = OrvaneCapability::InitializeClass(&gLocalClass, &LocalOVPOL::classVariable) +
                               OrvaneCapability::InitializeClass(&gLocalSetClass, &LocalOFTSetOVPOL::classVariable);

TraceModule& SetModule() {
  static TraceModule module("OFTSET");
  return module;
}
// Forces the function's static module into being at start-up rather than at the first trace.
const bool kSetModuleReady = (SetModule(), true);

std::ostream* Traced(uint32_t mode) { return SetModule()->Stream(mode); }

int32_t gLocalCount = 0;
int32_t gSetPolicyCount = 0;
LRUCache* gSharedCache = nullptr;
ObjectFileTableSet* gSharedSet = nullptr;

// A slot of the set: key reference, open count, table.
struct SetSlot {
  int32_t keyReference;
  int32_t openCount;
  CorpusFileTable* table;
};

// Slots are raw bytes in the atom stack, so they are copied in and out instead of being cast to
// the struct.
SetSlot ReadSlot(const char* slot) {
  SetSlot s;
  std::memcpy(&s, slot, sizeof s);
  return s;
}

void WriteSlot(char* slot, const SetSlot& s) { std::memcpy(slot, &s, sizeof s); }

// Leaves the first four bytes, the key reference, alone. With 8-byte pointers the struct takes 16
// bytes, so bytes 4 to 15 are cleared: open count 0 and a null table.
void NewSetSlot(char* slot) { std::memset(slot + 4, 0, sizeof(SetSlot) - 4); }

}  // namespace

// Local policies

LocalOVPOL::LocalOVPOL(AVObj* source, int makeCache, const CapabilityClass* classRecord)
    : OrvaneCapability(source, classRecord ? classRecord : classVariable) {
  ORV_POL_GOAL("LocalOVPOL", "LocalOVPOL");
  ORV_POL_SUBGOAL0(Msg2001);
  // Only a policy made while no other is alive creates the cache. If that one passes makeCache 0,
  // a later one does not make up for it until the count is back at 0.
  if (gLocalCount == 0 && !gSharedCache && makeCache) {
    // Page headers together, pages apart: a page read in place from a mapping touches no page
    // memory of its entry.
    gSharedCache = new LRUCache(PolicyOptions::SharedCacheEntries(),
                                PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(CacheEntry)),
                                static_cast<int32_t>(sizeof(CacheEntry)));
  }
  // Counted last: if creating the cache throws, no destructor runs for this object and the count
  // is still right.
  ++gLocalCount;
}

LocalOVPOL::~LocalOVPOL() {
  if (--gLocalCount > 0) return;
  // A set made without a set policy still holds tables on the cache: it goes first.
  delete gSharedSet;
  gSharedSet = nullptr;
  delete gSharedCache;
  gSharedCache = nullptr;
}

ObjectFileTableSet* LocalOVPOL::ObjectFileTables() {
  ORV_POL_GOAL("LocalOVPOL", "ObjectFileTables");
  // The cache may still be null here; Open then asks for the shared cache at the time of the call.
  if (!gSharedSet) gSharedSet = new ObjectFileTableSet(gSharedCache, nullptr);
  return gSharedSet;
}

LRUCache* LocalOVPOL::SharedCache() { return gSharedCache; }

LocalOFTSetOVPOL::LocalOFTSetOVPOL(AVObj* source, int makeCache) : LocalOVPOL(source, makeCache, classVariable) {
  ORV_POL_GOAL("LocalOFTSetOVPOL", "LocalOFTSetOVPOL");
  ORV_POL_SUBGOAL0(Msg2001);
  ++gSetPolicyCount;
}

LocalOFTSetOVPOL::~LocalOFTSetOVPOL() {
  if (--gSetPolicyCount > 0) return;
  // Runs before the base destructor, so the cache still exists while the tables go. Pointers to
  // the set end here, even if other local policies live on; the next ObjectFileTables call makes a
  // new set.
  delete gSharedSet;
  gSharedSet = nullptr;
}

// The set of object file tables

ObjectFileTableSet::ObjectFileTableSet(LRUCache* lru, const Path* dataPath)
    : AtomStack(64, 8, static_cast<int32_t>(sizeof(SetSlot)), &NewSetSlot, 1), lru_(lru), dataPath_(dataPath) {
  ORV_POL_GOAL("ObjectFileTableSet", "ObjectFileTableSet");
}

ObjectFileTableSet::~ObjectFileTableSet() {
  std::unique_ptr<MapCursor> cursor(CreateCursor());
  char* slot;
  while (cursor->Next(&slot)) {
    SetSlot s = ReadSlot(slot);
    s.openCount = 0;
    delete s.table;
    s.table = nullptr;
    WriteSlot(slot, s);
  }
}

const char* ObjectFileTableSet::ResolveName(const char* directory) {
  ORV_POL_GOAL("ObjectFileTableSet", "ResolveName");
  if (!directory) return nullptr;
  // An absolute name is returned without checking that it exists, so a wrong one shows up only
  // when the table is opened.
  if (directory[0] == '/') return directory;
  // The global data path of the moment: a set outlives the policies that make data paths.
  const Path* path = dataPath_ ? dataPath_ : OrvanePolicy::DataPath();
  if (path) return path->LookupEntry(directory, DirectoryEntry);
  return OSDirectory::EntryExists(directory, DirectoryEntry) ? directory : nullptr;
}

CorpusFileTable* ObjectFileTableSet::Open(const char* directory, int modifiable) {
  ORV_POL_GOAL("ObjectFileTableSet", "Open");
  const char* found = ResolveName(directory);
  if (!found) {
    if (std::ostream* out = Traced(ExitMode)) *out << "ObjectFileTableSet::Open : file table not found\n";
    return nullptr;
  }
  // The lookup result lies in a buffer that the next lookup overwrites.
  const std::string resolved = found;
  ORV_POL_SUBGOAL1(Msg2012, resolved.c_str());
  if (std::ostream* out = Traced(ParamMode)) *out << "ObjectFileTableSet::Open : resolved to " << resolved << '\n';
  char* slot = Map(resolved.c_str(), 0);
  if (!slot) return nullptr;
  SetSlot s = ReadSlot(slot);
  LRUCache* lru = lru_ ? lru_ : LocalOVPOL::SharedCache();
  if (!s.table) {
    try {
      // Opened for writing so that a writer of this process may take it up later; until one
      // does, its readers read it as a file open for reading.
      s.table = CorpusFileTable::Open(resolved.c_str(), lru, nullptr, 1, dataPath_, !modifiable);
      if (s.table && !modifiable) s.table->SetReadOnly(1);
    } catch (const Exception& e) {
      // A writer gets the error; a reader falls through to a second attempt that opens the file
      // non-modifiable.
      if (modifiable) throw;
      if (std::ostream* out = Traced(ExceptionMode)) {
        *out << "Unable to open modifiable file (caught exception ";
        e.Print(*out);
        *out << ").  Trying with modifiable = FALSE\n";
      }
      s.table = nullptr;
    }
    if (!s.table) {
      ORV_POL_SUBGOAL0(Msg2013);
      // If this throws too, the count has not been raised and the slot still has no table, so a
      // later Open starts afresh.
      s.table = CorpusFileTable::Open(resolved.c_str(), lru, nullptr, 0, dataPath_);
    }
  } else if (modifiable) {
    // A writer joining an open table lifts the reading state of its store, then that of the table,
    // for its earlier readers as well. A reader joining gets the table in whatever state it is.
    s.table->Store()->ReadOnlyFor(false);
    s.table->SetReadOnly(0);
  }
  ++s.openCount;
  WriteSlot(Lookup(resolved.c_str(), 0), s);
  return s.table;
}

void ObjectFileTableSet::Close(const char* directory, int force) {
  ORV_POL_GOAL("ObjectFileTableSet", "Close");
  if (std::ostream* out = Traced(EntryMode))
    *out << "ObjectFileTableSet::Close : name = " << (directory ? directory : "") << '\n';
  const char* found = ResolveName(directory);
  if (!found) return;
  const std::string resolved = found;
  char* slot = Lookup(resolved.c_str(), 0);
  if (!slot) return;
  SetSlot s = ReadSlot(slot);
  if (s.openCount <= 0) return;
  // After two Opens the count is 2: a plain Close leaves 1 and keeps the table, a second deletes
  // it. With force the first Close deletes it, and the pointer the other opener holds is no longer
  // valid.
  if (--s.openCount == 0 || force) {
    delete s.table;
    s.table = nullptr;
    s.openCount = 0;
  }
  // The slot stays in the set with a null table, ready for the next Open of this directory.
  WriteSlot(Lookup(resolved.c_str(), 0), s);
}

}  // namespace orvane
