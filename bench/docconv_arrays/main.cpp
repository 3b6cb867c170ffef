// Prints, for 10^4 and 10^5 items, the seconds of inserts in ascending key order into
// docconv's CSortedPairArray (each a search and an insertion in a storage-library value)
// beside std::vector with lower_bound and insert, in the same run; best of five rounds.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "arrays.h"

namespace {

struct Pair {
  int32_t key;
  int32_t payload;
};

volatile int32_t gSink;

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class F>
double Best(int n, F&& run) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    double a = Seconds();
    run(n);
    best = std::min(best, Seconds() - a);
  }
  return best;
}

}  // namespace

int main() {
  for (int n : {10000, 100000}) {
    double ours = Best(n, [](int count) {
      docconv::CSortedPairArray<Pair> a;
      for (int32_t k = 0; k < count; ++k) a.InsertOrReplace(Pair{k, k});
      gSink = a[uint32_t(count / 2)].payload;
    });
    double peer = Best(n, [](int count) {
      std::vector<Pair> v;
      for (int32_t k = 0; k < count; ++k) {
        auto it = std::lower_bound(v.begin(), v.end(), k, [](const Pair& p, int32_t key) { return p.key < key; });
        if (it != v.end() && it->key == k)
          it->payload = k;
        else
          v.insert(it, Pair{k, k});
      }
      gSink = v[size_t(count / 2)].payload;
    });
    std::printf("CSortedPairArray vs std::vector n=%d seconds %.6f %.6f\n", n, ours, peer);
  }
  return 0;
}
