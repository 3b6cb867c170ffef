// The loading tests' shared parts: a host that records the control's events, the window
// thread's pump, nginx on 127.0.0.1 serving a scratch folder, and a control fixture.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmtable.h"
#include "pel/testing.h"
#include "user/clipboard.h"
#include "user/user.h"
#include "win32/time.h"

namespace {

// What the host hears, in order.
class RecordingHost : public IHtmControlEvents {
 public:
  void ExecContainerCmd(LONG command, LONG, LONG, LONG* answer) override {
    Add("exec " + std::to_string(command));
    *answer = 0;
  }
  void ViewChanged() override { Add("view"); }
  void DrawFinish(LONG code) override {
    Add("finish " + std::to_string(code));
    ++finishes;
  }
  void ProcessStatus(LONG a, LONG b, LONG c, LONG d, LONG e, LONG f) override {
    std::lock_guard<std::mutex> hold(lock);
    status = {a, b, c, d, e, f};
    ++statusCount;
  }
  void DrawRefuse(INT_PTR access) override {
    Add("refuse");
    refused = access;
  }
  void NodeRequest(CHtmNode* node) override {
    if (onRequest) onRequest(node);
  }
  // A real host loads what the control asks for through DrawData.
  void DrawRequest(const char* url, LONG method, const std::string& post, const std::vector<std::string>& headers,
                   const char* target, LONG frameId) override {
    if (onDrawRequest) onDrawRequest(url, target, frameId);
    (void)method, (void)post, (void)headers;
  }
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(e);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }
  std::vector<LONG> Status() {
    std::lock_guard<std::mutex> hold(lock);
    return status;
  }
  std::mutex lock;
  std::vector<std::string> events;
  std::vector<LONG> status;
  std::atomic<int> finishes{0}, statusCount{0};
  std::atomic<INT_PTR> refused{0};
  std::function<void(CHtmNode*)> onRequest;
  std::function<void(const char* url, const char* target, LONG frameId)> onDrawRequest;
};

// A host that names the mail server at 127.0.0.1:smtpPort when the control asks for it, and
// none while smtpPort is 0; Offered sees what the control gave before it is filled in.
class SmtpHost : public RecordingHost {
 public:
  void CanExecContainerCmd(LONG command, LONG, LONG, LONG* answer) override {
    if (command == 1007) *answer = smtpPort ? 1 : 0;
  }
  void ExecContainerCmd(LONG command, LONG a, LONG b, LONG* answer) override {
    if (command != 1007) return RecordingHost::ExecContainerCmd(command, a, b, answer);
    auto* name = static_cast<HtmServerNameBuffer*>(HtmLiveObject(a));
    auto* port = static_cast<LONG*>(HtmLiveObject(b));
    ASSERT_TRUE(name && port);
    Offered(name->text, *port);
    std::snprintf(name->text, sizeof name->text, "127.0.0.1");
    *port = smtpPort;
    *answer = 1;
  }
  virtual void Offered(const char* name, LONG port) { (void)name, (void)port; }
  int smtpPort = 0;
};

// Runs the window thread's messages until done() holds or ms pass.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = 15000) {
  const DWORD start = GetTickCount();
  MSG m;
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&m);
    else
      usleep(1000);
  }
  return true;
}

inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// A control (or its automation object) made as a host makes it: silent, on a network, with the
// script engine up, in a 640x480 window.
template <class Control>
::testing::AssertionResult OpenControl(Control& control) {
  SetSilentMode(TRUE);
  if (!RegSaveDialupConnect(1)) return ::testing::AssertionFailure() << "RegSaveDialupConnect";
  HtmJavaScriptInit();
  if (!control.Create(nullptr, {0, 0, 640, 480})) return ::testing::AssertionFailure() << "Create";
  return ::testing::AssertionSuccess();
}

// Loads the address through DrawData and waits for the finish event and the layout.
inline bool LoadAndLayOut(CRURUrizareCtrl& control, const std::string& url) {
  HtmNavigation nav;
  nav.url = url;
  control.DrawData(nav);
  CHtmFrameWnd& top = *control.GetTopFrame();
  return PumpUntil([&] { return control.m_bDrawFinishFired && top.m_bLayoutDone; });
}

// A page given as text, parsed to its end (its scripts run on the way) and laid out.
inline ::testing::AssertionResult ShowPage(CHtmFrameWnd& top, const std::string& page,
                                           const char* url = "http://h.test/d/p.html") {
  CHtmPageStream* s = top.LoadFrameSet("text/html");
  top.m_document.SetPageURL(url);
  top.m_strURL = url;
  top.m_bLayoutDone = false;
  s->Write(page.c_str(), -1);
  s->SetEOF();
  if (PumpUntil([&] { return top.m_bLayoutDone; }, 5000)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not laid out: " << page;
}

// The page's nodes of one class, in order.
template <class T>
std::vector<T*> NodesOf(CHtmFrameWnd& top) {
  std::vector<T*> found;
  for (CHtmNode* n = top.m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* e = dynamic_cast<T*>(n)) found.push_back(e);
  return found;
}

inline std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(not open)";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) text = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// Loads the address through DrawData and waits for the host to hear the finish.
inline bool LoadToFinish(CRURUrizareCtrl& control, RecordingHost& host, const std::string& url) {
  const int before = host.finishes.load();
  HtmNavigation nav;
  nav.url = url;
  control.DrawData(nav);
  return PumpUntil([&] { return host.finishes.load() > before; });
}

// Two frames, a.html and b.html, and a third page c.html to point a frame record at.
inline std::vector<std::pair<std::string, std::string>> TwoFramePages() {
  return {{"two.html", "<frameset cols=\"*,*\"><frame src=\"a.html\"><frame src=\"b.html\"></frameset>"},
          {"a.html", "<p>a"},
          {"b.html", "<p>b"},
          {"c.html", "<p>c"}};
}

inline std::string Paragraphs(size_t bytes) {
  std::string page = "<html><body>\r\n";
  for (int i = 0; page.size() < bytes; ++i)
    page += "<p>Paragraph " + std::to_string(i) + " of a long page, with enough words to wrap.\r\n";
  page += "</body></html>\r\n";
  return page;
}

// nginx on 127.0.0.1 serving the test's folder; "/slow/" is rate-limited, "/odd" says
// "Text/HTML", "/utf8/" names the charset utf-8.
class Nginx {
 public:
  Nginx() : port_(adtest::FreePort()) {
    std::filesystem::create_directories(dir_ / "www/slow");
    std::string conf = "worker_processes 1;\nerror_log " + (dir_ / "error.log") + ";\npid " + (dir_ / "nginx.pid") +
                       ";\nevents { worker_connections 64; }\nhttp {\n access_log " + (dir_ / "access.log") +
                       ";\n types { text/html html; image/gif gif; image/x-ms-bmp bmp; image/x-xbitmap xbm; }\n"
                       " server {\n  listen 127.0.0.1:" + std::to_string(port_) + ";\n  root " + (dir_ / "www") +
                       ";\n  location /slow/ { limit_rate 16k; }\n"
                       "  location = /odd { types { } default_type Text/HTML; }\n"
                       "  location /utf8/ { charset utf-8; }\n"
                       "  location /asjpeg/ { types { } default_type image/jpeg; }\n }\n}\n";
    if (geteuid() == 0) conf = "user root;\n" + conf;
    pel::testing::WriteFile(dir_ / "nginx.conf", conf);
  }
  // Writes the files and starts the server.
  bool Serve(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) {
      const std::string path = dir_ / ("www/" + name);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      pel::testing::WriteFile(path, bytes);
    }
    const int port = port_;
    server_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", dir_.path(), "-c", dir_ / "nginx.conf", "-g", "daemon off;"},
        dir_ / "nginx.out", [port] { return adtest::Greeting(port, "HEAD / HTTP/1.0\r\n\r\n").rfind("HTTP", 0) == 0; });
    return server_->Problem().empty();
  }
  // The requests nginx logged for the path (its access log, one line a request).
  int Requests(const std::string& path) const {
    std::string log = pel::testing::ReadFile(dir_ / "access.log");
    int n = 0;
    for (size_t at = 0; (at = log.find("GET " + path + " ", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  std::string AccessLog() const { return pel::testing::ReadFile(dir_ / "access.log"); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  pel::testing::ScratchDir dir_{"nginx"};
  int port_;
  std::unique_ptr<adtest::Daemon> server_;
};

class Loading : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenControl(control)); }
  void TearDown() override {
    HtmStandIns::EvalScript() = nullptr;
    SetSilentMode(FALSE);
  }
  bool Load(const std::string& url, DWORD flags = 0) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = url;
    nav.flags = flags;
    control.DrawData(nav);
    if (PumpUntil([&] { return host.finishes.load() > before; })) return true;
    std::string seen;
    for (const std::string& e : host.Events()) seen += e + "; ";
    ADD_FAILURE() << url << " did not finish; events: " << seen << "loads " << Top().m_node.CountLoadsRecursive();
    return false;
  }
  CHtmFrameWnd& Top() { return *control.GetTopFrame(); }
  // The texts of the page's nodes, a table's cells in the order they were made.
  static void TextOf(CHtmNode* first, std::string& text) {
    for (CHtmNode* n = first; n; n = n->m_pNext) {
      if (n->GetText()) text += n->GetText();
      if (auto* table = dynamic_cast<CHtmTable*>(n)) {
        if (table->Caption()) TextOf(table->Caption()->m_pFirstChild, text);
        for (const auto& cell : table->Cells())
          if (cell->content) TextOf(cell->content->m_pFirstChild, text);
      }
    }
  }
  std::string PageText() {
    std::string text;
    TextOf(Top().m_document.FirstNode(), text);
    return text;
  }

  RecordingHost host;
  CRURUrizareCtrl control{&host};
};

#define NEED_NGINX() \
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)"; \
  Nginx server

}  // namespace
