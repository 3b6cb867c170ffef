#!/usr/bin/env python3
"""Writes the mail benchmark's messages into a folder: 1,000 mixed messages (plain, Japanese
ISO-2022-JP, alternative text and HTML, attachments of a few KB, uuencoded files in plain
text), one message of about 10 MB (attachments) and one of 2,000 small Base64 parts."""
import email.message
import email.policy
import os
import random
import sys
import binascii


def uu(name, data):
    s = 'begin 644 %s\n' % name
    for i in range(0, len(data), 45):
        s += binascii.b2a_uu(data[i:i + 45]).decode()
    return s + '`\nend\n'


def main(out):
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(7)
    smtp = email.policy.SMTP
    for i in range(1000):
        kind = i % 5
        if kind == 4:
            text = 'Subject: old %d\r\nFrom: a@x\r\nTo: b@x\r\n\r\nsee the file\r\n' % i
            text += uu('f%d.bin' % i, rnd.randbytes(3000)).replace('\n', '\r\n')
            open(os.path.join(out, 'm%04d.eml' % i), 'w', newline='').write(text)
            continue
        m = email.message.EmailMessage()
        m['Subject'] = '\u65e5\u672c\u8a9e %d' % i if kind == 1 else 'message %d' % i
        m['From'] = 'Sender <s@example.org>'
        m['To'] = ', '.join('r%d@example.org' % k for k in range(1 + i % 4))
        m['Date'] = 'Sun, 6 Nov 1994 08:49:37 +0900'
        body = ('\u672c\u6587\u3067\u3059\u3002' if kind == 1 else 'body text ') * (20 + i % 50) + '\n'
        m.set_content(body, charset='iso-2022-jp' if kind == 1 else 'utf-8')
        if kind in (2, 3):
            m.add_alternative('<p>%s</p>\n' % body, subtype='html')
        if kind == 3:
            m.add_attachment(rnd.randbytes(4000), maintype='application', subtype='octet-stream', filename='a.bin')
        open(os.path.join(out, 'm%04d.eml' % i), 'wb').write(m.as_bytes(policy=smtp))
    big = email.message.EmailMessage()
    big['Subject'] = 'large'
    big.set_content('large message\n')
    for k in range(10):
        big.add_attachment(rnd.randbytes(750000), maintype='application', subtype='octet-stream',
                           filename='big%d.bin' % k)
    open(os.path.join(out, 'large.eml'), 'wb').write(big.as_bytes(policy=smtp))
    parts = email.message.EmailMessage()
    parts['Subject'] = 'many parts'
    parts.set_content('many parts\n')
    for k in range(2000):
        parts.add_attachment(('part %d ' % k).encode() * 20, maintype='text', subtype='plain',
                             filename='p%d.txt' % k, cte='base64')
    open(os.path.join(out, 'parts.eml'), 'wb').write(parts.as_bytes(policy=smtp))


if __name__ == '__main__':
    main(sys.argv[1])
