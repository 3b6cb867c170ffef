// Small operations on raw text and on the block store that the parser, the view and the
// element code share: where a named anchor or a fragment name puts the view.
#pragma once

#include "pagepane/api.h"
#include "pagepane/htmblock.h"

// The document point of the first shown anchor of that name (exact bytes). False when none
// matches, or when the first match was never placed.
PAGEPANE_API bool HtmNamedAnchorPoint(CHtmBlockStore& store, const char* name, POINT* out);
// "top" and "start" (any case) give the top; with `toEnd`, "bottom", "end" and "urllist" give
// the bottom of the content. Any other name: false.
PAGEPANE_API bool HtmFragmentPoint(CHtmBlockStore& store, const char* name, bool toEnd, POINT* out);
// Whether a block shows: the first visibility up its parents that is not "inherit" is "shown".
PAGEPANE_API bool HtmIsBlockShown(CHtmBlockStore& store, int32_t id);
