// The term store over a term space: text lookups, phrase numbering, the phrase cap, sub-term
// order, reopening and the stored version key.
#include "corpus/termspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/trmcache.h"
#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/exception.h"
#include "ovkit/version.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;
using pel::testing::ScratchDir;

namespace {

struct Space {
  ScratchDir dir;
  Language language{dir.path()};
  std::string name = dir / "terms.tsq";
  OSFile file{name.c_str(), 2, kCreate};
  std::unique_ptr<TermSpace> space{new TermSpace(language.get(), &Pages(), 4096, &file)};
  WordRecordArray scratch{};

  TermRecord Enter(const std::string& text) {
    TermRecord r = kNoTermRecord;
    EXPECT_TRUE(space->LookupText(text.c_str(), &r, &scratch, 0)) << text;
    return r;
  }
  int Find(const std::string& text, TermRecord* r) { return space->LookupText(text.c_str(), r, &scratch, 1); }
  std::vector<uint32_t> Subterms(const TermRecord& record, int32_t mode) {
    std::vector<uint32_t> out;
    TermStore_SubtermIterator it(space.get(), record, mode);
    uint32_t code;
    while (it.Next(&code)) out.push_back(code);
    EXPECT_FALSE(it.Next(&code));
    return out;
  }
};

// Writes the sequences with a version key of its own choosing.
class KeyedSpace : public TermSpace {
 public:
  KeyedSpace(Morpher* m, OSFile* f, uint32_t key) : TermSpace(m, &termtest::Pages(), 4096, f), key_(key) {}
  void SaveIn(int restart) override {
    FastIntSeqCache::SaveIn(restart);
    store_->StoreInt(static_cast<int32_t>(key_));
  }

 private:
  uint32_t key_;
};

}  // namespace

TEST(TermSpace, LookupTextNumbersPhrasesFromTheWordCounter) {
  Space s;
  TermRecord word = s.Enter("alpha");
  EXPECT_EQ(word.code, 0u | kSingleLexemeBit);
  EXPECT_EQ(s.space->PhraseCount(), 0);

  TermRecord first = s.Enter("alpha beta");
  EXPECT_EQ(first.code, 2u);  // beta took 1
  EXPECT_EQ(s.language.Counted(), 3);
  TermRecord again = s.Enter("alpha   beta");
  EXPECT_EQ(again.code, first.code);
  EXPECT_EQ(s.language.Counted(), 3);
  EXPECT_EQ(s.space->PhraseCount(), 1);

  TermRecord untouched = {7, 8, 9};
  EXPECT_EQ(s.space->LookupText("", &untouched, &s.scratch, 0), 0);
  EXPECT_EQ(untouched.code, 7u);

  // Finding enters nothing and leaves the morpher's mode as it was.
  TermRecord found;
  EXPECT_EQ(s.Find("alpha beta", &found), 1);
  EXPECT_EQ(found.code, first.code);
  EXPECT_EQ(s.Find("alpha gamma", &found), 0);
  EXPECT_EQ(s.Find("beta alpha", &found), 0);
  EXPECT_EQ(s.language.get()->Mode(), 0);
  EXPECT_EQ(s.language.Counted(), 3);
  EXPECT_EQ(s.space->PhraseCount(), 1);
}

TEST(TermSpace, PhrasesLongerThanTheCapAreFoundByTheirText) {
  Space s;
  for (int n : {16, 17, 300}) {
    SCOPED_TRACE(n);
    const std::string text = Words(n, static_cast<char>('a' + n % 20));
    TermRecord entered = s.Enter(text), found;
    ASSERT_EQ(s.Find(text, &found), 1);
    EXPECT_EQ(found.code, entered.code);
  }
  // The 17-word phrase is the 16-word phrase of its first words.
  TermRecord seventeen, sixteen;
  ASSERT_EQ(s.Find(Words(17, 'r'), &seventeen), 1);
  ASSERT_EQ(s.Find(Words(16, 'r'), &sixteen), 1);
  EXPECT_EQ(seventeen.code, sixteen.code);
  std::vector<uint32_t> lexemes = s.Subterms(seventeen, 1);
  EXPECT_EQ(lexemes.size(), 16u);
}

TEST(TermSpace, SubtermsInOrderOfTheirLastLexeme) {
  Space s;
  std::vector<uint32_t> l = Codes(s.language.get(), "la lb lc");
  TermRecord bc = s.Enter("lb lc"), ab = s.Enter("la lb"), abc = s.Enter("la lb lc");
  auto single = [&](int i) { return l[static_cast<size_t>(i)] | kSingleLexemeBit; };
  EXPECT_EQ(s.Subterms(abc, 2), (std::vector<uint32_t>{bc.code, ab.code}));
  EXPECT_EQ(s.Subterms(abc, 3), (std::vector<uint32_t>{bc.code, single(2), ab.code, single(1), single(0)}));
  EXPECT_EQ(s.Subterms(abc, 1), (std::vector<uint32_t>{single(0), single(1), single(2)}));
  EXPECT_TRUE(s.Subterms(abc, 0).empty());
  // Records as the term iterator gives them locate the same phrases.
  std::unique_ptr<TermRecordIterator> all(s.space->NewTermIterator());
  TermRecord r;
  int n = 0;
  while (all->Next(&r)) {
    ++n;
    EXPECT_EQ(s.Subterms(r, 1).size(), r.code == abc.code ? 3u : 2u);
  }
  EXPECT_EQ(n, 3);
}

TEST(TermSpace, RepresentationsOfPhrases) {
  Space s;
  Resolver resolver;
  resolver.Learn(s.language.get(), "red green blue");
  for (const char* text : {"red green", "red green blue"}) {
    Buffer b;
    s.space->LexemeRepresentation(s.Enter(text), &resolver, &b.tx);
    EXPECT_EQ(b.Text(), text);
  }
  Buffer one;
  s.space->LexemeRepresentation(s.Enter("blue"), nullptr, &one.tx);
  EXPECT_EQ(one.Text(), "blue");
  EXPECT_THROW(s.space->LexemeRepresentation(s.Enter("blue"), &resolver, nullptr), InvalidArgument);
}

TEST(TermSpace, ReopenedReadsUntilMadeModifiable) {
  Space s;
  TermRecord kept = s.Enter("one two");
  CreationStamp stamp;
  EXPECT_EQ(s.space->GetCreationStamp(&stamp), 1);
  s.space->Save();
  EXPECT_EQ(s.space->GetVersionKey(), Version::MakeKey("TSQ", 0));
  s.space.reset();

  OSFile file(s.name.c_str(), 0, 0);
  TermSpace reopened(s.language.get(), nullptr, &file);
  EXPECT_EQ(reopened.IsModifiable(), 0);
  EXPECT_EQ(reopened.IsReadOnly(), 1);
  CreationStamp again;
  reopened.GetCreationStamp(&again);
  EXPECT_EQ(again, stamp);
  std::vector<uint32_t> codes = Codes(s.language.get(), "one two three");
  TermRecord r;
  ASSERT_EQ(reopened.FindTerm(codes.data(), 2, &r), 1);
  EXPECT_EQ(r.code, kept.code);
  // Not modifiable: adding only finds.
  EXPECT_EQ(reopened.AddTerm(codes.data() + 1, 2, &r), 0);
  reopened.Clear();
  EXPECT_EQ(reopened.FindTerm(codes.data(), 2, &r), 1);

  reopened.SetModifiable(1);
  const int32_t before = s.language.Counted();
  ASSERT_EQ(reopened.AddTerm(codes.data() + 1, 2, &r), 1);
  EXPECT_EQ(r.code, static_cast<uint32_t>(before));
  reopened.Clear();
  EXPECT_EQ(reopened.FindTerm(codes.data(), 2, &r), 0);
}

TEST(TermSpace, StoredKeysOtherThanItsOwnAreRefused) {
  ScratchDir dir;
  Language language(dir.path());
  struct Case {
    const char* tag;
    int version;
    bool mismatch;
  } cases[] = {{"TSQ", 1, false}, {"TSP", 0, true}, {"TMC", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::string name = dir / "keyed.tsq";
    {
      OSFile f(name.c_str(), 2, kCreate);
      KeyedSpace keyed(language.get(), &f, Version::MakeKey(c.tag, c.version));
      keyed.Save();
    }
    OSFile f(name.c_str(), 0, 0);
    if (c.mismatch)
      EXPECT_THROW(TermSpace(language.get(), &Pages(), &f), VersionMismatch);
    else
      EXPECT_THROW(TermSpace(language.get(), &Pages(), &f), UnhandledVersionNumber);
  }
}

TEST(TermSpace, SavingWritesTheStatisticsLinesOfTheWriteTraceMode) {
  Space s;
  s.Enter("one two");
  s.Enter("one two three");
  const std::string old = s.dir / "old.tsp";
  WriteOld(old, s.language.get(), {"four five"});
  std::ostringstream trace;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &trace;
  std::vector<Tracer*> modules;
  for (const char* name : {"TRMSPACE", "OLDTRMSP", "TRMCACHE"}) {
    modules.push_back(Tracer::FindModule(name));
    ASSERT_NE(modules.back(), nullptr) << name;
    modules.back()->localMode |= WriteMode;
  }
  s.space->Save();
  {
    OSFile f(old.c_str(), 2, 0);
    OldTermSpace space(s.language.get(), &Pages(), &f);
    space.SetModifiable(1);
    space.Save();
  }
  {
    OSFile f((s.dir / "c.trm").c_str(), 2, kCreate);
    TermCache cache(&f, 0, 4096);
    cache.AddPlaceholder();
    cache.SaveIn(1);
  }
  for (Tracer* m : modules) m->localMode &= ~static_cast<uint32_t>(WriteMode);
  Tracer::traceStream = saved;
  const std::string lines = trace.str();
  EXPECT_NE(lines.find("TSQ>> Multi-word terms: 2\tnumber of pairs: 1\n\t\tpairs misses: "), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("TSP>> Multi-word terms: 1\tBT misses: "), std::string::npos) << lines;
  EXPECT_NE(lines.find("TMC>> Total length: 1\tmisses: "), std::string::npos) << lines;
}
