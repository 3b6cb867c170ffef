// Object file tables: the objects of a database, registered by role in its ".oft" table and
// loaded on demand through their supports.
#pragma once

#include <cstdint>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/filetable.h"
#include "ovkit/mapping.h"
#include "ovkit/stackseq.h"

namespace orvane {

class ObjectFileTable;
class ObjectFileSupport;

struct ObjectRole {
  int32_t number;
  const msgtable::MessageFragment* name;
};

extern ORV_API const ObjectRole LanguageRole;            // 0, 3019 "language"
extern ORV_API const ObjectRole CoreLexiconRole;         // 1, 3020 "core lexicon"
extern ORV_API const ObjectRole LocalLexiconRole;        // 2, 3021 "local lexicon"
extern ORV_API const ObjectRole MorpherRole;             // 3, 3022 "morpher"
extern ORV_API const ObjectRole TermUniverseRole;        // 4, 4004 "term universe"
extern ORV_API const ObjectRole StatisticsRole;          // 5, 8087 "statistics"
extern ORV_API const ObjectRole TrainingStatisticsRole;  // 6, 8088 "training statistics"
extern ORV_API const ObjectRole PostingsRole;            // 7, 8089 "postings"
extern ORV_API const ObjectRole SubdocsRole;             // 8, 8091 "subdocs"
extern ORV_API const ObjectRole DatabaseInfoRole;        // 9, 8092 "database info"
extern ORV_API const ObjectRole MergePostingsRole;       // 10, 8093 "merge postings"
extern ORV_API const ObjectRole FieldPostingsRole;       // 18, 8090 "field postings"
extern ORV_API const ObjectRole JapaneseDictionaryRole;  // 99, 3023
extern ORV_API const ObjectRole IllegalObjectRole;       // -1, 2015 "<illegal object>"
extern ORV_API const ObjectRole UnknownObjectRole;       // -2, 2016 "<unknown object>"

// A symbol of an object file table: the file-table part and the index of its object record.
struct ObjectSymbol {
  FileSymbol file;  // the file word holds the version key of the object kept in the file
  int32_t objectIndex;
};

struct ObjectRecord {
  void* object;
  OSFile* file;
  ObjectFileSupport* support;
};

class ORV_API ObjectFileSupport {
 public:
  virtual ~ObjectFileSupport() = default;
  virtual void* NewObject(ObjectFileTable* table, void* argument) { (void)table; (void)argument; return nullptr; }
  virtual void* LoadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol,
                           const Path* objectPath, int modifiable, const CreationStamp** stampOut);
  virtual void* ReadObject(ObjectFileTable* table, ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                           const CreationStamp** stampOut);
  virtual void* FindOpenObject(ObjectFileTable* table, const char* fileName, const Path* objectPath,
                               ObjectRecord* record, ObjectSymbol* symbol, int modifiable,
                               const CreationStamp** stampOut);
  virtual void SaveObject(void* object, CreationStamp* symbolStamp) { (void)object; (void)symbolStamp; }
  virtual void ReleaseObject(void* object) { (void)object; }
};

class ORV_API ObjectRole_Iterator {
 public:
  ObjectRole_Iterator(ObjectFileTable* table, ObjectFileSupport* support, int modifiable, const ObjectRole& role);
  virtual ~ObjectRole_Iterator() = default;
  virtual bool NextObject(void** object);
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  ObjectFileTable* table_;
  ObjectFileSupport* support_;
  int32_t modifiable_;
  ObjectRole role_;
  MapSlot slot_;
};

class ORV_API ObjectFileTable : public FileTable {
 public:
  static constexpr const char* kTag = "OFT";
  static constexpr int kVersion = 0;

  ObjectFileTable(LRUCache* lru, int32_t pageSize, OSFile* file, int ownsFile, const Path* objectPath,
                  int32_t symbolSize, ChangeNotifier* notifier);
  ObjectFileTable(LRUCache* lru, OSFile* file, int ownsFile, const Path* objectPath, ChangeNotifier* notifier);
  ~ObjectFileTable() override;

  void Clear() override;
  void InitializeSymbol(char* symbol) override;
  int32_t Extract(int32_t keyReference, int32_t offset, int32_t length, TxBuffer& buffer,
                  const Path* searchPath) override;
  virtual ObjectSymbol* RegisterObject(const char* fileName, const CreationStamp* stamp, const ObjectRole& role,
                                       void* object, OSFile* file, ObjectFileSupport* support, int32_t fileWord);
  virtual void* LookupObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable);
  virtual void* EnsureObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable);
  virtual bool HasRole(const ObjectRole& role);
  virtual ObjectRole_Iterator* StartRoleIteration(const ObjectRole& role, ObjectFileSupport* support,
                                                 int modifiable);
  virtual void* LoadObject(const ObjectRole& role, ObjectFileSupport* support, int modifiable);

  void SaveIn(int restart) override;  // "Save"
  uint32_t VersionKey() const override;

  // Symbol pointers lie in cached pages: they hold until the next page is fetched.
  ObjectRecord* LookupRole(const ObjectRole& role, ObjectSymbol** symbol);
  void* FindObjectInfo(ObjectRecord* record, ObjectSymbol* symbol, ObjectFileSupport* support, int modifiable,
                       const ObjectRole& role);

  // The record of an object index, or null for an index without one.
  ObjectRecord* RecordAt(int32_t index);
  // An object file is named relative to the table's folder, without "..": a table that names
  // any other file is refused, so that no table makes the engine open files elsewhere.
  static bool IsObjectFileName(const char* fileName);

  const Path* ObjectPath() const { return objectPath_; }
  void SetObjectPath(const Path* path) { objectPath_ = path; }
  LinStkMap& RoleMap() { return roleMap_; }

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 protected:
  // Releases every loaded object through its support and deletes the records' files.
  void ReleaseObjects();
  void ReleaseRecord(int32_t index);
  // The object of a record being loaded: kept when its file carries the registered stamp.
  void* Loaded(int32_t index, const ObjectSymbol& symbol, void* object, const CreationStamp* stamp,
               const char* fileName);

  LinStkMap roleMap_;
  StackSeq records_;
  const Path* objectPath_;
  OSFile* file_;
  int32_t ownsFile_;
};

class CouldNotFindObjectException : public Exception {
 public:
  CouldNotFindObjectException() : Exception("ObjectFileTable::EnsureObject", "CouldNotFindObjectException", 1) {}
  CouldNotFindObjectException(const CouldNotFindObjectException&) = default;
};

}  // namespace orvane
