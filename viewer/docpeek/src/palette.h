// The palette: the control's command bar (toolbar groups, term list, summary ratio edit, spin
// and unit list), docked at the top of the control or floating, and its commands with the
// host's veto events, term navigation and the summary ratio.
#pragma once

#include <string>
#include <vector>

#include "com/oleauto.h"
#include "gdi/owned.h"
#include "user/commctrl.h"
#include "user/user.h"

namespace docpeek {

class CDOCPEEKCtrl;

// Command and child ids of the bar.
enum PaletteId : int {
  kCmdBackDocument = 103, kToolbarId = 104, kCmdNextDocument = 104, kCmdNormal = 105, kCmdHighlight = 106,
  kCmdSummaryHighlight = 107, kCmdSummaryOnly = 108, kCmdBackHighlight = 109, kCmdNextHighlight = 110,
  kCmdUserButton = 113, kTermListId = 125, kRatioEditId = 126, kSpinId = 127, kUnitListId = 128
};

class CViewerPalette {
 public:
  explicit CViewerPalette(CDOCPEEKCtrl* control) : control_(control) {}
  ~CViewerPalette() { DestroyWindows(); }

  bool Exists() const { return bar_ != nullptr; }
  HWND Bar() const { return bar_; }
  HWND Toolbar() const { return toolbar_; }
  HWND TermList() const { return terms_; }
  HWND RatioEdit() const { return edit_; }
  HWND UnitList() const { return units_; }
  HWND Frame() const { return frame_; }
  bool Docked() const { return bar_ && !frame_; }

  // Builds the palette, docked or floating by PaletteEnabled; false when a window failed.
  bool Create();
  // The toolbar for the current SelfControls and DisplayMode, and the palette's size.
  void Rebuild();
  // Fires PaletteClosed and destroys the windows.
  void Destroy();
  // The docked bar's place in the control's top strip.
  void LayoutDocked(const RECT& client);
  bool SetButtonState(int n, int32_t state);
  void HandFocusBack();

  // Commands (from the toolbar, or a test).
  void Command(int id);
  void TermChosen();
  void Jump(int direction);
  void ApplyRatio();
  void UnitChanged();
  // -2 for "(すべて)" or none with ExMode 1, the 0-based term otherwise, -1 for none.
  int SelectedTermIndex();
  // After a show, a re-show or a refresh.
  void RefreshTerms();
  void ClearTerms();
  void ResetHighlightPosition() { lastJump_ = 0; }
  int32_t Unit() const { return unit_; }
  bool MoveToTerm(IDispatch* term, int32_t direction);
  IDispatch* Collection() const { return collection_; }
  // The tool tip of a button or child control, at most 127 bytes.
  std::string TipText(int id);
  // The tool-tip control of the term list (0), the ratio edit (1) or the unit list (2).
  HWND ChildTip(int which) const { return tipWindow_[which]; }
  // The control's pre-translation of a key message of the term list, ratio edit or unit list:
  // true when the palette delivered it.
  bool PreTranslate(const MSG& msg);
  // The ratio edit's own keys while it has the focus (Tab and Enter apply, arrows move in it);
  // true when the key was one of them.
  bool RatioEditKey(UINT msg, WPARAM wp, LPARAM lp);
  // Image `i` of the toolbar (seven standard pictures, then the four user buttons) on the
  // current button face; `pictured` tells whether a picture, not the stand-in bitmap, drew it.
  HBITMAP RenderImage(int i, bool* pictured);
  void DestroyWindows();

 private:
  static LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void AddGroup(const std::vector<TBBUTTON>& buttons);
  void RemoveGroups();
  void ModeButton(int id);
  void NormalDisplay();
  void RestoreButtons();
  void RememberButtons();
  bool Checked(int id);
  void Check(int id, bool on);
  void FillRatio();
  void ShowRatio(long value);
  bool FireCancel(DISPID id, std::vector<VARIANT> args);
  void RerenderPictures();
  void FitTip(HWND child);
  void PlaceOverSeparators(HWND child, int first, int last, bool fromRightOfFirst, bool toRightOfLast);

  CDOCPEEKCtrl* control_;
  HWND frame_ = nullptr, bar_ = nullptr, toolbar_ = nullptr;
  HWND terms_ = nullptr, edit_ = nullptr, spin_ = nullptr, units_ = nullptr;
  pel::gdi::UniqueFont font_;
  WNDPROC toolbarDefault_ = nullptr;
  HWND childWindow_[3] = {};      // term list, ratio edit, unit list as subclassed
  WNDPROC childDefault_[3] = {};
  HWND tipWindow_[3] = {};
  int image_[11] = {};      // toolbar image index of each picture
  bool pictured_[11] = {};  // drawn from a picture (re-drawn when the system colours change)
  bool rightDown_ = false;  // a right button went down on the toolbar
  bool forwardingKey_ = false;
  std::vector<int> groups_;
  int ratioGroup_ = -1, termGroup_ = -1;  // index of the group's first item, -1 when absent
  bool remembered_[3] = {};               // 106, 107, 108
  int chosenTerm_ = 0, lastJump_ = 0;
  long shown_ = 0;
  int32_t unit_ = 1;  // 1 percent, 0 sentences
  IDispatch* collection_ = nullptr;
  bool positionTracking_ = false;
  char tipText_[128] = {};
};

}  // namespace docpeek
