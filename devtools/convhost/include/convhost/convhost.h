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

}  // namespace convhost
