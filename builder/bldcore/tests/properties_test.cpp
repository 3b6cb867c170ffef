// "ZUReve.def", property map files, the built-in map and the choice of property settings.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/runstate.h"
#include "pel/testing.h"

using namespace lwdbbld;
using pel::testing::WriteFile;

namespace {

PropertySpec Number(const GUID& set, PROPID n) {
  PropertySpec s;
  s.set = set;
  s.number = n;
  return s;
}

PropertySpec Named(const GUID& set, const std::u16string& name) {
  PropertySpec s;
  s.set = set;
  s.kind = PRSPEC_LPWSTR;
  s.name = name;
  return s;
}

class Definitions : public ::testing::Test {
 protected:
  void SetUp() override { bldtest::SetText(bldtest::kBuilderKey, "LogPath", dir_.path()); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  pel::testing::ScratchDir dir_{"zureve"};
};

}  // namespace

TEST_F(Definitions, WithoutADefinitionFileTheBuiltInMapHolds) {
  UrlDefinitions defs;
  EXPECT_EQ(ReadUrlDefinitions(Path("ZUReve.def"), &defs), 0);
  EXPECT_EQ(defs.documentType, "<!DOCTYPE PLDATA>");
  PropertySettings s;
  ASSERT_EQ(SelectPropertySettings("file:///C:/docs/a.doc", nullptr, defs, &s), 0);
  ASSERT_EQ(s.attributes.Count(), 12u);
  EXPECT_TRUE(SamePropertySpec(s.attributes.At(0), Number(kDocumentPropertySet, 0x3110000a)));  // <papersize>
  EXPECT_TRUE(SamePropertySpec(s.attributes.At(7), Number(FMTID_SummaryInformation, 13)));      // <dt>
  EXPECT_TRUE(SamePropertySpec(s.attributes.At(11), Number(FMTID_SummaryInformation, 2)));      // <title>
  EXPECT_EQ(*FindPropertyTag(*s.map, Number(FMTID_Storage, 19)), "<body>");
  EXPECT_EQ(FindPropertyTag(*s.map, Number(FMTID_Storage, 20)), nullptr);
  EXPECT_EQ(s.map->count, 12);
  EXPECT_EQ(lwdbbld::Run().remark.load(), kRemarkDone);
}

TEST_F(Definitions, TheLongestNestingNameIsChosen) {
  WriteFile(Path("site.map"), "<s>, {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 2\n");
  WriteFile(Path("folder.map"), "<f>, {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 4\n");
  WriteFile(Path("ZUReve.def"),
            "<!DOCTYPE BOXDATA>\r\n"
            "# sites\n"
            "file:///C:/site\tsite.map\n"
            "file:///C:/site/folder  folder.map  FALSE\n"
            "\"file:///C:/with blank\"\n"
            "file:///C:/si " + Path("folder.map") + "\n"
            "C:\\local\\docs \"\" \n");
  UrlDefinitions defs;
  ASSERT_EQ(ReadUrlDefinitions(Path("ZUReve.def"), &defs), 1);
  EXPECT_EQ(defs.documentType, "<!DOCTYPE BOXDATA>");
  ASSERT_EQ(defs.list.size(), 5u);

  struct Case {
    const char* url;
    std::string mapFile;  // empty: no definition with a map file
    int listing;
    ULONG attributes;
  };
  const Case cases[] = {
      {"file:///C:/site/folder/a.txt", Path("folder.map"), 0, 0},
      {"file:///C:/site/folder", Path("folder.map"), 0, 0},
      {"file:\\\\\\C:\\site\\folder\\b.txt", Path("folder.map"), 0, 0},
      {"file:///C:/site/other/a.txt", Path("site.map"), 1, 0},
      // A URL above a name nests with it too: the longer name wins.
      {"file:///C:/site/", Path("folder.map"), 0, 0},
      {"file:///C:", Path("folder.map"), 0, 0},
      // A leading part as text only, not at a "/", does not nest.
      {"file:///C:/sitex/a.txt", "", 0, 12},
      {"file:///C:/si/a.txt", Path("folder.map"), 1, 0},
      {"file:///C:/with blank/x.doc", "", 1, 12},
      {"C:/local/docs/a.txt", "", 1, 12},
      {"http://elsewhere/", "", 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    PropertySettings s;
    SelectPropertySettings(c.url, nullptr, defs, &s);
    EXPECT_EQ(s.mapFile, c.mapFile);
    EXPECT_EQ(s.listing, c.listing);
    EXPECT_EQ(s.attributes.Count(), c.attributes);
  }
  PropertySettings s;
  SelectPropertySettings("file:///C:/site/folder/a.txt", nullptr, defs, &s);
  EXPECT_EQ(*FindPropertyTag(*s.map, Number(FMTID_SummaryInformation, 4)), "<f>");
  EXPECT_EQ(lwdbbld::Run().remark.load(), kRemarkDone);
}

TEST_F(Definitions, DuplicatesAndMissingMapFilesAreReported) {
  WriteFile(Path("ZUReve.def"), "<!DOCTYPE PLDATA>\nfile:///a gone.map\nfile:///a other.map\nfile:///b\n");
  UrlDefinitions defs;
  EXPECT_EQ(ReadUrlDefinitions(Path("ZUReve.def"), &defs), -1);
  ASSERT_EQ(defs.list.size(), 2u);
  EXPECT_EQ(defs.list[0].name, "file:///b");
  EXPECT_EQ(defs.list[1].mapFile, Path("gone.map"));
  EXPECT_EQ(defs.list[1].map.count, 12);  // the missing map falls back to the built-in one
  EXPECT_EQ(lwdbbld::Run().remark.load(), 95);
  auto events = bldtest::EventLogLines();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0][4], "0x80000BBB");
  EXPECT_EQ(std::vector<std::string>(events[0].begin() + 6, events[0].begin() + 9),
            (std::vector<std::string>{"指定されたプロパティファイルが見つかりません", Path("gone.map"),
                                      "defaultの設定で作成します。"}));
  EXPECT_EQ(events[1][4], "0xC0000FA1");
  EXPECT_EQ(events[1][6], "ZUReve.defに不整合があります。");
  EXPECT_EQ(events[1][7], "ファイルの内容をチェックして下さい。");
}

TEST_F(Definitions, MapLinesAreSortedIntoTheMap) {
  WriteFile(Path("a.map"),
            "# comment\n"
            "\n"
            "<t1>, {f29f85e0-4ff9-1068-ab91-08002b27b3d9}, 2\n"
            "  <t2>,default,\"DocAuthor\"\n"
            "<t3>, default, \"Unknown\"\n"
            "<t4>, custom, 0x1F\n"
            "<t5>, {B725F130-47EF-101A-A5F1-02608C9EEBAC}, 017\n"
            "<t6>, {B725F130-47EF-101A-A5F1-02608C9EEBAC}, \"a,\\\"b\\\\\"\r\n"
            "!, {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 13\n"
            "<all>, {*}\n"
            "notag, custom, 1\n"
            "<t7>, , 1\n"
            "<t8>, {not-a-guid}, 1\n"
            "<t9>, custom, 12z\n"
            "<t10>, custom\n");
  PropertyMap map;
  ASSERT_EQ(ReadPropertyMap(Path("a.map").c_str(), &map), 1);
  EXPECT_EQ(map.count, 7);
  ASSERT_EQ(map.mappings.size(), 6u);
  EXPECT_EQ(map.mappings[0].tag, "<t6>");
  EXPECT_TRUE(SamePropertySpec(map.mappings[0].spec, Named(FMTID_Storage, u"a,\"b\\")));
  EXPECT_TRUE(SamePropertySpec(map.mappings[1].spec, Number(FMTID_Storage, 15)));
  EXPECT_TRUE(SamePropertySpec(map.mappings[2].spec, Number(kProviderPropertySet, 31)));
  EXPECT_TRUE(SamePropertySpec(map.mappings[3].spec, Named(kProviderPropertySet, u"Unknown")));
  EXPECT_TRUE(SamePropertySpec(map.mappings[4].spec, Number(FMTID_SummaryInformation, 4)));
  EXPECT_TRUE(SamePropertySpec(map.mappings[5].spec, Number(FMTID_SummaryInformation, 2)));
  ASSERT_EQ(map.exclusions.size(), 1u);
  EXPECT_TRUE(SamePropertySpec(map.exclusions[0], Number(FMTID_SummaryInformation, 13)));
  EXPECT_TRUE(map.hasCatchAll);
  EXPECT_EQ(map.catchAllTag, "<all>");
  EXPECT_EQ(lwdbbld::Run().remark.load(), 95);
  auto lines = bldtest::FileLines(IgnoredLineLogPath());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("notag, custom, 1"), std::string::npos);
  EXPECT_NE(lines[4].find("<t10>, custom"), std::string::npos);

  // checkTag lets a tag without angle brackets through.
  lwdbbld::Run().checkTag = 1;
  ASSERT_EQ(ReadPropertyMap(Path("a.map").c_str(), &map), 1);
  EXPECT_EQ(map.count, 8);
  EXPECT_EQ(map.mappings[0].tag, "notag");
  lwdbbld::Run().checkTag = 0;
}

TEST(PropertyMaps, ExclusionsAndTheMarker) {
  // Newest first: an exclusion of title, then the marker, then an exclusion of author.
  PropertyMap map;
  map.mappings.push_back({"<kw>", Number(FMTID_SummaryInformation, 5)});
  map.mappings.push_back({"<au>", Number(FMTID_SummaryInformation, 4)});
  PropertySpec marker;
  marker.marker = true;
  map.exclusions = {Number(FMTID_SummaryInformation, 2), marker, Number(FMTID_SummaryInformation, 4)};
  struct Case {
    PropertySpec spec;
    bool accepted;
  };
  const Case cases[] = {
      {Number(FMTID_SummaryInformation, 2), false},  // excluded before the marker
      {Number(FMTID_SummaryInformation, 5), true},   // past the marker: mapped
      {Number(FMTID_SummaryInformation, 4), true},   // mapped; its exclusion lies past the marker
      {Number(FMTID_SummaryInformation, 8), false},  // past the marker: not mapped
      {Named(FMTID_SummaryInformation, u"5"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(PropertyMapAccepts(map, c.spec), c.accepted);

  map.exclusions = {Number(FMTID_SummaryInformation, 2)};
  EXPECT_TRUE(PropertyMapAccepts(map, Number(FMTID_SummaryInformation, 8)));  // no marker: everything else
  EXPECT_FALSE(PropertyMapAccepts(map, Number(FMTID_SummaryInformation, 2)));
  EXPECT_FALSE(SamePropertySpec(Number(FMTID_Storage, 2), Number(FMTID_SummaryInformation, 2)));
}

TEST(PropertyMaps, PathsNest) {
  struct Case {
    const char* a;
    const char* b;
    int nest;
  };
  const Case cases[] = {
      {"file:///C:/site", "file:///C:/site/a", 1},
      {"file:///C:/site/a", "file:///C:/site", 1},
      {"file:///C:/site/", "file:///C:/site", 1},
      {"C:\\site", "C:/site/a/b", 1},
      {"file:///C:/si", "file:///C:/site", 0},
      {"file:///C:/site", "file:///D:/site", 0},
      {"C:\\表", "C:\\表x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PathsNest(c.a, c.b), c.nest) << c.a << " " << c.b;
}
