// The view's file commands on a real collection file, with message boxes answered by script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host.h"
#include "linkshelf.h"
#include "gdi/gdi.h"
#include "pel/dialogscript.h"
#include "user/imm.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/owned.h"
#include "win32/sync.h"

namespace {

using pel::testing::DialogScript;
using pel::testing::DialogStep;
using namespace linkshelf_test;

// Saving to the default path has two effects beyond the file: the changed mark is cleared and the
// named event is set. The second half repeats the save to another path, where the event must stay
// unset.
TEST(View, SavingTheDefaultCollectionWritesItAndSetsTheChangeEvent) {
  // Manual reset and initially unset: a successful wait does not clear it, so the test has to
  // reset it itself before the second save.
  pel::win32::UniqueHandle changeEvent(CreateEventA(nullptr, TRUE, FALSE, kChangeEvent));
  HANDLE change = changeEvent.get();
  ASSERT_NE(change, nullptr);
  Host host;
  // The rest of the test rests on this path being the default one, hence an assertion that stops
  // the test.
  ASSERT_STREQ(static_cast<LPCSTR>(host.view->CurrentPath()), host.path.c_str());
  EXPECT_FALSE(host.view->ReadFailed());
  host.AddFolderAndSite();
  EXPECT_EQ(host.view->SaveCollection(host.path.c_str()), SaveResult::kSaved);
  EXPECT_FALSE(host.view->IsModified());
  // A timeout of 0 polls the event, so a missing signal fails at once instead of hanging.
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(host.path), kFolderAndSite);

  // Another file is no change of the default collection.
  ResetEvent(change);
  const std::string other = host.dir + "/other.htm";
  EXPECT_EQ(host.view->SaveCollection(other.c_str()), SaveResult::kSaved);
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(View, AFailedSaveKeepsTheChangesMarked) {
  Host host;
  host.AddFolderAndSite();
  // The parent folders do not exist, so the file cannot be created there.
  const std::string nowhere = host.dir + "/missing/folder/links.htm";
  // Starts as the opposite of the expected result, so a save that did not run would not pass for a
  // failed one.
  SaveResult result = SaveResult::kSaved;
  // The scripted OK answers the message box that the failed save shows.
  EXPECT_TRUE(DialogScript::Run({Answer(IDOK)}, [&] { result = host.view->SaveCollection(nowhere.c_str()); }));
  EXPECT_EQ(result, SaveResult::kFailed);
  EXPECT_TRUE(host.view->IsModified());
}

TEST(View, AnUnreadableCollectionIsNeverSavedOver) {
  // Declared before the host, and locals are destroyed in reverse order, so the host goes first.
  Scratch scratch;
  const std::string& dir = scratch.dir;
  // A folder in place of the file: it exists but cannot be read as a collection.
  const std::string path = dir + "/links.htm";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  Host host(path);
  // The failed read is remembered from loading; the refusal below depends on it.
  EXPECT_TRUE(host.view->ReadFailed());
  host.AddFolderAndSite();
  SaveResult result = SaveResult::kSaved;
  EXPECT_TRUE(DialogScript::Run({Answer(IDOK)}, [&] { result = host.view->SaveCollection(path.c_str()); }));
  // kRefused is distinct from the kFailed of a path that cannot be written. The change stays
  // marked, so the user can still save it elsewhere.
  EXPECT_EQ(result, SaveResult::kRefused);
  EXPECT_TRUE(host.view->IsModified());
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The folder still stands, so the refused save did not replace it with a file.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Saving elsewhere is allowed.
  const std::string other = dir + "/copy.htm";
  // The refusal is tied to the path that could not be read, not to the view as a whole.
  EXPECT_EQ(host.view->SaveCollection(other.c_str()), SaveResult::kSaved);
}

// With an item as second argument only that folder is saved. Written to the default path it would
// replace the whole collection, so the view asks: No gives kRefused and leaves the file as it was,
// Yes goes ahead.
TEST(View, SavingAFolderToTheDefaultPathAsksFirst) {
  Host host;
  host.AddFolderAndSite();
  ASSERT_EQ(host.view->SaveCollection(host.path.c_str()), SaveResult::kSaved);
  const std::string before = pel::testing::ReadFile(host.path);
  // The root's first child is the folder that AddFolderAndSite added.
  HTREEITEM a = host.Tree().GetChildItem(host.Tree().GetRootItem());
  SaveResult result = SaveResult::kSaved;
  EXPECT_TRUE(DialogScript::Run({Answer(IDNO)}, [&] { result = host.view->SaveCollection(host.path.c_str(), a); }));
  EXPECT_EQ(result, SaveResult::kRefused);
  // Comparing the bytes shows that the file was not touched before the answer came.
  EXPECT_EQ(pel::testing::ReadFile(host.path), before);
  EXPECT_TRUE(DialogScript::Run({Answer(IDYES)}, [&] { result = host.view->SaveCollection(host.path.c_str(), a); }));
  EXPECT_EQ(result, SaveResult::kSaved);
}

TEST(View, CommandRulesFollowTheSelection) {
  Host host;
  host.AddFolderAndSite();
  CLinkCollection& tree = host.Tree();
  HTREEITEM root = tree.GetRootItem();
  HTREEITEM a = tree.GetChildItem(root);
  tree.Expand(a, TVE_EXPAND);
  HTREEITEM site = tree.GetChildItem(a);
  // Command ids as sent with WM_COMMAND; 32771 opens the site dialog and 32772 the folder dialog
  // in the tests below. The table sets the root, a folder and a site apart: 32796 is enabled for
  // the folder alone, and 32775 for the root and the folder but not for the site.
  struct Case {
    HTREEITEM item;
    UINT command;
    BOOL enabled;
  } cases[] = {{root, 32774, FALSE}, {root, 32772, TRUE}, {root, 32775, TRUE}, {root, 32796, FALSE},
               {a, 32774, TRUE},     {a, 32796, TRUE},    {a, 32775, TRUE},    {site, 32775, FALSE},
               {site, 32796, FALSE}, {site, 32771, TRUE}};
  for (const Case& c : cases) {
    // CanCommand takes no item and answers for the current selection, so the item must be selected
    // first.
    tree.SelectItem(c.item);
    EXPECT_EQ(host.view->CanCommand(c.command), c.enabled) << c.command;
  }
  tree.SelectItem(site);
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentUrl()), "http://x/");
  char text[64] = {};
  // Read from the window itself, so the displayed text is checked as well as the value that
  // CurrentUrl returns.
  GetWindowTextA(host.view->UrlPane(), text, sizeof text);
  EXPECT_STREQ(text, "http://x/");
  EXPECT_EQ(GetDlgCtrlID(host.view->UrlPane()), static_cast<int>(kUrlPaneId));
  EXPECT_EQ(tree.GetDlgCtrlID(), 990);
}

}  // namespace

namespace {

// The view as drawn: the tree above, the URL strip below it.
TEST(View, DrawsTheTreeAndTheUrlStrip) {
  Host host;
  host.AddFolderAndSite();
  CLinkCollection& tree = host.Tree();
  HTREEITEM a = tree.GetChildItem(tree.GetRootItem());
  tree.Expand(a, TVE_EXPAND);
  // Selecting the site puts its URL into the strip, so the picture shows both parts filled.
  tree.SelectItem(tree.GetChildItem(a));
  // The frame has to be shown before its picture is taken.
  host.frame->ShowWindow(SW_SHOW);
  const std::string png = host.dir + "/view.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.frame->m_hWnd, png));
  // Set LINKSHELF_KEEP_PNG to a file path to look at the picture after the run; FALSE lets the
  // copy replace an older one.
  if (const char* keep = getenv("LINKSHELF_KEEP_PNG")) CopyFileA(png.c_str(), keep, FALSE);
  RECT strip{}, view{};
  GetWindowRect(host.view->UrlPane(), &strip);
  host.view->GetWindowRect(&view);
  // Both rectangles are in screen coordinates and can be compared directly. The strip must end
  // exactly at the view's lower edge and have some height.
  EXPECT_EQ(strip.bottom, view.bottom);
  EXPECT_GT(strip.bottom - strip.top, 0);
}

}  // namespace

namespace {

bool OkEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE; }

// The commands as a user runs them: folder "A" and site ("t", "http://x/") through the
// dialogs, then the save command.
TEST(View, FolderAndSiteThroughTheDialogsThenSave) {
  pel::win32::UniqueHandle changeEvent(CreateEventA(nullptr, TRUE, FALSE, kChangeEvent));
  HANDLE change = changeEvent.get();
  Host host;
  // Filled in while the dialogs are open and checked after they close. All start as false, so a
  // step that did not run shows up as a failure.
  bool folderOkWasOff = false, siteOkOffWithSummary = false, siteOkOn = false, imeOpenInName = false,
       imeClosedAfter = false;
  EXPECT_TRUE(DialogScript::Run({{"ﾌｫﾙﾀﾞの作成", [&](HWND d) {
                                    // Sampled before any text is entered, when the empty name must
                                    // keep OK off.
                                    folderOkWasOff = !OkEnabled(d);
                                    HWND edit = GetDlgItem(d, 1027);
                                    // Focus on the name field opens the input method, and moving
                                    // it to Cancel closes it again. Both states are read through
                                    // the same context, which is released only afterwards.
                                    SetFocus(edit);
                                    HIMC context = ImmGetContext(edit);
                                    imeOpenInName = ImmGetOpenStatus(context) != FALSE;
                                    SetFocus(GetDlgItem(d, IDCANCEL));
                                    imeClosedAfter = ImmGetOpenStatus(context) == FALSE;
                                    ImmReleaseContext(edit, context);
                                    SetDlgItemTextA(d, 1027, "A");
                                    // Without an enabled OK button the step gives up before
                                    // pressing it.
                                    if (!OkEnabled(d)) return false;
                                    // Posted, not sent: the dialog handles the command from its
                                    // message loop after this step has returned, so it does not
                                    // close underneath the running step.
                                    PostMessageA(d, WM_COMMAND, IDOK, 0);
                                    return true;
                                  }}},
                                [&] { host.view->SendMessage(WM_COMMAND, 32772, 0); }));
  // SendMessage returned only after the modal dialog had closed, so the new folder can be looked
  // up at once.
  CLinkCollection& tree = host.Tree();
  HTREEITEM a = tree.GetChildItem(tree.GetRootItem());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tree.GetItemText(a), "A");
  EXPECT_TRUE(folderOkWasOff);
  EXPECT_TRUE(imeOpenInName);
  EXPECT_TRUE(imeClosedAfter);
  // The site command adds to the selected folder.
  tree.SelectItem(a);
  EXPECT_TRUE(DialogScript::Run({{"ｻｲﾄの追加", [&](HWND d) {
                                    // A summary alone must not enable OK; the title and URL set
                                    // next must.
                                    SetDlgItemTextA(d, 1039, "summary only");
                                    siteOkOffWithSummary = !OkEnabled(d);
                                    SetDlgItemTextA(d, 1027, " t ");
                                    SetDlgItemTextA(d, 1036, "http://x/");
                                    siteOkOn = OkEnabled(d);
                                    // Emptied again so that the saved file can match
                                    // kFolderAndSite, which AddFolderAndSite also produces.
                                    SetDlgItemTextA(d, 1039, "");
                                    PostMessageA(d, WM_COMMAND, IDOK, 0);
                                    return true;
                                  }}},
                                [&] { host.view->SendMessage(WM_COMMAND, 32771, 0); }));
  EXPECT_TRUE(siteOkOffWithSummary);
  EXPECT_TRUE(siteOkOn);
  tree.Expand(a, TVE_EXPAND);
  HTREEITEM site = tree.GetChildItem(a);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(tree.GetItemText(site), "t");  // trimmed
  EXPECT_TRUE(host.view->IsModified());
  // The save command runs without a script, as saving the whole collection to its default path
  // asks nothing.
  host.view->SendMessage(WM_COMMAND, 32798, 0);
  EXPECT_FALSE(host.view->IsModified());
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(host.path), kFolderAndSite);
}

// Refusals end the command without a change: a URL with "?"; an emptied level field keeps the
// dialog open until Cancel.
TEST(View, SiteRefusalsChangeNothing) {
  Host host;
  // Builds a step that fills in the site dialog and presses OK. The pointers are captured by value
  // and point to string literals, so they are still valid when the step runs later.
  auto fill = [](const char* url, const char* level) {
    return DialogStep{"ｻｲﾄの追加", [url, level](HWND d) {
                        SetDlgItemTextA(d, 1027, "t");
                        SetDlgItemTextA(d, 1036, url);
                        SetDlgItemTextA(d, 1037, level);
                        PostMessageA(d, WM_COMMAND, IDOK, 0);
                        return true;
                      }};
  };
  // The folder is added directly, without a dialog, and selected so that an accepted site would
  // land in it.
  host.Tree().SelectItem(host.Tree().AddFolder(host.Tree().GetRootItem(), "A"));
  // Two steps: the site dialog and the refusal's message box. The command then ends without
  // showing the dialog again.
  EXPECT_TRUE(DialogScript::Run({fill("http://x/?q", "1"), Answer(IDOK)},
                                [&] { host.view->SendMessage(WM_COMMAND, 32771, 0); }));
  // Three steps: after the message box the dialog is still there and has to be cancelled.
  EXPECT_TRUE(DialogScript::Run({fill("http://x/", ""), Answer(IDOK),
                                 {"ｻｲﾄの追加", [](HWND d) {
                                    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                    return true;
                                  }}},
                                [&] { host.view->SendMessage(WM_COMMAND, 32771, 0); }));
  HTREEITEM a = host.Tree().GetSelectedItem();
  // A child here would mean that one of the refused sites was added after all.
  EXPECT_EQ(host.Tree().GetChildItem(a), nullptr);
}

}  // namespace

namespace {

// Closing asks about unsaved changes: Cancel keeps the editor open, No closes without saving,
// Yes closes only when the save succeeds.
TEST(View, SaveModifiedAnswers) {
  Host host;
  EXPECT_TRUE(host.view->SaveModified());  // nothing changed: no question
  host.AddFolderAndSite();
  // Starts as TRUE so that the FALSE of Cancel is seen as a change.
  BOOL closes = TRUE;
  EXPECT_TRUE(DialogScript::Run({Answer(IDCANCEL)}, [&] { closes = host.view->SaveModified(); }));
  EXPECT_FALSE(closes);
  EXPECT_TRUE(DialogScript::Run({Answer(IDNO)}, [&] { closes = host.view->SaveModified(); }));
  EXPECT_TRUE(closes);
  // Answering No discards nothing in the view: the change stays marked, which lets the next
  // question appear.
  EXPECT_TRUE(host.view->IsModified());
  EXPECT_TRUE(DialogScript::Run({Answer(IDYES)}, [&] { closes = host.view->SaveModified(); }));
  EXPECT_TRUE(closes);
  // closes was already TRUE from the No answer, so the file's content is what proves that Yes
  // saved.
  EXPECT_EQ(pel::testing::ReadFile(host.path), kFolderAndSite);
}

TEST(View, SaveModifiedWithAFailingSaveKeepsTheEditorOpen) {
  Scratch scratch;
  const std::string path = scratch.dir + "/links.htm";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // unreadable, so never saved over
  Host host(path);
  host.AddFolderAndSite();
  BOOL closes = TRUE;
  // Two boxes: Yes to the question about saving, then OK to the message that the save was refused.
  // Closing now would lose the changes, so the result must be FALSE.
  EXPECT_TRUE(DialogScript::Run({Answer(IDYES), Answer(IDOK)}, [&] { closes = host.view->SaveModified(); }));
  EXPECT_FALSE(closes);
  EXPECT_TRUE(host.view->IsModified());
}

}  // namespace
