// Compiled lexicons worked out by hand, byte by byte, for the language of LanguageFixture:
// categories noun (value 0x11), verb (0x22) and place (0x33). They are what the resource
// compiler must write for the sources below, and what the readers must understand, so that
// writer and reader cannot share one misunderstanding unseen. Each image is what follows the
// 672-byte store header: the version key, the header and tables, the data region.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace clxfixture {

constexpr int32_t kImageStart = 672;

// Source of the version-1 file: one inline entry (running), one short word with a node of
// two readings (cat, bit 25), one two-word phrase (new york).
constexpr const char* kSourceV1 = "cat\tnoun\ncat\tverb\nrunning\tverb\nnew york\tplace\n";
// Source of the version-0 file: every word has a node.
constexpr const char* kSourceV0 = "cat\tnoun\nrunning\tverb\nnew york\tplace\n";

constexpr const char* kLanguageSource = "category noun 0x11\ncategory verb 0x22\ncategory place 0x33\n";

struct Image {
  std::vector<uint32_t> head;   // version key, header, tables
  std::vector<uint32_t> nodes;  // node region
  std::string strings;          // string region
  std::vector<uint32_t> keys;   // key-table region

  // The bytes; swapped: every word in the other byte order (the strings as they are).
  std::string Bytes(bool swapped = false) const {
    std::string out;
    auto put = [&](const std::vector<uint32_t>& words) {
      for (uint32_t w : words) {
        if (swapped) w = __builtin_bswap32(w);
        char b[4];
        std::memcpy(b, &w, 4);
        out.append(b, 4);
      }
    };
    put(head);
    put(nodes);
    out += strings;
    put(keys);
    return out;
  }
};

// Store offsets in the version-1 file.
constexpr uint32_t kV1CatNode = 2760, kV1NewNode = 2780, kV1YorkNode = 2796;
constexpr uint32_t kV1CatReadings = kV1CatNode + 4;   // noun, then verb
constexpr uint32_t kV1YorkReading = kV1YorkNode + 4;  // place: "new york"
constexpr uint32_t kV1RunningEntry = 2836 + 24 + 4;   // the inline entry in the key table

inline Image V1(const uint32_t languageId[4]) {
  Image m;
  // data: start 2760 (672 + 4 + 36 + 2048); nodes 52, strings 24, keys 36 bytes.
  m.head = {0x434C5801, 2760, 52, 24, 112, 1, languageId[0], languageId[1], languageId[2], languageId[3]};
  std::vector<uint32_t> tables(512, 0);
  tables['c'] = 0, tables[256 + 'c'] = 1;
  tables['n'] = 12, tables[256 + 'n'] = 1;
  tables['r'] = 24, tables[256 + 'r'] = 1;
  m.head.insert(m.head.end(), tables.begin(), tables.end());
  // String ids: store offset less nodeBytes: cat 2760, new 2764, running 2768, york 2776.
  m.nodes = {
      0x11020000, 0x00000001, 2760, 0x00010001, 2760,  // cat @2760: 2 readings, tag of noun
      0x00000001, 0x796F726B, 0x02000000 | 2796, 2776,  // new @2780: child "york" (short)
      0x33010000, 0x00020002, 2764, 2776,               // york @2796: place "new york"
  };
  m.strings = std::string("cat\0new\0running\0york\0\0\0\0", 24);
  m.keys = {
      0x61740000, 0x02000000 | 2760, 2760,  // c: "at", short, node 2760, "cat"
      0x65770000, 0x02000000 | 2780, 2764,  // n: "ew", short, node 2780, "new"
      0x756E6E69, 0x01010001, 2768,         // r: "unni", inline verb "running"
  };
  return m;
}

// Store offsets in the version-0 file.
constexpr uint32_t kV0CatNode = 2756, kV0RunningNode = 2796;

inline Image V0(const uint32_t languageId[4]) {
  Image m;
  // data: start 2756 (672 + 4 + 2080); nodes 52, strings 24, keys 36 bytes.
  m.head = {0x434C5800, 2756, 52, 24, 112};
  std::vector<uint32_t> tables(512, 0);
  tables['c'] = 0, tables[256 + 'c'] = 1;
  tables['n'] = 12, tables[256 + 'n'] = 1;
  tables['r'] = 24, tables[256 + 'r'] = 1;
  m.head.insert(m.head.end(), tables.begin(), tables.end());
  m.head.insert(m.head.end(), languageId, languageId + 4);
  // String ids: cat 2756, new 2760, running 2764, york 2772.
  m.nodes = {
      0x11010000, 0x00000001, 2756,              // cat @2756
      0x00000001, 2772, 2780,                    // new @2768: child {"york", 2780}
      0x33010000, 0x00020002, 2760, 2772,        // york @2780
      0x22010000, 0x00010001, 2764,              // running @2796
  };
  m.strings = std::string("cat\0new\0running\0york\0\0\0\0", 24);
  m.keys = {
      0x61740000, 2756, 2756,  // c: {key, "cat"}, then node 2756
      0x65770000, 2760, 2768,  // n
      0x756E6E69, 2764, 2796,  // r
  };
  return m;
}

}  // namespace clxfixture
