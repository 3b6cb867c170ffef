// Random GIFs through the gifkit decoder, then every frame composed and drawn masked on a small
// surface; the input's first bytes also give the frames random places and disposals.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "win32/windows.h"

// gifkit stays loaded for the whole run: the fuzzer reads the coverage of every module it saw,
// and one unloaded between inputs would leave it reading unmapped counters.
static void KeepGifkit() {
  static const HMODULE kept = [] {
    char path[4096];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n < sizeof path ? n : 0);
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return LoadLibraryA((folder + "/gifkit.DLL").c_str());
  }();
  (void)kept;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeepGifkit();
  if (size < 4) return 0;
  const uint8_t shape = data[0], disposals = data[1], destW = uint8_t(1 + data[2] % 48), destH = uint8_t(1 + data[3] % 48);
  data += 4, size -= 4;
  CHtmImageData image("fuzz.gif");
  image.m_format = kHtmImageGif;
  image.m_decoder = HtmBindImageDecoder(&image, 8);
  if (!image.m_decoder) std::abort();  // gifkit beside the program
  const bool ok = image.FeedDecoder(data, size, true);
  std::vector<HtmAnimFrame> frames = HtmFramesOfImage(&image);
  if (ok && image.IsReady() && frames.empty()) std::abort();
  int32_t w = 0, h = 0;
  if (!frames.empty() && image.GetSize(&w, &h)) {
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateCompatibleBitmap(screen, destW, destH);
    HGDIOBJ old = SelectObject(screen, surface);
    const int count = static_cast<int>(frames.size());
    for (int n = 0; n < count; ++n) {
      // As gifkit gives them, then moved and with the input's disposals.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<HtmAnimFrame> f = frames;
        if (pass)
          for (int i = 0; i < count; ++i) {
            f[size_t(i)].x = (shape >> (i % 8)) & 1 ? w / 2 : -(w / 3);
            f[size_t(i)].y = (shape >> ((i + 3) % 8)) & 1 ? h / 2 : 0;
            f[size_t(i)].disposal = (disposals >> (i % 4 * 2)) & 3;
          }
        uint32_t drawn = 0;
        HBITMAP b = HtmComposeFrame(screen, {0, 0, destW, destH}, nullptr, f.data(), count, n, w, h, nullptr, &drawn);
        if (b) DeleteObject(b);
        if (drawn >> (n + 1) && n < 31) std::abort();  // nothing after n is ever drawn
      }
    }
    SelectObject(screen, old);
    DeleteObject(surface);
    DeleteDC(screen);
  }
  image.DestroyDecoder();
  return 0;
}
