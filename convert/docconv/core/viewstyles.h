// The document's own page and view style: the attribute blocks of the whole document and of
// its nine header and footer areas, written as the stream "DocumentViewStyles" in up to three
// sections of tagged records.
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

class COutputLayout {
 public:
  struct Bytes {
    uint8_t* data;  // a byte value of the model, or null
    uint32_t count;
  };
  struct Sizes {
    uint32_t main, extra, raw, total;
  };
  // What the text output reads back: the page size, the margins along the width then along
  // the height, and the default character size.
  struct PageSetupRecord {
    uint32_t width, height;
  };
  struct MarginRecord {
    uint16_t margins[4];  // left, right, top, bottom
    uint8_t twoOnOne, vertical;
    uint16_t columnSpacing;
    uint8_t columnSpacingValid;
  };
  struct CharAttrsRecord {
    uint32_t size;
    uint8_t present;
  };

  COutputLayout() { Init(); }
  ~COutputLayout() { FreeAll(); }
  COutputLayout(const COutputLayout&) = delete;
  COutputLayout& operator=(const COutputLayout&) = delete;

  void Init();
  void FreeAll();
  void SetBlock1001(const uint8_t* b);
  void SetBlock1002(const uint8_t* b);
  void SetBlock100D(const uint8_t* b);
  void SetBlock4009(const uint8_t* b);
  void SetBlock100B(const uint8_t* b);
  int32_t SetTabPositions(const uint32_t* positions, uint32_t count);
  int32_t SetTabKinds(const uint8_t* kinds, uint32_t count);
  void SetBlock1006(const uint8_t* b);
  void SetBlock1007(const uint8_t* b);
  // Area 0 to 8, or the record's tag 0x3107 to 0x3907 (0x3106 to 0x3906); else nothing.
  void SetAreaBlock07(const uint8_t* b, uint16_t area);
  void SetAreaBlock06(const uint8_t* b, uint16_t area);
  void GetBlock1001(uint8_t* out) const;
  void GetBlock1002(uint8_t* out) const;
  void GetBlock1006(uint8_t* out) const;
  void GetPageSetup(PageSetupRecord* out) const;
  void GetMargins(MarginRecord* out) const;
  void GetCharAttrs(CharAttrsRecord* out) const;
  Sizes ComputeSizes();
  // Nothing (and 0) when every section is empty.
  int32_t Write(VesselHandle storage);

  uint8_t block1001[278], block1002[82], block100D[15], block4009[7], block100B[41], block1006[77], block1007[40];
  Bytes tabPositions, tabKinds, raw1008, raw1009;
  uint8_t area07[9][41];
  Bytes areaTabPositions[9], areaTabKinds[9];
  uint8_t area04[9][77], area05[9][40], area06[9][11];
  uint32_t mainSizes[65];
  uint8_t extra2001[41];
  Bytes extraTabPositions, extraTabKinds;
  uint8_t extra2004[77], extra2005[21];
  uint32_t extraSizes[5];
  uint8_t raw0[52], raw1[104], raw2[220], raw3[8], raw4[4], raw6[220];
  uint32_t rawSizes[6];
};

}  // namespace docconv
