// The box object's round trip through the registry: record, the enciphered source record,
// web sources with their options, the edit flag, and the search-side entry.
#include <gtest/gtest.h>

#include "document.h"
#include "boxmodel/model.h"
#include "boxmodel/settings.h"
#include "support.h"

namespace boxkeeper {
namespace {

// Builds a source that belongs to no box yet; the caller may set options before handing ownership
// to AddSource.
std::unique_ptr<CBoxSource> Source(int kind, const std::string& url, const std::string& name = "") {
  auto s = std::make_unique<CBoxSource>();
  s->kind = kind;
  s->url = url;
  s->name = name;
  return s;
}

TEST(BoxModel, SourcesAndWebOptionsSurviveSaveAndLoad) {
  SetRegistryRoots();
  CInfoBox box;
  box.id = 41;
  box.SetNew("News", "D:\\Boxes", 1);
  // The stored path is the parent folder, a folder chosen by the language, then the name: language
  // 1 gives JDATA, language 2 gives EDATA.
  EXPECT_EQ(std::string(box.record.Path), "D:\\Boxes\\JDATA\\News");
  ASSERT_TRUE(box.Save());
  EXPECT_EQ(box.record.Status, 1);
  EXPECT_EQ(box.record.Inuse, 1);
  // A save without sources leaves the edit flag at 0; the sources added below raise it.
  EXPECT_EQ(PlLWSL_GetDBedit(41), 0);

  auto site = Source(sourcepath::kKindWeb, "http://example.com/", "例");
  site->subfolders = 1;
  site->webOptions.SetLevel(3);
  site->webOptions.SetFlag(CWebSourceOptions::kSearchAll, true);
  // One flag is switched on and one off, while kMeta is left alone, so the reload further down
  // covers both directions and an untouched default.
  site->webOptions.SetFlag(CWebSourceOptions::kImage, false);
  ASSERT_NE(box.AddSource(std::move(site)), nullptr);
  auto history = Source(sourcepath::kKindWeb, "x-history:", "履歴");
  history->webOptions.SetType(3);
  box.AddSource(std::move(history));
  auto folder = Source(sourcepath::kKindFolder, "file:///D:/Data/doc/", "D:\\Data\\doc");
  folder->subfolders = 1;
  folder->userName = "alice";
  folder->password = "s3cret";
  box.AddSource(std::move(folder));
  // The URL alone decides: this second folder lacks the first one's name, user and password, yet
  // it is refused with null and the box keeps three sources.
  EXPECT_EQ(box.AddSource(Source(sourcepath::kKindFolder, "file:///D:/Data/doc/")), nullptr);  // kept once
  // The flag is already 1 before the next Save, so adding a source marks the box as edited at
  // once.
  EXPECT_EQ(PlLWSL_GetDBedit(41), 1);
  EXPECT_TRUE(box.marks & CInfoBox::kSourcesChangedNow);
  ASSERT_TRUE(box.Save());
  EXPECT_EQ(box.changes, 0);

  // A site is stored as type 1; read back it is a site again.
  HKEY k = PlLWSL_DBOpenSubKeyWebSrc(41, "0", KEY_READ);
  // Subkey "0" holds the first web source added, the site. Its type is 0 in memory but 1 in the
  // registry, so Save and Load must convert in opposite directions; the history source keeps its
  // 3.
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(PlLWSL_ReadDBWebSrcType(k), 1u);
  EXPECT_EQ(PlLWSL_ReadDBWebSrcSearchAll(k), 1u);
  EXPECT_EQ(PlLWSL_ReadDBWebSrcImage(k), 0u);
  RegCloseKey(k);

  CInfoBox back;
  ASSERT_TRUE(back.Load(41));
  EXPECT_EQ(back.id, 41);
  EXPECT_EQ(back.savedLanguage, 1);
  // Two web sources and one folder: both kinds come back into the same list although they are
  // stored separately.
  ASSERT_EQ(back.sources.size(), 3u);
  EXPECT_EQ(back.changes, 0);
  CBoxSource* s = back.FindSourceByUrl("http://example.com/");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->webOptions.type, 0);
  EXPECT_EQ(s->webOptions.level, 3);
  EXPECT_TRUE(s->webOptions.Has(CWebSourceOptions::kSearchAll));
  EXPECT_FALSE(s->webOptions.Has(CWebSourceOptions::kImage));
  EXPECT_TRUE(s->webOptions.Has(CWebSourceOptions::kMeta));
  EXPECT_EQ(s->name, "例");
  EXPECT_EQ(back.FindSourceByUrl("x-history:")->webOptions.type, 3);
  CBoxSource* f = back.FindSourceByUrl("file:///D:/Data/doc/");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, sourcepath::kKindFolder);
  EXPECT_EQ(f->password, "s3cret");
  EXPECT_EQ(f->subfolders, 1);

  // Removing the last folder source stores an empty record.
  back.RemoveSource(f);
  ASSERT_TRUE(back.Save());
  CInfoBox third;
  ASSERT_TRUE(third.Load(41));
  // Only the two web sources are left. If the folder record were not rewritten when its last entry
  // goes, the old folder would return here.
  EXPECT_EQ(third.sources.size(), 2u);

  // Released, the entry stays with status 1; removed with its data, it is gone.
  int entry = FindSearchEntry("D:\\Boxes\\JDATA\\News");
  // The lookup gives a positive entry number for a known path and 0 for an unknown one.
  ASSERT_GT(entry, 0);
  ASSERT_TRUE(third.RemoveFromRegistry(true));
  // Removing the box does not touch its search entry, which keeps its number although the box
  // itself can no longer be loaded. It takes the separate DeleteSearchEntry call to clear it.
  EXPECT_EQ(FindSearchEntry("D:\\Boxes\\JDATA\\News"), entry);
  EXPECT_FALSE(CInfoBox().Load(41));
  DeleteSearchEntry("D:\\Boxes\\JDATA\\News");
  EXPECT_EQ(FindSearchEntry("D:\\Boxes\\JDATA\\News"), 0);
}

// Save is never called here, so the search entries checked at the end come from SetNew and Rename
// alone.
TEST(BoxModel, RenameMovesTheEntryAndALanguageChangeResetsTheDates) {
  SetRegistryRoots();
  CInfoBox box;
  box.id = 7;
  box.SetNew("A", "D:\\B", 1);
  box.record.Status = 3;
  box.record.LastUpdate = 1000;
  // Same language, new name: only the path changes, and status 3 and the update time 1000 stay.
  box.Rename("C", 1);
  EXPECT_EQ(std::string(box.record.Path), "D:\\B\\JDATA\\C");
  EXPECT_EQ(box.record.Status, 3);
  EXPECT_EQ(box.record.LastUpdate, 1000);
  // Same name, language 1 to 2: the path moves from JDATA to EDATA, the status falls back to 1 and
  // the update time to -1.
  box.Rename("C", 2);
  EXPECT_EQ(std::string(box.record.Path), "D:\\B\\EDATA\\C");
  EXPECT_EQ(box.record.Status, 1);
  EXPECT_EQ(box.record.LastUpdate, -1);
  EXPECT_EQ(FindSearchEntry("D:\\B\\JDATA\\A"), 0);
  EXPECT_EQ(FindSearchEntry("D:\\B\\EDATA\\C"), 1);
}

// A path beginning with a slash is joined with a slash, others with a backslash, and a root that
// already ends in a separator gets no second one.
TEST(BoxModel, PathsJoinAndRootsStayWhole) {
  EXPECT_EQ(JoinPath("/tmp/p", "JDATA"), "/tmp/p/JDATA");
  EXPECT_EQ(JoinPath("D:\\", "JDATA"), "D:\\JDATA");
  EXPECT_EQ(JoinPath("D:\\x", "y"), "D:\\x\\y");
  // 258 characters, a separator and 3 more would make 262; the result is cut to 259, which with
  // the terminating null fills a MAX_PATH buffer of 260.
  EXPECT_EQ(JoinPath(std::string(258, 'a'), "bbb").size(), 259u);
  EXPECT_EQ(ParentOf("D:\\x\\y"), "D:\\x");
  EXPECT_EQ(ParentOf("D:\\x"), "D:\\");
  // A root is its own parent, so a loop climbing upwards must stop when the path no longer
  // changes. For a network path the root is server plus share.
  EXPECT_EQ(ParentOf("D:\\"), "D:\\");
  EXPECT_EQ(ParentOf("\\\\srv\\share\\dir"), "\\\\srv\\share");
  EXPECT_EQ(ParentOf("\\\\srv\\share"), "\\\\srv\\share");
  EXPECT_EQ(ParentOf("/a/b"), "/a");
  EXPECT_EQ(ParentOf("/a"), "/");
  // In Shift-JIS the second byte of this character is 0x5C, the same as a backslash; taking it for
  // a separator would cut the character in half.
  EXPECT_EQ(ParentOf("D:\\表\\x"), "D:\\表");  // a trail byte "\" is no separator
}

}  // namespace
}  // namespace boxkeeper
