// Text helpers of the compiler: code-page conversion through iconv and field splitting.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rescomp {

// One iconv conversion kept open; Convert gives nullopt for text that does not convert.
class Converter {
 public:
  Converter(const char* to, const char* from);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != iconv_t(-1); }
  std::optional<std::string> Convert(std::string_view in);

 private:
  iconv_t cd_;
};

std::vector<std::string_view> Split(std::string_view s, char sep);
std::string_view Trim(std::string_view s);
bool ReadWholeFile(const std::string& path, std::string* out);
// A whole field as a number in C notation (decimal, 0x, 0) that fits 32 bits signed or unsigned.
bool Number(std::string_view s, int64_t* out);
// The position of name in names, or -1.
int IndexOf(const std::vector<std::string>& names, std::string_view name);

}  // namespace rescomp
