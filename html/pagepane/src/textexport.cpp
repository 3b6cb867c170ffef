// The plain-text export of the laid-out page: text cells become characters, breaks CR LF,
// nested blocks (table cells and the like) their text with separators, collected in an output
// store of 16-bit characters.
#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

#include "pagepane/htmblock.h"

struct HtmTextExport {
  CHtmPagedStore out;
  const HtmStoreCalls* opened = nullptr;  // the calls the output store was opened with
  // Characters wait in small batches before they go to the store.
  HtmTextUnit waiting[66] = {};
  int waitingCount = 0;
  HtmTextUnit separator[2] = {13, 10};
  int separatorCount = 2;
  HtmCharAttr nestedItem{};
  bool failed = false;
  // The blocks exported so far: each once, so that a cell naming a block it lies in (or one
  // block twice) is passed over, and the object blocks after the root are those not yet given.
  std::unordered_set<int32_t> done;

  ~HtmTextExport() { out.Close(); }

  bool Begin(CHtmBlockStore& s, int mode) {
    failed = false;
    waitingCount = 0;
    done.clear();
    switch (mode) {
      case kHtmExportComma: separator[0] = 44, separatorCount = 1; break;
      case kHtmExportBlank: separator[0] = 32, separatorCount = 1; break;
      case kHtmExportTab: separator[0] = 9, separatorCount = 1; break;
      default: separator[0] = 13, separator[1] = 10, separatorCount = 2; break;
    }
    // A store opened again with other calls gets its output store from those.
    if (opened != s.calls_) {
      opened = nullptr;
      if (!s.calls_ || !out.Open(s.calls_, sizeof(HtmTextUnit))) return false;
      opened = s.calls_;
    }
    return out.Reset() && out.NewSlot() == 0;
  }
  bool Flush() {
    if (waitingCount && !out.Insert(0, out.Count(0), DWORD(waitingCount), waiting)) failed = true;
    waitingCount = 0;
    return !failed;
  }
  void Put(HtmTextUnit c) {
    if (waitingCount > 64 && !Flush()) return;
    waiting[waitingCount++] = c;
  }
  void Lines() {
    Put(13);
    Put(10);
  }
  DWORD Finish() { return Flush() ? out.Count(0) : 0; }

  // A nested block that has no text for the search and no child blocks (an image's) stands
  // in the text like an embedded object, and so does a hidden one: nothing of it is exported.
  static bool LeftOut(CHtmBlockStore& s, int32_t id) {
    HtmBlockEntry e;
    if (!s.ReadBlockEntry(id, &e)) return false;
    return (e.flags & kHtmBlockHidden) || (s.SearchEndOfBlock(id) <= 1 && s.GetChildCount(id) == 0);
  }

  // The positions [start, end) of the selected block; `atEnd` when `end` is the block's end.
  bool Walk(CHtmBlockStore& s, DWORD start, DWORD end, bool atEnd, int depth) {
    const int32_t id = s.Current();
    // Each cell's code is read once: the step to the next cell reads it (HtmNextTextPos).
    HtmTextUnit next = start < end ? s.HtmTextCharAt(start) : 0;
    for (DWORD p = start; p < end && !failed;) {
      const HtmTextUnit u = next;
      const DWORD here = p;
      p = here + 1;
      next = s.HtmTextCharAt(p);
      if (next == 31) {
        p = s.HtmNextTextPos(here);
        next = s.HtmTextCharAt(p);
      }
      if (u >= 32) {
        Put(u);
      } else if (u == 9) {
        Put(9);
      } else if (u == 10 || u == 12 || u == 13) {
        Lines();
      } else if (u >= 5 && u <= 7) {
        nestedItem = s.GetCharAttr(here);
        const int32_t nested = nestedItem.size;
        if (nested == id || nested == s.root_ || done.count(nested) || (nested != kHtmNone && LeftOut(s, nested)))
          continue;
        if (!Nested(s, nested, depth + 1)) return false;
        Lines();
        if (!s.SelectBlock(id)) return false;
        next = s.HtmTextCharAt(p);
      }
    }
    HtmBlockEntry e;
    if (atEnd && s.ReadBlockEntry(id, &e) && CHtmBlockStore::IsSearchableEntry(e))
      for (int i = 0; i < separatorCount; ++i) Put(separator[i]);
    return !failed;
  }

  bool Whole(CHtmBlockStore& s, int32_t id, int depth) {
    // A block that cannot be selected has nothing to give.
    if (!s.SelectBlock(id) || !s.FlushAppendBuffer()) return true;
    try {
      done.insert(id);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const DWORD end = DWORD(std::max<int32_t>(1, s.CurrentState().textLength));
    return Walk(s, s.HtmNextTextPos(0), end, true, depth);
  }

  // A nested block's own text, then its child blocks in list order.
  bool Nested(CHtmBlockStore& s, int32_t id, int depth) {
    HtmBlockEntry e;
    if (id == kHtmNone || depth > CHtmBlockStore::kMaxChain || !s.ReadBlockEntry(id, &e)) return true;
    if (!Whole(s, id, depth)) return false;
    std::vector<int32_t> kids;
    try {
      kids.resize(s.GetChildCount(id));
    } catch (const std::bad_alloc&) {
      return false;
    }
    kids.resize(kids.empty() ? 0 : s.ReadChildren(id, DWORD(kids.size()), kids.data()));
    for (int32_t k : kids) {
      HtmBlockEntry ke;
      if (k != id && !done.count(k) && s.ReadBlockEntry(k, &ke) && CHtmBlockStore::IsSearchableEntry(ke) &&
          !Whole(s, k, depth + 1))
        return false;
    }
    return true;
  }

  // The object blocks of `id` that no text exported so far named, each followed by CR LF and
  // its own object blocks; `lead` writes CR LF before the first.
  bool Objects(CHtmBlockStore& s, int32_t id, bool lead, int depth) {
    if (depth > CHtmBlockStore::kMaxChain) return true;
    std::vector<HtmObjectEntry> objects;
    try {
      objects.resize(s.GetObjectCount(id));
    } catch (const std::bad_alloc&) {
      return false;
    }
    objects.resize(objects.empty() ? 0 : s.ReadObjects(id, 0, DWORD(objects.size()), objects.data()));
    for (const HtmObjectEntry& o : objects) {
      if (o.block == id || o.block == s.root_) continue;
      if (!done.count(o.block) && !LeftOut(s, o.block)) {
        if (lead) Lines();
        lead = false;
        if (!Nested(s, o.block, depth + 1)) return false;
        Lines();
      }
      if (!Objects(s, o.block, false, depth + 1)) return false;
    }
    return !failed;
  }
};

DWORD CHtmBlockStore::ExportRangeText(int32_t block, DWORD from, DWORD to, int mode) {
  if (!export_) export_ = std::make_shared<HtmTextExport>();
  HtmTextExport& x = *export_;
  if (!x.Begin(*this, mode) || !SelectBlock(block) || !FlushAppendBuffer()) return 0;
  const DWORD end = DWORD(std::max<int32_t>(1, curState_.textLength));
  const DWORD after = to >= end ? end : HtmNextTextPos(to);
  const DWORD start = std::max(std::min(from, after), HtmNextTextPos(0));
  const DWORD stop = std::min(std::max(from, after), end);
  if (!x.Walk(*this, start, stop, stop == end, 0)) return 0;
  return x.Finish();
}

DWORD CHtmBlockStore::ExportAllText(int mode) {
  if (!export_) export_ = std::make_shared<HtmTextExport>();
  HtmTextExport& x = *export_;
  if (!x.Begin(*this, mode) || root_ == kHtmNone) return 0;
  if (!x.Whole(*this, root_, 0) || !x.Objects(*this, root_, true, 0)) return 0;
  return x.Finish();
}

DWORD CHtmBlockStore::ExportedCount() const { return export_ ? export_->out.Count(0) : 0; }

DWORD CHtmBlockStore::CopyExportedText(DWORD n, HtmTextUnit* out) {
  const DWORD k = std::min(n, ExportedCount());
  if (k == 0 || !out) return 0;
  return export_->out.Read(0, 0, k, out) == k ? k : 0;
}
