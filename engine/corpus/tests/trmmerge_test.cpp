// Merging one database's term store into another's: shared words and phrases keep the
// destination's codes, new ones are numbered there, the phrase block's size changes nothing
// but the number of flushes, and a phrase with an untranslatable component is skipped.
#include "corpus/trmmerge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/termspace.h"
#include "morpher/codecounter.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/btreemap.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;
using pel::testing::ScratchDir;

namespace {

// A database's term side: word list, term morpher with its word map, term space, one counter.
struct Db {
  explicit Db(const std::string& dir)
      : tlx((dir + "/words.tlx").c_str(), 2, kCreate),
        tix((dir + "/words.tix").c_str(), 2, kCreate),
        tsq((dir + "/terms.tsq").c_str(), 2, kCreate),
        words(nullptr, &Pages(), 4096, &tlx),
        morpher(nullptr, &Pages(), 4096, &tix, &counter) {
    morpher.SetTermLexicon(&words);
    morpher.SetMode(0);
    space.reset(new TermSpace(&morpher, &Pages(), 4096, &tsq));
  }
  TermRecord Enter(const std::string& text) {
    TermRecord r = kNoTermRecord;
    EXPECT_TRUE(space->LookupText(text.c_str(), &r, &scratch, 0)) << text;
    return r;
  }
  uint32_t Id(const std::string& text) { return Enter(text).code & kTermIdMask; }
  // A lexicon entry's code in the word map, numbered when new.
  uint32_t Mapped(int32_t layer, int32_t lexeme) {
    char entry[12];
    std::memcpy(entry, &layer, 4);
    std::memcpy(entry + 4, &lexeme, 4);
    uint32_t code;
    counter.PeekNext(&code);
    std::memcpy(entry + 8, &code, 4);
    char* slot;
    if (morpher.WordMap()->MapSlot(entry, 1, &slot)) {
      std::memcpy(&code, slot + 8, 4);
    } else {
      std::memcpy(slot, entry, 12);
      counter.AssignNext(&code);
    }
    return code;
  }
  std::vector<uint32_t> Phrases() {
    std::vector<uint32_t> out;
    std::unique_ptr<TermRecordIterator> it(space->NewTermIterator());
    TermRecord r;
    while (it->Next(&r)) out.push_back(r.code);
    return out;
  }

  OSFile tlx, tix, tsq;
  CodeCounter counter;
  TermLexicon words;
  TermMorpher morpher;
  std::unique_ptr<TermSpace> space;
  WordRecordArray scratch{};
};

// Whether a page of the maps' file is taken for writing in either map's cache (a page not
// cached is read clean).
bool AnyPageChanged(std::initializer_list<StoreCache*> maps, const std::string& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  for (StoreCache* map : maps)
    for (int64_t at = 0; at < st.st_size; at += map->PageSize())
      if (map->Page(static_cast<int32_t>(at), nullptr)->dirty) return true;
  return false;
}

uint32_t Translated(MapTermMerge& merge, uint32_t source) {
  uint32_t out;
  EXPECT_TRUE(merge.Translate(&out, source)) << source;
  return out;
}

}  // namespace

TEST(TermMerge, SharedTermsKeepTheDestinationsCodesAndNewOnesAreNumberedThere) {
  ScratchDir a, b;
  Db from(a.path()), to(b.path());
  to.Enter("gnu");
  const uint32_t toWind = to.Id("wind"), toNorthWind = to.Id("north wind");
  const uint32_t toEntry = to.Mapped(0, 7);
  const int32_t before = to.counter.Count();  // gnu wind north, north wind, one entry: 5

  const uint32_t fromNorthWind = from.Id("north wind"), fromEastWind = from.Id("east wind");
  const uint32_t fromShared = from.Mapped(0, 7), fromNew = from.Mapped(1, 3);

  std::vector<char> block(4096);
  MapTermMerge merge(from.space.get(), to.space.get(), block.data(), static_cast<int32_t>(block.size()));
  merge.Merge();

  EXPECT_EQ(Translated(merge, from.Id("wind")), toWind);
  EXPECT_EQ(Translated(merge, fromNorthWind), toNorthWind);
  EXPECT_EQ(Translated(merge, fromShared), toEntry);
  // New: the word "east", the entry (1, 3) and the phrase "east wind".
  EXPECT_EQ(to.counter.Count(), before + 3);
  const uint32_t east = Translated(merge, from.Id("east"));
  EXPECT_GE(east, static_cast<uint32_t>(before));
  EXPECT_GE(Translated(merge, fromNew), static_cast<uint32_t>(before));
  EXPECT_EQ(Translated(merge, fromEastWind), to.Id("east wind"));
  EXPECT_EQ(to.counter.Count(), before + 3);  // the look-up above found it
  EXPECT_EQ(merge.Counts().phrases, 2);
  EXPECT_EQ(merge.Counts().untranslated, 0);
  EXPECT_FALSE(merge.Counts().stopped);
}

TEST(TermMerge, KnownWordsAndPhrasesLeaveTheDestinationsPagesClean) {
  // A merge into a box meets mostly what the box knows: taking those pages for writing would
  // log and write them back unchanged.
  ScratchDir a, b;
  Db from(a.path()), to(b.path());
  for (Db* db : {&from, &to}) {
    for (const char* t : {"north wind", "east wind", "sea"}) db->Enter(t);
    db->Mapped(0, 7);
    db->Mapped(2, 9);
  }
  to.morpher.SaveIn(1);
  to.space->Save();
  // The destination as a merge finds it: its space reopened from the file.
  to.space.reset(new TermSpace(&to.morpher, &Pages(), &to.tsq));
  to.space->SetModifiable(1);
  const int32_t before = to.counter.Count();

  std::vector<char> block(4096);
  MapTermMerge merge(from.space.get(), to.space.get(), block.data(), static_cast<int32_t>(block.size()));
  merge.Merge();
  EXPECT_EQ(merge.Counts().phrases, 2);
  EXPECT_EQ(Translated(merge, from.Id("north wind")), to.Id("north wind"));
  EXPECT_EQ(to.counter.Count(), before);
  EXPECT_FALSE(AnyPageChanged({to.morpher.WordMap()}, b.path() + "/words.tix"));
  EXPECT_FALSE(AnyPageChanged({&to.space->BTreeMemory::Map(), to.space->Pairs()}, b.path() + "/terms.tsq"));

  // A new word and phrase still reach the destination, numbered there.
  from.Enter("south wind");
  from.Mapped(3, 1);
  merge.Merge();
  EXPECT_TRUE(AnyPageChanged({to.morpher.WordMap()}, b.path() + "/words.tix"));
  EXPECT_EQ(to.counter.Count(), before + 3);  // "south", the entry (3, 1), "south wind"
  EXPECT_EQ(Translated(merge, from.Id("south wind")), to.Id("south wind"));
  EXPECT_EQ(Translated(merge, from.Mapped(3, 1)), to.Mapped(3, 1));
  EXPECT_EQ(to.counter.Count(), before + 3);
}

TEST(TermMerge, ATinyBlockGivesTheSameTranslationAsALargeOne) {
  // The same source into two equal destinations; one long phrase outgrows the small block's
  // free space and is moved to its start.
  std::vector<std::string> texts = {"north wind", "a b c d e f g h i j", "east wind", "south sea", "sea wind"};
  for (int i = 0; i < 12; ++i) texts.push_back("w" + std::string(1, static_cast<char>('a' + i)) + " sea");
  ScratchDir a, b1, b2;
  Db from(a.path()), small(b1.path()), large(b2.path());
  for (const auto& t : texts) from.Enter(t);
  for (Db* to : {&small, &large}) {
    to->Enter("gnu wind");
    to->Enter("north wind");
  }

  std::vector<char> tiny(60), big(1 << 16);
  MapTermMerge one(from.space.get(), small.space.get(), tiny.data(), static_cast<int32_t>(tiny.size()));
  MapTermMerge two(from.space.get(), large.space.get(), big.data(), static_cast<int32_t>(big.size()));
  one.Merge();
  two.Merge();
  EXPECT_GT(one.Buffer().Flushes(), 3);
  EXPECT_EQ(two.Buffer().Flushes(), 1);
  EXPECT_EQ(one.Counts().phrases, static_cast<int32_t>(texts.size()));
  EXPECT_EQ(one.Counts().refused, 0);
  EXPECT_EQ(small.counter.Count(), large.counter.Count());
  // Every source term reaches the destination term of the same text in both.
  for (const auto& t : texts) {
    const uint32_t source = from.Id(t);
    EXPECT_EQ(Translated(one, source), small.Id(t)) << t;
    EXPECT_EQ(Translated(two, source), large.Id(t)) << t;
  }
  EXPECT_EQ(small.counter.Count(), large.counter.Count());
  EXPECT_EQ(one.Table().size(), two.Table().size());
}

TEST(TermMerge, APhraseWithAnUntranslatableComponentIsSkippedAndCounted) {
  ScratchDir a, b;
  Db from(a.path()), to(b.path());
  const uint32_t wind = from.Id("wind");
  from.Enter("north wind");
  // A component no word list of the source knows, first or later in the phrase.
  const uint32_t first[] = {4000, wind}, later[] = {wind, 4001};
  TermRecord orphan, orphan2;
  ASSERT_TRUE(from.space->AddTerm(first, 2, &orphan));
  ASSERT_TRUE(from.space->AddTerm(later, 2, &orphan2));
  to.Enter("gnu");

  std::vector<char> block(1024);
  MapTermMerge merge(from.space.get(), to.space.get(), block.data(), static_cast<int32_t>(block.size()));
  merge.Merge();
  EXPECT_EQ(merge.Counts().untranslated, 2);
  EXPECT_EQ(merge.Counts().phrases, 1);
  for (const TermRecord& r : {orphan, orphan2}) {
    uint32_t out = 0;
    EXPECT_FALSE(merge.Translate(&out, r.code));
    EXPECT_EQ(out, kNoTermCode);
  }
  // Only "north wind" was written.
  EXPECT_EQ(to.Phrases().size(), 1u);
}

TEST(TermMerge, AHookAnsweringZeroStopsTheMergeKeepingEarlierTranslations) {
  ScratchDir a, b;
  Db from(a.path()), to(b.path());
  for (const char* t : {"a b", "c d", "e f", "g h"}) from.Enter(t);
  std::vector<const void*> seen;
  gTermMergeHookInterval = 2;
  gTermMergeHooks[1] = {[](const void* item, void* data) {
                          auto* list = static_cast<std::vector<const void*>*>(data);
                          list->push_back(item);
                          return list->size() < 2 ? 1 : 0;
                        },
                        &seen};
  std::vector<char> block(1024);
  MapTermMerge merge(from.space.get(), to.space.get(), block.data(), static_cast<int32_t>(block.size()));
  merge.Merge();
  gTermMergeHooks[1] = {};
  gTermMergeHookInterval = 100;

  EXPECT_EQ(seen.size(), 2u);  // items 2 and 4 of eight words
  EXPECT_TRUE(merge.Counts().stopped);
  EXPECT_EQ(merge.Counts().entries, 3);  // the fourth's hook said stop
  EXPECT_EQ(merge.Counts().phrases, 0);
  EXPECT_TRUE(to.Phrases().empty());

  // Stopped among the phrases: the records left in the block are not taken into the next run.
  gTermMergeHookInterval = 1;
  gTermMergeHooks[2] = {[](const void*, void*) { return 0; }, nullptr};
  merge.Merge();
  gTermMergeHooks[2] = {};
  gTermMergeHookInterval = 100;
  EXPECT_TRUE(merge.Counts().stopped);
  EXPECT_TRUE(to.Phrases().empty());
  merge.Merge();
  EXPECT_EQ(merge.Counts().phrases, 4);
  EXPECT_EQ(to.Phrases().size(), 4u);
}
