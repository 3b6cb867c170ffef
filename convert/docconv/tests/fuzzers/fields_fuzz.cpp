// The field conversion over one collected field. Input: the field's UTF-16 units, little-endian
// (a field begin is put in front); the converter has no document, so no run properties apply.
#include <cstdint>
#include <cstring>

#include "wordconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  docconv::CWordConverter c;
  if (c.m_fieldText.Append(19) < 0) return 0;
  for (size_t i = 0; i + 1 < size; i += 2)
    if (c.m_fieldText.Append(char16_t(data[i] | data[i + 1] << 8)) < 0) return 0;
  c.m_tableMode = size & 1;
  c.m_fieldText.Reserve(c.m_fieldText.count);  // no slack behind the text: ASan sees every overread
  int32_t line = 0;
  uint16_t cell = 0;
  if (c.ConvertField(&line, &cell) >= 0) c.m_textStore.BuildText();
  return 0;
}
