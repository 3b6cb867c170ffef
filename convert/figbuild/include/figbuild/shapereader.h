// The shape-record reader: turns the OfficeArt records of one shape (its FSP record, its
// property table and its anchor) into the builder's per-shape block and calls the shape's
// generator. Records come from documents: every read is checked against the bytes the caller
// says it has, whatever the record headers claim.
//
// Results are HRESULT-style: 0 drawn or skipped, E_FAIL (0x80004005) not an FSP record or the
// generator failed, or the negative result of ReadShapeProperties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"

namespace figbuild {

constexpr int32_t kShapeFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kAdjustAbsent = 0x7FFFFFFF;
constexpr uint16_t kRecordFsp = 0xF00A;
constexpr uint16_t kRecordOpt = 0xF00B;

// One anchor of the drawing: a shape id and its rectangle relative to the page origin.
struct ShapeAnchor {
  uint32_t shapeId = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

CFigureBuilder::Bounds QuarterTurn(int32_t cx, int32_t cy, int32_t hw, int32_t hh);

class CShapeReader {
 public:
  explicit CShapeReader(CFigureBuilder* builderIn) : builder(builderIn) { ResetProperties(); }
  virtual ~CShapeReader() = default;

  CFigureBuilder* builder;

  // ---- Property set, in declaration order (defaults set by ResetProperties).
  uint32_t verticesSize = 0;
  uint32_t segmentInfoSize = 0;
  uint32_t fillBlipNameSize = 0;
  uint32_t fillShadeColoursSize = 0;
  int16_t startArrow = 0, endArrow = 0;
  int16_t startArrowSize = 5, endArrowSize = 5;
  int16_t lineDashing = 2;
  int32_t lineWidth = 9525;
  uint32_t lineColour = 0;
  int32_t lineOn = 1;
  int32_t fillAngle = 0;
  int32_t fillFocus = 0;
  uint32_t fillToFlags = 0;
  int32_t presetShade = 0;
  int32_t adjust[10] = {};
  int32_t filled = 1;
  int32_t fillType = 0;
  uint32_t fillColour = 0xFFFFFF;
  uint32_t fillBackColour = 0xFFFFFF;
  int32_t fillPatternCode = 0;
  int16_t rotation = 0;
  int32_t fillOpacity = 0;
  int32_t textInsetLeft = 90000, textInsetTop = 46800, textInsetRight = 90000, textInsetBottom = 46800;
  int32_t wrapText = 0;
  int32_t anchorText = 0;
  int32_t textFlow = 0;
  int32_t textFlags = 0;
  int32_t hasText = 0;

  // The drawing's anchors, answered by GetShapeAnchorRect.
  std::vector<ShapeAnchor> anchors;

  // ---- Properties. `available`: the bytes readable at `record` (header included); a record
  // whose length says more is read only as far as it is there.
  int32_t ReadShapeProperties(const uint8_t* record, uint32_t available);
  void ResetProperties();
  static uint32_t MixColor(uint8_t function, uint8_t amount, uint32_t base);
  static int32_t GetFillPatternCode(const char16_t* name);
  // The preset number of a shade-colour array of `size` bytes, 100 when not recognised.
  static int32_t MatchPresetShade(const uint8_t* array, uint32_t size);
  int32_t MatchPresetShade(const uint8_t* array) const { return MatchPresetShade(array, fillShadeColoursSize); }

  // ---- Fill.
  // The first record of `type` among those from `first` within `length` bytes; records that run
  // past the length end the search.
  static int FindChildRecord(const uint8_t* first, const uint8_t** found, uint16_t type, uint32_t length);
  int SetBuilderFill();
  uint16_t MapGradient(int32_t* gradientOn, uint8_t* kind, uint8_t* style, uint8_t* variant);

  // ---- Shapes. `fsp` is the FSP record; `toEnd` the bytes from it to the end of its shape
  // container.
  virtual bool GetShapeAnchorRect(uint32_t shapeId, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  int32_t ReadShape(const uint8_t* fsp, uint32_t toEnd);
  int32_t ReadFreeform(const uint8_t* fsp, uint32_t toEnd);
  // Hands the filled per-shape block to the generator of the type; 1 drawn, 0 failed.
  virtual int CallGenerator(uint32_t shapeType, bool filledFreeform);
  // The handler name of a shape type ("" for types without one), for the tools.
  static const char* HandlerName(uint32_t shapeType);
  // What the type's handler gives a shape read from a file besides its anchor and properties:
  // the shape code, the outline, the arrows it clears and the defaults of the adjust slots
  // still absent. False for a type without a handler.
  static bool ApplyHandlerDefaults(uint32_t shapeType, CFigureBuilder& b);

  // Where the last ReadShapeProperties found its record and how long it took it to be.
  const uint8_t* lastOpt = nullptr;
  uint32_t lastOptLength = 0;

 private:
  int32_t HandleShape(const uint8_t* fsp, uint32_t toEnd, uint32_t shapeType);
  int32_t ReadPropertiesAfter(const uint8_t* fsp, uint32_t toEnd);
  // squeeze: the retry of an abandoned filled outline, each curve run held to its share.
  int32_t FreeformRun(bool filledMode, uint32_t count, const uint16_t* xy, const uint8_t* kinds, uint32_t kindCount,
                      int32_t left, int32_t top, FigPoint* out, int32_t* outCount, bool squeeze = false);
  FigPoint box_[5] = {};
  std::vector<FigPoint> freeform_;
};

}  // namespace figbuild
