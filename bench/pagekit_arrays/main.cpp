// Prints, for 10^5 and 10^6 elements, appends per second of CGenArray (capacity +1000 past
// 1000, in a block of the next power of two), CGenArrayHp (fixed blocks) and CGenArrayVt (committed pages,
// a larger reservation when one is used up) beside std::vector<void*> in the same run, and
// each as a ratio of the vector's figure. Each figure is the best of five rounds; the contenders
// take turns within a round, so none is always the first to touch fresh memory.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "pagekit/genarray.h"

namespace {

volatile uintptr_t gSink;

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Rate(int n, void (*append)(int)) {
  double a = Seconds();
  append(n);
  double s = Seconds() - a;
  return s > 0 ? n / s : 0;
}

void* P(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(i) + 1); }

template <class A>
void AppendTo(int count) {
  A a;
  for (int i = 0; i < count; ++i) a.Add(P(i));
  gSink = reinterpret_cast<uintptr_t>(a.GetAt(count / 2));
}

void AppendToVector(int count) {
  std::vector<void*> v;
  for (int i = 0; i < count; ++i) v.push_back(P(i));
  gSink = reinterpret_cast<uintptr_t>(v[count / 2]);
}

}  // namespace

int main() {
  const struct {
    const char* name;
    void (*append)(int);
  } rows[] = {{"std::vector", AppendToVector},
              {"CGenArray", AppendTo<CGenArray>},
              {"CGenArrayHp", AppendTo<CGenArrayHp>},
              {"CGenArrayVt", AppendTo<CGenArrayVt>}};
  constexpr int kRows = int(sizeof rows / sizeof rows[0]);
  for (int n : {100000, 1000000}) {
    double best[kRows] = {};
    for (int round = 0; round < 5; ++round)
      for (int k = 0; k < kRows; ++k) {
        const int r = (k + round) % kRows;
        const double rate = Rate(n, rows[r].append);
        if (rate > best[r]) best[r] = rate;
      }
    for (int r = 1; r < kRows; ++r)
      std::printf("%-12s vs std::vector n=%-8d append/s %12.0f %12.0f ratio %5.2f\n", rows[r].name, n, best[r], best[0],
                  best[r] / best[0]);
  }
  return 0;
}
