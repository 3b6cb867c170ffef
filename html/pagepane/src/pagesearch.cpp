// Page text search over the block store: a stack of (block, position) pairs walks the root's
// text, goes down into the blocks that nested-block cells name and through their child blocks,
// and compares folded text cells with the folded pattern.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "pagepane/htmblock.h"
#include "sundries32/sundries32.h"
#include "win32/beep.h"
#include "win32/windows.h"

namespace {

// Every 16-bit code folded under one mode, built on the first search in that mode.
const char16_t* FoldTable(int32_t mode) {
  thread_local int32_t built = -1;
  thread_local std::vector<char16_t> table;
  if (built != mode || table.size() != 0x10000) {
    table.assign(0x10000, 0);
    for (uint32_t c = 1; c < 0x10000; ++c) {
      const WCHAR in[2] = {WCHAR(c), 0};
      WCHAR out[2] = {0, 0};
      table[c] = SunConvertKana(out, in, 1, DWORD(mode)) == 1 ? char16_t(out[0]) : char16_t(c);
    }
    built = mode;
  }
  return table.data();
}

}  // namespace

bool CHtmBlockStore::IsSearchableEntry(const HtmBlockEntry& e) {
  return IsPlainChildEntry(e) && !(e.flags & kHtmBlockHidden);
}

DWORD CHtmBlockStore::SearchEndOfBlock(int32_t id) {
  HtmBlockEntry e;
  HtmBlockState st;
  if (id == cur_ && cur_ == root_) FlushAppendBuffer();
  if (!ReadBlockEntry(id, &e) || !ReadBlockState(id, &st)) return 0;
  if ((st.options & 2) || (e.flags & kHtmBlockHidden)) return 1;
  return DWORD(std::max<int32_t>(1, st.textLength));
}

// One search: the walk of the position stack in one direction.
struct HtmPageSearch {
  CHtmBlockStore& s;
  HtmSearchCursor& c;
  const bool back;
  const char16_t* fold;
  int32_t listOf = kHtmNone;
  std::vector<int32_t> list;

  HtmPageSearch(CHtmBlockStore& store, bool backwards)
      : s(store), c(store.search_), back(backwards), fold(FoldTable(store.search_.lead)) {}

  // A push beyond the used pairs, or of the root, is ignored.
  bool Push(int32_t block, int32_t pos) {
    HtmSearchPos& st = c.current;
    if (block == kHtmNone || block == s.root_ || st.level < 1 || st.level >= HtmSearchPos::kUsedPairs) return false;
    st.Block(st.level) = block;
    st.Pos(st.level) = pos;
    ++st.level;
    return true;
  }
  void Pop() {
    if (c.current.level > 1) --c.current.level;
  }
  int32_t StartPos(int32_t block) { return back ? int32_t(s.SearchEndOfBlock(block)) : 0; }

  // A block's child list, kept while the walk goes through its siblings.
  const std::vector<int32_t>& Children(int32_t parent) {
    if (listOf != parent) {
      listOf = kHtmNone;
      list.clear();
      const DWORD n = s.GetChildCount(parent);
      list.resize(n);
      list.resize(n ? s.ReadChildren(parent, n, list.data()) : 0);
      listOf = parent;
    }
    return list;
  }
  // The first searchable child of `parent` after `after` (the last before it, backwards);
  // with `after` none, the first (last) of the list.
  int32_t NextChild(int32_t parent, int32_t after) {
    const std::vector<int32_t>& kids = Children(parent);
    const int n = int(kids.size());
    int i = back ? n - 1 : 0;
    if (after != kHtmNone) {
      const auto at = std::find(kids.begin(), kids.end(), after);
      if (at == kids.end()) return kHtmNone;
      i = int(at - kids.begin()) + (back ? -1 : 1);
    }
    for (; i >= 0 && i < n; i += back ? -1 : 1) {
      HtmBlockEntry e;
      if (kids[size_t(i)] != parent && s.ReadBlockEntry(kids[size_t(i)], &e) && CHtmBlockStore::IsSearchableEntry(e))
        return kids[size_t(i)];
    }
    return kHtmNone;
  }

  // The nested blocks this search went down into: each once, so that cells naming a block
  // they lie in (or one block twice) cannot make the walk loop or multiply.
  std::unordered_set<int32_t> entered;
  bool OnStack(int32_t id) {
    for (int i = 0; i < c.current.level && i < HtmSearchPos::kPairs; ++i)
      if (c.current.Block(i) == id) return true;
    return false;
  }
  bool Encloses(int32_t id) {
    int32_t chain[CHtmBlockStore::kMaxChain];
    const int32_t n = s.GetBlockChain(s.cur_, chain);
    return std::find(chain, chain + n, id) != chain + n;
  }
  // The block a nested-block cell names, when it is to be searched: readable, not hidden, and
  // not one the walk is in or was in.
  int32_t NestedAt(DWORD p) {
    const int32_t id = s.ObjectAt(p);
    HtmBlockEntry e;
    if (id == kHtmNone || id == s.root_ || !s.ReadBlockEntry(id, &e) || (e.flags & kHtmBlockHidden) ||
        entered.count(id) || OnStack(id) || Encloses(id))
      return kHtmNone;
    return id;
  }
  // A nested block without text of its own for the search and without child blocks (an
  // image's block) stands in the text like an embedded object: a match runs across it.
  bool JumpOver(DWORD p) {
    const HtmTextUnit u = s.HtmTextCharAt(p);
    if (u < 5 || u > 7) return false;
    const int32_t id = s.ObjectAt(p);
    HtmBlockEntry e;
    if (id == kHtmNone || !s.ReadBlockEntry(id, &e) || (e.flags & kHtmBlockHidden)) return true;
    return s.SearchEndOfBlock(id) <= 1 && s.GetChildCount(id) == 0;
  }
  DWORD Next(DWORD p, DWORD end) {
    p = back ? s.HtmPrevTextPos(p) : s.HtmNextTextPos(p);
    for (int guard = 0; guard < 4096 && p >= 1 && p < end && JumpOver(p); ++guard)
      p = back ? s.HtmPrevTextPos(p) : s.HtmNextTextPos(p);
    return p;
  }

  // The rest of the pattern from the cell after (before) p; the other end of the match.
  bool MatchFrom(DWORD p, DWORD end, DWORD* other) {
    const int n = c.patternLength;
    DWORD q = p;
    for (int k = 1; k < n; ++k) {
      q = Next(q, end);
      if (q < 1 || q >= end) return false;
      const HtmTextUnit u = s.HtmTextCharAt(q);
      if (u < 32 || fold[u] != c.pattern[back ? n - 1 - k : k]) return false;
    }
    *other = q;
    return true;
  }

  // One step on the block on top of the stack: 1 when it found the pattern.
  int Step(int depth) {
    HtmSearchPos& st = c.current;
    const int top = st.level - 1;
    const int32_t id = st.Block(top);
    if (!s.SelectBlock(id)) {
      Pop();
      return 0;
    }
    const DWORD end = s.SearchEndOfBlock(id);
    const HtmTextUnit first = c.pattern[back ? c.patternLength - 1 : 0];
    DWORD p = DWORD(std::max<int32_t>(0, st.Pos(top)));
    p = back ? s.HtmPrevTextPos(std::min(p, end)) : (p >= end ? end : s.HtmNextTextPos(p));
    while (p >= 1 && p < end) {
      const HtmTextUnit u = s.HtmTextCharAt(p);
      if (u >= 32) {
        DWORD other = p;
        if (fold[u] == first && MatchFrom(p, end, &other)) {
          c.found[0] = id;
          c.found[1] = int32_t(std::min(p, other));
          c.found[2] = int32_t(std::max(p, other));
          st.Pos(top) = int32_t(p);
          return 1;
        }
      } else if (u >= 5 && u <= 7 && depth < HtmSearchPos::kUsedPairs) {
        const int32_t nested = NestedAt(p);
        if (nested != kHtmNone) {
          entered.insert(nested);
          st.Pos(top) = int32_t(p);
          const int before = st.level;
          const int32_t child = NextChild(nested, kHtmNone);
          if (child != kHtmNone) Push(child, StartPos(child));
          Push(nested, StartPos(nested));
          while (st.level > before)
            if (Step(depth + 1)) return 1;
          if (!s.SelectBlock(id)) {
            Pop();
            return 0;
          }
        }
      }
      p = back ? s.HtmPrevTextPos(p) : s.HtmNextTextPos(p);
    }
    // The block is done: the next searchable sibling (the previous, backwards) follows.
    Pop();
    HtmBlockEntry e;
    if (top > 0 && s.ReadBlockEntry(id, &e) && CHtmBlockStore::IsSearchableEntry(e)) {
      const int32_t sibling = NextChild(e.parent, id);
      if (sibling != kHtmNone) Push(sibling, StartPos(sibling));
    }
    return 0;
  }

  int Run() {
    c.mode = back ? 1 : 0;
    HtmSearchPos& st = c.current;
    const bool sane = st.level >= 1 && st.level <= HtmSearchPos::kUsedPairs && st.Block(0) == s.root_;
    if (back && sane && st.level == 1 && st.Pos(0) == 0) {
      st.Pos(0) = int32_t(s.SearchEndOfBlock(s.root_));
    } else if (!sane || (c.lastFound == 0 && c.lastMode == c.mode)) {
      if (s.cur_ == s.root_) s.FlushAppendBuffer();
      s.RestartSearch(false);
    }
    int found = 0;
    c.patternLength = std::min(c.patternLength, 256);
    if (c.patternLength > 0 && s.root_ != kHtmNone) {
      // Every step either finds, or pops the block it ran on; the root's failed step ends it.
      for (int guard = 0; guard < (1 << 22) && !found; ++guard) {
        const bool atRoot = st.level <= 1;
        found = Step(0);
        if (!found && atRoot) break;
      }
    }
    c.lastMode = c.mode;
    c.lastFound = found;
    if (found) {
      c.KeepPosition();
    } else {
      c.current = c.lastMatch;
      c.found[0] = c.found[1] = c.found[2] = kHtmNone;
    }
    return found;
  }
};

void CHtmBlockStore::SetFindPattern(bool matchCase, bool matchWidth, bool matchKana, const char* text) {
  int32_t mode = 0;
  if (!matchCase) mode |= SUN_FOLD_CASE;
  if (!matchWidth) mode |= SUN_FOLD_WIDTH;
  if (!matchKana) mode |= SUN_FOLD_KANA;
  search_.lead = mode;
  search_.patternLength = 0;
  search_.pattern[0] = 0;
  const int length = text ? int(std::min<size_t>(std::strlen(text), 1 << 20)) : 0;
  if (length == 0) return;
  std::vector<WCHAR> wide;
  try {
    wide.resize(size_t(length) + 1);
  } catch (const std::bad_alloc&) {
    return;
  }
  const int n = std::min(256, SunSjisToWide(text, length, wide.data(), length, 0));
  wide[size_t(std::max(0, n))] = 0;
  search_.patternLength = SunConvertKana(reinterpret_cast<WCHAR*>(search_.pattern), wide.data(), n, DWORD(mode));
}

// Without memory for its bookkeeping a search finds nothing, and the record is as it was.
static int RunSearch(CHtmBlockStore& store, HtmSearchCursor& c, bool back) {
  const HtmSearchCursor was = c;
  try {
    return HtmPageSearch(store, back).Run();
  } catch (const std::bad_alloc&) {
    c = was;
    c.found[0] = c.found[1] = c.found[2] = kHtmNone;
    return 0;
  }
}
int CHtmBlockStore::SearchForward() { return RunSearch(*this, search_, false); }
int CHtmBlockStore::SearchBackward() { return RunSearch(*this, search_, true); }

int CHtmBlockStore::FindText(int direction, HtmFindMatch* out) {
  // Looked up once: a find after another (find next) would look the program's resources
  // through for them each time.
  static const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT), arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(wait);
  search_.mode = direction;
  const int found = direction ? SearchBackward() : SearchForward();
  if (out) *out = {search_.found[0], search_.found[1], search_.found[2]};
  if (!found) Beep(768, 50);
  SetCursor(arrow);
  return found;
}
