// Every storage provider on the roads a user takes: scripts/register, storage-walk over the
// provider's tree, and a box built by LWDBBLDJ from the provider's source (bound through the
// storage key that scripts/register writes) and searched with vixquery; then one box from every
// provider's source at once. No walk or build leaves a file in the work folder.
#include <sys/stat.h>

#include "pel/regfixture.h"
#include "providertest.h"

namespace {

using namespace providertest::road;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Query {
  const char8_t* text;
  std::string found, absent;  // in the first answers; absent may be empty
};

struct Provider {
  const char* name;
  const char* progId;
  // The address storage-walk opens and the source line of a box ("{dir}": the test's folder).
  std::string walkUrl, source;
  std::vector<std::string> walkShows;                  // UTF-8
  std::vector<std::pair<std::string, size_t>> counts;  // how often the walk prints each
  std::vector<Query> queries;
};

// The provider's name stands for it in test names.
void PrintTo(const Provider& p, std::ostream* out) { *out << p.name; }

std::vector<Provider> Providers() {
  return {
      {"LogCutter",
       "PL.PLSObjectHFLogCutter.1",
       "x-Log:///0",
       "x-Log:///0",
       {"monday.log// (3)", "tuesday.log// (2)", U8(u8"2026/03/14\\u000D\\u000A\n<a> 明日の会議は延期になりました")},
       // Five items, each with its text and two times.
       {{"attribute=storage/19", 5}, {"VT_FILETIME", 10}},
       // A hit names the log file and the entry, not the item file the walk made.
       {{u8"会議の延期", "/logs/monday.log#2\n", "tuesday.log"}}},
      {"MailStore",
       "PL.PLSObjectHFMailerIM.1",
       "x-mail-imail:///",
       "x-mail-imail:///Mail/Inbox/",
       {"Internet Mail/ (1)", "Mail/Inbox//m1@example.jp#0", "Mail/Inbox//m2%2Fx%23y@example.jp#0",
        U8(u8"来週の大阪出張は新幹線で行きます。"), U8(u8"出張の予定")},
       {},
       // A hit names the mail store, the folder and the message.
       {{u8"大阪への出張", "\tx-mail-imail:Mail/Inbox/m1@example.jp\n", ""},
        {u8"今夜のカレー", "\tx-mail-imail:Mail/Inbox/m2/x#y@example.jp\n", ""}}},
      {"FileSystem",
       "PL.PLSObject.1",
       "file:///{dir}/docs/",
       "file:///{dir}/docs/",
       {"weather.txt", "train.txt", U8(u8"晴れの日の天気")},
       {},
       {{u8"晴れた日の天気", "weather.txt", "train.txt"}}},
  };
}

class ProviderRoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}), 0);
    const std::string logs = dir_ / "logs", store = dir_ / "store", docs = dir_ / "docs";
    for (const std::string& folder : {logs, store, store + "/Mail", docs})
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    WriteFile(dir_ / "cut.ini",
              "[SECTION LOG chat]\nHEAD = \"CHAT\"\nGETDATE = \"DATE %Y4/%MM/%DD\"\nHEADER = \"%Y4/%MM/%DD\\n\"\n"
              "DELIMITAN = \"<\"\n");
    providertest::SetCutterFile(dir_ / "cut.ini");
    providertest::SetLogDefinition("0", logs, "log", "LOG 自動選択");
    WriteFile(logs + "/monday.log", "CHAT\nDATE 2026/03/14\n<a> 明日の会議は延期になりました\n<b> 了解です\n");
    WriteFile(logs + "/tuesday.log", "CHAT\n<c> 新しい時刻表が届いた\n");
    providertest::WriteMbox(store + "/Mail/Inbox",
                            {{"m1@example.jp", U8(u8"出張の予定"), "Mon, 16 Mar 2026 10:00:00 +0900",
                              {U8(u8"来週の大阪出張は新幹線で行きます。\n")}},
                             {"m2/x#y@example.jp", U8(u8"献立"), "", {U8(u8"今夜の献立はカレーです。\n")}}});
    providertest::SetMailStore("imail", store);
    WriteFile(docs + "/weather.txt", "晴れの日の天気は穏やかです。\n");
    WriteFile(docs + "/train.txt", "始発の電車に乗りました。\n");
  }
  void TearDown() override {
    std::string work = pel::testing::TempFolder() + "/HFWork.$$$";
    EXPECT_EQ(providertest::FilesIn(work), std::vector<std::string>{});
    RemoveDirectoryA(work.c_str());
  }
  std::string Address(std::string url) const {
    if (size_t at = url.find("{dir}"); at != std::string::npos) url.replace(at, 5, dir_.path());
    return url;
  }
  bool HasLexicon() const {
    struct stat st;
    return ::stat(BinPath("ja.clx").c_str(), &st) == 0 && st.st_size > 0;
  }
  // Builds a box from the sources; the database's folder.
  std::string Build(const std::vector<std::string>& sources) {
    const std::string box = dir_ / "box";
    EXPECT_EQ(mkdir(box.c_str(), 0700), 0);
    WriteFile(box + "/stdfscan.def",
              "DEFINE \"<!DOCTYPE PLDATA>\" {\n  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
              "  Title \"<title>\" Body \"<body>\" au \"<au>\"\n  _url \"<_url>\" /ATOMIZEDSTRING\n"
              "  _size \"<_size>\" /INTEGER\n  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
              "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" "
              "dt \"<dt>\"\n}\n");
    WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + BinPath("") + "\"\n");
    const std::string db = box + "/sources";
    std::string list = db + "\n";
    for (const std::string& s : sources) list += Address(s) + "\tTRUE\n";
    WriteFile(box + "/list", list);
    pel::testing::RunOptions in;
    in.workDir = box;
    pel::testing::ProgramRun built = RunCaptured({BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box, in);
    EXPECT_EQ(built.code, 100) << built.err << built.out;
    return db;
  }
  // The first answer is the one found; the one absent is in no answer.
  void Ask(const std::string& db, const Query& q) {
    pel::testing::ProgramRun first =
        RunCaptured({BinPath("vixquery"), "--count", "1", "--db", db, U8(q.text)}, dir_.path());
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find(q.found), std::string::npos) << U8(q.text) << "\n" << first.out;
    if (q.absent.empty()) return;
    pel::testing::ProgramRun all = RunCaptured({BinPath("vixquery"), "--db", db, U8(q.text)}, dir_.path());
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out.find(q.absent), std::string::npos) << U8(q.text) << "\n" << all.out;
  }
  ScratchDir dir_;
};

class EachProvider : public ProviderRoad, public testing::WithParamInterface<Provider> {};

TEST_P(EachProvider, StorageWalkListsTheTreeWithTextAndTimes) {
  const Provider& p = GetParam();
  pel::testing::ProgramRun run =
      RunCaptured({BinPath("storage-walk"), "--progid", p.progId, Address(p.walkUrl)}, dir_.path());
  ASSERT_EQ(run.code, 0) << run.err;
  for (const std::string& shown : p.walkShows) EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  for (const auto& [what, n] : p.counts) EXPECT_EQ(Count(run.out, what), n) << what << "\n" << run.out;
}

TEST_P(EachProvider, BoxBuiltFromItsSourceAnswersItsText) {
  if (!HasLexicon()) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
  const Provider& p = GetParam();
  const std::string db = Build({p.source});
  for (const Query& q : p.queries) Ask(db, q);
}

INSTANTIATE_TEST_SUITE_P(Providers, EachProvider, testing::ValuesIn(Providers()),
                         [](const testing::TestParamInfo<Provider>& info) { return std::string(info.param.name); });

TEST_F(ProviderRoad, BoxFromEveryProvidersSourceAnswersEach) {
  if (!HasLexicon()) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
  std::vector<std::string> sources;
  for (const Provider& p : Providers()) sources.push_back(p.source);
  const std::string db = Build(sources);
  for (const Provider& p : Providers())
    for (const Query& q : p.queries) Ask(db, Query{q.text, q.found, ""});
}

}  // namespace
