#!/usr/bin/python3
# Describes messages as python3's email package (compat32) reads them, one block a file:
#   file PATH
#   subject TEXT           (decoded, white space collapsed)
#   part DEPTH TYPE        (every part in walk() order)
#   attach NAME SIZE       (every leaf part with a file name: name, decoded size)
# The message bytes are read with CR LF line ends, as the mail library reads them.
import email
import email.header
import re
import sys


def collapse(text):
    return ' '.join(text.split())


def decoded(value):
    if value is None:
        return ''
    out = []
    for chunk, charset in email.header.decode_header(str(value)):
        if isinstance(chunk, bytes):
            name = (charset or 'ascii').lower()
            if name in ('unknown-8bit', 'x-unknown'):
                name = 'latin-1'
            try:
                chunk = chunk.decode(name, 'replace')
            except LookupError:
                chunk = chunk.decode('latin-1')
        out.append(chunk)
    return ''.join(out)


def name_of(part):
    name = part.get_filename() or part.get_param('name')
    if isinstance(name, tuple):
        name = email.utils.collapse_rfc2231_value(name)
    if name is None:
        return None
    return collapse(decoded(name) if '=?' in name else name)


def walk(part, depth, lines):
    lines.append('part %d %s' % (depth, part.get_content_type()))
    if part.is_multipart():
        for child in part.get_payload():
            walk(child, depth + 1, lines)


def describe(path):
    data = open(path, 'rb').read()
    data = re.sub(rb'\r?\n', b'\r\n', data)
    msg = email.message_from_bytes(data)
    lines = ['file ' + path, 'subject ' + collapse(decoded(msg['Subject']))]
    walk(msg, 0, lines)
    for part in msg.walk():
        if part.is_multipart():
            continue
        name = name_of(part)
        if not name:
            continue
        payload = part.get_payload(decode=True)
        lines.append('attach %s %d' % (name, len(payload or b'')))
    return lines


for path in sys.argv[1:]:
    sys.stdout.write('\n'.join(describe(path)) + '\n')
