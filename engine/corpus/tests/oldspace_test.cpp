// The old term space: a store in the older format is read, extended and saved in it again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corpus/termspace.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/version.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;
using pel::testing::ScratchDir;

// Two texts go into an old-format file, a third is added through OldTermSpace, and a fresh reader
// must then find all three.
TEST(OldTermSpace, ReadExtendedAndSavedInItsOwnFormat) {
  ScratchDir dir;
  Language language(dir.path());
  std::string name = dir / "old.tsp";
  WriteOld(name, language.get(), {"north wind", "south wind blows"});
  Resolver resolver;
  // "east" occurs in neither stored text; the resolver learns it here because the phrase added
  // later is spelled out through the same resolver.
  resolver.Learn(language.get(), "north south wind blows east");
  WordRecordArray scratch{};
  {
    // Opened with 2 where the reader at the end passes 0: this block finishes with a Save.
    OSFile f(name.c_str(), 2, 0);
    OldTermSpace old(language.get(), &Pages(), &f);
    EXPECT_EQ(old.IsReadOnly(), 1);
    CreationStamp stamp;
    EXPECT_EQ(old.GetCreationStamp(&stamp), 0);
    TermRecord r;
    ASSERT_EQ(old.LookupText("south wind blows", &r, &scratch, 1), 1);
    EXPECT_EQ(r.code, 101u);
    EXPECT_EQ(r.first, 0xFFFFFFFFu);
    Buffer b;
    old.LexemeRepresentation(r, &resolver, &b.tx);
    EXPECT_EQ(b.Text(), "south wind blows");
    // Read-only: nothing is entered.
    EXPECT_EQ(old.LookupText("east wind", &r, &scratch, 0), 0);

    old.SetModifiable(1);
    // Taken before the lookup, because the new phrase must get the language's count as it stood
    // until then as its code.
    const uint32_t next = static_cast<uint32_t>(language.Counted());
    ASSERT_EQ(old.LookupText("east wind", &r, &scratch, 0), 1);
    EXPECT_EQ(r.code, next);
    EXPECT_EQ(old.GetVersionKey(), Version::MakeKey("TSP", 0));
    old.Save();
  }
  // The block above has ended, so the first store and its file object are gone and what is read
  // now comes from the saved file.
  OSFile f(name.c_str(), 0, 0);
  OldTermSpace old(language.get(), &Pages(), &f);
  std::unique_ptr<TermRecordIterator> all(old.NewTermIterator());
  std::vector<std::string> texts;
  TermRecord r;
  while (all->Next(&r)) {
    Buffer b;
    old.LexemeRepresentation(r, &resolver, &b.tx);
    texts.push_back(b.Text());
  }
  // Two texts written at the start plus "east wind"; the order of iteration is left open, hence
  // the search.
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "east wind"), texts.end());
  // Its file is no term space of this build.
  OSFile again(name.c_str(), 0, 0);
  EXPECT_THROW(TermSpace(language.get(), &Pages(), &again), VersionMismatch);
}

TEST(OldTermSpace, NewerStoreIsRefused) {
  ScratchDir dir;
  Language language(dir.path());
  std::string name = dir / "new.tsq";
  {
    OSFile f(name.c_str(), 2, kCreate);
    TermSpace space(language.get(), &Pages(), 4096, &f);
    space.Save();
  }
  OSFile f(name.c_str(), 0, 0);
  // Accepts whatever derives from Exception, while the opposite direction above insists on
  // VersionMismatch.
  EXPECT_THROW(OldTermSpace(language.get(), &Pages(), &f), Exception);
}
