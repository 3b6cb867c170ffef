#!/usr/bin/env python3
# smtpsink.py PORT OUT [--refuse ADDRESS]: an aiosmtpd server on 127.0.0.1 that records every
# envelope and message in OUT, one JSON object a line (mail_from, rcpt_tos, data as latin-1,
# helo); a RCPT of ADDRESS is refused with 550. Also records the commands it saw in
# OUT.commands. Prints "listening" once it accepts.
import json
import signal
import sys
import time

from aiosmtpd.controller import Controller

port, out = int(sys.argv[1]), sys.argv[2]
refuse = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--refuse" else None
commands = open(out + ".commands", "a")


class Handler:
    async def handle_HELO(self, server, session, envelope, hostname):
        commands.write("HELO " + hostname + "\n")
        commands.flush()
        session.host_name = hostname
        return "250 hello"

    async def handle_RCPT(self, server, session, envelope, address, options):
        commands.write("RCPT " + address + "\n")
        commands.flush()
        if address == refuse:
            return "550 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        commands.write("DATA\n")
        commands.flush()
        with open(out, "a") as f:
            f.write(json.dumps({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                                "helo": session.host_name,
                                "data": envelope.original_content.decode("latin-1")}) + "\n")
        return "250 queued"


controller = Controller(Handler(), hostname="127.0.0.1", port=port, decode_data=False)
controller.start()
print("listening", flush=True)
signal.signal(signal.SIGTERM, lambda *a: (controller.stop(), sys.exit(0)))
while True:
    time.sleep(1)
