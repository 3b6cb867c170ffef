// The viewer and picture-list wrappers, the arrow button and the text functions that several
// navigator dialogs share.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "com/control.h"
#include "qvquery/qvhosted.h"
#include "user/controls.h"
#include "win32/windows.h"

// {102DBEB3-0A95-11CF-96E7-0020AFD806F4}
inline constexpr GUID kQvViewerClsid = {0x102DBEB3, 0x0A95, 0x11CF, {0x96, 0xE7, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};
// {11691903-03C4-11CF-96D6-0020AFD806F4}
inline constexpr GUID kQvPictureListClsid = {0x11691903, 0x03C4, 0x11CF, {0x96, 0xD6, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4}};

// The wrapper of the document viewer control.
class CPLVIEW : public CQvHostedControl {
 public:
  static const char* RuntimeClassName() { return "CPLVIEW"; }
  HRESULT Create(HWND parent, const RECT& rect) { return CreateHosted(kQvViewerClsid, parent, rect); }
  void SetCaption(const std::string& text) const;
  bool GetEnabled() const;
  void SetEnabled(bool on) const;
  void SetBorderStyle(short style) const;
  void SetBackColor(long color) const;
  void SetAmbient(bool on) const;
  void SetCaptionEnabled(bool on) const;
  long GetContentSelected() const;
  void SetContentSelected(long v) const;
  long GetViewerCaps() const;
  void SetSelectionEnabled(bool on) const;
  void SetDisplayMode(long mode) const;
  CQvDispatch GetDocumentSet() const;
  void SetDocumentSet(IDispatch* set) const;
  void SetHighlightTextColor(long color) const;
  std::string GetSelectedText() const;
  void SetSummarizedSentenceCount(long n) const;
  long GetTotalSentenceCount() const;
  void SetSummarizedSentenceRatio(double ratio) const;
  void Refresh() const;
  // 0 when a viewer showed the file, -1 .. -5 when none did.
  long ShowFile(const std::string& path) const;
  bool CopyToClipboard(bool all) const;
  bool ShowFromDatabase(IDispatch* documentSet) const;
};

// The wrapper of the picture list: pictures 1 and 2 are the checked and unchecked marks.
class CPLPictureList : public CQvHostedControl {
 public:
  static const char* RuntimeClassName() { return "CPLPictureList"; }
  HRESULT Create(HWND parent, const RECT& rect) { return CreateHosted(kQvPictureListClsid, parent, rect); }
  CQvDispatch GetPicture(long n) const;
};

// The owner-drawn arrow push button (1 up, 2 down), subclassing its template's button.
class CQvImageButton {
 public:
  CQvImageButton() = default;
  ~CQvImageButton();
  CQvImageButton(const CQvImageButton&) = delete;
  CQvImageButton& operator=(const CQvImageButton&) = delete;
  void SetKind(int k) { kind = k; }
  bool SubclassWindow(HWND button);
  HWND Window() const { return hwnd_; }
  // Draws the button from its owner-draw record (the parent's WM_DRAWITEM).
  void DrawItem(const DRAWITEMSTRUCT& item) const;
  // Enter while focused: the click's WM_COMMAND to the parent, and the key is eaten.
  bool FilterKey(UINT message, WPARAM key) const;

  int kind = 1;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
  WNDPROC previous_ = nullptr;
};

// Draws the arrow button's face into the rectangle.
void QvDrawArrowButton(HDC dc, const RECT& rect, int kind, bool focused, bool pressed, bool enabled);

// Text width and height in the window's font (the main window's when none).
SIZE MeasureText(const std::string& text, HWND window);
// Shortens the text so that it fits the width with "..." appended; double-byte characters are
// never split.
void FitTextToWidth(std::string& s, HWND window, int maxWidth);
// The same with a measuring function of the caller (width in pixels of a text).
void FitTextToWidth(std::string& s, const std::function<int(const std::string&)>& width, int maxWidth);
// Replaces every occurrence from left to right; 1 when one was replaced.
int ReplaceAll(std::string& s, const std::string& replacement, const std::string& pattern);
void SetFittedText(std::string& out, const std::string& text, HWND window, int width, int flag);
void SetFittedText(std::string& out, const std::string& text, const std::function<int(const std::string&)>& width,
                   int maxWidth, int flag);

// The topic display's value typed as text: a text that does not begin with a digit counts as
// 0; limited to 1 .. 300 sentences (unit 1) or 1 .. 99 percent (unit 2).
double QvLimitTopicValue(const std::string& text, int unit);
