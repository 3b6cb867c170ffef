// The document's text watermark: kind, text, two fonts, size class, colour, transparency and
// layout, each setter keeping only the values the output format knows; written as the
// stream "DocumentPeripheral" (one tagged-table block under key 2).
#pragma once

#include <cstdint>

#include "fonttable.h"

namespace docconv {

class CDocumentPeripheral {
 public:
  CDocumentPeripheral() { Init(); }
  ~CDocumentPeripheral() { Free(); }
  CDocumentPeripheral(const CDocumentPeripheral&) = delete;
  CDocumentPeripheral& operator=(const CDocumentPeripheral&) = delete;

  void Init();
  void SetKind(uint32_t v) { kind = v & 0xF; }
  int32_t SetText(const char16_t* text);
  void SetFirstFont(uint16_t number, const FontBody& body) { firstNumber = number, first = body; }
  void SetSecondFont(uint16_t number, const FontBody& body) { secondNumber = number, second = body; }
  void SetSizeClass(uint32_t v) {
    if (v >= 1 && v <= 3) sizeClass = v;
  }
  void SetColour(uint32_t v) {
    if (v == 0xC0C0C0 || v == 0x0000FF) colour = v;
  }
  void SetSemitransparent(uint32_t v) { semitransparent = v; }
  void SetLayout(uint32_t v) {
    if (v == 1 || v == 2) layout = v;
  }
  // The fonts are written from copies: the record stays as it is, a second write gives the same bytes.
  int32_t Write(VesselHandle root) const;
  void Free();

  uint16_t reserved = 0;
  uint32_t kind = 0;
  char16_t* text = nullptr;
  uint16_t firstNumber = 0;
  FontBody first{};
  uint16_t secondNumber = 0;
  FontBody second{};
  uint32_t sizeClass = 2;
  uint32_t colour = 0x0000FF;
  uint32_t semitransparent = 0;
  uint32_t layout = 1;
};

}  // namespace docconv
