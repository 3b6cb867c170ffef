// Raw text line ends, and the points that named anchors and fragment names stand for.
#include "pagepane/htmrawtext.h"

#include <cstring>
#include <strings.h>

#include "pagepane/htmparser.h"

void HtmNormalizeLineEnds(char* text) {
  if (!text) return;
  // A CR LF or LF CR pair is one line end; any other CR or LF is one by itself.
  char* w = text;
  for (const char* r = text; *r; ++r) {
    const char c = *r;
    if (c != '\r' && c != '\n') {
      *w++ = c;
      continue;
    }
    if ((r[1] == '\r' || r[1] == '\n') && r[1] != c) ++r;
    *w++ = '\n';
  }
  *w = 0;
}

namespace {

// The store's current block comes back when the look-up is done.
struct KeepSelection {
  explicit KeepSelection(CHtmBlockStore& s) : store(s), id(s.Current()) {}
  ~KeepSelection() {
    if (id != kHtmNone) store.SelectBlock(id);
  }
  CHtmBlockStore& store;
  int32_t id;
};

}  // namespace

bool HtmIsBlockShown(CHtmBlockStore& store, int32_t id) {
  // Parents are bounded by the table; a loop in a damaged chain ends the walk unshown.
  for (int depth = 0; id != kHtmNone && id >= 0 && depth < CHtmBlockTable::kSlots * CHtmBlockTable::kChunks; ++depth) {
    HtmBlockEntry e;
    if (!store.ReadBlockEntry(id, &e)) return false;
    if (e.visibility == 1) return true;
    if (e.visibility != 0) return false;
    if (id == store.Root()) return false;
    id = e.parent;
  }
  return false;
}

bool HtmNamedAnchorPoint(CHtmBlockStore& store, const char* name, POINT* out) {
  if (!name || !out) return false;
  const size_t length = std::strlen(name);
  if (length > size_t(kHtmAnchorNameMax)) return false;
  KeepSelection keep(store);
  HtmNamedAnchorRecord r;
  for (DWORD i = 0, n = store.NamedAnchorCount(); i < n; ++i) {
    if (!store.ReadNamedAnchor(i, &r) || std::strncmp(r.name, name, kHtmAnchorNameMax + 1) != 0) continue;
    if (r.block == kHtmNone) return false;
    if (!HtmIsBlockShown(store, r.block) || !store.SelectBlock(r.block)) continue;
    *out = store.PointToView(r.x, r.y);
    return true;
  }
  return false;
}

bool HtmFragmentPoint(CHtmBlockStore& store, const char* name, bool toEnd, POINT* out) {
  if (!name || !out) return false;
  if (!strcasecmp(name, "top") || !strcasecmp(name, "start")) {
    KeepSelection keep(store);
    if (store.Root() == kHtmNone || !store.SelectBlock(store.Root())) return false;
    *out = store.PointToView(0, 0);
    return true;
  }
  if (toEnd && (!strcasecmp(name, "bottom") || !strcasecmp(name, "end") || !strcasecmp(name, "urllist"))) {
    KeepSelection keep(store);
    *out = POINT{0, store.GetContentSize().cy};
    return true;
  }
  return false;
}
