// The program as a user runs it, against nginx on 127.0.0.1 serving canned result pages in JIS
// and EUC-JP; the csv output read back by python3's csv module.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pel/ports.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/registry.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::RunCaptured;

// Narrow literals are CP932 (the build's execution character set).
std::string Convert(const std::string& sjis, const char* to, const std::string& scratch) {
  pel::testing::RunOptions o;
  o.input = sjis;
  o.feedInput = true;
  // iconv fails on a character the target code lacks. EXPECT records that but still returns the
  // output, so a page can be served incomplete after the first failure.
  ProgramRun r = RunCaptured({"/usr/bin/iconv", "-f", "CP932", "-t", to}, scratch, o);
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

// Result pages: a total, then records of a link, a score and a summary block.
std::string Page(const char* prefix, const std::vector<std::pair<int, std::string>>& records) {
  // The total feeds the TOTAL rule, and the banner markers are what the banner test cuts at. Other
  // pages of this file rely on both, so keep them on lines of their own.
  std::string page = "<html><body>\n<p>検索結果 約1,234件</p>\n<!-- START_Banner -->\n<img src=\"ad.gif\">\n<!-- END_Banner -->\n";
  int n = 0;
  for (const auto& [score, title] : records) {
    ++n;
    // Links are numbered from 1 within a page, and the summary repeats the number, so a summary
    // attached to the wrong record shows up in the row comparison.
    page += "<a href=\"http://" + std::string(prefix) + ".test/" + std::to_string(n) + "\"><b>" + title + "</b></a>\n";
    page += "score=" + std::to_string(score) + "\n<summary>\n要約 " + std::to_string(n) + " です\n</summary>\n";
  }
  page += "</body></html>\n";
  return page;
}

std::string Definitions(int port) {
  std::string d;
  const char* names[] = {"A", "B", "C"};
  const char* pages[] = {"jis.html", "euc.html", "sjis.html"};
  for (int i = 0; i < 3; ++i) {
    // With these keys the keyword "a b" becomes q=%2Ba%20%2Bb, and a run without -n asks for n=10.
    // The URL checks in the tests below spell out exactly this form.
    d += std::string("[") + names[i] + "]\nCAPTION=Engine " + names[i] + "\nACTION=http://127.0.0.1:" +
         std::to_string(port) + "/" + pages[i] + "\nKEYWORD=q\nCONDITION=\\HS\nAND=+\nOR=|\nCOUNT=n\nNUMBER=10,20\n";
    // A detects each line's code; B names its code, since a line of EUC bytes that are also
    // valid Shift_JIS (full-width letters) is taken for Shift_JIS by the detector.
    if (i == 1) d += "RESULT_CODING_SYSTEM=EUC\n";
    d += "RULE=<a href=\"([^\"]*)\">(.*)</a>\nURL=1\nTITLE=2\nRULE=score=([0-9]+)\nSCORE=1\n";
    // The characters around the number are CP932 bytes, so the rule can match a JIS or EUC page
    // just after its lines have been converted. The summary pattern needs at least one character
    // and so passes over empty lines.
    d += "RULE=約([0-9,]+)件\nTOTAL=1\nBEGIN=<summary>\nRULE=^(.+)$\nSUMMARY=1+\nEND=</summary>\n";
  }
  return d;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)";
    // No automatic dial-up: the machine is on the network (the default would load the dial-up
    // library, which reports that it finds no Remote Access service).
    pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz", "DialupConnect", 1);
    // The port goes into both the server's configuration and the definitions, so it has to be
    // picked before either is written.
    port_ = pel::testing::FreePort();
    std::filesystem::create_directories(dir_ / "www");
    // Logs, pid file and pages all lie in the test's scratch folder, so tests don't share server
    // state and the access log holds this test's requests alone.
    std::string conf = "worker_processes 1;\nerror_log " + (dir_ / "error.log") + ";\npid " + (dir_ / "nginx.pid") +
                       ";\nevents { worker_connections 64; }\nhttp {\n access_log " + (dir_ / "access.log") +
                       ";\n types { text/html html; text/plain ini; }\n server {\n  listen 127.0.0.1:" +
                       std::to_string(port_) + ";\n  root " + (dir_ / "www") + ";\n }\n}\n";
    // Started as root, nginx would hand its workers to an unprivileged user, who may have no
    // access to the scratch folder.
    if (geteuid() == 0) conf = "user root;\n" + conf;
    pel::testing::WriteFile(dir_ / "nginx.conf", conf);
    // The second record scores higher than the first, so page order and score order give different
    // results for this engine.
    pel::testing::WriteFile(dir_ / "www/jis.html",
                            Convert(Page("a", {{80, "最初の結果"}, {95, "二番目"}}), "ISO-2022-JP", dir_.path()));
    pel::testing::WriteFile(dir_ / "www/euc.html", Convert(Page("b", {{90, "ＥＵＣの結果"}}), "EUC-JP", dir_.path()));
    pel::testing::WriteFile(dir_ / "www/sjis.html", Convert(Page("c", {{70, "シフト"}}), "CP932", dir_.path()));
    pel::testing::WriteFile(dir_ / "eng.ini", Definitions(port_));
    server_ = fork();
    if (server_ == 0) {
      // Gives the server a process group of its own, so that TearDown can reach the nginx master
      // and its workers with one signal without hitting the test itself.
      setpgid(0, 0);
      int fd = open((dir_ / "nginx.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      // "daemon off" keeps nginx in the foreground as this very child. As a daemon it would
      // detach, and server_ would name a process that has already ended.
      execl("/usr/sbin/nginx", "nginx", "-p", dir_.path().c_str(), "-c", (dir_ / "nginx.conf").c_str(), "-g",
            "daemon off;", nullptr);
      // Reached when exec fails. _exit leaves without running the exit handlers and stream flushes
      // inherited from the test process.
      _exit(127);
    }
    // The program may be started as soon as the port answers, not when fork returns. On failure
    // the error log tells why nginx didn't come up.
    ASSERT_TRUE(pel::testing::WaitListening(port_, 5000)) << pel::testing::ReadFile(dir_ / "error.log");
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when server_ is still 0. Without this check
    // kill(0) would signal the test's own group, and a failed fork's -1 would signal every process
    // it may reach.
    if (server_ > 0) {
      kill(-server_, SIGTERM);
      // The group doesn't exist until the child has run setpgid; this second signal reaches it
      // even before that. waitpid then collects it, so the server is gone before the scratch
      // folder is.
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  ProgramRun Metaseek(std::vector<std::string> args) {
    args.insert(args.begin(), pel::testing::BinPath("metaseek"));
    pel::testing::RunOptions o;
    // The program saves received pages in its current folder at verbosity 3; running it in the
    // scratch folder keeps them there.
    o.workDir = dir_.path();
    return RunCaptured(args, dir_.path(), o);
  }

  // The five-field rows of a csv output, as python3's csv module reads them (printed in CP932).
  std::vector<std::vector<std::string>> CsvRows(const std::string& file) {
    // The program writes a blank behind each comma, and without skipinitialspace the reader
    // wouldn't take the quote after it as a quote. The header lines have one and four fields, so
    // the check for five drops them.
    const char* script =
        "import csv, sys\n"
        "sys.stdout.reconfigure(encoding='cp932')\n"
        "for row in csv.reader(open(sys.argv[1], encoding='cp932', newline=''), skipinitialspace=True):\n"
        "    if len(row) == 5: print('\\t'.join(row))\n";
    ProgramRun r = RunCaptured({"/usr/bin/python3", "-c", script, file}, dir_.path());
    EXPECT_EQ(r.code, 0) << r.err << pel::testing::ReadFile(file);
    std::vector<std::vector<std::string>> rows;
    size_t at = 0;
    while (at < r.out.size()) {
      size_t end = r.out.find('\n', at);
      // With no further line end, end is npos; the oversized count is cut by substr to the rest of
      // the text. The same holds for tab below. Neither byte can be the second half of a CP932
      // character, so no title is split.
      std::string line = r.out.substr(at, end - at);
      at = end == std::string::npos ? r.out.size() : end + 1;
      std::vector<std::string> fields;
      size_t f = 0;
      // Tests for the end after storing, so the text behind the last tab counts as a field even
      // when empty.
      while (true) {
        size_t tab = line.find('\t', f);
        fields.push_back(line.substr(f, tab - f));
        if (tab == std::string::npos) break;
        f = tab + 1;
      }
      rows.push_back(fields);
    }
    return rows;
  }

  // Destroyed after TearDown has run, so the server stops before its folder is removed.
  pel::testing::ScratchDir dir_{"metaseek"};
  int port_ = 0;
  pid_t server_ = 0;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(Program, CsvRowsInPageOrderFromJisAndEucPages) {
  // No -s is given, so engines come in the order of -e and records in page order: A's 80 stays
  // ahead of its 95.
  ProgramRun r = Metaseek({"-r", dir_ / "eng.ini", "-e", "A", "-e", "B", "-i", "a b", "-t", "csv", "-o",
                           dir_ / "out.csv", "-l", dir_ / "rep.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  Rows rows = CsvRows(dir_ / "out.csv");
  Rows want = {{"A", "http://a.test/1", "80", "最初の結果", "要約 1 です"},
               {"A", "http://a.test/2", "95", "二番目", "要約 2 です"},
               {"B", "http://b.test/1", "90", "ＥＵＣの結果", "要約 1 です"}};
  EXPECT_EQ(rows, want);
  std::string report = pel::testing::ReadFile(dir_ / "rep.txt");
  // rfind with position 0 tries just the start of the text, so 0 means the report begins with
  // this.
  EXPECT_EQ(report.rfind("[generic]\nTIME=", 0), 0u) << report;
  EXPECT_NE(report.find("TIME(HTTP)="), std::string::npos);
  // C is defined but not named with -e: it contributes no rows, yet the report still lists it as
  // disabled.
  EXPECT_NE(report.find("\n[C]\nENABLE=0\n"), std::string::npos);
  std::string base = "http://127.0.0.1:" + std::to_string(port_);
  EXPECT_NE(report.find("URL=" + base + "/jis.html?q=%2Ba%20%2Bb&n=10\n"), std::string::npos) << report;
  // The query went out as the report says.
  EXPECT_NE(pel::testing::ReadFile(dir_ / "access.log").find("GET /euc.html?q=%2Ba%20%2Bb&n=10 "), std::string::npos);
}

TEST_F(Program, ScoreOrderMergesDescending) {
  // The -e order B, A, C differs from the order of the scores, so the engines' results must really
  // be merged. Two threads for three engines also let one engine start later.
  ProgramRun r = Metaseek({"-r", dir_ / "eng.ini", "-e", "B", "-e", "A", "-e", "C", "-i", "a", "-t", "csv", "-s",
                           "score", "-o", dir_ / "out.csv", "-l", dir_ / "rep.txt", "-m", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  Rows rows = CsvRows(dir_ / "out.csv");
  ASSERT_EQ(rows.size(), 4u);
  std::vector<std::string> scores;
  // Field 2 is the score, compared as text.
  for (const auto& row : rows) scores.push_back(row[2]);
  EXPECT_EQ(scores, (std::vector<std::string>{"95", "90", "80", "70"}));
}

TEST_F(Program, HtmlAndBookmarkOutputs) {
  ProgramRun r = Metaseek({"-r", dir_ / "eng.ini", "-e", "A", "-i", "<a>", "-t", "html", "-o", dir_ / "out.html"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string html = pel::testing::ReadFile(dir_ / "out.html");
  EXPECT_NE(html.find("Meta Search for \"&lt;a&gt;\""), std::string::npos);
  // The page says "1,234"; the number is stored without its comma and printed that way.
  EXPECT_NE(html.find("<font size=-1> (1234 HITS) </font>"), std::string::npos) << html;
  EXPECT_NE(html.find("<dt> <a href=\"http://a.test/1\">"), std::string::npos);
  // No -t here: the output takes the bookmark form by default, whatever the file's extension.
  r = Metaseek({"-r", dir_ / "eng.ini", "-e", "A", "-e", "B", "-i", "a", "-o", dir_ / "out.htm"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string bookmark = pel::testing::ReadFile(dir_ / "out.htm");
  EXPECT_EQ(bookmark.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", 0), 0u);
  EXPECT_NE(bookmark.find("<DT><H3 ADD_DATE=\"906693943\">Engine B</H3>"), std::string::npos);
}

TEST_F(Program, ErrorsAndOfflineRuns) {
  ProgramRun r = Metaseek({"-r", dir_ / "none.ini", "-o", dir_ / "out.csv", "-t", "csv", "-i", "a"});
  // The system passes on the low eight bits of an exit code: 7003 is 27 times 256 plus 91, so the
  // test sees 91. The full number appears on stderr.
  EXPECT_EQ(r.code, 7003 & 0xFF);
  EXPECT_NE(r.err.find("ERR=7003\n"), std::string::npos);
  // The output file is created even though the definitions can't be read, and it stays empty.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out.csv"));
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "out.csv"), "");
  // The definitions load this time, but no keyword is given, which has its own error number.
  r = Metaseek({"-r", dir_ / "eng.ini", "-e", "A"});
  EXPECT_EQ(r.code, 7004 & 0xFF);
  EXPECT_NE(r.err.find("ERR=7004\n"), std::string::npos);
  r = Metaseek({"-q"});
  EXPECT_EQ(r.code, 7002 & 0xFF);
  EXPECT_NE(r.err.find("Error in argument 1, char 2: option not found q\nERR=7002\n"), std::string::npos) << r.err;
  // Offline: header and trailer only, nothing reaches the server.
  const size_t before = pel::testing::ReadFile(dir_ / "access.log").size();
  // The server is up and the definitions are valid, so -X alone keeps the run from fetching. The
  // unchanged size of the access log proves that no request was made.
  r = Metaseek({"-r", dir_ / "eng.ini", "-e", "A", "-i", "a", "-t", "csv", "-X", "-o", dir_ / "off.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "off.csv"), "# KEYWORD=\"a\"\n# ENGINE, URL, SCORE, TITLE\n");
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "access.log").size(), before);
}

TEST_F(Program, OptionFilesAndTheDefaultsBesideTheProgram) {
  // A copy of the program without ".exe" reads metaseek.ini and metaseek.cfg beside it.
  std::filesystem::create_directories(dir_ / "prog");
  std::filesystem::copy_file(pel::testing::BinPath("metaseek"), dir_ / "prog/metaseek");
  std::filesystem::permissions(dir_ / "prog/metaseek", std::filesystem::perms::owner_all);
  // The copy's name has no .exe ending, so ".ini" and ".cfg" are simply appended to its path.
  pel::testing::WriteFile(dir_ / "prog/metaseek.ini", Definitions(port_));
  // "-X" without a blank behind it is no option line: the run still fetches.
  pel::testing::WriteFile(dir_ / "prog/metaseek.cfg", "-t csv\n-X\n-h " + (dir_ / "more.opt") + "\n");
  // An option file can name another with -h. The value is the rest of the line, blanks included,
  // so -i gets both words without quoting and the query below has two terms.
  pel::testing::WriteFile(dir_ / "more.opt", "-e B\n-i from file\n");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // The copy stands apart from the build folder; the loader is pointed back to where the original
  // program lies to find shared libraries there.
  env.push_back("LD_LIBRARY_PATH=" + std::filesystem::path(pel::testing::BinPath("metaseek")).parent_path().string());
  pel::testing::RunOptions o;
  o.environment = &env;
  // Neither definitions, keyword nor form is on the command line, so one csv row for engine B
  // proves that both default files and the nested one were read.
  ProgramRun r = RunCaptured({dir_ / "prog/metaseek", "-o", dir_ / "out.csv"}, dir_.path(), o);
  ASSERT_EQ(r.code, 0) << r.err;
  Rows rows = CsvRows(dir_ / "out.csv");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "B");
  EXPECT_NE(pel::testing::ReadFile(dir_ / "access.log").find("GET /euc.html?q=%2Bfrom%20%2Bfile&n=10 "), std::string::npos);
  EXPECT_NE(pel::testing::ReadFile(dir_ / "out.csv").find("KEYWORD=\"from file\""), std::string::npos);
  // -f after -i: the file's first line directly after the keyword, each further line after a blank.
  pel::testing::WriteFile(dir_ / "words.txt", "one\ntwo\n");
  r = Metaseek({"-r", dir_ / "eng.ini", "-X", "-t", "csv", "-i", "x", "-f", dir_ / "words.txt", "-o", dir_ / "k.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The 23 characters reach to the start of the second header line, so the closing quote right
  // after "two" is checked as well: the last line end adds no blank.
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "k.csv").substr(0, 23), "# KEYWORD=\"xone two\"\n# ");
}

TEST_F(Program, UpdatesKeepTheOldFileAndFetchOnlyHttp) {
  std::string fresh = Definitions(port_);
  // The extra section is how the last run shows which definitions it used.
  fresh += "[D]\nCAPTION=new\n";
  pel::testing::WriteFile(dir_ / "www/new.ini", fresh);
  pel::testing::WriteFile(dir_ / "www/empty.ini", "");
  const std::string old = pel::testing::ReadFile(dir_ / "eng.ini");
  const std::string base = "http://127.0.0.1:" + std::to_string(port_);
  // An empty download counts as no update: the old definitions stay, and the search still runs and
  // returns 0.
  ProgramRun r = Metaseek({"-r", dir_ / "eng.ini", "-u", base + "/empty.ini", "-i", "a", "-o", dir_ / "o"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "eng.ini"), old);
  // The file exists and its content would be a good update, so the unchanged eng.ini shows that
  // the scheme alone is refused.
  r = Metaseek({"-r", dir_ / "eng.ini", "-u", "file://" + (dir_ / "www/new.ini"), "-i", "a", "-o", dir_ / "o"});
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "eng.ini"), old);
  r = Metaseek({"-r", dir_ / "eng.ini", "-u", base + "/new.ini", "-i", "a", "-o", dir_ / "o", "-l", dir_ / "rep.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "eng.ini"), fresh);
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "eng.ini.bak"), old);
  // [D] exists just in the fetched file, so the update is put in place before this same run loads
  // its definitions.
  EXPECT_NE(pel::testing::ReadFile(dir_ / "rep.txt").find("\n[D]\n"), std::string::npos);
}

}  // namespace

namespace {

// A python3 server whose pages take a while and that counts the requests it serves at once.
class SlowServer {
 public:
  explicit SlowServer(const std::string& dir) : dir_(dir) {
    // "now" counts the requests inside the sleep and "most" keeps its peak, both under the lock
    // because each request has its own thread. Asking for /most isn't counted. Port 0 lets the
    // system choose, and the number is flushed because output to a pipe is otherwise held back.
    const char* script =
        "import http.server, threading, time, sys\n"
        "lock = threading.Lock(); state = {'now': 0, 'most': 0}\n"
        "class H(http.server.BaseHTTPRequestHandler):\n"
        "    def log_message(self, *a): pass\n"
        "    def do_GET(self):\n"
        "        if self.path.startswith('/most'):\n"
        "            body = str(state['most']).encode()\n"
        "        else:\n"
        "            with lock:\n"
        "                state['now'] += 1; state['most'] = max(state['most'], state['now'])\n"
        "            time.sleep(0.4)\n"
        "            with lock: state['now'] -= 1\n"
        "            body = b'<a href=\"http://s.test/1\">slow</a>\\nscore=1\\nend\\n'\n"
        "        self.send_response(200); self.send_header('Content-Type', 'text/html')\n"
        "        self.send_header('Content-Length', str(len(body))); self.end_headers(); self.wfile.write(body)\n"
        "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
        "print(s.server_address[1], flush=True)\n"
        "s.serve_forever()\n";
    pel::testing::WriteFile(dir_ + "/slow.py", script);
    int out[2];
    // On failure port_ stays 0, which the tests check before they go on.
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl("/usr/bin/python3", "python3", (dir_ + "/slow.py").c_str(), nullptr);
      _exit(127);
    }
    // The parent's copy of the write end must go first: while it is open, the read below would
    // wait forever if python3 ended without printing a port.
    close(out[1]);
    // The whole line: the number and its line end can come in two writes, and a pipe closed
    // between them kills the server.
    std::string line;
    char c = 0;
    while (line.size() < 32 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // An empty line, as when the server didn't start, gives 0.
    port_ = std::atoi(line.c_str());
  }
  ~SlowServer() {
    // pid_ is -1 when the pipe or the fork failed, and kill with -1 would reach far more than this
    // server.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

std::string SlowDefinitions(int port, int engines) {
  // There is no COUNT, CONDITION or AND key here, so the keyword "a" gives the plain URL /p1?q=a
  // that the timeout test looks for.
  std::string d;
  for (int i = 1; i <= engines; ++i)
    d += "[E" + std::to_string(i) + "]\nACTION=http://127.0.0.1:" + std::to_string(port) + "/p" + std::to_string(i) +
         "\nKEYWORD=q\nRULE=<a href=\"([^\"]*)\">(.*)</a>\nURL=1\nTITLE=2\nRULE=score=([0-9]+)\nSCORE=1\n";
  return d;
}

}  // namespace

TEST_F(Program, EngineThreadsRunAtMostTheThreadCountAtOnce) {
  SlowServer slow(dir_.path());
  ASSERT_GT(slow.port(), 0);
  // Five engines on two threads take three rounds of 0.4 seconds, long enough for neighbouring
  // requests to overlap.
  pel::testing::WriteFile(dir_ / "slow.ini", SlowDefinitions(slow.port(), 5));
  std::vector<std::string> args = {"-r", dir_ / "slow.ini", "-i", "a", "-t", "csv", "-o", dir_ / "out.csv", "-l",
                                   dir_ / "rep.txt", "-m", "2"};
  for (int i = 1; i <= 5; ++i) args.insert(args.end(), {"-e", "E" + std::to_string(i)});
  ProgramRun r = Metaseek(args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CsvRows(dir_ / "out.csv").size(), 5u);
  ProgramRun most = RunCaptured({"/usr/bin/python3", "-c",
                                 "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())",
                                 "http://127.0.0.1:" + std::to_string(slow.port()) + "/most"},
                                dir_.path());
  // Exactly 2 is wanted: 3 or more would break the limit, and 1 would mean that the engines ran
  // one after another.
  EXPECT_EQ(most.out, "2\n");
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "rep.txt").find("STATUS=TIMEOUT"), std::string::npos);
}

TEST_F(Program, EnginesPastTheSetsWaitAreLeftOutAndReported) {
  SlowServer slow(dir_.path());
  ASSERT_GT(slow.port(), 0);
  pel::testing::WriteFile(dir_ / "slow.ini", SlowDefinitions(slow.port(), 2));
  // With -w 0 the wait ends at once while each page takes 0.4 seconds, so neither engine can
  // finish. The run still succeeds, with no rows.
  ProgramRun r = Metaseek({"-r", dir_ / "slow.ini", "-e", "E1", "-e", "E2", "-i", "a", "-t", "csv", "-o",
                           dir_ / "out.csv", "-l", dir_ / "rep.txt", "-m", "2", "-w", "0"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CsvRows(dir_ / "out.csv").size(), 0u);
  std::string report = pel::testing::ReadFile(dir_ / "rep.txt");
  EXPECT_EQ(report.rfind("[generic]\nSTATUS=TIMEOUT\nTIME=", 0), 0u) << report;
  // The URL is reported for an engine that timed out as well, since it is built before the page
  // arrives.
  EXPECT_NE(report.find("[E1]\nENABLE=1\nURL=http://127.0.0.1:" + std::to_string(slow.port()) + "/p1?q=a\nSTATUS=TIMEOUT\n"),
            std::string::npos)
      << report;
}

TEST_F(Program, BannersAndSavedPages) {
  // "infoseek" cuts its banner out of its result page; another engine fetches its banner URL.
  std::string defs = Definitions(port_);
  defs += "[infoseek]\nACTION=http://127.0.0.1:" + std::to_string(port_) + "/sjis.html\nKEYWORD=q\nBANNER=1\n";
  defs += "[bad/name]\nACTION=http://127.0.0.1:" + std::to_string(port_) + "/sjis.html\nBANNER=http://127.0.0.1:" +
          std::to_string(port_) + "/banner.html\n";
  // The search for RULE= starts at section B; from the start of the text it would find A's first
  // rule and give the banner to the wrong engine.
  size_t at = defs.find("[B]\n");
  defs.insert(defs.find("RULE=", at), "BANNER=http://127.0.0.1:" + std::to_string(port_) + "/banner.html\n");
  pel::testing::WriteFile(dir_ / "eng.ini", defs);
  pel::testing::WriteFile(dir_ / "www/banner.html", "<b>banner</b>\n");
  std::filesystem::create_directories(dir_ / "banners");
  // -b and its folder go through an option file, which is read here along with -v 3.
  pel::testing::WriteFile(dir_ / "opts", "-b " + (dir_ / "banners") + "\n-v 3\n");
  ProgramRun r = Metaseek({"-h", dir_ / "opts", "-r", dir_ / "eng.ini", "-e", "B", "-e", "infoseek", "-e", "bad/name",
                           "-i", "a", "-o", dir_ / "out.htm", "-l", dir_ / "rep.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "banners/B.tmp"), "<b>banner</b>\n");
  // The part between the two banner markers is wrapped in a small page. The BASE line gives the
  // server's address, so the relative "ad.gif" still resolves when the saved file is opened.
  std::string cut = pel::testing::ReadFile(dir_ / "banners/infoseek.tmp");
  EXPECT_EQ(cut, "<HTML>\n<BODY>\n<BASE href=\"http://127.0.0.1:" + std::to_string(port_) +
                     "/\">\n<img src=\"ad.gif\">\n</BODY>\n</HTML>");
  // A section name that is no plain file name names no file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "banners"), std::filesystem::directory_iterator()), 2);
  // Verbosity 3 saves each received page in the current folder, settings in the report.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "B.html"));
  // Used as a path, "bad/name" would have needed a folder "bad" for its saved page; none was made.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad"));
  std::string report = pel::testing::ReadFile(dir_ / "rep.txt");
  // The report shows the code as its number, not as the word EUC from the definition file.
  EXPECT_NE(report.find("RESULT_CODING_SYSTEM=1\n"), std::string::npos);
  EXPECT_NE(report.find("TOTAL=SCOPE("), std::string::npos);
}
