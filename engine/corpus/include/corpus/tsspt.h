// The term store's place among a database's objects: the "term universe" role's object
// support, which makes a new term space or reopens the kind of store the table's entry names,
// the creation operations of the document-set policy that concern terms, and the capability
// class of the simple database policy.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "ovkit/api.h"
#include "ovpol/objectft.h"
#include "ovpol/policy.h"

namespace orvane {

class DBInfo;
class DocSetCompiler;
class LRUCache;
class Morpher;
class PrivateNLPPolicy;
class OSFile;
class TermCache;
class TermSpace;
class TermStore;

// Objects it hands out are TermStore pointers; the morpher's support must hand out Morpher
// pointers.
class ORV_API TermStoreObjectPolicy : public ObjectFileSupport {
 public:
  // The support of the morpher role (3); not owned.
  explicit TermStoreObjectPolicy(ObjectFileSupport* morpherSupport) : morpherSupport_(morpherSupport) {}

  // A new term space on the file (the argument, an OSFile) with the policy's morpher.
  void* NewObject(ObjectFileTable* table, void* file) override;
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                   const CreationStamp** stampOut) override;
  // Writes the store and then its file record and version key into the entry (stamp, then
  // the file word after it); a read-only store leaves the entry alone.
  void SaveObject(void* object, CreationStamp* symbolStamp) override;
  void ReleaseObject(void* object) override;

  void SetMorpher(Morpher* morpher) { morpher_ = morpher; }
  Morpher* GetMorpher() const { return morpher_; }
  ObjectFileSupport* MorpherSupport() const { return morpherSupport_; }

 private:
  ObjectFileSupport* morpherSupport_;
  Morpher* morpher_ = nullptr;
};

// True when the key kept for a term store names the older format.
ORV_API bool IsOldTermStoreKey(uint32_t versionKey);

// The supports of the term roles: the morpher's (given) and the term store's (owned).
class ORV_API TermStoreRoles {
 public:
  explicit TermStoreRoles(ObjectFileSupport* morpherSupport);
  virtual ~TermStoreRoles();
  // The support of a role, or null for a role it has none for.
  virtual ObjectFileSupport* SupportOf(const ObjectRole& role);
  TermStoreObjectPolicy* TermStorePolicy() const { return termStore_.get(); }

 private:
  ObjectFileSupport* morpherSupport_;
  std::unique_ptr<TermStoreObjectPolicy> termStore_;
};

// The creation operations of the document-set policy that concern terms.
struct ORV_API DocSetTermCreation {
  // A new term space with the engine's shared page cache and page size.
  static TermSpace* CreateTermStore(OSFile* file, Morpher* morpher);
  // A document set over the input whose manager the NLP part builds with the store's morpher:
  // a plain one with the environment's default field map, or a field-wise one whose plan is
  // the database information. Null when no field scan fits the input. The set owns the
  // manager; the store and the input stay the caller's.
  static DocSetCompiler* CreateDocSet(PrivateNLPPolicy* nlp, std::istream* input, TermStore* store,
                                      int skipNumbers, const char* streamName, int withFieldIndex, int split);
  static DocSetCompiler* CreateFieldDocSet(PrivateNLPPolicy* nlp, std::istream* input, TermStore* store,
                                           int skipNumbers, DBInfo* dbInfo, const char* streamName,
                                           int withFieldIndex, int split);
  static TermCache* CreateTermCache(OSFile* file, int32_t owner);
};

namespace SimpleDatabasePolicy {
class ORV_API Capability : public OrvaneCapability {
 public:
  // A null class record is the class's own.
  Capability(AVObj* source, const CapabilityClass* classRecord);
  static CapabilityClass* classVariable;
};
}  // namespace SimpleDatabasePolicy

}  // namespace orvane
