// Layers: their attributes, their blocks and their place in the drawing order.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "gdi/owned.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayer.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"

CHtmLayerElement::CHtmLayerElement(bool line) : inLine(line), content_(std::make_unique<CHtmCellContent>()) {
  m_nKind = kKind;
  content_->SetParentContainer(this);
  content_->m_pParent = this;
}

CHtmLayerElement::~CHtmLayerElement() = default;

void CHtmLayerElement::StartBackground(CHtmDocument* document) {
  const char* url = backgroundImage.c_str();
  while (*url == ' ' || *url == '\t') ++url;
  if (!document || !*url || backgroundElement_) return;
  auto e = std::make_unique<CHtmImageElement>();
  e->m_nKind = kHtmKindBackgroundImage;
  e->m_pDocument = document;
  CHtmLink* link = document->AddLink(url, nullptr, nullptr, false);
  if (!link) return;
  e->SetLink(link, document);
  link->Release();
  const DWORD key = document->m_pFrame ? DWORD(reinterpret_cast<uintptr_t>(document->m_pFrame->GetSafeHwnd())) : 0;
  e->StartImage(key, nullptr, 0, e.get(), 0);
  backgroundElement_ = std::move(e);
}

CHtmImageData* CHtmLayerElement::ReadyBackground() const {
  CHtmImageData* image = backgroundElement_ ? backgroundElement_->GetImage() : nullptr;
  return image && image->IsReady() ? image : nullptr;
}

void CHtmLayerElement::AppendToContent(CHtmNode* node) {
  if (node) content_->Append(node);
}

void CHtmLayerElement::SetAttribute(const char* attr, char* value) {
  if (!attr || !value) return;
  // Positions and sizes from the page are bounded well inside the store's coordinates.
  auto pixels = [&](int32_t lo) { return int32_t(std::clamp<LONG>(HtmAtoi(value), lo, 1 << 16)); };
  if (strcasecmp(attr, "left") == 0) {
    hasLeft = true;
    left = pixels(0);
  } else if (strcasecmp(attr, "top") == 0) {
    hasTop = true;
    top = pixels(0);
  } else if (strcasecmp(attr, "width") == 0) {
    if (HtmAtoi(value) > 0) width = pixels(1);
  } else if (strcasecmp(attr, "z-index") == 0) {
    z = int32_t(std::clamp<LONG>(HtmAtoi(value), -(1 << 24), 1 << 24));
  } else if (strcasecmp(attr, "bgcolor") == 0) {
    background = HtmColorFromValue(value, 0) & 0x00FFFFFF;
  } else if (strcasecmp(attr, "background") == 0) {
    backgroundImage = value;
  } else if (strcasecmp(attr, "name") == 0 || strcasecmp(attr, "id") == 0) {
    name = value;
  } else if (strcasecmp(attr, "above") == 0) {
    above = value;
  } else if (strcasecmp(attr, "below") == 0) {
    below = value;
  } else if (strcasecmp(attr, "visibility") == 0) {
    if (strcasecmp(value, "show") == 0 || strcasecmp(value, "visible") == 0) visibility = kShow;
    else if (strcasecmp(value, "hide") == 0 || strcasecmp(value, "hidden") == 0) visibility = kHide;
    else visibility = kInherit;
  }
}

CHtmLayerElement* HtmLayerOfBlock(CHtmBlockStore& store, int32_t block) {
  HtmBlockEntry e;
  if (block == kHtmNone || !store.ReadBlockEntry(block, &e) || !(e.flags & kHtmBlockLayer) || !e.node ||
      e.node->m_nKind != CHtmLayerElement::kKind)
    return nullptr;
  return dynamic_cast<CHtmLayerElement*>(e.node);
}

namespace {

// An earlier layer of the page by its name; the page's names are its own, so only placed
// layers count.
CHtmLayerElement* NamedLayer(CHtmBlockStore& store, const std::string& name) {
  if (name.empty()) return nullptr;
  for (DWORD i = 0, n = store.GetLayerCount(); i < n; ++i) {
    int32_t id = kHtmNone;
    if (store.ReadLayers(i, 1, &id) != 1) continue;
    CHtmLayerElement* l = HtmLayerOfBlock(store, id);
    if (l && l->name == name) return l;
  }
  return nullptr;
}

}  // namespace

HtmPlacement CHtmObjectBlocks::PositionLayer(CHtmLayerElement* layer, int32_t container) {
  if (!layer || !m_pLayout) return kHtmPlaceUnavailable;
  CHtmLayout& layout = *m_pLayout;
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = layer->inLine ? 2 : 0;
  e.value[0] = 1;
  e.flags = kHtmBlockLayer;
  if (!layer->inLine) {
    if (!layer->hasLeft) e.flags |= kHtmBlockFollowAnchorX;
    if (!layer->hasTop) e.flags |= kHtmBlockFollowAnchorY;
  }
  // BELOW names the layer drawn after this one, ABOVE the one drawn before it; a neighbour
  // lends its z value.
  CHtmLayerElement* before = NamedLayer(store_, layer->below);
  CHtmLayerElement* after = NamedLayer(store_, layer->above);
  e.placeBefore = before ? before->m_nBlock : kHtmNone;
  e.placeAfter = after ? after->m_nBlock : kHtmNone;
  const int32_t lent = before ? before->z : after ? after->z : 0;
  if (lent != 0) layer->z = lent;
  const SIZE room = Room(container);
  const int32_t x = layer->inLine ? 0 : layer->left, y = layer->inLine ? 0 : layer->top;
  int32_t w = layer->width;
  if (w <= 0) w = int32_t(std::max<LONG>(1, room.cx - x));
  // The page's pixels at the view's scale, as the layout converts them.
  e.outer = {layout.ToUnits(x), layout.ToUnits(y), layout.ToUnits(int32_t(std::min<int64_t>(int64_t(x) + w, 1 << 20))),
             layout.ToUnits(y + (1 << 16))};  // room for the content's lines; cut to them below
  int32_t id = kHtmNone;
  const HtmPlacement r = Anchor(e, layer, container, &id);
  if (id == kHtmNone) return r;
  layer->m_nBlock = id;
  // A hidden layer is neither drawn nor hit; an inherited visibility is decided when drawn.
  HtmBlockEntry made;
  if (store_.ReadBlockEntry(id, &made)) {
    made.visibility = layer->visibility == CHtmLayerElement::kShow ? 1 : layer->visibility == CHtmLayerElement::kHide ? 2 : 0;
    if (layer->visibility == CHtmLayerElement::kHide) made.flags |= kHtmBlockHidden;
    store_.WriteBlockEntry(id, made);
  }
  if (r != kHtmPlaced) return r;
  store_.AddLayer(id);
  layout.LayoutChildren(layer->Content(), id, 0);
  // The layer is as tall as its content; an in-line one without a width as wide as its widest
  // line, so that the text around it stays in its line.
  if (store_.SelectBlock(id)) {
    store_.LayoutAll();
    const HtmBlockState st = store_.CurrentState();
    const int64_t h = int64_t(store_.GetLine(DWORD(std::max(0, st.terminatingLine))).top) - st.innerBlock.top;
    if (store_.ReadBlockEntry(id, &made)) {
      HtmRect outer = made.outer;
      outer.bottom = int32_t(std::clamp<int64_t>(int64_t(outer.top) + std::max<int64_t>(h, 1), outer.top + 1, INT32_MAX - 1));
      if (layer->inLine && layer->width <= 0 && st.widest > 0 && st.widest < outer.right - outer.left)
        outer.right = int32_t(std::min<int64_t>(int64_t(outer.left) + st.widest, INT32_MAX - 1));
      store_.ResizeBlock(id, outer, made.margins, true);
    }
  }
  last_ = id;
  return store_.SelectBlock(container) ? kHtmPlaced : kHtmPlaceFailed;
}

// ---- drawing order

int32_t CHtmPainter::LayerOf(int32_t id) {
  for (int guard = 0; id != kHtmNone && id != store_.Root() && guard < 4096; ++guard) {
    HtmBlockEntry e;
    if (!store_.ReadBlockEntry(id, &e)) return kHtmNone;
    if (e.flags & kHtmBlockLayer) return id;
    id = e.parent;
  }
  return kHtmNone;
}

bool CHtmPainter::LayerShown(int32_t layer) {
  // The nearest layer that says shows or hides decides; the page itself shows.
  for (int guard = 0; layer != kHtmNone && guard < 4096; ++guard) {
    HtmBlockEntry e;
    if (!store_.ReadBlockEntry(layer, &e)) return false;
    if (e.visibility == 2 || (e.flags & kHtmBlockHidden)) return false;
    if (e.visibility == 1) return true;
    layer = LayerOf(e.parent);
  }
  return true;
}

std::vector<int32_t> CHtmPainter::LayerOrder() {
  struct Item {
    int32_t id, z, before, after;
  };
  std::vector<Item> items;
  for (DWORD i = 0, n = store_.GetLayerCount(); i < n; ++i) {
    int32_t id = kHtmNone;
    HtmBlockEntry e;
    if (store_.ReadLayers(i, 1, &id) != 1 || !store_.ReadBlockEntry(id, &e)) continue;
    CHtmLayerElement* l = HtmLayerOfBlock(store_, id);
    items.push_back({id, l ? l->z : 0, e.placeBefore, e.placeAfter});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });
  // A named neighbour of the same z puts the layer just before or after it.
  std::vector<int32_t> order;
  for (const Item& it : items) order.push_back(it.id);
  for (const Item& it : items) {
    const int32_t other = it.before != kHtmNone ? it.before : it.after;
    if (other == kHtmNone || other == it.id) continue;
    auto self = std::find(order.begin(), order.end(), it.id);
    order.erase(self);
    auto at = std::find(order.begin(), order.end(), other);
    if (at == order.end()) {
      order.push_back(it.id);
      continue;
    }
    order.insert(it.before != kHtmNone ? at : at + 1, it.id);
  }
  return order;
}

void CHtmPainter::PaintLayers(HDC dc, const HtmRect& paint, int blinkTick) {
  const int32_t count = store_.Table().Count();
  for (int32_t layer : LayerOrder()) {
    if (!LayerShown(layer)) continue;
    // The layer first, then its own blocks in table order; layers inside it come in their turn.
    for (int32_t id = layer; id < count; ++id) {
      if (LayerOf(id) != layer) continue;
      HtmBlockEntry e;
      if (!store_.ReadBlockEntry(id, &e) || (e.flags & kHtmBlockHidden)) continue;
      const HtmRect& r = e.placed;
      if (r.left == kHtmNone || r.right == kHtmNone || r.top == kHtmNone || r.bottom == kHtmNone) continue;
      if (r.left > paint.right || r.right < paint.left || r.top > paint.bottom || r.bottom < paint.top) continue;
      if (blinkTick == 0 && CHtmTable::OfBlock(store_, id)) {
        DrawTableBackground(dc, id, e);
        continue;
      }
      if (blinkTick == 0 && e.node && DrawObjectBlock(dc, id, e, 0)) {
        PlaceObjectWindows(id, dc);
        continue;
      }
      PaintBlockLines(dc, id, paint);
      if (blinkTick == 0 && e.node) PlaceObjectWindows(id, dc);
    }
  }
}

int CHtmPainter::DrawLayerBackground(HDC dc, const HtmBlockEntry& e) {
  auto* layer = dynamic_cast<CHtmLayerElement*>(e.node);
  if (!layer || e.placed.left == kHtmNone || e.placed.bottom == kHtmNone) return 0;
  const RECT r = BlockRectToClient(e.placed);
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  // The picture is the layer's own or that of the nearest layer around it that has one.
  CHtmImageData* image = nullptr;
  for (int32_t at = layer->m_nBlock, guard = 0; !Ignored() && at != kHtmNone && guard < 4096; ++guard) {
    const CHtmLayerElement* l = HtmLayerOfBlock(store_, at);
    if (!l) break;
    if (!l->backgroundImage.empty()) {
      image = l->ReadyBackground();
      break;
    }
    HtmBlockEntry up;
    at = store_.ReadBlockEntry(at, &up) ? LayerOf(up.parent) : kHtmNone;
  }
  if (image) {
    // Drawn; the tile bitmap it hands back is not kept.
    pel::gdi::UniqueBitmap tile(HtmDrawTiled(image, dc, r, 0, 0, r, nullptr));
    return 1;
  }
  COLORREF fill = layer->background;
  if (fill != CHtmLayerElement::kNoColour && Ignored()) {
    bool tiled = false;
    GetBackgroundColour(e.node, &fill, &tiled);
  }
  if (fill == CHtmLayerElement::kNoColour) return 0;
  pel::gdi::UniqueBrush b(CreateSolidBrush(fill & 0x00FFFFFF));
  if (!b) return 0;
  FillRect(dc, &r, b.get());
  return 1;
}
