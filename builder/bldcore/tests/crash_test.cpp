// Builds and updates by LWDBBLDJ cut off at their Nth file operation (killed with their child
// builders, or failed with a full disk or an I/O error by the file layer's fault hook): whatever
// the point, the box opens, answers every query exactly as the box before or the box after
// (each answer being the ranked files of a query, compared with fresh builds of the same
// documents), and whatever runs next, a search, an update or a rebuild, succeeds and the box
// then answers as the box after. A paused run lets the queries in at the very operation, as a
// search beside the builder would meet it.
//
// The test run takes a few operations of each run; scripts/crash sets PEL_CRASH_EVERY=1 for
// every one, PEL_CRASH_DOCS and PEL_CRASH_CHANGES for a larger box, PEL_CRASH_SAMPLES to use
// the bundled documents, PEL_CRASH_COMMANDS ("update,build") for the runs cut,
// PEL_CRASH_AT ("N,M": those points alone) and PEL_CRASH_KINDS ("pause,eio") to cut a
// failure again, PEL_CRASH_NEXT ("search,update,rebuild": what follows each cut; the test run
// takes one in turn, scripts/crash all three), PEL_CRASH_SHARD ("i/k": every k-th cut from the i-th) to share the cuts among
// processes, PEL_CRASH_PROGRESS for a file that holds "command done total failures" after
// each cut, PEL_CRASH_SESSION_DOCS and PEL_CRASH_SESSION_QUERIES for the long search session.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"
#include "pel/faultrun.h"
#include "pel/testing.h"
#include "win32/faulthook.h"

namespace {

namespace fs = std::filesystem;

std::string Cp932(const std::string& utf8) { return bldtest::Convert("CP932", "UTF-8", utf8); }

long Setting(const char* name, long fallback) {
  const char* v = getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string TextSetting(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Words the documents are made of (UTF-8, as the query files and iconv take them); each is also
// a query.
const char8_t* const kWords[] = {
    u8"台風", u8"雪かき", u8"花見", u8"電車", u8"カレー", u8"暴風", u8"吹雪", u8"紅葉", u8"改札", u8"寿司",
    u8"洗濯", u8"天気", u8"公園", u8"料理", u8"季節", u8"学校", u8"図書館", u8"病院", u8"映画", u8"音楽",
    u8"旅行", u8"写真", u8"野菜", u8"果物", u8"新聞", u8"会社", u8"会議", u8"電話", u8"手紙", u8"自転車",
    u8"飛行機", u8"海岸", u8"温泉", u8"神社", u8"祭り", u8"花火", u8"将棋", u8"野球", u8"水泳", u8"散歩",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The text of document i in its version v (0 first, 1 changed), in UTF-8.
std::string DocText(int i, int v) {
  auto w = [&](int k) { return U8(kWords[((i + v * 17) * (k * 7 + 3) + k) % kWordCount]); };
  return U8(u8"文書") + w(0) + "\n" + w(0) + U8(u8"と") + w(1) + U8(u8"の話です。") + w(2) + U8(u8"について書きます。") +
         w(1) + U8(u8"は大切です。") + "\n";
}

// How long a search beside a held run may take before the run is killed under it (a search
// that waits for the run's commit is let go by its end).
constexpr int kSearchWhileHeldMs = 5000;

// A query's answer: the files it ranks, those of equal score in name order (the order among
// equals follows document numbers, which a fresh build gives out afresh).
using Answers = std::vector<std::vector<std::string>>;

struct Asked {
  int code = -1;
  std::string err;
  Answers answers;
};

class CrashHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ENGINE_DATA();
    ASSERT_TRUE(bldtest::RegisterFolderSearch());
    docs_ = box_ / "docs";
    pel::testing::WriteFile(box_ / "list", "box\nfile:///" + docs_ + "\tTRUE\n");
    pel::testing::WriteFile(box_ / "fresh.lst", "fresh\nfile:///" + docs_ + "\tTRUE\n");
    std::string queries;
    for (const char8_t* w : kWords) queries += U8(w) + "\n";
    pel::testing::WriteFile(box_ / "queries", queries);
  }

  void WriteDoc(int i, int v) {
    const std::string path = docs_ + "/d" + std::to_string(i) + ".txt";
    pel::testing::WriteFile(path, Cp932(DocText(i, v)));
    timespec times[2] = {{1700000000 + v * 3600, 0}, {1700000000 + v * 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  // Documents 0..count-1; then the second state: `changes` changed, as many removed and added.
  void FirstState(int count) {
    fs::remove_all(docs_);
    fs::create_directories(docs_);
    for (int i = 0; i < count; ++i) WriteDoc(i, 0);
  }
  void SecondState(int count, int changes) {
    for (int i = 0; i < changes; ++i) WriteDoc(i, 1);
    for (int i = changes; i < 2 * changes; ++i) fs::remove(docs_ + "/d" + std::to_string(i) + ".txt");
    for (int i = count; i < count + changes; ++i) WriteDoc(i, 0);
  }
  void FirstStateFromSamples() {
    fs::remove_all(docs_);
    fs::create_directories(docs_);
    for (const auto& e : fs::directory_iterator(PEL_SAMPLES_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), docs_ + "/" + e.path().filename().string());
  }
  void SecondStateFromSamples() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(docs_)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    // One changed, one removed, one added.
    std::string text = pel::testing::ReadFile(files[0].string()) + Cp932(U8(u8"追記として") + U8(kWords[0]) + U8(u8"を書きます。") + "\n");
    pel::testing::WriteFile(files[0].string(), text);
    timespec times[2] = {{1800000000, 0}, {1800000000, 0}};
    utimensat(AT_FDCWD, files[0].c_str(), times, 0);
    fs::remove(files[1]);
    WriteDoc(99999, 0);
  }

  bldtest::BuilderRun Builder(const char* command, const char* list = "list") {
    return box_.Run({"/b", "/c", "/s", command, list});
  }

  std::vector<std::string> AskArgs(const std::string& folder) {
    return {pel::testing::BinPath("vixquery"), "--count", "100000", "--db", folder, "--queries", box_ / "queries"};
  }

  Asked Ask(const std::string& folder) { return Answered(pel::testing::RunCaptured(AskArgs(folder), scratch_.path())); }

  // The operations of an uncut run, numbered as the hook numbers them: (number, its line).
  std::vector<std::pair<uint64_t, std::string>> Traced(const std::vector<std::string>& args) {
    const std::string counter = scratch_ / "counter";
    fs::remove(counter);
    std::vector<std::string> argv = {pel::testing::BinPath("LWDBBLDJ")};
    argv.insert(argv.end(), args.begin(), args.end());
    pel::testing::FaultRun run(argv, runOut_.path(), box_.dir().path(),
                               {"PEL_FAULT_COUNT=1", "PEL_FAULT_TRACE=1", "PEL_FAULT_COUNTER=" + counter});
    pel::testing::ProgramRun r = run.Finish();
    EXPECT_EQ(r.code, 100) << r.err.substr(0, 500);
    std::vector<std::pair<uint64_t, std::string>> ops;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("pel-fault: #", 0) == 0) ops.emplace_back(std::strtoull(line.c_str() + 12, nullptr, 10), line);
    return ops;
  }

  // The files a search of the box reads ("source" and "source.*"), names and bytes; empty when
  // a search would do more than read them: a transaction's lock, log or marker is there (the
  // search settles it), or a writer holds the commit gate.
  static std::string SearchedState(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name != "source" && name.rfind("source.", 0) != 0) continue;
      if (name == "source.lck" || name == "source.xlg" || name == "source.cmt" || !e.is_regular_file()) return {};
      files[name] = pel::testing::ReadFile(e.path().string());
    }
    const int gate = ::open((folder + "/source.gen").c_str(), O_RDONLY | O_CLOEXEC);
    if (gate >= 0) {
      const bool free = ::flock(gate, LOCK_SH | LOCK_NB) == 0;
      ::close(gate);
      if (!free) return {};
    }
    std::string state;
    for (const auto& [name, bytes] : files) state += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    return std::to_string(state.size()) + ":" + std::to_string(std::hash<std::string>{}(state));
  }

  // A search of the box; one of files byte for byte as an earlier search read them answers as
  // that search did (the same program on the same bytes), which spares the long every-point
  // runs most of their searches. Failed answers are never kept.
  Asked AskRemembered(const std::string& folder) {
    const std::string state = SearchedState(folder);
    if (!state.empty())
      if (auto known = asked_.find(state); known != asked_.end()) return known->second;
    Asked a = Ask(folder);
    if (!state.empty() && a.code == 0 && a.err.empty() && SearchedState(folder) == state) asked_[state] = a;
    return a;
  }

  // The answers of a vixquery run over the query file.
  static Asked Answered(const pel::testing::ProgramRun& r) {
    Asked a{r.code, r.err, {}};
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::pair<std::string, std::string>> hits;  // score, file
    auto close = [&] {
      if (a.answers.empty()) return;
      std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) {
        double a = std::stod(x.first), b = std::stod(y.first);
        return a != b ? a > b : x.second < y.second;
      });
      for (auto& h : hits) a.answers.back().push_back(h.second.substr(h.second.rfind('/') + 1));
      hits.clear();
    };
    while (std::getline(in, line)) {
      if (line.rfind("query: ", 0) == 0) {
        close();
        a.answers.emplace_back();
        continue;
      }
      std::vector<std::string> f;
      std::stringstream fields(line);
      std::string x;
      while (std::getline(fields, x, '\t')) f.push_back(x);
      if (f.size() == 4 && !a.answers.empty()) hits.emplace_back(f[1], f[3]);
    }
    close();
    if (a.code == 0 && a.answers.size() != static_cast<size_t>(kWordCount)) a.code = -2;
    return a;
  }

  static void CopyBox(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
  }

  // The Ns a run of `total` operations is cut at: every one for scripts/crash, else a few
  // spread over the run (its first and last among them).
  static std::vector<uint64_t> Points(uint64_t total) {
    std::vector<uint64_t> at;
    // A failure found by a long run, cut again alone: PEL_CRASH_AT=N,M,...
    if (std::istringstream chosen(TextSetting("PEL_CRASH_AT", "")); !chosen.str().empty()) {
      for (std::string n; std::getline(chosen, n, ',');)
        if (uint64_t v = std::strtoull(n.c_str(), nullptr, 10); v >= 1 && v <= total) at.push_back(v);
      return at;
    }
    if (Setting("PEL_CRASH_EVERY", 0) > 0) {
      for (uint64_t n = 1; n <= total; ++n) at.push_back(n);
      return at;
    }
    const uint64_t samples = static_cast<uint64_t>(Setting("PEL_CRASH_SAMPLES_PER_RUN", 4));
    std::set<uint64_t> picked;
    for (uint64_t k = 0; k < samples && total > 0; ++k)
      picked.insert(1 + (total - 1) * k / (samples > 1 ? samples - 1 : 1));
    return {picked.begin(), picked.end()};
  }

  struct Scenario {
    const char* command;  // "build" or "update"
    Answers before, after;
    std::string pristine;  // the box before the run
    std::string list = "list";  // the run's list or manipulation file
    // The run after a cut that must end done and leave the box after.
    std::string mend = "update", mendList = "list";
    // A rebuild that makes the box after ("" when the box after is no fresh build of the list).
    std::string rebuild = "build", rebuildList = "list";
  };

  // What runs first on the box a cut left: a search (then the mend), the mend at once, or a
  // rebuild at once. A user or the scheduler may run any of them next.
  enum class Next { kSearch, kUpdate, kRebuild };
  static const char* NextName(Next next) {
    return next == Next::kSearch ? "search" : next == Next::kUpdate ? "update" : "rebuild";
  }
  // PEL_CRASH_NEXT ("search,update,rebuild"): the orders every cut is followed by; by default
  // all of them for scripts/crash, one in turn for the test run's few cuts.
  static std::vector<Next> NextsFor(size_t cut) {
    std::vector<Next> all;
    const std::string chosen = "," + TextSetting("PEL_CRASH_NEXT", "search,update,rebuild") + ",";
    for (Next next : {Next::kSearch, Next::kUpdate, Next::kRebuild})
      if (chosen.find(std::string(",") + NextName(next) + ",") != std::string::npos) all.push_back(next);
    if (all.empty() || Setting("PEL_CRASH_EVERY", 0) > 0 || getenv("PEL_CRASH_NEXT")) return all;
    return {all[cut % all.size()]};
  }

  // One run of the scenario cut at operation n with the kind, followed by each of `nexts` on
  // what the cut left; the faults it shows, or "".
  std::string CutAt(const Scenario& s, uint64_t n, const std::string& kind, bool queriesAtThePoint,
                    const std::vector<Next>& nexts = {Next::kSearch, Next::kUpdate, Next::kRebuild}) {
    CopyBox(s.pristine, box_ / "box");
    const std::string counter = scratch_ / "counter";
    fs::remove(counter);
    // A run cut short leaves its temporary files behind: in a folder of the harness's own.
    const std::string temp = scratch_ / "temp";
    fs::remove_all(temp);
    fs::create_directories(temp);
    std::vector<std::string> env = {"PEL_FAULT_AT=" + std::to_string(n), "PEL_FAULT_COUNTER=" + counter,
                                    "TMP=" + temp, "TEMP=" + temp, "TMPDIR=" + temp};
    if (!queriesAtThePoint) env.push_back("PEL_FAULT_KIND=" + kind);
    std::string faults, where;
    const size_t logged = bldtest::EventLogLines().size();
    int code = -1;
    {
      pel::testing::FaultRun run({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", s.command, s.list},
                                 runOut_.path(), box_.dir().path(), env, queriesAtThePoint);
      if (queriesAtThePoint) {
        if (run.WaitForPause()) {
          where = run.Where();
          // A search at the very operation: it answers while the run holds there, or it waits
          // for the run's commit, and then the run dies under it.
          const std::string state = SearchedState(box_ / "box");
          auto known = state.empty() ? asked_.end() : asked_.find(state);
          Asked during;
          if (known != asked_.end()) {
            during = known->second;
          } else {
            pel::testing::FaultRun search(AskArgs(box_ / "box"), searchOut_.path(), "", {});
            if (!search.EndsWithin(kSearchWhileHeldMs)) run.KillAll();
            during = Answered(search.Finish());
          }
          if (during.code != 0)
            faults += " a search beside it failed (" + std::to_string(during.code) + "): " + during.err.substr(0, 300);
          else if (during.answers != s.before && during.answers != s.after)
            faults += " a search beside it answered as neither box";
          else if (during.err.find("lock") != std::string::npos)
            faults += " a search beside it said: " + during.err.substr(0, 300);
        }
        run.KillAll();
      }
      pel::testing::ProgramRun r = run.Finish();
      code = r.code;
      if (where.empty()) {
        // The hook's own line names the operation it cut.
        size_t at = r.err.find("pel-fault: #");
        if (at != std::string::npos) where = r.err.substr(at + 11, r.err.find('\n', at) - at - 11);
      }
    }
    const std::string cut = box_ / "cut";
    // A commit the cut left to the next open: the run could not say it was done.
    const bool pending = fs::exists(box_ / "box/source.cmt");
    if (nexts.size() > 1) CopyBox(box_ / "box", cut);
    for (size_t k = 0; k < nexts.size(); ++k) {
      if (k > 0) CopyBox(cut, box_ / "box");
      const Next next = nexts[k];
      if (next == Next::kRebuild && s.rebuild.empty()) continue;
      std::string these;
      if (next == Next::kSearch) {
        Asked asked = AskRemembered(box_ / "box");
        if (asked.code != 0)
          these += " the next search failed (" + std::to_string(asked.code) + "): " + asked.err.substr(0, 300);
        else if (asked.answers != s.before && asked.answers != s.after)
          these += " the box answers as neither before nor after";
        else if ((kind == "enospc" || kind == "eio") && code != 100 && code != 137)
          these += LogFaults(logged, asked.answers == s.before && asked.answers != s.after);
        // A failure after the commit went in (the box is the box after, nothing left to the
        // next open) is no failure of the run: it says so and ends done.
        if ((kind == "enospc" || kind == "eio") && code > 100 && code != 137 && !pending && asked.code == 0 &&
            asked.answers == s.after && asked.answers != s.before)
          these += " the run ended " + std::to_string(code) + " though its commit went in";
      }
      const std::string& command = next == Next::kRebuild ? s.rebuild : s.mend;
      bldtest::BuilderRun followed = Builder(command.c_str(), (next == Next::kRebuild ? s.rebuildList : s.mendList).c_str());
      if (followed.status != 100) {
        these += " the next " + command + " ended " + std::to_string(followed.status) + ": " + followed.err.substr(0, 300);
      } else if (std::string left = TransactionLeftovers(box_ / "box"); !left.empty()) {
        these += " the next " + command + " ended done and left " + left;
      } else {
        Asked mended = Ask(box_ / "box");
        if (mended.code != 0 || mended.answers != s.after)
          these += " after the next " + command + " the box is not the after box" +
                   (mended.code != 0 ? " (" + mended.err.substr(0, 300) + ")" : "");
      }
      if (!these.empty()) faults += std::string(" {") + NextName(next) + " first:" + these + "}";
    }
    return faults.empty() ? "" : "N=" + std::to_string(n) + " " + kind + " [" + where + "]:" + faults;
  }

  // The files of a transaction that a run which ended done must not leave in the box: its log,
  // marker, lock or a lock's draft (named by a process id).
  static std::string TransactionLeftovers(const std::string& folder) {
    std::string left;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name == "source.xlg" || name == "source.cmt" || name == "source.lck" || name.rfind("source.lck.", 0) == 0)
        left += " " + name;
    }
    return left;
  }

  // What a failed run logged since `from`: a box left as before is said to be unchanged, and
  // no failure calls for a rebuild.
  static std::string LogFaults(size_t from, bool asBefore) {
    const std::string unchanged = bldtest::Convert("CP932", "UTF-8", U8(u8"変更しません"));
    const std::string rebuild = bldtest::Convert("CP932", "UTF-8", U8(u8"再作成をお勧め"));
    bool saidUnchanged = false, saidRebuild = false;
    const auto lines = bldtest::EventLogLines();
    for (size_t i = from; i < lines.size(); ++i)
      for (const std::string& field : lines[i]) {
        saidUnchanged = saidUnchanged || field.find(bldtest::Convert("CP932", "UTF-8", U8(u8"変更されていません"))) != std::string::npos ||
                        field.find(unchanged) != std::string::npos;
        saidRebuild = saidRebuild || field.find(rebuild) != std::string::npos;
      }
    std::string faults;
    if (asBefore && !saidUnchanged) faults += " the box is as before but the log does not say nothing was changed";
    if (saidRebuild) faults += " the log advises a rebuild";
    return faults;
  }

  // The shard of the cuts this process runs (PEL_CRASH_SHARD "i/k"): all by default.
  static std::pair<size_t, size_t> Shard() {
    const std::string v = TextSetting("PEL_CRASH_SHARD", "0/1");
    size_t slash = v.find('/');
    size_t i = std::strtoul(v.c_str(), nullptr, 10);
    size_t k = slash == std::string::npos ? 1 : std::strtoul(v.c_str() + slash + 1, nullptr, 10);
    if (k == 0 || i >= k) return {0, 1};
    return {i, k};
  }

  static void ShowProgress(const std::string& command, size_t done, size_t total, size_t failures) {
    const std::string file = TextSetting("PEL_CRASH_PROGRESS", "");
    if (file.empty()) return;
    const std::string temp = file + ".new";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
      std::fprintf(f, "%s %zu %zu %zu\n", command.c_str(), done, total, failures);
      std::fclose(f);
      std::rename(temp.c_str(), file.c_str());
    }
  }

  // Counts the run's operations, then cuts it at the chosen points with each kind.
  void RunScenario(Scenario& s, const std::vector<std::string>& kinds) {
    CopyBox(box_ / "box", s.pristine);
    const std::string counter = scratch_ / "counter";
    fs::remove(counter);
    uint64_t total = 0;
    {
      pel::testing::FaultRun run({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", s.command, s.list},
                                 runOut_.path(), box_.dir().path(), {"PEL_FAULT_COUNT=1", "PEL_FAULT_COUNTER=" + counter});
      pel::testing::ProgramRun r = run.Finish();
      ASSERT_EQ(r.code, 100) << r.err;
      total = pel::win32::fault::ReadCounter(counter);
    }
    Asked whole = Ask(box_ / "box");
    ASSERT_EQ(whole.code, 0) << whole.err;
    ASSERT_EQ(whole.answers, s.after) << "an uncut " << s.command << " answers as a fresh build";
    ASSERT_GT(total, 0u);
    std::vector<std::string> faults;
    // Every kind at every point for scripts/crash; the test run's few points take the kinds in turn.
    const bool every = Setting("PEL_CRASH_EVERY", 0) > 0;
    const std::vector<uint64_t> points = Points(total);
    // A paused cut is killed at its operation after the search beside it, as the hook's kill
    // would: with every point paused, a kill of its own adds nothing.
    const bool pauses = std::find(kinds.begin(), kinds.end(), "pause") != kinds.end();
    const std::string onlyKinds = "," + TextSetting("PEL_CRASH_KINDS", "") + ",";
    std::vector<std::pair<uint64_t, const std::string*>> cuts;
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t k = 0; k < kinds.size(); ++k)
        if (onlyKinds != ",," ? onlyKinds.find("," + kinds[k] + ",") != std::string::npos
            : every            ? !(kinds[k] == "killgroup" && pauses)
                               : k == i % kinds.size())
          cuts.emplace_back(points[i], &kinds[k]);
    const auto [shard, shards] = Shard();
    std::vector<std::pair<uint64_t, const std::string*>> mine;
    // Consecutive cuts are of different kinds: the point's number turns the kinds among shards.
    for (size_t c = 0; c < cuts.size(); ++c)
      if ((c + c / kinds.size()) % shards == shard) mine.push_back(cuts[c]);
    const size_t runs = mine.size();
    ShowProgress(s.command, 0, runs, 0);
    for (size_t c = 0; c < mine.size(); ++c) {
      std::string f = CutAt(s, mine[c].first, *mine[c].second, *mine[c].second == "pause", NextsFor(c));
      if (!f.empty()) {
        // Said at once: a long run shows its faults as it finds them.
        std::fprintf(stderr, "crash: %s: %s\n", s.command, f.c_str());
        faults.push_back(f);
      }
      ShowProgress(s.command, c + 1, runs, faults.size());
    }
    std::string all;
    for (const auto& f : faults) all += "  " + f + "\n";
    EXPECT_TRUE(faults.empty()) << s.command << ": " << total << " operations, " << faults.size() << " of " << runs
                                << " cut runs fail:\n"
                                << all;
    CopyBox(s.pristine, box_ / "box");
  }

  void BuildBoth(Scenario& s) {
    // The box before: built from the first state; the box after: a fresh build of the second.
    ASSERT_EQ(Builder("build").status, 100);
    Asked before = Ask(box_ / "box");
    ASSERT_EQ(before.code, 0) << before.err;
    s.before = before.answers;
  }

  // The box after: a fresh build of the documents as they are now.
  void FreshAfter(Scenario& s) {
    fs::remove_all(box_ / "fresh");
    ASSERT_EQ(Builder("build", "fresh.lst").status, 100);
    Asked after = Ask(box_ / "fresh");
    ASSERT_EQ(after.code, 0) << after.err;
    s.after = after.answers;
  }

  bldtest::EngineFolder box_{"crash"};
  pel::testing::ScratchDir scratch_{"crashq"};
  pel::testing::ScratchDir runOut_{"crashrun"};
  pel::testing::ScratchDir searchOut_{"crashsearch"};
  std::string docs_;
  std::map<std::string, Asked> asked_;
};

const std::vector<std::string> kKinds = {"killgroup", "enospc", "eio", "pause"};

}  // namespace

TEST_F(CrashHarness, UpdatesAndRebuildsCutAtAnyOperationLeaveTheBoxBeforeOrAfter) {
  const bool samples = Setting("PEL_CRASH_SAMPLES", 0) > 0;
  const int count = static_cast<int>(Setting("PEL_CRASH_DOCS", 24));
  const int changes = static_cast<int>(Setting("PEL_CRASH_CHANGES", 3));
  const std::string commands = "," + TextSetting("PEL_CRASH_COMMANDS", "update,build") + ",";
  for (const char* command : {"update", "build"}) {
    if (commands.find(std::string(",") + command + ",") == std::string::npos) continue;
    SCOPED_TRACE(command);
    Scenario s{command, {}, {}, box_ / (std::string("pristine-") + command)};
    if (samples)
      FirstStateFromSamples();
    else
      FirstState(count);
    fs::remove_all(box_ / "box");
    BuildBoth(s);
    if (::testing::Test::HasFatalFailure()) return;
    if (samples)
      SecondStateFromSamples();
    else
      SecondState(count, changes);
    FreshAfter(s);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NE(s.before, s.after) << "the change shows in the answers";
    RunScenario(s, kKinds);
  }
}

// The deletions of a manipulation file are one transaction under the commit gate: a search
// beside any of its operations, and the box after a cut there, see all of them or none.
TEST_F(CrashHarness, AManipulationCutAtAnyOperationLeavesTheBoxBeforeOrAfter) {
  Scenario s{"manipulate", {}, {}, box_ / "pristine-manipulate", "m.txt"};
  FirstState(static_cast<int>(Setting("PEL_CRASH_DOCS", 24)));
  fs::remove_all(box_ / "box");
  BuildBoth(s);
  if (::testing::Test::HasFatalFailure()) return;
  // The files go too, so that the next update keeps the box after.
  std::string items;
  for (int i : {0, 3}) {
    const std::string name = docs_ + "/d" + std::to_string(i) + ".txt";
    items += "\t" + ("file:///" + name) + "\n";
    fs::remove(name);
  }
  pel::testing::WriteFile(box_ / "m.txt", (box_ / "box") + "\ndelete\n" + items);
  FreshAfter(s);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_NE(s.before, s.after) << "the deletions show in the answers";
  RunScenario(s, kKinds);
}

// A manipulation file's update section takes the listed documents' new texts in by a merge
// after its source phase: their old texts leave the box in that merge's transaction, so a
// search at any operation of the run, and right after each commit, finds them as before or
// after, never missing; a run that cannot write the new texts deletes none of the old.
TEST_F(CrashHarness, AManipulationsUpdatedDocumentsAreFoundAtEveryPointOfItsRun) {
  Scenario s{"manipulate", {}, {}, box_ / "pristine-manipulate", "m.txt"};
  FirstState(8);
  fs::remove_all(box_ / "box");
  BuildBoth(s);
  if (::testing::Test::HasFatalFailure()) return;
  std::string items;
  for (int i : {0, 3}) {
    WriteDoc(i, 1);
    items += "\tfile:///" + docs_ + "/d" + std::to_string(i) + ".txt\n";
  }
  pel::testing::WriteFile(box_ / "m.txt", (box_ / "box") + "\nupdate\n" + items);
  FreshAfter(s);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_NE(s.before, s.after) << "the new texts show in the answers";
  CopyBox(box_ / "box", s.pristine);
  // Each commit's number is written to the box's gate: a search just after each one.
  std::set<uint64_t> points;
  const auto ops = Traced({"/b", "/c", "/s", "manipulate", "m.txt"});
  ASSERT_FALSE(ops.empty());
  const std::string gate = "/box/source.gen";
  for (const auto& [n, line] : ops)
    if (line.find(" write ") != std::string::npos && line.size() > gate.size() &&
        line.compare(line.size() - gate.size(), gate.size(), gate) == 0 && n < ops.back().first)
      points.insert(n + 1);
  ASSERT_FALSE(points.empty()) << "the commits write the box's number through the file layer";
  for (uint64_t at : points) EXPECT_EQ(CutAt(s, at, "pause", true), "") << "search at " << at;
  // A new text that cannot be written: the run fails and deletes nothing.
  uint64_t head = 0;
  for (const auto& [n, line] : ops) {
    const std::string file = line.substr(line.rfind('/') + 1);
    if (head == 0 && line.find(" write ") != std::string::npos && file.size() > 1 && file[0] == 's' &&
        file.find('.') == std::string::npos)
      head = n;
  }
  ASSERT_GT(head, 0u);
  for (const char* kind : {"eio", "enospc"}) EXPECT_EQ(CutAt(s, head, kind, false), "") << kind;
  if (Setting("PEL_CRASH_EVERY", 0) > 0) RunScenario(s, kKinds);
}

// A rebuild brings its staged files into the box in several renames: cut between two of them,
// the box must still be the box before (or after), never one without its text file. So must a
// cut at a write of a commit's number, which tells readers to open the box afresh.
TEST_F(CrashHarness, ARebuildCutAmidTheMoveOfItsStagedFilesOrAtItsCommitNumberLeavesTheBoxBeforeOrAfter) {
  Scenario s{"build", {}, {}, box_ / "pristine-build"};
  FirstState(6);
  fs::remove_all(box_ / "box");
  BuildBoth(s);
  if (::testing::Test::HasFatalFailure()) return;
  SecondState(6, 2);
  fs::remove_all(box_ / "fresh");
  ASSERT_EQ(Builder("build", "fresh.lst").status, 100);
  Asked after = Ask(box_ / "fresh");
  ASSERT_EQ(after.code, 0) << after.err;
  s.after = after.answers;
  CopyBox(box_ / "box", s.pristine);
  std::vector<uint64_t> moves, numbers;
  {
    const std::string counter = scratch_ / "counter";
    fs::remove(counter);
    pel::testing::FaultRun run({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"},
                               runOut_.path(), box_.dir().path(),
                               {"PEL_FAULT_COUNT=1", "PEL_FAULT_TRACE=1", "PEL_FAULT_COUNTER=" + counter});
    pel::testing::ProgramRun r = run.Finish();
    ASSERT_EQ(r.code, 100) << r.err;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("pel-fault: #", 0) == 0 && line.find(" rename ") != std::string::npos &&
          line.find("/.building/") != std::string::npos)
        moves.push_back(std::strtoull(line.c_str() + 12, nullptr, 10));
      else if (line.rfind("pel-fault: #", 0) == 0 && line.find(" write ") != std::string::npos &&
               line.find("source.gen") != std::string::npos)
        numbers.push_back(std::strtoull(line.c_str() + 12, nullptr, 10));
  }
  ASSERT_GE(moves.size(), 3u) << "the staged files are moved one by one";
  ASSERT_FALSE(numbers.empty()) << "the commit numbers are written through the file layer";
  const std::pair<uint64_t, const char*> cuts[] = {
      {moves[moves.size() / 2], "killgroup"}, {numbers.front(), "eio"}, {numbers.back(), "killgroup"}};
  for (const auto& [at, kind] : cuts) EXPECT_EQ(CutAt(s, at, kind, false), "") << "cut at " << at << " " << kind;
}

// A database rebuilt from the box's text file is made aside and brought in: cut anywhere, amid
// the move of its files too, the box is the database before or after, never a mix of both.
TEST_F(CrashHarness, ADatabaseRebuiltAsideAndCutAmidItsMoveLeavesTheBoxBeforeOrAfter) {
  bldtest::KeepUpdateTexts keep;
  Scenario s{"buildonly", {}, {}, box_ / "pristine-buildonly", "box"};
  s.mend = "buildonly";
  s.mendList = "box";
  s.rebuild.clear();  // the box after is no fresh build of the list
  FirstState(6);
  fs::remove_all(box_ / "box");
  ASSERT_EQ(Builder("build").status, 100);
  SecondState(6, 2);
  // After an update the first text file holds the first documents alone: the database rebuilt
  // from it answers otherwise than the box.
  ASSERT_EQ(Builder("update").status, 100);
  Asked before = Ask(box_ / "box");
  ASSERT_EQ(before.code, 0) << before.err;
  s.before = before.answers;
  CopyBox(box_ / "box", box_ / "after");
  ASSERT_EQ(Builder("buildonly", "after").status, 100);
  Asked after = Ask(box_ / "after");
  ASSERT_EQ(after.code, 0) << after.err;
  s.after = after.answers;
  ASSERT_NE(s.before, s.after);
  CopyBox(box_ / "box", s.pristine);
  std::vector<uint64_t> moves;
  for (const auto& [n, line] : Traced({"/b", "/c", "/s", "buildonly", "box"}))
    if (line.find(" rename ") != std::string::npos && line.find("/.engine/") != std::string::npos) moves.push_back(n);
  ASSERT_GE(moves.size(), 3u) << "the database's files are moved one by one";
  const std::pair<uint64_t, const char*> cuts[] = {{moves[moves.size() / 2], "killgroup"},
                                                   {moves.back(), "eio"},
                                                   {moves.back() + 1, "killgroup"},
                                                   {moves.back() + 1, "enospc"}};
  for (const auto& [at, kind] : cuts) EXPECT_EQ(CutAt(s, at, kind, false), "") << "cut at " << at << " " << kind;
  if (Setting("PEL_CRASH_EVERY", 0) > 0) RunScenario(s, kKinds);
}

// A write of the documents' text that fails (I/O error, full disk) is the box's failure, not the
// document's: the run fails and the box stays as it was, rather than ending "done" without it.
TEST_F(CrashHarness, AFailedWriteOfTheDocumentTextFailsTheRunAndKeepsTheBox) {
  FirstState(6);
  ASSERT_EQ(Builder("build").status, 100);
  Asked before = Ask(box_ / "box");
  ASSERT_EQ(before.code, 0) << before.err;
  SecondState(6, 2);
  for (const char* command : {"build", "update"}) {
    SCOPED_TRACE(command);
    const std::string kept = box_ / "kept";
    CopyBox(box_ / "box", kept);
    // The traced run numbers every operation: a write of a document's text into a generated
    // source is cut (the source's first write is its head, which fails the run already).
    const std::string counter = scratch_ / "counter";
    uint64_t at = 0;
    {
      fs::remove(counter);
      pel::testing::FaultRun traced({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", command, "list"},
                                    runOut_.path(), box_.dir().path(),
                                    {"PEL_FAULT_COUNT=1", "PEL_FAULT_TRACE=1", "PEL_FAULT_COUNTER=" + counter});
      pel::testing::ProgramRun r = traced.Finish();
      ASSERT_EQ(r.code, 100) << r.err.substr(0, 500);
      std::istringstream lines(r.err);
      std::string line;
      int sourceWrites = 0;
      while (at == 0 && std::getline(lines, line)) {
        size_t write = line.find(" write ");
        if (line.rfind("pel-fault: #", 0) != 0 || write == std::string::npos) continue;
        std::string file = line.substr(line.rfind('/') + 1);
        if ((file == "source" || (file.size() > 1 && file[0] == 's' && file.find('.') == std::string::npos)) &&
            ++sourceWrites == 3)
          at = std::stoull(line.substr(12, write - 12));
      }
    }
    ASSERT_GT(at, 0u);
    CopyBox(kept, box_ / "box");
    for (const char* kind : {"eio", "enospc"}) {
      SCOPED_TRACE(kind);
      fs::remove(counter);
      const size_t logged = bldtest::EventLogLines().size();
      pel::testing::FaultRun cut({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", command, "list"},
                                 runOut_.path(), box_.dir().path(),
                                 {"PEL_FAULT_AT=" + std::to_string(at), std::string("PEL_FAULT_KIND=") + kind,
                                  "PEL_FAULT_COUNTER=" + counter});
      pel::testing::ProgramRun r = cut.Finish();
      EXPECT_NE(r.code, 100) << r.err.substr(0, 500);
      EXPECT_NE(r.code, 98) << "a failed write is not a document that could not be read";
      Asked after = Ask(box_ / "box");
      EXPECT_EQ(after.code, 0) << after.err;
      EXPECT_TRUE(after.answers == before.answers) << "the box is the box before";
      EXPECT_EQ(LogFaults(logged, true), "");
      CopyBox(kept, box_ / "box");
    }
  }
}

// A failed write of a file the commit depends on leaves the box as before and says nothing was
// changed, never that the commit is finished, and the next update succeeds: a full disk at the
// write of the commit's mark (the next open undoes an unmarked commit), an I/O error at the
// write of a rebuild's size file (which, left short, failed every later update), a full disk at
// a transaction's lock file (the run failed before the transaction began).
TEST_F(CrashHarness, AFailedWriteBeforeTheCommitSaysNothingWasChangedAndTheNextUpdateWorks) {
  struct Case {
    const char* command;
    const char* op;    // " write " or " rename "
    const char* file;  // in the path whose first such operation fails
    const char* kind;
  } cases[] = {{"update", " write ", "/source.cmt", "enospc"},
               {"build", " write ", "/.building/source.siz", "eio"},
               // The lock of the transaction that builds the new database.
               {"build", " write ", "/.engine/source.lck", "enospc"},
               {"build", " rename ", "/.engine/source.lck", "enospc"},
               {"update", " rename ", "/source.lck", "enospc"}};
  FirstState(6);
  ASSERT_EQ(Builder("build").status, 100);
  Asked before = Ask(box_ / "box");
  ASSERT_EQ(before.code, 0) << before.err;
  SecondState(6, 2);
  const std::string kept = box_ / "kept", counter = scratch_ / "counter";
  CopyBox(box_ / "box", kept);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + c.op + c.file);
    CopyBox(kept, box_ / "box");
    fs::remove(counter);
    uint64_t at = 0;
    {
      pel::testing::FaultRun traced({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", c.command, "list"},
                                    runOut_.path(), box_.dir().path(),
                                    {"PEL_FAULT_COUNT=1", "PEL_FAULT_TRACE=1", "PEL_FAULT_COUNTER=" + counter});
      pel::testing::ProgramRun r = traced.Finish();
      ASSERT_EQ(r.code, 100) << r.err.substr(0, 500);
      std::istringstream lines(r.err);
      for (std::string line; at == 0 && std::getline(lines, line);)
        if (line.rfind("pel-fault: #", 0) == 0 && line.find(c.op) != std::string::npos &&
            line.find(c.file) != std::string::npos)
          at = std::stoull(line.substr(12));
    }
    ASSERT_GT(at, 0u);
    CopyBox(kept, box_ / "box");
    fs::remove(counter);
    const size_t logged = bldtest::EventLogLines().size();
    pel::testing::FaultRun cut({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", c.command, "list"},
                               runOut_.path(), box_.dir().path(),
                               {"PEL_FAULT_AT=" + std::to_string(at), std::string("PEL_FAULT_KIND=") + c.kind,
                                "PEL_FAULT_COUNTER=" + counter});
    EXPECT_NE(cut.Finish().code, 100);
    Asked after = Ask(box_ / "box");
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_TRUE(after.answers == before.answers) << "the box is the box before";
    EXPECT_EQ(LogFaults(logged, true), "");
    const std::string finished = bldtest::Convert("CP932", "UTF-8", U8(u8"次の更新または検索で完了します"));
    const auto lines = bldtest::EventLogLines();
    for (size_t i = logged; i < lines.size(); ++i)
      for (const std::string& field : lines[i]) EXPECT_EQ(field.find(finished), std::string::npos) << field;
    bldtest::BuilderRun next = Builder("update");
    EXPECT_EQ(next.status, 100) << next.err;
  }
}

// A search session of many queries on one box, its statistics read through a page cache far
// smaller than the box (scripts/crash: 16,000 documents, the usual cache), answers every query.
TEST_F(CrashHarness, ALongSearchSessionAnswersEveryQuery) {
  const int count = static_cast<int>(Setting("PEL_CRASH_SESSION_DOCS", 400));
  const int queries = static_cast<int>(Setting("PEL_CRASH_SESSION_QUERIES", 120));
  FirstState(count);
  ASSERT_EQ(Builder("build").status, 100);
  // The smallest cache the engine takes unless scripts/crash asks for the usual one: pages are
  // taken back from the statistics all along the session.
  std::vector<std::string> env = pel::testing::EnvironmentWith({"ORVANE_CacheSize=32"});
  pel::testing::RunOptions options;
  if (!getenv("PEL_CRASH_SESSION_DOCS")) options.environment = &env;
  std::string list;
  for (int q = 0; q < queries; ++q)
    list += U8(kWords[q % kWordCount]) + " " + U8(kWords[(q * 7 + 3) % kWordCount]) + "\n";
  pel::testing::WriteFile(box_ / "session", list);
  pel::testing::ProgramRun r = pel::testing::RunCaptured(
      {pel::testing::BinPath("vixquery"), "--db", box_ / "box", "--queries", box_ / "session"}, scratch_.path(),
      options);
  EXPECT_EQ(r.code, 0) << r.err.substr(0, 2000);
  size_t answered = 0;
  for (size_t at = 0; (at = r.out.find("\nhits: ", at)) != std::string::npos; ++at) ++answered;
  EXPECT_EQ(answered, static_cast<size_t>(queries)) << r.err.substr(0, 2000);
}

// An update whose replaced text passes the reclaim share rewrites the box's live text into one
// file in a transaction of its own, after the update's: cut at any operation of that
// compaction (its writes, syncs, its commit, the move of its file under the name "source", the
// removal of the files it emptied), the box answers as the update left it, and the next update
// settles what the cut left and answers so too.
TEST_F(CrashHarness, ACompactionCutAtAnyOfItsOperationsLeavesTheBoxAsTheUpdateMadeIt) {
  struct Reclaim {
    Reclaim() { setenv("ORVANE_ReclaimTextPercent", "1", 1); }
    ~Reclaim() { unsetenv("ORVANE_ReclaimTextPercent"); }
  } reclaim;
  Scenario s{"update", {}, {}, box_ / "pristine-compaction"};
  FirstState(8);
  fs::remove_all(box_ / "box");
  BuildBoth(s);
  if (::testing::Test::HasFatalFailure()) return;
  SecondState(8, 2);
  FreshAfter(s);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_NE(s.before, s.after);
  CopyBox(box_ / "box", s.pristine);
  const auto ops = Traced({"/b", "/c", "/s", "update", "list"});
  ASSERT_FALSE(ops.empty());
  // From the first write of the compacted text on.
  uint64_t first = 0;
  for (const auto& [n, line] : ops)
    if (first == 0 && line.find(" write ") != std::string::npos && line.find("/box/source.c0") != std::string::npos)
      first = n;
  ASSERT_GT(first, 0u) << "the update compacts the box's text";
  bool moved = false;
  for (const auto& [n, line] : ops) moved = moved || (n > first && line.find(" rename ") != std::string::npos &&
                                                      line.find("/box/source.cnew") != std::string::npos);
  EXPECT_TRUE(moved) << "the compacted text is moved under the name \"source\"";
  CopyBox(s.pristine, box_ / "box");
  std::vector<std::string> faults;
  size_t k = 0;
  for (const auto& [n, line] : ops) {
    if (n < first) continue;
    const std::string& kind = kKinds[k++ % kKinds.size()];
    if (std::string f = CutAt(s, n, kind, kind == "pause", NextsFor(k)); !f.empty()) faults.push_back(f);
  }
  std::string all;
  for (const auto& f : faults) all += "  " + f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << k << " cuts fail:\n" << all;
}

// The order of an update's writes and syncs, as the file layer numbers them, against what a
// power cut may keep: a file's bytes count only once a sync of it follows. Each commit's log is
// synced before its mark is written, the mark and the commit number before the first page goes
// to the box, every page before the mark goes; the update's time file is synced before it is
// moved into the box, and moved only after the last commit (else a cut could keep the new times
// with the old documents, and the next update would miss the changes).
TEST_F(CrashHarness, AnUpdatesSyncsComeBeforeTheStepsThatCountOnThem) {
  struct Case {
    const char* name;
    const char* reclaim;  // "ORVANE_ReclaimTextPercent"; "1": a compaction commits after the merge
  };
  for (const Case& c : {Case{"merge", "0"}, Case{"merge and compaction", "1"}}) {
    SCOPED_TRACE(c.name);
    setenv("ORVANE_ReclaimTextPercent", c.reclaim, 1);
    FirstState(12);
    fs::remove_all(box_ / "box");
    ASSERT_EQ(Builder("build").status, 100);
    SecondState(12, 2);
    const auto ops = Traced({"/b", "/c", "/s", "update", "list"});
    unsetenv("ORVANE_ReclaimTextPercent");
    const std::string box = box_ / "box";
    // The update's time file, under its staging's name and the temporary one.
    auto key = [&](std::string path) {
      if (path == box + "/.building/source.tim.tmp") path.resize(path.size() - 4);
      return path;
    };
    auto inBox = [&](const std::string& path) {
      return path.rfind(box + "/", 0) == 0 && path.find('/', box.size() + 1) == std::string::npos;
    };
    const std::string log = box + "/source.xlg", mark = box + "/source.cmt", gate = box + "/source.gen";
    const std::string staged = box + "/.building/source.tim";
    std::map<std::string, bool> unsynced;  // written since its last sync
    std::set<std::string> written, paged;  // since the run began; since the mark
    bool marked = false, gateMoved = false, timeMoved = false;
    int commits = 0;
    for (const auto& [n, line] : ops) {
      std::istringstream words(line.substr(line.find(' ', 12) + 1));
      std::string op, path;
      words >> op;
      std::getline(words >> std::ws, path);
      if (path.size() > 10 && path.compare(path.size() - 10, 10, " (faulted)") == 0) path.resize(path.size() - 10);
      // (A rename is told by the name it moves from.)
      if (op != "rename") path = key(path);
      SCOPED_TRACE(line);
      if (op == "write") {
        if (path == mark) {
          EXPECT_TRUE(written.count(log) && !unsynced[log]) << "the log is on disk before its mark";
          marked = true;
        } else if (path == gate) {
          gateMoved = true;
        } else if (marked && inBox(path) && path != log) {
          EXPECT_FALSE(unsynced[mark]) << "the mark is on disk before the first page";
          EXPECT_TRUE(gateMoved && !unsynced[gate]) << "the commit number moved before the first page";
          paged.insert(path);
        }
        unsynced[path] = true;
        written.insert(path);
      } else if (op == "sync") {
        unsynced[path] = false;
      } else if (op == "unlink" && path == mark) {
        for (const std::string& f : paged) EXPECT_FALSE(unsynced[f]) << f << " is on disk before the mark goes";
        ++commits;
        marked = gateMoved = false;
        paged.clear();
      } else if (op == "rename" && path == staged) {
        EXPECT_TRUE(written.count(staged) && !unsynced[staged]) << "the time file is on disk before its move";
        EXPECT_TRUE(commits > 0 && !marked) << "the times move after the last commit";
        timeMoved = true;
      }
    }
    EXPECT_GE(commits, c.reclaim[0] == '1' ? 2 : 1);
    EXPECT_TRUE(timeMoved) << "the update brings its time file into the box";
  }
}
