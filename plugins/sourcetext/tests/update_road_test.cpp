// A box of all three source kinds (a folder, a log definition, a mail store) built by LWDBBLDJ
// and updated after each change a user makes to them: a file appended to, edited, removed and
// added, a log grown by one entry, edited, added and removed, a mail arriving and one deleted.
// After every update each live document is found by a word of its own, under the source the
// user knows (the file, the log file and entry, the mail's folder and message), and the words
// of removed documents find nothing, whether the update reclaims the replaced text or not.
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "pel/faultrun.h"
#include "pel/regfixture.h"
#include "providertest.h"

namespace {

using namespace providertest::road;

std::string Cp932(const std::string& utf8) { return *pel::cp932::FromUtf8(utf8); }

// Nouns the analyser keeps whole, one a document.
const char8_t* const kWords[] = {u8"台風",   u8"紅葉",   u8"寿司",   u8"図書館", u8"温泉",   u8"花火",
                                 u8"将棋",   u8"自転車", u8"飛行機", u8"神社",   u8"野球",   u8"水泳",
                                 u8"映画",   u8"音楽",   u8"写真",   u8"新聞",   u8"手紙",   u8"病院",
                                 u8"果物",   u8"改札"};

std::string Word(int i) { return U8(kWords[i]); }
std::string Sentence(int i) { return Word(i) + U8(u8"について書きました。"); }

struct Change {
  const char* what;
  std::function<void()> make;
};

class UpdateRoad : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HasLexicon()) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}), 0);
    docs_ = dir_ / "docs";
    logs_ = dir_ / "logs";
    store_ = dir_ / "store";
    for (const std::string& folder : {docs_, logs_, store_, store_ + "/Mail"})
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    WriteFile(dir_ / "cut.ini", "[SECTION LOG chat]\nHEAD = \"CHAT\"\nDELIMITAN = \"<\"\n");
    providertest::SetCutterFile(dir_ / "cut.ini");
    providertest::SetLogDefinition("0", logs_, "log", "LOG 自動選択");
    providertest::SetMailStore("imail", store_);
  }
  void TearDown() override {
    std::string work = pel::testing::TempFolder() + "/HFWork.$$$";
    EXPECT_EQ(providertest::FilesIn(work), std::vector<std::string>{}) << "the cuts leave no item file";
    RemoveDirectoryA(work.c_str());
  }
  static bool HasLexicon() {
    struct stat st;
    return ::stat(BinPath("ja.clx").c_str(), &st) == 0 && st.st_size > 0;
  }

  // A file of the folder with its words, a second later than anything before it.
  void WriteDoc(const std::string& name, std::initializer_list<int> words) {
    std::string text;
    for (int w : words) text += Sentence(w) + "\n";
    Touch(docs_ + "/" + name, Cp932(text));
    const std::string location = docs_ + "/" + name;
    for (auto it = expected_.begin(); it != expected_.end();)
      it = it->second == location ? expected_.erase(it) : std::next(it);
    for (int w : words) expected_[w] = location;
  }
  // A log: its header line with a word, then one entry a word.
  void WriteLog(const std::string& name, int header, std::initializer_list<int> entries) {
    std::string text = "CHAT\n" + Sentence(header) + "\n";
    for (int w : entries) text += "<a> " + Sentence(w) + "\n";
    Touch(logs_ + "/" + name, Cp932(text));
    const std::string log = "x-Log:" + logs_ + "/" + name;
    for (auto it = expected_.begin(); it != expected_.end();)
      it = it->second.rfind(log + "#", 0) == 0 ? expected_.erase(it) : std::next(it);
    expected_[header] = log + "#1";
    int entry = 2;
    for (int w : entries) expected_[w] = log + "#" + std::to_string(entry++);
  }
  void Forget(const std::string& prefix) {
    for (auto it = expected_.begin(); it != expected_.end();)
      it = it->second.rfind(prefix, 0) == 0 ? expected_.erase(it) : std::next(it);
  }
  // The Inbox of the mail store, written anew with these mails (id number, word).
  void WriteInbox(const std::vector<std::pair<int, int>>& mails) {
    const std::string inbox = store_ + "/Mail/Inbox";
    std::filesystem::remove(inbox);
    std::vector<providertest::MailSpec> specs;
    Forget("x-mail-imail:");
    for (const auto& [id, word] : mails) {
      const std::string messageId = "m" + std::to_string(id) + "@example.jp";
      specs.push_back({messageId, Word(word), "Mon, 16 Mar 2026 1" + std::to_string(id) + ":00:00 +0900", {Sentence(word) + "\n"}});
      expected_[word] = "x-mail-imail:Mail/Inbox/" + messageId;
    }
    providertest::WriteMbox(inbox, specs);
    Later(inbox);
  }
  void Touch(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
    Later(path);
  }
  // Each change is seen as one: its file's time moves past every earlier one.
  void Later(const std::string& path) {
    clock_ += 10;
    struct utimbuf times {clock_, clock_};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
  }

  int Builder(const char* command) {
    pel::testing::RunOptions in;
    in.workDir = box_;
    std::vector<std::string> env = pel::testing::EnvironmentWith({std::string("ORVANE_ReclaimTextPercent=") + GetParam()});
    in.environment = &env;
    pel::testing::ProgramRun run = RunCaptured({BinPath("LWDBBLDJ"), "/b", "/c", "/s", command, "list"}, box_, in);
    EXPECT_EQ(run.code, 100) << command << "\n" << run.err << run.out;
    return run.code;
  }

  // Every word of kWords asked in one session: the locations each query's hits name.
  std::map<int, std::vector<std::string>> Answers() {
    std::string queries;
    const int count = static_cast<int>(sizeof kWords / sizeof kWords[0]);
    for (int i = 0; i < count; ++i) queries += Word(i) + "\n";
    WriteFile(dir_ / "queries", queries);
    pel::testing::ProgramRun run = RunCaptured(
        {BinPath("vixquery"), "--count", "50", "--db", box_ + "/box", "--queries", dir_ / "queries"}, dir_.path());
    EXPECT_EQ(run.code, 0) << run.err;
    std::map<int, std::vector<std::string>> answers;
    std::istringstream lines(run.out);
    int at = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("query: ", 0) == 0) {
        ++at;
        answers[at];
        continue;
      }
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
      if (fields.size() == 4) answers[at].push_back(fields[3]);
    }
    return answers;
  }

  void Check(const std::string& after) {
    const std::map<int, std::vector<std::string>> answers = Answers();
    const int count = static_cast<int>(sizeof kWords / sizeof kWords[0]);
    for (int w = 0; w < count; ++w) {
      auto found = answers.find(w);
      const std::vector<std::string> hits = found == answers.end() ? std::vector<std::string>{} : found->second;
      auto live = expected_.find(w);
      if (live == expected_.end())
        EXPECT_EQ(hits, std::vector<std::string>{}) << after << ": " << Word(w) << " is in no document";
      else
        EXPECT_EQ(hits, std::vector<std::string>{live->second}) << after << ": " << Word(w);
    }
  }

  ScratchDir dir_;
  std::string docs_, logs_, store_, box_ = dir_.path();
  std::map<int, std::string> expected_;  // word → the one location that holds it
  time_t clock_ = 1700000000;
};

TEST_P(UpdateRoad, EveryLiveDocumentIsFoundUnderItsSourceAfterEachChange) {
  WriteDoc("f0.txt", {0});
  WriteDoc("f1.txt", {1});
  WriteDoc("f2.txt", {2});
  WriteLog("chat1.log", 3, {4, 5});
  WriteLog("chat2.log", 6, {7});
  WriteInbox({{1, 8}, {2, 9}});
  WriteFile(box_ + "/stdfscan.def", pel::testing::ReadFile(std::string(PEL_SOURCE_DIR) + "/samples/box/stdfscan.def"));
  WriteFile(box_ + "/ovprefs", "DataPath \"" + box_ + ";" + BinPath("") + "\"\n");
  WriteFile(box_ + "/list", "box\nfile:///" + docs_ + "\tTRUE\nx-Log:///0\tTRUE\nx-mail-imail:///Mail/Inbox/\tTRUE\n");
  if (Builder("build") != 100) return;
  Check("the build");
  const Change changes[] = {
      {"a file appended to", [&] { WriteDoc("f0.txt", {0, 10}); }},
      {"a file edited", [&] { WriteDoc("f1.txt", {11}); }},
      {"a file removed",
       [&] {
         std::filesystem::remove(docs_ + "/f2.txt");
         Forget(docs_ + "/f2.txt");
       }},
      {"a file added", [&] { WriteDoc("f3.txt", {12}); }},
      {"a log grown by one entry", [&] { WriteLog("chat1.log", 3, {4, 5, 13}); }},
      {"a log's entry edited", [&] { WriteLog("chat2.log", 6, {14}); }},
      {"a log added", [&] { WriteLog("chat3.log", 15, {16}); }},
      {"a log removed",
       [&] {
         std::filesystem::remove(logs_ + "/chat2.log");
         Forget("x-Log:" + logs_ + "/chat2.log#");
       }},
      {"a mail arriving", [&] { WriteInbox({{1, 8}, {2, 9}, {3, 17}}); }},
      {"a mail deleted", [&] { WriteInbox({{2, 9}, {3, 17}}); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    if (Builder("update") != 100) return;
    Check(std::string("the update after ") + c.what);
  }
}

// The text reclaim at the updates' end (a tenth of replaced text, the default) and none.
INSTANTIATE_TEST_SUITE_P(Reclaim, UpdateRoad, testing::Values("10", "0"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == '0' ? "Never" : "AtATenth");
                         });

}  // namespace
