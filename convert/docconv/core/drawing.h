// Pictures and drawn shapes of a Word97 document: the drawing tables read once per conversion
// (shape anchors, the drawing group with its BLIP store, the drawings, the text-box map) and
// the descriptor of the object at a character position. All of it is outside input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arrays.h"
#include "png.h"
#include "wordreader.h"

namespace figbuild {
class CFigureBuilder;
}

namespace docconv {

struct PictureDescriptor {
  int16_t kind;  // 0 none, 1 picture, 2 picture without data, 3 OLE, 4 shape, 5 effect, 6 text box,
                 // 7 shape with text, 8 header text effect
  int16_t format;
  int32_t left, top, right, bottom;
  char16_t name[1023];
  void* data;  // a byte value the descriptor's user frees
  int32_t dataSize;
  int32_t verticalScale, horizontalScale;
  uint8_t reserved1[16];
  int32_t lineVisible, lineDash, lineWidth, lineColour;
  int32_t filled, fillType, fillColour, fillBackColour, fillAngle, fillFocus, fillToBits;
  int16_t isInline, wrapKind, wrapSide, horizontalRef, verticalRef;
  int32_t wrapDistance[4];
  int32_t textInset[4];
  int32_t textFlow;
  int32_t textBoxPosition;
  int32_t textId;
  void* effectText;
  char16_t effectFont[32];
  int32_t effectSize;
  int32_t fillColourCopy;
  int32_t translucent;
  int32_t rotation;
  uint8_t reserved2[2];
  int16_t objectCount;
};

// The page background the drawing group holds (zero-filled by the reader).
struct PageBackground {
  int16_t kind;  // 1 picture, 2 solid colour, 3 gradient, 4 two-colour pattern picture
  int16_t format;
  void* data;  // the picture bytes, handed over to the caller
  int32_t dataSize;
  char16_t name[1023];
  int32_t colour, secondColour;
  uint8_t gradient[256];
  int32_t gradientLength;
};

// The first record of `type` that begins in [offset, limit) of block; false when none does or
// a record's header or length runs past the limit.
bool FindOfficeArtRecord(uint16_t type, const Span& block, uint32_t offset, uint32_t limit, uint32_t* found);
// zlib-compressed bytes into exactly `capacity` bytes; E_FAIL for anything else.
int32_t InflateMetafile(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t capacity);

class CShapeReader {
 public:
  CShapeReader();
  CShapeReader(const CShapeReader&) = delete;
  CShapeReader& operator=(const CShapeReader&) = delete;
  ~CShapeReader();

  int32_t LoadDrawingTables(VesselHandle source);
  void FreeDrawingTables();
  // A conversion that only frees the picture bytes does not decode them.
  void SetDecodePictures(bool on) { decodePictures_ = on; }
  void SetPngDecoder(CPngDecoder* decoder) { png_ = decoder; }
  void SetHeaderMode(bool on) { headerMode_ = on; }

  int32_t FindPictureAtCp(int16_t ch, int32_t cp, int32_t dataOffset, PictureDescriptor* d, int32_t* anchorCp,
                          const int32_t* origin);
  int32_t FetchBlip(PictureDescriptor* d, const uint8_t* shapeRecord, int32_t index);
  int32_t DecodeBlip(const uint8_t* bse, Span blip, PictureDescriptor* d);
  int32_t ReadPictureProperties(Span record, PictureDescriptor* d, int32_t* blipIndex);
  // The drawing part of a word-processor output: drawn shapes become figure objects of one
  // figure document in "FigureData", opened with the first shape. Ending it is safe at any
  // time, also without a part, and is done on every path of a conversion.
  int32_t SetDrawingPart(VesselHandle output, int16_t kind, uint16_t layout);
  int32_t BeginDrawing();
  // `record`: the shape record (first child of a shape container); `length`: the container's
  // content length, checked by the shape reader against nothing else.
  int32_t ReadShape(const uint8_t* record, int32_t length);
  bool GetShapeAnchorRect(int32_t shapeId, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  int32_t ConvertDrawnShape(PictureDescriptor* d, const uint8_t* record, int32_t length);
  int32_t EndDrawing();
  // The source's "ObjectPool" entry of an embedded object: its storage name ("_" and the id),
  // its class id (zero without "\1CompObj") and whether it shows as an icon.
  int32_t ReadObjectInfo(int32_t id, std::u16string* name, uint8_t clsid[16], uint16_t* icon);
  // The page background: false (and nothing to free) when the document has none.
  bool GetPageBackground(PageBackground* out);
  // The same from a background record (its header included), as outside input.
  bool ReadPageBackground(Span record, PageBackground* out);
  void BuildGradientRecord(PictureDescriptor* d, PageBackground* out);
  // Tags 23 to 25 for the preset held and the descriptor's focus: the bytes written (0 for
  // none); `room` bounds them.
  uint32_t BuildColourStops(uint8_t* out, uint32_t room, const PictureDescriptor& d) const;
  void SetPresetGradient(int32_t preset) { presetGradient_ = preset; }
  bool DrawingPartOpen() const { return partKind_ != 0; }
  uint32_t DrawingPartEnds() const { return partEnds_; }
  bool FigureDataOpened() const { return figureDataOpened_; }
  void SetOrigin(int32_t x, int32_t y) { xOrigin_ = x, yOrigin_ = y; }

  uint32_t MainAnchorCount() const { return mainAnchors_.count; }
  uint32_t BlipCount() const { return blips_.count; }
  uint32_t ShapeOrderCount() const { return shapeOrder_.count; }
  // The drawing order of the drawn shape anchored at cp.
  bool ShapeOrderAt(int32_t cp, int32_t* order) {
    Pair* p = shapeOrder_.Lookup(cp);
    if (p) *order = p->value;
    return p != nullptr;
  }
  uint32_t TextBoxMapCount() const { return textBoxMap_.count; }
  uint32_t MainDrawingLength() const { return uint32_t(mainDrawing_.n); }

 private:
  class AnchoredReader;
  struct Anchor {
    int32_t cp;
    int32_t spid, left, top, right, bottom;
    uint16_t flags;
    int32_t textBoxCount;
  };
  struct Pair {
    int32_t key;
    int32_t value;
  };
  struct Blip {
    int32_t index;
    uint8_t bse[36];
  };

  int32_t ReadAnchors(uint32_t fibOffset, CSortedPairArray<Anchor>& table, bool main);
  void LocateDrawings();
  void BuildShapeOrder();
  int32_t ReadTextBoxMap();
  int32_t ReadAnchoredShape(int32_t cp, int32_t dataOffset, PictureDescriptor* d, int32_t* anchorCp);
  int32_t ReadInlinePicture(int32_t dataOffset, PictureDescriptor* d);
  void CopyPictureName(Span record, PictureDescriptor* d);

  VesselHandle source_ = VESSEL_NONE;
  VesselHandle document_ = VESSEL_NONE;
  VesselHandle table_ = VESSEL_NONE;
  VesselHandle objectPool_ = VESSEL_NONE;
  std::string docBytes_, tableBytes_, dgg_, data_;
  Span mainDrawing_, headerDrawing_, background_;
  CSortedPairArray<Anchor> mainAnchors_, headerAnchors_;
  CSortedPairArray<Pair> shapePositions_, textBoxMap_, shapeOrder_;
  CSortedPairArray<Blip> blips_;
  bool headerMode_ = false;
  VesselHandle partOutput_ = VESSEL_NONE, figureData_ = VESSEL_NONE, partStorage_ = VESSEL_NONE;
  int16_t partKind_ = 0;
  uint16_t partLayout_ = 0;
  bool builderCreated_ = false, partStorageOpened_ = false, figureDataOpened_ = false;
  uint32_t figureModel_ = 0;
  std::unique_ptr<figbuild::CFigureBuilder> builder_;
  std::unique_ptr<AnchoredReader> shapes_;
  uint32_t partEnds_ = 0;
  bool decodePictures_ = true;
  CPngDecoder ownPng_;
  CPngDecoder* png_ = &ownPng_;
  int32_t xOrigin_ = 3000, yOrigin_ = 3500;
  int32_t filledFlag_ = 0, shadeLength_ = 0, presetGradient_ = 100;
};

// The figure builder's shape-reader colour mix and preset-shade match, for the picture
// properties.
int32_t MixColor(int32_t operation, int32_t factor, int32_t colour);
int32_t MatchPresetGradient(const uint8_t* bytes, uint32_t length);
// Tags 23 to 25 of n colour stops: 22 + 5n bytes, or 0 when they do not fit `room`.
uint32_t WriteColourStops(uint8_t* out, uint32_t room, const uint32_t* colours, const uint8_t* positions, uint32_t n);

}  // namespace docconv
