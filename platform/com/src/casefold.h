// Upper-casing of UTF-16 code units for names that compare without case (element names of
// compound files, automation member names).
#pragma once

#include <string>
#include <string_view>

namespace pel::com::internal {

char16_t UpperUnit(char16_t c);
std::u16string Upper(std::u16string_view s);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace pel::com::internal
