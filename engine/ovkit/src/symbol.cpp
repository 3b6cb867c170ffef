#include "ovkit/symbol.h"

#include <cstdlib>

#include "ovkit/atoms.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"
#include "ovkit/strutil.h"

namespace orvane {

constinit const char kNullSymbolText[] = "#NullSymbol";
constinit Symbol Symbol::NullSymbol;

int Symbol::Initialize() {
  AtomSet::Instance();
  return 1;
}

Symbol::Symbol(const char* text, int isStatic, int32_t length) : text_(kNullSymbolText) {
  AtomSet* atoms = AtomSet::Instance();
  if (!text) InvalidArgumentError("text != NULL", "Symbol::Symbol");
  text_ = isStatic ? atoms->InternStatic(text) : atoms->Intern(text, length > 0 ? length : 0);
}

int CFSymbol::Initialize() {
  static bool done = false;
  if (done) return 1;
  ORV_GOAL("ovkit", "CFSymbol", "Initialize");
  Symbol::Initialize();
  done = true;
  return 1;
}

CFSymbol::CFSymbol(const char* text, int32_t length) {
  ORV_GOAL("ovkit", "CFSymbol", "CFSymbol");
  char* copy = StrUtil::Duplicate(text, length > 0 ? length : 0);
  // Byte by byte: a second byte of a double-byte character in a to z is folded too.
  for (char* p = copy; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  try {
    text_ = AtomSet::Instance()->Intern(copy, 0);
  } catch (...) {
    std::free(copy);
    throw;
  }
  std::free(copy);
}

}  // namespace orvane
