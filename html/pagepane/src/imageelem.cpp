// Image elements: the IMG tag, the start of an element's image through the cache and its size.
#include <cstring>
#include <new>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmovie.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmtable.h"

namespace {

// "Delay": images wait for the host's LoadImage.
bool ImagesOff() { return HtmModule().delay != 0; }

// Swapping with an empty string leaves s empty for certain, which a plain move does not promise.
std::string Take(std::string& s) {
  std::string out;
  out.swap(s);
  return out;
}

}  // namespace

// HtmImageFromTag uses this to turn a plain image into a map image. The event texts move out of
// from, sizes and spacing are copied, and the source or shared link gets a reference of its own,
// so from can be deleted afterwards. The image reference, the movie and m_strName stay behind.
CHtmImageElement::CHtmImageElement(CHtmImageElement* from) : CHtmElement(HTM_KIND_IMAGE) {
  if (!from) return;
  m_nAlign = from->m_nAlign;
  m_strAlt = from->m_strAlt;
  m_bAltText = from->m_bAltText;
  m_strOnLoad = Take(from->m_strOnLoad);
  m_strOnError = Take(from->m_strOnError);
  m_strOnAbort = Take(from->m_strOnAbort);
  m_width = from->m_width;
  m_height = from->m_height;
  m_nBorder = from->m_nBorder;
  m_nHSpace = from->m_nHSpace;
  m_nVSpace = from->m_nVSpace;
  m_nListingIcon = from->m_nListingIcon;
  if (from->GetLink()) SetAnchorLink(from->GetLink());
  // The source goes first: AttachSharedImage refuses an element that already has one.
  if (from->m_pSource) SetLink(from->m_pSource, from->m_pDocument);
  if (from->m_pShared) AttachSharedImage(from->m_pShared->link, from->m_pShared->value);
}

// The status picks the event and its text: decoded gives 11, failed 10, kept failed 9. Any other
// status returns before m_bStatusEventDone is set, so a later final status still gets its turn.
void CHtmImageElement::RunStatusEvent(int32_t status) {
  if (m_bStatusEventDone || m_bEventRunning) return;
  const LONG event = status == kHtmImageDecoded ? 11 : status == kHtmImageFailed ? 10 : status == kHtmImageKeptFailed ? 9 : 0;
  if (!event) return;
  // Set before the text is looked at, so an element without a handler counts as done too, and a
  // later status does not run a second event.
  m_bStatusEventDone = true;
  const std::string& text = event == 11 ? m_strOnLoad : event == 10 ? m_strOnError : m_strOnAbort;
  CHtmDocument* d = m_pDocument;
  if (text.empty() || !d || !HtmScriptingOn() || !d->m_pFrame || !d->m_pFrame->m_pControl) return;
  // The engine knows the image by its place among the page's images.
  const LONG index = d->ImageIndexOf(m_pSource);
  // An image without SRC has a link that ImageTag leaves out of the list, so it ends here.
  if (index < 0) return;
  CHtmScriptHost& host = d->m_pFrame->m_pControl->m_scriptHost;
  const LONG w = host.OwnWindowId();
  // The top frame, and a frame without an id, go by the control's own window id.
  const LONG f = d->m_pFrame->IsTop() || !d->m_pFrame->m_node.m_nFrameId ? w : d->m_pFrame->m_node.m_nFrameId;
  const std::string copy = text;  // the script may replace the element's texts
  m_bEventRunning = true;
  host.RunImageEvent(event, w, f, index, copy.c_str(), d);
  m_bEventRunning = false;
}

// Compares link pointers, not addresses. The result is the position ImageTag gave to
// HtmRegisterScriptImage, so entries must keep their places. A null or unlisted link gives -1.
LONG CHtmDocument::ImageIndexOf(const CHtmLink* source) {
  std::lock_guard<std::mutex> hold(m_linkLock);
  for (size_t i = 0; i < m_imageLinks.size(); ++i)
    if (source && m_imageLinks[i] == source) return static_cast<LONG>(i);
  return -1;
}

CHtmImageElement::~CHtmImageElement() {
  delete m_pMovie;
  ReleaseReference();
  if (m_pSource) m_pSource->Release();
  if (m_pShared) {
    m_pShared->link->Release();
    delete m_pShared;
  }
}

// The member is cleared first, so a second call finds nothing to do. The image holds the reference
// in its user table, so RemoveUser must come before the delete or the table would keep a dangling
// pointer.
void CHtmImageElement::ReleaseReference() {
  CHtmImageReference* r = m_pReference;
  m_pReference = nullptr;
  if (!r) return;
  if (r->image) r->image->RemoveUser(r);
  delete r;
}

// The first link wins; later calls change nothing, and SetSource changes the address inside the
// same link. The element adds its own reference, so the caller still has to release the one it
// holds.
void CHtmImageElement::SetLink(CHtmLink* link, CHtmDocument* document) {
  if (m_pSource || !link) return;
  link->AddRef();
  m_pSource = link;
  m_pDocument = document;
}

// An empty ALT counts as no ALT: neither the text nor m_bAltText changes.
void CHtmImageElement::SetAltText(const char* text) {
  if (!text || !*text) return;
  m_strAlt = text;
  m_bAltText = true;
}

void CHtmImageElement::StartImage(DWORD windowKey, CAccessObject* access, int reloadMode, CHtmElement* owner,
                                  int force) {
  // Kept even when no load starts now, because SetSource loads with this key later.
  m_dwWindowKey = windowKey;
  if (m_nListingIcon) return;  // the built-in icon is sized where it is drawn
  if (!ImagesOff() || force) LoadImage(windowKey, owner, access, reloadMode);
}

CHtmImageReference* CHtmImageElement::LoadImage(DWORD windowKey, CHtmElement* owner, CAccessObject* access,
                                                int reload, bool* created) {
  // Gives the element its reference to the cached image and sends a request only when the cache
  // had to make a new record. Once a new reference is obtained, a passed access either feeds that
  // request or is cancelled.
  if (created) *created = false;
  CHtmLink* const source = GetSourceLink();
  if (!source) return nullptr;
  const char* address = source->GetFullURL();
  if (!address || !*address) return nullptr;
  if (m_pReference) {
    // The existing reference comes back with created still false, so the caller can tell that no
    // request was made.
    if (!reload) return m_pReference;
    ReleaseReference();
  }
  if (!m_pDocument) return nullptr;
  bool isNew = false;
  // A page reload (mode 2) marked the cached images stale already, so that the elements of the
  // page share one new record per address; any other reload asks for a record of its own.
  m_pReference =
      m_pDocument->GetImageReference(windowKey, owner ? owner : this, address, false, reload != 0 && reload != 2, &isNew);
  if (!m_pReference) return nullptr;
  if (created) *created = isNew;
  CHtmImageData* image = m_pReference->image;
  if (isNew) {
    // The mask drops the top two bits of the link's flags, so 0xC0000001 becomes 1. The page's
    // ACC_POST is removed because a posted page must not turn its image requests into posts; the
    // link's own flags and body decide that.
    const DWORD flags = (source->m_dwFlags & 0x3FFFFFFF) | (m_pDocument->m_dwRequestFlags & ~DWORD(ACC_POST)) |
                        (reload ? DWORD(ACC_RELOAD) : 0);
    m_pDocument->PostHandle(9, owner ? owner : this);
    const std::string& body = source->m_strRequestBody;
    if (!image->Request(address, flags, body.empty() ? nullptr : body.c_str(), int(body.size()), access,
                        m_pDocument->m_strAddress.c_str())) {
      // A failed request still leaves m_pReference set, and the caller gets it back. The failure
      // shows in the image's state, not in the return value.
      HtmApplyPlaceholderSize(&m_width, &m_height);
      if (access) CancelLoading(access);
    }
  } else {
    // The record is already there, so the access is not needed. If its size is known, the element
    // can be laid out at once.
    if (access) CancelLoading(access);
    int32_t w = 0, h = 0;
    if (image && image->GetSize(&w, &h)) HtmApplyNaturalSize(&m_width, &m_height, w, h, (m_dwFlags & 2) != 0);
  }
  return m_pReference;
}

// Takes the image from an access that is already open. The old reference goes first, even if the
// call then returns 0. A result of 1 means a record is attached, not that it is decoded.
int CHtmImageElement::LoadFromAccess(DWORD windowKey, CAccessObject* access, const char* url, int reload) {
  ReleaseReference();
  m_dwWindowKey = windowKey;
  if (!m_pDocument || !url) return 0;
  bool isNew = false;
  m_pReference = m_pDocument->GetImageReference(windowKey, this, url, false, reload != 0, &isNew);
  if (!m_pReference) return 0;
  CHtmImageData* image = m_pReference->image;
  if (isNew) {
    const DWORD flags = (GetSourceLink() ? GetSourceLink()->m_dwFlags & 0x3FFFFFFF : 0) | m_pDocument->m_dwRequestFlags |
                        (reload ? DWORD(ACC_RELOAD) : 0);
    if (!image->Request(url, flags, nullptr, 0, access, nullptr)) {
      HtmApplyPlaceholderSize(&m_width, &m_height);
      return 0;
    }
    return 1;
  }
  int32_t w = 0, h = 0;
  if (image->GetSize(&w, &h)) HtmApplyNaturalSize(&m_width, &m_height, w, h, true);
  // Unlike LoadImage, which cancels the access here, this lets it run to its end against the
  // existing record.
  if (access) image->TakeOverAccess(access);
  return 1;
}

// Returns 0 when the change is refused: no address, a shared image, no source or document, or a
// change already under way. Otherwise it returns 1, even if the new load fails to start, so
// callers must look at the image's state.
int CHtmImageElement::SetSource(const char* url) {
  if (!url || !*url || m_bChangingSource || m_pShared || !m_pSource || !m_pDocument) return 0;
  m_bChangingSource = true;
  const char* old = m_pSource->GetFullURL();
  CHtmImageData* image = GetImage();
  // Same address and a finished picture: nothing to load. If that picture is not ready, the code
  // goes on and attaches again.
  if (old && std::strcmp(old, url) == 0 && image && image->IsReady()) {
    m_bChangingSource = false;
    return 1;
  }
  m_pSource->ChangeURL(url, nullptr);
  // The old picture's size stays the element's: the page keeps its layout.
  int32_t w = 0, h = 0;
  // This must come before ReleaseReference: image is only borrowed through the reference and may
  // go away with it.
  if (image && image->IsReady() && image->GetSize(&w, &h)) HtmApplyNaturalSize(&m_width, &m_height, w, h, (m_dwFlags & 2) != 0);
  ReleaseReference();
  // A side that got its length from the picture is turned into a given one. A natural width of 200
  // becomes a given 200, so the next picture does not count as the source of that length.
  for (HtmImageSide* side : {&m_width, &m_height})
    if (side->Source() == kHtmSizeNatural) side->Set(side->value, kHtmSizeGiven, side->unit & 0xFFFF);
  bool created = false;
  // A new record announces itself when its load ends. A record from the cache may have done so
  // before this element joined, so the element is queued and the notice asked for again.
  if (LoadImage(m_dwWindowKey, this, nullptr, 0, &created) && !created) QueuePendingImage(m_dwWindowKey);
  m_bChangingSource = false;
  return 1;
}

// Returns true once the image is complete (bit 2). It returns false without an image, while
// loading and after a failure, so false alone does not mean that more is to come.
bool CHtmImageElement::UpdateSize() {
  CHtmImageData* image = GetImage();
  if (!image) return false;
  int32_t w = 0, h = 0;
  if (image->GetSize(&w, &h)) HtmApplyNaturalSize(&m_width, &m_height, w, h, (m_dwFlags & 2) != 0);
  EnterCriticalSection(&image->m_lock);
  const int32_t state = image->m_state;
  LeaveCriticalSection(&image->m_lock);
  // Bit 8 is the one Announce treats as failure, so the placeholder's size applies here.
  if (state & 8) HtmApplyPlaceholderSize(&m_width, &m_height);
  return (state & 2) != 0;
}

int CHtmImageElement::ObjectSizeFromSpec(SIZE* out, SIZE reference) {
  int32_t w = 0, h = 0;
  // Without an image, w and h stay 0 and the size has to come from the given sides and the
  // reference.
  if (CHtmImageData* image = GetImage()) image->GetSize(&w, &h);
  return HtmObjectSizeFromSpec(m_width, m_height, w, h, reference, out);
}

void CHtmImageElement::QueuePendingImage(DWORD) {
  if (!m_pReference || !m_pDocument) return;
  HtmResetUnfixedSides(&m_width, &m_height);
  CHtmDocument* main = m_pDocument;
  std::lock_guard<std::mutex> hold(main->m_pendingLock);
  auto& queue = main->m_pendingImages;
  // True only if the queue holds other elements and not this one. An empty queue, or one with this
  // element in it, asks the image to post its notice; with only A queued, B is just appended. An
  // element can be queued more than once.
  bool onlyOthers = !queue.empty();
  for (size_t i = queue.size(); i-- > 0;)
    if (queue[i] == this) onlyOthers = false;
  if (!onlyOthers && m_pReference->image && main->m_pFrame)
    m_pReference->image->PostIfReady(main->m_pFrame->GetSafeHwnd());
  queue.push_back(this);
}

// ---- image-map elements

CHtmMapImageElement::CHtmMapImageElement(CHtmImageElement* from) : CHtmImageElement(from) {
  // The base constructor has just set HTM_KIND_IMAGE, so the kind is replaced here.
  m_nKind = HTM_KIND_MAP_IMAGE;
}

// The name is stored only when HtmSplitUseMap returns 1. Otherwise the old name stays, and while
// it is empty GetLinkAt finds no link.
int CHtmMapImageElement::SetUseMap(const char* text) {
  if (!text || !*text) return 0;
  CString name;
  if (HtmSplitUseMap(text, name) != 1) return 0;
  m_strMapName = name;
  return 1;
}

CHtmLink* CHtmMapImageElement::GetLinkAt(POINT p) {
  if (!m_pDocument || m_strMapName.IsEmpty()) return nullptr;
  return m_pDocument->MapLinkAt(static_cast<const char*>(m_strMapName), p);
}

// ---- the document's side

CHtmImageReference* CHtmDocument::GetImageReference(DWORD key, CHtmElement* element, const char* url, bool noReuse,
                                                    bool reload, bool* created) {
  // The reference is made before the cache is asked, because the cache enters it as a user of the
  // image. The caller owns the result and gives it back as ReleaseReference does.
  if (created) *created = false;
  auto* reference = new (std::nothrow) CHtmImageReference;
  if (!reference) return nullptr;
  reference->element = element;
  reference->key = key;
  bool isNew = false;
  CHtmImageData* image = CHtmImageCache::Get().GetImage(reference, url, noReuse, reload, &isNew);
  // Both must hold: an image was returned and the reference points to it. Otherwise the reference
  // is simply deleted, without RemoveUser.
  if (!image || reference->image != image) {
    delete reference;
    return nullptr;
  }
  EnterCriticalSection(&image->m_lock);
  if ((image->m_flags & 0x30) && !(reference->flags & 4)) reference->flags |= 4;
  LeaveCriticalSection(&image->m_lock);
  if (created) *created = isNew;
  return reference;
}

CHtmImageElement* HtmImageFromTag(CHtmParser* parser, const char* attributes, std::string* sourceOut, bool* hasSourceOut,
                                  std::string* nameOut) {
  // A working copy, as the attribute parser takes a writable cursor. ImageTag reads the same
  // attributes again for DYNSRC.
  std::string text = attributes ? attributes : "";
  auto* element = new CHtmImageElement;
  std::string useMap, source, name;
  bool hasSource = false, hasAlign = false, isMap = false;
  char* cursor = text.data();
  for (int more = 1; more;) {
    char *attr = nullptr, *value = nullptr;
    more = HtmParseAttribute(cursor, attr, value);
    // Only a missing name stops the loop here. An attribute that arrives together with a zero
    // result is still handled.
    if (!attr) break;
    std::string v = value ? value : "";
    if (!strcasecmp(attr, "border")) {
      // BORDER without a value means 1, BORDER=0 means 0, and text that is not a number also gives
      // 0.
      element->m_nBorder = v.empty() ? 1 : std::atol(v.c_str());
    } else if (!strcasecmp(attr, "usemap")) {
      useMap = v;
    } else if (!strcasecmp(attr, "hspace")) {
      element->m_nHSpace = std::atol(v.c_str());
    } else if (!strcasecmp(attr, "vspace")) {
      element->m_nVSpace = std::atol(v.c_str());
    } else if (!strcasecmp(attr, "onabort")) {
      element->m_strOnAbort = v;
    } else if (!strcasecmp(attr, "onerror")) {
      element->m_strOnError = v;
    } else if (!strcasecmp(attr, "onload")) {
      element->m_strOnLoad = v;
    } else if (!strcasecmp(attr, "name")) {
      name = v;
    } else if (!strcasecmp(attr, "align") && !hasAlign) {
      const int align = HtmAlignFromValue(v.data());
      // The first recognised ALIGN wins. An unknown value leaves hasAlign false, so a later ALIGN
      // can still count.
      if (align != HTM_ALIGN_NONE) {
        hasAlign = true;
        element->m_nAlign = DWORD(align) & 0x7F;
      }
    } else if (!strcasecmp(attr, "src")) {
      // Set even for an empty SRC, which ImageTag then lists as an image, unlike a missing one.
      hasSource = true;
      std::vector<char> clean(v.begin(), v.end());
      clean.push_back(0);
      parser->CleanValueText(clean.data(), CHtmParser::VALUE_SKIP_LEADING | CHtmParser::VALUE_DROP_LINE_ENDS);
      source = clean.data();
    } else if (!strcasecmp(attr, "alt")) {
      element->SetAltText(v.c_str());
    } else if (!strcasecmp(attr, "ismap")) {
      isMap = true;
    } else if (!strcasecmp(attr, "width")) {
      HtmSetGivenSide(&element->m_width, v.c_str());
    } else if (!strcasecmp(attr, "height")) {
      HtmSetGivenSide(&element->m_height, v.c_str());
    }
  }
  if (element->m_nAlign == 5 || element->m_nAlign == 6) parser->m_line.pendingSpaces = 0;
  if (!useMap.empty()) {
    // The class depends on USEMAP, which may come after other attributes, so the plain element is
    // filled first and then copied. With both USEMAP and ISMAP present, USEMAP wins.
    auto* map = new CHtmMapImageElement(element);
    map->SetUseMap(useMap.c_str());
    delete element;
    element = map;
  } else if (isMap) {
    element->m_dwFlags |= 4;
  }
  *sourceOut = source;
  *hasSourceOut = hasSource;
  *nameOut = name;
  return element;
}

void CHtmDocument::ImageTag(CHtmParser* parser, const char* attributes) {
  std::string source, name;
  bool hasSource = false;
  CHtmImageElement* element = HtmImageFromTag(parser, attributes, &source, &hasSource, &name);
  // DYNSRC plays its movie while movies are on; the SRC picture stays the image's own.
  std::string movie, movieText = attributes ? attributes : "";
  char* movieCursor = movieText.data();
  for (int more = 1; more;) {
    char *attr = nullptr, *value = nullptr;
    more = HtmParseAttribute(movieCursor, attr, value);
    if (!attr) break;
    if (!strcasecmp(attr, "dynsrc") && value && *value) movie = value;
  }
  if (!movie.empty() && HtmMovieAvailability() == 1)
    element->m_pMovie = new HtmMovieHolder(element, AddLink(movie.c_str(), nullptr, nullptr, false));
  if (!hasSource) {
    // An empty link still gives the element a source and a document, which SetSource needs to load
    // a picture later.
    CHtmLink* link = AddLink("", nullptr, nullptr, false);
    element->SetLink(link, this);
    link->Release();
    if (element->m_pMovie && !HasFrameset()) PostLoadObject(element);
    parser->AddNode(element, 0);
    return;
  }
  // These prefixes (14 and 16 characters) name a built-in icon, so no link is made, no list
  // position is used and StartImage loads nothing.
  if (!strncasecmp(source.c_str(), "internal_icon_", 14) || !strncasecmp(source.c_str(), "internal-gopher-", 16)) {
    element->m_nListingIcon = HtmListingIconId(source.c_str());
  } else {
    CHtmLink* link = AddLink(source.c_str(), nullptr, name.c_str(), false);
    LONG index;
    {
      std::lock_guard<std::mutex> hold(m_linkLock);
      // The list keeps its own reference. Index and append share one lock, so the index is this
      // link's position even if another thread adds links.
      link->AddRef();
      index = static_cast<LONG>(m_imageLinks.size());
      m_imageLinks.push_back(link);
    }
    element->SetLink(link, this);
    link->Release();
    element->m_strName = name;
    HtmRegisterScriptImage(this, index, name.c_str());
  }
  // The key is the low 32 bits of the frame's window handle; CHtmImageData::Windows turns it back
  // into the window to notify. Zero means no window and is skipped there.
  const DWORD key = m_pFrame ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pFrame->GetSafeHwnd())) : 0;
  element->StartImage(key, nullptr, (m_dwRequestFlags & ACC_RELOAD) || m_bReloaded ? 2 : 0, element, 0);
  if (element->m_pMovie && !HasFrameset()) PostLoadObject(element);
  parser->AddNode(element, 0);
}

// ---- starting every image of a page again

namespace {

// The page's image elements in tree order, image buttons by their picture.
void CollectImages(CHtmNode* node, std::vector<CHtmImageElement*>& out, int depth) {
  // Siblings are walked in the loop and only nesting uses recursion. Images nested 64 levels deep
  // or more are left out.
  for (; node && depth < 64; node = node->m_pNext) {
    if (node->m_nKind == HTM_KIND_IMAGE_INPUT) {
      if (auto* input = dynamic_cast<CHtmImageInputElement*>(node); input && input->m_pImage)
        out.push_back(input->m_pImage);
    } else if (auto* image = dynamic_cast<CHtmImageElement*>(node)) {
      out.push_back(image);
    }
    if (auto* table = dynamic_cast<CHtmTable*>(node)) {
      // A table keeps its cells' contents apart from its children.
      if (table->Caption()) CollectImages(table->Caption()->m_pFirstChild, out, depth + 1);
      for (const auto& cell : table->Cells())
        if (cell->content) CollectImages(cell->content->m_pFirstChild, out, depth + 1);
    }
    if (auto* container = dynamic_cast<CHtmContainer*>(node)) CollectImages(container->m_pFirstChild, out, depth + 1);
  }
}

}  // namespace

// The background comes first, then the tree. The pointers are borrowed and last only as long as
// their elements. The lock covers the background alone.
std::vector<CHtmImageElement*> CHtmDocument::ImageElements() {
  std::vector<CHtmImageElement*> out;
  {
    std::lock_guard<std::mutex> hold(m_linkLock);
    if (m_pBackground) out.push_back(m_pBackground);
  }
  CollectImages(FirstNode(), out, 0);
  return out;
}

// Only the references go; the elements and their links stay, so StartAllImages can load them
// again.
int CHtmDocument::ReleaseImages() {
  for (CHtmImageElement* e : ImageElements()) e->ReleaseReference();
  m_evLayout.SetEvent();
  return 1;
}

void CHtmDocument::StartAllImages(int reloadMode) {
  const DWORD key = m_pFrame ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pFrame->GetSafeHwnd())) : 0;
  for (CHtmImageElement* e : ImageElements()) {
    // Force is 1, so images load even under the delay setting. The null owner makes LoadImage use
    // the element itself.
    e->StartImage(key, nullptr, reloadMode, nullptr, 1);
    e->QueuePendingImage(key);
  }
}

void HtmLoadFrameImages(CHtmFrameNode* node, int reloadMode) {
  if (!node || !node->m_pWnd) return;
  CHtmDocument& d = node->m_pWnd->m_document;
  // Without this step, mode 0 would load nothing: LoadImage returns a reference that is still
  // there.
  d.ReleaseImages();
  d.StartAllImages(reloadMode);
  // The loop walks a copy, so a change to m_children during the loads does not upset the
  // iteration. A node without a window ends the descent for its children too.
  const std::vector<CHtmFrameNode*> children = node->m_children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) HtmLoadFrameImages(*it, reloadMode);
}

// An element has either a source or a shared image, so this returns 0 if one is set. The added
// reference is released in the destructor.
int CHtmImageElement::AttachSharedImage(CHtmLink* link, DWORD value) {
  if (!link || m_pSource || m_pShared) return 0;
  m_pShared = new (std::nothrow) SharedImage;
  if (!m_pShared) return 0;
  link->AddRef();
  m_pShared->link = link;
  m_pShared->value = value;
  return 1;
}
