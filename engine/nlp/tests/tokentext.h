// Test helper: a scanner's token stream written as text. D d open and close documents,
// F<field> f fields, P paragraph breaks, S<text> sentence ends, words as they are, "." at the
// end of the input.
#pragma once

#include <string>

#include "nlp/fieldscan.h"
#include "nlp/preproc.h"

namespace tokentext {

inline std::string Tokens(orvane::FieldScan& scan, orvane::Preprocessor* consumer = nullptr, int limit = 200) {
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
        out += "F" + std::to_string(scan.fieldCode) + " ";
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
  return out + "<no end>";
}

// The reason of the format error that making the input's scanner (make() gives an object
// holding it as scan) and scanning to the end raise, or "" when none.
template <typename Make>
std::string FormatError(Make make) {
  try {
    auto input = make();
    Tokens(*input->scan);
  } catch (const orvane::Preproc_BadFormat& e) {
    return e.Reason() ? e.Reason() : "";
  }
  return "";
}

}  // namespace tokentext
