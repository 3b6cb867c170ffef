// englex: writes the readable source of the English lexicon ("Lexicons en") for rescomp clx.
//
//   englex --lng en.lng --words FILE --out FILE [--wordnet DIR] [--stopwords FILE]
//
// The lexicon holds base forms. Words of the word list are read as the English scanners see
// them (ASCII letters only, folded to lower case). Then, in this order of precedence:
//  - a stop word (the function words of a stop-word list, split at apostrophes as the scanners
//    split them) takes the category that the grammar makes no term of;
//  - an irregular form of WordNet's exception lists takes its base as its normal form;
//  - a word that en.lng's normalisation rules reduce to a base already kept, where WordNet
//    knows the base in a part of speech that the ending inflects, is left out, so that the
//    rules reduce it at run time exactly as they did here;
//  - every other word is a base of its own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lexicon/langspec.h"
#include "lexicon/lexicon.h"
#include "nlp/wordrecord.h"
#include "ovkit/osfile.h"

namespace {

using namespace orvane;

constexpr const char* kWordCategory = "WORD503";
constexpr const char* kStopCategory = "STOP";

bool Letters(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

std::string Lower(std::string w) {
  for (char& c : w)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return w;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// The words kept so far, answering the rules' look-ups as the compiled lexicon will.
class KeptWords : public Lexicon {
 public:
  KeptWords(LanguageSpec* language, int32_t category) : Lexicon(language, "kept"), category_(category) {}
  void Add(const std::string& w) {
    if (index_.emplace(w, int32_t(words_.size())).second) words_.push_back(w);
  }
  bool Has(const std::string& w) const { return index_.count(w) != 0; }
  const std::string& Word(uint32_t value) const { return words_[value]; }
  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag, WordRecord* record) override {
    if (byTag ? wanted != TagOf(category_) : wanted != category_) return 0;
    auto it = index_.find(std::string(text, size_t(length)));
    if (it == index_.end()) return 0;
    record->value = uint32_t(it->second);
    record->category = uint8_t(category_);
    record->wordCount = 1;
    return 1;
  }
  void PrintMorpheme(std::ostream& out, uint32_t value) override { out << words_[value]; }

 private:
  int32_t category_;
  std::vector<std::string> words_;
  std::unordered_map<std::string, int32_t> index_;
};

// WordNet's lemmas by part of speech, and its exception lists (form -> first base).
struct WordNet {
  bool present = false;
  std::unordered_set<std::string> noun, verb, adj, adv;
  std::vector<std::pair<std::string, std::string>> exceptions;  // in the lists' order
  std::unordered_set<std::string> comparative;                  // forms of adj.exc

  bool Lemma(const std::string& w) const { return noun.count(w) || verb.count(w) || adj.count(w) || adv.count(w); }
};

bool ReadWordNet(const std::string& dir, WordNet* wn, std::string* error) {
  const std::pair<const char*, std::unordered_set<std::string>*> indexes[] = {
      {"noun", &wn->noun}, {"verb", &wn->verb}, {"adj", &wn->adj}, {"adv", &wn->adv}};
  for (const auto& [pos, set] : indexes) {
    std::vector<std::string> lines;
    if (!ReadLines(dir + "/index." + pos, &lines)) return *error = dir + "/index." + pos + ": cannot read", false;
    for (const std::string& line : lines) {
      if (line.empty() || line[0] == ' ') continue;  // the licence text
      const std::string lemma = line.substr(0, line.find(' '));
      if (Letters(lemma)) set->insert(Lower(lemma));
    }
  }
  // Adjectives first: "better" is the comparative of "good" before the adverb "well".
  for (const char* pos : {"adj", "noun", "verb", "adv"}) {
    std::vector<std::string> lines;
    if (!ReadLines(dir + "/" + pos + ".exc", &lines)) return *error = dir + "/" + pos + ".exc: cannot read", false;
    for (const std::string& line : lines) {
      const auto f = Fields(line);
      if (f.size() < 2 || !Letters(f[0]) || !Letters(f[1]) || f[0] == f[1]) continue;
      wn->exceptions.emplace_back(Lower(f[0]), Lower(f[1]));
      if (std::strcmp(pos, "adj") == 0) wn->comparative.insert(Lower(f[0]));
    }
  }
  wn->present = true;
  return true;
}

// The words of a stop-word list: either one word a line, or the words of a Perl module's
// qw( ... ) list (Lingua::StopWords).
bool ReadStopWords(const std::string& path, std::vector<std::string>* words) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) return false;
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  const size_t qw = text.rfind("qw(");  // the last list: the words
  if (qw != std::string::npos) text = text.substr(qw + 3, text.find(')', qw) - qw - 3);
  for (const std::string& w : Fields(text))
    if (w[0] != '#') words->push_back(Lower(w));
  return true;
}

}  // namespace

namespace {

// Whether WordNet knows the base in a part of speech that the word's ending inflects.
bool InflectedFrom(const WordNet& wn, const std::string& word, const std::string& base) {
  auto ends = [&](const char* s) {
    const size_t n = std::strlen(s);
    return word.size() > n && word.compare(word.size() - n, n, s) == 0;
  };
  if (ends("ing") || ends("ed")) return wn.verb.count(base) != 0;
  if (ends("er") || ends("est")) {
    // "number" is a noun of its own, not more "numb".
    if (wn.noun.count(word) || wn.verb.count(word)) return false;
    return wn.adj.count(base) || wn.adv.count(base);
  }
  if (ends("s")) return wn.noun.count(base) || wn.verb.count(base);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lng, wordsPath, out, wordnetDir, stopPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--lng") lng = argv[i + 1];
    else if (a == "--words") wordsPath = argv[i + 1];
    else if (a == "--out") out = argv[i + 1];
    else if (a == "--wordnet") wordnetDir = argv[i + 1];
    else if (a == "--stopwords") stopPath = argv[i + 1];
    else return std::fprintf(stderr, "englex: unknown option %s\n", a.c_str()), 2;
  }
  if (lng.empty() || wordsPath.empty() || out.empty() || argc % 2 == 0) {
    std::fprintf(stderr,
                 "usage: englex --lng en.lng --words FILE --out FILE [--wordnet DIR] [--stopwords FILE]\n");
    return 2;
  }
  std::vector<std::string> lines;
  if (!ReadLines(wordsPath, &lines)) return std::fprintf(stderr, "englex: cannot read %s\n", wordsPath.c_str()), 1;
  std::set<std::string> listed;
  for (const std::string& l : lines)
    if (Letters(l)) listed.insert(Lower(l));
  if (listed.empty()) return std::fprintf(stderr, "englex: no words in %s\n", wordsPath.c_str()), 1;

  WordNet wn;
  std::string error;
  if (!wordnetDir.empty() && !ReadWordNet(wordnetDir, &wn, &error))
    return std::fprintf(stderr, "englex: %s\n", error.c_str()), 1;

  // Stop words, split at apostrophes as the scanners split them: what follows an apostrophe
  // ("s", "t", "ll") is a stop word; what precedes it only when it is no word of its own
  // ("isn" but not "won" or "let").
  std::set<std::string> stop;
  if (!stopPath.empty()) {
    std::vector<std::string> words;
    if (!ReadStopWords(stopPath, &words)) return std::fprintf(stderr, "englex: cannot read %s\n", stopPath.c_str()), 1;
    for (const std::string& w : words) {
      const size_t apostrophe = w.find('\'');
      if (apostrophe == std::string::npos) {
        if (Letters(w)) stop.insert(w);
        continue;
      }
      const std::string before = w.substr(0, apostrophe), after = w.substr(apostrophe + 1);
      if (Letters(after)) stop.insert(after);
      if (Letters(before) && !listed.count(before)) stop.insert(before);
    }
  }

  int32_t wordCategory = -1, stopCategory = -1;
  OSFile file(lng.c_str(), 0, 0);
  LanguageSpec language(&file);
  if (!language.categories->Find(kWordCategory, &wordCategory))
    return std::fprintf(stderr, "englex: %s has no category %s\n", lng.c_str(), kWordCategory), 1;
  if (!stop.empty() && !language.categories->Find(kStopCategory, &stopCategory))
    return std::fprintf(stderr, "englex: %s has no category %s\n", lng.c_str(), kStopCategory), 1;

  // Irregular forms: an adjective's comparative always (better -> good); a noun's or verb's
  // form only when it is no lemma of its own ("children", "ran", but not "found" or "left").
  std::map<std::string, std::string> irregular;
  if (wn.present)
    for (const auto& [form, base] : wn.exceptions) {
      if (stop.count(form) || stop.count(base) || irregular.count(form)) continue;
      if (!wn.comparative.count(form) && wn.Lemma(form)) continue;
      irregular.emplace(form, base);
    }
  // A base that is itself an irregular form would be listed twice.
  for (auto it = irregular.begin(); it != irregular.end();)
    it = irregular.count(it->second) ? irregular.erase(it) : std::next(it);

  // Shorter words first: a rule's output is always shorter than its word, so every base a
  // rule can reach is decided before the words that reduce to it.
  std::set<std::string> bases(listed), irregularBases;
  for (const auto& [form, base] : irregular) irregularBases.insert(base);
  for (const auto& [form, base] : irregular) bases.insert(base), bases.erase(form);
  for (const std::string& s : stop) bases.erase(s);
  std::vector<std::string> order(bases.begin(), bases.end());
  std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  KeptWords kept(&language, wordCategory);
  size_t reduced = 0;
  for (const std::string& w : order) {
    WordRecord r{};
    if (wn.present && !irregularBases.count(w) && language.Normalize(w.data(), int32_t(w.size()), &kept, &r) &&
        InflectedFrom(wn, w, kept.Word(r.value))) {
      ++reduced;
      continue;
    }
    kept.Add(w);
  }

  std::ostringstream text;
  text << "# Generated by englex from " << wordsPath;
  if (wn.present) text << ", " << wordnetDir;
  if (!stopPath.empty()) text << ", " << stopPath;
  text << ": " << (bases.size() - reduced) << " bases (" << reduced << " forms left to the rules), "
       << irregular.size() << " irregular forms, " << stop.size() << " stop words.\n";
  for (const std::string& w : bases)
    if (kept.Has(w)) text << w << '\t' << kWordCategory << '\n';
  for (const auto& [form, base] : irregular)
    if (kept.Has(base)) text << form << '\t' << kWordCategory << '\t' << base << '\n';
  for (const std::string& s : stop) text << s << '\t' << kStopCategory << '\n';
  const std::string tmp = out + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << text.str();
    if (!o.flush()) return std::fprintf(stderr, "englex: cannot write %s\n", tmp.c_str()), 1;
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0)
    return std::fprintf(stderr, "englex: cannot write %s\n", out.c_str()), 1;
  return 0;
}
