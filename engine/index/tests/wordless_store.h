// A term store without words, for test databases whose documents are found by element alone;
// its support hands one out for the term-universe role.
#pragma once

#include "corpus/termstore.h"
#include "ovpol/objectft.h"

namespace orvane::testing {

class WordlessTermStore : public TermStore {
 public:
  explicit WordlessTermStore(Morpher* morpher = nullptr, int32_t readOnly = 1)
      : TermStore(morpher), readOnly_(readOnly) {}
  void Save() override {}
  uint32_t GetVersionKey() override { return 0; }
  const CreationStamp* GetFileRecord() override { return nullptr; }
  void Clear() override {}
  int AddTerm(const uint32_t*, int32_t, TermRecord*) override { return 0; }
  int FindTerm(const uint32_t*, int32_t, TermRecord*) override { return 0; }
  IntSeqIterator* NewComponentIterator(const uint32_t*) override { return nullptr; }
  TermRecordIterator* NewTermIterator() override { return nullptr; }
  int32_t IsReadOnly() override { return readOnly_; }
  int marker = 42;

 private:
  int32_t readOnly_;
};

class WordlessTermStoreSupport : public ObjectFileSupport {
 public:
  void* ReadObject(ObjectFileTable*, ObjectRecord*, ObjectSymbol*, int, const CreationStamp** stampOut) override {
    *stampOut = nullptr;
    return static_cast<TermStore*>(new WordlessTermStore);
  }
  void ReleaseObject(void* object) override { delete static_cast<TermStore*>(object); }
};

}  // namespace orvane::testing
