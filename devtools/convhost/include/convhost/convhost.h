// What the converter command lines (docconv-cli, slideconv-cli) share as hosts of a converter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vessel/vessel.h"

namespace convhost {

// UTF-16 to the terminal's UTF-8 ("?" where a code unit has no CP932 form), and back.
std::string Utf8(std::u16string_view text);
std::u16string Wide(const char* utf8);

// The bytes into a new file at `path` through the file layer: 0, or the failure's code.
int32_t WriteFileBytes(const std::string& path, const void* bytes, uint32_t size);
// The document-information block of a converted element into a file; an absent block writes
// none and is no failure.
int32_t SaveInfo(VesselHandle element, const std::string& path);
// What a conversion wrote into its text stream, copied to `path`.
int32_t SaveText(VesselHandle stream, const std::string& path);

// The conversion's output: for a text target an engine stream over a new temporary file (named
// after `tempPattern`, "???" for the unique part), else a new compound file at `utf8Path`.
int32_t OpenOutput(bool text, const char* utf8Path, const char16_t* tempPattern, VesselHandle* destination,
                   VesselHandle* tempFile);
// A text output's stream saved to `path` (what was written before a failure is kept, as in a
// storage), then the stream closed and its temporary file deleted: the save's result.
int32_t FinishTextOutput(VesselHandle destination, VesselHandle tempFile, const std::string& path);

}  // namespace convhost
