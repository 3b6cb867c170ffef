"""Known-item retrieval on manpages-ja: the suite's box beside Groonga and Xapian.

Each page's NAME line gives the query (the text after " - "); the page without its NAME
section is the only right answer. The same CP932-clean texts go to every engine.
"""
import argparse
import concurrent.futures
import gzip
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

TEXT_MACROS = {'B', 'I', 'BR', 'RB', 'IR', 'RI', 'BI', 'IB', 'SM', 'SB', 'SS', 'SH', 'TP', 'IP',
               'Nm', 'Nd', 'Ar', 'Fl', 'Cm', 'Pa', 'Sh', 'Ss', 'Xr', 'Em', 'Sy', 'Dq', 'Ql', 'Op'}
NAME_HEADINGS = {'名前', 'NAME', '名称'}


def unescape(s):
    s = re.sub(r'\\f(\(..|\[[^]]*\]|.)', '', s)
    s = re.sub(r'\\s[-+]?\d', '', s)
    s = re.sub(r'\\\*(\(..|\[[^]]*\]|.)', '', s)
    s = re.sub(r'\\\((em|en|hy|mi)', '-', s)
    s = re.sub(r'\\\(..', ' ', s)
    s = re.sub(r'\\\[[^]]*\]', ' ', s)
    s = s.replace('\\-', '-').replace('\\&', '').replace('\\e', '\\').replace('\\ ', ' ')
    s = s.replace('\\c', '').replace('\\/', '').replace('\\,', '').replace('\\|', '').replace('\\^', '')
    s = s.replace('\\\\', '\\')
    return s


def macro_text(line):
    parts = line[1:].strip().split(None, 1)
    if not parts or parts[0] not in TEXT_MACROS:
        return None
    rest = parts[1] if len(parts) > 1 else ''
    return unescape(rest.replace('"', ''))


def parse_page(raw):
    """(query, body) of one page, or None."""
    lines = raw.splitlines()
    if any(l.startswith('.so ') for l in lines[:5]):
        return None
    out, name, in_name = [], [], False
    for line in lines:
        if line.startswith(('.\\"', "'\\\"", '.\\}')):
            continue
        heading = None
        if line.startswith(('.SH', '.Sh')):
            heading = unescape(line[3:].strip().strip('"')).strip()
        if heading is not None:
            in_name = heading in NAME_HEADINGS or heading.upper() == 'NAME'
            if not in_name:
                out.append(heading)
            continue
        text = macro_text(line) if line.startswith(('.', "'")) else unescape(line)
        if line.startswith('.Nd') and in_name:
            name.append('- ' + (text or ''))
            continue
        if text is None:
            continue
        (name if in_name else out).append(text)
    joined = ' '.join(name)
    cut = joined.find(' - ')
    if cut < 0:
        return None
    query = re.sub(r'\s+', ' ', joined[cut + 3:]).strip()
    body = '\n'.join(l for l in (x.strip() for x in out) if l)
    if not query or not body:
        return None
    return query, body


def cp932_clean(s):
    return s.encode('cp932', errors='replace').decode('cp932')


def collect(man, limit):
    pages = []
    for p in sorted(man.rglob('*')):
        if not p.is_file() or p.is_symlink():
            continue
        try:
            raw = (gzip.open(p).read() if p.suffix == '.gz' else p.read_bytes()).decode('utf-8')
        except Exception:
            continue
        got = parse_page(raw)
        if not got:
            continue
        query, body = (cp932_clean(x) for x in got)
        pages.append({'name': str(p.relative_to(man)), 'query': query, 'body': body})
        if limit and len(pages) >= limit:
            break
    return pages


def metrics(ranked, right):
    """MRR@10, success@1, success@10, empty answers over all queries."""
    rr = s1 = s10 = empty = 0
    for hits, want in zip(ranked, right):
        if not hits:
            empty += 1
        top = hits[:10]
        if want in top:
            r = top.index(want) + 1
            rr += 1.0 / r
            s1 += r == 1
            s10 += 1
    n = max(1, len(right))
    return rr / n, s1 / n, s10 / n, empty


# The suite: a box built by LWDBBLDJ through a source list, queried through the server.

def build_box(bodies, work, bin_dir):
    """A box of the texts built by LWDBBLDJ through a source list: (database, environment)."""
    docs, box = work / 'docs', work / 'box'
    docs.mkdir()
    box.mkdir()
    for i, body in enumerate(bodies):
        (docs / ('p%05d.txt' % i)).write_bytes((body + '\n').encode('cp932'))
    env = dict(os.environ, PELLUCRANE_HOME=str(work / 'home'))
    (work / 'home').mkdir()
    run = lambda *a, **k: subprocess.run(a, env=env, check=True, capture_output=True, **k)
    run(str(bin_dir / 'regsvr'), '/s', str(bin_dir / 'filestore.so'))
    run(str(bin_dir / 'regsvr'), '/s', str(bin_dir / 'vixsession.so'))
    run(str(bin_dir / 'regtool'), 'set', 'HKLM\\SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\CLSID', '', 'sz',
        '{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}')
    run(str(bin_dir / 'regtool'), 'set', 'HKLM\\SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText', '1', 'sz', 'txt')
    (box / 'stdfscan.def').write_text(
        'DEFINE "<!DOCTYPE PLDATA>" {\n  StartDocument "<doc>" EndDocument "</doc>"\n'
        '  Title "<title>" Body "<body>" au "<au>"\n  _url "<_url>" /ATOMIZEDSTRING\n'
        '  _size "<_size>" /INTEGER\n  _lastsavedtm "<_lastsavedtm>" /INTEGER\n'
        '  protocol "<protocol>" host "<host>" file "<file>" createddate "<createddate>" dt "<dt>" /SKIPNUMBERS\n}\n')
    # No "Lexicons": the edition's core lexicon. For comparisons, QUALITY_LEXICONS names other
    # lexicons and QUALITY_DATA a folder of language files taken before the suite's.
    data = [str(box)] + ([os.environ['QUALITY_DATA']] if os.environ.get('QUALITY_DATA') else []) + [str(bin_dir)]
    prefs = 'DataPath "%s"\n' % ';'.join(data)
    if os.environ.get('QUALITY_LEXICONS'):
        prefs += 'Lexicons %s\n' % os.environ['QUALITY_LEXICONS']
    (box / 'ovprefs').write_text(prefs)
    db = box / 'manpages'
    (box / 'list').write_text('%s\nfile:///%s\tTRUE\n' % (db, docs))
    built = subprocess.run([str(bin_dir / 'LWDBBLDJ'), '/s', 'build2', 'list'], cwd=box, env=env,
                           capture_output=True)
    if built.returncode != 100:
        raise RuntimeError('LWDBBLDJ ended with %d: %s' % (built.returncode, built.stderr.decode(errors='replace')))
    return db, env


def ask_box(db, env, bin_dir, queries, count=10):
    """Each query's hits (document numbers, best first) through the server (vixquery)."""
    def ask(query):
        r = subprocess.run([str(bin_dir / 'vixquery'), '--count', str(count), '--db', str(db), '--', query], env=env,
                           capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError('vixquery failed on %r: %s' % (query, r.stderr))
        hits = []
        for line in r.stdout.splitlines():
            cells = line.split('\t')
            if len(cells) == 4 and cells[0].isdigit():
                m = re.search(r'p(\d{5})\.txt', cells[3])
                hits.append(int(m.group(1)) if m else -1)
        return hits

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(ask, queries))


def suite(pages, work, bin_dir):
    db, env = build_box([p['body'] for p in pages], work, bin_dir)
    return ask_box(db, env, bin_dir, [p['query'] for p in pages])


# Groonga with TokenMecab: the query's own tokens joined by OR, ranked by TF-IDF.

def groonga_quote(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def groonga_lines(db, commands):
    r = subprocess.run(['groonga', str(db)], input=''.join(commands), capture_output=True, text=True, check=True)
    return r.stdout.splitlines()


def groonga(pages, work):
    return groonga_ask([p['body'] for p in pages], [p['query'] for p in pages], work)


def groonga_ask(bodies, queries, work, limit=10):
    """Each query's hits (document numbers) in a Groonga table of the bodies."""
    db = work / 'groonga' / 'db'
    db.parent.mkdir()
    schema = ('table_create Pages TABLE_HASH_KEY ShortText\n'
              'column_create Pages body COLUMN_SCALAR LongText\n'
              'table_create Terms TABLE_PAT_KEY ShortText --default_tokenizer TokenMecab --normalizer NormalizerAuto\n'
              'column_create Terms pages_body COLUMN_INDEX|WITH_POSITION Pages body\n')
    subprocess.run(['groonga', '-n', str(db)], input=schema, capture_output=True, text=True, check=True)
    records = [{'_key': str(i), 'body': b} for i, b in enumerate(bodies)]
    groonga_lines(db, ['load --table Pages\n', json.dumps(records, ensure_ascii=False) + '\n'])
    tokenized = groonga_lines(db, ['tokenize TokenMecab %s NormalizerAuto\n' % groonga_quote(q) for q in queries])
    selects = []
    for line in tokenized:
        tokens = [t['value'] for t in json.loads(line)[1]]
        words = [w for w in dict.fromkeys(tokens) if w.strip()]
        query = ' OR '.join(groonga_quote(w) for w in words) or '""'
        selects.append('select Pages --match_columns "scorer_tf_idf(body)" --query %s '
                       '--output_columns _key --sort_keys -_score --limit %d\n' % (groonga_quote(query), limit))
    ranked = []
    for line in groonga_lines(db, selects):
        reply = json.loads(line)
        if reply[0][0] != 0:
            ranked.append([])
            continue
        rows = reply[1][0][2:]
        ranked.append([int(r[0]) for r in rows])
    return ranked


# Xapian with CJK n-grams: omindex over the texts, quest with the query as typed.

def xapian(pages, work):
    docs, db = work / 'xapian-docs', work / 'xapian'
    docs.mkdir()
    for i, p in enumerate(pages):
        (docs / ('p%05d.txt' % i)).write_text(p['body'] + '\n', encoding='utf-8')
    env = dict(os.environ, XAPIAN_CJK_NGRAM='1')
    subprocess.run(['omindex', '--db', str(db), '--url', '/', str(docs)], env=env, capture_output=True, check=True)

    def ask(query):
        r = subprocess.run(['quest', '-d', str(db), '-m', '10', '--', query], env=env, capture_output=True, text=True)
        return [int(m.group(1)) for m in re.finditer(r'url=/p(\d{5})\.txt', r.stdout)]

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(ask, [p['query'] for p in pages]))


# The queries that must not go unanswered: one of their MeCab content words occurs in the corpus.

def answerable(pages):
    r = subprocess.run(['mecab'], input=''.join(p['query'] + '\n' for p in pages), capture_output=True, text=True,
                       check=True)
    corpus = '\n'.join(p['body'] for p in pages)
    out, words = [], []
    for line in r.stdout.splitlines():
        if line == 'EOS':
            out.append(any(w in corpus for w in words))
            words = []
            continue
        surface, _, features = line.partition('\t')
        f = features.split(',')
        content = f[0] in ('名詞', '動詞', '形容詞') and f[1] not in ('非自立', '接尾', '代名詞', '数')
        if content:
            words.append(surface)
    return out


def arguments():
    """The pages, the work folder and the programs' folder that the command line names."""
    a = argparse.ArgumentParser()
    a.add_argument('--bin', required=True)
    a.add_argument('--work', required=True)
    a.add_argument('--pages', type=int, default=0)
    a.add_argument('--man', default='/usr/share/man/ja')
    o = a.parse_args()
    return collect(pathlib.Path(o.man), o.pages), pathlib.Path(o.work), pathlib.Path(o.bin)


def main():
    pages, work, bin_dir = arguments()
    must = answerable(pages)
    right = list(range(len(pages)))
    print('pages: %d, queries that must be answered: %d' % (len(pages), sum(must)))
    print('%-22s %7s %7s %7s %7s %10s' % ('engine', 'MRR@10', 'S@1', 'S@10', 'empty', 'empty(must)'))
    engines = [('LWDBBLDJ+server', lambda: suite(pages, work, bin_dir))]
    engines.append(('Groonga TokenMecab', lambda: groonga(pages, work)) if shutil.which('groonga') else
                   ('Groonga TokenMecab', None))
    engines.append(('Xapian CJK n-gram', lambda: xapian(pages, work)) if shutil.which('omindex') else
                   ('Xapian CJK n-gram', None))
    failed = False
    for name, run in engines:
        if run is None:
            print('%-22s not installed' % name)
            continue
        try:
            ranked = run()
        except Exception as e:  # one engine's failure does not hide the others' figures
            print('%-22s failed: %s' % (name, e))
            failed = True
            continue
        mrr, s1, s10, empty = metrics(ranked, right)
        empty_must = sum(1 for hits, m in zip(ranked, must) if m and not hits)
        print('%-22s %7.4f %7.4f %7.4f %7d %10d' % (name, mrr, s1, s10, empty, empty_must))
        sys.stdout.flush()
        if name.startswith('LWDBBLDJ') and os.environ.get('QUALITY_RANKS'):
            # Each query's rank of its page (0: not in the top ten), to compare two runs.
            with open(os.environ['QUALITY_RANKS'], 'w') as f:
                for i, (hits, p) in enumerate(zip(ranked, pages)):
                    f.write('%d\t%d\t%s\t%s\n' % (i, hits[:10].index(i) + 1 if i in hits[:10] else 0, p['name'], p['query']))
        if name.startswith('LWDBBLDJ') and os.environ.get('QUALITY_MISSES'):
            with open(os.environ['QUALITY_MISSES'], 'w') as f:
                for i, (hits, p) in enumerate(zip(ranked, pages)):
                    if i not in hits[:10]:
                        f.write('%d\t%s\t%s\t%s\n' % (i, p['name'], p['query'], hits[:3]))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
