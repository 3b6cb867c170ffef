// Object files for the tests: each is a store of its own, whose object names the file and
// carries the store's creation stamp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovpol/objectft.h"

namespace orvane::testing {

constexpr int32_t kPage = 1024;

struct TestObject {
  std::string name;
  CreationStamp stamp;
};

inline CreationStamp MakeObjectFile(const std::string& path) {
  OSFile file(path.c_str(), 2, kOpenCreate | kOpenTruncate);
  BackingStore store(&file, kPage, true);
  store.Save();
  return store.creationStamp;
}

inline std::string BaseName(const std::string& name) {
  size_t at = name.find_last_of("\\/");
  return at == std::string::npos ? name : name.substr(at + 1);
}

class TestSupport : public ObjectFileSupport {
 public:
  void* ReadObject(ObjectFileTable*, ObjectRecord* record, ObjectSymbol*, int, const CreationStamp** stampOut) override {
    BackingStore store(record->file);
    return Made(record->file->Name(), store.creationStamp, stampOut);
  }
  void* FindOpenObject(ObjectFileTable*, const char* fileName, const Path* objectPath, ObjectRecord*, ObjectSymbol*,
                       int, const CreationStamp** stampOut) override {
    if (!openElsewhere) return nullptr;
    OSFile file(objectPath->EnsureEntry(fileName, FileEntry), 0, 0);
    BackingStore store(&file);
    return Made(fileName, store.creationStamp, stampOut);
  }
  void ReleaseObject(void* object) override {
    ++releases;
    delete static_cast<TestObject*>(object);
  }

  int loads = 0;
  int releases = 0;
  bool noStamp = false;
  bool openElsewhere = false;

 private:
  void* Made(const std::string& name, const CreationStamp& stamp, const CreationStamp** stampOut) {
    ++loads;
    auto* o = new TestObject{BaseName(name), stamp};
    *stampOut = noStamp ? nullptr : &o->stamp;
    return o;
  }
};

// The base names of the role's objects, in the order the table hands them out.
inline std::vector<std::string> Names(ObjectFileTable& table, const ObjectRole& role, TestSupport& support) {
  std::unique_ptr<ObjectRole_Iterator> it(table.StartRoleIteration(role, &support, 0));
  std::vector<std::string> names;
  void* object;
  while (it->NextObject(&object)) names.push_back(object ? static_cast<TestObject*>(object)->name : "");
  return names;
}

inline void RegisterPlainFile(ObjectFileTable& table, const char* name) { table.RegisterFileName(name, nullptr, 0); }

}  // namespace orvane::testing
