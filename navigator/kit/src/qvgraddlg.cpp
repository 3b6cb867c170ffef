// The gradation edit dialog, the gradation select's add, edit and delete, and the gradation
// setting dialog.
#include "qvkit/qvgraddlg.h"

#include "qvkit/qvcolordlg.h"
#include "qvkit/qvgradbar.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvpaldlg.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvselectgrid.h"

namespace {

// The radio ids run without a gap, so type and id convert by arithmetic: type = id - kFirstRadio +
// 1, which gives 1 to 5. Id 1229 is type 3.
enum : int {
  kGradations = 1239, kBar = 1241, kColors = 1242, kPalette = 1243, kEdit = 1244, kAdd = 1245, kDelete = 1246,
  kPreview = 1225, kFirstRadio = 1227, kLastRadio = 1231, kX = 1233, kY = 1234, kAngle = 1235, kAngleLabel = 1238,
};

// Gives 0 both for a missing control or failed read and for a real 0. The add, edit and delete
// functions build on that: cell 0 counts as no selection.
int Property(IQvCtrl* c, DISPID id) {
  QvPropValue v;
  if (!c || FAILED(c->GetProperty(id, VT_I4, &v))) return 0;
  return v.value;
}

void Refresh(PLGradationSelect10* select) {
  QvPropValue ret;
  select->GetCtrl()->InvokeHelper(QV_DISPID_REFRESH, DISPATCH_METHOD, VT_EMPTY, &ret, nullptr, nullptr);
}

// Opens the edit dialog on the select's state and, after OK, applies the result to the select's
// own list. The dialog's OnOK has by then made the same change in the stored table it reads for
// itself, so both sides must treat mode in the same way: 1 adds, 2 replaces.
int RunFor(PLGradationSelect10* select, int mode) {
  CQvGradationEditDialog dlg(CWnd::FromHandle(::GetParent(select->m_hWnd)));
  // Property 3 is the selected cell counted from 1, while the lists count from 0. Cell 3 is
  // therefore entry 2, hence the cell - 1 further down.
  const int cell = Property(select->GetCtrl(), 3);
  dlg.index = cell;
  dlg.mode = mode;
  dlg.startColor = static_cast<COLORREF>(Property(select->GetCtrl(), 4));
  dlg.endColor = static_cast<COLORREF>(Property(select->GetCtrl(), 5));
  dlg.colors.Copy(*select->GetColors());
  const int answer = static_cast<int>(dlg.DoModal());
  if (answer != IDOK) return answer;
  CxplGradationTable* list = select->GetList();
  if (mode == 1) {
    list->Add(dlg.working);
  } else if (CxplGradation* entry = list->GetAt(cell - 1)) {
    entry->Copy(dlg.working);
  }
  // The list was changed behind the control's back, so it is told to redraw before the list is
  // saved.
  Refresh(select);
  QvSaveGradations(list);
  return answer;
}

}  // namespace

CQvGradationEditDialog::CQvGradationEditDialog(CWnd* owner) {
  m_pParentWnd = owner;
  indirect_ = QvKitDialogTemplate(QV_IDD_GRADATIONEDIT);
}

IQvCtrl* CQvGradationEditDialog::Ctrl(int id) { return QvFindCtrlByHwnd(::GetDlgItem(m_hWnd, id)); }

// Does nothing when the control does not exist, so callers need no check of their own.
void CQvGradationEditDialog::Set(int id, DISPID property, int value) {
  QvPropValue v;
  v.value = value;
  if (IQvCtrl* c = Ctrl(id)) c->SetPropertyV(property, VT_I4, v);
}

// Switches both the control's own enabled property and its window, so the two stay in step; -1 is
// the automation value for true. With label false the label beside the field keeps its state.
void CQvGradationEditDialog::EnableAngle(bool on, bool label) {
  Set(kAngle, QV_DISPID_ENABLED, on ? -1 : 0);
  if (HWND h = ::GetDlgItem(m_hWnd, kAngle)) ::EnableWindow(h, on);
  if (label)
    if (CQvDlgItem* item = FindItem(kAngleLabel)) item->EnableWindow(on);
}

BOOL CQvGradationEditDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  // An add also starts from the selected entry if there is one. With index 0 there is nothing to
  // copy, and working stays as it was constructed.
  if (mode != 0 && index != 0) {
    CxplGradationTable list;
    QvCheckGradationVersion(&list);
    if (CxplGradation* entry = list.GetAt(index - 1)) working.Copy(*entry);
  }
  // The fields take any typed number; the handlers bring it into range.
  for (int id : {kX, kY, kAngle}) {
    Set(id, 1, 99999);
    Set(id, 2, -99999);
  }
  // The table brings the intermediate stops; its copy would also replace the start and end
  // colours, so those are given after it.
  if (auto* preview = dynamic_cast<PLGradationEdit10*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, kPreview))))
    preview->GetTable()->Copy(colors);
  // These are PLGradationEdit10's property numbers, where 1 is the end colour and 2 the start
  // colour. The preview ignores a type, point or angle outside its range without reporting an
  // error.
  Set(kPreview, 5, working.GetType());
  Set(kPreview, 2, static_cast<int>(startColor));
  Set(kPreview, 1, static_cast<int>(endColor));
  Set(kPreview, 3, working.GetPointX());
  Set(kPreview, 4, working.GetPointY());
  Set(kPreview, 6, working.GetAngle());
  const int type = working.GetType();
  for (int id = kFirstRadio; id <= kLastRadio; ++id)
    if (CQvDlgItem* item = FindItem(id)) item->SendMessage(BM_SETCHECK, id == kFirstRadio + type - 1 ? BST_CHECKED : 0, 0);
  // Types 1 and 3 are the ones that use the angle; OnCommand applies the same split when another
  // radio button is clicked.
  if (type == 2 || type == 4 || type == 5) EnableAngle(false, false);
  Set(kX, 5, working.GetPointX());
  Set(kY, 5, working.GetPointY());
  Set(kAngle, 5, working.GetAngle());
  return TRUE;
}

BOOL CQvGradationEditDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id >= kFirstRadio && id <= kLastRadio && HIWORD(wParam) == BN_CLICKED) {
    const int type = id - kFirstRadio + 1;
    Set(kPreview, 5, type);
    EnableAngle(type == 1 || type == 3, true);
    return TRUE;
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

// Keeps the preview and the three number fields in line in both directions. A finished drag in the
// preview writes the field, and a changed field writes the preview. The second path ends there,
// because setting a property of the preview raises no event.
BOOL CQvGradationEditDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  if (code != QV_EVENT_CODE || !extra) return CQvDialog::OnCmdMsg(id, code, extra, info);
  auto* e = static_cast<QvCtrlEvent*>(extra);
  const int item = static_cast<int>(id);
  if (item == kPreview && e->dispid >= 1 && e->dispid <= 3) {
    int value = 0;
    if (e->params && e->params->cArgs > 0) {
      // Automation passes arguments in reverse order, so the first one stands last in rgvarg. The
      // preview sends a VT_I2; other types are read as a long.
      const VARIANT& v = e->params->rgvarg[e->params->cArgs - 1];
      value = v.vt == VT_I2 ? v.iVal : static_cast<int>(v.lVal);
    }
    Set(e->dispid == 1 ? kX : e->dispid == 2 ? kY : kAngle, 5, value);
    return TRUE;
  }
  if ((item == kX || item == kY || item == kAngle) && e->dispid == 1) {
    // Each limit is one more than the highest value the preview accepts: 359 for the angle, 100
    // for a coordinate.
    const int limit = item == kAngle ? 360 : 101;
    const int value = QvBringIntoRange(Property(Ctrl(item), 5), limit);
    // The corrected number goes back into the field first, so that the field and the preview show
    // the same value.
    Set(item, 5, value);
    Set(kPreview, item == kX ? 3 : item == kY ? 4 : 6, value);
    return TRUE;
  }
  return CQvDialog::OnCmdMsg(id, code, extra, info);
}

// Collects the type from the radio buttons and the point and angle from the preview, then stores
// the result before the base class closes the dialog. The colours serve the preview and are not
// part of what is saved.
void CQvGradationEditDialog::OnOK() {
  int checked = 0;
  for (int id = kFirstRadio; id <= kLastRadio; ++id)
    if (CQvDlgItem* item = FindItem(id); item && item->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
      checked = id - kFirstRadio + 1;
  // A gradation takes only valid values: none checked keeps the type.
  working.SetType(checked);
  // The preview holds numbers already checked for range. What was typed into a field counts from
  // the moment its event has carried it over to the preview.
  if (auto* preview = dynamic_cast<PLGradationEdit10*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, kPreview)))) {
    working.SetPointX(preview->PointX());
    working.SetPointY(preview->PointY());
    working.SetAngle(preview->Angle());
  }
  // The stored table is read anew, changed in one entry and written back whole. In other modes it
  // is left alone and the result stays in working.
  if (mode == 1 || mode == 2) {
    CxplGradationTable list;
    QvCheckGradationVersion(&list);
    if (mode == 1) {
      list.Add(working);
    } else if (CxplGradation* entry = list.GetAt(index - 1)) {
      entry->Copy(working);
    }
    QvSaveGradations(&list);
  }
  CQvDialog::OnOK();
}

int QvAddGradation(PLGradationSelect10* select) { return select ? RunFor(select, 1) : -1; }

// With no select or no selected cell it returns 2, the value of IDCANCEL, so a caller sees the
// same answer as for a cancelled dialog.
int QvEditGradation(PLGradationSelect10* select) {
  if (!select || Property(select->GetCtrl(), 3) == 0) return 2;
  return RunFor(select, 2);
}

// Returns 0 without asking when nothing is selected. Otherwise the message box's answer is passed
// on, and the entry is removed for answer 5 alone.
int QvDeleteGradation(PLGradationSelect10* select) {
  const int cell = select ? Property(select->GetCtrl(), 3) : 0;
  if (cell == 0) return 0;
  const int answer = QvMessageBox(QV_MSG_CONFIRMDELETE);
  if (answer != 5) return answer;
  select->GetList()->RemoveAt(cell - 1);
  Refresh(select);
  QvSaveGradations(select->GetList());
  return answer;
}

// ------------------------------------------------------------------------------ the setting dialog

namespace {

// FromHandlePermanent finds only windows that already have a lasting CWnd object, and the cast
// checks its class. A missing child or one of another class gives null, which callers must expect.
template <class T>
T* Child(HWND dialog, int id) {
  HWND h = ::GetDlgItem(dialog, id);
  return h ? dynamic_cast<T*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

}  // namespace

CQvGradationSettingDialog::CQvGradationSettingDialog(CWnd* owner) {
  m_pParentWnd = owner;
  indirect_ = QvKitDialogTemplate(QV_IDD_GRADATIONSETTING);
}

PLGradationBar10* CQvGradationSettingDialog::Bar() { return Child<PLGradationBar10>(m_hWnd, kBar); }
PLGradationSelect10* CQvGradationSettingDialog::Gradations() { return Child<PLGradationSelect10>(m_hWnd, kGradations); }
PLColorSelect10* CQvGradationSettingDialog::Colors() { return Child<PLColorSelect10>(m_hWnd, kColors); }

BOOL CQvGradationSettingDialog::OnInitDialog() {
  CQvDialog::OnInitDialog();
  PLGradationSelect10* select = Gradations();
  if (select) {
    CxplGradationTable stored;
    QvCheckGradationVersion(&stored);
    select->SetList(&stored);
    select->SetColors(&colors);
    // Cells count from 1, so entry 0 becomes cell 1.
    select->SetCurCell(stored.IndexOf(gradation) + 1);
  }
  if (PLColorSelect10* palette = Colors()) {
    // A strip of two rows under the bar.
    palette->SetLines(2);
    palette->SetColumns(16);
    CQvColorPalette* current = nullptr;
    QvLoadColorPalettes(&current);
    // While suppress_ is set, OnCmdMsg swallows selection changes of the colour select. Otherwise
    // filling in the palette could recolour the bar's marker.
    suppress_ = true;
    if (current) palette->SetPalette(current);
    suppress_ = false;
  }
  // The bar last: its change brings the select and the colour select in line.
  if (PLGradationBar10* bar = Bar()) bar->GetTable()->Copy(colors);
  ShowMarkerColor();
  return TRUE;
}

// Runs for the OK button and also when a gradation or a colour is decided on in its grid. If no
// entry is chosen, gradation keeps its earlier value.
void CQvGradationSettingDialog::OnOK() {
  if (PLGradationBar10* bar = Bar()) colors.Copy(*bar->GetTable());
  if (PLGradationSelect10* select = Gradations())
    if (const CxplGradation* chosen = select->GetList()->GetAt(select->Current())) gradation.Copy(*chosen);
  CQvDialog::OnOK();
}

// Selects the marker's colour in the palette under suppress_, so the selection is not written back
// to the marker. The flag is no counter: calling this inside another suppressed section would end
// that section early.
void CQvGradationSettingDialog::ShowMarkerColor() {
  PLGradationBar10* bar = Bar();
  PLColorSelect10* palette = Colors();
  if (!bar || !palette) return;
  suppress_ = true;
  palette->SelectColor(bar->CurrentColor());
  suppress_ = false;
}

void CQvGradationSettingDialog::ChoosePalette() {
  PLGradationBar10* bar = Bar();
  // Read before the palette dialog opens, to find the same colour again in the palette chosen
  // there.
  const COLORREF marker = bar ? bar->CurrentColor() : 0;
  CQvColorPaletteDialog palettes(this);
  palettes.DoModal();
  PLColorSelect10* palette = Colors();
  if (!palette) return;
  suppress_ = true;
  CQvColorPalette empty;
  palette->SetPalette(QvCurrentPalette() ? QvCurrentPalette() : &empty);
  // If the new palette lacks the marker's colour, the first cell is selected instead. This is
  // still suppressed, so the marker keeps its colour.
  if (!palette->SelectColor(marker)) palette->SetCurCell(1);
  palette->Refresh();
  suppress_ = false;
}

// Hands the bar's colours to the select, so its cells show the new gradient, and then follows the
// marker. If recolouring the marker leads here, the suppressed selection in ShowMarkerColor ends
// the round.
void CQvGradationSettingDialog::GradientChanged() {
  PLGradationBar10* bar = Bar();
  PLGradationSelect10* select = Gradations();
  if (!bar || !select) return;
  select->GetColors()->Copy(*bar->GetTable());
  select->Refresh();
  ShowMarkerColor();
}

// Gradations() may be null here; the three functions called with it check for that themselves.
BOOL CQvGradationSettingDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kPalette: ChoosePalette(); return TRUE;
      case kEdit: QvEditGradation(Gradations()); return TRUE;
      case kAdd: QvAddGradation(Gradations()); return TRUE;
      case kDelete: QvDeleteGradation(Gradations()); return TRUE;
      default: break;
    }
  }
  return CQvDialog::OnCommand(wParam, lParam);
}

BOOL CQvGradationSettingDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  if (code != QV_EVENT_CODE || !extra) return CQvDialog::OnCmdMsg(id, code, extra, info);
  const DISPID event = static_cast<QvCtrlEvent*>(extra)->dispid;
  switch (static_cast<int>(id)) {
    case kGradations:
      if (event != QV_FILLGRID_DECIDE) break;
      OnOK();
      return TRUE;
    case kColors:
      if (event == QV_COLORGRID_DECIDE) {
        OnOK();
        return TRUE;
      }
      if (event == QV_COLORGRID_SELCHANGE) {
        PLColorSelect10* palette = Colors();
        PLGradationBar10* bar = Bar();
        // No cell (-1) is no colour for the marker.
        if (!suppress_ && palette && bar && palette->GetSelColor() >= 0)
          bar->SetCurrentColor(static_cast<COLORREF>(palette->GetSelColor()));
        return TRUE;
      }
      break;
    case kBar:
      if (event == QV_GRADBAREVENT_CHANGE) {
        GradientChanged();
        return TRUE;
      }
      if (event == QV_GRADBAREVENT_CURRENT) {
        ShowMarkerColor();
        return TRUE;
      }
      break;
    default: break;
  }
  return CQvDialog::OnCmdMsg(id, code, extra, info);
}
