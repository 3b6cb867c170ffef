#!/usr/bin/python3
# Decodes a received mail with python's email package: the Subject (encoded words undone), the
# To header, then the body decoded from its charset, all in UTF-8. With --mbox the file is an
# mbox and its first message is read.
import mailbox
import sys
from email import message_from_binary_file
from email.header import decode_header, make_header

if len(sys.argv) > 2 and sys.argv[2] == "--mbox":
    m = next(iter(mailbox.mbox(sys.argv[1])))
else:
    with open(sys.argv[1], "rb") as f:
        m = message_from_binary_file(f)
print(str(make_header(decode_header(m["Subject"]))))
print(" ".join(str(m["To"]).split()))
charset = m.get_content_charset() or "us-ascii"
sys.stdout.write(m.get_payload(decode=True).decode(charset))
