// A lexicon of single words with one category each, for the rules that ask a lexicon to
// confirm a rewritten word; it remembers what it was asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"

class WordList : public orvane::Lexicon {
 public:
  explicit WordList(orvane::CategorySet* language = nullptr) : Lexicon(language, "words") {}
  void Add(const std::string& word, int category) { words_[word] = category; }

  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                     orvane::WordRecord* record) override {
    std::string word(text, static_cast<size_t>(length));
    asked.push_back(word + "/" + std::to_string(wanted) + (byTag ? "t" : ""));
    auto it = words_.find(word);
    if (it == words_.end()) return 0;
    const int have = byTag ? TagOf(it->second) : it->second;
    if (have != wanted) return 0;
    record->category = static_cast<uint8_t>(it->second);
    record->value = 1000 + static_cast<uint32_t>(it->second);
    record->wordCount = 1;
    return 1;
  }
  void PrintMorpheme(std::ostream&, uint32_t) override {}

  std::vector<std::string> asked;

 private:
  std::map<std::string, int> words_;
};
