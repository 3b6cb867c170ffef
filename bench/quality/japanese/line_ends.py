"""Recall across line ends: the same Japanese texts unwrapped and hard-wrapped, each word that
a wrapped line begins with (or that a line end cuts) asked of both boxes.

The texts are the manual pages of the known-item set, each source line one line (unwrapped);
the wrapped copy breaks every line at 40 to 70 columns (two for a wide character), as a plain
wrapper does: anywhere in Japanese, before a Latin word that would not fit, dropping the blank
where it breaks. A word is a content noun of MeCab's reading of the unwrapped text (two
characters or more). For each word and each document where a wrapped line begins with it
("after") or cuts it ("across"), the document should be found in the wrapped box when the
unwrapped box finds it. Groonga with TokenMecab does the same on the same texts, as a peer.
"""
import subprocess
import sys

import known_items as ki

CONTENT_SKIP = {'非自立', '代名詞', '数', '接尾'}


def width(c):
    return 1 if ord(c) < 0x80 or 0xFF61 <= ord(c) <= 0xFF9F else 2


def wrap(line, columns):
    """The line's pieces and where in the line each piece after the first begins."""
    pieces, starts, cur, used, i = [], [], [], 0, 0
    while i < len(line):
        c = line[i]
        if used + width(c) > columns and cur:
            cut = len(cur)
            if c.isascii() and c.isalnum():
                # A Latin word goes to the next line whole when it fits there.
                k = len(cur)
                while k > 0 and cur[k - 1].isascii() and cur[k - 1].isalnum():
                    k -= 1
                if 0 < k < len(cur):
                    cut = k
            back = len(cur) - cut
            pieces.append(''.join(cur[:cut]).rstrip(' '))
            i -= back
            if c == ' ' and back == 0:
                i += 1  # the blank where it breaks is dropped
            starts.append(i)
            cur, used = [], 0
            continue
        cur.append(c)
        used += width(c)
        i += 1
    pieces.append(''.join(cur))
    return pieces, starts


def mecab_tokens(lines):
    """Per line: (start, end, surface, content) of each MeCab token, offsets in characters."""
    out = subprocess.run(['mecab'], input=''.join(l + '\n' for l in lines), capture_output=True, text=True,
                         check=True).stdout.splitlines()
    result, tokens, pos, li = [], [], 0, 0
    for row in out:
        if row == 'EOS':
            result.append(tokens)
            tokens, pos, li = [], 0, li + 1
            continue
        surface, _, features = row.partition('\t')
        f = features.split(',')
        line = lines[li]
        at = line.find(surface, pos)
        if at < 0:
            continue
        content = f[0] == '名詞' and len(f) > 1 and f[1] not in CONTENT_SKIP and len(surface) >= 2
        tokens.append((at, at + len(surface), surface, content))
        pos = at + len(surface)
    return result


def main():
    pages, work, bin_dir = ki.arguments()
    plain, wrapped = [], []
    cases = {'after': {}, 'across': {}}  # word -> set of documents
    for d, p in enumerate(pages):
        columns = 40 + (d * 7) % 31
        lines = p['body'].split('\n')
        plain.append(p['body'])
        out = []
        tokens = mecab_tokens(lines)
        for line, toks in zip(lines, tokens):
            pieces, starts = wrap(line, columns)
            out.extend(pieces)
            for b in starts:
                for s, e, surface, content in toks:
                    if not content:
                        continue
                    if s == b:
                        cases['after'].setdefault(surface, set()).add(d)
                    elif s < b < e:
                        cases['across'].setdefault(surface, set()).add(d)
        wrapped.append('\n'.join(out))
    words = sorted(set(cases['after']) | set(cases['across']))
    print('pages: %d, words after a line end: %d (%d pairs), words a line end cuts: %d (%d pairs)' % (
        len(pages), len(cases['after']), sum(map(len, cases['after'].values())), len(cases['across']),
        sum(map(len, cases['across'].values()))))

    def found_by(kind, bodies):
        sub = work / kind
        sub.mkdir()
        if kind.startswith('groonga'):
            return {w: set(h) for w, h in zip(words, ki.groonga_ask(bodies, words, sub, limit=len(bodies)))}
        db, env = ki.build_box(bodies, sub, bin_dir)
        return {w: set(h) for w, h in zip(words, ki.ask_box(db, env, bin_dir, words, count=len(bodies)))}

    print('%-22s %-7s %9s %13s %11s %9s' % ('engine', 'kind', 'pairs', 'found plain', 'missed', 'extra'))
    for engine in ('LWDBBLDJ+server', 'Groonga TokenMecab'):
        prefix = 'groonga-' if engine.startswith('Groonga') else 'suite-'
        if prefix == 'groonga-' and not ki.shutil.which('groonga'):
            print('%-22s not installed' % engine)
            continue
        unwrapped, wrapped_hits = found_by(prefix + 'plain', plain), found_by(prefix + 'wrapped', wrapped)
        for kind in ('after', 'across'):
            pairs = [(w, d) for w, ds in cases[kind].items() for d in ds]
            in_plain = [(w, d) for w, d in pairs if d in unwrapped[w]]
            missed = [(w, d) for w, d in in_plain if d not in wrapped_hits[w]]
            extra = sum(len(wrapped_hits[w] - unwrapped[w]) for w in cases[kind])
            print('%-22s %-7s %9d %13d %11d %9d' % (engine, kind, len(pairs), len(in_plain), len(missed), extra))
            if missed and engine.startswith('LWDBBLDJ') and ki.os.environ.get('QUALITY_MISSES'):
                with open(ki.os.environ['QUALITY_MISSES'] + '.' + kind, 'w') as f:
                    for w, d in missed:
                        f.write('%s\t%d\t%s\n' % (w, d, pages[d]['name']))
        sys.stdout.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
