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

// A stem that registration writes for a conjugating word: the words of its conjugation give
// the endings that may follow it (each ending its own code from a range) and its contexts.
struct StemRule {
  int code = 0;
  int cls = 0;
  int drop = 1;  // characters of the base form after the stem
  int first = 0, last = 0;
  std::string rangeKey;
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
  const std::vector<StemRule>& stems() const { return stems_; }
  // The code of an ending of a stem (one per stem and ending), of connection class `cls`.
  bool EndingCode(const StemRule& stem, const std::string& ending, int cls, int* code, std::string* error);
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
  std::vector<StemRule> stems_;
  std::map<std::string, int> endingCodes_;
  std::map<int, int> classes_;
  std::map<std::string, int> nextInRange_;
  std::map<std::string, int> rangeCodes_;  // range key + field values -> code
};

}  // namespace rescomp
