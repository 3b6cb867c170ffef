// The dialog manager run as a user meets it: a modal fixture dialog driven by scripted keys
// and clicks from inside its own loop, message boxes and modeless dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "user/dialogs.h"

namespace {

// Drives dialogs and a message box from inside their own message loops and compares what happened
// with expected text. A modal test fills g_script before opening the dialog; FixtureProc then runs
// one step for each WM_APP and posts another, so a step sees the effect of the keys that the step
// before it queued. FixtureProc, OwnerProc and the steps append to g_log, so its order is the
// order of events. This state is global and outlives a test, which is why each test starts with
// Reset.
std::vector<std::string> g_log;
std::vector<std::function<void(HWND)>> g_script;
size_t g_step = 0;
INT_PTR g_initAnswer = TRUE;
// A value of zero or more is passed to EndDialog during WM_INITDIALOG; -1 leaves the dialog
// running.
int g_endInInit = -1;

std::string Id(HWND h) { return h ? std::to_string(GetDlgCtrlID(h)) : "none"; }

// The script's next step runs once the keys posted by the step before have been served.
void Next(HWND dlg) { PostMessageA(dlg, WM_APP, 0, 0); }

// Both messages go to the window that has the focus now, even if the key-down moves the focus.
// They are posted, not sent, so that they pass through the dialog loop, which is where Tab,
// arrows, Enter and Escape get their meaning.
void PostKey(WPARAM vk) {
  HWND f = GetFocus();
  PostMessageA(f, WM_KEYDOWN, vk, 0);
  PostMessageA(f, WM_KEYUP, vk, 0);
}

INT_PTR CALLBACK FixtureProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // wParam is the control proposed for the first focus and lParam the caller's value, so the
      // modal test expects "init 401 42".
      g_log.push_back("init " + Id(reinterpret_cast<HWND>(wParam)) + " " + std::to_string(lParam));
      CheckRadioButton(dlg, 201, 203, 201);
      CheckDlgButton(dlg, 211, BST_CHECKED);
      for (const char* s : {"pear", "apple", "fig"}) SendDlgItemMessageA(dlg, 501, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (const char* s : {"red", "blue"}) SendDlgItemMessageA(dlg, 601, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // EndDialog does not leave this procedure: the lines below still run.
      if (g_endInInit >= 0) EndDialog(dlg, g_endInInit);
      Next(dlg);
      return g_initAnswer;
    case WM_APP:
      // g_step advances before the step's body runs, so a WM_APP handled inside a step cannot run
      // it again. After the last step nothing more is posted, and the dialog stays open until
      // IDCANCEL arrives.
      if (g_step < g_script.size()) {
        g_script[g_step++](dlg);
        Next(dlg);
      }
      return TRUE;
    case WM_COMMAND:
      // Logs the control id, then the notification code: "cmd 401 256" is EN_SETFOCUS from the
      // edit, "cmd 401 512" its EN_KILLFOCUS. A command without a control handle gets " null"
      // appended.
      g_log.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)) +
                      (lParam ? "" : " null"));
      // Only cancel closes the dialog. Enter is merely logged as "cmd 1 0", so the script can go
      // on to Escape.
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 77);
      return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    // Answers the message box the owner's thread is showing, as a user's click would.
    HWND box = FindWindowA("#32770", "確認");
    g_log.push_back(box ? "box" : "no box");
    if (box) {
      g_log.push_back("owner enabled " + std::to_string(IsWindowEnabled(hwnd)));
      HWND yes = FindWindowExA(box, nullptr, "Button", "はい(&Y)");
      HWND no = FindWindowExA(box, nullptr, "Button", "いいえ(&N)");
      g_log.push_back(std::string(yes ? "yes" : "-") + (no ? " no" : " -"));
      if (yes) SendMessageA(yes, BM_CLICK, 0, 0);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Used by more than one test. Registering the class a second time fails, and the window is then
// made from the first registration.
HWND MakeOwner() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "TestOwner";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "TestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                         nullptr, nullptr);
}

void Reset() {
  g_log.clear();
  g_script.clear();
  g_step = 0;
  g_initAnswer = TRUE;
  g_endInInit = -1;
}

TEST(Dialog, ModalFixtureFollowsTheKeyboardAndClicks) {
  Reset();
  HWND owner = MakeOwner();
  auto focus = [](HWND) { g_log.push_back("focus " + Id(GetFocus())); };
  auto tab = [](HWND) { PostKey(VK_TAB); };
  // Tab round the stops, then Shift+Tab back once.
  g_script.push_back(focus);
  // Pressing and looking are separate steps because PostKey only queues the key. Eight Tabs go
  // from 401 through 201, 211, 301, 501, 601, 1 and 2 back to 401; the radio group counts as one
  // stop.
  for (int i = 0; i < 8; ++i) g_script.push_back(tab), g_script.push_back(focus);
  // Shift is released in the next step, since the Tab posted here is handled only after this step
  // returns.
  g_script.push_back([](HWND) { pel::user::SetKeyDown(VK_SHIFT, true), PostKey(VK_TAB); });
  g_script.push_back([](HWND) { pel::user::SetKeyDown(VK_SHIFT, false), g_log.push_back("focus " + Id(GetFocus())); });
  g_script.push_back([owner](HWND) { g_log.push_back("owner enabled " + std::to_string(IsWindowEnabled(owner))); });
  // A click on Beta unchecks Alpha and leaves the other group alone.
  g_script.push_back([](HWND d) {
    g_log.push_back("click 202");
    // BM_CLICK is sent, so the checks can be read straight away: "0101" means 201 off, 202 on, 203
    // off and 211 still on.
    SendDlgItemMessageA(d, 202, BM_CLICK, 0, 0);
    g_log.push_back("checks " + std::to_string(IsDlgButtonChecked(d, 201)) + std::to_string(IsDlgButtonChecked(d, 202)) +
                    std::to_string(IsDlgButtonChecked(d, 203)) + std::to_string(IsDlgButtonChecked(d, 211)));
  });
  // An arrow moves within the group and checks the radio button it lands on.
  g_script.push_back([](HWND) { PostKey(VK_DOWN); });
  g_script.push_back([](HWND d) {
    g_log.push_back("focus " + Id(GetFocus()) + " checks " + std::to_string(IsDlgButtonChecked(d, 202)) +
                    std::to_string(IsDlgButtonChecked(d, 203)));
  });
  // The three-state box cycles.
  g_script.push_back([](HWND d) {
    std::string states;
    // From unchecked, three clicks give checked (1), indeterminate (2) and unchecked (0), hence
    // "120".
    for (int i = 0; i < 3; ++i) {
      SendDlgItemMessageA(d, 301, BM_CLICK, 0, 0);
      states += std::to_string(IsDlgButtonChecked(d, 301));
    }
    g_log.push_back("3state " + states);
  });
  // A mnemonic on the static moves to the edit; typing there, then Enter gives the default id.
  g_script.push_back([](HWND) { PostMessageA(GetFocus(), WM_SYSCHAR, 'n', 0); });
  g_script.push_back([](HWND) {
    g_log.push_back("focus " + Id(GetFocus()));
    HWND f = GetFocus();
    // The unsigned type keeps bytes above 0x7F from being sign-extended into wParam. Four bytes
    // are posted, but the log expects three pairs of 1024 (EN_UPDATE) and 768 (EN_CHANGE): the two
    // bytes of the last character change the text once.
    for (unsigned char c : std::string("ab\x82\xa0")) PostMessageA(f, WM_CHAR, c, 0);
  });
  g_script.push_back([](HWND d) {
    char buf[32];
    GetDlgItemTextA(d, 401, buf, sizeof buf);
    g_log.push_back(std::string("text ") + buf);
    PostKey(VK_RETURN);
  });
  g_script.push_back([](HWND) { PostKey(VK_ESCAPE); });

  // Blocks until the script's Escape reaches EndDialog, whose 77 becomes the result.
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), owner, FixtureProc, 42);
  EXPECT_EQ(r, 77);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The edit loses the focus as the dialog goes, after EndDialog.
  std::vector<std::string> want = {
      "init 401 42", "cmd 401 256", "focus 401",
      "cmd 401 512", "focus 201", "focus 211", "focus 301", "cmd 501 4", "focus 501",
      "cmd 501 5", "cmd 601 3", "focus 601", "cmd 601 4", "focus 1", "focus 2",
      "cmd 401 256", "focus 401", "cmd 401 512", "focus 2", "owner enabled 0",
      "click 202", "cmd 202 0", "checks 0101",
      "cmd 203 0", "focus 203 checks 01",
      "cmd 301 0", "cmd 301 0", "cmd 301 0", "3state 120",
      "cmd 401 256", "focus 401",
      "cmd 401 1024", "cmd 401 768", "cmd 401 1024", "cmd 401 768", "cmd 401 1024", "cmd 401 768",
      "text abあ", "cmd 1 0", "cmd 2 0", "cmd 401 512"};
  EXPECT_EQ(g_log, want);
  DestroyWindow(owner);
}

TEST(Dialog, EndDialogInInitDialogNeverShowsIt) {
  Reset();
  g_endInInit = 5;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, FixtureProc, 0), 5);
  EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
  // No dialog is created for template 999, and -1 tells that failure apart from a result such as
  // the 5 above.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, FixtureProc, 0), -1);
}

TEST(Dialog, DefaultIdAndItemValues) {
  Reset();
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, FixtureProc, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELRESULT(1, DC_HASDEFID));
  SendMessageA(d, DM_SETDEFID, 2, 0);
  EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), 2);
  // The mask strips the other style bits, leaving the button type. Changing the default id must
  // restyle both buttons: 2 gains the default look and 1 loses it.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, 2), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, 1), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // The cases sit on the limits: 4294967295 fits a UINT and one more fails, while 2147483648 is
  // one too many for a signed value. Surrounding spaces are accepted, trailing letters are not,
  // and a failure yields 0.
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
  } cases[] = {{"123", FALSE, 123, TRUE}, {" -45 ", TRUE, static_cast<UINT>(-45), TRUE}, {"-45", FALSE, 0, FALSE},
               {"12x", FALSE, 0, FALSE},  {"", FALSE, 0, FALSE},  {"4294967295", FALSE, 4294967295u, TRUE},
               {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemTextA(d, 401, c.text);
    // Starts as neither TRUE nor FALSE, so a call that never writes the flag fails the check.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(d, 401, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  SetDlgItemInt(d, 401, static_cast<UINT>(-7), TRUE);
  char buf[16];
  GetDlgItemTextA(d, 401, buf, sizeof buf);
  EXPECT_STREQ(buf, "-7");
  // The pixel size of dialog units depends on the dialog's font, so the checks ask only for
  // positive results.
  RECT r{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(d, &r));
  EXPECT_GT(r.right, 0);
  EXPECT_GT(r.bottom, 0);
  DestroyWindow(d);
}

TEST(Dialog, MessageBoxYesNoAnsweredByAClick) {
  Reset();
  HWND owner = MakeOwner();
  // Posted first because MessageBoxA blocks; the box's own loop then delivers it. The owner is
  // disabled by then, but that stops mouse and keyboard input, not posted messages.
  PostMessageA(owner, WM_APP, 0, 0);
  EXPECT_EQ(MessageBoxA(owner, "続けますか?", "確認", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(g_log, (std::vector<std::string>{"box", "owner enabled 0", "yes no"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(FindWindowA("#32770", "確認"), nullptr);
  DestroyWindow(owner);
}

TEST(Dialog, ModelessDialogShowsAndTakesTabInIsDialogMessage) {
  Reset();
  // FALSE tells the dialog manager not to set the initial focus itself.
  g_initAnswer = FALSE;
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, FixtureProc, 0);
  ASSERT_TRUE(d);
  EXPECT_TRUE(IsWindowVisible(d));
  char buf[16];
  EXPECT_EQ(GetDlgItemTextA(d, 10, buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "Text");
  // No loop runs here, so the message is built by hand and passed in directly. Tab must move the
  // focus from 10 to 1.
  MSG m{GetDlgItem(d, 10), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageA(d, &m));
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1));
  // A message with no window does not belong to the dialog, so it must be left to the caller.
  MSG other{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageA(d, &other));
  DestroyWindow(d);
}

// Tab in a drop-down combo box's edit goes on from the combo box, not back to the first stop.
TEST(Dialog, TabFromInsideAComboBoxGoesOnFromTheComboBox) {
  Reset();
  g_initAnswer = FALSE;
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, FixtureProc, 0);
  ASSERT_TRUE(d);
  HWND combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 4, 60, 80, 60, d,
                               reinterpret_cast<HMENU>(40), nullptr, nullptr);
  HWND after = CreateWindowExA(0, WC_BUTTONA, "after", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 90, 60, 40,
                               14, d, reinterpret_cast<HMENU>(41), nullptr, nullptr);
  // The edit is a child of the combo box, not of the dialog, so the search for the next stop has
  // to start from the combo box that contains it.
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_TRUE(edit);
  EXPECT_EQ(GetNextDlgTabItem(d, edit, FALSE), after);
  // The query above moves nothing; from here the same step is tested through a real Tab message.
  SetFocus(edit);
  MSG m{edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageA(d, &m));
  EXPECT_EQ(GetFocus(), after);
  DestroyWindow(d);
}

}  // namespace
