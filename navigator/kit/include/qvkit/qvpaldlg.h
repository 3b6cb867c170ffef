// The colour palette dialog (template 31013), which chooses, registers and deletes the stored
// palettes and edits the colours of the current one, and the palette name dialog (31014) that
// asks for a new palette's name. Every change is written to the store at once: closing the
// palette dialog undoes nothing.
#pragma once

#include "mfc/afxctl.h"
#include "qvkit/qvdialog.h"

#define QV_IDD_COLORPALETTE 31013
#define QV_IDD_PALETTENAME 31014
#define QV_MSG_DELETEPALETTE 0x04010275
#define QV_MSG_DUPLICATENAME 0x04010276
#define QV_MSG_EMPTYNAME 0x04010277

class PLColorSelect10;

// A combo box whose drop-down list stays as wide as its widest entry (measured in the combo's
// font, plus two frames and a scroll bar): adding widens it, deleting measures again.
class CQvAutoWidthCombo : public CComboBox {
 public:
  int AddString(LPCSTR text);
  int DeleteString(UINT index);
  // The frames and the scroll bar added to the text width.
  static int Margin();
  int TextWidth(LPCSTR text);
};

class CQvColorPaletteDialog : public CQvDialog {
 public:
  explicit CQvColorPaletteDialog(CWnd* owner = nullptr);
  ~CQvColorPaletteDialog() override;

  CQvAutoWidthCombo& Names() { return names_; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  PLColorSelect10* Colors();
  void Enable(int id, bool on);
  void Focus(int id);
  // Register, colour edit and colour delete: enabled exactly when the palette has colours.
  void EnableColorButtons(bool on);
  // The current palette into 1203 with cell `cell` (from 1) selected.
  void ShowPalette(int cell);
  void NameChosen();
  void Register();
  void DeletePalette();
  void EditColor(bool add);
  void DeleteColor();

  CQvAutoWidthCombo names_;
};

class CQvPaletteNameDialog : public CQvDialog {
 public:
  explicit CQvPaletteNameDialog(CWnd* owner = nullptr);

  // The proposal on entry, the accepted name after OK.
  CString name;
  // The names already used (not owned).
  int existingCount = 0;
  const CString* existing = nullptr;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void Refuse();
};
