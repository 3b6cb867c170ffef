// Small pieces shared by the morpher tests: a language of a few categories, a lexicon of fixed
// words, and a sentence at the preprocessor's look-ahead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>
#include <ostream>
#include <string>

#include "../../lexicon/tests/lookahead.h"
#include "lexicon/langspec.h"
#include "lexicon/lexicon.h"
#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "nlp/catset.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"

namespace fixture {

// Categories noun (tag 0x11), verb (0x22), num (0x33); the default is noun, its class 5.
class Language : public orvane::CategorySet {
 public:
  Language() {
    static const char names[] = "noun\0verb\0num\0c0\0c1\0c2\0c3\0c4\0c5";
    static const int32_t categories[] = {0, 5, 10};
    static const int32_t classes[] = {14, 17, 20, 23, 26, 29};
    auto* values = static_cast<uint32_t*>(std::malloc(3 * sizeof(uint32_t)));
    values[0] = 0x111;
    values[1] = 0x222;
    values[2] = 0x333;
    Init(3, categories, 6, classes, values, "test.lng", nullptr, const_cast<char*>(names), 0, 0, 0, nullptr,
         nullptr);
    defaultClass = 5;
  }
};

// Knows fixed words, each with its value and category; counts the questions.
class Words : public orvane::Lexicon {
 public:
  Words(const char* name, std::map<std::string, uint32_t> words, uint8_t category = 0)
      : Lexicon(nullptr, name), words_(std::move(words)), category_(category) {}
  int LookupString(const char* text, int32_t length, orvane::WordRecord* record) override {
    ++asked;
    auto it = words_.find(std::string(text, static_cast<size_t>(length)));
    if (it == words_.end()) return 0;
    record->value = it->second;
    record->category = category_;
    record->tag = static_cast<uint8_t>(0x10 + category_);
    record->wordCount = 1;
    return 1;
  }
  int LookupStringAs(const char* text, int32_t length, int32_t wanted, int byTag,
                     orvane::WordRecord* record) override {
    if (wanted != (byTag ? 0x10 + category_ : category_)) return 0;
    return LookupString(text, length, record);
  }
  void SetReadOnly(int32_t flag) override {
    Lexicon::SetReadOnly(flag);
    modes += std::to_string(flag);
  }
  void PrintMorpheme(std::ostream& out, uint32_t value) override { out << "#" << value; }
  int asked = 0;
  std::string modes;

 private:
  std::map<std::string, uint32_t> words_;
  uint8_t category_;
};

// One sentence of blank-separated words, opened down to its first word.
using Sentence = Lookahead;

// A ".lng" file of categories noun (0x111), verb (0x222), num (0x333), default noun, and one
// rule: a word ending in "s" whose stem is a noun of the lexicons becomes a verb.
inline void WriteLanguage(const std::string& path) {
  const std::string names = std::string("noun\0verb\0num\0cls\0", 19);
  const std::string ruleText = std::string("\x01\x01s", 3) + std::string("\0\0\0", 3);
  int32_t h[16] = {3, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, static_cast<int32_t>(ruleText.size()), 0,
                   static_cast<int32_t>(names.size())};
  std::vector<int32_t> words = {0x111, 0x222, 0x333,  // category values
                                0, 5, 10, 14,         // name offsets: categories, then the class
                                1, 1, 0,              // the rule: one pattern, one category, affix at 0
                                3,                    // its pattern
                                0x100};               // look up as noun, write verb
  orvane::OSFile f(path.c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
  orvane::BackingStore s(&f, 4096, false);
  s.Save();
  s.StoreInt(static_cast<int32_t>(orvane::Version::MakeKey("LNG", 2)));
  s.StoreIntSeq(h, sizeof h, true);
  s.StoreIntSeq(words.data(), static_cast<int32_t>(4 * words.size()), true);
  s.StoreChars(const_cast<char*>(ruleText.data()), static_cast<int32_t>(ruleText.size()), false, false);
  s.StoreChars(const_cast<char*>(names.data()), static_cast<int32_t>(names.size()), false, false);
}

// The language above, read back.
class Spec {
 public:
  explicit Spec(const std::string& path) {
    WriteLanguage(path);
    orvane::OSFile f(path.c_str(), 0, 0);
    spec_ = std::make_unique<orvane::LanguageSpec>(&f);
  }
  orvane::LanguageSpec* get() { return spec_.get(); }

 private:
  std::unique_ptr<orvane::LanguageSpec> spec_;
};

// Stores the tests create afresh.
constexpr int32_t kCreate = orvane::kOpenCreate | orvane::kOpenTruncate;

// Each test file's own cache of 4096-byte pages.
namespace {
[[maybe_unused]] orvane::LRUCache& Pages() {
  static orvane::LRUCache lru(64, 4096 + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
  return lru;
}
}  // namespace

inline orvane::WordRecord Blank() {
  orvane::WordRecord r = {};
  r.layer = -7;
  return r;
}

}  // namespace fixture
