// The corpus table of the local database policy: the databases are the folders on the
// database search path whose object file table holds the four database roles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corpus/locctbl.h"
#include "ovkit/api.h"

namespace orvane {

class DatabaseRolePolicy;
class ObjectFileTableSet;
class OSDirectory;
class Path;

class ORV_API LocalDBI : public LocalCorpusTable, private LocalCorpusTableOwner {
 public:
  // Neither the role policy nor the table set is owned; the corpus list may be null.
  LocalDBI(DatabaseRolePolicy* rolePolicy, ObjectFileTableSet* tableSet, const char* const* corpusList);
  ~LocalDBI() override;

  // The engine's database search path.
  const Path* SearchPath() const;

  // A new corpus for a database name, or null when the name is no database.
  CorpusInterface* OpenCorpusByName(const char* name, int32_t mode);

  DatabaseRolePolicy* RolePolicy() const { return rolePolicy_; }
  ObjectFileTableSet* TableSet() const { return tableSet_; }

  // The databases in search-path order, the subfolders of each folder in listing order.
  class NameIterator : public CorpusNameIterator {
   public:
    explicit NameIterator(LocalDBI* table);
    ~NameIterator() override;
    bool Next(const char** name, CorpusInterface** corpus) override;
    bool NextName(const char** name);

   private:
    LocalDBI* table_;
    int32_t nextDirectory_ = 0;
    std::unique_ptr<OSDirectory> directory_;
    std::string name_;
  };

 private:
  // LocalCorpusTableOwner
  const char* ResolveName(const char* name) override;
  CorpusInterface* OpenCorpus(const char* canonicalName, int32_t mode) override;
  void CloseCorpus(CorpusTableEntry entry) override;
  CorpusNameIterator* StartNameIteration() override;
  intptr_t HandleRequest(void* request) override;

  DatabaseRolePolicy* rolePolicy_;
  ObjectFileTableSet* tableSet_;
};

}  // namespace orvane
