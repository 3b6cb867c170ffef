/*
 * Drives a tree control through saving, loading, merging, undo and the clipboard, and compares the
 * results as text. Host holds a collection with its root, its helpers add folders and sites, and
 * Dump turns everything below the root into lines by way of Snapshot, so whole trees are compared
 * as strings. File tests work in a scratch directory and also look at the raw text; where a load
 * is to build the whole tree, the test deletes the root first and LoadFile makes a new one. The
 * registry and clipboard tests depend on state outside the tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkcollection/linkcollection.h"
#include "pel/testing.h"
#include "treehost.h"
#include "user/clipboard.h"
#include "win32/faulthook.h"
#include "win32/filesystem.h"
#include "win32/globalmem.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/stateroot.h"

namespace {

struct Host : TreeHost {
  Host() : TreeHost(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) { tree.NewCollection(); }
  HTREEITEM Root() { return tree.GetRootItem(); }
  // Finds the first direct child with this text, folder or site, or gives null. Tests look items
  // up again through it after an undo, as a replayed item has a new handle.
  HTREEITEM Child(HTREEITEM parent, const char* text) {
    for (HTREEITEM c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c))
      if (tree.GetItemText(c) == text) return c;
    return nullptr;
  }
  HTREEITEM Folder(HTREEITEM parent, const char* name, bool open) {
    tree.SelectItem(parent);
    HTREEITEM f = tree.InsertLinkItem(parent, name, TRUE, -1, FALSE);
    // Set directly, because a tree view does not expand an item that has no children yet.
    if (open) tree.SetItemState(f, TVIS_EXPANDED, TVIS_EXPANDED);
    return f;
  }
  // The defaults 1, 1 and 0 are those LoadFile gives missing attributes, so such a site ends in
  // 110 in a dump.
  HTREEITEM Site(HTREEITEM parent, const char* title, const char* url, const char* summary = "", int level = 1,
                 int same = 1, int par = 0) {
    CSiteInfo info;
    info.url = url;
    info.summary = summary;
    info.level = level;
    info.sameSite = same;
    info.parent = par;
    return tree.InsertLinkItem(parent, title, FALSE, tree.AppendRecord(info), FALSE);
  }
  // The whole tree as text: kind, name, record values, one line an item.
  std::string Dump() {
    std::vector<CLinkEntry> entries;
    for (HTREEITEM c = tree.GetChildItem(Root()); c; c = tree.GetNextSiblingItem(c)) tree.Snapshot(c, entries);
    std::string out;
    for (const CLinkEntry& e : entries) {
      out += std::to_string(e.kind) + "|" + static_cast<LPCSTR>(e.name);
      if (e.kind == ENTRY_SITE)
        out += "|" + std::string(static_cast<LPCSTR>(e.url)) + "|" + static_cast<LPCSTR>(e.summary) + "|" + std::to_string(e.level) +
               std::to_string(e.sameSite) + std::to_string(e.parent);
      out += "\n";
    }
    return out;
  }
};

// Through the layer, which keeps CP932 names as UTF-8 on disk.
std::string Text(const std::string& path) {
  return pel::win32::fs::ReadWholeFile(path, uint64_t{1} << 30, FILE_SHARE_READ | FILE_SHARE_WRITE).value_or("(missing)");
}

// A failed ASSERT returns from this helper only; the calling test runs on, though it is marked
// failed.
void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(pel::win32::fs::WriteWholeFile(path, text, pel::win32::fs::Keep::Plain)) << path;
}

TEST(LinkFile, AnEmptyCollectionIsTheFrameAloneAndReadsBackAsTheRoot) {
  pel::testing::ScratchDir dir("links");
  Host h;
  std::string path = dir / "empty.htm";
  ASSERT_TRUE(h.tree.SaveFile(path.c_str(), TRUE));
  // The lines end in CR LF although SaveFile writes a bare newline, because the file is open in
  // text mode.
  EXPECT_EQ(Text(path),
            "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n"
            "</DL>\r\n</HTML>\r\n");
  Host back;
  back.tree.DeleteAllItems();
  ASSERT_TRUE(back.tree.LoadFile(path.c_str(), FALSE, TRUE));
  EXPECT_EQ(back.tree.GetCount(), 1u);
  EXPECT_EQ(back.tree.GetItemText(back.Root()), "リンク集");
}

TEST(LinkFile, FoldersSitesSummariesAndHostileNamesRoundTrip) {
  pel::testing::ScratchDir dir("links");
  Host h;
  HTREEITEM news = h.Folder(h.Root(), "ニュース", true);
  h.Site(news, "朝刊 & 夕刊", "http://example.jp/a?x=1&y=2", "a\r\nb", 3, 0, 1);
  // This summary begins with a line break and the next ends with one, the two edges of the line
  // splitting in WriteItems.
  h.Site(news, "lead", "http://example.jp/lead", "\r\nrest");
  h.Site(news, "tail", "http://example.jp/tail", "ends\r\n");
  HTREEITEM closed = h.Folder(news, "閉じた", false);
  h.Site(closed, "inner", "http://example.jp/in");
  h.Folder(h.Root(), "空", true);
  // Names made of the reader's own markers: unescaped, this folder would be read as a site, and
  // the title below would end a list.
  h.Folder(h.Root(), "HREF", false);
  h.Site(h.Root(), "a </DL> and \"quoted\"> H3 PLSKIFF_LAYER=\"9\" FOLDER", "http://example.jp/H3?HREF");
  std::string path = dir / "links.htm";
  ASSERT_TRUE(h.tree.SaveFile(path.c_str(), TRUE));
  std::string text = Text(path);
  EXPECT_NE(text.find("<DT><H3 FOLDER=\"ニュース\">ニュース</H3>\r\n<DL>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<DT><H3 FOLDED=\"閉じた\">閉じた</H3>\r\n"), std::string::npos);
  EXPECT_NE(text.find("<DT><A HREF=\"http://example.jp/a?x=1&amp;y=2\">朝刊 &amp; 夕刊</A><PLSKIFF_LAYER=\"3\" "
                      "PLSKIFF_SAMESITE=\"0\" PLSKIFF_PARENT=\"1\">\r\n<DD>a\r\n<BR>b\r\n"),
            std::string::npos);
  // The empty DD line stands for the leading break: the reader passes over it, and the BR line
  // then adds CR LF and rest.
  EXPECT_NE(text.find("\r\n<DD>\r\n<BR>rest\r\n"), std::string::npos);
  EXPECT_NE(text.find("<DD>ends\r\n<DT>"), std::string::npos);  // no empty last line
  EXPECT_NE(text.find("<DT><H3 FOLDED=\"HRE&#70;\">HRE&#70;</H3>"), std::string::npos);

  Host back;
  back.tree.DeleteAllItems();
  ASSERT_TRUE(back.tree.LoadFile(path.c_str(), FALSE, TRUE));
  // A summary's final line break is not written.
  h.tree.SetRecordSummary(static_cast<int>(h.tree.GetItemData(h.Child(news, "tail"))), "ends");
  EXPECT_EQ(back.Dump(), h.Dump());
  // The open state comes back, the empty open folder's too.
  EXPECT_TRUE(back.tree.GetItemState(back.Child(back.Root(), "空"), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_FALSE(back.tree.GetItemState(back.Child(back.Child(back.Root(), "ニュース"), "閉じた"), TVIS_EXPANDED) &
               TVIS_EXPANDED);
  // Saved again, the same text; the version replaced stays beside it.
  ASSERT_TRUE(back.tree.SaveFile(path.c_str(), TRUE));
  EXPECT_EQ(Text(path), text);
  EXPECT_EQ(Text(path + ".bak"), text);
}

TEST(LinkFile, AnotherProgramsBookmarksReadWithTheirNamesTitlesAndDefaults) {
  pel::testing::ScratchDir dir("links");
  std::string path = dir / "other.htm";
  // Markers count wherever they stand in a line, so indentation and foreign attributes do not
  // matter. Site A has no numbers and gets 110; B names only its layer and gets 510, and its URL
  // ends at the blank.
  Write(path,
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        "    <DT><H3 ADD_DATE=\"1\" FOLDED LAST_MODIFIED=\"2\">Tools</H3>\n    <DL><p>\n"
        "        <DT><A HREF=\"http://a.example/\" ADD_DATE=\"3\" ICON=\"x\">Site A</A>\n"
        "        <DD>about a\n"
        "        <DT><A HREF=\"http://b.example/ with blank\">B</A><PLSKIFF_LAYER=\"5\">\n"
        "    </DL><p>\n"
        "    <DT><H3 FOLDER=\"Open\">Open</H3>\n    <DL><p>\n    </DL><p>\n"
        "</DL><p>\n</DL>\n</DL>\n");  // stray closings stay in the top list
  Host h;
  h.tree.DeleteAllItems();
  ASSERT_TRUE(h.tree.LoadFile(path.c_str(), FALSE, TRUE));
  EXPECT_EQ(h.Dump(),
            "4|Tools\n6|\n5|Site A|http://a.example/|about a|110\n5|B|http://b.example/||510\n7|\n"
            "3|Open\n6|\n7|\n");
  EXPECT_FALSE(h.tree.GetItemState(h.Child(h.Root(), "Tools"), TVIS_EXPANDED) & TVIS_EXPANDED);
  // The stray list ends must not have led the reader above the root.
  EXPECT_EQ(h.tree.GetNextSiblingItem(h.Root()), nullptr);
}

TEST(LinkFile, AMissingFileIsCreatedOnlyWhenAskedAndAFailedSaveKeepsTheOldFile) {
  pel::testing::ScratchDir dir("links");
  Host h;
  std::string missing = dir / "missing.htm";
  LinkReadOptions noCreate;
  noCreate.createMissing = false;
  // Without createMissing the open fails and must leave nothing behind; with the default options
  // below, the file is made, empty.
  EXPECT_FALSE(h.tree.LoadFile(missing.c_str(), FALSE, TRUE, noCreate));
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(h.tree.LoadFile(missing.c_str(), FALSE, TRUE));
  EXPECT_EQ(Text(missing), "");
  EXPECT_FALSE(h.tree.SaveFile((dir / "no/such/folder.htm").c_str(), TRUE));

  // A full disk at any write, rename or sync of a save: the old text or the new, never a part.
  std::string path = dir / "links.htm";
  HTREEITEM f = h.Folder(h.Root(), "F", true);
  h.Site(f, "s", "http://s.example/", "x");
  ASSERT_TRUE(h.tree.SaveFile(path.c_str(), TRUE));
  const std::string before = Text(path);
  h.Site(h.Root(), "added", "http://added.example/");
  // Each round makes a later operation fail, the first, then the second and so on, until a save
  // gets by with fewer operations than at. The limit of 200 turns an endless loop into a failure.
  for (uint64_t at = 1;; ++at) {
    pel::win32::fault::Plan plan;
    plan.at = at;
    plan.kind = pel::win32::fault::Kind::NoSpace;
    pel::win32::fault::Arm(plan);
    BOOL ok = h.tree.SaveFile(path.c_str(), TRUE);
    uint64_t count = pel::win32::fault::Count();
    // Disarmed before the file is read back, so that the check itself meets no fault.
    pel::win32::fault::Disarm();
    std::string now = Text(path);
    if (!ok) {
      EXPECT_EQ(now, before) << at;
    } else {
      EXPECT_NE(now.find("added"), std::string::npos);
      if (count < at) break;  // the save ran whole before the fault point
      // The save got through although the fault point was reached; the old text is put back so
      // that the next round starts alike.
      Write(path, before);
    }
    ASSERT_LT(at, 200u);
  }
}

// user and recommended are list contents without the outer list, which the test adds. expected is
// a Dump taken after the second file was merged into the first.
struct MergeCase {
  const char* name;
  const char* user;
  const char* recommended;
  const char* expected;  // the user's tree afterwards
};

// In the second case news is refused at depth 0 and everything up to its list end is skipped,
// while top finds no site to update. In the last, the first recommendation renames the first site
// t to T, and the second matches that same site again regardless of case, leaving it as t with the
// later URL and layer 3. The other site t is not touched.
const MergeCase kMergeCases[] = {
    {"matching folder path and site title without case",
     "<DT><H3 FOLDER=\"News\">News</H3>\n<DL>\n<DT><A HREF=\"http://old/\">daily</A>\n</DL>\n",
     "<DT><H3 FOLDER=\"News\">News</H3>\n<DL>\n<DT><A HREF=\"http://new/ x\">Daily</A><PLSKIFF_LAYER=\"4\" "
     "PLSKIFF_SAMESITE=\"0\" PLSKIFF_PARENT=\"1\">\n<DD>s1\n<BR>s2\n</DL>\n",
     "3|News\n6|\n5|Daily|http://new/ x|s1\r\ns2|401\n7|\n"},
    {"a folder differing in case is not matched, nor anything inside it",
     "<DT><H3 FOLDER=\"News\">News</H3>\n<DL>\n<DT><A HREF=\"http://old/\">daily</A>\n</DL>\n",
     "<DT><H3 FOLDER=\"news\">news</H3>\n<DL>\n<DT><A HREF=\"http://new/\">daily</A><PLSKIFF_LAYER=\"4\">\n"
     "<DD>no\n</DL>\n<DT><A HREF=\"http://top/\">top</A>\n",
     "3|News\n6|\n5|daily|http://old/||110\n7|\n"},
    {"a nested folder after a sibling is matched by its own chain",
     "<DT><H3 FOLDER=\"A\">A</H3>\n<DL>\n<DT><H3 FOLDER=\"X\">X</H3>\n<DL>\n</DL>\n<DT><H3 FOLDER=\"Y\">Y</H3>\n<DL>\n"
     "<DT><A HREF=\"http://y/\">y</A>\n</DL>\n</DL>\n",
     "<DT><H3 FOLDER=\"A\">A</H3>\n<DL>\n<DT><H3 FOLDER=\"X\">X</H3>\n<DL>\n</DL>\n<DT><H3 FOLDER=\"Y\">Y</H3>\n<DL>\n"
     "<DT><A HREF=\"http://y2/\">Y</A><PLSKIFF_LAYER=\"7\">\n</DL>\n</DL>\n",
     "3|A\n6|\n3|X\n6|\n7|\n3|Y\n6|\n5|Y|http://y2/||710\n7|\n7|\n"},
    {"sites only: a folder of the title's name is passed over; two recommendations, the later wins",
     "<DT><H3 FOLDER=\"t\">t</H3>\n<DL>\n</DL>\n<DT><A HREF=\"http://1/\">t</A>\n<DT><A HREF=\"http://2/\">t</A>\n",
     "<DT><A HREF=\"http://r1/\">T</A><PLSKIFF_LAYER=\"2\">\n<DT><A HREF=\"http://r2/\">t</A><PLSKIFF_LAYER=\"3\">\n",
     "3|t\n6|\n7|\n5|t|http://r2/||310\n5|t|http://2/||110\n"},
};

TEST(LinkFile, TheUpdateOnlyMergeTakesMatchingEntriesAndAddsNothing) {
  pel::testing::ScratchDir scratch("links");
  // The same cases run again below a folder with a double-byte name, so that such paths are
  // covered too.
  for (const char* folderName : {"plain", "リンク集のフォルダ"}) {
    std::string dir = scratch / folderName;
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    for (const MergeCase& c : kMergeCases) {
      std::string user = dir + "/user.htm", rec = dir + "/rec.htm";
      Write(user, std::string("<DL>\n") + c.user + "</DL>\n");
      Write(rec, std::string("<DL>\n") + c.recommended + "</DL>\n");
      Host h;
      h.tree.DeleteAllItems();
      LinkReadOptions merge;
      merge.cutAtFirstGt = true;
      merge.createMissing = false;
      // This load builds the user's tree. The next one has merge set and addMissing unset, so it
      // can only change entries already there.
      ASSERT_TRUE(h.tree.LoadFile(user.c_str(), FALSE, TRUE, merge)) << c.name;
      ASSERT_TRUE(h.tree.LoadFile(rec.c_str(), TRUE, FALSE, merge)) << c.name;
      EXPECT_EQ(h.Dump(), c.expected) << c.name;
    }
  }
}

TEST(LinkFile, NamesAreCutAtTheFirstQuoteAndCloseOrAtTheFirstCloseForTheMerge) {
  pel::testing::ScratchDir dir("links");
  std::string path = dir / "cut.htm";
  // The first quote and bracket after H3 are those behind a, so the name starts at b and keeps the
  // second pair inside it. That holds for both readings.
  Write(path, "<DL>\n<DT><H3 FOLDER=\"a\">b\">c</H3>\n<DL>\n</DL>\n<DT><H3>plain</H3>\n<DL>\n</DL>\n"
              "<DT><A HREF=\"http://u/\" X=\"1\">t</A>\n</DL>\n");
  Host a, b;
  a.tree.DeleteAllItems();
  b.tree.DeleteAllItems();
  ASSERT_TRUE(a.tree.LoadFile(path.c_str(), FALSE, TRUE));
  LinkReadOptions gt;
  gt.cutAtFirstGt = true;
  ASSERT_TRUE(b.tree.LoadFile(path.c_str(), FALSE, TRUE, gt));
  // "plain" has no quote before its ">": the editor's reading gives no name, the merge's does.
  EXPECT_EQ(a.Dump(), "3|b\">c\n6|\n7|\n5|t|http://u/||110\n");
  EXPECT_EQ(b.Dump(), "3|b\">c\n6|\n7|\n4|plain\n6|\n7|\n5|t|http://u/||110\n");
}

TEST(LinkCollection, ThePathComesFromTheRegistryOrIsInTheUsersFolder) {
  const char* key = "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks";
  const CString mine = CString(pel::StatePath("user").c_str()) + "/LWHFMark.htm";
  {
    // This object is gone before the key is opened: the default path must be in the registry by
    // then, as the value read below shows.
    CLinkCollection fresh;
    EXPECT_EQ(fresh.GetCollectionPath(), mine);
    EXPECT_EQ(CLinkCollection::DefaultCollectionPath(), mine);
    EXPECT_FALSE(CLinkCollection::ProgramFolder().IsEmpty());
  }
  pel::win32::UniqueKey k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, k.put()), ERROR_SUCCESS);
  char value[300] = {};
  DWORD size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(k.get(), "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(value), std::string(static_cast<LPCSTR>(mine)));
  // The second byte of 表 is 0x5C in CP932, the code of a backslash. Reducing doubled backslashes
  // byte by byte would miscount there, so the expected path has the character whole with one
  // backslash on either side.
  const char doubled[] = "C:\\\\links\\\\表\\\\mine.htm";
  // sizeof counts the ending zero, which a REG_SZ value includes.
  RegSetValueExA(k.get(), "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(doubled), sizeof doubled);
  CLinkCollection stored;
  EXPECT_EQ(stored.GetCollectionPath(), "C:\\links\\表\\mine.htm");
}

TEST(LinkCollection, InsertionPlacesFindsAndSearches) {
  Host h;
  HTREEITEM f = h.Folder(h.Root(), "F", true);
  h.Site(f, "one", "http://1/");
  h.tree.SelectItem(f);
  HTREEITEM first = h.tree.AddFolder(f, "G");
  EXPECT_EQ(h.tree.GetChildItem(f), first);  // first in the selected folder
  HTREEITEM one = h.Child(f, "one");
  h.tree.SelectItem(one);
  CSiteInfo info;
  HTREEITEM after = h.tree.AddSite(f, "two", info);
  EXPECT_EQ(h.tree.GetNextSiblingItem(one), after);  // right after the selected site
  EXPECT_TRUE(h.tree.HasFolderNamed(f, "G"));
  EXPECT_FALSE(h.tree.HasFolderNamed(f, "g"));
  EXPECT_FALSE(h.tree.HasFolderNamed(f, "one"));  // sites are not compared
  EXPECT_EQ(h.tree.GetFolderPath(first), "F\nG\n");
  EXPECT_EQ(h.tree.FindFolderByPath(h.Root(), "F\nG\n"), first);

  h.Site(h.Root(), "ABC news", "http://a/");
  h.Site(h.Root(), "ＸＹＺ daily", "http://x/");
  h.Site(h.Root(), "ｶﾀｶﾅ", "http://k/");
  // The search ignores case and also the width of letters and kana: wide letters find ABC news,
  // and narrow ones find the wide name. Each search must hit exactly one item, so a match that is
  // too loose fails as well.
  struct {
    const char* search;
    const char* found;
  } cases[] = {{"abc", "ABC news"}, {"ＡＢＣ", "ABC news"}, {"xyz", "ＸＹＺ daily"}, {"カタカナ", "ｶﾀｶﾅ"}};
  for (const auto& c : cases) {
    std::vector<HTREEITEM> found;
    h.tree.FindItems(h.Root(), c.search, found);
    ASSERT_EQ(found.size(), 1u) << c.search;
    EXPECT_EQ(h.tree.GetItemText(found[0]), c.found);
  }
  // Deleting the only child of a folder selects the folder.
  HTREEITEM lone = h.Folder(h.Root(), "L", true);
  HTREEITEM only = h.Site(lone, "only", "http://o/");
  h.tree.SelectItem(only);
  h.tree.DeleteLinkItem(only);
  EXPECT_EQ(h.tree.GetSelectedItem(), lone);
}

TEST(LinkHistory, UndoAndItsRedoForEveryKindOfEdit) {
  Host h;
  HTREEITEM f = h.Folder(h.Root(), "F", true);
  HTREEITEM sub = h.Folder(f, "sub", false);
  h.Site(sub, "deep", "http://deep/", "d");
  h.Site(f, "s", "http://s/", "", 2, 0, 1);
  const std::string original = h.Dump();

  // Adding a site: undo removes it, undo again brings it back with a new record.
  h.tree.SelectItem(f);
  CSiteInfo info;
  info.url = "http://new/";
  info.level = 5;
  h.tree.AddSite(f, "new", info);
  // Undoing the insertion drops the tree item but not its record, and the redo appends another,
  // hence one more than this count.
  int records = h.tree.RecordCount();
  const std::string added = h.Dump();
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), original);
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), added);
  EXPECT_EQ(h.tree.RecordCount(), records + 1);

  // Deleting a folder with contents: back in place with its open and closed states.
  h.tree.DeleteLinkItem(h.Child(h.Root(), "F"));
  EXPECT_EQ(h.Dump(), "");
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), added);
  EXPECT_FALSE(h.tree.GetItemState(h.Child(h.Child(h.Root(), "F"), "sub"), TVIS_EXPANDED) & TVIS_EXPANDED);
  // Deletes the folder again and then brings it back, leaving it in the tree for the checks below.
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), "");
  h.tree.Undo();

  // Renaming and changing: undo swaps the old and the new values.
  HTREEITEM folder = h.Child(h.Root(), "F");
  // The handle in f went stale with the deletion above, so the replayed folder was looked up by
  // name.
  h.tree.RenameFolder(folder, "Renamed");
  h.tree.Undo();
  EXPECT_EQ(h.tree.GetItemText(folder), "F");
  h.tree.Undo();
  EXPECT_EQ(h.tree.GetItemText(folder), "Renamed");
  HTREEITEM s = h.Child(folder, "s");
  // Holds the values s has now, given to ChangeSite as the state the first undo returns to.
  CLinkEntry old;
  old.kind = ENTRY_SITE;
  old.name = "s";
  old.url = "http://s/";
  old.level = 2;
  old.sameSite = 0;
  old.parent = 1;
  CSiteInfo changed;
  changed.url = "http://changed/";
  h.tree.ChangeSite(s, "s2", changed, old);
  h.tree.Undo();
  EXPECT_EQ(h.tree.GetItemText(s), "s");
  EXPECT_EQ(h.tree.SiteRecord(s)->url, "http://s/");
  EXPECT_EQ(h.tree.SiteRecord(s)->level, 2);
  h.tree.Undo();
  EXPECT_EQ(h.tree.SiteRecord(s)->url, "http://changed/");

  // Clearing forgets everything; undo then does nothing.
  h.tree.ClearHistory();
  const std::string now = h.Dump();
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), now);
}

void PutOtherText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Not freed here: after SetClipboardData the system owns the block, which has to be moveable
  // memory.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  memcpy(GlobalLock(block), text, strlen(text) + 1);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    // Copied while the block is locked and the clipboard open; the handle stays the clipboard's
    // and is not freed.
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

TEST(LinkClipboard, CopyCutAndPasteWithTheirRefusals) {
  Host h;
  HTREEITEM f = h.Folder(h.Root(), "F", true);
  h.Site(f, "s", "http://s/");
  HTREEITEM target = h.Folder(h.Root(), "T", true);
  h.tree.SelectItem(f);
  h.tree.Copy();
  EXPECT_EQ(ClipboardText(), "F\thttp://s/\t");

  // Another program's text since the copy: the stored items are pasted all the same.
  PutOtherText("something else");
  h.tree.SelectItem(target);
  ASSERT_TRUE(h.tree.CanPaste());
  ASSERT_TRUE(h.tree.Paste());
  ASSERT_TRUE(h.tree.Paste());  // into the copy just made (it is selected)
  // The first paste puts F first into T and selects it, and the second puts another F into that
  // copy, ahead of its site. Neither target holds a folder F of its own yet, so there is no
  // refusal.
  EXPECT_EQ(h.Dump(),
            "3|F\n6|\n5|s|http://s/||110\n7|\n3|T\n6|\n3|F\n6|\n3|F\n6|\n5|s|http://s/||110\n7|\n5|s|http://s/||110\n7|\n"
            "7|\n");
  // Undo takes the last paste away, a second undo brings it back.
  const std::string both = h.Dump();
  h.tree.Undo();
  h.tree.Undo();
  EXPECT_EQ(h.Dump(), both);

  // A folder of that name already there: refused with the message.
  static bool seen = false;
  // Paste will block in the message box, whose own message loop runs this timer. The callback
  // tries every 20 ms until a dialog is there, reads its text from control 0xFFFF and closes it
  // with OK. seen is static because a callback without captures cannot reach an automatic local.
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowA("#32770", nullptr);
    if (!box) return;
    KillTimer(nullptr, id);
    char text[128] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen = std::string(text) == "すでに同名のフォルダが登録されています。";
    SendMessageA(box, WM_COMMAND, IDOK, 0);
  });
  // The root already has a folder F, and F is what the last Copy stored.
  h.tree.SelectItem(h.Root());
  EXPECT_FALSE(h.tree.Paste());
  EXPECT_TRUE(seen);
  EXPECT_EQ(h.Dump(), both);

  // With the root selected a stored site cannot be pasted, a folder goes first under it.
  h.tree.SelectItem(h.Child(h.Child(h.Root(), "F"), "s"));
  h.tree.Copy();
  h.tree.SelectItem(h.Root());
  EXPECT_FALSE(h.tree.CanPaste());
  HTREEITEM other = h.Folder(target, "Other", false);
  h.tree.SelectItem(other);
  // Cut stores the item before deleting it, so the paste below rebuilds it from the stored entries
  // alone.
  h.tree.Cut();
  EXPECT_EQ(h.Child(target, "Other"), nullptr);
  h.tree.SelectItem(h.Root());
  ASSERT_TRUE(h.tree.Paste());
  EXPECT_EQ(h.tree.GetItemText(h.tree.GetChildItem(h.Root())), "Other");

  // No text on the clipboard: nothing to paste even with items stored.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(h.tree.CanPaste());
}

}  // namespace
