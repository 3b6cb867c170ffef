// Updates against fresh builds at three sizes (1x, 4x and 16x a folder of 2000 text documents,
// or the sizes given): for 1 % and 5 % of the documents rewritten, a copy of the built box is
// updated (stale pass, extraction of the changed documents, merge build) and, beside it, the
// whole changed folder is built anew, alternating, a few rounds; the table gives min and median
// of the update as a share of the fresh build. Both run the builder program as the scheduler
// starts it. Then an update that finds nothing changed (the floor of every update), and the box
// after ten updates that each rewrite another 5 % of the documents, against a fresh build of
// the same documents: the box should track its live text. Last the
// deletion of one document in eight from databases of 10,000 and 100,000 documents that all
// share a word (the time should grow about tenfold), and the size after ten updates of the same
// tenth (it should stop growing). Between them, an update of half the documents with the replaced
// text reclaimed (the default) beside the same update keeping it: the cost of a compaction.
//
//   bench_update [DOCUMENTS...]     (default 2000 8000 32000; BENCH_ROUNDS rounds, default 3)
//   BENCH_FILES=1 lists the files of the grown box and of the fresh one.
//   bench_update --prepare N        a box of N documents with 1 % of them rewritten, kept, and the
//                                   command of its update printed (for a profiler)
//   bench_update --deletion         only the deletion of one document in eight
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lwdbbld/changelist.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sizefiles.h"
#include "benchkit/stalewalk.h"
#include "maintdb.h"
#include "sourceformat.h"
#include "win32/owned.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

constexpr int kWordsPerDocument = 80;
constexpr time_t kBaseTime = 1700000000;

using benchkit::Now;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void WriteText(const std::string& path, const std::string& text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

void SetText(const std::string& key, const char* name, const std::string& text) {
  pel::win32::UniqueKey k;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(), nullptr) != 0) {
    k.release();  // a failed create leaves nothing to close
    return;
  }
  RegSetValueExA(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

// A document of words from a skewed vocabulary; `generation` changes its text.
std::string DocumentText(int number, int generation) {
  std::mt19937 random(static_cast<unsigned>(number * 7919 + generation));
  std::geometric_distribution<int> word(0.002);
  std::string text;
  for (int i = 0; i < kWordsPerDocument; ++i) text.append("w").append(std::to_string(word(random))).append(i % 12 == 11 ? "\n" : " ");
  return text + "\n";
}

void WriteDocument(const std::string& folder, int number, int generation) {
  const std::string path = folder + "/d" + std::to_string(number) + ".txt";
  WriteText(path, DocumentText(number, generation));
  const time_t at = kBaseTime + generation * 3600;
  struct timespec times[2] = {{at, 0}, {at, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// One run of the builder program as the scheduler starts it, over a list naming the database
// folder and the documents; the seconds, or -1.
double Run(const std::string& bin, const char* word, const std::string& work, const std::string& database,
           const std::string& documents, const char* environment = "") {
  const std::string list = work + "/list";
  WriteText(list, database + "\nfile:///" + documents + "\tTRUE\n");
  const double start = Now();
  const int status = std::system(("cd '" + work + "' && " + environment + " '" + bin + "/LWDBBLDJ' /b /c /s " + word +
                                  " list /L314572800").c_str());
  const double seconds = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 100) {
    std::fprintf(stderr, "%s of %s failed: %d\n", word, database.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
  }
  return seconds;
}

// Deletes every eighth document of a database of `documents` through the stale pass; the seconds.
double DeleteEighth(const std::string& root, int documents) {
  const std::string dir = root + "/del" + std::to_string(documents);
  const auto in = benchkit::MakeStaleWalkInput(documents, [](int i) { return i % 8 == 0 ? 0 : 2; });
  const double seconds = benchkit::TimeStaleWalk(dir, in.docs, in.list.get(), "deletion failed");
  Shell("rm -rf '" + dir + "'");
  return seconds;
}

// The bytes of the files in a folder.
long long FolderBytes(const std::string& folder) {
  long long bytes = 0;
  if (FILE* p = popen(("du -sb '" + folder + "'").c_str(), "r")) {
    if (std::fscanf(p, "%lld", &bytes) != 1) bytes = -1;
    pclose(p);
  }
  return bytes;
}

double Min(std::vector<double> v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct SizeRow {
  int documents = 0;
  std::vector<double> fresh, share[2];
  // An update that finds nothing changed (the walk and the stale pass alone), in seconds.
  std::vector<double> unchanged;
  long long grown = 0, rebuilt = 0;
  // An update of half the documents without and with the reclaim of the replaced text.
  std::vector<double> kept, reclaimed;
};

// Every (100 / percent)-th document of the folder, starting at `offset`.
void Rewrite(const std::string& folder, int documents, int percent, int offset, int generation) {
  const int step = 100 / percent;
  for (int i = offset; i < documents; i += step) WriteDocument(folder, i, generation);
}

bool MeasureSize(const std::string& bin, const std::string& work, int documents, int rounds, SizeRow* row) {
  const std::string n = std::to_string(documents);
  const std::string folder = work + "/docs" + n;
  const std::string base = work + "/base" + n;
  mkdir(folder.c_str(), 0700);
  for (int i = 0; i < documents; ++i) WriteDocument(folder, i, 0);
  if (Run(bin, "build", work, base, folder) < 0) return false;
  row->documents = documents;
  const int percents[2] = {1, 5};
  for (int round = 0; round < rounds; ++round)
    for (int p = 0; p < 2; ++p) {
      const std::string copy = work + "/copy" + n, fresh = work + "/fresh" + n;
      if (!Shell("rm -rf '" + copy + "' '" + fresh + "' && cp -a '" + base + "' '" + copy + "'")) return false;
      Rewrite(folder, documents, percents[p], 0, 1);
      // Alternating which goes first, so that a machine getting busier favours neither.
      double update, build;
      if (round % 2 == 0) {
        update = Run(bin, "update", work, copy, folder);
        build = Run(bin, "build", work, fresh, folder);
      } else {
        build = Run(bin, "build", work, fresh, folder);
        update = Run(bin, "update", work, copy, folder);
      }
      Rewrite(folder, documents, percents[p], 0, 0);
      if (update < 0 || build < 0) return false;
      row->fresh.push_back(build);
      row->share[p].push_back(update / build);
      std::fprintf(stderr, "%d documents, %d %%: update %.2f s, build %.2f s\n", documents, percents[p], update, build);
    }
  // The floor of every update: the walk and the stale pass over a box whose folder is as built.
  for (int round = 0; round < rounds; ++round) {
    const std::string copy = work + "/copy" + n;
    if (!Shell("rm -rf '" + copy + "' && cp -a '" + base + "' '" + copy + "'")) return false;
    const double update = Run(bin, "update", work, copy, folder);
    if (update < 0) return false;
    row->unchanged.push_back(update);
  }
  // Ten updates, each rewriting another 5 % of the documents.
  const std::string grow = work + "/grow" + n, fresh = work + "/fresh" + n;
  if (!Shell("rm -rf '" + grow + "' '" + fresh + "' && cp -a '" + base + "' '" + grow + "'")) return false;
  for (int round = 0; round < 10; ++round) {
    Rewrite(folder, documents, 5, round, 2);
    if (Run(bin, "update", work, grow, folder) < 0) return false;
  }
  if (Run(bin, "build", work, fresh, folder) < 0) return false;
  row->grown = FolderBytes(grow);
  row->rebuilt = FolderBytes(fresh);
  if (std::getenv("BENCH_FILES")) {
    std::fprintf(stderr, "files of the box after ten updates, then of the fresh build (%d documents):\n", documents);
    for (const std::string& box : {grow, fresh})
      Shell("cd '" + box + "' && ls -l | awk 'NR > 1 { printf \"  %s %s\\n\", $9, $5 }' >&2");
  }
  // What a compaction costs: an update of half the documents (past the reclaim share) with the
  // replaced text reclaimed, beside the same update keeping it, alternating.
  const std::string kept = work + "/kept" + n, reclaimed = work + "/reclaimed" + n;
  Rewrite(folder, documents, 100, 0, 0);
  for (int round = 0; round < rounds; ++round) {
    if (!Shell("rm -rf '" + kept + "' '" + reclaimed + "' && cp -a '" + base + "' '" + kept + "' && cp -a '" + base +
               "' '" + reclaimed + "'"))
      return false;
    Rewrite(folder, documents, 50, 0, 3);
    double without, with;
    if (round % 2 == 0) {
      without = Run(bin, "update", work, kept, folder, "ORVANE_ReclaimTextPercent=0");
      with = Run(bin, "update", work, reclaimed, folder);
    } else {
      with = Run(bin, "update", work, reclaimed, folder);
      without = Run(bin, "update", work, kept, folder, "ORVANE_ReclaimTextPercent=0");
    }
    Rewrite(folder, documents, 50, 0, 0);
    if (without < 0 || with < 0) return false;
    struct stat compacted {};
    if (stat((reclaimed + "/source.c000001").c_str(), &compacted) != 0)
      std::fprintf(stderr, "%d documents: the update of half of them did not reclaim its text\n", documents);
    row->kept.push_back(without);
    row->reclaimed.push_back(with);
  }
  Shell("rm -rf '" + kept + "' '" + reclaimed + "' '" + grow + "' '" + fresh + "' '" + base + "' '" + folder + "' '" +
        work + "/copy" + n + "'");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  char root[] = "/tmp/bench_update.XXXXXX";
  if (!mkdtemp(root)) return 1;
  const std::string work = root;
  setenv("PELLUCRANE_HOME", (work + "/state").c_str(), 1);
  char self[4096] = {};
  if (!realpath(argv[0], self)) return 1;
  std::string bin = self;
  bin.resize(bin.rfind('/'));
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    if (const int n = std::atoi(argv[i]); n >= 100) sizes.push_back(n);
  if (sizes.empty()) sizes = {2000, 8000, 32000};
  const char* roundsText = std::getenv("BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);

  if (!Shell("'" + bin + "/regsvr' /s '" + bin + "/filestore.so'")) {
    std::fprintf(stderr, "regsvr failed\n");
    return 1;
  }
  SetText(std::string(kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
  WriteText(work + "/stdfscan.def", bldtest::kSourceFormat);
  WriteText(work + "/ovprefs", "DataPath \"" + work + ";" + bin + "\"\nLexicons ovbuild\n");

  if (argc == 3 && std::string(argv[1]) == "--prepare") {
    const int documents = std::max(100, std::atoi(argv[2]));
    const std::string folder = work + "/docs", box = work + "/box";
    mkdir(folder.c_str(), 0700);
    for (int i = 0; i < documents; ++i) WriteDocument(folder, i, 0);
    if (Run(bin, "build", work, box, folder) < 0) return 1;
    Shell("cp -a '" + box + "' '" + box + ".built'");
    Rewrite(folder, documents, 1, 0, 1);
    WriteText(work + "/list", box + "\nfile:///" + folder + "\tTRUE\n");
    std::printf("export PELLUCRANE_HOME='%s/state'; cd '%s' && '%s/LWDBBLDJ' /b /c /s update list /L314572800\n"
                "(the built box is kept in %s.built)\n", work.c_str(), work.c_str(), bin.c_str(), box.c_str());
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--deletion") {
    const double small = DeleteEighth(work, 10000), large = DeleteEighth(work, 100000);
    std::printf("deleting one document in eight: 10000 documents %.3f s, 100000 documents %.3f s\n", small, large);
    Shell("rm -rf '" + work + "'");
    return 0;
  }
  std::vector<SizeRow> rows;
  for (int documents : sizes) {
    SizeRow row;
    if (!MeasureSize(bin, work, documents, rounds, &row)) {
      std::fprintf(stderr, "the runs at %d documents failed\n", documents);
      return 1;
    }
    rows.push_back(row);
  }
  std::printf("update as a share of a fresh build of the changed folder (min / median of %d), and the box after\n"
              "ten updates of another 5 %% each against a fresh build of the same documents\n", rounds);
  std::printf("%9s %14s %17s %17s %14s %14s %6s\n", "documents", "fresh build s", "1 % update/build",
              "5 % update/build", "box after 10", "fresh box", "ratio");
  for (const SizeRow& r : rows)
    std::printf("%9d %6.2f /%6.2f %7.3f /%7.3f %7.3f /%7.3f %14lld %14lld %6.2f\n", r.documents, Min(r.fresh),
                Median(r.fresh), Min(r.share[0]), Median(r.share[0]), Min(r.share[1]), Median(r.share[1]), r.grown,
                r.rebuilt, r.rebuilt > 0 ? double(r.grown) / double(r.rebuilt) : 0.0);
  std::printf("an update that finds nothing changed (the walk and the stale pass: the floor of every update),\n"
              "min / median of %d, and its share of the fresh build's median\n", rounds);
  std::printf("%9s %17s %17s\n", "documents", "unchanged s", "unchanged/build");
  for (const SizeRow& r : rows)
    std::printf("%9d %7.3f /%7.3f %7.3f /%7.3f\n", r.documents, Min(r.unchanged), Median(r.unchanged),
                Median(r.fresh) > 0 ? Min(r.unchanged) / Median(r.fresh) : 0.0,
                Median(r.fresh) > 0 ? Median(r.unchanged) / Median(r.fresh) : 0.0);
  std::printf("an update of half the documents keeping the replaced text (\"ReclaimTextPercent\" 0) and reclaiming\n"
              "it (the default), min / median of %d, alternating\n", rounds);
  std::printf("%9s %17s %17s %8s\n", "documents", "kept s", "reclaimed s", "ratio");
  for (const SizeRow& r : rows)
    std::printf("%9d %7.2f /%7.2f %7.2f /%7.2f %8.3f\n", r.documents, Min(r.kept), Median(r.kept), Min(r.reclaimed),
                Median(r.reclaimed), Median(r.kept) > 0 ? Median(r.reclaimed) / Median(r.kept) : 0.0);
  std::fflush(stdout);

  const double small = DeleteEighth(work, 10000);
  const double large = DeleteEighth(work, 100000);
  std::printf("deleting one document in eight: 10000 documents %.3f s, 100000 documents %.3f s, ratio %.1f\n", small,
              large, small > 0 ? large / small : 0.0);

  // The same tenth of the smallest folder rewritten ten times over.
  const int documents = sizes.front();
  const std::string folder = work + "/docs";
  mkdir(folder.c_str(), 0700);
  for (int i = 0; i < documents; ++i) WriteDocument(folder, i, 0);
  const std::string again = work + "/again";
  if (Run(bin, "build", work, again, folder) < 0) return 1;
  std::printf("box of %d documents before the updates of the same tenth: %lld bytes\n", documents, FolderBytes(again));
  for (int round = 1; round <= 10; ++round) {
    for (int i = 0; i < documents; i += 10) WriteDocument(folder, i, round % 2 + 1);
    if (Run(bin, "update", work, again, folder) < 0) return 1;
    if (round == 1 || round == 10) std::printf("after update %2d: %lld bytes\n", round, FolderBytes(again));
  }
  Shell("rm -rf '" + work + "'");
  return 0;
}
