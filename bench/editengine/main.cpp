// The kit's text edit engine beside GtkTextView (bench_editengine_gtk, run from here under the
// same display): SetText of 64,000 characters, ASCII and Japanese, in single-line, multi-line
// (300-character paragraphs, no wrap) and wrap modes, and 1,000 characters typed at the start
// of a 60,000-character wrapped text, as one paragraph and as 300-character paragraphs. Each
// SetText figure is the best of three rounds, each typing figure one round, in milliseconds;
// the ratio is the engine's over the peer's.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "qvkit/qvedit.h"

extern char** environ;

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Host : CWnd {
  CQvEditEngine* engine = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_PAINT && engine) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      RECT r;
      ::GetClientRect(m_hWnd, &r);
      engine->Draw(dc, r);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

// The same text as the peer's: the sentence repeated, CR LF after every `paragraph` characters.
std::u16string Make(bool japanese, int chars, int paragraph) {
  const std::u16string s = japanese ? u"日本語の文章を折り返して表示する速さを測ります。"
                                    : u"The quick brown fox jumps over the lazy dog. ";
  std::u16string out;
  for (int n = 0, run = 0; n < chars; ++n) {
    out += s[static_cast<size_t>(n) % s.size()];
    if (paragraph && ++run == paragraph && n + 1 < chars) {
      out += u"\r\n";
      run = 0;
    }
  }
  return out;
}

std::map<std::string, double> Peer() {
  std::map<std::string, double> out;
#ifdef GTK_PEER
  int fds[2];
  if (pipe(fds) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char path[] = GTK_PEER;
  char* argv[] = {path, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) == 0) {
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    char name[128];
    double ms = 0;
    while (in && fscanf(in, "%127s %lf", name, &ms) == 2) out[name] = ms;
    if (in) fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
  } else {
    close(fds[0]);
    close(fds[1]);
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  return out;
}

}  // namespace

int main() {
  Host host;
  if (!host.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr))
    return 1;
  const pel::gdi::UniqueFont owned(CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ Ｐゴシック"));
  HFONT font = owned.get();
  auto make = [&](int multiLine, int bars) {
    auto* e = new CQvEditEngine(&host);
    host.engine = e;
    e->SetFont(font);
    e->SetLimitText(65535);
    e->SetMultiLine(multiLine);
    e->SetScrollBars(bars);
    e->SetViewSize(400, 300);
    return e;
  };
  std::vector<std::pair<std::string, double>> ours;
  const char* modes[] = {"single", "multi", "wrap"};
  for (int jp = 0; jp < 2; ++jp)
    for (int m = 0; m < 3; ++m) {
      std::u16string text = Make(jp, 64000, m == 0 ? 0 : 300);
      CQvEditEngine* e = make(m > 0, m == 1 ? 3 : 2);
      double best = 1e30;
      for (int round = 0; round < 3; ++round) {
        e->SetText(nullptr, 0);
        double a = Now();
        e->SetText(text.c_str(), 1);
        best = std::min(best, Now() - a);
      }
      if (e->GetTextLength() < 64000) std::fprintf(stderr, "short text: %d\n", e->GetTextLength());
      ours.emplace_back(std::string("settext-") + (jp ? "japanese-" : "ascii-") + modes[m], best);
      delete e;
    }
  for (int paragraph : {0, 300}) {
    std::u16string text = Make(false, 60000, paragraph);
    CQvEditEngine* e = make(1, 2);
    double best = 1e30;
    for (int round = 0; round < 1; ++round) {
      e->SetText(text.c_str(), 0);
      e->OnSetFocus();
      e->SetCaret(0, 0);
      double a = Now();
      for (int i = 0; i < 1000; ++i) e->OnChar(u'x', 0);
      best = std::min(best, Now() - a);
      e->OnKillFocus();
    }
    ours.emplace_back(std::string("type1000-") + (paragraph ? "paragraphs" : "one-paragraph"), best);
    delete e;
  }
  host.engine = nullptr;
  host.DestroyWindow();

  std::map<std::string, double> peer = Peer();
  std::printf("%-28s %12s %14s %8s\n", "measure (ms)", "edit engine", "GtkTextView", "ratio");
  for (auto& [name, ms] : ours) {
    auto it = peer.find(name);
    if (it == peer.end())
      std::printf("%-28s %12.2f %14s %8s\n", name.c_str(), ms, "-", "-");
    else
      std::printf("%-28s %12.2f %14.2f %8.2f\n", name.c_str(), ms, it->second, ms / it->second);
  }
  if (peer.empty()) std::printf("(no GtkTextView figures: the peer needs a display; run under xvfb-run)\n");
  return 0;
}
