// Prints, for 10^5 and 10^6 elements, appends per second of CGenArray (capacity +1000 past
// 1000, in a block of the next power of two), CGenArrayHp (fixed blocks) and CGenArrayVt (committed pages,
// a larger reservation when one is used up) beside std::vector<void*> in the same run, and
// each as a ratio of the vector's figure. Each figure is the best of five rounds.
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

template <class F>
double BestRate(int n, F&& append) {
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    double a = Seconds();
    append(n);
    double s = Seconds() - a;
    if (s > 0 && n / s > best) best = n / s;
  }
  return best;
}

void* P(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(i) + 1); }

}  // namespace

int main() {
  for (int n : {100000, 1000000}) {
    double vec = BestRate(n, [](int count) {
      std::vector<void*> v;
      for (int i = 0; i < count; ++i) v.push_back(P(i));
      gSink = reinterpret_cast<uintptr_t>(v[count / 2]);
    });
    double plain = BestRate(n, [](int count) {
      CGenArray a;
      for (int i = 0; i < count; ++i) a.Add(P(i));
      gSink = reinterpret_cast<uintptr_t>(a.GetAt(count / 2));
    });
    double heap = BestRate(n, [](int count) {
      CGenArrayHp a;
      for (int i = 0; i < count; ++i) a.Add(P(i));
      gSink = reinterpret_cast<uintptr_t>(a.GetAt(count / 2));
    });
    double virt = BestRate(n, [](int count) {
      CGenArrayVt a;
      for (int i = 0; i < count; ++i) a.Add(P(i));
      gSink = reinterpret_cast<uintptr_t>(a.GetAt(count / 2));
    });
    const struct {
      const char* name;
      double rate;
    } rows[] = {{"CGenArray", plain}, {"CGenArrayHp", heap}, {"CGenArrayVt", virt}};
    for (const auto& r : rows)
      std::printf("%-12s vs std::vector n=%-8d append/s %12.0f %12.0f ratio %5.2f\n", r.name, n, r.rate, vec,
                  r.rate / vec);
  }
  return 0;
}
