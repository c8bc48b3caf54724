#!/usr/bin/python3
"""Rows per second of the Dask recipe (rimag.distributed.batch_files) with each worker in a
network namespace of its own, reached over a veth pair of its own, as workers on other machines
are reached over a network: WORKERS workers (8 unless told) over FILES generated pair
catalogues of ROWS rows each, RUNS runs, the median.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/namespace_workers.py [FILES] [ROWS] [RUNS] [WORKERS]

No root is needed: the script runs itself again in a user and network namespace of its own
(unshare --user --map-root-user --net), where it may make namespaces and links inside that one
only; the machine's network is never touched. Every process it starts lives in that namespace
and is killed when the script ends (unshare --kill-child), and the whole is stopped after
TIME_LIMIT seconds.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

INSIDE = "--inside-namespace"
TIME_LIMIT = 900
SCHEDULER_PORT = 8786


def run(*command):
    subprocess.run(command, check=True)


def wait_until(condition, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(f"namespace_workers: {what} did not happen in {seconds} s")
        time.sleep(0.05)


def net_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/net")


# Run by each worker in its own namespace: waits for its end of the link, gives it its address,
# then becomes the worker.
WORKER_SHELL = """
set -e
for _ in $(seq 600); do ip link show "$1" >/dev/null 2>&1 && break; sleep 0.05; done
ip link set lo up
ip addr add "$2/24" dev "$1"
ip link set "$1" up
exec "$3" -m distributed.cli.dask_worker "tcp://$4:$5" --nthreads 1 --no-nanny \
  --no-dashboard --name "$1" --local-directory "$6"
"""


def start_worker(number, folder):
    """A worker in a new network namespace, linked to this one by the pair h<k>/w<k>."""
    host_end, worker_end = f"h{number}", f"w{number}"
    host_address, worker_address = f"10.77.{number}.1", f"10.77.{number}.2"
    run("ip", "link", "add", host_end, "type", "veth", "peer", "name", worker_end)
    process = subprocess.Popen(
        ["unshare", "--net", "--fork", "--kill-child", "sh", "-c", WORKER_SHELL, "sh",
         worker_end, worker_address, sys.executable, host_address, str(SCHEDULER_PORT),
         folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ours = net_namespace(os.getpid())
    wait_until(lambda: net_namespace(process.pid) != ours, f"worker {number}'s namespace")
    run("ip", "link", "set", worker_end, "netns", str(process.pid))
    run("ip", "addr", "add", f"{host_address}/24", "dev", host_end)
    run("ip", "link", "set", host_end, "up")
    return process


def warm_up():
    """The workers' imports, done before the clock starts (sent by value: from this script)."""
    import pandas  # noqa: F401

    import rimag.distributed  # noqa: F401


def inside(files, rows, runs, workers):
    from dask.distributed import Client

    import rimag.distributed
    # The catalogues as the bench of local workers makes them.
    from distributed_throughput import make_sources

    signal.alarm(TIME_LIMIT)
    run("ip", "link", "set", "lo", "up")
    processes = []
    with tempfile.TemporaryDirectory() as folder:
        try:
            sources = make_sources(folder, files, rows)
            outputs = [source + ".out" for source in sources]
            processes.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "0.0.0.0",
                 "--port", str(SCHEDULER_PORT), "--no-dashboard"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            for number in range(workers):
                processes.append(start_worker(number, folder))
            with Client(f"tcp://127.0.0.1:{SCHEDULER_PORT}", timeout=60) as client:
                client.wait_for_workers(workers, timeout=120)
                addresses = sorted(client.scheduler_info()["workers"])
                client.run(warm_up)
                taken = []
                for _ in range(runs):
                    start = time.perf_counter()
                    rimag.distributed.batch_files(client, sources, outputs)
                    taken.append(time.perf_counter() - start)
            print(f"dask, {workers} workers in network namespaces ({', '.join(addresses)}): "
                  f"{files * rows / statistics.median(taken) / 1e6:.2f} M rows/s "
                  f"(median of {runs})")
        finally:
            for process in processes:
                process.terminate()
            for process in processes:
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()


def main():
    if len(sys.argv) > 1 and sys.argv[1] == INSIDE:
        inside(*(int(value) for value in sys.argv[2:6]))
        return
    given = sys.argv[1:]
    defaults = [32, 25000, 3, 8]
    values = [int(v) for v in given] + defaults[len(given):]
    os.execvp("unshare", ["unshare", "--user", "--map-root-user", "--net", "--fork",
                          "--kill-child", sys.executable, os.path.abspath(__file__), INSIDE,
                          *(str(v) for v in values)])


if __name__ == "__main__":
    main()
