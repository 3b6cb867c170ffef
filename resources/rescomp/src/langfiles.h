// The language-specification and compiled-lexicon commands.
#pragma once

#include <cstdint>
#include <string>

namespace rescomp {

struct LangOptions {
  std::string source, out, language, charset = "UTF-8";
  int version = 1;
  bool swapped = false;  // written as a machine of the other byte order would
  int32_t pageSize = 8192;
};

int CompileLanguage(const LangOptions& o);
int CompileLexicon(const LangOptions& o);

}  // namespace rescomp
