// Test helpers for scanners and the preprocessor: code-page conversion for readable failure
// messages and the sentence walk the Japanese analysis makes over a scanner.
#pragma once

#include <iconv.h>

#include <sstream>
#include <string>
#include <vector>

#include "nlp/fieldscan.h"
#include "nlp/preproc.h"

namespace walk {

inline std::string Convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in = text, out(text.size() * 2 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - outLeft);
  return out;
}

// For failure messages: the test's literals are Shift-JIS.
inline std::string Utf8(const std::string& cp932) { return Convert(cp932, "UTF-8", "CP932"); }

inline std::string Utf8(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) out += "[" + Utf8(p) + "]";
  return out;
}

struct Piece {
  std::string text;
  orvane::TextSpan span;
};

// Documents, fields, paragraphs and sentences as the NLP manager walks them, each sentence
// read whole. Stops after a bounded number of steps, so that a walk that would never end
// fails instead of hanging.
inline std::vector<Piece> Sentences(orvane::Preprocessor& pp, size_t maxSteps = 100000) {
  std::vector<Piece> out;
  char buffer[orvane::kSentenceBufferSize];
  size_t steps = 0;
  auto more = [&] { return ++steps < maxSteps; };
  while (more() && pp.NextDocument()) {
    int32_t start;
    while (more() && pp.NextField(&start))
      while (more() && pp.NextParagraph())
        while (more() && pp.NextSentence())
          if (pp.ReadSentence(buffer)) out.push_back({buffer, pp.sentence});
  }
  if (steps >= maxSteps) out.push_back({"<walk did not end>", {-1, 0}});
  return out;
}

inline std::vector<std::string> Texts(const std::vector<Piece>& pieces) {
  std::vector<std::string> out;
  for (const Piece& p : pieces) out.push_back(p.text);
  return out;
}

// The walk the NLP manager makes, written as a trace: D, F, P, S open a region (with its
// start), the words follow, and the closed regions' lengths are shown when a level ends.
inline std::string Trace(orvane::Preprocessor& pp) {
  std::ostringstream out;
  const char* text;
  int32_t length;
  int steps = 0;
  while (pp.NextDocument() && ++steps < 200) {
    out << "D" << pp.document.start;
    int32_t start;
    while (pp.NextField(&start) && ++steps < 200) {
      out << " F" << start << (pp.implicitField ? "i" : "");
      while (pp.NextParagraph() && ++steps < 200) {
        out << " P";
        while (pp.NextSentence() && ++steps < 200) {
          out << " S" << pp.sentence.start;
          while (pp.ReadWord(&text, &length)) out << " " << std::string(text, static_cast<size_t>(length));
          out << "/" << pp.sentence.length;
        }
      }
      out << " |F" << pp.field.length;
    }
    out << " |D" << pp.document.length << "; ";
  }
  return out.str();
}

}  // namespace walk
