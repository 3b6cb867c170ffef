// The dual-hole free list: merging in both spaces, refusing double frees, first-fit search and
// the saved form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/freelist.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;
using Hole = DualHoleExternalFree::Hole;

namespace orvane {
bool operator==(const Hole& a, const Hole& b) {
  return a.firstPosition == b.firstPosition && a.firstSize == b.firstSize && a.secondPosition == b.secondPosition &&
         a.secondSize == b.secondSize;
}
std::ostream& operator<<(std::ostream& out, const Hole& h) {
  return out << "(" << h.firstPosition << ", " << h.firstSize << ", " << h.secondPosition << ", " << h.secondSize << ")";
}
}  // namespace orvane

namespace {

std::vector<Hole> Holes(DualHoleExternalFree& list) {
  // The records come back from the last one.
  std::vector<Hole> out;
  Hole h;
  while (list.GetLast(&h.firstPosition, &h.firstSize, &h.secondPosition, &h.secondSize)) {
    out.insert(out.begin(), h);
    list.RemoveLast();
  }
  for (const Hole& r : out) list.FreeBlock(r.firstPosition, r.firstSize, r.secondPosition, r.secondSize);
  return out;
}

TEST(DualHoleExternalFree, HolesMergeOnlyWhenTheyTouchInBothSpaces) {
  struct Case {
    const char* name;
    std::vector<Hole> frees;
    std::vector<Hole> after;
  };
  const Case cases[] = {
      {"after", {{10, 1, 400, 50}, {11, 1, 450, 30}}, {{10, 2, 400, 80}}},
      {"before", {{11, 1, 450, 30}, {10, 1, 400, 50}}, {{10, 2, 400, 80}}},
      {"between", {{10, 1, 400, 50}, {12, 1, 500, 20}, {11, 1, 450, 50}}, {{10, 3, 400, 120}}},
      {"second space apart", {{10, 1, 400, 50}, {11, 1, 460, 10}}, {{10, 1, 400, 50}, {11, 1, 460, 10}}},
      {"first space apart", {{10, 1, 400, 50}, {20, 1, 450, 10}}, {{10, 1, 400, 50}, {20, 1, 450, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DualHoleExternalFree list(8);
    for (const Hole& h : c.frees) list.FreeBlock(h.firstPosition, h.firstSize, h.secondPosition, h.secondSize);
    EXPECT_EQ(Holes(list), c.after);
  }
}

TEST(DualHoleExternalFree, FreeingWhatIsFreeIsRefusedWithAWarning) {
  std::ostringstream trace;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &trace;
  DualHoleExternalFree list(8);
  list.FreeBlock(10, 1, 400, 50);
  EXPECT_THROW(list.FreeBlock(10, 1, 400, 50), DualHoleExternalFree::BlockOverlap);
  EXPECT_THROW(list.FreeBlock(11, 1, 420, 5), DualHoleExternalFree::BlockOverlap) << "overlaps in the second space";
  EXPECT_THROW(list.FreeBlock(5, 0, 0, 1), DualHoleExternalFree::MultipleFree);
  Tracer::traceStream = saved;
  EXPECT_NE(trace.str().find("DualHoleExternalFree\n Attempted to free a first or second block that was previously "
                             "freed\n First block at: 10 Size of: 1\n Second block at: 400 Size of: 50\n"),
            std::string::npos)
      << trace.str();
  EXPECT_EQ(Holes(list), (std::vector<Hole>{{10, 1, 400, 50}}));
}

TEST(DualHoleExternalFree, FirstFitTakesRoomFromTheFrontOfBothHoles) {
  DualHoleExternalFree list(8);
  list.FreeBlock(10, 2, 400, 80);
  int32_t p1, p2;
  EXPECT_EQ(list.FindBlock(&p1, 1, &p2, 50), 1);
  EXPECT_EQ(p1, 10);
  EXPECT_EQ(p2, 400);
  EXPECT_EQ(Holes(list), (std::vector<Hole>{{11, 1, 450, 30}}));
  EXPECT_EQ(list.FindBlock(&p1, 1, &p2, 40), 0);
  EXPECT_EQ(p1, -1);
  EXPECT_EQ(p2, -1);
  EXPECT_EQ(list.FindBlock(&p1, 1, &p2, 30), 1);
  EXPECT_EQ(Holes(list), std::vector<Hole>{}) << "a hole empty in both spaces goes";
  int32_t a, b, c, d;
  EXPECT_EQ(list.GetLast(&a, &b, &c, &d), 0);
}

TEST(DualHoleExternalFree, SavedListReadsBack) {
  pel::testing::ScratchDir dir("dhf");
  std::string name = dir / "free.dat";
  OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  BackingStore store(&file, 512, true);
  DualHoleExternalFree list(8);
  list.FreeBlock(10, 1, 400, 50);
  list.FreeBlock(30, 2, 600, 8);
  store.position = 1000;
  list.SaveIn(&store);
  std::vector<int32_t> words(10);
  store.position = 1000;
  store.RetrieveIntSeq(words.data(), 40);
  EXPECT_EQ(words, (std::vector<int32_t>{0x44484600, 32, 10, 1, 400, 50, 30, 2, 600, 8}));

  DualHoleExternalFree back(8);
  store.position = 1000;
  back.ReadFrom(&store);
  EXPECT_EQ(Holes(back), Holes(list));
  back.ReadFrom(nullptr);
  back.SaveIn(nullptr);

  struct Damage {
    int32_t at, value;
    bool version;
  };
  for (Damage dm : {Damage{1000, 0x44484601, true}, Damage{1004, 20, false}, Damage{1004, 1 << 30, false},
                    Damage{1024, 5, false}, Damage{1012, -1, false}}) {
    SCOPED_TRACE(dm.at);
    store.position = 1000;
    list.SaveIn(&store);
    store.position = dm.at;
    store.StoreInt(dm.value);
    DualHoleExternalFree damaged(8);
    store.position = 1000;
    if (dm.version) {
      EXPECT_THROW(damaged.ReadFrom(&store), UnhandledVersionNumber);
    } else {
      EXPECT_THROW(damaged.ReadFrom(&store), FileException);
    }
  }
}

}  // namespace
