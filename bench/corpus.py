"""The Japanese man pages (manpages-ja) as benchmark text, shared by bench/build/run and
bench/compare.

    python3 bench/corpus.py WORK [PAGES] [DEFINITION]

writes into WORK: std.sjis (one CP932 file of report-format documents, the roff requests
stripped), utf8/NNNNN.txt (the same texts one file each, for omindex), load.json (one groonga
load) and count (the number of documents). PAGES limits the pages taken (0: all); DEFINITION
is copied to WORK/stdfscan.def for ovbuild.
"""
import gzip
import json
import pathlib
import re
import shutil
import sys

MARKUP = re.compile(r'^(REPORT|END REPORT|TITLE:|BY:|TEXT:)')


def pages(limit=0):
    """(title, body) of each man page that decodes as UTF-8, in file order."""
    files = sorted(p for p in pathlib.Path('/usr/share/man/ja').rglob('*') if p.is_file())
    if limit > 0:
        files = files[:limit]
    for p in files:
        try:
            raw = gzip.open(p).read() if p.suffix == '.gz' else p.read_bytes()
            text = raw.decode('utf-8')
        except Exception:
            continue
        lines = [l for l in text.splitlines() if not l.startswith(('.', "'"))]
        # A line that looks like the report markup would start a field of its own.
        body = '\n'.join(' ' + l if MARKUP.match(l) else l for l in lines if l.strip())
        body = re.sub(r'\n{2,}', '\n', body).strip()
        if body:
            yield p.name.split('.')[0], body


def prepare(work, limit=0, definition=None):
    work = pathlib.Path(work)
    (work / 'utf8').mkdir(parents=True, exist_ok=True)
    docs, sjis, records = 0, [], []
    for title, body in pages(limit):
        sjis.append('REPORT\nTITLE: %s\nTEXT: %s\nEND REPORT\n' % (title, body))
        (work / 'utf8' / ('%05d.txt' % docs)).write_text(title + '\n' + body + '\n', encoding='utf-8')
        records.append({'_key': str(docs), 'title': title, 'body': body})
        docs += 1
    (work / 'std.sjis').write_bytes(''.join(sjis).encode('cp932', errors='replace'))
    if definition:
        shutil.copy(definition, work / 'stdfscan.def')
    (work / 'load.json').write_text(json.dumps(records, ensure_ascii=False), encoding='utf-8')
    (work / 'count').write_text(str(docs))
    return docs


if __name__ == '__main__':
    prepare(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0, sys.argv[3] if len(sys.argv) > 3 else None)
