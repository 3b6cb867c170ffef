// Image elements: the IMG tag's element (kind 0x8003), its image-map form (0x8005, USEMAP), the
// start of their image through the process-wide cache, their display size and the queue of
// elements whose image may already be there.
#pragma once

#include <string>

#include "mfc/string.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgsize.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmshared.h"

class CHtmDocument;
class CHtmParser;
class CGenTmpFile;
class HtmMovieHolder;

enum : DWORD { HTM_KIND_MAP_IMAGE = 0x8005 };

class PAGEPANE_API CHtmImageElement : public CHtmElement {
 public:
  // With an element to copy its attributes are taken over (the script texts moved).
  explicit CHtmImageElement(CHtmImageElement* from = nullptr);
  ~CHtmImageElement() override;

  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_IMAGE || kind == HTM_GROUP_INLINE; }
  // Keeps the link (counted) and its document, unless a link is set already.
  void SetLink(CHtmLink* link, CHtmDocument* document);
  void SetAltText(const char* text);
  void StartImage(DWORD windowKey, CAccessObject* access, int reloadMode, CHtmElement* owner, int force);
  // The element's image reference, made and requested when the image is new; null without an
  // address or when the cache failed.
  CHtmImageReference* LoadImage(DWORD windowKey, CHtmElement* owner, CAccessObject* access, int reload,
                                bool* created = nullptr);
  // A whole-page image: the image of the address loads from the page's access. 1, or 0 when the
  // cache failed or the access's content is no image format.
  int LoadFromAccess(DWORD windowKey, CAccessObject* access, const char* url, int reload);
  // Queues the element so that its frame measures it again once its image is there.
  void QueuePendingImage(DWORD windowKey);
  // Takes the display size from the image: its natural size once known, the placeholder once it
  // failed. True when the image reached its end.
  bool UpdateSize();
  CHtmImageData* GetImage() const { return m_pReference ? m_pReference->image : nullptr; }
  // The display size in pixels for the room offered (pixels); 1 when both sides were given.
  int ObjectSizeFromSpec(SIZE* out, SIZE reference);
  // The image object in use: the shared one when attached, else the element's own.
  CHtmLink* GetSourceLink() const { return m_pShared ? m_pShared->link : m_pSource; }
  // A script's new source (an absolute address): 0 for an empty one or during an earlier
  // change; 1 without change for the address a complete image shows. Sides the old image gave
  // stay as if given; the new image is requested, or measured again when the cache had it.
  int SetSource(const char* url);
  // Draws the image's frame (frameArgument: 0 the current one, else index + 1) over dest in
  // device pixels, under the image's lock. 1 when drawn; 0 while the image is loading, failed
  // or absent: the caller marks the place.
  int Draw(HDC dc, const RECT& dest, const RECT* clip, COLORREF background, int frameArgument);

  DWORD m_nAlign = 1;  // bottom
  std::string m_strAlt;
  std::string m_strOnLoad, m_strOnError, m_strOnAbort;
  HtmImageSide m_width, m_height;
  LONG m_nBorder = 0, m_nHSpace = 0, m_nVSpace = 0;
  DWORD m_dwFlags = 0;  // bit 2: ISMAP; bit 1: the page shows this image alone
  int m_nListingIcon = 0;
  CHtmDocument* m_pDocument = nullptr;
  CHtmImageReference* m_pReference = nullptr;
  DWORD m_dwWindowKey = 0;
  CHtmLink* m_pSource = nullptr;
  int32_t m_nBlock = 0x7fffffff;  // the image's object block once placed
  // DYNSRC: the movie holder (owned; none without DYNSRC or once its control failed) and the
  // operations that go to it, each doing nothing and answering 0 without one.
  HtmMovieHolder* m_pMovie = nullptr;
  int CreateControl(HWND parent) override;
  void ShowControl() override;
  void HideControl() override;
  int GetMovieControlId();
  // The download ended; the request is then ended too.
  int MovieDataFinished(bool success, DWORD requestId);
  CGenTmpFile* GetMovieDataFile();
  const char* GetMovieURL();
  std::string m_strName;  // the tag's NAME, by which scripts find the image
  bool m_bChangingSource = false;
  HtmAnimatedElement m_bitmaps;  // its converted frames for the size it is drawn at
  // A new movie is fetched into its data file by the frame's resource loader.
  int LoadQuery() override;
  IHtmResourceSink* MakeLoadSink() override;
  // Where a click loads the missing picture, from the block's top left corner: the placeholder
  // room at the picture's corner, where its icon stands, as last painted; empty when none.
  RECT m_rcIconRoom{};
  // The handler for the image's final status (2 load, 10 error, 14 abort), once per element
  // and never while one of its events runs.
  void RunStatusEvent(int32_t status);
  bool m_bStatusEventDone = false, m_bEventRunning = false;
  bool m_bAltText = false;  // the tag had one (the layout moves the text into the block)

 private:
  void ReleaseReference();
  friend class CHtmDocument;

 public:
  // A shared image object: a counted reference and the value given with it.
  struct SharedImage {
    CHtmLink* link = nullptr;
    DWORD value = 0;
  };
  // Only for an element with neither an image object of its own nor a shared one, and a link;
  // 1 when attached. A shared image keeps its address: SetSource refuses it.
  int AttachSharedImage(CHtmLink* link, DWORD value);
  const SharedImage* GetSharedImage() const { return m_pShared; }
  // Both WIDTH and HEIGHT given by the page.
  bool SizeKnown() const { return m_width.Source() == kHtmSizeGiven && m_height.Source() == kHtmSizeGiven; }
  // The element's key-value list (zero-terminated key << 16 | value words); MarkKeyFour sets key
  // 4 to 1 and leaves the element's other fields alone.
  std::vector<uint32_t> m_keyValues;
  void MarkKeyFour() { HtmKeyValueList::Set(m_keyValues, 4, 1); }

 private:
  SharedImage* m_pShared = nullptr;
};

// The element of an IMG tag with its attributes, its image not started: with the cleaned SRC,
// whether the tag had one, and its NAME.
PAGEPANE_API CHtmImageElement* HtmImageFromTag(CHtmParser* parser, const char* attributes, std::string* source,
                                               bool* hasSource, std::string* name);

class PAGEPANE_API CHtmMapImageElement : public CHtmImageElement {
 public:
  explicit CHtmMapImageElement(CHtmImageElement* from);
  BOOL IsKindOf(DWORD kind) override {
    return kind == HTM_KIND_MAP_IMAGE || kind == HTM_KIND_IMAGE || kind == HTM_GROUP_INLINE;
  }
  // 1 when the text names a map of this page ("#name"); a map of another file is not supported.
  int SetUseMap(const char* text);
  // The link of the page's map of that name at the point of the image; none without one.
  CHtmLink* GetLinkAt(POINT p) override;
  CString m_strMapName;
  // A click at the point of the image: the map's link there becomes the anchor link (none
  // where no area leads anywhere) and its request is posted for the node. 0 when the page has
  // no map of the name or the point leads nowhere; 1 when a link was followed.
  int ClickAt(CHtmNode* node, POINT p) override;
};

class CHtmFrameNode;
// The host's LoadImage: every frame's page drops its pictures and starts them again, the
// frame and then its children from the last to the first.
PAGEPANE_API void HtmLoadFrameImages(CHtmFrameNode* node, int reloadMode);
