// The merge's phrase block under any phrases: the first byte sizes the block, then each
// phrase is a length byte and that many component bytes. Every phrase that fits the block and
// whose components all translate must arrive in the destination with exactly its translated
// components, in ascending order of its first code when the block filled once; the others are
// counted, never entered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "corpus/trmmerge.h"
#include "ovkit/intseqcache.h"

using namespace orvane;

[[noreturn]] void Fail(int line) {
  std::fprintf(stderr, "termmerge: check at line %d failed\n", line);
  std::abort();
}

namespace {

using Codes = std::vector<uint32_t>;

class Components : public IntSeqIterator {
 public:
  explicit Components(const Codes& codes) : codes_(codes) {}
  bool Next(int32_t* element) override {
    if (at_ >= codes_.size()) return false;
    *element = static_cast<int32_t>(codes_[at_++]);
    return true;
  }
  bool HasMore() override { return at_ < codes_.size(); }

 private:
  const Codes& codes_;
  size_t at_ = 0;
};

// Phrases by index; a record's first word is the index.
class Store : public TermStore {
 public:
  Store() : TermStore(nullptr) {}
  void Save() override {}
  uint32_t GetVersionKey() override { return 0; }
  const CreationStamp* GetFileRecord() override { return nullptr; }
  void Clear() override {}
  int AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) override {
    Codes key(codes, codes + n);
    if (!order.empty() && key[0] < last) ordered = false;
    last = key[0];
    order.push_back(key);
    auto [it, added] = entered.emplace(key, 5000 + static_cast<uint32_t>(entered.size()));
    *record = {it->second, 0, 0};
    return 1;
  }
  int FindTerm(const uint32_t*, int32_t, TermRecord*) override { return 0; }
  IntSeqIterator* NewComponentIterator(const uint32_t* location) override {
    return new Components(phrases.at(location[0]));
  }
  TermRecordIterator* NewTermIterator() override {
    struct All : TermRecordIterator {
      explicit All(Store* s) : store(s) {}
      bool Next(TermRecord* r) override {
        if (at >= store->phrases.size()) return false;
        *r = {1000 + at, at, 0};
        ++at;
        return true;
      }
      Store* store;
      uint32_t at = 0;
    };
    return new All(this);
  }
  int32_t IsReadOnly() override { return 0; }

  std::vector<Codes> phrases;
  std::map<Codes, uint32_t> entered;
  std::vector<Codes> order;
  uint32_t last = 0;
  bool ordered = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Store source, destination;
  for (size_t i = 1; i < size;) {
    size_t n = data[i++] % 40;
    Codes codes;
    for (; n > 0 && i < size; --n) codes.push_back(data[i++]);
    source.phrases.push_back(codes);
  }
  std::vector<uint32_t> block(256);
  const int32_t bytes = 16 + data[0] * 3;
  MapTermMerge merge(&source, &destination, block.data(), bytes);
  // Words 0 to 199 translate (in reverse, so that the destination order differs).
  for (uint32_t w = 0; w < 200; ++w) merge.Record(w, 400 - w);
  merge.Merge();

  int32_t expectSkipped = 0, expectEntered = 0;
  for (uint32_t p = 0; p < source.phrases.size(); ++p) {
    const Codes& codes = source.phrases[p];
    bool known = !codes.empty();
    Codes translated;
    for (uint32_t c : codes) {
      if (c >= 200) known = false;
      translated.push_back(400 - c);
    }
    uint32_t out;
    const bool fits = static_cast<int32_t>(8 + 4 * codes.size() + 4) <= (bytes & ~3);
    if (codes.empty()) continue;
    // Too long for the block: refused, whatever its components.
    if (!fits) {
      if (merge.Translate(&out, 1000 + p)) Fail(__LINE__);
      continue;
    }
    if (!known) {
      ++expectSkipped;
      if (merge.Translate(&out, 1000 + p)) Fail(__LINE__);
      continue;
    }
    ++expectEntered;
    if (!merge.Translate(&out, 1000 + p)) Fail(__LINE__);
    auto it = destination.entered.find(translated);
    if (it == destination.entered.end() || it->second != out) Fail(__LINE__);
  }
  if (merge.Counts().untranslated != expectSkipped || merge.Counts().phrases != expectEntered) Fail(__LINE__);
  // One filling: the whole destination order is ascending.
  if (merge.Buffer().Flushes() <= 1 && !destination.ordered) Fail(__LINE__);
  return 0;
}
