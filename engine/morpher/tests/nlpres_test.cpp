// The process-wide resource caches, lexicons by name, the lexicon-list walk and the morpher
// assembly, over files in a scratch data folder.
#include "morpher/nlpres.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "dics.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lexicon/recognisers.h"
#include "morpher/morpher.h"
#include "morpher/normlex.h"
#include "morpher/pmlexicon.h"
#include "morpher/termlex.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "nlp/scansel.h"
#include "ovkit/filename.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovpol/corpusft.h"
#include "ovpol/policyoptions.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"
#include "patterns.h"
#include "wordsfixture.h"

using namespace orvane;

namespace {

// A data folder with the language "en" (noun, verb, num), the compiled lexicon "w" and the
// pattern lexicon "pm"; the options point at it for the test's span.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language comes first because the compile below reads en.lng to resolve the categories
    // noun and verb.
    fixture::WriteLanguage(dir / "en.lng");
    pel::testing::WriteFile(dir / "w.txt", "cat\tnoun\nrun\tverb\n");
    ASSERT_EQ(morphertest::Rescomp({"clx", "--lng", dir / "en.lng", "--source", dir / "w.txt", "--out", dir / "w.clx",
                                    "--charset", "CP932"}),
              0);
    morphertest::CompilePatterns(dir, "pm");
    // TearDown restores by position, so a new option has to be added at the same index there.
    // Lexicons is saved although SetUp leaves it alone, because the list walk test overwrites it.
    saved_ = {PolicyOptions::DataPath, nlpenv::Language, nlpenv::JMorphDic, nlpenv::KorimoDic, nlpenv::Lexicons};
    PolicyOptions::DataPath = dir.path().c_str();
    nlpenv::Language = "en";
    nlpenv::JMorphDic = "";
    nlpenv::KorimoDic = "";
  }
  void TearDown() override {
    PolicyOptions::DataPath = saved_[0];
    nlpenv::Language = saved_[1];
    nlpenv::JMorphDic = saved_[2];
    nlpenv::KorimoDic = saved_[3];
    nlpenv::Lexicons = saved_[4];
    // The trace stream may point at trace_, which dies with the fixture, so the old stream goes
    // back here.
    Tracer::traceStream = savedStream_;
    Tracer::globalMode = savedMode_;
  }
  // Everything traced from here on.
  std::ostringstream& Traced() {
    // The tracer is process-wide and keeps only a pointer to the member stream. Callers get the
    // same stream by reference, so later output shows up in it and they can clear it between
    // steps.
    Tracer::traceStream = &trace_;
    // Both modes are needed: the tests compare the loading lines as well as the warnings.
    Tracer::globalMode = GoalMode | WarningMode;
    return trace_;
  }

  // The full names the search gives, in the system's form.
  std::string Full(const std::string& name) const { return dir.path() + "\\" + name; }

  pel::testing::ScratchDir dir{"nlpres"};

 private:
  std::vector<const char*> saved_;
  // These initialisers run when the fixture is constructed, before any test can call Traced, so
  // TearDown has the right values to restore even when tracing was never redirected.
  std::ostream* savedStream_ = Tracer::traceStream;
  uint32_t savedMode_ = Tracer::globalMode;
  std::ostringstream trace_;
};

}  // namespace

TEST_F(DataFolder, OneObjectPerFileWhateverTheNameAndNoneAfterTheLastOwner) {
  {
    // Two owners are alive at once so that the test can ask one for what the other has loaded.
    NLPResources first(nullptr), second(nullptr);
    char path[FileNameBuffer::kCapacity];
    LanguageSpec* en = first.FindLanguage("en", path);
    EXPECT_EQ(std::string(path), Full("en.lng"));
    EXPECT_EQ(second.FindLanguage("en.lng", nullptr), en);
    // The default language is the option's, and stays the default once chosen.
    EXPECT_EQ(second.FindLanguage(nullptr, path), en);
    // Changing the option now has no effect on a null name: the default was settled by the lookup
    // through second, and first sees it as well. Asking for "other" by name still looks for its
    // file and fails.
    nlpenv::Language = "other";
    EXPECT_EQ(first.FindLanguage(nullptr, nullptr), en);
    EXPECT_THROW(first.FindLanguage("other", nullptr), FileException);

    Lexicon* w = first.FindLexicon(en, "w", path);
    EXPECT_EQ(std::string(path), Full("w.clx"));
    EXPECT_NE(dynamic_cast<CachedLexicon*>(w), nullptr);
    EXPECT_EQ(second.FindLexicon(en, "w", nullptr), w);
    // Lexicon "w" was asked for three ways but holds one open file. The two cached objects are en
    // and w, so the failed lookup of "other" left no entry behind.
    EXPECT_EQ(NLPUtil::OpenFileCount(), 1);
    EXPECT_EQ(NLPResources::CachedCount(), 2);
  }
  // Both owners ended with the block, without a call to Reset, and that alone must have emptied
  // the caches and closed the file.
  EXPECT_EQ(NLPResources::InstanceCount(), 0);
  EXPECT_EQ(NLPResources::CachedCount(), 0);
  EXPECT_EQ(NLPUtil::OpenFileCount(), 0);

  // A later first owner starts from nothing, and the test hook empties the caches too.
  NLPResources again(nullptr);
  // The option still says "other" from above. With the old default gone, the next null lookup
  // reads the option again, so it has to name an existing language.
  nlpenv::Language = "en";
  LanguageSpec* en = again.FindLanguage(nullptr, nullptr);
  again.FindLexicon(en, "w", nullptr);
  EXPECT_EQ(NLPResources::CachedCount(), 2);
  // The caches are emptied while again is still alive, so the pointer en is not used from here on.
  // The last check shows that the same owner can load afresh.
  NLPResources::Reset();
  EXPECT_EQ(NLPResources::CachedCount(), 0);
  EXPECT_EQ(NLPUtil::OpenFileCount(), 0);
  EXPECT_NE(again.FindLanguage(nullptr, nullptr), nullptr);
}

TEST_F(DataFolder, LexiconNamesSelectRecognisersFilesAndErrors) {
  NLPResources res(nullptr);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  struct Case {
    const char* name;
    bool recogniser;
  } cases[] = {{"dates", true}, {"ordinal", true}, {"integer", true}, {"alphanum", true}, {"caliber", true}};
  for (const Case& c : cases) {
    char path[FileNameBuffer::kCapacity];
    Lexicon* lex = res.FindLexicon(en, c.name, path);
    ASSERT_NE(lex, nullptr) << c.name;
    // A recogniser has no file, so the path buffer receives the plain name instead of a full one.
    EXPECT_STREQ(path, c.name);
    EXPECT_EQ(dynamic_cast<CompiledLexicon*>(lex), nullptr) << c.name;
    // Recognisers are shared like file lexicons: a second request returns the same object.
    EXPECT_EQ(res.FindLexicon(en, c.name, nullptr), lex) << c.name;
  }
  EXPECT_NE(dynamic_cast<DateLexicon*>(res.FindLexicon(en, "dates", nullptr)), nullptr);
  EXPECT_NE(dynamic_cast<CaliberLexicon*>(res.FindLexicon(en, "caliber", nullptr)), nullptr);
  // The same names with a capital letter are file names; so is the empty name.
  EXPECT_THROW(res.FindLexicon(en, "Dates", nullptr), FileException);
  EXPECT_THROW(res.FindLexicon(en, "", nullptr), FileException);
  // The file w.clx exists, so it is the null language that is refused here.
  EXPECT_THROW(res.FindLexicon(nullptr, "w", nullptr), InvalidArgument);
  // No name selects the pattern lexicon: "pm" looks for pm.clx.
  EXPECT_THROW(res.FindLexicon(en, "pm", nullptr), FileException);
}

TEST_F(DataFolder, ThePatternLexiconIsBuiltWhenAskedForAndMissingFilesAreReported) {
  NLPResources res(nullptr);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  Path path(dir.path().c_str(), NoCheck);
  std::ostringstream& trace = Traced();
  // InstantiateLexicon gives the caller a new object outside the caches, so the test must own it,
  // unlike the pointers FindLexicon returns.
  std::unique_ptr<Lexicon> pm(
      NLPUtil::InstantiateLexicon(NLPUtil::kPatternLexicon, "pm", "pm", &path, 0, en, nullptr, 8192, 0));
  ASSERT_NE(dynamic_cast<PMLexicon*>(pm.get()), nullptr);
  EXPECT_NE(trace.str().find("Loading PM lexicon pm...done.\n"), std::string::npos) << trace.str();
  fixture::Sentence in("big red car dog");
  WordRecord r = fixture::Blank();
  // One lookup yields a single match whose record covers all four words of the sentence.
  EXPECT_EQ(pm->Lookup(in.get(), &r), 1);
  EXPECT_EQ(r.wordCount, 4);
  // The exception is caught by hand because its kind and name are checked too. The failure is
  // reported twice, as this exception and as a line in the trace.
  try {
    NLPUtil::InstantiateLexicon(NLPUtil::kPatternLexicon, "gone", "gone", &path, 0, en, nullptr, 8192, 0);
    ADD_FAILURE() << "no files, yet a lexicon";
  } catch (const CouldNotFindResourceException& e) {
    EXPECT_STREQ(e.Kind(), "lexicon");
    EXPECT_STREQ(e.Name(), "gone");
  }
  EXPECT_NE(trace.str().find(" unable to load lexicon gone : not found."), std::string::npos);
}

TEST_F(DataFolder, TracesTheCachedLoadAndFallsBackToTheDefaultCategory) {
  NLPResources res(nullptr);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  // Tracing starts after the language is loaded, so the exact comparison below sees the lexicon's
  // line alone.
  std::ostringstream& trace = Traced();
  res.FindLexicon(en, "w", nullptr);
  EXPECT_EQ(trace.str(), "Loading CACHED lexicon " + Full("w.clx") + "...done.\n");
  trace.str("");
  // The language has "num" but neither "date" nor "unknown".
  EXPECT_EQ(NLPUtil::GetCategory("NumberCat", "num", en), 2);
  EXPECT_EQ(trace.str(), "");
  // Categories are numbered from 0 in the order noun, verb, num, so "num" gave 2 without a
  // warning. The missing "date" gives 0, the noun that the warning names.
  EXPECT_EQ(NLPUtil::GetCategory("DateCat", "date", en), 0);
  EXPECT_EQ(trace.str(),
            "Warning: DateCat \"date\" is unknown.\n         Using default category \"noun\" instead.\n");
  trace.str("");
  // A missing category does not stop the recogniser from being built; it warns and takes the
  // default. The caller owns the result.
  std::unique_ptr<Lexicon> alnum(NLPUtil::MakeAlphaNumericLexicon(en));
  EXPECT_EQ(trace.str(),
            "Using alphanumeric recognizer.\nWarning: Language does not define category 'unknown'.\n"
            "         Using default category \"noun\" instead.\n");
}

TEST_F(DataFolder, TheDictionaryComesFromTheOptionsAndTheDefaultStays) {
  morphertest::CompileTiny(dir, morphertest::kWords, "sys");
  NLPResources res(nullptr);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  try {
    // This must run before any dictionary is found, since a successful lookup leaves a default
    // that would answer a null name.
    res.FindJMorphDic(en, nullptr, nullptr);
    ADD_FAILURE() << "no dictionary configured";
  } catch (const JMorphException& e) {
    EXPECT_EQ(e.kind, 1);
  }
  // A name whose file is missing raises a different exception from having no dictionary
  // configured.
  EXPECT_THROW(res.FindJMorphDic(en, "absent", nullptr), CouldNotFindJnlpResourceException);
  nlpenv::KorimoDic = "sys";
  char path[FileNameBuffer::kCapacity];
  JMorphDic* dic = res.FindJMorphDic(en, nullptr, path);
  EXPECT_EQ(std::string(path), Full("sys.dic"));
  // The lookup does more than return the dictionary: it also attaches it to the language passed
  // in. The next call passes no language and still gets the same object by its file name.
  EXPECT_EQ(en->dictionary, dic);
  EXPECT_EQ(res.FindJMorphDic(nullptr, "sys.dic", nullptr), dic);
  // The default is handed out again without being attached to another language.
  fixture::Spec other(dir / "other.lng");
  // The option no longer names "sys", so the dictionary returned next can only be the remembered
  // default.
  nlpenv::KorimoDic = "";
  EXPECT_EQ(res.FindJMorphDic(other.get(), nullptr, nullptr), dic);
  EXPECT_EQ(other.get()->dictionary, nullptr);
}

TEST_F(DataFolder, TheListWalkFeedsTheCollectorInOrder) {
  NLPResources res(nullptr);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  SimpleIndexMorpher morpher(en);
  // This walk is given a morpher made for en and no language of its own; the trailing walk below
  // has no morpher and is passed en directly.
  Lexicon_Iterator walk(&res, "dates:w:integer", &morpher, nullptr, 0, nullptr);
  Lexicon* lex;
  std::vector<Lexicon*> seen;
  while (walk.NextLexicon(&lex, nullptr)) seen.push_back(lex);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], res.FindLexicon(en, "w", nullptr));
  // The test never calls AddLexicon itself: each step of the walk has added its lexicon to the
  // morpher, in list order.
  ASSERT_EQ(morpher.Lexicons().LayerCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(morpher.Lexicons().Layer(i), seen[size_t(i)]);
  // Asking again after the end returns 0 once more instead of failing.
  EXPECT_EQ(walk.NextLexicon(&lex, nullptr), 0);

  // A list that ends in a colon asks for an empty name, whose file cannot be found.
  nlpenv::Lexicons = "dates:";
  // A null list makes the walk take its names from the Lexicons option. Names are resolved one
  // step at a time, so "dates" is still delivered before the bad entry throws.
  Lexicon_Iterator trailing(&res, nullptr, nullptr, nullptr, 0, en);
  EXPECT_EQ(trailing.NextLexicon(&lex, nullptr), 1);
  EXPECT_THROW(trailing.NextLexicon(&lex, nullptr), FileException);
}

TEST_F(DataFolder, TheBuiltMorpherHasTheListThenTheTermLexiconThenNormalisation) {
  NLPResources res(nullptr);
  MorpherBuilder builder(res);
  OSFile termFile;
  TermLexicon* terms = nullptr;
  std::unique_ptr<Morpher> morpher(builder.BuildMorpher(nullptr, &termFile, 1, nullptr, "w:dates", "en", nullptr, &terms));
  // The term lexicon comes back through the last argument and belongs to the caller, although the
  // morpher lists it as a layer.
  std::unique_ptr<TermLexicon> owned(terms);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  ASSERT_NE(terms, nullptr);
  // Two layers come from the list "w:dates", then one each from the term lexicon and
  // normalisation.
  ASSERT_EQ(morpher->Lexicons().LayerCount(), 4);
  EXPECT_EQ(morpher->Lexicons().Layer(0), res.FindLexicon(en, "w", nullptr));
  EXPECT_EQ(morpher->Lexicons().Layer(1), res.FindLexicon(en, "dates", nullptr));
  EXPECT_EQ(morpher->Lexicons().Layer(2), terms);
  EXPECT_EQ(morpher->Lexicons().Layer(3), static_cast<Lexicon*>(morpher->GetNormLexicon()));
  EXPECT_THROW(builder.BuildMorpher(nullptr, &termFile, 0, nullptr, "w", "en", nullptr, nullptr), InvalidArgument);
  // owned is declared after morpher and would be destroyed first, so the morpher is released here
  // while the term lexicon in its layers still exists.
  morpher.reset();
}

TEST_F(DataFolder, TheTableLoadersShareTheCachedObjects) {
  morphertest::CompileTiny(dir, morphertest::kWords, "sys");
  NLPResources res(nullptr);
  LRUCache lru(16, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  LanguageLoader languages(res);
  LexiconLoader lexicons(res);
  DictionaryLoader dictionaries(res);
  auto* file = new OSFile((dir / "source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
  CorpusFileTable table(dir.path().c_str(), &lru, 8192, file, 1);
  table.RegisterObject("en", nullptr, LanguageRole, nullptr, nullptr, &languages, 0);
  table.RegisterObject("w", nullptr, CoreLexiconRole, nullptr, nullptr, &lexicons, 0);
  table.RegisterObject("sys", nullptr, JapaneseDictionaryRole, nullptr, nullptr, &dictionaries, 0);
  LanguageSpec* en = res.FindLanguage("en", nullptr);
  // The lexicon's loader loads the database's language first.
  EXPECT_EQ(table.LookupObject(CoreLexiconRole, &lexicons, 0), res.FindLexicon(en, "w", nullptr));
  EXPECT_EQ(table.LookupObject(LanguageRole, &languages, 0), en);
  // Registering the dictionary is not enough to attach it; this check has to come before the
  // lookup that does.
  EXPECT_EQ(en->dictionary, nullptr);
  // Null is the expected result here and no sign of failure: this loader delivers by setting the
  // language's dictionary, as the next line confirms.
  EXPECT_EQ(table.LookupObject(JapaneseDictionaryRole, &dictionaries, 0), nullptr);
  EXPECT_EQ(en->dictionary, res.FindJMorphDic(nullptr, "sys", nullptr));
}

// The builder's word-list setting decides over the option; without one the option does.
TEST_F(DataFolder, NewWordListsAreEncipheredAsTheBuilderOrElseTheOptionSays) {
  const int32_t saved = PolicyOptions::EncryptStrings;
  struct Case {
    int32_t option, builder;  // builder -1: not told
    bool enciphered;
  } cases[] = {{0, -1, false}, {1, -1, true}, {1, 0, false}, {0, 1, true}};
  NLPResources res(nullptr);
  LRUCache lru(16, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.option << " " << c.builder);
    PolicyOptions::EncryptStrings = c.option;
    const std::string name = dir / "words.tlx";
    {
      MorpherBuilder builder(res);
      // With -1 the builder is never told, which differs from telling it 0: in the case {1, 0} the
      // 0 overrules an option that is on.
      if (c.builder >= 0) builder.EncipherWords(c.builder);
      // Each case reuses the same file name, so truncating keeps the words of the previous case
      // out of the search below.
      OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
      std::unique_ptr<TermLexicon> words(builder.NewTermLexicon(&file, nullptr));
      WordRecord r = fixture::Blank();
      words->AddWord("zorblatquux", 11, 7, &r);
      words->SaveIn(1);
    }
    // The word must be absent from the raw bytes when enciphered and visible when not, so both
    // outcomes are tested. The block above has ended, so the lexicon and its file are already
    // closed.
    EXPECT_EQ(pel::testing::ReadFile(name).find("zorblatquux") == std::string::npos, c.enciphered);
    OSFile file(name.c_str(), 2, 0);
    // The reader is not told how the words were stored. In the last two cases the option says the
    // opposite of what was written, and the lookup must still find the word with its code 7.
    TermLexicon words(res.FindLanguage("en", nullptr), &lru, &file);
    WordRecord r = fixture::Blank();
    ASSERT_EQ(words.LookupString("zorblatquux", 11, &r), 1);
    EXPECT_EQ(r.code, 7u);
  }
  PolicyOptions::EncryptStrings = saved;
}
