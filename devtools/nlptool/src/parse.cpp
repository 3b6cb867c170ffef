// nlptool parse: a Shift-JIS document through the NLP manager and the morpheme parser of a
// language file (--lng), with the analyser's dictionary (--dic, else the one the
// options name). Per sentence: its span, then its records (text, category, the type of the
// term that ends there and its span), then its terms in text order (type and text).
//
// --split cuts the text into subdocuments; --subdoc-min, --subdoc-target and --subdoc-max
// give the limits (unset: the options' values, the target being max - min). Limits out of
// order are refused before the document is read. --options MASK: the term types collected
// (bits 1 to 7) and the joining of words (bit 0); all types by default.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "langfiles.h"
#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nlpmanager.h"
#include "morpher/nuvautil.h"
#include "nlp/catset.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"

namespace nlptool {

using namespace orvane;

namespace {

struct ParseArgs {
  std::string dic, lng, document;
  bool split = false;
  int32_t min = -1, target = -1, max = -1;
  uint32_t options = 0xFE;
};

std::string AbsolutePath(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return path;
  std::string out = full;
  std::free(full);
  return out;
}

std::string Slice(const std::string& text, int64_t start, int64_t length) {
  if (start < 0 || length < 0 || start > static_cast<int64_t>(text.size())) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

std::string RecordText(const std::string& text, const WordRecord* r) { return Slice(text, r->offset, r->length); }

const char* CategoryName(const CategorySet& language, int32_t category) {
  if (category >= 0 && category < language.CategoryCount()) return language.categories->At(category);
  return "?";
}

int Parse(const ParseArgs& a) {
  int32_t min = a.min, target = a.target, max = a.max;
  // Before anything is opened or read.
  if (a.split) NLPManager::ResolveSubdocLimits(&min, &target, &max);

  std::ifstream in(a.document, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "nlptool parse: cannot read %s\n", a.document.c_str());
    return 1;
  }
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();

  LanguageFiles languageFiles(a.lng, a.dic);
  LanguageSpec& languageSpec = languageFiles.Language();
  Morpher morpher(&languageSpec);
  StringFieldScan scan(text.c_str(), 0, 4, 0, 0);
  Preprocessor pp(&scan);
  NLPManager nlp(&scan, &pp, &morpher, nullptr, 1);
  if (a.split) nlp.SetSubdocLimits(min, target, max);
  nlp.SetOptions(a.options);
  while (nlp.NextDocument()) {
    while (nlp.NextSentenceAcrossFields()) {
      while (nlp.NextSentence()) {
        const TextSpan s = nlp.CurrentSentenceSpan();
        std::printf("sentence %d %d\n", s.start, s.length);
        const WordRecordArray records = nlp.SentenceRecords();
        for (int32_t i = 0; i < records.count; ++i) {
          const WordRecord* r = records.At(i);
          std::printf("  %s\t%s\t%d\t%d\n", ToTerminal(RecordText(text, r)).c_str(), CategoryName(languageSpec, r->category),
                      r->termType, r->termType ? r->span : 0);
        }
        TermDescription term;
        int32_t type;
        while (nlp.NextTerm(&term, &type)) {
          const WordRecord* first = term.At(0);
          const WordRecord* last = term.At(term.count - 1);
          const std::string t = Slice(text, first->offset, int64_t(last->offset) + last->length - first->offset);
          std::printf("  term %d\t%s\n", type, ToTerminal(t).c_str());
        }
      }
      if (a.split) std::printf("subdocument %d %d\n", nlp.regionStart, nlp.regionLength);
    }
  }
  NuvaUtil::ExitMorph();
  return 0;
}

}  // namespace

int RunParse(const std::vector<std::string>& args) {
  ParseArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    const bool more = i + 1 < args.size();
    if (s == "--dic" && more) a.dic = AbsolutePath(args[++i]);
    else if (s == "--lng" && more) a.lng = args[++i];
    else if (s == "--split") a.split = true;
    else if (s == "--subdoc-min" && more) a.min = std::atoi(args[++i].c_str());
    else if (s == "--subdoc-target" && more) a.target = std::atoi(args[++i].c_str());
    else if (s == "--subdoc-max" && more) a.max = std::atoi(args[++i].c_str());
    else if (s == "--options" && more) a.options = static_cast<uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else if (a.document.empty()) a.document = s;
    else a.document = "";
  }
  if (a.lng.empty() || a.document.empty()) {
    std::fprintf(stderr, "usage: nlptool %s\n", kParseUsage);
    return 2;
  }
  try {
    return Parse(a);
  } catch (const Exception& e) {
    return Fail(e);
  }
}

const char* const kParseUsage =
    "parse --lng FILE [--dic FILE] [--split [--subdoc-min N] [--subdoc-target N] [--subdoc-max N]] "
    "[--options MASK] DOCUMENT";

}  // namespace nlptool
