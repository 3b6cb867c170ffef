// The compiled-lexicon writer: words and phrases with their readings, laid out as the
// engine's ".clx" reader expects (layout version 0 or 1), in either byte order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rescomp {

struct ClxReading {
  int category = 0;
  std::vector<std::string> words;  // the normal form (ignored with an explicit value)
  bool hasValue = false;
  uint32_t value = 0;
  bool noNormalForm = false;
};

struct ClxEntry {
  std::vector<std::string> phrase;
  ClxReading reading;
};

struct ClxLexicon {
  std::vector<std::vector<ClxEntry>> layers;  // version 0: exactly one
  std::vector<uint8_t> tags;                  // the language's tag of each category
  uint32_t languageId[4] = {};
};

struct ClxLayout {
  int version = 1;
  bool swapped = false;
  // Nodes with more children than this get an index of child blocks.
  int indexAbove = 8;
  int blockSize = 4;
};

// What follows the store header: the version key, the header and tables, the data region.
// dataStart: the store offset at which that image begins (the end of the store header).
bool BuildClx(const ClxLexicon& lexicon, const ClxLayout& layout, int32_t imageStart, std::string* image,
              std::string* error);

// Reads the readable source: one entry per line, "phrase<TAB>category[<TAB>normal form or
// #number][<TAB>-]" ("-": the reading has no normal form to print); "layer" starts the
// next layer; "#" begins a comment line. Categories are looked up in `categories`.
bool ParseClxSource(const std::string& text, const std::vector<std::string>& categories,
                    ClxLexicon* lexicon, std::string* error);

}  // namespace rescomp
