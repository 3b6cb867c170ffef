// The viewer control CDOCPEEKCtrl: its state, every property, persistence by property-set
// version, the stock methods, the view window and the hand-over of a current viewer.
#pragma once

#include <array>
#include <span>
#include <string>

#include "com/control.h"
#include "docpeek/viewerifaces.h"
#include "errors.h"
#include "framekit/fontholder.h"
#include "gdi/owned.h"
#include "palette.h"

namespace docpeek {

class CDocpeekSite;

// Property-set versions: major in the high word.
inline constexpr DWORD SetVersion(WORD major, WORD minor) { return DWORD(major) << 16 | minor; }
inline constexpr DWORD kCurrentSetVersion = SetVersion(2, 2);

class CDOCPEEKCtrl final : public pel::com::ControlObject<CDOCPEEKCtrl> {
  friend class CViewerPalette;

 public:
  explicit CDOCPEEKCtrl(pel::com::ServerModule& module);
  ~CDOCPEEKCtrl();

  static const pel::com::ControlClassInfo& ClassInfo();
  static std::span<const pel::com::DispatchEntry> DispatchEntries();
  bool Exchange(pel::com::PropertyExchange& px);
  void Draw(HDC dc, const RECT& bounds);
  void OnAmbientChanged(DISPID id);

  using ControlObject::InitNew;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
  // The host's pre-translation of a queued message for the control's windows: the palette's
  // child controls take their keys, the arrow keys go to the key handling. True when taken.
  bool PreTranslateMessage(MSG* msg);

  // ---- the document display's hand-over of a viewer (kind 1: an own viewer)
  bool AttachViewer(IUnknown* viewer, const CLSID& viewerClass, int kind);
  // Drops the current viewer and resets the display state (paths, type, kind, capabilities).
  void ReleaseViewer();
  // The display-mode switch with its text re-show; true when the mode took effect.
  bool SetDisplayMode(int32_t mode);
  void PushHighlightSettings();
  // The mode taken by a viewer that highlights: the settings pushed, then a redraw or, failing
  // that, the document set shown again; true when either took. Refreshes the term list.
  bool ApplyDisplayMode();
  void RefreshAfterSetting(bool refreshTerms);
  void HandOverDocumentSet(IDispatch* set);
  // Fills ViewerInitInfo and initialises the current own viewer once.
  bool InitialiseViewer();
  bool OwnViewerCurrent() const { return viewer_ && kind_ == 1; }

  // ---- for the site and the error reporter
  HWND ViewWindow() const { return view_; }
  CViewerPalette& Palette() { return palette_; }
  // WM_PAINT of the view window: ground, caption or status text.
  void PaintView(HWND hwnd);
  // A window message a viewer forwards: the control's mouse and key handling.
  LRESULT ViewerMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Input of the view window itself.
  LRESULT ViewWindowMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // RequestMenuDropDown; the Cancel the host left.
  bool FireMenuRequest();
  // The hyperlink rule: cancelled without an event unless MiscOptions bit 0 is set.
  bool Hyperlink(std::u16string_view url);
  int32_t MiscOptions() const { return miscOptions_; }
  void MarkDead() { dead_ = true; }
  bool Dead() const { return dead_; }
  CDocpeekError& Errors() { return error_; }
  HRESULT FireEvent(DISPID id, VARIANT* args, UINT count) { return Fire(id, args, count); }

  // Typed forms of the address methods for in-process callers.
  bool GetSpecialInterface(const IID* iid, void** object);
  bool GetKindOfViewer(GUID* out);

 protected:
  bool AnswersIid(REFIID riid) override;

 private:
  // ---- stock properties
  int32_t GetBackColor();
  void SetBackColor(int32_t value);
  int32_t GetForeColor();
  void SetForeColor(int32_t value);
  IDispatch* GetFont();
  HRESULT PutFont(pel::com::DispatchCall& call);
  bool GetEnabled() { return enabled_; }
  void SetEnabled(bool value);
  int16_t GetBorderStyle() { return borderStyle_; }
  void SetBorderStyle(int32_t value);
  int32_t GetHwnd();
  std::u16string GetCaption() { return caption_; }
  void SetCaption(std::u16string value);
  void DoClick();
  void Refresh();

  // ---- custom properties
  std::u16string GetFilePath() { return textReshow_ ? saved_.filePath : filePath_; }
  std::u16string GetViewerPath() { return textReshow_ ? saved_.viewerPath : viewerPath_; }
  std::u16string GetFileType() { return textReshow_ ? saved_.fileType : fileType_; }
  int32_t GetXRate();
  void SetXRate(int32_t v) { SetRates(v, yRate_); }
  int32_t GetYRate();
  void SetYRate(int32_t v) { SetRates(xRate_, v); }
  void SetRates(int32_t x, int32_t y);
  bool GetUseQuickView() { return useQuickView_; }
  void SetUseQuickView(bool v) { Store(useQuickView_, v); }
  int32_t GetQVLeft() { return qv_[0]; }
  void SetQVLeft(int32_t v) { Store(qv_[0], v); }
  int32_t GetQVTop() { return qv_[1]; }
  void SetQVTop(int32_t v) { Store(qv_[1], v); }
  int32_t GetQVRight() { return qv_[2]; }
  void SetQVRight(int32_t v) { Store(qv_[2], v); }
  int32_t GetQVBottom() { return qv_[3]; }
  void SetQVBottom(int32_t v) { Store(qv_[3], v); }
  bool GetAmbient() { return ambient_; }
  void SetAmbient(bool v);
  int32_t GetCaptionPos() { return captionPos_; }
  void SetCaptionPos(int32_t v);
  bool GetCaptionEnabled() { return captionEnabled_; }
  void SetCaptionEnabled(bool v);
  int32_t GetContentSelected();
  void SetContentSelected(int32_t v);
  int32_t GetViewerCaps() { return textReshow_ ? saved_.caps : caps_; }
  bool GetSelectionEnabled();
  void SetSelectionEnabled(bool v);
  int32_t GetDisplayMode() { return displayMode_; }
  void PutDisplayMode(int32_t v);
  IDispatch* GetDocumentSet();
  HRESULT PutDocumentSet(pel::com::DispatchCall& call);
  IDispatch* GetHighlightFont();
  HRESULT PutHighlightFont(pel::com::DispatchCall& call);
  int32_t GetHighlightTextColor();
  void SetHighlightTextColor(int32_t v);
  HRESULT GetSelectedObject(pel::com::DispatchCall& call);
  std::u16string GetSelectedText();
  int32_t GetSelfControls() { return selfControls_; }
  void SetSelfControls(int32_t v);
  // The palette after a change of what it shows.
  void PaletteChanged();
  double GetSummaryCutoff();
  void SetSummaryCutoff(double v);
  int32_t GetSummarizedSentenceCount();
  void SetSummarizedSentenceCount(int32_t v);
  int32_t GetTotalSentenceCount();
  int32_t GetMiscOptions() { return miscOptions_; }
  void SetMiscOptions(int32_t v) { Store(miscOptions_, v); }
  double GetSummarizedSentenceRatio();
  void SetSummarizedSentenceRatio(double v);
  IDispatch* GetTerms();
  IDispatch* GetCurrentTerm();
  bool GetPaletteEnabled() { return paletteEnabled_; }
  void SetPaletteEnabled(bool v);
  int32_t GetPaletteX() { return paletteX_; }
  void SetPaletteX(int32_t v) {
    Store(paletteX_, v);
    if (UserMode()) palette_.Rebuild();
  }
  int32_t GetPaletteY() { return paletteY_; }
  void SetPaletteY(int32_t v) {
    Store(paletteY_, v);
    if (UserMode()) palette_.Rebuild();
  }
  int32_t GetExMode() { return exMode_; }
  void SetExMode(int32_t v) { Store(exMode_, v); }
  template <int N>
  IDispatch* GetButtonPicture();
  template <int N>
  HRESULT PutButtonPicture(pel::com::DispatchCall& call);
  template <int N>
  int32_t GetButtonState() { return buttons_[N].state; }
  template <int N>
  void SetButtonState(int32_t v) {
    // Stored for every type (the property set keeps it); only a check button shows it.
    buttons_[N].state = v;
    palette_.SetButtonState(N, v);
  }
  template <int N>
  std::u16string GetButtonTips() { return buttons_[N].tips; }
  template <int N>
  void SetButtonTips(std::u16string v) { buttons_[N].tips = std::move(v); }
  template <int N>
  int32_t GetButtonType() { return buttons_[N].type; }
  template <int N>
  void SetButtonType(int32_t v) {
    buttons_[N].type = v;
    palette_.Rebuild();
  }
  template <int N>
  std::u16string GetTips() { return tips_[N]; }
  template <int N>
  void SetTips(std::u16string v) { tips_[N] = std::move(v); }

  // ---- methods
  bool DispatchMessage(int32_t msg, int32_t wp, int32_t lp);
  int32_t ShowFile(std::u16string path, std::optional<std::u16string> password);
  int32_t CheckFile(std::u16string path);
  bool CopyToClipboard(bool all);
  bool ShowFromDatabase(IDispatch* set);
  bool IsMovableTerm(IDispatch* term, int32_t direction);
  bool MoveToTerm(IDispatch* term, int32_t direction);
  bool SetFocusOnSelfControl(int32_t id);
  bool MoveToHighlight(int32_t direction);
  HRESULT GetSpecialInterfaceCall(pel::com::DispatchCall& call);
  HRESULT GetKindOfViewerCall(pel::com::DispatchCall& call);
  HRESULT ShowFromDatabaseCall(pel::com::DispatchCall& call);

  template <class T>
  void Store(T& member, const T& value) {
    member = value;
    Changed();
  }
  // Marked modified for the container; both windows repaint.
  void Changed() {
    SetDirty();
    if (view_) InvalidateRect(view_, nullptr, TRUE);
  }
  [[noreturn]] void InvalidValue();
  COLORREF Translate(int32_t color) const;
  // The colours in effect (the system's with Ambient).
  COLORREF BackNow() const;
  COLORREF ForeNow() const;
  // The container's user-mode ambient (run mode when it has none).
  bool UserMode();
  // The container's ambient colour as it gives it (an OLE colour).
  int32_t AmbientOleColor(DISPID id, int32_t fallback);
  void LoadDefaultTips();
  void ExchangePalette(pel::com::PropertyExchange& px, bool stored, bool tipsStored);
  void AfterLoad();
  void CreateViewWindow(HWND control);
  void LayoutViewWindow();
  void ReplaceViewBrush();
  void RebuildSiteFont();
  void FontChanged();
  void HandOverColours();
  void FireMouse(DISPID id, UINT msg, WPARAM wp, LPARAM lp);
  // ---- the document display
  int32_t OpenStorage(const std::u16string& path);
  void CloseStorage();
  int ChooseViewer(IUnknown** created);
  int ChooseTextViewer(bool allowQuickView, IUnknown** created);
  void RecordClass(const CLSID& c);
  int CreateViewerOf(const CLSID& c, REFIID iid, int kind, IUnknown** created);
  int CreateOwnViewer(const CLSID& c, IUnknown** created);
  int CreateQuickViewer(const CLSID& c, IUnknown** created);
  bool ShowThroughQuickView();
  int CheckInProcServer(const CLSID& c, std::u16string* path);
  bool ShowThroughOwnViewer(bool* passwordFailed);
  void ReleaseDocumentObject();
  bool StartTextReshow();
  // The text viewer as the current own viewer, initialised; false leaves no viewer.
  bool MakeTextViewerCurrent();
  // Steps of a show of the saved request; the result code.
  int32_t ShowSaved(bool reshow);
  void SetStatus(const char* text);
  void RepaintView();
  void FireKey(DISPID id, WPARAM wp);
  // The control window's keys: to an own viewer, else KeyDown and KeyUp.
  void KeyHandling(UINT msg, WPARAM wp, LPARAM lp);

  CDocpeekError error_{this};
  CDocpeekSite* site_ = nullptr;
  HWND view_ = nullptr;
  pel::gdi::UniqueBrush viewBrush_;  // the view class's ground, set on it

  // stock state
  std::u16string caption_;
  int32_t backColor_ = int32_t(0x80000005);
  int32_t foreColor_ = int32_t(0x80000008);
  framekit::FontHolder font_;
  bool enabled_ = true;
  int16_t borderStyle_ = 0;

  bool ambient_ = false;
  int32_t captionPos_ = 5;
  bool captionEnabled_ = false;
  bool backFollowsSystem_ = true, foreFollowsSystem_ = true;
  int32_t xRate_ = 1000, yRate_ = 1000;
  bool useQuickView_ = false;
  std::array<int32_t, 4> qv_{};
  bool selectionEnabled_ = false;
  int32_t miscOptions_ = 0;
  int32_t displayMode_ = 0;
  int32_t selfControls_ = 0;
  int32_t exMode_ = 0;
  framekit::FontHolder highlightFont_;
  int32_t highlightTextColor_ = int32_t(0x80000008);
  double summaryCutoff_ = 0.0;
  double summaryRatio_ = 0.2;
  int32_t requestedCount_ = -1, currentCount_ = -1;
  bool ratioMode_ = true;

  struct Button {
    IDispatch* picture = nullptr;
    int32_t state = 0;
    std::u16string tips;
    int32_t type = 0;
  };
  std::array<Button, 4> buttons_;
  std::array<std::u16string, 11> tips_;
  bool paletteEnabled_ = true;
  int32_t paletteX_ = 0x7FFFFFFF, paletteY_ = 0x7FFFFFFF;

  // document state
  IUnknown* viewer_ = nullptr;
  IViewerObject* viewerObject_ = nullptr;
  IViewerOptions* options_ = nullptr;
  IViewerHighlight* highlight_ = nullptr;
  IViewerHighlightLite* highlightLite_ = nullptr;
  bool viewerInitialised_ = false;
  HWND viewerWindow_ = nullptr;
  CLSID viewerClass_{};
  int kind_ = 0;
  int32_t caps_ = 0;
  std::u16string filePath_, viewerPath_, fileType_;
  std::string status_;
  IDispatch* documentSet_ = nullptr;

  bool storageReady_ = false;
  int32_t storage_ = -1;  // the vessel handle of the file being shown
  IUnknown* documentObject_ = nullptr;
  int32_t documentHandle_ = 0;
  bool showMode_ = false, sameClass_ = false, viewerShown_ = false, wordProcessor_ = false;
  bool fromFile_ = false, fileShown_ = false, fromSet_ = false, textReshow_ = false;
  std::u16string savedPath_, savedPassword_;
  std::u16string chosenViewerPath_, chosenFileType_;
  struct SavedView {
    std::u16string viewerPath, filePath, fileType;
    int kind = 0;
    int32_t caps = 0;
  } saved_;

  CViewerPalette palette_{this};
  bool paletteClosedByUser_ = false;
  bool paletteShown_ = false;  // the first paint in run mode has been
  bool dead_ = false;
  bool translationSuspended_ = false;
  bool forwardingMenu_ = false;
  bool destroying_ = false;  // no reference is taken around messages any more
  std::array<bool, 3> buttonDown_{};
};

}  // namespace docpeek
