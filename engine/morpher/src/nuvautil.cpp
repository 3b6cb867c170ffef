#include "morpher/nuvautil.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexicon/langspec.h"
#include "morph/dicformat.h"
#include "morphcodes.h"
#include "nlp/catset.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/exception.h"
#include "ovkit/filename.h"
#include "ovkit/goal.h"
#include "ovkit/path.h"
#include "ovpol/policy.h"
#include "ovpol/policyoptions.h"
#include "win32/codepage.h"

namespace orvane {

int32_t NuvaUtil::morphOpen = 0;
int32_t NuvaUtil::openedByDefault = 0;
const void* NuvaUtil::openedResource = nullptr;

namespace {

// What the open dictionary was opened from: kept as copies, so that a resource deleted since
// is never read.
uint32_t gOpenedKey[4];
std::string gOpenedPath;

using namespace morphcodes;

using pel::cp932::IsLeadByte;

bool IsAsciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A sentence's analysis depends on its bytes and the open dictionary alone: the analyser starts
// each call afresh (no state carried from the text before) and its offsets are relative to the
// text. An update analyses the unchanged sentences of a changed document twice (the old version
// to learn which postings go, the new one to index it), so whole results are kept, the
// attribute records copied beside them.
class AnalysisCache {
 public:
  const MorphemeEntry* Find(std::string_view key) {
    if (room_ == 0) return nullptr;
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    ++hits_;
    return it->second->list.data();
  }

  // Keeps a copy of `list` unless a record does not have the form the analyser writes.
  void Keep(std::string_view key, const MorphemeEntry* list) {
    if (room_ == 0 || key.size() > room_ / 16) return;
    Node node;
    node.key.assign(key);
    std::vector<size_t> at;
    for (const MorphemeEntry* e = list;; ++e) {
      node.list.push_back(*e);
      if ((e->code & MORPH_CODE_MASK) == MORPH_CODE_END) break;
      if (node.list.size() > 0x8000) return;
      if (!e->info) {
        at.push_back(SIZE_MAX);
        continue;
      }
      const size_t size = RecordSize(e->info);
      if (size == 0) return;
      at.push_back(node.infos.size());
      node.infos.append(reinterpret_cast<const char*>(e->info), size);
    }
    // Held to what the room counts.
    node.list.shrink_to_fit();
    node.infos.shrink_to_fit();
    const size_t cost = Cost(node);
    if (cost > room_ / 16) return;
    while (used_ + cost > room_ && !order_.empty()) Drop();
    order_.push_front(std::move(node));
    used_ += cost;
    // Only now: a short string's bytes move with it.
    Node& kept = order_.front();
    for (size_t k = 0; k < at.size(); ++k)
      kept.list[k].info = at[k] == SIZE_MAX ? nullptr : reinterpret_cast<const uint8_t*>(kept.infos.data() + at[k]);
    index_.emplace(std::string_view(kept.key), order_.begin());
  }

  void Clear() {
    index_.clear();
    order_.clear();
    used_ = 0;
  }

  void SetRoom(size_t bytes) {
    room_ = bytes;
    while (used_ > room_ && !order_.empty()) Drop();
  }

  size_t Hits() const { return hits_; }

 private:
  struct Node {
    std::string key;
    std::vector<MorphemeEntry> list;
    std::string infos;  // never changes once the list points into it
  };

  static size_t Cost(const Node& n) {
    return n.key.size() + n.list.size() * sizeof(MorphemeEntry) + n.infos.size() + 96;
  }

  // A record as the analyser writes it: the surface's length byte, the surface, the reading
  // (or its mark), items of tag, length and data, and the end byte. 0 for any other form.
  static size_t RecordSize(const uint8_t* r) {
    using namespace morph::dic;
    constexpr size_t kMost = 4096;
    if (r[0] >= 0x80) return 0;
    size_t pos = 1 + size_t(r[0]);
    const uint8_t* const limit = r + kMost;
    if (r[pos] != kAttributesEnd) {
      if (r[pos] == kReadingFromSurface) {
        ++pos;
      } else {
        uint32_t length;
        const size_t n = GetVarint(r + pos, limit, &length);
        if (n == 0) return 0;
        pos += n + length;
      }
      while (pos < kMost && r[pos] != kAttributesEnd) {
        uint32_t length;
        const size_t n = GetVarint(r + pos + 1, limit, &length);
        if (n == 0) return 0;
        pos += 1 + n + length;
      }
    }
    return pos < kMost ? pos + 1 : 0;
  }

  void Drop() {
    used_ -= Cost(order_.back());
    index_.erase(std::string_view(order_.back().key));
    order_.pop_back();
  }

  size_t room_ = StartingRoom();
  size_t used_ = 0;
  size_t hits_ = 0;
  std::list<Node> order_;
  std::unordered_map<std::string_view, std::list<Node>::iterator> index_;

  static size_t StartingRoom() {
    // Megabytes; anything else than a number up to 4096 leaves it off.
    const char* v = std::getenv("ORVANE_ANALYSISCACHE");
    char* end = nullptr;
    const unsigned long mb = v ? std::strtoul(v, &end, 10) : 0;
    if (!v || end == v || *end || mb > 4096) return 0;
    return size_t(mb) << 20;
  }
};

AnalysisCache& Cache() {
  static AnalysisCache cache;
  return cache;
}

// The dictionary the options name, found along the data path, in the system's own form.
std::string DefaultDictionaryPath() {
  ORV_GOAL("NUVAUTIL", "NuvaUtil", "InitMorph");
  Goal0 checking(&orvGoalLocation_, Msg3024);
  const char* name = nlpenv::JMorphDic;
  if (!name || !*name) name = nlpenv::KorimoDic;
  if (!name || !*name) ORV_RAISE(JMorphException, 1, 0);
  const Path* search = OrvanePolicy::DataPath();
  std::unique_ptr<Path> own;
  if (!search) {
    own = std::make_unique<Path>(PolicyOptions::DataPath ? PolicyOptions::DataPath : ".", NoCheck);
    search = own.get();
  }
  FileNameBuffer found;
  found.Find(*search, name, ".dic");
  std::string path = found.text;
  // The analyser takes absolute paths only.
  if (!path.empty() && path[0] != '/' && !(path.size() > 1 && path[1] == ':')) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
  }
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The system form of a Linux path begins with one backslash and has no drive: the analyser
// takes it in its Linux form.
std::string AnalyserPath(const std::string& path) {
  if (path.size() < 2 || path[0] != '\\' || path[1] == '\\') return path;
  std::string host = path;
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

// CharClass and RunClass in forms the term loop can take inline (they are asked of every
// character of every morpheme).
inline char ClassOfCharacter(const char* bytes, int32_t room, int32_t* length) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  *length = 1;
  if (room <= 0) {
    *length = 0;
    return '!';
  }
  const unsigned char c = b[0];
  if (c >= 0x30 && c <= 0x39) return '0';
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A)) return 'A';
  if (c >= 0xA6 && c <= 0xDF) return '^';
  if (!IsLeadByte(c) || room < 2) return '!';
  *length = 2;
  if (c >= 0x81 && c <= 0x83) {
    const unsigned pair = (unsigned(c) << 8) | b[1];
    if (pair == 0x815B || (pair >= 0x8340 && pair <= 0x8396)) return '^';
    if (pair >= 0x824F && pair <= 0x8258) return '0';
    if ((pair >= 0x8260 && pair <= 0x8279) || (pair >= 0x8281 && pair <= 0x829A)) return 'A';
    if (pair >= 0x829F && pair <= 0x82F1) return '~';
    return '!';
  }
  if ((c >= 0x84 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEA) || c >= 0xFA) return 'k';
  return '!';
}

inline char RunClassOf(const char* bytes, int32_t length, int32_t* kanaCount) {
  *kanaCount = 0;
  if (!bytes || length <= 0) return '!';
  char run = 0;
  int32_t kana = 0;
  for (int32_t i = 0; i < length;) {
    int32_t n;
    const char c = ClassOfCharacter(bytes + i, length - i, &n);
    if (c != 'A' && c != '^') return '!';
    if (run && c != run) return '!';
    run = c;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (c == '^' && !(n == 1 && (b == 0xDE || b == 0xDF))) ++kana;
    i += n;
  }
  if (run == '^') *kanaCount = kana;
  return run;
}

}  // namespace

NuvaUtil::NuvaUtil(const LanguageSpec* language, int keepNumbersApart)
    : NuvaUtil(language, language ? language->dictionary : nullptr, keepNumbersApart) {}

NuvaUtil::NuvaUtil(const CategorySet* language, const JMorphDic* dictionary, int keepNumbersApart)
    : keepNumbersApart_(keepNumbersApart), language_(language) {
  InitMorphDictionary(dictionary);
  if (language) {
    ignoredCategory_ = language->defaultCategory;
    ignoredClass_ = language->defaultClass;
  }
}

int NuvaUtil::InitMorph(const LanguageSpec* language) {
  return InitMorphDictionary(language ? language->dictionary : nullptr);
}

int NuvaUtil::InitMorphDictionary(const JMorphDic* resource) {
  ORV_GOAL("NUVAUTIL", "NuvaUtil", "InitMorph");
  Goal0 activity(&orvGoalLocation_, Msg3026);
  uint32_t key[4] = {};
  if (resource) {
    std::memcpy(key, resource->reserved, sizeof resource->reserved);
    key[3] = resource->headerValue;
  }
  if (morphOpen) {
    if (!resource) {
      if (openedByDefault) return 1;
    } else if (openedResource && std::memcmp(gOpenedKey, key, sizeof key) == 0 &&
               gOpenedPath == (resource->path ? resource->path : "")) {
      // The words alone are alike in every dictionary of one release: the path tells them apart.
      return 1;
    }
    ExitMorph();
  }
  std::string path;
  if (resource) {
    path = resource->path ? resource->path : "";
  } else {
    path = DefaultDictionaryPath();
  }
  if (const int16_t result = Morph_OpenDictionary(AnalyserPath(path).c_str(), 3)) {
    // The analyser may keep its count and path after a failed open; closing here makes the
    // next open really open a file.
    Morph_CloseDictionary();
    openedResource = nullptr;
    openedByDefault = 0;
    ORV_RAISE(JMorphException, 2, result);
  }
  Cache().Clear();
  morphOpen = 1;
  openedByDefault = resource ? 0 : 1;
  openedResource = resource;
  if (resource) {
    std::memcpy(gOpenedKey, key, sizeof gOpenedKey);
    gOpenedPath = path;
  } else {
    std::memset(gOpenedKey, 0, sizeof gOpenedKey);
    gOpenedPath.clear();
  }
  return 1;
}

const MorphemeEntry* NuvaUtil::AnalyzeText(const char* text, int16_t* error) {
  const char* end = text;
  if (text)
    while (*end && *end != '\n') ++end;
  const std::string_view key(text ? text : "", static_cast<size_t>(end - text));
  if (const MorphemeEntry* hit = key.empty() ? nullptr : Cache().Find(key)) {
    *error = MORPH_OK;
    return hit;
  }
  const MorphemeEntry* list = Morph_AnalyzeText(text, error);
  // Failures are not kept: a read error may pass.
  if (list && *error == MORPH_OK && !key.empty()) {
    Cache().Keep(key, list);
  }
  return list;
}

void NuvaUtil::SetAnalysisCacheRoom(size_t bytes) {
  Cache().SetRoom(bytes);
  if (bytes == 0) Cache().Clear();
}

size_t NuvaUtil::AnalysisCacheHits() { return Cache().Hits(); }

int NuvaUtil::ExitMorph() {
  if (!morphOpen) return 0;
  Cache().Clear();
  Morph_CloseDictionary();
  openedResource = nullptr;
  morphOpen = 0;
  return 1;
}

void NuvaUtil::KorimoMorphAnalyze(const char* input, const TextSpan& extent) {
  // An empty text has no terms: those of the text before are not given again.
  current_ = nullptr;
  if (!input || extent.length <= 0 || !*input) return;
  ORV_GOAL("NUVAUTIL", "NuvaUtil", "KorimoMorphAnalyze");
  Goal0 activity(&orvGoalLocation_, Msg3027);
  if (!morphOpen) ORV_RAISE(JMorphException, 3, 0);
  // The copy holds kTextRoom bytes; a longer input is cut at a character boundary. Input
  // indexes are 16-bit.
  int32_t n = 0, i = 0;
  const int32_t limit = extent.length < 0x10000 ? extent.length : 0x10000;
  // Lines are joined, as Japanese text is wrapped within its words; between two Latin words
  // the line end was their only blank ("Public\nLicense" is two words in a query too).
  bool afterAlphanumeric = false, afterWide = false;
  // Line ends between two double-byte characters, or one and a Latin letter or digit: (place in
  // the copy, the line end's index).
  std::vector<std::pair<int32_t, int32_t>> joins;
  for (; i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == '\r' || c == '\n') {
      int32_t next = i + 1;
      while (next < limit && (input[next] == '\r' || input[next] == '\n')) ++next;
      if (afterAlphanumeric && next < limit && IsAsciiAlphanumeric(static_cast<unsigned char>(input[next])) &&
          n + 1 <= kTextRoom) {
        sourceIndex_[n] = static_cast<uint16_t>(i);
        text_[n++] = ' ';
      } else if (next + 1 < limit && (afterWide || afterAlphanumeric) &&
                 IsLeadByte(static_cast<unsigned char>(input[next]))) {
        joins.emplace_back(n, i);
      } else if (afterWide && next < limit && IsAsciiAlphanumeric(static_cast<unsigned char>(input[next]))) {
        // A Latin word or a number beside Japanese text is read across the line end as within
        // a line ("1\nつめ" is 1つ and め joined): the same test as between Japanese words.
        joins.emplace_back(n, i);
      }
      afterAlphanumeric = afterWide = false;
      i = next - 1;
      continue;
    }
    if (IsLeadByte(c) && i + 1 < limit) {
      if (n + 2 > kTextRoom) break;
      sourceIndex_[n] = static_cast<uint16_t>(i);
      text_[n++] = input[i++];
      sourceIndex_[n] = static_cast<uint16_t>(i);
      text_[n++] = input[i];
      afterAlphanumeric = false;
      afterWide = true;
      continue;
    }
    if (n + 1 > kTextRoom) break;
    sourceIndex_[n] = static_cast<uint16_t>(i);
    text_[n++] = input[i];
    afterAlphanumeric = IsAsciiAlphanumeric(c);
    afterWide = false;
  }
  sourceIndex_[n] = static_cast<uint16_t>(i < 0x10000 ? i : 0xFFFF);
  text_[n] = '\0';
  textLength_ = n;
  baseOffset_ = extent.start;
  inputLength_ = extent.length;
  // Nothing but line ends: no words, and nothing for the analyser to refuse.
  if (n == 0) return;
  int16_t error = 0;
  const MorphemeEntry* list = AnalyzeText(text_, &error);
  if (list && !joins.empty()) list = BreakAtLineEnds(list, joins, &error);
  current_ = list;
  if (!list && error != MORPH_OK && error != MORPH_ERROR_INVALID_CHAR) ORV_RAISE(JMorphException, 4, error);
}

namespace {

struct Piece {
  int32_t start, end;
  bool known;
};

// The morphemes of a list as stretches of the joined copy: `place` maps a byte of the analysed
// text to the copy (a blank put in at a line end maps nowhere: -1).
std::vector<Piece> PiecesOf(const MorphemeEntry* list, const std::vector<int32_t>& place) {
  std::vector<Piece> pieces;
  for (const MorphemeEntry* e = list; !IsEnd(e); ++e) {
    if (e->offset < 0 || e->length <= 0 || size_t(e->offset + e->length) >= place.size()) continue;
    int32_t last = e->offset + e->length - 1;
    while (last > e->offset && place[last] < 0) --last;
    if (place[e->offset] < 0 || place[last] < 0) continue;
    pieces.push_back({place[e->offset], place[last] + 1, (e->code & MORPH_FLAG_DICTIONARY) != 0});
  }
  return pieces;
}

bool IsBoundary(const std::vector<Piece>& pieces, int32_t p) {
  for (const Piece& x : pieces)
    if (x.start == p || x.end == p) return true;
  return false;
}

bool Straddles(const std::vector<Piece>& pieces, int32_t p) {
  for (const Piece& x : pieces)
    if (x.start < p && p < x.end) return true;
  return false;
}

// The morphemes and the unknown bytes of the pieces inside [from, to).
std::pair<int32_t, int32_t> Weigh(const std::vector<Piece>& pieces, int32_t from, int32_t to) {
  int32_t count = 0, unknown = 0;
  for (const Piece& x : pieces)
    if (x.start >= from && x.end <= to) {
      ++count;
      if (!x.known) unknown += x.end - x.start;
    }
  return {count, unknown};
}

}  // namespace

// A line of Japanese text may end inside a word or between two, and the reading of the joined
// lines can take the next line's first word into a word that spans the line end (これは山 /
// 沖縄の話: 山沖 and 縄). Where a word spans a line end the text is read again with a blank
// there; the line end stays a boundary where that reading takes no more morphemes and no more
// unknown bytes between the nearest places both readings cut at, so a word that was wrapped
// (設 / 定) stays whole.
const MorphemeEntry* NuvaUtil::BreakAtLineEnds(const MorphemeEntry* list,
                                               const std::vector<std::pair<int32_t, int32_t>>& joins,
                                               int16_t* error) {
  const int32_t n = textLength_;
  std::vector<int32_t> same(static_cast<size_t>(n) + 1);
  for (int32_t p = 0; p <= n; ++p) same[p] = p;
  const std::vector<Piece> joined = PiecesOf(list, same);
  std::vector<std::pair<int32_t, int32_t>> spanned;
  for (const auto& j : joins)
    if (Straddles(joined, j.first) && n + int32_t(spanned.size()) + 1 <= kTextRoom) spanned.push_back(j);
  if (spanned.empty()) return list;

  // The copy with a blank at each of the given line ends, and where its bytes were.
  auto withBlanks = [&](const std::vector<std::pair<int32_t, int32_t>>& at, std::string* text,
                        std::vector<int32_t>* place) {
    text->clear();
    place->clear();
    size_t k = 0;
    for (int32_t p = 0; p <= n; ++p) {
      if (k < at.size() && at[k].first == p) {
        text->push_back(' ');
        place->push_back(-1);
        ++k;
      }
      if (p < n) {
        text->push_back(text_[p]);
        place->push_back(p);
      }
    }
    place->push_back(n);
  };
  std::string broken;
  std::vector<int32_t> place;
  withBlanks(spanned, &broken, &place);
  const MorphemeEntry* other = AnalyzeText(broken.c_str(), error);
  if (!other) return AnalyzeText(text_, error);
  const std::vector<Piece> apart = PiecesOf(other, place);

  std::vector<std::pair<int32_t, int32_t>> chosen;
  for (const auto& j : spanned) {
    int32_t from = j.first, to = j.first;
    while (from > 0 && !(IsBoundary(joined, from) && IsBoundary(apart, from) && from < j.first)) --from;
    while (to < n && !(IsBoundary(joined, to) && IsBoundary(apart, to) && to > j.first)) ++to;
    const auto a = Weigh(joined, from, to), b = Weigh(apart, from, to);
    if (b.first <= a.first && b.second <= a.second) chosen.push_back(j);
  }
  if (chosen.empty()) return AnalyzeText(text_, error);
  if (chosen.size() != spanned.size()) {
    withBlanks(chosen, &broken, &place);
    other = AnalyzeText(broken.c_str(), error);
    if (!other) return AnalyzeText(text_, error);
  }
  // The copy becomes the text read, each blank at its line end.
  uint16_t index[kTextRoom + 1];
  size_t k = 0;
  for (size_t p = 0; p < broken.size(); ++p) {
    if (place[p] < 0) {
      index[p] = static_cast<uint16_t>(chosen[k++].second);
    } else {
      index[p] = sourceIndex_[place[p]];
    }
  }
  index[broken.size()] = sourceIndex_[n];
  std::memcpy(text_, broken.data(), broken.size());
  text_[broken.size()] = '\0';
  std::memcpy(sourceIndex_, index, (broken.size() + 1) * sizeof index[0]);
  textLength_ = static_cast<int32_t>(broken.size());
  return other;
}

bool NuvaUtil::AtMorpheme() const { return current_ && !IsEnd(current_); }

int32_t NuvaUtil::OffsetOf(const MorphemeEntry* e) const {
  const int32_t at = e->offset >= 0 && e->offset <= textLength_ ? e->offset : textLength_;
  return baseOffset_ + sourceIndex_[at];
}

int32_t NuvaUtil::SpanOf(const MorphemeEntry* e) const {
  if (e->offset < 0 || e->length <= 0 || e->offset + e->length > textLength_) return 0;
  return sourceIndex_[e->offset + e->length - 1] + 1 - sourceIndex_[e->offset];
}

namespace {

// The detailed parts of speech whose dictionary form stands for the spelling variants.
constexpr uint16_t kVariantCodes[2] = {0x370, 0x375};

bool IsVariantCode(uint16_t code) { return code == kVariantCodes[0] || code == kVariantCodes[1]; }

// The detailed part of speech of a coded attribute record and, for a variant code, its
// dictionary form: what Morph_DecodeMorphemeInfo gives as posCodes[0] and forms[0] (the first
// non-zero code, the first form not empty, cut as its record cuts it), read where the record
// lies instead of expanding the whole record, once for each morpheme of every build.
struct RecordFacts {
  uint16_t detailedCode = 0;
  const char* form = nullptr;
  int32_t formLength = 0;
};

RecordFacts ReadRecordFacts(const uint8_t* coded, bool wantForm) {
  using namespace morph::dic;
  // The decoder's own bound for a record: one information block.
  constexpr size_t kBlock = 4096;
  constexpr size_t kFormRoom = sizeof(MorphemeInfo::forms[0]);
  RecordFacts facts;
  if (coded[0] == 0) return facts;
  const uint8_t* end = coded + kBlock;
  uint32_t surfaceSize;
  size_t n = GetVarint(coded, end, &surfaceSize);
  if (n == 0 || surfaceSize > size_t(end - coded - n)) return facts;
  const uint8_t* p = coded + n + surfaceSize;
  if (p >= end || *p == kAttributesEnd) return facts;
  if (*p == kReadingFromSurface) {
    ++p;
  } else {
    uint32_t length;
    n = GetVarint(p, end, &length);
    if (n == 0 || length > size_t(end - p - n)) return facts;
    p += n + length;
  }
  while (p < end) {
    const uint8_t tag = *p;
    if (tag == kAttributesEnd) return facts;
    uint32_t length;
    n = GetVarint(p + 1, end, &length);
    if (n == 0 || length > size_t(end - p - 1 - n)) return facts;
    const uint8_t* data = p + 1 + n;
    if (tag == kTagPosCodes) {
      for (size_t i = 0; facts.detailedCode == 0 && i + 1 < length; i += 2) facts.detailedCode = Get16(data + i);
    } else if (tag == kTagForm) {
      if (!facts.form && length > 0 && data[0] != 0) {
        size_t cut = length;
        if (cut >= kFormRoom) {
          cut = 0;
          while (cut < length) {
            const size_t step = (pel::cp932::IsLeadByte(data[cut]) && cut + 1 < length) ? 2 : 1;
            if (cut + step > kFormRoom - 1) break;
            cut += step;
          }
        }
        facts.form = reinterpret_cast<const char*>(data);
        facts.formLength = static_cast<int32_t>(strnlen(facts.form, cut));
      }
    } else if (tag != kTagAnnotation && tag != kTagSubCodes && tag != kTagRaw && tag != kTagCandidates &&
               (tag < 15 || tag > 30)) {
      return facts;
    }
    // Nothing later changes the first code or the first form.
    if (facts.detailedCode != 0 && (facts.form || !wantForm || !IsVariantCode(facts.detailedCode))) return facts;
    p = data + length;
  }
  return facts;
}

}  // namespace

void NuvaUtil::MorphemeTextAt(const MorphemeEntry* entry, const char* surface, char* fold, int32_t room,
                              MorphemeText* out) {
  out->detailedCode = 0;
  const int32_t length = entry->length;
  if (entry->info) {
    const RecordFacts facts = ReadRecordFacts(entry->info, nlpenv::SpellVarInsensitive != 0);
    out->detailedCode = facts.detailedCode;
    if (nlpenv::SpellVarInsensitive && facts.form && IsVariantCode(facts.detailedCode)) {
      out->text = facts.form;
      out->length = facts.formLength;
      return;
    }
  }
  out->text = surface;
  out->length = length;
  // The folded form may be twice as long as the surface.
  if (length <= 0 || 2 * length > room) return;
  const uint32_t r = NormalizeWidthAndCase(surface, fold, static_cast<uint32_t>(length));
  if ((r & 0xFFFF) == kTextUnchanged) return;
  out->text = fold;
  out->length = static_cast<int32_t>(r);
}

void NuvaUtil::DecodeMorpheme(const MorphemeEntry* entry, MorphemeText* out) {
  MorphemeTextAt(entry, text_ + entry->offset, normalBuffer_, kBufferRoom, out);
}

void NuvaUtil::DecodeInTerm(const MorphemeEntry* entry, MorphemeText* out) {
  if (entry != decoded_) {
    DecodeMorpheme(entry, &decodedText_);
    decoded_ = entry;
  }
  *out = decodedText_;
}

bool NuvaUtil::AppendText(const MorphemeText& t, char* buffer, int32_t* joined, int32_t limit) {
  if (t.length < 0 || *joined + t.length >= limit) return false;
  std::memcpy(buffer + *joined, t.text, static_cast<size_t>(t.length));
  *joined += t.length;
  buffer[*joined] = '\0';
  return true;
}

bool NuvaUtil::Append(const MorphemeText& t, int32_t limit) { return AppendText(t, joinBuffer_, &joined_, limit); }

void NuvaUtil::SetCategory(MorphTerm* term, int32_t code, uint16_t detailed) const {
  const bool ignored = code == -1 || (code >= 5 && code <= 11 && !nlpenv::ParseProperNouns) ||
                       (IsNumeral(static_cast<uint16_t>(code)) && keepNumbersApart_) ||
                       (code == 445 && detailed != 875) || (code == 500 && nlpenv::IgnoreUnknownHiragana) ||
                       ((code == 501 || code == 506) && nlpenv::IgnoreUnknownKatakana) ||
                       ((code == 503 || code == 508) && nlpenv::IgnoreUnknownAlphabet) ||
                       (code == 504 && nlpenv::IgnoreUnknownKanji);
  if (ignored || !language_) {
    term->category = ignoredCategory_;
    term->termClass = ignoredClass_;
    return;
  }
  const int32_t category = language_->CategoryOfCode(code);
  term->category = static_cast<unsigned char>(category);
  const bool known = language_->categoryValues && category >= 0 && category < language_->CategoryCount();
  term->termClass = known ? static_cast<unsigned char>(language_->categoryValues[category] & 0xFF) : ignoredClass_;
}

int NuvaUtil::NextTerm(MorphTerm* term) {
  if (!AtMorpheme()) return 0;
  const MorphemeEntry* e = current_;
  MorphemeText t;
  decoded_ = nullptr;
  DecodeInTerm(e, &t);
  const int32_t L = t.length;
  uint16_t detailed = t.detailedCode;
  int32_t code = CodeOf(e);
  term->offset = OffsetOf(e);
  term->span = 0;
  joined_ = 0;
  int32_t K = 0;
  const char runClass = RunClassOf(text_ + e->offset, e->length, &K);
  const MorphemeEntry* next = e;

  if (nlpenv::AvoidKatakanaSubterm && runClass == '^') {
    int32_t previousK = -1;
    for (const MorphemeEntry* m = e;;) {
      int32_t k = K;
      if (m != e) {
        if (RunClassOf(text_ + m->offset, m->length, &k) != '^') break;
        if (!ShortKana(previousK) && !ShortKana(k)) break;
      }
      const uint16_t c = CodeOf(m);
      if (c >= 56 && c <= 58) break;
      MorphemeText mt;
      DecodeInTerm(m, &mt);
      if (!Append(mt, kBufferRoom)) break;
      term->span += SpanOf(m);
      previousK = k;
      next = ++m;
      if (IsEnd(m)) break;
    }
    if (joined_ > L) {
      code = MORPH_CODE_KATAKANA;
      detailed = 0;
    }
  }

  if (joined_ == 0 && runClass == 'A') {
    for (const MorphemeEntry* m = e; !IsEnd(m); ++m) {
      int32_t k;
      if (m != e && RunClassOf(text_ + m->offset, m->length, &k) != 'A') break;
      MorphemeText mt;
      DecodeInTerm(m, &mt);
      if (!Append(mt, kBufferRoom)) break;
      term->span += SpanOf(m);
      next = m + 1;
    }
    if (joined_ > L) {
      code = MORPH_CODE_LETTERS;
      detailed = 0;
    }
  }

  if (joined_ == 0 && !keepNumbersApart_ && nlpenv::AvoidNumberSubterm) {
    for (const MorphemeEntry* m = e; IsNumeral(CodeOf(m));) {
      const MorphemeEntry* s = m + 1;
      if (IsEnd(s)) break;
      const MorphemeEntry* n = s + 1;
      if (IsEnd(n) || !IsNumeral(CodeOf(n)) || !SeparatorCode(CodeOf(s))) break;
      if (joined_ + 2 * s->length > 253 || joined_ + 2 * n->length > 249) break;
      if (!IsNumberSeparator(text_ + s->offset, s->length)) break;
      const int32_t saved = joined_;
      MorphemeText part;
      bool fits = true;
      if (joined_ == 0) {
        DecodeInTerm(m, &part);
        fits = Append(part, kBufferRoom);
      }
      if (fits) {
        DecodeInTerm(s, &part);
        fits = Append(part, kBufferRoom);
      }
      if (fits) {
        DecodeInTerm(n, &part);
        fits = Append(part, kBufferRoom);
      }
      if (!fits) {
        joined_ = saved;
        break;
      }
      if (saved == 0) term->span += SpanOf(m);
      term->span += SpanOf(s) + SpanOf(n);
      m = n;
      next = n + 1;
    }
    if (joined_ > 0) code = MORPH_CODE_NUMERAL;
  }

  if (joined_ > 0) {
    term->text = joinBuffer_;
    term->length = joined_;
  } else {
    // Decoding the neighbours may have overwritten the first text.
    DecodeInTerm(e, &t);
    term->text = t.text;
    term->length = t.length;
    term->span = SpanOf(e);
    next = e + 1;
    if (detailed == 870 && code == 25 && nlpenv::ConvertAdverbToNoun) code = 1;
    if (detailed == 888 && nlpenv::IgnoreStopwords) code = -1;
  }
  SetCategory(term, code, detailed);
  term->code = static_cast<int16_t>(code);
  current_ = next;
  decoded_ = nullptr;
  return 1;
}

int NuvaUtil::CurrentMorpheme(MorphTerm* span) {
  if (!AtMorpheme()) return 0;
  const MorphemeEntry* e = current_;
  span->text = text_ + e->offset;
  span->length = e->length;
  span->offset = OffsetOf(e);
  span->span = SpanOf(e);
  const int32_t code = CodeOf(e);
  if (language_) {
    const int32_t category = language_->CategoryOfCode(code);
    span->category = static_cast<unsigned char>(category);
    const bool known = language_->categoryValues && category >= 0 && category < language_->CategoryCount();
    span->termClass = known ? static_cast<unsigned char>(language_->categoryValues[category] & 0xFF) : ignoredClass_;
  } else {
    span->category = ignoredCategory_;
    span->termClass = ignoredClass_;
  }
  span->code = static_cast<int16_t>(code);
  return 1;
}

int NuvaUtil::IsNumberSeparator(const char* bytes, int32_t length) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  if (length == 1) return b[0] == ',' || b[0] == '.' || b[0] == 0xA5;
  if (length == 2) return b[0] == 0x81 && (b[1] == 0x43 || b[1] == 0x44 || b[1] == 0x45);
  return 0;
}

char NuvaUtil::CharClass(const char* bytes, int32_t room, int32_t* length) {
  return ClassOfCharacter(bytes, room, length);
}

char NuvaUtil::RunClass(const char* bytes, int32_t length, int32_t* kanaCount) {
  return RunClassOf(bytes, length, kanaCount);
}

std::vector<std::string> NuvaUtil::KatakanaParts(const char* text, int32_t length) {
  int32_t kana = 0;
  if (!morphOpen || !text || length <= 0 || length >= kBufferRoom || RunClassOf(text, length, &kana) != '^')
    return {};
  const std::string copy(text, static_cast<size_t>(length));
  int16_t error = 0;
  const MorphemeEntry* list = AnalyzeText(copy.c_str(), &error);
  if (!list) return {};
  std::vector<std::string> parts;
  char fold[kBufferRoom];
  for (const MorphemeEntry* e = list; !IsEnd(e); ++e) {
    if (e->offset < 0 || e->length <= 0 || e->offset + e->length > length) return {};
    const char* surface = copy.data() + e->offset;
    if (!(e->code & MORPH_FLAG_DICTIONARY) || RunClassOf(surface, e->length, &kana) != '^' || kana < 2) return {};
    MorphemeText t;
    MorphemeTextAt(e, surface, fold, kBufferRoom, &t);
    if (t.length <= 0) return {};
    parts.emplace_back(t.text, static_cast<size_t>(t.length));
  }
  if (parts.size() < 2) parts.clear();
  return parts;
}

}  // namespace orvane
