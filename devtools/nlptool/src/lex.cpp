// nlptool lex: the words of the command line through the preprocessor and a layered lexicon
// of compiled lexicons; a word no layer knows is normalised by the language's rules. One line
// per entry: the text, its normal form, its category and where it came from ("lexicon",
// "rule"), or the word and "?".
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lexicon/lexicon.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"

namespace nlptool {

using namespace orvane;

namespace {

// A category number at or past the end of the language's table prints as "?".
const char* CategoryName(const LanguageSpec& spec, int32_t category) {
  return category < spec.CategoryCount() ? spec.categories->At(category) : "?";
}

// The normal form is printed by the layer the record names, since r.value is handed to that layer
// alone. The cast is unchecked, so layered must really be a LayeredLexicon. A layer number outside
// 0 to LayerCount() - 1 gives "?".
std::string Printed(Lexicon* layered, const WordRecord& r) {
  auto* stack = static_cast<LayeredLexicon*>(layered);
  if (r.layer < 0 || r.layer >= stack->LayerCount()) return "?";
  std::ostringstream out;
  stack->Layer(r.layer)->PrintMorpheme(out, r.value);
  return out.str();
}

}  // namespace

int RunLex(const std::vector<std::string>& args) {
  std::string lng, text;
  std::vector<std::string> clx;
  bool fast = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each --clx adds one name at the end of clx, and the files are layered in that order. An
    // option given last, with no value after it, falls through and joins the words.
    if ((a == "--lng" || a == "--clx") && i + 1 < args.size()) {
      (a == "--lng" ? lng : clx.emplace_back()) = args[++i];
    } else if (a == "--fast") {
      fast = true;
    } else {
      if (!text.empty()) text += ' ';
      text += ToSystem(a);
    }
  }
  if (lng.empty() || clx.empty() || text.empty()) {
    std::fprintf(stderr, "usage: nlptool lex --lng FILE --clx FILE [--clx FILE...] [--fast] WORDS...\n");
    return 2;
  }
  try {
    OSFile langFile(lng.c_str(), 0, 0);
    LanguageSpec spec(&langFile);
    // Locals are destroyed in reverse order, so the layered lexicon goes first, then the lexicons
    // it was given pointers to, then their files. Keep the declarations in this order.
    std::vector<std::unique_ptr<OSFile>> files;
    std::vector<std::unique_ptr<CompiledLexicon>> lexicons;
    LayeredLexicon layered(&spec);
    for (const std::string& name : clx) {
      files.push_back(std::make_unique<OSFile>(name.c_str(), 0, 0));
      if (fast) lexicons.push_back(std::make_unique<FastLexicon>(&spec, files.back().get(), 1));
      else lexicons.push_back(std::make_unique<CachedLexicon>(&spec, nullptr, files.back().get(), 1));
      layered.AddLayer(lexicons.back().get());
    }
    // The scan gets a bare pointer into text, and entry offsets below index text itself, so text
    // must stay unchanged until the loops end.
    StringFieldScan scan(text.c_str(), 0, 4, 0, 0);
    Preprocessor pp(&scan);
    int32_t start;
    while (pp.NextDocument()) {
      while (pp.NextField(&start)) {
        while (pp.NextParagraph()) {
          while (pp.NextSentence()) {
            // Each pass prints one line: a lexicon entry if some layer matches, otherwise the next
            // single word. Only a failed ReadWord ends the sentence.
            for (;;) {
              // The word last read is taken: the next look-ahead starts after it.
              pp.haveWord = 0;
              WordRecord r = {};
              if (layered.Lookup(&pp, &r)) {
                const std::string entry = text.substr(r.offset, r.length);
                std::printf("%s\t%s\t%s\tlexicon\n", ToTerminal(entry).c_str(), ToTerminal(Printed(&layered, r)).c_str(),
                            CategoryName(spec, r.category));
                continue;
              }
              const char* word;
              int32_t length;
              if (!pp.ReadWord(&word, &length)) break;
              const std::string w(word, static_cast<size_t>(length));
              // Cleared again so that nothing a failed lookup left in the record can pass for the
              // rule's result.
              r = {};
              if (spec.Normalize(w.data(), length, &layered, &r)) {
                std::printf("%s\t%s\t%s\trule\n", ToTerminal(w).c_str(), ToTerminal(Printed(&layered, r)).c_str(),
                            CategoryName(spec, r.category));
              } else {
                std::printf("%s\t?\n", ToTerminal(w).c_str());
              }
            }
          }
        }
      }
    }
  } catch (const Exception& e) {
    std::ostringstream out;
    e.Print(out);
    std::fprintf(stderr, "nlptool: %s\n", out.str().c_str());
    return 1;
  }
  return 0;
}

}  // namespace nlptool
