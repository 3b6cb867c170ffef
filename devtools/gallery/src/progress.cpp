// gallery-progress OUTDIR: the builder's progress dialog on its own thread, as a build run that
// counts its files shows it, dumped part of the way through; a part of the gallery.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "lwdbbld/progress.h"
#include "shots.h"
#include "user/commctrl.h"

namespace {

int CountTen(lwdbbld::RunState& run, const std::string&) {
  run.total += 10;
  return 0;
}

bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i, usleep(10000))
    if (done()) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs("usage: gallery-progress OUTDIR\nDumps the builder's progress dialog as a PNG in OUTDIR, with OUTDIR/index.html.\n", stdout);
    return 0;
  }
  if (argc == 2 && argv[1][0] == '-') fprintf(stderr, "gallery-progress: unknown option %s\n", argv[1]);
  if (argc != 2 || argv[1][0] == '-' || !gallery::Begin(argv[1], "progress")) {
    fprintf(stderr, "usage: gallery-progress OUTDIR\n");
    return 2;
  }
  using namespace lwdbbld;
  RunState run;
  DialogProgress sink;
  run.progressSink = &sink;
  run.command = kSource;
  run.arguments = {"LWDBBLDJ", "source", "gallery"};
  SideThreads threads;
  if (!threads.Start(run, true, CountTen) || !Eventually([&] { return sink.DialogExists(); })) {
    fprintf(stderr, "gallery-progress: the dialog was not shown\n");
    return 2;
  }
  run.processed = 4;
  HWND bar = GetDlgItem(sink.Window(), kProgressBar);
  Eventually([&] { return SendMessageA(bar, PBM_GETPOS, 0, 0) == 40; });
  gallery::Dump(sink.Window());
  run.stop = 1;
  threads.Stop(10000);
  return gallery::Finish() ? 0 : 2;
}
