#include "corelex.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "clxwriter.h"
#include "langfiles.h"
#include "morph/kana.h"
#include "posmap.h"
#include "source.h"
#include "text.h"

namespace rescomp {

namespace {

int Usage() {
  std::fprintf(stderr, "usage: rescomp core --source DIR --map FILE --lng FILE --out FILE [--charset NAME]\n");
  return 2;
}

// The form the morpher looks words up in: full width, small letters.
bool LookupKey(const std::string& cp932, std::string* key) {
  if (!morph::kana::ToFullWidth(cp932, key) || key->empty()) return false;
  for (size_t i = 0; i + 1 < key->size();) {
    const uint8_t lead = uint8_t((*key)[i]), trail = uint8_t((*key)[i + 1]);
    if (morph::kana::IsLeadByte(lead)) {
      if (lead == 0x82 && trail >= 0x60 && trail <= 0x79) (*key)[i + 1] = char(trail + 0x21);
      i += 2;
    } else {
      ++i;
    }
  }
  return key->find(' ') == std::string::npos && key->find('\t') == std::string::npos;
}

}  // namespace

int CoreLexiconCommand(int argc, char** argv) {
  LangOptions o;
  std::string folder, mapFile;
  o.charset = "EUC-JP";
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--source") folder = v;
    else if (a == "--map") mapFile = v;
    else if (a == "--lng") o.language = v;
    else if (a == "--out") o.out = v;
    else if (a == "--charset") o.charset = v;
    else return Usage();
  }
  if (folder.empty() || mapFile.empty() || o.language.empty() || o.out.empty()) return Usage();
  std::string error;
  Source source;
  PosMap map;
  std::vector<std::string> categories;
  int defaultCategory = 0;
  if (!LoadSource(folder, o.charset, &source, &error) || !map.Load(mapFile, &error) ||
      !LanguageCategories(o.language, &categories, &defaultCategory, &error) || defaultCategory < 0 ||
      defaultCategory >= int(categories.size())) {
    if (error.empty()) error = o.language + ": no default category";
    std::fprintf(stderr, "rescomp: %s\n", error.c_str());
    return 1;
  }
  // The category of each code: the one whose name ends in the code's number.
  std::map<int, std::string> categoryOf;
  for (const std::string& c : categories) {
    if (c.size() <= 4 || c.find_first_not_of("0123456789", 4) != std::string::npos) continue;
    categoryOf.emplace(std::stoi(c.substr(4)), c);
  }
  // Every word whose code has a category (the words that become terms), once. Its entry takes
  // the language's default category: the morpher looks a morpheme up as that category, and
  // the morpheme keeps the category of its code.
  Converter toCp932("CP932", "UTF-8");
  std::set<std::string> words;
  for (const SourceWord& w : source.words) {
    WordCode wc;
    if (!map.Assign(source, w, &wc, &error)) {
      std::fprintf(stderr, "rescomp: %s\n", error.c_str());
      return 1;
    }
    auto c = categoryOf.find(wc.code & 0x1FF);
    if (c == categoryOf.end()) continue;
    auto surface = toCp932.Convert(w.surface);
    std::string key;
    if (!surface || !LookupKey(*surface, &key)) continue;
    words.insert(key);
  }
  std::string text;
  for (const std::string& key : words) text += key + "\t" + categories[size_t(defaultCategory)] + "\n";
  o.charset = "CP932";
  return CompileLexiconText(o, text);
}

}  // namespace rescomp
