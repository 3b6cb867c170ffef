// The language edition the process runs as. The Japanese edition is the default; a program of
// the single-byte English edition selects its edition once at start, before any engine object
// is made, and the places that differ (ASCII case folding, lexer blanks, word classes) ask here.
#pragma once

#include "ovkit/api.h"

namespace orvane {

enum class EngineEdition { kJapanese, kEnglish };

ORV_API void SetEngineEdition(EngineEdition edition);
ORV_API EngineEdition CurrentEngineEdition();
inline bool IsEnglishEdition() { return CurrentEngineEdition() == EngineEdition::kEnglish; }

// ASCII upper-case letters folded to lower case; every other byte, each byte of a double-byte
// character included, unchanged.
inline unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c; }
ORV_API void FoldAsciiInPlace(char* text);

// Byte-wise comparison after folding, each folded byte taken as a signed 8-bit number, so bytes
// 0x80 to 0xFF sort below every ASCII byte. The difference of the first differing pair, or 0.
ORV_API int CompareFolded(const char* a, const char* b);

}  // namespace orvane
