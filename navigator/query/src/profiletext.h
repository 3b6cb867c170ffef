// Reading a string value size first, as every reader of the navigator's registry places does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "qvkit/qvprofile.h"

// False when the value is missing (an empty value is present).
inline bool QvReadProfileText(CQvProfile& profile, const char* section, const char* name, std::string* out) {
  int size = profile.GetString(section, name, nullptr, 0);
  if (size <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  if (profile.GetString(section, name, buffer.data(), static_cast<DWORD>(size)) <= 0) return false;
  out->assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size)));
  return true;
}
