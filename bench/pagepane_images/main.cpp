// bench_pagepane_images xbm ROUNDS FILE...   decodes every file ROUNDS times through xbmdecode
//                                            (loaded by name, as the control loads it)
// bench_pagepane_images dither ROUNDS FILE   dithers a binary PPM (P6) onto the web cube
// bench_pagepane_images page URL            loads the page into the control and waits until
//                                            every image of it reached its end
// Each prints its own seconds: "xbm files N rounds R seconds S", "dither pixels N rounds R
// seconds S", "page images N decoded D bytes B seconds S". With ROUNDS 1 and one file it is the per-file program that bench/compare times
// beside the peers' processes.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmdither.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "user/user.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "xbm.h"

namespace {

int Dither(int rounds, const char* file) {
  std::string ppm = ReadFile(file);
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0) {
    std::fprintf(stderr, "%s: not a binary PPM\n", file);
    return 1;
  }
  const size_t at = size_t(used) + 1, stride = (size_t(w) * 3 + 3) & ~size_t(3);
  if (ppm.size() < at + size_t(w) * h * 3) return 1;
  const double start = Seconds();
  for (int r = 0; r < rounds; ++r) {
    // The source DIB as a decoder delivers it: bottom-up BGR rows.
    std::vector<uint8_t> dib(40 + stride * size_t(h));
    BITMAPINFOHEADER hd{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &hd, 40);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char* p = &ppm[at + (size_t(y) * w + x) * 3];
        uint8_t* q = &dib[40 + size_t(h - 1 - y) * stride + size_t(x) * 3];
        q[0] = uint8_t(p[2]), q[1] = uint8_t(p[1]), q[2] = uint8_t(p[0]);
      }
    const pel::win32::UniqueGlobal out(
        HtmDitherToWebPalette(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), nullptr, dib.size()));
    if (!out) return 1;
  }
  std::printf("dither pixels %lld rounds %d seconds %.6f\n", static_cast<long long>(w) * h, rounds, Seconds() - start);
  return 0;
}

class QuietHost : public IHtmControlEvents {
 public:
  void ExecContainerCmd(LONG, LONG, LONG, LONG* answer) override { *answer = 0; }
  void ViewChanged() override {}
  void DrawFinish(LONG code) override {
    finished = true;
    if (code) std::fprintf(stderr, "the page ended with %ld\n", long(code));
  }
  void ProcessStatus(LONG, LONG, LONG, LONG, LONG, LONG) override {}
  void DrawRefuse(INT_PTR) override {
    finished = true;
    std::fprintf(stderr, "the page was refused\n");
  }
  bool finished = false;
};

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The page through the control as a user opens it: the images load at the control's own pace.
int Page(const char* url) {
  SetSilentMode(TRUE);
  RegSaveDialupConnect(1);
  QuietHost host;
  CRURUrizareCtrl control{&host};
  if (!control.Create(nullptr, {0, 0, 640, 480})) return 1;
  const double start = Seconds();
  HtmNavigation nav;
  nav.url = url;
  control.DrawData(nav);
  int images = 0, decoded = 0;
  long long bytes = 0;
  for (bool done = false; !done && Seconds() - start < 600;) {
    Pump();
    if (!host.finished) {
      usleep(1000);
      continue;
    }
    done = true;
    images = decoded = 0;
    bytes = 0;
    for (CHtmNode* n = control.GetTopFrame()->m_document.FirstNode(); n; n = n->m_pNext) {
      auto* e = dynamic_cast<CHtmImageElement*>(n);
      CHtmImageData* image = e ? e->GetImage() : nullptr;
      if (!image) continue;
      EnterCriticalSection(&image->m_lock);
      const int32_t state = image->m_state;
      bytes += image->m_received;
      LeaveCriticalSection(&image->m_lock);
      ++images;
      decoded += state == kHtmImageDecoded;
      if (!(state & 2)) done = false;
    }
    if (!done) usleep(1000);
  }
  std::printf("page images %d decoded %d bytes %lld seconds %.6f\n", images, decoded, bytes, Seconds() - start);
  WaitCleanupAccess();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "xbm") == 0) return Xbm(std::atoi(argv[2]), argc - 3, argv + 3);
  if (argc == 4 && std::strcmp(argv[1], "dither") == 0) return Dither(std::atoi(argv[2]), argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "page") == 0) return Page(argv[2]);
  std::fprintf(stderr, "usage: bench_pagepane_images xbm ROUNDS FILE... | dither ROUNDS FILE.ppm | page URL\n");
  return 2;
}
