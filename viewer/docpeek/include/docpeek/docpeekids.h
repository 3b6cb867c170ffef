// Identities of the viewer control: its class, type library, interfaces, dispatch ids and
// constants, shared by the control, its type library and its hosts.
#pragma once

#include "com/guid.h"

// The five identities differ only in the first field, from 0x102DBEB0 for the library to
// 0x102DBEB4 for the constants. Registered controls and built hosts are matched by these values,
// so they stay fixed.
DEFINE_GUID(CLSID_DOCPEEK, 0x102DBEB3, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(LIBID_DOCPEEKLib, 0x102DBEB0, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_IDOCPEEK, 0x102DBEB1, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(DIID_IDOCPEEKEvents, 0x102DBEB2, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(GUID_DOCPEEKConstants, 0x102DBEB4, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);

namespace docpeek {

inline constexpr char kProgId[] = "PL.ViewerCtrl.1";
inline constexpr WORD kLibMajor = 2, kLibMinor = 2;
inline constexpr DWORD kMiscStatus = 0x60191;

// Properties of IDOCPEEK.
enum PropertyId : DISPID {
  // Negative ids are the stock ones of OLE automation, which hosts know without the type library;
  // the positive ones belong to this control.
  kBackColor = -501, kBorderStyle = -504, kFont = -512, kForeColor = -513, kEnabled = -514, kHwnd = -515,
  kCaption = -518,
  kFilePath = 4, kViewerPath = 5, kXRate = 6, kYRate = 7, kUseQuickView = 8, kQVLeft = 9, kQVTop = 10,
  kQVRight = 11, kQVBottom = 12, kFileType = 13, kAmbient = 14, kCaptionPos = 15, kCaptionEnabled = 16,
  kContentSelected = 18, kViewerCaps = 19, kSelectionEnabled = 20, kDisplayMode = 21, kDocumentSet = 22,
  kHighlightFont = 23, kHighlightTextColor = 24, kSelectedObject = 25, kSelectedText = 26, kSelfControls = 27,
  kSummaryCutoff = 28, kSummarizedSentenceCount = 29, kTotalSentenceCount = 30, kMiscOptions = 32,
  kSummarizedSentenceRatio = 33, kTerms = 34, kPaletteEnabled = 35, kPaletteX = 36, kPaletteY = 37,
  kCurrentTerm = 38,
  // Button 2 thus has Picture 54, State 55, Tips 56 and Type 57. Button 7 ends at 77; an eighth
  // would run into the tips at 80.
  kButton1Picture = 50,  // ButtonN: Picture 50 + 4(N-1), State +1, Tips +2, Type +3
  kBackDocumentButtonTips = 80,  // the eleven tool-tip texts 80 to 90
  kExMode = 91,
};

// Methods of IDOCPEEK.
enum MethodId : DISPID {
  // Methods and properties share one interface, so their ids must not meet: 17, 31 and 40 to 45
  // lie in gaps of the property list.
  kDoClick = -551, kRefresh = -550, kDispatchMessage = 1, kShowFile = 2, kCheckFile = 3, kCopyToClipboard = 17,
  kShowFromDatabase = 31, kIsMovableTerm = 40, kMoveToTerm = 41, kSetFocusOnSelfControl = 42,
  kMoveToHighlight = 43, kGetSpecialInterface = 44, kGetKindOfViewer = 45,
};

// Events of IDOCPEEKEvents.
enum EventId : DISPID {
  // Events have an interface of their own, so 1 and 2 may repeat method ids. The negative ones are
  // stock events.
  kEventClick = -600, kEventDblClick = -601, kEventKeyDown = -602, kEventKeyUp = -604, kEventMouseDown = -605,
  kEventMouseMove = -606, kEventMouseUp = -607, kEventRequestMenuDropDown = 1, kEventHyperlinkClicked = 2,
  kEventChangeDisplayMode = 70, kEventChangeDocument = 71, kEventChangeSummarizeRatio = 72,
  kEventClickButton = 73, kEventJumpToTerm = 74, kEventPaletteClosed = 75, kEventChangeTerm = 76,
  kEventInnerError = 77, kEventDisplayModeChanged = 78,
};

// The constants module.
enum Constant : int32_t {
  // Values repeat between the groups, such as 1 for xplViewerPL and xplViewerLeftTop, so a number
  // has meaning only within its group.
  xplViewerNone = 0, xplViewerPL = 1, xplViewerQV = 2,
  xplViewerError = -1, xplViewerErrNoFile = -2, xplViewerErrPasswd = -3, xplViewerErrFile = -4,
  xplViewerErrNoViewer = -5,
  // Numbered row by row from 1: row 1, column 2, both counted from 0, gives 1 * 3 + 2 + 1 = 6,
  // xplViewerRightMid.
  xplViewerLeftTop = 1, xplViewerMidTop = 2, xplViewerRightTop = 3, xplViewerLeftMid = 4, xplViewerCenter = 5,
  xplViewerRightMid = 6, xplViewerLeftBot = 7, xplViewerMidBot = 8, xplViewerRightBot = 9,
  xplViewerUnselected = 0, xplViewerAllSelected = 1, xplViewerSelected = 2,
  // Single bits that can be combined: clipboard and summarize together are 3.
  xplViewerCapClipboard = 1, xplViewerCapSummarize = 2,
  xplViewerCtrlSummarize = 1, xplViewerCtrlSLevel = 2, xplViewerCtrlFormat = 4,
  xplViewerDModeNormal = 0, xplViewerDModeSummarize1 = 1, xplViewerDModeSummarize2 = 2,
  xplViewerDModeHighlight = 3,
};

// The automation error of an invalid property value and its help topic.
inline constexpr HRESULT kInvalidPropertyValue = HRESULT(0x800A017CL);
inline constexpr DWORD kInvalidValueHelp = 65209;

}  // namespace docpeek
