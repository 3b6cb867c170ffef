// Text set into HTML: the four characters that could end a text or a quoted attribute become
// entities. The scan is byte-wise, which holds for CP932: no trail byte is below 0x40.
#pragma once

#include <string>
#include <string_view>

namespace pel::markup {

std::string Escape(std::string_view text);

}  // namespace pel::markup
