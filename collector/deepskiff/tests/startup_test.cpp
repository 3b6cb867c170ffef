// Start-up: a second copy hands its command line over through "keelbymap" and ends; the view
// takes the handed-over URLs; the indicator's bitmap and its frames; the frame as a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "indicator.h"
#include "pagepane/htmdither.h"
#include "win32/globalmem.h"
#include "settings.h"
#include "sitetree.h"
#include "toolbar.h"
#include "support.h"
#include "user/user.h"
#include "view.h"
#include "win32/mapping.h"
#include "win32/process.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

std::string Bitmap(int w, int h, int bits, int infoSize = 40, uint32_t colour = 0x00FF8000) {
  const int stride = ((w * bits + 31) / 32) * 4;
  const int palette = bits <= 8 ? (1 << bits) * 4 : 0;
  std::string b(14 + 40 + palette + stride * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, static_cast<uint32_t>(14 + 40 + palette));
  put32(14, static_cast<uint32_t>(infoSize));
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, static_cast<uint16_t>(bits));
  if (bits <= 8) put32(54 + 4 * 7, colour);  // palette entry 7
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &b[static_cast<size_t>(14 + 40 + palette + y * stride)];
      if (bits == 8) p[x] = 7;
      if (bits == 4) p[x / 2] = 0x77;
      if (bits == 24) {
        p[x * 3] = static_cast<char>(colour & 255);
        p[x * 3 + 1] = static_cast<char>(colour >> 8 & 255);
        p[x * 3 + 2] = static_cast<char>(colour >> 16 & 255);
      }
    }
  return b;
}

}  // namespace

TEST(Indicator, BitmapsFramesAndColours) {
  CIndicatorBitmap b;
  std::string error;
  ASSERT_TRUE(b.LoadBytes(Bitmap(4000, 30, 8), &error)) << error;
  EXPECT_EQ(FrameSide(b.Width(), 10), 320);  // 400 wide frames are capped
  EXPECT_EQ(FrameSide(b.Width(), 20), 200);
  EXPECT_EQ(b.Pixels()[0], 0xFF8000u);
  EXPECT_FALSE(b.LoadBytes("GIF89a", &error));
  EXPECT_EQ(error, "ビットマップファイルではありません。");
  EXPECT_FALSE(b.LoadBytes(Bitmap(4, 4, 24, 108), &error));
  EXPECT_EQ(error, "このビットマップタイプには対応していません。");
  EXPECT_FALSE(b.LoadBytes(Bitmap(4, 4, 24).substr(0, 60), &error));
  EXPECT_EQ(error, "ビットマップファイルが不適切です。");
  b.LoadBuiltIn();
  EXPECT_EQ(b.Width(), 32 * 24);
}

// The reduction is the HTML control's error diffusion: a flat colour between two levels of the
// cube becomes a mix of both whose mean stays the colour (the nearest level would move it), and
// the pixels are those the control's own dithering gives. Pictures of fewer bits stay.
TEST(Indicator, ReducedByTheControlsDithering) {
  const struct {
    int bits;
    uint32_t colour;
    bool reduced;
  } cases[] = {{8, 0x00FF8000, true}, {24, 0x00FF8000, true}, {24, 0x00407380, true}, {4, 0x00123456, false}};
  for (const auto& c : cases) {
    const std::string file = Bitmap(64, 16, c.bits, 40, c.colour);
    CIndicatorBitmap b;
    std::string error;
    ASSERT_TRUE(b.LoadBytes(file, &error)) << error;
    b.ReduceToColorCube();
    std::set<uint32_t> seen(b.Pixels().begin(), b.Pixels().end());
    if (!c.reduced) {
      EXPECT_EQ(seen, std::set<uint32_t>{c.colour}) << c.bits;
      continue;
    }
    EXPECT_GT(seen.size(), 1u) << c.bits << " bits: dithered, not the nearest level";
    for (int shift : {16, 8, 0}) {
      double sum = 0;
      for (uint32_t p : b.Pixels()) {
        EXPECT_EQ((p >> shift & 255) % 51, 0u) << std::hex << p;
        sum += p >> shift & 255;
      }
      EXPECT_NEAR(sum / static_cast<double>(b.Pixels().size()), c.colour >> shift & 255, 3.0) << c.bits << " " << shift;
    }
    // The control's own result, pixel by pixel (its rows bottom-up, ours top-down).
    std::vector<uint32_t> dib((file.size() - 14 + 3) / 4);
    std::memcpy(dib.data(), file.data() + 14, file.size() - 14);
    HGLOBAL reduced = HtmDitherToWebPalette(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), nullptr,
                                            file.size() - 14);
    ASSERT_NE(reduced, nullptr);
    const auto* r = static_cast<const unsigned char*>(GlobalLock(reduced));
    const auto* table = reinterpret_cast<const RGBQUAD*>(r + 40);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        const RGBQUAD& q = table[r[40 + 216 * 4 + (15 - y) * 64 + x]];
        ASSERT_EQ(b.Pixels()[static_cast<size_t>(y) * 64 + x],
                  static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue)
            << x << "," << y;
      }
    GlobalUnlock(reduced);
    GlobalFree(reduced);
  }
  // The built-in animation is drawn in the cube's colours: the reduction leaves it as it is.
  CIndicatorBitmap builtIn;
  builtIn.LoadBuiltIn();
  const std::vector<uint32_t> before = builtIn.Pixels();
  builtIn.ReduceToColorCube();
  EXPECT_EQ(builtIn.Pixels(), before);
}

TEST(Startup, SecondCopyHandsItsCommandLineOver) {
  NoDialup();
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  // A running copy as the second start sees one: its window and its shared block.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Keelby32ClassName";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND running = CreateWindowExA(0, "Keelby32ClassName", "Deepskiff", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_NE(running, nullptr);
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapSize, kMapName);
  ASSERT_NE(map, nullptr);
  pel::testing::ScratchDir dir;
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("deepskiff"), "http://127.0.0.1:9/a.html", "/x"}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kMapSize));
  ASSERT_NE(view, nullptr);
  std::string handed(view, strnlen(view, kMapSize));
  EXPECT_NE(handed.find(" http://127.0.0.1:9/a.html /x"), std::string::npos) << handed;
  UnmapViewOfFile(view);

  // The view of the running copy takes the URL words of it, once.
  CVornKeelView keel;
  keel.OnActivateView();
  EXPECT_EQ(keel.Urls(), std::vector<std::string>{"http://127.0.0.1:9/a.html"});
  keel.OnActivateView();
  EXPECT_EQ(keel.Urls().size(), 1u);
  CloseHandle(map);
  DestroyWindow(running);

  EXPECT_EQ(SplitCommandWords("prog /AJAM/\"C:\\job tmp\\HFWEB.TXT\"\t//x \"a b\""),
            (std::vector<std::string>{"prog", "AJAM/\"C:\\job tmp\\HFWEB.TXT\"", "/x", "\"a b\""}));
}

// The program started in `folder` with the arguments, its frame closed as a user closes it.
void RunUntilClosed(const std::string& arguments, const std::string& folder) {
  std::string exe = pel::testing::BinPath("deepskiff"), line = exe + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
  HWND frame = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (frame = FindWindowA("Keelby32ClassName", "Deepskiff")) != nullptr; }));
  if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Startup, TheFrameAsAPicture) {
  NoDialup();
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  pel::testing::ScratchDir dir;
  const std::string png = dir.path() + "/frame.png";
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("deepskiff"), "--png", png}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  std::string bytes = pel::testing::ReadFile(png);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST(Startup, TheStoredListIsReadAtStartAndWrittenAtTheEnd) {
  NoDialup();
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "LocalProxyPort", 0);
  const std::string list = UrlListPath();
  // A hand-written list with an odd image at the root and a quote in a URL.
  pel::testing::WriteFile(list, "<DL>\r\n<DT><H3>f &amp; g</H3>\r\n<DL>\r\n<DT><A HREF=\"http://h/&quot;q\"><KEELCHECK=\"2\">\r\n"
                                "</DL>\r\n<DT><A HREF=\"http://root/\"><KEELCHECK=\"1\">\r\n</DL>\r\n");
  const std::string before = pel::testing::ReadFile(list);
  pel::testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(RunUntilClosed("", dir.path()));
  EXPECT_EQ(pel::testing::ReadFile(list + ".bak"), before);
  const std::string after = pel::testing::ReadFile(list);
  EXPECT_NE(after.find("<DT><H3 FOLDER=\"f &amp; g\">f &amp; g</H3><KEELCHECK=\"4\">\r\n<DL>\r\n"
                       "<DT><A HREF=\"http://h/&quot;q\">http://h/&quot;q</A><KEELCHECK=\"2\">\r\n</DL>\r\n"
                       "<DT><A HREF=\"http://root/\">http://root/</A><KEELCHECK=\"0\">\r\n</DL>\r\n</HTML>\r\n"),
            std::string::npos)
      << after;
  // Nothing went to the program's or the current folder.
  EXPECT_FALSE(Exists(dir.path() + "/KeelMark.htm"));
}

TEST(Startup, CommonControlsReadAsVersion471) {
  EXPECT_EQ(CommonControlsVersion(), 471);
  EXPECT_TRUE(FlatExtras(CommonControlsVersion()));
  EXPECT_EQ(SeparatorLayoutWidth(6, 471), 6);
  EXPECT_EQ(SeparatorLayoutWidth(6, 470), 4);
}

TEST(Startup, AnIdleFrameClosesAndKeepsItsPlace) {
  NoDialup();
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "LocalProxyPort", 0);
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "Position", "10,20,510,420");
  pel::testing::ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(RunUntilClosed(" http://127.0.0.1:9/start.html", dir.path()));
  DWORD status = 0;
  EXPECT_EQ(RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "StatusBar", &status), 0);
  EXPECT_EQ(status, 1u);
  DWORD tools = 0;
  EXPECT_EQ(RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "ToolBar", &tools), 0);
  EXPECT_EQ(tools, 1u);
  // The frame took its stored place and wrote back where it stood.
  RECT back = {};
  EXPECT_EQ(LoadWindowPosition(HKEY_CURRENT_USER, kSettingsKey, "Position", &back), 0);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.right, 510);
}
