// The MARQUEE element: its text scrolls in an outside control hosted as a child window of the
// view, fed by dispatch properties; the wrapper of such hosted controls; and the module-wide
// control ids and control map that route a hosted control back to its element.
#pragma once

#include <atomic>
#include <memory>

#include "com/oleauto.h"
#include "mfc/object.h"
#include "pagepane/api.h"
#include "pagepane/htmnode.h"

class CHtmDocContext;
struct HtmControlFont;

// Ids handed out in a cycle: the counter's value, then the next one; after `last`, `first` again.
PAGEPANE_API int HtmNextCycledId(std::atomic<int>& counter, int first, int last);

// The control map of a top document: a hosted control's id to its element. A later entry of an
// id replaces the earlier; an element leaves every map when it goes.
PAGEPANE_API void HtmMapControl(CHtmDocContext* top, int id, CHtmNode* element);
PAGEPANE_API CHtmNode* HtmControlOfId(CHtmDocContext* top, int id);
PAGEPANE_API void HtmUnmapControl(CHtmNode* element);

// An outside OLE control made by class id, active in place as a child window of the view, with
// the dispatch calls the elements make. Closed and released with the object.
class PAGEPANE_API CHtmOleControlWnd : public CObject {
  DECLARE_DYNAMIC(CHtmOleControlWnd)

 public:
  CHtmOleControlWnd();
  ~CHtmOleControlWnd() override;
  CHtmOleControlWnd(const CHtmOleControlWnd&) = delete;
  CHtmOleControlWnd& operator=(const CHtmOleControlWnd&) = delete;

  // Creates the control in `parent` at `rect` with the window name, style (shown only with
  // WS_VISIBLE) and child id; FALSE when the class is not there or does not start.
  BOOL CreateControl(REFCLSID clsid, LPCSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id);
  BOOL DestroyWindow();
  HWND GetSafeHwnd() const;
  // The control's dispatch interface (still the wrapper's), null before creation.
  IDispatch* GetDispatch() const;

  HRESULT PutLong(DISPID id, LONG value);
  HRESULT PutText(DISPID id, const char* cp932);
  HRESULT PutDispatch(DISPID id, IDispatch* value);
  HRESULT GetLong(DISPID id, LONG* out);
  // The object a property holds, with a reference for the caller; null when it has none.
  IDispatch* GetDispatchProperty(DISPID id);
  // A method without arguments, or with one text; a boolean answer in *answer when asked.
  HRESULT Call(DISPID id, bool* answer = nullptr);
  HRESULT CallWithText(DISPID id, const char* cp932, bool* answer = nullptr);

 private:
  struct Site;
  std::unique_ptr<Site> site_;
};

// The wrapper of the outside marquee control.
class PAGEPANE_API CPlMaq : public CHtmOleControlWnd {
  DECLARE_DYNAMIC(CPlMaq)
};

// {4C8FB933-2B05-11D0-9879-0020AFD806F4}
PAGEPANE_API const CLSID& HtmMarqueeClsid();

// The stock DISPIDs the marquee takes besides its own numbers.
enum : DISPID { HTM_DISPID_BACKCOLOR = -501, HTM_DISPID_FONT = -512, HTM_DISPID_FORECOLOR = -513, HTM_DISPID_TEXT = -517 };

class PAGEPANE_API CHtmMarqueeElement : public CHtmElement {
 public:
  static constexpr DWORD kKind = 0x8029;

  CHtmMarqueeElement();
  ~CHtmMarqueeElement() override;

  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind || kind == HTM_KIND_TEXT || kind == HTM_GROUP_INLINE; }
  // Keeps the document and takes the next control id (10001 ... 20000, then 10001).
  void Init(CHtmDocContext* document);
  // The control font for the view's point size (tenths) scaled by the element's font size; 1,
  // or 0 when no font can be made (the previous one stays).
  int SetFont(int pointSize, const char* face, HWND window);
  // The view's font size changed: the kept face at the new size, handed to the control too. 0
  // when nothing changed or no font could be made.
  int SetControlFont(int pointSize, const char* face, HWND window);
  // The node interface carries the window as its 32-bit handle value; the face is the kept one.
  int SetControlFont(int pointSize, int face, int window) override;
  int CreateControl(HWND parent) override;
  int GetControlId() const { return m_nControlId; }
  void HideControl() override;
  void ShowControl() override;
  const char* GetPrintText() override { return GetText(); }
  // The size in pixels for the available size; 1.
  int GetMarqueeSize(SIZE* out, SIZE available);
  // The window to `point` of the parent's client area with `size`; a move of at most one pixel
  // at the same size is left out.
  void Move(POINT point, BOOL repaint, SIZE size);
  int GetExtraValue() const { return m_nExtra; }
  void SetExtraValue(int v) { m_nExtra = v; }
  // The scaled point size for the element's font size number (bits 0-3 of the char word).
  static int ScalePointSize(int pointSize, DWORD sizeNumber);

  CPlMaq* GetControl() const { return m_pControl; }
  CHtmDocContext* GetDocument() const { return m_pDocument; }
  bool IsShown() const { return m_bShown != 0; }
  const HtmControlFont& ControlFont() const { return *m_pFont; }

  int m_nAlign = 1;
  int m_nVAlign = 2;
  SIZE m_lastSize{0, 0};
  int m_nHSpace = 0, m_nVSpace = 0;
  int m_nBehavior = 0;
  int m_nDirection = -1;
  COLORREF m_bgColor = 0xFFFFFFFF;
  COLORREF m_defaultTextColor = 0;
  COLORREF m_defaultBackColor = 0xFFFFFF;
  COLORREF m_color = 0xFFFFFFFF;
  int m_nLoop = 0;
  int m_nScrollAmount = 5;
  int m_nScrollDelay = 100;
  int m_nMinHeight = 20;
  int m_nWidth = -1;
  DWORD m_dwWidthUnit = 0;
  int m_nHeight = -1;
  DWORD m_dwHeightUnit = 0;
  int32_t m_nBlock = HTM_NONE;  // the layout's object block

 private:
  bool MakeFont(int scaled, const char* face, HWND window);
  void SendFont(bool withStyle);

  int m_nExtra = 0;
  CPlMaq* m_pControl = nullptr;
  CHtmDocContext* m_pDocument = nullptr;
  HWND m_hParent = nullptr;
  int m_nControlId = 0;
  int m_bShown = 0;
  std::unique_ptr<HtmControlFont> m_pFont;
};
