// nlptool terms: the terms of a text.
//
// Without --db: the terms the morphology adapter makes of the text with the analyser's
// dictionary (--dic, else the one the options name), one line each: text, analyser code,
// category, offset and span.
//
// With --db PREFIX: the text through a term morpher whose codes live in PREFIX.tix and whose
// word list is PREFIX.tlx, over the lexicons of --lexicons (blank-separated, in order: the
// built-in recognisers "dates" and "integer", any other name a compiled lexicon NAME.clx in
// --lexdir). --build makes both files anew, --update adds to them, --query (the default)
// only reads them. One line per term: text, code (-1 when the database has none), layer and
// category. --stx keeps the code counter in the .tix file; the other form starts the counter
// at --counter.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "langfiles.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lexicon/recognisers.h"
#include "morpher/morpher.h"
#include "morpher/nuvautil.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "nlp/catset.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"

namespace nlptool {

using namespace orvane;

namespace {

constexpr int32_t kPageSize = 8192;

struct TermsArgs {
  std::string dic, lng, db, lexdir = ".", lexicons, text;
  enum { kQuery, kBuild, kUpdate } mode = kQuery;
  bool stx = false;
  int32_t counter = 0;
  int avoidNumbers = -1, avoidKatakana = -1;
};

// The analyser is handed the dictionary's full name: a relative one would be looked up
// elsewhere.
std::string Absolute(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return path;
  std::string out = full;
  std::free(full);
  return out;
}

const char* CategoryName(const CategorySet& language, int32_t category) {
  if (category >= 0 && category < language.CategoryCount()) return language.categories->At(category);
  return "?";
}

std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  std::string name;
  while (in >> name) out.push_back(name);
  return out;
}

uint8_t CategoryNamed(LanguageSpec& languageSpec, const char* name) {
  int32_t index;
  if (languageSpec.categories->Find(name, &index)) return static_cast<uint8_t>(index);
  return languageSpec.defaultCategory;
}

int AnalyserTerms(const TermsArgs& a) {
  std::unique_ptr<OSFile> lngFile, dicFile;
  std::unique_ptr<LanguageSpec> languageSpec;
  CategorySet plain;
  const CategorySet* language = &plain;
  if (!a.lng.empty()) {
    lngFile = std::make_unique<OSFile>(a.lng.c_str(), 0, 0);
    languageSpec = std::make_unique<LanguageSpec>(lngFile.get());
    language = languageSpec.get();
  }
  std::unique_ptr<JMorphDic> dic;
  if (!a.dic.empty()) {
    dicFile = std::make_unique<OSFile>(a.dic.c_str(), 0, 0);
    dic = std::make_unique<JMorphDic>(dicFile.get());
  }
  NuvaUtil::InitMorphDictionary(dic.get());
  NuvaUtil util(language, dic.get(), 0);
  util.KorimoMorphAnalyze(a.text.c_str(), TextSpan{0, static_cast<int32_t>(a.text.size())});
  MorphTerm term;
  while (util.NextTerm(&term)) {
    const std::string text(term.text, static_cast<size_t>(term.length));
    std::printf("%s\t%d\t%s\t%d\t%d\n", ToTerminal(text).c_str(), term.code, CategoryName(*language, term.category),
                term.offset, term.span);
  }
  NuvaUtil::ExitMorph();
  return 0;
}

int MorpherTerms(const TermsArgs& a) {
  if (a.lng.empty()) {
    std::fprintf(stderr, "nlptool terms: --db needs --lng\n");
    return 2;
  }
  LanguageFiles languageFiles(a.lng, a.dic);
  LanguageSpec& languageSpec = languageFiles.Language();
  LRUCache lru(256, kPageSize + static_cast<int32_t>(sizeof(CacheEntry)));

  std::vector<std::unique_ptr<OSFile>> files;
  std::vector<std::unique_ptr<Lexicon>> lexicons;
  for (const std::string& name : Names(a.lexicons)) {
    if (name == "dates") {
      lexicons.push_back(std::make_unique<DateLexicon>(&languageSpec, CategoryNamed(languageSpec, "date"), 0));
    } else if (name == "integer") {
      lexicons.push_back(std::make_unique<IntegerLexicon>(&languageSpec, CategoryNamed(languageSpec, "num")));
    } else {
      const std::string path = a.lexdir + "/" + name + ".clx";
      files.push_back(std::make_unique<OSFile>(path.c_str(), 0, 0));
      lexicons.push_back(std::make_unique<CachedLexicon>(&languageSpec, &lru, files.back().get(), 0));
    }
  }

  const bool build = a.mode == TermsArgs::kBuild;
  const std::string tix = a.db + ".tix", tlx = a.db + ".tlx";
  const int32_t access = a.mode == TermsArgs::kQuery ? 0 : 2;
  OSFile tixFile(tix.c_str(), access, build ? kOpenCreate | kOpenTruncate : 0);
  OSFile tlxFile(tlx.c_str(), access, build ? kOpenCreate | kOpenTruncate : 0);
  CodeCounter counter(a.counter);
  std::unique_ptr<TermMorpher> morpher;
  std::unique_ptr<TermLexicon> words;
  if (build) {
    words = std::make_unique<TermLexicon>(&languageSpec, &lru, kPageSize, &tlxFile);
    if (a.stx) morpher = std::make_unique<CountingTermMorpher>(&languageSpec, &lru, kPageSize, &tixFile);
    else morpher = std::make_unique<TermMorpher>(&languageSpec, &lru, kPageSize, &tixFile, &counter);
  } else {
    words = std::make_unique<TermLexicon>(&languageSpec, &lru, &tlxFile);
    if (a.stx) morpher = std::make_unique<CountingTermMorpher>(&languageSpec, &lru, new BackingStore(&tixFile));
    else morpher = std::make_unique<TermMorpher>(&languageSpec, &lru, new BackingStore(&tixFile), &counter);
  }
  for (auto& lexicon : lexicons) morpher->AddLexicon(lexicon.get());
  morpher->SetTermLexicon(words.get());
  if (a.mode != TermsArgs::kQuery) {
    morpher->AddNormLexicon(&lru, kPageSize);
    morpher->SetMode(0);
  }
  morpher->useMorphology = languageSpec.dictionary ? 1 : 0;

  WordRecordArray terms;
  morpher->AnalyzeString(a.text.c_str(), &terms);
  morpher->VisitRecords(terms);
  for (int32_t i = 0; i < terms.count; ++i) {
    const WordRecord* r = terms.At(i);
    const std::string text = a.text.substr(r->offset, r->length);
    std::printf("%s\t%d\t%d\t%s\n", ToTerminal(text).c_str(), static_cast<int32_t>(r->code), r->layer,
                CategoryName(languageSpec, r->category));
  }
  if (a.mode != TermsArgs::kQuery) {
    words->SaveIn(1);
    morpher->SaveIn(1);
  }
  if (languageSpec.dictionary) NuvaUtil::ExitMorph();
  return 0;
}

}  // namespace

int RunTerms(const std::vector<std::string>& args) {
  TermsArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    const bool more = i + 1 < args.size();
    if (s == "--dic" && more) a.dic = Absolute(args[++i]);
    else if (s == "--lng" && more) a.lng = args[++i];
    else if (s == "--db" && more) a.db = args[++i];
    else if (s == "--lexdir" && more) a.lexdir = args[++i];
    else if (s == "--lexicons" && more) a.lexicons = args[++i];
    else if (s == "--counter" && more) a.counter = std::atoi(args[++i].c_str());
    else if (s == "--avoid-number-subterm" && more) a.avoidNumbers = std::atoi(args[++i].c_str());
    else if (s == "--avoid-katakana-subterm" && more) a.avoidKatakana = std::atoi(args[++i].c_str());
    else if (s == "--build") a.mode = TermsArgs::kBuild;
    else if (s == "--update") a.mode = TermsArgs::kUpdate;
    else if (s == "--query") a.mode = TermsArgs::kQuery;
    else if (s == "--stx") a.stx = true;
    else {
      if (!a.text.empty()) a.text += ' ';
      a.text += ToSystem(s);
    }
  }
  if (a.text.empty()) {
    std::fprintf(stderr, "usage: nlptool %s\n", kTermsUsage);
    return 2;
  }
  if (a.avoidNumbers >= 0) nlpenv::AvoidNumberSubterm = a.avoidNumbers;
  if (a.avoidKatakana >= 0) nlpenv::AvoidKatakanaSubterm = a.avoidKatakana;
  try {
    return a.db.empty() ? AnalyserTerms(a) : MorpherTerms(a);
  } catch (const Exception& e) {
    return Fail(e);
  }
}

}  // namespace nlptool

namespace nlptool {
const char* const kTermsUsage =
    "terms [--dic FILE] [--lng FILE] [--avoid-number-subterm 0|1] [--avoid-katakana-subterm 0|1] "
    "[--db PREFIX [--build|--update|--query] [--stx] [--counter N] [--lexicons LIST] [--lexdir DIR]] TEXT...";
}  // namespace nlptool
