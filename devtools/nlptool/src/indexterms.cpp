// nlptool index-terms FILE DBDIR: the terms of a Shift-JIS text file, entered into the term
// store of a small database in DBDIR (created on the first run, extended by later ones):
// its phrases in "terms.tsq", its words in "words.tlx", the codes and their counter in
// "words.tix". One line per term: its code's identifier (-1 for none), "word" or "phrase",
// and the text as it stood. Without --lng the words are the blank-separated runs and each
// paragraph of several is a phrase; with --lng FILE (and the analyser's dictionary, --dic)
// the NLP manager finds the terms, of the types --options N collects (all by default).
// --keep-numbers indexes numbers as words.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "corpus/nlpterm.h"
#include "corpus/termspace.h"
#include "lexicon/langspec.h"
#include "morpher/nuvautil.h"
#include "morpher/termlex.h"
#include "morpher/termorph.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"

namespace nlptool {

using namespace orvane;

namespace {

constexpr int32_t kPageSize = 8192;
constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The analyser is handed the dictionary's full name: a relative one would be looked up
// elsewhere.
std::string AbsoluteName(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return path;
  std::string out = full;
  std::free(full);
  return out;
}

bool ReadAll(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  // The analysis reads up to the first NUL.
  text->erase(std::find(text->begin(), text->end(), '\0'), text->end());
  return true;
}

struct IndexArgs {
  std::string input, dir, lng, dic;
  uint32_t options = Text_TermIterator::kAllTermTypes;
  bool keepNumbers = false;
};

int Index(const IndexArgs& a) {
  const std::string& input = a.input;
  const std::string& dir = a.dir;
  std::string text;
  if (!ReadAll(input, &text)) {
    std::fprintf(stderr, "nlptool index-terms: cannot read %s\n", input.c_str());
    return 1;
  }
  if (!Exists(dir) && mkdir(dir.c_str(), 0777) != 0) {
    std::fprintf(stderr, "nlptool index-terms: cannot make %s\n", dir.c_str());
    return 1;
  }
  std::unique_ptr<OSFile> lngFile;
  std::unique_ptr<LanguageSpec> languageSpec;
  std::unique_ptr<OSFile> dicFile;
  std::unique_ptr<JMorphDic> dic;
  if (!a.lng.empty()) {
    lngFile = std::make_unique<OSFile>(a.lng.c_str(), 0, 0);
    languageSpec = std::make_unique<LanguageSpec>(lngFile.get());
    if (!a.dic.empty()) {
      dicFile = std::make_unique<OSFile>(a.dic.c_str(), 0, 0);
      dic = std::make_unique<JMorphDic>(dicFile.get());
      languageSpec->dictionary = dic.get();
    }
  }
  const std::string tsq = dir + "/terms.tsq", tlx = dir + "/words.tlx", tix = dir + "/words.tix";
  const bool update = Exists(tsq) && Exists(tlx) && Exists(tix);
  LRUCache lru(256, kPageSize + static_cast<int32_t>(sizeof(CacheEntry)));
  OSFile tlxFile(tlx.c_str(), 2, update ? 0 : kCreate);
  OSFile tixFile(tix.c_str(), 2, update ? 0 : kCreate);
  OSFile tsqFile(tsq.c_str(), 2, update ? 0 : kCreate);
  std::unique_ptr<TermLexicon> words;
  std::unique_ptr<CountingTermMorpher> morpher;
  std::unique_ptr<TermSpace> space;
  if (update) {
    words = std::make_unique<TermLexicon>(languageSpec.get(), &lru, &tlxFile);
    morpher = std::make_unique<CountingTermMorpher>(languageSpec.get(), &lru, new BackingStore(&tixFile));
  } else {
    words = std::make_unique<TermLexicon>(languageSpec.get(), &lru, kPageSize, &tlxFile);
    morpher = std::make_unique<CountingTermMorpher>(languageSpec.get(), &lru, kPageSize, &tixFile);
  }
  morpher->SetTermLexicon(words.get());
  if (update) {
    space = std::make_unique<TermSpace>(morpher.get(), &lru, &tsqFile);
    space->SetModifiable(1);
  } else {
    morpher->SetMode(0);
    space = std::make_unique<TermSpace>(morpher.get(), &lru, kPageSize, &tsqFile);
  }

  std::unique_ptr<TermIterator> terms(StartTextTermIteration(
      text.c_str(), space.get(), a.options | (a.keepNumbers ? Text_TermIterator::kKeepNumbers : 0)));
  Term* term;
  while (terms->Next(&term)) {
    std::unique_ptr<Term> owned(term);
    uint32_t code;
    term->GetTermCode(&code);
    TxBuffer surface(64, SystemAllocator::Instance());
    term->SurfaceRepresentation(&surface);
    const std::string shown(surface.CString(), static_cast<size_t>(surface.Length()));
    const long id = IsUnknownTermCode(code) ? -1 : static_cast<long>(code & kTermIdMask);
    std::printf("%ld\t%s\t%s\n", id, (code & kSingleLexemeBit) ? "word" : "phrase", ToTerminal(shown).c_str());
  }
  terms.reset();
  words->SaveIn(1);
  morpher->SaveIn(1);
  space->Save();
  if (languageSpec) NuvaUtil::ExitMorph();
  return 0;
}

}  // namespace

const char* const kIndexTermsUsage =
    "index-terms [--lng FILE [--dic FILE] [--options N]] [--keep-numbers] FILE DBDIR";

int RunIndexTerms(const std::vector<std::string>& args) {
  IndexArgs a;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == "--lng" && more) a.lng = args[++i];
    else if (args[i] == "--dic" && more) a.dic = AbsoluteName(args[++i]);
    else if (args[i] == "--options" && more) a.options = static_cast<uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else if (args[i] == "--keep-numbers") a.keepNumbers = true;
    else rest.push_back(args[i]);
  }
  if (rest.size() != 2) {
    std::fprintf(stderr, "usage: nlptool %s\n", kIndexTermsUsage);
    return 2;
  }
  try {
    a.input = rest[0];
    a.dir = rest[1];
    return Index(a);
  } catch (const Exception& e) {
    return Fail(e);
  }
}

}  // namespace nlptool
