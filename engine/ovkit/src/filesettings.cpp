#include "filesettings.h"

#include "ovkit/environment.h"

namespace orvane::filesettings {

void Declare(const char* name, const char* defaultText) {
  Environment::Initialize();
  Environment::AddArgument(name, defaultText);
}

const char* Lookup(const char* name) {
  const char* value = nullptr;
  return Environment::LookupValue(name, &value) == 0 ? value : nullptr;
}

}  // namespace orvane::filesettings
