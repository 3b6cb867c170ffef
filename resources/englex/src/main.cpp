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
//    knows the base in a part of speech that the ending inflects (or, for an agent noun or an
//    adverb, derives the word from the base in most of its senses), takes the base as its
//    normal form, so that its own inflections ("encodings", "detectors") reach the base too;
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
// The mark that joins the words of an identifier (libexec_dir), for a language whose grammar
// has the category: the identifier is a term of its own with its words as subterms.
constexpr const char* kJoinCategory = "JOIN";
constexpr const char* kJoinMarks[] = {"_"};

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
  // A form that reads as its base.
  void Alias(const std::string& w, uint32_t baseValue) { index_.emplace(w, int32_t(baseValue)); }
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

  // Derivations, by sense: how many senses a noun or adverb has, and in how many of them it
  // is derived from a verb (a noun's "+" pointer) or from an adjective (an adverb's "\").
  std::unordered_map<std::string, int> senses;
  std::unordered_map<std::string, std::unordered_map<std::string, int>> derivedIn;
  // Whether most senses of the word come from the base: "detector" from "detect", but not
  // "buffer" from "buff" (two of seven) nor "hardly" from "hard" (none).
  bool DerivedFrom(const std::string& word, const std::string& base) const {
    auto s = senses.find(word);
    auto d = derivedIn.find(word);
    if (s == senses.end() || d == derivedIn.end()) return false;
    auto b = d->second.find(base);
    return b != d->second.end() && 2 * b->second >= s->second;
  }
};

// A synset line of a data file: offset, file number, type, word count (hex), the words with
// their lexical ids, the pointer count, the pointers (symbol, offset, part of speech, source
// and target word numbers in hex), and what follows.
struct Synset {
  struct Pointer {
    std::string symbol;
    size_t offset;
    char pos;
    int source, target;
  };
  std::vector<std::string> words;
  std::vector<Pointer> pointers;
};

bool ParseSynset(const std::string& line, Synset* out) {
  std::istringstream in(line);
  std::string offset, file, type, count;
  if (!(in >> offset >> file >> type >> count)) return false;
  const long n = std::strtol(count.c_str(), nullptr, 16);
  for (long i = 0; i < n; ++i) {
    std::string w, id;
    if (!(in >> w >> id)) return false;
    out->words.push_back(Lower(w));
  }
  int pointers = 0;
  if (!(in >> pointers)) return false;
  for (int i = 0; i < pointers; ++i) {
    Synset::Pointer p;
    std::string target, pos, words;
    if (!(in >> p.symbol >> target >> pos >> words) || words.size() != 4 || pos.empty()) return false;
    p.offset = std::strtoul(target.c_str(), nullptr, 10);
    p.pos = pos[0];
    p.source = int(std::strtol(words.substr(0, 2).c_str(), nullptr, 16));
    p.target = int(std::strtol(words.substr(2).c_str(), nullptr, 16));
    out->pointers.push_back(p);
  }
  return true;
}

// Counts, for each noun (adverb), its senses and, per verb (adjective), the senses derived
// from it; a pointer names its target by the byte offset of the target's line.
bool ReadDerivations(const std::string& dir, const std::string& pos, const std::string& symbol,
                     const std::string& targetPos, WordNet* wn, std::string* error) {
  std::vector<std::string> lines, targets;
  if (!ReadLines(dir + "/data." + pos, &lines)) return *error = dir + "/data." + pos + ": cannot read", false;
  if (!ReadLines(dir + "/data." + targetPos, &targets))
    return *error = dir + "/data." + targetPos + ": cannot read", false;
  std::unordered_map<size_t, size_t> lineAt;  // byte offset -> line
  for (size_t i = 0, offset = 0; i < targets.size(); offset += targets[i].size() + 1, ++i) lineAt.emplace(offset, i);
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ' ') continue;  // the licence text
    Synset s;
    if (!ParseSynset(line, &s)) continue;
    std::map<std::string, std::set<std::string>> bases;  // this sense's, word by word
    for (const auto& p : s.pointers) {
      // Adjective satellites ("s") are adjectives too.
      const bool wanted = p.pos == targetPos[0] || (targetPos[0] == 'a' && p.pos == 's');
      const auto target = lineAt.find(p.offset);
      Synset t;
      if (p.symbol != symbol || !wanted || target == lineAt.end() || !ParseSynset(targets[target->second], &t))
        continue;
      for (size_t i = 0; i < s.words.size(); ++i) {
        if (p.source != 0 && size_t(p.source) != i + 1) continue;
        for (size_t j = 0; j < t.words.size(); ++j)
          if (p.target == 0 || size_t(p.target) == j + 1) bases[s.words[i]].insert(t.words[j]);
      }
    }
    for (const std::string& w : s.words) {
      ++wn->senses[w];
      for (const std::string& b : bases[w]) ++wn->derivedIn[w][b];
    }
  }
  return true;
}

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
  if (!ReadDerivations(dir, "noun", "+", "verb", wn, error) || !ReadDerivations(dir, "adv", "\\", "adj", wn, error))
    return false;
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
  // Agent nouns in -or and adverbs, only where WordNet derives the word from the base (the
  // nouns in -er stay words of their own: "user" is not "use", nor "buffer" "buff").
  if (ends("or") || ends("ly")) return wn.DerivedFrom(word, base);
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
  std::vector<std::pair<std::string, std::string>> forms;  // (form, base) that the rules join
  for (const std::string& w : order) {
    WordRecord r{};
    if (wn.present && !irregularBases.count(w) && language.Normalize(w.data(), int32_t(w.size()), &kept, &r) &&
        InflectedFrom(wn, w, kept.Word(r.value))) {
      forms.emplace_back(w, kept.Word(r.value));
      kept.Alias(w, r.value);
      continue;
    }
    kept.Add(w);
  }
  const size_t reduced = forms.size();

  std::ostringstream text;
  text << "# Generated by englex from " << wordsPath;
  if (wn.present) text << ", " << wordnetDir;
  if (!stopPath.empty()) text << ", " << stopPath;
  text << ": " << (bases.size() - reduced) << " bases (" << reduced << " forms read as their base), "
       << irregular.size() << " irregular forms, " << stop.size() << " stop words.\n";
  std::set<std::string> formWords;
  for (const auto& [form, base] : forms) formWords.insert(form);
  for (const std::string& w : bases)
    if (kept.Has(w) && !formWords.count(w)) text << w << '\t' << kWordCategory << '\n';
  for (const auto& [form, base] : forms) text << form << '\t' << kWordCategory << '\t' << base << '\n';
  std::map<std::string, std::string> baseOfForm(forms.begin(), forms.end());
  for (const auto& [form, base] : irregular) {
    // An irregular form whose base the rules join to another reads as that one.
    const auto joined = baseOfForm.find(base);
    if (kept.Has(base))
      text << form << '\t' << kWordCategory << '\t' << (joined == baseOfForm.end() ? base : joined->second) << '\n';
  }
  for (const std::string& s : stop) text << s << '\t' << kStopCategory << '\n';
  int32_t joinCategory = -1;
  if (language.categories->Find(kJoinCategory, &joinCategory))
    for (const char* mark : kJoinMarks) text << mark << '\t' << kJoinCategory << '\n';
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
