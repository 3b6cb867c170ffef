// Shared by the form tests: a host that records requests and names a mail server, python3
// helpers (a capture server, a decoder of captured bodies), the page fixture and the viewer's
// POST through the access manager.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "captureserver.h"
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

class FormHost : public SmtpHost {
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
  std::vector<Request> requests;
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
  void SetUp() override { ASSERT_TRUE(OpenControl(control)); }
  void TearDown() override { SetSilentMode(FALSE); }
  CHtmFrameWnd& Top() { return *control.GetTopFrame(); }
  bool Load(const std::string& url) { return LoadToFinish(control, host, url); }
  template <class T>
  std::vector<T*> Nodes() {
    return NodesOf<T>(Top());
  }
  FormHost host;
  CRURUrizareCtrl control{&host};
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
