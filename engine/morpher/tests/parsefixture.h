// A language specification compiled by rescomp from a source text, with a tiny analyser
// dictionary attached, for the morpheme parser and the NLP manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dics.h"
#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace parsefixture {

class Language {
 public:
  explicit Language(const std::string& source, const std::string& words = morphertest::kWords) {
    const std::string src = dir_ / "t.lngsrc", out = dir_ / "t.lng";
    pel::testing::WriteFile(src, source);
    EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("rescomp"), "lng", "--source", src, "--out", out}), 0);
    Open(out, morphertest::CompileTiny(dir_, words));
  }
  // A specification and a dictionary from files.
  Language(const std::string& lng, const std::string& dic, int) { Open(lng, dic); }

  orvane::LanguageSpec* get() const { return spec_.get(); }
  orvane::LanguageSpec* operator->() const { return spec_.get(); }

 private:
  void Open(const std::string& lng, const std::string& dic) {
    lngFile_ = std::make_unique<orvane::OSFile>(lng.c_str(), 0, 0);
    spec_ = std::make_unique<orvane::LanguageSpec>(lngFile_.get());
    dicFile_ = std::make_unique<orvane::OSFile>(dic.c_str(), 0, 0);
    dic_ = std::make_unique<orvane::JMorphDic>(dicFile_.get());
    spec_->dictionary = dic_.get();
  }

  pel::testing::ScratchDir dir_;
  std::unique_ptr<orvane::OSFile> lngFile_, dicFile_;
  std::unique_ptr<orvane::LanguageSpec> spec_;
  std::unique_ptr<orvane::JMorphDic> dic_;
  morphertest::CloseAtEnd close_;
};

// Counts the look-ups; every word gets the code of its count.
class CountingMorpher : public orvane::Morpher {
 public:
  using Morpher::Morpher;
  int LookupTerm(const char*, int32_t, orvane::WordRecord* record) override {
    record->code = static_cast<uint32_t>(lookups++);
    record->layer = 0;
    return 1;
  }
  int lookups = 0;
};

}  // namespace parsefixture
