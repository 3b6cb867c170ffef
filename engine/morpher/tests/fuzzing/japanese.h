// The Japanese language file (ja.lng) and the system dictionary beside the program, as the
// fuzz runs over the Japanese analysis load them once.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "lexicon/langspec.h"
#include "morpher/nuvautil.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace fuzzjapanese {

struct Language {
  std::unique_ptr<orvane::OSFile> lngFile, dicFile;
  std::unique_ptr<orvane::LanguageSpec> languageSpec;
  std::unique_ptr<orvane::JMorphDic> dic;
};

// Opens both into *s, the dictionary as the language's; false when either is missing.
inline bool Load(Language* s) {
  const std::string lng = pel::testing::BinPath("ja.lng"), dic = pel::testing::BinPath("korimo.dic");
  if (access(lng.c_str(), R_OK) != 0 || access(dic.c_str(), R_OK) != 0) return false;
  s->lngFile = std::make_unique<orvane::OSFile>(lng.c_str(), 0, 0);
  s->languageSpec = std::make_unique<orvane::LanguageSpec>(s->lngFile.get());
  s->dicFile = std::make_unique<orvane::OSFile>(dic.c_str(), 0, 0);
  s->dic = std::make_unique<orvane::JMorphDic>(s->dicFile.get());
  s->languageSpec->dictionary = s->dic.get();
  return true;
}

}  // namespace fuzzjapanese
