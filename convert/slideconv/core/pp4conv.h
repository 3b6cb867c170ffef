// The PowerPoint 4 presentation conversion: the master's objects and those of up to 99 slides
// of "PP40" become pages of a figure document, each object through the figure builder's
// emitters (source kind 4). Groups nest by counts the file gives; their walk has a depth limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figdocwriter.h"
#include "figreader.h"
#include "vessel/vessel.h"

namespace slideconv {

constexpr int32_t kPp4Fail = static_cast<int32_t>(0x800F0021);
constexpr int32_t kMostPp4GroupDepth = 32;

class CPp4FigureReader : public CFigureReaderBase {
 public:
  CPp4FigureReader() : CFigureReaderBase("PP40", kPp4Fail) {}

 private:
  struct Span {
    const uint8_t* p = nullptr;
    uint32_t size = 0;
  };
  bool Entry(uint32_t index, Span* out) const;
  int32_t LoadDocument() override;
  int32_t ConvertDocument() override;
  int StartPage(int32_t total);
  int32_t ConvertPass(bool master);
  int32_t ConvertObjects(const Span& objects, const Span& polygons, bool master);
  int32_t ConvertRange(const Span& objects, uint32_t first, uint32_t count, std::vector<uint8_t>& visited,
                       const std::vector<uint32_t>& polygonAt, int depth);
  int32_t ConvertObject(const uint8_t* o, const Span& polygons, uint32_t polygonAt, uint32_t extensionAt);
  // The text of object `index` (flags 2 bit 0) laid out in its bounds; 1 when there is none
  // to draw or it was added, 0 when the writer failed.
  int ConvertText(const uint8_t* o, uint32_t index, uint32_t extensionAt);
  // Where the slide's text blocks start, and which ordinary text each object takes.
  void LocateTexts(const Span& objects);
  void PageSetup();
  uint32_t ResolveColour(uint8_t index) const;
  // The 8-byte entry of a colour index (the slide's scheme below 8, the document's table
  // above), or null past either.
  const uint8_t* ColourEntry(uint8_t index) const;

  uint32_t directoryAt_ = 0, entries_ = 0;
  Span document_, slideList_, colourTable_, schemeList_;
  Span scheme_, polygonSpan_, extension_;
  std::vector<uint32_t> extensionAt_;
  Span text_;
  uint16_t textFormat_ = 201;
  bool masterPass_ = false;
  std::vector<uint32_t> blocks_;      // offsets of the ordinary texts in text_
  std::vector<int32_t> textOrdinal_;  // per object: its ordinary text, -1 none
  uint32_t slideCount_ = 0;
  int32_t pageNumber_ = 9;
  int32_t width_ = 0, height_ = 0;
  bool masterList_ = false;
};

}  // namespace slideconv
