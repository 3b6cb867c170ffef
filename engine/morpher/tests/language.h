// A small category set standing for a language: the default category NULL (class 9) and one
// category per analyser code the tests look at, each with a class of its own.
#pragma once

#include <string>
#include <vector>

#include "namepool.h"
#include "nlp/catset.h"

namespace morphertest {

// Category index i has the class 10 + i; NULL (index 0) has 9.
inline void InitLanguage(orvane::CategorySet& set) {
  const std::vector<std::string> names = {"NULL", "NOUN1", "NOUN2", "NUMB22", "KATA501", "ALPH503", "KANJ504",
                                          "BLNK497", "PART442"};
  nlptest::NamePool categories(names);
  std::vector<uint32_t> values = {9};
  for (size_t i = 1; i < names.size(); ++i) values.push_back(static_cast<uint32_t>((i << 8) | (10 + i)));
  std::vector<int32_t> classOffsets = {0};
  set.Init(static_cast<int32_t>(names.size()), categories.offsets.data(), 1, classOffsets.data(),
           nlptest::Values(values), "test.lng", nullptr, categories.pool, 1, 0, 0, nullptr, nullptr);
  set.BuildCodeMap(static_cast<int32_t>(names.size()));
}

// The category index of a name in the set above.
enum : unsigned char { kNull = 0, kNoun1, kNoun2, kNumber, kKatakana, kLetters, kKanji, kBlank, kParticle };

}  // namespace morphertest
