// Object blocks: the elements that are not plain text get a block of their own, anchored in
// their container's text by an object cell (7 inline, 6 a float); the alternative text beside an
// image's icon, the size rule of images and the fonts of windowed elements.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmimgsize.h"
#include "pagepane/htmnode.h"

class CHtmImageElement;
class CHtmLayerElement;
class CHtmLayout;
class CHtmMarqueeElement;
class CHtmParser;
class CGenTmpFile;
class CHtmPluginInstance;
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

// The EMBED element (and the base of the other windowed elements that stand in the text as an
// object): its data shown by a browser plug-in in a child window of the view. The placement
// asks it to prepare (find its plug-in) and to report its size for the room.
class PAGEPANE_API CHtmEmbedElement : public CHtmElement {
 public:
  // States: created, plug-in found, stream began, running, fetching a new source, failed.
  enum { kCreated = 0, kFound = 1, kStreamed = 2, kRunning = 3, kFetching = 4, kFailed = 5 };
  explicit CHtmEmbedElement(DWORD kind = HTM_KIND_PLUGIN);
  ~CHtmEmbedElement() override;
  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind || kind == HTM_GROUP_INLINE; }
  // Called by the placement: finds the plug-in once the element knows its view.
  virtual int PreparePlugin();
  // The size in pixels for the room (pixels); 1 when both sides were given.
  virtual int ObjectSizeFromSpec(SIZE* out, SIZE reference);

  // TYPE: the text up to a ":" that follows at least one character.
  void SetEmbedType(const char* text);
  // A name-value pair for the plug-in.
  void AddEmbedParam(const char* name, const char* value);
  // The source made absolute against the document; 0 when the element cannot stand.
  int ResolveSource(CHtmDocContext* document);
  void FindPlugin(HWND parent);
  // The loader's news: the data began (the server's type), or failed.
  int StreamStarted(int success, const char* mimeType, DWORD streamId);
  // The window thread's part once a source the plug-in asked for was fetched (or failed):
  // it becomes the plug-in's next stream. 1 when there was one.
  int DeliverFetched();
  // The temporary file that receives the data (kept by the element), or null.
  CGenTmpFile* OpenDataFile(DWORD streamId);
  // Starts the plug-in on the window thread (request 10); 1 when it runs.
  int StartInstance(HWND parent, void* windowThreadArgument);
  // The plug-in asked for a URL for itself; 1 when taken.
  int NewSourceFromPlugin(const char* url);
  // The address of the page the element stands in (empty without one).
  std::string DocumentURL();
  void Move(POINT at, BOOL repaint, SIZE size);
  void Show();
  void Hide();
  void ShowControl() override { Show(); }
  void HideControl() override { Hide(); }
  // The waiting or failure icon in the rectangle; 1 when nothing failed.
  int DrawPlaceholder(HDC dc, const RECT& rect);
  // The source a stream id loads, or null.
  const char* SourceForStream(DWORD streamId);
  void SetStreamId(DWORD id) { m_dwStreamId = id; }
  DWORD GetStreamId() const { return m_dwStreamId; }
  void Lock() { m_lock.lock(); }
  void Unlock() { m_lock.unlock(); }
  void SetExtra(LONG value) { m_nExtra = value; }
  LONG GetExtra() const { return m_nExtra; }
  // Makes the element from the tag's attribute text (null when it cannot stand); the
  // document's plug-in setting is the caller's.
  static CHtmEmbedElement* FromTag(CHtmParser* parser, const char* attributes, CHtmDocContext* document);

  DWORD m_nAlign = 1;
  LONG m_nHSpace = 0, m_nVSpace = 0;
  LONG m_nWord1 = 0, m_nWord2 = 0;
  LONG m_nWidth = -1, m_nHeight = -1;
  DWORD m_nWidthUnit = 0, m_nHeightUnit = 0;
  std::string m_strSource, m_strType;
  CHtmPluginInstance* m_pInstance = nullptr;
  std::vector<std::string> m_names, m_values;
  int m_nEntry = -1;
  HWND m_hParent = nullptr;
  CHtmDocContext* m_pDocument = nullptr;
  DWORD m_dwStreamId = 0;
  int m_bShown = 0;
  int m_bFullPage = 0;
  std::unique_ptr<CGenTmpFile> m_pPending;
  int m_nState = kCreated;
  int m_nFetched = 0;  // a fetched source to hand over: 1 data, -1 none came
  LONG m_nExtra = 0x7fffffff;
  int32_t m_nBlock = kHtmNone;

 private:
  // A window-thread request for the element (codes 10, 11, 13) or a code alone (12, 22).
  void Post(UINT code);
  void PostCode(UINT code, DWORD value);
  std::recursive_mutex m_lock;
};

// EMBED of a page: the element made from the tag's attributes joins the page when it can stand.
PAGEPANE_API void HtmEmbedTag(CHtmDocContext* document, CHtmParser* parser, const char* attributes);

// A picture of the module's resources that the layout shares (the icon beside alternative text),
// loaded on first use.
struct PAGEPANE_API CHtmBitmapItem {
  int resourceId = 0;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
};
PAGEPANE_API void LoadBitmapItem(CHtmBitmapItem* item);
// A bitmap of the module's resources, loaded once and kept for the module's life.
PAGEPANE_API CHtmBitmapItem& HtmResourceBitmapItem(int id);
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
  // element class yet (image form controls, text boxes, or a table, plug-in, marquee or layer
  // that is no CHtmTable, CHtmEmbedElement, CHtmMarqueeElement or CHtmLayerElement).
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
  // A layer: its block above the flow (LAYER) or in the line (ILAYER), then its content laid
  // out into it by the layout and its height taken from that content. Without a layout the
  // layer cannot be placed.
  HtmPlacement PositionLayer(CHtmLayerElement* layer, int32_t container);
  CHtmLayout* m_pLayout = nullptr;

 private:
  SIZE Room(int32_t container);
  int32_t ToUnits(int64_t pixels);
  HtmPlacement Anchor(HtmBlockEntry& entry, CHtmNode* node, int32_t container, int32_t* id);
  CHtmBlockStore& store_;
  int32_t last_ = kHtmNone;
};
