#!/usr/bin/python3
"""Reads every message of a POP3 mailbox with python's poplib and email package, as a mail
program would, and prints each one: "Subject: " and the decoded subject, then the body decoded
from its charset with its lines ended by LF, then a line "--end--". The password comes on the
standard input.

    pop3read.py HOST PORT USER < PASSWORD
"""
import poplib
import sys
from email import message_from_bytes
from email.header import decode_header, make_header

host, port, user = sys.argv[1], int(sys.argv[2]), sys.argv[3]
password = sys.stdin.readline().rstrip("\r\n")
box = poplib.POP3(host, port, timeout=20)
box.user(user)
box.pass_(password)
count = len(box.list()[1])
out = sys.stdout
for n in range(1, count + 1):
    lines = box.retr(n)[1]  # poplib has undone the dot-stuffing
    m = message_from_bytes(b"\r\n".join(lines) + b"\r\n")
    charset = m.get_content_charset() or "us-ascii"
    body = m.get_payload(decode=True).decode(charset).replace("\r\n", "\n")
    out.write("Subject: %s\n%s--end--\n" % (make_header(decode_header(m["Subject"])), body))
box.quit()
