// Scan tokens as one line of text, for tests of the format scanners: D d documents, F<field>
// f fields (the field's name when the map has one), P paragraph, S<text> sentence end, words
// as they are, "." at the end of the input.
#pragma once

#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fieldscan.h"

namespace scantokens {

inline std::string FieldLabel(orvane::FieldMap* map, int32_t field) {
  if (map && field > 255)
    if (const char* name = map->GetName(field)) return name;
  return std::to_string(field);
}

// At most `limit` tokens; a line cut there ends in "<no end>" when `markCut` is set.
inline std::string Line(orvane::FieldScan& scan, orvane::FieldMap* map = nullptr,
                        orvane::Preprocessor* consumer = nullptr, int limit = 200, bool markCut = true) {
  using orvane::ScanToken;
  std::string out;
  for (int i = 0; i < limit; ++i) {
    ScanToken t = scan.ScanWord(consumer);
    std::string text(scan.TextStart(), static_cast<size_t>(scan.TextLength()));
    switch (t) {
      case ScanToken::EndOfInput:
        return out + ".";
      case ScanToken::StartDoc:
        out += "D ";
        break;
      case ScanToken::EndDoc:
        out += "d ";
        break;
      case ScanToken::StartField:
        out += "F" + FieldLabel(map, scan.fieldCode) + " ";
        break;
      case ScanToken::EndField:
        out += "f ";
        break;
      case ScanToken::EndParagraph:
        out += "P ";
        break;
      case ScanToken::EndSentence:
        out += "S" + text + " ";
        break;
      case ScanToken::Word:
        out += text + " ";
        break;
    }
  }
  return markCut ? out + "<no end>" : out;
}

}  // namespace scantokens
