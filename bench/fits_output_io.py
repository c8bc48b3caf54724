#!/usr/bin/env python3
"""What a FITS output costs: fits_output_io.py ROWS RIMAG_CLI [RIMAG_CLI ...]

Makes ROWS pairs with make_catalogue.py (a CSV whose 7 input columns are text, as CSV's are), then
runs each rimag-cli given over it to FITS, with -o (a file) and to standard output (a pipe that
cannot be rewound), with --on-error=stop (no error column) and =mark (an error column), and
prints for each run the table's bytes a row, the bytes the process handed to write calls
(wchar of /proc/PID/io, read once it has ended and before it is reaped: the spool and its copy
count both), the wall time and the peak memory. The folder is $TMPDIR's (or /tmp)."""
import os
import subprocess
import sys
import tempfile
import time


def run_counted(argv, stdout_path):
    """Runs argv with standard output to stdout_path; gives (status, wchar, seconds, max RSS KiB)."""
    with open(stdout_path, "wb") as out:
        started = time.monotonic()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1)])
        os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
        seconds = time.monotonic() - started
        with open("/proc/%d/io" % pid) as io:
            written = int(dict(line.split(": ") for line in io.read().splitlines())["wchar"])
        _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), written, seconds, usage.ru_maxrss


def main():
    rows = int(sys.argv[1])
    clis = sys.argv[2:]
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory(prefix="rimag-fits-io-") as folder:
        catalogue = os.path.join(folder, "pairs.csv")
        with open(catalogue, "wb") as out:
            subprocess.run([sys.executable, os.path.join(here, "make_catalogue.py"), str(rows)],
                           stdout=out, check=True)
        print("| rimag-cli | output | --on-error | bytes a row | bytes written | written / table "
              "| time | peak memory |")
        print("|---|---|---|---|---|---|---|---|")
        for cli in clis:
            for on_error in ("stop", "mark"):
                for to_file in (True, False):
                    table = os.path.join(folder, "out.fits")
                    if os.path.exists(table):
                        os.remove(table)
                    argv = [cli, "batch", catalogue, "--quiet", "--on-error=" + on_error]
                    argv += ["-o", table] if to_file else ["--to", "fits"]
                    stdout_path = os.path.join(folder, "stdout.fits")
                    status, written, seconds, rss = run_counted(
                        argv, stdout_path if not to_file else os.devnull)
                    if status != 0:
                        sys.exit("%s exited with %d" % (" ".join(argv), status))
                    size = os.path.getsize(table if to_file else stdout_path)
                    print("| %s | %s | %s | %.0f | %.2f GB | %.2f | %.1f s | %.0f MiB |" % (
                        cli, "-o" if to_file else "stdout", on_error, size / rows,
                        written / 1e9, written / size, seconds, rss / 1024))
                    if os.path.exists(stdout_path):
                        os.remove(stdout_path)


if __name__ == "__main__":
    main()
