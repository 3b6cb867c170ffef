// Prints, for each engine map and its standard peer, inserts and look-ups per second on the
// same random keys, and the engine's figure as a ratio of the peer's.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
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

// Inserts and look-ups per second of a standard map on the same keys.
template <class Peer>
std::pair<double, double> PeerRates(const std::vector<uint32_t>& keys) {
  Peer peer;
  const size_t n = keys.size();
  double insert = PerSecond(n, [&] {
    for (uint32_t k : keys) peer[k] = k;
  });
  double lookup = PerSecond(n, [&] {
    uint64_t sum = 0;
    for (uint32_t k : keys) sum += peer.find(k)->second;
    gSink = sum;
  });
  return {insert, lookup};
}

void Run(const char* engine, Mapping& map, const std::vector<uint32_t>& keys, bool hashedPeer) {
  size_t n = keys.size();
  double eIns = PerSecond(n, [&] {
    for (uint32_t k : keys) map.Add(&k, &k);
  });
  double eLook = PerSecond(n, [&] {
    uint64_t sum = 0;
    for (uint32_t k : keys) {
      uint32_t v = 0;
      map.Lookup(&k, &v, nullptr);
      sum += v;
    }
    gSink = sum;
  });
  const auto [pIns, pLook] = hashedPeer ? PeerRates<std::unordered_map<uint32_t, uint32_t>>(keys)
                                        : PeerRates<std::map<uint32_t, uint32_t>>(keys);
  Report(engine, hashedPeer ? "std::unordered_map" : "std::map", n, eIns, pIns, eLook, pLook);
}

std::vector<uint32_t> Keys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> keys(n);
  for (auto& k : keys) k = rng();
  return keys;
}

}  // namespace

int main() {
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
  return 0;
}
