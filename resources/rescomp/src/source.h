// The word lists, connection costs and unknown-word contexts of a mecab-ipadic style source
// folder (*.csv, matrix.def, unk.def, pos-id.def).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rescomp {

struct SourceWord {
  std::string surface;  // UTF-8
  int leftId = 0;
  int rightId = 0;
  int cost = 0;
  std::vector<std::string> features;  // pos1..pos4, ctype, cform, base, reading, pronunciation
};

struct UnknownContext {
  int leftId = 0;
  int rightId = 0;
  int cost = 0;
};

struct Source {
  std::vector<SourceWord> words;
  int rightSize = 0;  // matrix rows (right ids of the earlier word)
  int leftSize = 0;   // matrix columns (left ids of the later word)
  std::vector<int> matrix;  // rightSize * leftSize
  std::map<std::string, UnknownContext> unknown;  // first line of each unk.def category
  std::map<std::string, int> posIds;              // "pos1,pos2,pos3,pos4" -> number

  int Connection(int right, int left) const {
    if (right < 0 || left < 0 || right >= rightSize || left >= leftSize) return 0;
    return matrix[size_t(right) * size_t(leftSize) + size_t(left)];
  }
};

// Reads the folder; `charset` is the code page of its files. False with a message in `error`.
bool LoadSource(const std::string& folder, const std::string& charset, Source* source,
                std::string* error);

}  // namespace rescomp
