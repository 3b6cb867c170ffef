// A database's term morpher reopened through its object file table gets the table's
// lexicons, in order, and its word list; for update also normalisation and mode 0.
#include "morpher/nlploaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lexicon/langspec.h"
#include "morpher/codecounter.h"
#include "morpher/normlex.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "nlp/nlpenv.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/policyoptions.h"
#include "patterns.h"
#include "wordsfixture.h"

using namespace orvane;

namespace {

using fixture::kCreate;

// Compiles a two-word lexicon against a small language in a scratch folder, then points the data
// path and language options at them. TearDown puts the old pointers back before the members, dir_
// among them, are destroyed.
class TableLoaders : public testing::Test {
 protected:
  void SetUp() override {
    fixture::WriteLanguage(dir_ / "en.lng");
    pel::testing::WriteFile(dir_ / "w.txt", "cat\tnoun\nrun\tverb\n");
    // A non-zero result ends SetUp here, and gtest then skips the test body.
    ASSERT_EQ(morphertest::Rescomp({"clx", "--lng", dir_ / "en.lng", "--source", dir_ / "w.txt", "--out",
                                    dir_ / "w.clx", "--charset", "CP932"}),
              0);
    // TearDown reads these back by index, so the order of the two must stay the same in both
    // places.
    saved_ = {PolicyOptions::DataPath, nlpenv::Language};
    PolicyOptions::DataPath = dir_.path().c_str();
    nlpenv::Language = "en";
  }
  void TearDown() override {
    PolicyOptions::DataPath = saved_[0];
    nlpenv::Language = saved_[1];
  }

  pel::testing::ScratchDir dir_{"nlploaders"};
  AVObj program_;
  LocalOVPOL local_{&program_, 1};
  std::vector<const char*> saved_;
};

}  // namespace

TEST_F(TableLoaders, TheReopenedMorpherHasTheTablesLexiconsAndWordList) {
  NLPResources resources(nullptr);
  LanguageSpec* en = resources.FindLanguage("en", nullptr);
  ASSERT_TRUE(en);
  CreationStamp wordsStamp, morpherStamp;
  {
    // The files are declared before the lexicon and morpher that store into them, so at the
    // closing brace they are destroyed after them. The stamps live outside the block because the
    // table entries below need them once these objects are gone.
    OSFile tlx((dir_ / "words.tlx").c_str(), 2, kCreate), tix((dir_ / "words.tix").c_str(), 2, kCreate);
    TermLexicon words(en, LocalOVPOL::SharedCache(), 8192, &tlx);
    CountingTermMorpher morpher(en, LocalOVPOL::SharedCache(), 8192, &tix);
    morpher.AddLexicon(resources.FindLexicon(en, "w", nullptr));  // the list it is stored with
    words.SaveIn(1);
    morpher.SaveIn(1);
    wordsStamp = words.Store()->creationStamp;
    morpherStamp = morpher.Store()->creationStamp;
  }
  // The four loaders share one resources object, which is why the lexicon loaded through the table
  // can be compared with the one FindLexicon returns.
  LanguageLoader languages(resources);
  LexiconLoader lexicons(resources);
  TermLexiconLoader wordLists(resources);
  TermMorpherLoader morphers(resources);
  // The size adds room for a CacheEntry to the 8192 that is also passed to the table.
  LRUCache lru(16, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  auto* file = new OSFile((dir_ / "db.oft").c_str(), 2, kCreate);
  CorpusFileTable table(dir_.path().c_str(), &lru, 8192, file, 1);
  table.RegisterObject("en", nullptr, LanguageRole, nullptr, nullptr, &languages, 0);
  table.RegisterObject("w", nullptr, CoreLexiconRole, nullptr, nullptr, &lexicons, 0);
  table.RegisterObject("words.tlx", &wordsStamp, LocalLexiconRole, nullptr, nullptr, &wordLists,
                       static_cast<int32_t>(Version::MakeKey(TermLexicon::kTag, TermLexicon::kVersion)));
  table.RegisterObject("words.tix", &morpherStamp, MorpherRole, nullptr, nullptr, &morphers,
                       static_cast<int32_t>(Version::MakeKey(CountingTermMorpher::kOwnTag, 0)));

  void* loaded = nullptr;
  // Catching the exception puts its printed text into the failure report. loaded then stays null,
  // the casts below give null too, and the next assertion ends the test.
  try {
    loaded = table.LookupObject(MorpherRole, &morphers, 1);
  } catch (const Exception& e) {
    std::ostringstream out;
    e.Print(out);
    ADD_FAILURE() << out.str();
  }
  auto* morpher = dynamic_cast<CountingTermMorpher*>(static_cast<Morpher*>(loaded));
  ASSERT_TRUE(morpher);
  // The table hands objects out as void pointers, so each is first taken as its role's base class
  // and only then cast down with a check. This lookup comes after the morpher's and must return
  // the word list the morpher already holds.
  auto* words = dynamic_cast<TermLexicon*>(static_cast<Lexicon*>(table.LookupObject(LocalLexiconRole, &wordLists, 1)));
  ASSERT_TRUE(words);
  // Only "w" was added before saving, so finding three layers shows that loading adds to the
  // stored list.
  ASSERT_EQ(morpher->Lexicons().LayerCount(), 3);
  EXPECT_EQ(morpher->Lexicons().Layer(0), resources.FindLexicon(en, "w", nullptr));
  EXPECT_EQ(morpher->Lexicons().Layer(1), static_cast<Lexicon*>(words));
  EXPECT_EQ(morpher->GetTermLexicon(), words);
  EXPECT_NE(morpher->GetNormLexicon(), nullptr);
  EXPECT_EQ(morpher->Mode(), 0);
}
