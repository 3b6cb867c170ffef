// The two conversions an accepted pair runs. Each lives for one call, on the caller's stack.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing.h"
#include "vessel/vessel.h"
#include "wordconverter.h"
#include "wordreader.h"

namespace docconv {

// The Word97 document as plain ANSI text into an output stream.
// Field codes and control characters are dropped, paragraph, line, cell and break marks
// become line feeds, and a text box's text is written where its anchor stands.
class CTextConverter {
 public:
  CTextConverter() { shapes_.SetDecodePictures(false); }  // the text only frees the pictures
  int32_t Run(VesselHandle source, VesselHandle destination);

 private:
  int32_t WriteStory(uint32_t* cp, uint64_t end, int depth);
  int32_t WriteRuns(uint32_t* cp, uint64_t end, uint8_t* inField, int depth);
  int32_t WriteRun(const void* text, const TextRun& run, uint32_t firstCp, uint8_t* inField, int depth);
  int32_t WriteNextTextBox(int depth);

  // The field begin that opened the field still open: its CP, the first CP of its run, and the
  // text-box place then. A field left open at its story's end was no field: the story is
  // written again from there with that begin passed over.
  struct Opened {
    int64_t at = -1;
    uint32_t runCp = 0, boxCp = 0, boxOrdinal = 0;
  } opened_;
  std::vector<uint32_t> strayBegins_;
  uint32_t writeFrom_ = 0;

  VesselHandle destination_ = VESSEL_NONE;
  CWordDocReader reader_;
  uint32_t textBoxCp_ = 0;
  uint32_t textBoxOrdinal_ = 0;
  CShapeReader shapes_;
  uint32_t blankHighBytes_ = 0;
};

}  // namespace docconv
