#include "posmap.h"

#include <charconv>
#include <sstream>

#include "text.h"

namespace rescomp {
namespace {

bool ToInt(std::string_view s, int* v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

const char* const kFieldNames[] = {"pos1", "pos2", "pos3", "pos4", "ctype", "cform", "base"};

}  // namespace

bool Pattern::Parse(const std::string& text) {
  fields_.clear();
  for (auto f : Split(text, ',')) {
    std::vector<std::string> alts;
    for (auto a : Split(f, '|'))
      if (!a.empty()) alts.emplace_back(a);
    if (alts.empty()) return false;
    fields_.push_back(std::move(alts));
  }
  return !fields_.empty() && fields_.size() <= 7;
}

bool Pattern::Matches(const std::vector<std::string>& features) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string value = i < features.size() ? features[i] : "*";
    bool any = false;
    for (const auto& alt : fields_[i]) {
      if (alt == "*" || alt == value ||
          (alt.size() > 1 && alt.back() == '*' && value.compare(0, alt.size() - 1, alt, 0, alt.size() - 1) == 0)) {
        any = true;
        break;
      }
    }
    if (!any) return false;
  }
  return true;
}

bool PosMap::NoteClass(int code, int cls, std::string* error) {
  auto [it, added] = classes_.emplace(code, cls);
  if (!added && it->second != cls) {
    *error = "code " + std::to_string(code) + " given two classes";
    return false;
  }
  return true;
}

bool PosMap::Load(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  size_t lineNo = 0;
  for (std::string_view line : Split(text, '\n')) {
    ++lineNo;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::istringstream in{std::string(Trim(line))};
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    if (w.empty()) continue;
    auto fail = [&](const char* why) {
      *error = path + ":" + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (w[0] == "stem") {
      StemRule r;
      if (w.size() != 6 || !ToInt(w[1], &r.code) || !ToInt(w[2], &r.cls) || !ToInt(w[3], &r.drop))
        return fail("bad stem line");
      const size_t dash = w[4].find('-');
      if (dash == std::string::npos || !ToInt(std::string_view(w[4]).substr(0, dash), &r.first) ||
          !ToInt(std::string_view(w[4]).substr(dash + 1), &r.last))
        return fail("bad ending code range");
      if (r.code < 1 || r.code > 490 || r.cls < 0 || r.cls >= 70 || r.drop < 1 || r.first < 1 || r.last > 490 ||
          r.first > r.last)
        return fail("stem code, class or ending range out of range");
      if (!r.pattern.Parse(w[5])) return fail("bad pattern");
      r.rangeKey = w[4];
      if (!nextInRange_.count(r.rangeKey)) nextInRange_[r.rangeKey] = r.first;
      if (!NoteClass(r.code, r.cls, error)) return false;
      stems_.push_back(std::move(r));
      continue;
    }
    if (w[0] == "special" || w[0] == "like") {
      // "like CODE CLASS PATTERN": a code without words of its own that connects as those words.
      const bool like = w[0] == "like";
      if (like && w.size() == 4) w[3] = "pos:" + w[3];
      SpecialCode s;
      if (w.size() != 4 || !ToInt(w[1], &s.code) || !ToInt(w[2], &s.cls)) return fail("bad special line");
      if ((like ? (s.code < 1 || s.code > 490) : (s.code < 491 || s.code > 511)) || s.cls < 0 || s.cls >= 70)
        return fail("special code or class out of range");
      const std::string& src = w[3];
      if (src == "bos" || src == "eos") {
        s.kind = src;
      } else if (src.rfind("unk:", 0) == 0) {
        s.kind = "unk";
        s.arg = src.substr(4);
      } else if (src.rfind("pos:", 0) == 0) {
        s.kind = "pos";
        s.arg = src.substr(4);
        if (!s.pattern.Parse(s.arg)) return fail("bad pattern");
      } else {
        return fail("unknown special source");
      }
      if (!NoteClass(s.code, s.cls, error)) return false;
      specials_.push_back(std::move(s));
      continue;
    }
    Rule r;
    if (w.size() < 4) return fail("too few fields");
    if (size_t dash = w[0].find('-'); dash != std::string::npos) {
      if (!ToInt(std::string_view(w[0]).substr(0, dash), &r.first) ||
          !ToInt(std::string_view(w[0]).substr(dash + 1), &r.last))
        return fail("bad code range");
      r.rangeKey = w[0];
    } else {
      if (!ToInt(w[0], &r.first)) return fail("bad code");
      r.last = r.first;
    }
    if (r.first < 1 || r.last > 490 || r.first > r.last) return fail("code outside 1-490");
    if (!ToInt(w[1], &r.cls) || r.cls < 0 || r.cls >= 70) return fail("bad class");
    if (w[2] != "auto" && (!ToInt(w[2], &r.detailed) || r.detailed < 0 || r.detailed > 0xFEFF))
      return fail("bad detailed code");
    if (!r.pattern.Parse(w[3])) return fail("bad pattern");
    for (size_t i = 4; i < w.size(); ++i) {
      if (w[i].rfind("by=", 0) != 0) return fail("unknown option");
      for (auto name : Split(std::string_view(w[i]).substr(3), ',')) {
        int idx = -1;
        for (int k = 0; k < 7; ++k)
          if (name == kFieldNames[k]) idx = k;
        if (idx < 0) return fail("unknown field in by=");
        r.byFields.push_back(idx);
      }
    }
    if (r.first != r.last && r.byFields.empty()) return fail("a code range needs by=");
    if (r.first == r.last && !NoteClass(r.first, r.cls, error)) return false;
    if (!r.rangeKey.empty() && !nextInRange_.count(r.rangeKey)) nextInRange_[r.rangeKey] = r.first;
    rules_.push_back(std::move(r));
  }
  if (rules_.empty()) {
    *error = path + ": no code lines";
    return false;
  }
  return true;
}

bool PosMap::EndingCode(const StemRule& stem, const std::string& ending, int cls, int* code, std::string* error) {
  const std::string key = std::to_string(stem.code) + "|" + ending;
  auto it = endingCodes_.find(key);
  if (it == endingCodes_.end()) {
    int& next = nextInRange_[stem.rangeKey];
    if (next > stem.last) {
      *error = "ending code range " + stem.rangeKey + " is used up";
      return false;
    }
    it = endingCodes_.emplace(key, next++).first;
    if (!NoteClass(it->second, cls, error)) return false;
  }
  *code = it->second;
  return true;
}

bool PosMap::Assign(const Source& source, const SourceWord& word, WordCode* out, std::string* error) {
  for (const auto& r : rules_) {
    if (!r.pattern.Matches(word.features)) continue;
    out->cls = r.cls;
    if (r.first == r.last) {
      out->code = r.first;
    } else {
      std::string key = r.rangeKey;
      for (int f : r.byFields) key += "|" + (size_t(f) < word.features.size() ? word.features[f] : std::string("*"));
      auto it = rangeCodes_.find(key);
      if (it == rangeCodes_.end()) {
        int& next = nextInRange_[r.rangeKey];
        if (next > r.last) {
          *error = "code range " + r.rangeKey + " is used up";
          return false;
        }
        it = rangeCodes_.emplace(key, next++).first;
        if (!NoteClass(it->second, r.cls, error)) return false;
      }
      out->code = it->second;
    }
    if (r.detailed >= 0) {
      out->detailed = r.detailed;
    } else {
      std::string pos;
      for (size_t i = 0; i < 4; ++i) pos += (i ? "," : "") + (i < word.features.size() ? word.features[i] : std::string("*"));
      auto it = source.posIds.find(pos);
      out->detailed = 800 + (it != source.posIds.end() ? it->second : 0);
    }
    return true;
  }
  *error = "no code for word " + word.surface;
  return false;
}

}  // namespace rescomp
