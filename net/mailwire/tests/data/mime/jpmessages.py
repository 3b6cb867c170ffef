#!/usr/bin/python3
# Writes a set of Japanese messages into a folder, as Japanese mail programs send them:
# ISO-2022-JP, Shift_JIS, EUC-JP and UTF-8 bodies, encoded-word subjects (B and Q, split
# over folded lines), file names as encoded-words and as RFC 2231 parameters (one piece and
# continued), attachments in Base64 and quoted-printable, nested multiparts and a forwarded
# message.
import base64
import os
import quopri
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

SUBJECT = '会議の議事録と資料について（第二回）'
BODY = '皆様\nお疲れ様です。本日の会議の議事録を添付します。\nよろしくお願いします。\n'
PDF = b'%PDF-1.4\n' + bytes(range(256)) * 3 + b'\n%%EOF\n'


def words(text, charset, kind='B', per=8):
    # An encoded-word per few characters, folded onto continuation lines.
    parts = [text[i:i + per] for i in range(0, len(text), per)]
    enc = []
    for p in parts:
        raw = p.encode(charset)
        if kind == 'B':
            enc.append('=?%s?B?%s?=' % (charset, base64.b64encode(raw).decode()))
        else:
            q = quopri.encodestring(raw, header=True).decode().replace('\n', '')
            enc.append('=?%s?Q?%s?=' % (charset, q))
    return '\r\n '.join(enc)


def header(subject, extra=''):
    return ('From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\r\n'
            'To: suzuki@example.jp\r\n'
            'Subject: %s\r\n'
            'Date: Mon, 3 Feb 2003 10:00:00 +0900\r\n'
            'MIME-Version: 1.0\r\n%s' % (subject, extra))


def b64(data):
    text = base64.b64encode(data).decode()
    return '\r\n'.join(text[i:i + 72] for i in range(0, len(text), 72)) + '\r\n'


def crlf(text):
    return text.replace('\n', '\r\n')


def write(name, text):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(text if isinstance(text, bytes) else text.encode('ascii'))


def plain(name, charset, cte, subject_kind='B', subject_charset='ISO-2022-JP'):
    body = crlf(BODY).encode(charset)
    if cte == 'base64':
        body = b64(body).encode()
    elif cte == 'quoted-printable':
        body = quopri.encodestring(body).replace(b'\n', b'\r\n')
    head = header(words(SUBJECT, subject_charset, subject_kind),
                  'Content-Type: text/plain; charset=%s\r\nContent-Transfer-Encoding: %s\r\n\r\n' % (charset, cte))
    write(name, head.encode() + body)


plain('jp01-jis.eml', 'ISO-2022-JP', '7bit')
plain('jp02-sjis-b64.eml', 'Shift_JIS', 'base64', 'B', 'Shift_JIS')
plain('jp03-euc-8bit.eml', 'EUC-JP', '8bit', 'Q', 'EUC-JP')
plain('jp04-utf8-qp.eml', 'UTF-8', 'quoted-printable', 'B', 'UTF-8')


def mixed(name, disposition, body_charset='ISO-2022-JP'):
    head = header(words(SUBJECT, 'ISO-2022-JP'),
                  'Content-Type: multipart/mixed; boundary="----=_NextPart_000_0001"\r\n\r\n')
    text = ('This is a multi-part message in MIME format.\r\n\r\n'
            '------=_NextPart_000_0001\r\n'
            'Content-Type: text/plain; charset=%s\r\n'
            'Content-Transfer-Encoding: 7bit\r\n\r\n' % body_charset).encode()
    text += crlf(BODY).encode(body_charset)
    text += ('\r\n------=_NextPart_000_0001\r\n'
             'Content-Type: application/pdf\r\n'
             'Content-Transfer-Encoding: base64\r\n'
             '%s\r\n\r\n' % disposition).encode()
    text += b64(PDF).encode()
    text += b'\r\n------=_NextPart_000_0001--\r\n'
    write(name, head.encode() + text)


FILE = '議事録.pdf'
jis_word = '=?ISO-2022-JP?B?%s?=' % base64.b64encode(FILE.encode('iso-2022-jp')).decode()
mixed('jp05-name-word.eml', 'Content-Disposition: attachment;\r\n filename="%s"' % jis_word)
pct = ''.join('%%%02X' % c for c in FILE.encode('iso-2022-jp'))
mixed('jp06-name-2231-jis.eml', "Content-Disposition: attachment;\r\n filename*=ISO-2022-JP''%s" % pct)
pct8 = ''.join('%%%02X' % c for c in FILE.encode('utf-8'))
mixed('jp07-name-2231-cont.eml',
      "Content-Disposition: attachment;\r\n filename*0*=UTF-8''%s;\r\n filename*1*=%s" % (pct8[:18], pct8[18:]))
sjis_word = '=?Shift_JIS?B?%s?=' % base64.b64encode(FILE.encode('shift_jis')).decode()
mixed('jp08-name-ctype.eml', 'Content-Disposition: attachment', 'Shift_JIS')
# jp08: the name only on the Content-Type line
with open(os.path.join(out, 'jp08-name-ctype.eml'), 'rb') as f:
    data = f.read()
data = data.replace(b'Content-Type: application/pdf\r\n',
                    ('Content-Type: application/pdf;\r\n name="%s"\r\n' % sjis_word).encode())
write('jp08-name-ctype.eml', data)

# Alternative text and HTML inside a mixed message with a forwarded message.
html = '<html><body><p>%s</p></body></html>\n' % BODY.replace('\n', '<br>')
inner = (header(words('転送：' + SUBJECT, 'ISO-2022-JP'),
                'Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n').encode()
         + crlf(BODY).encode('iso-2022-jp'))
text = header(words(SUBJECT, 'UTF-8'), 'Content-Type: multipart/mixed; boundary=OUTER\r\n\r\n').encode()
text += (b'--OUTER\r\nContent-Type: multipart/alternative; boundary=INNER\r\n\r\n'
         b'--INNER\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n'
         + b64(crlf(BODY).encode()).encode()
         + b'\r\n--INNER\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n'
         + quopri.encodestring(crlf(html).encode()).replace(b'\n', b'\r\n')
         + b'\r\n--INNER--\r\n\r\n--OUTER\r\nContent-Type: message/rfc822\r\n\r\n' + inner
         + b'\r\n--OUTER--\r\n')
write('jp09-alt-forward.eml', text)
