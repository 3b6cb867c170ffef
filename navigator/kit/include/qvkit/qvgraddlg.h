// The gradation edit dialog (template 31029) and the functions that add, edit and delete the
// selected gradation of a gradation select through it, and the gradation setting dialog
// (31032). Every confirmed change is saved to the stored list at once.
#pragma once

#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvgradtable.h"

#define QV_IDD_GRADATIONEDIT 31029
#define QV_IDD_GRADATIONSETTING 31032
#define QV_MSG_CONFIRMDELETE 0x04010278

class PLColorSelect10;
class PLGradationBar10;
class PLGradationSelect10;

class CQvGradationEditDialog : public CQvDialog {
 public:
  explicit CQvGradationEditDialog(CWnd* owner = nullptr);

  // The stored entry the dialog starts from (1-based, 0 none) and what OK does with the
  // result: 0 nothing beyond the working copy, 1 append, 2 replace the entry.
  int index = 0;
  int mode = 0;
  CxplGradation working{1, 0, 0, 0};
  COLORREF startColor = 0x0000FF, endColor = 0xFF0000;
  CQvTransitionColorTable colors;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

 private:
  IQvCtrl* Ctrl(int id);
  void Set(int id, DISPID property, int value);
  void EnableAngle(bool on, bool label);
};

// The dialog's answer (IDOK, IDCANCEL, -1); OK appends the result to the select's list.
int QvAddGradation(PLGradationSelect10* select);
// 2 without a selected entry (nothing opens); OK replaces the selected entry.
int QvEditGradation(PLGradationSelect10* select);
// 0 without a selected entry; else message 0x04010278, and on 5 the entry is removed.
int QvDeleteGradation(PLGradationSelect10* select);

// The gradation setting dialog: the stored gradations in a select drawn with the colours of a
// colour bar, and the current palette for the colour of the bar's current marker. The caller
// gives the colours and the gradation to start from and reads both back after OK.
class CQvGradationSettingDialog : public CQvDialog {
 public:
  explicit CQvGradationSettingDialog(CWnd* owner = nullptr);

  // Start, end and intermediate colours: the bar's on entry and after OK.
  CQvTransitionColorTable colors;
  // The gradation selected on entry (when the stored list holds it) and after OK (unchanged
  // when none is selected).
  CxplGradation gradation;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

  PLGradationBar10* Bar();
  PLGradationSelect10* Gradations();
  PLColorSelect10* Colors();

 private:
  void ChoosePalette();
  void GradientChanged();
  // The colour select on the colour of the bar's current marker, without echoing it back.
  void ShowMarkerColor();

  bool suppress_ = false;
};
