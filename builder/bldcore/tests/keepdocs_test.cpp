// Updates by LWDBBLDJ over a folder of the user's documents keep every document: whatever mix of
// changed, new and deleted files an update meets, the box it leaves pictures like one built
// afresh from the same files (by URL, not by number), and the search server answers each
// document for its own words and never a deleted one.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <iconv.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/children.h"
#include "lwdbbld/guards.h"
#include "lwdbbld/providers.h"
#include "ovkit/lrucache.h"
#include "ovkit/transact.h"
#include "ovkit/version.h"
#include "ovpol/corpusft.h"
#include "pel/faultrun.h"
#include "pel/testing.h"
#include "vixsession/backend.h"
#include "win32/faulthook.h"
#include "win32/japanesetext.h"

extern char** environ;

namespace {

using bldtest::Convert;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A document: its file, and the word only it holds.
struct Doc {
  const char* file;
  const char8_t* word;
  const char8_t* text;
};

const Doc kFirst[] = {
    {"a1.txt", u8"台風", u8"台風の備え\n九月は台風が多い季節です。窓を補強しましょう。\n"},
    {"a2.txt", u8"雪かき", u8"冬の朝\n大雪の翌朝は家の前の雪かきから一日が始まります。\n"},
    {"a3.txt", u8"花見", u8"春の公園\n桜が咲くと公園で花見を楽しむ人が大勢います。\n"},
    {"a4.txt", u8"電車", u8"通勤\n朝の電車はとても混雑します。時差出勤が便利です。\n"},
    {"a5.txt", u8"カレー", u8"料理\n玉ねぎを炒めてカレーを煮込みます。\n"},
};
// The changed text of each, and a new document.
const Doc kSecond[] = {
    {"a1.txt", u8"暴風", u8"風の備え\n強い暴風の日は外出を控えましょう。\n"},
    {"a2.txt", u8"吹雪", u8"冬の夜\n吹雪の夜は早めに家へ帰ります。\n"},
    {"a3.txt", u8"紅葉", u8"秋の山\n山が紅葉で赤く染まります。\n"},
    {"a4.txt", u8"改札", u8"乗り換え\n駅の改札で乗り換えを確かめます。\n"},
    {"a5.txt", u8"寿司", u8"料理\n新鮮な魚で寿司を握ります。\n"},
};
const Doc kNew = {"a6.txt", u8"洗濯", u8"晴れの日\n晴れた日には洗濯をします。\n"};

class KeptUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ENGINE_DATA();
    ASSERT_TRUE(bldtest::RegisterFolderSearch());
    docs_ = box_ / "docs";
    ASSERT_EQ(mkdir(docs_.c_str(), 0700), 0);
    pel::testing::WriteFile(box_ / "list", "box\nfile:///" + docs_ + "\tTRUE\n");
    pel::testing::WriteFile(box_ / "fresh.lst", "fresh\nfile:///" + docs_ + "\tTRUE\n");
  }

  // The document's file in CP932 with a last-write time of its own, so that a changed text is
  // seen as changed whatever the clock did meanwhile.
  // The bundled sample documents, copied into the box's document folder.
  void CopySamples() {
    DIR* samples = opendir(PEL_SAMPLES_DIR);
    ASSERT_NE(samples, nullptr);
    while (dirent* e = readdir(samples))
      if (e->d_name[0] != '.')
        pel::testing::WriteFile(docs_ + "/" + e->d_name,
                                pel::testing::ReadFile(std::string(PEL_SAMPLES_DIR) + "/" + e->d_name));
    closedir(samples);
  }
  // Document `number` as "d<number>.txt", saved an hour later for each later version.
  void WriteVersion(int number, int version, const std::string& text) {
    const std::string path = docs_ + "/d" + std::to_string(number) + ".txt";
    pel::testing::WriteFile(path, text);
    const time_t when = 1700000000 + version * 3600;
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  void Write(const Doc& d, time_t when) {
    const std::string path = docs_ + "/" + d.file;
    pel::testing::WriteFile(path, Convert("CP932", "UTF-8", U8(d.text)));
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // The box holds the five documents of the picture taken before and answers for them.
  void ExpectAnsweringAsBefore(const bldtest::BoxPicture& before) {
    const bldtest::BoxPicture after = bldtest::PictureOf(box_ / "box");
    EXPECT_EQ(after.count, 5);
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_EQ(after.postings, before.postings);
    pel::testing::ProgramRun q = Query(box_ / "box", U8(kFirst[0].word));
    EXPECT_NE(q.out.find("/a1.txt\n"), std::string::npos) << q.out;
  }

  // Every left-out log the builder wrote in the folder, one after the other.
  std::string LeftOutLog() const {
    std::string text;
    if (DIR* d = opendir(box_.dir().path().c_str())) {
      while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "LWL", 3) == 0) text += pel::testing::ReadFile(box_ / e->d_name);
      closedir(d);
    }
    return text;
  }

  pel::testing::ProgramRun Query(const std::string& folder, const std::string& word) {
    return pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--db", folder, word}, box_.dir().path());
  }

  // A silent update under the file layer's fault hook (`plan`: its settings), its temporary files
  // in the scratch folder; *operations: those the run numbered.
  pel::testing::ProgramRun FaultedUpdate(const pel::testing::ScratchDir& scratch, const std::vector<std::string>& plan,
                                         uint64_t* operations = nullptr) {
    const std::vector<std::string> update = {pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "update", "list"};
    const std::string counter = scratch / "counter";
    unlink(counter.c_str());
    std::vector<std::string> env = {"PEL_FAULT_COUNTER=" + counter, "TMPDIR=" + scratch.path(),
                                    "TMP=" + scratch.path(), "TEMP=" + scratch.path()};
    env.insert(env.end(), plan.begin(), plan.end());
    pel::testing::FaultRun run(update, scratch.path(), box_.dir().path(), env);
    EXPECT_TRUE(run.Started());
    pel::testing::ProgramRun result = run.Finish();
    if (operations) *operations = pel::win32::fault::ReadCounter(counter);
    return result;
  }

  bldtest::EngineFolder box_{"keep"};
  std::string docs_;
};

}  // namespace

TEST_F(KeptUpdates, EveryMixOfChangedNewAndDeletedDocumentsEndsAsAFreshBuild) {
  struct Case {
    const char* name;
    std::vector<int> changed;  // indexes into kFirst / kSecond
    bool added;
    std::vector<int> deleted;
  } cases[] = {
      {"one changed", {2}, false, {}},
      {"three of five changed", {0, 2, 4}, false, {}},
      {"one changed and one new", {1}, true, {}},
      {"new only", {}, true, {}},
      {"deleted only, the last", {}, false, {4}},
      {"deleted, not the last", {}, false, {1}},
      {"changed plus deleted", {3}, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pel::testing::RemoveTree(docs_);
    pel::testing::RemoveTree(box_ / "box");
    pel::testing::RemoveTree(box_ / "fresh");
    ASSERT_EQ(mkdir(docs_.c_str(), 0700), 0);
    for (const Doc& d : kFirst) Write(d, 1700000000);
    bldtest::BuilderRun built = box_.Run({"/b", "/c", "/s", "build", "list"});
    ASSERT_EQ(built.status, 100) << built.err;

    // What the update meets, and the word each document must answer for afterwards.
    std::vector<std::string> live, gone, texts;
    std::set<int> changed(c.changed.begin(), c.changed.end()), deleted(c.deleted.begin(), c.deleted.end());
    for (int i = 0; i < 5; ++i) {
      texts.push_back(Convert("CP932", "UTF-8", U8(kFirst[i].text)));
      texts.push_back(Convert("CP932", "UTF-8", U8(kSecond[i].text)));
      if (deleted.count(i)) {
        ASSERT_EQ(unlink((docs_ + "/" + kFirst[i].file).c_str()), 0);
        gone.push_back(U8(kFirst[i].word));
      } else if (changed.count(i)) {
        Write(kSecond[i], 1700003600);
        gone.push_back(U8(kFirst[i].word));
        live.push_back(U8(kSecond[i].word) + "\t" + kSecond[i].file);
      } else {
        live.push_back(U8(kFirst[i].word) + "\t" + kFirst[i].file);
      }
    }
    texts.push_back(Convert("CP932", "UTF-8", U8(kNew.text)));
    if (c.added) {
      Write(kNew, 1700003600);
      live.push_back(U8(kNew.word) + "\t" + kNew.file);
    }

    bldtest::BuilderRun updated = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(updated.status, 100) << updated.err;
    bldtest::BuilderRun fresh = box_.Run({"/b", "/c", "/s", "build", "fresh.lst"});
    ASSERT_EQ(fresh.status, 100) << fresh.err;

    const bldtest::BoxPicture after = bldtest::PictureOf(box_ / "box", texts);
    const bldtest::BoxPicture expected = bldtest::PictureOf(box_ / "fresh", texts);
    EXPECT_EQ(after.count, static_cast<int32_t>(live.size()));
    EXPECT_EQ(after.count, expected.count);
    EXPECT_EQ(after.statisticsCount, expected.statisticsCount);
    EXPECT_EQ(after.bodies, expected.bodies);
    EXPECT_EQ(after.frequency, expected.frequency);
    EXPECT_EQ(after.postings, expected.postings);
    ASSERT_FALSE(after.frequency.empty());

    for (const std::string& entry : live) {
      const std::string word = entry.substr(0, entry.find('\t')), file = entry.substr(entry.find('\t') + 1);
      pel::testing::ProgramRun r = Query(box_ / "box", word);
      ASSERT_EQ(r.code, 0) << word << "\n" << r.err;
      EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << word << "\n" << r.out;
      EXPECT_NE(r.out.find("/" + file + "\n"), std::string::npos) << word << "\n" << r.out;
    }
    for (const std::string& word : gone) {
      pel::testing::ProgramRun r = Query(box_ / "box", word);
      ASSERT_EQ(r.code, 0) << word << "\n" << r.err;
      EXPECT_NE(r.out.find("hits: 0"), std::string::npos) << word << "\n" << r.out;
    }
  }
}

TEST_F(KeptUpdates, ASourceFolderThatIsGoneLeavesTheBoxAnsweringAndTheRunFailing) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const bldtest::BoxPicture before = bldtest::PictureOf(box_ / "box");
  ASSERT_EQ(rename(docs_.c_str(), (docs_ + ".away").c_str()), 0);
  for (const char* command : {"build", "update", "build2", "update2"}) {
    SCOPED_TRACE(command);
    bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", command, "list"});
    // An update keeps the documents of a source out of reach and says that it did not look.
    EXPECT_EQ(r.status, command[0] == 'b' ? 255 : 98) << r.err;
    ExpectAnsweringAsBefore(before);
  }
  // The message names the source and the system's reason.
  bool named = false;
  for (const auto& line : bldtest::EventLogLines())
    for (size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i].find(docs_) != std::string::npos && line[i + 1] == pel::win32::JapaneseErrnoText(ENOENT)) named = true;
  EXPECT_TRUE(named);
}

namespace {

// The event log's texts after the time, type, source and code columns, one line each.
std::vector<std::string> EventTexts() {
  std::vector<std::string> out;
  for (const auto& line : bldtest::EventLogLines()) {
    std::string text;
    for (size_t i = 6; i < line.size(); ++i) text += line[i] + "|";
    out.push_back(text);
  }
  return out;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

// Whatever makes a run's sources look empty (a disk not mounted leaves its empty mount point, a
// list line the reader cannot take, no file storage registered), a box that holds documents
// keeps them and answers as before, and the run ends with a failure code and its reason.
TEST_F(KeptUpdates, ARunThatWouldEmptyTheBoxLeavesItAsItWasAndSaysWhy) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const bldtest::BoxPicture before = bldtest::PictureOf(box_ / "box");
  ASSERT_EQ(before.count, 5);
  const std::string good = pel::testing::ReadFile(box_ / "list");
  const std::string away = docs_ + ".away";
  const std::string storage = std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string list;         // the list's text; empty: the good one
    bool emptyFolder;         // the source folder is there, with nothing in it
    bool unregistered;        // the file storage's class is not registered
    int status;
    std::string reason;       // a part of the event log's line that says why
  } cases[] = {
      {"build from an empty folder", {"/b", "/c", "/s", "build", "list"}, "", true, false, 248,
       "ソースに文書がありません"},
      {"build from an empty folder, in a work copy", {"/c", "/s", "build", "list"}, "", true, false, 248,
       "ソースに文書がありません"},
      {"update from an empty folder", {"/b", "/c", "/s", "update", "list"}, "", true, false, 248,
       "ソースにボックスの文書が一つもありません"},
      {"update2 from an empty folder", {"/b", "/c", "/s", "update2", "list"}, "", true, false, 248,
       "ソースにボックスの文書が一つもありません"},
      {"a plain path", {"/b", "/c", "/s", "build", "list"}, "box\n" + docs_ + "\tTRUE\n", false, false, 255,
       "list:2|行が URL ではありません"},
      {"a URL without its tab and TRUE", {"/b", "/c", "/s", "build", "list"}, "box\nfile:///" + docs_ + "\n", false,
       false, 255, "list:2|URL の後にタブと TRUE または FALSE がありません"},
      {"no file storage registered", {"/b", "/c", "/s", "build", "list"}, "", false, true, 255,
       "file: のストレージプラグインが登録されていません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pel::testing::WriteFile(box_ / "list", c.list.empty() ? good : c.list);
    if (c.emptyFolder) {
      ASSERT_EQ(rename(docs_.c_str(), away.c_str()), 0);
      ASSERT_EQ(mkdir(docs_.c_str(), 0700), 0);
    }
    if (c.unregistered) bldtest::SetText(storage, "", "");
    const size_t logged = EventTexts().size();
    bldtest::BuilderRun r = box_.Run(c.args);
    if (c.unregistered) bldtest::SetText(storage, "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    if (c.emptyFolder) {
      ASSERT_EQ(rmdir(docs_.c_str()), 0);
      ASSERT_EQ(rename(away.c_str(), docs_.c_str()), 0);
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    std::vector<std::string> lines = EventTexts();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(logged, lines.size())));
    EXPECT_TRUE(AnyLineHas(lines, c.reason)) << ::testing::PrintToString(lines);
    // The end line carries the exit code.
    EXPECT_TRUE(AnyLineHas(lines, "終了コード|" + std::to_string(static_cast<signed char>(c.status)) + "|"))
        << ::testing::PrintToString(lines);
    ExpectAnsweringAsBefore(before);
  }
  // A new box from an empty folder is no loss: it is made, and its end line says 97.
  pel::testing::WriteFile(box_ / "empty.lst", "empty\nfile:///" + (box_ / "nothing") + "\tTRUE\n");
  ASSERT_EQ(mkdir((box_ / "nothing").c_str(), 0700), 0);
  bldtest::BuilderRun fresh = box_.Run({"/b", "/c", "/s", "build", "empty.lst"});
  EXPECT_EQ(fresh.status, 97) << fresh.err;
  EXPECT_TRUE(AnyLineHas(EventTexts(), "終了コード|97|"));
}

// A rebuild that the size limit cuts short says so beside the left-out log: the box held more.
TEST_F(KeptUpdates, ARebuildCutByTheSizeLimitSaysThatTheBoxHeldMore) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", "build", "list", "/l400"});
  EXPECT_EQ(r.status, 99) << r.err;
  EXPECT_LT(bldtest::PictureOf(box_ / "box").count, 5);
  EXPECT_TRUE(AnyLineHas(EventTexts(), "サイズの上限で取り込まなかった文書があります。/l で上限を上げてください|"));
  EXPECT_TRUE(AnyLineHas(EventTexts(), "この作成の前、ボックスには 5 件の文書がありました|"));
}

// A silent run's phases run in the builder itself, a run with its dialog starts them as child
// builders: both roads end with the same codes, the same reports and the same box, through a
// build cut by the size limit, a full build and an update.
TEST_F(KeptUpdates, PhasesInTheBuilderAndAsChildrenLeaveTheSameBoxAndReports) {
  struct Road {
    std::vector<int> statuses;
    std::vector<std::string> events;
    bldtest::BoxPicture picture;
  };
  auto travel = [&](bool silent) {
    Road road;
    std::filesystem::remove_all(box_ / "box");
    for (const Doc& d : kFirst) Write(d, 1700000000);
    std::remove((docs_ + "/" + kNew.file).c_str());
    const size_t logged = EventTexts().size();
    const std::vector<std::vector<std::string>> runs = {
        {"build", "list", "/l400"}, {"build", "list"}, {"update", "list"}};
    for (const auto& words : runs) {
      if (words[0] == "update") {
        for (const Doc& d : kSecond) Write(d, 1700003600);
        Write(kNew, 1700003600);
      }
      std::vector<std::string> args = {"/b", "/c"};
      if (silent) args.push_back("/s");
      args.insert(args.end(), words.begin(), words.end());
      road.statuses.push_back(box_.Run(args).status);
    }
    const std::vector<std::string> events = EventTexts();
    // Each run names a left-out log of its own ("LWL" and hexadecimal digits).
    for (size_t i = logged; i < events.size(); ++i) {
      std::string text = events[i];
      for (size_t at = text.find("LWL"); at != std::string::npos; at = text.find("LWL", at + 3)) {
        size_t end = at + 3;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        text.erase(at + 3, end - at - 3);
      }
      road.events.push_back(text);
    }
    road.picture = bldtest::PictureOf(box_ / "box");
    return road;
  };
  const Road here = travel(true), children = travel(false);
  EXPECT_EQ(here.statuses, (std::vector<int>{99, 100, 100}));
  EXPECT_EQ(children.statuses, here.statuses);
  EXPECT_EQ(children.events, here.events);
  EXPECT_TRUE(AnyLineHas(here.events, "LWL.LOG")) << ::testing::PrintToString(here.events);
  EXPECT_EQ(here.picture.count, 6);
  EXPECT_EQ(children.picture.count, here.picture.count);
  EXPECT_EQ(children.picture.bodies, here.picture.bodies);
  EXPECT_EQ(children.picture.frequency, here.picture.frequency);
  EXPECT_EQ(children.picture.postings, here.picture.postings);
}

// A preference line the engine cannot read, or one naming a lexicon that does not exist, is
// named with its number in the event log (never as a bare OS error), whatever fails after it;
// the box stays as it was.
TEST_F(KeptUpdates, APreferenceLineThatCannotBeReadIsNamedWithItsNumber) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string good = pel::testing::ReadFile(box_.preferences());
  const int lines = static_cast<int>(std::count(good.begin(), good.end(), '\n'));
  const std::string where = "ovprefs:" + std::to_string(lines + 1) + "|";
  const struct {
    const char* line;
    std::string logged;
    bool refused;  // the run stops before it builds
  } cases[] = {
      {"= stray\n", where, false},
      {"Lexicons xx\n", where + "辞書ファイル xx.clx が DataPath ", true},
  };
  for (const auto& c : cases) {
    pel::testing::WriteFile(box_.preferences(), good + c.line);
    bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", "build", "list"});
    pel::testing::WriteFile(box_.preferences(), good);
    if (c.refused) {
      EXPECT_NE(r.status, 100) << c.line;
    }
    EXPECT_TRUE(AnyLineHas(EventTexts(), c.logged)) << c.line << r.err;
    EXPECT_EQ(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(bldtest::PictureOf(box_ / "box").count, 5) << c.line;
  }
}

// The stored time of a file has two-second steps: a file saved again in the step in which a
// build read it is taken by the next update. The file is dated ahead of the clock, so that its
// step is open whenever the build reads it.
TEST_F(KeptUpdates, AFileSavedAgainInTheStepOfTheBuildIsTakenByTheNextUpdate) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  const time_t step = (time(nullptr) / 2 + 60) * 2;
  const std::string path = docs_ + "/" + kFirst[0].file;
  auto save = [&](const Doc& d, long nanoseconds) {
    pel::testing::WriteFile(path, Convert("CP932", "UTF-8", U8(d.text)));
    timespec times[2] = {{step, nanoseconds}, {step, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  save(kFirst[0], 0);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  save(kSecond[0], 900000000);
  bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", "update", "list"});
  ASSERT_EQ(r.status, 100) << r.err;
  pel::testing::ProgramRun now = Query(box_ / "box", U8(kSecond[0].word));
  EXPECT_NE(now.out.find("hits: 1\n"), std::string::npos) << now.out;
  pel::testing::ProgramRun old = Query(box_ / "box", U8(kFirst[0].word));
  EXPECT_NE(old.out.find("hits: 0"), std::string::npos) << old.out;
}

namespace {

// The processes whose parent is the given one, with their command lines.
std::map<pid_t, std::string> ChildrenOf(pid_t parent) {
  std::map<pid_t, std::string> out;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2 || ppid != parent) continue;
    std::string cmd = pel::testing::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    out[pid] = cmd;
  }
  if (proc) closedir(proc);
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The generated sources of a box ("s" names without a dot) that its file table does not hold.
std::vector<std::string> ForsakenSources(const std::string& box) {
  std::vector<std::string> out;
  orvane::LRUCache lru(64, 8192 + static_cast<int32_t>(sizeof(orvane::CacheEntry)));
  std::unique_ptr<orvane::CorpusFileTable> table(orvane::CorpusFileTable::Open(box.c_str(), &lru, "source", 0, nullptr));
  DIR* d = opendir(box.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    const std::string n = e->d_name;
    if (n[0] != 's' || n.find('.') != std::string::npos || n == "source") continue;
    if (!table->LookupFileName(n.c_str()) && !table->LookupFileName((box + "/" + n).c_str())) out.push_back(n);
  }
  if (d) closedir(d);
  return out;
}

}  // namespace

TEST_F(KeptUpdates, AnUpdateKilledAtAnyPhaseLeavesTheBoxAnsweringAndTheNextOneComplete) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  // What shows that a run has reached each phase; the process running it is killed with the run.
  struct Phase {
    const char* name;
    const char* child;  // the phase's command
    std::string sign;   // a path that exists in the phase ("" : a new source file)
  } phases[] = {
      {"source generation", "updatesource", ""},
      {"partial build", "mergeonly", box + "/TmpFld"},
      {"merge with its log", "mergeonly", box + "/source.xlg"},
      {"after the commit marker", "mergeonly", box + "/source.cmt"},
  };
  std::vector<std::string> words = {U8(kFirst[0].word)};
  int round = 0;
  std::set<std::string> hit;
  // A killed process cannot remove its temporary files: the killed runs get a temporary folder
  // of their own, which the test removes.
  pel::testing::ScratchDir killedTemp("killed-temp");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e, name = entry.substr(0, entry.find('='));
    if (strcasecmp(name.c_str(), "TMPDIR") != 0 && strcasecmp(name.c_str(), "TMP") != 0 &&
        strcasecmp(name.c_str(), "TEMP") != 0)
      env.push_back(entry);
  }
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env.push_back(std::string(name) + "=" + killedTemp.path());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    for (const Phase& phase : phases) {
      if (hit.count(phase.name)) continue;
      SCOPED_TRACE(phase.name);
      // Each round adds a document with a word of its own.
      ++round;
      static const char8_t* const kWords[] = {u8"アルファ", u8"ベータ", u8"ガンマ", u8"デルタ", u8"イプシロン", u8"ゼータ",
                                              u8"シータ", u8"イオタ", u8"カッパ", u8"ラムダ", u8"オミクロン", u8"シグマ"};
      const std::string file = "n" + std::to_string(round) + ".txt", word = U8(kWords[(round - 1) % 12]);
      pel::testing::WriteFile(docs_ + "/" + file, Convert("CP932", "UTF-8", U8(u8"追加\n") + word + "\n"));
      // Saved before the run: one saved in the step of its read would be taken again by the
      // next update, which a kill in its merge would cost the document until the update after.
      const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (docs_ + "/" + file).c_str(), hourAgo, 0), 0);
      std::set<std::string> before;
      if (DIR* d = opendir(box.c_str())) {
        while (dirent* e = readdir(d)) before.insert(e->d_name);
        closedir(d);
      }
      std::vector<std::string> args = {pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "update", "list"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addchdir_np(&actions, box_.dir().path().c_str());
      pid_t top = 0;
      ASSERT_EQ(posix_spawn(&top, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
      posix_spawn_file_actions_destroy(&actions);
      bool killed = false;
      int status = 0;
      while (waitpid(top, &status, WNOHANG) == 0) {
        // A silent run's phases run in the builder itself; one with its dialog starts children.
        std::map<pid_t, std::string> runners = ChildrenOf(top);
        runners.emplace(top, phase.child);
        for (const auto& [pid, cmd] : runners) {
          if (cmd.find(phase.child) == std::string::npos) continue;
          bool reached = false;
          if (phase.sign.empty()) {
            if (DIR* d = opendir(box.c_str())) {
              while (dirent* e = readdir(d))
                if (e->d_name[0] == 's' && !std::strchr(e->d_name, '.') && !before.count(e->d_name)) reached = true;
              closedir(d);
            }
          } else {
            reached = Exists(phase.sign);
          }
          if (!reached) continue;
          kill(pid, SIGKILL);
          kill(top, SIGKILL);
          killed = true;
          if (pid != top) waitpid(pid, nullptr, 0);
          break;
        }
        if (killed) break;
        usleep(500);
      }
      if (killed) waitpid(top, &status, 0);
      if (killed) hit.insert(phase.name);
      // The last good box answers.
      for (const std::string& w : words) {
        pel::testing::ProgramRun r = Query(box, w);
        EXPECT_EQ(r.code, 0) << w << "\n" << r.err;
        EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << w << "\n" << r.out;
      }
      // The next update ends normally with every document.
      bldtest::BuilderRun next = box_.Run({"/b", "/c", "/s", "update", "list"});
      ASSERT_EQ(next.status, 100) << next.err;
      words.push_back(word);
      for (const std::string& w : words) {
        pel::testing::ProgramRun r = Query(box, w);
        EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << w << "\n" << r.out;
      }
      for (const char* left : {"/source.lck", "/source.cmt", "/source.xlg", "/TmpFld", "/.building"})
        EXPECT_FALSE(Exists(box + left)) << left;
      EXPECT_EQ(ForsakenSources(box), std::vector<std::string>{});
    }
  }
  // A fresh build of the same folder holds the same documents.
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const bldtest::BoxPicture after = bldtest::PictureOf(box), expected = bldtest::PictureOf(box_ / "fresh");
  EXPECT_EQ(after.count, expected.count);
  EXPECT_EQ(after.bodies, expected.bodies);
  EXPECT_EQ(after.postings, expected.postings);
  // The long phases are always reached; the brief ones of the commit when the timing allows
  // (the engine's own tests kill a commit after its marker deterministically).
  EXPECT_TRUE(hit.count("source generation"));
  EXPECT_TRUE(hit.count("partial build"));
  std::printf("phases killed: %zu of 4\n", hit.size());
}

namespace {
pid_t StartBuilder(const std::string& folder, std::vector<std::string> args);
}  // namespace

// An update's source phase run alone is what a kill before its merge leaves: the box answers
// exactly as before (the replaced and removed documents included), and the merge that follows
// takes them out at the commit that brings the new texts in; an update that meets such a box
// ends as a fresh build.
TEST_F(KeptUpdates, AnUpdateChangesNothingBeforeItsCommitAndItsDeletionsCommitWithItsMerge) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box", commands = box_ / "commands";
  auto answers = [&](const std::string& word) {
    pel::testing::ProgramRun r = Query(box, word);
    EXPECT_EQ(r.code, 0) << word << "\n" << r.err;
    return r.out.find("hits: 1\n") != std::string::npos;
  };
  auto sourcePhase = [&]() {
    const bldtest::BoxPicture before = bldtest::PictureOf(box);
    bldtest::BuilderRun phase = box_.Run({"/b", "/c", "/s", "updatesource", "list", "/T" + commands});
    ASSERT_EQ(phase.status, 100) << phase.err;
    const bldtest::BoxPicture waiting = bldtest::PictureOf(box);
    EXPECT_EQ(waiting.count, before.count);
    EXPECT_EQ(waiting.statisticsCount, before.statisticsCount);
    EXPECT_EQ(waiting.bodies, before.bodies);
    EXPECT_EQ(waiting.postings, before.postings);
  };
  auto expectFresh = [&]() {
    ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
    const bldtest::BoxPicture after = bldtest::PictureOf(box), expected = bldtest::PictureOf(box_ / "fresh");
    EXPECT_EQ(after.count, expected.count);
    EXPECT_EQ(after.statisticsCount, expected.statisticsCount);
    EXPECT_EQ(after.bodies, expected.bodies);
    EXPECT_EQ(after.postings, expected.postings);
    for (const char* left : {"/source.lck", "/source.cmt", "/source.xlg", "/TmpFld", "/.building"})
      EXPECT_FALSE(Exists(box + left)) << left;
  };

  // One changed, one removed, one new.
  Write(kSecond[0], 1700003600);
  ASSERT_EQ(unlink((docs_ + "/" + kFirst[1].file).c_str()), 0);
  Write(kNew, 1700003600);
  sourcePhase();
  EXPECT_TRUE(Exists(box + "/.building/source.del"));
  for (int i : {0, 1}) EXPECT_TRUE(answers(U8(kFirst[i].word))) << i;
  EXPECT_FALSE(answers(U8(kNew.word)));
  // The follow-up commands as the parent runs them.
  std::ifstream list(commands);
  int merges = 0;
  for (std::string line; std::getline(list, line);) {
    std::vector<std::string> words = lwdbbld::SplitCommandListLine(line);
    if (words.empty()) continue;
    bldtest::BuilderRun step = box_.Run(words);
    ASSERT_EQ(step.status, 100) << line << "\n" << step.err;
    ++merges;
  }
  EXPECT_GT(merges, 0);
  EXPECT_FALSE(answers(U8(kFirst[0].word)));
  EXPECT_FALSE(answers(U8(kFirst[1].word)));
  EXPECT_TRUE(answers(U8(kSecond[0].word)));
  EXPECT_TRUE(answers(U8(kNew.word)));
  expectFresh();

  // Killed after the source phase: the next update mends it.
  Write(kSecond[2], 1700007200);
  sourcePhase();
  EXPECT_TRUE(answers(U8(kFirst[2].word)));
  bldtest::BuilderRun next = box_.Run({"/b", "/c", "/s", "update", "list"});
  ASSERT_EQ(next.status, 100) << next.err;
  EXPECT_FALSE(answers(U8(kFirst[2].word)));
  EXPECT_TRUE(answers(U8(kSecond[2].word)));
  expectFresh();

  // An update that only removes has nothing to merge: its deletions are its one transaction.
  ASSERT_EQ(unlink((docs_ + "/" + kFirst[3].file).c_str()), 0);
  bldtest::BuilderRun removal = box_.Run({"/b", "/c", "/s", "updatesource", "list", "/T" + commands});
  ASSERT_EQ(removal.status, 100) << removal.err;
  EXPECT_FALSE(answers(U8(kFirst[3].word)));
  EXPECT_FALSE(Exists(box + "/.building"));
  expectFresh();
}

// The sources an update's source phase leaves staged for its merge are marked with the builder
// of the run, also when the phases run in the builder itself: a run killed between the two
// leaves a staging that no later follow-up takes for its own (run by hand it would bring the
// dead run's deletions and times into the box), and the next update mends the box.
TEST_F(KeptUpdates, AStagingLeftByAKilledRunNamesItsBuilder) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box", kept = box_ / "kept";
  ASSERT_EQ(pel::testing::RunProgram({"/bin/cp", "-a", box, kept}), 0);
  Write(kSecond[0], 1700003600);
  pel::testing::ScratchDir scratch("staged");
  auto faulted = [&](const std::vector<std::string>& plan) { return FaultedUpdate(scratch, plan); };
  // The operation that writes the mark, from a run that completes.
  const pel::testing::ProgramRun traced = faulted({"PEL_FAULT_COUNT=1", "PEL_FAULT_TRACE=1"});
  ASSERT_EQ(traced.code, 100) << traced.err;
  const size_t mark = traced.err.find(" write " + box + "/.building/.staged");
  ASSERT_NE(mark, std::string::npos) << traced.err;
  const size_t number = traced.err.rfind('#', mark);
  ASSERT_NE(number, std::string::npos);
  const long at = std::strtol(traced.err.c_str() + number + 1, nullptr, 10);
  ASSERT_GT(at, 0);
  pel::testing::RemoveTree(box);
  ASSERT_EQ(pel::testing::RunProgram({"/bin/cp", "-a", kept, box}), 0);
  // Killed at the operation after it: the merge has not begun.
  const pel::testing::ProgramRun killed = faulted({"PEL_FAULT_AT=" + std::to_string(at + 1), "PEL_FAULT_KIND=kill"});
  EXPECT_EQ(killed.code, 137) << killed.err;
  ASSERT_TRUE(Exists(box + "/.building/.staged"));
  const std::string builder = pel::testing::ReadFile(box + "/.building/.staged");
  EXPECT_FALSE(builder.empty());
  EXPECT_NE(builder, std::to_string(getpid()));
  // The box answers as before, and the next update takes the change.
  EXPECT_NE(Query(box, U8(kFirst[0].word)).out.find("hits: 1\n"), std::string::npos);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  EXPECT_NE(Query(box, U8(kSecond[0].word)).out.find("hits: 1\n"), std::string::npos);
  EXPECT_EQ(Query(box, U8(kFirst[0].word)).out.find("hits: 1\n"), std::string::npos);
  EXPECT_FALSE(Exists(box + "/.building"));
}

// An update killed, or failed with a full disk, at its Nth file operation (the file layer's
// fault hook, numbering the operations of the run's every process): the box opens and answers
// as before or as after the update, never in between, and the next update ends as a fresh
// build. A full disk before the commit leaves it as before and says nothing was changed.
TEST_F(KeptUpdates, AnUpdateKilledOrFailedAtItsNthFileOperationLeavesTheBoxBeforeOrAfter) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box", kept = box_ / "kept";
  ASSERT_EQ(pel::testing::RunProgram({"/bin/cp", "-a", box, kept}), 0);
  const bldtest::BoxPicture before = bldtest::PictureOf(box);
  // One changed, one removed, one new.
  Write(kSecond[0], 1700003600);
  ASSERT_EQ(unlink((docs_ + "/" + kFirst[1].file).c_str()), 0);
  Write(kNew, 1700003600);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const bldtest::BoxPicture after = bldtest::PictureOf(box_ / "fresh");
  auto same = [](const bldtest::BoxPicture& a, const bldtest::BoxPicture& b) {
    return a.count == b.count && a.statisticsCount == b.statisticsCount && a.bodies == b.bodies &&
           a.postings == b.postings;
  };
  auto restore = [&]() {
    pel::testing::RemoveTree(box);
    ASSERT_EQ(pel::testing::RunProgram({"/bin/cp", "-a", kept, box}), 0);
  };
  pel::testing::ScratchDir scratch("fault");
  auto faulted = [&](const std::vector<std::string>& plan) {
    uint64_t operations = 0;
    const int code = FaultedUpdate(scratch, plan, &operations).code;
    return std::make_pair(code, operations);
  };
  const uint64_t total = faulted({"PEL_FAULT_COUNT=1"}).second;
  ASSERT_GT(total, 10u);
  ASSERT_TRUE(same(bldtest::PictureOf(box), after));

  struct Trial {
    const char* kind;
    uint64_t at;
  };
  std::vector<Trial> trials;
  for (uint64_t part : {1, 3, 5, 6, 7}) trials.push_back({"killgroup", std::max<uint64_t>(1, total * part / 8)});
  for (uint64_t part : {2, 6}) trials.push_back({"enospc", std::max<uint64_t>(1, total * part / 8)});
  for (const Trial& trial : trials) {
    SCOPED_TRACE(std::string(trial.kind) + " at " + std::to_string(trial.at) + " of " + std::to_string(total));
    restore();
    const size_t logged = bldtest::EventLogLines().size();
    const int code = faulted({"PEL_FAULT_AT=" + std::to_string(trial.at), std::string("PEL_FAULT_KIND=") + trial.kind}).first;
    // The user's road first: a search opens the box (and settles a commit a kill left).
    pel::testing::ProgramRun q = Query(box, U8(kFirst[3].word));
    EXPECT_EQ(q.code, 0) << q.err;
    EXPECT_NE(q.out.find("hits: 1\n"), std::string::npos) << q.out;
    EXPECT_EQ(q.err.find("lock"), std::string::npos) << q.err;
    const bldtest::BoxPicture left = bldtest::PictureOf(box);
    const bool asBefore = same(left, before), asAfter = same(left, after);
    EXPECT_TRUE(asBefore || asAfter) << "count " << left.count;
    if (std::string(trial.kind) == "enospc" && code != 100) {
      // A failure that left the box as it was says so; none calls for a rebuild.
      bool unchanged = false, rebuild = false;
      const auto lines = bldtest::EventLogLines();
      for (size_t i = logged; i < lines.size(); ++i)
        for (const std::string& field : lines[i]) {
          unchanged = unchanged || field.find(Convert("CP932", "UTF-8", U8(u8"変更されていません"))) != std::string::npos ||
                      field.find(Convert("CP932", "UTF-8", U8(u8"変更しません"))) != std::string::npos;
          rebuild = rebuild || field.find(Convert("CP932", "UTF-8", U8(u8"再作成をお勧め"))) != std::string::npos;
        }
      if (asBefore) {
        EXPECT_TRUE(unchanged);
      }
      EXPECT_FALSE(rebuild);
    }
    bldtest::BuilderRun next = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(next.status, 100) << next.err;
    EXPECT_TRUE(same(bldtest::PictureOf(box), after));
    for (const char* leftOver : {"/source.lck", "/source.cmt", "/source.xlg", "/TmpFld", "/.building"})
      EXPECT_FALSE(Exists(box + leftOver)) << leftOver;
  }
}

// A second builder of a box never touches it while a first runs: it waits, and gives up with
// its own code and the first run's process named when the wait is over.
TEST_F(KeptUpdates, ASecondBuilderOfTheBoxWaitsForTheFirstOrEndsBusy) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  const bldtest::BoxPicture before = bldtest::PictureOf(box);
  Write(kSecond[0], 1700003600);
  {
    lwdbbld::BoxRunLock held;
    long holder = 0;
    ASSERT_EQ(held.Acquire(box, 0, &holder), 1);
    ASSERT_EQ(setenv("PELLUCRANE_BOX_WAIT", "0", 1), 0);
    for (const char* command : {"update", "build", "updatesource"}) {
      SCOPED_TRACE(command);
      bldtest::BuilderRun busy = box_.Run({"/b", "/c", "/s", command, "list", "/T" + box_ / "commands"});
      EXPECT_EQ(busy.status, 256 + lwdbbld::kBoxBusy) << busy.err;
    }
    unsetenv("PELLUCRANE_BOX_WAIT");
    bool named = false;
    const std::string who = "更新中のプロセス " + std::to_string(getpid());
    for (const auto& line : bldtest::EventLogLines())
      for (const std::string& field : line) named = named || field == who;
    EXPECT_TRUE(named);
    const bldtest::BoxPicture after = bldtest::PictureOf(box);
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_EQ(after.postings, before.postings);
    EXPECT_FALSE(Exists(box + "/.building"));
  }
  // Two started together: the second waits for the first, and both end as they should.
  Write(kSecond[1], 1700003700);
  const pid_t first = StartBuilder(box_.dir().path(), {"/b", "/c", "/s", "update", "list"});
  const pid_t second = StartBuilder(box_.dir().path(), {"/b", "/c", "/s", "update", "list"});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 100) << pid;
  }
  for (int i : {0, 1}) {
    pel::testing::ProgramRun r = Query(box, U8(kSecond[i].word));
    EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << i << "\n" << r.out;
  }
  EXPECT_EQ(bldtest::PictureOf(box).count, 5);
}

TEST_F(KeptUpdates, APipeAndLinksToTheFolderAndItsParentAreWalkedOnce) {
  // docs lies in a folder of its own, which holds one document more.
  const std::string top = box_ / "top", docs = top + "/docs";
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(rename(docs_.c_str(), docs.c_str()), 0);
  docs_ = docs;
  for (const Doc& d : kFirst) Write(d, 1700000000);
  pel::testing::WriteFile(top + "/above.txt", Convert("CP932", "UTF-8", U8(kNew.text)));
  ASSERT_EQ(mkfifo((docs + "/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink(".", (docs + "/self").c_str()), 0);
  ASSERT_EQ(symlink("..", (docs + "/up").c_str()), 0);
  pel::testing::WriteFile(box_ / "list", "box\nfile:///" + docs + "\tTRUE\n");
  bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", "build", "list"});
  // The pipe is left out (remark 98) with a line in the left-out log.
  EXPECT_EQ(r.status, 98) << r.err;
  const bldtest::BoxPicture box = bldtest::PictureOf(box_ / "box");
  std::set<std::string> files;
  for (const auto& [url, body] : box.bodies) files.insert(url.substr(url.rfind('/') + 1));
  EXPECT_EQ(box.count, 6);
  EXPECT_EQ(files, (std::set<std::string>{"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "above.txt"}));
  EXPECT_NE(LeftOutLog().find("pipe.txt: 通常のファイルではありません"), std::string::npos) << LeftOutLog();
}

// Each file a build leaves out has its line in the left-out log with the reason, and the run
// ends 98: binary data under any name, a text file holding NUL bytes, a PDF of a version the
// converter does not read, a pipe.
TEST_F(KeptUpdates, EveryFileLeftOutHasItsReasonInTheLeftOutLog) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  pel::testing::WriteFile(docs_ + "/program.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "code");
  pel::testing::WriteFile(docs_ + "/nul.txt", Convert("CP932", "UTF-8", U8(u8"台所\n")) + std::string("a\0b", 3));
  pel::testing::WriteFile(docs_ + "/new.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
  ASSERT_EQ(mkfifo((docs_ + "/pipe.txt").c_str(), 0600), 0);
  bldtest::BuilderRun r = box_.Run({"/b", "/c", "/s", "build", "list"});
  EXPECT_EQ(r.status, 98) << r.err;
  EXPECT_EQ(bldtest::PictureOf(box_ / "box").count, 5);
  const std::string log = LeftOutLog();
  for (const char* line : {"/program.bin: バイナリデータ", "/nul.txt: バイナリデータ", "/new.pdf: PDF 1.7: 変換プログラムが読むのは PDF 1.0 から 1.2 まで",
                           "/pipe.txt: 通常のファイルではありません"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The process's leak check at its end tells whether a failed open released what it took.
TEST_F(KeptUpdates, AFailedOpenOfABoxWithDamagedStatisticsReleasesWhatItTook) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  for (const char* name : {"source.stt", "source.wts"}) {
    SCOPED_TRACE(name);
    const std::string path = box_ / "box" + "/" + name, kept = pel::testing::ReadFile(path);
    std::string damaged = kept;
    for (size_t i = 100; i < damaged.size() && i < 2000; ++i) damaged[i] = '\x7f';
    pel::testing::WriteFile(path, damaged);
    for (int i = 0; i < 3; ++i) EXPECT_ANY_THROW(bldtest::PictureOf(box_ / "box"));
    pel::testing::WriteFile(path, kept);
  }
  EXPECT_EQ(bldtest::PictureOf(box_ / "box").count, 5);
}

// The text file that answers titles and paths is checked at open like the box's other files:
// deleted or cut short, the box is refused by the search and by an update, which leaves it as
// it was; put back, the box answers again.
TEST_F(KeptUpdates, AMissingOrCutShortTextFileIsRefusedBySearchesAndUpdates) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string text = box_ / "box" + "/source", kept = pel::testing::ReadFile(text);
  ASSERT_GT(kept.size(), 10u);
  const bldtest::BoxPicture before = bldtest::PictureOf(box_ / "box");
  struct Case {
    const char* name;
    bool remove;
    size_t length;
    const char8_t* message;  // in the Japanese server's words
  } cases[] = {
      {"deleted", true, 0, u8"文書のテキストファイルがありません"},
      {"cut short", false, kept.size() / 2, u8"文書のテキストファイルが途中で切れています"},
      {"emptied", false, 0, u8"文書のテキストファイルが途中で切れています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.remove)
      ASSERT_EQ(unlink(text.c_str()), 0);
    else
      pel::testing::WriteFile(text, kept.substr(0, c.length));
    pel::testing::ProgramRun r = Query(box_ / "box", U8(kFirst[0].word));
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("hits:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(U8(c.message)), std::string::npos) << r.err;
    Write(kNew, 1700003600);
    bldtest::BuilderRun update = box_.Run({"/b", "/c", "/s", "update", "list"});
    EXPECT_NE(update.status, 100) << update.err;
    EXPECT_NE(update.status, 0);
    unlink((docs_ + "/" + kNew.file).c_str());
    pel::testing::WriteFile(text, kept);
    const bldtest::BoxPicture after = bldtest::PictureOf(box_ / "box");
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.postings, before.postings);
    r = Query(box_ / "box", U8(kFirst[0].word));
    EXPECT_NE(r.out.find("/a1.txt\n"), std::string::npos) << r.out << r.err;
  }
}

TEST_F(KeptUpdates, ABoxThatCannotBeSearchedIsReportedNeverAnsweredWithNoHits) {
  // An empty box answers nothing, and that is no failure.
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 97);
  pel::testing::ProgramRun empty = Query(box_ / "box", U8(kFirst[0].word));
  EXPECT_EQ(empty.code, 0) << empty.err;
  EXPECT_NE(empty.out.find("hits: 0"), std::string::npos) << empty.out;

  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string stt = box_ / "box" + "/source.stt", kept = pel::testing::ReadFile(stt);
  // The statistics' pages damaged behind an intact header: the open succeeds, the search fails.
  std::string damaged = kept;
  for (size_t i = 1024; i < damaged.size(); ++i) damaged[i] = static_cast<char>(damaged[i] * 7 + 13);
  pel::testing::WriteFile(stt, damaged);
  pel::testing::ProgramRun r = Query(box_ / "box", U8(kFirst[0].word));
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out.find("hits:"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("source."), std::string::npos) << r.err;
  pel::testing::WriteFile(stt, kept);

  // A file of the box held by another process without sharing.
  const std::string tix = box_ / "box" + "/source.tix";
  FILE* holder = popen((pel::testing::BinPath("filterdesk_holdfile") + " '" + tix + "' none").c_str(), "w");
  ASSERT_NE(holder, nullptr);
  usleep(500000);
  r = Query(box_ / "box", U8(kFirst[0].word));
  pclose(holder);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find("source.tix"), std::string::npos) << r.err;
  r = Query(box_ / "box", U8(kFirst[0].word));
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
}

namespace {

// A started builder run in the box's folder.
pid_t StartBuilder(const std::string& folder, std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("LWDBBLDJ"));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

TEST_F(KeptUpdates, UpdatesAndRebuildsSucceedWhileAnotherProcessSearchesTheBox) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  // The searching process keeps the box open across every run: the test itself.
  std::vector<std::string> words;
  for (const Doc& d : kFirst) words.push_back(U8(d.word));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Write(kSecond[round], 1700003600 + round);
    words[size_t(round)] = U8(kSecond[round].word);
    const char* command = round % 2 ? "build" : "update";
    int searches = 0, answered = 0, status = -1;
    bldtest::WithOpenBox(box_ / "box", [&](const std::function<int(const std::string&)>& hits) {
      const pid_t builder = StartBuilder(box_.dir().path(), {"/b", "/c", "/s", command, "list"});
      ASSERT_GT(builder, 0);
      int wait = 0;
      while ((wait = waitpid(builder, &status, WNOHANG)) == 0) {
        ++searches;
        // The word of a document no run changes: it answers from the files the box opened.
        answered += hits(Convert("CP932", "UTF-8", U8(kFirst[4].word))) == 1;
        usleep(2000);
      }
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 100)
      for (const auto& line : bldtest::EventLogLines())
        if (line.size() > 6) ADD_FAILURE() << Convert("UTF-8", "CP932", line[6] + " " + (line.size() > 7 ? line[7] : ""));
    EXPECT_EQ(WEXITSTATUS(status), 100) << command;
    EXPECT_GT(searches, 0);
    EXPECT_EQ(answered, searches) << command;
    // A search that starts after the run sees its documents.
    for (const std::string& w : words) {
      pel::testing::ProgramRun r = Query(box_ / "box", w);
      EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << command << " " << w << "\n" << r.out << r.err;
    }
  }
  EXPECT_EQ(bldtest::PictureOf(box_ / "box").count, 5);
}

// The search server keeps a box open across its updates and rebuilds: a search after a commit
// answers from the box after it (the server opens the box again when the box's commit number
// moved), never from pages it read of the box before.
TEST_F(KeptUpdates, AnOpenSearchSessionAnswersFromTheBoxAfterEachCommit) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  auto backend = orvane::vix::MakeEngineBackend(orvane::vix::Language::kJapanese);
  std::string error;
  std::shared_ptr<orvane::vix::SearchDatabase> db = backend->Open(box_ / "box", &error);
  ASSERT_TRUE(db) << error;
  auto filesOf = [&](const char8_t* word) {
    std::vector<std::string> files;
    for (const orvane::vix::Hit& h : backend->Search(*db, backend->QueryTerms(Convert("CP932", "UTF-8", U8(word))))) {
      const std::string file = db->Field(h.doc, "file");
      files.push_back(file.substr(file.find_last_of("/\\") + 1));
    }
    return files;
  };
  EXPECT_EQ(filesOf(kFirst[0].word), std::vector<std::string>{"a1.txt"});
  for (int round = 0; round < 3; ++round) {
    const char* command = round == 1 ? "build" : "update";
    SCOPED_TRACE(command);
    Write(kSecond[round], 1700003600 + round);
    ASSERT_EQ(box_.Run({"/b", "/c", "/s", command, "list"}).status, 100);
    EXPECT_EQ(filesOf(kSecond[round].word), std::vector<std::string>{kSecond[round].file});
    EXPECT_EQ(filesOf(kFirst[round].word), std::vector<std::string>{});
    EXPECT_EQ(filesOf(kFirst[4].word), std::vector<std::string>{"a5.txt"});
  }
}

// The work-copy road swaps the box's folder for its updated copy: a server that holds the box
// open answers from the folder swapped in, and a field read of a hit found before the swap is
// refused rather than answered from the box after, whose numbers may name other documents.
TEST_F(KeptUpdates, AnOpenSessionFollowsAWorkCopySwapAndReadsNoFieldOfTheBoxBefore) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  auto generation = [&]() {
    std::ifstream in(box + "/source.gen");
    unsigned long long n = 0;
    in >> n;
    return n;
  };
  auto backend = orvane::vix::MakeEngineBackend(orvane::vix::Language::kJapanese);
  std::string error;
  std::shared_ptr<orvane::vix::SearchDatabase> db = backend->Open(box, &error);
  ASSERT_TRUE(db) << error;
  auto search = [&](const char8_t* word) {
    return backend->Search(*db, backend->QueryTerms(Convert("CP932", "UTF-8", U8(word))));
  };
  auto filesOf = [&](const char8_t* word) {
    std::vector<std::string> files;
    for (const orvane::vix::Hit& h : search(word)) {
      const std::string file = db->Field(h.doc, "file");
      files.push_back(file.substr(file.find_last_of("/\\") + 1));
    }
    return files;
  };
  const std::vector<orvane::vix::Hit> before = search(kFirst[0].word);
  ASSERT_EQ(before.size(), 1u);
  const unsigned long long was = generation();
  Write(kSecond[0], 1700003600);
  // Without /b: the update runs in a copy of the box and swaps it in.
  bldtest::BuilderRun update = box_.Run({"/c", "/s", "update", "list"});
  ASSERT_EQ(update.status, 100) << update.err;
  EXPECT_GT(generation(), was);
  EXPECT_THROW(db->Field(before[0].doc, "file"), orvane::vix::SearchFailure);
  EXPECT_THROW(db->Holds(before[0].doc), orvane::vix::SearchFailure);
  EXPECT_EQ(filesOf(kSecond[0].word), std::vector<std::string>{kSecond[0].file});
  EXPECT_EQ(filesOf(kFirst[0].word), std::vector<std::string>{});
  EXPECT_EQ(filesOf(kFirst[4].word), std::vector<std::string>{"a5.txt"});
}

// A search waits for a commit, or for a builder that holds an unfinished one, only so long
// (PELLUCRANE_READ_WAIT): then it fails saying why, and answers once the commit is over.
TEST_F(KeptUpdates, ASearchWaitsForACommitOnlySoLongAndSaysWhy) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  std::vector<std::string> env = pel::testing::EnvironmentWith({"PELLUCRANE_READ_WAIT=1"});
  pel::testing::RunOptions options;
  options.environment = &env;
  auto query = [&]() {
    return pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--db", box, U8(kFirst[4].word)},
                                     box_.dir().path(), options);
  };
  {
    // A writer in its commit.
    orvane::CommitGate writer(box + "/source");
    ASSERT_TRUE(writer.Exclusive());
    pel::testing::ProgramRun r = query();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("its commit did not end within 1 s"), std::string::npos) << r.err;
  }
  {
    // A live builder holds the lock of a commit it has not settled yet.
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field, start;
    for (int i = 3; i <= 22 && fields >> field; ++i)
      if (i == 22) start = field;
    pel::testing::WriteFile(box + "/source.lck", std::to_string(getpid()) + " " + start + "\n");
    pel::testing::WriteFile(box + "/source.cmt", "");
    pel::testing::ProgramRun r = query();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("the unfinished commit its builder settles did not end within 1 s"), std::string::npos) << r.err;
    // Its builder gone, the next search settles the commit (which had not begun) and answers.
    ASSERT_EQ(unlink((box + "/source.lck").c_str()), 0);
  }
  pel::testing::ProgramRun r = query();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(box + "/source.cmt"));
}

// Searches through the server in processes of their own while updates and a rebuild run: each
// one answers (from the box before or after), and none prints a lock message.
TEST_F(KeptUpdates, SearchesDuringUpdatesAndRebuildsAnswerAndPrintNoLockMessage) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  for (int round = 0; round < 3; ++round) {
    const char* command = round == 1 ? "build" : "update";
    SCOPED_TRACE(command);
    Write(kSecond[round], 1700003600 + round);
    const pid_t builder = StartBuilder(box_.dir().path(), {"/b", "/c", "/s", command, "list"});
    ASSERT_GT(builder, 0);
    int status = 0, searches = 0;
    while (waitpid(builder, &status, WNOHANG) == 0) {
      ++searches;
      pel::testing::ProgramRun r = Query(box_ / "box", U8(kFirst[4].word));
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out << r.err;
      EXPECT_EQ(r.err.find("lock"), std::string::npos) << r.err;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 100);
    EXPECT_GT(searches, 0);
    pel::testing::ProgramRun after = Query(box_ / "box", U8(kSecond[round].word));
    EXPECT_NE(after.out.find("/" + std::string(kSecond[round].file) + "\n"), std::string::npos) << after.out;
  }
}

// The bundled samples built by LWDBBLDJ and searched through the server: each query ranks its
// document first, scores best first, each score the one that the weighting formula gives from
// the box's stored frequencies.
TEST_F(KeptUpdates, TheSampleBoxRanksTheDocumentOfEachQueryFirst) {
  ASSERT_NO_FATAL_FAILURE(CopySamples());
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  struct Case {
    const char8_t* query;
    const char* file;
    bool several;  // the query reaches more documents than its own
  } cases[] = {
      {u8"晴れの日の天気", "tenki.txt", true},    {u8"梅雨に使う傘", "ame.txt", false},
      {u8"公園でお花見", "sakura.txt", false},    {u8"台風への備え", "taifu.txt", false},
      {u8"大雪の朝の雪かき", "yuki.txt", true},   {u8"カレーの作り方", "ryori.txt", false},
      {u8"通勤電車の混雑", "densha.txt", false}, {u8"ファイルの整理", "computer.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.query));
    pel::testing::ProgramRun r = Query(box_ / "box", U8(c.query));
    ASSERT_EQ(r.code, 0) << r.err;
    // rank, score, title, path
    std::vector<std::vector<std::string>> lines;
    for (size_t p = r.out.find('\n'); p != std::string::npos && p + 1 < r.out.size(); p = r.out.find('\n', p + 1)) {
      if (r.out[p + 1] < '1' || r.out[p + 1] > '9') continue;
      std::vector<std::string> columns;
      const std::string line = r.out.substr(p + 1, r.out.find('\n', p + 1) - p - 1);
      for (size_t at = 0, tab; at <= line.size(); at = tab + 1) {
        tab = line.find('\t', at);
        if (tab == std::string::npos) tab = line.size();
        columns.push_back(line.substr(at, tab - at));
      }
      if (columns.size() == 4) lines.push_back(columns);
    }
    ASSERT_FALSE(lines.empty()) << r.out;
    EXPECT_NE(lines[0][3].find("/" + std::string(c.file)), std::string::npos) << r.out;
    double last = 1e300;
    for (const auto& line : lines) {
      const double score = std::strtod(line[1].c_str(), nullptr);
      EXPECT_LE(score, last) << r.out;
      last = score;
    }
    const std::vector<std::pair<std::string, double>> expected = bldtest::FormulaScores(box_ / "box", Convert("CP932", "UTF-8", U8(c.query)));
    ASSERT_EQ(expected.size(), lines.size()) << r.out;
    ASSERT_FALSE(expected.empty()) << r.out;
    EXPECT_EQ(Convert("UTF-8", "CP932", expected[0].first), lines[0][2]) << r.out;
    // The server prints four decimals.
    for (size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
      EXPECT_NEAR(std::strtod(lines[i][1].c_str(), nullptr), expected[i].second, 5.1e-5)
          << i << " " << Convert("UTF-8", "CP932", expected[i].first) << "\n" << r.out;
    if (c.several) {
      ASSERT_GE(expected.size(), 2u) << r.out;
      EXPECT_GT(expected[0].second, expected[1].second) << r.out;
    }
  }
}

// Two short documents beside the samples: the box keeps each subdocument's term total, the
// longer body holding more, and the server prints what the formula gives from them.
TEST_F(KeptUpdates, TheBoxKeepsEachSubdocumentsTermTotalForDamping) {
  ASSERT_NO_FATAL_FAILURE(CopySamples());
  // A document of many words of its own raises the box's ratio of terms to subdocuments.
  Write({"words.txt", u8"山", u8"words\n山、川、海、空、森、林、田、畑、村、町、駅、橋、道、港、島、岬、谷、滝、湖、池、"
                                u8"犬、猫、馬、牛、鳥、魚、虫、羊、豚、熊、鹿、猿、狐、狸、蛙、亀、蛇、鶏、鴨、鷹、"
                                u8"机、椅子、本、鉛筆、時計、電話、窓、扉、鏡、箱、皿、箸、鍋、釜、傘、靴、帽子、鞄、財布、眼鏡。\n"},
        1700000000);
  Write({"short1.txt", u8"雪", u8"short1\n雪。\n"}, 1700000000);
  Write({"short2.txt", u8"雪", u8"short2\n雪が降る。寒い冬の朝に窓の外を見る。\n"}, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  pel::testing::ProgramRun r = Query(box_ / "box", U8(u8"雪"));
  ASSERT_EQ(r.code, 0) << r.err;
  std::map<std::string, double> printed;  // file name -> score
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    at = end + 1;
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    if (t3 == std::string::npos) continue;
    const std::string path = line.substr(t3 + 1);
    printed[path.substr(path.rfind('/') + 1)] = std::strtod(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr);
  }
  ASSERT_EQ(printed.count("short1.txt"), 1u) << r.out;
  ASSERT_EQ(printed.count("short2.txt"), 1u) << r.out;
  const std::vector<bldtest::FormulaScore> expected = bldtest::FormulaDetails(box_ / "box", Convert("CP932", "UTF-8", U8(u8"雪")));
  std::map<std::string, bldtest::FormulaScore> byTitle;
  for (const auto& f : expected) byTitle.emplace(Convert("UTF-8", "CP932", f.title), f);
  const bldtest::FormulaScore* shorter[2] = {};
  for (const auto& [title, f] : byTitle) {
    for (int i = 0; i < 2; ++i)
      if (title.find("short" + std::to_string(i + 1)) != std::string::npos) shorter[i] = &f;
  }
  ASSERT_TRUE(shorter[0] && shorter[1]) << r.out;
  for (int i = 0; i < 2; ++i) {
    const bldtest::FormulaScore& f = *shorter[i];
    SCOPED_TRACE(i);
    ASSERT_GE(f.terms, 1u);
    ASSERT_NE(f.terms, UINT32_MAX);
    EXPECT_NEAR(f.score - f.fromTitle, f.lambda > 0 && f.terms < f.lambda ? f.undamped * f.terms / f.lambda : f.undamped,
                1e-9);
    EXPECT_NEAR(printed["short" + std::to_string(i + 1) + ".txt"], f.score, 5.1e-5) << r.out;
  }
  EXPECT_LT(shorter[0]->terms, shorter[1]->terms);
  // Every term of the box is an element of its statistics, so lambda is the box's terms per
  // subdocument; the one-word document lies below it and the server prints its damped score.
  const bldtest::BoxCounts counts = bldtest::CountBox(box_ / "box");
  ASSERT_GT(counts.subdocuments, 0);
  EXPECT_GE(counts.elements, counts.counted);
  EXPECT_LT(counts.highest, counts.elements);  // no term was numbered outside the statistics
  EXPECT_GT(counts.counted, 60);  // the word list alone holds sixty words
  EXPECT_DOUBLE_EQ(shorter[0]->lambda, static_cast<double>(counts.elements) / counts.subdocuments);
  ASSERT_LT(shorter[0]->terms, shorter[0]->lambda);
  const double undamped = shorter[0]->undamped, damped = undamped * shorter[0]->terms / shorter[0]->lambda;
  EXPECT_GT(undamped - damped, 1e-3);
  EXPECT_NEAR(printed["short1.txt"], damped, 5.1e-5) << r.out;
}

namespace {

std::string WordBytes(uint32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); }

// Rewrites a box built now into the layout earlier builds left: the morpher kept its own counter
// (saved behind its key, its table entry naming no form) and the statistics numbered nothing.
void MakeEarlierLayout(const std::string& box, int32_t count) {
  const std::string tix = WordBytes(orvane::Version::MakeKey("TIX", 0));
  std::string morpher = pel::testing::ReadFile(box + "/source.tix");
  const size_t list = morpher.rfind(WordBytes(orvane::Version::MakeKey("TXL", 0)));
  ASSERT_NE(list, std::string::npos);
  ASSERT_EQ(morpher.compare(list - 4, 4, tix), 0);
  // The record's page keeps room behind the lexicon list.
  const size_t pageEnd = (list / 8192 + 1) * 8192;
  morpher.insert(list, WordBytes(orvane::Version::MakeKey("STX", 0)) + WordBytes(static_cast<uint32_t>(count)));
  if (pageEnd + 8 <= morpher.size()) {
    ASSERT_EQ(morpher.substr(pageEnd, 8), std::string(8, '\0'));
    morpher.erase(pageEnd, 8);
  }
  pel::testing::WriteFile(box + "/source.tix", morpher);

  std::string table = pel::testing::ReadFile(box + "/source.oft");
  const size_t entry = table.find(tix);
  ASSERT_NE(entry, std::string::npos);
  ASSERT_EQ(table.find(tix, entry + 1), std::string::npos);
  table.replace(entry, 4, WordBytes(0));
  pel::testing::WriteFile(box + "/source.oft", table);

  // Version key, documents, released head and count, next element number.
  std::string statistics = pel::testing::ReadFile(box + "/source.stt");
  const size_t key = statistics.rfind(WordBytes(orvane::Version::MakeKey("IST", 0)));
  ASSERT_NE(key, std::string::npos);
  statistics.replace(key + 16, 4, WordBytes(0));
  pel::testing::WriteFile(box + "/source.stt", statistics);
}

}  // namespace

// An update numbers its new words behind the box's terms, as elements of its statistics; a box
// of earlier builds, whose morpher numbered the words itself, still answers and takes updates,
// without damping, and its new words get numbers of their own too.
TEST_F(KeptUpdates, UpdatesNumberNewTermsAfterTheBoxsOwnAndEarlierBoxesKeepTheirCounter) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier layout" : "this layout");
    pel::testing::RemoveTree(docs_);
    pel::testing::RemoveTree(box_ / "box");
    ASSERT_EQ(mkdir(docs_.c_str(), 0700), 0);
    for (const Doc& d : kFirst) Write(d, 1700000000);
    ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
    bldtest::BoxCounts before = bldtest::CountBox(box_ / "box");
    ASSERT_GT(before.elements, 0);
    ASSERT_LT(before.highest, before.elements);
    if (earlier) {
      MakeEarlierLayout(box_ / "box", before.elements);
      if (HasFatalFailure()) return;
      before = bldtest::CountBox(box_ / "box");
      ASSERT_EQ(before.elements, 0);
      ASSERT_GT(before.counted, 0);
    }
    Write(kNew, 1700003600);
    bldtest::BuilderRun updated = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(updated.status, 100) << updated.err;
    const bldtest::BoxCounts after = bldtest::CountBox(box_ / "box");
    EXPECT_GT(after.counted, before.counted);
    if (earlier) {
      EXPECT_EQ(after.elements, 0);
    } else {
      EXPECT_GT(after.elements, before.elements);
      EXPECT_LT(after.highest, after.elements);
    }
    // Every document answers for its own word alone, with the score the formula gives it.
    std::vector<Doc> all(std::begin(kFirst), std::end(kFirst));
    all.push_back(kNew);
    for (const Doc& d : all) {
      SCOPED_TRACE(d.file);
      pel::testing::ProgramRun r = Query(box_ / "box", U8(d.word));
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("/" + std::string(d.file) + "\n"), std::string::npos) << r.out;
      const std::vector<bldtest::FormulaScore> expected =
          bldtest::FormulaDetails(box_ / "box", Convert("CP932", "UTF-8", U8(d.word)));
      ASSERT_EQ(expected.size(), 1u) << r.out;
      EXPECT_EQ(expected[0].lambda > 0, !earlier);
      const size_t tab = r.out.find('\t', r.out.find("\n1\t"));
      ASSERT_NE(tab, std::string::npos) << r.out;
      EXPECT_NEAR(std::strtod(r.out.c_str() + tab + 1, nullptr), expected[0].score, 5.1e-5) << r.out;
    }
  }
}

// "LazyRegisterFields" in the preference file reaches the build: the field plan then holds
// only the fields the sources name, and the box answers as before.
TEST_F(KeptUpdates, LazyFieldRegistrationInThePreferenceFileReachesTheBuild) {
  const std::string prefs = pel::testing::ReadFile(box_.preferences());
  for (const Doc& d : kFirst) Write(d, 1700000000);
  for (const bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    pel::testing::RemoveTree(box_ / "box");
    pel::testing::WriteFile(box_.preferences(), prefs + (lazy ? "LazyRegisterFields true\n" : ""));
    bldtest::BuilderRun built = box_.Run({"/b", "/c", "/s", "build", "list"});
    ASSERT_EQ(built.status, 100) << built.err;
    EXPECT_NE(bldtest::DatabaseFieldInfo(box_ / "box", "title"), -1);  // every source names it
    EXPECT_EQ(bldtest::DatabaseFieldInfo(box_ / "box", "pubdate") == -1, lazy);
    pel::testing::ProgramRun r = Query(box_ / "box", U8(kFirst[1].word));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/" + std::string(kFirst[1].file) + "\n"), std::string::npos) << r.out;
  }
}

// Runs the programs started meanwhile with the wall clock standing at one second.
class OneSecondClock {
 public:
  OneSecondClock() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
      if (access(path, R_OK) == 0) library_ = path;
    if (library_.empty()) return;
    Keep("LD_PRELOAD", library_);
    Keep("FAKETIME", "@2026-12-28 03:00:00");
    Keep("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    // The sanitizer runtime would refuse a library loaded before it.
    const char* asan = getenv("ASAN_OPTIONS");
    Keep("ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
  }
  ~OneSecondClock() {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }
  bool Available() const { return !library_.empty(); }

 private:
  void Keep(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::string library_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(KeptUpdates, UpdatesInOneSecondKeepEveryTextAndAddNoSecondCopy) {
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  const std::string times = pel::testing::ReadFile(box + "/source.tim");
  {
    OneSecondClock clock;
    if (!clock.Available()) GTEST_SKIP() << "libfaketime is not installed";
    Write(kNew, 1700000500);
    ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
    // As after a run killed once its merge was committed, before it moved its time file in.
    pel::testing::WriteFile(box + "/source.tim", times);
    bldtest::BuilderRun again = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(again.status, 100) << again.err;
    Write(kSecond[0], 1700000600);
    bldtest::BuilderRun third = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(third.status, 100) << third.err;
  }
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const bldtest::BoxPicture after = bldtest::PictureOf(box), expected = bldtest::PictureOf(box_ / "fresh");
  EXPECT_EQ(after.count, expected.count);
  EXPECT_EQ(after.bodies, expected.bodies);
  EXPECT_EQ(after.postings, expected.postings);
}

TEST_F(KeptUpdates, AnUpdateByTimeTakesOnlyWhatChangedSinceTheLastRun) {
  // Each run's own text file is what it counts: no reclaim folds them into one.
  bldtest::KeepUpdateTexts keep;
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  auto documentsOfNewestSource = [&] {
    std::vector<std::string> names;
    if (DIR* d = opendir(box.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] == 's' && !std::strchr(e->d_name, '.') && std::strcmp(e->d_name, "source") != 0)
          names.push_back(e->d_name);
      closedir(d);
    }
    if (names.empty()) return -1;
    const std::string text = pel::testing::ReadFile(box + "/" + *std::max_element(names.begin(), names.end()));
    int count = 0;
    for (size_t at = text.find("<doc>"); at != std::string::npos; at = text.find("<doc>", at + 1)) ++count;
    return count;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    int taken;  // documents the run extracts; 0: it writes no source
  } steps[] = {
      {"one changed and one new", [&] { Write(kSecond[2], 1700000600); Write(kNew, 1700000600); }, 2},
      {"nothing changed", [] {}, 0},
      {"one more changed", [&] { Write(kSecond[0], 1700000900); }, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::set<std::string> before;
    if (DIR* d = opendir(box.c_str())) {
      while (dirent* e = readdir(d)) before.insert(e->d_name);
      closedir(d);
    }
    step.change();
    bldtest::BuilderRun run = box_.Run({"/b", "/c", "/s", "updateex", "list"});
    ASSERT_EQ(run.status, 100) << run.err;
    if (step.taken) EXPECT_EQ(documentsOfNewestSource(), step.taken);
    else {
      std::set<std::string> after;
      if (DIR* d = opendir(box.c_str())) {
        while (dirent* e = readdir(d)) after.insert(e->d_name);
        closedir(d);
      }
      for (const std::string& name : after)
        EXPECT_TRUE(before.count(name) || name[0] != 's' || name.find('.') != std::string::npos) << name;
    }
    ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
    const bldtest::BoxPicture after = bldtest::PictureOf(box), expected = bldtest::PictureOf(box_ / "fresh");
    EXPECT_EQ(after.count, expected.count);
    EXPECT_EQ(after.bodies, expected.bodies);
    EXPECT_EQ(after.postings, expected.postings);
  }
  // The run by time trusts the times: a file dated before the last run is not taken again (the
  // provider reports only what was written since), while an update compares every document.
  Write(kSecond[1], 1700000100);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "updateex", "list"}).status, 100);
  const std::string url = "file:///" + docs_ + "/" + kSecond[1].file;
  auto bodyOf = [&](const std::string& folder) {
    const bldtest::BoxPicture picture = bldtest::PictureOf(folder);
    for (const auto& [u, body] : picture.bodies)
      if (u.size() >= std::strlen(kSecond[1].file) && u.ends_with(kSecond[1].file)) return body;
    return std::string("(missing)");
  };
  EXPECT_NE(bodyOf(box).find(Convert("CP932", "UTF-8", U8(kFirst[1].word))), std::string::npos) << url;
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  EXPECT_NE(bodyOf(box).find(Convert("CP932", "UTF-8", U8(kSecond[1].word))), std::string::npos) << url;
}

// A box updated every day with the same documents changed must not grow without end: the
// numbers and records the old versions leave behind take the new ones.
TEST_F(KeptUpdates, RepeatedUpdatesOfTheSameDocumentsLevelOff) {
  // Without the reclaim, which would fold the text files into one: the replaced ones must go by themselves.
  bldtest::KeepUpdateTexts keep;
  constexpr int kDocuments = 40, kRounds = 8;
  // Two versions of each changed document, alternating; every fifth document changes.
  auto textOf = [](int number, int version) {
    std::string text = U8(u8"記録") + std::to_string(number) + "\n";
    const char8_t* lines[] = {u8"今日は晴れて風が気持ちよい日でした。", u8"駅の近くで新しい店を見つけました。",
                              u8"夕方から雨が降り始めました。", u8"週末は家族で公園へ出かけます。"};
    for (int line = 0; line < 6; ++line) text += U8(lines[(number + line + version) % 4]) + "\n";
    return Convert("CP932", "UTF-8", text + U8(u8"版") + std::to_string(version) + "\n");
  };
  auto write = [&](int number, int version) { WriteVersion(number, version, textOf(number, version)); };
  for (int i = 0; i < kDocuments; ++i) write(i, 0);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string box = box_ / "box";
  auto files = [&] {
    std::map<std::string, long long> sizes;
    if (DIR* d = opendir(box.c_str())) {
      while (dirent* e = readdir(d)) {
        struct stat st {};
        if (e->d_name[0] != '.' && stat((box + "/" + e->d_name).c_str(), &st) == 0) sizes[e->d_name] = st.st_size;
      }
      closedir(d);
    }
    return sizes;
  };
  auto total = [](const std::map<std::string, long long>& sizes) {
    long long bytes = 0;
    for (const auto& [name, size] : sizes) bytes += size;
    return bytes;
  };
  std::vector<std::map<std::string, long long>> after;
  for (int round = 1; round <= kRounds; ++round) {
    for (int i = 0; i < kDocuments; i += 5) write(i, round);
    bldtest::BuilderRun run = box_.Run({"/b", "/c", "/s", "update", "list"});
    ASSERT_EQ(run.status, 100) << run.err;
    after.push_back(files());
  }
  std::string table;
  for (size_t r = 0; r < after.size(); ++r) {
    table += "after update " + std::to_string(r + 1) + ": " + std::to_string(total(after[r])) + " bytes,";
    for (const auto& [name, size] : after[r]) table += " " + name + "=" + std::to_string(size);
    table += "\n";
  }
  // The summaries and the document records keep the size the first update gave them, and the
  // sources of replaced documents go: only the last update's stays.
  for (const char* file : {"source.sbd", "source.dbi"})
    for (size_t r = 1; r < after.size(); ++r) EXPECT_EQ(after[r].at(file), after[0].at(file)) << file << "\n" << table;
  // The postings store settles once the first updates have freed the space the next ones reuse.
  for (size_t r = 2; r < after.size(); ++r)
    EXPECT_EQ(after[r].at("source.wts"), after[1].at("source.wts")) << table;
  EXPECT_EQ(std::count_if(after.back().begin(), after.back().end(),
                          [](const auto& file) { return file.first[0] == 's' && file.first.find('.') == std::string::npos &&
                                                        file.first != "source"; }),
            1)
      << table;
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const bldtest::BoxPicture updated = bldtest::PictureOf(box), expected = bldtest::PictureOf(box_ / "fresh");
  EXPECT_EQ(updated.count, kDocuments);
  EXPECT_EQ(updated.count, expected.count);
  EXPECT_EQ(updated.statisticsCount, expected.statisticsCount);
  EXPECT_EQ(updated.bodies, expected.bodies);
  EXPECT_EQ(updated.frequency, expected.frequency);
  EXPECT_EQ(updated.postings, expected.postings);
  // Every document answers once: no old version left behind.
  pel::testing::ProgramRun r = Query(box, U8(u8"記録"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("hits: " + std::to_string(kDocuments) + "\n"), std::string::npos) << r.out;
}

// Each file of a box carries the stamp its table records, fresh, after updates (each a merge)
// and after the staged move of a rebuild; a file put in its place from another box is refused,
// by the search and by the next update, with the engine's message naming it.
TEST_F(KeptUpdates, EachBoxFileCarriesTheStampItsTableRecordsAndAStrangerIsRefused) {
  const std::string box = box_ / "box", other = box_ / "fresh";
  auto expectStamped = [&](const char* when) {
    EXPECT_EQ(bldtest::StampFaults(box), "") << when;
    std::set<std::string> names;
    for (const bldtest::StampedFile& f : bldtest::BoxFileStamps(box)) names.insert(f.name);
    for (const char* name : {"source.dbi", "source.sbd", "source.wts", "source.stt", "source.fvi", "source.tix",
                             "source.tlx", "source.tsq"})
      EXPECT_EQ(names.count(name), 1u) << when << ": " << name;
  };
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  expectStamped("build");
  Write(kSecond[0], 1700003600);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  expectStamped("update");
  Write(kNew, 1700007200);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  expectStamped("second update");
  Write(kSecond[1], 1700010800);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  expectStamped("rebuild");

  // A box of the same documents: alike in everything but its files' stamps.
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const std::string word = U8(kSecond[1].word);
  for (const bldtest::StampedFile& f : bldtest::BoxFileStamps(box)) {
    SCOPED_TRACE(f.name);
    const std::string path = box + "/" + f.name, kept = pel::testing::ReadFile(path);
    pel::testing::WriteFile(path, pel::testing::ReadFile(other + "/" + f.name));
    pel::testing::ProgramRun r = Query(box, word);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("hits:"), std::string::npos) << r.out;
    // The table's own name, in the engine's form of the folder.
    EXPECT_NE(r.err.find("\"" + f.name + "\" is not what is required by \"" + box), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("source.oft\""), std::string::npos) << r.err;
    if (f.name == "source.wts") {
      // The update cannot read the box either: it fails and leaves the files as they are.
      Write(kSecond[2], 1700014400);
      bldtest::BuilderRun run = box_.Run({"/b", "/c", "/s", "update", "list"});
      EXPECT_FALSE(run.status == 0 || run.status == 100) << run.status;
      EXPECT_EQ(pel::testing::ReadFile(path), pel::testing::ReadFile(other + "/" + f.name));
    }
    pel::testing::WriteFile(path, kept);
  }
  pel::testing::ProgramRun r = Query(box, word);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
}

// A box whose table was saved before the stamps of its files were kept opens and answers as
// before, and its next update records the stamps.
TEST_F(KeptUpdates, ABoxSavedWithoutStampsAnswersAndRecordsThemAtItsNextUpdate) {
  const std::string box = box_ / "box";
  for (const Doc& d : kFirst) Write(d, 1700000000);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  bldtest::ForgetBoxFileStamps(box);
  ASSERT_NE(bldtest::StampFaults(box), "");
  pel::testing::ProgramRun r = Query(box, U8(kFirst[0].word));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out;
  Write(kSecond[0], 1700003600);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  EXPECT_EQ(bldtest::StampFaults(box), "");
  r = Query(box, U8(kSecond[0].word));
  EXPECT_NE(r.out.find("hits: 1\n"), std::string::npos) << r.out << r.err;
}

// Words shared by every document have posting lists of several pages: an update that rewrites
// and deletes documents scattered over the box takes each one's postings out of those long lists
// (through their removal index) and out of short ones, and the box then pictures like one built
// afresh, for the shared words, the words some documents share and the words only the old
// versions held.
TEST_F(KeptUpdates, ScatteredChangesAndDeletionsInLongPostingListsEndAsAFreshBuild) {
  constexpr int kDocuments = 1400;
  auto textOf = [](int number, int version) {
    const char8_t* shared[] = {u8"駅の近くで新しい店を見つけました。", u8"夕方から雨が降り始めました。",
                               u8"週末は家族で公園へ出かけます。"};
    // The title (the first line) of two documents in three holds the shared word too: its list
    // spans pages, while the subdocuments that hold it stay below the server's working set
    // (2,500), past which the hits would depend on the order of the lists.
    std::string text = U8(number % 3 == 2 ? u8"記録" : u8"検索の記録") + std::to_string(number) + "\n" +
                       U8(u8"今日も検索をしました。") + "\n";
    text += U8(shared[(number + version) % 3]) + "\n";
    text += U8(version ? u8"新しい版です。" : u8"古い版です。") + "\n";
    return Convert("CP932", "UTF-8", text);
  };
  auto write = [&](int number, int version) { WriteVersion(number, version, textOf(number, version)); };
  for (int i = 0; i < kDocuments; ++i) write(i, 0);
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  // Every seventh document rewritten, every thirteenth of the rest deleted.
  int live = kDocuments;
  for (int i = 3; i < kDocuments; ++i) {
    if (i % 7 == 0) {
      write(i, 1);
    } else if (i % 13 == 0) {
      ASSERT_EQ(unlink((docs_ + "/d" + std::to_string(i) + ".txt").c_str()), 0);
      --live;
    }
  }
  bldtest::BuilderRun run = box_.Run({"/b", "/c", "/s", "update", "list"});
  ASSERT_EQ(run.status, 100) << run.err;
  ASSERT_EQ(box_.Run({"/b", "/c", "/s", "build", "fresh.lst"}).status, 100);
  const std::vector<std::string> old = {textOf(0, 0), textOf(1, 0), textOf(2, 0)};
  const bldtest::BoxPicture updated = bldtest::PictureOf(box_ / "box", old);
  const bldtest::BoxPicture expected = bldtest::PictureOf(box_ / "fresh", old);
  EXPECT_EQ(updated.count, live);
  EXPECT_EQ(updated.count, expected.count);
  EXPECT_EQ(updated.statisticsCount, expected.statisticsCount);
  EXPECT_EQ(updated.frequency, expected.frequency);
  EXPECT_EQ(updated.postings, expected.postings);
  // The old versions' saved time was every document's: its set lost all the replaced ones at once.
  EXPECT_EQ(updated.values, expected.values);
  auto saved = std::find_if(updated.values.begin(), updated.values.end(),
                            [](const auto& field) { return strcasecmp(field.first.c_str(), "_lastsavedtm") == 0; });
  ASSERT_NE(saved, updated.values.end());
  EXPECT_EQ(saved->second.size(), 2u);
  // The shared word's list is longer than a page of postings (8,192-byte pages of 4-byte words).
  const std::string shared = Convert("CP932", "UTF-8", U8(u8"検索"));
  ASSERT_TRUE(updated.frequency.count(shared));
  int postings = 0;
  for (const auto& [url, n] : updated.postings.at(shared)) postings += n;
  EXPECT_GT(postings, 2046);
  EXPECT_EQ(updated.postings.at(shared).count("(no live document)"), 0u);
  // The search counts the same hits in both.
  auto hits = [](const std::string& out) {
    const size_t at = out.find("hits: ");
    return at == std::string::npos ? std::string("(none)") : out.substr(at, out.find('\n', at) - at);
  };
  for (const char8_t* word : {u8"古い版", u8"新しい版", u8"検索", u8"公園"}) {
    pel::testing::ProgramRun r = Query(box_ / "box", U8(word)), f = Query(box_ / "fresh", U8(word));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(hits(r.out), hits(f.out)) << U8(word);
  }
}
