#!/usr/bin/python3
# Cases for the number and date recognisers written by independent peers: number words from
# num2words, roman numerals from roman, dates from the standard calendar.
# Output lines: kind TAB words TAB value TAB ordinal-flag (kind "number" or "date").
import datetime
import random

import roman
from num2words import num2words


def words(text):
    # One word per number word: hyphens and commas of the written form are spaces here.
    return " ".join(text.replace("-", " ").replace(",", " ").split())


def emit(kind, text, value, ordinal=0):
    print(f"{kind}\t{text}\t{value}\t{ordinal}")


rng = random.Random(1997)
numbers = list(range(1, 1201)) + [rng.randrange(1, 4_000_000_000) for _ in range(400)]
numbers += [10**k for k in range(3, 10)] + [1001, 1100, 101000, 1000005, 123456789]
for n in numbers:
    emit("number", words(num2words(n)), n)
    emit("number", str(n), n)
for n in list(range(1, 150)) + [rng.randrange(150, 1_000_000) for _ in range(100)]:
    emit("number", words(num2words(n, to="ordinal")), n, 1)
    emit("number", num2words(n, to="ordinal_num"), n, 1)
for n in range(2, 21):
    emit("number", roman.toRoman(n).lower(), n, 1)

start = datetime.date(1901, 1, 1)
for _ in range(400):
    d = start + datetime.timedelta(days=rng.randrange(0, 365 * 198))
    value = d.year * 10000 + d.month * 100 + d.day
    month, mon = d.strftime("%B").lower(), d.strftime("%b").lower()
    weekday = d.strftime("%A").lower()
    emit("date", f"{month} {d.day} , {d.year}", value)
    emit("date", f"{weekday} , {mon} {d.day} {d.year}", value)
    emit("date", f"{d.day} {month} {d.year}", value)
    emit("date", f"{d.year} / {d.month} / {d.day}", value)
    emit("date", f"{d.day} / {d.month} / {d.year}" if d.day > 12 else f"{d.month} / {d.day} / {d.year}", value)
    if 1932 <= d.year <= 1999:
        yy = d.year % 100
        emit("date", f"{d.day}{mon}{yy}", value)
        emit("date", f"{mon} {d.day} {yy}", value)
        emit("date", f"{d.month} / {d.day} / {yy:02d}", value)
    emit("date", f"{month} {d.year}", d.year * 10000 + d.month * 100)
    emit("date", f"{mon} {d.day}", d.month * 100 + d.day)
