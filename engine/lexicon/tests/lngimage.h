// Language specification files for the tests, written field by field in the order of the
// file, so that a test can give any count or offset a wrong value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"

// Fill the fields, then call Write. Most counts in the file come from the sizes of these
// containers, so a count that disagrees with its table has to be set through the overrides.
struct LngImage {
  uint32_t versionKey = orvane::Version::MakeKey("LNG", 2);
  // Must have as many entries as categoryNames. The stored count comes from the names alone, and a
  // difference would shift every table after this one.
  std::vector<uint32_t> categoryValues;
  std::vector<std::string> categoryNames, classNames;
  int32_t defaultCategory = 0;
  int32_t endClass = 0, storedByte = 0, storedCount = 0;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<uint32_t> classEntries;  // four words per character class
  struct Rule {
    std::string affix;  // length, suffix flag, bytes
    std::vector<std::string> patterns;
    std::vector<uint32_t> categories;
  };
  std::vector<Rule> rules;
  // Written as it stands, not worked out from the grammar, so the two must be kept in step by
  // hand.
  int32_t grammarStates = 0;
  std::vector<int32_t> grammar;  // grammarStates x classes x {next state, offset}
  std::vector<int32_t> program;
  // Applied to the sixteen counts just before they are written.
  std::vector<std::pair<int, int32_t>> countOverrides;
  // Applied to the words after the counts (index among them) before they are written.
  std::vector<std::pair<size_t, int32_t>> wordOverrides;
  bool swapped = false;

  // Affix("ing", true) gives the bytes 3, 1, 'i', 'n', 'g'. The length has a single byte, so the
  // text must stay below 256 bytes.
  static std::string Affix(const std::string& text, bool suffix) {
    return std::string(1, static_cast<char>(text.size())) + std::string(1, suffix ? 1 : 0) + text;
  }
  // A pattern: K, G and the codes; the closing code 0 is added.
  static std::string Pattern(int k, int g, std::vector<int> codes) {
    // The braces make a string of exactly these two bytes. Pattern(2, -1, {9, 7}) becomes 2, 0xFF,
    // 9, 7, 0.
    std::string s{static_cast<char>(k), static_cast<char>(g)};
    for (int c : codes) s.push_back(static_cast<char>(c));
    s.push_back('\0');
    return s;
  }

  void Write(const std::string& path) const {
    std::string ruleText, nameText;
    std::vector<int32_t> nameOffsets, ruleHeads, stringOffsets;
    std::vector<uint32_t> ruleCategories;
    for (const auto& n : categoryNames) {
      nameOffsets.push_back(static_cast<int32_t>(nameText.size()));
      nameText += n + '\0';
    }
    // Class names continue in the same text and offset table, behind the categories. Names "noun",
    // "verb", "UNKN300", "N", "V" get the offsets 0, 5, 10, 18 and 20.
    for (const auto& n : classNames) {
      nameOffsets.push_back(static_cast<int32_t>(nameText.size()));
      nameText += n + '\0';
    }
    // A head holds two counts and the affix offset, but no start for the patterns or categories.
    // Those can be found only by adding up the counts of the rules before, so both tables must
    // keep the order of the rules.
    for (const auto& r : rules) {
      ruleHeads.push_back(static_cast<int32_t>(r.patterns.size()));
      ruleHeads.push_back(static_cast<int32_t>(r.categories.size()));
      ruleHeads.push_back(static_cast<int32_t>(ruleText.size()));
      ruleText += r.affix;
      for (const auto& p : r.patterns) {
        stringOffsets.push_back(static_cast<int32_t>(ruleText.size()));
        ruleText += p;
      }
      ruleCategories.insert(ruleCategories.end(), r.categories.begin(), r.categories.end());
    }
    std::vector<int32_t> listStarts;
    std::vector<uint32_t> listValues;
    for (const auto& l : lists) {
      // Only starts are stored: lists {5, 6} and {7} give starts 0 and 2 over the values 5, 6, 7.
      listStarts.push_back(static_cast<int32_t>(listValues.size()));
      listValues.insert(listValues.end(), l.begin(), l.end());
    }
    int32_t h[16] = {static_cast<int32_t>(categoryNames.size()),
                     defaultCategory,
                     endClass,
                     storedByte,
                     static_cast<int32_t>(classNames.size()),
                     static_cast<int32_t>(lists.size()),
                     static_cast<int32_t>(classEntries.size() / 4),
                     static_cast<int32_t>(rules.size()),
                     static_cast<int32_t>(ruleCategories.size()),
                     static_cast<int32_t>(stringOffsets.size()),
                     storedCount,
                     grammarStates,
                     static_cast<int32_t>(listValues.size()),
                     static_cast<int32_t>(ruleText.size()),
                     static_cast<int32_t>(program.size()),
                     static_cast<int32_t>(nameText.size())};
    // Changes the header only; the tables behind it keep their true sizes.
    for (auto [i, v] : countOverrides) h[i] = v;
    std::vector<int32_t> words;
    auto add = [&words](const auto& v) {
      for (auto x : v) words.push_back(static_cast<int32_t>(x));
    };
    // The order of these calls is the order in the file, and the indexes in wordOverrides count
    // from the first category value.
    add(categoryValues);
    add(nameOffsets);
    if (!lists.empty()) {
      add(listStarts);
      add(listValues);
    }
    add(classEntries);
    add(ruleHeads);
    add(stringOffsets);
    add(ruleCategories);
    add(grammar);
    add(program);
    // An index past the last word raises through at() instead of writing outside the vector.
    for (auto [i, v] : wordOverrides) words.at(i) = v;

    orvane::OSFile f(path.c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
    orvane::BackingStore s(&f, 4096, false);
    // Both settings go together and must come before Save, so that the header and all integers
    // after it share one byte order.
    if (swapped) {
      s.swapBytes = true;
      s.orderMarker = __builtin_bswap32(orvane::BackingStore::kOrderMarker);
    }
    s.Save();
    s.StoreInt(static_cast<int32_t>(versionKey));
    // The length is in bytes, 64 for the sixteen counts; the words below are multiplied by 4 for
    // the same reason.
    s.StoreIntSeq(h, sizeof h, true);
    if (!words.empty()) s.StoreIntSeq(words.data(), static_cast<int32_t>(4 * words.size()), true);
    // The rule text comes before the names, and both are stored as characters, so the byte order
    // does not affect them.
    s.StoreChars(ruleText.data(), static_cast<int32_t>(ruleText.size()), false, false);
    s.StoreChars(nameText.data(), static_cast<int32_t>(nameText.size()), false, false);
  }
};
