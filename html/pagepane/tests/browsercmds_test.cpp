// The host's browser commands over the view: page text blocks, selection, copy, find again,
// dropped files, and the history data's scroll position, on pages from nginx.
#include <gtest/gtest.h>

#include "com/dispatch.h"
#include "com/dragdrop.h"
#include "com/runtime.h"
#include "loadhelpers.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmview.h"

namespace {

class BrowserCmds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenControl(*ctl)); }
  void TearDown() override {
    ctl->Release();
    SetSilentMode(FALSE);
  }
  CRURUrizareCtrl& Control() { return ctl->Control(); }
  CHtmFrameWnd& Top() { return *Control().GetTopFrame(); }
  bool Load(const std::string& url) { return LoadAndLayOut(Control(), url); }
  // ExecBrowserCmd as the host calls it: by its dispatch id.
  LONG Exec(LONG command, LONG a = 0, LONG b = 0) {
    pel::com::Variant args[3];
    for (int i = 0; i < 3; ++i) args[i].vt = VT_I4;
    args[0].lVal = command, args[1].lVal = a, args[2].lVal = b;
    pel::com::Variant result;
    EXPECT_EQ(pel::com::InvokeByDispid(ctl, 23, DISPATCH_METHOD, args, 3, &result), S_OK);
    return result.vt == VT_I4 ? result.lVal : -12345;
  }
  bool Can(LONG command, LONG a = 0) { return ctl->CanExecBrowserCmd(command, a, 0); }
  // What a movable block handed out by handle holds; the host frees it and drops the handle.
  static std::string TakeBlock(LONG handle) {
    auto block = static_cast<HGLOBAL>(HtmLiveObject(handle));
    if (!block) return "(none)";
    std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    HtmDropHandle(handle);
    return text;
  }
  CHtmControlAuto* ctl = new CHtmControlAuto;
};

TEST_F(BrowserCmds, BeforeAnyPageTheyAnswerNothing) {
  std::string url = "http://127.0.0.1/p.html";
  const LONG urlHandle = HtmLiveHandle(url.data());
  for (LONG command : {100, 205, 5002, 5003}) EXPECT_EQ(Exec(command, urlHandle), 0) << command;
  for (LONG command : {102, 200, 205, 207, 208, 5001, 5002, 5003}) EXPECT_FALSE(Can(command)) << command;
  EXPECT_EQ(Exec(101, urlHandle), 1);
  EXPECT_EQ(HtmLiveObject(urlHandle), url.data()) << "101 frees only the blocks of command 100";
  HtmDropHandle(urlHandle);
}

TEST_F(BrowserCmds, PageTextSelectionCopyAndFind) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>hello needle world</p><p>second needle\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));

  // 100: the page text of the frame showing the URL, as a block; 101 frees it.
  std::string url = server.Url("/p.html"), other = server.Url("/q.html");
  const LONG urlHandle = HtmLiveHandle(url.data()), otherHandle = HtmLiveHandle(other.data());
  const LONG block = Exec(100, urlHandle);
  ASSERT_NE(block, 0);
  const std::string text = static_cast<const char*>(HtmLiveObject(block));
  EXPECT_NE(text.find("hello needle world"), std::string::npos) << text;
  EXPECT_NE(text.find("second needle"), std::string::npos) << text;
  EXPECT_EQ(Exec(101, block), 1);
  EXPECT_EQ(HtmLiveObject(block), nullptr);
  EXPECT_EQ(Exec(100, otherHandle), 0) << "no frame shows that URL";
  EXPECT_EQ(Exec(100, 0), 0);
  HtmDropHandle(otherHandle);

  // 5003: the whole text as a movable block; 205 selects all of it, 5002 hands it over.
  EXPECT_TRUE(Can(5003));
  EXPECT_EQ(TakeBlock(Exec(5003)), text);
  HtmDropHandle(urlHandle);
  EXPECT_FALSE(Can(200));
  EXPECT_EQ(Exec(5002), 0) << "nothing selected";
  EXPECT_EQ(Exec(205), 1);
  EXPECT_TRUE(Can(200));
  EXPECT_TRUE(Can(5001));
  // The selection ends at the last text position: the page's closing blank stays out.
  const std::string all = TakeBlock(Exec(5002));
  EXPECT_EQ(all, "hello needle world\r\n\r\nsecond needle");
  EXPECT_EQ(text.compare(0, all.size(), all), 0) << text;
  // 200 copies the selection; 5001 clears it.
  EXPECT_EQ(Exec(200), 1);
  EXPECT_EQ(ClipboardText(), all);
  EXPECT_EQ(Exec(5001), 0);
  EXPECT_FALSE(Can(5001));
  EXPECT_EQ(Exec(5002), 0);

  // 207/208 repeat the last find, downwards and upwards; nothing to repeat before one.
  EXPECT_FALSE(Can(208));
  EXPECT_EQ(Exec(208), 0);
  EXPECT_FALSE(Can(5001)) << "no find ran";
  CHtmView& view = Top().View();
  ASSERT_EQ(view.FindFromDialog(0, "needle"), 1);
  EXPECT_TRUE(Can(207));
  EXPECT_TRUE(Can(208));
  EXPECT_EQ(TakeBlock(Exec(5002)), "needle");
  Exec(5001);
  EXPECT_EQ(Exec(208), 0);
  EXPECT_EQ(TakeBlock(Exec(5002)), "needle") << "the next hit is selected";
  Exec(5001);
  EXPECT_EQ(Exec(207), 0);
  EXPECT_EQ(TakeBlock(Exec(5002)), "needle");
}

TEST_F(BrowserCmds, DroppedFilesAndTheHistoryScrollPosition) {
  NEED_NGINX();
  std::string html = "<html><body>";
  for (int i = 0; i < 200; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
  ASSERT_TRUE(server.Serve({{"long.html", html + "</body></html>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/long.html")));
  HWND view = Top().GetViewHwnd();
  ASSERT_TRUE(view && IsWindow(view));

  // 1012: the root view's drop target goes and comes back; asked twice, nothing changes.
  auto registered = [&] {
    IDropTarget* t = pel::ole::DropTargetOf(view);
    if (t) t->Release();
    return t != nullptr;
  };
  ASSERT_TRUE(registered());
  EXPECT_TRUE(Can(1012));
  for (LONG on : {0, 0, 1, 1, 0, 1}) {
    EXPECT_EQ(Exec(1012, on), 0);
    EXPECT_EQ(registered(), on != 0) << on;
  }

  // The history data carries the root view's scroll position.
  int32_t x = -1, y = -1, frames = 0;
  BSTR history = nullptr;
  ASSERT_TRUE(ctl->GetHistoryData(&x, &y, &history, &frames));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  Top().View().ScrollBy(0, 5);
  ASSERT_TRUE(ctl->GetHistoryData(&x, &y, &history, &frames));
  EXPECT_EQ(x, 0);
  EXPECT_GT(y, 0);
  EXPECT_EQ(y, Top().View().Painter().ScrollY());
  SysFreeString(history);
}

}  // namespace
