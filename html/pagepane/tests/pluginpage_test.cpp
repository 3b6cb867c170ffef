// Plug-in pages: the generated page of a plug-in document, parsed into its full-window EMBED,
// and the road from nginx through the page loader to the test plug-in, with the plug-in
// setting on and off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "daemons.h"
#include "loadhelpers.h"
#include "plugininstall.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmsettings.h"
#include "support.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"

namespace {

// A page's EMBED tags become elements, as the document makes them.
class EmbedSink : public RecordingSink {
 public:
  // The elements kept here never reach the base class's node list, so this class has to delete
  // them.
  ~EmbedSink() override {
    for (CHtmEmbedElement* e : embeds) delete e;
  }
  // Takes ownership of the node: EMBED elements go to `embeds`, the rest to the base class.
  void AppendNode(CHtmNode* node) override {
    if (auto* e = dynamic_cast<CHtmEmbedElement*>(node)) {
      embeds.push_back(e);
      return;
    }
    RecordingSink::AppendNode(node);
  }
  void Deferred(const char* handler, const char* attributes, const char* text) override {
    // `handler` may be null, and a std::string must not be made from null, so that is tested
    // first. The base class still records the call.
    if (handler && std::string(handler) == "embed") HtmEmbedTag(this, CHtmParser::Running(), attributes);
    RecordingSink::Deferred(handler, attributes, text);
  }
  std::vector<CHtmEmbedElement*> embeds;
};

void ParsePluginDocument(const std::string& page, EmbedSink& sink) {
  // The flag has to be set between the parser's construction and its run, which is what the
  // `prepare` callback allows. It makes the EMBED a full-page one.
  ParsePage(sink, page, [](CHtmParser& parser) { parser.m_bPluginDocument = 1; });
}

TEST(PluginPage, AddressWithQuotesStaysWholeInSrc) {
  const std::string url = "http://127.0.0.1/say\"hi\"&<b>.tst";
  // A null type leaves the TYPE attribute out of the page.
  const std::string page = HtmPluginPageText(url.c_str(), nullptr);
  EXPECT_EQ(page,
            "<HTML><CENTER><embed SRC=\"http://127.0.0.1/say&quot;hi&quot;&amp;&lt;b&gt;.tst\" WIDTH=100% "
            "HEIGHT=100%></CENTER></HTML>");
  EXPECT_EQ(page.find("\"http"), 25u);  // 26 bytes before the address
  EXPECT_EQ(page.size() - page.rfind(".tst") - 4, 41u);  // and 41 after it
  EmbedSink sink;
  ParsePluginDocument(page, sink);
  ASSERT_EQ(sink.embeds.size(), 1u);
  // The escapes are undone by the parser, so the source equals the address given, quotes and angle
  // brackets included.
  EXPECT_EQ(sink.embeds[0]->m_strSource, url);
  EXPECT_EQ(sink.embeds[0]->m_bFullPage, 1);
  SIZE size{};
  EXPECT_EQ(sink.embeds[0]->ObjectSizeFromSpec(&size, SIZE{300, 200}), 1);
  // 100% of the 300 x 200 space offered.
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);
  // A long address is not cut by the page's stream.
  const std::string longUrl = "http://127.0.0.1/" + std::string(400, 'x') + ".tst";
  EmbedSink second;
  ParsePluginDocument(HtmPluginPageText(longUrl.c_str(), "video/x-msvideo"), second);
  ASSERT_EQ(second.embeds.size(), 1u);
  EXPECT_EQ(second.embeds[0]->m_strSource, longUrl);
  EXPECT_EQ(second.embeds[0]->m_strType, "video/x-msvideo");
}

class PluginPages : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    // The fixture's page loads come after this, so the registry's first scan already finds the
    // plug-in.
    InstallTestPlugin(&log_);
  }
  void TearDown() override {
    Loading::TearDown();
    HtmPluginRegistry().Reset();
  }
  // The whole log as one text with a line end after each call, so a search can span several calls
  // and prove their order.
  std::string Log() {
    std::ifstream in(log_);
    std::string all, line;
    while (std::getline(in, line)) all.append(line).append("\n");
    return all;
  }
  std::string log_;
};

TEST_F(PluginPages, PluginDocumentRunsFullWindowAndTheSettingTurnsItOff) {
  // Python's file server: a file of an unknown extension is application/octet-stream.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is missing";
  pel::testing::ScratchDir www("www");
  pel::testing::WriteFile(www / "movie.tst", std::string(20000, 'm'));
  pel::testing::WriteFile(www / "next.tst", std::string(300, 'n'));
  const int port = adtest::FreePort();
  // The last argument is the readiness test: it asks with HEAD until an answer begins with "HTTP".
  // HEAD requests are not counted by `requests` below.
  adtest::Daemon server({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", www.path(),
                         std::to_string(port)},
                        www / "server.out",
                        [port] { return adtest::Greeting(port, "HEAD / HTTP/1.0\r\n\r\n").rfind("HTTP", 0) == 0; });
  ASSERT_EQ(server.Problem(), "");
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/movie.tst";
  // Counts page fetches in the server's own log. The blank after the name keeps longer names out.
  auto requests = [&] {
    const std::string log = pel::testing::ReadFile(www / "server.out");
    int n = 0;
    for (size_t at = 0; (at = log.find("GET /movie.tst ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ASSERT_TRUE(Load(url));
  // The end of the stream is the last call expected, so everything checked below is in the log by
  // then.
  ASSERT_TRUE(PumpUntil([&] { return Log().find("destroystream 0") != std::string::npos; }, 10000)) << Log();
  const std::string log = Log();
  // Mode 2 is a full-page plug-in; an EMBED within a page gets 1. The pairs come from the
  // generated page, not from the server's file.
  EXPECT_NE(log.find("mode=2 PALETTE=foreground\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" " + url + " seekable=0\n"), std::string::npos) << log;
  // 20000 bytes are one full chunk of 16384 and a rest of 3616.
  EXPECT_NE(log.find("write 0 16384 end=20000\nwrite 16384 3616 end=20000\n"), std::string::npos) << log;
  EXPECT_EQ(requests(), 2) << "the page's request, then the element's own";
  CHtmNode* first = Top().m_document.FirstNode();
  ASSERT_NE(first, nullptr);
  CHtmEmbedElement* embed = nullptr;
  // Stops at the first EMBED; the nodes around it come from the CENTER page.
  for (CHtmNode* n = first; n && !embed; n = n->m_pNext) embed = dynamic_cast<CHtmEmbedElement*>(n);
  ASSERT_TRUE(embed && embed->m_pInstance);
  EXPECT_EQ(embed->m_nState, CHtmEmbedElement::kRunning);
  EXPECT_EQ(embed->m_bFullPage, 1);
  // A request without a target becomes the element's next source, fetched and streamed.
  const std::string next = "http://127.0.0.1:" + std::to_string(port) + "/next.tst";
  // The instance stays the same: it ends up running again with a second stream, not as a new
  // plug-in.
  EXPECT_EQ(CHtmPluginInstance::BrowserFuncs().geturl(&embed->m_pInstance->m_npp, next.c_str(), nullptr), 0);
  ASSERT_TRUE(PumpUntil([&] { return Log().find("write 0 300 end=300\n") != std::string::npos; }, 10000)) << Log();
  EXPECT_NE(Log().find(" " + next + " seekable=0\n"), std::string::npos) << Log();
  EXPECT_EQ(embed->m_nState, CHtmEmbedElement::kRunning);
  // A plug-in's request for a named target goes to the host, with the frame the target names.
  std::string asked, target;
  LONG frameId = 0;
  // The callback writes to locals of this test, so it is removed once the checks on it are done.
  host.onDrawRequest = [&](const char* u, const char* t, LONG id) {
    asked = u ? u : "";
    target = t ? t : "";
    frameId = id;
  };
  const NPNetscapeFuncs& browser = CHtmPluginInstance::BrowserFuncs();
  EXPECT_EQ(browser.geturl(&embed->m_pInstance->m_npp, "http://127.0.0.1/other.html", "_blank"), NPERR_NO_ERROR);
  EXPECT_EQ(asked, "http://127.0.0.1/other.html");
  EXPECT_EQ(target, "_blank");
  // "_blank" names no existing frame, so the id is -1; "_top" below gives the top frame's own id.
  EXPECT_EQ(frameId, -1);
  EXPECT_EQ(browser.geturl(&embed->m_pInstance->m_npp, "", "_top"), NPERR_NO_ERROR);
  EXPECT_EQ(asked, url) << "an empty address is the page's own";
  EXPECT_EQ(frameId, Top().m_node.m_nFrameId);
  host.onDrawRequest = nullptr;

  // With plug-ins off the same document is refused as any unknown type.
  LONG plugin = 0, java = 0, script = 0, exchange = 0;
  // Reads all four switches so that only the plug-in one changes and the others are written back
  // as they were.
  HtmGetSwitchSettings(&plugin, &java, &script, &exchange);
  control.SetSwitchSettings(0, java, script, exchange);
  host.events.clear();
  HtmNavigation nav;
  nav.url = url;
  control.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return host.refused.load() != 0; }));
  // `refused` holds the access object of the refused load as a number; the load stays open until
  // it is cancelled here.
  CancelLoading(reinterpret_cast<CAccessObject*>(host.refused.load()));
  // Time for a further request to show up, if the element were still made. The count then grows by
  // the page's own request only, from 2 to 3.
  PumpFor(200);
  EXPECT_EQ(requests(), 3);
  // Turns plug-ins on again for whatever runs after this test.
  control.SetSwitchSettings(1, java, script, exchange);
}

}  // namespace
