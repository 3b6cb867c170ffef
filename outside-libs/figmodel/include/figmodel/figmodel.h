// figmodel: the figure document model. Clients link it; the ordinals in the comments are its
// contract (the export table resolves them).
//
// A model holds documents; a document is named by a block of four handles that its caller
// created (sundries32 513) and holds numbered pages of figure-object records. Records are the
// little-endian layout of figmodel/records.h; the model keeps its own copy of each.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

#define FIGMODEL_API extern "C" PEL_EXPORT

// 11: a new, empty model; 0 when none can be made.
FIGMODEL_API uint32_t FigModelInit();
// 12: ends the model and everything in it.
FIGMODEL_API void FigModelEnd(uint32_t model);
// 20: opens the document named by the four handles of `block` (the first must be non-zero);
// `kind` and `option` are kept with it (the word processor passes 2 and 0, the presentation
// converter 109 and 8). Objects go to page 1 until ordinal 23 says otherwise. Non-zero on
// success; a block that already names a document reopens it.
FIGMODEL_API int32_t FigModelOpenPage(uint32_t model, const uint32_t* block, int32_t kind, int32_t option);
// 21: ends the document of `block`: its pages are kept for the file library until the model
// ends, but it accepts no more objects.
FIGMODEL_API void FigModelClosePage(uint32_t model, const uint32_t* block);
// 23: later objects of the document go to page `page` (made when new).
FIGMODEL_API void FigModelPageInfo(uint32_t model, const uint32_t* block, int32_t page);
// 35: adds a copy of the finished record (its length field sizes it) to the current page of
// the most recently opened document that is still open. 0 when the record is not well formed,
// no document is open or memory runs out.
FIGMODEL_API int32_t FigModelAddObject(uint32_t model, const void* record);
// 56: the byte length of a record: the header's length field when it is at least what the
// record's own counts need (extra attribute words and containers are sized by their builder),
// else that need. 0 for an unknown type.
FIGMODEL_API uint16_t FigModelRecordLength(uint32_t model, const void* record, int32_t reserved);
// The most points FigModelFlattenEllipse gives for a whole ellipse; arcs get their share of
// it, at least 2. Fewer when the capacity is smaller: see there.
#define FIGMODEL_ELLIPSE_POINTS 360
// 63: flattens an ellipse record (type 4) into `out`: a 32-bit count, then i32 x, y pairs, from
// the start angle through increasing angles (0 along +x, 5760 along +y, down the page) to the
// end, turned by the record's rotation the same way. A whole ellipse (start equal to end, or a sweep of a full turn) is closed (its last point is its
// first). `capacity` is the byte size of `out` the caller keeps for the count and the points
// minus two points, which the caller may append (a sector's centre and return): at most
// (capacity − 4) / 8 − 2 points are written. `unit` is not used. Result: the count, 0 for a
// record that is no ellipse or a capacity below 4 + 2 · 8 + 16.
FIGMODEL_API int32_t FigModelFlattenEllipse(uint32_t model, const void* record, void* out, int32_t unit,
                                            int32_t capacity);
// 92: `wanted` points (at least 2) along the cubic Bezier path of a record of type 9 (control
// points stored relative to their anchors), written as i32 pairs; the number written.
FIGMODEL_API uint16_t FigModelCurvePoints(uint32_t model, const void* record, int32_t wanted, int32_t* out);
// 121, 122: sine and cosine of an angle in 1/64 degree (any value, taken modulo 23040), scaled
// by 16384 and rounded.
FIGMODEL_API int16_t FigModelSine(int16_t angle);
FIGMODEL_API int16_t FigModelCosine(int16_t angle);
// 126: the length of the vector (a, b), rounded.
FIGMODEL_API int32_t FigModelLength(int32_t a, int32_t b);
// 127: the direction from the first point (i32 x, y) to the second in 1/64 degree, 0 to 23039,
// in the arcs' sense (0 along +x, 5760 along +y, down the page); 0 for equal points.
FIGMODEL_API uint16_t FigModelDirection(const int32_t* from, const int32_t* to);

// For the file library and the tools: the pages of the document of `block`, in page-number
// order, each a list of records. False when the model or document does not exist.
struct FigModelPage {
  int32_t number = 0;
  std::vector<std::vector<uint8_t>> records;
};
PEL_EXPORT bool FigModelCollect(uint32_t model, const uint32_t* block, std::vector<FigModelPage>* pages);
// Gives the model a document read back from a file (the block names it), for the tools.
PEL_EXPORT bool FigModelLoad(uint32_t model, const uint32_t* block, const std::vector<FigModelPage>& pages);
