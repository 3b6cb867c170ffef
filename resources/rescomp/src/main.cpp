// rescomp: the resource compiler of the language resources.
//   rescomp dic --source DIR --map FILE --out FILE [--charset NAME] [--stamp N]
// builds the morphology dictionary from a word-list folder (mecab-ipadic layout).
//   rescomp lng --source FILE --out FILE [--charset NAME] [--swap]
//   rescomp clx --lng FILE --source FILE --out FILE [--version 0|1] [--charset NAME] [--swap]
// build a language specification and a compiled lexicon for it.
//   rescomp cpm --source FILE --out FILE [--charset NAME] [--swap]
//   rescomp cpl --cpm FILE --source FILE --out FILE [--version 0|1] [--charset NAME] [--swap]
// build pattern rules and the pattern lexicon of their categories.
//   rescomp core --source DIR --map FILE --lng FILE --out FILE [--charset NAME]
// builds the core lexicon of a language from the dictionary's word lists.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "corelex.h"
#include "cpmfiles.h"
#include "dicwriter.h"
#include "grammar.h"
#include "langfiles.h"
#include "morph/dicformat.h"
#include "morph/kana.h"
#include "posmap.h"
#include "source.h"
#include "text.h"

namespace rescomp {
namespace {

using namespace morph::dic;

int Usage() {
  std::fprintf(stderr,
               "usage: rescomp dic --source DIR --map FILE --out FILE [--charset NAME] [--stamp N]\n"
               "       rescomp lng --source FILE --out FILE [--charset NAME] [--swap]\n"
               "       rescomp clx --lng FILE --source FILE --out FILE [--version 0|1] [--charset NAME] [--swap]\n");
  return 2;
}

// Cuts CP932 text to at most `limit` bytes without splitting a character.
std::string CutAtCharacter(const std::string& s, size_t limit) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t n = (morph::kana::IsLeadByte(uint8_t(s[i])) && i + 1 < s.size()) ? 2 : 1;
    if (i + n > limit) break;
    i += n;
  }
  return s.substr(0, i);
}

// `text` (UTF-8) without its last `n` characters.
std::string DropCharacters(const std::string& text, size_t n) {
  size_t end = text.size();
  for (; n > 0 && end > 0; --n) {
    --end;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  }
  return text.substr(0, end);
}

// The half-width form of a reading; characters without one stay as they are.
std::string HalfReading(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (morph::kana::IsLeadByte(uint8_t(s[i])) && i + 1 < s.size()) {
      const uint16_t full = uint16_t((uint8_t(s[i]) << 8) | uint8_t(s[i + 1]));
      if (const auto* p = morph::kana::FindHalf(full)) {
        out.append(reinterpret_cast<const char*>(p->half), p->size);
      } else {
        out.append(s, i, 2);
      }
      i += 2;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// The attribute bytes of one entry: the reading, then the tagged items.
std::vector<uint8_t> Attributes(const std::string& key, const std::string& reading, const std::string& form,
                                int detailed) {
  std::vector<uint8_t> a;
  std::string half;
  const bool whole = morph::kana::ToHalfWidth(key, &half) == key.size();
  AppendReading(a, reading, whole && half == reading);
  a.push_back(kTagPosCodes);
  AppendVarint(a, 2);
  a.push_back(uint8_t(detailed));
  a.push_back(uint8_t(detailed >> 8));
  if (!form.empty() && form != key) {
    a.push_back(kTagForm);
    AppendVarint(a, uint32_t(form.size()));
    a.insert(a.end(), form.begin(), form.end());
  }
  return a;
}

struct Options {
  std::string source, map, out, charset = "EUC-JP";
  uint32_t stamp = 1;
};

int CompileDictionary(const Options& o) {
  std::string error;
  Source source;
  if (!LoadSource(o.source, o.charset, &source, &error)) {
    std::fprintf(stderr, "rescomp: %s\n", error.c_str());
    return 1;
  }
  PosMap map;
  if (!map.Load(o.map, &error)) {
    std::fprintf(stderr, "rescomp: %s\n", error.c_str());
    return 1;
  }
  Converter toCp932("CP932", "UTF-8");
  struct Pending {
    int cost;
    std::vector<uint8_t> entry;
  };
  std::map<std::string, std::vector<Pending>> byKey;
  std::map<int, CodeContext> contexts;
  size_t skipped = 0, entries = 0;
  for (const auto& w : source.words) {
    WordCode wc;
    if (!map.Assign(source, w, &wc, &error)) {
      std::fprintf(stderr, "rescomp: %s\n", error.c_str());
      return 1;
    }
    auto surface = toCp932.Convert(w.surface);
    std::string key;
    if (!surface || !morph::kana::ToFullWidth(*surface, &key) || key.empty() || key.size() > kMaxWordKey) {
      ++skipped;
      continue;
    }
    auto feature = [&](size_t i) -> std::string {
      if (i >= w.features.size() || w.features[i] == "*") return {};
      auto c = toCp932.Convert(w.features[i]);
      return c ? *c : std::string();
    };
    const std::string reading = CutAtCharacter(HalfReading(feature(7)), 50);
    const std::string form = CutAtCharacter(feature(6), 100);
    std::vector<uint8_t> entry;
    AppendEntry(entry, uint16_t(wc.code & 0x1FF), Attributes(key, reading, form, wc.detailed));
    auto& list = byKey[key];
    if (std::none_of(list.begin(), list.end(), [&](const Pending& p) { return p.entry == entry; })) {
      list.push_back({w.cost, std::move(entry)});
      ++entries;
    }
    contexts[wc.code].Add(w.leftId, w.rightId, w.cost);
  }

  // Registered stems: the endings of their conjugation become words that follow them alone.
  std::vector<StemFamily> families;
  std::map<std::pair<std::string, int>, bool> endingEntries;
  for (const StemRule& r : map.stems()) {
    StemFamily family{r.code, r.cls, {}};
    for (const auto& w : source.words) {
      if (!r.pattern.Matches(w.features) || w.features.size() < 7) continue;
      const std::string stem = DropCharacters(w.features[6], size_t(r.drop));
      if (stem.empty() || w.surface.compare(0, stem.size(), stem) != 0) continue;
      const std::string ending = w.surface.substr(stem.size());
      CodeContext& c = contexts[r.code];
      // A stem begins the word; where the form has no ending, the stem also ends it.
      c.left[w.leftId] += 1;
      c.costSum += w.cost;
      c.count += 1;
      if (ending.empty()) {
        c.right[w.rightId] += 1;
        continue;
      }
      WordCode wc;
      int code;
      if (!map.Assign(source, w, &wc, &error) || !map.EndingCode(r, ending, wc.cls, &code, &error)) {
        std::fprintf(stderr, "rescomp: %s\n", error.c_str());
        return 1;
      }
      contexts[code].Add(w.leftId, w.rightId, w.cost);
      if (std::find(family.endings.begin(), family.endings.end(), code) == family.endings.end())
        family.endings.push_back(code);
      auto cp = toCp932.Convert(ending);
      std::string key;
      if (!cp || !morph::kana::ToFullWidth(*cp, &key) || key.empty() || endingEntries[{key, code}]) continue;
      endingEntries[{key, code}] = true;
      std::vector<uint8_t> entry;
      AppendEntry(entry, uint16_t(code), Attributes(key, HalfReading(key), "", wc.detailed));
      // Before the key's other entries, so that a long record never drops an ending.
      byKey[key].push_back({std::numeric_limits<int>::min(), std::move(entry)});
      ++entries;
    }
    families.push_back(std::move(family));
  }

  for (const auto& s : map.specials()) {
    CodeContext& c = contexts[s.code];
    if (s.kind == "bos") {
      c.right[0] += 1;
      c.count = 1;
    } else if (s.kind == "eos") {
      c.left[0] += 1;
      c.count = 1;
    } else if (s.kind == "unk") {
      auto it = source.unknown.find(s.arg);
      if (it != source.unknown.end()) c.Add(it->second.leftId, it->second.rightId, it->second.cost);
      else c.Add(0, 0, 0);
    } else {
      for (const auto& w : source.words)
        if (s.pattern.Matches(w.features)) c.Add(w.leftId, w.rightId, w.cost);
      if (c.count == 0) c.Add(0, 0, 0);
    }
  }
  const Grammar grammar = BuildGrammar(source, contexts, map.classes(), families);

  std::vector<KeyRecord> keys;
  keys.reserve(byKey.size());
  for (auto& [key, list] : byKey) {
    std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) { return a.cost < b.cost; });
    KeyRecord k;
    k.key = key;
    for (const auto& p : list) {
      if (k.entries.size() + p.entry.size() + key.size() + 3 > 4096) break;  // the longest record
      k.entries.insert(k.entries.end(), p.entry.begin(), p.entry.end());
    }
    keys.push_back(std::move(k));
  }

  DictionaryText text;
  text.title = "Pellucrane system dictionary";
  text.stamp = o.stamp;
  text.strings = {text.title, "mecab-ipadic", std::to_string(entries)};
  text.descriptive = {"codes", "classes", "source"};
  std::vector<uint8_t> file;
  WriterStats stats;
  if (!WriteDictionary(keys, grammar, text, WriterLimits{}, &file, &stats, &error)) {
    std::fprintf(stderr, "rescomp: %s\n", error.c_str());
    return 1;
  }

  const std::string tmp = o.out + ".tmp" + std::to_string(getpid());
  FILE* out = std::fopen(tmp.c_str(), "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0 ||
      std::rename(tmp.c_str(), o.out.c_str()) != 0) {
    std::fprintf(stderr, "rescomp: cannot write %s\n", o.out.c_str());
    std::remove(tmp.c_str());
    return 1;
  }
  std::printf("rescomp: %s: %zu words, %zu keys, %zu blocks, %zu bytes (%zu skipped)\n", o.out.c_str(),
              entries, stats.keys, stats.blocks, stats.fileSize, skipped);
  return 0;
}

}  // namespace
}  // namespace rescomp

namespace rescomp {
namespace {

int LanguageCommand(bool lexicon, int argc, char** argv) {
  LangOptions o;
  if (!ReadCompileOptions(argc, argv, lexicon ? "--lng" : nullptr, &LangOptions::language, &o)) return Usage();
  return lexicon ? CompileLexicon(o) : CompileLanguage(o);
}

}  // namespace
}  // namespace rescomp

int main(int argc, char** argv) {
  // The lead block's date is a local one: the same in every time zone.
  setenv("TZ", "UTC0", 1);
  tzset();
  if (argc >= 2 && std::strcmp(argv[1], "lng") == 0) return rescomp::LanguageCommand(false, argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "clx") == 0) return rescomp::LanguageCommand(true, argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "core") == 0) return rescomp::CoreLexiconCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "cpm") == 0) return rescomp::PatternCommand(false, argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "cpl") == 0) return rescomp::PatternCommand(true, argc, argv);
  if (argc < 2 || std::strcmp(argv[1], "dic") != 0) return rescomp::Usage();
  rescomp::Options o;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return rescomp::Usage();
    const std::string v = argv[++i];
    if (a == "--source") o.source = v;
    else if (a == "--map") o.map = v;
    else if (a == "--out") o.out = v;
    else if (a == "--charset") o.charset = v;
    else if (a == "--stamp") o.stamp = uint32_t(std::stoul(v));
    else return rescomp::Usage();
  }
  if (o.source.empty() || o.map.empty() || o.out.empty()) return rescomp::Usage();
  return rescomp::CompileDictionary(o);
}
