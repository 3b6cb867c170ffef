#!/usr/bin/python3
# The news tests' scripted NNTP peer on 127.0.0.1 (a free port, printed on standard output).
# ARTICLE <split@x> sends its terminating line in two pieces, far enough apart to arrive in two
# receives; ARTICLE of any other id gets 430; GROUP one status line; LIST a long listing;
# POST takes an article. Every line received goes to LOG.
import socket
import sys
import threading
import time

ARTICLE = (b"220 0 <split@x>\r\nFrom: a@x\r\nNewsgroups: test\r\nSubject: split\r\n"
           b"Message-ID: <split@x>\r\n\r\nfirst line\r\n..dotted\r\nlast line\r\n")


MIME = (b"220 0 <mime@x>\r\nFrom: a@x\r\nNewsgroups: test\r\nSubject: parts\r\nMessage-ID: <mime@x>\r\n"
        b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
        b"--XX\r\nContent-Type: text/plain\r\n\r\nhello parts\r\n"
        b"--XX\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
        b"Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n\r\n"
        b"AAECAwQFBgcICQ==\r\n--XX--\r\n.\r\n")


def serve(conn, log):
    f = conn.makefile("rb")
    conn.sendall(b"200 fake news ready\r\n")
    posting = False
    for raw in f:
        with open(log, "ab") as out:
            out.write(raw)
        if posting:
            if raw in (b".\r\n", b".\n"):
                posting = False
                conn.sendall(b"240 article posted\r\n")
            continue
        line = raw.rstrip(b"\r\n")
        word = line.split(b" ")[0].upper()
        if word == b"ARTICLE" and line.endswith(b"<split@x>"):
            conn.sendall(ARTICLE + b"\r\n.")
            time.sleep(0.3)
            conn.sendall(b"\r\n")
        elif word == b"ARTICLE" and line.endswith(b"<mime@x>"):
            conn.sendall(MIME)
        elif word == b"ARTICLE":
            conn.sendall(b"430 no such article\r\n")
        elif word == b"GROUP":
            conn.sendall(b"211 3 1 3 test\r\n")
        elif word == b"LIST":
            conn.sendall(b"215 list follows\r\n" + b"".join(b"group.%d 10 1 y\r\n" % i for i in range(5000)) + b".\r\n")
        elif word == b"POST":
            posting = True
            conn.sendall(b"340 send article\r\n")
        elif word == b"QUIT":
            conn.sendall(b"205 bye\r\n")
            break
        else:
            conn.sendall(b"500 what?\r\n")
    conn.close()


def main():
    log = sys.argv[1]
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    print(s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve, args=(c, log), daemon=True).start()


if __name__ == "__main__":
    main()
