// The field scan of caption entries.
#include "setupenv.h"

#include "win32/codepage.h"

namespace setupenv {

std::vector<std::string> ScanFields(const char* text) {
  std::vector<std::string> fields;
  const char* p = text;
  for (;;) {
    while (*p == ',') ++p;
    if (!*p) break;
    std::string field;
    while (*p && *p != ',' && field.size() < 80) {
      bool lead = pel::cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p[1];
      if (lead && field.size() + 2 > 80) break;  // a character is never cut in two
      field += *p++;
      if (lead) field += *p++;
    }
    fields.push_back(field);
  }
  return fields;
}

}  // namespace setupenv
