// Heaps of records, sorted runs by replacement selection, the external heap sort (against GNU
// sort on the same keys) and the external memory heap.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ovkit/exthsort.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

// Test files start out empty. Code that goes back to a saved file opens it with flags 0 instead,
// because truncating would wipe the state it is about to read.
constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

// Copies the first four bytes out, so a record may sit at any alignment in a page or char buffer.
int32_t Key(const void* r) {
  int32_t k;
  std::memcpy(&k, r, 4);
  return k;
}

// Larger keys compare greater.
int CompareKeys(const void* a, const void* b) { return ThreeWay(Key(a), Key(b)); }

// Smaller 64-bit unsigned keys compare greater: the runs and the sort come out ascending.
int CompareAscending64(const void* a, const void* b) {
  // The keys are swapped in the call at the end: of 1 and 2, 1 counts as the greater, so a heap
  // that gives its greatest first gives 1 before 2.
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return ThreeWay(y, x);
}

int CompareAscending32(const void* a, const void* b) { return ThreeWay(Key(b), Key(a)); }

int64_t FileSize(const OSFile& file) {
  struct stat st {};
  ::fstat(file.Descriptor(), &st);
  return st.st_size;
}

// Runs four set-ups: front or back heap, compare function or first-word keys. All of them must
// agree with std::sort. The caller keeps the count and passes it to each call; slots are numbered
// from 1.
TEST(Heap, FrontAndBackHeapsGiveTheGreatestFirstAndSortAscending) {
  std::mt19937 rng(3);
  const int32_t n = 500;
  std::vector<char> array((n + 2) * 12);
  for (bool firstWord : {false, true}) {
    for (bool back : {false, true}) {
      SCOPED_TRACE(testing::Message() << "first word " << firstWord << " back " << back);
      TwinHeap heap(array.data(), 12, CompareAscending32, IdentityAccessor, n + 2);
      if (firstWord) heap.UseFirstWordKeys();
      std::vector<int32_t> keys;
      for (int32_t i = 1; i <= n; ++i) {
        // The modulo is unsigned, so it is cast before 500 is taken off; keys run from -500 to
        // 499.
        int32_t rec[3] = {static_cast<int32_t>(rng() % 1000) - 500, i, -i};
        keys.push_back(rec[0]);
        // The second argument is the count with the new record included, so it is 1 for the first
        // insert.
        back ? heap.InsertBack(rec, i) : heap.Insert(rec, i);
      }
      std::sort(keys.begin(), keys.end());
      std::vector<int32_t> popped;
      int32_t out[3];
      // Pop takes the count before the removal, so i falls from n to 1 and the heap is empty
      // afterwards.
      for (int32_t i = n; i >= 1; --i) {
        ASSERT_TRUE(back ? heap.PopBack(i, out) : heap.Pop(i, out));
        EXPECT_EQ(out[2], -out[1]) << "records move whole";
        popped.push_back(out[0]);
      }
      EXPECT_EQ(popped, keys) << "smallest key first: it compares greatest";
      EXPECT_FALSE(heap.Pop(0, out));
      EXPECT_FALSE(heap.Replace(out, 0, out));

      // Records go straight into the slots in no heap order, with keys drawn with repetition, so
      // the build starts from arbitrary contents and may meet ties.
      for (int32_t i = 1; i <= n; ++i) {
        int32_t rec[3] = {keys[static_cast<size_t>(rng() % n)], i, -i};
        std::memcpy(back ? heap.AtBack(i) : heap.At(i), rec, 12);
      }
      back ? heap.BuildSortedBack(n) : heap.BuildSorted(n);
      for (int32_t i = 2; i <= n; ++i) {
        const char* prev = back ? heap.AtBack(i - 1) : heap.At(i - 1);
        const char* cur = back ? heap.AtBack(i) : heap.At(i);
        // Ascending under this compare means falling keys: 9, 4, 4, -2 passes, because the
        // smallest key compares greatest and must come last.
        EXPECT_LE(CompareAscending32(prev, cur), 0) << "ascending under compare at " << i;
      }
    }
  }
}

// Members are built in this order and destroyed in reverse: the name needs the directory, and the
// file object goes before the directory object.
struct RunsFile {
  ScratchDir dir{"heapruns"};
  std::string name = dir / "runs.dat";
  std::unique_ptr<OSFile> file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
};

// Reads every record and splits the stream where the order rises again.
std::vector<std::vector<int32_t>> ReadRunsOfKeys(ExternalHeapRuns& runs) {
  runs.Rewind(nullptr);
  std::vector<std::vector<int32_t>> out;
  char* r;
  while (runs.NextPointer(&r)) {
    // Keys do not rise inside a run, so a rise marks a new one. Two runs can still look like one:
    // 9 5 followed by 4 2 shows no rise. The result may thus have fewer groups than there are
    // runs.
    if (out.empty() || Key(r) > out.back().back()) out.emplace_back();
    out.back().push_back(Key(r));
  }
  return out;
}

TEST(ExternalHeapRuns, HeapSizeFromPagesAndRecordSize) {
  // Both page counts give the same heap: 1536 records of 16 bytes are 24576 bytes, three pages of
  // 8192. The limit is one record below the capacity.
  for (int32_t pages : {4, 2}) {
    RunsFile f;
    ExternalHeapRuns runs(f.file.get(), 8192, pages, CompareKeys, IdentityAccessor, 16, nullptr, 1);
    EXPECT_EQ(runs.HeapCapacity(), 1536);
    EXPECT_EQ(runs.HeapLimit(), 1535);
  }
}

TEST(ExternalHeapRuns, ReplacementSelectionMakesNonIncreasingRuns) {
  std::mt19937 rng(5);
  struct Case {
    int32_t records;
    bool sortedUp;
  };
  // 1535 is the heap limit for 16-byte records, so the first two cases fit in the heap. Rising
  // keys are the hard input here: a new key is greater than those already written, so it cannot
  // join the current run.
  for (Case c : {Case{1000, false}, Case{1535, true}, Case{40000, false}, Case{10000, true}}) {
    SCOPED_TRACE(c.records);
    RunsFile f;
    ExternalHeapRuns runs(f.file.get(), 8192, 4, CompareKeys, IdentityAccessor, 16, nullptr, 1);
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < c.records; ++i) {
      int32_t rec[4] = {c.sortedUp ? i : static_cast<int32_t>(rng() % 100000), 0, 0, 0};
      keys.push_back(rec[0]);
      runs.Add(rec);
    }
    runs.Finish();
    auto read = ReadRunsOfKeys(runs);
    // Joining and sorting the groups checks that no key was lost, doubled or changed. Order inside
    // the runs shows in the group count below, since a rise inside a run adds a group.
    std::vector<int32_t> all;
    for (const auto& r : read) all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(all, keys);
    EXPECT_LE(static_cast<int32_t>(read.size()), runs.RunCount());
    if (c.records <= 1535) {
      EXPECT_EQ(runs.RunCount(), 1);
    } else if (!c.sortedUp) {
      // Random keys: runs about twice as long as the heap.
      EXPECT_LT(runs.RunCount(), c.records / 2000);
    }
  }
}

TEST(ExternalHeapRuns, RecordsEqualToTheRootKeepTheRunGoing) {
  RunsFile f;
  ExternalHeapRuns runs(f.file.get(), 8192, 4, CompareKeys, IdentityAccessor, 16, nullptr, 1);
  int32_t rec[4] = {};
  // These adds fill the heap exactly to its limit of 1535. From then on an add has to push a
  // record out, and the new key equals the root's.
  for (int32_t i = 0; i < 1535; ++i) {
    rec[0] = 7;
    runs.Add(rec);
  }
  for (int32_t i = 0; i < 5000; ++i) EXPECT_EQ(runs.Add(rec), 1);
  // A greater record would start the next run; added to the current one it stays in it.
  rec[0] = 8;
  // Sevens have already left the heap, so the 8 follows them in the file and the run is no longer
  // non-increasing. The total is 1535 + 5000 + 1 = 6536.
  runs.AddToCurrentRun(rec);
  runs.Finish();
  EXPECT_EQ(runs.RunCount(), 1);
  EXPECT_EQ(runs.RecordCount(), 6536);
}

TEST(ExternalHeapRuns, SavedRunsReopenForReadingOrForAppending) {
  RunsFile f;
  std::vector<int32_t> keys;
  {
    ExternalHeapRuns runs(f.file.get(), 8192, 4, CompareKeys, IdentityAccessor, 12, nullptr, 1);
    for (int32_t i = 0; i < 5000; ++i) {
      // 5003 is prime and does not divide 7919, so the 5000 values of i give 5000 different keys
      // in scattered order. The largest product, 4999 * 7919, fits in 32 bits.
      int32_t rec[3] = {(i * 7919) % 5003, i, 0};
      keys.push_back(rec[0]);
      runs.Add(rec);
    }
    runs.SaveIn(1);
  }
  // Flattening and sorting drops the run boundaries, so the runs can be compared with a plain list
  // of keys however they were split.
  auto sortedKeys = [](ExternalHeapRuns& runs) {
    std::vector<int32_t> got;
    for (const auto& r : ReadRunsOfKeys(runs)) got.insert(got.end(), r.begin(), r.end());
    std::sort(got.begin(), got.end());
    return got;
  };
  {
    // This constructor is given neither page size nor record size; both must come from the saved
    // state. The 0 opens for reading, so Add throws, while the 1 used further down allows
    // appending.
    ExternalHeapRuns reader(f.file.get(), 4, CompareKeys, IdentityAccessor, 0, nullptr);
    EXPECT_EQ(reader.RecordCount(), 5000);
    std::vector<int32_t> want = keys;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sortedKeys(reader), want);
    char* r;
    EXPECT_FALSE(reader.NextPointer(&r)) << "no more than the records counted";
    int32_t rec[3] = {};
    EXPECT_THROW(reader.Add(rec), InvalidArgument);
  }
  {
    ExternalHeapRuns appender(f.file.get(), 4, CompareKeys, IdentityAccessor, 1, nullptr);
    for (int32_t i = 0; i < 3000; ++i) {
      // The key 0 is now added a second time, and both copies must come back among the 8000
      // records.
      int32_t rec[3] = {-i, 0, 0};
      keys.push_back(rec[0]);
      appender.Add(rec);
    }
    appender.SaveIn(1);
  }
  ExternalHeapRuns reader(f.file.get(), 4, CompareKeys, IdentityAccessor, 0, nullptr);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(sortedKeys(reader), keys);
}

TEST(ExternalHeapRuns, DamagedSavedStateIsRefused) {
  RunsFile f;
  {
    ExternalHeapRuns runs(f.file.get(), 8192, 4, CompareKeys, IdentityAccessor, 16, nullptr, 1);
    int32_t rec[4] = {1, 2, 3, 4};
    runs.Add(rec);
    runs.SaveIn(1);
  }
  // The record after the header: key, run start, run count, record size, record count.
  struct Change {
    int32_t at, value;
  };
  // With 4-byte fields and the run start at 676, the record size is at 684 and the record count at
  // 688. The values are a size of 0, a size above the 8192-byte page, 2^30 records in a file that
  // holds one, and a negative start.
  for (Change c : {Change{684, 0}, Change{684, 9000}, Change{688, 1 << 30}, Change{676, -8192}}) {
    SCOPED_TRACE(c.at);
    std::string copy = f.dir / "copy.dat";
    // A fresh copy for each change keeps the damage to one field at a time. It is opened without
    // O_TRUNC, so pwrite replaces four bytes in place.
    pel::testing::WriteFile(copy, pel::testing::ReadFile(f.name));
    int fd = ::open(copy.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, &c.value, 4, c.at), 4);
    ::close(fd);
    OSFile file(copy.c_str(), 0, 0);
    EXPECT_THROW(ExternalHeapRuns(&file, 4, CompareKeys, IdentityAccessor, 0, nullptr), FileException);
  }
}

// A sort file and its alternate (a temporary file).
struct SortFiles {
  ScratchDir dir{"heapsort"};
  std::string name = dir / "sort.dat";
  std::unique_ptr<OSFile> file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
  OSFile alternate;
  // Rewind takes the address of this pointer, because merge passes go to and fro between the two
  // files and can change which one is the alternate. Reset it before another Rewind on the same
  // files.
  OSFile* second = &alternate;
};

TEST(ExternalHeapSort, FiveRunsTakeThreePassesOfWhichTwoWriteFiles) {
  SortFiles f;
  ExternalHeapSort sort(f.file.get(), 8192, 4, CompareAscending32, IdentityAccessor, 8, nullptr, 1);
  // Falling keys: every record goes to the next run, so runs hold exactly the heap.
  int32_t H = sort.HeapLimit();
  // Four full heaps and ten more records give four runs of H and a fifth of 10.
  int32_t n = 4 * H + 10;
  for (int32_t i = 0; i < n; ++i) {
    int32_t rec[2] = {n - i, i};
    sort.Add(rec);
  }
  sort.Finish();
  ASSERT_EQ(sort.RunCount(), 5);
  // The first pass writes the alternate and the second writes back to the sort's file. The last
  // merge happens while records are read, so two runs are still counted after this call.
  sort.Rewind(&f.second);
  EXPECT_EQ(sort.RunCount(), 2) << "5 runs, then 3, then the 2 of the last merge";
  EXPECT_GT(FileSize(f.alternate), 0);
  EXPECT_EQ(f.second, &f.alternate) << "the output is the sort's file again after two passes";
  char* r;
  int32_t expect = 1;
  while (sort.NextPointer(&r)) {
    ASSERT_EQ(Key(r), expect);
    ++expect;
  }
  EXPECT_EQ(expect, n + 1);
}

TEST(ExternalHeapSort, OneRunIsReadWithoutMergingAndNoRunGivesNothing) {
  for (int32_t n : {0, 100}) {
    SortFiles f;
    ExternalHeapSort sort(f.file.get(), 8192, 4, CompareAscending32, IdentityAccessor, 8, nullptr, 1);
    for (int32_t i = 0; i < n; ++i) {
      // As 101 is prime, the 100 keys all differ: they are 0 to 100 without 64, which i = 100
      // would give.
      int32_t rec[2] = {(i * 37) % 101, 0};
      sort.Add(rec);
    }
    // Finish was not called, so Rewind has to bring out what the heap still holds. With at most
    // one run there is nothing to merge, and the alternate stays empty.
    sort.Rewind(&f.second);
    EXPECT_EQ(FileSize(f.alternate), 0);
    std::vector<int32_t> got;
    char* r;
    while (sort.NextPointer(&r)) got.push_back(Key(r));
    EXPECT_EQ(static_cast<int32_t>(got.size()), n);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  }
}

TEST(ExternalHeapSort, RecordsThatLeaveSlackInEveryPage) {
  // 12-byte records: 682 to a page and 8 bytes left over, in every pass.
  std::mt19937 rng(9);
  SortFiles f;
  ExternalHeapSort sort(f.file.get(), 8192, 4, CompareAscending32, IdentityAccessor, 12, nullptr, 1);
  std::vector<int32_t> keys;
  // 60000 records of 12 bytes are 720000 bytes against a buffer of 32768, so the sort has to work
  // with several runs.
  for (int32_t i = 0; i < 60000; ++i) {
    int32_t rec[3] = {static_cast<int32_t>(rng() % 1000000), i, ~i};
    keys.push_back(rec[0]);
    sort.Add(rec);
  }
  sort.Rewind(&f.second);
  std::sort(keys.begin(), keys.end());
  std::vector<int32_t> got;
  char* r;
  while (sort.NextPointer(&r)) {
    int32_t rec[3];
    std::memcpy(rec, r, 12);
    // A wrong step over the 8 spare bytes would shift the words, and the second and third would no
    // longer be complements.
    ASSERT_EQ(rec[2], ~rec[1]);
    got.push_back(rec[0]);
  }
  EXPECT_EQ(got, keys);
}

TEST(ExternalHeapSort, TheFilesWrittenDoNotDependOnWhatTheBufferHeld) {
  // Runs that end part-way through a page and records that leave slack in every page, merged
  // in passes through the alternate: both files byte for byte the same whatever the buffer held.
  std::vector<std::string> written[2];
  // The two fill values are complements, so a buffer byte that leaks into a file differs between
  // the rounds, whatever its position.
  for (int fill : {0xAA, 0x55}) {
    SortFiles f;
    // The buffer is pages times page size, 32768 bytes, and is declared outside the block so that
    // it outlives the sort using it.
    std::vector<char> buffer(4 * 8192, static_cast<char>(fill));
    {
      ExternalHeapSort sort(f.file.get(), 8192, 4, CompareAscending32, IdentityAccessor, 12, buffer.data(), 1);
      // Falling keys make each run one heap long: five full runs and a sixth of 77 records.
      const int32_t n = 5 * sort.HeapLimit() + 77;
      for (int32_t i = 0; i < n; ++i) {
        int32_t rec[3] = {n - i, i, ~i};
        sort.Add(rec);
      }
      sort.Rewind(&f.second);
      char* r;
      int32_t count = 0;
      while (sort.NextPointer(&r)) ++count;
      ASSERT_EQ(count, n);
    }
    // The files are read after the block has destroyed the sort, so whatever its destructor does
    // to them is included.
    for (OSFile* file : {f.file.get(), &f.alternate}) {
      std::string bytes(static_cast<size_t>(FileSize(*file)), '\0');
      ASSERT_EQ(::pread(file->Descriptor(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
      written[fill == 0xAA ? 0 : 1].push_back(bytes);
    }
  }
  ASSERT_EQ(written[0].size(), 2u);
  EXPECT_GT(written[0][1].size(), 0u) << "the merge went through the alternate";
  for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(written[0][k] == written[1][k]) << "file " << k;
}

// Keeps the low 29 bits. The words 0x20000005 and 0x40000005 both have key 5 and tie, though their
// top three bits differ.
constexpr uint32_t kTestMask = 0x1FFFFFFFu;

// Smaller keys under the mask compare greater; the bits above it ride along.
int CompareMaskedAscending(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(y & kTestMask, x & kTestMask);
}

// Records whose keys tie under the mask leave the heaps in an order the heap's moves decide:
// the direct masked compare must make every move the compare function makes, so that the
// records, ties and flag bits included, come out in the same order, through runs, merge passes
// and a sort fed its own output.
TEST(ExternalHeapSort, MaskedWordKeysGiveTheOrderOfTheCompareFunction) {
  enum Input { kRandomTies, kAscending, kFalling };
  for (int32_t size : {8, 12, 24}) {
    for (Input input : {kRandomTies, kAscending, kFalling}) {
      SCOPED_TRACE(testing::Message() << "record size " << size << " input " << input);
      std::mt19937 rng(static_cast<uint32_t>(size * 3 + input));
      const int32_t n = 30000;
      // The records are made once per case and fed to both sorts, so a difference in the output
      // comes from the way of comparing.
      std::vector<char> records(static_cast<size_t>(n) * size);
      for (int32_t i = 0; i < n; ++i) {
        // 30000 records over 700 random keys give about 43 to a key; the other inputs repeat a key
        // five or three times in a row. The largest key is 10000, far below bit 29.
        uint32_t key = input == kRandomTies ? rng() % 700 : (input == kAscending ? i / 5 : (n - i) / 3);
        uint32_t word = key | (rng() << 29);
        char* r = records.data() + static_cast<size_t>(i) * size;
        std::memcpy(r, &word, 4);
        // The rest of the record holds its input position, so records with equal words can still
        // be told apart in the output.
        for (int32_t k = 4; k < size; k += 4) std::memcpy(r + k, &i, 4);
      }
      std::vector<char> out[2];
      int32_t runs[2] = {0, 0};
      for (int direct = 0; direct < 2; ++direct) {
        SortFiles f;
        ExternalHeapSort sort(f.file.get(), 8192, 4, CompareMaskedAscending, IdentityAccessor, size, nullptr, 1);
        if (direct) sort.UseMaskedWordKeys(kTestMask);
        for (int32_t i = 0; i < n; ++i) sort.Add(records.data() + static_cast<size_t>(i) * size);
        sort.Finish();
        // The count is taken between Finish and Rewind, since the merging in Rewind lowers it.
        runs[direct] = sort.RunCount();
        sort.Rewind(&f.second);
        // The whole output is copied out before the sort is cleared and refilled, because the
        // records read lie in memory the sort uses again.
        std::vector<char> first;
        char* r;
        while (sort.NextPointer(&r)) first.insert(first.end(), r, r + size);
        // Its own output again, as a sorter that collapses its runs is fed.
        sort.Clear();
        for (size_t at = 0; at < first.size(); at += static_cast<size_t>(size)) sort.Add(first.data() + at);
        f.second = &f.alternate;
        sort.Rewind(&f.second);
        out[direct] = first;
        while (sort.NextPointer(&r)) out[direct].insert(out[direct].end(), r, r + size);
      }
      EXPECT_EQ(runs[1], runs[0]);
      // Rising keys can all extend the current run, so that input may stay in one run and is left
      // out of this check.
      if (input != kAscending) {
        EXPECT_GT(runs[0], 1) << "the case must merge runs";
      }
      ASSERT_EQ(out[1].size(), static_cast<size_t>(2 * n) * size);
      EXPECT_TRUE(out[1] == out[0]) << "the same records in the same order";
    }
  }
}

TEST(ExternalHeapSort, AgreesWithGnuSort) {
  const int32_t n = 1'000'000;
  std::mt19937_64 rng(13);
  std::vector<uint64_t> keys(n);
  for (auto& k : keys) k = rng();
  ScratchDir dir("gnusort");
  std::string in = dir / "keys.txt", out = dir / "sorted.txt";
  {
    std::FILE* fp = std::fopen(in.c_str(), "w");
    // Sixteen digits with leading zeros make byte order equal numeric order: 255 becomes
    // 00000000000000ff and sorts before 0000000000000100. This needs the C locale set below, where
    // digits come before the letters a to f.
    for (uint64_t k : keys) std::fprintf(fp, "%016llx\n", static_cast<unsigned long long>(k));
    std::fclose(fp);
  }
  setenv("LC_ALL", "C", 1);
  ASSERT_EQ(pel::testing::RunProgram({"sort", "-o", out, in}), 0);
  std::vector<uint64_t> gnu;
  {
    std::ifstream s(out);
    std::string line;
    while (std::getline(s, line)) gnu.push_back(std::stoull(line, nullptr, 16));
  }
  ASSERT_EQ(gnu.size(), keys.size());
  // 8000000 bytes of keys meet buffers of 32768 and 131072 bytes, so both sizes have to merge
  // runs.
  for (int32_t pages : {4, 16}) {
    SCOPED_TRACE(pages);
    SortFiles f;
    ExternalHeapSort sort(f.file.get(), 8192, pages, CompareAscending64, IdentityAccessor, 8, nullptr, 1);
    for (uint64_t k : keys) sort.Add(&k);
    sort.Rewind(&f.second);
    char* r;
    size_t i = 0;
    bool same = true;
    while (sort.NextPointer(&r)) {
      uint64_t k;
      std::memcpy(&k, r, 8);
      // The index is tested first, so surplus records count as a mismatch without a read past the
      // end of gnu.
      if (i >= gnu.size() || k != gnu[i]) same = false;
      ++i;
    }
    EXPECT_EQ(i, gnu.size());
    EXPECT_TRUE(same);
  }
}

// ExternalMemoryHeap

struct HeapFile {
  ScratchDir dir{"xmh"};
  std::string name = dir / "heap.dat";
  std::unique_ptr<OSFile> file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
  std::unique_ptr<ExternalMemoryHeap> heap = std::make_unique<ExternalMemoryHeap>(file.get(), 8192, 8);

  // The heap is destroyed before its file, as it was built on a raw pointer to it. Flags 0 keep
  // the contents, and the new heap takes its page and block sizes from the saved state.
  void SaveAndReopen() {
    heap->SaveIn(1);
    heap.reset();
    file = std::make_unique<OSFile>(name.c_str(), 2, 0);
    heap = std::make_unique<ExternalMemoryHeap>(file.get());
  }
  std::vector<std::pair<int32_t, int32_t>> Regions() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < heap->FreeRegionCount(); ++i) out.emplace_back(heap->FreeRegion(i).offset, heap->FreeRegion(i).length);
    return out;
  }
};

using Regions = std::vector<std::pair<int32_t, int32_t>>;

TEST(ExternalMemoryHeap, AllocationCarvesPagesFromTheEnd) {
  HeapFile h;
  // The first page is not handed out, so offsets start at 8192. One byte is rounded up to a block
  // of 8, which leaves 8184 bytes from 8200.
  EXPECT_EQ(h.heap->Allocate(1), 8192);
  EXPECT_EQ(h.Regions(), (Regions{{8200, 8184}}));
  EXPECT_EQ(h.heap->Allocate(8184), 8200);
  EXPECT_EQ(h.Regions(), Regions{});
  EXPECT_EQ(h.heap->Allocate(8), 16384);
  EXPECT_EQ(h.heap->endOffset, 24576);
  // The last region reaches the end: a long request grows it by the pages after it.
  EXPECT_EQ(h.heap->Allocate(20000), 16392);
  // The request ends at 16392 + 20000 = 36392. The store grows from 24576 by two pages to 40960,
  // and 4568 bytes are left over.
  EXPECT_EQ(h.heap->endOffset, 40960);
  EXPECT_EQ(h.Regions(), (Regions{{36392, 4568}}));
  // Bytes at an offset, into a text buffer.
  char text[] = "abc";
  h.heap->WriteChars(text, 8192, 3, 1);
  TxBuffer buffer(64, SystemAllocator::Instance());
  h.heap->ReadIntoBuffer(buffer, 8192, 3);
  EXPECT_STREQ(buffer.CString(), "abc");
  EXPECT_EQ(h.heap->position, 8195);
  // A block size below 1 is a 32nd of the page.
  HeapFile g;
  ExternalMemoryHeap defaults(g.file.get(), 4096, 0);
  EXPECT_EQ(defaults.BlockSize(), 128);
}

TEST(ExternalMemoryHeap, FreedNeighboursMerge) {
  struct Case {
    // In the order a, c, b the last free touches a free region on both sides and must fold
    // everything into one, the whole page of 8192 bytes.
    std::vector<int> order;  // of the blocks a, b, c (64 bytes each, adjacent)
    Regions after;
  };
  const Case cases[] = {
      {{0, 1}, {{8192, 128}, {8384, 8000}}},
      {{1, 0}, {{8192, 128}, {8384, 8000}}},
      {{0, 2, 1}, {{8192, 16384 - 8192}}},
      {{2, 0, 1}, {{8192, 16384 - 8192}}},
      {{1}, {{8256, 64}, {8384, 8000}}},
  };
  for (const Case& c : cases) {
    HeapFile h;
    int32_t blocks[3];
    for (int32_t& b : blocks) b = h.heap->Allocate(64);
    // The fourth keeps c from touching the rest of the page.
    int32_t d = h.heap->Allocate(64);
    ASSERT_EQ(d, 8384);
    // Freeing d joins it to the rest of the page, 8384 to 16384, which is 8000 bytes. A later free
    // of c, at 8320, merges with that region.
    h.heap->Free(d, 64);
    for (int i : c.order) EXPECT_EQ(h.heap->Free(blocks[i], 64), 1);
    EXPECT_EQ(h.Regions(), c.after);
  }
}

TEST(ExternalMemoryHeap, FreeRefusesRangesOutsideTheStoreOrAlreadyFree) {
  HeapFile h;
  int32_t a = h.heap->Allocate(64);
  int32_t b = h.heap->Allocate(64);
  // a is at 8192 and the store ends at 16384: this range would reach 24576, and the next one
  // starts below 0.
  EXPECT_EQ(h.heap->Free(a, 8192 * 2), 0);
  EXPECT_EQ(h.heap->Free(-8, 8), 0);
  EXPECT_EQ(h.heap->Free(a, 64), 1);
  Regions before = h.Regions();
  EXPECT_EQ(h.heap->Free(a, 64), 0) << "a double free";
  EXPECT_EQ(h.heap->Free(a + 32, 64), 0) << "overlaps the freed block";
  EXPECT_EQ(h.heap->Free(b + 32, 64), 0) << "overlaps the free rest of the page";
  // A refused Free must change nothing: the list still equals the copy taken after the one
  // successful free.
  EXPECT_EQ(h.Regions(), before);
}

TEST(ExternalMemoryHeap, RegionsNeverJoinPagesThatAreNotAdjacent) {
  HeapFile h;
  int32_t p1 = h.heap->AllocatePage();
  h.heap->AllocatePage();
  h.heap->FreePage(p1);
  int32_t end = h.heap->endOffset;
  // Longer than a page: adjacent pages of the end, the freed page stays on its stack.
  EXPECT_EQ(h.heap->Allocate(3 * 8192), end);
  // Size counts bytes here, so 4 stands for one 32-bit page offset.
  EXPECT_EQ(h.heap->freePages.Size(), 4);
  EXPECT_EQ(h.Regions(), Regions{});
  // A page or less: the freed page serves it.
  EXPECT_EQ(h.heap->Allocate(100), p1);
  EXPECT_EQ(h.heap->freePages.Size(), 0);
  EXPECT_EQ(h.Regions(), (Regions{{p1 + 104, 8192 - 104}}));
}

TEST(ExternalMemoryHeap, SavedStateReopens) {
  HeapFile h;
  std::vector<int32_t> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(h.heap->Allocate(100 * (i + 1)));
  // Free is given the rounded size: a request for 100 bytes holds 104. The blocks freed are 0, 3,
  // 6 and so on, so blocks[1] stays in use for the text written below.
  for (int i = 0; i < 20; i += 3) h.heap->Free(blocks[i], (100 * (i + 1) + 7) / 8 * 8);
  h.heap->FreePage(h.heap->AllocatePage());
  h.heap->SetScramble(1);
  Regions regions = h.Regions();
  int32_t end = h.heap->endOffset;
  char secret[] = "secret";
  h.heap->WriteChars(secret, blocks[1], 6, 1);
  EXPECT_STREQ(secret, "secret") << "restored after the scrambled write";
  h.SaveAndReopen();
  EXPECT_EQ(h.Regions(), regions);
  EXPECT_EQ(h.heap->BlockSize(), 8);
  EXPECT_EQ(h.heap->Scramble(), 1);
  EXPECT_EQ(h.heap->endOffset, end);
  EXPECT_EQ(h.heap->freePages.Size(), 4);
  char text[7] = {};
  EXPECT_EQ(h.heap->ReadChars(text, blocks[1], 6), 6);
  EXPECT_STREQ(text, "secret");
  h.heap->Clear();
  EXPECT_EQ(h.heap->endOffset, 8192);
  EXPECT_EQ(h.heap->FreeRegionCount(), 0);
  EXPECT_EQ(h.heap->freePages.Size(), 0);
}

TEST(ExternalMemoryHeap, DamagedSavedStateIsRefused) {
  HeapFile h;
  int32_t a = h.heap->Allocate(64);
  h.heap->Allocate(64);
  // The second block stays in use between a and the rest of the page, so two regions are saved: 64
  // bytes at 8192 and 8064 bytes at 8320.
  h.heap->Free(a, 64);
  h.heap->FreePage(h.heap->AllocatePage());
  h.heap->SaveIn(1);
  // The saved free lists begin at the end of the store. The offset is noted while the heap still
  // exists; heap and file are then released before the file is read whole.
  int32_t M = h.heap->endOffset;
  h.heap.reset();
  h.file.reset();
  std::string good = pel::testing::ReadFile(h.name);
  // After the header at 672: key, scramble flag, block size, M. At M: the map's key, key size,
  // entry size, count, entries (two here), then the stack's byte count and its pages.
  struct Change {
    const char* what;
    int32_t at, value;
  };
  // Four header words take M to M + 15 and two 8-byte entries M + 16 to M + 31, which puts the
  // stack's byte count at M + 32 and its first page at M + 36. In the order case the first offset,
  // 24576, lies beyond the second, 8320.
  const Change changes[] = {
      {"block size 0", 680, 0},
      {"free lists past the file", 684, 1 << 30},
      {"huge region count", M + 12, 1 << 28},
      {"entry size", M + 8, 12},
      {"regions out of order", M + 16, 8192 * 3},
      {"region of no length", M + 20, 0},
      {"page stack bytes not whole", M + 32, 6},
      {"page stack longer than the file", M + 32, 1 << 20},
      {"free page inside a page", M + 36, 8192 + 4},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    std::memcpy(&bytes[static_cast<size_t>(c.at)], &c.value, 4);
    pel::testing::WriteFile(h.name, bytes);
    OSFile file(h.name.c_str(), 0, 0);
    EXPECT_THROW(ExternalMemoryHeap heap(&file), FileException);
  }
  auto withKey = [&](uint32_t key) {
    std::string bytes = good;
    std::memcpy(&bytes[672], &key, 4);
    pel::testing::WriteFile(h.name, bytes);
  };
  withKey(0x584D4802);  // "XMH", version 2
  {
    OSFile file(h.name.c_str(), 0, 0);
    EXPECT_THROW(ExternalMemoryHeap heap(&file), FatalException);
  }
  withKey(0x41424301);
  {
    OSFile file(h.name.c_str(), 0, 0);
    EXPECT_THROW(ExternalMemoryHeap heap(&file), VersionMismatch);
  }
  // The unchanged bytes, written back in the same way, still open, so the refusals came from the
  // changed values and not from the rewriting.
  pel::testing::WriteFile(h.name, good);
  OSFile file(h.name.c_str(), 0, 0);
  ExternalMemoryHeap heap(&file);
  EXPECT_EQ(heap.FreeRegionCount(), 2);
}

}  // namespace
