// Object blocks: the elements that are not plain text get a block of their own, anchored in
// their container's text by an object cell (7 inline, 6 a float); the alternative text beside an
// image's icon, the size rule of images and the fonts of windowed elements.
#pragma once

#include <string>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmimgsize.h"
#include "pagepane/htmnode.h"

class CHtmImageElement;
class CHtmMarqueeElement;
class CHtmTable;

enum : DWORD {
  HTM_KIND_IMAGE_INPUT = 0x800C,  // an image form control
  HTM_KIND_PLUGIN = 0x801E,
  HTM_KIND_MARQUEE = 0x8029,
  HTM_KIND_OBJECT = 0x802A,
  HTM_KIND_LAYER = 0x8037,
};

// What a placement did: placed, failed (nothing anchored), or the element's kind cannot be
// placed yet (its element class is not part of the control so far); the page goes on then.
enum HtmPlacement { kHtmPlaceFailed = 0, kHtmPlaced = 1, kHtmPlaceUnavailable = 2 };

// The entry kind (1 float, 2 inline object) and first kind-dependent value (the side of a float,
// the vertical alignment kind of an object) for the ALIGN code of a plug-in or object element.
PAGEPANE_API void HtmEmbedAlignKinds(int align, int* kind, int* value);

// The display size of an image element in pixels from its sides, its picture's natural size and
// the room offered (pixels). 1 when both sides were given by the page.
PAGEPANE_API int HtmObjectSizeFromSpec(const HtmImageSide& width, const HtmImageSide& height, int32_t naturalWidth,
                                       int32_t naturalHeight, SIZE reference, SIZE* out);

// The base of windowed elements that stand in the text as an object (plug-ins, objects): the
// placement asks them to prepare and to report their size for the room.
class PAGEPANE_API CHtmEmbedElement : public CHtmElement {
 public:
  explicit CHtmEmbedElement(DWORD kind) : CHtmElement(kind) {}
  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind || kind == HTM_GROUP_INLINE; }
  virtual int PreparePlugin() { return 1; }
  // The size in pixels for the room (pixels); 1 when both sides were given.
  virtual int ObjectSizeFromSpec(SIZE* out, SIZE reference) = 0;

  DWORD m_nAlign = 1;
  LONG m_nHSpace = 0, m_nVSpace = 0;
  int32_t m_nBlock = kHtmNone;
};

// A picture of the module's resources that the layout shares (the icon beside alternative text),
// loaded on first use.
struct PAGEPANE_API CHtmBitmapItem {
  int resourceId = 0;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
};
PAGEPANE_API void LoadBitmapItem(CHtmBitmapItem* item);
// The shared icon item of images shown by their alternative text.
PAGEPANE_API CHtmBitmapItem& HtmAltTextIcon();

// The first face of a comma-separated list (CP932) that is an installed font's name exactly;
// false when none is (face emptied).
PAGEPANE_API bool FirstInstalledFace(const char* list, std::string* face);

// The block of an embedded object takes a new size (pixels already converted by the caller).
PAGEPANE_API bool ResizeObjectBlock(CHtmBlockStore& store, int32_t block, SIZE size);

// The index in the anchor store of a named-anchor node; registered on its first layout.
PAGEPANE_API int32_t HtmNamedAnchorIndex(CHtmBlockStore& store, CHtmNode* node);

// The placement operations over one block store.
class PAGEPANE_API CHtmObjectBlocks {
 public:
  explicit CHtmObjectBlocks(CHtmBlockStore& store) : store_(store) {}

  // Places any element that is not plain text; kHtmPlaceUnavailable for kinds without an
  // element class yet (image form controls, text boxes, layers, or a table, plug-in or marquee
  // that is no CHtmTable, CHtmEmbedElement or CHtmMarqueeElement).
  HtmPlacement Place(CHtmNode* node, int32_t container);
  // A laid-out table whose block (and caption container's) exist: the caption container's block
  // stands for it when it has one.
  HtmPlacement PositionTable(CHtmTable* table, int32_t container);
  HtmPlacement PositionImage(CHtmImageElement* image, int32_t container);
  HtmPlacement PositionEmbed(CHtmEmbedElement* element, int32_t container);
  // The image's alternative text in its block beside the icon; 1 also without text, 0 when the
  // block cannot be read.
  int ShowAltText(CHtmImageElement* image, int32_t block);
  // The outer rectangle (at 0, 0) and margins of an image's block in a container, in layout
  // units: the size the image reports for the container's room with its spaces and border.
  void ImageExtent(CHtmImageElement* image, int32_t container, HtmRect* outer, HtmRect* margins);
  // The block the last placement made; kHtmNone when it made none.
  int32_t LastBlock() const { return last_; }

  // The layout's current text colour: alternative texts are drawn in it.
  COLORREF m_textColor = 0;
  // A marquee: its control made in the document's view at the store's point size, then its
  // block at the size it asks for in the room.
  HtmPlacement PositionMarquee(CHtmMarqueeElement* marquee, int32_t container);

 private:
  SIZE Room(int32_t container);
  int32_t ToUnits(int64_t pixels);
  HtmPlacement Anchor(HtmBlockEntry& entry, CHtmNode* node, int32_t container, int32_t* id);
  CHtmBlockStore& store_;
  int32_t last_ = kHtmNone;
};
