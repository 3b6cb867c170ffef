// Compiled lexicons read from files worked out by hand, in both forms: longest phrases
// through the look-ahead, lookups by category and tag, printing, the language check, and
// what a damaged file does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "clxfiles.h"
#include "lexicon/resstop.h"
#include "lookahead.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/storecache.h"

using namespace orvane;

namespace {

struct Expected {
  const char* text;
  int found;
  uint32_t value;
  int category, tag, wordCount;
  uint32_t length;  // of the entry's text
  const char* printed;
  const char* rest;
};

bool SameRecord(const WordRecord& a, const WordRecord& b) {
  return a.value == b.value && a.category == b.category && a.tag == b.tag && a.wordCount == b.wordCount &&
         a.offset == b.offset && a.length == b.length;
}

void ExpectLookups(CompiledLexicon& fast, CompiledLexicon& cached, const std::vector<Expected>& cases,
                   const char* what) {
  for (const auto& c : cases) {
    WordRecord records[2];
    int i = 0;
    for (CompiledLexicon* lex : {&fast, &cached}) {
      Lookahead in(c.text);
      int found;
      WordRecord r = in.Lookup(*lex, &found);
      const std::string form = std::string(what) + (lex == &fast ? " fast: " : " cached: ") + c.text;
      EXPECT_EQ(found, c.found) << form;
      EXPECT_EQ(in.Rest(), c.rest) << form;
      if (found && c.found) {
        EXPECT_EQ(r.value, c.value) << form;
        EXPECT_EQ(r.category, c.category) << form;
        EXPECT_EQ(r.tag, c.tag) << form;
        EXPECT_EQ(r.wordCount, c.wordCount) << form;
        EXPECT_EQ(r.offset, 0u) << form;
        EXPECT_EQ(r.length, c.length) << form;
        std::ostringstream printed;
        lex->PrintMorpheme(printed, r.value);
        EXPECT_EQ(printed.str(), c.printed) << form;
      }
      records[i++] = r;
    }
    if (c.found) {
      EXPECT_TRUE(SameRecord(records[0], records[1])) << what << ": " << c.text;
    }
  }
}

// A file opened for reading only is read in place from its mapping; opened for writing too, it
// is not mapped and its pages come through the page cache (16 entries of its own): both answer
// as the lexicon held in memory does.
void ExpectReadThroughTheCache(LanguageSpec* language, const std::string& path, CompiledLexicon& fast,
                               const std::vector<Expected>& cases, const char* what) {
  OSFile file(path.c_str(), 2, 0);
  CachedLexicon paged(language, nullptr, &file, 0);
  ExpectLookups(fast, paged, cases, (std::string(what) + ", through the cache").c_str());
  EXPECT_GT(paged.CacheMisses(), 0) << what;
}

void OpenFast(LanguageSpec* spec, const std::string& path) {
  OSFile f(path.c_str(), 0, 0);
  FastLexicon lex(spec, &f, 0);
}
void OpenCached(LanguageSpec* spec, const std::string& path) {
  OSFile f(path.c_str(), 0, 0);
  CachedLexicon lex(spec, nullptr, &f, 0);
}

}  // namespace

TEST(CompiledLexicon, HandWorkedFilesGiveTheSameRecordsInBothFormsAndByteOrders) {
  FixtureLanguage lang;
  using namespace clxfixture;
  const std::vector<Expected> v1 = {
      {"running", 1, kV1RunningEntry, 1, 0x22, 1, 7, "running", ""},
      {"cat dog", 1, kV1CatReadings, 0, 0x11, 1, 3, "cat", "dog"},
      {"new york city", 1, kV1YorkReading, 2, 0x33, 2, 8, "new york", "city"},
      {"new jersey", 0, 0, 0, 0, 0, 0, "", "new jersey"},  // "new" alone has no reading
      {"new", 0, 0, 0, 0, 0, 0, "", "new"},
      {"runnings", 0, 0, 0, 0, 0, 0, "", "runnings"},
      {"runnin", 0, 0, 0, 0, 0, 0, "", "runnin"},
      {"cats", 0, 0, 0, 0, 0, 0, "", "cats"},
      {"ca", 0, 0, 0, 0, 0, 0, "", "ca"},
      {"york", 0, 0, 0, 0, 0, 0, "", "york"},
  };
  struct File {
    const char* what;
    std::string image;
    bool swapped;
    int32_t pageSize;
  } files[] = {
      {"version 1", V1(lang.id()).Bytes(), false, 8192},
      {"version 1, other byte order", V1(lang.id()).Bytes(true), true, 8192},
      {"version 1, 64-byte pages", V1(lang.id()).Bytes(), false, 64},
      {"version 1, other byte order, 64-byte pages", V1(lang.id()).Bytes(true), true, 64},
  };
  for (const auto& f : files) {
    WriteClx(lang / "t.clx", f.image, f.swapped, f.pageSize);
    BothForms both(lang.language(), lang / "t.clx");
    ExpectLookups(both.fast, both.cached, v1, f.what);
    ExpectReadThroughTheCache(lang.language(), lang / "t.clx", both.fast, v1, f.what);
  }
  const std::vector<Expected> v0 = {
      {"running", 1, kV0RunningNode + 4, 1, 0x22, 1, 7, "running", ""},
      {"cat", 1, kV0CatNode + 4, 0, 0x11, 1, 3, "cat", ""},
      {"new york", 1, 2780 + 4, 2, 0x33, 2, 8, "new york", ""},
      {"new yorker", 0, 0, 0, 0, 0, 0, "", "new yorker"},
      {"runnings", 0, 0, 0, 0, 0, 0, "", "runnings"},
      {"cats", 0, 0, 0, 0, 0, 0, "", "cats"},
  };
  for (bool swapped : {false, true}) {
    WriteClx(lang / "t0.clx", V0(lang.id()).Bytes(swapped), swapped);
    BothForms both(lang.language(), lang / "t0.clx");
    ExpectLookups(both.fast, both.cached, v0, swapped ? "version 0, other byte order" : "version 0");
    ExpectReadThroughTheCache(lang.language(), lang / "t0.clx", both.fast, v0, "version 0 through the cache");
    EXPECT_EQ(both.fast.formatVersion, 0);
    EXPECT_EQ(both.fast.layerCount, 1);
  }
}

TEST(CompiledLexicon, LookupStringAsChoosesTheReadingByCategoryOrTag) {
  FixtureLanguage lang;
  using namespace clxfixture;
  WriteClx(lang / "t.clx", V1(lang.id()).Bytes(), false);
  BothForms both(lang.language(), lang / "t.clx");
  struct Case {
    const char* word;
    int wanted, byTag, found;
    uint32_t value;
    int category;
  } cases[] = {
      {"cat", 0, 0, 1, kV1CatReadings, 0},
      {"cat", 1, 0, 1, kV1CatReadings + 8, 1},  // the second reading
      {"cat", 0x22, 1, 1, kV1CatReadings + 8, 1},
      {"cat", 2, 0, 0, 0, 0},
      {"running", 1, 0, 1, kV1RunningEntry, 1},  // an inline entry is its only reading
      {"running", 0x22, 1, 1, kV1RunningEntry, 1},
      {"running", 0, 0, 0, 0, 0},
      {"new", 2, 0, 0, 0, 0},  // the phrase's reading belongs to "new york"
      {"dog", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (CompiledLexicon* lex : {static_cast<CompiledLexicon*>(&both.fast), static_cast<CompiledLexicon*>(&both.cached)}) {
      WordRecord r = {};
      ASSERT_EQ(lex->LookupStringAs(c.word, static_cast<int32_t>(std::strlen(c.word)), c.wanted, c.byTag, &r), c.found)
          << c.word << " " << c.wanted;
      if (c.found) {
        EXPECT_EQ(r.value, c.value) << c.word;
        EXPECT_EQ(r.category, c.category) << c.word;
        EXPECT_EQ(r.tag, lang.language()->TagOf(c.category)) << c.word;
        EXPECT_EQ(r.wordCount, 1) << c.word;
      }
    }
  }
}

TEST(CompiledLexicon, PrintsNormalFormsOnlyWhenAskedAndAllowed) {
  FixtureLanguage lang;
  using namespace clxfixture;
  Image image = V1(lang.id());
  image.nodes[3] |= CompiledLexicon::kNoNormalForm;  // cat's verb reading
  WriteClx(lang / "t.clx", image.Bytes(), false);
  for (int print : {0, 1}) {
    BothForms both(lang.language(), lang / "t.clx", print);
    for (CompiledLexicon* lex : {static_cast<CompiledLexicon*>(&both.fast), static_cast<CompiledLexicon*>(&both.cached)}) {
      std::ostringstream out;
      EXPECT_EQ(lex->PrintNormalForm(out, kV1YorkReading), print);
      EXPECT_EQ(lex->PrintNormalForm(out, kV1CatReadings + 8), 0);
      EXPECT_EQ(out.str(), print ? "new york" : "");
      TxBuffer buffer(64, SystemAllocator::Instance());
      lex->InsertString(kV1YorkReading, &buffer);
      EXPECT_STREQ(buffer.CString(), "new york");
      // A value that names no reading prints nothing.
      std::ostringstream none;
      lex->PrintMorpheme(none, 12);
      lex->PrintMorpheme(none, kV1CatNode + 2);
      EXPECT_EQ(none.str(), "");
      EXPECT_EQ(lex->GetVersionKey(), 0x434C5801u);
    }
    EXPECT_EQ(std::memcmp(both.fast.identifier, both.cached.identifier, 16), 0);
  }
}

TEST(CompiledLexicon, AFileForAnotherLanguageIsACreationStampMismatch) {
  FixtureLanguage lang, other;
  WriteClx(lang / "t.clx", clxfixture::V1(other.id()).Bytes(), false);
  for (bool fast : {true, false}) {
    try {
      fast ? OpenFast(lang.language(), lang / "t.clx") : OpenCached(lang.language(), lang / "t.clx");
      ADD_FAILURE() << "opened";
    } catch (const CreationStamp_Mismatch& e) {
      EXPECT_STREQ(e.ClassName(), "Creation stamp mismatch");
      EXPECT_STREQ(e.Reason(), (lang / "fixture.lng").c_str());
    }
  }
  // Another tag is a version mismatch, not a stop.
  std::string image = clxfixture::V1(lang.id()).Bytes();
  image[1] = 'Y';  // the key is little-endian: byte 1 is the tag's last letter
  WriteClx(lang / "tag.clx", image, false);
  EXPECT_THROW(OpenFast(lang.language(), lang / "tag.clx"), VersionMismatch);
}

TEST(CompiledLexiconDeathTest, CountsAndOffsetsOutsideTheFileStopTheProgram) {
  FixtureLanguage lang;
  using namespace clxfixture;
  struct Case {
    const char* what;
    size_t word;  // index in head, or in keys / nodes below
    uint32_t value;
    int part;  // 0 head, 1 nodes, 2 keys
    const char* open;  // null: opens, the lookup of the text stops
    const char* text;
  } cases[] = {
      {"version 2", 0, 0x434C5802, 0, "Invalid CompiledLexicon version key\\.", nullptr},
      {"data past the end", 4, 113, 0, "Damaged CompiledLexicon", nullptr},
      {"data start past the end", 1, 2800, 0, "Damaged CompiledLexicon", nullptr},
      {"negative node bytes", 2, 0xFFFFFFF0, 0, "Damaged CompiledLexicon", nullptr},
      {"regions larger than the data", 3, 100, 0, "Damaged CompiledLexicon", nullptr},
      {"many layers", 5, 0x00100000, 0, "Damaged CompiledLexicon", nullptr},
      {"negative layers", 5, 0xFFFFFFFF, 0, "Damaged CompiledLexicon", nullptr},
      {"a bucket count", 10 + 256 + 'c', 4, 0, "Damaged CompiledLexicon", nullptr},
      {"a bucket start", 10 + 'n', 14, 0, "Damaged CompiledLexicon", nullptr},
      {"a node offset", 1, 0x02000000 | 5000, 2, nullptr, "cat"},
      {"a node offset inside the strings", 1, 0x02000000 | 2812, 2, nullptr, "cat"},
      {"a child offset", 7, 0x02000000 | 4, 1, nullptr, "new york"},
      {"a string id", 8, 9999, 2, nullptr, "running"},
      {"a child count", 5, 0x00000040, 1, nullptr, "new jersey"},
      {"an inline entry's category", 7, 0x01030001, 2, nullptr, "running"},
      {"a reading's category", 10, 0x00050002, 1, nullptr, "new york"},
  };
  for (const auto& c : cases) {
    Image image = V1(lang.id());
    (c.part == 0 ? image.head : c.part == 1 ? image.nodes : image.keys).at(c.word) = c.value;
    WriteClx(lang / "bad.clx", image.Bytes(), false);
    const std::string path = lang / "bad.clx";
    if (c.open) {
      EXPECT_EXIT(OpenFast(lang.language(), path), testing::ExitedWithCode(kResourceStopStatus), c.open) << c.what;
      EXPECT_EXIT(OpenCached(lang.language(), path), testing::ExitedWithCode(kResourceStopStatus), c.open) << c.what;
      continue;
    }
    auto lookup = [&](bool fast) {
      OSFile f(path.c_str(), 0, 0);
      std::unique_ptr<CompiledLexicon> lex;
      if (fast) lex = std::make_unique<FastLexicon>(lang.language(), &f, 0);
      else lex = std::make_unique<CachedLexicon>(lang.language(), nullptr, &f, 0);
      Lookahead in(c.text);
      int found;
      in.Lookup(*lex, &found);
    };
    EXPECT_EXIT(lookup(true), testing::ExitedWithCode(kResourceStopStatus), "Damaged CompiledLexicon") << c.what;
    EXPECT_EXIT(lookup(false), testing::ExitedWithCode(kResourceStopStatus), "Damaged CompiledLexicon") << c.what;
  }
  // A file cut inside its data region.
  const std::string whole = V1(lang.id()).Bytes();
  WriteClx(lang / "cut.clx", whole.substr(0, whole.size() - 8), false);
  EXPECT_EXIT(OpenFast(lang.language(), lang / "cut.clx"), testing::ExitedWithCode(kResourceStopStatus),
              "Damaged CompiledLexicon");
}

TEST(CachedLexicon, SharesThePageCacheAndLeavesItCleanWhenItGoes) {
  FixtureLanguage lang;
  using namespace clxfixture;
  WriteClx(lang / "t.clx", V1(lang.id()).Bytes(), false, 64);
  // One entry for a file of two 64-byte pages: the lookups recycle it again and again, also
  // when the lexicon that held it is gone.
  LRUCache shared(1, 64 + static_cast<int32_t>(sizeof(CacheEntry)));
  for (int round = 0; round < 3; ++round) {
    OSFile f((lang / "t.clx").c_str(), 0, 0);
    CachedLexicon lex(lang.language(), &shared, &f, 0);
    for (const char* text : {"new york", "running", "cat"}) {
      Lookahead in(text);
      int found;
      in.Lookup(lex, &found);
      EXPECT_EQ(found, 1) << text;
    }
    std::ostringstream out;
    lex.PrintStatistics(out);
    EXPECT_EQ(out.str(), "CachedLexicon cache misses: " + std::to_string(lex.CacheMisses()) + "\n");
    EXPECT_GT(lex.CacheMisses(), 2);
  }
  // A shared cache whose pages are smaller than the file's: the lexicon keeps a cache of its own.
  WriteClx(lang / "big.clx", V1(lang.id()).Bytes(), false, 8192);
  OSFile f((lang / "big.clx").c_str(), 0, 0);
  CachedLexicon lex(lang.language(), &shared, &f, 0);
  Lookahead in("new york");
  int found;
  in.Lookup(lex, &found);
  EXPECT_EQ(found, 1);
}

// The system lexicon spans many pages: read in place from its mapping, opened for writing too
// (whose pages also come from a mapping, kept apart from the reader's) and held in memory, every
// look-up of a few thousand kanji runs gives the same record, the same rest and the same printed
// reading. Lexicons too small to map are read through the cache (above).
TEST(CachedLexicon, TheSystemLexiconAnswersAlikeInPlaceOpenedForWritingAndInMemory) {
  const std::string lng = pel::testing::BinPath("ja.lng"), clx = pel::testing::BinPath("ja.clx");
  if (access(clx.c_str(), R_OK) != 0) GTEST_SKIP() << "no Japanese lexicon in this build";
  OSFile languageFile(lng.c_str(), 0, 0);
  LanguageSpec language(&languageFile);
  OSFile memoryFile(clx.c_str(), 0, 0), mappedFile(clx.c_str(), 0, 0), pagedFile(clx.c_str(), 2, 0);
  FastLexicon inMemory(&language, &memoryFile, 0);
  CachedLexicon mapped(&language, nullptr, &mappedFile, 0), paged(&language, nullptr, &pagedFile, 0);
  // CP932 kanji spread over the first level's rows, alone, in pairs and before a kana.
  std::vector<std::string> characters;
  for (int lead = 0x88; lead <= 0x98; ++lead)
    for (int trail = 0x40; trail <= 0xFC; trail += 5)
      if (trail != 0x7F) characters.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  std::vector<std::string> texts;
  for (size_t i = 0; i < characters.size(); ++i) {
    texts.push_back(characters[i]);
    texts.push_back(characters[i] + characters[(i * 7 + 3) % characters.size()]);
    texts.push_back(characters[i] + "\x82\xb7\x82\xe9");
  }
  int found = 0;
  for (const std::string& text : texts) {
    WordRecord records[3];
    std::string rests[3], printed[3];
    int answers[3];
    CompiledLexicon* forms[3] = {&inMemory, &mapped, &paged};
    for (int f = 0; f < 3; ++f) {
      Lookahead in(text.c_str());
      records[f] = in.Lookup(*forms[f], &answers[f]);
      rests[f] = in.Rest();
      if (answers[f]) {
        std::ostringstream out;
        forms[f]->PrintMorpheme(out, records[f].value);
        printed[f] = out.str();
      }
    }
    for (int f = 1; f < 3; ++f) {
      const char* form = f == 1 ? "in place" : "opened for writing";
      EXPECT_EQ(answers[f], answers[0]) << form;
      EXPECT_EQ(rests[f], rests[0]) << form;
      EXPECT_EQ(printed[f], printed[0]) << form;
      if (answers[0] && answers[f]) {
        EXPECT_TRUE(SameRecord(records[f], records[0])) << form;
      }
    }
    found += answers[0] != 0;
  }
  EXPECT_GT(found, static_cast<int>(texts.size()) / 8);
  EXPECT_GT(mapped.CacheMisses(), 16);
  EXPECT_EQ(paged.CacheMisses(), mapped.CacheMisses());
}
