// Hand-made OfficeArt records for the shape reader's tests: property tables, FSP records and
// shape containers, little-endian as documents hold them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace officeart {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

inline Bytes Record(uint16_t verInst, uint16_t type, const Bytes& body) {
  Bytes r;
  Put16(r, verInst);
  Put16(r, type);
  Put32(r, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// A property table: the entries, then the complex parts in the order given.
inline Bytes Opt(const std::vector<std::pair<uint16_t, uint32_t>>& props, const Bytes& complexParts = {}) {
  Bytes body;
  for (const auto& [id, v] : props) {
    Put16(body, id);
    Put32(body, v);
  }
  body.insert(body.end(), complexParts.begin(), complexParts.end());
  return Record(static_cast<uint16_t>(props.size() << 4 | 3), 0xF00B, body);
}

inline Bytes Fsp(uint16_t shapeType, uint32_t id, uint32_t flags = 0) {
  Bytes body;
  Put32(body, id);
  Put32(body, flags);
  return Record(static_cast<uint16_t>(shapeType << 4 | 2), 0xF00A, body);
}

// A child anchor: left, top, right, bottom.
inline Bytes Anchor(int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes body;
  for (int32_t v : {l, t, r, b}) Put32(body, static_cast<uint32_t>(v));
  return Record(0, 0xF00F, body);
}

inline Bytes Container(const std::vector<Bytes>& children) {
  Bytes body;
  for (const Bytes& c : children) body.insert(body.end(), c.begin(), c.end());
  return Record(0xF, 0xF004, body);
}

// The vertex array (its 6-byte header is not in its size value) and the segment items of a
// free form, as the entries and complex parts of a property table.
struct FreeformParts {
  std::vector<std::pair<uint16_t, uint32_t>> props;
  Bytes parts;
};
inline FreeformParts Freeform(const std::vector<std::pair<uint16_t, uint16_t>>& vertices,
                              const std::vector<uint8_t>& kinds) {
  FreeformParts f;
  Bytes v;
  Put16(v, static_cast<uint32_t>(vertices.size()));
  Put16(v, static_cast<uint32_t>(vertices.size()));
  Put16(v, 4);
  for (const auto& [x, y] : vertices) Put16(v, x), Put16(v, y);
  Bytes s(8, 0);
  for (uint8_t k : kinds) {
    s.push_back(0);
    s.push_back(0);
    s.push_back(0);
    s.push_back(k);
  }
  f.props = {{0xC145, static_cast<uint32_t>(v.size() - 6)}, {0xC146, static_cast<uint32_t>(s.size())}};
  f.parts = v;
  f.parts.insert(f.parts.end(), s.begin(), s.end());
  return f;
}

}  // namespace officeart
