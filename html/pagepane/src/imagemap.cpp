// Image-map areas: COORDS tokens, the three shapes' hit tests and the map's lookup.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "gdi/gdi.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimagemap.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"

namespace {

// Turns the attributes of an image-map area into a region with a link, and finds the link under a
// point. AddArea reads the attribute text, gets the link from its callback and lets the shape's
// Parse turn COORDS into numbers, which Take checks and stores. FindLink asks the regions in the
// order they were added and then falls back to the default link. Links are reference counted: a
// region or map that keeps one holds its own reference. ClickAt looks up under the document's map
// lock and posts the request after releasing it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The leading integer of a token, clamped to 32 bits; 0 when there is none.
int32_t LeadingInt(const char* from, const char* to) {
  const char* p = from;
  bool negative = false;
  if (p < to && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t v = 0;
  // The cap of 2^32 keeps the next multiplication by ten within 64 bits, however many digits
  // follow. It lies above 2^31, so an oversized value of either sign still reaches its 32-bit
  // limit in the clamp below.
  for (; p < to && *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t(1) << 32);
  v = negative ? -v : v;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Calls f(begin, end) for each token.
template <class F>
void Tokens(const char* text, F f) {
  const char* p = text;
  for (;;) {
    while (*p && IsBlank(*p)) ++p;
    if (!*p) return;
    const char* start = p;
    while (*p && !IsBlank(*p) && *p != ',') ++p;
    // The token may be empty: "10,,20" yields the numbers 10, 0 and 20. A comma at the very end
    // adds no token.
    f(start, p);
    if (!*p) return;
    if (IsBlank(*p)) {
      while (*p && IsBlank(*p)) ++p;
      if (*p == ',') ++p;  // blanks and a comma are one separator
    } else {
      ++p;
    }
  }
}

}  // namespace

std::vector<int32_t> HtmParseCoords(const char* text, size_t limit) {
  std::vector<int32_t> out;
  if (!text) return out;
  size_t count = 0;
  Tokens(text, [&](const char*, const char*) { ++count; });
  out.reserve(std::min(count, limit));
  Tokens(text, [&](const char* b, const char* e) {
    if (out.size() < limit) out.push_back(LeadingInt(b, e));
  });
  return out;
}

CHtmAreaRegion::~CHtmAreaRegion() {
  if (link_) link_->Release();
}

int CHtmAreaRegion::Parse(const char* coords, CHtmLink* link) {
  // Take runs first, so coordinates it refuses leave the former link in place. A null link is
  // accepted and makes an area that leads nowhere.
  if (!coords || !Take(HtmParseCoords(coords))) return 0;
  // The new link gains its reference before the old one loses its own, since both may be the same
  // object.
  if (link) link->AddRef();
  if (link_) link_->Release();
  link_ = link;
  return 1;
}

bool CHtmRectRegion::Take(const std::vector<int32_t>& n) {
  if (n.size() < 4) return false;
  left = n[0];
  top = n[1];
  right = n[2];
  bottom = n[3];
  return true;
}

// The right and bottom edges lie outside: for 0,0,10,10 the point (9,9) hits and (10,10) does not.
bool CHtmRectRegion::Contains(POINT p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

bool CHtmCircleRegion::Take(const std::vector<int32_t>& n) {
  if (n.size() < 3) return false;
  x = n[0];
  y = n[1];
  r = n[2];
  return true;
}

bool CHtmCircleRegion::Contains(POINT p) const {
  // Differences of 32-bit values reach 2^32: their squares and sum need 128 bits.
  const auto dx = static_cast<__int128>(int64_t(p.x) - x), dy = static_cast<__int128>(int64_t(p.y) - y);
  // The rim is outside: with radius 5 around (0,0), the point (3,4) gives 25 < 25 and misses,
  // while (3,3) gives 18 and hits.
  return dx * dx + dy * dy < static_cast<__int128>(r) * r;
}

bool CHtmPolygonRegion::Take(const std::vector<int32_t>& n) {
  // An odd last number is dropped: seven numbers make three points, the fewest accepted.
  const size_t pairs = n.size() / 2;
  if (pairs < 3) return false;
  std::vector<POINT> points(pairs);
  for (size_t i = 0; i < pairs; ++i) points[i] = {LONG(n[2 * i]), LONG(n[2 * i + 1])};
  pel::gdi::UniqueRegion made(CreatePolygonRgn(points.data(), int(pairs), ALTERNATE));
  if (!made) return false;
  region = std::move(made);
  return true;
}

bool CHtmPolygonRegion::Contains(POINT p) const { return region && PtInRegion(region.get(), p.x, p.y); }

CHtmImageMap::~CHtmImageMap() {
  if (default_) default_->Release();
}

void CHtmImageMap::AddRegion(std::unique_ptr<CHtmAreaRegion> region) {
  if (region) regions_.push_back(std::move(region));
}

void CHtmImageMap::SetDefaultLink(CHtmLink* link) {
  if (link) link->AddRef();
  if (default_) default_->Release();
  default_ = link;
}

// The first region added wins where areas overlap. One without a link returns null at once, so
// neither later regions nor the default link show through it. The pointer is borrowed; a caller
// that keeps it must add a reference.
CHtmLink* CHtmImageMap::FindLink(POINT p) const {
  for (const auto& r : regions_)
    if (r->Contains(p)) return r->Link();
  return default_;
}

int CHtmImageMap::AddArea(const char* attributes,
                          const std::function<CHtmLink*(const char* href, const char* target)>& makeLink) {
  std::string text = attributes ? attributes : "";
  std::string shape, href, target, click, over, out;
  bool hasCoords = false, noHref = false;
  std::string coords;
  char* cursor = text.data();
  for (int more = 1; more;) {
    char *name = nullptr, *value = nullptr;
    more = HtmParseAttribute(cursor, name, value);
    if (!name) break;
    const std::string v = value ? value : "";
    if (strcasecmp(name, "shape") == 0) shape = v;
    else if (strcasecmp(name, "coords") == 0) hasCoords = true, coords = v;
    else if (strcasecmp(name, "href") == 0) href = v;
    else if (strcasecmp(name, "target") == 0) target = v.substr(std::min(v.size(), v.find_first_not_of(" \t\r\n")));
    else if (strcasecmp(name, "nohref") == 0) noHref = true;
    else if (strcasecmp(name, "onclick") == 0) click = v;
    else if (strcasecmp(name, "onmouseover") == 0) over = v;
    else if (strcasecmp(name, "onmouseout") == 0) out = v;
  }
  CHtmLink* link = nullptr;
  if (!noHref) {
    const size_t start = href.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || !makeLink) return 0;
    link = makeLink(href.c_str() + start, target.c_str());
    if (!link) return 0;
    link->m_strClick = click;
    link->m_strMouseOver = over;
    link->m_strMouseOut = out;
  }
  // Gives up the reference that came with makeLink's result on every way out from here; a region
  // or map that keeps the link has added its own by then.
  struct Hold {
    CHtmLink* l;
    ~Hold() {
      if (l) l->Release();
    }
  } hold{link};
  if (strcasecmp(shape.c_str(), "default") == 0) {
    SetDefaultLink(link);
    return 1;
  }
  std::unique_ptr<CHtmAreaRegion> region;
  if (strcasecmp(shape.c_str(), "circle") == 0) region = std::make_unique<CHtmCircleRegion>();
  else if (strcasecmp(shape.c_str(), "polygon") == 0 || strcasecmp(shape.c_str(), "poly") == 0)
    region = std::make_unique<CHtmPolygonRegion>();
  else region = std::make_unique<CHtmRectRegion>();
  if (!hasCoords || !region->Parse(coords.c_str(), link)) return 0;
  AddRegion(std::move(region));
  return 1;
}

int CHtmMapImageElement::ClickAt(CHtmNode* node, POINT p) {
  CHtmDocument* doc = m_pDocument;
  if (!doc || m_strMapName.IsEmpty()) return 0;
  CHtmLink* link = nullptr;
  {
    // The parser may still be adding areas: the link is held before the lock is let go.
    std::lock_guard<std::mutex> hold(doc->m_mapLock);
    auto it = doc->m_maps.find(static_cast<const char*>(m_strMapName));
    if (it == doc->m_maps.end()) return 0;
    link = it->second->FindLink(p);
    if (link) link->AddRef();
  }
  SetAnchorLink(link);
  if (!link) return 0;
  link->Release();
  HtmPostRequest(doc, node ? node : this);
  return 1;
}
