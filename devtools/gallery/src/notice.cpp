// gallery-notice OUTDIR: the scheduler's busy notice over a window of the scheduler's class, as
// the scheduler shows it when a run must wait; a part of the gallery.
#include <cstdio>
#include <cstring>

#include "notice.h"
#include "shots.h"

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs("usage: gallery-notice OUTDIR\nDumps the scheduler's notice as a PNG in OUTDIR, with OUTDIR/index.html.\n", stdout);
    return 0;
  }
  if (argc == 2 && argv[1][0] == '-') fprintf(stderr, "gallery-notice: unknown option %s\n", argv[1]);
  if (argc != 2 || argv[1][0] == '-' || !gallery::Begin(argv[1], "notice")) {
    fprintf(stderr, "usage: gallery-notice OUTDIR\n");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "LWSDMGR";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  boxclock::DialogNotice notice;
  if (!owner || !notice.Show(owner)) {
    fprintf(stderr, "gallery-notice: the notice was not shown\n");
    return 2;
  }
  gallery::Drain();
  gallery::Dump(notice.Window());
  notice.Close();
  DestroyWindow(owner);
  return gallery::Finish() ? 0 : 2;
}
