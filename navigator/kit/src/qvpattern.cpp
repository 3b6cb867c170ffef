// The one-bit pattern of the kit's hatching patterns.
#include "qvkit/qvpattern.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "gdi/owned.h"

namespace {
// Returns null when memory runs out instead of throwing, so callers must test the result. The
// block is released with delete[].
BYTE* NewZeroed(int side) {
  auto* bits = new (std::nothrow) BYTE[static_cast<size_t>(CQvPatternBits::ByteCount(side))];
  if (bits) std::memset(bits, 0, static_cast<size_t>(CQvPatternBits::ByteCount(side)));
  return bits;
}
}  // namespace

// Keeps side_, so the pattern still has its size and reads as blank until Allocate makes new bits.
void CQvPatternBits::Free() {
  delete[] bits_;
  bits_ = nullptr;
}

// Bits are made on first need. Existing ones are left untouched; new ones start all clear.
bool CQvPatternBits::Allocate() {
  if (bits_) return true;
  if (!ValidSide(side_)) return false;
  bits_ = NewZeroed(side_);
  return bits_ != nullptr;
}

// Side 0 means no pattern and is accepted. An invalid side is refused before Free, so the old
// pattern survives. Without allocate only the size is noted.
int CQvPatternBits::Create(int side, int allocate) {
  if (side != 0 && !ValidSide(side)) return 0;
  Free();
  side_ = side;
  if (allocate && side > 0) return Allocate() ? 1 : 0;
  return 1;
}

// Missing bits and positions outside the square read as 0, so callers need no test of their own.
int CQvPatternBits::TestBit(const BYTE* bits, int side, int x, int y) {
  if (!bits || x < 0 || y < 0 || x >= side || y >= side) return 0;
  // Pixels are numbered row by row, with the leftmost in the highest bit. For side 16, x = 3 and y
  // = 2 give n = 35: byte 4, mask 0x10.
  int n = x + side * y;
  return (bits[n / 8] & (0x80 >> (n % 8))) ? 1 : 0;
}

// Returns whether the pixel was written, not its earlier value.
int CQvPatternBits::PutBit(BYTE* bits, int side, int x, int y, int value) {
  if (!bits || x < 0 || y < 0 || x >= side || y >= side) return 0;
  int n = x + side * y;
  BYTE mask = static_cast<BYTE>(0x80 >> (n % 8));
  if (value)
    bits[n / 8] |= mask;
  else
    bits[n / 8] &= static_cast<BYTE>(~mask);
  return 1;
}

int CQvPatternBits::GetPixel(int x, int y) const { return TestBit(bits_, side_, x, y); }

int CQvPatternBits::SetPixel(int x, int y, int value) {
  // Tested before Allocate, so that a position outside does not create bits.
  if (x < 0 || y < 0 || x >= side_ || y >= side_) return 0;
  if (!Allocate()) return 0;
  return PutBit(bits_, side_, x, y, value);
}

// Sets or clears the pixels of a line and returns how many it covers. Up to maximum of them are
// also listed in points.
int CQvPatternBits::DrawLine(POINT from, POINT to, int value, POINT* points, int maximum) {
  if (!Allocate()) return 0;
  // The system draws the line on a monochrome bitmap of the pattern's size; its pixels in the
  // line colour are the line's.
  pel::gdi::MemoryDC dc(::CreateCompatibleDC(nullptr));
  pel::gdi::UniqueBitmap bitmap(::CreateBitmap(side_, side_, 1, 1, nullptr));
  if (!dc.get() || !bitmap.get()) return 0;
  // The background is the opposite colour, so the line can be told apart both when setting and
  // when clearing.
  COLORREF line = value ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // The old bitmap and pen are kept to be selected back at the end, because a GDI object should
  // not be deleted while a device context still holds it.
  HGDIOBJ oldBitmap = ::SelectObject(dc.get(), bitmap.get());
  ::PatBlt(dc.get(), 0, 0, side_, side_, value ? WHITENESS : BLACKNESS);
  pel::gdi::UniquePen pen(::CreatePen(PS_SOLID, 1, line));
  HGDIOBJ oldPen = ::SelectObject(dc.get(), pen.get());
  POINT start = from, end = to;
  // Drawing starts at the end with the larger x, so both orders of the ends give the same pixels.
  // The ends are also set singly, since LineTo leaves out its last point.
  if (to.x > from.x) std::swap(start, end);
  ::SetPixel(dc.get(), start.x, start.y, line);
  ::SetPixel(dc.get(), end.x, end.y, line);
  ::MoveToEx(dc.get(), start.x, start.y, nullptr);
  ::LineTo(dc.get(), end.x, end.y);
  // touched counts every pixel of the line, stored only those that fit in points. They are listed
  // row by row, not along the line.
  int touched = 0, stored = 0;
  for (int y = 0; y < side_; ++y)
    for (int x = 0; x < side_; ++x) {
      if ((::GetPixel(dc.get(), x, y) & 0xFFFFFF) != line) continue;
      PutBit(bits_, side_, x, y, value);
      ++touched;
      if (points && maximum > 0 && stored < maximum) points[stored++] = POINT{x, y};
    }
  ::SelectObject(dc.get(), oldPen);
  ::SelectObject(dc.get(), oldBitmap);
  return touched;
}

// Fills the pattern with hatch 1 to 90 by painting it into a small image and reading that back.
int CQvPatternBits::Generate(int style) {
  if (style < 1 || style > 90) return 0;
  // An empty pattern, with neither bits nor a size, is refused.
  if (!bits_ && side_ < 1) return 0;
  PKImageRecord record{};
  for (int i = 0; i < 5; ++i) record.options[i] = 1;
  record.width = 8;
  record.height = 8;
  record.bitsPerPixel = 1;
  record.initial = RGB(255, 255, 255);
  PKCTX ctx = PK_CreateImageContext(&record);
  if (!ctx || !record.image) {
    if (ctx) PK_DestroyContext(ctx);
    return 0;
  }
  PK_SetFillStyle(ctx, style + 15);
  PK_SetFillColor(ctx, RGB(255, 255, 255));
  PK_SetFillColor2(ctx, RGB(0, 0, 0));
  PK_SetOutline(ctx, 0);
  PK_SetPatternOrigin(ctx, 0, 0);
  PK_Rectangle(ctx, 0, 0, 9, 9);
  // The image is separate from the context: it is still read below and then freed by its own call.
  PK_DestroyContext(ctx);
  // The hatch's own pixels (the second fill colour) become the set bits.
  BYTE rows[8] = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((PK_GetImagePixel(record.image, x, y) & 0xFFFFFF) == 0) rows[y] |= static_cast<BYTE>(0x80 >> x);
  PK_FreeImage(record.image);
  // The rows use the bit order of TestBit. The pattern has side 8 afterwards, whatever it had
  // before.
  return SetBits(rows, 8);
}

// Drops the bits but keeps the side, so all pixels read as 0. Returns 0 if there was nothing to
// clear.
int CQvPatternBits::Clear() {
  if (!bits_ && side_ == 0) return 0;
  Free();
  return 1;
}

int CQvPatternBits::Invert() {
  // A pattern without bits counts as blank, so it is allocated here and comes out all set.
  if (side_ <= 0 || !Allocate()) return 0;
  for (int i = 0; i < ByteCount(side_); ++i) bits_[i] = static_cast<BYTE>(~bits_[i]);
  return 1;
}

// A quarter turn clockwise: with side 8 the top left pixel (0, 0) goes to (7, 0).
int CQvPatternBits::Rotate() {
  // A blank pattern looks the same when turned, so there is nothing to do.
  if (!bits_) return side_ > 0 ? 1 : 0;
  // Turned into a second block, since writing in place would overwrite pixels still to be read. If
  // memory runs out, the pattern stays as it was.
  BYTE* turned = NewZeroed(side_);
  if (!turned) return 0;
  for (int y = 0; y < side_; ++y)
    for (int x = 0; x < side_; ++x) PutBit(turned, side_, x, y, TestBit(bits_, side_, y, side_ - 1 - x));
  delete[] bits_;
  bits_ = turned;
  return 1;
}

int CQvPatternBits::Resize(int side) {
  if (side == side_) return 1;
  if (!ValidSide(side)) return 0;
  // Without bits there is nothing to scale, and only the size changes.
  if (!bits_) {
    if (side_ <= 0) return 0;
    side_ = side;
    return 1;
  }
  BYTE* scaled = NewZeroed(side);
  if (!scaled) return 0;
  // A stretch that keeps black over white: enlarging repeats pixels, shrinking sets a target
  // pixel when any source pixel it covers is set.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The source columns under target column x, with x1 excluded. From 16 to 8, x = 3 covers
      // columns 6 and 7. From 8 to 24, x = 4 gives 1 for both ends, and max makes it column 1
      // instead of an empty range.
      int x0 = x * side_ / side, x1 = std::max(x0 + 1, (x + 1) * side_ / side);
      int y0 = y * side_ / side, y1 = std::max(y0 + 1, (y + 1) * side_ / side);
      bool any = false;
      for (int sy = y0; sy < y1 && !any; ++sy)
        for (int sx = x0; sx < x1 && !any; ++sx) any = TestBit(bits_, side_, sx, sy);
      if (any) PutBit(scaled, side, x, y, 1);
    }
  delete[] bits_;
  bits_ = scaled;
  // Changed last, because the loop above reads the old bits with the old side.
  side_ = side;
  return 1;
}

// With a null buffer or length 0 it only reports the size needed. A buffer that is too short
// receives nothing and gives 0.
int CQvPatternBits::GetBits(BYTE* buffer, int length) const {
  if (!bits_) return 0;
  int size = ByteCount(side_);
  if (buffer && length) {
    if (length < size) return 0;
    std::memcpy(buffer, bits_, static_cast<size_t>(size));
  }
  return size;
}

// buffer must hold ByteCount(side) bytes. A different side replaces the old bits and size.
int CQvPatternBits::SetBits(const BYTE* buffer, int side) {
  if (!buffer || !ValidSide(side)) return 0;
  if (!bits_ || side != side_) {
    if (!Create(side, 1)) return 0;
  }
  std::memcpy(bits_, buffer, static_cast<size_t>(ByteCount(side)));
  return 1;
}

BYTE CQvPatternBits::HexPairToByte(const char* pair) {
  auto digit = [](char c) {
    // '7' is 0x37 and gives 7; 'B' and 'b' end in 2 and give 11. Other characters are not detected
    // here; CheckText does that.
    int v = static_cast<unsigned char>(c);
    return v < 'A' ? (v & 0x0F) : ((v & 0x0F) + 9);
  };
  return static_cast<BYTE>((digit(pair[0]) << 4) | (digit(pair[1]) & 0x0F));
}

int CQvPatternBits::SetFromText(const char* text, int side) {
  if (!text || !ValidSide(side)) return 0;
  // Not a check of the text, only of its reach: a shorter text is never read past its end.
  size_t rowChars = static_cast<size_t>(side / 4);
  // Two characters per byte and one separator between rows: side 8 needs 2 * 8 + 7 = 23.
  if (std::strlen(text) < rowChars * static_cast<size_t>(side) + static_cast<size_t>(side - 1)) return 0;
  if (!bits_ || side != side_) {
    if (!Create(side, 1)) return 0;
  }
  const char* p = text;
  int rowBytes = side / 8;
  for (int y = 0; y < side; ++y) {
    for (int b = 0; b < rowBytes; ++b, p += 2) bits_[y * rowBytes + b] = HexPairToByte(p);
    // Steps over the separator, whatever character it is; none follows the last row.
    if (y + 1 < side) ++p;
  }
  return 1;
}

// Returns the side the text describes, ready for SetFromText, or 0 if it is not a valid pattern.
int CQvPatternBits::CheckText(const char* text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  // The length alone fixes the side: for 16 it is 4 * 16 + 15 = 79.
  int side = length == 23 ? 8 : length == 79 ? 16 : length == 167 ? 24 : length == 287 ? 32 : 0;
  if (!side) return 0;
  size_t row = static_cast<size_t>(side / 4);
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    // For side 8 the commas stand at positions 2, 5 and so on up to 20.
    if ((i + 1) % (row + 1) == 0) {
      if (c != ',') return 0;
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return 0;
  }
  return side;
}

void CQvPatternBits::Reset() {
  Free();
  side_ = 0;
}

// Without bits the answer is 0 here and in IsAllClear, so both can be 0 for one pattern.
int CQvPatternBits::IsAllSet() const {
  if (!bits_ || side_ == 0) return 0;
  for (int i = 0; i < ByteCount(side_); ++i)
    if (bits_[i] != 0xFF) return 0;
  return 1;
}

int CQvPatternBits::IsAllClear() const {
  if (!bits_ || side_ == 0) return 0;
  for (int i = 0; i < ByteCount(side_); ++i)
    if (bits_[i] != 0) return 0;
  return 1;
}

void CQvPatternBits::Assign(const CQvPatternBits& other) {
  Reset();
  side_ = other.side_;
  // A source without bits passes on only its side.
  if (other.bits_) {
    bits_ = NewZeroed(side_);
    if (bits_) std::memcpy(bits_, other.bits_, static_cast<size_t>(ByteCount(side_)));
  }
}

void CQvPatternBits::Draw(PKCTX context, const RECT& rect, COLORREF foreground, COLORREF background) const {
  if (!context || side_ <= 0) return;
  // The paint library's one-bit rows are padded to 16 bits.
  int rowBytes = side_ / 8, padded = (rowBytes + 1) & ~1;
  // Starts zeroed, so a pattern without bits is drawn as one with all pixels clear.
  std::vector<BYTE> rows(static_cast<size_t>(padded * side_), 0);
  if (bits_)
    for (int y = 0; y < side_; ++y) std::memcpy(&rows[static_cast<size_t>(y * padded)], bits_ + y * rowBytes, static_cast<size_t>(rowBytes));
  PKPatternRecord record{side_, side_, rows.data(), foreground, background};
  PKOBJ brush = PK_CreatePatternBrush(&record);
  if (!brush) return;
  // Outline, pattern origin and brush are put back at the end, so the caller's context keeps its
  // settings.
  int outline = PK_GetOutline(context);
  POINT origin{};
  PK_GetPatternOrigin(context, &origin);
  PK_SetOutline(context, 0);
  PKOBJ old = PK_SelectObject(context, brush);
  // Ties the pattern to the rectangle's corner, so it looks the same wherever the rectangle lies.
  PK_SetPatternOrigin(context, rect.left, rect.top);
  PK_Rectangle(context, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  // The brush must leave the context before it is deleted below.
  PK_SelectObject(context, old);
  PK_SetOutline(context, outline);
  PK_SetPatternOrigin(context, origin.x, origin.y);
  PK_DeleteObject(brush);
}
