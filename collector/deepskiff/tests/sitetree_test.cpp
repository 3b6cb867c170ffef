// The site tree's contents: URLs entering it (box, paste, dropped bookmark files), the URLs a
// crawl takes, and the URL-list file written, parsed by python3's html.parser and read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "askdialog.h"
#include "sitetree.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "support.h"
#include "user/user.h"

using namespace deepskiff;
using deepskiff_test::Exists;

namespace {

// "text:image" per item, children in braces.
std::string Dump(HWND tree, HTREEITEM first) {
  std::string out;
  for (HTREEITEM i = first; i; i = TreeNext(tree, TVGN_NEXT, i)) {
    if (!out.empty()) out += " ";
    out += TreeItemText(tree, i) + ":" + std::to_string(TreeItemImage(tree, i));
    HTREEITEM child = TreeNext(tree, TVGN_CHILD, i);
    if (child || IsFolderImage(TreeItemImage(tree, i))) out += "{" + Dump(tree, child) + "}";
  }
  return out;
}

struct SiteTree : ::testing::Test {
  HWND top = nullptr, tree = nullptr;
  pel::testing::ScratchDir dir{"sitetree"};
  void SetUp() override {
    InitCommonControls();
    top = deepskiff_test::TopWindow("SiteTreeTop", 300, 300);
    tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, 0, 0, 300, 300, top,
                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && tree);
  }
  void TearDown() override { DestroyWindow(top); }
  std::string All() { return Dump(tree, TreeNext(tree, TVGN_ROOT, nullptr)); }
  void Select(HTREEITEM item) { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }
  void Clear() { SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }
};

TEST_F(SiteTree, BukuExportDroppedLoadsDefaultImagesAndOnlyOnce) {
  if (access("/usr/bin/buku", X_OK) != 0) GTEST_SKIP() << "buku is not installed";
  std::vector<std::string> env = {"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path(), "PATH=/usr/bin:/bin"};
  pel::testing::RunOptions opt;
  opt.environment = &env;
  opt.feedInput = true;
  for (const std::vector<std::string>& add :
       {std::vector<std::string>{"-a", "http://example.com/a", "news,tech", "--title", "A"},
        {"-a", "http://example.com/b?x=1&y=2", "--title", "B"},
        {"-a", "ftp://example.org/pub/", "--title", "C"}}) {
    std::vector<std::string> argv = {"/usr/bin/buku", "--nostdin"};
    argv.insert(argv.end(), add.begin(), add.end());
    ASSERT_EQ(pel::testing::RunCaptured(argv, dir.path(), opt).code, 0);
  }
  const std::string file = dir / "marks.html";
  ASSERT_EQ(pel::testing::RunCaptured({"/usr/bin/buku", "--nostdin", "-e", file}, dir.path(), opt).code, 0);

  // Dropped on the window as a user drops it.
  DragAcceptFiles(top, TRUE);
  const char* names[] = {file.c_str()};
  const std::string want =
      "buku bookmarks:4{http://example.com/a:0 http://example.com/b?x=1&y=2:0 ftp://example.org/pub/:0}";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(PelDropFiles(tree, names, 1, POINT{10, 10}));
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, top, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    EXPECT_EQ(LoadDroppedLists(tree, reinterpret_cast<HDROP>(m.wParam)), 1);
    EXPECT_EQ(All(), want) << "round " << round;
  }
}

TEST_F(SiteTree, UrlsGoToTheSelectedPlaceOnce) {
  // Pasted text: CR LF pieces starting with a scheme; a blank-led piece is none.
  EXPECT_EQ(AddPastedUrls(tree, "http://a/\r\n ftp://skip/\r\ngopher://g/\r\nfile:///c:/x.htm\r\nmailto:x@y"), 3);
  EXPECT_EQ(AddPastedUrls(tree, "http://a/\r\n"), 0);
  HTREEITEM off = InsertTreeItem(tree, nullptr, "off", kImageFolder | kImageOwnOff);
  HTREEITEM on = InsertTreeItem(tree, nullptr, "on", kImageFolder);
  Select(off);
  HTREEITEM under = AddUrlToSiteTree(tree, "http://u/");
  ASSERT_TRUE(under);
  EXPECT_EQ(TreeItemImage(tree, under), kImageUnderOff);  // into a folder that is not taken
  Select(under);  // a URL: into its folder
  EXPECT_TRUE(AddUrlToSiteTree(tree, "http://v/"));
  EXPECT_FALSE(AddUrlToSiteTree(tree, "http://u/"));
  Select(on);
  EXPECT_TRUE(AddUrlToSiteTree(tree, "http://u/"));  // the same text in another folder
  EXPECT_FALSE(AddUrlToSiteTree(tree, std::string(kMaxItemText + 1, 'h')));
  EXPECT_EQ(All(), "http://a/:0 gopher://g/:0 file:///c:/x.htm:0 off:6{http://u/:1 http://v/:1} on:4{http://u/:0}");
  EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(off), TVIS_EXPANDED), TVIS_EXPANDED);

  std::vector<std::string> taken;
  CollectCheckedUrls(tree, &taken);
  EXPECT_EQ(taken, (std::vector<std::string>{"http://a/", "gopher://g/", "file:///c:/x.htm", "http://u/"}));
}

TEST_F(SiteTree, ListFileIsWellFormedAndReadsBackTheSameTree) {
  HTREEITEM a = InsertTreeItem(tree, nullptr, "Sites & \"more\" <b>", kImageFolder);
  InsertTreeItem(tree, a, "http://h/q?a=1&b=\"2\"<x>", 0);
  HTREEITEM sub = InsertTreeItem(tree, a, "\x93\xfa\x96\x7b", kImageFolder | kImageOwnOff);  // CP932 "日本"
  InsertTreeItem(tree, sub, "http://in/", kImageUnderOff);
  InsertTreeItem(tree, sub, "empty", kImageFolder | kImageUnderOff);
  InsertTreeItem(tree, nullptr, "http://odd/", kImageUnderOff | kImageOwnOff);  // odd at the root
  InsertTreeItem(tree, nullptr, "odd folder", kImageFolder | kImageUnderOff);
  const std::string before = All();

  const std::string path = dir / "KeelMark.htm";
  ASSERT_TRUE(SaveUrlList(tree, path));
  const std::string text = pel::testing::ReadFile(path);
  EXPECT_EQ(text.rfind("<!DOCTYPE Deepskiff-HTMLoutput-file>\r\n<HTML>\r\n<H1>Deepskiff URL List</H1><p>\r\n<DL>\r\n", 0), 0u);
  EXPECT_NE(text.find("<DT><A HREF=\"http://h/q?a=1&amp;b=&quot;2&quot;&lt;x&gt;\">"), std::string::npos) << text;

  // A browser's parser sees the same URLs and folder names.
  const std::string script = dir / "parse.py";
  pel::testing::WriteFile(script,
                          "import sys, html.parser\n"
                          "class P(html.parser.HTMLParser):\n"
                          "  h3 = False\n"
                          "  def handle_starttag(self, tag, attrs):\n"
                          "    if tag == 'a': print('A', dict(attrs)['href'])\n"
                          "    if tag == 'h3': self.h3 = True; print('F', dict(attrs)['folder'])\n"
                          "  def handle_endtag(self, tag):\n"
                          "    if tag == 'h3': self.h3 = False\n"
                          "  def handle_data(self, d):\n"
                          "    if self.h3: print('T', d)\n"
                          "p = P(); p.feed(open(sys.argv[1], encoding='cp932').read())\n");
  pel::testing::ProgramRun run = pel::testing::RunCaptured({"/usr/bin/python3", script, path}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "F Sites & \"more\" <b>\nT Sites & \"more\" <b>\nA http://h/q?a=1&b=\"2\"<x>\n"
            "F \xe6\x97\xa5\xe6\x9c\xac\nT \xe6\x97\xa5\xe6\x9c\xac\nA http://in/\nF empty\nT empty\n"
            "A http://odd/\nF odd folder\nT odd folder\n");

  Clear();
  ASSERT_EQ(LoadUrlList(tree, path), 1);
  std::string expected = before;
  expected.replace(expected.find("http://odd/:3"), 13, "http://odd/:2");
  expected.replace(expected.find("odd folder:5"), 12, "odd folder:4");
  EXPECT_EQ(All(), expected);

  // Saving again keeps the former file as ".bak"; an empty tree writes nothing and succeeds;
  // the list of the view's end is deleted for an empty tree.
  ASSERT_TRUE(SaveUrlList(tree, path));
  EXPECT_EQ(pel::testing::ReadFile(path + ".bak"), text);
  EXPECT_FALSE(Exists(path + ".tmp"));
  EXPECT_FALSE(SaveUrlList(tree, dir / "none/KeelMark.htm"));
  Clear();
  EXPECT_TRUE(SaveUrlList(tree, dir / "new.htm"));
  EXPECT_FALSE(Exists(dir / "new.htm"));
  EXPECT_TRUE(SaveOrDeleteUrlList(tree, path));
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(LoadUrlList(tree, path), 0);
  // Its place is below the state root.
  const char* home = getenv("PELLUCRANE_HOME");
  ASSERT_TRUE(home);
  EXPECT_EQ(UrlListPath().compare(0, strlen(home), home), 0);
}

TEST_F(SiteTree, ReaderLinesAndAttributeValues) {
  struct Case {
    const char* file;
    const char* tree;
  } cases[] = {
      // A line holding both: the folder first, then the URL beside it.
      {"<DL>\r\n<DT><H3 FOLDER=\"f\">f</H3><A HREF=\"http://x/\">x</A>\r\n</DL>", "f:4{} http://x/:0"},
      // KEELCHECK mapped to the item's kind; values out of range give the default.
      {"<DL>\r\n<DT><H3>g</H3><KEELCHECK=\"2\">\r\n<DL>\r\n<DT><A HREF=\"http://y/\"><KEELCHECK = \"7\">\r\n"
       "<DT><A HREF=http://z/><KEELCHECK=\"3\">\r\n<DT><A HREF=\"http://w/\"><KEELCHECK=\"-9\">\r\n</DL>\r\n",
       "g:4{http://y/:0 http://z/:3 http://w/:0}"},
      // No value: another character before "=", mail and news links; backslashes removed; a
      // scheme without "//" loses itself.
      {"<DT><A HREF:\"http://no/\">\r\n<A HREF=\"mailto:a@b\">\r\n<A HREF=\"news:c\">\r\n"
       "<A HREF=\\\"http://back\\slash/\">\r\n<A HREF=\"http:rel.htm\">\r\n<A HREF=\"ftp://&amp;x\">",
       "http://backslash/:0 rel.htm:0 ftp://&x:0"},
      // "</DL>" at the root stays at the root; an empty folder name is no folder.
      {"</DL>\r\n</DL>\r\n<H3></H3>\r\n<H3>\r\n<A HREF=\"http://r/\">", "http://r/:0"},
  };
  for (const Case& c : cases) {
    Clear();
    LoadUrlListText(tree, c.file);
    EXPECT_EQ(All(), c.tree) << c.file;
  }
}

TEST_F(SiteTree, ReaderBoundsLinesItemsAndDepth) {
  std::string deep = "<DL>\r\n";
  for (int i = 0; i < kMaxListDepth + 20; ++i) deep += "<DT><H3>d</H3>\r\n<DL>\r\n";
  deep += "<DT><A HREF=\"http://deep/\">\r\n";
  for (int i = 0; i < kMaxListDepth + 20; ++i) deep += "</DL>\r\n";
  deep += "<DT><A HREF=\"http://after/\">\r\n<A HREF=\"http://" + std::string(kMaxListLine, 'l') + "/\">\r\n";
  deep += "<A HREF=\"http://" + std::string(kMaxItemText, 'u') + "/\">\r\n";
  LoadUrlListText(tree, deep);
  int depth = 0;
  HTREEITEM item = TreeNext(tree, TVGN_ROOT, nullptr);
  while (HTREEITEM child = TreeNext(tree, TVGN_CHILD, item)) {
    item = child;
    ++depth;
  }
  EXPECT_EQ(depth, kMaxListDepth);  // the rest of the nest stays beside the deepest folder
  EXPECT_EQ(TreeItemText(tree, item), "d");
  EXPECT_EQ(TreeItemText(tree, TreeNext(tree, TVGN_NEXT, item)), "http://deep/");
  // The closing lines of the flattened levels do not climb past the top.
  HTREEITEM root2 = TreeNext(tree, TVGN_NEXT, TreeNext(tree, TVGN_ROOT, nullptr));
  ASSERT_TRUE(root2);
  EXPECT_EQ(TreeItemText(tree, root2), "http://after/");
  EXPECT_FALSE(TreeNext(tree, TVGN_NEXT, root2));  // the over-long line and URL were not taken

  Clear();
  std::string many;
  for (size_t i = 0; i < kMaxListItems + 10; ++i) many += "<A HREF=\"http://h/" + std::to_string(i) + "\">\n";
  LoadUrlListText(tree, many);
  EXPECT_EQ(static_cast<size_t>(SendMessageA(tree, TVM_GETCOUNT, 0, 0)), kMaxListItems);
}

TEST_F(SiteTree, FolderSwitchesRestoreEveryUrlsOwnState) {
  HTREEITEM f = InsertTreeItem(tree, nullptr, "f", kImageFolder);
  HTREEITEM on = InsertTreeItem(tree, f, "http://on/", 0);
  InsertTreeItem(tree, f, "http://off/", kImageOwnOff);
  HTREEITEM sub = InsertTreeItem(tree, f, "sub", kImageFolder);
  InsertTreeItem(tree, sub, "http://s/", kImageOwnOff);
  HTREEITEM subOff = InsertTreeItem(tree, f, "suboff", kImageFolder | kImageOwnOff);
  HTREEITEM deep = InsertTreeItem(tree, subOff, "http://d/", kImageUnderOff);
  const std::string before = All();
  EXPECT_EQ(CountTakenUrls(tree), 1);

  ClickItemIcon(tree, f);
  EXPECT_EQ(All(), "f:6{http://on/:1 http://off/:3 sub:5{http://s/:3} suboff:7{http://d/:1}}");
  EXPECT_EQ(CountTakenUrls(tree), 0);
  // Under the switched-off folder a click only selects.
  ClickItemIcon(tree, on);
  EXPECT_EQ(TreeItemImage(tree, on), 1);
  EXPECT_EQ(TreeNext(tree, TVGN_CARET, nullptr), on);
  ClickItemIcon(tree, f);
  EXPECT_EQ(All(), before);
  // Under a taken folder whose child folder is off, that folder's URL does not flip either.
  ClickItemIcon(tree, deep);
  EXPECT_EQ(TreeItemImage(tree, deep), 1);
  ClickItemIcon(tree, on);
  EXPECT_EQ(TreeItemImage(tree, on), 2);

  // The folder's direct children on, then off; a folder that is not taken refuses.
  SetFolderChildren(tree, f, true);
  EXPECT_EQ(All(), "f:4{http://on/:0 http://off/:0 sub:4{http://s/:2} suboff:4{http://d/:0}}");
  SetFolderChildren(tree, f, false);
  EXPECT_EQ(All(), "f:4{http://on/:2 http://off/:2 sub:6{http://s/:3} suboff:6{http://d/:1}}");
  SetFolderChildren(tree, sub, true);
  EXPECT_EQ(TreeItemImage(tree, TreeNext(tree, TVGN_CHILD, sub)), 3);
  EXPECT_EQ(CountTakenUrls(tree), 0);
  DeleteFolderUrls(tree, f);
  EXPECT_EQ(All(), "f:4{sub:6{http://s/:3} suboff:6{http://d/:1}}");
  EXPECT_EQ(SiteTreeCopyText(tree, TreeNext(tree, TVGN_CHILD, subOff)), "http://d/");
}

TEST_F(SiteTree, FolderMovesMergeAndDragsFollowTheirRules) {
  HTREEITEM news = InsertTreeItem(tree, nullptr, "news", kImageFolder);
  InsertTreeItem(tree, news, "http://a/", 0);
  HTREEITEM outer = InsertTreeItem(tree, nullptr, "outer", kImageFolder | kImageOwnOff);
  HTREEITEM inner = InsertTreeItem(tree, outer, "news", kImageFolder | kImageUnderOff);
  InsertTreeItem(tree, inner, "http://a/", kImageUnderOff | kImageOwnOff);
  InsertTreeItem(tree, inner, "http://b/", kImageUnderOff);
  MoveToRoot(tree, inner);
  EXPECT_EQ(All(), "news:4{http://a/:0 http://b/:0} outer:6{}");
  EXPECT_EQ(SiteTreeCopyText(tree, news), "http://a/\r\nhttp://b/\r\n");

  // Ctrl+drag of a URL onto a URL of its own folder moves it; onto another folder's URL copies.
  HTREEITEM x = InsertTreeItem(tree, outer, "http://x/", kImageUnderOff);
  HTREEITEM y = InsertTreeItem(tree, outer, "http://y/", kImageUnderOff);
  ASSERT_TRUE(DropInSiteTree(tree, x, y, true));
  EXPECT_EQ(Dump(tree, TreeNext(tree, TVGN_CHILD, outer)), "http://y/:1 http://x/:1");
  HTREEITEM a = TreeNext(tree, TVGN_CHILD, news);
  ASSERT_TRUE(DropInSiteTree(tree, TreeNext(tree, TVGN_CHILD, outer), a, true));
  EXPECT_EQ(All(), "news:4{http://a/:0 http://y/:0 http://b/:0} outer:6{http://y/:1 http://x/:1}");
  // Onto a folder that holds the text nothing changes; without Ctrl a URL moves.
  EXPECT_FALSE(DropInSiteTree(tree, TreeNext(tree, TVGN_CHILD, outer), news, false));
  HTREEITEM xs = TreeNext(tree, TVGN_NEXT, TreeNext(tree, TVGN_CHILD, outer));
  ASSERT_TRUE(DropInSiteTree(tree, xs, news, false));
  EXPECT_EQ(All(), "news:4{http://a/:0 http://y/:0 http://b/:0 http://x/:0} outer:6{http://y/:1}");

  // A folder onto its own sub-folder, or onto itself, does nothing; onto another folder it moves
  // and takes that folder's state.
  HTREEITEM sub = InsertTreeItem(tree, news, "sub", kImageFolder);
  EXPECT_FALSE(DropInSiteTree(tree, news, sub, false));
  EXPECT_FALSE(DropInSiteTree(tree, news, news, false));
  EXPECT_FALSE(DropInSiteTree(tree, news, TreeNext(tree, TVGN_CHILD, news), false));
  ASSERT_TRUE(DropInSiteTree(tree, news, outer, false));
  EXPECT_EQ(All(), "outer:6{http://y/:1 news:5{http://a/:1 http://y/:1 http://b/:1 http://x/:1 sub:5{}}}");
  // New folders: in the selection's place unless one of the name is there.
  Select(TreeNext(tree, TVGN_CHILD, outer));
  HTREEITEM made = NewSiteFolder(tree, "new", false);
  ASSERT_TRUE(made);
  EXPECT_EQ(TreeItemImage(tree, made), 5);
  EXPECT_FALSE(NewSiteFolder(tree, "new", false));
  EXPECT_TRUE(NewSiteFolder(tree, "new", true));
  EXPECT_FALSE(NewSiteFolder(tree, "", true));
}

TEST_F(SiteTree, FolderBoxTakesANameAndTheRootChoice) {
  std::string name;
  bool atRoot = false;
  ASSERT_TRUE(AskText(top, "ﾌｫﾙﾀﾞｰ作成", &name, "ﾙｰﾄに作成する(&R)", &atRoot, [](HWND box) {
    SetDlgItemTextA(box, kAskNameId, "news");
    SendMessageA(GetDlgItem(box, kAskCheckId), BM_SETCHECK, BST_CHECKED, 0);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(name, "news");
  EXPECT_TRUE(atRoot);
  EXPECT_TRUE(IsWindowEnabled(top));
  // Cancel keeps the text given.
  std::string text = "http://old/";
  EXPECT_FALSE(AskText(top, "ﾌｫﾙﾀﾞｰ名、URL の変更", &text, nullptr, nullptr, [](HWND box) {
    SetDlgItemTextA(box, kAskNameId, "http://new/");
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  }));
  EXPECT_EQ(text, "http://old/");
}

TEST(UrlBox, TypingAidsAndCommandText) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"www", "http://www"},       {"ftp.", "ftp://ftp."},        {"gopher.", "gopher://gopher."},
               {"c:\\web", "file:///c:\\web"}, {"C:", "file:///C:"},        {"c://x", nullptr},
               {"wwww", nullptr},           {"http://www", nullptr},     {"1:x", nullptr}};
  for (const Case& c : cases) {
    std::string t = c.typed;
    EXPECT_EQ(UrlBoxTypingAid(&t), c.shown != nullptr) << c.typed;
    EXPECT_EQ(t, c.shown ? c.shown : c.typed);
  }
  EXPECT_EQ(UrlBoxCommandText("file:///c|\\web\\a.htm"), "file:///c:/web/a.htm");
  EXPECT_EQ(UrlBoxCommandText("http://h/a|b\\c"), "http://h/a|b\\c");
}

}  // namespace
