// The database policies the engine creates by class name: the database policy, which keeps
// one setting that also answers for its store policy, and the build policy above it, whose
// build steps the index builder supplies.
#pragma once

#include <cstdint>

#include "corpus/tsspt.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API DatabasePolicy : public SimpleDatabasePolicy::Capability {
 public:
  // A null class record is DatabasePolicy's own.
  DatabasePolicy(AVObj* source, int32_t setting, const CapabilityClass* classRecord = nullptr);
  ~DatabasePolicy() override = default;

  // Opens a database for the policy; the index side supplies it.
  virtual void* OpenDatabase(void* a, void* b) = 0;
  // What GetSetting answers, asked through the table of operations.
  virtual int32_t GetStorePolicy() { return GetSetting(); }
  virtual void* GetCorpusTable() = 0;
  virtual int32_t GetSetting() { return setting_; }

  static CapabilityClass* classVariable;

 private:
  int32_t setting_;
};

class ORV_API BuildDBPolicy : public DatabasePolicy {
 public:
  BuildDBPolicy(AVObj* source, int32_t setting, const CapabilityClass* classRecord = nullptr);

  // The build steps, from a field scan, a list of files, a stream and a document set, and
  // the database's field plan and field scan.
  virtual void* BuildCorpusFromScan(void* scan, void* options) = 0;
  virtual void* BuildCorpusFromFiles(void* files, void* options) = 0;
  virtual void* BuildCorpusFromStream(void* stream, void* options) = 0;
  virtual void* BuildCorpusFromDocuments(void* documents, void* options) = 0;
  virtual void* CreateDBFieldPlan(void* options) = 0;
  virtual void* CreateFieldScan(void* input, void* options) = 0;

  static CapabilityClass* classVariable;
};

}  // namespace orvane
