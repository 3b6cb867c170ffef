// The PowerPoint 97 presentation conversion: the main master, the title master and up to 99
// slides of "PowerPoint Document" become pages of a figure document, drawn through the figure
// builder with slideconv's own writer. The shape reader walks each slide's drawing with its
// nested groups and draws every shape with the figure builder's handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "figbuild/shapereader.h"
#include "figdocwriter.h"
#include "vessel/vessel.h"

namespace slideconv {

constexpr int32_t kPptFail = static_cast<int32_t>(0x80004005);
constexpr uint32_t kMostPersistIds = 5120;
constexpr int32_t kMostSlides = 99;
constexpr int32_t kMostGroupDepth = 64;

// One record of the stream: where its header starts and what it says, bounded by its parent.
struct PptRecord {
  const uint8_t* at = nullptr;
  uint16_t instance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
  const uint8_t* data() const { return at + 8; }
  const uint8_t* end() const { return at + 8 + length; }
};
// The record whose header is at `at`, when it fits before `end`.
bool RecordAt(const uint8_t* at, const uint8_t* end, PptRecord* out);
// The first record of `type` (or `type2`) among the siblings from `from` up to `end`; a record
// that runs past `end` ends the search.
bool FindChild(const uint8_t* from, const uint8_t* end, uint16_t type, PptRecord* out, uint16_t type2 = 0);

class CPpt97Converter;

// The presentation build of the shape reader: the drawing walk, group coordinate systems,
// the placeholder skip on masters and the presentation's reading of a few properties.
class CPptShapeReader : public figbuild::CShapeReader {
 public:
  CPptShapeReader(figbuild::CFigureBuilder* b, CPpt97Converter* owner) : CShapeReader(b), owner_(owner) {}

  // The drawing record (1036) of a slide or master; `skipPlaceholders` on masters.
  int32_t ReadDrawing(const PptRecord& drawing, int skipPlaceholders);
  int32_t ReadShapeContainer(const PptRecord& container, int skipPlaceholders);
  // Maps a rectangle from the innermost group's coordinate system into slide units.
  void MapChildAnchor(int32_t* rect) const;

  // What a shape's text hands to the layout (kept after it for the tests).
  struct TextHandOver {
    std::u16string text;
    const uint8_t* styleRuns = nullptr;
    uint32_t styleRunBytes = 0;
    int32_t size = 24;
    uint16_t flags = 0;
    int32_t ruler[10] = {};
    int32_t wrap = 0, anchor = 0, flow = 0;
    int32_t insets[4] = {};
    figbuild::CFigureBuilder::Bounds rect{};  // slide units
    int16_t rotation = 0;
    uint32_t colour = 0;
    const char16_t* face = nullptr;  // null: the presentation's first font
  } text;
  int32_t textsLaidOut = 0;
  // Reads the shape's text after the shape was drawn and lays it out; 0 when it has none.
  int32_t ReadShapeText(const PptRecord& container, const PptRecord& fsp, bool clientData);
  // One kind-22 text object in the text rectangle: a paragraph per CR, one run each.
  int LayoutText();
  // A placeholder's text of type `textType` (0 title, 1 body, 5 centred body, 6 centred title,
  // 7 and 8 half and quarter bodies) takes the size, colour and face of its master style's
  // first level.
  void ApplyMasterStyle(int32_t textType, TextHandOver* out);

  // What a shape came to, for figdump: `skipped` a master placeholder left out with its text;
  // the anchor in slide units; the presentation's booleans and colours; the text rectangle when
  // the shape had text.
  struct ShapeTrace {
    uint32_t type = 0;
    bool skipped = false, anchored = false, hasText = false;
    int32_t anchor[4] = {};
    int32_t filled = 0, lineOn = 0;
    uint32_t fillColour = 0, lineColour = 0;
    int32_t result = 0;
    TextHandOver text;
  };
  std::function<void(const ShapeTrace&)> trace;

  bool GetShapeAnchorRect(uint32_t shapeId, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
  int CallGenerator(uint32_t shapeType, bool filledFreeform) override;

  // The colour scheme of the slide being drawn (eight 0x00BBGGRR colours), or null.
  const uint8_t* scheme = nullptr;
  int32_t groupSystem[4] = {0, 0, 1, 1};
  int32_t groupPlacement[4] = {0, 0, 1, 1};
  bool inGroup = false;

 private:
  struct Group {
    int32_t system[4];
    int32_t placement[4];
    int64_t length, left;
  };
  // The shape's anchor in slide units; false without one.
  bool ShapeAnchor(const uint8_t* from, const uint8_t* end, int32_t* rect) const;
  void ApplyPresentationProperties(uint32_t shapeType);
  uint32_t SchemeColour(uint32_t v) const;
  int32_t ReadShapeContainerOnly(const PptRecord& container, int skipPlaceholders);
  // Free forms the presentation way (pptfreeform.cpp); the anchor is the shape's.
  int32_t ReadFreeformShape(const PptRecord& container, const PptRecord& opt);
  int EmitCurveRun(const std::vector<figbuild::FigPoint>& slidePoints);
  uint8_t fspFlags_ = 0;
  ShapeTrace traced_;
  int32_t textsBefore_ = 0;
  CPpt97Converter* owner_;
  int32_t anchor_[4] = {};
  bool haveAnchor_ = false;
  std::vector<uint8_t> scratch_;
};

// The presentation's mix of a colour toward black (function 1) or white (else): each channel
// amount × (c / 255), or c + (255 − amount) × ((255 − c) / 255), truncated.
uint32_t MixColour(uint8_t function, uint8_t amount, uint32_t base);

// Presentation slide units to the figure builder's source units for kind 8, so that its
// conversion gives trunc(v × 400 / 239) − 16384 (the builder itself scales kind 8 by 0.4).
int32_t SlideToSource(int32_t v);

class CPpt97Converter {
 public:
  CPpt97Converter();
  ~CPpt97Converter();
  int32_t Run(VesselHandle source, VesselHandle destination);
  // The same over a stream already read (the fuzz target).
  int32_t RunOnStream(std::string stream, VesselHandle destination);

  // What the tests look at.
  int32_t pagesMade = 0;
  int32_t pageNumber = 9;
  uint32_t slideCount = 0;
  int32_t slideWidth = 0, slideHeight = 0;
  uint16_t slideSizeType = 0;
  bool headersFound = false;
  char16_t dateText[51] = {}, footerText[51] = {}, pageText[51] = {};
  // The face names of the FontCollection, in order; the master text styles (title, body,
  // centred title, centred body; null when absent); the text-style selector of the slide being
  // drawn (0 main master, 1 title master).
  std::vector<std::u16string> fontNames;
  const uint8_t* masterStyles[4] = {};
  int32_t styleSelector = 0;
  // Replaces the writer (tests make it fail); before Run.
  void UseWriter(std::unique_ptr<CFigureDocWriter> w);
  CPptShapeReader* shapeReader() { return reader_.get(); }

 private:
  friend class CPptShapeReader;
  int32_t ReadDocument();
  int32_t ConvertPages();
  int32_t FinishDocument();
  bool PersistObject(uint32_t index, uint16_t type, PptRecord* out) const;
  int32_t BuildPersistDirectory();
  int32_t ReadSlideLists();
  void ReadHeadersFooters();
  void ReadFonts();
  void ReadMasterTextStyles();
  void SetPageFields();
  int32_t ConvertMaster(uint32_t index, uint16_t type, bool mainMaster);
  int32_t ConvertSlides();
  void ReadSlideText(uint32_t persistId);
  // The placeholder texts of the current slide: text type, text record and style record.
  struct Placeholder {
    uint32_t type = 0;
    PptRecord text, style;
    bool hasText = false, hasStyle = false;
  } placeholders_[3];
  PptRecord slideTextList_;
  bool hasSlideTextList_ = false;
  uint16_t textFlagsOfSlide_ = 0;

  std::unique_ptr<figbuild::CFigureBuilder> builder_;
  CFigureDocWriter* writer_ = nullptr;
  std::unique_ptr<CPptShapeReader> reader_;
  VesselHandle destination_ = VESSEL_NONE;
  uint32_t ownModel_ = 0;
  std::string stream_;
  std::vector<uint32_t> persist_;  // entry 0 the highest id, entry n the offset of object n
  PptRecord document_, documentAtom_;
  uint32_t mainIndex_ = 0, mainId_ = 0, titleIndex_ = 0, titleId_ = 0;
  std::vector<uint32_t> slides_, notes_;
  const uint8_t* currentScheme_ = nullptr;
  const uint8_t* mainScheme_ = nullptr;
  const uint8_t* titleScheme_ = nullptr;
  uint8_t** mainList_ = nullptr;
  int32_t mainCount_ = 0;
  uint8_t** titleList_ = nullptr;
  int32_t titleCount_ = 0;
};

}  // namespace slideconv
