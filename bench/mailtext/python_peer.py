#!/usr/bin/env python3
"""The python3 email peer of bench_mailtext: each message parsed, its subject and To list read
and every leaf part decoded. Prints bytes and seconds as the others do."""
import email
import email.policy
import sys
import time

total = size = sink = 0
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    a = time.monotonic()
    m = email.message_from_bytes(raw, policy=email.policy.default)
    sink += len(str(m['subject'] or '')) + len(getattr(m['to'], 'addresses', ()) if m['to'] else ())
    for part in m.walk():
        if not part.is_multipart():
            sink += len(part.get_payload(decode=True) or b'')
    total += time.monotonic() - a
    size += len(raw)
print('bytes %d seconds %.6f MB/s %.3f (check %d)' % (size, total, size / 1e6 / total, sink))
