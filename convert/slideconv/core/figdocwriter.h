// slideconv's figure document writer: the figure builder's writer for presentations. It turns
// shapes and text frames into figure-object records (little-endian, figmodel/records.h plus the
// text record below), routes them to an open compound, group or master list or to the current
// page of the figure model, and at the end saves the document with figfile and writes
// "PageCount" and "DocumentInfo/PrintStyle" (big-endian) into the destination storage.
//
// The builder's attribute fields keep the builder interface's names: recordMark is the tag,
// color and color2 the paint of a primitive or compound, lineStyle the dash style, lineExtension
// the 6-byte colour block, endFlags/endFlagCount the pattern values, ellipseKind the arc style
// (1: a flattened arc closes through its centre), fillKind, fillBlockCount, fillPattern and
// fillFlags a compound's box byte, block count, box word and box flags, fillData/fillDataSize
// its single block. storage is the destination, pageInfo the document block, pageSequence the
// page total and pageOption the second page value.
//
// Limits: 500 records in a group or compound, 30000 records a page; text frames take at most
// 200 paragraphs, 199 code units a paragraph, 20000 a frame, 20000 entries in each run table and
// 100 fonts. What passes a limit is dropped with success and a line in the event log.
#pragma once

#include <cstdint>

#include "figbuild/figbuilder.h"
#include "figbuild/figwriter.h"
#include "figbuild/primitives.h"
#include "textkit/fontdesc.h"
#include "vessel/vessel.h"

namespace slideconv {

constexpr int32_t kListSlots = figbuild::kContainerMembers;
using figbuild::kPageObjects;
constexpr uint32_t kPrintStyleBytes = 1654;
constexpr uint32_t kFontDescBytes = 168;
constexpr uint16_t kTextKind = 22;

constexpr int32_t kMostParagraphs = 200;
constexpr int32_t kMostParagraphUnits = 199;
constexpr int32_t kMostFrameUnits = 20000;
constexpr int32_t kMostRuns = 20000;
constexpr int32_t kMostFonts = 100;
constexpr int32_t kParagraphBuffer = 40000;

// Two font descriptors (textkit's 168-byte layout) and their four text settings.
struct PrintFontPair {
  uint8_t japanese[kFontDescBytes];
  uint8_t latin[kFontDescBytes];
  int32_t setting1, setting2;
  int16_t setting3, setting4;
};

// The 10-byte paper block of a page setup: kind code, size class, orientation, width, height.
struct PaperBlock {
  uint16_t kind, sizeClass, orientation, width, height;
};
// The paper block of a paper code; false for a code the table does not hold (it is then the
// page setup's own size, as code 30).
bool PaperBlockOf(int32_t paperCode, bool portrait, int32_t width, int32_t height, PaperBlock* out);

class CFigureDocWriter : public figbuild::CFigureDocWriter {
 public:
  CFigureDocWriter();
  CFigureDocWriter(const CFigureDocWriter&) = delete;
  CFigureDocWriter& operator=(const CFigureDocWriter&) = delete;
  ~CFigureDocWriter() override;

  // ---- Page setup (the builder copies it in before saving).
  int32_t paperCode = 1;
  int32_t portrait = 0;            // 1 = portrait
  int32_t paperWidth = 0, paperHeight = 0;  // 1/40 mm
  const int32_t* margins = nullptr;  // four values, or null
  int32_t headerFlag = 0, footerFlag = 0;
  int32_t headerDistance = 1500, footerDistance = 1500;
  const char16_t* const* headerFooter = nullptr;  // six strings, each may be null
  const PrintFontPair* fontPair = nullptr;

  // ---- The master list (groups and fill groups are the figure writer's).
  uint8_t** masterList = nullptr;
  int32_t masterOpen = 0, masterCount = 0, masterCapacity = 0;

  // ---- Text inputs and record settings.
  const char16_t* runText = nullptr;
  int32_t runLength = 0;
  const uint8_t* charAttrs = nullptr;    // 20 bytes
  const uint8_t* secondAttrs = nullptr;  // 4 bytes
  const uint8_t* paraAttrs = nullptr;    // 24 bytes
  uint16_t textFlags = 0;
  uint16_t textValues[10] = {};
  uint16_t textFlags2 = 0;

  // ---- Life (the builder interface).
  int Init() override;
  int OpenPage(int create, uint32_t modelIn, uint32_t* block) override;   // CreateDocument
  int SetPageInfo(uint32_t modelIn, uint32_t* block, int32_t page) override;  // StartPage
  // The figure document, then the page count and print style: 0 when any of it failed.
  int Save() override;
  void FreeAll() override;

  int SaveDocument();
  int WriteDocumentInfo();
  // The 1654-byte print-style record into `out` (at least that long); false when the page
  // setup library or the default fonts do not answer.
  bool BuildPrintStyle(uint8_t* out);

  // ---- Containers: as the figure writer's, but none is ended without a model.
  int EndGroup() override;
  int EndFillGroup() override;

  // ---- Master list.
  int BeginMasterList();
  int EndMasterList();
  int EmitMasterList();
  int TakeMasterList(uint8_t*** array, int32_t* count);
  void FreeMasterList();
  int EmitObjectList(uint8_t** array, int32_t count);
  int FreeObjectList(uint8_t** array, int32_t count);

  // ---- Text.
  int BeginText();
  int32_t FindOrAddFont(const char16_t* face);
  virtual bool GetFontDescriptor(const char16_t* face, uint8_t* out);
  int AddTextRun();
  int EndParagraph();
  int EmitText();
  void ResetText();
  int32_t paragraphCount() const { return paragraphs_; }
  int32_t frameUnits() const { return frameUnits_; }

 protected:
  // The master list's growth; tests put a failing one in its place.
  virtual void* GrowList(void* list, size_t bytes);
  // Past the containers: the open master list, or the page.
  int PlaceOutside(uint8_t* record) override;
  void NoMemory() override;

 private:
  struct Font {
    char16_t* name;  // 140 bytes, null for the default font
    uint8_t* descriptor;  // 170 bytes
  };
  int ToMaster(uint8_t* record);
  int EmitList(uint8_t** array, int32_t count);
  void FreeTextState();
  void DropText(const char* why);

  bool textReady_ = false;
  bool textDropLogged_ = false;
  Font* fonts_ = nullptr;
  int32_t fontCount_ = 0;
  char16_t* paragraph_ = nullptr;
  int32_t paragraphLength_ = 0;
  int32_t frameUnits_ = 0;
  char16_t** strings_ = nullptr;
  uint8_t* paragraphEntries_ = nullptr;
  int32_t paragraphs_ = 0;
  uint8_t* runEntries_ = nullptr;
  int32_t runs_ = 0;
  uint8_t* secondEntries_ = nullptr;
  int32_t seconds_ = 0;
};

}  // namespace slideconv
