// The contract between the viewer control and the viewer components that draw its documents:
// the block handed to an own viewer at initialisation, the viewer interfaces the control calls
// and the site interfaces through which viewers call back. Method order is the binary contract;
// a slot the control never calls keeps its place under a reserved name.
#pragma once

#include <cstdint>

#include "com/font.h"
#include "com/unknown.h"
#include "gdi/gdi.h"
#include "user/user.h"

DEFINE_GUID(IID_IViewerObject, 0x102DBEC0, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
DEFINE_GUID(IID_IViewerOptions, 0x978B2723, 0x2E68, 0x11D0, 0x88, 0xCB, 0x00, 0x20, 0xAF, 0xF6, 0x09, 0xCF);
DEFINE_GUID(IID_IViewerHighlight, 0xB9AB8610, 0xD29D, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(IID_IViewerHighlightLite, 0xB9AB8611, 0xD29D, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(IID_IViewerLinkSite, 0xB9AB8612, 0xD29D, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(IID_IViewerSite, 0x102DBED0, 0x0A95, 0x11CF, 0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);
// The shell's own short form: only the first three fields vary, the rest being common to the OLE
// identities.
DEFINE_OLEGUID(IID_IFileViewerA, 0x000214F0, 0, 0);
DEFINE_OLEGUID(IID_IFileViewerSite, 0x000214F3, 0, 0);

struct IViewerSite;

// Handed to an own viewer at initialisation (memory only: handles and pointers have their real
// size, in the block's order; `size` is sizeof the block).
struct ViewerInitInfo {
  // First, so that a viewer can check the block's size before it reads further.
  uint32_t size;
  HWND owner;  // the control's view window
  COLORREF textColor;
  COLORREF backColor;
  // Copying the structure copies only the pointer to the face name; a viewer that keeps the font
  // needs its own copy of the text.
  FONTDESC font;  // the control font; the face name points into the site
  HFONT fontHandle;
  int32_t xRate, yRate;
  // Holds its place so that the members after it keep their offsets.
  uint32_t reserved[2];
  int32_t enabled;
  // Stored inside the block, terminator included, so no separate buffer has to outlive the call.
  char16_t viewerPath[260];  // at most 259 characters
  // A viewer that keeps this pointer after Initialize must take its own reference, as COM
  // requires.
  IViewerSite* site;
  HWND viewerWindow;  // out: the viewer's window, zero on entry
};

struct IDataObject;

// The numbers at the right are places in the method table: IUnknown has 0 to 2, so the first
// method here is 3. Moving or inserting a method shifts those that follow, and callers built
// earlier would reach the wrong one.
struct IViewerObject : IUnknown {
  // Works in both directions: the control fills the block, and the viewer returns its window in
  // viewerWindow.
  virtual HRESULT STDMETHODCALLTYPE Initialize(ViewerInitInfo* info) = 0;                      // 3
  virtual HRESULT STDMETHODCALLTYPE SetDocument(IUnknown* document) = 0;                       // 4
  virtual HRESULT STDMETHODCALLTYPE SetBackColor(COLORREF color) = 0;                          // 5
  virtual HRESULT STDMETHODCALLTYPE GetBackColor(COLORREF* color) = 0;                         // 6
  virtual HRESULT STDMETHODCALLTYPE SetFont(const FONTDESC* font, HFONT handle) = 0;           // 7
  virtual HRESULT STDMETHODCALLTYPE GetFont(FONTDESC* font) = 0;                               // 8
  virtual HRESULT STDMETHODCALLTYPE SetTextColor(COLORREF color) = 0;                          // 9
  virtual HRESULT STDMETHODCALLTYPE GetTextColor(COLORREF* color) = 0;                         // 10
  virtual HRESULT STDMETHODCALLTYPE SetEnabled(BOOL enabled) = 0;                              // 11
  virtual HRESULT STDMETHODCALLTYPE SetRates(LONG x, LONG y) = 0;                              // 12
  virtual HRESULT STDMETHODCALLTYPE GetRates(LONG* x, LONG* y) = 0;                            // 13
  virtual HRESULT STDMETHODCALLTYPE Redraw() = 0;                                              // 14
  // Carries the three values of a window message, as ForwardMessage does in the other direction.
  virtual HRESULT STDMETHODCALLTYPE KeyMessage(UINT msg, WPARAM wp, LPARAM lp) = 0;            // 15
  virtual HRESULT STDMETHODCALLTYPE Resize(LONG width, LONG height) = 0;                       // 16
  virtual HRESULT STDMETHODCALLTYPE LoadFile(LPCOLESTR path, LPCOLESTR password) = 0;          // 17

 protected:
  // Protected, so delete through the interface does not compile and lifetime stays with Release.
  // It is not virtual, since a virtual destructor would add entries to the method table.
  ~IViewerObject() = default;
};

// Reached by its own identity through QueryInterface, so the control can find out whether a viewer
// has these methods.
struct IViewerOptions : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CopyToClipboard(BOOL all) = 0;                             // 3
  virtual HRESULT STDMETHODCALLTYPE SetContentSelected(LONG state) = 0;                        // 4
  virtual HRESULT STDMETHODCALLTYPE GetContentSelected(LONG* state) = 0;                       // 5
  virtual HRESULT STDMETHODCALLTYPE SetSelectionEnabled(BOOL enabled) = 0;                     // 6
  virtual HRESULT STDMETHODCALLTYPE GetSelectionEnabled(BOOL* enabled) = 0;                    // 7
  // By COM rule the caller releases the object it receives.
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IDataObject** data) = 0;                      // 8

 protected:
  ~IViewerOptions() = default;
};

// Slots 3 to 10 line up with the lite form except 4, which is reserved there; from 11 on the two
// differ, so GetTerms is 19 here and 12 there. One must never be cast to the other.
struct IViewerHighlight : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(LONG mode) = 0;                             // 3
  virtual HRESULT STDMETHODCALLTYPE SetSummaryCutoff(double cutoff) = 0;                       // 4
  virtual HRESULT STDMETHODCALLTYPE AttachDocumentSet(IDispatch* set) = 0;                     // 5
  // A viewer still has to define the reserved methods, because a class with a pure virtual method
  // left cannot be created.
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                                           // 6
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                                           // 7
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                                           // 8
  virtual HRESULT STDMETHODCALLTYPE SetHighlightColor(COLORREF color) = 0;                     // 9
  virtual HRESULT STDMETHODCALLTYPE GetHighlightColor(COLORREF* color) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE SetHighlightFont(const FONTDESC* font, HFONT handle) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE GetSummaryCutoff(double* cutoff) = 0;                      // 12
  virtual HRESULT STDMETHODCALLTYPE SetSummaryCount(LONG count) = 0;                           // 13
  virtual HRESULT STDMETHODCALLTYPE GetSummaryCount(LONG* count) = 0;                          // 14
  virtual HRESULT STDMETHODCALLTYPE GetTotalCount(LONG* count) = 0;                            // 15
  virtual HRESULT STDMETHODCALLTYPE ShowDocumentSet(IDispatch* set) = 0;                       // 16
  virtual HRESULT STDMETHODCALLTYPE SetSummaryRatio(double ratio) = 0;                         // 17
  virtual HRESULT STDMETHODCALLTYPE GetSummaryRatio(double* ratio) = 0;                        // 18
  virtual HRESULT STDMETHODCALLTYPE GetTerms(IDispatch** terms) = 0;                           // 19
  // The answer goes to can; the HRESULT tells only whether the question could be answered. Takes
  // the same term and direction as MoveToTerm, so it can be asked first.
  virtual HRESULT STDMETHODCALLTYPE IsMovableTerm(IDispatch* term, LONG direction, BOOL* can) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE MoveToTerm(IDispatch* term, LONG direction) = 0;           // 21

 protected:
  ~IViewerHighlight() = default;
};

// Leaves out the highlight font and the summary cutoff, count and ratio of the full form.
struct IViewerHighlightLite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(LONG mode) = 0;                             // 3
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                                           // 4
  virtual HRESULT STDMETHODCALLTYPE AttachDocumentSet(IDispatch* set) = 0;                     // 5
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                                           // 6
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                                           // 7
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                                           // 8
  virtual HRESULT STDMETHODCALLTYPE SetHighlightColor(COLORREF color) = 0;                     // 9
  virtual HRESULT STDMETHODCALLTYPE GetHighlightColor(COLORREF* color) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE ShowDocumentSet(IDispatch* set) = 0;                       // 11
  virtual HRESULT STDMETHODCALLTYPE GetTerms(IDispatch** terms) = 0;                           // 12
  virtual HRESULT STDMETHODCALLTYPE IsMovableTerm(IDispatch* term, LONG direction, BOOL* can) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE MoveToTerm(IDispatch* term, LONG direction) = 0;           // 14

 protected:
  ~IViewerHighlightLite() = default;
};

// The site's callbacks for own viewers.
struct IViewerSite : IUnknown {
  // A window message of the viewer for the control's mouse and key handling.
  virtual HRESULT STDMETHODCALLTYPE ForwardMessage(UINT msg, WPARAM wp, LPARAM lp) = 0;        // 3
  // 1 asks whether the viewer may open its context menu: non-zero means cancelled.
  virtual LONG STDMETHODCALLTYPE MenuRequest(LONG what) = 0;                                   // 4

 protected:
  ~IViewerSite() = default;
};

struct IViewerLinkSite : IUnknown {
  // The control's reply comes back through cancel, not through the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE Hyperlink(LPCOLESTR url, BOOL* cancel) = 0;                // 3
  virtual HRESULT STDMETHODCALLTYPE GetMiscOptions(LONG* options) = 0;                         // 4

 protected:
  ~IViewerLinkSite() = default;
};

// The shell's Quick View contract (ANSI).
struct IFileViewerSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetPinnedWindow(HWND window) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPinnedWindow(HWND* window) = 0;

 protected:
  ~IFileViewerSite() = default;
};

struct FVSHOWINFO {
  // Set to sizeof the structure, whose layout is fixed by the shell.
  DWORD cbSize;
  HWND hwndOwner;
  int iShow;
  // Bits here tell whether rect and strNewFile count.
  DWORD dwFlags;
  RECT rect;
  IUnknown* punkRel;
  // Wide characters even with the ANSI viewer, whose PrintTo takes an LPSTR.
  OLECHAR strNewFile[260];
};

struct IFileViewer : IUnknown {
  // Comes before Show: the viewer prepares the file here, and Show then displays it.
  virtual HRESULT STDMETHODCALLTYPE ShowInitialize(IFileViewerSite* site) = 0;
  // Takes a writable block, through which the viewer can hand a new file back to the caller.
  virtual HRESULT STDMETHODCALLTYPE Show(FVSHOWINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrintTo(LPSTR driver, BOOL suppressUI) = 0;

 protected:
  ~IFileViewer() = default;
};
