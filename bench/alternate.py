#!/usr/bin/env python3
"""Times two commands in alternated runs (A B A B ...) and quotes medians.

On a shared machine the load drifts between runs; alternating A and B and taking the ratio of
each pair's times keeps that drift out of the comparison. Each run's wall time, processor time
(user + system) and peak resident memory are read from the kernel's account of the child
(os.wait4), the peak memory by GNU time (/usr/bin/time, Debian's `time`).

Usage: bench/alternate.py [-n RUNS] [--pin CPUS] --vs 'B command' -- A command ...
Prints, for A and B, min / median / max of each figure, then the medians of A/B pair by pair.
A run that fails (a non-zero status) stops the comparison: a broken build is not a fast one.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command, peak_file):
    start = time.perf_counter()
    # The peak memory through GNU time: a child forked from this interpreter would count the
    # interpreter's own pages in its peak (the kernel keeps the high-water mark across exec).
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, *command],
                             stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"alternate.py: {shlex.join(command)} ended with status {code}")
    with open(peak_file) as report:
        peak_kib = int(report.read().split()[-1])
    return {"wall s": wall, "cpu s": usage.ru_utime + usage.ru_stime, "peak MiB": peak_kib / 1024}


def cpu_list(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", type=int, default=5, help="runs of each command (default 5)")
    parser.add_argument("--pin", type=cpu_list, help="processors both run on, as 0-3,8")
    parser.add_argument("--vs", required=True, help="the B command, one shell-quoted text")
    parser.add_argument("a_command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    a_command = arguments.a_command[1:] if arguments.a_command[:1] == ["--"] else arguments.a_command
    if not a_command:
        parser.error("give the A command after --")
    b_command = shlex.split(arguments.vs)
    if arguments.pin:
        os.sched_setaffinity(0, arguments.pin)  # the commands inherit it
    runs = {"A": [], "B": []}
    with tempfile.TemporaryDirectory() as folder:
        peak_file = os.path.join(folder, "peak")
        for _ in range(arguments.n):
            runs["A"].append(run_once(a_command, peak_file))
            runs["B"].append(run_once(b_command, peak_file))
    print(f"A = {shlex.join(a_command)}")
    print(f"B = {shlex.join(b_command)}")
    print(f"{arguments.n} runs each, alternated; min median max")
    for name in ("A", "B"):
        for figure in ("wall s", "cpu s", "peak MiB"):
            values = [run[figure] for run in runs[name]]
            print(f"{name} {figure:9} {min(values):10.3f} {statistics.median(values):10.3f} "
                  f"{max(values):10.3f}")
    for figure in ("wall s", "cpu s"):
        ratios = [a[figure] / b[figure] for a, b in zip(runs["A"], runs["B"])]
        print(f"A/B {figure:7} {min(ratios):10.4f} {statistics.median(ratios):10.4f} "
              f"{max(ratios):10.4f}")


if __name__ == "__main__":
    main()
