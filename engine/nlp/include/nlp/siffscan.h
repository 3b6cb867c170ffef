// The SIF news-wire scanner: one transmission header that declares the text opening each story
// header and the text ending the transmission, then stories, each a story header, a
// start-of-text byte, sections introduced by "{NAME}" tags at line starts, and an end-of-text
// pair.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "nlp/lexfscan.h"
#include "ovkit/api.h"

namespace orvane {

class FieldMap;

namespace lexcode {
constexpr int32_t kStoryHeader = 402;    // the story-header text of the transmission
constexpr int32_t kStartOfText = 403;    // byte 0x02
constexpr int32_t kLineSentence = 405;   // backslash at a line end
constexpr int32_t kLineParagraph = 406;  // "<" at a line end
}  // namespace lexcode

class ORV_API SIFFieldScan : public LexorFieldScan {
 public:
  // Reads the transmission header; a malformed one raises Preproc_BadFormat. fieldMap (not
  // owned) receives the fields of the sections that have no standard field.
  SIFFieldScan(std::istream* input, const char* sourceName, int skipNumbers, int keepPositions,
               FieldMap* fieldMap);
  ~SIFFieldScan() override;

  // A malformed story header is reported as a warning on the error stream and scanning goes
  // on at the next start of text.
  ScanToken ScanWord(Preprocessor* consumer) override;

  // From the transmission header.
  char TransmissionKind() const { return transmissionKind_; }  // 'C', 'R' or another byte
  const std::string& StoryHeaderText() const { return storyHeaderText_; }
  const std::string& TrailerText() const { return trailerText_; }
  // Flags of the story last started: 'N', 'R' or 'D', and 'A' or 'S'; 0 when the header held
  // another one-character word.
  char StoryType() const { return storyType_; }
  char StoryFormat() const { return storyFormat_; }

 protected:
  // Section tags begin with a line feed, line-end breaks with a backslash or "<", and a
  // story's end with 0x03.
  bool StartsMarkup(int32_t c) const override { return c == '<' || c == '\n' || c == '\\' || c == 0x03; }
  void ReadTransmissionHeader();
  // 1 when the header was sound; 0 with the reason when it was not.
  int ReadStoryHeader(const char** reason);
  // A word that ends in the backslash of a line end loses it; 1 when it did.
  int SplitLineBreak();
  // After a malformed story header: on to the next start of text; 0 when there is none.
  int Resync();

  FieldMap* fieldMap_;
  char transmissionKind_ = 0;
  char storyType_ = 0;
  char storyFormat_ = 0;
  bool ended_ = false;
  int32_t breakOffset_ = -1;  // the backslash split from the last word, to be reported next
  std::string storyHeaderText_;
  std::string trailerText_;
};

}  // namespace orvane
