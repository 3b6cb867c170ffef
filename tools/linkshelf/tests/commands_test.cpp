// The editor's commands as a user runs them: the file commands through the file dialogs on real
// collection files, the clipboard, change, find, the context menus, help and the browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "gdi/gdi.h"
#include "credcipher/credcipher.h"
#include "dialogs.h"
#include "host.h"
#include "pel/regfixture.h"
#include "win32/owned.h"
#include "user/clipboard.h"
#include "user/commdlg.h"
#include "user/menus.h"
#include "user/resources.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using pel::testing::DialogScript;
using pel::testing::DialogStep;
using namespace linkshelf_test;

// The fixed text around every collection used here. It serves both to build input files and to
// state what a save must write, so a change to the written format has to be repeated here.
constexpr char kHead[] = "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n";
constexpr char kTail[] = "</DL>\r\n</HTML>\r\n";

// Splits at CR LF only, so a bare LF stays inside its line. Text after the last CR LF gets a
// marker: "a\r\nb" gives "a" and "b<no line end>", which makes a lost final line end show up in a
// comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

// The URL and title go in as they are, without escaping, so a fixture must not contain quotes or
// angle brackets of its own.
std::string Site(const std::string& url, const std::string& title) {
  return "<DT><A HREF=\"" + url + "\">" + title +
         "</A><PLSKIFF_LAYER=\"1\" PLSKIFF_SAMESITE=\"1\" PLSKIFF_PARENT=\"0\">\r\n";
}
// `inside` must already be complete lines, as Site and Folder return them; nesting the calls nests
// the lists. `kind` becomes the attribute name, so an expected text also fixes whether the folder
// is written as FOLDER or FOLDED.
std::string Folder(const std::string& name, const std::string& inside, const char* kind = "FOLDER") {
  return "<DT><H3 " + std::string(kind) + "=\"" + name + "\">" + name + "</H3>\r\n<DL>\r\n" + inside + "</DL>\r\n";
}
// A collapsed folder.
std::string Folded(const std::string& name, const std::string& inside) { return Folder(name, inside, "FOLDED"); }

// Gives "<missing>" for an absent key, an absent value and a value that does not fit, so a failed
// read cannot pass for an empty string. The size handed over is one byte short of the zeroed
// buffer, which keeps the text terminated even when the stored data has no terminator.
std::string RegString(HKEY root, const char* path, const char* name) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "<missing>";
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  const LONG rc = RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
  return rc == ERROR_SUCCESS ? value : "<missing>";
}

// Handles what is queued and returns as soon as the queue is empty; it never waits for a message
// that has yet to arrive.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// SendMessage returns only after the handler is done, including any modal dialog it ran. The queue
// is then emptied, so a check that follows also sees the effect of messages the handler posted.
void Command(Host& host, UINT id) {
  host.view->SendMessage(WM_COMMAND, id, 0);
  Pump();
}

// The zero timeout makes this a poll. The event is a manual-reset one, so it is reset here by
// hand: each call reports only what happened since the call before, and a call whose result is
// ignored serves to clear it.
bool Signalled(HANDLE event) {
  const bool on = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  ResetEvent(event);
  return on;
}

std::string Selected(Host& host) {
  HTREEITEM item = host.Tree().GetSelectedItem();
  return item ? static_cast<LPCSTR>(host.Tree().GetItemText(item)) : "<none>";
}

// The ASSERT leaves only this helper. A picture that cannot be saved fails the test, but the
// calling test or dialog step carries on.
void Png(HWND window, const std::string& name) {
  ASSERT_TRUE(pel::gdi::SaveWindowPng(window, pel::testing::BinPath("../linkshelf_" + name + ".png")));
}

// The manager's change event, created as the manager does.
struct ChangeEvent {
  // Manual reset and not signalled at first. NotifyCollectionChange sets the event but does not
  // create it, so a test that wants to see the signal has to hold one of these before it saves.
  pel::win32::UniqueHandle event{CreateEventA(nullptr, TRUE, FALSE, kChangeEvent)};
  // Copied from `event`, which must therefore stay declared above it; the handle is valid only as
  // long as this object lives.
  HANDLE handle = event.get();
};

// ---- files

TEST(FileCommands, SaveAsOpenAddFileSaveFolderAndChangeDefaultOnRealFiles) {
  ChangeEvent change;
  Scratch files;
  const std::string first = files.dir + "/first.htm", second = files.dir + "/second.htm",
                    folderFile = files.dir + "/folder.htm";
  Host host;
  pel::testing::WriteFile(host.path, kFolderAndSite);
  ASSERT_TRUE(DialogScript::Run({Pick("開く", host.path)}, [&] { Command(host, 57601); }));
  EXPECT_EQ(host.Caption(), "リンク集作成 - " + host.path);
  EXPECT_EQ(Outline(host.Tree()), (std::vector<std::string>{"リンク集", " A", "  t"}));

  // Save as: written, then the tree is what the file gives back; not the default collection.
  host.Tree().AddFolder(host.Tree().GetRootItem(), "B");
  // The folder was added on the tree itself and not by a view command, so the view is marked as
  // changed by hand. That gives the check after the save a flag to find cleared.
  host.view->SetModified(TRUE);
  ASSERT_TRUE(DialogScript::Run({Pick("名前を付けて保存", first)}, [&] { Command(host, 57604); }));
  EXPECT_EQ(Lines(pel::testing::ReadFile(first)),
            Lines(kHead + Folded("B", "") + Folder("A", Site("http://x/", "t")) + kTail));
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentPath()), first.c_str());
  EXPECT_EQ(host.Caption(), "リンク集作成 - " + first);
  EXPECT_FALSE(host.view->IsModified());
  EXPECT_FALSE(Signalled(change.handle));
  EXPECT_EQ(Outline(host.Tree()), (std::vector<std::string>{"リンク集", " B", " A", "  t"}));

  // Add a file: merged into the open collection, which is then changed.
  pel::testing::WriteFile(second, kHead + Folder("C", Site("http://c/", "c")) + kTail);
  ASSERT_TRUE(DialogScript::Run({Pick("ﾌｧｲﾙからﾘﾝｸ集に追加", second)}, [&] { Command(host, 32783); }));
  EXPECT_EQ(Outline(host.Tree()), (std::vector<std::string>{"リンク集", " B", " A", "  t", " C", "  c"}));
  EXPECT_TRUE(host.view->IsModified());

  // Save the selected folder: that folder alone; the collection being edited stays as it is.
  host.Tree().SelectItem(ItemNamed(host.Tree(), "C"));
  ASSERT_TRUE(DialogScript::Run({Pick("指定ﾌｫﾙﾀﾞ以下を保存", folderFile)}, [&] { Command(host, 32796); }));
  EXPECT_EQ(Lines(pel::testing::ReadFile(folderFile)), Lines(kHead + Folder("C", Site("http://c/", "c")) + kTail));
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentPath()), first.c_str());
  // Writing one folder elsewhere must not count as saving the collection. If it cleared the flag,
  // the merged folder C could be lost later without a question.
  EXPECT_TRUE(host.view->IsModified());
  EXPECT_FALSE(Signalled(change.handle));

  // Save as over the default collection: asked before overwriting, and the manager is told.
  ASSERT_TRUE(DialogScript::Run({Pick("名前を付けて保存", host.path), Answer(IDYES)}, [&] { Command(host, 57604); }));
  // The path written decides this, not the path that was open before, which was first.htm. Reading
  // the signal also clears it, so the next check on the event belongs to the change of the default
  // collection alone.
  EXPECT_TRUE(Signalled(change.handle));
  EXPECT_EQ(Lines(pel::testing::ReadFile(host.path)),
            Lines(kHead + Folded("B", "") + Folder("A", Site("http://x/", "t")) + Folder("C", Site("http://c/", "c")) +
                  kTail));

  // Change the default collection: stored, told, and the open collection stays.
  std::string okText;
  // The step is spelled out because the OK button's text and the picture have to be taken while
  // the dialog is open. It then borrows the action of a Pick, whose caption is left empty because
  // the dialog is already at hand.
  ASSERT_TRUE(DialogScript::Run({{"ﾃﾞﾌｫﾙﾄﾘﾝｸ集の変更", [&](HWND d) {
                                    okText = DialogScript::Text(d, IDOK);
                                    Png(d, "default_dialog");
                                    return Pick("", first).act(d);
                                  }}},
                                [&] { Command(host, 32800); }));
  EXPECT_EQ(okText, "指定(&O)");
  EXPECT_TRUE(Signalled(change.handle));
  EXPECT_STREQ(static_cast<LPCSTR>(host.Tree().GetCollectionPath()), first.c_str());
  // The registry is read directly as well, so the test does not rest on what the tree object
  // remembers.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", "Path"),
            first);
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentPath()), host.path.c_str());
}

TEST(FileCommands, NewAsksFirstAndAnUntitledCollectionIsSavedUnderAName) {
  ChangeEvent change;
  Host host;
  host.AddFolderAndSite();
  std::string question;
  ASSERT_TRUE(DialogScript::Run({Answer(IDCANCEL, &question)}, [&] { Command(host, 57600); }));
  EXPECT_EQ(question, "リンク集 \"" + host.path + "\"は変更されています。更新しますか？");
  // The root, folder A and site t are all still there after Cancel.
  EXPECT_EQ(Outline(host.Tree()).size(), 3u);
  // No lets the command go on without saving, so the changes are dropped and only the root is
  // left.
  ASSERT_TRUE(DialogScript::Run({Answer(IDNO)}, [&] { Command(host, 57600); }));
  EXPECT_EQ(Outline(host.Tree()), std::vector<std::string>{"リンク集"});
  EXPECT_TRUE(host.view->IsUntitled());
  EXPECT_EQ(host.Caption(), "リンク集作成 - 新規リンク集");

  // An untitled collection: the question names it, Yes saves under a name, Cancel there keeps it open.
  host.Tree().AddFolder(host.Tree().GetRootItem(), "N");
  host.view->SetModified(TRUE);
  // Starts as TRUE so that the FALSE expected below can only come from SaveModified.
  BOOL closes = TRUE;
  // The two steps answer two dialogs in turn: Yes to the question opens the save dialog, and that
  // one is cancelled. Nothing has been saved at that point, so SaveModified has to keep the window
  // open.
  ASSERT_TRUE(DialogScript::Run({Answer(IDYES, &question), {"名前を付けて保存", [](HWND d) {
                                                              DialogScript::Click(d, IDCANCEL);
                                                              return true;
                                                            }}},
                                [&] { closes = host.view->SaveModified(); }));
  EXPECT_EQ(question, "リンク集 \"新規リンク集\"は変更されています。保存しますか？");
  EXPECT_FALSE(closes);
  const std::string named = host.dir + "/named.htm";
  // The plain save command is used here, and it still asks for a file because the collection has
  // no name yet.
  ASSERT_TRUE(DialogScript::Run({Pick("名前を付けて保存", named)}, [&] { Command(host, 32798); }));
  EXPECT_EQ(Lines(pel::testing::ReadFile(named)), Lines(kHead + Folded("N", "") + kTail));
  EXPECT_FALSE(host.view->IsUntitled());
  // named.htm is not the default collection, so the manager is not told even though a file was
  // written.
  EXPECT_FALSE(Signalled(change.handle));

  // Nothing changed: save writes nothing.
  pel::testing::WriteFile(named, "untouched");
  // The marker text replaced a valid collection file, so even a save that wrote the same
  // collection again would be noticed.
  Command(host, 32798);
  EXPECT_EQ(pel::testing::ReadFile(named), "untouched");
}

// ---- clipboard and change

TEST(EditCommands, CutAndPasteMoveAnItemAndOnlyASaveTellsTheManager) {
  ChangeEvent change;
  Host host;
  host.AddFolderAndSite();
  ASSERT_EQ(host.view->SaveCollection(host.path.c_str()), SaveResult::kSaved);
  // The save to the default path has just set the event. It is cleared here so that the later
  // check sees only what cutting and pasting do.
  Signalled(change.handle);
  CLinkCollection& tree = host.Tree();
  HTREEITEM b = tree.AddFolder(tree.GetRootItem(), "B");
  tree.SelectItem(ItemNamed(tree, "t"));
  Command(host, 57635);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " A", " B"}));
  EXPECT_TRUE(host.view->IsModified());
  tree.SelectItem(b);
  EXPECT_TRUE(host.view->CanCommand(57637));
  Command(host, 57637);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " A", " B", "  t"}));
  // The site's record has to travel with the item: the URL is read from the pasted item, not from
  // the one that was cut.
  EXPECT_STREQ(static_cast<LPCSTR>(tree.SiteRecord(ItemNamed(tree, "t"))->url), "http://x/");
  // The system clipboard holds the URL; editing alone sets no event.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  // The expected text is the URL followed by a tab. A missing handle becomes an empty string, so
  // the comparison fails instead of reading through null. The clipboard keeps ownership of the
  // memory, which is why it is unlocked but not freed.
  EXPECT_STREQ(text ? static_cast<const char*>(GlobalLock(text)) : "", "http://x/\t");
  if (text) GlobalUnlock(text);
  CloseClipboard();
  EXPECT_FALSE(Signalled(change.handle));
  Command(host, 32798);
  EXPECT_TRUE(Signalled(change.handle));
  // Folder A stays in the file although its only site was moved away; an empty folder is written
  // with an empty list.
  EXPECT_EQ(Lines(pel::testing::ReadFile(host.path)),
            Lines(kHead + Folder("A", "") + Folder("B", Site("http://x/", "t")) + kTail));

  // Copy keeps the original; the root takes no site.
  tree.SelectItem(ItemNamed(tree, "t"));
  Command(host, 57634);
  tree.SelectItem(tree.GetRootItem());
  EXPECT_FALSE(host.view->CanCommand(57637));
  EXPECT_FALSE(host.view->CanCommand(57635));
  EXPECT_FALSE(host.view->CanCommand(57634));
  // A greyed command sent anyway does nothing, from the view or through the frame (a key).
  Command(host, 57637);
  // These go to the frame, which has to route them on to the view. The script is empty because
  // neither the add-site dialog nor the change dialog may open while the root is selected.
  ASSERT_TRUE(DialogScript::Run({}, [&] {
    host.frame->SendMessage(WM_COMMAND, 32771, 0);
    host.frame->SendMessage(WM_COMMAND, 32773, 0);
  }));
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " A", " B", "  t"}));
}

TEST(EditCommands, ChangeRenamesFoldersAndChangesSitesThroughTheDialogs) {
  Host host;
  host.AddFolderAndSite();
  CLinkCollection& tree = host.Tree();
  tree.AddFolder(tree.GetRootItem(), "B");
  tree.SelectItem(ItemNamed(tree, "A"));
  host.view->SetModified(FALSE);
  // Builds one scripted answer to the rename dialog: note the old name if asked, type the new one,
  // press OK. The new name is copied into the step, but `before` is a bare pointer, so its string
  // must outlive the run.
  auto rename = [](const std::string& name, std::string* before = nullptr) {
    return DialogStep{"ﾌｫﾙﾀﾞの変更", [name, before](HWND d) {
                        if (before) *before = DialogScript::Text(d, 1027);
                        DialogScript::Type(d, 1027, name);
                        DialogScript::Click(d, IDOK);
                        return true;
                      }};
  };
  std::string shown, message;
  // Its own name: nothing happens, no message.
  ASSERT_TRUE(DialogScript::Run({rename("A", &shown)}, [&] { Command(host, 32773); }));
  EXPECT_EQ(shown, "A");
  EXPECT_FALSE(host.view->IsModified());
  // The name of a folder beside it: refused.
  ASSERT_TRUE(DialogScript::Run({rename("B"), Answer(IDOK, &message)}, [&] { Command(host, 32773); }));
  EXPECT_EQ(message, "すでに同名のフォルダが登録されています。");
  EXPECT_FALSE(host.view->IsModified());
  // The blanks around C are typed on purpose. In the outline one leading blank marks the depth, so
  // " C" means the stored name is "C" and the dialog trimmed it.
  ASSERT_TRUE(DialogScript::Run({rename(" C ")}, [&] { Command(host, 32773); }));
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " C", "  t", " B"}));
  EXPECT_TRUE(host.view->IsModified());
  // Undo takes back the last rename, and the folder is called A again.
  Command(host, 32807);
  EXPECT_EQ(Outline(tree)[1], " A");

  // A site: the dialog comes filled; the new values are stored and the strip shows the URL.
  tree.SelectItem(ItemNamed(tree, "t"));
  std::string title, url, level;
  ASSERT_TRUE(DialogScript::Run({{"ｻｲﾄの変更", [&](HWND d) {
                                    title = DialogScript::Text(d, 1027);
                                    url = DialogScript::Text(d, 1036);
                                    level = DialogScript::Text(d, 1037);
                                    Png(d, "site_change");
                                    // "#" is not among the characters UrlHasForbiddenCharacter
                                    // refuses, so this URL is accepted; one with "?" would not be.
                                    DialogScript::Type(d, 1036, "http://y/#top");
                                    SetDlgItemTextA(d, 1037, "7");
                                    DialogScript::Check(d, 1040, false);
                                    DialogScript::Click(d, IDOK);
                                    return true;
                                  }}},
                                [&] { Command(host, 32773); }));
  EXPECT_EQ(title + " " + url + " " + level, "t http://x/ 1");
  const CSiteInfo* record = tree.SiteRecord(ItemNamed(tree, "t"));
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(static_cast<LPCSTR>(record->url), "http://y/#top");
  EXPECT_EQ(record->level, 7);
  EXPECT_EQ(record->sameSite, 0);
  EXPECT_EQ(record->parent, 1);
  // The selection did not move, so the strip must have been refreshed by the change itself.
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentUrl()), "http://y/#top");
}

TEST(EditCommands, DeleteAsksFirst) {
  Host host;
  host.AddFolderAndSite();
  // The rows share one tree and depend on their order. Three items remain after No, two once t is
  // deleted, and one, the root, once A is deleted. The wording differs too: only a folder's
  // question names it as a folder.
  const struct {
    const char* item;
    int answer;
    const char* question;
    size_t left;
  } cases[] = {{"A", IDNO, "フォルダ\"A\"を削除します。よろしいですか？", 3},
               {"t", IDYES, "\"t\"を削除します。よろしいですか？", 2},
               {"A", IDYES, "フォルダ\"A\"を削除します。よろしいですか？", 1}};
  for (const auto& c : cases) {
    host.Tree().SelectItem(ItemNamed(host.Tree(), c.item));
    std::string question;
    ASSERT_TRUE(DialogScript::Run({Answer(c.answer, &question)}, [&] { Command(host, 32774); }));
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(Outline(host.Tree()).size(), c.left) << c.item;
  }
}

// OK sent while it is greyed (Enter on an empty field) leaves each dialog open.
TEST(EditCommands, AGreyedOkClosesNoDialog) {
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
  const struct {
    UINT command;
    const char* caption;
  } cases[] = {{32772, "ﾌｫﾙﾀﾞの作成"}, {32771, "ｻｲﾄの追加"}, {32802, "ｱｲﾃﾑの検索"}};
  for (const auto& c : cases) {
    const auto before = Outline(host.Tree());
    bool stayed = false;
    // IDOK is sent to the dialog itself, since a greyed button would not take a click. The second
    // step waits for the same caption, so it finds its dialog only if the first step left it open;
    // it then checks that the window is still visible and cancels.
    ASSERT_TRUE(DialogScript::Run({{c.caption, [](HWND d) {
                                      SendMessageA(d, WM_COMMAND, IDOK, 0);
                                      return true;
                                    }},
                                   {c.caption, [&](HWND d) {
                                      stayed = IsWindowVisible(d) != FALSE;
                                      DialogScript::Click(d, IDCANCEL);
                                      return true;
                                    }}},
                                  [&] { Command(host, c.command); }))
        << c.caption;
    EXPECT_TRUE(stayed) << c.caption;
    EXPECT_EQ(Outline(host.Tree()), before) << c.caption;
    host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
  }
}

// ---- find

TEST(FindCommands, FindThenNextAndPreviousOverAFixture) {
  Host host;
  // Four of the five items match "abc" and "zzz" does not. The hits differ in case, in character
  // width and in where the text stands, so the search must ignore case and full-width forms and
  // look inside the name, for folders as well as sites.
  pel::testing::WriteFile(host.path, kHead + Folder("abc folder", Site("http://1/", "ABC one") + Site("http://2/", "zzz")) +
                                         Site("http://3/", "ＡＢＣ wide") + Site("http://4/", "x abc") + kTail);
  host.view->OpenCollection(host.path.c_str());
  // Until a search has been made there are no results to step through, so the command is greyed.
  EXPECT_FALSE(host.view->CanCommand(32805));
  std::string findText;
  ASSERT_TRUE(DialogScript::Run({{"ｱｲﾃﾑの検索", [&](HWND d) {
                                    Png(d, "find");
                                    DialogScript::Type(d, 1027, "abc");
                                    findText = DialogScript::Text(d, 1027);
                                    DialogScript::Click(d, IDOK);
                                    return true;
                                  }}},
                                [&] { Command(host, 32802); }));
  EXPECT_EQ(findText, "abc");
  EXPECT_TRUE(host.view->CanCommand(32805));
  EXPECT_TRUE(host.view->CanCommand(32804));
  EXPECT_EQ(Selected(host), "abc folder");
  // Each row goes on from where the one before left the search. Three steps forward reach the last
  // hit; a fourth keeps the selection and shows the message instead of wrapping round. The way
  // back ends the same way at the first hit.
  const struct {
    UINT command;
    const char* selected;
    bool message;
  } steps[] = {{32805, "ABC one", false},   {32805, "ＡＢＣ wide", false}, {32805, "x abc", false},
               {32805, "x abc", true},      {32804, "ＡＢＣ wide", false}, {32804, "ABC one", false},
               {32804, "abc folder", false}, {32804, "abc folder", true}};
  for (const auto& s : steps) {
    std::string message;
    // A message step is scripted only in the rows that expect one.
    const bool ran = DialogScript::Run(s.message ? std::vector<DialogStep>{Answer(IDOK, &message)} : std::vector<DialogStep>{},
                                       [&] { Command(host, s.command); });
    EXPECT_TRUE(ran) << s.command << " " << s.selected;
    EXPECT_EQ(Selected(host), s.selected) << s.command;
    EXPECT_EQ(message, s.message ? "検索対象が見つかりませんでした。" : "") << s.command << " " << s.selected;
  }
  // A result deleted since the search is passed over.
  host.Tree().DeleteLinkItem(ItemNamed(host.Tree(), "ABC one"));
  // After the table the search stands on its first hit, so the next one would be the deleted item.
  // The command has to go on from there to the wide one.
  host.Tree().SelectItem(ItemNamed(host.Tree(), "abc folder"));
  Command(host, 32805);
  EXPECT_EQ(Selected(host), "ＡＢＣ wide");

  // No hit: the message, and the root stays selected.
  std::string message;
  ASSERT_TRUE(DialogScript::Run({{"ｱｲﾃﾑの検索", [](HWND d) {
                                    DialogScript::Type(d, 1027, "none");
                                    DialogScript::Click(d, IDOK);
                                    return true;
                                  }},
                                 Answer(IDOK, &message)},
                                [&] { Command(host, 32802); }));
  EXPECT_EQ(message, "検索対象が見つかりませんでした。");
  EXPECT_EQ(Selected(host), "リンク集");
}

// ---- help

TEST(HelpCommands, EachDialogAsksForItsTopic) {
  // The expected help file below is built from this value: C:\Lwhf followed by
  // \boxkeeper.hlp>Proc1.
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, kSetupFolderKey, "Lwhf", "C:\\Lwhf");
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
  // Button 9 is the standard Help button id. The dialog is cancelled afterwards, so no case alters
  // the tree the next one uses.
  auto help = [](const char* caption) {
    return DialogStep{caption, [](HWND d) {
                        DialogScript::ClickNow(d, 9);
                        DialogScript::Click(d, IDCANCEL);
                        return true;
                      }};
  };
  // A null caption marks the command that asks for help without opening a dialog; it gets an empty
  // script.
  const struct {
    UINT command;
    const char* caption;
    ULONG_PTR topic;
  } cases[] = {{57670, nullptr, 3017},         {32772, "ﾌｫﾙﾀﾞの作成", 3019}, {32773, "ﾌｫﾙﾀﾞの変更", 3021},
               {32771, "ｻｲﾄの追加", 3018},     {32802, "ｱｲﾃﾑの検索", 3069}};
  for (const auto& c : cases) {
    // The record of help calls is cleared for each case, so finding exactly one call ties the
    // topic to this command.
    pel::user::ClearWinHelpCalls();
    host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
    ASSERT_TRUE(DialogScript::Run(c.caption ? std::vector<DialogStep>{help(c.caption)} : std::vector<DialogStep>{},
                                  [&] { Command(host, c.command); }));
    const auto calls = pel::user::WinHelpCalls();
    ASSERT_EQ(calls.size(), 1u) << c.topic;
    EXPECT_EQ(calls[0].file, "C:\\Lwhf\\boxkeeper.hlp>Proc1");
    EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, c.topic);
  }
  // The site dialog changing a site.
  pel::user::ClearWinHelpCalls();
  // The change command is the same as for folder A above. The selected item decides which dialog
  // opens and so which topic is asked for, here 3020 instead of 3021.
  host.Tree().SelectItem(ItemNamed(host.Tree(), "t"));
  ASSERT_TRUE(DialogScript::Run({help("ｻｲﾄの変更")}, [&] { Command(host, 32773); }));
  ASSERT_EQ(pel::user::WinHelpCalls().size(), 1u);
  EXPECT_EQ(pel::user::WinHelpCalls()[0].data, 3020u);
}

TEST(HelpCommands, TheAboutBoxShows) {
  Host host;
  bool shown = false;
  ASSERT_TRUE(DialogScript::Run({{"ﾊﾞｰｼﾞｮﾝ情報", [&](HWND d) {
                                    shown = true;
                                    Png(d, "about");
                                    DialogScript::Click(d, IDOK);
                                    return true;
                                  }}},
                                [&] {
                                  // The dialog is constructed directly and not through the frame's
                                  // command, so this covers the box itself and not its menu entry.
                                  CAboutDlg about(host.frame);
                                  about.DoModal();
                                }));
  EXPECT_TRUE(shown);
}

}  // namespace

namespace {

// A stand-in for the desktop's opener on PATH, recording its arguments as "[word]" each.
struct Opener : Scratch {
  std::string bin = dir + "/bin", record = dir + "/opened", oldPath;
  explicit Opener(bool present = true) {
    mkdir(bin.c_str(), 0700);
    if (present) {
      // The script writes to a temporary name and renames it when it is done. Opened looks for the
      // final name, so it can never read a record that is only half written.
      pel::testing::WriteFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + record +
                                                     ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
      chmod((bin + "/xdg-open").c_str(), 0700);
    }
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    SetPath(present ? bin + ":" + oldPath : bin);
  }
  ~Opener() { SetPath(oldPath); }
  // Sets the variable through the Windows call and through the C library, so a lookup by either
  // way finds the same PATH. The destructor uses it too, to put the old value back.
  static void SetPath(const std::string& path) {
    SetEnvironmentVariableA("PATH", path.c_str());
    setenv("PATH", path.c_str(), 1);
  }
  // What the opener was given, once it has run (empty when it did not run within the wait).
  std::string Opened(int waitMs) {
    // The opener runs as a separate process, so its record is polled for every 20 ms. The wait
    // ends as soon as the file is there and waitMs is only the upper limit.
    for (int waited = 0; access(record.c_str(), F_OK) != 0 && waited < waitMs; waited += 20) usleep(20000);
    if (access(record.c_str(), F_OK) != 0) return "";
    std::string words = pel::testing::ReadFile(record);
    // Removing the record makes the next call wait for a new launch. Without this, a second launch
    // would seem to have happened because of the first one's file.
    unlink(record.c_str());
    return words;
  }
};

HTREEITEM AddSite(CLinkCollection& tree, HTREEITEM parent, const char* title, const char* url) {
  CSiteInfo info;
  info.url = url;
  return tree.AddSite(parent, title, info);
}

TEST(Browser, OpensHttpHttpsAndFtpUrlsAsOneWordAndNothingElse) {
  // Declared before the host, so PATH is already changed when the window is created and is put
  // back only after the host is gone.
  Opener opener;
  Host host;
  CLinkCollection& tree = host.Tree();
  HTREEITEM a = tree.AddFolder(tree.GetRootItem(), "A");
  tree.SelectItem(a);
  EXPECT_FALSE(host.view->CanCommand(32777));
  // The first URL holds characters a shell would act on; getting it back as one bracketed word
  // shows it arrived as a single argument. The upper-case scheme checks that case is ignored, and
  // "-h" would be an option to the opener and not an address.
  const struct {
    const char* url;
    bool opened;
  } cases[] = {{"http://x/a&b=c;d$(id)", true}, {"HTTPS://x/", true},         {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},  {"ftp://x/file", true},      {"-h", false}};
  for (const auto& c : cases) {
    HTREEITEM site = AddSite(tree, a, c.url, c.url);
    tree.SelectItem(site);
    // The command is enabled even for a URL that will be refused: the scheme is judged when the
    // command runs, and a refusal is told by a message.
    EXPECT_TRUE(host.view->CanCommand(32777)) << c.url;
    std::string message;
    ASSERT_TRUE(DialogScript::Run(c.opened ? std::vector<DialogStep>{} : std::vector<DialogStep>{Answer(IDOK, &message)},
                                  [&] { Command(host, 32777); }))
        << c.url;
    // That nothing was opened can only be shown by waiting, so a refused URL costs the full 300
    // ms. An accepted one may take up to ten seconds but usually ends early.
    EXPECT_EQ(opener.Opened(c.opened ? 10000 : 300), c.opened ? "[" + std::string(c.url) + "]" : "") << c.url;
    EXPECT_EQ(message.empty(), c.opened) << c.url;
  }
  // The strip's button does the same.
  tree.SelectItem(ItemNamed(tree, "HTTPS://x/"));
  HWND button = GetDlgItem(host.view->UrlPane(), 0);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(IsWindowEnabled(button));
  // This is the notification a button sends its parent when clicked. It goes to the strip, whose
  // OnCommand has to pass the launch on to the view.
  SendMessageA(host.view->UrlPane(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(opener.Opened(10000), "[HTTPS://x/]");
  // Return on the button.
  SendMessageA(button, WM_KEYDOWN, 0x0D, 0);
  // Opened removed the record of the click above, so this one can only come from a second launch
  // caused by the key.
  EXPECT_EQ(opener.Opened(10000), "[HTTPS://x/]");
}

TEST(Browser, WithoutAnOpenerTheCommandAndTheButtonAreGreyed) {
  Opener none(false);
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "t"));
  EXPECT_FALSE(host.view->BrowserFound());
  EXPECT_FALSE(host.view->CanCommand(32777));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(host.view->UrlPane(), 0)));
  // The URL is still shown although there is nothing to open it with.
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentUrl()), "http://x/");
}

// ---- context menus

// Opens the context menu with `open` and notes its commands and whether each is enabled; `key`
// is then given to the menu (Esc closes it, a mnemonic chooses).
std::vector<std::pair<UINT, bool>> MenuOf(Host& host, const std::function<void()>& open, WPARAM key = 0,
                                          const char* png = nullptr) {
  std::vector<std::pair<UINT, bool>> items;
  // EXPECT is used because an ASSERT cannot leave a function that returns a value. The caption "*"
  // accepts any window, so the step turns down every one that is not of the popup menu class.
  EXPECT_TRUE(DialogScript::Run({{"*", [&](HWND popup) {
                                    char cls[16] = {};
                                    GetClassNameA(popup, cls, sizeof cls);
                                    if (std::string(cls) != POPUPMENU_CLASS) return false;
                                    // The commands come from what the host frame noted about the
                                    // menu, not from the popup window. Entries with id 0 are left
                                    // out, as they are no commands.
                                    for (const auto& item : host.frame->items)
                                      if (item.first != 0) items.push_back(item);
                                    if (png) Png(popup, png);
                                    // The key is posted and not sent, so the menu's own loop picks
                                    // it up once this step has returned.
                                    if (key)
                                      PostMessageA(popup, WM_CHAR, key, 0);
                                    else
                                      PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
                                    return true;
                                  }}},
                                open));
  Pump();
  return items;
}

TEST(ContextMenus, EachKindOfItemGetsItsMenuWithTheCommandsGreyedByTheSelection) {
  Opener opener;
  Host host;
  host.AddFolderAndSite();
  CLinkCollection& tree = host.Tree();
  // Setting up the folder and site left steps that could be undone. With the history cleared, undo
  // (32807) is expected to be greyed in all three menus.
  tree.ClearHistory();
  using Items = std::vector<std::pair<UINT, bool>>;
  // The lists are compared by order as well as by state. The root has six commands; folder A and
  // site t have ten each. Sorting (32775) is offered for the root and the folder, and opening the
  // browser (32777) for the site alone.
  const struct {
    const char* item;
    Items expected;
  } cases[] = {
      {"リンク集", {{32807, false}, {57635, false}, {57634, false}, {57637, false}, {32772, true}, {32775, true}}},
      {"A",
       {{32807, false}, {57635, true}, {57634, true}, {57637, false}, {32771, true}, {32772, true}, {32773, true},
        {32774, true}, {32775, true}, {32776, true}}},
      {"t",
       {{32807, false}, {57635, true}, {57634, true}, {57637, false}, {32771, true}, {32772, true}, {32773, true},
        {32774, true}, {32776, true}, {32777, true}}},
  };
  for (const auto& c : cases) {
    tree.SelectItem(ItemNamed(tree, c.item));
    EXPECT_EQ(MenuOf(host, [&] { Command(host, 32810); }, 0, c.item[0] == 't' ? "menu_site" : nullptr), c.expected)
        << c.item;
  }
  // After a copy, paste is offered for a folder; after an edit, undo.
  tree.SelectItem(ItemNamed(tree, "t"));
  Command(host, 57634);
  tree.SelectItem(ItemNamed(tree, "A"));
  Items folder = MenuOf(host, [&] { Command(host, 32810); });
  ASSERT_EQ(folder.size(), 10u);
  // Entry 3 is paste (57637), which was greyed in the table above and is enabled now that a site
  // has been copied. The check on the size keeps this index inside the list.
  EXPECT_TRUE(folder[3].second);
  // A right click on an item selects it and shows its menu; a choice reaches the view.
  RECT rect{};
  HTREEITEM root = tree.GetRootItem();
  // TRUE asks for the rectangle of the item's text instead of the whole row, so its centre is sure
  // to lie on the item when the click is sent there.
  ASSERT_TRUE(tree.GetItemRect(root, &rect, TRUE));
  // Cleared so that the flag found set at the end comes from the choice made in the menu. The
  // letter o passed below is the mnemonic that chooses sorting.
  host.view->SetModified(FALSE);
  Items rootMenu = MenuOf(
      host, [&] { tree.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)); },
      'o');
  EXPECT_EQ(rootMenu.size(), 6u);
  EXPECT_EQ(Selected(host), "リンク集");
  EXPECT_TRUE(host.view->IsModified());  // sorted through the menu
}

// The editor as drawn: the tree with a selected site and the strip with its URL and button.
TEST(ContextMenus, TheWindowAsDrawn) {
  // With an opener on PATH the strip's button is enabled, and the picture shows it that way.
  Opener opener;
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "t"));
  host.frame->ShowWindow(SW_SHOW);
  // Lets the window handle its pending messages, painting among them, before the picture is taken.
  Pump();
  Png(host.frame->m_hWnd, "window");
}

}  // namespace

namespace {

// ---- web search

// The stand-in web search object registered, its folder named to it; the access manager beside
// the program answers whether it dials by itself.
struct WebSearch : Scratch {
  std::string pages = dir + "/pages", answer = dir + "/answer", record = dir + "/domodal";
  explicit WebSearch(bool registered = true) {
    setenv("LINKSHELF_FAKE_WS", dir.c_str(), 1);
    if (registered) {
      // Registration runs the program that users would run, in its silent mode. EXPECT is used
      // because an ASSERT cannot be used in a constructor.
      EXPECT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", PEL_FAKE_WEBSEARCH}));
    }
  }
  ~WebSearch() { unsetenv("LINKSHELF_FAKE_WS"); }
  std::vector<std::string> Given() {
    // No record gives an empty list, which tells a web search that never ran from one that was
    // given empty values.
    return access(record.c_str(), F_OK) == 0 ? Lines2(pel::testing::ReadFile(record)) : std::vector<std::string>{};
  }
  // Splits at a bare LF, unlike Lines, and keeps empty lines, so settings that were handed over
  // blank still count.
  static std::vector<std::string> Lines2(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

constexpr char kAccessKey[] = "Software\\Pellucrane\\Common\\ZadezaVoriviz";
constexpr char kCollectorKey[] = "SOFTWARE\\Pellucrane\\Deepskiff";

TEST(WebSearchCommand, AddsTheChosenPagesInOrderToTheFolderAndRefusesABadUrl) {
  WebSearch ws;
  pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, kAccessKey, "DialupConnect", 2);  // the access manager dials by itself
  // Each row is URL, title and summary, separated by tabs. The second URL contains a blank and
  // must be refused, the third row has no title, and the backslash and n in its summary stand for
  // a line break.
  pel::testing::WriteFile(ws.pages, "http://a/\tA page\tsum a\nhttp://b/ c\tbad\t\nhttp://c/\t\tsum\\nc\n");
  Host host;
  host.AddFolderAndSite();
  CLinkCollection& tree = host.Tree();
  tree.SelectItem(ItemNamed(tree, "t"));
  host.view->SetModified(FALSE);
  std::string message;
  ASSERT_TRUE(DialogScript::Run({Answer(IDOK, &message)}, [&] { Command(host, 32776); }));
  EXPECT_EQ(message, "サイト\"bad\"は、URLに使用できない文字を使用しました。");
  // The folder handed over is A although site t is selected: the target is the folder around the
  // site. The zeros and blanks are the cleared dial-up settings, because the access manager dials
  // by itself here.
  EXPECT_EQ(ws.Given(), (std::vector<std::string>{"A", "Web検索", "0 0 0 0", "", "", ""}));
  // The refused page is skipped without ending the import. The third page takes its URL as its
  // name because its title is empty.
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " A", "  A page", "  http://c/", "  t"}));
  const CSiteInfo* a = tree.SiteRecord(ItemNamed(tree, "A page"));
  ASSERT_NE(a, nullptr);
  // The last three digits are the level 1, sameSite 1 and parent 0, run together as "110".
  EXPECT_EQ(std::string(a->url) + "|" + static_cast<LPCSTR>(a->summary) + "|" + std::to_string(a->level) +
                std::to_string(a->sameSite) + std::to_string(a->parent),
            "http://a/|sum a|110");
  // A line break of a summary is stored as CR LF.
  EXPECT_STREQ(static_cast<LPCSTR>(tree.SiteRecord(ItemNamed(tree, "http://c/"))->summary), "sum\r\nc");
  EXPECT_TRUE(host.view->IsModified());
  // The strip follows the last page added, not the site that was selected before.
  EXPECT_STREQ(static_cast<LPCSTR>(host.view->CurrentUrl()), "http://c/");
  // Each page is its own step of the history: undo takes the last away.
  Command(host, 32807);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"リンク集", " A", "  A page", "  t"}));

  // Cancelled: nothing is added. The root offers no web search.
  pel::testing::WriteFile(ws.answer, "2");
  // The answer 2 is the value of IDCANCEL. A is selected again so that the command has a folder to
  // work on.
  tree.SelectItem(ItemNamed(tree, "A"));
  Command(host, 32776);
  EXPECT_EQ(Outline(tree).size(), 4u);
  tree.SelectItem(tree.GetRootItem());
  EXPECT_FALSE(host.view->CanCommand(32776));
}

// The collector's dial-up settings and the stored login reach the web search.
TEST(WebSearchCommand, HandsOverTheCollectorsDialupSettings) {
  WebSearch ws;
  pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, kAccessKey, "DialupConnect", 0);
  pel::testing::SetRegDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDialup", 1);
  pel::testing::SetRegDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDisconnect", 0);
  pel::testing::SetRegString(HKEY_CURRENT_USER, kCollectorKey, "DialEntry", "work");
  // The login is stored as two sealed blobs under a subkey named after the dial entry, here
  // "work". The plain "taro" and "secret" expected at the end show that the view found the subkey
  // through DialEntry and unsealed both.
  uint8_t id[credcipher::kUserBlobSize], pw[credcipher::kPasswordBlobSize];
  ASSERT_TRUE(credcipher::SealCredentialPair("taro", "secret", 77, id, pw));
  pel::win32::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff\\work", 0, nullptr, 0, KEY_WRITE, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key.get(), "ID", 0, REG_BINARY, id, sizeof id);
  RegSetValueExA(key.get(), "PW", 0, REG_BINARY, pw, sizeof pw);
  pel::testing::WriteFile(ws.answer, "2");
  // The window is created only after all the settings are in the registry, because the view reads
  // them when it is created.
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
  Command(host, 32776);
  // The dialog was cancelled, so this looks only at what was handed over. Compared with the search
  // above, two of the four flags are now set and the last three lines are filled.
  EXPECT_EQ(ws.Given(), (std::vector<std::string>{"A", "Web検索", "0 1 1 0", "taro", "secret", "work"}));
}

TEST(WebSearchCommand, WithoutTheObjectNothingHappens) {
  WebSearch ws(false);
  Host host;
  host.AddFolderAndSite();
  host.Tree().SelectItem(ItemNamed(host.Tree(), "A"));
  host.view->SetModified(FALSE);
  Command(host, 32776);
  // The command must come back quietly when the object cannot be created: the collection stays
  // unchanged and nothing is recorded.
  EXPECT_FALSE(host.view->IsModified());
  EXPECT_TRUE(ws.Given().empty());
}

}  // namespace
