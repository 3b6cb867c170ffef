// The lattice analysis: chunking, dictionary and character-run nodes, links, the best-first
// search, the unknown-word refinements and the output of the result list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chars.h"
#include "library.h"
#include "morph/dicformat.h"
#include "morph/kana.h"

namespace morphkit {
namespace {

using morph::dic::kCodeMask;

constexpr size_t kMaxNodes = 800;
constexpr size_t kMaxLinks = 1800;
constexpr size_t kMaxPathEntries = 300;
constexpr size_t kPositions = 102;
constexpr int kWindow = 100;

struct Node {
  int16_t start, length;
  uint16_t code, value;
  int16_t nextSameStart, nextInBucket, alternative;
};
// A node as linking reads it, kept in start order: what the connection tests and the step
// cost need of it, worked out once.
struct LinkNode {
  int16_t node;  // in the node table
  int16_t end;
  uint16_t value;    // connection value, 0 none
  uint16_t code;     // grammatical code (low 9 bits)
  uint16_t row;      // of the code in Connections
  int16_t runCost;   // added for a run node, by its length
  uint8_t cls;       // grammar class, Dictionary::kOutsideClass outside the cost matrix
  uint8_t costFlags; // kStep* below
  uint16_t unused = 0;  // 16 bytes: a node's place in a table is a shift
};
static_assert(sizeof(LinkNode) == 16);
static_assert(morph::dic::kClassCount < 255);
constexpr uint8_t kStepBonus = 1, kStepZero = 2, kStepBracket = 4, kStepRun = 8, kStepFromBonus = 16;
// A link keeps the step cost to its target, which depends on the two nodes only.
struct Link {
  int16_t target;
  int16_t cost;
};
struct PathEntry {
  int16_t node, previous;
  int32_t cost;
  uint16_t opened;  // when it was put into the open set last
  bool open;
};
// The open set gives the cheapest entry first and, among equal costs, the one opened first. A
// mark whose entry was opened again since is passed over. Each link is followed at most once,
// so openings fit their 16 bits.
//
// It is a ring of buckets, one a cost, each a queue in opening order: an entry's cost is the
// taken entry's plus one step, and a step costs at most 10150, so the open costs lie within
// one turn of the ring from the cost taken last, and a queue's order is that of the openings.
// Filled buckets are found through two levels of bit sets.
struct OpenMark {
  int16_t entry;
  uint16_t opened;
  int16_t next;  // in its bucket, -1 for the last
};
constexpr size_t kMaxMarks = kMaxLinks + 2;
constexpr size_t kCostBuckets = 16384;
constexpr int32_t kDearestStep = 10150;
static_assert(kDearestStep < int32_t(kCostBuckets) && kCostBuckets % 4096 == 0);
static_assert(kMaxLinks + 1 < 0xFFFF && kMaxPathEntries < 0xFFFF);

enum class ChunkResult { Ok, Failed, ReadError };

// All analysis state is static and reused by every call.
struct Analysis {
  // The chunk.
  uint8_t bytes[kPositions + 2];
  uint16_t classes[kPositions + 2];
  int16_t source[kPositions + 2];  // input offset (from the consumed offset) of each byte
  int length = 0;
  int endState = 0;  // 0 cut inside the text, 1 cut after punctuation, 2 final
  // The lattice.
  Node nodes[kMaxNodes + 1];  // the last a spare, whose next node in its start list is never read
  size_t nodeCount = 0;
  // A dictionary node's own entry and those after it, as its look-up found them (the blocks
  // stay loaded); nullptr where the output looks them up again and takes the alternative.
  const uint8_t* nodeEntries[kMaxNodes];
  uint32_t nodeEntriesSize[kMaxNodes];
  int16_t startHead[kPositions], startTail[kPositions];
  // Nodes by start and length, for the test of equal nodes: chains of nodes whose start and
  // length fall in one bucket.
  static constexpr size_t kBuckets = 256;
  int16_t bucketHead[kBuckets];
  uint8_t marks[kPositions];  // bit 2 a word of 441 to 445 ends here, bit 4 one starts here
  uint64_t wordStarts[2];     // where a word may start: a class change or a word's end
  // Links: the nodes in start order, and each node's links as one range of the table.
  LinkNode byStart[kMaxNodes];
  int16_t startBegin[kPositions + 1];
  int16_t linkBegin[kMaxNodes], linkEnd[kMaxNodes];
  Link links[kMaxLinks + 1];  // the last a spare, written by a candidate that is not kept
  size_t linkCount = 0;
  // Whether a node is linked to, by its place in byStart: the linking writes it in the order it
  // reads the followers, without waiting for their node numbers. Not bool: stores of a byte
  // would let nothing stay in registers.
  uint32_t isTarget[kMaxNodes];
  PathEntry entries[kMaxPathEntries];
  size_t entryCount = 0;
  int16_t entryOf[kMaxNodes];
  // The cost of each node's entry; that of a node never reached is above every path's, that
  // of a node whose links may not be followed (it has no links of its own and does not end the
  // chunk) is below. Set first by the linking.
  int32_t bestCost[kMaxNodes];
  // The search in start order (SearchInOrder): each node's cheapest cost, the node and link it
  // is reached from, whether the best-first search might take another route at that cost, and
  // which nodes the count of entries has met (those marked with the stamp).
  int32_t orderCost[kMaxNodes];
  int16_t orderFrom[kMaxNodes];
  int16_t orderLink[kMaxNodes];  // the link from orderFrom
  uint8_t orderTie[kMaxNodes];
  uint32_t reachedMark[kMaxNodes];
  uint32_t reachedStamp = 0;
  OpenMark marksOpen[kMaxMarks + 1];  // the last a spare, whose next mark is never read
  size_t markCount = 0;  // also the openings so far
  struct Bucket {
    int16_t first, last;
  } buckets[kCostBuckets];  // valid where `filled` says
  uint64_t filled[kCostBuckets / 64];
  uint64_t filledWords[kCostBuckets / 4096];  // which words of `filled` are not 0
  uint32_t takenBucket = 0;  // of the cost taken last
  int16_t path[kMaxNodes];
  size_t pathLength = 0;
  // Across chunks.
  size_t consumed = 0;
  uint16_t carried = 0;
  size_t resultCount = 0;
  size_t infoBlock = 0, infoUsed = 0;
};

Analysis& A() {
  static Analysis a;
  return a;
}

bool Lead(uint8_t c) { return morph::kana::IsLeadByte(c); }
int CharLength(const Analysis& a, int p) { return (a.classes[p] & kFirstByte) ? 2 : 1; }
uint16_t ClassAt(const Analysis& a, int p) { return a.classes[p] & kClassMask; }
bool IsHiragana(const Analysis& a, int p) { return p < a.length && ClassAt(a, p) == 7; }
bool IsKanji(const Analysis& a, int p) { return p >= 0 && p < a.length && ClassAt(a, p) == 8; }
uint16_t CharAt(const Analysis& a, int p) {
  return (a.classes[p] & kFirstByte) ? uint16_t((a.bytes[p] << 8) | a.bytes[p + 1]) : a.bytes[p];
}
bool IsOneOf(uint16_t ch, const char* set) {
  for (size_t i = 0; set[i] && set[i + 1]; i += 2)
    if (ch == uint16_t((uint8_t(set[i]) << 8) | uint8_t(set[i + 1]))) return true;
  return false;
}
// Characters that seldom begin a word.
const char* const kNonInitial = "をんぁぃぅぇぉゃゅょっー";

// ---------------------------------------------------------------------------------- chunking

enum class ChunkBuild { Ok, Invalid };

ChunkBuild BuildChunk(Analysis& a, const uint8_t* text, int window, bool* textEnded) {
  int L = 0;
  size_t i = 0;
  int lastPunctuation = -1;
  *textEnded = false;
  for (;;) {
    const uint8_t c = text[i];
    if (c == 0 || c == '\n') {
      *textEnded = true;
      break;
    }
    if (Lead(c)) {
      const uint8_t d = text[i + 1];
      if (!pel::cp932::IsTrailByte(d)) return ChunkBuild::Invalid;
      if (L + 2 > window) break;
      uint16_t cls = DoubleByteClass(c, d);
      uint16_t first = cls | kFirstByte, second = cls | kSecondByte;
      if (L >= 2) {
        const uint16_t before = ClassAt(a, L - 1);
        if (((cls == 1 || cls == 10) && (before == 6 || before == 7)) || (cls == 9 && before == 8)) {
          first = a.classes[L - 2];
          second = a.classes[L - 1];
        }
      }
      a.bytes[L] = c;
      a.bytes[L + 1] = d;
      a.classes[L] = first;
      a.classes[L + 1] = second;
      a.source[L] = a.source[L + 1] = int16_t(i);
      L += 2;
      i += 2;
      if (cls == 12 || cls == 13) lastPunctuation = L;
      continue;
    }
    // A run of single-byte characters of one class, converted to full-width.
    const uint16_t cls = SingleByteClass(c);
    size_t j = i;
    while (j - i < 200 && text[j] && text[j] != '\n' && !Lead(text[j]) && SingleByteClass(text[j]) == cls) ++j;
    struct Out {
      uint16_t full;
      uint8_t byte;
      size_t used, from;
    };
    Out out[200];
    size_t outCount = 0, outBytes = 0, from = i;
    morph::kana::ToFullWidthRun(std::string_view(reinterpret_cast<const char*>(text + i), j - i),
                                [&](uint16_t full, uint8_t byte, size_t used) {
                                  out[outCount++] = {full, byte, used, from};
                                  from += used;
                                  outBytes += full ? 2 : 1;
                                });
    size_t take = outCount;
    if (L + int(outBytes) > window) {
      if (L > 0) break;
      size_t bytes = 0;
      take = 0;
      while (take < outCount && int(bytes + (out[take].full ? 2 : 1)) <= window) bytes += out[take++].full ? 2 : 1;
    }
    for (size_t k = 0; k < take; ++k) {
      const Out& o = out[k];
      if (o.full) {
        a.bytes[L] = uint8_t(o.full >> 8);
        a.bytes[L + 1] = uint8_t(o.full);
        a.classes[L] = cls | kFirstByte;
        a.classes[L + 1] = cls | kSecondByte;
        a.source[L] = a.source[L + 1] = int16_t(o.from);
        L += 2;
      } else {
        a.bytes[L] = o.byte;
        a.classes[L] = cls;
        a.source[L] = int16_t(o.from);
        L += 1;
      }
      if (cls == 0x10C || cls == 0x10D) lastPunctuation = L;
      i = o.from + o.used;
    }
    if (take < outCount) break;
  }
  a.source[L] = int16_t(i);
  a.classes[L] = 0;
  a.bytes[L] = 0;
  a.length = L;
  if (*textEnded) {
    a.endState = 2;
    return ChunkBuild::Ok;
  }
  if (lastPunctuation > 0) {
    a.endState = 1;
    a.length = lastPunctuation;
    return ChunkBuild::Ok;
  }
  a.endState = 0;
  int cut = -1;
  for (int p = 0; p < L && cut < 0; p += CharLength(a, p))
    if (CharAt(a, p) == 0x82F0) cut = p + 2;  // after the first "を"
  if (cut < 0) {
    int last = -1;
    for (int p = 0; p < L; p += CharLength(a, p))
      if ((ClassAt(a, p) & 0xFF) >= 11) last = p + CharLength(a, p);
    if (last >= 20) cut = last;
  }
  if (cut < 0) {
    // At the end of a hiragana run, skipping runs that end in a character that seldom ends a word.
    auto previousChar = [&](int p) { return (p >= 2 && (a.classes[p - 1] & kSecondByte)) ? p - 2 : p - 1; };
    int p = L;
    for (;;) {
      while (p > 0 && IsHiragana(a, previousChar(p))) p = previousChar(p);
      while (p > 0 && !IsHiragana(a, previousChar(p))) p = previousChar(p);
      if (p <= 0) break;
      const uint16_t ch = CharAt(a, previousChar(p));
      if (IsOneOf(ch, kNonInitial) || IsOneOf(ch, "かご")) continue;
      break;
    }
    if (p >= 20) cut = p;
  }
  if (cut > 0) a.length = cut;
  return ChunkBuild::Ok;
}

// ----------------------------------------------------------------------------------- lattice

int16_t& Bucket(Analysis& a, int start, int length) {
  return a.bucketHead[size_t(start * 31 + length) % Analysis::kBuckets];
}

// Whether a node of this start and length exists.
bool HasSpan(Analysis& a, int start, int length) {
  for (int16_t n = Bucket(a, start, length); n >= 0; n = a.nodes[n].nextInBucket)
    if (a.nodes[n].start == start && a.nodes[n].length == length) return true;
  return false;
}

// Adds a node that has no equal; false on overflow.
bool AppendNode(Analysis& a, int start, int length, uint16_t code, uint16_t value, int alternative) {
  int16_t& bucket = Bucket(a, start, length);
  if (a.nodeCount >= kMaxNodes) {
    ReportFormat("entry_node(): num_node = %d\n", int(a.nodeCount));
    return false;
  }
  const int16_t index = int16_t(a.nodeCount++);
  a.nodes[index] = {int16_t(start), int16_t(length), code, value, -1, bucket, int16_t(alternative)};
  bucket = index;
  a.nodeEntries[index] = nullptr;
  // Without branches, a start's first node being no likelier than a later one.
  const int16_t tail = a.startTail[start];
  a.nodes[tail >= 0 ? tail : int16_t(kMaxNodes)].nextSameStart = index;
  a.startHead[start] = tail >= 0 ? a.startHead[start] : index;
  a.startTail[start] = index;
  return true;
}

// Adds a node unless an equal one exists; false on overflow.
bool AddNode(Analysis& a, int start, int length, uint16_t code, uint16_t value, int alternative) {
  for (int16_t n = Bucket(a, start, length); n >= 0; n = a.nodes[n].nextInBucket) {
    const Node& x = a.nodes[n];
    if (x.start == start && x.length == length && (x.code & kCodeMask) == (code & kCodeMask)) return true;
  }
  return AppendNode(a, start, length, code, value, alternative);
}

static_assert(kPositions <= 128);
void MarkWordStart(Analysis& a, int p) { a.wordStarts[unsigned(p) / 64] |= uint64_t(1) << (unsigned(p) % 64); }
// The first position from p on where a word may start, or `end`: a loop over a byte a
// position would stop at places hard to foretell.
int NextWordStart(const Analysis& a, int p, int end) {
  if (p >= end) return end;
  const unsigned first = unsigned(p) / 64;
  for (unsigned w = first; w < 2; ++w) {
    const uint64_t bits = a.wordStarts[w] & (w == first ? ~uint64_t(0) << (unsigned(p) % 64) : ~uint64_t(0));
    if (bits) return std::min(end, int(w * 64) + __builtin_ctzll(bits));
  }
  return end;
}

bool InRange(uint16_t code, int lo, int hi) { return (code & kCodeMask) >= lo && (code & kCodeMask) <= hi; }

// Latin letters of either width: a run of them is one word, as the character classes group it
// (the dictionary holds each letter as a symbol, which read "mount" as five morphemes and "X" as
// no word). A dictionary word is taken only where it spans the run, or reaches past it
// (Ｔシャツ).
bool IsLetterClass(uint16_t cls) { return (cls & 0xFF) == 5; }
int PreviousCharacter(const Analysis& a, int p) { return (p >= 2 && (a.classes[p - 1] & kSecondByte)) ? p - 2 : p - 1; }
// Whether a word starting or ending at p would cut a letter run.
bool InsideLetterRun(const Analysis& a, int p) {
  if (p <= 0 || p >= a.length) return false;
  const uint16_t cls = ClassAt(a, p);
  return IsLetterClass(cls) && ClassAt(a, PreviousCharacter(a, p)) == cls && !(a.classes[p] & kSplitMark);
}
bool SpansLetterRun(const Analysis& a, int s, int e) {
  if (!IsLetterClass(ClassAt(a, s))) return false;
  for (int p = s; p < e; p += CharLength(a, p))
    if (ClassAt(a, p) != ClassAt(a, s)) return false;
  return !InsideLetterRun(a, s) && !InsideLetterRun(a, e);
}
// Blanks are the blank run alone: a dictionary symbol for them would be a word ("DEF 3.14"
// gave a term of its blank once the letters before it were one word).
bool OnlyBlanks(const Analysis& a, int s, int e) {
  for (int p = s; p < e; p += CharLength(a, p))
    if ((ClassAt(a, p) & 0xFF) != 16) return false;
  return e > s;
}
constexpr uint16_t kAlphabetSymbol = 486;  // the dictionary's code of a letter alone

// Splits a long kanji run around dictionary words of the prefix, suffix, counter and numeral codes.
bool SplitKanjiRun(Analysis& a, int s, int end) {
  bool uncovered[kPositions];
  for (int p = s; p < end; ++p) uncovered[p] = true;
  int numeralEnd = -1;
  const size_t existing = a.nodeCount;
  for (size_t k = 2; k < existing; ++k) {
    const Node n = a.nodes[k];
    if (!(n.code & MORPH_FLAG_DICTIONARY) || n.start < s || n.start + n.length > end || !InRange(n.code, 1, 58)) continue;
    const int st = n.start, en = n.start + n.length;
    const uint16_t c = n.code & kCodeMask;
    bool ok = true;
    if (n.length == 2) {
      if (c == 22) numeralEnd = en;
      else if (c >= 56 && c <= 58 && st == numeralEnd) {}
      else if (c >= 34 && c <= 42 && st == s) {}
      else if (c >= 43 && c <= 58 && en == end) { if (st > s) ok = AddNode(a, s, st - s, 504, 0, 0); }
      else if (c >= 56 && c <= 58 && st == s && IsKanji(a, s - 1)) ok = AddNode(a, s + 2, end - s - 2, 504, 0, 0);
    } else {
      if (c >= 43 && c <= 58 && en == end && st - s >= 3) ok = AddNode(a, s, st - s, 504, 0, 0);
      else if (c >= 56 && c <= 58 && st == s && s > 0 && IsKanji(a, s - 1) && en < end)
        ok = AddNode(a, en, end - en, 500, 0, 0);
    }
    if (ok && st == s && en < end && c >= 1 && c <= 33) ok = AddNode(a, en, end - en, 504, 0, 0);
    if (!ok) return false;
    for (int p = st; p < en; ++p) uncovered[p] = false;
  }
  const int n = end - s;
  for (int p = s; p < end;) {
    if (!uncovered[p]) {
      ++p;
      continue;
    }
    int q = p;
    while (q < end && uncovered[q]) ++q;
    if ((n > 19 || q - p > 2) && !AddNode(a, p, q - p, 504, 0, 0)) return false;
    p = q;
  }
  return true;
}

ChunkResult LookupWords(Analysis& a, Dictionary& dic, int s, bool* found, int* pendingStart, int* pendingEnd, int mode) {
  *found = false;
  size_t m = 0;
  PrefixWalk walk(dic, a.bytes + s, size_t(a.length - s));
  if (walk.Longest(&m) == Found::ReadError) return ChunkResult::ReadError;
  for (int e = s + int(m); e > s; e -= (e - 2 >= s && (a.classes[e - 1] & kSecondByte)) ? 2 : 1) {
    const uint8_t* entries;
    size_t size;
    if (InsideLetterRun(a, e)) continue;
    const Found f = walk.Lookup(size_t(e - s), &entries, &size);
    if (f == Found::ReadError) return ChunkResult::ReadError;
    if (f == Found::No) continue;
    // A letter run is a noun of the dictionary or the run itself, a word of its own ("X" in
    // "X の設定", "M" in "M4"): not a letter symbol, nor a unit unless a number is before it (5km).
    const bool wholeRun = SpansLetterRun(a, s, e);
    const bool blanks = OnlyBlanks(a, s, e);
    const uint16_t before = s > 0 ? ClassAt(a, PreviousCharacter(a, s)) : 0;
    const bool afterNumber = before == 3 || before == 0x108;
    // When no node had this start and length before, the record's own codes are all an
    // equal node can have: a set of them replaces the walk over the span's nodes.
    const bool fresh = !HasSpan(a, s, e - s);
    uint64_t codesSeen[morph::dic::kCodeCount / 64] = {};
    bool wordEnds = false;  // a word may start at e: marked once for all the entries
    EntryView v;
    const uint8_t* next = entries;
    for (size_t k = 0;; ++k) {
      const uint8_t* const entry = next;
      if (!NextEntry(&next, entries + size, &v)) break;
      const uint16_t code = uint16_t((v.code & (kCodeMask | MORPH_FLAG_ZERO_COST | MORPH_FLAG_BONUS)) | MORPH_FLAG_DICTIONARY);
      const uint16_t g = code & kCodeMask;
      if (blanks) continue;
      if (wholeRun && (g == kAlphabetSymbol || (g > 33 && !(afterNumber && g >= 43 && g <= 58)))) continue;
      *found = true;
      const size_t before = a.nodeCount;
      if (fresh) {
        const uint64_t bit = uint64_t(1) << (g % 64);
        if (!(codesSeen[g / 64] & bit)) {
          codesSeen[g / 64] |= bit;
          if (!AppendNode(a, s, e - s, code, v.value, int(k))) return ChunkResult::Failed;
        }
      } else if (!AddNode(a, s, e - s, code, v.value, int(k))) {
        return ChunkResult::Failed;
      }
      if (a.nodeCount > before) {
        a.nodeEntries[before] = entry;
        a.nodeEntriesSize[before] = uint32_t(entries + size - entry);
      }
      if (code & MORPH_FLAG_BONUS) {
        if (a.classes[s] == (kFirstByte | 11)) a.classes[s] |= kSplitMark;
        if (a.classes[e - 1] == (kSecondByte | 11)) a.classes[e] |= kSplitMark;
      }
      if (g >= 441 && g <= 445) {
        a.marks[s] |= 4;
        a.marks[e] |= 2;
      } else if (g == 22 && (ClassAt(a, s) == 8 || ClassAt(a, s) == 3)) {
        if (*pendingStart >= 0 && *pendingEnd == s) {
          *pendingEnd = e;
        } else if (*pendingStart >= 0 && *pendingEnd < s) {
          if (mode != 1 && mode != 2 && !AddNode(a, *pendingStart, *pendingEnd - *pendingStart, 22, 0, 0))
            return ChunkResult::Failed;
          *pendingStart = s;
          *pendingEnd = e;
        } else if (*pendingStart < 0) {
          *pendingStart = s;
          *pendingEnd = e;
        } else {
          *pendingEnd = std::max(*pendingEnd, e);
        }
        wordEnds = true;
      } else {
        wordEnds = true;
      }
    }
    if (wordEnds) MarkWordStart(a, e);
  }
  return ChunkResult::Ok;
}

ChunkResult BuildLattice(Analysis& a, Dictionary& dic, int mode) {
  const int L = a.length;
  a.nodeCount = 0;
  std::fill(a.bucketHead, a.bucketHead + Analysis::kBuckets, int16_t(-1));
  std::fill(a.startHead, a.startHead + kPositions, int16_t(-1));
  std::fill(a.startTail, a.startTail + kPositions, int16_t(-1));
  std::memset(a.marks, 0, sizeof a.marks);
  a.wordStarts[0] = a.wordStarts[1] = 0;
  const uint16_t startCode = a.carried > 492 ? a.carried : uint16_t(MORPH_CODE_CHUNK_START);
  AddNode(a, 0, 0, startCode, 0, 0);
  AddNode(a, L, 0, a.endState == 0 ? MORPH_CODE_CHUNK_END : MORPH_CODE_END, 0, 0);
  // Class changes, word by word in registers: a branch a position would be hard to foretell.
  static_assert(kPositions <= 128);
  uint64_t changes = L > 0 ? 1 : 0;
  for (int p = 1; p < std::min(L, 64); ++p) changes |= uint64_t(ClassAt(a, p) != ClassAt(a, p - 1)) << p;
  a.wordStarts[0] = changes;
  changes = 0;
  for (int p = 64; p < L; ++p) changes |= uint64_t(ClassAt(a, p) != ClassAt(a, p - 1)) << (p - 64);
  a.wordStarts[1] = changes;

  int pendingStart = -1, pendingEnd = -1;
  for (int p = 0; p < L;) {
    if (a.classes[p] & kSecondByte) {
      ++p;
      continue;
    }
    const uint16_t cls = ClassAt(a, p) & 0xFF;
    if (cls == 12 || cls == 13 || InsideLetterRun(a, p)) {
      p += CharLength(a, p);
      continue;
    }
    bool found;
    const ChunkResult r = LookupWords(a, dic, p, &found, &pendingStart, &pendingEnd, mode);
    if (r != ChunkResult::Ok) return r;
    if (!found) {
      p += CharLength(a, p);
    } else {
      p = NextWordStart(a, p + 1, L);
    }
  }
  if (mode != 1 && mode != 2 && pendingStart >= 0 &&
      !AddNode(a, pendingStart, pendingEnd - pendingStart, 22, 0, 0))
    return ChunkResult::Failed;

  // Character runs.
  struct Run {
    int start, end;
    uint16_t cls;
  };
  Run runs[kPositions];
  size_t runCount = 0;
  for (int p = 0; p < L;) {
    const uint16_t cls = ClassAt(a, p);
    int q = p + CharLength(a, p);
    while (q < L && ClassAt(a, q) == cls && !(a.classes[q] & kSplitMark)) q += CharLength(a, q);
    runs[runCount++] = {p, q, cls};
    if (const uint16_t code = RunCode(cls, mode)) {
      if (!AddNode(a, p, q - p, code, 0, 0)) return ChunkResult::Failed;
      if (cls == 0x111 && !AddNode(a, p, q - p, 509, 0, 0)) return ChunkResult::Failed;
      if (code == 504 && q - p > 4 && !SplitKanjiRun(a, p, q)) return ChunkResult::Failed;
    }
    p = q;
  }
  // Kanji, one of ガケッツノヵヶ, kanji: one kanji node over the three.
  for (size_t r = 0; r + 2 < runCount; ++r) {
    if (runs[r].cls != 8 || runs[r + 1].cls != 6 || runs[r + 2].cls != 8 || runs[r + 1].end - runs[r + 1].start != 2)
      continue;
    if (!IsOneOf(CharAt(a, runs[r + 1].start), "ガケッツノヵヶ")) continue;
    if (!AddNode(a, runs[r].start, runs[r + 2].end - runs[r].start, 504, 0, 0)) return ChunkResult::Failed;
  }
  return ChunkResult::Ok;
}

// The step flags of a node's code (all its bits): kStep* and whether it is a run of 500.
constexpr uint8_t kStepFromRunOf500 = 32;
constexpr uint8_t StepFlagsOf(uint32_t code) {
  const uint16_t g = code & kCodeMask;
  uint8_t flags = 0;
  if (code & MORPH_FLAG_BONUS) flags |= kStepBonus | kStepFromBonus;
  if ((code & MORPH_FLAG_BONUS) && (code & MORPH_FLAG_ZERO_COST)) flags |= kStepZero;
  if (!(code & MORPH_FLAG_BONUS) && (g == 494 || g == 495)) flags |= kStepBracket;
  if (code >= 500 && code <= 511) flags |= kStepRun | (code == 500 ? kStepFromRunOf500 : 0);
  return flags;
}
// For the codes below 0x2000, which hold every flag the analysis gives a node.
struct StepFlagTable {
  uint8_t of[0x2000];
};
constexpr StepFlagTable kStepFlags = [] {
  StepFlagTable t{};
  for (uint32_t code = 0; code < 0x2000; ++code) t.of[code] = StepFlagsOf(code);
  return t;
}();

// Written in place: a node built aside and copied as a whole waits for its parts' stores.
void MakeLinkNode(const Dictionary& dic, const Connections& conn, const Node& n, int16_t index, LinkNode& l) {
  l.node = index;
  l.end = int16_t(n.start + n.length);
  l.value = n.value;
  l.code = n.code & kCodeMask;
  l.row = conn.rowOf[l.code];
  l.cls = uint8_t(dic.StepClassOf(n.code));
  const uint8_t flags = n.code < 0x2000 ? kStepFlags.of[n.code] : StepFlagsOf(n.code);
  l.runCost = (flags & kStepRun) ? int16_t(((flags & kStepFromRunOf500) ? 150 : 100) * (n.length - 1)) : int16_t(0);
  l.costFlags = flags & uint8_t(~kStepFromRunOf500);
}

bool IsNumberCode(uint16_t code) { return code == 22 || code == 502 || code == 507; }

// Whether y may follow x by the connection tables.
bool MayFollow(const Connections& conn, const uint8_t* fineConn, const LinkNode& x, const LinkNode& y) {
  if (x.value && y.value) {
    // The values come from the dictionary's entries: one past the table never connects.
    const size_t at = size_t(x.value) * 32 + y.value / 8;
    return at < kFineConnArea && ((fineConn[at] >> (y.value % 8)) & 1);
  }
  return conn.Follows(x.row, y.code);
}

// The cost of the step from x to y, between 0 and 10150: the cost matrix at their grammar
// classes (10000 outside it, `xCosts` being x's row of Dictionary::StepRow), less for a
// dictionary word with the connection bonus, more for a bracket and by the length of a run.
int32_t StepCost(const int16_t* xCosts, const LinkNode& x, const LinkNode& y) {
  int32_t e = xCosts[y.cls];
  if (!y.costFlags) return e;
  if (y.costFlags & kStepBonus) e = (y.costFlags & kStepZero) ? 0 : std::max(e - 15, 0);
  else if (y.costFlags & kStepBracket) e += 150;
  if (y.costFlags & kStepRun) {
    e += y.runCost;
    if (e < 0 || e > 10000) e = 10000;
    if ((x.costFlags & kStepFromBonus) && e > 9700) e = 9700;
  }
  return e;
}

// Links x (node `i` of `nodes`) to the nodes from `j` to `jEnd` that may follow it, from
// links[count] on; the new count, or kMaxLinks + 1 on overflow. With `kValued`, x has a
// connection value and a follower's own value chooses its table: the test is made once per x.
template <bool kValued>
size_t LinkFollowers(Connections& conn, const uint8_t* fineConn, const int16_t* xCosts, const LinkNode* nodes,
                     int i, int j, int jEnd, Link* links, uint32_t* isTarget, size_t count) {
  const LinkNode& x = nodes[i];
  const uint64_t* const codeRow = conn.Row(x.row);
  const size_t fineAt = size_t(x.value) * 32;
  if (!kValued && (i < j || i >= jEnd) && count + size_t(jEnd - j) <= kMaxLinks) {
    // Nearly every x: no follower is x itself and the table cannot fill, so that the loop
    // tests neither. Its candidates are few (five on average): a plain loop.
    const LinkNode x0 = x;
    const uint8_t* const followers = conn.ByteRow(x.row);
    for (; j < jEnd; ++j) {
      const LinkNode& y = nodes[j];
      const uint32_t follows = followers[y.code];
      links[count] = {y.node, int16_t(StepCost(xCosts, x0, y))};
      isTarget[j] |= follows;
      count += follows;
    }
    return count;
  }
  // Without branches on whether y follows, which is hard to foretell: every candidate is
  // written, and kept by counting it.
  for (; j < jEnd; ++j) {
    const LinkNode& y = nodes[j];
    bool follows;
    if (kValued && y.value) {
      // The values come from the dictionary's entries: one past the table never connects.
      const size_t at = fineAt + y.value / 8;
      follows = at < kFineConnArea && ((fineConn[at] >> (y.value % 8)) & 1);
    } else {
      follows = (codeRow[y.code / 64] >> (y.code % 64)) & 1;
    }
    follows &= j != i;
    links[count] = {y.node, int16_t(StepCost(xCosts, x, y))};
    isTarget[j] |= uint32_t(follows);
    count += follows;
    if (count > kMaxLinks) return kMaxLinks + 1;
  }
  return count;
}

// A step costs at most 10150 and a path has at most one step per chunk byte and one from the
// chunk start, so path costs stay far below these bounds.
constexpr int32_t kUnreached = INT32_MAX, kNotFollowed = -1;
static_assert(int64_t(kDearestStep) * (kPositions + 1) < kUnreached);

// Links every node that starts the chunk or is linked to, in start order, to the nodes that
// may follow it. A node's links are read from the last made to the first.
bool BuildLinks(Analysis& a) {
  Library& library = State();
  const Dictionary& dic = library.dictionary;
  Connections& conn = library.connections;
  const int L = a.length;
  // The nodes by start, in node order within one start (the order of the start lists). A
  // node that runs past the chunk is never linked.
  int16_t* begin = a.startBegin;
  std::fill(begin, begin + L + 2, int16_t(0));
  std::memset(a.linkBegin, 0, sizeof a.linkBegin[0] * a.nodeCount);
  std::memset(a.linkEnd, 0, sizeof a.linkEnd[0] * a.nodeCount);
  for (size_t n = 0; n < a.nodeCount; ++n)
    if (a.nodes[n].start + a.nodes[n].length <= L) ++begin[a.nodes[n].start + 1];
  for (int p = 1; p <= L + 1; ++p) begin[p] = int16_t(begin[p] + begin[p - 1]);
  std::memset(a.isTarget, 0, sizeof a.isTarget[0] * size_t(begin[L + 1]));
  int16_t fill[kPositions];
  std::copy(begin, begin + L + 1, fill);
  for (size_t n = 0; n < a.nodeCount; ++n) {
    const Node& x = a.nodes[n];
    if (x.start + x.length <= L) MakeLinkNode(dic, conn, x, int16_t(n), a.byStart[fill[x.start]++]);
  }
  const uint8_t* const fineConn = library.fineConn;
  const LinkNode* const nodes = a.byStart;
  Link* const links = a.links;
  uint32_t* const isTarget = a.isTarget;
  size_t count = 0;
  for (int p = 0; p <= L; ++p) {
    for (int i = begin[p], iEnd = begin[p + 1]; i < iEnd; ++i) {
      const LinkNode x = nodes[i];
      if (p != 0 && !isTarget[i]) continue;
      const int16_t* xCosts = dic.StepRow(x.cls);
      // A blank separates words without being one: the word after it is weighed as if it
      // followed the word before ("ASCII から" reads から as the particle it is, not as a
      // noun after a blank). The cheapest word ending there stands for the one before. A number
      // is no such word: "1 行" keeps its noun, as a counter would be no term.
      int before[kMaxNodes / 4];
      size_t beforeCount = 0;
      if (x.code == MORPH_CODE_BLANK && p > 0) {
        for (int k = 0; k < begin[p] && beforeCount < std::size(before); ++k)
          if (nodes[k].end == p && isTarget[k] && nodes[k].cls != Dictionary::kOutsideClass &&
              !IsNumberCode(nodes[k].code) &&
              MayFollow(conn, fineConn, nodes[k], x))
            before[beforeCount++] = k;
      }
      a.linkBegin[x.node] = int16_t(count);
      if (beforeCount == 0) {
        count = x.value ? LinkFollowers<true>(conn, fineConn, xCosts, nodes, i, begin[x.end], begin[x.end + 1],
                                               links, isTarget, count)
                        : LinkFollowers<false>(conn, fineConn, xCosts, nodes, i, begin[x.end], begin[x.end + 1],
                                                links, isTarget, count);
        if (count > kMaxLinks) {
          a.linkCount = kMaxLinks;
          ReportFormat("entry_link() Overflow\n");
          return false;
        }
        a.linkEnd[x.node] = int16_t(count);
        continue;
      }
      for (int j = begin[x.end], jEnd = begin[x.end + 1]; j < jEnd; ++j) {
        const LinkNode& y = nodes[j];
        if (j == i || !MayFollow(conn, fineConn, x, y)) continue;
        if (count >= kMaxLinks) {
          a.linkCount = count;
          ReportFormat("entry_link() Overflow\n");
          return false;
        }
        int32_t cost = StepCost(xCosts, x, y);
        if (beforeCount > 0) {
          int32_t through = INT32_MAX;
          for (size_t k = 0; k < beforeCount; ++k) {
            const LinkNode& w = nodes[before[k]];
            through = std::min(through, StepCost(dic.StepRow(w.cls), w, y));
          }
          cost = through;
        }
        links[count++] = {y.node, int16_t(cost)};
        isTarget[j] = 1;
      }
      a.linkEnd[x.node] = int16_t(count);
    }
  }
  a.linkCount = count;
  // A link to a node without links of its own leads nowhere, unless that node ends the chunk.
  for (size_t n = 0; n < a.nodeCount; ++n) {
    const uint16_t g = a.nodes[n].code & kCodeMask;
    const bool live = (a.linkEnd[n] > a.linkBegin[n]) | (g == MORPH_CODE_END) | (g == MORPH_CODE_CHUNK_END);
    a.bestCost[n] = -int32_t(!live) | kUnreached;  // kNotFollowed (-1) when not live
  }
  return true;
}

// False when the open set is full, which nonnegative step costs never let happen.
[[gnu::always_inline]] inline bool InsertOpen(Analysis& a, int16_t entry) {
  if (a.markCount == kMaxMarks) {
    ReportFormat("get_path() Overflow\n");
    return false;
  }
  PathEntry& e = a.entries[entry];
  const int16_t m = int16_t(a.markCount++);
  e.opened = uint16_t(m);
  e.open = true;
  a.marksOpen[m] = {entry, e.opened, -1};
  // Without branches: whether the bucket holds marks already is hard to foretell.
  const uint32_t b = uint32_t(e.cost) % kCostBuckets;
  const uint64_t bit = uint64_t(1) << (b % 64);
  const uint64_t word = a.filled[b / 64];
  const bool had = word & bit;
  Analysis::Bucket& bucket = a.buckets[b];
  a.marksOpen[had ? bucket.last : int16_t(kMaxMarks)].next = m;
  bucket.first = had ? bucket.first : m;
  bucket.last = m;
  a.filled[b / 64] = word | bit;
  a.filledWords[b / 4096] |= uint64_t(1) << (b / 64 % 64);
  return true;
}

// The first filled bucket from `from` on round the ring; -1 when all are empty.
int32_t NextFilled(const Analysis& a, uint32_t from) {
  const size_t w = from / 64;
  if (const uint64_t bits = a.filled[w] & (~uint64_t(0) << (from % 64)))
    return int32_t(w * 64 + size_t(__builtin_ctzll(bits)));
  // The words after w, then once round to w itself for its buckets before `from`.
  constexpr size_t kSummaries = kCostBuckets / 4096;
  for (size_t step = 0; step <= kSummaries; ++step) {
    const size_t sw = (w / 64 + step) % kSummaries;
    uint64_t bits = a.filledWords[sw];
    if (step == 0) bits &= w % 64 == 63 ? 0 : ~uint64_t(0) << (w % 64 + 1);
    if (step == kSummaries) bits &= w % 64 == 63 ? ~uint64_t(0) : (uint64_t(1) << (w % 64 + 1)) - 1;
    if (bits) {
      const size_t word = sw * 64 + size_t(__builtin_ctzll(bits));
      return int32_t(word * 64 + size_t(__builtin_ctzll(a.filled[word])));
    }
  }
  return -1;
}

// The cheapest open entry, taken out of the open set; -1 when none is left.
int16_t TakeCheapest(Analysis& a) {
  for (;;) {
    const int32_t found = NextFilled(a, a.takenBucket);
    if (found < 0) return -1;
    const uint32_t b = uint32_t(found);
    a.takenBucket = b;
    const OpenMark mark = a.marksOpen[a.buckets[b].first];
    // Without branches: the first is read again only while the bucket is filled.
    a.buckets[b].first = mark.next;
    const uint64_t word = a.filled[b / 64] & ~(uint64_t(mark.next < 0) << (b % 64));
    a.filled[b / 64] = word;
    a.filledWords[b / 4096] &= ~(uint64_t(word == 0) << (b / 64 % 64));
    PathEntry& e = a.entries[mark.entry];
    if (e.open && e.opened == mark.opened) {
      e.open = false;
      return mark.entry;
    }
  }
}

bool Search(Analysis& a) {
  std::fill(a.entryOf, a.entryOf + a.nodeCount, int16_t(-1));
  a.entryCount = 1;
  a.entries[0] = {0, -1, 0, 0, false};
  a.entryOf[0] = 0;
  a.bestCost[0] = 0;
  a.markCount = 0;
  // Only the words the last search left filled are cleared: the whole set is 2 KB, which the
  // lattice building between two searches has pushed out of the cache.
  for (size_t sw = 0; sw < std::size(a.filledWords); ++sw) {
    for (uint64_t bits = a.filledWords[sw]; bits; bits &= bits - 1) a.filled[sw * 64 + size_t(__builtin_ctzll(bits))] = 0;
    a.filledWords[sw] = 0;
  }
  a.takenBucket = 0;
  InsertOpen(a, 0);
  for (int16_t current; (current = TakeCheapest(a)) >= 0;) {
    const int16_t node = a.entries[current].node;
    if (node == 1) {
      a.pathLength = 0;
      for (int16_t e = current; e >= 0; e = a.entries[e].previous) a.path[a.pathLength++] = a.entries[e].node;
      std::reverse(a.path, a.path + a.pathLength);
      return true;
    }
    const int32_t cost = a.entries[current].cost;
    for (int k = a.linkEnd[node] - 1; k >= a.linkBegin[node]; --k) {
      const int16_t target = a.links[k].target;
      const int32_t d = cost + a.links[k].cost;
      // Only a first or a strictly cheaper route counts.
      if (d >= a.bestCost[target]) continue;
      a.bestCost[target] = d;
      const int16_t seen = a.entryOf[target];
      if (seen < 0) {
        if (a.entryCount + 1 >= kMaxPathEntries) {
          ReportFormat("get_path() Overflow\n");
          return false;
        }
        const int16_t e = int16_t(a.entryCount++);
        // Its opening is stamped by InsertOpen.
        PathEntry& entry = a.entries[e];
        entry.node = target;
        entry.previous = current;
        entry.cost = d;
        a.entryOf[target] = e;
        if (!InsertOpen(a, e)) return false;
      } else {
        // A cheaper route: move the entry to its new place, also when it was taken already.
        a.entries[seen].previous = current;
        a.entries[seen].cost = d;
        if (!InsertOpen(a, seen)) return false;
      }
    }
  }
  return false;
}

// The best-first search's answer without its open set, where it can be told: every link goes
// from a node to one starting where it ends, so that nodes in start order are reached before
// they are left and their cheapest costs come from one pass. The best-first search takes the
// nodes cheaper than the chunk's end before the end (and those as dear, or not), a node from
// the first taken of those that reach it cheapest (the cheapest of them; between equals, the
// order of its open set decides, and it is asked instead), and fails once it has made
// kMaxPathEntries - 1 entries, one for each node reached from one taken.
enum class InOrder { Found, Failed, Undecided };

// Whether the best-first search takes u before w, two nodes SearchInOrder has reached: the
// cheaper first, between equals the one opened first, which is the one whose opener was taken
// first or, opened by one node, the one whose link comes first (the last made). -1 where a tie
// on the way leaves it open.
int TakenFirst(const Analysis& a, int16_t u, int16_t w) {
  for (size_t steps = 0; steps < kMaxNodes && u != w; ++steps) {
    if (a.orderCost[u] != a.orderCost[w]) return a.orderCost[u] < a.orderCost[w];
    if (u == 0 || w == 0) return u == 0;  // the start is taken first
    if (a.orderTie[u] || a.orderTie[w]) return -1;
    const int16_t pu = a.orderFrom[u], pw = a.orderFrom[w];
    if (pu == pw) return a.orderLink[u] > a.orderLink[w];
    u = pu;
    w = pw;
  }
  return -1;
}

InOrder SearchInOrder(Analysis& a) {
  const int16_t* const begin = a.startBegin;
  const LinkNode* const nodes = a.byStart;
  const int L = a.length;
  const size_t n = a.nodeCount;
  // Nodes that lead nowhere keep -1, below every cost, as in the best-first search.
  std::copy(a.bestCost, a.bestCost + n, a.orderCost);
  a.orderCost[0] = 0;
  a.orderFrom[0] = -1;
  size_t reached = 0;  // from any node: at least the entries
  for (int i = 0, iEnd = begin[L + 1]; i < iEnd; ++i) {
    const int16_t u = nodes[i].node;
    const int32_t cost = a.orderCost[u];
    if (cost < 0 || cost == kUnreached || u == 1) continue;
    // A node of no length would reach nodes before it in this order: only the chunk's start has none.
    if (u != 0 && a.nodes[u].length == 0) return InOrder::Undecided;
    for (int k = a.linkEnd[u] - 1; k >= a.linkBegin[u]; --k) {
      const int16_t v = a.links[k].target;
      const int32_t d = cost + a.links[k].cost;
      const int32_t was = a.orderCost[v];
      if (d < was) {
        reached += was == kUnreached;
        a.orderCost[v] = d;
        a.orderFrom[v] = u;
        a.orderLink[v] = int16_t(k);
        a.orderTie[v] = 0;
      } else if (d == was) {
        // Reached as cheaply again: from the one of the two taken first.
        const int first = a.orderTie[v] ? -1 : TakenFirst(a, u, a.orderFrom[v]);
        if (first == 1) {
          a.orderFrom[v] = u;
          a.orderLink[v] = int16_t(k);
        } else if (first < 0) {
          a.orderTie[v] = 1;
        }
      }
    }
  }
  const int32_t end = a.orderCost[1];
  if (end < 0 || end == kUnreached) return InOrder::Failed;  // the open set runs dry
  if (reached + 1 >= kMaxPathEntries) {
    // The entries: the nodes reached from those cheaper than the end, and at most those reached
    // from nodes as dear.
    if (++a.reachedStamp == 0) {
      std::fill(a.reachedMark, a.reachedMark + kMaxNodes, 0u);
      a.reachedStamp = 1;
    }
    size_t fewest = 0, most = 0;
    for (const bool dearest : {false, true})
      for (size_t u = 0; u < n; ++u) {
        const int32_t cost = a.orderCost[u];
        if (cost < 0 || cost > end || u == 1 || (cost == end) != dearest) continue;
        for (int k = a.linkBegin[u]; k < a.linkEnd[u]; ++k) {
          const int16_t v = a.links[k].target;
          if (v == 0 || a.bestCost[v] < 0 || a.reachedMark[v] == a.reachedStamp) continue;
          a.reachedMark[v] = a.reachedStamp;
          ++most;
          fewest += !dearest;
        }
      }
    if (fewest + 1 >= kMaxPathEntries) return InOrder::Failed;
    if (most + 1 >= kMaxPathEntries) return InOrder::Undecided;
  }
  a.pathLength = 0;
  for (int16_t v = 1; v != 0; v = a.orderFrom[v]) {
    if (a.orderTie[v] || a.pathLength >= kMaxNodes) return InOrder::Undecided;
    a.path[a.pathLength++] = v;
  }
  a.path[a.pathLength++] = 0;
  std::reverse(a.path, a.path + a.pathLength);
  return InOrder::Found;
}

bool FindPath(Analysis& a) {
  const InOrder result = SearchInOrder(a);
#ifndef NDEBUG
  // Builds with checks ask the best-first search as well: the two must agree on every chunk.
  if (result != InOrder::Undecided) {
    int16_t path[kMaxNodes];
    const size_t length = a.pathLength;
    std::copy(a.path, a.path + length, path);
    const bool found = Search(a);
    if (found != (result == InOrder::Found) ||
        (found && (length != a.pathLength || !std::equal(path, path + length, a.path)))) {
      std::fprintf(stderr, "morphkit: the searches in start order and best first disagree\n");
      std::abort();
    }
    return found;
  }
#endif
  if (result != InOrder::Undecided) return result == InOrder::Found;
  return Search(a);
}

// Second pass: cuts long unknown hiragana runs of the best path before particles.
bool RefineHiragana(Analysis& a, bool* added) {
  *added = false;
  const int L = a.length;
  int16_t noted[10];
  int16_t notedPrevious[10];
  size_t count = 0;
  for (size_t k = a.pathLength - 1; k > 1 && count < 10; --k) {
    const int16_t n = a.path[k - 1];
    const Node& x = a.nodes[n];
    if (n <= 1 || x.code != 500 || x.length < 3) continue;
    const int s = x.start, t = x.start + x.length;
    const uint16_t before = s > 0 ? ClassAt(a, s - 1) & 0xFF : 0;
    const uint16_t after = t < L ? ClassAt(a, t) & 0xFF : 0;
    if (x.length <= 20 &&
        ((s == 0 && t == L) || (s == 0 && t < L && after != 8 && after != 12 && after != 13) ||
         (s > 0 && before >= 11 && (t == L || after >= 11))))
      break;
    noted[count] = n;
    notedPrevious[count++] = a.path[k - 2];
  }
  if (count == 0) return true;
  *added = true;
  static const char* const kParticles = "やもをのがでにとはかてへ";
  auto skipped = [&](int from, int start, int end) {
    if (IsOneOf(CharAt(a, start), kNonInitial)) return true;
    return end - from == 2 && IsOneOf(CharAt(a, from), kParticles);
  };
  for (size_t k = 0; k < count; ++k) {
    Node& x = a.nodes[noted[k]];
    const int s = x.start, t = x.start + x.length;
    if (s > 0 && IsKanji(a, s - 1) && IsOneOf(CharAt(a, s), kNonInitial)) {
      const Node& prev = a.nodes[notedPrevious[k]];
      x.code = 0;
      if (!AddNode(a, prev.start, t - prev.start, 504, 0, 0)) return false;
    }
    for (int i = s; i < t; i += 2) {
      if (!(a.marks[i] & 2)) continue;
      for (int j = 2;; j += 2) {
        if (IsHiragana(a, i + j)) {
          if ((a.marks[i + j] & 4) && !skipped(i, i, i + j) && !AddNode(a, i, j, 510, 0, 0)) return false;
        } else {
          if (!skipped(i, i, i + j) && !AddNode(a, i, j, 510, 0, 0)) return false;
          break;
        }
        if (i + j >= L) break;
      }
    }
    for (int p = s + 2; p < t; p += 2)
      if ((a.marks[p] & 4) && !skipped(s, s, p) && !AddNode(a, s, p - s, 500, 0, 0)) return false;
    if (s > 0 && IsKanji(a, s - 1)) {
      int ks = s;
      while (ks > 0 && IsKanji(a, ks - 1)) ks -= 2;
      for (int p = s + 2; p <= t; p += 2) {
        if (!(a.marks[p] & 4)) continue;
        if (p - s == 2 && IsOneOf(CharAt(a, s), kParticles)) continue;
        if (!AddNode(a, ks, p - ks, 500, 0, 0)) return false;
      }
    }
  }
  return true;
}

// Third pass: katakana stretches of the best path read as loan words and compounds. The lattice
// weighs a path by its connections and not by its words, so a compound of known words is read
// well (ログ / デーモン) while a loan word that the dictionary lacks can come out as fragments
// (ス / レッド, エイ / リア / ス), as a word and a rest that is no word of its own (パーティ / ション:
// the dictionary knows ション as a given name only), or as one unknown run over a compound
// (ソリティアカードゲーム). A stretch stays as the path reads it when one dictionary word spans it,
// or when it reads as several nouns of two characters or more and unknown runs of three or more.
// Any other is read again as the dictionary's nouns of three characters or more with unknown
// runs of three characters or more between them, the fewest unknown bytes first, then the fewest
// pieces; an unknown run is never a word the dictionary holds, and a stretch with no noun inside
// is one unknown run (パーティション, スレッド, エイリアス / エントリー, ソリティア / カード / ゲーム).
// Pieces of one or two characters would be joined again by the engine's katakana joining, and
// short readings are the likeliest to be wrong.
bool IsCompoundNoun(uint16_t code) {
  switch (code & kCodeMask) {
    case 2: case 5: case 7: case 8: case 17: case 20: return true;
    default: return false;
  }
}
const char* const kKatakanaNonInitial = "ーァィゥェォャュョッヮヵヶン";  // they begin no word
constexpr int kShortestNoun = 4;  // bytes: two characters, on the path
constexpr int kPiece = 6;         // three characters, read again

ChunkResult RefineKatakana(Analysis& a, Dictionary& dic) {
  int16_t path[kMaxNodes];
  size_t length = 0;
  for (size_t k = 0; k < a.pathLength;) {
    const Node x = a.nodes[a.path[k]];
    const int s = x.start;
    const uint16_t cls = s < a.length ? ClassAt(a, s) : 0;
    // The path's nodes over the whole katakana run that begins here.
    size_t m = k;
    int t = -1;
    bool reads = true;
    if (k > 0 && k + 1 < a.pathLength && (cls == 6 || cls == 0x106) &&
        (s == 0 || ClassAt(a, PreviousCharacter(a, s)) != cls)) {
      int runEnd = s;
      while (runEnd < a.length && ClassAt(a, runEnd) == cls) runEnd += 2;
      for (t = s; m + 1 < a.pathLength && t < runEnd; ++m) {
        const Node& y = a.nodes[a.path[m]];
        if (y.start != t || t + y.length > runEnd) break;
        const bool word = y.code & MORPH_FLAG_DICTIONARY;
        reads = reads && (word ? IsCompoundNoun(y.code) && y.length >= kShortestNoun : y.length >= kPiece);
        t += y.length;
      }
      if (t != runEnd) t = -1;
    }
    const bool whole = m == k + 1;
    if (t < 0 || (whole && ((x.code & MORPH_FLAG_DICTIONARY) || x.length < 2 * kPiece)) || (reads && !whole)) {
      for (const size_t until = std::max(m, k + 1); k < until;) path[length++] = a.path[k++];
      continue;
    }
    // The best reading of [s, p) for each p and for the kind of its last piece (an unknown run,
    // a noun): the fewest unknown bytes, then the fewest pieces, then the fewest unknown runs
    // right after a noun (rests).
    struct Best {
      int rests = INT32_MAX / 2, unknown = 0, pieces = 0;
      int16_t from = -1, node = -1;
      uint8_t fromNoun = 0;
      bool Reached() const { return rests < INT32_MAX / 2; }
      bool Before(const Best& o) const {
        if (Reached() != o.Reached()) return Reached();
        if (unknown != o.unknown) return unknown < o.unknown;
        if (pieces != o.pieces) return pieces < o.pieces;
        return rests < o.rests;
      }
    };
    Best best[kPositions + 1][2];
    for (int p = s; p <= t; p += 2) best[p][0] = best[p][1] = Best{};
    best[s][0].rests = 0;
    bool spanned = false;
    // Whether [p, e) is a word of the dictionary, of any kind, for each e: an unknown run that is
    // one, or a rest after a noun that begins with one that is no noun (ション in パーティションタイプ),
    // is no word of its own.
    bool held[kPositions + 1];
    for (int p = s; p < t && !spanned; p += 2) {
      if ((best[p][0].rests >= INT32_MAX / 2 && best[p][1].rests >= INT32_MAX / 2) ||
          IsOneOf(CharAt(a, p), kKatakanaNonInitial))
        continue;
      size_t longest = 0;
      PrefixWalk walk(dic, a.bytes + p, size_t(t - p));
      if (walk.Longest(&longest) == Found::ReadError) return ChunkResult::ReadError;
      std::fill(held + p, held + t + 1, false);
      bool startsOther = false;
      for (int e = p + int(longest); e >= p + kPiece && !spanned; e -= 2) {
        if (e < t && IsOneOf(CharAt(a, e), kKatakanaNonInitial)) continue;
        const uint8_t* entries;
        size_t size;
        const Found f = walk.Lookup(size_t(e - p), &entries, &size);
        if (f == Found::ReadError) return ChunkResult::ReadError;
        if (f == Found::No) continue;
        held[e] = true;
        EntryView v;
        const uint8_t* next = entries;
        bool noun = false;
        for (const uint8_t* look = entries; !noun && NextEntry(&look, entries + size, &v);) noun = IsCompoundNoun(v.code);
        startsOther = startsOther || !noun;
        for (size_t j = 0;; ++j) {
          const uint8_t* const entry = next;
          if (!NextEntry(&next, entries + size, &v)) break;
          if (!IsCompoundNoun(v.code)) continue;
          if (p == s && e == t) {
            spanned = true;
            break;
          }
          const int kind = best[p][1].Before(best[p][0]) ? 1 : 0;
          const Best& b = best[p][kind];
          Best c{b.rests, b.unknown, b.pieces + 1, int16_t(p), -1, uint8_t(kind)};
          if (!c.Before(best[e][1]) || a.nodeCount >= kMaxNodes) break;
          const uint16_t code = uint16_t((v.code & (kCodeMask | MORPH_FLAG_ZERO_COST | MORPH_FLAG_BONUS)) | MORPH_FLAG_DICTIONARY);
          c.node = int16_t(a.nodeCount);
          if (!AppendNode(a, p, e - p, code, v.value, int(j))) return ChunkResult::Failed;
          a.nodeEntries[c.node] = entry;
          a.nodeEntriesSize[c.node] = uint32_t(entries + size - entry);
          best[e][1] = c;
          break;
        }
      }
      // Unknown runs of three characters or more, ending before a character that may begin a
      // word, after a noun (a rest) or not.
      for (int e = p + kPiece; e <= t && !spanned; e += 2) {
        if ((e < t && IsOneOf(CharAt(a, e), kKatakanaNonInitial)) || held[e]) continue;
        for (int kind = 0; kind < 2; ++kind) {
          const Best& b = best[p][kind];
          if (!b.Reached() || (kind == 1 && startsOther)) continue;
          Best c{b.rests + kind, b.unknown + (e - p), b.pieces + 1, int16_t(p), -1, uint8_t(kind)};
          if (c.Before(best[e][0])) best[e][0] = c;
        }
      }
    }
    struct Piece {
      int16_t node;  // -1: an unknown run
      int16_t end;
    };
    Piece pieces[kPositions];
    size_t count = 0;
    bool known = false;
    const int last = best[t][1].Before(best[t][0]) ? 1 : 0;
    if (!spanned && best[t][last].rests < INT32_MAX / 2) {
      for (int e = t, kind = last; e > s;) {
        const Best& b = best[e][kind];
        pieces[count++] = {b.node, int16_t(e)};
        known = known || b.node >= 0;
        e = b.from;
        kind = b.fromNoun;
      }
    }
    if (spanned || length + std::max<size_t>(count, 1) > kMaxNodes || a.nodeCount + count + 1 > kMaxNodes ||
        (whole && !known)) {
      for (; k < m; ++k) path[length++] = a.path[k];
      continue;
    }
    if (!known) {
      // No noun inside: the fragments are one unknown run.
      const int16_t node = int16_t(a.nodeCount);
      if (!AppendNode(a, s, t - s, cls == 6 ? 501 : 506, 0, 0)) return ChunkResult::Failed;
      path[length++] = node;
      k = m;
      continue;
    }
    std::reverse(pieces, pieces + count);
    int from = s;
    for (size_t j = 0; j < count; ++j) {
      int16_t node = pieces[j].node;
      if (node < 0) {
        node = int16_t(a.nodeCount);
        if (!AppendNode(a, from, pieces[j].end - from, cls == 6 ? 501 : 506, 0, 0)) return ChunkResult::Failed;
      }
      path[length++] = node;
      from = pieces[j].end;
    }
    k = m;
  }
  std::copy(path, path + length, a.path);
  a.pathLength = length;
  return ChunkResult::Ok;
}

// A numeral and a counter on the best path that the dictionary also holds together as a proper
// noun (九州, not 九 and 州) are read as that noun: the steps from numeral to counter are cheap,
// and the analyser does not weigh how rare the counter reading is.
void PreferProperNounOverCounter(Analysis& a) {
  size_t out = 0;
  for (size_t k = 0; k < a.pathLength; ++k) {
    a.path[out++] = a.path[k];
    if (k + 1 >= a.pathLength) continue;
    const Node& x = a.nodes[a.path[k]];
    const Node& y = a.nodes[a.path[k + 1]];
    if ((x.code & kCodeMask) != 22 || !InRange(y.code, 56, 58) || !(y.code & MORPH_FLAG_DICTIONARY) ||
        y.start != x.start + x.length || x.length != 2)
      continue;
    const int length = x.length + y.length;
    for (int16_t d = a.startHead[x.start]; d >= 0; d = a.nodes[d].nextSameStart) {
      const Node& w = a.nodes[d];
      const uint16_t g = w.code & kCodeMask;
      if ((w.code & MORPH_FLAG_DICTIONARY) && w.length == length && (g == 5 || g == 7 || g == 8)) {
        a.path[out - 1] = d;
        ++k;
        break;
      }
    }
  }
  a.pathLength = out;
}

// ------------------------------------------------------------------------------------ output

bool Grow(Library& L, size_t needed) {
  if (needed <= L.resultRoom) return true;
  if (needed > kMaxResults) {
    L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
    return false;
  }
  auto* p = static_cast<MorphemeEntry*>(L.heap->ReAlloc(L.results, needed * sizeof(MorphemeEntry)));
  if (!p) {
    Report(0, "ヒープ拡張エラー\n");
    L.errorSlot = MORPH_ERROR_MEMORY;
    return false;
  }
  L.results = p;
  L.resultRoom = needed;
  return true;
}

// Copies the surface and the attributes of a dictionary node into the information blocks.
ChunkResult WriteInfo(Analysis& a, Library& L, const Node& n, const uint8_t** info) {
  const size_t index = size_t(&n - a.nodes);
  const uint8_t* entries = a.nodeEntries[index];
  size_t size = a.nodeEntriesSize[index];
  // The entries kept start at the node's own (those before it were read as they are here).
  size_t alternative = 0;
  Found f = Found::Yes;
  if (!entries) {
    f = L.dictionary.Lookup(a.bytes + n.start, size_t(n.length), &entries, &size);
    alternative = size_t(n.alternative);
  }
  if (f == Found::ReadError) return ChunkResult::ReadError;
  EntryView v;
  if (f == Found::No || !NthEntry(entries, size, alternative, &v)) {
    L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
    return ChunkResult::Failed;
  }
  const size_t copied = std::min(v.attributeSize, kInfoBlockSize);
  // Where the block has room for every attribute byte they are descrambled into their place (the
  // bytes past the valid ones lie in the block's unused rest); else through a buffer.
  uint8_t buffer[kInfoBlockSize];
  const bool inPlace =
      L.infoBlocks[a.infoBlock] && a.infoUsed + 1 + size_t(n.length) + copied + 1 <= kInfoBlockSize;
  uint8_t* attrs = inPlace ? L.infoBlocks[a.infoBlock] + a.infoUsed + 1 + n.length : buffer;
  morph::dic::DescrambleCopy(attrs, v.attributes, copied);
  const size_t valid = ValidAttributeLength(attrs, copied);
  const size_t need = 1 + size_t(n.length) + valid + 1;
  if (need > kInfoBlockSize) {
    L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
    return ChunkResult::Failed;
  }
  if (a.infoUsed + need > kInfoBlockSize) {
    if (a.infoBlock + 1 >= kInfoBlocks) {
      L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
      return ChunkResult::Failed;
    }
    ++a.infoBlock;
    a.infoUsed = 0;
    if (!L.infoBlocks[a.infoBlock]) {
      L.infoBlocks[a.infoBlock] = static_cast<uint8_t*>(L.heap->Alloc(kInfoBlockSize));
      if (!L.infoBlocks[a.infoBlock]) {
        Report(0, "HEAP ERROR CHACE\n");
        L.errorSlot = MORPH_ERROR_MEMORY;
        return ChunkResult::Failed;
      }
    }
  }
  uint8_t* r = L.infoBlocks[a.infoBlock] + a.infoUsed;
  r[0] = uint8_t(n.length);
  std::memcpy(r + 1, a.bytes + n.start, size_t(n.length));
  if (!inPlace) std::memcpy(r + 1 + n.length, attrs, valid);
  r[need - 1] = morph::dic::kAttributesEnd;
  a.infoUsed += need;
  *info = r;
  return ChunkResult::Ok;
}

ChunkResult Output(Analysis& a, Library& L) {
  const size_t savedCount = a.resultCount, savedBlock = a.infoBlock, savedUsed = a.infoUsed;
  auto fail = [&](ChunkResult r) {
    a.resultCount = savedCount;
    a.infoBlock = savedBlock;
    a.infoUsed = savedUsed;
    return r;
  };
  const size_t morphemes = a.pathLength >= 2 ? a.pathLength - 2 : 0;
  if (!Grow(L, a.resultCount + morphemes + 1)) return fail(ChunkResult::Failed);
  uint16_t last = a.carried;
  for (size_t k = 1; k + 1 < a.pathLength; ++k) {
    const Node* n = &a.nodes[a.path[k]];
    MorphemeEntry& m = L.results[a.resultCount++];
    m.offset = int16_t(a.consumed + size_t(a.source[n->start]));
    m.length = int16_t(a.source[n->start + n->length] - a.source[n->start]);
    m.code = n->code;
    m.reserved = 0;
    m.info = nullptr;
    if (n->code == 501 || n->code == 504 || n->code == 506) {
      for (int16_t d = a.startHead[n->start]; d >= 0; d = a.nodes[d].nextSameStart) {
        const Node& w = a.nodes[d];
        if ((w.code & MORPH_FLAG_DICTIONARY) && w.length == n->length && InRange(w.code, 1, 33)) {
          m.code = w.code;
          n = &w;
          break;
        }
      }
    }
    if (n->code & MORPH_FLAG_DICTIONARY) {
      const ChunkResult r = WriteInfo(a, L, *n, &m.info);
      if (r != ChunkResult::Ok) return fail(r);
    }
    last = m.code;
  }
  a.carried = last;
  if (a.endState == 2) {
    MorphemeEntry& end = L.results[a.resultCount];
    end = {int16_t(a.consumed + size_t(a.source[a.length])), 0, MORPH_CODE_END, 0, nullptr};
  }
  return ChunkResult::Ok;
}

ChunkResult AnalyzeChunk(Analysis& a, Library& L) {
  ChunkResult r = BuildLattice(a, L.dictionary, L.mode);
  if (r != ChunkResult::Ok) return r;
  if (!BuildLinks(a) || !FindPath(a)) return ChunkResult::Failed;
  bool added;
  if (!RefineHiragana(a, &added)) return ChunkResult::Failed;
  if (added && (!BuildLinks(a) || !FindPath(a))) return ChunkResult::Failed;
  r = RefineKatakana(a, L.dictionary);
  if (r != ChunkResult::Ok) return r;
  PreferProperNounOverCounter(a);
  return Output(a, L);
}

}  // namespace
}  // namespace morphkit

using namespace morphkit;

extern "C" MorphemeEntry* Morph_AnalyzeText(const char* text, int16_t* error) {
  int16_t ignored;
  if (!error) error = &ignored;
  Library& L = State();
  if (L.openCount == 0 || !L.dictionary.open()) {
    *error = MORPH_ERROR_READ;
    return nullptr;
  }
  Analysis& a = A();
  a.consumed = 0;
  a.resultCount = 0;
  a.infoBlock = 0;
  a.infoUsed = 0;
  a.carried = 0;
  int window = kWindow;
  bool retry = false, first = true;
  const auto* input = reinterpret_cast<const uint8_t*>(text ? text : "");
  for (;;) {
    bool ended;
    if (BuildChunk(a, input + a.consumed, window, &ended) == ChunkBuild::Invalid) {
      *error = MORPH_ERROR_INVALID_CHAR;
      return nullptr;
    }
    if (a.length == 0 && ended) {
      if (first) {
        *error = MORPH_ERROR_CANNOT_ANALYSE;
        return nullptr;
      }
      L.results[a.resultCount] = {int16_t(a.consumed), 0, MORPH_CODE_END, 0, nullptr};
      *error = MORPH_OK;
      return L.results;
    }
    // Offsets are 16-bit: a text this long cannot be reported.
    if (a.consumed + size_t(a.source[a.length]) > 32767) {
      *error = MORPH_ERROR_CANNOT_ANALYSE;
      return nullptr;
    }
    const ChunkResult r = AnalyzeChunk(a, L);
    if (r == ChunkResult::ReadError) {
      *error = MORPH_ERROR_READ;
      return nullptr;
    }
    if (r == ChunkResult::Ok) {
      first = false;
      a.consumed += size_t(a.source[a.length]);
      if (retry) window = kWindow;
      if (a.endState == 2) {
        *error = MORPH_OK;
        return L.results;
      }
      continue;
    }
    window -= 10;
    if (window < 20) {
      if (retry) {
        // Table overflows leave no code of their own: the text cannot be analysed.
        if (L.errorSlot == MORPH_OK) L.errorSlot = MORPH_ERROR_CANNOT_ANALYSE;
        *error = L.errorSlot;
        return nullptr;
      }
      retry = true;
      window = kWindow;
    }
  }
}
