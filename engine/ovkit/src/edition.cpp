#include "ovkit/edition.h"

#include <atomic>

namespace orvane {

namespace {
std::atomic<EngineEdition> gEdition{EngineEdition::kJapanese};
}

void SetEngineEdition(EngineEdition edition) { gEdition.store(edition); }
EngineEdition CurrentEngineEdition() { return gEdition.load(); }

void FoldAsciiInPlace(char* text) {
  if (!text) return;
  for (char* p = text; *p; ++p) *p = static_cast<char>(FoldAscii(static_cast<unsigned char>(*p)));
}

int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = static_cast<signed char>(FoldAscii(static_cast<unsigned char>(*a)));
    int y = static_cast<signed char>(FoldAscii(static_cast<unsigned char>(*b)));
    if (x != y || x == 0) return x - y;
  }
}

}  // namespace orvane
