// A small category set standing for a language: the default category NULL (class 9) and one
// category per analyser code the tests look at, each with a class of its own.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/catset.h"

namespace morphertest {

// Category index i has the class 10 + i; NULL (index 0) has 9.
inline void InitLanguage(orvane::CategorySet& set) {
  const std::vector<std::string> names = {"NULL", "NOUN1", "NOUN2", "NUMB22", "KATA501", "ALPH503", "KANJ504",
                                          "BLNK497", "PART442"};
  std::string text;
  std::vector<int32_t> offsets;
  for (const std::string& n : names) {
    offsets.push_back(static_cast<int32_t>(text.size()));
    text += n;
    text += '\0';
  }
  char* pool = static_cast<char*>(std::malloc(text.size()));
  std::memcpy(pool, text.data(), text.size());
  auto* values = static_cast<uint32_t*>(std::malloc(4 * names.size()));
  values[0] = 9;
  for (size_t i = 1; i < names.size(); ++i) values[i] = static_cast<uint32_t>((i << 8) | (10 + i));
  std::vector<int32_t> classOffsets = {0};
  set.Init(static_cast<int32_t>(names.size()), offsets.data(), 1, classOffsets.data(), values, "test.lng", nullptr,
           pool, 1, 0, 0, nullptr, nullptr);
  set.BuildCodeMap(static_cast<int32_t>(names.size()));
}

// The category index of a name in the set above.
enum : unsigned char { kNull = 0, kNoun1, kNoun2, kNumber, kKatakana, kLetters, kKanji, kBlank, kParticle };

}  // namespace morphertest
