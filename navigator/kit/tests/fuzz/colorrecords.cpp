// The colour records others can write: pattern texts, packed hatching patterns, the stored
// palette and gradation records, and gradation records handed to the gradient operation. The
// first byte picks the reader; nothing may crash, and what a reader accepts must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvkit/qvcolortable.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvgradtable.h"
#include "qvkit/qvpattern.h"
#include "qvkit/qvprofile.h"
#include "sundries32/sundries32.h"
#include "win32/globalmem.h"

namespace {

// Aborting makes a broken rule count as a crash, which is what the fuzzer records.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "colorrecords: %s\n", what);
  std::abort();
}

void PatternText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first NUL, as a stored text ends
  CQvPatternBits bits;
  // CheckText gives the side length it recognises, or 0. A text it accepts must then load at
  // exactly that size.
  int side = CQvPatternBits::CheckText(text.c_str());
  if (side && (!bits.SetFromText(text.c_str(), side) || bits.GetSize() != side)) Fail("pattern text");
  // Forces each size on the text whether it fits or not. The results are ignored, as this only has
  // to run without crashing.
  for (int s : {8, 16, 24, 32}) bits.SetFromText(text.c_str(), s);
  CxplHatchingPattern pattern;
  pattern.SetText(16, text.c_str());
  // Even after a text that was refused, the pattern must still offer a 16-pixel version.
  if (pattern.GetBits(16)->GetSize() != 16) Fail("hatching text");
}

void Packed(const uint8_t* data, size_t size) {
  // Short input leaves the rest of the record zero, and longer input is cut to the record's size.
  BYTE record[kQvPackedPatternSize] = {};
  std::memcpy(record, data, std::min(size, sizeof record));
  CxplHatchingPattern pattern(record);
  BYTE again[kQvPackedPatternSize] = {};
  pattern.Pack(again);
  // Unpacking and packing again must keep the low four bits of the first byte; other differences
  // are accepted.
  if ((again[0] & 0x0F) != (record[0] & 0x0F)) Fail("packed flags");
}

// Takes up to four bytes off the front and moves data and size along. Short input is filled with
// zeros, so the bytes 05 00 give 5, and empty input gives 0.
int32_t Int(const uint8_t*& data, size_t& size) {
  int32_t v = 0;
  size_t n = std::min<size_t>(size, 4);
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

void Palette(const uint8_t* data, size_t size) {
  CQvProfile raw;
  raw.Open("COMMON\\Fuzz\\Palette");
  if (!raw.IsOpen()) return;
  // The remainder keeps its sign, so counts run from -99999 to 99999 and often disagree with the
  // bytes stored below.
  int32_t count = Int(data, size) % 100000;
  raw.WriteInt(nullptr, "Count", count);
  if (count & 1) raw.WriteString(nullptr, "Name", "n");
  raw.WriteBinary(nullptr, "RGB", data, static_cast<DWORD>(size));
  raw.Close();
  CQvColorPalette p;
  // Loaded colours are exactly the value's triples (a count of 0 loads none, whatever the value).
  if (p.Load("Fuzz\\Palette") && p.GetCount() != 0 && p.GetCount() * 3 != static_cast<int>(size)) Fail("palette");
}

void Gradations(const uint8_t* data, size_t size) {
  CQvProfile raw;
  raw.Open("COMMON\\Fuzz\\Gradation");
  if (!raw.IsOpen()) return;
  int32_t count = Int(data, size) % 64;
  raw.WriteInt(nullptr, "Count", count);
  // Each section takes 16 bytes. One that starts with at least 4 left is written in full, its
  // missing values being 0. Count is independent of this, so it may promise more sections than
  // exist.
  for (int n = 1; size >= 4 && n <= 8; ++n) {
    std::string section = "Gradation" + std::to_string(n);
    for (const char* name : {"Type", "PointX", "PointY", "Angle"}) raw.WriteInt(section.c_str(), name, Int(data, size));
  }
  raw.Close();
  CxplGradationTable t;
  if (!t.Load("Fuzz\\Gradation")) return;
  for (int i = 0; i < t.GetCount(); ++i) {
    const CxplGradation* g = t.GetAt(i);
    // Whatever was stored, a loaded gradation must have a type from 1 to 5, a horizontal point
    // from 0 to 100 and an angle from 0 to 359.
    if (g->GetType() < 1 || g->GetType() > 5 || g->GetPointX() < 0 || g->GetPointX() > 100 || g->GetAngle() < 0 ||
        g->GetAngle() > 359)
      Fail("gradation ranges");
  }
}

void Gradient(const uint8_t* data, size_t size) {
  QvGradationRecord record{};
  std::memcpy(&record, data, std::min(size, sizeof record));
  if (record.count > 101) record.count = 101;  // what a caller's record can hold
  SunGradient g{};
  if (SunGradation(17, 9, &record, &g)) {
    // An accepted gradation needs at least two stops, in rising order; equal positions are
    // allowed.
    if (g.count < 2 || g.count > SUN_GRADIENT_MAX_STOPS) Fail("stop count");
    for (int i = 1; i < g.count; ++i)
      if (g.stops[i - 1].position > g.stops[i].position) Fail("stop order");
    // The caller frees the stops. g.stops is a pointer, so its handle has to be looked up first.
    GlobalFree(GlobalHandle(g.stops));
  }
  if (HGLOBAL dib = SunGradationDib(5, 3, &record)) GlobalFree(dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte selects the reader and is not passed on: 7 % 5 is 2, the palette. An empty
  // input has no such byte and is dropped above.
  switch (data[0] % 5) {
    case 0: PatternText(data + 1, size - 1); break;
    case 1: Packed(data + 1, size - 1); break;
    case 2: Palette(data + 1, size - 1); break;
    case 3: Gradations(data + 1, size - 1); break;
    default: Gradient(data + 1, size - 1); break;
  }
  return 0;
}
