// The table that maps the word lists' parts of speech onto grammatical codes, connection
// classes and detailed part-of-speech codes (resources/dic/ipadic-map.txt).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "source.h"

namespace rescomp {

// A feature pattern: per field a list of alternatives ("X*" a prefix, "*" anything).
class Pattern {
 public:
  bool Parse(const std::string& text);
  bool Matches(const std::vector<std::string>& features) const;

 private:
  std::vector<std::vector<std::string>> fields_;
};

struct SpecialCode {
  int code = 0;
  int cls = 0;
  std::string kind;  // "bos", "eos", "unk", "pos"
  std::string arg;   // unk.def category or pattern text
  Pattern pattern;
};

struct WordCode {
  int code = 0;
  int cls = 0;
  int detailed = 0;
};

class PosMap {
 public:
  bool Load(const std::string& path, std::string* error);
  // The code of a word; false when no line matches or a code range is used up.
  bool Assign(const Source& source, const SourceWord& word, WordCode* out, std::string* error);
  const std::vector<SpecialCode>& specials() const { return specials_; }
  // The class of every code given so far (words and specials), -1 where none.
  const std::map<int, int>& classes() const { return classes_; }

 private:
  struct Rule {
    int first = 0, last = 0;
    std::vector<int> byFields;
    int cls = 0;
    int detailed = -1;  // -1: automatic
    Pattern pattern;
    std::string rangeKey;
  };
  bool NoteClass(int code, int cls, std::string* error);

  std::vector<Rule> rules_;
  std::vector<SpecialCode> specials_;
  std::map<int, int> classes_;
  std::map<std::string, int> nextInRange_;
  std::map<std::string, int> rangeCodes_;  // range key + field values -> code
};

}  // namespace rescomp
