"""What the astropy interoperation scripts (tables/tests, batch/tests) share: checks that gather
their failures instead of stopping at the first, the comparison of two floats that tells -0.0
from 0.0 and takes NaN for NaN, and the run of the cases in a temporary folder of their own
that lists the failures and sets the exit status.
"""
import math
import shutil
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def same_float(a, b):
    a, b = float(a), float(b)
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


def run_cases(prefix, cases):
    """Runs each case(folder) in one new temporary folder, removed after; exits 1 on a failure."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        for case in cases:
            case(folder)
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(failures)} failures")
    sys.exit(1 if failures else 0)
