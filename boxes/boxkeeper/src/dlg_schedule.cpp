#include "dlg_schedule.h"

#include <ctime>
#include <initializer_list>

#include "boxregistry/boxregistry.h"
#include "dlg_common.h"
#include "messages.h"
#include "boxmodel/settings.h"
#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace boxkeeper {
namespace {

constexpr int kList = 1000;
constexpr int kAddButton = 1003, kChangeButton = 1008, kDeleteButton = 1016, kHelp = 9;
constexpr int kKindRadio = 1018, kTypeRadio = 1009;

const std::initializer_list<int> kOnceGroup = {1008, 1012, 1013, 1024, 1025, 1028, 1029, 1030, 1031, 1022};
const std::initializer_list<int> kDailyGroup = {1026, 1027, 1032, 1023};
const std::initializer_list<int> kWeeklyGroup = {1014, 1035, 1037, 1036, 1038};

std::string Format(const char* pattern, PlTime32 when) {
  const time_t t = when;
  tm local{};
  char text[64] = {};
  if (localtime_r(&t, &local)) strftime(text, sizeof text, pattern, &local);
  return text;
}

// The fields of the row's own type from its moment, the rest as they are.
void FieldsFromRow(ScheduleFields& f, const ScheduleRow& row) {
  const time_t t = row.when;
  tm local{};
  const bool known = row.when != -1 && localtime_r(&t, &local);
  f.kind = row.execKind == kExecUpdate ? 0 : row.execKind == kExecRebuild ? 1 : -1;
  f.type = row.type == kScdOnce ? 0 : row.type == kScdWeekly ? 2 : 1;
  if (!known) return;
  if (f.type == 0) {
    f.year = local.tm_year + 1900, f.month = local.tm_mon + 1, f.day = local.tm_mday;
    f.onceHour = local.tm_hour, f.onceMinute = local.tm_min;
  } else if (f.type == 1) {
    f.dayHour = local.tm_hour, f.dayMinute = local.tm_min;
  } else {
    f.weekHour = local.tm_hour, f.weekMinute = local.tm_min, f.weekday = row.dialogDay;
  }
}

}  // namespace

std::array<std::string, 3> ScheduleRowTexts(const ScheduleRow& row) {
  std::array<std::string, 3> t;
  t[0] = row.execKind == kExecUpdate ? MessageText(3223) : row.execKind == kExecRebuild ? MessageText(3224) : "";
  t[1] = row.type == kScdDaily ? "毎日" : row.type == kScdWeekly ? "毎週" : "日時指定";
  if (row.type == kScdDaily) {
    t[2] = Format("%H:%M", row.when);
  } else if (row.type == kScdWeekly) {
    const std::string day =
        row.dialogDay == 0 ? MessageText(3235) : row.dialogDay > 0 && row.dialogDay <= 6 ? MessageText(3228 + row.dialogDay) : "";
    t[2] = "毎週" + day + Format(" %H:%M", row.when);
  } else {
    t[2] = Format("%Y/%m/%d %H:%M", row.when);
  }
  return t;
}

void ExchangeScheduleFields(CDataExchange* pDX, ScheduleFields& f) {
  DDX_Radio(pDX, kKindRadio, f.kind);
  DDX_Radio(pDX, kTypeRadio, f.type);
  DDX_Text(pDX, 1008, f.year);
  DDX_Text(pDX, 1012, f.month);
  DDX_Text(pDX, 1013, f.day);
  DDX_Text(pDX, 1024, f.onceHour);
  DDX_Text(pDX, 1025, f.onceMinute);
  DDX_Text(pDX, 1026, f.dayHour);
  DDX_Text(pDX, 1027, f.dayMinute);
  DDX_CBIndex(pDX, 1014, f.weekday);
  DDX_Text(pDX, 1035, f.weekHour);
  DDX_Text(pDX, 1037, f.weekMinute);
}

void PrepareScheduleGroup(CDialog& dlg) {
  struct Spin { int spin, lo, hi; };
  for (Spin s : {Spin{1028, 1970, 2037}, Spin{1029, 1, 12}, Spin{1030, 1, 31}, Spin{1031, 0, 23}, Spin{1022, 0, 59},
                 Spin{1032, 0, 23}, Spin{1023, 0, 59}, Spin{1036, 0, 23}, Spin{1038, 0, 59}})
    dlg.SendDlgItemMessage(s.spin, UDM_SETRANGE32, static_cast<WPARAM>(s.lo), s.hi);
  for (int id : {1008}) dlg.SendDlgItemMessage(id, EM_LIMITTEXT, 4);
  for (int id : {1012, 1013, 1024, 1025, 1026, 1027, 1035, 1037}) dlg.SendDlgItemMessage(id, EM_LIMITTEXT, 2);
  dlg.SendDlgItemMessage(1014, CB_RESETCONTENT);
  for (const char* day : {"日", "月", "火", "水", "木", "金", "土"})
    dlg.SendDlgItemMessage(1014, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day));
}

void EnableScheduleGroups(CDialog& dlg, int type, bool all) {
  for (int id : kOnceGroup) EnableItem(dlg, id, all && type == 0);
  for (int id : kDailyGroup) EnableItem(dlg, id, all && type == 1);
  for (int id : kWeeklyGroup) EnableItem(dlg, id, all && type == 2);
}

// ---- add/change dialog

BEGIN_MESSAGE_MAP(CScheduleDlg, CDialog)
  ON_CONTROL_RANGE(BN_CLICKED, 1009, 1011, OnTypeChosen)
  ON_BN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CScheduleDlg::CScheduleDlg(CWnd* parent, const std::vector<ScheduleRow>* rows)
    : CDialog(kScheduleDialog, parent), fields(ScheduleFieldsAt(time(nullptr))), mode(1), rows_(rows) {
  fields.kind = 0;
  fields.type = 1;
}

CScheduleDlg::CScheduleDlg(CWnd* parent, const std::vector<ScheduleRow>* rows, int index)
    : CDialog(kScheduleDialog, parent), fields(ScheduleFieldsAt(time(nullptr))), mode(2), rows_(rows), index_(index) {
  if (rows && index >= 0 && index < static_cast<int>(rows->size())) FieldsFromRow(fields, (*rows)[index]);
}

void CScheduleDlg::DoDataExchange(CDataExchange* pDX) { ExchangeScheduleFields(pDX, fields); }

BOOL CScheduleDlg::OnInitDialog() {
  PrepareScheduleGroup(*this);
  CDialog::OnInitDialog();
  SetWindowText(MessageText(mode == 1 ? 1600 : 1601).c_str());
  EnableScheduleGroups(*this, fields.type);
  return TRUE;
}

void CScheduleDlg::OnTypeChosen(UINT id) { EnableScheduleGroups(*this, static_cast<int>(id) - 1009); }

void CScheduleDlg::OnHelp() { ShowContextHelp(mode == 1 ? 3014 : 3015); }

void CScheduleDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  static const std::vector<ScheduleRow> none;
  const time_t now = time(nullptr);
  if (Refuse(*this, CheckScheduleDialog(fields, now, rows_ ? *rows_ : none, mode == 2 ? index_ : -1))) return;
  kind = ScheduleKindOf(fields);
  type = ScheduleTypeOf(fields);
  time_t when = now;
  ScheduleMoment(fields, now, &when);
  moment = static_cast<PlTime32>(when);
  weekday = type == kScdWeekly ? fields.weekday : -1;
  EndDialog(IDOK);
}

// ---- list dialog

BEGIN_MESSAGE_MAP(CScheduleListDlg, CDialog)
  ON_BN_CLICKED(kAddButton, OnAdd)
  ON_BN_CLICKED(kChangeButton, OnChange)
  ON_BN_CLICKED(kDeleteButton, OnDelete)
  ON_BN_CLICKED(kHelp, OnHelp)
  ON_NOTIFY(LVN_ITEMCHANGED, kList, OnItemChanged)
  ON_NOTIFY(NM_CLICK, kList, OnClick)
  ON_NOTIFY(NM_DBLCLK, kList, OnClick)
  ON_NOTIFY(NM_RCLICK, kList, OnClick)
  ON_NOTIFY(LVN_KEYDOWN, kList, OnKeyDown)
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

void CScheduleListDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
  if (!CLWExtCheckListCtrl::ReflectDrawItem(draw)) CDialog::OnDrawItem(id, draw);
}

CScheduleListDlg::CScheduleListDlg(const std::string& boxName, CWnd* parent)
    : CDialog(kScheduleListDialog, parent), boxName_(boxName) {}

BOOL CScheduleListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText((boxName_ + "のｽｹｼﾞｭｰﾙ処理の設定一覧").c_str());
  list_.SubclassDlgItem(kList, this);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  RECT client{};
  list_.GetClientRect(&client);
  DWORD widths[3] = {60, 80, static_cast<DWORD>(client.right - client.left - 140)};
  DWORD kindWidth = 0;
  if (ReadDword(kScheduleWidthsKey, "KindWidth", &kindWidth)) {
    widths[0] = kindWidth;
    ReadDword(kScheduleWidthsKey, "TypeWidth", &widths[1]);
    ReadDword(kScheduleWidthsKey, "TimeWidth", &widths[2]);
  }
  for (int c = 0; c < 3; ++c)
    list_.InsertColumn(c, MessageText(1602 + c).c_str(), LVCFMT_LEFT, static_cast<int>(widths[c]), c);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) InsertRow(i);
  if (current >= static_cast<int>(rows.size())) current = 0;
  SelectCurrent();
  EnableButtons();
  return TRUE;
}

void CScheduleListDlg::InsertRow(int index) {
  const auto texts = ScheduleRowTexts(rows[index]);
  list_.InsertItem(index, texts[0].c_str());
  list_.SetItemText(index, 1, texts[1].c_str());
  list_.SetItemText(index, 2, texts[2].c_str());
}

void CScheduleListDlg::SelectCurrent() {
  if (current < 0 || current >= list_.GetItemCount()) return;
  list_.SetItemState(current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list_.EnsureVisible(current, FALSE);
}

void CScheduleListDlg::EnableButtons() {
  const UINT selected = list_.GetSelectedCount();
  EnableItem(*this, kChangeButton, selected == 1);
  EnableItem(*this, kDeleteButton, selected > 0);
  EnableItem(*this, kAddButton, selected < 2);
}

void CScheduleListDlg::OnAdd() {
  CScheduleDlg dlg(this, &rows);
  if (dlg.DoModal() != IDOK) return;
  ScheduleRow row;
  row.execKind = dlg.kind;
  row.type = dlg.type;
  row.when = dlg.moment;
  row.dialogDay = dlg.weekday;
  rows.push_back(row);
  const int index = static_cast<int>(rows.size()) - 1;
  InsertRow(index);
  if (current >= 0 && current < index) list_.SetItemState(current, 0, LVIS_SELECTED | LVIS_FOCUSED);
  current = index;
  SelectCurrent();
  EnableButtons();
  list_.SetFocus();
}

void CScheduleListDlg::OnChange() {
  if (list_.GetSelectedCount() != 1) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  int index = list_.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
  if (index < 0) index = list_.GetNextItem(-1, LVNI_SELECTED);
  if (index < 0) return;
  const int before = current;
  CScheduleDlg dlg(this, &rows, index);
  if (dlg.DoModal() == IDOK) {
    ScheduleRow& row = rows[index];
    row.execKind = dlg.kind;
    row.type = dlg.type;
    row.when = dlg.moment;
    row.dialogDay = dlg.weekday;
    if (row.scheduleId) row.changed = true;  // an added row stays added
    list_.DeleteItem(index);
    InsertRow(index);
    current = before;
    SelectCurrent();
  }
  if (list_.GetSelectedCount() == 0) {
    EnableButtons();
    if (CWnd* add = GetDlgItem(kAddButton)) GotoDlgCtrl(add);
  }
}

void CScheduleListDlg::OnDelete() {
  UINT n = list_.GetSelectedCount();
  if (n == 0) return;
  if (ShowResourceMessage(3241) != IDYES) return;
  for (; n > 0; --n) {
    const int index = list_.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0) break;
    deletedIds.push_back(rows[index].scheduleId);  // 0 for an added row: nothing stored
    rows.erase(rows.begin() + index);
    list_.DeleteItem(index);
  }
  current = 0;
  SelectCurrent();
  EnableButtons();
  if (rows.empty())
    if (CWnd* add = GetDlgItem(kAddButton)) GotoDlgCtrl(add);
}

void CScheduleListDlg::OnHelp() { ShowContextHelp(3013); }

void CScheduleListDlg::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
  if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED)) current = change->iItem;
  *result = 0;
}

void CScheduleListDlg::OnClick(NMHDR*, LRESULT* result) {
  // A click on empty space leaves the current row selected.
  if (list_.GetSelectedCount() == 0) SelectCurrent();
  EnableButtons();
  *result = 0;
}

void CScheduleListDlg::OnKeyDown(NMHDR* hdr, LRESULT* result) {
  if (reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey == VK_DELETE) OnDelete();
  *result = 0;
}

void CScheduleListDlg::OnOK() {
  if (list_.m_hWnd) {
    WriteDword(kScheduleWidthsKey, "KindWidth", static_cast<DWORD>(list_.GetColumnWidth(0)));
    WriteDword(kScheduleWidthsKey, "TypeWidth", static_cast<DWORD>(list_.GetColumnWidth(1)));
    WriteDword(kScheduleWidthsKey, "TimeWidth", static_cast<DWORD>(list_.GetColumnWidth(2)));
  }
  EndDialog(IDOK);
}

void RunScheduleList(CKVTLDBDoc& doc) {
  if (!doc.currentBox) return;
  CScheduleListDlg dlg(doc.currentBox->record.Name, DialogOwner());
  dlg.rows = doc.ScheduleRows();
  if (dlg.DoModal() == IDOK) doc.ApplyScheduleList(dlg.rows, dlg.deletedIds);
}

}  // namespace boxkeeper
