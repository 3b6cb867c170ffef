// Shift-JIS byte classes and the JIS X 0208 row and cell of a double-byte character, shared by
// the converters.
#pragma once

#include "win32/jiscode.h"
#include "win32/codepage.h"

namespace pagekit {

inline bool IsSjisLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
inline bool IsSjisTrail(unsigned char c) { return pel::cp932::IsTrailByte(c); }
inline bool IsHalfWidthKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// Row and cell with the high bit set (EUC-JP's form). Lead bytes 0xF0 to 0xFC are not remapped.
inline void SjisRowCell(unsigned char lead, unsigned char trail, unsigned char* row, unsigned char* cell) {
  if (lead >= 0xF0) {
    *row = static_cast<unsigned char>(trail >= 0x9F ? lead + 1 : lead);
    *cell = static_cast<unsigned char>(trail <= 0x7E ? trail + 0x61u : trail <= 0x9E ? trail + 0x60u : trail + 2u);
    return;
  }
  pel::jis::SjisPairToJis(lead, trail, row, cell);
  *row |= 0x80;
  *cell |= 0x80;
}

}  // namespace pagekit
