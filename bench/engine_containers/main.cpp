// Prints, for each engine map and its standard peer, inserts and look-ups per second on the
// same random keys (and, for the hashed maps, look-ups in a shuffled order and of keys that are
// not there), and the engine's figure as a ratio of the peer's.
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

uint32_t HashKey(const void* key, int32_t buckets) { return Hashing::HashNumber(key, buckets); }

void Report(const char* engine, const char* peer, size_t n, double eIns, double pIns, double eLook,
            double pLook) {
  std::printf("%-10s vs %-18s n=%-8zu insert/s %12.0f %12.0f ratio %5.2f   lookup/s %12.0f %12.0f ratio %5.2f\n",
              engine, peer, n, eIns, pIns, eIns / pIns, eLook, pLook, eLook / pLook);
}

// Inserts and then look-ups per second of a standard map over the keys.
template <class Peer>
void TimePeer(Peer& peer, const std::vector<uint32_t>& keys, double* ins, double* look) {
  *ins = PerSecond(keys.size(), [&] {
    for (uint32_t k : keys) peer[k] = k;
  });
  *look = PerSecond(keys.size(), [&] {
    uint64_t sum = 0;
    for (uint32_t k : keys) sum += peer.find(k)->second;
    gSink = sum;
  });
}

void Run(const char* engine, Mapping& map, const std::vector<uint32_t>& keys, bool hashedPeer) {
  size_t n = keys.size();
  double eIns = PerSecond(n, [&] {
    for (uint32_t k : keys) map.Add(&k, &k);
  });
  auto lookups = [&](const std::vector<uint32_t>& order) {
    return PerSecond(n, [&] {
      uint64_t sum = 0;
      for (uint32_t k : order) {
        uint32_t v = 0;
        map.Lookup(&k, &v, nullptr);
        sum += v;
      }
      gSink = sum;
    });
  };
  double eLook = lookups(keys);
  double pIns, pLook;
  if (hashedPeer) {
    std::unordered_map<uint32_t, uint32_t> peer;
    TimePeer(peer, keys, &pIns, &pLook);
    Report(engine, "std::unordered_map", n, eIns, pIns, eLook, pLook);
    // Keys that are not there: a look-up must neither cost nor leave more than a found one.
    // The same keys in another order than they went in: std's nodes, allocated in insertion
    // order, are otherwise walked through memory in sequence.
    std::vector<uint32_t> mixed(keys);
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(9));
    double eMix = lookups(mixed);
    double pMix = PerSecond(n, [&] {
      uint64_t sum = 0;
      for (uint32_t k : mixed) sum += peer.find(k)->second;
      gSink = sum;
    });
    std::printf("%-10s vs %-18s n=%-8zu shuffled lookup/s %12.0f %12.0f ratio %5.2f\n", engine,
                "std::unordered_map", n, eMix, pMix, eMix / pMix);
    std::vector<uint32_t> missing(keys);
    for (uint32_t& k : missing) k = k * 2654435761u + 1;
    double eMiss = PerSecond(n, [&] {
      uint64_t found = 0;
      for (uint32_t k : missing) {
        uint32_t v = 0;
        found += static_cast<uint64_t>(map.Lookup(&k, &v, nullptr));
      }
      gSink = found;
    });
    double pMiss = PerSecond(n, [&] {
      uint64_t found = 0;
      for (uint32_t k : missing) found += peer.count(k);
      gSink = found;
    });
    std::printf("%-10s vs %-18s n=%-8zu missing-key lookup/s %12.0f %12.0f ratio %5.2f\n", engine,
                "std::unordered_map", n, eMiss, pMiss, eMiss / pMiss);
  } else {
    std::map<uint32_t, uint32_t> peer;
    TimePeer(peer, keys, &pIns, &pLook);
    Report(engine, "std::map", n, eIns, pIns, eLook, pLook);
  }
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
  for (size_t n : {1000u, 20000u}) {
    LinStkMap lin(4, 4, &IdentityAccessor, &CompareKeys, 1, 1, &FindSlotBinary, 64, 4096);
    Run("LinStkMap", lin, Keys(n, 1), false);
  }
  for (size_t n : {20000u, 200000u}) {
    HshStkMap hsh(4, 4, &IdentityAccessor, &CompareKeys, 1, 1, &FindSlotBinary, 4096,
                  static_cast<int32_t>(n), &HashKey);
    Run("HshStkMap", hsh, Keys(n, 2), true);
    HshChkMap chk(4, 4, &IdentityAccessor, &CompareKeys, 1, 4096, &HashKey);
    Run("HshChkMap", chk, Keys(n, 3), true);
  }
  // More buckets than keys, as the callers that size for the worst case have it: most misses
  // fall on a bucket that holds nothing.
  HshChkMap sparse(4, 4, &IdentityAccessor, &CompareKeys, 1, 1 << 18, &HashKey);
  Run("HshChkMap/2^18", sparse, Keys(20000, 4), true);
  return 0;
}
