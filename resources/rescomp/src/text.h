// Text helpers of the compiler: code-page conversion through iconv and field splitting.
#pragma once

#include <iconv.h>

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

}  // namespace rescomp
