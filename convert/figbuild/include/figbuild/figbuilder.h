// The figure builder: one drawing part's working context. A shape handler fills the builder's
// per-shape block and calls one generator; generators compute outlines and hand them to a
// figure writer, which turns them into figure-object records of the figure model (figmodel).
//
// Units. Source space: the host's units (kind 8: the word processor's layout units; kinds 4
// and 7: slide units). Figure space: 1/40 mm, the page origin at -16384. Shape geometry space:
// 21600 x 21600 (adjust values). Rotation: whole degrees as the reader stores it, sixteenths
// once converted (5760 a full turn); the writer and figmodel take sixty-fourths (23040).
// Results of builder and writer operations: 1 success, 0 failure.
//
// Other descriptions of the builder name some members otherwise; these are the names here:
//   shapeRect bounds, centre centreX/centreY, shapeRotation rotation, geometryValues adjust,
//   geoRight/geoBottom geoWidth/geoHeight, lineDash lineDashing, lineWidthEmu lineWidth,
//   lineColor lineColour, lineWidthPt lineWidthPoints, arrowStart/arrowEnd startArrow/endArrow,
//   fillOn filled, fillColor/fillColor2 fillColour/fillBackColour, shapeFillKind fillPattern,
//   shapeFillBlockCount fillBlockCount, shapeFillPattern fillPatternWord, shapeFillFlags
//   fillFlags, hasGradient gradientOn, gradientPreset gradientKind, gradientBlock gradientValue,
//   emitFailed failed, hostKind sourceKind, pointList/pointListCount vertices/vertexCount,
//   absWidth/absHeight shapeWidth/shapeHeight, shapeGroupOpen/shapeFillGroupOpen
//   outerGroupOpen/fillGroupOpen; BeginDocument OpenPage, ComputeShapeExtents ComputeShapeSize,
//   MirrorPointsX/Y MirrorX/Y, EmitPointListShape EmitPolygonShape, EmitRotatedPolygon
//   EmitPartPolygon, BuildBlockShape EmitBasicPolygon; the writer's AddLine, AddPolyline,
//   AddPolygon, AddEllipse, AddBezier are EmitLine ... EmitBezier, ReleaseBuffers FreeAll,
//   SetPageNumber SetPageInfo; SetNoLine SetInvisibleLine, SetFillAttributes
//   PrepareFillAttributes, BuildGradient SetGradientFill, ApplyFlipFlags FlipPoints,
//   ExtendDrawingBounds ExtendBounds, ShadeColour ShadeColor, EmitLineOffice97,
//   EmitFreeformOffice97, EmitEllipseOffice97 BuildLineShape, BuildFreeformPath,
//   BuildEllipseShape.
#pragma once

#include <cstdint>
#include <memory>

namespace figbuild {

struct FigPoint {
  int32_t x, y;
  bool operator==(const FigPoint&) const = default;
};

// ---------------------------------------------------------------------------------------------
// The writer the builder talks to. The builder sets the attribute fields and calls one emit
// operation; the word processor's writer is CFigureDocWriter (figwriter.h), the presentation
// converter brings its own.
class CFigureWriter {
 public:
  virtual ~CFigureWriter() = default;

  // Page fields.
  uint32_t storage = 0;         // vessel handle of the drawing part's storage
  uint32_t model = 0;           // figure model; 0 makes every emit fail
  uint32_t pageInfo[4] = {};    // the page's four handles
  int32_t pageSequence = 0;     // copied at page open
  int32_t pageOption = 0;

  // Attribute fields, read by the emit operations.
  uint32_t recordMark = 0;            // low byte: first byte of a record that goes to the model
  FigPoint* points = nullptr;         // geometry in figure units
  uint32_t pointCount = 0;
  uint32_t lineWidth = 0;             // low 16 bits
  uint32_t color = 0;                 // line colour; fill colour of a fill group
  uint32_t color2 = 0;                // second fill colour
  const uint16_t* endFlags = nullptr; // extra attribute values of a primitive
  uint32_t endFlagCount = 0;
  uint32_t lineStyle = 0;             // low 7 bits
  uint32_t closure = 0;               // 0 open, 1 or 2 closed
  int32_t radiusX = 0, radiusY = 0;
  int16_t startAngle = 0, endAngle = 0;
  uint16_t rotation = 0;              // ellipse rotation, stored as 0 above 23030
  int16_t ellipseKind = 0;            // 1: a flattened arc closes through its centre
  uint8_t fillKind = 0;
  uint8_t fillBlockCount = 0;
  int16_t fillPattern = 0;
  uint16_t fillFlags = 0;             // bits 0-3 flags, 4-11 gradient style code
  uint32_t fillDataSize = 0;
  const void* fillData = nullptr;
  const uint8_t* lineExtension = nullptr;  // 6 bytes in place of the line style

  // Life and page.
  virtual int Init() = 0;
  virtual int OpenPage(int create, uint32_t model, uint32_t* block) = 0;
  virtual int SetPageInfo(uint32_t model, uint32_t* block, int32_t pageFlag) = 0;
  virtual void ClosePage(uint32_t model, uint32_t* block) = 0;
  virtual int Save() = 0;
  virtual void FreeAll() = 0;

  // Containers.
  virtual int BeginGroup() = 0;
  virtual int EndGroup() = 0;
  virtual int BeginFillGroup() = 0;
  virtual int EndFillGroup() = 0;
  virtual bool GroupIsOpen() const = 0;
  virtual bool FillGroupIsOpen() const = 0;

  // Primitives.
  virtual int EmitLine() = 0;
  virtual int EmitEllipse() = 0;
  virtual int EmitPolyline() = 0;
  virtual int EmitPolygon() = 0;
  virtual int EmitBezier() = 0;
};

// What DispatchShape found for an OfficeArt shape type.
enum class ShapeFamily : uint8_t {
  None,          // nothing is drawn
  Freeform, Rectangle, RoundRectangle, Ellipse, BasicPolygon, Line, TextBox,
  Star, Ribbon, Wave, DoubleWave, Scroll, ActionButton,
  BlockArrow, Flowchart, LineCallout, Connector,
  Cube, Arc, Plaque, Can, Donut, Pentagon, NoSmoking, WedgeRectCallout, WedgeRoundRectCallout,
  WedgeEllipseCallout, FoldedCorner, LightningBolt, Heart, Bevel, LeftBracket, RightBracket,
  LeftBrace, RightBrace, BlockArc, SmileyFace, CloudCallout, Sun, Moon, BracketPair, BracePair,
};
// The family of a shape type; `withTextBox` for the presentation converter's type 202.
ShapeFamily ShapeFamilyOf(uint32_t shapeType, bool withTextBox);

// ---------------------------------------------------------------------------------------------
class CFigureBuilder {
 public:
  // With the word processor's writer, or with one the caller brings (the presentation
  // converter, tests). A null writer makes Init fail.
  CFigureBuilder();
  explicit CFigureBuilder(std::unique_ptr<CFigureWriter> writerIn);
  CFigureBuilder(const CFigureBuilder&) = delete;
  CFigureBuilder& operator=(const CFigureBuilder&) = delete;
  ~CFigureBuilder();

  // ---- Fields, in their order (the per-shape block first).
  int32_t failed = 0;            // an emission failed: Finish does not save
  int32_t outputStream = -1;     // vessel handle of the part's storage in "FigureData"; -1 none
  uint32_t figureModel = 0;
  uint32_t pageHandles[4] = {};
  int32_t pageNumber = 0;
  int32_t pageSequence = 0;
  int32_t pageOption = 0;
  uint8_t sourceKind = 0;        // 4, 7 or 8
  struct Bounds {
    int32_t left, top, right, bottom;
  } bounds{};
  FigPoint* vertices = nullptr;  // the reader's array, valid until the generator returns
  int32_t vertexCount = 0;
  int32_t centreX = 0, centreY = 0;
  int16_t rotation = 0;
  int16_t orientation = 0;
  int32_t adjust[12] = {};       // ten values and two cleared with them
  int32_t geoWidth = 21600, geoHeight = 21600;
  int32_t textMargins[4] = {};
  int16_t textValues[2] = {};
  int16_t lineOn = 0;
  int16_t lineSpare = 0;
  int16_t lineDashing = 0;
  int32_t lineWidth = 0;         // kind 8: EMU; kinds 4 and 7: weight code
  uint32_t lineColour = 0;
  int32_t pageWidth = 0, pageHeight = 0;
  int16_t startArrow = 0, endArrow = 0;
  uint8_t startArrowSize = 0, endArrowSize = 0;
  int32_t filled = 0;
  uint32_t fillColour = 0, fillBackColour = 0;
  int32_t fillSpare1 = 0;
  uint8_t fillPattern = 0;       // pattern number, 16 for the special fill
  uint8_t fillBlockCount = 0;    // handed to the writer unchanged
  int16_t fillSpare2 = 0;
  int16_t fillPatternWord = 0;   // handed to the writer unchanged
  uint16_t fillFlags = 0;        // bit 0 special, 2 gradient, 3 pattern or gradient, 4-11 code
  int32_t fillSpare3 = 0;
  uint8_t* gradientValue = nullptr;  // the 100-byte gradient block (a vessel value)
  int32_t gradientOn = 0;
  uint8_t gradientKind = 0;      // preset 0 to 24, 100 the plain two-colour gradient
  uint8_t gradientStyle = 0;
  uint8_t gradientVariant = 0;
  int32_t gradientSpare[3] = {};
  uint16_t arcStart = 0, arcEnd = 0;  // 1/64 degree
  int16_t arcRotation = 0;            // 1/16 degree
  uint8_t spareByte = 0;
  int32_t spare[3] = {};
  int32_t shapeCode = 0;
  int32_t lastShapeCode = 0;
  int16_t savedRotation = 0, savedOrientation = 0;
  static constexpr int kPointBuffer = 10000;
  FigPoint pointBufferA[kPointBuffer] = {};
  FigPoint pointBufferB[kPointBuffer] = {};
  struct DrawingBounds {
    int32_t minX, minY, maxX, maxY;
  } drawingBounds{};
  uint8_t flipFlags = 0;         // bit 0 horizontal, bit 1 vertical
  double lineWidthPoints = 0;
  int32_t lineEndSource = 0;
  int32_t shapeWidth = 0, shapeHeight = 0, halfWidth = 0, halfHeight = 0;
  int32_t flipH = 0, flipV = 0;
  std::unique_ptr<CFigureWriter> writer;
  int32_t pageOpen = 0, gradientValueCreated = 0, writerReady = 0;
  uint8_t noLineStyle[6] = {};
  uint16_t noLineStyleLength = 6;
  int32_t outerGroupOpen = 0, fillGroupOpen = 0;
  uint16_t mirrorX = 0, altOrientation = 0;  // the presentation reader's orientation inputs

  // ---- Generator toolkit.
  // What StashFillEffects keeps of a shape's fill effects.
  struct FillEffectsStash {
    uint16_t patternOrGradient = 0, gradient = 0, styleCode = 0;
    uint32_t gradientOn = 0;
    uint8_t variant = 0, preset = 0, style = 0, fillKind = 0;
  };
  // Appends the flattened arc (1/64 degree, from `start` through increasing angles to `end`)
  // at index *count; 0 and nothing appended when the list has no room for it within
  // `capacity` points.
  int AppendArcPoints(int32_t* count, FigPoint* points, int32_t capacity, FigPoint centre, uint16_t start,
                      uint16_t end, int32_t radiusX, int32_t radiusY);
  void StashFillEffects(FillEffectsStash* stash, int mode);
  int EmitFullEllipse(FigPoint centre, int32_t radiusX, int32_t radiusY, int32_t unused, uint32_t fill);

  // ---- Line-end decorations (word processor: kinds 2 oval, 3 diamond, 4 triangle, 7 stealth,
  // 8 open). `end` 0 start, 1 end; points kind 0 and 1 take the neighbour for the direction,
  // 2 the point three places away.
  void GetLineEndSize(uint8_t sizeCode, double* length, double* halfWidth) const;
  int BuildLineEndShape(int end, int pointsKind, const FigPoint* points, int32_t count, double length,
                        double halfWidth);
  int EmitLineEnds(const FigPoint* points, int32_t count, int end, int pointsKind);
  // Presentation builds: the arrowhead of kind 1 to 5 from fixed tables.
  int BuildArrowHead(uint8_t atEnd, int pointsKind, const FigPoint* points, int32_t count);

  // ---- Block outlines.
  void NormalizeBlockOrientation(int32_t code, int16_t* extraAngle, int32_t* left, int32_t* top, int32_t* right,
                                 int32_t* bottom);
  // The closed outline of `shapeCode` (out holds at least kBlockPoints); 0 for an unknown code.
  static constexpr int32_t kBlockPoints = 2048;
  int ComputeBlockShapePoints(FigPoint* out, int32_t* count);

  // ---- The word processor's closed free form (points already in figure units).
  int EmitFilledFreeform();
  int BuildClosedFreeform();

  // ---- Object, page and shape life.
  int Init();
  void Reset();
  int OpenPage();
  // The page a shape is drawn on alone (figdump, the tests): the first of a sequence,
  // 8400 x 11880, into stream `stream` of `model`, the shapes in the word processor's units
  // (kind 8). OpenPage opens it.
  void UseSinglePage(uint32_t model, int32_t stream = 0);
  int Finish();  // 1 when saved or nothing was to be saved; 0 when the save failed
  void ComputeShapeSize();

  // ---- Dispatch and the basic emitters.
  // Draws one shape of an OfficeArt type with its generator; no container of the writer stays
  // open after it. `presentation`: the presentation converter's build (type 202 is a text box).
  int DispatchShape(uint32_t shapeType, bool presentation = false);
  int EmitLine();
  int EmitFreeform();
  int EmitPolygonShape();
  int EmitEllipse();
  // The presentation build's arc (source kinds 4 and 7; emitarc.cpp tells its fields).
  int EmitArc();
  // The centre of the box of the arc's visible part (with its centre for a sector).
  static FigPoint ArcVisibleCentre(FigPoint centre, int32_t radiusX, int32_t radiusY, uint16_t start, uint16_t end,
                                   bool withCentre);
  int EmitBasicPolygon();
  // One outline through `emit` (a writer's Emit call on the fields set), inside a fill group of
  // `fill` when the shape is filled; a refusal closes what the builder opened and leaves the
  // shape's fill colour as it was, so that the next shape of the drawing can still be drawn.
  // `refusalFails`: a refused outline marks the drawing failed (a part of a larger figure), or
  // leaves it to be saved (a shape that is one outline).
  int EmitFilledOutline(int (CFigureWriter::*emit)(), uint32_t fill, bool refusalFails);
  // A shape that is one outline through `emit`, in a fill group of the shape's fill when filled;
  // any refusal fails the drawing (FinishFailed).
  int EmitFilledShape(int (CFigureWriter::*emit)());
  // The arrowheads of a line's ends into the open fill group, then the fill group and the
  // line's group closed: false on a refusal (the caller closes what is left open).
  bool EndLineWithArrowheads(const FigPoint* line, int32_t n);
  // The shape's group closed on its box (SetGroupRect); a refusal as in EmitFilledOutline.
  int EndOuterGroup(bool refusalFails);
  int EmitPartPolygon(FigPoint* points, int32_t count, int16_t extraRotation, uint32_t partFill);
  int EmitPartCircle(FigPoint centre, int32_t radius, int16_t extraRotation, uint32_t partFill);
  void MirrorX(FigPoint* points, int32_t count);
  void MirrorY(FigPoint* points, int32_t count);
  // The basic polygon of `shapeCode` from the converted bounds and adjust value 1 (at most 701
  // points); 0 for codes it does not know.
  int GenerateBasicPolygon(FigPoint* out, int32_t* count);
  // The arrowhead of kind startArrow or endArrow at one end of an open outline becomes the
  // writer's current outline; the fill colours become the line colour.
  int EmitArrowhead(int end, const FigPoint* points, int32_t count);

  // ---- Emission steps.
  int ConvertShapeCoordinates();
  int32_t ToFigureX(int32_t v) const;
  int32_t ToFigureY(int32_t v) const;
  uint16_t MapLineStyle() const;
  uint16_t MapLineWidth() const;
  void PrepareEmit();
  // Prepares an emit and hands the writer the box's centre and half sizes as an ellipse.
  void PrepareBoxEllipse();
  void SetInvisibleLine();
  void RotatePoints(uint16_t count, uint16_t angle, int32_t cx, int32_t cy, const FigPoint* source,
                    FigPoint* target) const;
  void ExtendBounds(const FigPoint* points, int32_t count);
  static void RemoveDuplicatePoints(FigPoint* points, int32_t* count);
  int PrepareFillAttributes();
  int EmitClosedPath(FigPoint* points, int32_t* count);
  int EmitBezierPath(FigPoint* points, uint16_t count, int16_t extraAngle, uint32_t partFill);
  static uint32_t ShadeColor(uint32_t colour, int16_t steps);
  void InitEllipseRecord(uint8_t* record) const;
  void FlipPoints(int32_t count, FigPoint* points);

  // ---- Gradient fill.
  int SetGradientFill();
  int IsGradientReversed() const;
  void SetGradientPreset(int preset, bool reversed);
  static FigPoint PerpendicularFoot(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);

  // ---- Generators of the other shape types. Those not built yet draw nothing and fail.
  int BuildLineShape();
  int BuildFreeformPath();
  int BuildEllipseShape();
  int BuildStarOrSeal(uint32_t shapeType);
  // The outline of a star or seal type (at most 65 points), closed; no points for other types.
  void ScaleStarOutline(uint32_t shapeType, FigPoint* out, int32_t* count);
  int EmitVerticalScroll();
  int EmitHorizontalScroll();
  // The scroll variants the two choose by adjust value 1 (0, 5400, another value, none).
  int EmitVerticalScrollPlain();
  int EmitVerticalScrollAt5400();
  int EmitVerticalScrollBlend();
  int EmitVerticalScrollDefault();
  int EmitHorizontalScrollPlain();
  int EmitHorizontalScrollAt5400();
  int EmitHorizontalScrollBlend();
  int EmitHorizontalScrollDefault();
  int BuildRibbon(uint32_t shapeType);
  int BuildWave();
  int BuildDoubleWave();
  // Waves (types 64 and 188): the generators, and the steps that reshape their 31- or 55-point
  // lists: adjust value 1 sets every y, adjust value 2 every x (the shift blends take the list
  // at shift 8640 and a copy at shift 12960).
  int EmitWave();
  int FlattenWave(FigPoint* points);
  int SetWaveHeightMax(FigPoint* points);
  int BlendWaveHeight(FigPoint* points);
  int SetWaveShiftLow(FigPoint* points);
  int SetWaveShiftHigh(FigPoint* points);
  int BlendWaveShiftLow(FigPoint* points, const FigPoint* high);
  int BlendWaveShiftHigh(FigPoint* points, const FigPoint* high);
  int EmitDoubleWave();
  int FlattenDoubleWave(FigPoint* points);
  int SetDoubleWaveHeightMax(FigPoint* points);
  int BlendDoubleWaveHeight(FigPoint* points);
  int SetDoubleWaveShiftLow(FigPoint* points);
  int SetDoubleWaveShiftHigh(FigPoint* points);
  int BlendDoubleWaveShiftLow(FigPoint* points, const FigPoint* high);
  int BlendDoubleWaveShiftHigh(FigPoint* points, const FigPoint* high);
  // Ribbons (types 54, 53, 108, 107): one group of five outlines each. The curved up ribbon's
  // band edges from the converted box and adjust values 1 to 3: the rise of its arc, the upper
  // edge (the y of points[0]) and the lower edge (the y of points[2]).
  int EmitUpRibbon();
  int EmitDownRibbon();
  int EmitCurvedUpRibbon();
  int EmitCurvedDownRibbon();
  int CurvedRibbonRise();
  FigPoint* CurvedRibbonTopEdge(FigPoint* points);
  void CurvedRibbonLowerEdge(FigPoint* points);
  int BuildScroll(uint32_t shapeType);
  int BuildActionButton(uint32_t shapeType);
  int EmitActionButton();
  // The icon of the button `shapeCode` names on the front face; 1 without drawing for the
  // blank button and any other code. `work` holds at least 81 points.
  int DrawActionButtonIcon(int16_t extraRotation, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t width, int32_t height, FigPoint* work);
  int BuildBlockArrow();
  // The block arrow families BuildBlockArrow picks by shapeCode, and the height on the curved
  // arrows' inner ellipse where the band meets the head (variant 1 to 4: right, left, up, down).
  int BuildSimpleArrow();
  int BuildMultiArrow();
  int BuildStripedArrow();
  int BuildArrowCallout();
  int BuildUturnArrow();
  int BuildBentUpArrow();
  int BuildBentArrow();
  int BuildCircularArrow();
  int BuildCurvedArrow();
  int32_t CurvedArrowEllipseY(double width, double height, double band, int variant) const;
  // Where the no-smoking sign's bar meets its inner ring (1/64 degree), for the half sizes a, b.
  void GetNoSmokingBarAngles(uint16_t* start1, uint16_t* start2, uint16_t* end1, uint16_t* end2, int32_t a,
                             int32_t b) const;
  // The bar's shares (s, t) of the box for ring widths 100 n to 100 n + 99; false past the table.
  static bool NoSmokingBarRow(int n, float* s, float* t);
  int BuildFlowchartShape();
  int BuildLineCallout();
  int BuildStraightConnector();
  int BuildBentConnector();
  int BuildCurvedConnector();
  int BuildCube();
  int BuildArc();
  int BuildPlaque();
  int BuildCan();
  int BuildDonut();
  int BuildPentagon();
  int BuildNoSmoking();
  int BuildWedgeRectCallout();
  int BuildWedgeRoundRectCallout();
  int BuildWedgeEllipseCallout();
  int BuildFoldedCorner();
  int BuildLightningBolt();
  int BuildHeart();
  int BuildBevel();
  int BuildLeftBracket();
  int BuildRightBracket();
  int BuildLeftBrace();
  int BuildRightBrace();
  int BuildBlockArc();
  int BuildSmileyFace();
  int BuildCloudCallout();
  int BuildSun();
  int BuildMoon();
  int BuildBracketPair();
  int BuildBracePair();

  // ---- Arc angles. The arcsine of a / b in degrees (0 to 90, for 0 <= a <= b), approached from
  // below within a 512th of a right angle; FitArcAnglesToEllipse turns angles on the circle of
  // radius max(radiusX, radiusY) into directions from the centre of the ellipse (whole degrees);
  // FlipArcAngles mirrors an arc centre, arcStart, arcEnd and rotation by flipFlags.
  static double ArcSinDegrees(int32_t a, int32_t b);
  void FitArcAnglesToEllipse(int32_t cx, int32_t cy, uint16_t* start, uint16_t* end, int32_t radiusX,
                             int32_t radiusY);
  void FlipArcAngles(FigPoint* arcCentre);

 private:
  // Flowchart kinds; the rectangle arrives flipped, so they never mirror their points.
  int BuildFlowInputOutput();
  int BuildFlowPredefinedProcess();
  int BuildFlowInternalStorage();
  int BuildFlowManualInput();
  int BuildFlowManualOperation();
  int BuildFlowConnector();
  int BuildFlowOffpageConnector();
  int BuildFlowPunchedCard();
  int BuildFlowSummingJunction();
  int BuildFlowOr();
  int BuildFlowCollate();
  int BuildFlowSort();
  int BuildFlowDocument();
  int BuildFlowMultidocument();
  int BuildFlowMagneticTape();
  int BuildFlowTerminator();
  int BuildFlowPunchedTape();
  int BuildFlowOnlineStorage();
  int BuildFlowDelay();
  int BuildFlowMagneticDisk();
  int BuildFlowMagneticDrum();
  int BuildFlowDisplay();
  void UndoFlowchartFlips();
  int FlowPolygon(FigPoint* points, int32_t count);
  int FlowLine(FigPoint a, FigPoint b);
  int FlowEllipse();
  int FlowTraced(const int16_t* table, int32_t count, double scale);
  int FlowBegin(bool group);
  int FlowEnd();
  // Both wedge callouts: the rectangle's 8-point polyline or the rounded one's 31-point path.
  int EmitWedgeCallout(bool rounded);
  // The elliptical callout whose tip lies inside its ellipse.
  int BuildCalloutEllipse();

  void CloseMarkedContainers();
  int FinishPolygon(FigPoint* points, int32_t count, bool withGradient);
  void SetGroupRect();
  FigPoint zeroPoints_[2] = {};
  FigPoint groupRect_[2] = {};
  FigPoint arrowhead_[4] = {};
  FigPoint partPoint_[1] = {};
  // The table outline of a block code in the box, before any turn; arcs need room `capacity`.
  int BlockOutline(int32_t code, int32_t L, int32_t T, int32_t R, int32_t B, FigPoint* out, int32_t capacity,
                   int32_t* count);
  int FinishFailed();
  // 0 after a refused outline, with what the builder opened closed; `fails` marks the drawing.
  int RefusedOutline(bool fails);
  int EmitScroll(bool horizontal);
  int EmitScrollPlain();
  int EmitScrollFigures(int variant, bool horizontal);
  int EmitWaveShape(bool twoPeriods);
  int EmitRibbonShape(uint32_t shapeType);
  // The curved up ribbon's outline (0 to 4) for an adjust value 2 other than 0 and 20925.
  void AdjustCurvedUpRibbon(int outline, FigPoint* points);
  FigPoint lineEnd_[512] = {};
  int32_t lineEndCount_ = 0;
  uint16_t lineEndFlags_[2] = {};
  uint16_t pathEndFlags_[2] = {};
};

// Gradient block layout.
constexpr uint32_t kGradientBlockBytes = 100;

}  // namespace figbuild
