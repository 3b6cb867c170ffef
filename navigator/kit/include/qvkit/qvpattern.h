// CQvPatternBits: a square one-bit pattern (side 8, 16, 24 or 32) behind the kit's hatching
// patterns: pixel and line edits, the text form, the paint library's hatch styles, rescaling,
// rotation, inversion and tiled drawing. Rows of side / 8 bytes, top first, the most significant
// bit leftmost; a set bit is a pattern pixel.
#pragma once

#include <cstdint>

#include "paintkit/paintkit.h"

class CQvPatternBits {
 public:
  CQvPatternBits() { Init(); }
  ~CQvPatternBits() { Free(); }
  CQvPatternBits(const CQvPatternBits& other) : CQvPatternBits() { Assign(other); }
  CQvPatternBits& operator=(const CQvPatternBits& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  void Init() {
    side_ = 0;
    bits_ = nullptr;
  }
  void Free();
  int GetSize() const { return side_; }
  // Sides that are not a positive multiple of 8 up to 32 are refused (0, nothing changes).
  int Create(int side, int allocate);
  int GetPixel(int x, int y) const;
  int SetPixel(int x, int y, int value);
  // Sets or clears the line's pixels; up to `maximum` touched points go to `points`.
  int DrawLine(POINT from, POINT to, int value, POINT* points, int maximum);
  int Generate(int style);
  int Clear();
  int Invert();
  int Rotate();
  int Resize(int side);
  int GetBits(BYTE* buffer, int length) const;
  const BYTE* GetBitsBuffer() const { return bits_; }
  int SetBits(const BYTE* buffer, int side);
  // Reads rows of hexadecimal pairs without checking them: callers check with CheckText first.
  int SetFromText(const char* text, int side);
  // The side the text describes (8, 16, 24, 32), 0 when it is no pattern text.
  static int CheckText(const char* text);
  void Reset();
  int IsAllSet() const;
  int IsAllClear() const;
  void Assign(const CQvPatternBits& other);
  void Draw(PKCTX context, const RECT& rect, COLORREF foreground, COLORREF background) const;

  static BYTE HexPairToByte(const char* pair);
  static int TestBit(const BYTE* bits, int side, int x, int y);
  static int PutBit(BYTE* bits, int side, int x, int y, int value);
  static bool ValidSide(int side) { return side > 0 && side <= 32 && side % 8 == 0; }
  static int ByteCount(int side) { return side * side / 8; }

 private:
  bool Allocate();
  int32_t side_;
  BYTE* bits_;
};
