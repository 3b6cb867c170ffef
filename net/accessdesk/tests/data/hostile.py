#!/usr/bin/env python3
"""An HTTP server that misbehaves on purpose, one path per misbehaviour, for the access manager's
tests: serves on 127.0.0.1 until killed. Asked as a proxy (an absolute URL in the request line)
it answers the URL's path the same way.

    hostile.py PORT [LOG]      PORT 0: a free one, printed; LOG: the request heads
"""
import gzip
import socket
import socketserver
import sys
import time
import urllib.parse

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 0
LOG = sys.argv[2] if len(sys.argv) > 2 else None
BODY = b"hello, world\n"


def head(status, fields):
    return ("HTTP/1.0 %s\r\n" % status + "".join("%s: %s\r\n" % f for f in fields) + "\r\n").encode("latin-1")


def page(status="200 OK", fields=(), body=BODY):
    return head(status, [("Content-Type", "text/plain")] + list(fields)) + body


def chunked(pieces, trailer=b""):
    out = b""
    for p in pieces:
        out += b"%x;note=1\r\n" % len(p) + p + b"\r\n"
    return out + b"0\r\n" + trailer + b"\r\n"


class Handler(socketserver.BaseRequestHandler):
    def send(self, data):
        try:
            self.request.sendall(data)
            return True
        except OSError:
            return False

    def forever(self, piece, pause=0.0):
        """Sends piece again and again until the client goes away (or 60 s have passed)."""
        until = time.monotonic() + 60
        while time.monotonic() < until and self.send(piece):
            if pause:
                time.sleep(pause)

    def drip(self, data, pause):
        for b in data:
            if not self.send(bytes([b])):
                return
            time.sleep(pause)

    def handle(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            data += chunk
        request = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
        if LOG:
            with open(LOG, "a") as f:
                f.write(request + "\r\n\r\n")
        target = request.split(" ")[1] if " " in request else "/"
        proxied = target.startswith("http://")
        parts = urllib.parse.urlsplit(target)
        path = parts.path
        query = urllib.parse.parse_qs(parts.query)
        n = int(query.get("n", ["0"])[0])
        to = query.get("to", [""])[0]
        if path == "/ok":
            self.send(page(fields=[("Content-Length", str(len(BODY)))]))
        elif path == "/echo":  # the request head comes back as the page
            self.send(page(body=request.encode("latin-1")))
        elif path == "/long-header":  # one header line of n bytes
            self.send(head("200 OK", [("Content-Type", "text/plain"), ("X-Long", "a" * n)]) + BODY)
        elif path == "/big":  # a body of n bytes, for the size the header cases are set beside
            self.send(page(fields=[("Content-Length", str(n))], body=b"") + b"z" * n)
        elif path == "/many-headers":  # n header lines of 100 bytes
            self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" +
                      b"".join(b"X-Line-%08d: %s\r\n" % (i, b"b" * 84) for i in range(n)) + b"\r\n" + BODY)
        elif path == "/endless-headers":
            self.send(b"HTTP/1.0 200 OK\r\n")
            self.forever(b"X-Again: " + b"c" * 1000 + b"\r\n")
        elif path == "/endless-line":
            self.send(b"HTTP/1.0 200 OK\r\nX-Endless: ")
            self.forever(b"d" * 8192)
        elif path == "/truncated":  # announces 100 bytes, sends 20
            self.send(page(fields=[("Content-Length", "100")], body=b"x" * 20))
        elif path == "/longer-body":  # more bytes than announced: the rest is not the page's
            self.send(page(fields=[("Content-Length", "5")], body=b"helloEXTRA"))
        elif path == "/overlong-length":
            self.send(page(fields=[("Content-Length", "99999999999999999999")]))
        elif path == "/negative-length":
            self.send(page(fields=[("Content-Length", "-5")]))
        elif path == "/two-lengths":
            self.send(page(fields=[("Content-Length", "13"), ("Content-Length", "14")]))
        elif path == "/chunked":
            self.send(head("200 OK", [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")]) +
                      chunked([b"hello", b", ", b"world\n"], b"X-Trailer: t\r\n"))
        elif path == "/chunked-cut":
            self.send(head("200 OK", [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")]) +
                      b"d\r\nhello, w")
        elif path == "/chunked-bad":
            self.send(head("200 OK", [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")]) +
                      b"zz\r\nhello\r\n0\r\n\r\n")
        elif path == "/chunked-huge":  # a chunk size no body has
            self.send(head("200 OK", [("Content-Type", "text/plain"), ("Transfer-Encoding", "chunked")]) +
                      b"ffffffffffffffffffff\r\nhello\r\n")
        elif path == "/gzip":  # a coding that was never asked for
            self.send(page(fields=[("Content-Encoding", "gzip")], body=gzip.compress(BODY * 50)))
        elif path == "/garbage":
            self.send(bytes(range(256)) * 16)
        elif path == "/banner":
            self.send(b"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n")
            time.sleep(0.5)
        elif path == "/empty":
            pass
        elif path == "/status":  # ?n=404 and so on
            self.send(page("%d Something" % n, body=b"" if n in (204, 304) else b"the server's own error page\n"))
        elif path == "/stall":  # 20 bytes, then nothing
            self.send(page(body=b"y" * 20))
            time.sleep(n or 8)
        elif path == "/drip-header":
            self.drip(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Slow: " + b"e" * 200 + b"\r\n\r\n" + BODY,
                      n / 1000 if n else 0.3)
        elif path == "/drip-body":
            self.send(page(fields=[("Content-Length", "200")], body=b""))
            self.drip(b"f" * 200, n / 1000 if n else 1.4)
        elif path == "/cookie":  # ?set=a Set-Cookie value
            self.send(page(fields=[("Set-Cookie", v) for v in query.get("set", [])]))
        elif path == "/redirect":  # ?to=LOCATION
            self.send(page("302 Found", [("Location", to)], body=b"the redirect's own page\n"))
        elif path == "/proxy-login" and proxied:  # what a proxy was given of a URL with a login
            self.send(page(body=request.encode("latin-1")))
        else:
            self.send(page("404 Not Found", body=b"no such path\n"))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


with Server(("127.0.0.1", PORT), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
