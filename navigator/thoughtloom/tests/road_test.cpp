// The road of one search as a person takes it on an X display: the host program loomhost started
// with a question over a box built by LWDBBLDJ from documents of the test's own, the navigator's
// dialog driven with real pointer and key events (xdotool), and what it shows read from the
// host's trace (the layer's own state and pictures of the windows): the ranked rows, each row's
// own document in the viewer with the question's terms highlighted where they stand (and the X
// screen showing the viewer's picture), the
// related words with the weights the search server gives them, and the quote reaching the host.
#include <gtest/gtest.h>
#include <iostream>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "gdi/gdi.h"
#include "pel/driveprogram.h"
#include "pel/pngread.h"
#include "pel/screendriver.h"
#include "pel/shell.h"
#include "pel/testing.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/time.h"

namespace {

using pel::testing::BinPath;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string Sjis(const char8_t* s) { return pel::cp932::FromUtf8(U8(s)).value_or("?"); }

bool OnDisplay() { return pel::user::DisplayConnected() && system("command -v xdotool >/dev/null") == 0; }

void X(const std::string& command) { ASSERT_EQ(system(("xdotool " + command + " >/dev/null 2>&1").c_str()), 0) << command; }

// The blocks of the host's state file: a window with the controls below it.
struct Control {
  int id = 0;
  RECT rect{};
  std::vector<std::string> lines;
};
struct Window {
  RECT rect{};
  std::string caption;
  std::vector<Control> controls;
  std::string textview;  // "x,y,w,h" of the text viewer's window, when one shows
  std::vector<std::pair<std::string, RECT>> children;  // child windows' texts and places
};

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!s.empty() && s.back() == by) parts.push_back("");
  return parts;
}

RECT ParseRect(const std::string& s) {
  int x = 0, y = 0, w = 0, h = 0;
  std::sscanf(s.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
  return RECT{x, y, x + w, y + h};
}

std::vector<Window> ParseState(const std::string& text) {
  std::vector<Window> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("window ", 0) == 0) {
      Window w;
      size_t cut = line.find(' ', 7);
      w.rect = ParseRect(line.substr(7, cut - 7));
      w.caption = cut == std::string::npos ? "" : line.substr(cut + 1);
      out.push_back(w);
    } else if (out.empty()) {
      continue;
    } else if (line.rfind("control ", 0) == 0) {
      Control c;
      std::istringstream f(line.substr(8));
      std::string rect;
      f >> c.id >> rect;
      c.rect = ParseRect(rect);
      out.back().controls.push_back(c);
    } else if (line.rfind("textview ", 0) == 0) {
      out.back().textview = line.substr(9);
    } else if (line.rfind("child ", 0) == 0) {
      // "child <id> <class> <x,y,w,h> <text>"
      std::vector<std::string> f = Split(line, ' ');
      if (f.size() >= 4) {
        size_t text = line.find(' ', line.find(f[3]) + f[3].size());
        out.back().children.push_back({text == std::string::npos ? "" : line.substr(text + 1), ParseRect(f[3])});
      }
    } else if (!out.back().controls.empty()) {
      out.back().controls.back().lines.push_back(line);
    }
  }
  return out;
}


// The rows of a list control: its cells by column key.
std::vector<std::map<std::string, std::string>> Rows(const Control& c) {
  std::vector<std::string> keys;
  std::vector<std::map<std::string, std::string>> rows;
  for (const std::string& l : c.lines) {
    std::vector<std::string> f = Split(l, '\t');
    if (l.rfind("columns", 0) == 0) keys.assign(f.begin() + 1, f.end());
    if (l.rfind("row ", 0) == 0) {
      std::map<std::string, std::string> row;
      for (size_t i = 0; i < keys.size() && i + 1 < f.size(); ++i) row[keys[i]] = f[i + 1];
      rows.push_back(row);
    }
  }
  return rows;
}
std::string Line(const Control& c, const std::string& head) {
  for (const std::string& l : c.lines)
    if (l.rfind(head, 0) == 0) return l.substr(head.size());
  return {};
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnDisplay()) GTEST_SKIP() << "no X display or no xdotool: the display tests run under xvfb-run";
    // The state root as the README sets it up.
    ASSERT_EQ(0, pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}));
    trace_ = dir_.path() + "/trace";
    setenv("LOOMHOST_TRACE", trace_.c_str(), 1);
  }
  void TearDown() override {
    if (host_ > 0) {
      // A host left running by a failed step.
      kill(host_, SIGKILL);
      waitpid(host_, nullptr, 0);
    }
    unsetenv("LOOMHOST_TRACE");
  }

  // A box of the test's own documents (CP932 text files), built by LWDBBLDJ, listed on the
  // search side as the manager lists it and chosen as the box choice dialog saves a choice.
  std::string BuildBox(const std::vector<std::pair<std::string, std::string>>& docs) {
    const std::string work = dir_.path(), docsDir = work + "/docs";
    EXPECT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", docsDir}));
    for (const auto& [name, text] : docs) pel::testing::WriteFile(docsDir + "/" + name, text);
    pel::testing::WriteFile(work + "/stdfscan.def", pel::testing::ReadFile(std::string(PEL_SAMPLES_BOX) + "/stdfscan.def"));
    pel::testing::WriteFile(work + "/ovprefs", "DataPath \"" + work + ";" + BinPath("") + "\"\n");
    pel::testing::WriteFile(work + "/list", "box\nfile:///" + docsDir + "\tTRUE\n");
    pel::testing::RunOptions in{};
    in.workDir = work;
    auto built = pel::testing::RunCaptured({BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, work, in);
    EXPECT_EQ(built.code, 100) << built.err;
    const std::string box = work + "/box";
    Reg("LWHF\\1.0\\USER\\DataBases\\1", "Name", "sz", box);
    Reg("LWHF\\1.0\\USER\\DataBases\\1", "Language", "dword", "1");
    Reg("LWHF\\1.0\\USER\\DataBases\\1", "Status", "dword", "0");
    Reg("Common\\Thoughtloom\\1.0\\USER\\InitDB\\DataBases\\1", "", "sz", box);
    return box;
  }
  void Reg(const std::string& key, const std::string& name, const std::string& type, const std::string& data) {
    ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regtool"), "set", "HKLM\\SOFTWARE\\Pellucrane\\" + key, name, type, data}));
  }

  // The host as a program of its own, its output kept in files; `program` the host's file.
  void StartHost(const std::vector<std::string>& args, const std::string& program = BinPath("loomhost")) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = dir_.path() + "/host.out", err = dir_.path() + "/host.err";
    host_ = fork();
    ASSERT_GE(host_, 0);
    if (host_ == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> raw;
      for (std::string& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
  }
  // The host's exit code once it ended (-1 when it did not within 30 s: it is ended then).
  int WaitHost() {
    if (host_ <= 0) return -1;
    int status = 0;
    const DWORD start = GetTickCount();
    while (waitpid(host_, &status, WNOHANG) == 0) {
      if (GetTickCount() - start > 30000) {
        kill(host_, SIGKILL);
        waitpid(host_, &status, 0);
        host_ = 0;
        return -1;
      }
      usleep(50 * 1000);
    }
    host_ = 0;
    run_.out = ReadIfThere(dir_.path() + "/host.out");
    run_.err = ReadIfThere(dir_.path() + "/host.err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The navigator's windows as the host last wrote them down, once `done` holds (15 s at most).
  bool WaitState(const std::function<bool(const std::vector<Window>&)>& done, std::vector<Window>* out = nullptr) {
    const DWORD start = GetTickCount();
    std::vector<Window> state;
    while (GetTickCount() - start < 15000) {
      state = ParseState(ReadIfThere(trace_ + ".state"));
      if (done(state)) {
        if (out) *out = state;
        return true;
      }
      usleep(50 * 1000);
    }
    if (out) *out = state;
    return false;
  }
  // Until the host has gone round its loop twice: what a key started has been handled.
  void Settle() {
    auto tick = [&] {
      std::string s = ReadIfThere(trace_ + ".state");
      return s.rfind("tick ", 0) == 0 ? std::atol(s.c_str() + 5) : 0L;
    };
    const long from = tick();
    WaitState([&](const auto&) { return tick() >= from + 2; });
  }
  static std::string ReadIfThere(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? pel::testing::ReadFile(path) : std::string();
  }

  // Display cases run in one program: each takes a state root of its own.
  pel::testing::FreshStateRoot root_;
  pel::testing::ScratchDir dir_{"thoughtloom-road"};
  std::string trace_;
  pid_t host_ = 0;
  pel::testing::ProgramRun run_{-1, "", ""};
  pel::testing::ScreenDriver screen_;  // what the X screen shows
};

const Window* Find(const std::vector<Window>& state, const std::string& captionStart) {
  for (const Window& w : state)
    if (w.caption.rfind(captionStart, 0) == 0) return &w;
  return nullptr;
}
const Control* ControlOf(const Window* w, int id) {
  if (!w) return nullptr;
  for (const Control& c : w->controls)
    if (c.id == id) return &c;
  return nullptr;
}

// The width of a text in the font the host's trace names ("face,height,weight,charset").
int TextWidth(const std::string& font, const std::string& text) {
  std::vector<std::string> f = Split(font, ',');
  if (f.size() < 4) return -1;
  HFONT h = CreateFontA(std::stoi(f[1]), 0, 0, 0, std::stoi(f[2]), 0, 0, 0, DWORD(std::stoi(f[3])), 0, 0, 0, 0,
                        f[0].c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, h);
  SIZE s{};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(h);
  return s.cx;
}
int RowHeight(const std::string& font) {
  std::vector<std::string> f = Split(font, ',');
  HFONT h = CreateFontA(std::stoi(f[1]), 0, 0, 0, std::stoi(f[2]), 0, 0, 0, DWORD(std::stoi(f[3])), 0, 0, 0, 0,
                        f[0].c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, h);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(h);
  return tm.tmHeight + tm.tmExternalLeading;
}

// Pixels drawn in the highlight colour (blue: the OLE colour 0xFF0000), allowing for the
// anti-aliased edges of the glyphs, and pixels of plain (black) text.
bool Highlighted(COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 110 && GetGValue(c) < 110; }
bool Plain(COLORREF c) { return GetBValue(c) < 90 && GetRValue(c) < 90 && GetGValue(c) < 90; }

TEST_F(Road, OnTheDisplayTheHostsQuestionIsAnsweredPreviewedHighlightedAndQuoted) {
  // Each document's first line, its title, holds the question's word once, at its own place.
  const std::vector<std::pair<std::string, std::string>> docs = {
      {"a.txt", Sjis(u8"天気の便り\r\n明日の天気は晴れで、洗濯日和になりそうです。\r\n")},
      {"b.txt", Sjis(u8"山の天気\r\n山の天気は変わりやすく、朝は晴れても午後は雨になります。\r\n")},
      {"c.txt", Sjis(u8"海辺の町の天気\r\n海辺の町では、風の強い日の天気に気をつけます。\r\n")},
      {"d.txt", Sjis(u8"料理の本\r\n今日はカレーを作ります。\r\n")},
  };
  const std::string box = BuildBox(docs);
  const std::string question = Sjis(u8"天気");
  StartHost({"--name", "RoadHost", U8(u8"天気")});

  // The host's question, run at once: three hits, the first shown.
  std::vector<Window> state;
  ASSERT_TRUE(WaitState([&](const auto& s) { return Find(s, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ - [RoadHost] <結果3件>")); }, &state))
      << ReadIfThere(trace_ + ".state") << ReadIfThere(trace_ + ".log") << ReadIfThere(dir_.path() + "/host.err");
  const Window* dialog = Find(state, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ"));
  const Control* list = ControlOf(dialog, 1009);
  ASSERT_TRUE(list);
  std::vector<std::map<std::string, std::string>> rows = Rows(*list);
  ASSERT_EQ(rows.size(), 3u);
  std::map<std::string, std::string> bodies;  // title -> the document's text
  for (const auto& [name, text] : docs) bodies[text.substr(0, text.find('\r'))] = text;
  for (const auto& r : rows) EXPECT_TRUE(bodies.count(r.at("Title"))) << r.at("Title");

  // The extracted words highlighted, as a person turns it on: the document menu's topic
  // display, "show", "highlight the extracted words", OK.
  X("mousemove " + std::to_string(list->rect.left + 40) + " " + std::to_string(list->rect.top + 2 + 20 + 9) + " click 1");
  X("key alt+y");
  Settle();
  X("key t");
  ASSERT_TRUE(WaitState([&](const auto& s) { return Find(s, Sjis(u8"ﾄﾋﾟｯｸ表示")) != nullptr; })) << "the topic dialog";
  X("key alt+y alt+t Return");
  ASSERT_TRUE(WaitState([&](const auto& s) {
    const Control* v = ControlOf(Find(s, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ")), 1010);
    return v && !Find(s, Sjis(u8"ﾄﾋﾟｯｸ表示")) && Line(*v, "viewer mode ").rfind("3 ", 0) == 0;
  })) << ReadIfThere(trace_ + ".state");

  // Rows 1, 2 and 3 by the pointer: each shows its own document, its word in the highlight colour
  // exactly where the word stands in the title's line.
  for (int n = 1; n <= 3; ++n) {
    const std::string title = rows[size_t(n - 1)].at("Title");
    X("mousemove " + std::to_string(list->rect.left + 40) + " " +
      std::to_string(list->rect.top + 2 + 20 + 18 * (n - 1) + 9) + " click 1");
    std::string font, hfont;
    ASSERT_TRUE(WaitState([&](const auto& s) {
      const Window* d = Find(s, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ"));
      const Control* l = ControlOf(d, 1009);
      const Control* v = ControlOf(d, 1010);
      if (!l || !v || Line(*l, "current ") != std::to_string(n)) return false;
      if (Split(Line(*v, "shown"), '\t').size() < 2 || Split(Line(*v, "shown"), '\t')[1] != title) return false;
      std::string mode = Line(*v, "viewer mode ");
      size_t f = mode.find(" font "), h = mode.find(" highlightfont ");
      font = mode.substr(f + 6, h - f - 6);
      hfont = mode.substr(h + 15);
      return true;
    })) << "row " << n << ": " << ReadIfThere(trace_ + ".state");
    // The picture is written with the state: once more round, and it shows what the state named.
    Settle();
    pel::testing::Picture view;
    bool seen = false;
    const size_t at = title.find(question);
    ASSERT_NE(at, std::string::npos);
    const int x0 = 4 + TextWidth(font, title.substr(0, at)), x1 = x0 + TextWidth(hfont, question);
    const int rowHeight = RowHeight(font);
    int inside = 0, outside = 0, plain = 0;
    for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
      inside = outside = plain = 0;
      if (pel::testing::ReadPng(trace_ + "-view.png", &view) && view.height > 4 + rowHeight) {
        for (int y = 4; y < 4 + rowHeight; ++y)
          for (int x = 0; x < view.width; ++x) {
            COLORREF c = view.At(x, y);
            if (Highlighted(c)) (x >= x0 - 1 && x <= x1 + 1 ? inside : outside)++;
            if (Plain(c)) ++plain;
          }
        seen = inside > 20 && outside == 0;
      }
      if (!seen) usleep(100 * 1000);
    }
    EXPECT_TRUE(seen) << "row " << n << " " << pel::cp932::ToUtf8Lossy(title) << ": " << inside
                      << " highlighted pixels over the word's extent [" << x0 << ", " << x1 << "), " << outside
                      << " elsewhere on its line";
    EXPECT_GT(plain, 20) << "the rest of the title in the text colour";
    // And the screen a person sees shows that picture where the viewer stands.
    int differ = -1;
    for (int attempt = 0; attempt < 40 && differ != 0; ++attempt) {
      const Window* d = nullptr;
      std::vector<Window> now = ParseState(ReadIfThere(trace_ + ".state"));
      if ((d = Find(now, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ"))) && !d->textview.empty() &&
          pel::testing::ReadPng(trace_ + "-view.png", &view)) {
        const RECT r = ParseRect(d->textview);
        if (view.width == r.right - r.left && view.height == r.bottom - r.top) {
          const std::vector<uint32_t> shown = screen_.Grab(r);
          differ = shown.size() == static_cast<size_t>(view.width) * view.height ? 0 : -1;
          for (int y = 0; differ >= 0 && y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
              const uint32_t s = shown[static_cast<size_t>(y) * view.width + x];
              differ += RGB(s >> 16 & 0xFF, s >> 8 & 0xFF, s & 0xFF) != view.At(x, y);
            }
        }
      }
      if (differ != 0) usleep(100 * 1000);
    }
    EXPECT_EQ(differ, 0) << "row " << n << ": pixels of the viewer on the screen that differ from its picture";
  }

  // Related words, with the weights the server gives them for the question (vixquery asks it the
  // same way).
  auto vq = pel::testing::RunCaptured({BinPath("vixquery"), "--related", "--db", box, U8(u8"天気")}, dir_.path());
  ASSERT_EQ(vq.code, 0) << vq.err;
  std::map<std::string, double> weights;
  bool related = false;
  std::istringstream lines(vq.out);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("related:", 0) == 0) related = true;
    size_t tab = l.find('\t');
    if (related && tab != std::string::npos) weights[l.substr(tab + 1)] = std::stod(l.substr(0, tab));
  }
  ASSERT_GT(weights.size(), 1u) << vq.out;
  X("key alt+k");
  std::vector<std::map<std::string, std::string>> words;
  ASSERT_TRUE(WaitState([&](const auto& s) {
    const Control* l = ControlOf(Find(s, Sjis(u8"関連語")), 1027);
    if (!l) return false;
    words = Rows(*l);
    return !words.empty();
  })) << ReadIfThere(trace_ + ".state");
  std::set<std::string> distinct;
  for (const auto& w : words) {
    const std::string word = pel::cp932::ToUtf8Lossy(w.at("thesaurus"));
    ASSERT_TRUE(weights.count(word)) << word;
    EXPECT_NEAR(std::stod(w.at("rank")), weights[word], 1e-3) << word;
    distinct.insert(w.at("rank"));
  }
  EXPECT_EQ(words.size(), weights.size());
  EXPECT_GT(distinct.size(), 1u) << "the words are weighed apart";
  X("key Escape");
  ASSERT_TRUE(WaitState([&](const auto& s) { return !Find(s, Sjis(u8"関連語")) && !s.empty(); }));

  // The quote: the third row's document goes to the host, which shows it and ends.
  X("key alt+q");
  EXPECT_EQ(WaitHost(), 0) << run_.err;
  const std::string third = bodies[rows[2].at("Title")];
  const std::string quoted = pel::cp932::ToUtf8Lossy(third.substr(third.find('\n') + 1, third.rfind('\r') - third.find('\n') - 1));
  EXPECT_NE(run_.out.find(quoted), std::string::npos) << run_.out;
  EXPECT_NE(ReadIfThere(trace_ + ".log").find("quote "), std::string::npos);
}

// The hand-offs from the query dialog, each once: the query to the box product's search program
// (its window on the display, with the hits of the same boxes), and the summary of the chosen
// document through digestcall and the summarizer.
TEST_F(Road, OnTheDisplayTheQueryGoesToTheSearchProgramAndTheDocumentToTheSummarizer) {
  BuildBox({{"a.txt", Sjis(u8"天気の便り\r\n明日の天気は晴れで、洗濯日和になりそうです。\r\n晴れの日は散歩に出かけます。\r\n")},
            {"b.txt", Sjis(u8"山の天気\r\n山の天気は変わりやすく、朝は晴れても午後は雨になります。\r\n")}});
  StartHost({"--name", "RoadHost", U8(u8"天気")});
  std::vector<Window> state;
  ASSERT_TRUE(WaitState([&](const auto& s) { return Find(s, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ - [RoadHost] <結果2件>")); }, &state))
      << ReadIfThere(trace_ + ".state") << ReadIfThere(dir_.path() + "/host.err");
  const Control* list = ControlOf(Find(state, Sjis(u8"情報ﾎﾞｯｸｽ問い合わせ")), 1009);
  ASSERT_TRUE(list);
  X("mousemove " + std::to_string(list->rect.left + 40) + " " + std::to_string(list->rect.top + 2 + 20 + 9) + " click 1");

  // LWHF: its window comes up with the query and the hits of the box.
  X("key alt+i");
  std::string window;
  for (int i = 0; i < 150 && window.empty(); ++i) {
    window = pel::testing::CommandOutput("xdotool search --onlyvisible --name '^Harrowfen - ' 2>/dev/null");
    if (window.empty()) usleep(100 * 1000);
  }
  ASSERT_FALSE(window.empty()) << "the search program's window";
  window = window.substr(0, window.find('\n'));
  EXPECT_EQ(pel::testing::CommandOutput("xdotool getwindowname " + window), U8(u8"Harrowfen - 天気\n"));
  std::string log;
  for (int i = 0; i < 100 && log.find(U8(u8"2件")) == std::string::npos; ++i) {
    log = ReadIfThere(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
    usleep(100 * 1000);
  }
  EXPECT_NE(log.find(U8(u8"LWHF\tinformation")), std::string::npos) << log;
  EXPECT_NE(log.find(U8(u8"問い合わせ\t天気\t2件")), std::string::npos) << log;
  X("mousemove --window " + window + " 40 40 click 1");
  X("key Escape");
  for (int i = 0; i < 100 && !pel::testing::CommandOutput("xdotool search --onlyvisible --name '^Harrowfen - ' 2>/dev/null").empty(); ++i)
    usleep(100 * 1000);
  EXPECT_EQ(pel::testing::CommandOutput("xdotool search --onlyvisible --name '^Harrowfen - ' 2>/dev/null"), "")
      << "Esc closes the search program";

  // The summarizer: the chosen document, summarized by the outside summarizer, in a viewer.
  X("mousemove " + std::to_string(list->rect.left + 40) + " " + std::to_string(list->rect.top + 2 + 20 + 9) + " click 1");
  X("key alt+y");
  Settle();
  X("key n");
  std::string summary;
  ASSERT_TRUE(WaitState([&](const auto& s) {
    const Control* v = ControlOf(Find(s, Sjis(u8"LWｻﾏﾗｲｻﾞ")), 1034);
    summary = v ? Line(*v, "file ") : "";
    return !summary.empty();
  })) << ReadIfThere(trace_ + ".state");
  const std::string shown = ReadIfThere(pel::win32::ToLinuxPath(summary).value_or(summary));
  EXPECT_NE(shown.find(Sjis(u8"天気")), std::string::npos) << "the summary file the viewer shows: " << summary;
  X("key Escape");
  ASSERT_TRUE(WaitState([&](const auto& s) { return !Find(s, Sjis(u8"LWｻﾏﾗｲｻﾞ")) && !s.empty(); }));
  X("key Escape");
  EXPECT_EQ(WaitHost(), 1) << "closed without a quote";
}

// The desktop entry the build writes: valid by the desktop's own checker, and what it starts is the
// host, here on a state root without a box: the navigator offers to create one, and "no" ends it.
// The query dialog and the dialogs behind its buttons, each driven at the display with the
// driver inside the host (pel/driveprogram.h): typing, clicks, Tab order, mnemonics, on top when
// shown, the screen showing what the layer drew. A fault fails the case unless it is one still
// open, listed in tests/data/open-drive-faults.txt by window and check; a listed fault that no
// longer shows fails it too, so that the list only shrinks.
TEST_F(Road, DrivenTheQueryDialogAndItsDialogsTakeKeysAndClicks) {
  BuildBox({{"a.txt", Sjis(u8"天気の便り\r\n明日の天気は晴れで、洗濯日和になりそうです。\r\n")}});
  // The related words, closed; the box choice and its registration name.
  const std::string query = U8(u8"問い合わせ"), related = U8(u8"関連語"), choice = U8(u8"情報ﾎﾞｯｸｽの選択"),
                    name = U8(u8"登録名");
  pel::testing::DrivenProgram run = pel::testing::DriveProgram(
      {BinPath("loomhost"), "--name", "RoadHost", U8(u8"天気")},
      {{query, 1006}, {related, 2 /* Cancel */}, {query, 1003}, {choice, 1037}}, dir_.path());
  std::cout << run.table;
  ASSERT_FALSE(run.table.empty()) << run.err;
  std::set<std::string> open, found;
  std::istringstream list(pel::testing::ReadFile(pel::testing::DataPath("open-drive-faults.txt")));
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') open.insert(line);
  for (const std::string& f : run.faults) {
    const std::string key = f.substr(0, f.find(':'));
    found.insert(key);
    EXPECT_TRUE(open.count(key)) << "a new fault: " << f;
  }
  for (const std::string& f : open) EXPECT_TRUE(found.count(f)) << "no longer found (take it off the list): " << f;
  for (const std::string& title : {query, related, choice, name}) {
    bool met = false;
    for (const std::string& w : run.windows) met = met || w.find(title) != std::string::npos;
    EXPECT_TRUE(met) << title << " was not driven";
  }
}

TEST_F(Road, OnTheDisplayTheDesktopEntryStartsTheHost) {
  const std::string entry = BinPath("../share/applications/pellucrane-loomhost.desktop");
  auto valid = pel::testing::RunCaptured({"/usr/bin/desktop-file-validate", entry}, dir_.path());
  ASSERT_EQ(valid.code, 0) << valid.out << valid.err;
  std::string exec;
  std::istringstream lines(pel::testing::ReadFile(entry));
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("Exec=", 0) == 0) exec = l.substr(5);
  ASSERT_GE(exec.size(), 2u);
  ASSERT_EQ(exec.front(), '"') << "the program's path is quoted: a folder may hold blanks";
  exec = exec.substr(1, exec.find('"', 1) - 1);
  EXPECT_EQ(exec, BinPath("loomhost"));
  StartHost({}, exec);
  // The question's box, titled with the host's name, and its "no".
  RECT no{};
  ASSERT_TRUE(WaitState([&](const auto& s) {
    for (const Window& w : s)
      if (w.caption == "loomhost")
        for (const auto& [text, rect] : w.children)
          if (text.rfind(Sjis(u8"いいえ"), 0) == 0) return no = rect, true;
    return false;
  })) << ReadIfThere(trace_ + ".state") << ReadIfThere(trace_ + ".log");
  X("mousemove " + std::to_string((no.left + no.right) / 2) + " " + std::to_string((no.top + no.bottom) / 2) + " click 1");
  EXPECT_EQ(WaitHost(), 1) << run_.err;
  EXPECT_NE(ReadIfThere(trace_ + ".log").find("end 2"), std::string::npos) << ReadIfThere(trace_ + ".log");
}

}  // namespace
