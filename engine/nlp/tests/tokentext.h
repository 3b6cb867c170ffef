// Test helper: a scanner's token stream written as text. D d open and close documents,
// F<field> f fields, P paragraph breaks, S<text> sentence ends, words as they are, "." at the
// end of the input.
#pragma once

#include <string>

#include "nlp/fieldscan.h"
#include "nlp/preproc.h"
#include "scantokens.h"

namespace tokentext {

inline std::string Tokens(orvane::FieldScan& scan, orvane::Preprocessor* consumer = nullptr, int limit = 200) {
  return scantokens::Line(scan, nullptr, consumer, limit);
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
