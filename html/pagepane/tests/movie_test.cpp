// DYNSRC movies of real pages: the holder made by the IMG tag, the download's file, the AVI
// player control (outside-programs/aviplayer) made in the view on the window thread, and movies switched
// off for good when that control cannot start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "gdi/gdi.h"
#include "avihead.h"
#include "loadhelpers.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmovie.h"
#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

std::string Received(CHtmOleControlWnd* control) {
  pel::com::Variant v;
  if (!control || FAILED(pel::com::InvokeByDispid(control->GetDispatch(), 1000, DISPATCH_PROPERTYGET, nullptr, 0, &v)))
    return "";
  return pel::cp932::FromUtf16(pel::com::BstrView(v.bstrVal)).value_or("?");
}

class MoviePage : public Loading {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    Loading::SetUp();
  }
  std::vector<CHtmImageElement*> Images() {
    std::vector<CHtmImageElement*> out;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* i = dynamic_cast<CHtmImageElement*>(n)) out.push_back(i);
    return out;
  }
  // The movie's download through the frame's resource loader, until the window thread made
  // its control (or the control failed); the file holds what the server sent.
  void AwaitMovie(CHtmImageElement* image, const std::string& bytes) {
    auto settled = [&] {
      return !image->m_pMovie || (image->m_pMovie->GetState() != HtmMovieHolder::kNew &&
                                  image->m_pMovie->GetState() != HtmMovieHolder::kDataComplete);
    };
    ASSERT_TRUE(PumpUntil(settled, 10000));
    PumpFor(100);
    if (!image->m_pMovie) return;
    CGenTmpFile* file = image->GetMovieDataFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(image->GetMovieDataFile(), file) << "one file for the movie";
    EXPECT_EQ(pel::testing::ReadFile(file->GetTmpFileName()), bytes);
  }
};

TEST_F(MoviePage, AMovieOpensInTheAviControlAndPlaysWhenShown) {
  NEED_NGINX();
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("aviplayer.so")}),
            0);
  ASSERT_TRUE(server.Serve({{"m.html", "<html><body><p>Clip<br><img dynsrc=\"clip.avi\" src=\"poster.gif\"></body>"},
                            {"clip.avi", AviHead(160, 120)}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  CHtmImageElement* image = images[0];
  ASSERT_NE(image->m_pMovie, nullptr) << "a 24-bit screen plays movies";
  EXPECT_EQ(HtmMovieAvailability(), 1);
  EXPECT_EQ(std::string(image->GetMovieURL()), server.Url("/clip.avi"));
  const int id = image->GetMovieControlId();
  EXPECT_GE(id, 30001);
  EXPECT_LE(id, 40000);
  AwaitMovie(image, AviHead(160, 120));
  HtmMovieHolder* movie = image->m_pMovie;
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(movie->GetState(), HtmMovieHolder::kControlCreated);
  ASSERT_NE(movie->Control(), nullptr);
  EXPECT_STREQ(movie->Control()->GetRuntimeClass()->m_lpszClassName, "CAviOcx");
  HWND window = movie->Control()->GetSafeHwnd();
  EXPECT_EQ(GetParent(window), Top().GetViewHwnd());
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_ID), id);
  char name[32] = {};
  GetWindowTextA(window, name, sizeof name);
  EXPECT_STREQ(name, "VornAviAvi");
  EXPECT_EQ(HtmControlOfId(Top().m_document.GetMainDocument(), id), image);
  EXPECT_EQ(image->m_width.value, 160) << "sized from the movie";
  EXPECT_EQ(image->m_height.value, 120);
  const std::string path = image->GetMovieDataFile()->GetTmpFileName();
  EXPECT_EQ(path.substr(path.size() - 4), ".avi");
  // Opened first; the paint after the element was re-placed put the window into the image's
  // block and showed it, which played the movie.
  EXPECT_EQ(Received(movie->Control()).substr(0, path.size() + 8), "call 8 " + path + "\n");
  InvalidateRect(Top().GetViewHwnd(), nullptr, TRUE);
  UpdateWindow(Top().GetViewHwnd());
  PumpFor(50);
  EXPECT_TRUE(movie->IsShown());
  EXPECT_TRUE(IsWindowVisible(window));
  // The window fills the image's block: the store's whole pixels, not a rounded conversion.
  RECT placed{};
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.right - placed.left, 160);
  EXPECT_EQ(placed.bottom - placed.top, 120);
  // A new size at the same place is taken too.
  POINT corner{placed.left, placed.top};
  ScreenToClient(Top().GetViewHwnd(), &corner);
  movie->Move(corner, TRUE, SIZE{100, 80});
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.right - placed.left, 100);
  EXPECT_EQ(placed.bottom - placed.top, 80);
  movie->Move(corner, TRUE, SIZE{160, 120});
  if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
    pel::gdi::SaveWindowPng(Top().GetViewHwnd(), std::string(dir) + "/movie-page.png");
  image->ShowControl();
  movie->Replay();
  image->HideControl();
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(Received(movie->Control()), "call 8 " + path + "\ncall 9\ncall 9\n") << "shown twice plays once";
  movie->DestroyControl();
  EXPECT_EQ(movie->GetState(), HtmMovieHolder::kDestroyed);
  EXPECT_FALSE(IsWindow(window));
}

// A control that cannot start (here: not installed) removes the movie and keeps movies off for
// the rest of the module's life: a later DYNSRC gets no holder.
TEST_F(MoviePage, AnAviControlThatFailsToStartDisablesMovies) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"m.html", "<html><body><img dynsrc=\"clip.avi\" alt=poster></body>"},
                            {"clip.avi", AviHead(32, 24)},
                            {"n.html", "<html><body><img dynsrc=\"other.avi\"></body>"}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  AwaitMovie(images[0], AviHead(32, 24));
  EXPECT_EQ(images[0]->m_pMovie, nullptr) << "the holder went with the control that failed";
  EXPECT_EQ(HtmMovieAvailability(), -1);
  EXPECT_EQ(images[0]->CreateControl(Top().GetViewHwnd()), 0);

  ASSERT_TRUE(Load(server.Url("/n.html")));
  images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->m_pMovie, nullptr) << "movies stay off";
}

// A file that is no AVI (its header cut short) opens to nothing: the control exists, the movie
// never plays.
TEST_F(MoviePage, AFileThatIsNoMovieDoesNotPlay) {
  NEED_NGINX();
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("aviplayer.so")}),
            0);
  const std::string head = AviHead(32, 24);
  ASSERT_TRUE(server.Serve({{"m.html", "<html><body><img dynsrc=\"clip\"></body>"},
                            {"clip", head.substr(0, head.size() - 30)}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  ASSERT_NE(images[0]->m_pMovie, nullptr);
  AwaitMovie(images[0], head.substr(0, head.size() - 30));
  HtmMovieHolder* movie = images[0]->m_pMovie;
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->GetState(), HtmMovieHolder::kFailed);
  images[0]->ShowControl();
  EXPECT_FALSE(movie->IsShown());
  EXPECT_EQ(HtmMovieAvailability(), 1) << "a movie that does not open leaves movies on";
  const std::string path = images[0]->GetMovieDataFile()->GetTmpFileName();
  EXPECT_EQ(path.substr(path.size() - 4), ".avi") << "an address without suffix gives .avi";
}

TEST(Movie, ControlIdsRunFrom30001To40000AndStartAgain) {
  HtmMovieHolder first(nullptr, nullptr);
  int last = first.ControlId();
  ASSERT_GE(last, 30001);
  for (int i = 0; i < 10001 && last != 40000; ++i) {
    HtmMovieHolder h(nullptr, nullptr);
    ASSERT_EQ(h.ControlId(), last + 1);
    last = h.ControlId();
  }
  ASSERT_EQ(last, 40000);
  HtmMovieHolder wrapped(nullptr, nullptr);
  EXPECT_EQ(wrapped.ControlId(), 30001);
  EXPECT_EQ(wrapped.OpenDataFile(), nullptr) << "no link, no file";
  EXPECT_EQ(wrapped.CreateControl(nullptr), 0);
}

TEST(Movie, TheDataFileSuffixIsAPlainWordOfTheAddress) {
  const struct {
    const char* url;
    const char* suffix;
  } cases[] = {
      {"http://h/a.avi", "avi"},        {"http://h/b.MOV", "MOV"},       {"http://h/none", "avi"},
      {"http://h/dot.", "avi"},         {"http://h/a.b/../../x", "avi"}, {"http://h/a.x|y", "avi"},
      {"http://h/a.averylongsuffix", "avi"}, {nullptr, "avi"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmMovieFileSuffix(c.url), c.suffix) << (c.url ? c.url : "null");
}

TEST(Movie, TheSharedPaletteIsRebuiltToTheSameMode) {
  const int mode = HtmGetSharedPaletteMode();
  EXPECT_NE(mode, -1);
  HtmRebuildSharedPalette();
  EXPECT_EQ(HtmGetSharedPaletteMode(), mode);
  HDC dc = GetDC(nullptr);
  HtmRealizePalette(dc, TRUE);  // a true-colour screen has no palette: nothing to select
  ReleaseDC(nullptr, dc);
}

}  // namespace
