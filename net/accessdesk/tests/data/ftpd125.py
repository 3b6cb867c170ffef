#!/usr/bin/python3
# A scripted FTP peer on 127.0.0.1 (a free port, printed on standard output) for the replies
# the packaged servers do not give: a welcome with markup in its 230 lines, and 125 ("already
# open") in place of 150 before LIST and RETR data, over active connections.
import socket
import sys
import threading


def serve(c):
    f = c.makefile("rb")

    def send(text):
        c.sendall(text.encode() + b"\r\n")

    send("220 scripted")
    address = None
    for raw in f:
        line = raw.decode("latin-1").rstrip("\r\n")
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()
        if cmd == "USER":
            send("331 password please")
        elif cmd == "PASS":
            send("230-Welcome <b>guest</b> & co\r\n230-\r\n230 logged in")
        elif cmd == "CWD":
            send("250 ok" if arg in ("/", "pub/", "pub") else "550 not a folder")
        elif cmd == "TYPE":
            send("200 ok")
        elif cmd == "PORT":
            n = arg.split(",")
            address = (".".join(n[:4]), int(n[4]) * 256 + int(n[5]))
            send("200 ok")
        elif cmd in ("LIST", "RETR"):
            d = socket.create_connection(address)
            if cmd == "LIST":
                send("125 Data connection already open")
                d.sendall(b"-rw-r--r-- 1 u g 5 Jan 1 10:00 f.txt\r\n")
            else:
                send("125 Data connection already open; transfer starting (5 bytes)")
                d.sendall(b"hello")
            d.close()
            send("226 done")
        elif cmd == "QUIT":
            send("221 bye")
            break
        else:
            send("502 not here")
    c.close()


def main():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    print(s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve, args=(c,), daemon=True).start()


if __name__ == "__main__":
    main()
