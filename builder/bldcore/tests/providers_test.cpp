// Storage providers: binding by scheme, log-on, reuse, the two walks, the updateex check and
// the properties a provider offers, against the test provider registered for "x-test".
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sizefiles.h"
#include "pel/testing.h"
#include "servers/testprovider.h"

using namespace lwdbbld;
using pel::com::ComPtr;

namespace {

// Holds just the address and time of an entry. User, data and sequence are left out of the
// comparison, so a test that cares about them checks them on the ChangeEntry itself.
struct Change {
  std::string url;
  uint64_t time;
  bool operator==(const Change& o) const { return url == o.url && time == o.time; }
};

// Keeps the list's order and its duplicates, so comparing the result with an expected vector
// checks the order of the walk as well as its content.
std::vector<Change> Changes(const ChangeList& list) {
  std::vector<Change> out;
  for (const ChangeEntry& e : list.entries) out.push_back({e.url, e.time});
  return out;
}

// Reads back what the test provider noted in the registry. A missing key, a missing value and a
// value larger than the buffer all give "", the same as a recorded empty text. A REG_SZ ends at
// its first zero byte; other types are returned by size, so binary data keeps its zero bytes.
std::string Recorded(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestProviderRecordKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buffer[2048] = {};
  DWORD type = 0, size = sizeof buffer;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "";
  if (type == REG_SZ) return buffer;
  return std::string(buffer, size);
}

// The count lives in the registry and SetUp has no step that clears it, so tests take a reading
// before a call and compare the difference.
DWORD Logons() {
  DWORD n = 0;
  bldtest::ReadDword(kTestProviderRecordKey, "Logons", &n);
  return n;
}

std::string Repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Registers the provider library first, then binds schemes to its class, then starts COM for the
// test's thread. "x-none" is left unbound on purpose of the tests that need a source without a
// plug-in.
class Providers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s",
                                           pel::testing::BinPath("bldcore_testprovider.so")}));
    // Both schemes lead to the same class, so a new object for "x-other" shows that reuse is
    // decided by the scheme and not by the class.
    for (const char* scheme : {"x-test", "x-other"})
      bldtest::SetText(std::string(kStorageProvidersKey) + scheme + "\\CLSID", "", kTestProviderClsid);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  // The source list and the source time list are shared by the whole process; entries left in them
  // would be walked by the next test.
  void TearDown() override {
    FreeSourceList();
    FreeSourceTimeList();
    CoUninitialize();
  }
};

}  // namespace

TEST(ProviderSchemes, SchemeIsTheTextBeforeTheFirstColon) {
  struct Case {
    const char* url;
    const char* scheme;  // null: none
  };
  // A drive letter counts as a scheme, and text without a colon is returned whole. An empty text
  // before the colon, or a backslash ahead of it, gives none.
  const Case cases[] = {
      {"file:///C:/docs", "file"}, {"C:\\docs", "C"},      {"x-lotus-notes://s/d", "x-lotus-notes"},
      {"no-colon", "no-colon"},    {":x", nullptr},       {"", nullptr},
      {"a\\b:c", nullptr},
  };
  for (const Case& c : cases) {
    auto scheme = GetUrlScheme(c.url);
    EXPECT_EQ(scheme.has_value(), c.scheme != nullptr) << c.url;
    // Both sides are tested so that a mismatch is reported by the check above instead of reading
    // an empty optional.
    if (scheme && c.scheme) {
      EXPECT_EQ(*scheme, c.scheme);
    }
  }
}

TEST_F(Providers, SourcesAreBoundByTheirSchemeAndWalked) {
  AppendSourceEntry({"x-test://box/top", 0, "u", "", {1, 2}});
  AppendSourceEntry({"x-none://box/top", 1, "", "", {}});
  // This folder is also a child of the first source. The walk does not merge the two, so it is
  // expected twice with time 200.
  AppendSourceEntry({"x-test://box/top/sub", 1, "", "", {}});
  ChangeList list;
  // One of the three sources cannot be opened and the answer is still 0; the walk further down,
  // where no source opens, answers 1.
  EXPECT_EQ(CollectStorageNodes(&list), 0);
  // Depth 0 lists the children even with subfolders off, but not theirs; a node without a
  // time gets 0.
  const std::vector<Change> expected = {
      {"x-test://box/top", 100},
      {"x-test://box/top/a.txt", 110},
      {"x-test://box/top/sub", 200},
      {"x-test://box/top/notime.txt", 0},
      {"x-test://box/top/sub", 200},
      {"x-test://box/top/sub/b.txt", 300},
      {"x-test://box/top/sub/deeper", 210},
      {"x-test://box/top/sub/deeper/c.txt", 400},
  };
  EXPECT_EQ(Changes(list), expected);
  // Stops here on a short list, since the lines below step to the second entry and read the last
  // one.
  ASSERT_EQ(list.entries.size(), expected.size());
  EXPECT_EQ(std::next(list.entries.begin(), 1)->user, "u");
  EXPECT_EQ(std::next(list.entries.begin(), 1)->data, (std::vector<BYTE>{1, 2}));
  // Numbering runs on across sources: four entries from the first and four from the third make the
  // last one 8, and the source that failed takes no number.
  EXPECT_EQ(list.entries.back().sequence, 8u);

  FreeSourceList();
  AppendSourceEntry({"x-none://box/top", 1, "", "", {}});
  ChangeList none;
  EXPECT_EQ(CollectStorageNodes(&none), 1);
  EXPECT_TRUE(none.entries.empty());
  // A source that cannot be opened is noted, so that its documents are not taken for gone.
  EXPECT_EQ(list.unreachable, (std::vector<std::string>{"x-none://box/top"}));
  EXPECT_EQ(none.unreachable, (std::vector<std::string>{"x-none://box/top"}));

  // The runs warn about a source that cannot be opened, naming the missing plug-in as the cause.
  EXPECT_EQ(OpenSourceOrWarn("x-none://box/top", "", "", {}), nullptr);
  auto events = bldtest::EventLogLines();
  // One event for the first walk, one for the second and one for the direct call. The third text
  // differs: a walk says the documents stay in the database, the direct call asks to check the
  // URL.
  ASSERT_EQ(events.size(), 3u);
  for (const auto& event : events) EXPECT_EQ(event[4], "0x80000BBB");
  EXPECT_EQ(std::vector<std::string>(events[0].begin() + 6, events[0].begin() + 9),
            (std::vector<std::string>{"x-none: のストレージプラグインが登録されていません", "x-none://box/top",
                                      "このURLの文書はデータベースに残します"}));
  EXPECT_EQ(std::vector<std::string>(events[2].begin() + 6, events[2].begin() + 9),
            (std::vector<std::string>{"x-none: のストレージプラグインが登録されていません", "x-none://box/top",
                                      "指示したURLをチェックしてください"}));
}

TEST_F(Providers, LogonCarriesUserPasswordAndData) {
  struct Case {
    std::string user;
    std::string password;
    std::vector<BYTE> data;
    bool opens;
    std::string recordedUser;  // empty: no log-on
    std::string recordedPassword;
    std::string recordedData;
  };
  const std::string longest = Repeat("あ", 99);
  const Case cases[] = {
      {"", "", {}, true, "", "", ""},
      {"u", "", {}, true, "u", "<null>", ""},
      {"", "", {7, 8}, true, "<null>", "<null>", "\x07\x08"},
      {longest, "pw", {}, true, longest, "pw", ""},
      {longest + "あ", "pw", {}, true, "<null>", "pw", ""},  // over 99 characters: empty
      {"u", Repeat("p", 100), {}, true, "u", "<null>", ""},
      {"refuse", "", {}, false, "refuse", "<null>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.substr(0, 8) + "/" + c.password.substr(0, 8));
    DWORD before = Logons();
    ComPtr<IStorageSystem> object(OpenStorageSystem("x-test://box/top", c.user, c.password, c.data), false);
    EXPECT_EQ(static_cast<bool>(object), c.opens);
    // With user, password and data all empty the object opens without a log-on, so the counter
    // must stand still.
    if (c.recordedUser.empty()) {
      EXPECT_EQ(Logons(), before);
      continue;
    }
    // A refused log-on is counted too: "refuse" raises the counter by one although no object comes
    // back. An empty or overlong text is recorded as "<null>", and the other one is still passed.
    EXPECT_EQ(Logons(), before + 1);
    EXPECT_EQ(Recorded("User"), c.recordedUser);
    EXPECT_EQ(Recorded("Password"), c.recordedPassword);
    EXPECT_EQ(Recorded("Data"), c.recordedData);
  }
  EXPECT_EQ(OpenStorageSystem("x-test://box/missing", "", "", {}), nullptr);
}

TEST_F(Providers, AnObjectIsReusedOnlyForItsOwnScheme) {
  IStorageSystem* object = OpenStorageSystem("x-test://box/top", "", "", {});
  ASSERT_NE(object, nullptr);
  // The reusing call takes over the reference it is given, so the test holds one more to be able
  // to look at the object afterwards. Here the count goes 1, 2, stays 2 on reuse, and falls to 1
  // at the Release of "same".
  object->AddRef();
  DWORD before = Logons();
  IStorageSystem* same = OpenStorageSystemReusing(object, "X-TEST://box/top/sub", "", "", {});
  EXPECT_EQ(same, object);
  // User, password and data are empty here, which on a plain open would mean no log-on at all;
  // reuse logs on regardless.
  EXPECT_EQ(Logons(), before + 1);  // always logged on again
  std::string url;
  ASSERT_TRUE(GetNodeUrl(same, &url));
  EXPECT_EQ(url, "X-TEST://box/top/sub");
  same->Release();

  object->AddRef();
  IStorageSystem* other = OpenStorageSystemReusing(object, "x-other://box/top", "", "", {});
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, object);
  // The count was raised to 2 above and the call dropped one, so this Release reaches 0.
  EXPECT_EQ(object->Release(), 0u);  // the old object was released
  ASSERT_TRUE(GetNodeUrl(other, &url));
  EXPECT_EQ(url, "x-other://box/top");

  other->AddRef();
  // The object passed in is given up even when nothing can be opened for the new URL, as the
  // Release below shows.
  EXPECT_EQ(OpenStorageSystemReusing(other, "x-none://box/top", "", "", {}), nullptr);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(OpenStorageSystemReusing(nullptr, "x-test://box/top", "refuse", "", {}), nullptr);
}

TEST_F(Providers, ReferenceTimeAndTheNodesListedSinceIt) {
  // A non-zero answer means the provider has documents to report for that time.
  EXPECT_EQ(ProviderReportsSince("x-test://box/top", 0), 1);
  EXPECT_EQ(ProviderReportsSince("x-test://box/top", kTestTreeNewest), 0);
  // A source that cannot be opened answers 0, the same as one with nothing to report.
  EXPECT_EQ(ProviderReportsSince("x-none://box/top", 0), 0);

  pel::testing::ScratchDir dir("provlist");
  pel::testing::WriteFile(dir / "a.lst", "C:\\db\nx-test://box/top/sub\tTRUE\nx-none://x\tTRUE\n");
  ASSERT_EQ(ReadSourceTimeList(dir / "a.lst"), 0);
  // Sets the time on an entry of the list just read, so it has to follow ReadSourceTimeList.
  SetSourceTime("x-test://box/top/sub", 205);
  std::vector<SourceEntry> sources = {{"x-none://x", 1, "", "", {}}, {"x-test://box/top/sub", 1, "u", "", {}}};
  ChangeList list;
  EXPECT_EQ(CollectNodesSince(sources, &list), 0);
  EXPECT_EQ(Changes(list), (std::vector<Change>{{"x-test://box/top/sub", 0},
                                                 {"x-test://box/top/sub/b.txt", 0},
                                                 {"x-test://box/top/sub/deeper", 0},
                                                 {"x-test://box/top/sub/deeper/c.txt", 0}}));
  // The source's user is used for the log-on, as the record below shows, but is not copied to the
  // entries as the full walk does.
  for (const ChangeEntry& e : list.entries) EXPECT_TRUE(e.user.empty());
  // 205 is 0xCD, stored as eight bytes with the lowest first. The length is given because the text
  // would otherwise end at the first zero byte.
  EXPECT_EQ(Recorded("ReferenceTime"), std::string("\xCD\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(Recorded("User"), "u");

  ChangeList none;
  EXPECT_EQ(CollectNodesSince({{"x-none://x", 1, "", "", {}}}, &none), 1);
}

TEST_F(Providers, UpdateExAsksEverySourceSinceItsLastRun) {
  pel::testing::ScratchDir dir("updex");
  pel::testing::WriteFile(dir / "a.lst", dir.path() + "\\\nx-test://box/top/\tTRUE\nx-test://box/top/sub\tTRUE\n");
  auto times = [&](uint64_t first, uint64_t second) {
    ASSERT_GT(WriteTimeFile(dir / "source.tim", {{"x-test://box/top/", 1, first}, {"x-test://box/top/sub", 1, second}}),
              0);
  };
  times(kTestTreeNewest, kTestTreeNewest);
  EXPECT_EQ(CheckUpdateExSources(dir / "a.lst"), 0);
  // The first source has nothing newer; the second holds c.txt with time 400, later than 300. One
  // source with news is enough for the answer 1.
  times(kTestTreeNewest, 300);
  EXPECT_EQ(CheckUpdateExSources(dir / "a.lst"), 1);
  std::remove((dir / "source.tim").c_str());
  EXPECT_EQ(CheckUpdateExSources(dir / "a.lst"), 1);  // no times: everything is new

  EXPECT_EQ(CheckUpdateExSources(dir / "missing.lst"), -1);
  pel::testing::WriteFile(dir / "empty.lst", "");
  EXPECT_EQ(CheckUpdateExSources(dir / "empty.lst"), -1);
  auto events = bldtest::EventLogLines();
  // Both calls answer -1, yet a single event is logged for the two.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][6], "処理内容記述ファイルが不正です");
}

TEST_F(Providers, AListedMapAsksTheProviderForItsProperties) {
  pel::testing::ScratchDir dir("provprops");
  bldtest::SetText(bldtest::kBuilderKey, "LogFileName", dir / "debug.log");
  bldtest::SetDword(bldtest::kBuilderKey, "LogType", kDebugFilterCounts);
  // Reads the log settings written above, so it must come after them and before the calls whose
  // trace is checked.
  LoadTraceSettings();
  pel::testing::WriteFile(dir / "only.map", "<t>, {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 2\n!, {*}\n");
  pel::testing::WriteFile(dir / "all.map", "<m>, x, \"Memo\"\n");
  pel::testing::WriteFile(dir / "ZUReve.def",
                          "<!DOCTYPE PLDATA>\nx-test://box/top only.map false\nx-test://box/top/sub all.map FALSE\n"
                          "x-test://box/top/sub/deeper all.map\n");
  UrlDefinitions defs;
  ASSERT_EQ(ReadUrlDefinitions(dir / "ZUReve.def", &defs), 1);
  ComPtr<IStorageSystem> node(OpenStorageSystem("x-test://box/top/a.txt", "", "", {}), false);
  ASSERT_TRUE(node);

  // The same settings object goes through all three calls and must be refilled by them: the counts
  // are 1, 3 and 0, not a growing sum. The node stays a.txt throughout, so the URL passed is what
  // picks the definition.
  PropertySettings s;
  SelectPropertySettings("x-test://box/top/a.txt", node.Get(), defs, &s);
  ASSERT_EQ(s.attributes.Count(), 1u);  // the marker lets only the mapped title through
  EXPECT_EQ(s.attributes.At(0).number, 2u);

  SelectPropertySettings("x-test://box/top/sub/b.txt", node.Get(), defs, &s);
  ASSERT_EQ(s.attributes.Count(), 3u);  // no exclusions: everything offered
  // The kind is checked first because it tells that the name, and not the number, is the valid
  // member of the union read next.
  EXPECT_EQ(s.attributes.Data()[2].psProperty.ulKind, static_cast<ULONG>(PRSPEC_LPWSTR));
  EXPECT_EQ(std::u16string(s.attributes.Data()[2].psProperty.lpwstr), u"Memo");
  EXPECT_EQ(*FindPropertyTag(*s.map, s.attributes.At(2)), "<m>");

  SelectPropertySettings("x-test://box/top/sub/deeper/c.txt", node.Get(), defs, &s);
  EXPECT_EQ(s.attributes.Count(), 0u);  // listing on: the filter's own choice

  auto lines = bldtest::FileLines(dir / "debug.log");
  // Two lines for three calls: the one with listing on does not ask the provider. GetNum is 3 for
  // the first call too, so it counts what is offered, before the map cuts it to one.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(bldtest::AfterStamp(lines[0], bldtest::kDebugStamp), "GetNextPropType GetNum=3 ");
}

// Runs without the fixture, so it registers the library, binds "file", starts COM and frees the
// source list by itself.
TEST(FileStoreProvider, FoldersAreWalkedAndUpdateExListsWhatChanged) {
  const std::string library = pel::testing::BinPath("filestore.so");
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", library}));
  bldtest::SetText(std::string(kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  pel::testing::ScratchDir dir("fstore");
  pel::testing::WriteFile(dir / "a.txt", "alpha\n");
  CreateDirectoryA((dir / "sub").c_str(), nullptr);
  pel::testing::WriteFile(dir / "sub/b.txt", "beta\n");
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));

  const std::string url = "file:///" + dir.path();
  AppendSourceEntry({url, 0, "", "", {}});
  ChangeList list;
  EXPECT_EQ(CollectStorageNodes(&list), 0);
  // A set, because the order in which a folder's files are found is not fixed. Subfolders are off,
  // so "sub" is expected but sub/b.txt is not.
  std::set<std::string> urls;
  for (const ChangeEntry& e : list.entries) {
    urls.insert(e.url);
    EXPECT_NE(e.time, 0u) << e.url;
  }
  EXPECT_EQ(urls, (std::set<std::string>{url, url + "/a.txt", url + "/sub"}));

  // filestore lists what changed since any reference time: updateex never needs a full update.
  EXPECT_EQ(ProviderReportsSince(url, 0), 0);
  EXPECT_EQ(ProviderReportsSince(url, 0x7FFFFFFFFFFFFFFFull), 0);
  FreeSourceList();
  CoUninitialize();
}
