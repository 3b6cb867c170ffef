// The language-specification and compiled-lexicon commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct LangOptions {
  std::string source, out, language, charset = "UTF-8";
  int version = 1;
  bool swapped = false;  // written as a machine of the other byte order would
  int32_t pageSize = 8192;
};

int CompileLanguage(const LangOptions& o);
int CompileLexicon(const LangOptions& o);
// A lexicon from source text already in CP932.
int CompileLexiconText(const LangOptions& o, const std::string& text);
// The category names of a language file and the index of its default category.
bool LanguageCategories(const std::string& path, std::vector<std::string>* categories, int* defaultCategory,
                        std::string* error);

}  // namespace rescomp
