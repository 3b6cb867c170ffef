// Client-side image maps: the regions of a MAP's AREA elements, each leading to a link, and
// the map's lookup of the link at a point of the image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "pagepane/api.h"
#include "pagepane/htmnode.h"
#include "win32/windows.h"

// The numbers of a COORDS text, each token read as a leading integer (empty or not numeric: 0).
// The list is counted before it is stored: at most `limit` numbers are kept.
PAGEPANE_API std::vector<int32_t> HtmParseCoords(const char* text, size_t limit = 2 * 4096);

class PAGEPANE_API CHtmAreaRegion {
 public:
  CHtmAreaRegion() = default;
  CHtmAreaRegion(const CHtmAreaRegion&) = delete;
  CHtmAreaRegion& operator=(const CHtmAreaRegion&) = delete;
  virtual ~CHtmAreaRegion();
  // Reads the numbers; on success keeps a reference to the link (null for NOHREF) and gives 1.
  int Parse(const char* coords, CHtmLink* link);
  virtual bool Contains(POINT p) const = 0;
  CHtmLink* Link() const { return link_; }

 protected:
  virtual bool Take(const std::vector<int32_t>& numbers) = 0;

 private:
  CHtmLink* link_ = nullptr;
};

class PAGEPANE_API CHtmRectRegion : public CHtmAreaRegion {
 public:
  bool Contains(POINT p) const override;
  int32_t left = 0, top = 0, right = 0, bottom = 0;

 protected:
  bool Take(const std::vector<int32_t>& n) override;
};

class PAGEPANE_API CHtmCircleRegion : public CHtmAreaRegion {
 public:
  bool Contains(POINT p) const override;
  int32_t x = 0, y = 0, r = 0;

 protected:
  bool Take(const std::vector<int32_t>& n) override;
};

class PAGEPANE_API CHtmPolygonRegion : public CHtmAreaRegion {
 public:
  bool Contains(POINT p) const override;
  pel::gdi::UniqueRegion region;

 protected:
  bool Take(const std::vector<int32_t>& n) override;
};

class PAGEPANE_API CHtmImageMap {
 public:
  explicit CHtmImageMap(std::string name = {}) : m_strName(std::move(name)) {}
  CHtmImageMap(const CHtmImageMap&) = delete;
  CHtmImageMap& operator=(const CHtmImageMap&) = delete;
  ~CHtmImageMap();
  void AddRegion(std::unique_ptr<CHtmAreaRegion> region);
  // Keeps (and counts) the link, which may be null; the previous one is released.
  void SetDefaultLink(CHtmLink* link);
  // The link of the first region holding the point, in document order, else the default link;
  // a region without link that holds the point gives none. The caller takes no reference.
  CHtmLink* FindLink(POINT p) const;
  size_t RegionCount() const { return regions_.size(); }
  CHtmLink* DefaultLink() const { return default_; }
  // The AREA tag: SHAPE, COORDS, HREF, TARGET, NOHREF and the three handler texts. `makeLink`
  // makes a link (one reference for the caller) from the cleaned HREF and TARGET, or null.
  // 1 when the area took effect.
  int AddArea(const char* attributes, const std::function<CHtmLink*(const char* href, const char* target)>& makeLink);

  std::string m_strName;

 private:
  std::vector<std::unique_ptr<CHtmAreaRegion>> regions_;
  CHtmLink* default_ = nullptr;
};

// The area object of an element: how page scripts address it as an image-map area (its entry
// in the document's link table and the object id the script side gave it). Made on first use.
class PAGEPANE_API CHtmMapArea {
 public:
  LONG LinkIndex() const { return m_nLinkIndex; }
  DWORD ObjectId() const { return m_dwObjectId; }
  void SetLinkIndex(LONG index) { m_nLinkIndex = index < 0 ? -1 : index; }
  void SetObjectId(DWORD id) { m_dwObjectId = id; }

 private:
  LONG m_nLinkIndex = -1;  // none
  DWORD m_dwObjectId = 0;
};
