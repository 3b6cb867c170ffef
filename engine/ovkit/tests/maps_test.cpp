#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "ovkit/hshstkmap.h"
#include "ovkit/mapping.h"
#include "ovkit/slotsearch.h"
#include "ovkit/stackseq.h"
#include "testhelp.h"

using namespace orvane;
using orvane::testing::CompareIntKeys;

namespace {

uint32_t HashInt(const void* key, int32_t buckets) { return Hashing::HashNumber(key, buckets); }

int32_t KeyAt(const char* entry) {
  int32_t k;
  std::memcpy(&k, entry, 4);
  return k;
}
int32_t ValueAt(const char* entry) {
  int32_t v;
  std::memcpy(&v, entry + 4, 4);
  return v;
}

std::vector<std::pair<int32_t, int32_t>> Walk(Mapping& m) {
  std::vector<std::pair<int32_t, int32_t>> out;
  std::unique_ptr<MapCursor> c(m.NewCursor(nullptr, nullptr, nullptr));
  char* e;
  while (c->Next(&e)) out.emplace_back(KeyAt(e), ValueAt(e));
  return out;
}

// A hash map whose slots are taken in the order their buckets are first written (as the atom
// table's are).
class InOrderHshStkMap : public HshStkMap {
 public:
  template <typename... A>
  explicit InOrderHshStkMap(A... a) : HshStkMap(a...) {
    PlaceSlotsInOrder();
  }
  using HshStkMap::PlaceSlotsInOrder;
};

template <typename... A>
std::unique_ptr<HshStkMap> NewHshStkMap(bool inOrder, A... a) {
  if (inOrder) return std::make_unique<InOrderHshStkMap>(a...);
  return std::make_unique<HshStkMap>(a...);
}

LinStkMap* NewLin(int sorted, int unique) {
  return new LinStkMap(4, 4, &IdentityAccessor, &CompareIntKeys, sorted, unique, nullptr, 32, 32);
}

}  // namespace

TEST(SlotSearch, Cases) {
  int32_t a[] = {1, 3, 3, 3, 5};
  char* b = reinterpret_cast<char*>(a);
  char* e = b + sizeof a;
  struct Case {
    int32_t key;
    int mode;
    int found;
    int index;  // -1: any of the 3s
  } binary[] = {
      {3, 1, 1, 1}, {3, 0, 0, 4}, {3, 2, 1, -1}, {4, 1, 0, 4}, {6, 1, 0, 5}, {0, 2, 0, 0},
  };
  for (const Case& c : binary) {
    char* at;
    EXPECT_EQ(FindSlotBinary(b, e, &CompareIntKeys, &IdentityAccessor, 4, nullptr, &c.key, c.mode, &at), c.found);
    int idx = static_cast<int>((at - b) / 4);
    if (c.index >= 0)
      EXPECT_EQ(idx, c.index) << c.key << " mode " << c.mode;
    else
      EXPECT_EQ(a[idx], 3);
  }
  char* at;
  int32_t k = 3;
  EXPECT_EQ(FindSlotLinear(b, e, &CompareIntKeys, &IdentityAccessor, 4, nullptr, &k, 1, &at), 1);
  EXPECT_EQ(at, b + 4);
  EXPECT_EQ(FindSlotBackward(b, e, &CompareIntKeys, &IdentityAccessor, 4, nullptr, &k, 1, &at), 1);
  EXPECT_EQ(at, b + 12);
  // Every search of an empty array: begin (binary) or end (linear), not found.
  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_EQ(FindSlotBinary(b, b, &CompareIntKeys, &IdentityAccessor, 4, nullptr, &k, mode, &at), 0);
    EXPECT_EQ(at, b);
    EXPECT_EQ(FindSlotLinear(b + 4, b + 4, &CompareIntKeys, &IdentityAccessor, 4, nullptr, &k, mode, &at), 0);
    EXPECT_EQ(at, b + 4);
  }
  // Mode 0 of the linear search never compares.
  auto never = [](const void*, const void*) -> int { ADD_FAILURE(); return 0; };
  EXPECT_EQ(FindSlotLinear(b, e, never, &IdentityAccessor, 4, nullptr, &k, 0, &at), 0);
  EXPECT_EQ(at, e);

  // Elements on the free list are skipped; the binary search falls back to linear.
  alignas(8) char units[4][8];
  std::memset(units, 0, sizeof units);
  for (int i = 0; i < 4; ++i) std::memcpy(units[i] + 4, &i, 4);
  char* freeHead = units[1];
  char* none = nullptr;
  std::memcpy(units[1], &none, sizeof none);
  auto cmpSecond = [](const void* key, const void* elt) {
    return CompareIntKeys(key, static_cast<const char*>(elt) + 4);
  };
  k = 0;
  std::memcpy(units[1] + 4, &k, 4);  // the free unit still "holds" key 0 in its tail
  k = 0;
  EXPECT_EQ(FindSlotBinary(units[0], units[4], cmpSecond, &IdentityAccessor, 8, freeHead, &k, 2, &at), 1);
  EXPECT_EQ(at, units[0]);
  std::memcpy(units[0] + 4, &(k = 9), 4);
  k = 0;
  EXPECT_EQ(FindSlotLinear(units[0], units[4], cmpSecond, &IdentityAccessor, 8, freeHead, &k, 1, &at), 0);
}

TEST(StackMap, OrderAndUniqueness) {
  std::unique_ptr<LinStkMap> multi(NewLin(1, 0));
  int32_t keys[] = {5, 3, 5};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(multi->Add(&keys[i], &i), 0);
  EXPECT_EQ(Walk(*multi), (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {5, 0}, {5, 2}}));
  int32_t five = 5;
  EXPECT_EQ(ValueAt(multi->Find(&five)), 0);

  std::unique_ptr<LinStkMap> uniq(NewLin(1, 1));
  int32_t a = 10, b = 20;
  EXPECT_EQ(uniq->Add(&five, &a), 0);
  EXPECT_EQ(uniq->Add(&five, &b), 1);
  EXPECT_EQ(uniq->Count(), 1);
  EXPECT_EQ(Walk(*uniq), (std::vector<std::pair<int32_t, int32_t>>{{5, 20}}));

  std::unique_ptr<LinStkMap> plain(NewLin(0, 0));
  int32_t k[] = {7, 1, 4};
  for (int i = 0; i < 3; ++i) plain->Add(&k[i], &i);
  int32_t first = 100, last = 200;
  EXPECT_EQ(plain->InsertAt(-1, &last, &last), 3);
  EXPECT_EQ(plain->InsertAt(0, &first, &first), 0);
  EXPECT_EQ(plain->InsertAt(99, &k[0], &k[0]), 5);  // clipped to the end
  std::vector<int32_t> order;
  for (auto& kv : Walk(*plain)) order.push_back(kv.first);
  EXPECT_EQ(order, (std::vector<int32_t>{100, 7, 1, 4, 200, 7}));

  // Bulk appends with the flags taken, then sorted again in one go.
  int sorted = 0, unique = 0;
  uniq->TakeFlags(&sorted, &unique);
  EXPECT_EQ(sorted, 1);
  int32_t more[] = {3, 9, 1};
  for (int32_t m : more) uniq->Add(&m, &m);
  uniq->Reinitialize(&IdentityAccessor, &CompareIntKeys, 1, 1);
  order.clear();
  for (auto& kv : Walk(*uniq)) order.push_back(kv.first);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 5, 9}));
  int32_t nine = 9;
  EXPECT_NE(uniq->Find(&nine), nullptr);

  std::unique_ptr<LinStkMap> empty(NewLin(1, 1));
  int32_t kk = 1, vv = 1;
  EXPECT_EQ(empty->PopLast(&kk, &vv), 0);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_EQ(kk, 1);
}

// A sorted map finds the first of equal keys and nothing between, before or after them, at
// every size a search can end at, through the identity accessor and through another one.
TEST(StackMap, SortedLookupsFindTheFirstOfEqualKeysAtEverySize) {
  KeyAccessor accessors[] = {&IdentityAccessor, [](const void* item) -> const void* { return item; }};
  for (KeyAccessor keyOf : accessors)
    for (int32_t n = 0; n <= 40; ++n) {
      LinStkMap m(4, 4, keyOf, &CompareIntKeys, 1, 0, nullptr, 8, 8);
      // Keys 10, 20, 20, 30, 40, 40, 40, ...: every third one twice more.
      std::vector<int32_t> keys;
      for (int32_t i = 0; static_cast<int32_t>(keys.size()) < n; ++i)
        for (int32_t r = 0; r < (i % 3 == 1 ? 3 : 1) && static_cast<int32_t>(keys.size()) < n; ++r)
          keys.push_back(10 * (i + 1));
      for (size_t i = 0; i < keys.size(); ++i) {
        int32_t value = static_cast<int32_t>(i);
        m.Add(&keys[i], &value);
      }
      for (int32_t probe = 5; probe <= 10 * (n + 2); probe += 5) {
        const auto first = std::find(keys.begin(), keys.end(), probe);
        int32_t value = -1, key = -1;
        const int found = m.Lookup(&probe, &value, &key);
        ASSERT_EQ(found, first != keys.end() ? 1 : 0) << "n " << n << " key " << probe;
        if (found) {
          EXPECT_EQ(value, static_cast<int32_t>(first - keys.begin())) << "n " << n << " key " << probe;
          EXPECT_EQ(key, probe);
        } else {
          EXPECT_EQ(value, -1);
        }
      }
    }
}

TEST(StackMap, SlotsWalkRunsOfEqualKeys) {
  std::unique_ptr<LinStkMap> m(NewLin(1, 0));
  int32_t keys[] = {2, 4, 4, 4, 6};
  for (int i = 0; i < 5; ++i) m->Add(&keys[i], &i);
  int32_t four = 4;
  std::unique_ptr<MapCursor> c(m->NewCursor(&four, nullptr, nullptr));
  char* e;
  std::vector<int32_t> values;
  while (c->Next(&e)) values.push_back(ValueAt(e));
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c->Next(&e), 0);

  // A predicate picks up where the key would go.
  int32_t three = 3;
  auto atLeast = [](const void* k, const void* arg) {
    return static_cast<int>(KeyAt(static_cast<const char*>(k)) >= *static_cast<const int32_t*>(arg));
  };
  c.reset(m->NewCursor(&three, atLeast, &three));
  values.clear();
  while (c->Next(&e)) values.push_back(KeyAt(e));
  EXPECT_EQ(values, (std::vector<int32_t>{4, 4, 4, 6}));

  int32_t seven = 7;
  c.reset(m->NewCursor(&seven, nullptr, nullptr));
  EXPECT_EQ(c->Next(&e), 0);

  std::unique_ptr<LinStkMap> back(
      new LinStkMap(4, 4, &IdentityAccessor, &CompareIntKeys, 0, 0, &FindSlotBackward, 16, 16));
  for (int i = 0; i < 3; ++i) back->Add(&keys[i], &i);
  c.reset(back->NewCursor(nullptr, nullptr, nullptr));
  values.clear();
  while (c->Next(&e)) values.push_back(KeyAt(e));
  EXPECT_EQ(values, (std::vector<int32_t>{4, 4, 2}));
}

TEST(StackMap, RootRefusesMapSlot) {
  struct Bare : Mapping {
    Bare() : Mapping(4, 4, &IdentityAccessor, &CompareIntKeys, 0, 0) {}
    int RemoveByKey(const void*, void*, void*) override { return 0; }
    MapCursor* NewCursor(const void*, MatchPredicate, const void*, int) override { return nullptr; }
    void Unmap(char*, void*) override {}
    char* Find(const void*, int) override { return nullptr; }
    char* GetNthSlot(int32_t) override { return nullptr; }
  } bare;
  int32_t k = 1;
  EXPECT_THROW(bare.Add(&k, &k), SubclassResponsibility);
}

// Sorted, unique maps of every kind against std::map, over a long random operation log.
TEST(StackMap, UniqueMapsAgreeWithStdMap) {
  std::vector<std::unique_ptr<Mapping>> maps;
  maps.emplace_back(NewLin(1, 1));
  maps.emplace_back(new HshStkMap(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 17, 200, &HashInt));
  maps.emplace_back(new HshChkMap(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 13, &HashInt));
  std::map<int32_t, int32_t> model;
  std::mt19937 rng(11);
  for (int step = 0; step < 20000; ++step) {
    int32_t key = std::uniform_int_distribution<int32_t>(-300, 300)(rng) * 4;
    int32_t value = step;
    int op = std::uniform_int_distribution<int>(0, 9)(rng);
    for (auto& m : maps) {
      if (op < 5) {
        EXPECT_EQ(m->Add(&key, &value), model.count(key) ? 1 : 0);
      } else if (op < 7) {
        int32_t v = -1, k = -1;
        EXPECT_EQ(m->RemoveByKey(&key, &v, &k), model.count(key) ? 1 : 0);
        if (model.count(key)) {
          EXPECT_EQ(v, model[key]);
        }
      } else if (op < 9) {
        int32_t v = -1;
        EXPECT_EQ(m->Lookup(&key, &v, nullptr), model.count(key) ? 1 : 0);
        if (model.count(key)) {
          EXPECT_EQ(v, model[key]);
        }
      } else {
        int32_t k = key, v = value;
        EXPECT_EQ(m->FindOrAdd(&k, &v, 1), model.count(key) ? 1 : 0);
        if (model.count(key)) {
          EXPECT_EQ(v, model[key]);
        }
      }
    }
    if (op < 5) model[key] = value;
    else if (op < 7) model.erase(key);
    else if (op == 9) model.emplace(key, value);
    for (auto& m : maps) ASSERT_EQ(m->Count(), static_cast<int32_t>(model.size()));
  }
  std::vector<std::pair<int32_t, int32_t>> want(model.begin(), model.end());
  EXPECT_EQ(Walk(*maps[0]), want);
  for (size_t i = 1; i < maps.size(); ++i) {
    auto got = Walk(*maps[i]);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
  // GetNthSlot walks the hash map bucket after bucket.
  std::vector<std::pair<int32_t, int32_t>> nth;
  for (int32_t i = 0;; ++i) {
    char* e = maps[1]->GetNthSlot(i);
    if (!e) break;
    nth.emplace_back(KeyAt(e), ValueAt(e));
  }
  std::sort(nth.begin(), nth.end());
  EXPECT_EQ(nth, want);
}

// A map in insertion order without uniqueness behaves like a vector of pairs.
TEST(StackMap, InsertionOrderMapAgreesWithVector) {
  std::unique_ptr<LinStkMap> m(NewLin(0, 0));
  std::vector<std::pair<int32_t, int32_t>> model;
  std::mt19937 rng(5);
  for (int step = 0; step < 5000; ++step) {
    int32_t key = std::uniform_int_distribution<int32_t>(0, 50)(rng);
    int op = std::uniform_int_distribution<int>(0, 5)(rng);
    if (op < 2) {
      m->Add(&key, &step);
      model.emplace_back(key, step);
    } else if (op == 2) {
      int32_t index = std::uniform_int_distribution<int32_t>(-3, static_cast<int32_t>(model.size()) + 2)(rng);
      int32_t at = m->InsertAt(index, &key, &step);
      int64_t pos = index < 0 ? static_cast<int64_t>(model.size()) + 1 + index : index;
      pos = std::clamp<int64_t>(pos, 0, static_cast<int64_t>(model.size()));
      EXPECT_EQ(at, pos);
      model.insert(model.begin() + pos, {key, step});
    } else if (op == 3) {
      auto it = std::find_if(model.begin(), model.end(), [&](auto& p) { return p.first == key; });
      int32_t v = -1;
      EXPECT_EQ(m->RemoveByKey(&key, &v, nullptr), it != model.end() ? 1 : 0);
      if (it != model.end()) {
        EXPECT_EQ(v, it->second);
        model.erase(it);
      }
    } else if (op == 4 && !model.empty()) {
      int32_t index = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(model.size()) - 1)(rng);
      int32_t k, v;
      EXPECT_EQ(m->RemoveAt(index, &k, &v), 1);
      EXPECT_EQ(std::make_pair(k, v), model[static_cast<size_t>(index)]);
      model.erase(model.begin() + index);
    } else if (!model.empty()) {
      int32_t k, v;
      EXPECT_EQ(m->PopLast(&k, &v), 1);
      EXPECT_EQ(std::make_pair(k, v), model.back());
      model.pop_back();
    }
  }
  EXPECT_EQ(Walk(*m), model);
  EXPECT_EQ(m->RemoveAt(static_cast<int32_t>(model.size()), nullptr, nullptr), 0);
  EXPECT_EQ(m->RemoveAt(-1, nullptr, nullptr), 0);
}

TEST(HshStkMap, BucketsAndHashing) {
  HshStkMap reg(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 128, 1000, &HashInt);
  EXPECT_EQ(reg.BucketGrowth(), 8 * 8);
  HshStkMap atoms(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 4096, 16384, &HashInt);
  EXPECT_EQ(atoms.BucketGrowth(), 4 * 8);

  int32_t k1 = 0x1000, k2 = 0x1003, k3 = static_cast<int32_t>(0xC0001000u);
  EXPECT_EQ(Hashing::HashNumber(&k1, 7), 6u);
  EXPECT_EQ(Hashing::HashNumber(&k2, 7), Hashing::HashNumber(&k1, 7));
  EXPECT_EQ(Hashing::HashNumber(&k3, 7), Hashing::HashNumber(&k1, 7));

  // Buckets 3 and 9 of 16: HashNumber gives (k >> 2) * 17 mod 16 = (k >> 2) mod 16.
  HshStkMap m(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 16, 16, &HashInt);
  int32_t a = 3 * 4, b = 19 * 4, c = 9 * 4;
  m.Add(&b, &b);
  m.Add(&c, &c);
  m.Add(&a, &a);
  EXPECT_EQ(KeyAt(m.GetNthSlot(0)), a);
  EXPECT_EQ(KeyAt(m.GetNthSlot(1)), b);
  EXPECT_EQ(KeyAt(m.GetNthSlot(2)), c);
  EXPECT_EQ(m.GetNthSlot(3), nullptr);
  int32_t k = 0, v = 0;
  EXPECT_NE(m.GetLast(&k, &v), nullptr);
  EXPECT_EQ(k, a);
  EXPECT_EQ(m.PopLast(&k, &v), 1);  // the last entry of the first bucket
  EXPECT_EQ(k, b);

  MemoryStack* bucket3 = m.Bucket(3);
  m.Clear();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.GetLast(&k, &v), nullptr);
  EXPECT_EQ(m.PopLast(&k, &v), 0);
  m.Add(&a, &a);
  EXPECT_EQ(m.Bucket(3), bucket3);  // the bucket is kept and reused

  // A key-only cursor stays in its bucket; a predicate walks on from there.
  m.Add(&b, &b);
  m.Add(&c, &c);
  std::unique_ptr<MapCursor> cur(m.NewCursor(&a, nullptr, nullptr));
  char* e;
  std::vector<int32_t> seen;
  while (cur->Next(&e)) seen.push_back(KeyAt(e));
  EXPECT_EQ(seen, (std::vector<int32_t>{a}));
  auto any = [](const void*, const void*) { return 1; };
  cur.reset(m.NewCursor(&a, any, nullptr));
  seen.clear();
  while (cur->Next(&e)) seen.push_back(KeyAt(e));
  EXPECT_EQ(seen, (std::vector<int32_t>{a, b, c}));
}

// Look-ups go through a byte per entry kept beside each bucket: every change of a bucket keeps
// them right, in sorted and insertion-order maps with repeated keys (the first one in entry
// order is found) and where a bucket's stack is changed behind the map's back.
TEST(HshStkMap, LookupsFollowEveryChange) {
  for (int sorted : {0, 1})
  for (bool inOrder : {false, true}) {
    SCOPED_TRACE(::testing::Message() << sorted << (inOrder ? " slots in order" : ""));
    // Three buckets of a few hundred entries each.
    std::unique_ptr<HshStkMap> owned = NewHshStkMap(inOrder, 4, 4, &IdentityAccessor, &CompareIntKeys, sorted, 0,
                                                    sorted ? &FindSlotBinary : &FindSlotLinear, 3, 900, &HashInt);
    HshStkMap& m = *owned;
    std::map<int32_t, std::vector<int32_t>> model;
    std::mt19937 rng(5);
    for (int i = 0; i < 1200; ++i) {
      int32_t k = std::uniform_int_distribution<int32_t>(0, 700)(rng) * 4, v = i;
      m.Add(&k, &v);
      model[k].push_back(v);
    }
    auto check = [&] {
      for (int32_t k = 0; k <= 720 * 4; k += 4) {
        int32_t v = -1;
        auto it = model.find(k);
        bool there = it != model.end() && !it->second.empty();
        ASSERT_EQ(m.Lookup(&k, &v, nullptr), there ? 1 : 0) << k;
        if (there) {
          ASSERT_EQ(v, it->second.front()) << k;
        }
      }
    };
    check();
    // Too late once entries are in: the slots stay where they are.
    if (inOrder) {
      static_cast<InOrderHshStkMap&>(m).PlaceSlotsInOrder();
      check();
    }
    // Unmap and RemoveByKey take the first of a key's entries.
    for (int32_t k = 0; k < 200 * 4; k += 4) {
      if (!model.count(k) || model[k].empty()) continue;
      if (k % 8) {
        m.Unmap(m.Find(&k), nullptr);
      } else {
        EXPECT_EQ(m.RemoveByKey(&k, nullptr, nullptr), 1);
      }
      model[k].erase(model[k].begin());
    }
    check();
    // SetAt gives an entry another key of its bucket (3 apart: the same bucket of 3).
    char* e = m.GetNthSlot(5);
    int32_t old = KeyAt(e), fresh = old + 3 * 4 * 1000, value = ValueAt(e);
    ASSERT_NE(m.SetAt(5, &fresh, &value), nullptr);
    auto& olds = model[old];
    // The entry was the first or a later one of its key: the one with its value goes.
    olds.erase(std::find(olds.begin(), olds.end(), value));
    int32_t v = -1;
    EXPECT_EQ(m.Lookup(&fresh, &v, nullptr), 1);
    EXPECT_EQ(v, value);
    check();
    // PopLast takes the last entry of the first bucket that has one.
    int32_t pk = -1, pv = -1;
    ASSERT_EQ(m.PopLast(&pk, &pv), 1);
    auto& pops = model[pk];
    pops.erase(std::find(pops.begin(), pops.end(), pv));
    check();
    // A stack pushed to directly: its bytes are made again when the bucket is next searched.
    int32_t pushed[2] = {701 * 4, -7};
    m.EntryStack(&pushed[0], 1)->Push(pushed, 8);
    model[pushed[0]].push_back(pushed[1]);
    check();
    if (!sorted) {
      // A sort reorders the buckets: repeats of a key then come in the sort's order, so only
      // presence is compared.
      m.Reinitialize(&IdentityAccessor, &CompareIntKeys, 1, 0);
      for (auto& [k, vs] : model) {
        int32_t got = -1;
        EXPECT_EQ(m.Lookup(&k, &got, nullptr), vs.empty() ? 0 : 1) << k;
        if (!vs.empty()) {
          EXPECT_NE(std::find(vs.begin(), vs.end(), got), vs.end()) << k;
        }
      }
    }
    m.Clear();
    int32_t k = 4;
    EXPECT_EQ(m.Lookup(&k, &v, nullptr), 0);
    EXPECT_EQ(m.Add(&k, &k), 0);
    EXPECT_EQ(m.Lookup(&k, &v, nullptr), 1);
  }
  // The division-free path for power-of-two counts gives the same bucket.
  for (uint32_t key : {0u, 4u, 0x1234u, 0xFFFFFFFFu, 0xC0001000u})
    for (int32_t n : {1, 16, 4096, 1 << 30})
      EXPECT_EQ(Hashing::HashNumber(&key, n), (((key & 0x3FFFFFFCu) >> 2) * 17u) % static_cast<uint32_t>(n)) << key;
}

// A comparison may call keys of other bytes equal (here those the numeric hash drops): they are
// found as before, in every place a bucket keeps its bytes and for every kind of look-up, and
// through a chunk map's index.
TEST(HashMaps, KeysEqualInAnotherFormAreFound) {
  const Comparison loose = [](const void* a, const void* b) {
    int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return ThreeWay(x & ~3, y & ~3);
  };
  const std::pair<int32_t, bool> cases[] = {{3, false}, {40, false}, {200, false}, {3, true}, {40, true}, {200, true}};
  for (auto [perBucket, chunks] : cases) {
    SCOPED_TRACE(::testing::Message() << perBucket << (chunks ? " HshChkMap" : " HshStkMap"));
    std::unique_ptr<Mapping> map;
    if (chunks)
      map.reset(new HshChkMap(4, 4, &IdentityAccessor, loose, 1, 4, &HashInt));
    else
      map.reset(new HshStkMap(4, 4, &IdentityAccessor, loose, 1, 1, &FindSlotBinary, 4, 4 * perBucket, &HashInt));
    Mapping& m = *map;
    for (int32_t i = 0; i < 4 * perBucket; ++i) {
      int32_t k = i * 4, v = i;
      m.Add(&k, &v);
    }
    if (chunks) {
      EXPECT_TRUE(static_cast<HshChkMap&>(m).Indexed());
    }
    for (int32_t i = 0; i < 4 * perBucket; ++i) {
      for (int32_t low : {0, 1, 3}) {
        int32_t k = i * 4 | low, v = -1, kOut = -1;
        ASSERT_EQ(m.Lookup(&k, &v, &kOut), 1) << k;
        EXPECT_EQ(v, i);
        EXPECT_EQ(kOut, i * 4);
        ASSERT_NE(m.Find(&k), nullptr);
        EXPECT_EQ(KeyAt(m.Find(&k)), i * 4);
      }
    }
    // Adding over the entry of 4 writes its key and value.
    int32_t k = 5, v = 7, four = 4, kOut = -1;
    EXPECT_EQ(m.Add(&k, &v), 1);
    EXPECT_EQ(m.Lookup(&four, &v, &kOut), 1);
    EXPECT_EQ(kOut, 5);
    EXPECT_EQ(m.RemoveByKey(&four, &v, nullptr), 1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(m.Count(), 4 * perBucket - 1);
  }
}

// Look-ups take a key's bucket from the one hash call that gives its print only while every key
// the map holds gives the same bucket both ways. A hash where keys with the top bit differ at the
// wide count (their bucket is the next one there) must turn that off however such a key comes in:
// an add, a key set in place, a stack written behind the map's back or another accessor; every
// key is found all along, and a clear lets the single call serve again.
TEST(HshStkMap, BucketsComeFromOneHashCallOnlyWhileEveryKeyAgrees) {
  const HashFunction skewed = [](const void* key, int32_t buckets) {
    uint32_t k;
    std::memcpy(&k, key, 4);
    uint32_t h = Hashing::HashNumber(key, buckets);
    return buckets == 1 << 30 && (k >> 31) ? h + 1 : h;
  };
  const uint32_t top = 0x80000000u;
  enum Way { kAdd, kSetAt, kPushed, kAccessor };
  for (Way way : {kAdd, kSetAt, kPushed, kAccessor}) {
    SCOPED_TRACE(way);
    HshStkMap m(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 16, 200, skewed);
    std::map<int32_t, int32_t> model;
    auto check = [&] {
      for (auto [k, v] : model) {
        int32_t got = -1;
        ASSERT_EQ(m.Lookup(&k, &got, nullptr), 1) << k;
        ASSERT_EQ(got, v) << k;
        ASSERT_NE(m.Find(&k), nullptr) << k;
      }
      for (int32_t i = 0; i < 400; ++i) {
        int32_t k = i * 4 + 1, got = -1;
        ASSERT_EQ(m.Lookup(&k, &got, nullptr), 0) << k;
      }
    };
    for (int32_t i = 0; i < 200; ++i) {
      int32_t k = i * 4, v = i;
      m.Add(&k, &v);
      model[k] = v;
    }
    EXPECT_TRUE(m.BucketsFromWideHash());
    check();
    // The disagreeing key lands in the bucket of 8 * 4 (16 buckets: keys 64 apart share one).
    int32_t odd = static_cast<int32_t>((8u * 4 + 64 * 1000) | top), v = -9;
    switch (way) {
      case kAdd:
        m.Add(&odd, &v);
        model[odd] = v;
        break;
      case kSetAt: {
        int32_t index = 0;
        while (KeyAt(m.GetNthSlot(index)) != 8 * 4) ++index;
        ASSERT_NE(m.SetAt(index, &odd, &v), nullptr);
        model.erase(8 * 4);
        model[odd] = v;
        break;
      }
      case kPushed: {
        int32_t entry[2] = {odd, v}, near = 8 * 4;
        m.EntryStack(&near, 1)->Insert(entry, 0, 8);
        model[odd] = v;
        break;
      }
      case kAccessor: {
        // Keys read with the top bit set: every entry now disagrees.
        const KeyAccessor topped = [](const void* item) -> const void* {
          static thread_local int32_t k;
          std::memcpy(&k, item, 4);
          k = static_cast<int32_t>(static_cast<uint32_t>(k) | 0x80000000u);
          return &k;
        };
        m.Reinitialize(topped, &CompareIntKeys, 1, 1);
        EXPECT_FALSE(m.BucketsFromWideHash());
        m.Reinitialize(&IdentityAccessor, &CompareIntKeys, 1, 1);
        m.Add(&odd, &v);
        model[odd] = v;
        break;
      }
    }
    EXPECT_FALSE(m.BucketsFromWideHash());
    check();
    int32_t gone = -1;
    EXPECT_EQ(m.RemoveByKey(&odd, &gone, nullptr), 1);
    EXPECT_EQ(gone, v);
    model.erase(odd);
    check();
    m.Clear();
    model.clear();
    // Cleared, the map serves from the one call again unless a stack was handed out.
    EXPECT_EQ(m.BucketsFromWideHash(), way != kPushed);
    for (int32_t i = 0; i < 50; ++i) {
      int32_t k = i * 4, val = i;
      m.Add(&k, &val);
      model[k] = val;
    }
    check();
  }
}

// A short bucket's entries sit beside its prints until they outgrow that room (a number that
// depends on the entry's size), then move to the heap: across that bound, up and down, for
// entry sizes from a bare key to one that never fits, every entry keeps its value and place, a
// stack's block handed to a caller is its own, and a stack written behind the map's back is seen.
TEST(HshStkMap, EntriesKeepTheirPlaceAcrossTheirRoomsBound) {
  for (int32_t valueSize : {0, 4, 8, 36, 68}) {
    SCOPED_TRACE(valueSize);
    const int32_t entrySize = 4 + valueSize;
    HshStkMap m(4, valueSize, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 2, 4, &HashInt);
    std::map<int32_t, std::vector<char>> model;
    auto valueOf = [&](int32_t k) {
      std::vector<char> v(static_cast<size_t>(valueSize));
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>(k * 7 + static_cast<int32_t>(i));
      return v;
    };
    // The walk, not the count: entries taken or pushed behind the map's back are not counted.
    auto check = [&] {
      for (auto& [k, v] : model) {
        std::vector<char> got(static_cast<size_t>(valueSize) + 1, 0x55);
        ASSERT_EQ(m.Lookup(&k, got.data(), nullptr), 1) << k;
        ASSERT_TRUE(std::equal(v.begin(), v.end(), got.begin())) << k;
        ASSERT_EQ(got.back(), 0x55) << k;
      }
      // Bucket 0 then bucket 1 (keys 8 apart share one), keys ascending in each.
      std::vector<int32_t> walk, want;
      std::unique_ptr<MapCursor> c(m.NewCursor(nullptr, nullptr, nullptr));
      char* e;
      while (c->Next(&e)) walk.push_back(KeyAt(e));
      for (int32_t bucket : {0, 1})
        for (auto& [k, v] : model)
          if (HashInt(&k, 2) == static_cast<uint32_t>(bucket)) want.push_back(k);
      ASSERT_EQ(walk, want);
    };
    // Bucket 0 grows one entry at a time past the room and past the first line's prints.
    for (int32_t i = 0; i < 20; ++i) {
      int32_t k = i * 8;
      std::vector<char> v = valueOf(k);
      m.Add(&k, v.data());
      model[k] = v;
      check();
    }
    for (int32_t i = 19; i >= 0; i -= 2) {
      int32_t k = i * 8;
      ASSERT_EQ(m.RemoveByKey(&k, nullptr, nullptr), 1);
      model.erase(k);
      check();
    }
    // Bucket 1 within its room: its block, taken, is the caller's; the bucket fills again.
    for (int32_t i = 0; i < 3; ++i) {
      int32_t k = i * 8 + 4;
      std::vector<char> v = valueOf(k);
      m.Add(&k, v.data());
    }
    int32_t four = 4;
    MemoryStack* bucket = m.EntryStack(&four, 1);
    int32_t size = 0;
    char* block = bucket->TakeBlock(&size);
    ASSERT_EQ(size, 3 * entrySize);
    std::vector<char> taken(block, block + size);
    for (int32_t i = 0; i < 3; ++i) {
      int32_t k = i * 8 + 4;
      std::vector<char> v = valueOf(k);
      ASSERT_EQ(m.Add(&k, v.data()), 0);  // the bucket was emptied
      model[k] = v;
    }
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), block));
    void* owned = block;
    bucket->GetAllocator()->Free(&owned);
    check();
    // An entry pushed behind the map's back onto a short bucket.
    int32_t pushedKey = 100 * 8 + 4;
    std::vector<char> pushed(static_cast<size_t>(entrySize));
    std::memcpy(pushed.data(), &pushedKey, 4);
    std::vector<char> pv = valueOf(pushedKey);
    std::copy(pv.begin(), pv.end(), pushed.begin() + 4);
    m.EntryStack(&pushedKey, 1)->Push(pushed.data(), entrySize);
    model[pushedKey] = pv;
    check();
    m.Clear();
    model.clear();
    check();
  }
}

// Look-ups and removals of keys that are not there leave the table as it was: no bucket made.
TEST(HashMaps, MissesMakeNoBucket) {
  HshStkMap stk(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 1, &FindSlotBinary, 16, 16, &HashInt);
  HshChkMap chk(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 16, &HashInt);
  int32_t present = 3 * 4, v = 7;
  stk.Add(&present, &v);
  chk.Add(&present, &v);
  for (int32_t b = 0; b < 16; ++b) {
    int32_t missing = (b + 16) * 4, out = -1;
    EXPECT_EQ(stk.Lookup(&missing, &out, nullptr), 0);
    EXPECT_EQ(chk.Lookup(&missing, &out, nullptr), 0);
    EXPECT_EQ(stk.RemoveByKey(&missing, &out, nullptr), 0);
    EXPECT_EQ(chk.RemoveByKey(&missing, &out, nullptr), 0);
    EXPECT_EQ(chk.Find(&missing), nullptr);
  }
  for (int32_t b = 0; b < 16; ++b) {
    EXPECT_EQ(stk.Bucket(b) != nullptr, b == 3) << b;
    EXPECT_EQ(chk.Bucket(b) != nullptr, b == 3) << b;
  }
  int32_t out = 0;
  EXPECT_EQ(chk.Lookup(&present, &out, nullptr), 1);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(stk.Count(), 1);
  EXPECT_EQ(chk.Count(), 1);
}

// A keyed cursor of a chunk map gives each entry of its key in the order they were added,
// alone or with a predicate, and nothing of the buckets after the key's own.
TEST(HashMaps, AChunkMapCursorOnAKeyGivesItsEntriesInOrder) {
  HshChkMap chk(4, 4, &IdentityAccessor, &CompareIntKeys, 0, 16, &HashInt);
  int32_t key = 3 * 4, neighbour = 4 * 4, far = 9 * 4;
  for (int32_t v = 0; v < 20; ++v) {
    chk.Add(&key, &v);
    int32_t w = 100 + v;
    chk.Add(&neighbour, &w);
    chk.Add(&far, &w);
  }
  int32_t gone = 5;
  ASSERT_EQ(chk.RemoveByKey(&key, &gone, nullptr), 1);  // the first of them, value 0
  auto any = [](const void*, const void*) { return 1; };
  for (bool withPredicate : {false, true}) {
    std::unique_ptr<MapCursor> cur(chk.NewCursor(&key, withPredicate ? +any : nullptr, nullptr));
    std::vector<int32_t> values;
    char* e;
    while (cur->Next(&e)) {
      EXPECT_EQ(KeyAt(e), key);
      values.push_back(KeyAt(e + 4));
    }
    std::vector<int32_t> want;
    for (int32_t v = 1; v < 20; ++v) want.push_back(v);
    EXPECT_EQ(values, want) << withPredicate;
    EXPECT_EQ(cur->Next(&e), 0);
  }
  int32_t missing = 5 * 4;
  std::unique_ptr<MapCursor> none(chk.NewCursor(&missing, nullptr, nullptr));
  char* e;
  EXPECT_EQ(none->Next(&e), 0);
}

// A unique chunk map past a few entries per bucket finds its entries through an index; a
// twin that allows duplicates (never indexed) given the same operations holds the same entries
// in the same cursor order, through removals, unmapping, a new comparison and clearing. Keys
// that differ only in the bits the numeric hash drops share their hash at every count.
TEST(HashMaps, AnIndexedChunkMapKeepsItsEntriesAndTheirOrder) {
  HshChkMap indexed(4, 4, &IdentityAccessor, &CompareIntKeys, 1, 4, &HashInt);
  HshChkMap plain(4, 4, &IdentityAccessor, &CompareIntKeys, 0, 4, &HashInt);
  std::map<int32_t, int32_t> model;
  std::mt19937 rng(17);
  auto key = [&] {
    int32_t k = std::uniform_int_distribution<int32_t>(0, 400)(rng) * 4;
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0: return k | 1;
      case 1: return static_cast<int32_t>(static_cast<uint32_t>(k) | 0xC0000000u);
      default: return k;
    }
  };
  bool wasIndexed = false;
  for (int round = 0; round < 3; ++round) {
    for (int step = 0; step < 3000; ++step) {
      int32_t k = key(), v = step;
      int op = std::uniform_int_distribution<int>(0, 9)(rng);
      if (op < 6) {
        int32_t ki = k, vi = v, kp = k, vp = v;
        int found = indexed.FindOrAdd(&ki, &vi, 1);
        ASSERT_EQ(found, plain.FindOrAdd(&kp, &vp, 1));
        ASSERT_EQ(found, static_cast<int>(model.count(k)));
        EXPECT_EQ(vi, vp);
        model.emplace(k, v);
      } else if (op < 8) {
        int32_t vi = -1, vp = -1;
        int removed = indexed.RemoveByKey(&k, &vi, nullptr);
        ASSERT_EQ(removed, plain.RemoveByKey(&k, &vp, nullptr));
        ASSERT_EQ(removed, static_cast<int>(model.erase(k)));
        EXPECT_EQ(vi, vp);
      } else {
        char* ei = indexed.Find(&k);
        char* ep = plain.Find(&k);
        ASSERT_EQ(ei != nullptr, model.count(k) == 1);
        ASSERT_EQ(ep != nullptr, model.count(k) == 1);
        if (ei) {
          EXPECT_EQ(ValueAt(ei), model[k]);
          if (op == 9) {  // unmapped through the entry, as cursors' users do
            indexed.Unmap(ei, nullptr);
            plain.Unmap(ep, nullptr);
            model.erase(k);
          }
        }
      }
      wasIndexed = wasIndexed || indexed.Indexed();
      ASSERT_EQ(indexed.Count(), static_cast<int32_t>(model.size()));
    }
    EXPECT_EQ(Walk(indexed), Walk(plain)) << round;
    auto got = Walk(indexed);
    std::sort(got.begin(), got.end());
    std::vector<std::pair<int32_t, int32_t>> want(model.begin(), model.end());
    EXPECT_EQ(got, want);
    if (round == 0) {
      indexed.Reinitialize(&IdentityAccessor, &CompareIntKeys, 0, 1);
      EXPECT_FALSE(indexed.Indexed());
      for (auto& [k, v] : model) EXPECT_EQ(ValueAt(indexed.Find(&k)), v);
    } else if (round == 1) {
      indexed.Clear();
      plain.Clear();
      model.clear();
      int32_t gone = 8;
      EXPECT_EQ(indexed.Find(&gone), nullptr);
    }
  }
  EXPECT_TRUE(wasIndexed);
}

TEST(StackSeq, ElementsAgreeWithVector) {
  StackSeq s(0, 2, 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(s.PushElement(&i), i);
  EXPECT_EQ(s.GetElement(3, nullptr), nullptr);
  EXPECT_EQ(s.GetElement(-1, nullptr), nullptr);
  s.EnsureElement(5);
  EXPECT_EQ(s.Count(), 6);
  for (int32_t i = 3; i < 6; ++i) EXPECT_EQ(KeyAt(s.GetElement(i, nullptr)), 0);
  s.SwapElements(0, 2);
  EXPECT_EQ(KeyAt(s.GetElement(0, nullptr)), 2);
  EXPECT_EQ(KeyAt(s.GetElement(2, nullptr)), 0);
  EXPECT_EQ(s.Count(), 6);

  std::vector<int32_t> model = {2, 1, 0, 0, 0, 0};
  std::mt19937 rng(3);
  for (int step = 0; step < 3000; ++step) {
    int32_t v = step;
    int32_t n = static_cast<int32_t>(model.size());
    int32_t i = std::uniform_int_distribution<int32_t>(-1, n + 1)(rng);
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0:
        s.PushElement(&v);
        model.push_back(v);
        break;
      case 1: {
        int32_t out = -1;
        EXPECT_EQ(s.PopElement(&out), model.empty() ? 0 : 1);
        if (!model.empty()) {
          EXPECT_EQ(out, model.back());
          model.pop_back();
        }
        break;
      }
      case 2:
        if (i >= 0 && i <= n) {
          s.InsertElement(&v, i);
          model.insert(model.begin() + i, v);
        }
        break;
      case 3: {
        int32_t out = -1;
        bool in = i >= 0 && i < n;
        EXPECT_EQ(s.RemoveElement(i, &out), in ? 1 : 0);
        if (in) {
          EXPECT_EQ(out, model[static_cast<size_t>(i)]);
          model.erase(model.begin() + i);
        }
        break;
      }
      case 4: {
        bool in = i >= 0 && i < n;
        EXPECT_EQ(s.SetElement(i, &v) != nullptr, in);
        if (in) model[static_cast<size_t>(i)] = v;
        break;
      }
      default: {
        int32_t j = std::uniform_int_distribution<int32_t>(0, std::max(0, n - 1))(rng);
        s.SwapElements(i, j);
        if (i >= 0 && i < n && j < n) std::swap(model[static_cast<size_t>(i)], model[static_cast<size_t>(j)]);
      }
    }
    ASSERT_EQ(s.Count(), static_cast<int32_t>(model.size()));
  }
  for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(KeyAt(s.GetElement(static_cast<int32_t>(i), nullptr)), model[i]);
  int32_t count = 0;
  char* block = s.TakeBlock(&count);
  EXPECT_EQ(count, static_cast<int32_t>(model.size()));
  std::free(block);
}

// Both hash maps at bucket counts from one long bucket (many blocks of prints, chains that wrap
// the index) to far more buckets than entries (indexed from a fixed count on), against std::map
// over random adds, removals, look-ups of present and missing keys, unmapping and walks. Keys
// that differ only in the bits the numeric hash drops collide at every count. A sorted stack map
// walks bucket after bucket, keys ascending in each; a chunk map walks as a twin that allows
// duplicates (never indexed) given the same operations.
TEST(HashMaps, ModelCheckAcrossBucketCounts) {
  struct Case {
    bool chunks;
    int32_t buckets;
    int32_t keys;
    KeyAccessor keyOf;  // the key in place, known as such or through a call
    bool inOrder = false;  // slots taken in the order buckets are first written
  };
  const KeyAccessor call = [](const void* item) { return item; };
  const Case cases[] = {{false, 1, 300, &IdentityAccessor},   {false, 7, 3000, &IdentityAccessor},
                        {false, 4096, 6000, &IdentityAccessor}, {false, 7, 3000, call},
                        {true, 4, 3000, &IdentityAccessor},    {true, 4096, 6000, &IdentityAccessor},
                        {true, 1 << 16, 6000, &IdentityAccessor}, {true, 4, 3000, call},
                        // Buckets that grow and drain across the bounds of the bytes' places.
                        {false, 50, 1200, &IdentityAccessor}, {false, 9, 1200, &IdentityAccessor},
                        // Buckets of about the number of entries that fit beside their prints.
                        {false, 150, 1200, &IdentityAccessor},
                        {false, 4096, 6000, &IdentityAccessor, true}, {false, 7, 3000, call, true},
                        {false, 50, 1200, &IdentityAccessor, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.chunks ? "HshChkMap " : "HshStkMap ") << c.buckets
                                      << (c.keyOf == call ? " through a call" : "")
                                      << (c.inOrder ? " slots in order" : ""));
    std::unique_ptr<Mapping> map, twin;
    if (c.chunks) {
      map.reset(new HshChkMap(4, 4, c.keyOf, &CompareIntKeys, 1, c.buckets, &HashInt));
      twin.reset(new HshChkMap(4, 4, c.keyOf, &CompareIntKeys, 0, c.buckets, &HashInt));
    } else {
      map = NewHshStkMap(c.inOrder, 4, 4, c.keyOf, &CompareIntKeys, 1, 1, &FindSlotBinary, c.buckets, c.keys, &HashInt);
    }
    std::map<int32_t, int32_t> model;
    std::mt19937 rng(static_cast<uint32_t>(c.buckets * 2 + c.chunks));
    auto key = [&] {
      int32_t k = std::uniform_int_distribution<int32_t>(0, c.keys)(rng) * 4;
      switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0: return k | 2;
        case 1: return static_cast<int32_t>(static_cast<uint32_t>(k) | 0x80000000u);
        default: return k;
      }
    };
    auto walkWanted = [&] {
      std::vector<std::pair<int32_t, int32_t>> want(model.begin(), model.end());
      std::stable_sort(want.begin(), want.end(), [&](auto& a, auto& b) {
        return HashInt(&a.first, c.buckets) < HashInt(&b.first, c.buckets);
      });
      return want;
    };
    bool indexed = false;
    const int steps = c.keys * 6;
    for (int step = 0; step < steps; ++step) {
      int32_t k = key(), v = step;
      // Adds outweigh removals for the first two thirds, then removals drain the map.
      int op = std::uniform_int_distribution<int>(0, 9)(rng);
      bool draining = step > steps * 2 / 3;
      if (op < (draining ? 2 : 5)) {
        int32_t kk = k, vv = v;
        ASSERT_EQ(map->FindOrAdd(&kk, &vv, 1), static_cast<int>(model.count(k)));
        if (twin) {
          int32_t kt = k, vt = v;
          ASSERT_EQ(twin->FindOrAdd(&kt, &vt, 1), static_cast<int>(model.count(k)));
        }
        if (model.count(k)) {
          ASSERT_EQ(vv, model[k]);
        }
        model.emplace(k, v);
      } else if (op < 7) {
        int32_t out = -1;
        ASSERT_EQ(map->RemoveByKey(&k, &out, nullptr), static_cast<int>(model.count(k)));
        if (twin) {
          ASSERT_EQ(twin->RemoveByKey(&k, nullptr, nullptr), static_cast<int>(model.count(k)));
        }
        if (model.count(k)) {
          ASSERT_EQ(out, model[k]);
        }
        model.erase(k);
      } else if (op < 9) {
        int32_t out = -1, keyOut = -1;
        ASSERT_EQ(map->Lookup(&k, &out, &keyOut), static_cast<int>(model.count(k)));
        if (model.count(k)) {
          ASSERT_EQ(out, model[k]);
          ASSERT_EQ(keyOut, k);
        }
      } else if (char* e = map->Find(&k)) {
        ASSERT_TRUE(model.count(k));
        map->Unmap(e, nullptr);
        if (twin) twin->Unmap(twin->Find(&k), nullptr);
        model.erase(k);
      } else {
        ASSERT_FALSE(model.count(k));
      }
      ASSERT_EQ(map->Count(), static_cast<int32_t>(model.size()));
      if (c.chunks) indexed = indexed || static_cast<HshChkMap&>(*map).Indexed();
      if (step % (steps / 8) == 0 || step == steps - 1) {
        if (twin) {
          ASSERT_EQ(Walk(*map), Walk(*twin)) << step;
          auto got = Walk(*map);
          std::sort(got.begin(), got.end());
          std::vector<std::pair<int32_t, int32_t>> want(model.begin(), model.end());
          ASSERT_EQ(got, want) << step;
        } else {
          ASSERT_EQ(Walk(*map), walkWanted()) << step;
        }
      }
    }
    if (c.chunks) {
      EXPECT_TRUE(indexed);
    }
  }
}

// The order a chunk map's walk gives (units reused after removals and unmapping, the index of a
// unique map) is the one it has always given: pinned from an earlier build, for a map that allows
// duplicates and one that does not, of few buckets and of far more buckets than entries (whose
// buckets lay out their units in smaller chunks).
TEST(HashMaps, AChunkMapWalksInTheOrderItAlwaysGave) {
  const std::vector<std::pair<int32_t, int32_t>> wanted[2] = {
      {
      {0, 0}, {18, 44}, {9, 45}, {21, 13}, {12, 14}, {3, 15}, {18, 21}, {12, 37}, {0, 23}, {15, 29}, {6, 30},
      {3, 38}, {0, 46}, {15, 52}, {6, 53}, {21, 59}, {14, 1}, {20, 31}, {5, 25}, {14, 24}, {17, 16}, {11, 32},
      {2, 33}, {17, 39}, {8, 40}, {14, 47}, {5, 48}, {20, 54}, {11, 55}, {2, 56}, {16, 57}, {7, 58}, {10, 50},
      {13, 19}, {7, 12}, {4, 20}, {19, 26}, {1, 51}, {1, 28}, {16, 34}, {7, 35}, {22, 41}, {13, 42}, {4, 43}},
      {
      {0, 46}, {9, 45}, {15, 52}, {6, 53}, {12, 37}, {3, 38}, {18, 44}, {21, 59}, {14, 47}, {20, 54}, {11, 55},
      {2, 56}, {17, 39}, {8, 40}, {10, 50}, {1, 51}, {13, 42}, {7, 58}, {4, 43}, {16, 57}}};
  const std::vector<std::pair<int32_t, int32_t>> sparse[2] = {
      {{0, 0}, {0, 23}, {0, 46}, {1, 51}, {1, 28}, {2, 33}, {2, 56}, {3, 15}, {3, 38}, {4, 20}, {4, 43}, {5, 25},
       {5, 48}, {6, 53}, {6, 30}, {7, 12}, {7, 35}, {7, 58}, {8, 40}, {9, 45}, {10, 50}, {11, 32}, {11, 55},
       {12, 14}, {12, 37}, {13, 19}, {13, 42}, {14, 1}, {14, 24}, {14, 47}, {15, 52}, {15, 29}, {16, 34},
       {16, 57}, {17, 16}, {17, 39}, {18, 21}, {18, 44}, {19, 49}, {20, 31}, {20, 54}, {21, 59}, {21, 36},
       {22, 41}},
      {{0, 46}, {1, 51}, {2, 56}, {3, 38}, {4, 43}, {6, 53}, {7, 58}, {8, 40}, {9, 45}, {10, 50}, {11, 55},
       {12, 37}, {13, 42}, {14, 47}, {15, 52}, {16, 57}, {17, 39}, {18, 44}, {20, 54}, {21, 59}}};
  const std::pair<int32_t, int> cases[] = {{3, 0}, {3, 1}, {1 << 12, 0}, {1 << 12, 1}};
  for (auto [buckets, unique] : cases) {
    SCOPED_TRACE(buckets);
    HshChkMap m(4, 4, &IdentityAccessor, &CompareIntKeys, unique, buckets, &HashInt);
    for (int32_t i = 0; i < 60; ++i) {
      int32_t k = (i * 37 % 23) * 4, v = i;
      m.Add(&k, &v);
      if (i % 5 == 4) {
        int32_t r = (i * 11 % 23) * 4;
        m.RemoveByKey(&r, nullptr, nullptr);
      }
      if (i % 7 == 6) {
        int32_t r = (i * 5 % 23) * 4;
        if (char* e = m.Find(&r)) m.Unmap(e, nullptr);
      }
    }
    EXPECT_EQ(m.Indexed(), unique == 1);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (auto [k, v] : Walk(m)) got.emplace_back(k / 4, v);
    EXPECT_EQ(got, (buckets == 3 ? wanted : sparse)[unique]) << unique;
  }
}
