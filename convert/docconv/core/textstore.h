// The output text store of one story: lines addressed by (line, cell) with their runs, the
// per-line tables of paragraph and layout attributes, the cell records and the text points,
// linearised into the story's UTF-16 text (big-endian, tags in line) and its attribute stream.
#pragma once

#include <cstdint>

#include "marks.h"
#include "positions.h"
#include "runattrs.h"
#include "textpoints.h"

namespace docconv {

// Absent cell alignment; the cell tag then reads 255.
constexpr uint16_t kNoCellAlignment = 0xFFFF;

class COutputTextStore : public CTextPositionTables, public CMarkTable {
 public:
  struct LineEntry {
    int32_t line;
    uint16_t cell;
    uint16_t reserved;
    uint16_t* text;  // native order until built
    uint32_t length;
    uint32_t textCapacity;
    uint32_t* starts;
    RunAttrs* runs;
    uint32_t runCount;
    uint32_t runCapacity;
  };
  struct TextPoint {
    int32_t line;
    uint16_t cell;
    uint16_t used;
    int32_t offset;
    uint32_t mark;
  };
  // A paragraph item held directly by its identifier: up to four words.
  struct ItemWords {
    uint16_t count;
    uint16_t words[4];
  };
  // The second per-column rule table: kind bits and the number of columns it covers.
  struct RuleSpan {
    uint16_t kind;
    uint16_t columns;
    RunAttrs record;
  };
  struct RuleKind {
    uint16_t kind;
    RunAttrs record;
  };

  COutputTextStore();
  ~COutputTextStore() { Reset(); }

  // Entering the story.
  int32_t AppendText(int32_t line, uint16_t cell, const uint16_t* chars, RunAttrs record, uint32_t count);
  int32_t AddTextPoint(int32_t line, uint16_t cell, uint32_t mark, int32_t offset);
  // Moves the codes that the mark openers and closers put under (line, cell) into the line's
  // text, with the base attributes, and empties the mark entry.
  int32_t InlineMarks(int32_t line, uint16_t cell);
  int32_t SetCellAttrs(int32_t line, uint16_t cell, RunAttrs record, uint16_t alignment);
  // Items without a named setter (1 to 22, 24, 33, 37, 45, 46, 48 to 54, 57 to 64).
  int32_t SetParagraphItem(int32_t line, uint16_t id, const uint16_t* words, uint16_t count);
  // One of the break tables by its layout tag code (0, 1, 16, 32, 33, 34, 48, 49, 64, 65, 80, 81).
  int32_t InsertBreak(int32_t line, uint16_t code, int32_t value);
  int32_t SetRuleKind(int32_t line, uint16_t column, uint16_t kind, RunAttrs record);
  int32_t SetRuleSpan(int32_t line, uint16_t column, uint16_t kind, uint16_t columns, RunAttrs record);

  // Building and writing.
  int32_t BuildText();
  int32_t WriteTextStream(VesselHandle output, int selector);
  void GetBuffers(const uint16_t** text, uint32_t* count, const uint8_t** attributes, uint32_t* length) const;
  int32_t AddLayoutBoxPositionTables(int32_t frame);
  int32_t WriteLayoutBoxPositionTables(VesselHandle output) { return points_.WriteLayoutBoxTables(output); }
  int32_t BeginPointWalk() { return points_.BeginWalk(); }
  void NextPoint(int32_t* cursor, uint16_t* key, int32_t* position) { points_.NextPoint(cursor, key, position); }
  void Reset();

  // The pieces of the build.
  int32_t AppendText(const uint16_t* words, uint32_t count);
  int32_t EmitParagraphTag(int32_t line);
  int32_t EmitLayoutTag(int32_t line, bool* wrote);
  uint16_t CountGridCells() const;
  int32_t EmitCellTag(int32_t line, uint16_t n, bool* ok);
  int32_t EmitLineEnd(bool plain);
  // The line's width becomes the current one when it has one.
  void TakeWidth(int32_t line);
  const CTextPointTable& Points() const { return points_; }
  const LineEntry* FindLine(int32_t line, uint16_t cell) const;

  CVesselItemArray<LineEntry> lines;
  CVesselItemArray<TextPoint> textPoints;
  CIndexedTable<RunAttrs> cellRecords;
  CIndexedTable<uint16_t> cellAlignments;
  CIndexedTable<ItemWords> paragraphItems;
  CIndexedTable<RuleKind> ruleKinds;
  CIndexedTable<RuleSpan> ruleSpans;
  CPositionTable<int32_t> breaks[9];  // codes 32 to 81; 0, 1 and 16 are the section tables
  RunAttrs base{};
  uint16_t lineWidth = 80;

 private:
  int32_t Grow(uint32_t n);
  int32_t Emit(const uint16_t* words, uint32_t count, const RunAttrs& record);
  int32_t PlaceTextPoints(int32_t line, uint16_t cell);
  int32_t Cells(int32_t line, uint32_t from, uint32_t to, bool* last);
  void DropGrid() { grid_.Free(); }
  int32_t BuildGrid(int32_t line, CVesselBuffer<uint16_t>* groups, CVesselBuffer<RunAttrs>* records);
  bool Locate(int32_t line, uint16_t cell, uint32_t* index) const;
  int32_t BuildBody();

  CVesselBuffer<uint16_t> text_;
  CRunAttributeStream attributes_;
  CVesselBuffer<uint8_t> grid_;
  uint32_t point_ = 0;  // the first text point not yet placed
  CTextPointTable points_;
};

}  // namespace docconv
