#!/usr/bin/python3
"""Rows per second of the Python module on a generated pair catalogue (bench/make_catalogue.py):
the numbers road (rimag.batch) on 1 and on N Python threads, each thread a slice of the rows
(the GIL released during each call), batch_csv on one thread, and rimag-cli batch --jobs 1 to
/dev/null, in alternated runs; the median of each.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/throughput.py [ROWS] [THREADS] [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pandas as pd

import rimag

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
CLI = os.environ.get("RIMAG_CLI", os.path.join(SOURCE_DIR, "build", "cli", "rimag-cli"))


def numbers_road(columns, threads):
    rows = len(columns["V1"])
    bounds = np.linspace(0, rows, threads + 1).astype(int)
    slices = [{name: values[start:end] for name, values in columns.items()}
              for start, end in zip(bounds[:-1], bounds[1:])]
    workers = [threading.Thread(target=rimag.batch, args=(part,), kwargs={"on_error": "mark"})
               for part in slices]
    start = time.perf_counter()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return time.perf_counter() - start


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "pairs.csv")
        with open(path, "w") as out:
            subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "bench", "make_catalogue.py"),
                            str(rows)], stdout=out, check=True)
        frame = pd.read_csv(path, dtype={"name": str})
        columns = {name: frame[name].to_numpy() for name in frame.columns if name != "name"}
        texts = pd.read_csv(path, dtype=str, keep_default_na=False)

        def cli():
            start = time.perf_counter()
            subprocess.run([CLI, "batch", "-q", "--jobs", "1", "--on-error=mark", path,
                            "-o", os.devnull], stderr=subprocess.DEVNULL, check=False)
            return time.perf_counter() - start

        def csv_road():
            start = time.perf_counter()
            rimag.batch_csv(texts, on_error="mark")
            return time.perf_counter() - start

        measures = {"numbers, 1 thread": lambda: numbers_road(columns, 1),
                    f"numbers, {threads} threads": lambda: numbers_road(columns, threads),
                    "batch_csv, 1 thread": csv_road,
                    "rimag-cli batch --jobs 1 to /dev/null": cli}
        times = {name: [] for name in measures}
        for _ in range(runs):
            for name, measure in measures.items():
                times[name].append(measure())
    for name, taken in times.items():
        print(f"{name}: {rows / statistics.median(taken) / 1e6:.2f} M rows/s "
              f"(median of {runs})")


if __name__ == "__main__":
    main()
