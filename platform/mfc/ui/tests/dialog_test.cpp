// Dialogs over real templates: data exchange both ways with a failed check on the way,
// command-state updates, modeless dialogs and the application's message box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testapp.h"

#define WM_FIX_INPUT (WM_USER + 9)

class CExchangeDlg : public CDialog {
 public:
  CExchangeDlg() : CDialog(200) {}
  CString m_name = "初期値";
  int m_count = 12;
  int m_check = 1;
  int m_radio = 2;
  int m_combo = 1;
  CString m_list = "二";
  CEdit m_nameEdit;
  CComboBox combo;
  CListBox list;
  // What the controls held after the loading exchange.
  CString seenName;
  int seenLimit = 0, seenRadio[3] = {}, seenCombo = -1;
  int okCalls = 0;
  int focusAtFix = 0;

  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 401, m_nameEdit);
    DDX_Text(pDX, 401, m_name);
    DDV_MaxChars(pDX, m_name, 8);
    DDX_Text(pDX, 402, m_count);
    DDX_Check(pDX, 301, m_check);
    DDX_Radio(pDX, 201, m_radio);
    DDX_CBIndex(pDX, 601, m_combo);
    DDX_LBString(pDX, 501, m_list);
  }
  BOOL OnInitDialog() override {
    if (!combo.m_hWnd) combo.SubclassDlgItem(601, this);
    if (!list.m_hWnd) list.SubclassDlgItem(501, this);
    for (const char* s : {"甲", "乙", "丙"}) combo.AddString(s);
    for (const char* s : {"一", "二", "三"}) list.AddString(s);
    CDialog::OnInitDialog();
    m_nameEdit.GetWindowText(seenName);
    seenLimit = static_cast<int>(m_nameEdit.GetLimitText());
    for (int i = 0; i < 3; ++i) seenRadio[i] = static_cast<int>(IsDlgButtonChecked(201 + i));
    seenCombo = combo.GetCurSel();
    // The user's input: a count that is not a number first, then a good one.
    m_nameEdit.SetWindowText("新しい名");
    SetDlgItemText(402, "十二");
    CheckDlgButton(301, BST_UNCHECKED);
    CheckRadioButton(201, 203, 201);
    combo.SetCurSel(2);
    list.SetCurSel(2);
    PostMessage(WM_COMMAND, IDOK);
    PostMessage(WM_FIX_INPUT);
    return TRUE;
  }
  void OnOK() override {
    ++okCalls;
    CDialog::OnOK();
  }
  afx_msg LRESULT OnFixInput(WPARAM, LPARAM) {
    // The failed check left the focus on its control.
    focusAtFix = ::GetDlgCtrlID(::GetFocus());
    SetDlgItemText(402, " -34 ");
    PostMessage(WM_COMMAND, IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExchangeDlg, CDialog)
  ON_MESSAGE(WM_FIX_INPUT, OnFixInput)
END_MESSAGE_MAP()

class CUpdateDlg : public CDialog {
 public:
  CUpdateDlg() : CDialog(201) {}
  BOOL enableUpdate = FALSE;
  int destroyed = 0;
  afx_msg void OnUpdateButton(CCmdUI* ui) { ui->Enable(enableUpdate); }
  afx_msg void OnUpdateCheck(CCmdUI* ui) { ui->SetCheck(1); }
  afx_msg void OnUpdateCommand() {}
  void PostNcDestroy() override { ++destroyed; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateDlg, CDialog)
  ON_UPDATE_COMMAND_UI(1002, OnUpdateButton)
  ON_UPDATE_COMMAND_UI(1004, OnUpdateCheck)
  ON_COMMAND(1002, OnUpdateCommand)
END_MESSAGE_MAP()

namespace {

TEST(DialogTest, ExchangeLoadsAndSavesThroughTheTemplate) {
  TestApp().answers = {IDOK};
  TestApp().shown.clear();
  CExchangeDlg dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // Loading put the members into the controls.
  EXPECT_STREQ(dlg.seenName, "初期値");
  EXPECT_EQ(dlg.seenLimit, 8);
  EXPECT_EQ(dlg.seenRadio[0], 0);
  EXPECT_EQ(dlg.seenRadio[2], 1);
  EXPECT_EQ(dlg.seenCombo, 1);
  // The first OK failed on the count and told the user; the second saved everything.
  EXPECT_EQ(dlg.okCalls, 2);
  EXPECT_EQ(dlg.focusAtFix, 402);
  ASSERT_EQ(TestApp().shown.size(), 1u);
  EXPECT_STREQ(TestApp().shown[0].c_str(), "整数を入力してください。");
  EXPECT_STREQ(dlg.m_name, "新しい名");
  EXPECT_EQ(dlg.m_count, -34);
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.m_radio, 0);
  EXPECT_EQ(dlg.m_combo, 2);
  EXPECT_STREQ(dlg.m_list, "三");
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_nameEdit.m_hWnd, nullptr);
}

TEST(DialogTest, MaxCharsRefusesLongerText) {
  struct CLongDlg : CExchangeDlg {
    BOOL OnInitDialog() override {
      CExchangeDlg::OnInitDialog();
      // Past the limit the control keeps: set directly, as a paste of another program might.
      m_nameEdit.SetLimitText(100);
      m_nameEdit.SetWindowText("九文字以上の長い名前");
      SetDlgItemText(402, "5");
      return TRUE;
    }
  };
  TestApp().answers = {IDOK, IDOK};
  TestApp().shown.clear();
  CLongDlg dlg;
  // Both OKs fail (the name stays too long), so cancel after them.
  dlg.m_name = "a";
  INT_PTR r = -5;
  {
    // The cancel arrives after the queued OKs.
    struct Poster {
      static void CALLBACK Cancel(HWND hwnd, UINT, UINT_PTR id, DWORD) {
        KillTimer(hwnd, id);
        HWND dlg = FindWindowA(nullptr, "交換の試験");
        if (dlg) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      }
    };
    HWND helper = CreateWindowExA(0, WC_STATICA, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(helper, 1, 50, &Poster::Cancel);
    r = dlg.DoModal();
    DestroyWindow(helper);
  }
  EXPECT_EQ(r, IDCANCEL);
  ASSERT_GE(TestApp().shown.size(), 1u);
  EXPECT_NE(TestApp().shown[0].find("8 文字"), std::string::npos);
  EXPECT_EQ(dlg.focusAtFix, 401);
  // As in the library it imitates, the member already holds the text the check refused; the
  // dialog stayed open until it was cancelled.
  EXPECT_STREQ(dlg.m_name, "九文字以上の長い名前");
}

TEST(DialogTest, CommandStateAndModeless) {
  CUpdateDlg dlg;
  ASSERT_TRUE(dlg.Create(201u));
  ASSERT_NE(dlg.m_hWnd, nullptr);
  dlg.UpdateDialogControls(&dlg, TRUE);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 1002)));  // its update handler said so
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 1003)));  // no handler at all
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDOK)));   // the dialog's own OnOK
  EXPECT_EQ(dlg.IsDlgButtonChecked(1004), 1u);
  // A control without an object of its own is wrapped in its class, so the usual cast holds.
  CWnd* check = dlg.GetDlgItem(1004);
  ASSERT_TRUE(check->IsKindOf(RUNTIME_CLASS(CButton)));
  EXPECT_EQ(static_cast<CButton*>(check)->GetCheck(), 1);
  dlg.enableUpdate = TRUE;
  dlg.UpdateDialogControls(&dlg, TRUE);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, 1002)));

  // The application's translation gives a modeless dialog its keyboard: Enter is the default
  // button's command, which ends it.
  MSG key{::GetDlgItem(dlg.m_hWnd, 1002), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  ::SetFocus(key.hwnd);
  EXPECT_TRUE(TestApp().PreTranslateMessage(&key));
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.destroyed, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(DialogTest, AppMessageBoxIsARealBoxAnsweredByAClick) {
  TestApp().answers.clear();
  struct Clicker {
    static void CALLBACK Yes(HWND hwnd, UINT, UINT_PTR id, DWORD) {
      HWND box = FindWindowA("#32770", "MfcTest");
      if (!box) return;
      KillTimer(hwnd, id);
      HWND yes = GetDlgItem(box, IDYES);
      SendMessageA(yes, BM_CLICK, 0, 0);
    }
  };
  HWND helper = CreateWindowExA(0, WC_STATICA, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetTimer(helper, 1, 20, &Clicker::Yes);
  EXPECT_EQ(AfxMessageBox("続けますか?", MB_YESNO), IDYES);
  DestroyWindow(helper);
}

}  // namespace
