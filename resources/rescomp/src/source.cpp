#include "source.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "text.h"

namespace rescomp {
namespace {

bool ToInt(std::string_view s, int* v) {
  s = Trim(s);
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ReadConverted(const std::string& path, Converter& conv, std::string* text, std::string* error) {
  std::string raw;
  if (!ReadWholeFile(path, &raw)) {
    *error = "cannot read " + path;
    return false;
  }
  auto utf8 = conv.Convert(raw);
  if (!utf8) {
    *error = "cannot convert " + path;
    return false;
  }
  *text = std::move(*utf8);
  return true;
}

// The analyser weighs a path by its connections, not by its words' costs, so a proper noun
// that is another noun with "の" after it ("桜の", a place name that MeCab takes only at a
// high cost) would always win over the noun and the particle: such entries are left out.
void LeaveOutNounsWithParticle(Source* source) {
  const std::string no = "\xE3\x81\xAE", noun = "\xE5\x90\x8D\xE8\xA9\x9E",
                    proper = "\xE5\x9B\xBA\xE6\x9C\x89\xE5\x90\x8D\xE8\xA9\x9E";  // の, 名詞, 固有名詞 (UTF-8)
  std::set<std::string> nouns;
  for (const auto& w : source->words)
    if (!w.features.empty() && w.features[0] == noun) nouns.insert(w.surface);
  std::erase_if(source->words, [&](const SourceWord& w) {
    const size_t n = w.surface.size();
    return w.features.size() > 1 && w.features[1] == proper && n > no.size() &&
           w.surface.compare(n - no.size(), no.size(), no) == 0 && nouns.count(w.surface.substr(0, n - no.size()));
  });
}

}  // namespace

bool LoadSource(const std::string& folder, const std::string& charset, Source* source,
                std::string* error) {
  namespace fs = std::filesystem;
  Converter conv("UTF-8", charset.c_str());
  if (!conv.ok()) {
    *error = "unknown charset " + charset;
    return false;
  }
  std::vector<std::string> csvs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".csv") csvs.push_back(e.path().string());
  if (ec || csvs.empty()) {
    *error = "no word lists (*.csv) in " + folder;
    return false;
  }
  std::sort(csvs.begin(), csvs.end());
  for (const auto& path : csvs) {
    std::string text;
    if (!ReadConverted(path, conv, &text, error)) return false;
    size_t lineNo = 0;
    for (std::string_view line : Split(text, '\n')) {
      ++lineNo;
      line = Trim(line);
      if (line.empty()) continue;
      auto f = Split(line, ',');
      SourceWord w;
      if (f.size() < 4 || !ToInt(f[1], &w.leftId) || !ToInt(f[2], &w.rightId) || !ToInt(f[3], &w.cost)) {
        *error = path + ":" + std::to_string(lineNo) + ": bad word line";
        return false;
      }
      w.surface = std::string(f[0]);
      for (size_t i = 4; i < f.size(); ++i) w.features.emplace_back(f[i]);
      source->words.push_back(std::move(w));
    }
  }

  std::string text;
  if (!ReadConverted(folder + "/matrix.def", conv, &text, error)) return false;
  auto lines = Split(text, '\n');
  {
    auto dims = Split(Trim(lines[0]), ' ');
    if (dims.size() != 2 || !ToInt(dims[0], &source->rightSize) || !ToInt(dims[1], &source->leftSize) ||
        source->rightSize <= 0 || source->leftSize <= 0 || source->rightSize > 10000 ||
        source->leftSize > 10000) {
      *error = "matrix.def: bad size line";
      return false;
    }
  }
  source->matrix.assign(size_t(source->rightSize) * size_t(source->leftSize), 0);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (line.empty()) continue;
    auto f = Split(line, ' ');
    int r, l, c;
    if (f.size() != 3 || !ToInt(f[0], &r) || !ToInt(f[1], &l) || !ToInt(f[2], &c) || r < 0 || l < 0 ||
        r >= source->rightSize || l >= source->leftSize) {
      *error = "matrix.def:" + std::to_string(i + 1) + ": bad line";
      return false;
    }
    source->matrix[size_t(r) * size_t(source->leftSize) + size_t(l)] = c;
  }
  for (const auto& w : source->words) {
    if (w.leftId < 0 || w.leftId >= source->leftSize || w.rightId < 0 || w.rightId >= source->rightSize) {
      *error = "word " + w.surface + ": context id outside matrix.def";
      return false;
    }
  }

  if (fs::exists(folder + "/unk.def")) {
    if (!ReadConverted(folder + "/unk.def", conv, &text, error)) return false;
    for (std::string_view line : Split(text, '\n')) {
      line = Trim(line);
      auto f = Split(line, ',');
      UnknownContext u;
      if (f.size() < 4 || !ToInt(f[1], &u.leftId) || !ToInt(f[2], &u.rightId) || !ToInt(f[3], &u.cost))
        continue;
      source->unknown.emplace(std::string(f[0]), u);  // keeps the first line of a category
    }
  }
  if (fs::exists(folder + "/pos-id.def")) {
    if (!ReadConverted(folder + "/pos-id.def", conv, &text, error)) return false;
    for (std::string_view line : Split(text, '\n')) {
      line = Trim(line);
      size_t sp = line.rfind(' ');
      int id;
      if (sp == std::string_view::npos || !ToInt(line.substr(sp + 1), &id)) continue;
      source->posIds.emplace(std::string(line.substr(0, sp)), id);
    }
  }
  LeaveOutNounsWithParticle(source);
  return true;
}

}  // namespace rescomp
