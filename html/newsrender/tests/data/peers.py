#!/usr/bin/env python3
"""Articles made by python3's email package and sharutils' uuencode, rendered by nwr-tool, and
the part files checked against what python3 and munpack decode.

peers.py NWR_TOOL WORKDIR parts|hostile [shown]|compose  -- prints "ok" and exits 0 when all holds."""
import email
import email.policy
import html.parser
import os
import random
import subprocess
import sys
from email.message import EmailMessage
from email.header import Header

tool, work, what = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
# "shown": text/plain has the Action value 0, so text parts are shown, not linked.
shown = sys.argv[4:] == ["shown"]
failures = []


def check(cond, message):
    if not cond:
        failures.append(message)


def render(name, raw):
    path = os.path.join(work, name + ".eml")
    out = os.path.join(work, name + ".out")
    os.makedirs(out, exist_ok=True)
    with open(path, "wb") as f:
        f.write(raw)
    subprocess.run([tool, "render", path, out], check=True, stdout=subprocess.DEVNULL)
    parts = {}
    for line in open(os.path.join(out, "parts.txt"), encoding="cp932"):
        number, ctype, original, pos, fname = line.rstrip("\n").split("\t")
        data = open(os.path.join(out, fname), "rb").read()
        parts[number] = dict(type=ctype, name=original, body=data[int(pos):], file=fname)
    return parts, out


def sjis_crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")


def parts_case():
    rnd = random.Random(7)
    gif = b"GIF89a" + bytes(rnd.randrange(256) for _ in range(3000))
    jpeg = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(rnd.randrange(256) for _ in range(2000))
    blob = bytes(rnd.randrange(256) for _ in range(5000))
    texts = {
        "1.1": ("日本語のテキスト\nsecond line\n", "iso-2022-jp", "7bit"),
        "1.2": ("半角ｶﾅと漢字 = equals and a line long enough to be broken by the encoder, "
                "漢字漢字漢字漢字漢字漢字漢字\n二行目です\n", "shift_jis", "quoted-printable"),
        "1.3": ("EUC漢字の文章\n二行目\n", "euc-jp", "base64"),
    }
    m = EmailMessage()
    m["From"] = "taro@example.com"
    m["Subject"] = "parts"
    m["Message-ID"] = "<parts@example.com>"
    m.set_content("preamble holder")
    m.clear_content()
    m.make_mixed()
    for number in ("1.1", "1.2", "1.3"):
        text, charset, cte = texts[number]
        part = EmailMessage()
        part.set_content(text, charset=charset, cte=cte)
        m.attach(part)
    m.add_attachment(gif, maintype="image", subtype="gif", filename="a.gif")
    m.add_attachment(blob, maintype="application", subtype="octet-stream", filename="data.bin")
    m.add_attachment(jpeg, maintype="image", subtype="jpeg", filename="b.jpg")
    raw = m.as_bytes()
    parts, out = render("multipart", raw)
    want = ["-", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6"]
    check(sorted(parts) == want, "part numbers %s" % sorted(parts))
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    decoded = [p for p in parsed.iter_parts()]
    for i, number in enumerate(want[1:]):
        if number not in parts:
            continue
        p = decoded[i]
        if p.get_content_maintype() == "text":
            check(parts[number]["body"] == sjis_crlf(p.get_content()),
                  "text part %s: %r" % (number, parts[number]["body"][:80]))
        else:
            check(parts[number]["body"] == p.get_content(), "binary part %s differs from python" % number)
            check(parts[number]["name"] == p.get_filename(), "name of %s" % number)
    # munpack writes the attachments under their names.
    unpacked = os.path.join(work, "munpack")
    os.makedirs(unpacked, exist_ok=True)
    subprocess.run(["munpack", "-q", "-C", unpacked, os.path.join(work, "multipart.eml")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for number, fname in (("1.4", "a.gif"), ("1.5", "data.bin"), ("1.6", "b.jpg")):
        got = open(os.path.join(unpacked, fname), "rb").read()
        check(parts.get(number, {}).get("body") == got, "part %s differs from munpack" % number)

    # A plain article holding a uuencoded block: text, the block, text, and the whole as part 1.
    uu = subprocess.run(["uuencode", "blob.bin"], input=blob, check=True, capture_output=True).stdout
    raw = (b"From: jiro@example.com\nSubject: uu\nMessage-ID: <uu@example.com>\n\nbefore\n" + uu + b"after\n")
    parts, out = render("uu", raw)
    check(sorted(parts) == ["-", "1", "1.1", "1.2", "1.3"], "uu part numbers %s" % sorted(parts))
    check(parts.get("1.2", {}).get("body") == blob, "uudecoded part differs")
    check(parts.get("1.2", {}).get("name") == "blob.bin", "uu name")
    main = parts["-"]["body"].decode("cp932")
    check("x-uuencode" in main and "blob.bin" in main, "uu part table")
    check("before" in main and "after" in main, "text around the block")

    # Without MIME fields the text is part 1.1 inside the wrapper; part 1 holds that HTML.
    raw = b"From: a@example.com\nSubject: plain\n\nline one\nline two\n"
    parts, out = render("plain", raw)
    check(sorted(parts) == ["-", "1", "1.1"], "plain part numbers %s" % sorted(parts))
    check(parts["1.1"]["body"] == b"<!--hr--><br><pre>line one\r\nline two</pre><br>", "plain part 1.1 %r"
          % parts["1.1"]["body"])
    check(parts["-"]["body"] == parts["1"]["body"] + b"\r\n", "main body is part 1 and CR LF")


ALLOWED = {"html", "head", "meta", "body", "table", "tr", "td", "b", "a", "p", "br", "pre", "center", "img"}


class Tags(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.text, self.bad = [], [], []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        for name, value in attrs:
            if name.startswith("on") or (name in ("href", "src") and not value.startswith("news:")):
                self.bad.append((tag, name, value))
            if name in ("href", "src") and any(c in value for c in "<>\" "):
                self.bad.append((tag, name, value))

    def handle_endtag(self, tag):
        self.tags.append("/" + tag)

    def handle_data(self, data):
        self.text.append(data)


def hostile_case():
    body = b"hello\n</PLAINTEXT><script>alert(3)</script>\n<b>bold</b> & \"q\"\n"
    articles = {
        "typed": (b"From: <script>alert(0)</script>@x\nSubject: <script>alert(1)</script>\n"
                  b"Message-ID: <x\"><img src=x onerror=alert(2)>@y>\n"
                  b"References: <a\"b@c> <d@e>\n"
                  b"Newsgroups: fj.test,\"><script>x</script>\n"
                  b"Content-Type: text/plain; name=\"<img src=x>\"\n"
                  b"Content-Disposition: inline; filename=\"\\\"><script>\"\n"
                  b"Content-Transfer-Encoding: <b>7bit\n"
                  b"X-Other: <iframe>\n\n" + body),
        "untyped": b"Subject: <i>plain</i>\nMessage-ID: <\"><script>@z>\n\n" + body,
        "html": (b"Subject: html part\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=BB\n\n"
                 b"preamble <script>p</script>\n--BB\nContent-Type: text/html\n\n<script>alert(4)</script>\n"
                 b"--BB\nContent-Type: text/plain\n\n</plaintext><script>alert(5)</script>\n--BB--\n"),
    }
    for name, raw in articles.items():
        parts, out = render("hostile-" + name, raw)
        page = open(os.path.join(out, "article.html"), "rb").read().decode("cp932")
        t = Tags()
        t.feed(page)
        t.close()
        opened = {x for x in t.tags if not x.startswith("/")}
        check(opened <= ALLOWED, "%s: unexpected tags %s" % (name, sorted(opened - ALLOWED)))
        check(not t.bad, "%s: unsafe attributes %s" % (name, t.bad))
        text = "".join(t.text)
        if not shown and name != "untyped":
            check("Part 1" in page, "%s: the text part is not linked" % name)
        elif name != "html":
            check("</PLAINTEXT><script>alert(3)</script>" in text, "%s: the text is not shown as text" % name)
        else:
            check("</plaintext><script>alert(5)</script>" in text, "html: the plain part is not shown as text")
            check("<script>p</script>" in text, "html: the preamble is not shown as text")
            check("alert(4)" not in page, "html: the HTML part was inlined")
        check("<script>alert(1)</script>" in text or name != "typed", "typed: the subject is not text")


def compose_case():
    text = "本文です\n.dot line\n..two dots\n"
    rnd = random.Random(3)
    jpeg = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(rnd.randrange(256) for _ in range(1000))
    paths = []
    with open(os.path.join(work, "text.txt"), "wb") as f:
        f.write(text.encode("cp932"))
    for name in ("a.jpg", "写真.jpg"):
        p = os.path.join(work, name)
        with open(p, "wb") as f:
            f.write(jpeg)
        paths.append(p)
    run = subprocess.run([tool, "compose", os.path.join(work, "text.txt")] + paths, check=True, capture_output=True)
    posting = run.stdout
    check(posting.endswith(b"\r\n.\r\n"), "end line")
    lines = posting[:-5].split(b"\r\n")
    check(all(not (l.startswith(b".") and not l.startswith(b"..")) for l in lines), "a line with one leading dot")
    raw = b"\r\n".join(l[1:] if l.startswith(b".") else l for l in lines)
    check(b"=?ISO-2022-JP?B?" in raw, "no encoded word for the Japanese name")
    m = email.message_from_bytes(raw, policy=email.policy.default)
    parts = list(m.iter_parts())
    check(len(parts) == 3, "parts %d" % len(parts))
    if len(parts) == 3:
        check(parts[0].get_content().replace("\r\n", "\n") == text, "text %r" % parts[0].get_content())
        for p, name in zip(parts[1:], ("a.jpg", "写真.jpg")):
            check(p.get_content_type() == "image/jpeg", "type %s" % p.get_content_type())
            check(p.get_content() == jpeg, "%s differs" % name)
            check(p.get_filename() == name, "name %r" % p.get_filename())
            body = p.get_payload(decode=False).split("\r\n")
            body = [l for l in body if l]
            check(all(len(l) == 72 for l in body[:-1]) and len(body[-1]) <= 72, "Base64 lines are not 72 wide")


{"parts": parts_case, "hostile": hostile_case, "compose": compose_case}[what]()
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
