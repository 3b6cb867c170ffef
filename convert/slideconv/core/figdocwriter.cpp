/*
 * Gathers text frames and master-page records in memory, routes finished records to the open
 * master list or to the current page of the model, and saves the document with its page count and
 * print style. A text frame needs a fixed order: BeginText allocates the tables, AddTextRun fills
 * the current paragraph, EndParagraph closes it, EmitText packs all of it into one record, and
 * ResetText clears the tables for the next frame. A master list is filled between BeginMasterList
 * and EndMasterList, then emitted or handed to the caller. `objectCount`, restarted with each
 * page, decides whether a list still fits.
 */
#include "figdocwriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "com/storage.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "helper.h"
#include "pagesetup/pagesetup.h"
#include "sundries32/sundries32.h"
#include "values.h"
#include "win32/codepage.h"
#include "win32/eventlog.h"
#include "win32/windows.h"

namespace slideconv {

namespace {

using figrec::Put16;
using figrec::Put32;
using figrec::U16;
using figrec::U32;

constexpr uint32_t kParagraphEntry = 24, kRunEntry = 22, kSecondEntry = 6;
constexpr uint32_t kFontEntry = 170;
constexpr uint32_t kFaceBuffer = 140;  // 69 code units and the terminator
constexpr uint32_t kTextHeader = 72;

// A stored name (at most 69 units) against the asked one.
bool SameFace(const char16_t* stored, const char16_t* face) {
  uint32_t i = 0;
  for (; i < kFaceBuffer / 2 - 1 && face[i]; ++i)
    if (stored[i] != face[i]) return false;
  // Both names must end at the same unit: stored "Arial" against asked "Ari" leaves the loop at 3,
  // where the stored name still has an "a".
  return stored[i] == 0 && face[i] == 0;
}

bool IsText(const uint8_t* r) { return U16(r + 2) == figrec::kTypeBase + kTextKind; }

void Be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Be32(uint8_t* p, uint32_t v) {
  Be16(p, v >> 16);
  Be16(p + 2, v);
}

// UTF-16 units into `at`, big-endian, at most `most` units, stopping at a terminator.
void BeText(uint8_t* at, const char16_t* text, int most) {
  // No terminator is written, so the target must be zeroed beforehand, and a text of `most` units
  // or more fills its slot without one.
  for (int i = 0; i < most && text[i]; ++i) Be16(at + 2 * i, text[i]);
}

// textkit's descriptor (native order) stored big-endian: five values, 8 zero bytes, the face
// name, three values, the second name.
void StoreDescriptor(uint8_t* at, const uint8_t* d) {
  auto value = [&](uint32_t off) {
    uint32_t v;
    std::memcpy(&v, d + off, 4);
    Be32(at + off, v);
  };
  auto unit = [&](uint32_t off) {
    uint16_t v;
    std::memcpy(&v, d + off, 2);
    Be16(at + off, v);
  };
  for (uint32_t off = 0; off < 20; off += 4) value(off);
  // Bytes 20 to 27 of the source are not carried over. The pieces add up to 20 + 8 + 64 + 12 + 64
  // = 168 bytes.
  std::memset(at + 20, 0, 8);
  for (uint32_t off = 28; off < 92; off += 2) unit(off);
  for (uint32_t off = 92; off < 104; off += 4) value(off);
  for (uint32_t off = 104; off < 168; off += 2) unit(off);
}

// Width and height of the portrait case, and the landscape size where it is not the exchange.
struct Paper {
  int32_t code;
  uint16_t kind, sizeClass, width, height, landWidth, landHeight;
};
// Sizes are in 1/40 mm: code 1 is 8400 by 11880, that is 210 by 297 mm. Codes 20 and 21 turn 11176
// into 11160 in landscape, so swapping the portrait pair would not do.
constexpr Paper kPapers[] = {
    {1, 20, 0, 8400, 11880, 11880, 8400},        {2, 19, 0, 11880, 16800, 16800, 11880},
    {3, 18, 0, 16800, 23760, 23760, 16800},      {4, 17, 0, 23760, 33600, 33600, 23760},
    {10, 37, 0, 7280, 10280, 10280, 7280},       {11, 36, 0, 10280, 14560, 14560, 10280},
    {12, 35, 0, 14560, 20560, 20560, 14560},     {13, 34, 0, 20560, 29120, 29120, 20560},
    {20, 2571, 1, 10160, 11176, 11160, 10160},   {21, 3851, 1, 15240, 11176, 11160, 15240},
    {22, 49, 2, 4000, 5920, 5920, 4000},
};

}  // namespace

// `out` is filled even when the result is false. An own size is narrowed to 16 bits and stored in
// the order given, whatever the orientation. Code 30 is not in the table but still returns true.
bool PaperBlockOf(int32_t paperCode, bool portrait, int32_t width, int32_t height, PaperBlock* out) {
  for (const Paper& p : kPapers)
    if (p.code == paperCode) {
      *out = {p.kind, p.sizeClass, static_cast<uint16_t>(portrait ? 0 : 1), portrait ? p.width : p.landWidth,
              portrait ? p.height : p.landHeight};
      return true;
    }
  *out = {0, 0, static_cast<uint16_t>(portrait ? 0 : 1), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
  return paperCode == 30;
}

// ---------------------------------------------------------------------------------------------
// Life

CFigureDocWriter::CFigureDocWriter() : figbuild::CFigureDocWriter("slideconv", false) { g_outOfMemory = 0; }

CFigureDocWriter::~CFigureDocWriter() { FreeAll(); }

// On failure realloc leaves the old block valid, which ToMaster relies on to keep the records
// already listed.
void* CFigureDocWriter::GrowList(void* list, size_t bytes) { return std::realloc(list, bytes); }

void CFigureDocWriter::NoMemory() { g_outOfMemory = 1; }

// Frees lists and text and puts the page setup back to its defaults, so a caller has to fill it in
// after Init. `margins`, `headerFooter` and `fontPair` are borrowed pointers and are merely
// cleared.
int CFigureDocWriter::Init() {
  FreeAll();
  runText = nullptr;
  runLength = 0;
  charAttrs = secondAttrs = paraAttrs = nullptr;
  textFlags = textFlags2 = 0;
  std::memset(textValues, 0, sizeof textValues);
  paperCode = 1;
  portrait = 0;
  paperWidth = paperHeight = 0;
  margins = nullptr;
  headerFlag = footerFlag = 0;
  headerDistance = footerDistance = 1500;
  headerFooter = nullptr;
  fontPair = nullptr;
  return ResetWriter();
}

int CFigureDocWriter::OpenPage(int create, uint32_t modelIn, uint32_t* block) {
  if (!block) return 0;
  if (create)
    for (int i = 0; i < 4; ++i) block[i] = SunHandleAlloc(0, 1);
  return FigModelOpenPage(modelIn, block, 109, 8) != 0 ? 1 : 0;
}

int CFigureDocWriter::SetPageInfo(uint32_t modelIn, uint32_t* block, int32_t page) {
  FigModelPageInfo(modelIn, block, page);
  // The page limit counts the records of the page being filled.
  objectCount = 0;
  droppedCount = 0;
  return 1;
}

int CFigureDocWriter::SaveDocument() { return figbuild::CFigureDocWriter::Save(); }

// The page count and print style are written only once the figure document is saved; if they fail,
// the result is 0 although the figures went through.
int CFigureDocWriter::Save() { return SaveDocument() && WriteDocumentInfo() ? 1 : 0; }

void CFigureDocWriter::FreeAll() {
  FreeMasterList();
  FreeTextState();
  figbuild::CFigureDocWriter::FreeAll();
}

// ---------------------------------------------------------------------------------------------
// Document information

bool CFigureDocWriter::BuildPrintStyle(uint8_t* out) {
  PaperBlock paper;
  PaperBlockOf(paperCode, portrait == 1, paperWidth, paperHeight, &paper);
  uint16_t block[5] = {paper.kind, paper.sizeClass, paper.orientation, paper.width, paper.height};
  std::memset(out, 0, kPrintStyleBytes);
  if (!PgsFillBlock(block, out)) return false;
  // Margins 10, 20, 30, 40 are stored as 20, 40, 10, 30. Null gives four times 2000, so a page
  // without margins needs a pointer to zeros.
  for (int i = 0; i < 4; ++i) {
    static const int kOrder[4] = {1, 3, 0, 2};  // values 2, 4, 1 and 3 of the block
    Be32(out + 256 + 4 * i, margins ? static_cast<uint32_t>(margins[kOrder[i]]) : 2000);
  }
  Be16(out + 272, 0);
  Be16(out + 274, 1);
  Be32(out + 276, 1000);
  BeText(out + 280, u"- ? -", 17);
  Be16(out + 314, 0);
  TKFONTDESC japanese, latin;
  if (!TkLookupFontDescription(0, u"ＭＳ 明朝", &japanese) || !TkLookupFontDescription(0, u"Arial", &latin))
    return false;
  // Writes 348 bytes, two descriptors and 12 bytes of settings, so the two uses end exactly where
  // the fields at 664 and 1646 begin.
  auto pair = [&](uint32_t at, const uint8_t* jp, const uint8_t* la, int32_t s1, int32_t s2, int16_t s3,
                  int16_t s4) {
    StoreDescriptor(out + at, jp);
    StoreDescriptor(out + at + 168, la);
    Be32(out + at + 336, static_cast<uint32_t>(s1));
    Be32(out + at + 340, static_cast<uint32_t>(s2));
    Be16(out + at + 344, static_cast<uint16_t>(s3));
    Be16(out + at + 346, static_cast<uint16_t>(s4));
  };
  auto* jp = reinterpret_cast<const uint8_t*>(&japanese);
  auto* la = reinterpret_cast<const uint8_t*>(&latin);
  pair(316, jp, la, 352, 0, 1, 0);
  Be32(out + 664, 1);
  Be16(out + 668, 1);
  Be32(out + 670, static_cast<uint32_t>(headerFlag));
  Be32(out + 674, static_cast<uint32_t>(footerFlag));
  Be32(out + 678, static_cast<uint32_t>(headerDistance));
  Be32(out + 682, static_cast<uint32_t>(footerDistance));
  // Six slots of 102 bytes run from 686 to 1297; a null string leaves its slot untouched.
  if (headerFooter)
    for (int i = 0; i < 6; ++i)
      if (headerFooter[i]) BeText(out + 686 + 102 * i, headerFooter[i], 51);
  if (fontPair)
    pair(1298, fontPair->japanese, fontPair->latin, fontPair->setting1, fontPair->setting2, fontPair->setting3,
         fontPair->setting4);
  else
    pair(1298, jp, la, 352, 0, 1, 0);
  Be16(out + 1646, 1);
  Be16(out + 1648, 3);
  Be16(out + 1650, 4);
  Be16(out + 1652, 0);
  return true;
}

int CFigureDocWriter::WriteDocumentInfo() {
  auto destination = static_cast<VesselHandle>(storage);
  VesselHandle info = VESSEL_NONE;
  if (Stg_OpenStorageMode2(destination, u"DocumentInfo", &info) < 0) return 0;
  docconv::Stg_ReleaseStorage(info);

  VesselHandle stream = VESSEL_NONE;
  if (Stg_OpenStreamMode2(destination, u"PageCount", &stream) < 0) return 0;
  uint8_t count[16] = {};
  auto total = static_cast<uint32_t>(pageSequence), second = static_cast<uint32_t>(pageOption);
  Be32(count, 4);
  // The stored values have floors of 99 and 8: a total of 120 with a second value of 5 is written
  // as 4, 120, 8, 0.
  Be32(count + 4, total <= 99 ? 99 : total);
  Be32(count + 8, second <= 8 ? 8 : second);
  Be32(count + 12, 0);
  int32_t r = docconv::Stg_Write(stream, count, sizeof count);
  docconv::Stg_ReleaseStream(stream);
  if (r < 0) return 0;

  auto* style = static_cast<uint8_t*>(std::calloc(1, kPrintStyleBytes + 5));
  if (!style) return 0;
  bool ok = BuildPrintStyle(style);
  // `ok` carries the first failure through, so only what was opened is released and the buffer is
  // freed on each path. PageCount is already written by now.
  if (ok) ok = docconv::Stg_OpenStorageMode4(destination, u"DocumentInfo", &info) >= 0;
  if (ok) {
    ok = Stg_OpenStreamMode2(info, u"PrintStyle", &stream) >= 0;
    if (ok) {
      ok = docconv::Stg_Write(stream, style, kPrintStyleBytes) >= 0;
      docconv::Stg_ReleaseStream(stream);
    }
    docconv::Stg_ReleaseStorage(info);
  }
  std::free(style);
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Routing

int CFigureDocWriter::ToMaster(uint8_t* record) {
  // Grown before the append, so that a failed growth loses only the record in hand.
  if (masterCount >= masterCapacity) {
    size_t slots = static_cast<size_t>(masterCapacity) + kListSlots;
    void* grown = GrowList(masterList, slots * sizeof(uint8_t*));
    if (!grown) {
      // The record belongs to this method from the call on, so the caller must not touch it after
      // a 0.
      std::free(record);
      return 0;
    }
    masterList = static_cast<uint8_t**>(grown);
    // realloc leaves the new tail unset, and FreeMasterList hands FreeRecords the full capacity,
    // so unused slots must be null.
    for (size_t i = static_cast<size_t>(masterCapacity); i < slots; ++i) masterList[i] = nullptr;
    masterCapacity = static_cast<int32_t>(slots);
  }
  masterList[masterCount++] = record;
  return 1;
}

int CFigureDocWriter::PlaceOutside(uint8_t* record) { return masterOpen ? ToMaster(record) : SendToModel(record); }

// ---------------------------------------------------------------------------------------------
// Master list

int CFigureDocWriter::BeginMasterList() {
  // A list still open is left as it is. A closed one is freed below, so it must be emitted or
  // taken before the next one begins.
  if (masterOpen) return 0;
  FreeMasterList();
  masterList = static_cast<uint8_t**>(NewList(kListSlots * sizeof(uint8_t*)));
  if (!masterList) return 0;
  masterCapacity = kListSlots;
  masterCount = 0;
  masterOpen = 1;
  return 1;
}

int CFigureDocWriter::EndMasterList() {
  if (!masterOpen) return 0;
  masterOpen = 0;
  return 1;
}

// The list is kept after emitting, so it can go onto several pages. An open list gives 0, an empty
// one counts as success.
int CFigureDocWriter::EmitMasterList() { return masterOpen ? 0 : EmitList(masterList, masterCount); }

// Hands the array and its records to the caller, who releases them with FreeObjectList. An empty
// list succeeds with null and 0, for which EmitObjectList and FreeObjectList return 0.
int CFigureDocWriter::TakeMasterList(uint8_t*** array, int32_t* count) {
  if (!array || !count || masterOpen) return 0;
  if (masterCount == 0) {
    FreeMasterList();
    *array = nullptr;
    *count = 0;
    return 1;
  }
  *array = masterList;
  *count = masterCount;
  // Dropping the pointer without freeing keeps a later FreeMasterList from releasing what the
  // caller now owns.
  masterList = nullptr;
  masterCount = masterCapacity = 0;
  return 1;
}

void CFigureDocWriter::FreeMasterList() {
  FreeRecords(masterList, &masterCount, masterCapacity);
  std::free(masterList);
  masterList = nullptr;
  masterCapacity = 0;
  masterOpen = 0;
}

int CFigureDocWriter::EmitObjectList(uint8_t** array, int32_t count) {
  if (!array || count <= 0) return 0;
  return EmitList(array, count);
}

int CFigureDocWriter::FreeObjectList(uint8_t** array, int32_t count) {
  if (!array || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) std::free(array[i]);
  std::free(array);
  return 1;
}

int CFigureDocWriter::EmitList(uint8_t** array, int32_t count) {
  if (!array || count <= 0) return 1;
  // The limit drops the list whole, not just its tail. With a page limit of 30000, 100 records on
  // a page of 29900 make 30000, more than 29999, and are dropped with success. The 64-bit sum
  // cannot overflow.
  if (int64_t{count} + objectCount > kPageObjects - 1) {
    LogDrop("figure page full: a list of " + std::to_string(count) + " objects is dropped on a page of " +
            std::to_string(objectCount));
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = array[i];
    if (!r) continue;
    int32_t ok;
    if (IsText(r)) {
      // The model keeps the text in a buffer of its own; the list's copy stays for later pages.
      uint32_t len = figrec::Length(r);
      uint8_t* copy = Record(size_t{len} + 5);
      if (!copy) return 0;
      std::memcpy(copy, r, len);
      ok = AddToModel(copy);
      std::free(copy);
    } else {
      ok = AddToModel(r);
    }
    // Records added before a failure stay on the page and stay counted.
    if (!ok) return 0;
    ++objectCount;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Containers

int CFigureDocWriter::EndGroup() {
  // A group that holds records while no model is set stays open and untouched, so it can be ended
  // later. An empty one goes on to the base method.
  if (groupOpen && groupCount != 0 && !model) return 0;
  return figbuild::CFigureDocWriter::EndGroup();
}

int CFigureDocWriter::EndFillGroup() {
  if (fillGroupOpen && fillGroupCount != 0 && !model) return 0;
  return figbuild::CFigureDocWriter::EndFillGroup();
}

// ---------------------------------------------------------------------------------------------
// Text

void CFigureDocWriter::DropText(const char* why) {
  // One line per frame, since each further run past a limit comes here again. ResetText and
  // FreeTextState allow the next line.
  if (textDropLogged_) return;
  textDropLogged_ = true;
  LogDrop(std::string("figure text frame: ") + why + "; the rest is dropped");
}

void CFigureDocWriter::FreeTextState() {
  // Also works on a half-built state, as BeginText calls it after a failed allocation: tables are
  // tested before their entries are walked, and counts return to zero with the pointers.
  if (fonts_)
    for (int32_t i = 0; i < fontCount_; ++i) {
      std::free(fonts_[i].name);
      std::free(fonts_[i].descriptor);
    }
  if (strings_)
    for (int32_t i = 0; i < paragraphs_; ++i) std::free(strings_[i]);
  std::free(fonts_);
  std::free(strings_);
  std::free(paragraph_);
  std::free(paragraphEntries_);
  std::free(runEntries_);
  std::free(secondEntries_);
  fonts_ = nullptr;
  strings_ = nullptr;
  paragraph_ = nullptr;
  paragraphEntries_ = runEntries_ = secondEntries_ = nullptr;
  fontCount_ = paragraphLength_ = frameUnits_ = paragraphs_ = runs_ = seconds_ = 0;
  textReady_ = false;
  textDropLogged_ = false;
  runText = nullptr;
  runLength = 0;
  charAttrs = secondAttrs = paraAttrs = nullptr;
}

int CFigureDocWriter::BeginText() {
  FreeTextState();
  // The tables get their full size here, so the later methods compare counts and do not grow them.
  fonts_ = static_cast<Font*>(NewList(kMostFonts * sizeof(Font)));
  paragraph_ = static_cast<char16_t*>(NewList(kParagraphBuffer * sizeof(char16_t)));
  strings_ = static_cast<char16_t**>(NewList(kMostParagraphs * sizeof(char16_t*)));
  paragraphEntries_ = static_cast<uint8_t*>(NewList(kMostParagraphs * kParagraphEntry));
  runEntries_ = static_cast<uint8_t*>(NewList(kMostRuns * kRunEntry));
  secondEntries_ = static_cast<uint8_t*>(NewList(kMostRuns * kSecondEntry));
  if (!fonts_ || !paragraph_ || !strings_ || !paragraphEntries_ || !runEntries_ || !secondEntries_) {
    FreeTextState();
    return 0;
  }
  textReady_ = true;
  return 1;
}

// Empties the frame but keeps the tables, so the next frame needs no new BeginText. `textFlags`,
// `textFlags2` and `textValues` carry over.
void CFigureDocWriter::ResetText() {
  if (fonts_)
    for (int32_t i = 0; i < fontCount_; ++i) {
      std::free(fonts_[i].name);
      std::free(fonts_[i].descriptor);
      fonts_[i] = {};
    }
  if (strings_)
    for (int32_t i = 0; i < paragraphs_; ++i) {
      std::free(strings_[i]);
      strings_[i] = nullptr;
    }
  fontCount_ = paragraphLength_ = frameUnits_ = paragraphs_ = runs_ = seconds_ = 0;
  textDropLogged_ = false;
  runText = nullptr;
  runLength = 0;
  charAttrs = secondAttrs = paraAttrs = nullptr;
}

bool CFigureDocWriter::GetFontDescriptor(const char16_t* face, uint8_t* out) {
  auto* d = reinterpret_cast<TKFONTDESC*>(out);
  if (face) return TkLookupFontDescription(TK_FONT_BYNAME, face, d) != 0;
  LOGFONTA ansi;
  LOGFONTW wide;
  DWORD size = 0;
  if (!TkGetDefaultFont(&ansi, &wide, &size)) return false;
  // One unit more than the longest name, so that the terminator at `name[got]` fits even after
  // LF_FACESIZE converted units.
  char16_t name[LF_FACESIZE + 1] = {};
  int length = 0;
  while (length < LF_FACESIZE && ansi.lfFaceName[length]) ++length;
  // The default font's name comes as code page 932 bytes; invalid ones make the conversion fail
  // instead of sending an altered name to the lookup.
  int got = length ? MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, ansi.lfFaceName, length,
                                         reinterpret_cast<WCHAR*>(name), LF_FACESIZE)
                   : 0;
  if (length && got <= 0) return false;
  name[got] = 0;
  return TkLookupFontDescription(TK_FONT_BYNAME, name, d) != 0;
}

// Returns the index that EmitText stores with the descriptor; a null face asks for the default
// font. -1 means a full table or a failed allocation or lookup, and the table is then unchanged.
int32_t CFigureDocWriter::FindOrAddFont(const char16_t* face) {
  if (!fonts_) return -1;
  for (int32_t i = 0; i < fontCount_; ++i) {
    const Font& f = fonts_[i];
    if (face ? f.name && SameFace(f.name, face) : !f.name && f.descriptor)
      return i;
  }
  if (fontCount_ >= kMostFonts) {
    DropText("more than 100 fonts");
    return -1;
  }
  Font f{};
  if (face) {
    f.name = reinterpret_cast<char16_t*>(Record(kFaceBuffer));
    if (!f.name) return -1;
    // Copies at most 69 units and writes no terminator, so the buffer must come zeroed from
    // Record.
    for (uint32_t i = 0; i < kFaceBuffer / 2 - 1 && face[i]; ++i) f.name[i] = face[i];
  }
  f.descriptor = Record(kFontEntry);
  if (!f.descriptor || !GetFontDescriptor(face, f.descriptor)) {
    std::free(f.name);
    std::free(f.descriptor);
    return -1;
  }
  fonts_[fontCount_] = f;
  return fontCount_++;
}

// Appends a run to the current paragraph and notes its length and attributes in two separate
// tables, which run on across paragraphs until the text is reset.
int CFigureDocWriter::AddTextRun() {
  if (!runText || runLength <= 0 || !paragraph_) return 0;
  if (runs_ >= kMostRuns || seconds_ >= kMostRuns || paragraphLength_ >= kMostParagraphUnits ||
      paragraphs_ >= kMostParagraphs || frameUnits_ >= kMostFrameUnits) {
    DropText("a limit of the frame is reached");
    return 1;
  }
  // Null attributes lengthen the last entry instead of adding one, so the first run of a frame
  // must bring both kinds.
  if ((!charAttrs && runs_ == 0) || (!secondAttrs && seconds_ == 0)) return 0;
  int32_t n = runLength;
  // With 190 units in the paragraph, a run of 20 is cut to 9.
  if (n > kMostParagraphUnits - paragraphLength_) n = kMostParagraphUnits - paragraphLength_;
  // Both limits hold: the frame's cut never lengthens the paragraph's.
  if (int64_t{frameUnits_} + runLength > kMostFrameUnits - 1 && kMostFrameUnits - frameUnits_ < n)
    n = kMostFrameUnits - frameUnits_;
  if (n < runLength) DropText("a paragraph or the frame is full");
  std::memcpy(paragraph_ + paragraphLength_, runText, size_t(n) * sizeof(char16_t));
  paragraphLength_ += n;
  frameUnits_ += n;
  if (charAttrs) {
    uint8_t* e = runEntries_ + kRunEntry * runs_++;
    Put16(e, static_cast<uint32_t>(n));
    std::memcpy(e + 2, charAttrs, 20);
  } else {
    uint8_t* e = runEntries_ + kRunEntry * (runs_ - 1);
    Put16(e, U16(e) + static_cast<uint32_t>(n));
  }
  if (secondAttrs) {
    uint8_t* e = secondEntries_ + kSecondEntry * seconds_++;
    Put16(e, static_cast<uint32_t>(n));
    std::memcpy(e + 2, secondAttrs, 4);
  } else {
    uint8_t* e = secondEntries_ + kSecondEntry * (seconds_ - 1);
    Put16(e, U16(e) + static_cast<uint32_t>(n));
  }
  return 1;
}

// A paragraph without units gives 0, so a blank line has to arrive as a run holding a CR.
int CFigureDocWriter::EndParagraph() {
  if (!paraAttrs || !textReady_ || paragraphLength_ == 0) return 0;
  if (paragraphs_ >= kMostParagraphs || frameUnits_ >= kMostFrameUnits + 1) {
    DropText("a limit of the frame is reached");
    paragraphLength_ = 0;
    return 1;
  }
  if (frameUnits_ == kMostFrameUnits) frameUnits_ = kMostFrameUnits + 1;  // no further text is taken
  // Starts count from 1 because EmitText puts a CR at position 0. After "AB" and "C", stored with
  // their CRs as 3 and 2 units, the next paragraph starts at 6.
  uint32_t start = 1;
  for (int32_t i = 0; i < paragraphs_; ++i)
    start += static_cast<uint32_t>(std::char_traits<char16_t>::length(strings_[i]));
  bool addCr = paragraph_[paragraphLength_ - 1] != 13;
  int32_t length = paragraphLength_ + (addCr ? 1 : 0);
  auto* s = reinterpret_cast<char16_t*>(Record(size_t(length + 1) * sizeof(char16_t)));
  if (!s) return 0;
  std::memcpy(s, paragraph_, size_t(paragraphLength_) * sizeof(char16_t));
  if (addCr) {
    s[paragraphLength_] = 13;
    // The added CR is counted in the last entry of both tables, so their lengths keep adding up to
    // the text: "Hi" as one run becomes 3 in each.
    if (runs_) Put16(runEntries_ + kRunEntry * (runs_ - 1), U16(runEntries_ + kRunEntry * (runs_ - 1)) + 1);
    if (seconds_)
      Put16(secondEntries_ + kSecondEntry * (seconds_ - 1), U16(secondEntries_ + kSecondEntry * (seconds_ - 1)) + 1);
    ++frameUnits_;
  }
  strings_[paragraphs_] = s;
  uint8_t* e = paragraphEntries_ + kParagraphEntry * paragraphs_;
  std::memcpy(e, paraAttrs, kParagraphEntry);
  // The start replaces the first two bytes of the copied attributes, so it must follow the memcpy.
  Put16(e, start);
  ++paragraphs_;
  paragraphLength_ = 0;
  return 1;
}

// Packs the frame into one block: header, paragraph entries, run entries, second entries, text,
// fonts. The tables are only read, so ResetText has to follow before the next frame.
int CFigureDocWriter::EmitText() {
  if (!model) return 0;
  uint32_t p = static_cast<uint32_t>(paragraphs_), rcount = static_cast<uint32_t>(runs_),
           scount = static_cast<uint32_t>(seconds_), f = static_cast<uint32_t>(fontCount_);
  uint32_t t = 0;
  for (uint32_t i = 0; i < p; ++i) t += static_cast<uint32_t>(std::char_traits<char16_t>::length(strings_[i]));
  // One paragraph "Hi" with one entry in each run table and one font has t = 3 and takes 72 + 96 +
  // 66 + 18 + 6 + 6 + 170 = 434 bytes.
  size_t length = kTextHeader + kParagraphEntry * (p + 3) + kRunEntry * (rcount + 2) + kSecondEntry * (scount + 2) +
                  2 * size_t{t} + 6 + kFontEntry * f;
  // Several fields are not written below, so the block must come zeroed from Record.
  uint8_t* r = Record(length + 5);
  if (!r) return 0;
  r[0] = static_cast<uint8_t>(recordMark);
  Put16(r + 2, figrec::kTypeBase + kTextKind);
  Put32(r + 4, static_cast<uint32_t>(length));
  if (points && pointCount >= 2) {
    figbuild::PutRecordPoint(r + 8, points[0]);
    figbuild::PutRecordPoint(r + 16, points[1]);
  }
  Put16(r + 24, 0x8000);
  Put32(r + 26, 0xFFFFFFFFu);
  Put16(r + 30, 72);
  Put16(r + 32, p + 1);
  Put16(r + 34, t);
  Put16(r + 36, textFlags);
  for (int i = 0; i < 10; ++i) Put16(r + 38 + 2 * i, textValues[i]);
  Put16(r + 58, 100);
  Put16(r + 60, f);
  Put16(r + 62, textFlags2 & 3u);
  uint8_t* at = r + kTextHeader;
  // Paragraph entries: leading, the paragraphs, closing, final.
  Put16(at + 8, 1);
  at += kParagraphEntry;
  if (p) std::memcpy(at, paragraphEntries_, kParagraphEntry * p);
  at += kParagraphEntry * p;
  // The closing entry copies the last paragraph, or the leading entry when there is none. For t =
  // 3 it starts at 4, the position of the closing CR, and the final entry at 5, one past it.
  std::memcpy(at, at - kParagraphEntry, kParagraphEntry);
  Put16(at, t + 1);
  Put16(at + 6, U16(at + 6) + U16(at + 16) + U16(at + 18));
  at += kParagraphEntry;
  Put16(at, t + 2);
  Put16(at + 8, 0x4000);
  at += kParagraphEntry;
  // Run entries between two copies of the leading entry.
  uint8_t* lead = at;
  // This entry and its copy at the end have length 1, for the CRs before and after the text, so
  // the run lengths cover t + 2 units.
  Put16(lead, 1);
  Put16(lead + 8, textValues[7] & 0x1FFFu);
  at += kRunEntry;
  if (rcount) std::memcpy(at, runEntries_, kRunEntry * rcount);
  at += kRunEntry * rcount;
  std::memcpy(at, lead, kRunEntry);
  at += kRunEntry;
  Put16(at, 1);
  at += kSecondEntry;
  if (scount) std::memcpy(at, secondEntries_, kSecondEntry * scount);
  at += kSecondEntry * scount;
  Put16(at, 1);
  at += kSecondEntry;
  // The text between two CRs.
  Put16(at, 13);
  at += 2;
  for (uint32_t i = 0; i < p; ++i)
    for (const char16_t* c = strings_[i]; *c; ++c, at += 2) Put16(at, *c);
  Put16(at, 13);
  at += 2;
  for (uint32_t i = 0; i < f; ++i, at += kFontEntry) {
    // Entries keep the table's order, so the index matches what FindOrAddFont returned. The
    // descriptor stays in native order, unlike in the print style.
    Put16(at, i);
    std::memcpy(at + 2, fonts_[i].descriptor, kFontDescBytes);
  }
  return AddRecord(r);
}

}  // namespace slideconv
