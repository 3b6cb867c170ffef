// Prints, for each engine map and its standard peer, inserts and look-ups per second on the
// same random keys (and, for the hashed maps, look-ups in a shuffled order and of keys that are
// not there), and the engine's figure as a ratio of the peer's. A pass of 20,000 look-ups takes
// well under a millisecond, so that one preemption or clock change would set a row's figure:
// each look-up figure is the fastest of kPasses passes, the engine's and the peer's taken in turn.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "benchkit/timing.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/mapping.h"
#include "ovkit/slotsearch.h"

using namespace orvane;

namespace {

using benchkit::CompareKeys;
using benchkit::gSink;
using benchkit::PerSecond;

constexpr int kPasses = 5;

// The fastest rate of kPasses passes of each of two measures, taken in turn.
template <class F, class G>
void Alternate(size_t n, F&& ours, G&& peer, double* oursRate, double* peerRate) {
  *oursRate = *peerRate = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    *oursRate = std::max(*oursRate, PerSecond(n, ours));
    *peerRate = std::max(*peerRate, PerSecond(n, peer));
  }
}

uint32_t HashKey(const void* key, int32_t buckets) { return Hashing::HashNumber(key, buckets); }

void Report(const char* engine, const char* peer, size_t n, double eIns, double pIns, double eLook,
            double pLook) {
  std::printf("%-10s vs %-18s n=%-8zu insert/s %12.0f %12.0f ratio %5.2f   lookup/s %12.0f %12.0f ratio %5.2f\n",
              engine, peer, n, eIns, pIns, eIns / pIns, eLook, pLook, eLook / pLook);
}

// Inserts are one pass each into new maps: a second map of a kind would be built from the
// blocks the first gave back, where the engine's large tables come as fresh pages every time.
template <class Peer>
void Run(const char* engine, Mapping& built, const std::vector<uint32_t>& keys, bool hashedPeer) {
  size_t n = keys.size();
  Mapping* map = &built;
  auto peer = std::make_unique<Peer>();
  double eIns = PerSecond(n, [&] {
    for (uint32_t k : keys) map->Add(&k, &k);
  });
  double pIns = PerSecond(n, [&] {
    for (uint32_t k : keys) (*peer)[k] = k;
  });
  auto ours = [&](const std::vector<uint32_t>& order) {
    return [map, &order] {
      uint64_t sum = 0;
      for (uint32_t k : order) {
        uint32_t v = 0;
        map->Lookup(&k, &v, nullptr);
        sum += v;
      }
      gSink = sum;
    };
  };
  auto theirs = [&](const std::vector<uint32_t>& order) {
    return [p = peer.get(), &order] {
      uint64_t sum = 0;
      for (uint32_t k : order) sum += p->find(k)->second;
      gSink = sum;
    };
  };
  double eLook, pLook;
  Alternate(n, ours(keys), theirs(keys), &eLook, &pLook);
  Report(engine, hashedPeer ? "std::unordered_map" : "std::map", n, eIns, pIns, eLook, pLook);
  if (!hashedPeer) return;
  // The same keys in another order than they went in: std's nodes, allocated in insertion
  // order, are otherwise walked through memory in sequence.
  std::vector<uint32_t> mixed(keys);
  std::shuffle(mixed.begin(), mixed.end(), std::mt19937(9));
  double eMix, pMix;
  Alternate(n, ours(mixed), theirs(mixed), &eMix, &pMix);
  std::printf("%-10s vs %-18s n=%-8zu shuffled lookup/s %12.0f %12.0f ratio %5.2f\n", engine,
              "std::unordered_map", n, eMix, pMix, eMix / pMix);
  // Keys that are not there: a look-up must neither cost nor leave more than a found one.
  std::vector<uint32_t> missing(keys);
  for (uint32_t& k : missing) k = k * 2654435761u + 1;
  double eMiss, pMiss;
  Alternate(
      n,
      [&] {
        uint64_t found = 0;
        for (uint32_t k : missing) {
          uint32_t v = 0;
          found += static_cast<uint64_t>(map->Lookup(&k, &v, nullptr));
        }
        gSink = found;
      },
      [&] {
        uint64_t found = 0;
        for (uint32_t k : missing) found += peer->count(k);
        gSink = found;
      },
      &eMiss, &pMiss);
  std::printf("%-10s vs %-18s n=%-8zu missing-key lookup/s %12.0f %12.0f ratio %5.2f\n", engine,
              "std::unordered_map", n, eMiss, pMiss, eMiss / pMiss);
}

std::vector<uint32_t> Keys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> keys(n);
  for (auto& k : keys) k = rng();
  return keys;
}

}  // namespace

int main() {
  // The allocator's threshold for taking large blocks straight from the system stays at its
  // start value: it otherwise rises with the largest block freed so far, so that whether a row's
  // tables come as fresh pages (each faulted in on first use) or from the heap would depend on
  // the rows before it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  using Ordered = std::map<uint32_t, uint32_t>;
  using Hashed = std::unordered_map<uint32_t, uint32_t>;
  for (size_t n : {1000u, 20000u}) {
    LinStkMap lin(4, 4, &IdentityAccessor, &CompareKeys, 1, 1, &FindSlotBinary, 64, 4096);
    Run<Ordered>("LinStkMap", lin, Keys(n, 1), false);
  }
  for (size_t n : {20000u, 200000u}) {
    HshStkMap hsh(4, 4, &IdentityAccessor, &CompareKeys, 1, 1, &FindSlotBinary, 4096,
                  static_cast<int32_t>(n), &HashKey);
    Run<Hashed>("HshStkMap", hsh, Keys(n, 2), true);
    HshChkMap chk(4, 4, &IdentityAccessor, &CompareKeys, 1, 4096, &HashKey);
    Run<Hashed>("HshChkMap", chk, Keys(n, 3), true);
  }
  // More buckets than keys, as the callers that size for the worst case have it: most misses
  // fall on a bucket that holds nothing.
  HshChkMap sparse(4, 4, &IdentityAccessor, &CompareKeys, 1, 1 << 18, &HashKey);
  Run<Hashed>("HshChkMap/2^18", sparse, Keys(20000, 4), true);
  return 0;
}
