// Shared by the form tests: a host that records requests and names a mail server, python3
// helpers (a capture server, a decoder of captured bodies), the page fixture and the viewer's
// POST through the access manager.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "loadhelpers.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmscript.h"
#include "tools.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace {

// What the host was asked for (the method word as the host gets it).
using Request = HtmLinkRequest;

class FormHost : public RecordingHost {
 public:
  void DrawRequest(const char* url, LONG method, const std::string& post, const std::vector<std::string>& headers,
                   const char*, LONG) override {
    Request r;
    r.url = url;
    r.method = static_cast<int>(method);
    r.post = post;
    r.headers = headers;
    requests.push_back(r);
  }
  // The mail server the control asks its container for.
  void CanExecContainerCmd(LONG command, LONG, LONG, LONG* answer) override {
    if (command == 1007) *answer = smtpPort ? 1 : 0;
  }
  void ExecContainerCmd(LONG command, LONG a, LONG b, LONG* answer) override {
    if (command != 1007) return RecordingHost::ExecContainerCmd(command, a, b, answer);
    auto* name = static_cast<HtmServerNameBuffer*>(HtmLiveObject(a));
    auto* port = static_cast<LONG*>(HtmLiveObject(b));
    if (!name || !port) return;
    std::snprintf(name->text, sizeof name->text, "127.0.0.1");
    *port = smtpPort;
    *answer = 1;
  }
  std::vector<Request> requests;
  int smtpPort = 0;
};

std::string RunPython(const std::string& script, const std::string& argument = "") {
  pel::testing::ScratchDir dir("pyform");
  pel::testing::WriteFile(dir / "s.py", script);
  std::string command = "python3 " + (dir / "s.py") + " " + argument;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "(no python3)";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

// Writes every request it gets (request line, headers, body) to a file of its own.
const char kCaptureServer[] = R"(import http.server, sys, os
folder = sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        n = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(n)
        count = len(os.listdir(folder))
        with open(os.path.join(folder, 'req%d' % count), 'wb') as f:
            f.write(str(self.headers).encode('latin-1'))
            f.write(b'\n=====\n')
            f.write(body)
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', '2')
        self.end_headers()
        self.wfile.write(b'ok')
    def do_HEAD(self):
        self.send_response(200)
        self.end_headers()
    def log_message(self, *a): pass
http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()
)";

// The pairs a captured request carries, as python3 reads them: "name<TAB>value" lines, values
// as hex.
const char kDecoder[] = R"(import sys, email, email.policy, urllib.parse, base64
raw = open(sys.argv[1], 'rb').read()
head, body = raw.split(b'\n=====\n', 1)
msg = email.message_from_bytes(head)
ctype = msg.get('Content-Type', '')
pairs = []
if ctype.startswith('application/x-www-form-urlencoded'):
    pairs = [(k.encode('latin-1'), v.encode('latin-1'))
             for k, v in urllib.parse.parse_qsl(body.decode('ascii'), keep_blank_values=True, encoding='latin-1')]
elif ctype.startswith('text/plain'):
    if msg.get('Content-Transfer-Encoding', '') == 'base64':
        body = base64.b64decode(body)
    for line in body.split(b'\r\n'):
        k, _, v = line.partition(b'=')
        pairs.append((k, v))
elif ctype.startswith('multipart/form-data'):
    whole = email.message_from_bytes(b'Content-Type: ' + ctype.encode() + b'\r\n\r\n' + body)
    for part in whole.get_payload():
        pairs.append((part.get_param('name', header='content-disposition').encode(), part.get_payload(decode=True)))
for k, v in pairs:
    print(k.decode('latin-1') + '\t' + v.hex())
)";

std::string Hex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

class FormPage : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    ASSERT_TRUE(RegSaveDialupConnect(1));
    HtmJavaScriptInit();
    ASSERT_TRUE(control.Create(nullptr, {0, 0, 640, 480}));
  }
  void TearDown() override { SetSilentMode(FALSE); }
  CHtmFrameWnd& Top() { return *control.GetTopFrame(); }
  bool Load(const std::string& url) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    return PumpUntil([&] { return host.finishes.load() > before; });
  }
  template <class T>
  std::vector<T*> Nodes() {
    std::vector<T*> found;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* e = dynamic_cast<T*>(n)) found.push_back(e);
    return found;
  }
  FormHost host;
  CRURUrizareCtrl control{&host};
};

// Posts what the host was asked for through the access manager, as a viewer program does.
bool PostAsViewer(const Request& r) {
  std::vector<const char*> pairs;
  for (const std::string& h : r.headers) pairs.push_back(h.c_str());
  CAccSyncReader reader;
  if (!reader.Open(r.url.c_str(), ACC_POST, r.post.data(), static_cast<int>(r.post.size()), pairs.data(),
                   static_cast<int>(pairs.size() / 2)))
    return false;
  char buffer[256];
  std::string reply;
  for (int n; (n = reader.Read(buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  return reply == "ok";
}


// The capture server on a free port, writing into `folder`; its address for `path`.
struct CaptureServer {
  explicit CaptureServer(const std::string& folder)
      : port(adtest::FreePort()),
        daemon({"/usr/bin/python3", WriteScript(), std::to_string(port), folder}, code / "log",
               [p = port] { return adtest::Greeting(p, "HEAD / HTTP/1.0\r\n\r\n").rfind("HTTP", 0) == 0; }) {}
  std::string WriteScript() {
    pel::testing::WriteFile(code / "c.py", kCaptureServer);
    return code / "c.py";
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  pel::testing::ScratchDir code{"captureserver"};
  int port;
  adtest::Daemon daemon;
};

// aiosmtpd on a free port, each mail as mail-N.eml in `folder`.
struct MailServer {
  explicit MailServer(const std::string& folder)
      : port(adtest::FreePort()),
        daemon({"/usr/bin/python3", pel::testing::DataPath("../../../../net/accessdesk/tests/data/smtpd.py"),
                std::to_string(port), folder},
               folder + "/server.log", [p = port] { return adtest::Greeting(p).rfind("220", 0) == 0; }) {}
  int port;
  adtest::Daemon daemon;
};

}  // namespace
