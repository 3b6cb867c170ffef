// Compiled-lexicon files for the readers' tests: the hand-worked images behind a store
// header, the language they were made for, and both lexicon forms over one file.
#pragma once

#include <memory>
#include <string>

#include "clxfixture.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "lngimage.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

// Writes a store header (its page size given) followed by the image.
inline void WriteClx(const std::string& path, const std::string& image, bool swapped, int32_t pageSize = 8192) {
  orvane::OSFile f(path.c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
  orvane::BackingStore s(&f, pageSize, false);
  if (swapped) {
    s.swapBytes = true;
    s.orderMarker = __builtin_bswap32(orvane::BackingStore::kOrderMarker);
  }
  s.Save();
  std::string bytes = image;
  s.StoreChars(bytes.data(), static_cast<int32_t>(bytes.size()), false, false);
}

// The language of the hand-worked files: noun 0x11, verb 0x22, place 0x33.
class FixtureLanguage {
 public:
  FixtureLanguage() {
    LngImage l;
    l.categoryNames = {"noun", "verb", "place"};
    l.categoryValues = {0x11, 0x22, 0x33};
    l.Write(dir_ / "fixture.lng");
    orvane::OSFile f((dir_ / "fixture.lng").c_str(), 0, 0);
    language_ = std::make_unique<orvane::LanguageSpec>(&f);
    const orvane::CreationStamp& s = language_->Identifier();
    id_[0] = s.w0, id_[1] = s.w1, id_[2] = s.w2, id_[3] = s.w3;
  }
  orvane::LanguageSpec* language() { return language_.get(); }
  const uint32_t* id() const { return id_; }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  pel::testing::ScratchDir dir_;
  std::unique_ptr<orvane::LanguageSpec> language_;
  uint32_t id_[4];
};

// One file opened in both forms (the cached one on its own small page cache).
struct BothForms {
  BothForms(orvane::LanguageSpec* language, const std::string& path, int printNormalForms = 0)
      : fastFile(path.c_str(), 0, 0), cachedFile(path.c_str(), 0, 0),
        fast(language, &fastFile, printNormalForms), cached(language, nullptr, &cachedFile, printNormalForms) {}
  orvane::OSFile fastFile, cachedFile;
  orvane::FastLexicon fast;
  orvane::CachedLexicon cached;
};
