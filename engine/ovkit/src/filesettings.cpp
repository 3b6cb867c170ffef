#include "filesettings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvane::filesettings {

// Until the program environment takes the declarations, a variable comes from the shell
// variable the environment would consult for the default program name ("ORVANE_" and the
// upper-cased name), else from its compiled-in default.
namespace {
struct Declared {
  const char* name;
  std::string defaultText;
  bool hasDefault;
};
Declared gDeclared[8];
int gCount = 0;

std::string ShellName(const char* name) {
  std::string s = "ORVANE_";
  for (const char* p = name; *p; ++p) s += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
  return s;
}
}  // namespace

void Declare(const char* name, const char* defaultText) {
  for (int i = 0; i < gCount; ++i) {
    if (std::strcmp(gDeclared[i].name, name) == 0) {
      gDeclared[i].defaultText = defaultText ? defaultText : "";
      gDeclared[i].hasDefault = defaultText != nullptr;
      return;
    }
  }
  if (gCount == static_cast<int>(sizeof gDeclared / sizeof gDeclared[0])) return;
  gDeclared[gCount++] = Declared{name, defaultText ? defaultText : "", defaultText != nullptr};
}

const char* Lookup(const char* name) {
  if (const char* v = std::getenv(ShellName(name).c_str())) return v;
  for (int i = 0; i < gCount; ++i)
    if (std::strcmp(gDeclared[i].name, name) == 0)
      return gDeclared[i].hasDefault ? gDeclared[i].defaultText.c_str() : nullptr;
  return nullptr;
}

}  // namespace orvane::filesettings
