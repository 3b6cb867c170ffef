// Opening a built database: the makers of its stored objects by role, the database policy
// that finds a database's object file table and wraps its objects in an indexed corpus, and
// that corpus, which owns its place in the object file tables.
#pragma once

#include <cstdint>
#include <memory>

#include "index/ixcorpus.h"
#include "ovkit/api.h"
#include "ovpol/objectft.h"

namespace orvane {

class CorpusTable;
class DatabaseRolePolicy;
class LocalDBI;
class LocalOFTSetOVPOL;
class LocalOVPOL;
class LRUCache;
class ObjectFileTableSet;
class OSFile;
class Path;

// The maker of one kind of stored object: makes a new one on an empty file, opens a stored
// one by the version key in its symbol, saves it into its file and deletes it.
class ORV_API RoleMaker : public ObjectFileSupport {
 public:
  explicit RoleMaker(DatabaseRolePolicy* policy) : policy_(policy) {}

  // A new object on the file (an empty one, owned by the table's record).
  virtual void* New(ObjectFileTable* table, OSFile* file, int modifiable) = 0;
  // The object stored in the record's file.
  virtual void* Read(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable) = 0;
  virtual uint32_t VersionKeyOf(void* object) = 0;
  // The creation stamp of the object's file (held by the object), or null when it has none.
  virtual const CreationStamp* StampOf(void* object) = 0;
  // Writes the object into its file when it is writable.
  virtual void Save(void* object) = 0;
  virtual void Delete(void* object) = 0;

  // The entry gets the stamp of the object's file and, in the file word after it, the version key.
  // Every object read hands back its file's stamp, which the table checks against the entry's.
  void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                   const CreationStamp** stampOut) final {
    void* object = Read(table, record, symbol, modifiable);
    *stampOut = object ? StampOf(object) : nullptr;
    return object;
  }
  void SaveObject(void* object, CreationStamp* symbolStamp) override;
  void ReleaseObject(void* object) override { Delete(object); }

  DatabaseRolePolicy* Policy() const { return policy_; }

 protected:
  DatabaseRolePolicy* policy_;
};

// The role policy: one maker per kind of stored object of a database.
class ORV_API DatabaseRolePolicy {
 public:
  // The term store maker stays the caller's; without one the policy keeps a term store
  // support of its own (term stores without a morpher).
  DatabaseRolePolicy(LRUCache* lru, int32_t pageSize, ObjectFileSupport* termStoreMaker);
  DatabaseRolePolicy(const DatabaseRolePolicy&) = delete;
  DatabaseRolePolicy& operator=(const DatabaseRolePolicy&) = delete;
  virtual ~DatabaseRolePolicy();

  // 1 when the table finds the database information, statistics, term universe and
  // subdocument objects, in this order.
  static int HasDatabaseObjects(DatabaseRolePolicy* policy, ObjectFileTable* table, int mode);
  // 1 when the table has entries for those four roles.
  static int HasDatabaseRoles(DatabaseRolePolicy* policy, ObjectFileTable* table);

  // Makes the object of a role through its maker on a new file of the table's folder and
  // registers it; the table's save writes it.
  void* CreateObject(ObjectFileTable* table, const ObjectRole& role, RoleMaker* maker, const char* fileName);
  // The same through a support's own new operation (its save writes the entry's file word).
  void* CreateObject(ObjectFileTable* table, const ObjectRole& role, ObjectFileSupport* support,
                     const char* fileName);

  LRUCache* PageCache() const { return lru_; }
  int32_t PageSize() const { return pageSize_; }

  RoleMaker* TrainingStatisticsMaker() const { return training_.get(); }
  RoleMaker* StatisticsMaker() const { return statistics_.get(); }
  RoleMaker* PostingsMaker() const { return postings_.get(); }
  RoleMaker* FieldPostingsMaker() const { return fieldPostings_.get(); }
  RoleMaker* SubdocMaker() const { return subdocs_.get(); }
  RoleMaker* DatabaseInfoMaker() const { return dbinfo_.get(); }
  // Opens only: the merge postings of a merge build.
  RoleMaker* TermFrequenciesMaker() const { return termFrequencies_.get(); }
  ObjectFileSupport* TermUniverseMaker() const { return termUniverse_.get(); }

 private:
  LRUCache* lru_;
  int32_t pageSize_;
  std::unique_ptr<RoleMaker> training_;
  std::unique_ptr<RoleMaker> statistics_;
  std::unique_ptr<RoleMaker> postings_;
  std::unique_ptr<RoleMaker> fieldPostings_;
  std::unique_ptr<RoleMaker> subdocs_;
  std::unique_ptr<RoleMaker> dbinfo_;
  std::unique_ptr<RoleMaker> termFrequencies_;
  std::unique_ptr<ObjectFileSupport> ownTermStores_;
  std::unique_ptr<ObjectFileSupport> termUniverse_;
};

// A database's indexed corpus over the objects of its corpus file table.
class ORV_API LocalIndexedCorpus : public DatabaseCorpus {
 public:
  // The term universe and the statistics must be there; the other objects may be missing.
  LocalIndexedCorpus(DatabaseRolePolicy* policy, const char* name, CorpusFileTable* table, int update,
                     int ownsTable, ObjectFileTableSet* tableSet);
  ~LocalIndexedCorpus() override;

  void Save() override;
  // The entries of the table that have no stored position.
  int32_t CountUnplacedObjects() override;

 private:
  CorpusFileTable* ownTable_;
  int32_t ownsTable_;
  ObjectFileTableSet* tableSet_;
};

// The database policy of locally opened databases.
class ORV_API PrivateDBPolicy {
 public:
  // The term store maker stays the caller's.
  PrivateDBPolicy(void* capability, CorpusTable* corpusTable, ObjectFileSupport* termStoreMaker = nullptr);
  PrivateDBPolicy(const PrivateDBPolicy&) = delete;
  PrivateDBPolicy& operator=(const PrivateDBPolicy&) = delete;
  virtual ~PrivateDBPolicy();

  // Raises the path exception for a database without an object file table.
  virtual DatabaseCorpus* OpenCorpus(const char* name, int update);
  virtual DatabaseCorpus* LocalOpenCorpus(const char* name, const char* tableName, int update,
                                          const Path* pathInfo);
  // Made on first use; null without an object file table set.
  virtual CorpusTable* GetCorpusTable();

  DatabaseRolePolicy* RolePolicy() const { return rolePolicy_.get(); }
  ObjectFileTableSet* TableSet() const { return tableSet_; }

 private:
  void* capability_;
  CorpusTable* corpusTable_;
  bool ownsCorpusTable_ = false;
  std::unique_ptr<LocalOVPOL> programPolicy_;
  std::unique_ptr<DatabaseRolePolicy> rolePolicy_;
  std::unique_ptr<LocalOFTSetOVPOL> tableSetPolicy_;
  ObjectFileTableSet* tableSet_;
};

}  // namespace orvane
