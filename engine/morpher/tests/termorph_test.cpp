// The term morpher: stable codes of lexicon entries in the ".tix" file, the form that keeps
// its own counter, and the refusal of a lexicon list other than the stored one.
#include "morpher/termorph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "morpher/termlex.h"
#include "ovkit/backingstore.h"
#include "ovkit/btreemap.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "wordsfixture.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

using fixture::kCreate;

using fixture::Pages;

WordRecord Entry(int32_t layer, uint32_t value, uint32_t code = 0xFFFFFFFFu) {
  WordRecord r = fixture::Blank();
  r.layer = layer;
  r.value = value;
  r.code = code;
  return r;
}

uint32_t Code(TermMorpher& m, int32_t layer, uint32_t value) {
  WordRecord r = Entry(layer, value);
  m.VisitRecord(&r);
  return r.code;
}

// A database folder: the language, a few lexicons named like files, the word list.
struct Database {
  ScratchDir dir;
  fixture::Spec spec{dir / "t.lng"};
  fixture::Words english{"C:\\lex\\english.clx", {{"cat", 1}, {"dog", 2}}};
  fixture::Words dates{"dates", {{"may", 20240501}}};
  fixture::Words integer{"/usr/lex/integer.clx", {{"12", 12}}};
  std::string tix = dir / "db.tix";
  std::string tlx = dir / "db.tlx";
};

}  // namespace

TEST(TermMorpher, CodesEntriesInTheOrderFirstMetAndKeepsThemAcrossReopening) {
  Database db;
  CodeCounter counter(10);
  {
    OSFile file(db.tix.c_str(), 2, kCreate);
    TermMorpher m(db.spec.get(), &Pages(), 4096, &file, &counter);
    m.AddLexicon(&db.english);
    m.AddLexicon(&db.dates);
    EXPECT_EQ(Code(m, 1, 7), 10u);
    EXPECT_EQ(Code(m, 0, 7), 11u);
    EXPECT_EQ(Code(m, 1, 7), 10u);
    // Signed lexeme ids are keys like any other.
    EXPECT_EQ(Code(m, 0, 0xFFFFFFF0u), 12u);
    EXPECT_EQ(counter.Count(), 13);
    // Not found in any lexicon: no code.
    EXPECT_EQ(Code(m, -1, 7), 0xFFFFFFFFu);
    for (uint32_t i = 100; i < 2100; ++i) Code(m, 0, i);
    EXPECT_EQ(m.KnownWords(), 2003);
    m.SaveIn(1);
  }
  CodeCounter later(2013);
  OSFile file(db.tix.c_str(), 2, 0);
  TermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file), &later);
  EXPECT_EQ(m.Mode(), 1);
  m.AddLexicon(&db.english);
  m.AddLexicon(&db.dates);
  EXPECT_EQ(Code(m, 1, 7), 10u);
  EXPECT_EQ(Code(m, 0, 2099), 12u + 2000u);
  // Never met while building: -1, and the counter stays.
  EXPECT_EQ(Code(m, 0, 99999), 0xFFFFFFFFu);
  EXPECT_EQ(later.Count(), 2013);
  // An update continues the database's counter.
  m.SetMode(0);
  EXPECT_EQ(Code(m, 0, 99999), 2013u);
  std::ostringstream stats;
  m.PrintStatistics(stats);
  EXPECT_EQ(stats.str().rfind("TermMorpher word count:   2004\n            cache misses: ", 0), 0u) << stats.str();
}

// Building answers entries met before from recent codes: with more entries than it keeps, met
// again in other orders, every code is still the one the map holds, entries added to the map
// from outside (as a merge adds them) change none, and after Reset the numbering starts again.
TEST(TermMorpher, RepeatedEntriesKeepTheCodesTheMapHolds) {
  Database db;
  CodeCounter counter(0);
  OSFile file(db.tix.c_str(), 2, kCreate);
  TermMorpher m(db.spec.get(), &Pages(), 4096, &file, &counter);
  for (Lexicon* layer : {static_cast<Lexicon*>(&db.english), static_cast<Lexicon*>(&db.dates)}) m.AddLexicon(layer);
  constexpr uint32_t kEntries = 150000;
  // Entry i of layer i % 2, value i / 2 * 7919 (colliding slots and values alike in both layers).
  auto value = [](uint32_t i) { return i / 2 * 7919u; };
  for (uint32_t i = 0; i < kEntries; ++i) ASSERT_EQ(Code(m, static_cast<int32_t>(i % 2), value(i)), i);
  char added[12] = {};
  const int32_t key[2] = {1, 123456789};
  std::memcpy(added, key, sizeof key);
  const uint32_t addedCode = 999999999u;
  std::memcpy(added + 8, &addedCode, 4);
  char* slot;
  ASSERT_EQ(m.WordMap()->MapSlot(added, 1, &slot), 0);
  std::memcpy(slot, added, sizeof added);
  for (uint32_t step : {1u, 7u, 1021u})
    for (uint32_t k = 0, i = 0; k < kEntries; ++k, i = (i + step) % kEntries) {
      ASSERT_EQ(Code(m, static_cast<int32_t>(i % 2), value(i)), i) << "step " << step;
      char entry[12] = {};
      const int32_t asked[2] = {static_cast<int32_t>(i % 2), static_cast<int32_t>(value(i))};
      std::memcpy(entry, asked, sizeof asked);
      if (k % 1000 == 0) {
        const char* found = m.WordMap()->Find(entry);
        ASSERT_NE(found, nullptr);
        uint32_t stored;
        std::memcpy(&stored, found + 8, 4);
        EXPECT_EQ(stored, i);
      }
    }
  EXPECT_EQ(Code(m, 1, 123456789), addedCode);
  EXPECT_EQ(counter.Count(), static_cast<int32_t>(kEntries));
  m.Reset();
  EXPECT_EQ(Code(m, 1, value(1)), 0u);
  EXPECT_EQ(Code(m, 0, value(0)), 1u);
  EXPECT_EQ(m.KnownWords(), 2);
}

TEST(TermMorpher, TermLexiconEntriesKeepTheirCodesOrTakeTheLexiconsOwn) {
  Database db;
  CodeCounter counter;
  OSFile file(db.tix.c_str(), 2, kCreate);
  OSFile words(db.tlx.c_str(), 2, kCreate);
  TermLexicon lex(db.spec.get(), &Pages(), 4096, &words);
  TermMorpher m(db.spec.get(), &Pages(), 4096, &file, &counter);
  m.AddLexicon(&db.english);
  m.SetTermLexicon(&lex);
  WordRecord added = fixture::Blank();
  lex.AddWord("emu", 3, 33, &added);
  EXPECT_EQ(Code(m, 1, added.value), 33u);
  WordRecord coded = Entry(1, added.value, 5);
  m.VisitRecord(&coded);
  EXPECT_EQ(coded.code, 5u);
  EXPECT_EQ(m.KnownWords(), 0);
  EXPECT_EQ(counter.Count(), 0);
  // Building through the morpher: new words come from the counter, lexicon words from the map.
  const char* text = "dog emu yak dog";
  WordRecordArray a;
  m.AnalyzeString(text, &a);
  m.VisitRecords(a);
  ASSERT_EQ(a.count, 4);
  EXPECT_EQ(a.At(1)->code, 33u);
  EXPECT_EQ(a.At(2)->code, 0u);
  // Visited from the last record: the second dog is met first.
  EXPECT_EQ(a.At(0)->code, 1u);
  EXPECT_EQ(a.At(3)->code, 1u);
  m.Reset();
  EXPECT_EQ(m.KnownWords(), 0);
  EXPECT_EQ(counter.Count(), 0);
}

TEST(CountingTermMorpher, ContinuesNumberingAfterReopening) {
  Database db;
  {
    OSFile file(db.tix.c_str(), 2, kCreate);
    CountingTermMorpher m(db.spec.get(), &Pages(), 4096, &file);
    m.AddLexicon(&db.english);
    EXPECT_EQ(Code(m, 0, 1), 0u);
    EXPECT_EQ(Code(m, 0, 2), 1u);
    EXPECT_EQ(m.VersionKey(), Version::MakeKey("STX", 0));
    m.SaveIn(1);
  }
  for (int round = 0; round < 2; ++round) {
    OSFile file(db.tix.c_str(), 2, 0);
    CountingTermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file));
    m.AddLexicon(&db.english);
    EXPECT_EQ(m.Counter()->Count(), 2 + round);
    EXPECT_EQ(Code(m, 0, 2), 1u);
    m.SetMode(0);
    EXPECT_EQ(Code(m, 0, 50 + round), static_cast<uint32_t>(2 + round));
    m.SaveIn(1);
  }
}

TEST(TermMorpher, AnUpdateWithAnotherLexiconListIsRefusedNamingTheOption) {
  Database db;
  CodeCounter counter;
  OSFile words(db.tlx.c_str(), 2, kCreate);
  TermLexicon lex(db.spec.get(), &Pages(), 4096, &words);
  {
    OSFile file(db.tix.c_str(), 2, kCreate);
    CountingTermMorpher m(db.spec.get(), &Pages(), 4096, &file);
    m.AddLexicon(&db.english);
    m.AddLexicon(&db.dates);
    m.AddLexicon(&db.integer);
    m.SetTermLexicon(&lex);
    m.AddNormLexicon(&Pages(), 4096);
    EXPECT_EQ(m.LexiconNames(), (std::vector<std::string>{"english", "dates", "integer"}));
    m.SaveIn(1);
  }
  fixture::Words movedEnglish("/elsewhere/english.clx", {});
  struct Case {
    std::vector<fixture::Words*> lexicons;
    bool refused;
  } cases[] = {
      {{&movedEnglish, &db.dates, &db.integer}, false},
      {{&db.english, &db.integer}, true},
      {{&db.dates, &db.english, &db.integer}, true},
      {{&db.english, &db.dates, &db.integer, &db.english}, true},
  };
  for (const Case& c : cases) {
    OSFile file(db.tix.c_str(), 2, 0);
    CountingTermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file));
    ASSERT_TRUE(m.HasStoredList());
    for (fixture::Words* w : c.lexicons) m.AddLexicon(w);
    m.SetTermLexicon(&lex);
    m.AddNormLexicon(&Pages(), 4096);
    try {
      m.SetMode(0);
      EXPECT_FALSE(c.refused) << c.lexicons.size();
    } catch (const LexiconListMismatch& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(e.Stored(), "english dates integer");
      EXPECT_NE(std::string(e.Reason()).find("option Lexicons"), std::string::npos) << e.Reason();
      // Nothing was opened for writing.
      EXPECT_EQ(m.Mode(), 1);
    }
  }
  // Reading with another list is refused at the first code asked for; saved all the same,
  // the file keeps the list its codes were made with.
  {
    OSFile file(db.tix.c_str(), 2, 0);
    CountingTermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file));
    m.AddLexicon(&db.integer);
    EXPECT_THROW(Code(m, 0, 12), LexiconListMismatch);
    m.SaveIn(1);
  }
  OSFile file(db.tix.c_str(), 2, 0);
  CountingTermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file));
  EXPECT_EQ(m.StoredList(), (std::vector<std::string>{"english", "dates", "integer"}));
}

namespace {

// A term file with the code map alone (one entry of `code` under the zero key, or none) and
// the words after it.
void WriteBareFile(const std::string& path, std::optional<uint32_t> code, const std::vector<int32_t>& words) {
  OSFile file(path.c_str(), 2, kCreate);
  BackingStore* store = new BackingStore(&file, 4096, true);
  auto keyOf = [](const void* e) { return e; };
  auto compare = [](const void* a, const void* b) { return std::memcmp(a, b, 8); };
  BTreeMap map(&Pages(), store, 8, 4, keyOf, compare, nullptr);
  map.AdoptStore();
  if (code) {
    char entry[12] = {};
    std::memcpy(entry + 8, &*code, 4);
    char* slot;
    ASSERT_EQ(map.MapSlot(entry, 1, &slot), 0);
    std::memcpy(slot, entry, sizeof entry);
  }
  map.SaveIn(1);
  for (int32_t w : words) store->StoreInt(w);
}

}  // namespace

TEST(TermMorpher, FilesWithoutAStoredListStillOpen) {
  Database db;
  // The file as written before the list was kept: the map and the key only.
  WriteBareFile(db.tix, 77, {static_cast<int32_t>(Version::MakeKey("TIX", 0))});
  CodeCounter counter(1);
  OSFile file(db.tix.c_str(), 2, 0);
  TermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file), &counter);
  EXPECT_FALSE(m.HasStoredList());
  m.AddLexicon(&db.dates);
  m.SetMode(0);
  EXPECT_EQ(Code(m, 0, 0), 77u);
}

TEST(TermMorpher, OpeningRefusesAnotherKeyOrVersion) {
  Database db;
  struct Case {
    const char* tag;
    int version;
    bool counting;
    const char* fatal;  // null: VersionMismatch
  } cases[] = {
      {"TIX", 1, false, "Invalid TermMorpher version key."},
      {"TLX", 0, false, nullptr},
      {"STX", 2, true, "Invalid TermMorpher version key."},
      {"TIX", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    if (c.counting)
      WriteBareFile(db.tix, std::nullopt,
                    {static_cast<int32_t>(Version::MakeKey("TIX", 0)),
                     static_cast<int32_t>(Version::MakeKey(c.tag, c.version)), 0});
    else
      WriteBareFile(db.tix, std::nullopt, {static_cast<int32_t>(Version::MakeKey(c.tag, c.version))});
    OSFile file(db.tix.c_str(), 2, 0);
    CodeCounter counter;
    try {
      if (c.counting) {
        CountingTermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file));
      } else {
        TermMorpher m(db.spec.get(), &Pages(), new BackingStore(&file), &counter);
      }
      ADD_FAILURE() << c.tag;
    } catch (const VersionMismatch&) {
      EXPECT_EQ(c.fatal, nullptr) << c.tag;
    } catch (const Exception& e) {
      ASSERT_NE(c.fatal, nullptr) << c.tag << ": " << e.Reason();
      EXPECT_STREQ(e.Reason(), c.fatal);
    }
  }
}

TEST(TermMorpher, SavingWritesTheStatisticsLinesOfTheWriteTraceMode) {
  Database db;
  std::ostringstream trace;
  std::ostream* savedStream = Tracer::traceStream;
  Tracer* module = Tracer::FindModule("TERMORPH");
  ASSERT_NE(module, nullptr);
  Tracer* words = Tracer::FindModule("TERMLEX");
  ASSERT_NE(words, nullptr);
  Tracer::traceStream = &trace;
  module->localMode |= WriteMode;
  words->localMode |= WriteMode;
  {
    OSFile file(db.tix.c_str(), 2, kCreate);
    OSFile wordFile(db.tlx.c_str(), 2, kCreate);
    CodeCounter counter;
    TermLexicon lex(db.spec.get(), &Pages(), 4096, &wordFile);
    TermMorpher m(db.spec.get(), &Pages(), 4096, &file, &counter);
    m.AddLexicon(&db.english);
    m.SetTermLexicon(&lex);
    WordRecordArray a;
    m.AnalyzeString("cat emu dog yak", &a);
    m.VisitRecords(a);
    m.SaveIn(1);
    lex.SaveIn(1);
  }
  module->localMode &= ~static_cast<uint32_t>(WriteMode);
  words->localMode &= ~static_cast<uint32_t>(WriteMode);
  Tracer::traceStream = savedStream;
  const std::string lines = trace.str();
  EXPECT_NE(lines.find("TIX>> Known words used: 2\tmisses: "), std::string::npos) << lines;
  EXPECT_NE(lines.find("TLX>> New words: 2\tBT misses: "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\tMC misses: "), std::string::npos) << lines;
}
