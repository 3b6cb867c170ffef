/*
 * Holds one process-wide choice between two constant language profiles: a tag picks a profile,
 * SelectEdition makes it current and passes it to the engine, and system error texts follow it.
 */
#include "lwdbbld/edition.h"

#include <atomic>
#include <cstring>

#include "ovkit/edition.h"
#include "ovpol/options.h"
#include "win32/japanesetext.h"
#include "win32/lasterror.h"

namespace lwdbbld {

const EditionProfile kJapaneseEdition = {
    "LWDBBLDJ", "Jp", 4, "ja_JP", false,
    "指定されたDBが日本語DBではありません。", "追加先DBが日本語DBではありません。",
    "差分DBが日本語DBではありません。",
};

const EditionProfile kEnglishEdition = {
    "LWDBBLDE", "Eg", 8, "en_us", true,
    "指定されたDBが英語DBではありません。", "追加先DBが英語DBではありません。",
    "差分DBが英語DBではありません。",
};

namespace {
std::atomic<const EditionProfile*> gProfile{&kJapaneseEdition};
}

const EditionProfile& EditionOfTag(const char* tag) {
  // The match is exact, so a null tag, an unknown one or "lwdbblde" in lower case gives the
  // Japanese profile.
  return tag && std::strcmp(tag, kEnglishEdition.tag) == 0 ? kEnglishEdition : kJapaneseEdition;
}

const EditionProfile& CurrentEdition() { return *gProfile.load(); }

void SelectEdition(const EditionProfile& profile) {
  // Only the address is kept, so the profile must outlive its time as the current one.
  gProfile.store(&profile);
  orvane::SetEngineEdition(profile.english ? orvane::EngineEdition::kEnglish : orvane::EngineEdition::kJapanese);
  orvane::OrvaneSupport::locale = profile.locale;
}

std::string CauseText(DWORD code) {
  return CurrentEdition().english ? pel::win32::ErrorText(code) : pel::win32::JapaneseErrorText(code);
}

}  // namespace lwdbbld
