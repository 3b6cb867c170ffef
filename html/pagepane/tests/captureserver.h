// A python3 HTTP server on 127.0.0.1 that keeps each request it gets (headers, a "=====" line,
// the body) in a file of its own, and the viewer's POST through the access manager.
#pragma once

#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "pagepane/htmrequest.h"
#include "pel/testing.h"

namespace {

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

// The body of a captured request.
inline std::string CapturedBody(const std::string& file) {
  const std::string raw = pel::testing::ReadFile(file);
  const size_t at = raw.find("\n=====\n");
  return at == std::string::npos ? "(no separator) " + raw : raw.substr(at + 7);
}

// Posts what the host was asked for through the access manager, as a viewer program does.
inline bool PostAsViewer(const HtmLinkRequest& r) {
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

}  // namespace
