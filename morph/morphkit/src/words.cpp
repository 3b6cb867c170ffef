#include "words.h"

#include <algorithm>
#include <cstring>

#include "library.h"
#include "morph/dicformat.h"
#include "morph/kana.h"

namespace morphkit {

using namespace morph::dic;
using morph::kana::IsLeadByte;

namespace {

struct Pos {
  const char* name;
  uint16_t code;
};
const Pos kPos[kPosCount] = {
    {"名詞", 2},      {"固有人姓", 11}, {"固有人名", 10}, {"固有人他", 9},  {"固有地名", 8},  {"固有組織", 7},
    {"固有商品", 6},  {"固有一般", 5},  {"名詞サ変", 17}, {"名詞ザ変", 18}, {"名詞形動", 20}, {"名サ形動", 21},
    {"数詞", 22},     {"副詞", 27},     {"連体詞", 28},   {"接続詞", 31},   {"感動詞", 32},   {"独立語", 33},
    {"接頭語", 41},   {"冠数詞", 42},   {"接尾語", 55},   {"助数詞", 57},   {"カ行五段", 60}, {"ガ行五段", 61},
    {"サ行五段", 62}, {"タ行五段", 63}, {"ナ行五段", 64}, {"バ行五段", 65}, {"マ行五段", 66}, {"ラ行五段", 67},
    {"ワ行五段", 59}, {"ハ行四段", 87}, {"一段動詞", 68}, {"カ変動詞", 70}, {"サ変動詞", 76}, {"ザ変動詞", 77},
    {"形容詞", 91},   {"形容詞ウ", 92}, {"形容動詞", 94}, {"形動タリ", 95}, {"単漢字", 96},
};

const char* const kMessages[] = {
    "!!登録できませんでした",
    "!!すでに登録されています",
    "!!ディスクの空き容量が足りません",
    "!!これ以上登録できません",
    "!!この単語ではこれ以上登録できません",
    "!!訂正候補は3個までです",
    nullptr,
    nullptr,
    nullptr,
    "!!単語ファイルの書式が不適切です",
    "!!登録できる単語は全角25文字までです",
    "!!単語に不適切な文字が含まれています",
    "!!登録できる訂正候補は半角50文字（全角25文字）までです",
    "!!訂正候補に不適切な文字が含まれています",
    "!!同じ訂正候補を設定しています",
    "!!単語と同じ訂正候補があります",
    "!!品詞の設定が不適切です",
    "!!登録できる読みは16文字までです",
    "!!読みに不適切な文字が含まれています",
};

uint16_t Pair(std::string_view s, size_t i) { return uint16_t((uint8_t(s[i]) << 8) | uint8_t(s[i + 1])); }
bool IsHiragana(uint16_t c) { return c >= 0x829F && c <= 0x82F1; }

// Scans CP932 text character by character: `visit(first, size)` for each, false on a broken
// double-byte character.
template <class Visit>
bool EachChar(std::string_view s, Visit&& visit) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    if (IsLeadByte(c)) {
      if (i + 1 >= s.size()) return false;
      const uint8_t d = uint8_t(s[i + 1]);
      if (!pel::cp932::IsTrailByte(d)) return false;
      if (!visit(i, size_t(2))) return false;
      i += 2;
    } else {
      if (!visit(i, size_t(1))) return false;
      ++i;
    }
  }
  return true;
}

bool CharsOk(std::string_view s, bool candidate) {
  return EachChar(s, [&](size_t i, size_t n) {
    if (n == 2) {
      const uint16_t c = Pair(s, i);
      if (c >= 0x8141 && c <= 0x8144) return false;  // 、。，．
      return candidate || c != 0x8140;
    }
    const uint8_t c = uint8_t(s[i]);
    if (!candidate || c == ',' || c == '.' || c == 0xA1 || c == 0xA4) return false;
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
  });
}

bool ReadingByteOk(uint8_t c) {
  return (c >= 0x21 && c <= 0x2B) || c == 0x2D || (c >= 0x2F && c <= 0x7E) || c == 0xA2 || c == 0xA3 ||
         (c >= 0xA5 && c <= 0xDF);
}

// Full-width hiragana of a reading for the stem rules of "カ変動詞": katakana of either width
// become hiragana, other double-byte characters stay; any other single byte refuses it.
std::optional<std::string> HiraganaOf(std::string_view r) {
  std::string out;
  auto put = [&](uint16_t c) {
    if (c >= 0x8340 && c <= 0x837E) c = uint16_t(c - 0x8340 + 0x829F);
    else if (c >= 0x8380 && c <= 0x8393) c = uint16_t(c - 0x8380 + 0x82DE);
    out.push_back(char(c >> 8));
    out.push_back(char(c & 0xFF));
  };
  for (size_t i = 0; i < r.size();) {
    const uint8_t c = uint8_t(r[i]);
    if (IsLeadByte(c)) {
      if (i + 1 >= r.size()) return std::nullopt;
      put(Pair(r, i));
      i += 2;
    } else if (c >= 0xA6 && c <= 0xDD) {
      uint16_t full = 0;
      if (i + 1 < r.size()) full = morph::kana::JoinVoiced(c, uint8_t(r[i + 1]));
      if (full) {
        i += 2;
      } else {
        full = morph::kana::FullOfHalfKana(c);
        ++i;
      }
      put(full);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The stem of a "カ変動詞" word or reading from its last characters; `other` when it is marked
// non-hiragana (its forms then take the endings written after such a stem).
bool KahenStem(std::string_view s, bool batch, std::string* stem, bool* other) {
  if (s.size() < 2 || !IsLeadByte(uint8_t(s[s.size() - 2]))) return false;
  const size_t lastAt = s.size() - 2;
  const uint16_t last = Pair(s, lastAt);
  // The character before the last, 0 when none (or when the text is not whole characters).
  uint16_t before = 0;
  if (lastAt >= 2 && IsLeadByte(uint8_t(s[lastAt - 2]))) before = Pair(s, lastAt - 2);
  *other = false;
  if (last == 0x82B1 || last == 0x82AB || (last == 0x82AD && !batch)) {  // こ き く
    *stem = s.substr(0, lastAt);
  } else if (last == 0x82A2 || last == 0x82E9 || last == 0x82EA) {  // い る れ
    if (!batch || before == 0) return false;
    if ((last == 0x82A2 && before == 0x82B1) || (last != 0x82A2 && before == 0x82AD)) {
      *stem = s.substr(0, lastAt - 2);
    } else if (!IsHiragana(before)) {
      *stem = s.substr(0, lastAt);
      *other = true;
    } else {
      return false;
    }
  } else if (!IsHiragana(last)) {
    *stem = s;
    *other = true;
  } else {
    return false;
  }
  return stem->size() < (*other ? 100u : 98u);
}

struct KahenEnding {
  uint16_t code;
  const char* afterHiragana;
  const char* afterOther;
};
const KahenEnding kKahen[6] = {{70, "こ", ""},     {71, "き", ""},     {72, "くる", "る"},
                               {73, "くる", "る"}, {74, "くれ", "れ"}, {75, "こい", "い"}};

}  // namespace

const char* PosName(int index) { return index >= 1 && index <= kPosCount ? kPos[index - 1].name : nullptr; }

int PosIndex(std::string_view name) {
  for (int i = 0; i < kPosCount; ++i)
    if (name == kPos[i].name) return i + 1;
  return 0;
}

uint16_t PosCode(int index) { return index >= 1 && index <= kPosCount ? kPos[index - 1].code : 0; }

int PosIndexOfCode(uint16_t code) {
  code &= 0x01FF;
  if (code >= 70 && code <= 75) return kPosKahen;
  for (int i = 0; i < kPosCount; ++i)
    if (kPos[i].code == code) return i + 1;
  return 0;
}

const char* ResultMessage(int code) {
  if (code > -1 || code < -19) return nullptr;
  return kMessages[-code - 1];
}

bool WordCharsOk(std::string_view word) { return !word.empty() && CharsOk(word, false); }
bool CandidateCharsOk(std::string_view candidate) { return CharsOk(candidate, true); }

int ConvertReading(std::string_view reading, std::string* half) {
  half->clear();
  if (reading.size() > kFieldLimit) return -1;
  const bool ok = EachChar(reading, [&](size_t i, size_t n) {
    if (n == 1) {
      half->push_back(reading[i]);
      return true;
    }
    const morph::kana::HalfPair* p = morph::kana::FindHalf(Pair(reading, i));
    if (!p) return false;
    half->append(reinterpret_cast<const char*>(p->half), p->size);
    return true;
  });
  if (!ok) return -2;
  if (half->size() > kReadingLimit) return -1;
  for (char c : *half)
    if (!ReadingByteOk(uint8_t(c))) return -2;
  return 0;
}

std::optional<std::string> WordHalfWidth(std::string_view word) {
  std::string half;
  if (morph::kana::ToHalfWidth(word, &half) != word.size()) return std::nullopt;
  return half;
}

bool WordEntry::registered() const { return code & kFlagBonus; }

std::vector<uint8_t> BuildEntry(std::string_view key, uint16_t code, std::string_view reading,
                                const std::vector<std::string>& candidates) {
  std::vector<uint8_t> attributes;
  const auto half = WordHalfWidth(key);
  AppendReading(attributes, reading, half && *half == reading);
  bool any = false;
  for (const auto& c : candidates) {
    if (c.empty()) continue;
    attributes.push_back(kTagCandidates);
    AppendVarint(attributes, uint32_t(c.size()));
    attributes.insert(attributes.end(), c.begin(), c.end());
    any = true;
  }
  code = uint16_t((code & (kCodeMask | kFlagZeroCost)) | kFlagBonus | (any ? kFlagZeroCost : 0));
  std::vector<uint8_t> entry;
  AppendEntry(entry, code, std::move(attributes));
  return entry;
}

bool SplitEntries(const std::vector<uint8_t>& entries, std::vector<std::vector<uint8_t>>* out) {
  out->clear();
  const uint8_t* p = entries.data();
  const uint8_t* end = p + entries.size();
  while (p < end) {
    uint32_t length = 0;
    const size_t n = GetVarint(p, end, &length);
    if (n == 0 || length < 2 || length > size_t(end - p - n)) return false;
    out->emplace_back(p, p + n + length);
    p += n + length;
  }
  return true;
}

bool ParseEntries(std::string_view key, const std::vector<uint8_t>& entries, std::vector<WordEntry>* out) {
  out->clear();
  std::vector<std::vector<uint8_t>> raw;
  if (!SplitEntries(entries, &raw)) return false;
  for (const auto& r : raw) {
    EntryView v;
    if (!NthEntry(r.data(), r.size(), 0, &v)) return false;
    WordEntry e;
    e.code = v.code;
    std::vector<uint8_t> a(v.attributes, v.attributes + v.attributeSize);
    Descramble(a.data(), a.size());
    const uint8_t* p = a.data();
    const uint8_t* end = p + a.size();
    if (p < end && *p == kReadingFromSurface) {
      std::string half;
      morph::kana::ToHalfWidth(key, &half);
      e.reading = half;
      ++p;
    } else if (p < end) {
      uint32_t length;
      const size_t n = GetVarint(p, end, &length);
      if (n == 0 || length > size_t(end - p - n)) return false;
      e.reading.assign(reinterpret_cast<const char*>(p + n), length);
      p += n + length;
    }
    // Items: candidates are kept, anything else of the dictionary's own is skipped.
    while (p < end && *p != kAttributesEnd) {
      uint32_t length;
      const size_t n = GetVarint(p + 1, end, &length);
      if (n == 0 || length > size_t(end - p - 1 - n)) return false;
      const uint8_t* data = p + 1 + n;
      if (*p == kTagCandidates) {
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i) {
          if (i < length && data[i] != kCandidateSeparator) continue;
          if (i > start) e.candidates.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
          start = i + 1;
        }
      }
      p = data + length;
    }
    out->push_back(std::move(e));
  }
  return true;
}

bool KahenReadingOk(std::string_view reading, bool batch) {
  const auto hira = HiraganaOf(reading);
  std::string stem;
  bool other;
  return hira && KahenStem(*hira, batch, &stem, &other);
}

bool KahenForms(std::string_view word, std::string_view reading, bool batch, std::vector<KahenForm>* out) {
  out->clear();
  const auto hira = HiraganaOf(reading);
  std::string wordStem, readingStem;
  bool wordOther, readingOther;
  if (!hira || !KahenStem(word, batch, &wordStem, &wordOther) || !KahenStem(*hira, batch, &readingStem, &readingOther))
    return false;
  for (const KahenEnding& f : kKahen) {
    KahenForm form;
    form.key = wordStem + (wordOther ? f.afterOther : f.afterHiragana);
    std::string half;
    if (form.key.empty() || form.key.size() > kFieldLimit ||
        ConvertReading(readingStem + (readingOther ? f.afterOther : f.afterHiragana), &half) != 0)
      return false;
    form.reading = half;
    form.code = f.code;
    out->push_back(std::move(form));
  }
  return true;
}

void CopyOut(char* dst, size_t room, std::string_view text) {
  if (!dst || room == 0) return;
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = (IsLeadByte(uint8_t(text[i])) && i + 1 < text.size()) ? 2 : 1;
    if (i + n > room - 1) break;
    i += n;
  }
  std::memcpy(dst, text.data(), i);
  dst[i] = '\0';
}

std::string Field(const char* p, size_t limit) {
  if (!p) return {};
  return std::string(p, strnlen(p, limit + 1));
}

}  // namespace morphkit
