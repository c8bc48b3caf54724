#!/usr/bin/python3
"""Rows per second of the Dask recipe (rimag.distributed.batch_files) on a LocalCluster of 1, 2,
4 and 8 worker processes, beside the shell's xargs -P 8 rimag-cli batch, over FILES generated
pair catalogues of ROWS rows each; runs alternated, the median of each. Each cluster's workers
import pandas and rimag before the clock starts, as those of a cluster kept up have.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/distributed_throughput.py [FILES] [ROWS] [RUNS]
"""
import logging
import os
import statistics
import subprocess
import sys
import tempfile
import time

from dask.distributed import Client, LocalCluster

import rimag.distributed

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
CLI = os.environ.get("RIMAG_CLI", os.path.join(SOURCE_DIR, "build", "cli", "rimag-cli"))
WORKER_COUNTS = (1, 2, 4, 8)


def warm_up():
    import pandas  # noqa: F401

    import rimag.distributed  # noqa: F401


def make_sources(folder, files, rows):
    """FILES generated pair catalogues of ROWS rows in `folder`: their paths."""
    sources = [os.path.join(folder, f"part{k}.csv") for k in range(files)]
    for source in sources:
        with open(source, "w") as out:
            subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "bench", "make_catalogue.py"),
                            str(rows)], stdout=out, check=True)
    return sources


def main():
    files = int(sys.argv[1]) if len(sys.argv) > 1 else 16
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    times = {f"dask, {count} workers": [] for count in WORKER_COUNTS}
    times["xargs -P 8 rimag-cli batch"] = []
    with tempfile.TemporaryDirectory() as folder:
        sources = make_sources(folder, files, rows)
        outputs = [source + ".out" for source in sources]
        for _ in range(runs):
            for count in WORKER_COUNTS:
                # Silent but for failures: a worker whose heartbeat meets the closing
                # scheduler logs an error that means nothing here.
                with LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                                  dashboard_address=None, local_directory=folder,
                                  silence_logs=logging.CRITICAL) as cluster, \
                        Client(cluster) as client:
                    client.wait_for_workers(count)
                    # A cluster that is kept up has its workers' imports done: not timed.
                    client.run(warm_up)
                    start = time.perf_counter()
                    rimag.distributed.batch_files(client, sources, outputs)
                    times[f"dask, {count} workers"].append(time.perf_counter() - start)
            start = time.perf_counter()
            subprocess.run(["xargs", "-P", "8", "-I{}", CLI, "batch", "-q", "--jobs", "1",
                            "--on-error=mark", "{}", "-o", "{}.cli"],
                           input="\n".join(sources), text=True, check=True,
                           stderr=subprocess.DEVNULL)
            times["xargs -P 8 rimag-cli batch"].append(time.perf_counter() - start)
    for name, taken in times.items():
        print(f"{name}: {files * rows / statistics.median(taken) / 1e6:.2f} M rows/s "
              f"(median of {runs})")


if __name__ == "__main__":
    main()
