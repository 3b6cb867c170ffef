// The normalisers of the attribute group records, run before a record is packed: defaults for
// fields the document left unset, out-of-range values pulled back or dropped. Each changes the
// record in place; running one twice gives the record of one run.
#pragma once

#include <cstdint>

namespace docconv {

void NormaliseBlock1002(uint8_t* record);
void NormaliseBlock4002(uint8_t* record);
void NormaliseBlock100D(uint8_t* record);
void NormaliseBlock4009(uint8_t* record);
void NormaliseAttrs15(uint8_t* record);      // section setup
void NormaliseAttrs15Text(uint8_t* record);  // text-layout styles
void NormaliseAttrs24(uint8_t* record);      // section setup; also 0x1006 records
void NormaliseAttrs24Text(uint8_t* record);
void NormaliseBlock1007(uint8_t* record);
void NormaliseAttrs10(uint8_t* record);

}  // namespace docconv
