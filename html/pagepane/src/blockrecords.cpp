// The block store's records set to their empty values.
#include <cstring>

#include "pagepane/htmblockrecords.h"

void HtmBlockEntryInit(HtmBlockEntry* e) {
  std::memset(static_cast<void*>(e), 0, sizeof(*e));
  e->placeBefore = e->placeAfter = kHtmNone;
  e->continues = e->reserved12b = kHtmNone;
}

void HtmRunAttrInit(HtmCharAttr* a) {
  std::memset(static_cast<void*>(a), 0, sizeof(*a));
  a->color = a->decoColor = 0xffffffff;
  a->flags = 1u << 18;
}
