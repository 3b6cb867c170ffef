// A database's language side for term tests: a word list whose words get their codes from
// the morpher's own counter, so that words and phrases are numbered by one counter, and a
// resolver from lexeme codes back to entries.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/termspace.h"
#include "corpus/termstore.h"
#include "morpher/morpher.h"
#include "morpher/termlex.h"
#include "ovkit/backingstore.h"
#include "ovkit/intseqcache.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "pel/testing.h"

namespace termtest {

constexpr int32_t kCreate = orvane::kOpenCreate | orvane::kOpenTruncate;

inline orvane::LRUCache& Pages() {
  static orvane::LRUCache lru(128, 4096 + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
  return lru;
}

struct Buffer {
  orvane::TxBuffer tx{64, orvane::SystemAllocator::Instance()};
  std::string Text() { return std::string(tx.CString(), static_cast<size_t>(tx.Length())); }
};

// Words 0, 1, 2... in order of first sight.
class Language {
 public:
  explicit Language(const std::string& dir)
      : file_((dir + "/words.tlx").c_str(), 2, kCreate), words_(nullptr, &Pages(), 4096, &file_), morpher_(nullptr) {
    morpher_.SetTermLexicon(&words_);
  }
  orvane::SimpleIndexMorpher* get() { return &morpher_; }
  int32_t Counted() const { return morpher_.Counter()->Count(); }

 private:
  orvane::OSFile file_;
  orvane::TermLexicon words_;
  orvane::SimpleIndexMorpher morpher_;
};

// Entry of a code as the morpher described it.
class Resolver : public orvane::LexemeResolver {
 public:
  void Learn(orvane::Morpher* morpher, const char* text) {
    orvane::WordRecordArray list{};
    morpher->AnalyzeString(text, &list);
    morpher->VisitRecords(list);
    for (int32_t i = 0; i < list.count; ++i) {
      const orvane::WordRecord* r = list.At(i);
      entries_[r->code & orvane::kTermIdMask] = {r->code, 0, r->layer, r->value};
    }
  }
  const orvane::LexemeEntry* Lookup(const uint32_t* code, int32_t) override {
    auto it = entries_.find(*code & orvane::kTermIdMask);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<uint32_t, orvane::LexemeEntry> entries_;
};

// Codes of the words of a text, entering new ones.
inline std::vector<uint32_t> Codes(orvane::Morpher* morpher, const char* text) {
  orvane::WordRecordArray list{};
  morpher->AnalyzeString(text, &list);
  morpher->VisitRecords(list);
  std::vector<uint32_t> codes;
  for (int32_t i = 0; i < list.count; ++i) codes.push_back(list.At(i)->code);
  return codes;
}

// n distinct words of letters only: "xaa xab ...".
inline std::string Words(int n, char stem = 'x') {
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i) text += ' ';
    text += stem;
    text += static_cast<char>('a' + i / 26 % 26);
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

inline void NumberFrom100(char* slot) {
  static uint32_t next = 100;
  uint32_t id = next++;
  std::memcpy(slot + 4, &id, 4);
}

// A store as the older build wrote it, its phrases numbered from 100; its stamp.
inline orvane::CreationStamp WriteOld(const std::string& name, orvane::Morpher* morpher,
                                      const std::vector<const char*>& texts) {
  orvane::OSFile f(name.c_str(), 2, kCreate);
  orvane::IntSeqCache cache(&Pages(), 4096, &f, orvane::OldTermSpace::kElementSize, NumberFrom100, nullptr, nullptr,
                            nullptr);
  for (const char* text : texts) {
    std::vector<uint32_t> codes = Codes(morpher, text);
    std::vector<int32_t> key(codes.begin(), codes.end());
    cache.Map(key.data(), static_cast<int32_t>(key.size()));
  }
  cache.SaveIn(1);
  cache.Store()->StoreInt(static_cast<int32_t>(orvane::Version::MakeKey("TSP", 0)));
  return cache.Store()->creationStamp;
}

}  // namespace termtest
