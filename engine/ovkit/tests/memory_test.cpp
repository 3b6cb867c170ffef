#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ovkit/holelist.h"
#include "ovkit/memory.h"
#include "ovkit/strutil.h"

using namespace orvane;

namespace {

std::string Bytes(MemoryStack& s) { return std::string(s.Base(), static_cast<size_t>(s.Size())); }

std::string TextOf(TxBuffer& b) {
  std::vector<char> out(static_cast<size_t>(b.Length()) + 1);
  b.CopyText(b.Length(), out.data(), 0, 1);
  return std::string(out.data(), static_cast<size_t>(b.Length()));
}

}  // namespace

TEST(MemoryStack, GrowsInIncrements) {
  MemoryStack s(0, 16, SystemAllocator::Instance());
  EXPECT_EQ(s.Base(), nullptr);
  EXPECT_EQ(s.Push("abcde", 5), 0);
  EXPECT_EQ(s.Capacity(), 16);
  EXPECT_EQ(s.Push("0123456789ABCDEFGHIJ", 20), 5);
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.Size(), 25);
  EXPECT_EQ(s.Grow(-100), 0);  // shrinking stops at empty
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.Trim(), 0);
  EXPECT_EQ(s.Base(), nullptr);
}

TEST(MemoryStack, FixedSizeRefusesToGrow) {
  MemoryStack s(8, 0, SystemAllocator::Instance());
  s.Push("12345678", 8);
  EXPECT_THROW(s.Push("9", 1), InvalidArgument);
  EXPECT_EQ(Bytes(s), "12345678");  // unchanged by the refused growth
  EXPECT_EQ(s.Trim(), 8);
}

TEST(MemoryStack, PopRemoveInsertTake) {
  MemoryStack s(0, 4, SystemAllocator::Instance());
  s.Push("0123456789", 10);
  s.RemoveData(nullptr, 2, 3);
  EXPECT_EQ(Bytes(s), "0156789");
  char out[16] = {};
  s.RemoveData(out, 5, 5);  // reaches the top: truncates
  EXPECT_EQ(Bytes(s), "01567");
  EXPECT_STREQ(out, "89");
  s.RemoveData(nullptr, 9, 1);  // past the top: nothing
  EXPECT_EQ(s.Size(), 5);
  EXPECT_THROW(s.RemoveData(nullptr, -1, 1), MemoryStack::StackOverflow);
  EXPECT_THROW(s.RemoveData(nullptr, 0, -1), FatalException);

  EXPECT_EQ(s.Insert(nullptr, 6, 1), nullptr);
  char* at = s.Insert("xy", 1, 2);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(Bytes(s), "0xy1567");
  s.Insert("!", s.Size(), 1);
  EXPECT_EQ(Bytes(s), "0xy1567!");
  EXPECT_EQ(s.AddressOf(8), nullptr);
  EXPECT_EQ(*s.AddressOf(7), '!');

  std::memset(out, 0, sizeof out);
  EXPECT_EQ(s.Pop(out, 100), 8);  // larger than the size: all of it
  EXPECT_STREQ(out, "0xy1567!");
  EXPECT_EQ(s.Pop(out, 1), 0);
  EXPECT_EQ(s.Drop(1), nullptr);

  s.Push("abc", 3);
  int32_t size = 0;
  char* block = s.TakeBlock(&size);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(block, 3), "abc");
  EXPECT_EQ(s.Base(), nullptr);
  void* b = block;
  SystemAllocator::Instance()->Free(&b);
  EXPECT_EQ(b, nullptr);
}

TEST(TxBuffer, EditsAtTheCursor) {
  TxBuffer b(32, SystemAllocator::Instance());
  b.Append("abc");
  b.MoveCursor(0, 1);
  b.MoveCursor(1, 1);
  EXPECT_EQ(b.PutChar('x'), 2);
  EXPECT_STREQ(b.CString(), "axbc");

  TxBuffer w(50, SystemAllocator::Instance());
  w.Append("words");
  char out[16];
  EXPECT_EQ(w.CopyText(-2, out, 0, 0), -2);
  EXPECT_STREQ(out, "ds");
  EXPECT_EQ(w.CopyText(10, out, 3, 1), 2);  // clipped to the text
  EXPECT_STREQ(out, "ds");
  w.MoveCursor(-3, 0);
  char peek = 0;
  EXPECT_EQ(w.PeekChar(&peek), 1);
  EXPECT_EQ(peek, 'r');
  EXPECT_EQ(w.Delete(-5, out), -2);
  EXPECT_STREQ(out, "wo");
  EXPECT_EQ(w.Replace(2, "READ"), 2);  // "rd" after the cursor becomes "READ"
  EXPECT_EQ(TextOf(w), "READs");
  EXPECT_EQ(w.Cursor(), 4);
  EXPECT_EQ(w.Replace(-4, "r"), -3);
  EXPECT_EQ(TextOf(w), "rs");

  TxBuffer n(8, SystemAllocator::Instance());
  EXPECT_EQ(n.AppendNumber(-42), 3);
  n.PutChar('|');
  EXPECT_EQ(n.AppendNumber(7, 4), 4);
  n.PutChar('|');
  EXPECT_EQ(n.AppendNumber(7, 4, 1), 4);
  EXPECT_STREQ(n.CString(), "-42|   7|7   ");
  int32_t length = 0;
  char* taken = n.TakeText(&length);
  EXPECT_EQ(length, 13);
  EXPECT_STREQ(taken, "-42|   7|7   ");
  std::free(taken);
  EXPECT_EQ(n.Length(), 0);
  EXPECT_EQ(n.TakeText(&length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST(TxBuffer, StreamsAndOtherBuffers) {
  std::istringstream in("first line\nsecond\nrest");
  TxBuffer b(4, SystemAllocator::Instance());
  EXPECT_EQ(b.ReadLine(in, '\n'), 11);
  EXPECT_EQ(b.ReadLine(in, '\n'), 7);
  EXPECT_EQ(b.ReadLine(in, '\n'), 4);  // the end of the stream ends the last line
  EXPECT_EQ(b.ReadLine(in, '\n'), 0);
  EXPECT_EQ(TextOf(b), "first line\nsecond\nrest");
  EXPECT_EQ(b.ReadStream(in, 5), 0);  // the stream has failed

  std::istringstream in2("0123456789");
  TxBuffer c(4, SystemAllocator::Instance());
  EXPECT_EQ(c.ReadStream(in2, 4), 4);
  EXPECT_EQ(c.AppendFrom(b, 5, 0, 1), 5);
  EXPECT_EQ(c.AppendFrom(c, -2, 0, 0), -2);  // from itself
  EXPECT_EQ(TextOf(c), "0123firstst");
}

TEST(TxBuffer, CompressWhitespaceOnEitherSide) {
  TxBuffer b(16, SystemAllocator::Instance());
  b.Append("  a \t b\n\n\nc  ");
  b.MoveCursor(0, 1);
  b.CompressWhitespace(100, 1);
  EXPECT_EQ(TextOf(b), "a b\n\nc");
  EXPECT_EQ(b.Cursor(), 0);
  b.MoveCursor(b.Length(), 1);
  b.Append("   d   e");
  b.CompressWhitespace(-8, 0);
  EXPECT_EQ(TextOf(b), "a b\n\ncd e");
  EXPECT_EQ(b.Cursor(), b.Length());
  TxBuffer empty(0, SystemAllocator::Instance());  // no storage yet: nothing to move
  empty.CompressWhitespace(0, 1);
  empty.CompressWhitespace(-4, 0);
  EXPECT_EQ(empty.Length(), 0);
}

// The gap buffer against a plain string with a cursor, over a long random edit sequence.
TEST(TxBuffer, AgreesWithAStringModel) {
  std::mt19937 rng(7);
  TxBuffer b(5, SystemAllocator::Instance());
  std::string model;
  int32_t cur = 0;
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* words[] = {"", "a", "bc", " \t ", "defgh", "\n\n x"};
  for (int step = 0; step < 5000; ++step) {
    int len = static_cast<int>(model.size());
    switch (rnd(0, 7)) {
      case 0: {
        char c = static_cast<char>('a' + rnd(0, 25));
        b.PutChar(c);
        model.insert(model.begin() + cur++, c);
        break;
      }
      case 1: {
        const char* w = words[rnd(0, 5)];
        b.Append(w);
        model.insert(static_cast<size_t>(cur), w);
        cur += static_cast<int32_t>(std::strlen(w));
        break;
      }
      case 2: {
        int v = rnd(-len - 3, len + 3);
        int abs = rnd(0, 1);
        int32_t d = b.MoveCursor(v, abs);
        int want = v - (abs ? cur : 0);
        want = std::max(-cur, std::min(want, len - cur));
        EXPECT_EQ(d, want);
        cur += want;
        break;
      }
      case 3: {
        int n = rnd(-6, 6);
        char out[16];
        int32_t r = b.Delete(n, out);
        int k = n >= 0 ? std::min(n, len - cur) : std::min(-n, cur);
        std::string gone = n >= 0 ? model.substr(static_cast<size_t>(cur), static_cast<size_t>(k))
                                  : model.substr(static_cast<size_t>(cur - k), static_cast<size_t>(k));
        EXPECT_EQ(r, n >= 0 ? k : -k);
        EXPECT_EQ(std::string(out), gone);
        if (n >= 0) {
          model.erase(static_cast<size_t>(cur), static_cast<size_t>(k));
        } else {
          model.erase(static_cast<size_t>(cur - k), static_cast<size_t>(k));
          cur -= k;
        }
        break;
      }
      case 4: {
        int n = rnd(-4, 4);
        const char* w = words[rnd(1, 5)];
        b.Replace(n, w);
        int k = n >= 0 ? std::min(n, len - cur) : std::min(-n, cur);
        if (n >= 0) {
          model.erase(static_cast<size_t>(cur), static_cast<size_t>(k));
        } else {
          model.erase(static_cast<size_t>(cur - k), static_cast<size_t>(k));
          cur -= k;
        }
        model.insert(static_cast<size_t>(cur), w);
        cur += static_cast<int32_t>(std::strlen(w));
        break;
      }
      case 5: {
        int n = rnd(-8, 8);
        int keep = rnd(0, 1);
        b.CompressWhitespace(n, keep);
        int k = n >= 0 ? std::min(n, len - cur) : std::min(-n, cur);
        size_t start = static_cast<size_t>(n >= 0 ? cur : cur - k);
        std::string range = model.substr(start, static_cast<size_t>(k));
        std::vector<char> buf(range.size() + 1);
        uint32_t kept = StrUtil::CompressWhitespace(range.data(), buf.data(),
                                                    static_cast<uint32_t>(range.size()), keep);
        model.replace(start, static_cast<size_t>(k), std::string(buf.data(), kept));
        if (n < 0) cur = cur - k + static_cast<int32_t>(kept);
        break;
      }
      case 6: {
        int n = rnd(-5, 5), pos = rnd(-2, len + 2), abs = rnd(0, 1);
        char out[16];
        int32_t r = b.CopyText(n, out, pos, abs);
        long p = abs ? pos : cur + pos;
        long s = n >= 0 ? p : p - (-n);
        long e = s + (n >= 0 ? n : -n);
        s = std::max(0L, s);
        e = std::min<long>(e, len);
        std::string want = e > s ? model.substr(static_cast<size_t>(s), static_cast<size_t>(e - s)) : "";
        EXPECT_EQ(std::string(out), want);
        EXPECT_EQ(r, n >= 0 ? static_cast<int32_t>(want.size()) : -static_cast<int32_t>(want.size()));
        break;
      }
      default:
        if (rnd(0, 20) == 0) {
          EXPECT_EQ(std::string(b.CString()), model);
          cur = static_cast<int32_t>(model.size());
        }
    }
    ASSERT_EQ(TextOf(b), model) << "step " << step;
    ASSERT_EQ(b.Cursor(), cur) << "step " << step;
  }
}

TEST(HoleList, VariableHolesSplitAndMerge) {
  alignas(16) char area[128];
  HoleList list;
  list.Init(area, 64, 0);
  EXPECT_EQ(list.Allocate(20), area);
  EXPECT_EQ(list.head, area + 20);
  EXPECT_EQ(HoleList::SizeOf(list.head), 44);
  EXPECT_EQ(list.Allocate(44 - HoleList::kMinHole + 1), nullptr);  // would leave a sliver
  EXPECT_EQ(list.Allocate(44), area + 20);
  EXPECT_EQ(list.head, nullptr);
  list.Init(area, 64, 0);
  list.Allocate(1);  // a block can always become a hole again
  EXPECT_EQ(list.head, area + HoleList::kMinHole);

  // Holes (area, 20) and (area + 40, 24); releasing (area + 20, 20) joins all three.
  list.Init(area, 20, 0);
  list.Release(area + 40, 24);
  list.Release(area + 20, 20);
  EXPECT_EQ(list.head, area);
  EXPECT_EQ(HoleList::SizeOf(area), 64);
  EXPECT_EQ(HoleList::NextOf(area), nullptr);

  // Blocks beyond the second of three holes find their place further down the list.
  list.Init(area, 16, 0);
  list.Release(area + 32, 16);
  list.Release(area + 64, 16);
  list.Release(area + 100, 16);
  EXPECT_EQ(HoleList::NextOf(HoleList::NextOf(area)), area + 64);
  EXPECT_EQ(HoleList::NextOf(area + 64), area + 100);
  list.Release(area + 80, 20);  // touches both neighbours
  EXPECT_EQ(HoleList::SizeOf(area + 64), 52);
  EXPECT_EQ(HoleList::NextOf(area + 64), nullptr);
}

TEST(HoleList, FixedUnitsFromTheEnd) {
  alignas(16) char area[64];
  HoleList list;
  const int32_t u = HoleList::kMinUnit;
  list.Init(area, 2 * u + 2, 4);  // units of at least a pointer, counted from the end
  EXPECT_EQ(list.head, area + 2);
  EXPECT_EQ(HoleList::NextOf(area + 2), area + 2 + u);
  EXPECT_EQ(list.Allocate(0), area + 2);
  EXPECT_EQ(list.Allocate(0), area + 2 + u);
  EXPECT_EQ(list.Allocate(0), nullptr);
  list.Release(area + 2 + u, -1);
  list.Release(area + 2, -1);  // address order
  EXPECT_EQ(list.head, area + 2);
  list.Release(nullptr, 5);
}

// Orders units by the 32-bit number they start with.
static int CompareFirstInts(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return (x > y) - (x < y);
}

// Growing chunks only change where units live: which units are used, their order, their
// indexes and what Find answers stay those of equal-size chunks.
TEST(MemChunk, GrowingChunksKeepTheOrderOfFixedOnes) {
  auto keysOf = [](MemChunk& c) {
    std::vector<int32_t> keys;
    std::unique_ptr<MemChunkIterator> it(c.NewIterator());
    char* unit;
    while (it->Next(&unit)) {
      int32_t k;
      std::memcpy(&k, unit, 4);
      keys.push_back(k);
    }
    return keys;
  };
  MemChunk fixed(32, 8, 1), growing(32, 8, 1, 1);
  std::vector<std::pair<char*, char*>> live;  // the same key's unit in each
  std::mt19937 rng(7);
  for (int32_t step = 0; step < 3000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      int32_t key[2] = {step, -step};
      live.emplace_back(fixed.Store(key, 8), growing.Store(key, 8));
    } else {
      size_t i = rng() % live.size();
      fixed.Release(live[i].first, 8);
      growing.Release(live[i].second, 8);
      live.erase(live.begin() + static_cast<ptrdiff_t>(i));
    }
  }
  ASSERT_EQ(keysOf(fixed), keysOf(growing));
  int32_t chunks = 0;
  for (MemChunk::Chunk* c = growing.FirstChunk(); c; c = c->next) ++chunks;
  EXPECT_LT(chunks, 12);  // 2000 units in 4-unit chunks would take 500
  for (int32_t index : {0, 1, 3, 4, 5, 100, 777, 1999, 2500, 100000}) {
    char *a, *b;
    int inA = fixed.UnitAt(index, 0, &a), inB = growing.UnitAt(index, 0, &b);
    ASSERT_EQ(inA, inB) << index;
    ASSERT_EQ(a == nullptr, b == nullptr) << index;
    if (a) {
      ASSERT_EQ(std::memcmp(a, b, 8), 0) << index;
    }
  }
  for (int32_t probe : {0, 1, 2, 1500, 2999, 5000}) {
    char *a, *b;
    ASSERT_EQ(fixed.Find(&CompareFirstInts, &IdentityAccessor, &probe, &a),
              growing.Find(&CompareFirstInts, &IdentityAccessor, &probe, &b)) << probe;
  }
}

TEST(MemChunk, FixedUnitsAreFoundAndIterated) {
  MemChunk chunk(64, 16, 1);
  std::vector<char*> blocks;
  for (int i = 0; i < 10; ++i) {
    int32_t key[4] = {i, i * 10, 0, 0};
    blocks.push_back(chunk.Store(key, 16));
  }
  EXPECT_EQ(chunk.ChunkSize(), 64);
  chunk.Release(blocks[4], 16);
  chunk.Release(blocks[1], 16);
  int32_t probe = 4;
  char* at = nullptr;
  EXPECT_EQ(chunk.Find(&CompareFirstInts, &IdentityAccessor, &probe, &at), 0);
  probe = 5;
  ASSERT_EQ(chunk.Find(&CompareFirstInts, &IdentityAccessor, &probe, &at), 1);
  EXPECT_EQ(at, blocks[5]);

  std::vector<int32_t> seen;
  std::unique_ptr<MemChunkIterator> it(chunk.NewIterator());
  char* unit;
  while (it->Next(&unit)) {
    int32_t k;
    std::memcpy(&k, unit, 4);
    seen.push_back(k);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 3, 5, 6, 7, 8, 9}));

  EXPECT_EQ(chunk.UnitAt(5, 0, &unit), 1);
  EXPECT_EQ(unit, blocks[5]);
  EXPECT_EQ(chunk.UnitAt(4, 0, &unit), 0);
  EXPECT_EQ(unit, nullptr);
  EXPECT_EQ(chunk.UnitAt(4, 1, &unit), 0);  // taken from the holes
  EXPECT_EQ(unit, blocks[4]);
  EXPECT_EQ(chunk.UnitAt(4, 0, &unit), 1);
  EXPECT_EQ(chunk.UnitAt(40, 0, &unit), 0);
  EXPECT_EQ(unit, nullptr);
  EXPECT_EQ(chunk.UnitAt(13, 1, &unit), 0);  // makes the missing chunk
  EXPECT_NE(unit, nullptr);

  chunk.Reset();
  it.reset(chunk.NewIterator());
  EXPECT_FALSE(it->Next(&unit));
  char* big = chunk.Allocate(100);  // larger than a unit: the heap
  chunk.Release(big, 100);
}

TEST(MemChunk, VariableBlocksReuseChunks) {
  MemChunk chunk(256, 4, 0);
  char* a = chunk.Store("hello", 6);
  char* b = chunk.Store("world", 6);
  EXPECT_EQ(b, a + HoleList::kMinHole);  // 6 bytes rounded to the grain, then to a hole's size
  EXPECT_STREQ(a, "hello");
  chunk.Release(a, 6);
  EXPECT_EQ(chunk.Allocate(5), a);
  for (int i = 0; i < 40; ++i) chunk.Allocate(16);  // spills into further chunks
  EXPECT_NE(chunk.FirstChunk()->next, nullptr);
  char* fromLast = chunk.Allocate(8, 1);
  EXPECT_FALSE(fromLast >= chunk.FirstChunk()->Data() && fromLast < chunk.FirstChunk()->Data() + 256);
}
