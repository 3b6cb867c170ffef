/*
 * Keeps the watermark's settings and turns them into one big-endian record. Write builds the
 * record in a byte string, wraps it in a tagged table and stores that in a stream opened under the
 * given root. The object owns its text buffer, which Init and SetText release through Free before
 * anything new is set.
 */
#include "peripheral.h"

#include <cstddef>
#include <string>
#include <utility>

#include "byteorder.h"
#include "tagged.h"
#include "values.h"

namespace docconv {

namespace {

// Appends the low `bytes` bytes of v, highest first: 0x0102 gives 01 02 in 2 bytes and 00 00 01 02
// in 4.
void Be(std::string* out, uint32_t v, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out->push_back(char(v >> shift));
}

}  // namespace

void CDocumentPeripheral::Init() {
  Free();
  reserved = 0;
  kind = 0;
  firstNumber = secondNumber = 0;
  first = FontBody{};
  second = FontBody{};
  sizeClass = 2;
  colour = 0x0000FF;
  semitransparent = 0;
  layout = 1;
}

int32_t CDocumentPeripheral::SetText(const char16_t* value) {
  // The old text goes first, so value must not point into it; if the allocation then fails, the
  // object is left without text.
  Free();
  uint32_t n = 0;
  while (value && value[n]) ++n;
  char16_t* copy = nullptr;
  if (int32_t r = Val_CreateWideString(n + 1, &copy); r < 0) return r;
  for (uint32_t i = 0; i < n; ++i) copy[i] = value[i];
  copy[n] = 0;
  text = copy;
  return 0;
}

void SwapFontRecord(FontBody* r) {
  for (int32_t* v : {&r->lfHeight, &r->lfWidth, &r->lfEscapement, &r->lfOrientation, &r->lfWeight})
    *v = SwapBytes32(*v);
  // A name without its zero within the field is swapped no further than the field.
  auto name = [](char16_t* n) {
    for (int i = 0; i < 32 && n[i]; ++i) n[i] = char16_t(n[i] >> 8 | n[i] << 8);
  };
  name(r->lfFaceName);
  for (int32_t& v : r->values) v = SwapBytes32(v);
  name(r->styleName);
}

namespace {

// A swapped name as it lies in memory, with its zero; at most the field.
void AppendName(std::string* out, const char16_t* name) {
  // A zero unit stays zero when swapped, so the end is still found here.
  int n = 0;
  while (n < 31 && name[n]) ++n;
  out->append(reinterpret_cast<const char*>(name), size_t(n) * 2);
  out->append(2, '\0');
}

}  // namespace

void CDocumentPeripheral::Free() {
  if (text) Val_Free(text);
  text = nullptr;
}

int32_t CDocumentPeripheral::Write(VesselHandle root) const {
  std::string b;
  Be(&b, 1, 2);
  Be(&b, 1, 2);
  Be(&b, reserved, 2);
  Be(&b, kind, 4);
  for (const char16_t* t = text; t && *t; ++t) Be(&b, *t, 2);
  Be(&b, 0, 2);
  // Each font record goes out big-endian from a swapped copy: the names up to their zero.
  for (const auto& [number, body] : {std::pair{firstNumber, first}, std::pair{secondNumber, second}}) {
    Be(&b, number, 2);
    FontBody swapped = body;
    SwapFontRecord(&swapped);
    // Copied as one block: the order of the FontBody fields ahead of the face name is part of the
    // format.
    b.append(reinterpret_cast<const char*>(&swapped), offsetof(FontBody, lfFaceName));
    AppendName(&b, swapped.lfFaceName);
    b.append(reinterpret_cast<const char*>(swapped.values), sizeof swapped.values);
    AppendName(&b, swapped.styleName);
  }
  Be(&b, sizeClass, 4);
  Be(&b, colour, 4);
  b.push_back(char(semitransparent));
  Be(&b, layout, 4);

  CTaggedTableStream table;
  if (int32_t r = table.Append(2, b.data(), uint32_t(b.size())); r < 0) return r;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(root, u"DocumentPeripheral", &stream); r < 0) return r;
  // The result is held so that the stream is released on failure too.
  int32_t r = table.Write(stream);
  Stg_ReleaseStream(stream);
  return r;
}

}  // namespace docconv
