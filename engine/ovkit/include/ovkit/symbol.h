// Symbols: pointers to texts interned in the atom set, compared by pointer.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

// The text of the null symbol; the atom set registers this very array first, so the null
// symbol is usable from any static initialiser.
extern ORV_API const char kNullSymbolText[];

class ORV_API Symbol {
 public:
  constexpr Symbol() : text_(kNullSymbolText) {}
  // isStatic: the caller's own text is registered when new and must live as long as the
  // process. A positive length interns the first length bytes; the caller's text is never
  // written.
  Symbol(const char* text, int isStatic = 0, int32_t length = 0);
  static int Initialize();

  const char* Text() const { return text_; }
  bool operator==(const Symbol& o) const { return text_ == o.text_; }
  bool operator!=(const Symbol& o) const { return text_ != o.text_; }
  bool IsNull() const { return text_ == kNullSymbolText; }

  // "#NullSymbol": stands for "no value" wherever a symbol is required.
  static Symbol NullSymbol;

 protected:
  struct Raw {};
  constexpr explicit Symbol(Raw, const char* interned) : text_(interned) {}
  const char* text_;
};

// A symbol whose text is always the upper-cased form (ASCII a to z, byte by byte).
class ORV_API CFSymbol : public Symbol {
 public:
  constexpr CFSymbol() = default;
  CFSymbol(const char* text, int32_t length = 0);
  static int Initialize();
};

}  // namespace orvane
