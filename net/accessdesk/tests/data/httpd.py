#!/usr/bin/env python3
"""A small HTTP/1.0 peer for the access manager's tests: prints its port, then serves until
killed. Each path gives one kind of answer; the log of request heads goes to argv[1]."""
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

LOG = sys.argv[1] if len(sys.argv) > 1 else None
# Answers of /slow under way, each change logged as "in flight N".
SLOW = {"lock": threading.Lock(), "running": 0}
EUC = "<html><body>日本語のページ\n二行目\n</body></html>\n".encode("euc_jp")


def answer(status, headers, body=b""):
    head = "HTTP/1.0 %s\r\n" % status + "".join("%s: %s\r\n" % h for h in headers) + "\r\n"
    return head.encode("latin-1") + body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        s = self.request
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                return
            data += chunk
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
        if LOG:
            with open(LOG, "a") as f:
                f.write(head + "\n\n")
        path = head.split(" ")[1]
        if path.startswith("http://"):  # asked as a proxy
            path = "/" + path.split("/", 3)[3]
        if path == "/euc.html":
            s.sendall(answer("200 OK", [("Content-Type", "text/html")], EUC))
        elif path.startswith("/r/"):
            n = int(path[3:])
            if n == 0:
                s.sendall(answer("200 OK", [("Content-Type", "text/plain")], b"final"))
            else:
                s.sendall(answer("302 Found", [("Location", "/r/%d" % (n - 1)), ("Content-Type", "text/plain")],
                                 b"moved %d" % n))
        elif path == "/to-file":
            s.sendall(answer("302 Found", [("Location", sys.argv[2] if len(sys.argv) > 2 else "file:///C:/x"),
                                           ("Content-Type", "text/plain")], b"not followed"))
        elif path == "/empty-location":
            s.sendall(answer("302 Found", [("Location", "")], b"x"))
        elif path == "/no-location":
            s.sendall(answer("302 Found", [("Content-Type", "text/plain")], b"page of a 302"))
        elif path == "/basic":
            s.sendall(answer("401 Unauthorized", [("WWW-Authenticate", 'Basic realm="club"')], b"no"))
        elif path == "/other-auth":
            s.sendall(answer("401 Unauthorized", [("WWW-Authenticate", 'Foo realm="club"'),
                                                  ("Content-Type", "text/plain")], b"login page"))
        elif path == "/stall":
            s.sendall(answer("200 OK", [("Content-Type", "text/plain")], b"part"))
            time.sleep(6)
        elif path == "/early":
            s.sendall(answer("413 Too Large", [("Content-Type", "text/plain")], b"no"))
            time.sleep(0.5)
        elif path.startswith("/slow"):
            with SLOW["lock"]:
                SLOW["running"] += 1
                if LOG:
                    with open(LOG, "a") as f:
                        f.write("in flight %d\n\n" % SLOW["running"])
            time.sleep(2.0)
            s.sendall(answer("200 OK", [("Content-Type", "text/plain")], b"slow"))
            with SLOW["lock"]:
                SLOW["running"] -= 1
        elif path == "/gif":
            s.sendall(answer("200 OK", [], b"GIF89a" + bytes(range(256)) * 8))
        elif path.startswith("/as?"):  # type= the Content-Type (none when absent), hex= the body
            query = urllib.parse.parse_qs(path[4:])
            headers = [("Content-Type", query["type"][0])] if "type" in query else []
            s.sendall(answer("200 OK", headers, bytes.fromhex(query.get("hex", [""])[0])))
        elif path == "/sniff-html":
            s.sendall(answer("200 OK", [], b"  \r\n<HTML><body>x</body></HTML>"))
        else:
            s.sendall(answer("404 Not Found", [("Content-Type", "text/plain")], b"none"))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
