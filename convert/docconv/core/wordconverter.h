// The word-processor conversion of a Word97 document: the converter context, its run over
// the stories and output tables, the set-up that reads the document-wide tables, and the
// paragraph and run output into the output text store.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "arrays.h"
#include "datastream.h"
#include "drawing.h"
#include "embedded.h"
#include "fonttable.h"
#include "frames.h"
#include "grpprl.h"
#include "headerstore.h"
#include "layoutbox.h"
#include "lists.h"
#include "numberformat.h"
#include "pagelayouts.h"
#include "runattrs.h"
#include "styles.h"
#include "textstore.h"
#include "values.h"
#include "viewstyles.h"
#include "vessel/vessel.h"
#include "wordreader.h"

namespace docconv {

// The registry key and value that make a failing picture or object end the conversion
// (REG_DWORD 1). Without it such an object is skipped and the event log says so.
inline constexpr const char* kConverterOptionsKey = "SOFTWARE\\Pellucrane\\docconv";
inline constexpr const char* kStrictObjectsValue = "StopOnObjectFailure";

// What the run output does with a failing object: 0 to go on (the failure was logged), or
// the failure itself when the setting asks for it.
int32_t ObjectFailure(int32_t result, uint32_t cp);

// 8-bit run bytes made safe for the one-unit-per-byte conversion: curly quotes become
// straight ones, bytes 0x81 to 0x90 and 0x95 to 0xFF become blanks.
void NormalizeNarrowRun(uint8_t* bytes, uint32_t length);


// A simple prm (bit 0 clear) as the one modifier it stands for: code and operand byte, length
// 3; length 0 when the prm names none.
void PrmToGrpprl(uint16_t prm, uint32_t* length, uint8_t out[3]);
// The font entry of one face (number & 3: regular, bold, italic, bold italic) of a description.
void FillFontEntry(const FontBody& description, FontEntry* entry, uint16_t number);
// The paragraph modifier a simple prm stands for: the alignment prm (low byte 10) gives the
// alignment modifier with the prm's high byte, length 3; any other prm length 0.
void MakePrmGrpprl(uint16_t prm, uint16_t* length, uint8_t out[3]);

// Per-cell values of the paragraphs of one table row, by (line, cell number).
struct CellValue {
  int32_t key;
  uint16_t cell;
  uint16_t value;
};
class CCellValueList : public CVesselItemArray<CellValue> {
 public:
  bool Find(int32_t key, uint16_t cell, uint32_t* index) const;
  int32_t Put(int32_t key, uint16_t cell, uint16_t value);
  const uint16_t* At(int32_t key, uint16_t cell) const;
};

// One ruled-line segment or vertical join a table row asked for (x in twips from the rule
// origin). The drawing of ruled lines comes with the output layout; until then the calls are
// kept as they were made.
struct RuledLineCall {
  uint8_t storyKind;
  uint8_t join;  // 1 for a join of the cell into the line below
  uint16_t side; // 0 top, 1 bottom, 2 left, 3 right
  uint32_t code;
  int32_t line;
  int16_t xFrom, xTo;
};

struct TableRowState;

#pragma pack(push, 1)
// One comment as the "Note" stream carries its first 154 bytes (zero-filled before use).
struct Annotation {
  uint16_t number;
  uint32_t size;
  char16_t initials[64];
  uint8_t reserved[18];
  uint16_t textLength;
};
#pragma pack(pop)
static_assert(sizeof(Annotation) == 154);

class CAnnotationTable {
 public:
  struct Item {
    int32_t key;  // the reference CP
    Annotation record;
  };
  bool Find(uint32_t key, uint32_t* index) const { return items.Find(int32_t(key), index); }
  CSortedPairArray<Item> items;
};

struct BookmarkStart {
  int32_t cp;
  uint16_t sequence;
  uint32_t bkf;
};

class CBookmarkStarts {
 public:
  bool Find(int32_t cp, uint16_t sequence, uint32_t* index) const;
  int32_t Insert(const BookmarkStart& start);
  CVesselArray<BookmarkStart> items;
};

// The Word97 stream bytes the set-up readers work on: the FIB's prefix of "WordDocument" and
// the whole table stream. Every offset and count they find is checked against these.
struct SetUpStreams {
  Span fib;
  Span table;
  Span document = Span();  // the whole "WordDocument" stream (the sections' SEPXs lie there)
};

// A table of 32-bit values by a 32-bit key.
struct KeyValue {
  int32_t key;
  int32_t value;
};
using CKeyValueTable = CSortedPairArray<KeyValue>;

// The text-box group of a text box or a drawn shape with text, from its four insets.
TextBoxGroup TextBoxRecord(const PictureDescriptor& d, bool vertical);

uint16_t ParseFieldNumber(const char16_t* text);
void BlankHighByteChar(char16_t* c);

struct SectionLayout;

class CWordConverter {
 public:
  CWordConverter();
  ~CWordConverter();
  CWordConverter(const CWordConverter&) = delete;
  CWordConverter& operator=(const CWordConverter&) = delete;

  int32_t Run(VesselHandle source, VesselHandle destination);
  int32_t OutputTextBoxes(VesselHandle destination);

  // Set-up.
  static int32_t CheckNotEncrypted(VesselHandle source);
  int32_t SetUp(VesselHandle source, VesselHandle destination);
  static int32_t WriteEditStyles(VesselHandle destination);
  // The document's page background as "HtmlAdditionalData" (nothing when it has none).
  int32_t ConvertPageBackground(VesselHandle destination);
  // A picture background (its bytes handed over) as a bitmap file.
  int32_t WritePictureBackground(PageBackground* background, VesselHandle destination);
  int32_t ReadNoteReferences(const SetUpStreams& s);
  int32_t ReadRevisionAuthors(const SetUpStreams& s);
  int32_t ReadSubdocuments(const SetUpStreams& s);
  int32_t ReadAnnotations(const SetUpStreams& s);
  int32_t ConvertBookmarks(const SetUpStreams& s, VesselHandle destination);
  int32_t ReadListTables(const SetUpStreams& s);
  int32_t ReadListLevel(const Span& table, uint64_t* at, uint8_t level, ListLevelRecord* out);

  // Paragraph and run output.
  int32_t OutputParagraphs(int32_t* outLine, uint16_t* cell, uint32_t firstCp, uint32_t endCp);
  int32_t OutputRun(const char16_t* chars, uint32_t count, uint8_t* fieldDepth, RunAttrs narrow, RunAttrs wide,
                    int32_t* outLine, uint16_t* cell, uint8_t* paraEnded);
  int32_t InsertText(int32_t line, uint16_t cell, const char16_t* text, uint32_t length, const RunAttrs& narrow,
                     const RunAttrs& wide);

  // Four faces per font of the document's font table, in font-number order.
  int32_t ConvertFontTable(const SetUpStreams& s);
  // The four faces of a face name the text library knows, after those held (*found 0 else).
  int32_t AddFontFamily(const char16_t* face, uint8_t* found, uint16_t* first);
  int32_t RegisterFaces(const FontBody& description, uint16_t first);
  // The style sheet, then the sections' page layouts: the per-section tables, and the
  // sections after the first as page-layout styles ("PageLayoutStyle").
  int32_t ConvertSectionLayouts(const SetUpStreams& s, VesselHandle destination);
  // The style sheet into the style attribute tables and their stream, the per-style tables the
  // text conversion reads, and the Normal style's records.
  int32_t ConvertStyleSheet(const SetUpStreams& s, VesselHandle destination);
  int32_t ResolveStyleAttrs(uint16_t istd, ResolvedStyle* out) const;
  int32_t SetStyleEffect(uint16_t istd, uint8_t effect);
  // Pairs the embedded objects of the text-box story with their anchors (the maps below).
  int32_t MapTextBoxObjects(VesselHandle source);
  VesselHandle m_source = VESSEL_NONE;  // the document being converted, during Run
  CKeyValueTable m_objectIds;          // anchor CP → OLE object id
  CKeyValueTable m_pictureLocations;   // anchor CP → picture location
  CKeyValueTable m_anchorsByLocation;  // picture location → anchor CP
  // The header and footer stories of every section into the header store, then the
  // watermark of the first header text effect.
  int32_t ConvertHeaderStories(VesselHandle source, VesselHandle destination);
  static int32_t ReadFacingPages(VesselHandle source, uint8_t* flag);
  int32_t ConvertWatermark(VesselHandle destination);
  // The watermark record of a header text effect; nothing (and 0) when neither its font nor the
  // fallback face is known.
  int32_t WriteWatermark(const PictureDescriptor& effect, VesselHandle destination);
  // The text library's face lookup, or a table the tests put in its place.
  bool (*m_faceLookup)(const char16_t* face, FontBody* out) = nullptr;
  // The font of this face in the output font list, or its family added; *found 0 when the
  // text library does not know the face either.
  int32_t FindOrAddFont(const char16_t* face, uint8_t* found, FontBody* record, uint16_t* number);
  // The notes' link records from the written main text ("FootnoteLink").
  int32_t ConvertFootnoteLinks(VesselHandle destination, uint32_t notes);
  // The annotation story's CPs [firstCp, endCp) as plain text (field results, marks as 13 10).
  int32_t ExtractAnnotationText(uint32_t firstCp, uint32_t endCp, char16_t** text, uint32_t* length);
  int32_t WriteObjectTables(VesselHandle destination, VesselHandle source) {
    int32_t r = m_frames.Write(destination);
    if (r >= 0) r = m_embedFrames.Write(destination);
    return r < 0 ? r : m_embedded.Write(destination, source);
  }
  int32_t EmitEmbeddedItem(PictureDescriptor& d, uint32_t cp, int32_t location, int32_t objectNumber,
                           FrameDescription* f, uint16_t* lastFrame, uint16_t* frames);
  // The figure list comes with the frames and objects; the font list is written as it stands.
  int32_t WriteFigureAndFontTables(VesselHandle destination) {
    int32_t r = m_figures.Write(destination);
    return r < 0 ? r : m_fonts.Write(destination);
  }
  // The paragraph's properties from its PAPX, its piece's prm, its list level and a huge PAPX
  // into the position tables at outLine; a complete table row is written at its end.
  int32_t ConvertParagraphProperties(uint32_t papxPos, int32_t outLine, uint16_t cellNumber, uint8_t* tableMark,
                                     uint16_t prm, CCellValueList* cellAlignments, CCellValueList* cellStyles);
  // The modifiers of the huge PAPX at the data-stream offset (an owned value, empty without
  // a data stream).
  int32_t ReadHugePapx(uint32_t offset, void** grpprl, uint16_t* length);
  // 1 in *inTable when the PAPX at papxPos puts its paragraph in a table cell.
  int32_t IsParagraphInTable(uint32_t papxPos, uint8_t* inTable);
  // The run's character properties (the CHPX at chpxPos, or count bytes handed in, then the
  // piece's modifiers) as the records for single-byte and double-byte characters.
  int32_t ConvertCharacterProperties(uint32_t chpxPos, RunAttrs* narrow, RunAttrs* wide, uint8_t is16bit,
                                     uint16_t prm, uint32_t count = 0, const uint8_t* bytes = nullptr);
  // The frames of the object at a special character (1 or 8): the last frame number (0xFFFF
  // for none), how many were made and the last one's anchor kind. `cp` counts from the
  // document's start; `location` is the character's own picture location (its "Data" offset),
  // which in a field's result differs from the object id the separator gave.
  int32_t EmitObjectAtCp(uint16_t ch, uint32_t cp, uint32_t location, uint16_t* lastFrame, uint16_t* frames,
                         uint16_t* anchor);
  void FillFrameFromPicture(FrameDescription* f, const PictureDescriptor& d) const;
  int32_t AddRuledLine(uint16_t side, uint32_t code, int32_t line, int16_t xFrom, int16_t xTo);
  int32_t AddCellJoin(int32_t line, int16_t xFrom, int16_t xTo);
  // Replays the story's recorded table borders into the ruled-line tables, the stronger border
  // winning where a cell's bottom and the next cell's top share a stretch.
  int32_t FlushRuledLines();
  struct RuleSegment {
    int32_t position;
    uint16_t start;
    int32_t length;
    uint32_t border;
  };
  int32_t RecordCellBorder(uint8_t storyKind, uint16_t side, uint32_t border, int32_t position, int16_t left,
                           int16_t right);
  int32_t MarkRuleGap(int32_t position, int16_t left, int16_t right);
  int32_t FlushHorizontalRules();
  static const RuleSegment& ChooseStrongerBorder(const RuleSegment& first, const RuleSegment& second);
  static int BorderLineClass(uint32_t lineType);
  // false when the text width leaves no grid to place the columns on.
  bool RuleColumns(uint8_t storyKind, int16_t left, int16_t right, int32_t* start, int32_t* end) const;
  std::vector<RuleSegment> m_upperRules, m_lowerRules;
  std::vector<std::pair<int32_t, uint16_t>> m_ruleGaps;
  uint32_t m_ruledLinesReplayed = 0;
  // *plain = 0 when the paragraph at cp or the next one carries table or joining border
  // properties.
  int32_t IsPlainParagraphBoundary(uint32_t cp, uint8_t* plain);
  int32_t ConvertField(int32_t* outLine, uint16_t* cell);
  int32_t ConvertFieldCode(int32_t* outLine, uint16_t* cell);
  // The result of the collected field from its first separator; nested fields skipped
  // (nested 0) or showing their results (1).
  int32_t OutputFieldResult(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide, uint16_t nested);
  int32_t ConvertHyperlinkField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide);
  int32_t ConvertPageField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide);
  // The mark of `kind` around the result; a label text and its end mark.
  int32_t MarkedResult(int32_t* outLine, uint16_t* cell, int kind, RunAttrs narrow, RunAttrs wide);
  int32_t FieldLabel(int32_t outLine, uint16_t cell, const char16_t* text, const RunAttrs& record);
  int32_t ConvertFilenameField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide);
  int32_t ConvertSymbolField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide);
  // k: where "\o" stands in the field text.
  int32_t ConvertEqField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide, uint32_t k);
  int32_t ConvertEnclosedCharacter(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide);
  // The argument from start up to its ',' or end (the field code's end).
  int32_t OutputEqArgument(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide, uint32_t start,
                           uint32_t end);
  // Field text access bounded by its length (0 past it).
  char16_t FieldChar(uint32_t i) const;
  uint32_t FindFieldChar(uint32_t from, char16_t c) const;
  bool FieldTextAt(uint32_t at, const char16_t* text) const;
  uint32_t FieldCodeEnd() const;
  int32_t PutFieldChar(int32_t outLine, uint16_t cell, uint16_t c, const RunAttrs& record);
  int32_t PutResultChar(int32_t outLine, uint16_t cell, char16_t c, const RunAttrs& narrow, const RunAttrs& wide);
  // Kinds: 72 hyperlink, 53 page, 54 document information, 5 phonetic guide (a, b), 71
  // vertical combination (a), 79 enclosed character (a), 21 the tab mark; 0 an end mark.
  int32_t FieldMark(int32_t outLine, uint16_t cell, int kind, uint32_t a = 0, uint16_t b = 0);
  // The paragraph and character properties of a run that starts at field index i.
  int32_t ApplyFieldRun(uint32_t i, int32_t outLine, uint16_t cell, RunAttrs* narrow, RunAttrs* wide, bool* applied);
  uint8_t m_fieldIsHyperlink = 0, m_fieldIsTocOrIndex = 0;
  // The number text of the paragraph's list level (the current list key), then its follow
  // character; nothing for a level the list tables do not hold.
  int32_t EmitListNumber(int32_t outLine, uint16_t cell);
  int32_t EmitListNumber(int32_t outLine, uint16_t cell, ListLevelRecord level);
  // The list counters for a paragraph's list level and list override modifiers. Each copies
  // the record of the current level into *level when there is one and says so.
  bool ApplyListLevel(uint8_t ilvl, ListLevelRecord* level);
  int32_t ApplyListOverride(uint16_t ilfo, ListLevelRecord* level, uint8_t* listState);

  // A mark opener or closer of the text store whose codes go into the line's text.
  template <class Open>
  int32_t Mark(int32_t line, uint16_t cell, Open open) {
    if (int32_t r = open(); r < 0) return r;
    return m_textStore.InlineMarks(line, cell);
  }

  // 1.
  uint8_t m_storyKind = 0;
  // 2, 3.
  CWordDocReader m_reader;
  RunAttrs m_defaultRunAttrs{};
  COutputTextStore m_textStore;

  // 5. Paragraph and table state.
  uint8_t m_tableMode = 0, m_tableState = 0;
  uint32_t m_cellLine = 0, m_rowLines = 0;
  int32_t m_pendingEndLine = -1;
  uint16_t m_pendingEndCell = 0;
  uint16_t m_overrideChar = 0;
  uint32_t m_cp = 0, m_storyCpBase = 0;
  CVesselBuffer<char16_t> m_fieldText;
  uint16_t m_cellCounter = 0, m_cellBoundaryCount = 0xFFFF;
  int32_t m_pendingTableOffset = 0, m_ruleOriginX = 0;
  uint8_t m_tableBorderDrawn = 0, m_suppressParaShading = 0;
  int16_t m_paraAlignment = -1;
  uint8_t m_newPageSectionBreak = 0, m_listNumberPending = 0;
  uint8_t m_paraStartFlag = 0;
  uint16_t m_markSequence = 0;
  int32_t m_lineWidth = 21000, m_pageHeight = 0;
  int32_t m_margins[2] = {3000, 3000};  // left, right
  int32_t m_topMargin = 0, m_bottomMargin = 0;
  // Set when the page block says lines run along the page height (the table rules measure the
  // text width there).
  uint8_t m_heightMeasure = 0;
  int32_t m_boxOffsetX = 0, m_boxOffsetY = 0;
  uint16_t m_lineChars = 80;
  uint8_t m_smallCaps = 0, m_allCaps = 0;
  uint8_t m_paraStyleSmallCaps = 0, m_paraStyleCaps = 0;
  uint16_t m_listId = 0;
  uint8_t m_listLevel = 255;
  CListLevels m_listLevels;
  uint32_t m_listCounters[9] = {};
  uint16_t m_listFormats[9] = {};
  struct SavedCounter {
    uint16_t ilfo;
    uint32_t counter;
  };
  CSortedPairArray<SavedCounter, uint16_t> m_listSavedCounters;  // last level-0 counter per list
  uint32_t m_paragraphCount = 0;
  uint32_t m_paraStartCp = 0, m_paraEndCp = 0;
  int32_t m_rowFirstLine = 0;
  uint8_t m_savedPapxFlag = 0;
  uint32_t m_savedPapx = 0;
  uint16_t m_columnCount = 1;
  uint8_t m_columnsInUse = 0, m_tenColumns = 0, m_textFlow = 0;
  uint8_t m_wideText = 0;
  uint16_t m_endnoteCounter = 1;
  uint16_t m_noteStoryIndex = 0;
  uint16_t m_commentCounter = 0;
  int32_t m_prevRowIndex = -1;
  uint16_t m_defaultFarEastFont = 0, m_defaultAsciiFont = 0, m_paraStyle = 0;
  int32_t m_lastParagraphLine = 0, m_leftMargin = 0;
  struct LineFlag {
    int32_t line;
    uint8_t set;
  };
  CSortedPairArray<LineFlag> m_pageBreakLines;  // lines that already have a page break
  struct InsertedCell {
    uint8_t cell;
    int16_t width;  // twips
  };
  CSortedPairArray<InsertedCell, uint8_t> m_insertedCells;
  CVesselArray<RuledLineCall> m_ruledLines;
  // The style sheet's tables by style index, filled by its conversion.
  struct StyleListRef {
    uint16_t istd;
    uint16_t ilfo;
    uint8_t ilvl;
  };
  CSortedPairArray<StyleListRef, uint16_t> m_styleListRef;
  struct StyleByte {
    uint16_t istd;
    uint8_t value;
  };
  CSortedPairArray<StyleByte, uint16_t> m_stylePageBreakBefore, m_styleSmallCaps, m_styleCaps;
  CSortedPairArray<StyleByte, uint16_t> m_styleBold, m_styleItalic, m_styleEffect;
  CSortedPairArray<StyleWork, uint16_t> m_styles;
  CStyleAttrTables m_styleAttrTables;
  CPageLayoutStyleTable m_pageLayoutStyles;
  COutputLayout m_outputLayout;  // the document's view styles, from section 0
  ResolvedStyle m_normalStyle{};
  uint8_t m_hasNormalStyle = 0;
  // The section tables (section number → value), filled by the section conversion.
  struct SectionValue {
    int32_t section;
    uint16_t value;
  };
  CSortedPairArray<SectionValue> m_sectionLineChars, m_sectionColumns, m_sectionNewPage, m_sectionTextFlow;
  CBookmarkStarts m_bookmarkStarts;

  // 7, 8. The text-box tables that the object conversion fills while the main text is converted.
  CLayoutBoxTable m_layoutBoxes;
  uint32_t m_layoutBoxCount = 0;
  CFrameStore m_frames;
  CFigureTable m_figures;
  CEmbedFrameList m_embedFrames;
  CEmbeddedObjects m_embedded;
  int32_t m_nextObjectNumber = 1;
  CKeyValueTable m_boxIds, m_boxWidths, m_boxTextStarts;  // by box number
  CKeyValueTable m_storyBoxes;                            // (story << 16 | sequence) → box id
  CKeyValueTable m_boxStories, m_boxSequences, m_boxOffsetsX, m_boxOffsetsY;  // by box id
  // The layout box of (story, sequence), -1 when there is none.
  int32_t FindStoryBox(uint32_t story, uint32_t sequence) const;

  // 9.
  CFontTable m_fonts;
  CHeaderFooterStore m_headerStore;

  // 10.
  uint8_t m_eastAsianLayoutFlags = 0, m_eastAsianLayoutOpen = 0, m_verticalText = 0;
  struct OwnedName {
    int32_t key;
    char16_t* name;  // zero-terminated
    uint32_t length;
  };
  CSortedPairArray<OwnedName> m_revisionAuthors;
  uint8_t m_revisionKind = 0;
  uint16_t m_revisionAuthor = 0;
  uint32_t m_pictureLocation = 0xFFFFFFFFu;
  uint8_t m_drawingEnabled = 0;
  struct NoteRef {
    int32_t cp;
    uint16_t frd;
  };
  CSortedPairArray<NoteRef> m_footnoteRefs, m_endnoteRefs;
  CVesselBuffer<uint32_t> m_footnoteRefSlots;
  CVesselBuffer<uint8_t> m_footnoteRefSlotUsed;
  uint8_t m_footnoteNumberFormat = 0, m_endnoteNumberFormat = 0;
  uint16_t m_noteNumber = 0;
  struct SubdocumentStart {
    int32_t cp;
    uint32_t index;
  };
  CSortedPairArray<SubdocumentStart> m_subdocumentStarts;
  CSortedPairArray<OwnedName> m_subdocumentNames;
  CAnnotationTable m_annotations;
  // Comment references for which no mark was placed (their texts are dropped).
  struct CommentRange {
    int32_t cp;
    uint8_t seen;
  };
  CSortedPairArray<CommentRange> m_commentRanges;
  CDataStream m_data;

  // 11.
  CShapeReader m_drawing;

  // The run output's step after a break that ends a section: the next section's page, columns
  // and text flow.
  int32_t SectionChange(int32_t* outLine, uint16_t cell, uint8_t* paraEnded, bool subdocuments = true);
  // The width of one column in half-width characters: the current line width shared by the
  // columns, less the column spacing in characters (352 when the character size is 0).
  uint16_t ColumnWidth(uint32_t spacing, uint32_t charSize) const;

 private:
  // The first section's layout as the document's own (the output layout), and a later one as a
  // named page-layout style.
  // The page state of the view style (line width, margins, columns, text flow) for a story.
  int32_t TakePageState(int32_t* firstLine);
  int32_t WriteDocumentLayout(SectionLayout& c, const SetUpStreams& s, VesselHandle destination);
  int32_t AddPageLayoutStyle(SectionLayout& c, uint32_t i);
  int32_t OutputMainText(VesselHandle destination);
  int32_t OutputNotes(VesselHandle destination);
  int32_t OutputAnnotations(VesselHandle destination);
  int32_t NoteNumber(int32_t line, uint16_t cell, uint8_t format, bool mainText, const RunAttrs& narrow,
                     const RunAttrs& wide);
  int32_t RecordBookmarkPoints(int32_t line, uint16_t cell, int32_t offset);
  int32_t CompletePendingLineEnd(int32_t outLine);
  int32_t InsertCode(int32_t line, uint16_t cell, uint16_t code);
  int32_t CollectField(const char16_t* chars, uint32_t count, uint32_t* used, uint8_t* depth);
  void ResetStory();
  struct ParaWork;
  int32_t ApplyParagraphSprm(const Sprm& s, uint8_t phase, int32_t outLine, ParaWork* w, uint8_t* tableMark);
  int32_t ApplyTableSprm(const Sprm& s, uint8_t phase, TableRowState* row, uint8_t* tableMark);
  int32_t OutputTableRow(int32_t outLine, TableRowState* row, CCellValueList* cellAlignments,
                         CCellValueList* cellStyles);
  int32_t InsertPageBreak(int32_t outLine);
  // A piece's paragraph modifiers: a complex prm's grpprl, else the one a simple prm means.
  void PieceGrpprl(uint16_t prm, const uint8_t** bytes, uint32_t* length, uint8_t built[3]);
  int32_t ReadStyle(const Span& std, StyleWork* w);
  int32_t StyleParagraphModifiers(const uint8_t* bytes, uint32_t length, StyleWork* w, uint8_t* listLevel,
                                  uint8_t* met);
  int32_t StyleCharacterModifiers(const uint8_t* bytes, uint32_t length, StyleWork* w);
  void NormalizeStyleIndents(StyleWork* w);
  void FreeStyleWork();
};

}  // namespace docconv
