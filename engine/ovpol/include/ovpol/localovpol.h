// Local program policies: the shared LRU cache and the shared set of object file tables.
#pragma once

#include "ovkit/api.h"
#include "ovkit/atoms.h"
#include "ovpol/policy.h"

namespace orvane {

class CorpusFileTable;
class LRUCache;
class ObjectFileTableSet;

class ORV_API LocalOVPOL : public OrvaneCapability {
 public:
  LocalOVPOL(AVObj* source, int makeCache, const CapabilityClass* classRecord = nullptr);
  ~LocalOVPOL() override;
  static ObjectFileTableSet* ObjectFileTables();
  static LRUCache* SharedCache();
  static CapabilityClass* classVariable;
};

class ORV_API LocalOFTSetOVPOL : public LocalOVPOL {
 public:
  LocalOFTSetOVPOL(AVObj* source, int makeCache);
  ~LocalOFTSetOVPOL() override;
  static CapabilityClass* classVariable;
};

// Atoms: the resolved database directories; slot: key reference, open count, table.
class ORV_API ObjectFileTableSet : public AtomStack {
 public:
  ObjectFileTableSet(LRUCache* lru, const Path* dataPath);
  ~ObjectFileTableSet() override;
  virtual const char* ResolveName(const char* directory);
  virtual CorpusFileTable* Open(const char* directory, int modifiable);
  virtual void Close(const char* directory, int force);

 private:
  LRUCache* lru_;
  const Path* dataPath_;
};

}  // namespace orvane
