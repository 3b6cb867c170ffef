// The colour edit dialog (template 31015): a colour in two coupled notations, hue, saturation
// and value on a plane with a brightness bar, and red, green and blue, shown in a sample
// square. The caller sets Color(), runs the dialog and reads Color() after OK.
#pragma once

#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"

#define QV_IDD_COLOREDIT 31015

// A dialog template of the kit's own resources, null when there is none.
const void* QvKitDialogTemplate(UINT id);

// The reduction of a typed number: its absolute value divided by 10 while it is not below the
// limit (999 -> 99 for a limit of 360, -30 -> 30).
int QvBringIntoRange(int value, int limit);

class CQvColorSampleWnd : public CWnd {
 public:
  COLORREF color = 0;
  // Takes the colour and repaints at once.
  void Show(COLORREF c);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CQvColorEditDialog : public CQvDialog {
 public:
  explicit CQvColorEditDialog(CWnd* owner = nullptr);
  ~CQvColorEditDialog() override;

  COLORREF color = 0;
  CQvColorSampleWnd* Sample() { return sample_; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

 private:
  IQvCtrl* Ctrl(int id);
  int Field(int id);
  void SetField(int id, int value);
  void PlaneChanged(int hue, int saturation, int value);
  void BarChanged(int value, COLORREF rgb);
  void HsvFieldChanged();
  void RgbFieldChanged();
  // The six fields, hue to blue.
  void ShowAll(int hue, int saturation, int value, COLORREF rgb);
  void PushHsv(int id, int hue, int saturation, int value);

  CQvColorSampleWnd* sample_ = nullptr;
  bool rgbUpdate_ = false;
};
