// Symbols: pointers to texts interned in the atom set, compared by pointer.
#pragma once

#include <cstdint>

namespace orvane {

class Symbol {
 public:
  Symbol() : text_(NullSymbol.text_) {}
  Symbol(const char* text, int isStatic = 0, int32_t length = 0);
  static int Initialize();

  const char* Text() const { return text_; }
  bool operator==(const Symbol& o) const { return text_ == o.text_; }
  bool operator!=(const Symbol& o) const { return text_ != o.text_; }
  bool IsNull() const { return text_ == NullSymbol.text_; }

  // "#NullSymbol": stands for "no value" wherever a symbol is required.
  static Symbol NullSymbol;

 protected:
  struct Raw {};
  explicit Symbol(Raw, const char* interned) : text_(interned) {}
  const char* text_;
};

// A symbol whose text is always the upper-cased form (ASCII a to z).
class CFSymbol : public Symbol {
 public:
  CFSymbol() = default;
  CFSymbol(const char* text, int32_t length = 0);
  static int Initialize();
};

}  // namespace orvane
