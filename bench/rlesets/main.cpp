// Two parts, each printing the engine's time beside its peers' from the same run:
// 1. Union, intersection and difference of two sets of 10^6 element numbers (and of 10^6 and 10^4): the engine's run-length coded
//    sets (read from their store, combined, the result stored and read through in blocks of runs, and not read:
//    "unread"), CRoaring bitmaps read from their portable bytes, the result written out (its cardinality, and
//    every member read through in blocks: "roar+read"), and std::set_intersection / std::set_union on sorted
//    vectors; then both from sets already read: the engine's readers read once before ("held"), CRoaring's
//    bitmaps in memory ("roar mem"), each result stored.
// 2. The external heap sort of 10^7 random 8-byte records with 4 and with 16 pages of 8 KiB,
//    beside GNU sort of the same keys as fixed-width hexadecimal lines (LC_ALL=C), with its
//    default threads and with one; the engine's order is checked against sort's output.
#include <roaring/roaring.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ovkit/eltrange.h"
#include "ovkit/osfile.h"

extern char** environ;

using namespace orvane;

namespace {

double Now() {
  // <chrono> does not build under the CP932 execution character set; the monotonic clock does.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best of a few runs, in seconds.
template <class F>
double Best(int times, F&& f) {
  double best = 1e30;
  for (int i = 0; i < times; ++i) {
    double a = Now();
    f();
    best = std::min(best, Now() - a);
  }
  return best;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s failed\n", what);
    std::exit(1);
  }
}

std::vector<uint32_t> RandomSet(std::mt19937& rng, uint32_t universe, size_t n, bool clustered) {
  std::vector<uint32_t> v;
  v.reserve(n + 64);
  if (clustered) {
    std::uniform_int_distribution<uint32_t> at(0, universe - 1), len(1, 64);
    while (v.size() < n + n / 8) {
      uint32_t a = at(rng), k = len(rng);
      for (uint32_t x = a; x < universe && x - a < k; ++x) v.push_back(x);
    }
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    if (v.size() > n) v.resize(n);
    return v;
  }
  // Exactly n distinct elements: draw again for the repeats.
  std::uniform_int_distribution<uint32_t> at(0, universe - 1);
  while (v.size() < n) {
    for (size_t k = n - v.size(); k > 0; --k) v.push_back(at(rng));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
  return v;
}

// Members of a set read through (runs of value 1), a block of runs at a time as the query's
// constraint results read them.
uint64_t CountMembers(ElementRangeSet& set) {
  set.Reset(0, 0);
  auto& coded = static_cast<RLESet&>(set);
  uint64_t n = 0;
  int32_t ends[512];
  int32_t s, v, got;
  // Each run's length from the end before it, kept where its value is 1: no branch and no value
  // carried from run to run, as CRoaring's side only adds each block's count.
  while ((got = coded.NextRuns(ends, 512, &s, &v)) > 0) {
    uint64_t block = v ? static_cast<uint64_t>(ends[0] - s + 1) : 0;
    const uint32_t odd = static_cast<uint32_t>(v ^ 1);
    for (int32_t i = 1; i < got; ++i)
      block += static_cast<uint32_t>(ends[i] - ends[i - 1]) & (0u - ((static_cast<uint32_t>(i) & 1) ^ odd ^ 1));
    n += block;
  }
  return n;
}

// Only the engine's side of one operation, `rounds` times, with the time of each phase (for a
// profiler): open, combine, end the result, read it back, free it.
struct EngineOnly {
  int op = -1;
  int rounds = 0;
  bool again = false;
  // The inputs read from the store reopened for reading only, the results written to a scratch
  // store, as a search server reads a box's stored sets.
  bool box = false;
};
EngineOnly engineOnly;

void SetOperations(const std::string& dir, const char* label, uint32_t universe, bool clustered,
                   size_t second = 1'000'000) {
  std::mt19937 rng(42);
  std::vector<uint32_t> a = RandomSet(rng, universe, 1'000'000, clustered);
  std::vector<uint32_t> b = RandomSet(rng, universe, second, clustered);
  int32_t last = static_cast<int32_t>(universe - 1);

  std::string name = dir + "/sets.dat";
  OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  EltRangeSupport store(&file, 8192, 8);
  SetDescriptor da, db;
  for (auto [v, d] : {std::pair{&a, &da}, std::pair{&b, &db}}) {
    BuildRLE built(&store, last, 1, 0, 0);
    for (uint32_t x : *v) built.AddElement(static_cast<int32_t>(x));
    built.TerminateSet(d);
  }
  store.SaveIn(1);

  roaring_bitmap_t* ra = roaring_bitmap_of_ptr(a.size(), a.data());
  roaring_bitmap_t* rb = roaring_bitmap_of_ptr(b.size(), b.data());
  roaring_bitmap_run_optimize(ra);
  roaring_bitmap_run_optimize(rb);

  if (engineOnly.rounds) {
    const int op = engineOnly.op;
    double phases[5] = {0, 0, 0, 0, 0};
    uint64_t members = 0;
    std::unique_ptr<OSFile> boxFile, scratchFile;
    std::unique_ptr<EltRangeSupport> boxStore, scratch;
    ExternalMemoryHeap* readerStore = &store;
    ExternalMemoryHeap* builderStore = &store;
    if (engineOnly.box) {
      boxFile = std::make_unique<OSFile>(name.c_str(), 0, 0);
      boxStore = std::make_unique<EltRangeSupport>(boxFile.get());
      const std::string scratchName = dir + "/scratch.dat";
      scratchFile = std::make_unique<OSFile>(scratchName.c_str(), 2, kOpenCreate | kOpenTruncate);
      scratch = std::make_unique<EltRangeSupport>(scratchFile.get(), 8192, 8);
      readerStore = boxStore.get();
      builderStore = scratch.get();
    }
    auto factoryOf = [&] {
      return RLESupport(readerStore, builderStore, EltRangeSupport::kSortPageSize, EltRangeSupport::kSortPages,
                        nullptr);
    };
    // With "again", the two readers are opened once and read in every round (a set read more
    // than once: from the second round on, from its run array).
    RLESupport keptFactory = factoryOf();
    std::unique_ptr<ElementRangeSet> keptA, keptB;
    if (engineOnly.again) {
      keptA.reset(keptFactory.OpenSet(&da, last, 0, 0));
      keptB.reset(keptFactory.OpenSet(&db, last, op == 2 ? 1 : 0, 0));
    }
    for (int r = 0; r < engineOnly.rounds; ++r) {
      double t0 = Now();
      RLESupport factory = factoryOf();
      std::unique_ptr<ElementRangeSet> sa(engineOnly.again ? nullptr : factory.OpenSet(&da, last, 0, 0));
      std::unique_ptr<ElementRangeSet> sb(engineOnly.again ? nullptr : factory.OpenSet(&db, last, op == 2 ? 1 : 0, 0));
      if (engineOnly.again) {
        sa.reset(keptA.release());
        sb.reset(keptB.release());
      }
      sa->Reset(0, 0);
      sb->Reset(0, 0);
      double t1 = Now();
      std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op ? 1 : 0, sa.get(), sb.get(), last, 0));
      double t2 = Now();
      SetDescriptor d;
      static_cast<BuildRLE*>(static_cast<RLESet*>(c.get()))->TerminateSet(&d);
      double t3 = Now();
      members = CountMembers(*c);
      double t4 = Now();
      c->ClearSet(1, 1, 1, 0, -1);
      double t5 = Now();
      if (engineOnly.again) {
        keptA = std::move(sa);
        keptB = std::move(sb);
      }
      double t[] = {t1 - t0, t2 - t1, t3 - t2, t4 - t3, t5 - t4};
      for (int i = 0; i < 5; ++i) phases[i] += t[i] / engineOnly.rounds;
    }
    std::printf("%s %d%s: open %.5f combine %.5f end %.5f read %.5f free %.5f s (mean of %d; %llu members)\n", label, op,
                engineOnly.again ? " again" : engineOnly.box ? " box" : "", phases[0], phases[1], phases[2], phases[3], phases[4], engineOnly.rounds,
                static_cast<unsigned long long>(members));
    return;
  }
  std::vector<uint32_t> out;
  out.reserve(a.size() + b.size());
  std::printf("\n%s: two sets of %zu and %zu elements over 0..%d\n", label, a.size(), b.size(), last);
  // CRoaring's inputs as stored bytes (its portable format), read each round as the engine reads
  // its sets from the store, and its result written out as the engine stores its own.
  std::vector<char> storedA(roaring_bitmap_portable_size_in_bytes(ra)), storedB(roaring_bitmap_portable_size_in_bytes(rb));
  roaring_bitmap_portable_serialize(ra, storedA.data());
  roaring_bitmap_portable_serialize(rb, storedB.data());
  std::vector<char> storedResult;
  auto storeResult = [&](const roaring_bitmap_t* r) {
    const size_t bytes = roaring_bitmap_portable_size_in_bytes(r);
    if (storedResult.size() < bytes) storedResult.resize(bytes);
    Check(roaring_bitmap_portable_serialize(r, storedResult.data()) == bytes, "CRoaring's result written");
  };
  std::printf("%-14s %12s %12s %12s %10s %10s %12s %10s %12s %10s %12s %12s %10s\n", "operation", "engine s",
              "CRoaring s", "std::set_ s", "eng/roar", "eng/std", "unread s", "unr/roar", "roar+read s", "eng/r+read",
              "held s", "roar mem s", "held/mem");
  // 1 intersection, 0 union, 2 difference (the intersection with the second set read inverted).
  for (int op : {1, 0, 2}) {
    uint64_t engineCount = 0, roaringCount = 0;
    // The engine's side, with the result read back or (unread) without: what the combination
    // and storing cost alone.
    auto combine = [&](bool readBack) {
      EltRangeSetFactory factory(&store);
      std::unique_ptr<ElementRangeSet> sa(factory.OpenSet(&da, last, 0, 0));
      std::unique_ptr<ElementRangeSet> sb(factory.OpenSet(&db, last, op == 2 ? 1 : 0, 0));
      sa->Reset(0, 0);
      sb->Reset(0, 0);
      std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op ? 1 : 0, sa.get(), sb.get(), last, 0));
      if (readBack) engineCount = CountMembers(*c);
      SetDescriptor d;
      static_cast<BuildRLE*>(static_cast<RLESet*>(c.get()))->TerminateSet(&d);
      c->ClearSet(1, 1, 1, 0, -1);
    };
    double engine = Best(5, [&] { combine(true); });
    double unread = Best(5, [&] { combine(false); });
    // Inputs already read, as a server that holds them would combine them: readers opened and read
    // once (from then on read from their run arrays), the result stored and not read back.
    double held;
    {
      EltRangeSetFactory factory(&store);
      std::unique_ptr<ElementRangeSet> sa(factory.OpenSet(&da, last, 0, 0));
      std::unique_ptr<ElementRangeSet> sb(factory.OpenSet(&db, last, op == 2 ? 1 : 0, 0));
      CountMembers(*sa);
      CountMembers(*sb);
      held = Best(5, [&] {
        sa->Reset(0, 0);
        sb->Reset(0, 0);
        std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op ? 1 : 0, sa.get(), sb.get(), last, 0));
        SetDescriptor d;
        static_cast<BuildRLE*>(static_cast<RLESet*>(c.get()))->TerminateSet(&d);
        Check(static_cast<uint64_t>(d.count) == engineCount, "the held sets' result");
        c->ClearSet(1, 1, 1, 0, -1);
      });
    }
    auto roaringOp = [&](const roaring_bitmap_t* x, const roaring_bitmap_t* y) {
      return op == 2 ? roaring_bitmap_andnot(x, y) : op ? roaring_bitmap_and(x, y) : roaring_bitmap_or(x, y);
    };
    // CRoaring's side from its stored bytes: both inputs read, the result written out, and its
    // cardinality, or (readBack) every member read through in blocks of 512 as the engine's row
    // reads its result back.
    auto roaringStored = [&](bool readBack) {
      roaring_bitmap_t* x = roaring_bitmap_portable_deserialize_safe(storedA.data(), storedA.size());
      roaring_bitmap_t* y = roaring_bitmap_portable_deserialize_safe(storedB.data(), storedB.size());
      Check(x && y, "CRoaring's inputs read");
      roaring_bitmap_t* r = roaringOp(x, y);
      roaring_bitmap_free(x);
      roaring_bitmap_free(y);
      uint64_t n = 0;
      if (readBack) {
        roaring_uint32_iterator_t* it = roaring_create_iterator(r);
        uint32_t block[512];
        for (uint32_t got; (got = roaring_read_uint32_iterator(it, block, 512)) > 0;) n += got;
        roaring_free_uint32_iterator(it);
      } else {
        n = roaring_bitmap_get_cardinality(r);
      }
      storeResult(r);
      roaring_bitmap_free(r);
      return n;
    };
    double roaring = Best(5, [&] { roaringCount = roaringStored(false); });
    uint64_t roaringRead = 0;
    double roaringReadBack = Best(5, [&] { roaringRead = roaringStored(true); });
    // In memory, beside the held sets: the result written out.
    double roaringMemory = Best(5, [&] {
      roaring_bitmap_t* r = roaringOp(ra, rb);
      storeResult(r);
      roaring_bitmap_free(r);
    });
    double sorted = Best(5, [&] {
      out.clear();
      if (op == 2)
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
      else if (op)
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
      else
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    });
    Check(engineCount == roaringCount && roaringCount == out.size() && roaringRead == roaringCount, "set results agree");
    std::printf("%-14s %12.5f %12.5f %12.5f %10.2f %10.2f %12.5f %10.2f %12.5f %10.2f %12.5f %12.5f %10.2f   (%llu members)\n",
                op == 2 ? "difference" : op ? "intersection" : "union", engine, roaring, sorted, engine / roaring,
                engine / sorted, unread, unread / roaring, roaringReadBack, engine / roaringReadBack, held,
                roaringMemory, held / roaringMemory, static_cast<unsigned long long>(engineCount));
  }
  roaring_bitmap_free(ra);
  roaring_bitmap_free(rb);
}

int CompareAscending64(const void* a, const void* b) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return ThreeWay(y, x);
}

double RunSort(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  double a = Now();
  pid_t pid;
  Check(posix_spawnp(&pid, "sort", nullptr, nullptr, argv.data(), environ) == 0, "starting sort");
  int status = 0;
  waitpid(pid, &status, 0);
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "GNU sort");
  return Now() - a;
}

void ExternalSort(const std::string& dir) {
  const size_t n = 10'000'000;
  std::mt19937_64 rng(7);
  std::vector<uint64_t> keys(n);
  for (auto& k : keys) k = rng();
  std::string in = dir + "/keys.txt", out = dir + "/sorted.txt";
  {
    std::FILE* fp = std::fopen(in.c_str(), "w");
    for (uint64_t k : keys) std::fprintf(fp, "%016llx\n", static_cast<unsigned long long>(k));
    std::fclose(fp);
  }
  setenv("LC_ALL", "C", 1);
  double gnu = RunSort({"sort", "-o", out, in});
  double gnu1 = RunSort({"sort", "--parallel=1", "-o", out, in});
  std::vector<uint64_t> want;
  want.reserve(n);
  {
    std::FILE* fp = std::fopen(out.c_str(), "r");
    char line[64];
    while (std::fgets(line, sizeof line, fp)) want.push_back(std::strtoull(line, nullptr, 16));
    std::fclose(fp);
  }
  Check(want.size() == n, "reading sort's output");

  std::printf("\nexternal sort of %zu random 8-byte records (GNU sort: %zu hex lines)\n", n, n);
  std::printf("%-8s %12s %12s %14s %10s %12s\n", "pages", "engine s", "GNU sort s", "sort -p1 s", "eng/sort",
              "eng/sort-p1");
  for (int32_t pages : {4, 16}) {
    std::string name = dir + "/runs.dat", alt = dir + "/alternate.dat";
    bool same = true;
    double engine = Best(1, [&] {
      OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
      OSFile alternate(alt.c_str(), 2, kOpenCreate | kOpenTruncate);
      OSFile* second = &alternate;
      ExternalHeapSort sort(&file, 8192, pages, CompareAscending64, IdentityAccessor, 8, nullptr, 1);
      for (uint64_t k : keys) sort.Add(&k);
      sort.Rewind(&second);
      char* r;
      size_t i = 0;
      while (sort.NextPointer(&r)) {
        uint64_t k;
        std::memcpy(&k, r, 8);
        if (i >= n || k != want[i]) same = false;
        ++i;
      }
      same = same && i == n;
    });
    Check(same, "the engine's order equals GNU sort's");
    std::printf("%-8d %12.3f %12.3f %14.3f %10.2f %12.2f\n", pages, engine, gnu, gnu1, engine / gnu, engine / gnu1);
    unlink(name.c_str());
    unlink(alt.c_str());
  }
  unlink(in.c_str());
  unlink(out.c_str());
}

}  // namespace

// With an argument "sets" or "sort", only that part runs; "engine" runs one set row's engine side.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-rlesets-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  Check(mkdtemp(buf.data()) != nullptr, "making a scratch folder");
  std::string dir = buf.data();
  // The engine's state (drive table, temporary files) stays in the scratch folder.
  setenv("PELLUCRANE_HOME", dir.c_str(), 1);
  // "engine LABEL OP ROUNDS [again|box]": one set row, the engine's side only.
  const std::string shape = only == "engine" && argc > 2 ? argv[2] : "";
  if (only == "engine") {
    const std::string op = argc > 3 ? argv[3] : "union";
    engineOnly.op = op == "intersection" ? 1 : op == "difference" ? 2 : 0;
    engineOnly.rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    engineOnly.again = argc > 5 && std::string(argv[5]) == "again";
    engineOnly.box = argc > 5 && std::string(argv[5]) == "box";
  }
  if (only != "sort") {
    if (shape.empty() || shape == "scattered") SetOperations(dir, "scattered", 1u << 24, false);
    if (shape.empty() || shape == "clustered") SetOperations(dir, "clustered", 1u << 24, true);
    // A rare term beside a common one: most runs of the larger set overlap nothing.
    if (shape.empty() || shape == "skewed") SetOperations(dir, "skewed", 1u << 24, false, 10'000);
    unlink((dir + "/sets.dat").c_str());
  }
  if (only != "sets" && only != "engine") ExternalSort(dir);
  // The scratch folder with the state the engine kept there; links are removed, not followed.
  nftw(
      dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
  return 0;
}
