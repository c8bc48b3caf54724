#!/usr/bin/env python3
"""The batch calculation written plainly with Python's csv module: the yardstick that
bench/batch_throughput times rimag-cli batch against. For typical pair catalogues it writes the
same cells as rimag-cli batch (it is kept for that comparison only, not used by the program)."""
import csv
import math
import sys


def number(text):
    text = text.strip()
    return 0.0 if text == "" else float(text)


def shown(x):
    text = repr(x)
    return text[:-2] if text.endswith(".0") else text


def column_text(x):
    text = "%.3f" % x
    text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def star(f, v, b, bv, r, i, ic236, icvi, rc, u):
    vv, bb, cc = number(f[v]), number(f[b]), number(f[bv])
    if bb == 0:
        f[r] = shown(vv - ((0.508 * cc) + 0.04))
        f[i] = shown(vv - ((0.9912 * cc) + 0.051))
        bb = cc + vv
        f[b] = shown(bb)
    else:
        cc = bb - vv
        f[bv] = shown(cc)
        f[r] = shown(vv - ((0.508 * cc) + 0.04))
        f[i] = shown(vv - ((0.9912 * cc) + 0.051))
    f[ic236] = shown(bb - (2.36 * cc))
    f[icvi] = shown((2 * vv) - bb)
    f[rc] = shown(vv - (0.5 * cc))
    ub = (-0.06 * cc) + 0.08
    if cc < 0:
        ub = (5.2 * cc) + 0.12
    if cc > 0.6:
        ub = (2 * cc) - 1.19
    f[u] = shown(ub + bb)


def combined(m1, m2):
    s = 10 ** (-0.4 * m1) + 10 ** (-0.4 * m2)
    c = (math.log(s) / math.log(10)) / -0.4
    return math.floor((c * 1000) + 0.5) / 1000


ROWS = [(1, 6, 11), (2, 7, 12), (4, 9, 13), (5, 10, 14), (17, 18, 19), (20, 21, 22), (23, 24, 25)]
OUT = [2, 3, 4, 5, 15, 17, 20, 23, 7, 8, 9, 10, 16, 18, 21, 24, 11, 12, 13, 14, 19, 22, 25]
NAMES = ["star1_B", "star1_BV", "star1_R", "star1_I", "star1_Ic236", "star1_IcVI", "star1_Rc",
         "star1_U", "star2_B", "star2_BV", "star2_R", "star2_I", "star2_Ic236", "star2_IcVI",
         "star2_Rc", "star2_U", "combined_V", "combined_B", "combined_R", "combined_I",
         "combined_IcVI", "combined_Rc", "combined_U"]


def main():
    reader = csv.reader(sys.stdin)
    writer = csv.writer(sys.stdout, lineterminator="\n")
    header = next(reader)
    names = [h.replace(" ", "").lower() for h in header]
    where = {n: names.index(n) for n in ("v1", "b1", "b-v1", "v2", "b2", "b-v2") if n in names}
    writer.writerow(header + NAMES)
    for row in reader:
        f = {n: "" for n in range(1, 26)}
        f[1] = f[3] = f[6] = f[8] = "0"
        for name, field in (("v1", 1), ("b1", 2), ("b-v1", 3), ("v2", 6), ("b2", 7), ("b-v2", 8)):
            if name in where:
                f[field] = row[where[name]]
        star(f, 1, 2, 3, 4, 5, 15, 17, 20, 23)
        star(f, 6, 7, 8, 9, 10, 16, 18, 21, 24)
        for a, b, c in ROWS:
            f[c] = column_text(combined(number(f[a]), number(f[b])))
        writer.writerow(row + [f[n] for n in OUT])


if __name__ == "__main__":
    main()
