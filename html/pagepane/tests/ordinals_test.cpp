// The outside libraries' ordinals that the control's calls and the kit's name resolve to the
// functions meant, through the layer's GetProcAddress as the callers bind them.
#include <gtest/gtest.h>

#include <vector>

#include "paintkit/glyph.h"
#include "sundries32/stores.h"
#include "sundries32/sundries32.h"
#include "textkit/fontdesc.h"
#include "textkit/fontlist.h"
#include "textkit/textkit.h"
#include "win32/windows.h"

namespace {

// Checks that three libraries hand out the expected function for each ordinal that callers bind by
// number. A table row pairs an ordinal with its function, Fn turns functions of different
// signatures into one comparable pointer type, and Check loads the library and looks up row after
// row. An ordinal says nothing about what it leads to, so a shifted export would still bind and
// then be called with the wrong arguments; comparing addresses catches that. The paintkit and
// textkit tests also look up a few functions by name.
struct Ordinal {
  WORD number;
  FARPROC function;
  // Goes into the failure message only; the lookup does not use it.
  const char* what;
};

// Taking F* lets the compiler deduce each signature, so one table can mix them. The result is good
// for comparing addresses only, as it no longer carries the parameter types needed for a call.
template <typename F>
FARPROC Fn(F* f) {
  return reinterpret_cast<FARPROC>(f);
}

// The order of the rows has no meaning. A library that does not load ends the function at
// ASSERT_NE, before any row is tried, but that returns from Check alone: the calling test goes on
// with its next statement.
void Check(const char* library, const std::vector<Ordinal>& table) {
  HMODULE lib = LoadLibraryA(library);
  ASSERT_NE(lib, nullptr) << library;
  for (const Ordinal& o : table) {
    // MAKEINTRESOURCEA packs the number into the pointer argument where a name would stand, which
    // selects the lookup by ordinal. EXPECT_EQ keeps the loop going after a mismatch, so one run
    // lists every wrong row, and an ordinal that is not exported shows up as a null result.
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(o.number)), o.function)
        << library << " ordinal " << o.number << " (" << o.what << ")";
  }
}

// Rows are grouped by task, such as contexts, mapping, selection, filling and text, so the numbers
// do not ascend. A new row needs the ordinal and the function its callers mean by it; two rows
// with the same ordinal can only pass together if they name the same function.
TEST(OutsideOrdinals, PaintkitGlyphInterface) {
  Check("paintkit.dll", {
                            {1, Fn(&PKG_CreateContext), "new context"},
                            {6, Fn(&PKG_DestroyContext), "destroy context"},
                            {144, Fn(&PKG_BindDC), "bind a device context"},
                            {145, Fn(&PKG_IsUsable), "validity test"},
                            {146, Fn(&PKG_ReleaseDC), "release the device"},
                            {159, Fn(&PKG_EnableDrawing), "switch drawing on"},
                            {160, Fn(&PKG_ScalePage), "scale a printed page by a factor"},
                            {15, Fn(&PKG_ResetOrigin), "reset the origin"},
                            {17, Fn(&PKG_SetMapping), "100:1 mapping"},
                            {19, Fn(&PKG_SetOrigin), "set an origin"},
                            {49, Fn(&PKG_SetOutput), "output rectangle"},
                            {50, Fn(&PKG_GetOutput), "current frame"},
                            {23, Fn(&PKG_LayoutToDevice), "layout to device point"},
                            {24, Fn(&PKG_DeviceToLayout), "device to layout point"},
                            {53, Fn(&PKG_SelectObject), "select an object"},
                            {54, Fn(&PKG_GetSelected), "the selected font"},
                            {58, Fn(&PKG_DeleteObject), "delete an object"},
                            {66, Fn(&PKG_SolidBrush), "solid brush"},
                            {81, Fn(&PKG_PatternBrush), "pattern or hatch brush"},
                            {119, Fn(&PKG_Pen), "pen"},
                            {45, Fn(&PKG_BeginPatternFill), "pattern fill begins"},
                            {46, Fn(&PKG_EndPatternFill), "pattern fill ends"},
                            {128, Fn(&PKG_FillRect), "fill a rectangle"},
                            {127, Fn(&PKG_FillPolygon), "fill a polygon"},
                            {129, Fn(&PKG_FillTriangle), "fill a triangle"},
                            {141, Fn(&PKG_Line), "line"},
                            {143, Fn(&PKG_Frame), "rectangle outline"},
                            {95, Fn(&PKG_CreateFont), "font from a glyph style"},
                            {34, Fn(&PKG_GetTextMode), "read the text mode"},
                            {33, Fn(&PKG_SetTextMode), "set the text mode"},
                            {132, Fn(&PKG_DrawChars), "16-bit characters with advances"},
                            {99, Fn(&PKG_InitGlyphStyle), "initialise a glyph style"},
                            {101, Fn(&PKG_GlyphStyleHandle), "glyph style handle"},
                            {103, Fn(&PKG_CurrentFont), "104-byte font description"},
                            {105, Fn(&PKG_CurrentDraw), "32-byte drawing record"},
                            {131, Fn(&PKG_DrawImage), "image"},
                            {153, Fn(&PKG_DrawImageMasked), "image through a mask"},
                        });
  // The figure painters' calls keep their names.
  HMODULE lib = LoadLibraryA("paintkit.dll");
  // These three are bound by name, so they are checked apart from the table, which covers the PKG_
  // functions. The names are easily confused: PK_SelectObject is looked up here, PKG_SelectObject
  // above at ordinal 53.
  EXPECT_EQ(GetProcAddress(lib, "PK_CreateContext"), Fn(&PK_CreateContext));
  EXPECT_EQ(GetProcAddress(lib, "PK_DrawText"), Fn(&PK_DrawText));
  EXPECT_EQ(GetProcAddress(lib, "PK_SelectObject"), Fn(&PK_SelectObject));
  EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(2)), nullptr);  // no ordinal beyond the contract
}

// Ordinals belong to one library: 2 is TkCreateContext here and SunConvertKana in sundries32.dll,
// and paintkit.dll must answer null for it. The control and the kit bind different rows, so a
// renumbering can break one and leave the other working.
TEST(OutsideOrdinals, TextkitForTheControlAndTheKit) {
  Check("textkit.dll", {
                           // The control's text context, font description and font list.
                           {10, Fn(&TkDefaultSetup), "text context defaults"},
                           {2, Fn(&TkCreateContext), "open the text context"},
                           {3, Fn(&TkReleaseContext), "close the text context"},
                           {8, Fn(&TkGetDefaultFont), "default font description"},
                           {17, Fn(&TkSetOutputKind), "called with 1 at opening"},
                           {11, Fn(&TkEnumFonts), "font enumeration by kind"},
                           // The control's character classes and run widths.
                           {18, Fn(&TkCharProperty), "character property bits"},
                           {20, Fn(&TkCreateStyleFont), "font of a style record"},
                           {21, Fn(&TkDeleteStyleFont), "delete it"},
                           {31, Fn(&TkCharAdvances), "advances in 1/1024 em"},
                           // The kit's edit engine, lists and combos.
                           {1, Fn(&TkInitSetup), "set-up block"},
                           {12, Fn(&TkLookupFontDescription), "font description by name"},
                           {13, Fn(&TkCreateFont), "font of a LOGFONT"},
                           {14, Fn(&TkReleaseFont), "release a font"},
                           {22, Fn(&TkSelectFont), "select the font"},
                           {24, Fn(&TkSetTextColor), "text colour"},
                           {26, Fn(&TkSetDrawFlags), "drawing flags"},
                           {37, Fn(&TkSetBkColor), "background colour"},
                           {38, Fn(&TkSetBkMode), "background mode"},
                           {43, Fn(&TkGetDrawFlags), "read the drawing flags"},
                           {85, Fn(&TkBeginDC), "begin on a DC"},
                           {86, Fn(&TkEndDC), "end"},
                           {105, Fn(&TkDrawRun), "draw a run"},
                           {106, Fn(&TkTextExtent), "text extent"},
                           {110, Fn(&TkTranslateChar), "character translation"},
                           {111, Fn(&TkInputLanguage), "input language"},
                           {112, Fn(&TkFocus), "focus"},
                       });
  HMODULE lib = LoadLibraryA("textkit.dll");
  // Both functions are in the table as well, at 14 and 13, so the name and the number have to lead
  // to the same address.
  EXPECT_EQ(GetProcAddress(lib, "TkReleaseFont"), Fn(&TkReleaseFont));
  EXPECT_EQ(GetProcAddress(lib, "TkCreateFont"), Fn(&TkCreateFont));
}

// The store calls come first, roughly in the order a store is used: 513 creates one, the next rows
// read, change and empty it, and 492 closes it. Text conversion, character classes and path calls
// follow. Nothing is looked up by name here, so for this library the numbers alone are checked.
TEST(OutsideOrdinals, Sundries32StoresConversionAndTheKitsCalls) {
  Check("sundries32.dll", {
                              {513, Fn(&SunHandleAlloc), "create a store of a unit size"},
                              {501, Fn(&SunStoreRead), "read n units"},
                              {510, Fn(&SunStoreInsert), "insert units"},
                              {514, Fn(&SunStoreOverwrite), "overwrite in place"},
                              {497, Fn(&SunStoreDelete), "delete a range"},
                              {500, Fn(&SunStoreEmpty), "empty the store"},
                              {492, Fn(&SunHandleFree), "close"},
                              {16, Fn(&SunSjisToWide), "Shift-JIS to 16-bit units"},
                              {31, Fn(&SunWideToSjis), "back to Shift-JIS"},
                              {235, Fn(&SunWideCompareNoCase), "face names, 0 when equal"},
                              {42, Fn(&SunCharKind), "double-byte kinds 1 to 3, single-byte 4"},
                              {41, Fn(&SunCharClass), "character classes of the edit engine"},
                              {335, Fn(&SunFoldChar), "the lists' character folding"},
                              {2, Fn(&SunConvertKana), "the text entry's reading form"},
                              {475, Fn(&SunSplitPath), "split a path"},
                              {340, Fn(&SunMapShareDrive), "share and drive"},
                              {437, Fn(&SunJoinPath), "join a path"},
                          });
}

}  // namespace
