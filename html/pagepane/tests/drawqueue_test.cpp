// Requests a frame could not start: they wait in the control, links that come meanwhile join
// them, and each load's end hands the next one to its frame; the host loads each from nginx.
#include <gtest/gtest.h>

#include <unistd.h>

#include "loadhelpers.h"
#include "pagepane/htmrequest.h"

namespace {

class DrawQueue : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    host.onDrawRequest = [this](const char* url, const char*, LONG) { asked.push_back(url); };
  }
  std::shared_ptr<const HtmLinkRequest> To(const std::string& url) {
    auto r = std::make_shared<HtmLinkRequest>();
    r->url = url;
    return r;
  }
  // The host loads the last request it was asked for.
  bool LoadAsked() { return !asked.empty() && Load(asked.back()); }
  std::vector<std::string> asked;
};

TEST_F(DrawQueue, WaitingRequestsAreServedOneLoadAtATime) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><a href=\"l.html\">link</a>\r\n"},
                            {"q.html", "<p>q\r\n"},
                            {"r.html", "<p>r\r\n"},
                            {"l.html", "<p>l\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const LONG top = Top().m_node.m_nFrameId;
  EXPECT_FALSE(control.IsCollectingRequests());

  control.QueueDrawRequest(top, To(server.Url("/q.html")));
  control.QueueDrawRequest(top, To(server.Url("/r.html")));
  EXPECT_TRUE(control.IsCollectingRequests());
  EXPECT_TRUE(control.IsWaiting(top));
  EXPECT_FALSE(control.IsWaiting(top + 1));

  // While requests wait, a clicked link waits behind them instead of going to the window.
  CHtmElement* linked = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !linked; n = n->m_pNext)
    if (auto* e = dynamic_cast<CHtmElement*>(n); e && e->GetLink()) linked = e;
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(HtmPostRequest(&Top().m_document, linked), 0u);
  EXPECT_EQ(control.WaitingRequests(), 3u);
  PumpFor(100);
  EXPECT_TRUE(asked.empty()) << "nothing reached the host before its turn";

  // The first goes out; each load's end sends the next, in order, until none waits.
  control.ResumeDrawRequest(true);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], server.Url("/q.html"));
  EXPECT_TRUE(control.IsCollectingRequests()) << "links keep waiting while a served one loads";
  ASSERT_TRUE(LoadAsked());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], server.Url("/r.html"));
  ASSERT_TRUE(LoadAsked());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2], server.Url("/l.html"));
  ASSERT_TRUE(LoadAsked());
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(control.WaitingRequests(), 0u);
  EXPECT_FALSE(control.IsCollectingRequests());

  // Not collecting: a link goes to the window thread, which asks the host at once.
  ASSERT_TRUE(Load(server.Url("/p.html")));
  linked = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !linked; n = n->m_pNext)
    if (auto* e = dynamic_cast<CHtmElement*>(n); e && e->GetLink()) linked = e;
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(HtmPostRequest(&Top().m_document, linked), 0u);
  ASSERT_TRUE(PumpUntil([&] { return asked.size() == 4; }));
  EXPECT_EQ(asked[3], server.Url("/l.html"));
}

TEST_F(DrawQueue, GoneFramesLoadsAndStopsKeepRequestsBack) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>p\r\n"}, {"q.html", "<p>q\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const LONG top = Top().m_node.m_nFrameId;

  // A request for a frame that went away is dropped; the next one is served.
  control.QueueDrawRequest(top + 1000, To(server.Url("/gone.html")));
  control.QueueDrawRequest(top, To(server.Url("/q.html")));
  control.QueueDrawRequest(top, nullptr);
  EXPECT_EQ(control.WaitingRequests(), 2u) << "no request, nothing queued";
  control.ResumeDrawRequest(false);
  ASSERT_EQ(asked, std::vector<std::string>{server.Url("/q.html")});

  // With the check, nothing is handed out while a frame loads.
  control.QueueDrawRequest(top, To(server.Url("/p.html")));
  HtmNavigation nav;
  nav.url = server.Url("/q.html");
  const int before = host.finishes.load();
  control.DrawData(nav);
  ASSERT_GT(Top().m_node.CountLoadsRecursive(), 0);
  control.ResumeDrawRequest(true);
  EXPECT_EQ(asked.size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  // ...and the end of that load serves it.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], server.Url("/p.html"));

  // The stop empties the queue and ends collecting: no later load's end sends anything.
  control.QueueDrawRequest(top, To(server.Url("/q.html")));
  control.StopDrawData();
  EXPECT_EQ(control.WaitingRequests(), 0u);
  EXPECT_FALSE(control.IsCollectingRequests());
  ASSERT_TRUE(Load(server.Url("/p.html")));
  EXPECT_EQ(asked.size(), 2u);
}

// A host like the viewer loads inside the event itself: each load's end starts the next load
// from within the control's own end of a load.
TEST_F(DrawQueue, AHostLoadingInsideTheEventGetsEveryRequestInTurn) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>p\r\n"}, {"q.html", "<p>q\r\n"}, {"r.html", "<p>r\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  host.onDrawRequest = [this](const char* url, const char*, LONG) {
    asked.push_back(url);
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
  };
  const LONG top = Top().m_node.m_nFrameId;
  for (const char* page : {"/q.html", "/r.html", "/p.html"}) control.QueueDrawRequest(top, To(server.Url(page)));
  const int before = host.finishes.load();
  control.ResumeDrawRequest(true);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() >= before + 3 && !control.IsCollectingRequests(); }));
  EXPECT_EQ(asked, (std::vector<std::string>{server.Url("/q.html"), server.Url("/r.html"), server.Url("/p.html")}));
  EXPECT_EQ(Top().m_strURL, server.Url("/p.html"));
}

TEST_F(DrawQueue, AFramesOwnLoadResetsTheLoadState) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>p\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  control.m_strModifiedParam = "a=1";
  control.m_nModifiedFrameID = 7;
  control.ResetLoadState(42);
  EXPECT_EQ(control.m_nTargetFrameId, 42);
  EXPECT_EQ(control.m_strModifiedParam, "");
  EXPECT_EQ(control.m_nModifiedFrameID, 0);
  EXPECT_FALSE(control.m_bViewChanged);
  EXPECT_TRUE(control.m_bLoadingFinished);
  std::lock_guard<std::mutex> page(control.m_pageLock);
  EXPECT_EQ(control.m_strFirstURL, "");
}

}  // namespace
