#!/usr/bin/env python3
# pop3fake.py PORT FOLDER [options]: a POP3 server on 127.0.0.1 for the client tests. The
# messages are the files of FOLDER in name order; a QUIT commits the deletions of its
# session (files removed), a connection lost before QUIT rolls them back. Connections are
# served one after the other. Prints "listening" once it accepts. Every command line goes to
# FOLDER/../commands.log, the password as "*".
#   --no-uidl      UIDL answers -ERR
#   --no-top       TOP answers -ERR (and so does UIDL)
#   --pieces       every reply goes out in pieces of 1 to 3 bytes
#   --greeting T   the greeting line (default "+OK ready <1.2@fake>")
#   --refuse-dele N  DELE N answers -ERR
#   --extra-uidl   UIDL names one message more than LIST
#   --password P   the password (default "secret"); APOP takes the greeting's time stamp
import hashlib
import os
import socket
import sys
import time

port, folder = int(sys.argv[1]), sys.argv[2]
opts = sys.argv[3:]
no_uidl = "--no-uidl" in opts or "--no-top" in opts
no_top = "--no-top" in opts
pieces = "--pieces" in opts
extra_uidl = "--extra-uidl" in opts
greeting = "+OK ready <1.2@fake>"
refuse = set()
password = "secret"
for i, o in enumerate(opts):
    if o == "--greeting":
        greeting = opts[i + 1]
    if o == "--refuse-dele":
        refuse.add(int(opts[i + 1]))
    if o == "--password":
        password = opts[i + 1]
log = open(os.path.join(folder, "..", "commands.log"), "a")

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(4)
print("listening", flush=True)


def send(conn, data):
    if not pieces:
        conn.sendall(data)
        return
    i, n = 0, 1
    while i < len(data):
        conn.sendall(data[i:i + n])
        i += n
        n = n % 3 + 1
        time.sleep(0.001)


def messages():
    names = sorted(n for n in os.listdir(folder) if not n.startswith("."))
    out = []
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            out.append((n, f.read()))
    return out


def stuffed(body):
    lines = body.split(b"\r\n")
    return b"\r\n".join(b"." + l if l.startswith(b".") else l for l in lines)


def serve(conn):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    send(conn, greeting.encode() + b"\r\n")
    stamp = greeting[greeting.rfind("<"):] if "<" in greeting else greeting
    mails = messages()
    deleted = set()
    buffer = b""
    while True:
        while b"\n" not in buffer:
            piece = conn.recv(4096)
            if not piece:
                return
            buffer += piece
        line, buffer = buffer.split(b"\n", 1)
        words = line.decode("latin-1").strip().split(" ")
        verb = words[0].upper()
        log.write((verb + " *" if verb == "PASS" else " ".join(words)) + "\n")
        log.flush()
        live = [(i + 1, m) for i, m in enumerate(mails) if i + 1 not in deleted]
        if verb in ("TOP", "RETR", "DELE") and not (len(words) > 1 and words[1].isdigit() and
                                                    1 <= int(words[1]) <= len(mails)):
            send(conn, b"-ERR no such message\r\n")
            continue
        if verb in ("USER", "NOOP", "RSET"):
            if verb == "RSET":
                deleted.clear()
            send(conn, b"+OK\r\n")
        elif verb == "PASS":
            send(conn, b"+OK logged in\r\n" if words[1:] == [password] else b"-ERR bad password\r\n")
        elif verb == "APOP":
            digest = hashlib.md5((stamp + password).encode()).hexdigest()
            send(conn, b"+OK logged in\r\n" if words[2:] == [digest] else b"-ERR bad digest\r\n")
        elif verb == "STAT":
            send(conn, b"+OK %d %d\r\n" % (len(live), sum(len(m[1]) for _, m in live)))
        elif verb == "LIST":
            body = b"".join(b"%d %d\r\n" % (n, len(m[1])) for n, m in live)
            send(conn, b"+OK\r\n" + body + b".\r\n")
        elif verb == "UIDL" and not no_uidl:
            body = b"".join(b"%d %s\r\n" % (n, m[0].encode()) for n, m in live)
            if extra_uidl:
                body += b"%d ghost\r\n" % (len(mails) + 1)
            send(conn, b"+OK\r\n" + body + b".\r\n")
        elif verb == "TOP" and not no_top:
            text = mails[int(words[1]) - 1][1]
            header = text.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n"
            send(conn, b"+OK\r\n" + stuffed(header) + b".\r\n")
        elif verb == "RETR":
            text = mails[int(words[1]) - 1][1]
            if not text.endswith(b"\r\n"):
                text += b"\r\n"
            send(conn, b"+OK %d octets\r\n" % len(text) + stuffed(text) + b".\r\n")
        elif verb == "DELE":
            n = int(words[1])
            if n in refuse:
                send(conn, b"-ERR cannot delete that one\r\n")
            else:
                deleted.add(n)
                send(conn, b"+OK\r\n")
        elif verb == "QUIT":
            for n in deleted:
                os.remove(os.path.join(folder, mails[n - 1][0]))
            send(conn, b"+OK bye\r\n")
            return
        else:
            send(conn, b"-ERR unknown command\r\n")


while True:
    conn, _ = server.accept()
    try:
        serve(conn)
    except (ConnectionError, IndexError, ValueError):
        pass
    conn.close()
