#!/usr/bin/python3
"""Pairs whose combined magnitude lies on a rounding tie of thousandths, with the result of the
relation computed independently of rimag: Python's gmpy2 (MPFR) at 256 bits for each power of
ten and each logarithm, each rounded once to the nearest double, every other step in Python's
double arithmetic, in the relation's order:
    c = (ln(10^(-0.4 m1) + 10^(-0.4 m2)) / ln 10) / -0.4, rounded half up to thousandths.
The shapes: a magnitude with four decimals ending in 5 beside a second star 23 to 70 magnitudes
fainter, as the first star or the second. Each row also says whether this machine's C library
(through Python's math.pow and math.log) gives another thousandth, the rows where the old,
library-bound relation differed.

    tools/tie_cases.py [COUNT] [SEED]     prints COUNT rows as CSV: m1,m2,combined,library
"""
import math
import random
import sys

import gmpy2
from gmpy2 import mpfr

gmpy2.get_context().precision = 256


def round_thousandths(c):
    return math.floor(c * 1000 + 0.5) / 1000


def reference(m1, m2):
    p1 = float(gmpy2.exp10(mpfr(-0.4 * m1)))
    p2 = float(gmpy2.exp10(mpfr(-0.4 * m2)))
    ln_ten = float(gmpy2.log(mpfr(10)))
    return round_thousandths(float(gmpy2.log(mpfr(p1 + p2))) / ln_ten / -0.4)


def library(m1, m2):
    total = math.pow(10, -0.4 * m1) + math.pow(10, -0.4 * m2)
    return round_thousandths(math.log(total) / math.log(10) / -0.4)


def tie_pair(rng):
    bright = f"{rng.randint(-20000, 250000) / 1000:.3f}5"
    faint = f"{float(bright) + rng.uniform(23, 70):.2f}"
    return (bright, faint) if rng.random() < 0.5 else (faint, bright)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 20261218)
    print("m1,m2,combined,library")
    for _ in range(count):
        t1, t2 = tie_pair(rng)
        m1, m2 = float(t1), float(t2)
        expected = reference(m1, m2)
        print(f"{t1},{t2},{expected!r},{'differs' if library(m1, m2) != expected else 'same'}")


if __name__ == "__main__":
    main()
