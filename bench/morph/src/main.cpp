// morph_bench [--dic FILE] [--pages N] [--digest] [--save FOLDER] | --first-use DIC WORD
// Runs Morph_AnalyzeText and MeCab over the same text (the Japanese man pages), each in a child
// process, and prints bytes per second, peak memory, their ratios and the dictionary open time.
// --digest prints instead one digest of every morpheme of the text (offset, length, code and
// decoded attributes), to show that a change to the analyser leaves its output as it was.
// --save keeps the two texts in FOLDER (text.sjis, text.utf8) for a profiler's run of
// `morph_bench --analyse DIC < FOLDER/text.sjis`. --first-use DIC WORD times the open and the
// first analysis of WORD (CP932) in a fresh process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchkit/spawn.h"
#include "morph/jacorpus.h"
#include "morphkit/morphkit.h"
#include "win32/codepage.h"

namespace {

// <chrono> does not build with the CP932 execution character set: the monotonic clock directly.
struct Clock {
  using time_point = double;
  static double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  }
};

double Seconds(double a, double b) { return b - a; }

std::string Self() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : "morph_bench";
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Starts argv with stdin and stdout redirected; wall time and the child's peak resident size.
Run Measure(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  Run r;
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(in.c_str(), "rb", stdin) || !freopen(out.c_str(), "wb", stdout)) _exit(127);
    benchkit::ExecOrExit(argv);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  r.seconds = Seconds(start, Clock::now());
  r.peakKb = ru.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The digest of the morphemes of every line of stdin.
int Digest(const std::string& dic) {
  if (Morph_OpenDictionary(dic.c_str(), 3) != 0) return 1;
  std::vector<std::string> lines;
  char line[65536];
  while (std::fgets(line, sizeof line, stdin)) lines.emplace_back(line);
  const morph::corpus::Digest d = morph::corpus::MorphemeDigest(lines);
  Morph_CloseDictionary();
  std::printf("digest %016llx over %zu lines, %zu morphemes\n", static_cast<unsigned long long>(d.value), lines.size(),
              d.morphemes);
  return 0;
}

// The child: opens the dictionary (timed over several opens) and analyses every line of stdin.
int Analyse(const std::string& dic) {
  const int opens = 20;
  const auto t0 = Clock::now();
  auto open = [&dic] {
    const int rc = Morph_OpenDictionary(dic.c_str(), 3);
    if (rc != 0) std::fprintf(stderr, "morph_bench: the dictionary %s does not open (error %d)\n", dic.c_str(), rc);
    return rc == 0;
  };
  for (int i = 0; i < opens; ++i) {
    if (!open()) return 1;
    int16_t e;
    Morph_AnalyzeText("辞書", &e);  // a first lookup, as a client's first call does
    Morph_CloseDictionary();
  }
  const auto t1 = Clock::now();
  if (!open()) return 1;
  size_t bytes = 0, morphemes = 0, errors = 0;
  char line[65536];
  const auto t2 = Clock::now();
  while (std::fgets(line, sizeof line, stdin)) {
    bytes += std::strlen(line);
    int16_t e;
    const MorphemeEntry* m = Morph_AnalyzeText(line, &e);
    if (!m) {
      ++errors;
      continue;
    }
    for (; (m->code & MORPH_CODE_MASK) != MORPH_CODE_END; ++m) ++morphemes;
  }
  const auto t3 = Clock::now();
  std::fprintf(stderr, "open %.2f ms; analysis %zu bytes, %zu morphemes, %zu errors in %.3f s\n",
               1000 * Seconds(t0, t1) / opens, bytes, morphemes, errors, Seconds(t2, t3));
  Morph_CloseDictionary();
  return 0;
}

// The child of a one-word query: the open and the first analysis of a fresh process, which
// reads the dictionary's blocks for the first time.
int FirstUse(const std::string& dic, const char* word) {
  const auto t0 = Clock::now();
  if (Morph_OpenDictionary(dic.c_str(), 3) != 0) {
    std::fprintf(stderr, "morph_bench: the dictionary %s does not open\n", dic.c_str());
    return 1;
  }
  const auto t1 = Clock::now();
  int16_t e;
  const MorphemeEntry* m = Morph_AnalyzeText(word, &e);
  const auto t2 = Clock::now();
  if (!m) return 1;
  std::printf("open %.1f us, first analysis %.1f us\n", 1e6 * Seconds(t0, t1), 1e6 * Seconds(t1, t2));
  Morph_CloseDictionary();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dic = Self().substr(0, Self().rfind('/') + 1) + "korimo.dic";
  size_t pages = 0;
  bool digest = false;
  std::string save;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--analyse" && i + 1 < argc) return Analyse(argv[i + 1]);
    if (a == "--first-use" && i + 2 < argc) return FirstUse(argv[i + 1], argv[i + 2]);
    if (a == "--dic" && i + 1 < argc) dic = argv[++i];
    else if (a == "--pages" && i + 1 < argc) pages = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--digest") digest = true;
    else if (a == "--save" && i + 1 < argc) save = argv[++i];
    else if (a == "--digest-of" && i + 1 < argc) return Digest(argv[i + 1]);
  }
  const morph::corpus::Corpus corpus = morph::corpus::LoadManPages(pages);
  if (corpus.lines.empty()) {
    std::fprintf(stderr, "morph_bench: no man pages (manpages-ja)\n");
    return 1;
  }
  const std::string folder =
      save.empty() ? std::string(std::filesystem::temp_directory_path() / ("morph-bench-" + std::to_string(getpid()))) : save;
  std::filesystem::create_directories(folder);
  const std::string cp932 = folder + "/text.sjis", utf8 = folder + "/text.utf8";
  size_t utf8Bytes = 0;
  {
    std::ofstream a(cp932, std::ios::binary), b(utf8, std::ios::binary);
    for (const auto& l : corpus.lines) {
      a << l << '\n';
      const std::string u = pel::cp932::ToUtf8Lossy(l);
      utf8Bytes += u.size() + 1;
      b << u << '\n';
    }
  }
  const double textBytes = double(corpus.bytes + corpus.lines.size());
  std::printf("text: %zu pages, %zu lines, %.0f bytes (CP932), %zu bytes (UTF-8)\n", corpus.pages, corpus.lines.size(),
              textBytes, utf8Bytes);
  if (!save.empty()) return 0;
  if (digest) {
    const Run r = Measure({Self(), "--digest-of", dic}, cp932, folder + "/digest");
    std::ifstream d(folder + "/digest");
    std::string line;
    while (std::getline(d, line)) std::printf("%s\n", line.c_str());
    std::filesystem::remove_all(folder);
    return r.status;
  }
  const Run ours = Measure({Self(), "--analyse", dic}, cp932, "/dev/null");
  const Run mecab = Measure({"mecab", "-Owakati"}, utf8, "/dev/null");
  std::printf("morphkit: %.3f s, %.0f bytes/s, peak %ld KB%s\n", ours.seconds, textBytes / ours.seconds, ours.peakKb,
              ours.status ? " (failed)" : "");
  std::printf("mecab:    %.3f s, %.0f bytes/s, peak %ld KB%s\n", mecab.seconds, textBytes / mecab.seconds, mecab.peakKb,
              mecab.status ? " (failed or not installed)" : "");
  if (!ours.status && !mecab.status)
    std::printf("ratio morphkit/mecab: speed %.2f, peak memory %.2f (dictionary open: see the child's line)\n", mecab.seconds / ours.seconds,
                double(ours.peakKb) / double(mecab.peakKb));
  std::filesystem::remove_all(folder);
  return 0;
}
