// The analysis cache against the analyser itself: every sentence of the Japanese manual pages
// gives the same morphemes and the same decoded attributes whether it is analysed afresh, found
// in the cache, found again after other sentences, or analysed again after being evicted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dics.h"
#include "lexicon/langspec.h"
#include "manpages.h"
#include "morpher/nuvautil.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/osfile.h"
#include "walk.h"

using namespace orvane;
using namespace morphertest;

namespace {

// Everything a caller can read of one analysis, offsets relative to the text.
std::string Describe(const MorphemeEntry* list, int16_t error) {
  std::string out = "error " + std::to_string(error) + "\n";
  if (!list) return out;
  for (const MorphemeEntry* e = list;; ++e) {
    char line[64];
    std::snprintf(line, sizeof line, "%d %d %u|", e->offset, e->length, e->code);
    out += line;
    if ((e->code & MORPH_CODE_MASK) == MORPH_CODE_END) break;
    if (!e->info) {
      out += "-\n";
      continue;
    }
    const MorphemeInfo* info = Morph_DecodeMorphemeInfo(e->info);
    out += std::to_string(info->entryCode);
    for (uint16_t c : info->posCodes) out += "," + std::to_string(c);
    out.append("|").append(info->reading);
    for (const auto& f : info->forms) out.append("|").append(f);
    out.append("|").append(info->annotation);
    for (uint16_t c : info->subCodes) out += "," + std::to_string(c);
    for (const auto& c : info->candidates) out.append("|").append(c);
    out += info->rawItem ? "|raw\n" : "|\n";
  }
  return out;
}

std::string Analyse(const std::string& text) {
  int16_t error = 0;
  const MorphemeEntry* list = NuvaUtil::AnalyzeText(text.c_str(), &error);
  return Describe(list, error);
}

struct RoomReset {
  ~RoomReset() { NuvaUtil::SetAnalysisCacheRoom(0); }
};

}  // namespace

TEST(AnalysisCache, CachedResultsEqualFreshOnesThroughHitsAndEvictions) {
  const std::vector<std::string> files = manpages::PageFiles();
  if (files.empty()) GTEST_SKIP() << "manpages-ja is not installed (" << manpages::kRoot << ")";
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  CloseAtEnd closer;
  OSFile file(system.c_str(), 0, 0);
  JMorphDic dic(&file);
  // Opens the dictionary.
  [[maybe_unused]] NuvaUtil util(static_cast<const CategorySet*>(nullptr), &dic, 0);
  RoomReset reset;
  // Whole sentences and their first lines, as both scanners hand them to the analyser; each
  // first line also with other text after its line feed, which the analysis never reads.
  std::vector<std::string> texts;
  manpages::CerrCapture warnings;
  for (size_t p = 0; p < files.size() && p < 60; ++p) {
    std::string utf8, text;
    ASSERT_TRUE(manpages::ReadPage(files[p], &utf8));
    if (!manpages::ToCp932(utf8, &text)) continue;
    text.resize(std::strlen(text.c_str()));
    StringFieldScan sentences(text.c_str(), 0, 4, 0, 0);
    Preprocessor pp(&sentences);
    for (const walk::Piece& s : walk::Sentences(pp, text.size() * 4 + 100)) {
      if (s.span.start < 0 || s.text.empty() || s.text.size() > 2000) continue;
      texts.push_back(s.text);
    }
  }
  ASSERT_GT(texts.size(), 1000u);
  NuvaUtil::SetAnalysisCacheRoom(0);
  std::vector<std::string> fresh;
  for (const std::string& t : texts) fresh.push_back(Analyse(t));
  const std::string tail = "\n\x82\xa0\x82\xa2 other text";
  std::vector<std::string> freshFirstLine;
  for (const std::string& t : texts) freshFirstLine.push_back(Analyse(t.substr(0, t.find('\n')) + tail));

  // Room for a few hundred sentences: the second and third passes meet both hits and misses of
  // evicted ones; the room an update takes keeps them all.
  for (const size_t room : {size_t(64) << 10, NuvaUtil::kAnalysisCacheRoom}) {
    NuvaUtil::SetAnalysisCacheRoom(room);
    const size_t hitsBefore = NuvaUtil::AnalysisCacheHits();
    for (int pass = 0; pass < 3; ++pass) {
      for (size_t i = 0; i < texts.size(); ++i) {
        // Forwards, then each sentence twice in a row, then backwards.
        const size_t k = pass == 2 ? texts.size() - 1 - i : i;
        ASSERT_EQ(Analyse(texts[k]), fresh[k]) << "room " << room << " pass " << pass << " sentence " << k;
        if (pass == 1) {
          ASSERT_EQ(Analyse(texts[k]), fresh[k]) << "room " << room << " again " << k;
        }
        // The same first line ended by its line feed, followed by something else.
        const std::string first = texts[k].substr(0, texts[k].find('\n'));
        ASSERT_EQ(Analyse(first + tail), freshFirstLine[k]) << "room " << room << " first line " << k;
        ASSERT_EQ(Analyse(first + "\nX"), freshFirstLine[k]) << "room " << room << " other tail " << k;
      }
    }
    EXPECT_GT(NuvaUtil::AnalysisCacheHits(), hitsBefore + texts.size()) << room;
  }
}
