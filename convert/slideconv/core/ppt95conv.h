// The PowerPoint 95 presentation conversion: up to 99 slides of "PowerPoint Document" (16-byte
// record headers) become pages of a figure document. The reader walks each slide's drawing and
// its master's itself and builds every object through the figure builder's emitters (source
// kind 7); a master is drawn once into the writer's master list and reused while slides keep it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figdocwriter.h"
#include "figreader.h"
#include "vessel/vessel.h"

namespace slideconv {

constexpr int32_t kPpt95Fail = static_cast<int32_t>(0x800F0021);
constexpr int32_t kMostPpt95Depth = 32;

// A record of the stream with its 16-byte header (type, second word, length, fourth word).
struct Ppt95Record {
  const uint8_t* at = nullptr;
  uint32_t type = 0, length = 0, fourth = 0;
  const uint8_t* data() const { return at + 16; }
  const uint8_t* end() const { return at + 16 + length; }
};
// The record whose header is at `at`, when header and contents fit before `end`.
bool Record95At(const uint8_t* at, const uint8_t* end, Ppt95Record* out);
// The first sibling of `type` from `from` up to `end`.
bool FindRecord95(const uint8_t* from, const uint8_t* end, uint32_t type, Ppt95Record* out);

class CPpt95Reader : public CFigureReaderBase {
 public:
  CPpt95Reader() : CFigureReaderBase("PowerPoint Document", kPpt95Fail) {}

  // What the tests look at.
  int32_t masterListsBuilt = 0;
  uint32_t slideCount = 0;
  std::u16string dateText, footerText, pageText;
  bool headersFound = false;

  // Colour of a raw value: a value above 0xFDFFFFFF is the colour in its low 24 bits, else an
  // index (from 256 on its top byte) into the current slide's colour table; 0 past the table.
  uint32_t ResolveColour(uint32_t raw) const;

 private:
  struct Page {
    Ppt95Record record;
    uint32_t masterId = 0;
    std::vector<uint32_t> colours;  // the slide's own, then the document's
  };
  int32_t LoadDocument() override;
  int32_t ConvertDocument() override;
  int32_t ReadSlideTables();
  bool BuildColourTable(const Ppt95Record& r, std::vector<uint32_t>* out) const;
  void ReadFonts();
  int StartPage();
  int32_t ConvertSlides();
  int32_t ConvertLayer(uint32_t slide, bool masterLayer);
  int32_t Walk(const uint8_t* from, const uint8_t* end, bool masterLayer);
  int32_t Visit(const uint8_t* from, const uint8_t* end, bool masterLayer, int depth);
  int32_t ConvertShape(const Ppt95Record& shape, bool masterLayer);
  bool ReadProperties(const Ppt95Record& shape);
  int ConvertText(const Ppt95Record& shape);
  int32_t FinishDocument();

  const uint8_t* base_ = nullptr;
  const uint8_t* end_ = nullptr;

  int32_t slideWidth_ = 0, slideHeight_ = 0;
  uint16_t slideSizeType_ = 0;
  int32_t pageNumber_ = 9;
  std::vector<uint32_t> documentColours_;
  std::vector<Page> slides_;
  Page main_, title_;
  uint32_t masterCount_ = 0;
  int currentList_ = 6;  // 1 main, 4 title, 6 none
  bool haveList_ = false;
  const std::vector<uint32_t>* colours_ = nullptr;
  std::vector<std::u16string> fonts_;
  bool textStyle_ = false;
  PrintFontPair fontPair_{};
  const char16_t* strings_[6] = {};
};

}  // namespace slideconv
