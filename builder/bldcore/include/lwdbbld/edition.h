// What the two builder editions set differently: the program tag (event source, log texts and
// the size-file header, whose last letter names the database's language), the refusals of a
// database of the other language, the preference-file value, the default size of one source,
// the engine's locale and its language rules.
#pragma once

#include <cstdint>
#include <string>

#include "win32/types.h"

namespace lwdbbld {

struct EditionProfile {
  const char* tag;              // 8 characters; the last is the language letter
  const char* preferenceValue;  // under "Preferences"
  uint64_t oneSourceFactor;     // default one-source size: cache size * 8192 * factor * 8 / 10
  const char* locale;
  bool english;
  // The refusals: the database to update, the merge target, a difference database.
  const char* notOurDatabase;
  const char* notOurTarget;
  const char* notOurDifference;
};

extern const EditionProfile kJapaneseEdition;
extern const EditionProfile kEnglishEdition;

// The profile of a program tag: "LWDBBLDE" the English one, any other the Japanese one.
const EditionProfile& EditionOfTag(const char* tag);

// The profile the process runs as; set with the edition name (SetEditionName), which also
// sets the engine's edition and locale.
const EditionProfile& CurrentEdition();
void SelectEdition(const EditionProfile& profile);

// The cause of a system error code in the edition's words: Japanese in the Japanese edition,
// the system's English in the English one.
std::string CauseText(DWORD code);
// The builder's own words in the edition's language.
inline const char* InEdition(const char* english, const char* japanese) {
  return CurrentEdition().english ? english : japanese;
}

}  // namespace lwdbbld
