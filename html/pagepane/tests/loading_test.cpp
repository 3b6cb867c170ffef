// The loading road as a host drives it: pages from nginx through the real access manager into a
// bare frame window, the events the host sees, aborts, the private-message handler, the handle
// table, links and frame records.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "daemons.h"
#include "loadhelpers.h"
#include "fakeaccess.h"
#include "pagepane/htmframe.h"
#include "pel/testing.h"
#include "trailbook/history.h"
#include "user/queuequery.h"
#include "user/user.h"
#include "win32/file.h"
#include "win32/time.h"

namespace {

// Load returns on the first finish, so the exact event lists below prove "once" only because the
// pump runs a little longer before they are read. The host's event list grows over the whole
// fixture, while each ProcessStatus call replaces the six status values, so Status() is the latest
// report.
TEST_F(Loading, PagesFromNginxAnnounceTheirEndOnceAndCountTheirBytes) {
  const std::string small = "<html><head><title>t</title></head><body><p>Hello <b>world</b>\r\n</body></html>\r\n";
  const std::string large = Paragraphs(100 * 1024);
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", small}, {"large.html", large}}));

  ASSERT_TRUE(Load(server.Url("/page.html")));
  // These 100 ms give a second view or finish event time to arrive; without them a duplicate would
  // come after the comparison and go unseen.
  PumpFor(100);
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"exec 1000", "view", "finish 0"}));
  ASSERT_EQ(host.Status().size(), 6u);
  EXPECT_EQ(host.Status()[3], static_cast<LONG>(small.size())) << "received bytes";
  EXPECT_EQ(host.Status()[5], 100);
  EXPECT_EQ(Top().m_document.m_nBatches.load(), 1) << "a page under 2048 bytes is one batch";
  EXPECT_EQ(PageText(), "Hello world");
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  EXPECT_EQ(control.m_strPageType, "text/html");

  // Events from the first page would otherwise stand before the second page's and break the exact
  // comparison. The received count is not reset by the test: matching large.size() alone shows
  // that the control starts its totals again with each navigation.
  host.events.clear();
  ASSERT_TRUE(Load(server.Url("/large.html")));
  PumpFor(100);
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"exec 1000", "view", "finish 0"}));
  EXPECT_EQ(host.Status()[3], static_cast<LONG>(large.size()));
  EXPECT_GT(Top().m_document.m_nBatches.load(), 1) << "a long page is laid out in several batches";
  // A paragraph line takes 58 bytes plus the digits of its number, so numbers 0 to 999 with the
  // page head fill 60904 bytes. Paragraph 1000 therefore starts past the middle of the 102400-byte
  // page, and finding it shows that later batches reached the document.
  EXPECT_NE(PageText().find("Paragraph 1000 "), std::string::npos);
  CHtmBlockStore& store = Top().m_document.m_store;
  // GetLineCount names no block, so the root is selected first. The page has about 1670 paragraphs
  // of at least one line each, which puts the count well over 1000.
  ASSERT_TRUE(store.SelectBlock(store.Root()));
  EXPECT_GT(store.GetLineCount(), 1000u);
}

// Three endings on one control, in an order that matters: m_nEmptyPages keeps counting across
// loads, so the 1 left by the empty page is what shows that the failed connection added nothing.
TEST_F(Loading, EmptyRefusedAndUnparsablePages) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"empty.html", ""}, {"odd", "<p>not parsed</p>"}}));

  ASSERT_TRUE(Load(server.Url("/empty.html")));
  EXPECT_EQ(Top().m_nEmptyPages, 1) << "an empty page ends through WM_USER+213";
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"exec 1000", "view", "finish 0"}));

  host.events.clear();
  // Nothing listens on a port just reported free, so the connection itself fails. That still ends
  // in "finish 0" and leaves host.refused at 0, because DrawRefuse is about content the control
  // will not show, not about a server that cannot be reached.
  ASSERT_TRUE(Load("http://127.0.0.1:" + std::to_string(adtest::FreePort()) + "/none.html"));
  EXPECT_EQ(Top().m_nEmptyPages, 1) << "a refused connection is no empty page";
  EXPECT_EQ(host.refused.load(), 0);
  EXPECT_EQ(host.Events().back(), "finish 0");
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);

  host.events.clear();
  // Load waits for a finish event, while this page is to end in DrawRefuse, so the navigation is
  // started by hand and the wait is for the refused access.
  HtmNavigation nav;
  nav.url = server.Url("/odd");
  control.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return host.refused.load() != 0; }));
  EXPECT_EQ(control.m_strPageType, "") << "the refused page fills no page fields";
  // The loader is still attached to the frame after the refusal. GetPageLoader hands out a counted
  // reference, which the Release below gives back.
  CHtmPageLoader* loader = Top().GetPageLoader();
  ASSERT_NE(loader, nullptr);
  // The type is kept exactly as the server spelt it. The same word in lower case is accepted in
  // the other tests, so the comparison with "text/html" heeds case.
  EXPECT_EQ(loader->m_strContentType, "Text/HTML");
  EXPECT_EQ(loader->m_nState.load(), CHtmLoader::kRefused);
  loader->Release();
  EXPECT_EQ(PageText(), "");
  // The host may take the suspended access over; here it is given up.
  CancelLoading(reinterpret_cast<CAccessObject*>(host.refused.load()));
}

TEST_F(Loading, ScriptAddressBecomesThePage) {
  HtmStandIns::EvalScript() = [](const char* e) { return std::string(e) == "make()" ? "<b>x</b>" : ""; };
  HtmNavigation nav;
  nav.url = "javascript:make()";
  control.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > 0; }, 5000)) << "[" << PageText() << "]";
  EXPECT_EQ(PageText(), "x");
  CHtmNode* first = Top().m_document.FirstNode();
  ASSERT_NE(first, nullptr);
  // The script's result is parsed as HTML rather than shown as text: "<b>x</b>" leaves the text
  // "x" with the bold bit set.
  EXPECT_TRUE(first->GetCharWord() & HTM_CHAR_BOLD);
  auto events = host.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "view"), 1);
  EXPECT_EQ(host.finishes.load(), 1);
}

// Aborts at every stage of a download nginx slows down: the loader may still be inside a
// notification when the window thread ends it.
TEST_F(Loading, AbortDuringASlowDownload) {
  NEED_NGINX();
  // At nginx's limit of 16k a second, 96 KiB takes about six seconds, so every round interrupts a
  // page that is still arriving.
  ASSERT_TRUE(server.Serve({{"slow/page.html", Paragraphs(96 * 1024)}, {"next.html", "<p>next</p>"}}));
  for (int round = 0; round < 4; ++round) {
    const int statuses = host.statusCount.load();
    HtmNavigation nav;
    nav.url = server.Url("/slow/page.html");
    control.DrawData(nav);
    // Each round aborts later than the one before: round 0 waits for one status report, round 3
    // for four and then a further 120 ms. The result is ignored on purpose, since after a timeout
    // the abort is still worth testing.
    PumpUntil([&] { return host.statusCount.load() > statuses + round; }, 5000);
    PumpFor(static_cast<DWORD>(round * 40));
    // A new page aborts the running one with code 2.
    ASSERT_TRUE(Load(server.Url("/next.html")));
    // The text must be exactly "next": anything the aborted page had already put into the document
    // has to be gone, and its loader must no longer be counted.
    EXPECT_EQ(PageText(), "next");
    EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  }
  // And a control destroyed while the download runs.
  {
    // The host is declared before the control and outlives it, so events raised while the control
    // is being deleted still have a receiver. Create is enough here, because the fixture's
    // OpenControl has already done the process-wide setup.
    RecordingHost other;
    auto* c = new CRURUrizareCtrl(&other);
    ASSERT_TRUE(c->Create(nullptr, {0, 0, 320, 240}));
    HtmNavigation nav;
    nav.url = server.Url("/slow/page.html");
    c->DrawData(nav);
    PumpUntil([&] { return other.statusCount.load() > 1; }, 5000);
    delete c;
  }
  EXPECT_TRUE(WaitCleanupAccess());
}

// A link activated while a modal loop runs inside a private-message handler is carried out
// after the handler ends, not dropped.
TEST_F(Loading, LinkFromANestedModalLoopIsCarriedOut) {
  // The first private message reaches onRequest, which posts the link's message and pumps inside
  // the handler. The link must wait there and go out through DrawRequest once the handler has
  // returned.
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"target.html", "<p>target</p>"}}));
  CHtmDocument& doc = Top().m_document;
  auto* modal = new CHtmElement(HTM_KIND_TEXT);
  auto* linked = new CHtmElement(HTM_KIND_TEXT);
  CHtmLink* link = doc.AddLink(server.Url("/target.html").c_str(), nullptr, nullptr, false);
  linked->SetAnchorLink(link);
  // Only the test's own reference is dropped; the element goes on using the link when its request
  // is carried out.
  link->Release();
  bool sawNested = false;
  host.onRequest = [&](CHtmNode* n) {
    if (n != modal) return;
    // What a message box does: a loop of its own until it closes.
    doc.PostHandle(3, linked);
    // This pump also dispatches private messages, so the link's request does reach the window
    // while the outer handler is running. An empty page and no finish after 200 ms mean that it
    // was put off, not carried out at once.
    PumpFor(200);
    sawNested = PageText().empty() && host.finishes.load() == 0;
  };
  // Plays the real host's part: the control only asks for the address, and nothing would load
  // unless the request came back through DrawData with its target and frame id.
  host.onDrawRequest = [&](const char* url, const char* target, LONG frameId) {
    HtmNavigation nav;
    nav.url = url;
    nav.target = target;
    nav.frameId = frameId;
    control.DrawData(nav);
  };
  doc.PostHandle(3, modal);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > 0; }));
  EXPECT_TRUE(sawNested) << "nothing ran inside the nested loop";
  EXPECT_EQ(PageText(), "target");
  // Both callbacks capture locals of this test by reference, while the host belongs to the fixture
  // and lives longer, so they are cleared before the locals go.
  host.onRequest = nullptr;
  host.onDrawRequest = nullptr;
  delete modal;
  delete linked;
}

// Records the parent window of each CreateControl call, so a test can check both how often a
// control was made and in which window.
class CountingElement : public CHtmElement {
 public:
  int CreateControl(HWND parent) override {
    parents.push_back(parent);
    return 1;
  }
  std::vector<HWND> parents;
};

// Window-thread requests redeem their handle once; one posted before a reset of the table does
// nothing; an abort by request id ends that loader.
TEST_F(Loading, WindowThreadRequests) {
  CHtmDocument& doc = Top().m_document;
  HWND hwnd = Top().GetSafeHwnd();
  // True when no private message is queued for the frame window. PumpUntil dispatches a message to
  // its end before asking again, so once this holds the handlers have returned and their effects
  // can be checked.
  auto idle = [&] { return !pel::user::HasPostedMessage(hwnd, HTM_WM_PRIVATE, HTM_WM_PRIVATE); };
  CountingElement element;
  const DWORD handle = doc.PostCreateWindow(&element);
  ASSERT_TRUE(PumpUntil(idle));
  EXPECT_EQ(element.parents, std::vector<HWND>{Top().GetViewHwnd()}) << "made in the view window";
  // Sends the already redeemed handle a second time, by hand. The next request gets a fresh
  // handle, but the table is reset before anything is pumped, so both messages arrive with handles
  // that no longer lead to an element and the count stays at 1.
  PostMessageA(hwnd, HTM_WM_PRIVATE, 2, static_cast<LPARAM>(handle));
  doc.PostCreateWindow(&element);
  doc.m_handles.Reset();
  ASSERT_TRUE(PumpUntil(idle));
  EXPECT_EQ(element.parents.size(), 1u) << "a redeemed handle and one from before the reset";

  doc.ShowStatusText("status of the page");
  ASSERT_TRUE(PumpUntil(idle));
  EXPECT_EQ(doc.m_strStatusText, "status of the page");

  CHtmLoadList& list = Top().m_node.m_loadList;
  auto* loader = new CHtmPageLoader(&Top().m_node, &list);
  loader->m_pDocument = &doc;
  list.Add(loader);
  // The serial is read while the test still holds its reference. After the Release only the list
  // keeps the loader, and the abort is addressed by number, not by pointer.
  const DWORD serial = loader->m_dwSerial;
  loader->Release();
  doc.PostAbortLoad(serial + 1);
  ASSERT_TRUE(PumpUntil(idle));
  EXPECT_EQ(list.GetCount(), 1) << "another request id";
  doc.PostAbortLoad(serial);
  ASSERT_TRUE(PumpUntil(idle));
  EXPECT_EQ(list.GetCount(), 0);
}

// The end of drawing waits for every frame's loads, a child frame's too, and only the
// navigation's target frame ends the view change.
TEST_F(Loading, ChildFramesHoldTheEndOfDrawing) {
  CHtmFrameWnd child(&control, &Top());
  ASSERT_TRUE(child.Create(Top().GetSafeHwnd(), {0, 0, 200, 100}));
  child.m_node.m_nFrameId = 7;
  // No DrawData runs in this test, so the started state that a navigation would leave is set by
  // hand.
  control.m_bDrawStarted = true;
  auto* loader = new CHtmPageLoader(&child.m_node, &child.m_node.m_loadList);
  child.m_node.m_loadList.Add(loader);
  loader->Release();
  // The child's loader holds the end back: the call returns 1 and the host hears no finish. Once
  // NotifyTree has ended that load, the same call returns 0, and the finish already sent is not
  // repeated.
  EXPECT_EQ(control.FinishLoading(0), 1);
  control.FinishViewChange(&child);
  EXPECT_TRUE(host.Events().empty()) << "a child frame that is not the target";
  control.FinishViewChange(&Top());
  EXPECT_EQ(host.Events(), std::vector<std::string>{"view"});
  child.m_node.NotifyTree(2);
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"view", "finish 0"})) << "the last load's end";
  EXPECT_EQ(control.FinishLoading(0), 0);
  EXPECT_EQ(host.finishes.load(), 1) << "once per navigation";
  EXPECT_EQ(Top().m_node.FindById(7), &child.m_node);
  child.m_strName = "side";
  // Names match with case, and a null name finds nothing. The frame id and the name are both
  // looked up from the top node down through its children.
  EXPECT_EQ(Top().m_node.FindByName("side"), &child.m_node);
  EXPECT_EQ(Top().m_node.FindByName("Side"), nullptr);
  EXPECT_EQ(Top().m_node.FindByName(nullptr), nullptr);
  child.m_document.m_strAddress = "http://h/side.html";
  // Only the child has been given an address, so the count is 1. The ancestor search begins with
  // the node itself and therefore stops at the child at once.
  EXPECT_EQ(Top().m_node.CountAddressedFrames(), 1);
  EXPECT_EQ(child.m_node.FindAddressedAncestor(), &child.m_node);

  // A child frame's page leaves the control's page information alone.
  auto* page = new CHtmPageLoader(&child.m_node, &child.m_node.m_loadList);
  page->m_pDocument = &child.m_document;
  child.m_node.m_loadList.Add(page);
  child.SetPageLoader(page);
  // The rest feeds the notify procedure directly, without a network. The fake must be set as the
  // loader's access first, since notifications from any other access are ignored.
  FakeAccess fake;
  fake.SetType("text/html");
  page->m_pAccess = fake.get();
  const LPARAM list = reinterpret_cast<LPARAM>(&child.m_node.m_loadList);
  HtmPageNotifyProc(fake.get(), "<p>side</p>", 11, list, page->m_dwSerial);
  // A null block of length 0 marks the end of the data. The block before it is 11 bytes long,
  // which is the figure expected in the host's totals.
  HtmPageNotifyProc(fake.get(), nullptr, 0, list, page->m_dwSerial);
  ASSERT_TRUE(PumpUntil([&] { return child.m_node.CountLoadsRecursive() == 0; }));
  EXPECT_EQ(control.m_strPageType, "");
  EXPECT_EQ(control.m_nPageReceived, 0);
  EXPECT_EQ(host.Status()[3], 11) << "its bytes count in the totals all the same";
}

// A handle carries the table's tag in its upper half and a serial in its low 16 bits; the serial
// picks the slot, wrapping after kSlots. The first handle is plain 1, as tag and serial are 0 and
// 1.
TEST(HandleTable, SlotsSerialsAndResets) {
  CHtmHandleTable table;
  int a = 1, b = 2;
  const DWORD ha = table.Put(&a);
  EXPECT_EQ(ha, 1u);
  EXPECT_EQ(table.Take(ha), &a);
  EXPECT_EQ(table.Take(ha), nullptr) << "a handle is redeemed once";
  std::vector<DWORD> held;
  // These puts take serials 2 to 4197. The last wraps to slot 4197 - 4196 = 1, which is free only
  // because the first handle was redeemed. The next serial, 4198, wraps to slot 2, still taken, so
  // that put returns 0.
  for (DWORD i = 0; i < CHtmHandleTable::kSlots; ++i) held.push_back(table.Put(&b));
  EXPECT_EQ(std::count(held.begin(), held.end(), 0u), 0) << "serial 1's slot was free again";
  EXPECT_EQ(table.Put(&a), 0u) << "4196 outstanding: serial 4198 meets serial 2's slot";
  EXPECT_EQ(table.Take(held[0]), &b) << "the refused put stored nothing";
  const DWORD old = held.back();
  table.Reset();
  EXPECT_NE(table.GetTag(), 0u);
  EXPECT_EQ(table.Take(old), nullptr) << "a handle from before the reset";
  // Serials start again at 1 after a reset, so it is the changed tag that tells this handle from
  // the very first one.
  const DWORD fresh = table.Put(&a);
  EXPECT_EQ(fresh & 0xFFFF, 1u);
  EXPECT_EQ(table.Take(old & 0xFFFF), nullptr) << "the old tag with the same serial";
  EXPECT_EQ(table.Take(fresh), &a);
}

// Fills the document's table by posting without pumping, so that no handle is redeemed on the way,
// and checks that the request which finds no slot is both refused and counted.
TEST_F(Loading, FullHandleTableLosesRequestsVisibly) {
  CHtmDocument& doc = Top().m_document;
  CHtmPlainNode object(HTM_KIND_BREAK);  // code 9 carries a node: this one is no image element
  DWORD last = 0;
  for (DWORD i = 0; i < CHtmHandleTable::kSlots; ++i) ASSERT_NE(last = doc.PostHandle(9, &object), 0u);
  // The lost-request count is not this document's own and may already be above 0, so it is
  // compared with its value before the refused post.
  const LONG lost = HtmLostRequests();
  EXPECT_EQ(doc.PostHandle(9, &object), 0u) << "4196 handles outstanding";
  EXPECT_EQ(HtmLostRequests(), lost + 1);
  ASSERT_TRUE(PumpUntil([&] { return !pel::user::HasPostedMessage(Top().GetSafeHwnd(), HTM_WM_PRIVATE, HTM_WM_PRIVATE); }));
  EXPECT_EQ(doc.m_handles.Take(last), nullptr) << "the window thread redeemed them";
  const DWORD before = doc.PostHandle(9, &object);
  doc.m_handles.Reset();
  EXPECT_EQ(doc.m_handles.Take(before), nullptr);
  // The message of the last request is still queued although its handle is void. It is dispatched
  // here, while the node it was posted for still exists.
  PumpFor(20);
}

TEST(LoadList, CountersAndMembership) {
  CHtmFrameNode node(nullptr);
  CHtmLoadList& list = node.m_loadList;
  // Aborting an empty list must work and leave the counters at 0.
  list.AbortAll(1);
  EXPECT_EQ(list.GetCounters().requests, 0);
  auto* a = new CHtmPageLoader(&node, &list);
  auto* b = new CHtmPageLoader(&node, &list);
  EXPECT_NE(a->m_dwSerial, b->m_dwSerial);
  EXPECT_NE(a->m_dwSerial, 0u);
  list.Add(a);
  EXPECT_EQ(list.Remove(b), 0) << "not listed";
  list.Add(b);
  EXPECT_EQ(list.GetCounters().requests, 2);
  // FindByRequest returns a counted reference that the caller has to release; a serial that is not
  // listed gives null.
  CHtmLoader* found = list.FindByRequest(b->m_dwSerial);
  EXPECT_EQ(found, b);
  found->Release();
  EXPECT_EQ(list.FindByRequest(0xFFFFFFF0u), nullptr);
  // A notification carries its list as a plain number, so FindLive has to tell a real list from
  // another address. The serial is valid here and only the address is wrong.
  EXPECT_EQ(CHtmLoadList::FindLive(reinterpret_cast<LPARAM>(&node), a->m_dwSerial), nullptr) << "not a list";
  a->m_nExpected = 500;
  a->m_nReceived = 100;
  a->m_nElapsed = 7;
  // CountReceived copies the loader's figures into the list's counters and raises requests from 2
  // to 3. Remove then sets requests to the number of loaders left, which is 1.
  list.CountReceived(a);
  CHtmLoadCounter c = list.GetCounters();
  EXPECT_EQ(c.requests, 3);
  EXPECT_EQ(c.requestsAtData, 3);
  EXPECT_EQ(c.expected, 500);
  EXPECT_EQ(c.received, 100);
  EXPECT_EQ(list.Remove(a), 1);
  EXPECT_EQ(list.GetCounters().requests, 1) << "the count of loaders left";
  // Removal drops only the list's reference. The test's own keeps the loader alive until its
  // Release, after which the address is no longer known as live.
  EXPECT_TRUE(CHtmLoader::IsLive(a));
  a->Release();
  EXPECT_FALSE(CHtmLoader::IsLive(a));
  list.AbortAll(3);
  EXPECT_EQ(list.GetCount(), 0);
  b->Release();
  LONG sums[6] = {0, 0, 0, 0, 0, 0};
  list.SetPercent(40);
  // The six sums have the order of the host's status values, with the percentage at index 5. It is
  // reported even though the list is empty by now.
  list.AddTotals(sums);
  EXPECT_EQ(sums[5], 40);
}

// A notification for a serial the list does not hold, or for an access the loader no longer
// follows, changes nothing.
TEST_F(Loading, StrayNotificationsAreIgnored) {
  CHtmLoadList& list = Top().m_node.m_loadList;
  auto* loader = new CHtmPageLoader(&Top().m_node, &list);
  loader->m_pDocument = &Top().m_document;
  list.Add(loader);
  FakeAccess fakeMine, fakeOther;
  fakeMine.SetType("text/html");
  CAccessObject& mine = *fakeMine.get();
  CAccessObject& other = *fakeOther.get();
  loader->m_pAccess = &mine;
  const LPARAM l = reinterpret_cast<LPARAM>(&list);
  // First the right access with a wrong serial, then the right serial with a wrong access. Both
  // calls return TRUE yet leave the type empty; only when both match does the loader take the type
  // and count the 4 bytes.
  EXPECT_TRUE(HtmPageNotifyProc(&mine, "<p>a", 4, l, loader->m_dwSerial + 1000));
  EXPECT_TRUE(HtmPageNotifyProc(&other, "<p>a", 4, l, loader->m_dwSerial));
  EXPECT_EQ(loader->m_strContentType, "");
  EXPECT_TRUE(HtmPageNotifyProc(&mine, "<p>a", 4, l, loader->m_dwSerial));
  EXPECT_EQ(loader->m_strContentType, "text/html");
  EXPECT_EQ(loader->m_nReceived, 4);
  loader->m_pAccess = nullptr;  // not a real access: nothing to cancel
  loader->Abort(3);
  loader->Release();
  EXPECT_EQ(list.GetCount(), 0);
}

// A page that outgrows its stream's reservation ends as failed with a trace line, not as a
// page silently cut short.
TEST_F(Loading, StreamPastItsReservationFailsThePage) {
  CHtmLoadList& list = Top().m_node.m_loadList;
  auto* loader = new CHtmPageLoader(&Top().m_node, &list);
  loader->m_strURL = "http://h/big.html";
  loader->m_pDocument = &Top().m_document;
  list.Add(loader);
  Top().SetPageLoader(loader);
  // The test's own reference, given back at the end: state and byte count are read after the
  // failure, when the list may have let the loader go.
  loader->AddRef();
  FakeAccess fake;
  fake.SetType("text/html");
  fake.SetSize(4096);  // announced: the stream reserves twice that
  loader->m_pAccess = fake.get();
  const std::string block = Paragraphs(64 * 1024);
  // The notifications run on this thread, so the trace line is written between starting and ending
  // the capture.
  testing::internal::CaptureStderr();
  // Four blocks of over 64 KiB each, against 4096 bytes announced, run past the reservation. The
  // loop goes on after the failure on purpose: later blocks must be turned away without being
  // counted.
  for (int i = 0; i < 4; ++i)
    HtmPageNotifyProc(fake.get(), block.data(), static_cast<int>(block.size()), reinterpret_cast<LPARAM>(&list),
                      loader->m_dwSerial);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loader->m_nState.load(), CHtmLoader::kFailed);
  EXPECT_NE(trace.find("http://h/big.html is cut"), std::string::npos) << trace;
  EXPECT_GT(loader->m_nReceived, 0);
  EXPECT_LT(loader->m_nReceived, static_cast<LONG>(block.size() * 3)) << "the refused blocks are not counted";
  ASSERT_TRUE(PumpUntil([&] { return Top().m_node.CountLoadsRecursive() == 0; }, 10000));
  loader->Release();
}

// Length -1 takes the text up to its terminator, and length 0 ends the page. After that, data is
// refused with 0, while a further SetEOF still returns 1.
TEST_F(Loading, PageStreamRefusesDataAfterItsEnd) {
  CHtmPageStream* s = Top().LoadFrameSet("text/plain");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Write("a<b>", -1), 1);
  EXPECT_EQ(s->Write("", 0), 1) << "length 0 ends the page";
  EXPECT_EQ(s->Write("more", 4), 0);
  EXPECT_EQ(s->SetEOF(), 1);
  PumpUntil([&] { return Top().m_bLayoutDone; }, 3000);
  EXPECT_EQ(PageText(), "a<b>") << "plain text is not parsed";
  s->Close(1);
  EXPECT_EQ(s->Write("x", 1), 0);
  EXPECT_EQ(s->WriteFile("/etc/hostname"), 0);
}

// One row: the document's base and page addresses, the href as written, the full address expected,
// and whether the link counts as resolved.
struct LinkCase {
  const char* base;
  const char* page;
  const char* href;
  const char* full;
  bool resolved;
};

TEST_F(Loading, LinksResolveOnceAgainstTheirBase) {
  CHtmDocument& doc = Top().m_document;
  const LinkCase cases[] = {
      {"", "http://h/dir/page.html", "a.html", "http://h/dir/a.html", true},
      {"http://b/x/", "http://h/dir/page.html", "a.html", "http://b/x/a.html", true},
      {"", "http://h/dir/page.html", "cid:part1@x", "cid:part1@x", false},
      {"", "http://h/dir/page.html", "JAVASCRIPT:x", "JAVASCRIPT:x", true},
  };
  for (const LinkCase& c : cases) {
    doc.SetBaseURL(c.base);
    doc.SetPageURL(c.page);
    CHtmLink* l = doc.AddLink(c.href, nullptr, nullptr, false);
    EXPECT_STREQ(l->GetFullURL(), c.full) << c.href;
    // Asking again must give the same address: a full address is not joined to the base once more.
    EXPECT_STREQ(l->GetFullURL(), c.full) << c.href << " a second time";
    EXPECT_EQ(l->IsResolved(), c.resolved) << c.href;
    l->Release();
  }
  CHtmLink* script = doc.AddLink("JAVASCRIPT:x", nullptr, nullptr, false);
  EXPECT_STREQ(script->GetScriptText(), "x");
  EXPECT_EQ(script->SetTarget("main"), 1);
  EXPECT_EQ(script->SetTarget("-bad"), 0);
  EXPECT_STREQ(script->GetTarget(), "main") << "a refused target keeps the old one";
  EXPECT_EQ(script->SetTarget(""), 1);
  EXPECT_STREQ(script->GetTarget(), "");
  script->Release();

  const std::pair<const char*, const char*> mails[] = {
      {"mailto:  a@x ,  b@y", "mailto:a@x,b@y"},
      {"MAILTO:a@x,\r\n b@y, ", "MAILTO:a@x,b@y"},
      {"mailto:   ", nullptr},
      {"mailto:", nullptr},
      {"http://a@x", nullptr},
  };
  for (auto [in, out] : mails) {
    // The text is rewritten in place, hence the writable copy. The result can be shorter than the
    // buffer, so it is compared as a C string that ends at the new terminator.
    std::string text = in;
    const int ok = HtmNormalizeMailto(text.data());
    EXPECT_EQ(ok != 0, out != nullptr) << in;
    if (out) {
      EXPECT_STREQ(text.c_str(), out);
    }
  }
}

// A link's visited state comes from the visit history; a refresh for an address makes the
// not-visited links of that address ask again.
TEST_F(Loading, VisitedStateIsAskedAgainAfterARefresh) {
  ASSERT_TRUE(InitVisitData());
  SetVisitData("http://h/seen.html", "", 0, 0, nullptr);  // the removal form: not visited yet
  CHtmDocument& doc = Top().m_document;
  doc.SetPageURL("http://h/index.html");
  // The last argument enters the link in the document's table. m_dwState holds the index above its
  // low four bits, which hold the visited state: the second link, not visited, has 1 * 16 + 0 =
  // 16.
  CHtmLink* seen = doc.AddLink("seen.html", nullptr, nullptr, true);
  CHtmLink* other = doc.AddLink("other.html", nullptr, nullptr, true);
  // The first question stores the answer in the link, which is why writing to the history below
  // does not change it until RefreshVisited is called for that address.
  EXPECT_EQ(seen->UpdateVisited(), 0);
  EXPECT_EQ(other->UpdateVisited(), 0);
  ASSERT_TRUE(SetVisitData("http://h/seen.html", "Seen", static_cast<DWORD>(std::time(nullptr)), 0, ""));
  EXPECT_EQ(seen->UpdateVisited(), 0) << "known as not visited until a refresh";
  control.RefreshVisited("http://h/seen.html");
  EXPECT_EQ(seen->UpdateVisited(), 1);
  EXPECT_EQ(other->m_dwState & 0xF, 0u) << "another address is left alone";
  EXPECT_EQ(seen->m_dwState >> 4, 0u);
  EXPECT_EQ(other->m_dwState >> 4, 1u) << "the index in the document's link table";
  seen->Release();
  other->Release();
  TerminateVisitData();
}

// The A tag through the parser: a named anchor, a counted link with its target, a mail link
// without blanks, and "mailto:" alone making none.
TEST_F(Loading, AnchorTagsMakeLinks) {
  CHtmPageStream* s = Top().LoadFrameSet("text/html");
  // The page address is set after the stream is opened and before any text is written, since the
  // parser's links are resolved against it.
  Top().m_document.SetPageURL("http://h/d/p.html");
  s->Write("<a name=\"#top\">T</a><a href=\" x.html\" target=main>L</a><a href=\"mailto:  a@x ,  b@y\">M</a>"
           "<a href=\"mailto:\">N</a>",
           -1);
  s->SetEOF();
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }, 3000));
  // Each entry reads text=address/target, so "T=/" and "N=/" are texts without a link: a named
  // anchor alone makes none, nor does a mail address with nothing in it.
  std::vector<std::string> links;
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* e = dynamic_cast<CHtmElement*>(n); e && e->GetText())
      links.push_back(std::string(e->GetText()) + "=" + (e->GetLink() ? e->GetLink()->GetFullURL() : "") + "/" +
                      (e->GetLink() ? e->GetLink()->GetTarget() : ""));
  EXPECT_EQ(links, (std::vector<std::string>{"T=/", "L=http://h/d/x.html/main", "M=mailto:a@x,b@y/", "N=/"}));
  // The two counts differ in kind: the first is the named anchor T, the second the document's link
  // table, which holds just one of the two links made here.
  EXPECT_EQ(Top().m_document.m_nAnchors.load(), 1);
  EXPECT_EQ(Top().m_document.m_anchorLinks.size(), 1u);
}

// A new top address discards the frame records; a reload of the same address with 0x10 keeps
// them.
TEST_F(Loading, FrameRecordsFollowTopNavigation) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"a.html", "<p>a</p>"}, {"b.html", "<p>b</p>"}}));
  ASSERT_TRUE(Load(server.Url("/a.html")));
  auto* records = new CMarkRecordList;
  // The records are set after the first load, because arriving at a new top address would discard
  // them. The test does not delete the list once the control has it.
  control.SetFrameRecords(records);
  ASSERT_TRUE(Load(server.Url("/a.html"), 0x10));
  EXPECT_EQ(control.GetFrameRecords(), records) << "a reload keeps the records";
  EXPECT_TRUE(Top().m_document.m_bReloaded);
  ASSERT_TRUE(Load(server.Url("/b.html")));
  EXPECT_EQ(control.GetFrameRecords(), nullptr) << "a new page discards them";
  EXPECT_EQ(PageText(), "b");
}

}  // namespace

namespace {

// One exchange of lines with a server: what it answered to each command.
std::vector<std::string> Converse(int port, const std::vector<std::string>& sends) {
  // The first reply is the server's greeting, so the answer to sends[i] is replies[i + 1]. If the
  // connection fails, the result is empty.
  std::vector<std::string> replies;
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{5, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    auto reply = [&] {
      char b[1024];
      const ssize_t n = ::recv(s, b, sizeof b, 0);
      // A timeout or a closed connection is stored as an empty string, which keeps the replies in
      // step with the commands.
      replies.emplace_back(n > 0 ? std::string(b, static_cast<size_t>(n)) : std::string());
    };
    reply();
    for (const std::string& line : sends) {
      (void)!::send(s, line.data(), line.size(), MSG_NOSIGNAL);
      reply();
    }
  }
  ::close(s);
  return replies;
}

// innd on 127.0.0.1 with its own spool and history: the fixed configuration files come from
// tests/data/inn, inn.conf names the test's folder and port. innd drops to the news user, which
// must reach and own the folder.
class InnServer {
 public:
  // Returns an empty string once innd answers, otherwise the reason it could not be started, which
  // the test gives as its cause for skipping. The order counts: configuration and folders first,
  // then ownership, then the history database, and the server last.
  std::string Start() {
    if (::access("/usr/lib/news/bin/innd", X_OK) != 0) return "inn2 is not installed (scripts/packages/news.txt)";
    if (::geteuid() != 0) return "innd runs as the news user: the test must start it as root";
    const std::string root = dir_.path();
    std::error_code ec;
    std::filesystem::copy(std::string(PEL_TEST_DATA_DIR) + "/inn", root, std::filesystem::copy_options::recursive, ec);
    if (ec) return "the configuration cannot be copied: " + ec.message();
    port_ = adtest::FreePort();
    const std::string p = std::to_string(port_);
    std::string conf = "domain: example.test\nfromhost: example.test\nserver: 127.0.0.1\nbindaddress: 127.0.0.1\n"
                       "port: " + p + "\nnnrpdpostport: " + p + "\npgpverify: false\ndoinnwatch: false\n"
                       "mta: \"/bin/true %s\"\npathnews: /usr/lib/news\npathbin: /usr/lib/news/bin\n"
                       "pathcontrol: /usr/lib/news/bin/control\npathfilter: /etc/news/filter\n"
                       "ovmethod: tradindexed\nhismethod: hisv6\nnnrpdloadlimit: 0\n";
    // Each entry is a setting's name and its folder under the root: "http=tmp" creates root/tmp
    // and adds the line "pathhttp: root/tmp", with the real root in place.
    for (const char* entry : {"archive=spool/archive", "articles=spool/articles", "db=db", "etc=etc", "http=tmp",
                              "incoming=spool/incoming", "log=log", "outgoing=spool/outgoing",
                              "overview=spool/overview", "run=run", "spool=spool", "tmp=spool/incoming/tmp"}) {
      const std::string e = entry;
      const std::string folder = root + "/" + e.substr(e.find('=') + 1);
      std::filesystem::create_directories(folder, ec);
      conf += "path" + e.substr(0, e.find('=')) + ": " + folder + "\n";
    }
    pel::testing::WriteFile(root + "/etc/inn.conf", conf);
    // Gives group and others the right to pass through each folder from the root up to, but not
    // including, /tmp, whose own path lacks the trailing slash. A folder of mode 0700 becomes
    // 0711: the news user can pass but not list it.
    for (std::string up = root; up.rfind("/tmp/", 0) == 0; up = up.substr(0, up.rfind('/'))) {
      struct stat st;
      if (::stat(up.c_str(), &st) == 0) ::chmod(up.c_str(), (st.st_mode & 07777) | 0011);
    }
    // Comes after inn.conf and the folders are written, so that they change owner too.
    if (pel::testing::RunProgram({"/bin/chown", "-R", "news:news", root}) != 0) return "chown failed";
    const std::string innconf = "INNCONF=" + root + "/etc/inn.conf";
    pel::testing::ScratchDir run("makedbz");
    auto made = pel::testing::RunCaptured(
        {"/usr/bin/env", innconf, "/usr/lib/news/bin/makedbz", "-i", "-o", "-f", root + "/db/history"}, run.path());
    if (made.code != 0) return "makedbz failed: " + made.err;
    const int port = port_;
    // The daemon counts as ready when its greeting starts with 200, so Start does not return
    // success before innd accepts connections.
    server_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/lib/news/bin/innd", "-f"}, root + "/innd.out",
        [port] { return adtest::Greeting(port).rfind("200", 0) == 0; }, 20, std::vector<std::string>{innconf});
    return server_->Problem();
  }
  int Port() const { return port_; }

 private:
  // Declared before server_, so it is destroyed after it: the folder must outlast the daemon
  // working in it.
  pel::testing::ScratchDir dir_{"inn"};
  int port_ = 0;
  std::unique_ptr<adtest::Daemon> server_;
};

// A news: address against innd: the article arrives as the access manager's news content,
// newsrender turns it into HTML, and that HTML is the page.
TEST_F(Loading, NewsArticleRendersThroughNewsrender) {
  InnServer inn;
  const std::string problem = inn.Start();
  if (!problem.empty()) GTEST_SKIP() << problem;
  auto replies = Converse(inn.Port(), {"POST\r\n",
                                       "From: tester <t@example.test>\r\nNewsgroups: test\r\nSubject: greeting\r\n"
                                       "Message-ID: <page1@example.test>\r\n\r\nhello from the spool\r\n.\r\n",
                                       "QUIT\r\n"});
  // Index 0 is the greeting, 1 the answer to POST (340, send the article) and 2 the answer to the
  // article itself (240, accepted).
  ASSERT_GE(replies.size(), 3u);
  ASSERT_EQ(replies[1].rfind("340", 0), 0u) << replies[1];
  ASSERT_EQ(replies[2].rfind("240", 0), 0u) << replies[2];
  // innd files the article a moment after it answers the post.
  const DWORD posted = GetTickCount();
  // Each try opens a new connection and looks at the last reply, the one to STAT; 223 means the
  // article exists. After five seconds the loop gives up and the load below shows the failure.
  while (Converse(inn.Port(), {"MODE READER\r\n", "STAT <page1@example.test>\r\n"}).back().rfind("223", 0) != 0 &&
         GetTickCount() - posted < 5000)
    usleep(20000);
  RegSaveNewsServer("127.0.0.1");
  RegSaveNewsPort(static_cast<DWORD>(inn.Port()));
  // An HTTP page first, as in a session: the access manager names its cache folder without
  // making it, and newsrender writes its part files there.
  {
    NEED_NGINX();
    ASSERT_TRUE(server.Serve({{"page.html", "<p>web</p>"}}));
    ASSERT_TRUE(Load(server.Url("/page.html")));
    // Drops the web page's events, so that the single "finish 0" counted at the end belongs to the
    // news page.
    host.events.clear();
  }
  CAccString cache;
  RegLoadCacheDir(cache);
  ASSERT_EQ(GetFileAttributesA(static_cast<const char*>(cache)), INVALID_FILE_ATTRIBUTES)
      << "the folder newsrender must make does not exist yet";
  ASSERT_TRUE(Load("news:page1@example.test"));
  EXPECT_EQ(control.m_strPageType, "application/x-pl-news");
  // The page's type stays the news type although its text comes from generated HTML. The body and
  // the subject are looked for separately, as the subject shows that the header was rendered too.
  const std::string text = PageText();
  EXPECT_NE(text.find("hello from the spool"), std::string::npos) << text;
  EXPECT_NE(text.find("greeting"), std::string::npos) << "the display header: " << text;
  auto events = host.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "finish 0"), 1);
  EXPECT_TRUE(WaitCleanupAccess());
}

}  // namespace
