// The attribute store's reader of "Form" streams.
#include <algorithm>

#include "cellstore.h"

namespace sheetseek {

namespace {

// Old attribute numbers that carry over; every other old number becomes unknown.
struct OldNumber {
  uint16_t old, current;
};
constexpr OldNumber kOldNumbers[] = {{0, 0},         {1, 1},         {2, 2},         {3, 3},
                                     {9, 5},         {41, 4},        {4102, 4096},   {8209, 8192},
                                     {12305, 12288}, {16393, 16389}, {20482, 20480}};

// The last known number of each class (index class >> 12).
constexpr long kLastKnown[] = {33, 4175, 8204, 12297, 16390, 20484};

constexpr size_t kPiece = 65536;

}  // namespace

int AttributeStore::Load(framekit::ArchiveReader& in, uint64_t streamBytes) {
  uint64_t start = in.offset();
  auto left = [&] { return streamBytes > in.offset() - start ? streamBytes - (in.offset() - start) : 0; };
  try {
    in.U16();
    uint16_t version = in.U16();
    if ((version >> 8) > 1) return kVersion;
    bool old = (version >> 8) == 0;
    if (version <= 0x100) Put(0, 33, std::string(1, '\0'));
    for (;;) {
      if (left() < 4) break;
      uint32_t length = in.U32();
      if (length < 5) break;
      if (length < 8 || uint64_t(length) - 4 > left()) return kMalformed;
      uint32_t element = in.U32();
      elements_[element];
      uint64_t end = in.offset() + (length - 8);
      while (in.offset() < end) {
        uint16_t number = in.U16();
        if (number == 0xFFFF) return kMalformed;
        if (old) {
          uint16_t mapped = uint16_t(number | 0xFFF);
          if (number == 4176) {
            mapped = in.U16() ? 32788 : 20;
          } else {
            for (const OldNumber& o : kOldNumbers)
              if (o.old == number) mapped = o.current;
          }
          number = mapped;
        }
        uint16_t cls = number & 0x7000;
        uint64_t size = 0;
        bool flagOnly = false;
        switch (cls) {
          case 0x0000:
            flagOnly = true;
            break;
          case 0x1000:
            size = 2;
            break;
          case 0x2000:
            size = 4;
            break;
          case 0x3000:
            size = 8;
            break;
          default:
            size = in.U32();
        }
        if (in.offset() + size > end) return kMalformed;
        long key = cls == 0 ? (number & 0x7FFF) : number;
        size_t classIndex = cls >> 12;
        bool known = classIndex < std::size(kLastKnown) && (key & 0x7FFF) <= kLastKnown[classIndex];
        if (flagOnly) {
          if (known) Put(element, uint16_t(key), std::string(1, char(number >> 15)));
          continue;
        }
        if (!known) {
          in.Skip(size);
          continue;
        }
        std::string data;
        while (data.size() < size) {
          size_t n = size_t(std::min<uint64_t>(kPiece, size - data.size()));
          size_t at = data.size();
          data.resize(at + n);
          in.Bytes(data.data() + at, n);
        }
        Put(element, number, std::move(data));
      }
    }
  } catch (const framekit::Exception& e) {
    return e.kind() == framekit::Exception::kMemory ? kMemory : kMalformed;
  } catch (const std::bad_alloc&) {
    return kMemory;
  }
  return kOk;
}

long AttributeStore::Length(uint32_t element, uint16_t attribute) const {
  auto e = elements_.find(element);
  if (e == elements_.end()) return -1;
  auto a = e->second.find(attribute);
  return a == e->second.end() ? -1 : long(a->second.size());
}

bool AttributeStore::Copy(uint32_t element, uint16_t attribute, std::string* out) const {
  auto e = elements_.find(element);
  if (e == elements_.end()) return false;
  auto a = e->second.find(attribute);
  if (a == e->second.end()) return false;
  *out = a->second;
  return true;
}

}  // namespace sheetseek
