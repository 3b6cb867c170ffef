#include "lwdbbld/options.h"

#include <cstring>

#include "nlp/nlpenv.h"
#include "ovpol/options.h"
#include "ovpol/policyoptions.h"

namespace lwdbbld {

int32_t MergeCacheSize = 512;
const char* IdentityField = nullptr;
int32_t ReclaimTextPercent = 10;

namespace {

orvane::LongProgramOption gMergeCacheSizeOption(0, "MergeCacheSize", 512, &MergeCacheSize);
orvane::StringProgramOption gIdentityFieldOption(0, "IdentityField", nullptr, &IdentityField);
orvane::LongProgramOption gReclaimTextPercentOption(0, "ReclaimTextPercent", 10, &ReclaimTextPercent);
orvane::ProgramOption* const gBuilderOptions[] = {&gMergeCacheSizeOption, &gIdentityFieldOption,
                                                  &gReclaimTextPercentOption, nullptr};

// The builder's settings go straight into the engine's own option variables, which the engine
// reads when it sets up; its preference file may still replace them.
struct Slot {
  const char* name;
  int32_t* variable;
};

const Slot kSlots[] = {
    {"CacheSize", &orvane::PolicyOptions::CacheSize},
    {"SubdocsCacheSize", &orvane::PolicyOptions::SubdocsCacheSize},
    {"TermsCacheSize", &orvane::PolicyOptions::TermsCacheSize},
    {"TermRunSize", &orvane::dbenv::TermRunSize},
    {"CallbackSubdocs", &orvane::PolicyOptions::CallbackSubdocs},
    {"CallbackPostings", &orvane::PolicyOptions::CallbackPostings},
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

std::vector<int32_t> LongOptionValues() {
  std::vector<int32_t> values;
  for (const Slot& s : kSlots) values.push_back(*s.variable);
  return values;
}

void SetLongOptionValues(const std::vector<int32_t>& values) {
  size_t i = 0;
  for (const Slot& s : kSlots)
    if (i < values.size()) *s.variable = values[i++];
}

}  // namespace lwdbbld
