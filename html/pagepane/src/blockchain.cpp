// Block chains: a block and its ancestors, and placement down a chain.
#include "pagepane/htmblock.h"

bool CHtmBlockStore::IsPlainChildEntry(const HtmBlockEntry& e) {
  return e.kind == 0 && e.parent != kHtmNone && !(e.flags & kHtmBlockInline);
}

int32_t CHtmBlockStore::GetBlockChain(int32_t id, int32_t* out) {
  int32_t n = 0;
  HtmBlockEntry e;
  while (id != kHtmNone && n < kMaxChain && ReadBlockEntry(id, &e)) {
    out[n++] = id;
    // A block that names itself as its parent ends the walk (longer loops stop at the cap).
    if (e.parent == id) break;
    id = e.parent;
  }
  return n;
}

bool CHtmBlockStore::PlaceThroughChain(int32_t id, HtmBlockEntry* out) {
  int32_t chain[kMaxChain];
  const int32_t n = GetBlockChain(id, chain);
  if (n == 0) return false;
  HtmBlockEntry parent;
  if (!ReadBlockEntry(chain[n - 1], &parent)) return false;
  if (n == 1) {
    *out = parent;
    return true;
  }
  for (int32_t i = n - 2; i >= 0; --i) {
    HtmBlockEntry e;
    if (!ReadBlockEntry(chain[i], &e) || !PlaceFromParent(chain[i + 1], parent, &e)) return false;
    parent = e;
  }
  *out = parent;
  return true;
}
