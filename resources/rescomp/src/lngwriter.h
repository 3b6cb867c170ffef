// The language-specification writer: categories, classes, lists, character classes,
// normalisation rules and the phrase grammar from a readable source, laid out as the
// engine's ".lng" reader expects (version 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct LngSource {
  std::vector<std::string> categoryNames;
  std::vector<uint32_t> categoryValues;
  int32_t defaultCategory = 0;
  std::vector<std::string> classNames;
  int32_t endClass = 0, storedByte = 0, storedCount = 0;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<std::string> charClassNames;
  std::vector<uint32_t> charClasses;  // four words per class
  struct Rule {
    std::string affix;                  // length, suffix flag, bytes
    std::vector<std::string> patterns;  // K, G, codes, 0
    std::vector<uint32_t> categories;
  };
  std::vector<Rule> rules;
  int32_t grammarStates = 0;
  std::vector<int32_t> grammar;  // states x classes x {next, offset}
  std::vector<int32_t> program;
};

// The source, line by line ("#" starts a comment):
//   category NAME VALUE          a category (its index is its place) and its value
//   default NAME                 the default category
//   class NAME                   a grammar class
//   end-class NAME|N             the class given at the end of every sentence
//   stored-byte N, stored-count N   the two further values of the file
//   list V...                    a numbered list of integers
//   charclass NAME CHARS         a character class: letters, and ranges such as a-z
//   rule suffix|prefix AFFIX     a normalisation rule ("-": no affix); then its lines:
//     pattern K G OP...          OPs: copy:C copy@CLASS put:C skip:C skip@CLASS
//                                drop-same same differ
//     look CAT|tag:N as CAT      confirm by a look-up of that category (or tag)
//   states N                     grammar states (entries start as state 0, offset 0)
//   go STATE CLASS NEXT OFFSET   one grammar entry
//   program W...                 grammar program words (appended)
bool ParseLngSource(const std::string& text, LngSource* source, std::string* error);

// The words and texts after the store header: the version key, the sixteen counts, the
// tables, the rule text and the name text.
bool BuildLng(const LngSource& source, bool swapped, std::string* image, std::string* error);

}  // namespace rescomp
