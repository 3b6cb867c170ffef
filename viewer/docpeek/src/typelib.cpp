// The control's type library: IDOCPEEK with its properties and methods, the events, the
// constants and the coclass.
#include "typelib.h"

#include <iterator>

#include "docpeek/docpeekids.h"

namespace docpeek {

namespace {

using pel::com::TypeLibMember;
using pel::com::TypeLibParam;

// Both aliases equal VT_I4, so colour and handle properties are described as plain 32-bit integers
// and PutParam serves them through its default case.
constexpr VARTYPE kColor = VT_I4;   // OLE_COLOR
constexpr VARTYPE kHandle = VT_I4;  // OLE_HANDLE

// One-element parameter lists shared by the property setters. They are static because the member
// descriptions keep pointers to them, not copies.
const TypeLibParam kValueI2[] = {{u"Value", VT_I2}};
const TypeLibParam kValueI4[] = {{u"Value", VT_I4}};
const TypeLibParam kValueBool[] = {{u"Value", VT_BOOL}};
const TypeLibParam kValueR8[] = {{u"Value", VT_R8}};
const TypeLibParam kValueBstr[] = {{u"Value", VT_BSTR}};
const TypeLibParam kValueDisp[] = {{u"Value", VT_DISPATCH}};

// Picks the parameter list that a property's put takes, by the property's type. VT_I4 has no case
// of its own and falls to the default, as would any type not listed, so a writable property of a
// new type needs its own list and case here. The VT_UNKNOWN property is read-only and never asks.
const TypeLibParam* PutParam(VARTYPE vt) {
  switch (vt) {
    case VT_I2: return kValueI2;
    case VT_BOOL: return kValueBool;
    case VT_R8: return kValueR8;
    case VT_BSTR: return kValueBstr;
    case VT_DISPATCH: return kValueDisp;
    default: return kValueI4;
  }
}

// One row of the property table, which Members() turns into one or two type library members.
struct Property {
  const char16_t* name;
  DISPID id;
  VARTYPE vt;
  bool writable;
};

// Names and ids are what clients bind to, by name at run time or by id when compiled against the
// library, so changing either breaks existing callers. The user buttons take four ids each from
// 50, in the order picture, state, tips, type: for button 3 the tips are 50 + 2 * 4 + 2 = 60. The
// writable flag decides only whether a put is described.
const Property kProperties[] = {
    {u"BackColor", kBackColor, kColor, true},
    {u"BorderStyle", kBorderStyle, VT_I2, true},
    {u"Font", kFont, VT_DISPATCH, true},
    {u"ForeColor", kForeColor, kColor, true},
    {u"Enabled", kEnabled, VT_BOOL, true},
    {u"hWnd", kHwnd, kHandle, false},
    {u"Caption", kCaption, VT_BSTR, true},
    {u"FilePath", kFilePath, VT_BSTR, false},
    {u"ViewerPath", kViewerPath, VT_BSTR, false},
    {u"XRate", kXRate, VT_I4, true},
    {u"YRate", kYRate, VT_I4, true},
    {u"UseQuickView", kUseQuickView, VT_BOOL, true},
    {u"QVLeft", kQVLeft, VT_I4, true},
    {u"QVTop", kQVTop, VT_I4, true},
    {u"QVRight", kQVRight, VT_I4, true},
    {u"QVBottom", kQVBottom, VT_I4, true},
    {u"FileType", kFileType, VT_BSTR, false},
    {u"Ambient", kAmbient, VT_BOOL, true},
    {u"CaptionPos", kCaptionPos, VT_I4, true},
    {u"CaptionEnabled", kCaptionEnabled, VT_BOOL, true},
    {u"ContentSelected", kContentSelected, VT_I4, true},
    {u"ViewerCaps", kViewerCaps, VT_I4, false},
    {u"SelectionEnabled", kSelectionEnabled, VT_BOOL, true},
    {u"DisplayMode", kDisplayMode, VT_I4, true},
    {u"DocumentSet", kDocumentSet, VT_DISPATCH, true},
    {u"HighlightFont", kHighlightFont, VT_DISPATCH, true},
    {u"HighlightTextColor", kHighlightTextColor, kColor, true},
    {u"SelectedObject", kSelectedObject, VT_UNKNOWN, false},
    {u"SelectedText", kSelectedText, VT_BSTR, false},
    {u"SelfControls", kSelfControls, VT_I4, true},
    {u"SummaryCutoff", kSummaryCutoff, VT_R8, true},
    {u"SummarizedSentenceCount", kSummarizedSentenceCount, VT_I4, true},
    {u"TotalSentenceCount", kTotalSentenceCount, VT_I4, false},
    {u"MiscOptions", kMiscOptions, VT_I4, true},
    {u"SummarizedSentenceRatio", kSummarizedSentenceRatio, VT_R8, true},
    {u"Terms", kTerms, VT_DISPATCH, false},
    {u"PaletteEnabled", kPaletteEnabled, VT_BOOL, true},
    {u"PaletteX", kPaletteX, VT_I4, true},
    {u"PaletteY", kPaletteY, VT_I4, true},
    {u"CurrentTerm", kCurrentTerm, VT_DISPATCH, false},
    {u"Button1Picture", 50, VT_DISPATCH, true},
    {u"Button1State", 51, VT_I4, true},
    {u"Button1Tips", 52, VT_BSTR, true},
    {u"Button1Type", 53, VT_I4, true},
    {u"Button2Picture", 54, VT_DISPATCH, true},
    {u"Button2State", 55, VT_I4, true},
    {u"Button2Tips", 56, VT_BSTR, true},
    {u"Button2Type", 57, VT_I4, true},
    {u"Button3Picture", 58, VT_DISPATCH, true},
    {u"Button3State", 59, VT_I4, true},
    {u"Button3Tips", 60, VT_BSTR, true},
    {u"Button3Type", 61, VT_I4, true},
    {u"Button4Picture", 62, VT_DISPATCH, true},
    {u"Button4State", 63, VT_I4, true},
    {u"Button4Tips", 64, VT_BSTR, true},
    {u"Button4Type", 65, VT_I4, true},
    {u"BackDocumentButtonTips", 80, VT_BSTR, true},
    {u"NextDocumetButtonTips", 81, VT_BSTR, true},
    {u"NormalDisplayButtonTips", 82, VT_BSTR, true},
    {u"HighlightButtonTips", 83, VT_BSTR, true},
    {u"SummarizeHighlightButtonTips", 84, VT_BSTR, true},
    {u"SummarizeButtonTips", 85, VT_BSTR, true},
    {u"BackHighlightButtonTips", 86, VT_BSTR, true},
    {u"NextHighlightButtonTips", 87, VT_BSTR, true},
    {u"ListComboControlTips", 88, VT_BSTR, true},
    {u"RatioEditControlTips", 89, VT_BSTR, true},
    {u"UnitComboControlTips", 90, VT_BSTR, true},
    {u"ExMode", kExMode, VT_I4, true},
};

// The parameter lists of the methods, in the order a caller passes the arguments. Their lengths
// are repeated by hand in kMethods, so adding a parameter means changing the count there too.
const TypeLibParam kDispatchMessageParams[] = {{u"uMsg", VT_I4}, {u"wParam", VT_I4}, {u"lParam", VT_I4}};
const TypeLibParam kShowFileParams[] = {{u"Path", VT_BSTR}, {u"Password", VT_VARIANT}};
const TypeLibParam kPathParams[] = {{u"Path", VT_BSTR}};
const TypeLibParam kCopyAllParams[] = {{u"CopyAll", VT_BOOL}};
const TypeLibParam kDocumentSetParams[] = {{u"DocumentSet", VT_DISPATCH}};
// Shared by IsMovableTerm and MoveToTerm; a change here alters both signatures.
const TypeLibParam kTermParams[] = {{u"Term", VT_DISPATCH}, {u"Direction", VT_I4}};
const TypeLibParam kIdParams[] = {{u"Id", VT_I4}};
const TypeLibParam kDirectionParams[] = {{u"Direction", VT_I4}};
// Addresses: pointer-sized integers.
const TypeLibParam kSpecialParams[] = {{u"Guid", VT_I8}, {u"ppvObject", VT_I8}};
// The GUID travels as an address held in a 64-bit integer, as in the list above.
const TypeLibParam kGuidParams[] = {{u"Guid", VT_I8}};

// Each row gives name, id, invoke kind, return type, parameter list and parameter count. VT_EMPTY
// as the return type marks a method without a result, and a method without parameters has a null
// list and a count of 0.
const TypeLibMember kMethods[] = {
    {u"DoClick", kDoClick, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"Refresh", kRefresh, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"DispatchMessage", kDispatchMessage, INVOKE_FUNC, VT_BOOL, kDispatchMessageParams, 3},
    {u"ShowFile", kShowFile, INVOKE_FUNC, VT_I4, kShowFileParams, 2},
    {u"CheckFile", kCheckFile, INVOKE_FUNC, VT_I4, kPathParams, 1},
    {u"CopyToClipboard", kCopyToClipboard, INVOKE_FUNC, VT_BOOL, kCopyAllParams, 1},
    {u"ShowFromDatabase", kShowFromDatabase, INVOKE_FUNC, VT_BOOL, kDocumentSetParams, 1},
    {u"IsMovableTerm", kIsMovableTerm, INVOKE_FUNC, VT_BOOL, kTermParams, 2},
    {u"MoveToTerm", kMoveToTerm, INVOKE_FUNC, VT_BOOL, kTermParams, 2},
    {u"SetFocusOnSelfControl", kSetFocusOnSelfControl, INVOKE_FUNC, VT_BOOL, kIdParams, 1},
    {u"MoveToHighlight", kMoveToHighlight, INVOKE_FUNC, VT_BOOL, kDirectionParams, 1},
    {u"GetSpecialInterface", kGetSpecialInterface, INVOKE_FUNC, VT_BOOL, kSpecialParams, 2},
    {u"GetKindOfViewer", kGetKindOfViewer, INVOKE_FUNC, VT_BOOL, kGuidParams, 1},
};

// Every property's get, the writable ones' put, then the methods.
const std::vector<TypeLibMember>& Members() {
  // Built once, on the first call, and const from then on. That matters because Library() keeps
  // the vector's data pointer and size, which growing the vector later would invalidate.
  static const std::vector<TypeLibMember> members = [] {
    std::vector<TypeLibMember> m;
    for (const Property& p : kProperties) {
      // The get and the put share one id and are told apart by the invoke kind. Caption, a
      // writable VT_BSTR, yields a get returning VT_BSTR and a put returning nothing that takes
      // one VT_BSTR Value; hWnd, not writable, yields the get alone.
      m.push_back({p.name, p.id, INVOKE_PROPERTYGET, p.vt, nullptr, 0});
      if (p.writable) m.push_back({p.name, p.id, INVOKE_PROPERTYPUT, VT_EMPTY, PutParam(p.vt), 1});
    }
    m.insert(m.end(), std::begin(kMethods), std::end(kMethods));
    return m;
  }();
  return members;
}

// KeyCode is passed by reference, so a handler can change the key, while Shift is by value and for
// information only.
const TypeLibParam kKeyParams[] = {{u"KeyCode", VT_BYREF | VT_I2}, {u"Shift", VT_I2}};
const TypeLibParam kMouseParams[] = {{u"Button", VT_I2}, {u"Shift", VT_I2}, {u"x", VT_I4}, {u"y", VT_I4}};
// The by-reference flag is the handler's way to answer. RequestMenuDropDown and
// ChangeSummarizeRatio share this list.
const TypeLibParam kCancelParams[] = {{u"Cancel", VT_BYREF | VT_BOOL}};
// Cancel stands first here, whereas the mode, jump and term events put it last. The code firing an
// event has to pass its arguments in the order listed for that event.
const TypeLibParam kHyperlinkParams[] = {{u"Cancel", VT_BYREF | VT_BOOL}, {u"URL", VT_BSTR}};
const TypeLibParam kChangeModeParams[] = {{u"Mode", VT_I4}, {u"Cancel", VT_BYREF | VT_BOOL}};
// Passed by value with no Cancel, so a handler of this event has no parameter through which to
// refuse.
const TypeLibParam kChangeDocumentParams[] = {{u"Next", VT_BOOL}};
const TypeLibParam kClickButtonParams[] = {{u"No", VT_I4}, {u"State", VT_I4}};
const TypeLibParam kJumpParams[] = {
    {u"Index", VT_I4}, {u"PreIndex", VT_I4}, {u"Next", VT_BOOL}, {u"Cancel", VT_BYREF | VT_BOOL}};
const TypeLibParam kChangeTermParams[] = {{u"Index", VT_I4}, {u"PreIndex", VT_I4}, {u"Cancel", VT_BYREF | VT_BOOL}};
// Two of the seven can be written by the handler: Description, whose string it may replace, and
// CancelDisplay. The others are by value.
const TypeLibParam kInnerErrorParams[] = {
    {u"InnerCode", VT_I4}, {u"Description", VT_BYREF | VT_BSTR}, {u"SCode", VT_I4}, {u"Source", VT_BSTR},
    {u"HelpFile", VT_BSTR}, {u"HelpContent", VT_I4}, {u"CancelDisplay", VT_BYREF | VT_BOOL}};
// Both values are inputs only, unlike ChangeDisplayMode, whose handler can set Cancel.
const TypeLibParam kModeChangedParams[] = {{u"Mode", VT_I4}, {u"Status", VT_BOOL}};

// Every event is described as a function returning nothing, so whatever a handler answers comes
// back through the VT_BYREF parameters. As with the methods, the last number must equal the length
// of the list before it.
const TypeLibMember kEvents[] = {
    {u"Click", kEventClick, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"DblClick", kEventDblClick, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"KeyDown", kEventKeyDown, INVOKE_FUNC, VT_EMPTY, kKeyParams, 2},
    {u"KeyUp", kEventKeyUp, INVOKE_FUNC, VT_EMPTY, kKeyParams, 2},
    {u"MouseDown", kEventMouseDown, INVOKE_FUNC, VT_EMPTY, kMouseParams, 4},
    {u"MouseMove", kEventMouseMove, INVOKE_FUNC, VT_EMPTY, kMouseParams, 4},
    {u"MouseUp", kEventMouseUp, INVOKE_FUNC, VT_EMPTY, kMouseParams, 4},
    {u"RequestMenuDropDown", kEventRequestMenuDropDown, INVOKE_FUNC, VT_EMPTY, kCancelParams, 1},
    {u"HyperlinkClicked", kEventHyperlinkClicked, INVOKE_FUNC, VT_EMPTY, kHyperlinkParams, 2},
    {u"ChangeDisplayMode", kEventChangeDisplayMode, INVOKE_FUNC, VT_EMPTY, kChangeModeParams, 2},
    {u"ChangeDocument", kEventChangeDocument, INVOKE_FUNC, VT_EMPTY, kChangeDocumentParams, 1},
    {u"ChangeSummarizeRatio", kEventChangeSummarizeRatio, INVOKE_FUNC, VT_EMPTY, kCancelParams, 1},
    {u"ClickButton", kEventClickButton, INVOKE_FUNC, VT_EMPTY, kClickButtonParams, 2},
    {u"JumpToTerm", kEventJumpToTerm, INVOKE_FUNC, VT_EMPTY, kJumpParams, 4},
    {u"PaletteClosed", kEventPaletteClosed, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"ChangeTerm", kEventChangeTerm, INVOKE_FUNC, VT_EMPTY, kChangeTermParams, 3},
    {u"InnerError", kEventInnerError, INVOKE_FUNC, VT_EMPTY, kInnerErrorParams, 7},
    {u"DisplayModeChanged", kEventDisplayModeChanged, INVOKE_FUNC, VT_EMPTY, kModeChangedParams, 2},
};

// Each published name is paired with the identifier of the same name, so the library carries the
// very values the code is compiled with. A new constant needs only a row here, as the count is
// taken with std::size.
const pel::com::TypeLibConstant kConstants[] = {
    {u"xplViewerPL", xplViewerPL}, {u"xplViewerQV", xplViewerQV}, {u"xplViewerNone", xplViewerNone},
    {u"xplViewerError", xplViewerError}, {u"xplViewerErrNoFile", xplViewerErrNoFile},
    {u"xplViewerErrPasswd", xplViewerErrPasswd}, {u"xplViewerErrFile", xplViewerErrFile},
    {u"xplViewerErrNoViewer", xplViewerErrNoViewer}, {u"xplViewerLeftTop", xplViewerLeftTop},
    {u"xplViewerMidTop", xplViewerMidTop}, {u"xplViewerRightTop", xplViewerRightTop},
    {u"xplViewerLeftMid", xplViewerLeftMid}, {u"xplViewerCenter", xplViewerCenter},
    {u"xplViewerRightMid", xplViewerRightMid}, {u"xplViewerLeftBot", xplViewerLeftBot},
    {u"xplViewerMidBot", xplViewerMidBot}, {u"xplViewerRightBot", xplViewerRightBot},
    {u"xplViewerUnselected", xplViewerUnselected}, {u"xplViewerAllSelected", xplViewerAllSelected},
    {u"xplViewerSelected", xplViewerSelected}, {u"xplViewerCapClipboard", xplViewerCapClipboard},
    {u"xplViewerCapSummarize", xplViewerCapSummarize}, {u"xplViewerCtrlSummarize", xplViewerCtrlSummarize},
    {u"xplViewerCtrlSLevel", xplViewerCtrlSLevel}, {u"xplViewerCtrlFormat", xplViewerCtrlFormat},
    {u"xplViewerDModeNormal", xplViewerDModeNormal}, {u"xplViewerDModeSummarize1", xplViewerDModeSummarize1},
    {u"xplViewerDModeSummarize2", xplViewerDModeSummarize2}, {u"xplViewerDModeHighlight", xplViewerDModeHighlight},
};

// The coclass has two default interfaces: the first is the one clients call, and the second,
// marked as source, is the one the control calls and containers look up to connect their event
// handlers.
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_IDOCPEEK, IMPLTYPEFLAG_FDEFAULT},
    {DIID_IDOCPEEKEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// The closing 2 is the number of rows in kImpl and has to follow any change there.
const pel::com::TypeLibCoclass kCoclasses[] = {{CLSID_DOCPEEK, u"DOCPEEK", u"Zazuderuz Control", kImpl, 2}};
const pel::com::TypeLibEnum kEnums[] = {{GUID_DOCPEEKConstants, u"Constants", kConstants, std::size(kConstants)}};

}  // namespace

// Ties the tables together into the one description of the library. The statics are local, so
// Members() is built on the first call and not during program start, and the returned reference
// stays valid afterwards.
const pel::com::TypeLibDescription& Library() {
  static const pel::com::TypeLibInterface interfaces[] = {
      {DIID_IDOCPEEK, u"IDOCPEEK", u"Dispatch interface for Zazuderuz Control", Members().data(), Members().size()},
      {DIID_IDOCPEEKEvents, u"IDOCPEEKEvents", u"Event interface for Zazuderuz Control", kEvents,
       std::size(kEvents)},
  };
  // Holds pointers to the interface, coclass and enum tables, all of static lifetime. The
  // interface table is declared before it because its address and size are taken here.
  static const pel::com::TypeLibDescription library = {
      LIBID_DOCPEEKLib, kLibMajor, kLibMinor, 0x0409, u"DOCPEEKLib", u"PL Viewer OLE Control",
      interfaces, std::size(interfaces), kCoclasses, std::size(kCoclasses), kEnums, std::size(kEnums)};
  return library;
}

}  // namespace docpeek
