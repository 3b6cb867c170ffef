// The 32-bit options that the builder reads and sets directly before a build or a merge: the
// engine's cache and callback options and the builder's own "MergeCacheSize", each a program
// variable found by its option name.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {
class ProgramOption;
}

namespace lwdbbld {

// The builder's own options, declared in the engine's option environment.
extern int32_t MergeCacheSize;      // "MergeCacheSize", default 512
extern const char* IdentityField;   // "IdentityField", default none
// "ReclaimTextPercent", default 10: an update rewrites the box's text into one file once this
// share of the bytes in its text files is named by no live document; 0 never.
extern int32_t ReclaimTextPercent;

// The null-ended option table of the builder's own options, handed to the engine's set-up
// with the engine's tables so that the preference file can set them.
orvane::ProgramOption* const* BuilderOptionTable();

// The program variable of a 32-bit option ("CacheSize", "SubdocsCacheSize", "TermsCacheSize",
// "TermRunSize", "CallbackSubdocs", "CallbackPostings", "MergeCacheSize"); null for another name.
int32_t* LongOptionVariable(const char* name);

// Reads and sets an option by name; unknown names read 0 and are not set.
int32_t GetLongOption(const char* name);
void SetLongOption(const char* name, int32_t value);
// Every 32-bit option's value, in a fixed order, and their setting back.
std::vector<int32_t> LongOptionValues();
void SetLongOptionValues(const std::vector<int32_t>& values);

}  // namespace lwdbbld
