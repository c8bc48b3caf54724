#!/usr/bin/env python3
"""Writes a pair catalogue of typical magnitudes: make_catalogue.py ROWS > pairs.csv. Half the
rows give B for star 1, the other half for star 2; the other star has B missing."""
import random
import sys

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
random.seed(20261218)
out = sys.stdout
out.write("name,V1,B1,B-V1,V2,B2,B-V2\n")
for i in range(rows):
    v1, v2 = random.uniform(6, 14), random.uniform(6, 14)
    bv1, bv2 = random.uniform(-0.3, 1.8), random.uniform(-0.3, 1.8)
    b1 = "" if i % 2 else "%.2f" % (v1 + bv1)
    b2 = "%.2f" % (v2 + bv2) if i % 2 else ""
    out.write("HD %d,%.2f,%s,%.2f,%.2f,%s,%.2f\n" % (100000 + i, v1, b1, bv1, v2, b2, bv2))
