#include "ovkit/sorts.h"

#include <cstdlib>
#include <cstring>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"

namespace orvane {

namespace {

// One element of scratch space, shared by every sort of the process.
struct SortBuffer {
  char* block = nullptr;
  size_t size = 0;
  ~SortBuffer() { std::free(block); }
  char* Ensure(size_t n) {
    if (n > size) {
      char* b = static_cast<char*>(std::realloc(block, n));
      if (!b) Sysmem::ThrowMemoryExhausted();
      block = b;
      size = n;
    }
    return block;
  }
};

SortBuffer& Scratch() {
  static SortBuffer buffer;
  return buffer;
}

struct Sorter {
  Comparison compare;
  KeyAccessor keyOf;
  int32_t size;
  char* tmp;

  char* At(char* base, int64_t i) const { return base + i * size; }
  int Cmp(char* a, char* b) const { return compare(keyOf(a), keyOf(b)); }
  void Swap(char* a, char* b) const {
    std::memcpy(tmp, a, static_cast<size_t>(size));
    std::memcpy(a, b, static_cast<size_t>(size));
    std::memcpy(b, tmp, static_cast<size_t>(size));
  }

  // The partition of the engine's sort: the pivot at lo, elements equal to it end on its
  // left. Returns the pivot's final index.
  int64_t Partition(char* base, int64_t lo, int64_t hi) const {
    char* pivot = At(base, lo);
    int64_t i = lo + 1, j = hi;
    for (;;) {
      while (i < j && Cmp(At(base, i), pivot) <= 0) ++i;
      --j;
      while (Cmp(pivot, At(base, j)) < 0) --j;
      if (i < j) {
        Swap(At(base, i), At(base, j));
        ++i;
      } else {
        break;
      }
    }
    if (j != lo) Swap(pivot, At(base, j));
    return j;
  }

  void SiftDown(char* base, int64_t root, int64_t n) const {
    for (;;) {
      int64_t child = 2 * root + 1;
      if (child >= n) return;
      if (child + 1 < n && Cmp(At(base, child), At(base, child + 1)) < 0) ++child;
      if (Cmp(At(base, root), At(base, child)) >= 0) return;
      Swap(At(base, root), At(base, child));
      root = child;
    }
  }

  void HeapSort(char* base, int64_t n) const {
    for (int64_t i = n / 2 - 1; i >= 0; --i) SiftDown(base, i, n);
    for (int64_t end = n - 1; end > 0; --end) {
      Swap(base, At(base, end));
      SiftDown(base, 0, end);
    }
  }

  void Sort(char* base, int64_t lo, int64_t hi, int depth) const {
    while (hi - lo >= 2) {
      if (depth-- <= 0) {
        HeapSort(At(base, lo), hi - lo);
        return;
      }
      // The middle of three as pivot, so that ordered input does not take quadratic time.
      if (hi - lo >= 3) {
        int64_t mid = lo + (hi - lo) / 2;
        char* a = At(base, lo);
        char* m = At(base, mid);
        char* z = At(base, hi - 1);
        char* median = Cmp(a, m) < 0 ? (Cmp(m, z) < 0 ? m : (Cmp(a, z) < 0 ? z : a))
                                     : (Cmp(a, z) < 0 ? a : (Cmp(m, z) < 0 ? z : m));
        if (median != a) Swap(a, median);
      }
      int64_t p = Partition(base, lo, hi);
      if (p - lo < hi - p - 1) {
        Sort(base, lo, p, depth);
        lo = p + 1;
      } else {
        Sort(base, p + 1, hi, depth);
        hi = p;
      }
    }
  }
};

}  // namespace

void Sorts::QuickSort(char* first, char* end, Comparison compare, KeyAccessor keyOf,
                      int32_t eltSize) {
  if (eltSize <= 0 || end - first < 2 * static_cast<int64_t>(eltSize)) return;
  int64_t n = (end - first) / eltSize;
  Sorter s{compare, keyOf, eltSize, Scratch().Ensure(static_cast<size_t>(eltSize))};
  int depth = 0;
  for (int64_t m = n; m > 1; m >>= 1) depth += 2;
  s.Sort(first, 0, n, depth);
}

// Regex

int RegexState::IsAccepting(int32_t* acceptWordOut) const {
  if (acceptWord == 0) return 0;
  if (acceptWordOut) *acceptWordOut = acceptWord;
  return 1;
}

int RegexState::Transition(int32_t symbol, int32_t* nextState) const {
  int32_t lo = 0, hi = transitionCount - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t s = transitions[2 * mid];
    if (symbol == s) {
      *nextState = transitions[2 * mid + 1];
      return 1;
    }
    if (symbol < s)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 0;
}

Regex::Regex(BackingStore& store) {
  try {
    firstWord_ = store.RetrieveInt();
    int32_t n = store.RetrieveInt();
    if (n < 0 || n > (1 << 24)) store.file->RaiseError("Damaged compiled pattern");
    states_ = static_cast<RegexState*>(std::calloc(static_cast<size_t>(n ? n : 1), sizeof(RegexState)));
    if (!states_) Sysmem::ThrowMemoryExhausted();
    stateCount_ = n;
    for (int32_t i = 0; i < n; ++i) {
      RegexState& st = states_[i];
      st.acceptWord = store.RetrieveInt();
      int32_t t = store.RetrieveInt();
      if (t < 0 || t > (1 << 24)) store.file->RaiseError("Damaged compiled pattern");
      st.transitions = static_cast<int32_t*>(std::malloc(static_cast<size_t>(t ? t : 1) * 8));
      if (!st.transitions) Sysmem::ThrowMemoryExhausted();
      if (t > 0 && store.RetrieveIntSeq(st.transitions, 8 * t) != 8 * t)
        store.file->RaiseError("Damaged compiled pattern");
      st.transitionCount = t;
      for (int32_t k = 0; k < t; ++k) {
        int32_t next = st.transitions[2 * k + 1];
        bool ordered = k == 0 || st.transitions[2 * k - 2] < st.transitions[2 * k];
        if (next < 0 || next >= n || !ordered) store.file->RaiseError("Damaged compiled pattern");
      }
    }
  } catch (...) {
    Release();
    throw;
  }
}

void Regex::Release() {
  if (!states_) return;
  for (int32_t i = 0; i < stateCount_; ++i) std::free(states_[i].transitions);
  std::free(states_);
  states_ = nullptr;
  stateCount_ = 0;
}

Regex::~Regex() { Release(); }

int Regex::Match(RegexInput& input, int32_t* value) const {
  input.Mark();
  int matched = 0;
  if (stateCount_ <= 0) {
    input.Reset();
    return 0;
  }
  int32_t s = 0;
  for (;;) {
    int32_t accept;
    if (states_[s].IsAccepting(&accept)) {
      matched = 1;
      input.Mark();
      if (value) *value = static_cast<int32_t>(static_cast<uint32_t>(accept) - 1u);
    }
    int32_t symbol, next;
    if (!input.Next(&symbol) || !states_[s].Transition(symbol, &next)) break;
    s = next;
  }
  input.Reset();
  return matched;
}

}  // namespace orvane
