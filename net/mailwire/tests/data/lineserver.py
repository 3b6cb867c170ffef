#!/usr/bin/env python3
# lineserver.py MODE PORT: a one-connection line server on 127.0.0.1 for the socket tests.
# It prints "listening" once it accepts, then, by mode:
#   answer   reads a line, answers "250 " and the line, closes
#   delay    reads a line, waits a second, answers, closes
#   close    reads a line, closes without an answer
#   midsend  reads the first piece of a long request, answers, ends its sending and reads the
#            rest until the client closes
#   greet    greets at once, answers the line that follows, closes
#   silent   accepts and says nothing until the client goes
#   banner   says another protocol's words (no line end) and stays until the client goes
#   smtp     greets as an SMTP server does and stays until the client goes
import socket
import sys
import time

mode, port = sys.argv[1], int(sys.argv[2])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(1)
print("listening", flush=True)
conn, _ = server.accept()


def line():
    data = b""
    while not data.endswith(b"\n"):
        piece = conn.recv(4096)
        if not piece:
            break
        data += piece
    return data


if mode == "answer":
    conn.sendall(b"250 " + line())
elif mode == "delay":
    request = line()
    time.sleep(1)
    conn.sendall(b"250 " + request)
elif mode == "close":
    line()
elif mode == "midsend":
    conn.recv(100)
    conn.sendall(b"552 too much\r\n")
    conn.shutdown(socket.SHUT_WR)
    while conn.recv(65536):
        pass
elif mode == "greet":
    conn.sendall(b"220 ready\r\n")
    conn.settimeout(1)
    try:
        request = line()
        if request:
            conn.sendall(b"250 " + request)
    except socket.timeout:
        pass
elif mode == "silent":
    while conn.recv(65536):
        pass
elif mode in ("banner", "smtp"):
    conn.sendall(b"SSH-2.0-OpenSSH_9.2p1" if mode == "banner" else b"220 mail.example ESMTP\r\n")
    while conn.recv(65536):
        pass
conn.close()
