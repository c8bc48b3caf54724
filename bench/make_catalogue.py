#!/usr/bin/env python3
"""Writes a pair catalogue of typical magnitudes: make_catalogue.py ROWS [--ties N] > pairs.csv.
Half the rows give B for star 1, the other half for star 2; the other star has B missing.

With --ties N, N rows whose combined V and B lie on rounding ties of thousandths are mixed in,
one after each typical row while both last: one star has a V with four decimals ending in 5
(20.1425), the other is 23 to 70 magnitudes fainter, so that the sum of their powers differs
from the bright star's alone only far below a thousandth; the bright star is star 1 or star 2
at random. These rows decide whether two builds round alike. Both kinds are the same for
every run: the typical rows keep their sequence with or without --ties."""
import argparse
import random
import sys

parser = argparse.ArgumentParser()
parser.add_argument("rows", type=int, nargs="?", default=1000000)
parser.add_argument("--ties", type=int, default=0)
args = parser.parse_args()


def typical_rows(rows):
    random.seed(20261218)
    for i in range(rows):
        v1, v2 = random.uniform(6, 14), random.uniform(6, 14)
        bv1, bv2 = random.uniform(-0.3, 1.8), random.uniform(-0.3, 1.8)
        b1 = "" if i % 2 else "%.2f" % (v1 + bv1)
        b2 = "%.2f" % (v2 + bv2) if i % 2 else ""
        yield "HD %d,%.2f,%s,%.2f,%.2f,%s,%.2f\n" % (100000 + i, v1, b1, bv1, v2, b2, bv2)


def tie_rows(rows):
    tie_random = random.Random(20261219)
    for i in range(rows):
        # 0.0005 to 25.9995 in steps of 0.001, written exactly with four decimals.
        whole, tenths_of_thousandths = divmod(10 * tie_random.randrange(26000) + 5, 10000)
        bright = "%d.%04d" % (whole, tenths_of_thousandths)
        faint = "%.2f" % (float(bright) + tie_random.uniform(23, 70))
        # B - V in hundredths keeps B = V + (B - V) on the same tie as V.
        bright_bv = "%.2f" % (tie_random.randrange(-30, 181) / 100)
        faint_bv = "%.2f" % (tie_random.randrange(-30, 181) / 100)
        stars = [(bright, bright_bv), (faint, faint_bv)]
        if tie_random.getrandbits(1):
            stars.reverse()
        (v1, bv1), (v2, bv2) = stars
        yield "TIE %d,%s,,%s,%s,,%s\n" % (i, v1, bv1, v2, bv2)


out = sys.stdout
out.write("name,V1,B1,B-V1,V2,B2,B-V2\n")
typical, ties = typical_rows(args.rows), tie_rows(args.ties)
for row in typical:
    out.write(row)
    out.write(next(ties, ""))
for row in ties:
    out.write(row)
