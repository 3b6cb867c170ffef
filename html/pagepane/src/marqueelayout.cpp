// The layout's side of a marquee: the control made in the view, the block at its size.
#include <algorithm>

#include "layoutwork.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmobject.h"

// ---- placement

HtmPlacement CHtmObjectBlocks::PositionMarquee(CHtmMarqueeElement* marquee, int32_t container) {
  if (!marquee) return kHtmPlaceFailed;
  // The control is made once, on the window thread that lays the page out, in the view of the
  // marquee's frame; without a view (a layout of its own) the marquee only takes its room.
  auto* document = dynamic_cast<CHtmDocument*>(marquee->GetDocument());
  HWND view = document && document->m_pFrame ? document->m_pFrame->GetViewHwnd() : nullptr;
  if (view && !marquee->GetControl()) {
    const HtmSharedString* record = marquee->GetFontRecord();
    marquee->SetFont(store_.BaseFontSize(), record ? record->face : nullptr, view);
    const CHtmDocContext::PageColors& colors = document->Colors();
    if (colors.text != 0xFFFFFFFF) marquee->m_defaultTextColor = colors.text;
    if (colors.background != 0xFFFFFFFF) marquee->m_defaultBackColor = colors.background;
    marquee->CreateControl(view);
  } else if (view) {
    // Laid out again after the view's font size changed: the control follows (nothing when the
    // size is the same).
    marquee->SetControlFont(store_.BaseFontSize(), nullptr, view);
  }
  int first = 2, value = 1;
  HtmBlockAlignCodes(marquee->m_nAlign, &first, &value);
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = first == 1 ? 1 : 2;
  e.value[0] = value;
  SIZE size{0, 0};
  marquee->GetMarqueeSize(&size, Room(container));
  const int64_t mh = ToUnits(std::max(0, marquee->m_nHSpace)), mv = ToUnits(std::max(0, marquee->m_nVSpace));
  const int64_t w = ToUnits(size.cx), h = ToUnits(size.cy);
  e.outer = store_.ToBlockRect(container, {0, 0, HtmClamp32(w + 2 * mh), HtmClamp32(h + 2 * mv)});
  e.margins = store_.ToBlockRect(container, {int32_t(mh), int32_t(mv), int32_t(mh), int32_t(mv)});
  int32_t id = kHtmNone;
  const HtmPlacement r = Anchor(e, marquee, container, &id);
  if (id != kHtmNone) marquee->m_nBlock = id;
  return r;
}
