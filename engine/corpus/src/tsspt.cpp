/*
 * Creates, loads, saves and releases term stores as objects of an object file, and builds document
 * sets and term caches. A role number selects the support for an object, and the version key kept
 * with a store decides which of two classes opens it. The document set functions check their
 * arguments, take the morpher from the term store and pass a newly built manager to a compiler. A
 * capability class is set up during static initialization.
 */
#include "corpus/tsspt.h"

#include <cstring>

#include "corpus/dscomplr.h"
#include "corpus/nlppolicy.h"
#include "corpus/termspace.h"
#include "corpus/trmcache.h"
#include "morpher/morpher.h"
#include "ovkit/exception.h"
#include "ovkit/version.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

CapabilityClass gSimpleDatabaseClass{{"SimpleDatabasePolicy::Capability", 7, 0, 0}, &OrvaneCapability::classVariable};

}  // namespace

// This null is a constant initializer and so is in place before InitializeClass runs below; it
// cannot wipe out what that call stores through the pointer's address.
CapabilityClass* SimpleDatabasePolicy::Capability::classVariable = nullptr;

namespace {
// The constant exists so that its initializer runs the call at program start. The class record is
// defined above it in the same file.
const int kSimpleDatabaseClassReady =
    OrvaneCapability::InitializeClass(&gSimpleDatabaseClass, &SimpleDatabasePolicy::Capability::classVariable);
}  // namespace

// A null class record stands for this class's own; a derived class passes its own record instead.
SimpleDatabasePolicy::Capability::Capability(AVObj* source, const CapabilityClass* classRecord)
    : OrvaneCapability(source, classRecord ? classRecord : classVariable) {}

bool IsOldTermStoreKey(uint32_t versionKey) { return Version::MatchesKey(versionKey, OldTermSpace::kTag); }

// TermStoreObjectPolicy

void* TermStoreObjectPolicy::NewObject(ObjectFileTable*, void* file) {
  // The result goes through a TermStore pointer before it becomes void*. SaveObject and
  // ReleaseObject cast back to TermStore*, so the address must be that of the TermStore part.
  TermStore* store = DocSetTermCreation::CreateTermStore(static_cast<OSFile*>(file), morpher_);
  return store;
}

void* TermStoreObjectPolicy::ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol,
                                        int modifiable, const CreationStamp** stampOut) {
  // The morpher is loaded first because both store classes take it in their constructors. Without
  // a table or a morpher support it stays null.
  auto* morpher = static_cast<Morpher*>(table && morpherSupport_
                                            ? table->LoadObject(MorpherRole, morpherSupport_, modifiable)
                                            : nullptr);
  TermStore* store;
  // The file word is the version key that SaveObject wrote behind the stamp. A key with the old
  // tag opens an OldTermSpace, any other a TermSpace.
  if (IsOldTermStoreKey(static_cast<uint32_t>(symbol->file.fileWord))) {
    auto* old = new OldTermSpace(morpher, LocalOVPOL::SharedCache(), record->file);
    if (modifiable) old->SetOwnModifiable(1);
    store = old;
  } else {
    auto* space = new TermSpace(morpher, LocalOVPOL::SharedCache(), record->file);
    if (modifiable) space->SetOwnModifiable(1);
    store = space;
  }
  // The caller receives the pointer from GetFileRecord and not a copy of the stamp.
  if (stampOut) *stampOut = store->GetFileRecord();
  return store;
}

void TermStoreObjectPolicy::SaveObject(void* object, CreationStamp* symbolStamp) {
  auto* store = static_cast<TermStore*>(object);
  // A null or read-only store is left unsaved, and the symbol's stamp stays as it was.
  if (!store || store->IsReadOnly()) return;
  // Saving comes first, so that the stamp and key copied below describe the store as saved.
  store->Save();
  if (!symbolStamp) return;
  *symbolStamp = *store->GetFileRecord();
  // The stamp passed in must lie inside a symbol entry, because the four bytes after it are
  // written as well.
  const uint32_t key = store->GetVersionKey();
  // The file word follows the stamp in the entry.
  std::memcpy(reinterpret_cast<char*>(symbolStamp) + sizeof(CreationStamp), &key, 4);
}

void TermStoreObjectPolicy::ReleaseObject(void* object) { delete static_cast<TermStore*>(object); }

// TermStoreRoles

TermStoreRoles::TermStoreRoles(ObjectFileSupport* morpherSupport)
    : morpherSupport_(morpherSupport), termStore_(new TermStoreObjectPolicy(morpherSupport)) {}

TermStoreRoles::~TermStoreRoles() = default;

// The term store policy belongs to this object, while the morpher support is only handed through.
// Other roles get null.
ObjectFileSupport* TermStoreRoles::SupportOf(const ObjectRole& role) {
  if (role.number == TermUniverseRole.number) return termStore_.get();
  if (role.number == MorpherRole.number) return morpherSupport_;
  return nullptr;
}

// DocSetTermCreation

TermSpace* DocSetTermCreation::CreateTermStore(OSFile* file, Morpher* morpher) {
  // A page size option of zero or less falls back to 8192 bytes.
  const int32_t pageSize = PolicyOptions::CachingPageSize > 0 ? PolicyOptions::CachingPageSize : 8192;
  return new TermSpace(morpher, LocalOVPOL::SharedCache(), pageSize, file);
}

namespace {

// Checks the policy before the store, under the caller's operation name. The morpher returned may
// be null if the store has none.
Morpher* MorpherOf(PrivateNLPPolicy* nlp, TermStore* store, const char* operation) {
  if (!nlp) InvalidArgumentError("(nlpPolicy != 0)", operation);
  if (!store) InvalidArgumentError("(termStore != 0)", operation);
  return store->GetLexicons();
}

// The set takes the manager over; a set that cannot be made leaves nothing behind.
DocSetCompiler* NewSet(NLPManager* manager, TermStore* store, int withFieldIndex) {
  if (!manager) return nullptr;
  // The guard deletes the manager if the compiler's constructor throws. It lets go only once the
  // set exists, or the manager would have two owners.
  std::unique_ptr<NLPManager> owned(manager);
  auto* set = new DocSetCompiler(manager, store, withFieldIndex);
  owned.release();
  return set;
}

}  // namespace

DocSetCompiler* DocSetTermCreation::CreateDocSet(PrivateNLPPolicy* nlp, std::istream* input, TermStore* store,
                                                 int skipNumbers, const char* streamName, int withFieldIndex,
                                                 int split) {
  Morpher* morpher = MorpherOf(nlp, store, "DocSetNLPPolicy::CreateDocSet");
  return NewSet(nlp->BuildSimpleManager(input, skipNumbers, AcceptAllFieldsByOption(), morpher, streamName, nullptr,
                                        split),
                store, withFieldIndex);
}

DocSetCompiler* DocSetTermCreation::CreateFieldDocSet(PrivateNLPPolicy* nlp, std::istream* input, TermStore* store,
                                                      int skipNumbers, DBInfo* dbInfo, const char* streamName,
                                                      int withFieldIndex, int split) {
  Morpher* morpher = MorpherOf(nlp, store, "DocSetNLPPolicy::CreateFieldDocSet");
  // Checked before BuildFieldManager runs, so a missing dbInfo fails with nothing built.
  if (!dbInfo) InvalidArgumentError("(dbInfo != 0)", "DocSetNLPPolicy::CreateFieldDocSet");
  return NewSet(nlp->BuildFieldManager(input, skipNumbers, morpher, dbInfo, streamName, split), store,
                withFieldIndex);
}

TermCache* DocSetTermCreation::CreateTermCache(OSFile* file, int32_t owner) {
  const int32_t pageSize = PolicyOptions::CachingPageSize > 0 ? PolicyOptions::CachingPageSize : 8192;
  // The page size must exceed the size of one cache element, or the TermCache constructor raises
  // an argument error.
  return new TermCache(file, owner, pageSize);
}

}  // namespace orvane
