#include "lwdbbld/options.h"

#include <cstring>

#include "ovpol/options.h"

namespace lwdbbld {

int32_t MergeCacheSize = 512;
const char* IdentityField = nullptr;

namespace {

orvane::LongProgramOption gMergeCacheSizeOption(0, "MergeCacheSize", 512, &MergeCacheSize);
orvane::StringProgramOption gIdentityFieldOption(0, "IdentityField", nullptr, &IdentityField);
orvane::ProgramOption* const gBuilderOptions[] = {&gMergeCacheSizeOption, &gIdentityFieldOption, nullptr};

// The engine's option variables, with the engine's defaults. The builder sets them before the
// engine reads its preference file, which may replace them.
int32_t gCacheSize = 512;
int32_t gSubdocsCacheSize = 16;
int32_t gTermsCacheSize = 4;
int32_t gTermRunSize = 64;
int32_t gCallbackSubdocs = 1000;
int32_t gCallbackPostings = 10000;

struct Slot {
  const char* name;
  int32_t* variable;
};

const Slot kSlots[] = {
    {"CacheSize", &gCacheSize},
    {"SubdocsCacheSize", &gSubdocsCacheSize},
    {"TermsCacheSize", &gTermsCacheSize},
    {"TermRunSize", &gTermRunSize},
    {"CallbackSubdocs", &gCallbackSubdocs},
    {"CallbackPostings", &gCallbackPostings},
    {"MergeCacheSize", &MergeCacheSize},
};

}  // namespace

orvane::ProgramOption* const* BuilderOptionTable() { return gBuilderOptions; }

int32_t* LongOptionVariable(const char* name) {
  for (const Slot& s : kSlots)
    if (std::strcmp(s.name, name) == 0) return s.variable;
  return nullptr;
}

int32_t GetLongOption(const char* name) {
  int32_t* v = LongOptionVariable(name);
  return v ? *v : 0;
}

void SetLongOption(const char* name, int32_t value) {
  if (int32_t* v = LongOptionVariable(name)) *v = value;
}

}  // namespace lwdbbld
