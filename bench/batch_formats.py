#!/usr/bin/python3
"""Times rimag-cli batch on one catalogue of pairs in every input format against today's CSV to
CSV, in alternating runs, and prints each format's median ratio (time of the format / time of
CSV, each run against the CSV runs just before and after it) and its peak memory; then gzip's
cost, FITS to FITS, and STILTS tpipe over the same calculation where it is installed.

Usage: bench/batch_formats.py [ROWS] [ROUNDS] (defaults 1000000 and 5), after building build/.
Needs Debian's python3-astropy to write the formats; stilts is optional."""
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = os.path.join(HERE, "..", "build", "cli", "rimag-cli")
ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def make_inputs(folder):
    import numpy as np
    from astropy.io import votable
    from astropy.table import MaskedColumn, Table
    warnings.simplefilter("ignore")
    csv_path = os.path.join(folder, "pairs.csv")
    with open(csv_path, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "make_catalogue.py"), str(ROWS)],
                       stdout=out, check=True)
    with open(csv_path) as f, open(os.path.join(folder, "pairs.tsv"), "w") as out:
        for line in f:
            out.write(line.replace(",", "\t"))
    with open(csv_path, "rb") as f, gzip.open(csv_path + ".gz", "wb", compresslevel=6) as out:
        shutil.copyfileobj(f, out)
    t = Table.read(csv_path, format="ascii.csv")
    # Magnitudes as the archives hand them out: float32.
    for name in ["V1", "B1", "B-V1", "V2", "B2", "B-V2"]:
        column = t[name]
        mask = column.mask if hasattr(column, "mask") else np.zeros(len(column), bool)
        data = column.filled(0) if hasattr(column, "filled") else column
        t[name] = MaskedColumn(np.array(data, dtype=np.float32), mask=mask)
    t.write(os.path.join(folder, "pairs.ecsv"), format="ascii.ecsv")
    t.write(os.path.join(folder, "pairs.fits"))
    for serialisation in ["tabledata", "binary2"]:
        document = votable.from_table(t)
        document.version = "1.4"
        document.to_xml(os.path.join(folder, f"pairs_{serialisation}.vot"),
                        tabledata_format=serialisation)


def run(command, output):
    """Wall seconds and peak memory (MiB) of one run, its output to `output`."""
    if os.path.exists(output):
        os.remove(output)
    with open(output, "wb") as out:
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) not in (0, 3):
        raise SystemExit(f"failed: {' '.join(command)}")
    return seconds, usage.ru_maxrss / 1024


def compare(name, command, baseline, folder):
    """The median over the rounds of each run of `command` against the baseline runs on either
    side of it, and the median peak memory of `command`."""
    ratios, peaks = [], []
    before, _ = run(baseline, os.path.join(folder, "base.out"))
    for _ in range(ROUNDS):
        seconds, peak = run(command, os.path.join(folder, "run.out"))
        after, _ = run(baseline, os.path.join(folder, "base.out"))
        ratios.append(seconds / ((before + after) / 2))
        peaks.append(peak)
        before = after
    print(f"{name:34} {statistics.median(ratios):6.2f}x   peak {statistics.median(peaks):6.1f} MiB"
          f"   (rounds: {', '.join(f'{r:.2f}' for r in ratios)})", flush=True)


def stilts_command(stilts, csv_path):
    """STILTS tpipe adding 23 columns of the same shapes as rimag's: for each star B and B-V
    (completed from whichever is given), six linear colour transformations, and seven combined
    magnitudes, each the logarithm of a sum of powers. The coefficients are not rimag's: the
    work per row is alike, the digits are not compared."""
    expressions = []
    for s, bv in (("1", "$4"), ("2", "$7")):
        expressions += [f'addcol star{s}_B "NULL_B{s} ? V{s}+{bv} : B{s}"',
                        f'addcol star{s}_BV "NULL_B{s} ? {bv} : B{s}-V{s}"']
        for k, name in enumerate(["R", "I", "Ic236", "IcVI", "Rc", "U"]):
            expressions.append(f'addcol star{s}_{name} "V{s}-0.0{k + 1}-0.{k + 3}*star{s}_BV"')
    for name in ["V", "B", "R", "I", "IcVI", "Rc", "U"]:
        a = "V1" if name == "V" else f"star1_{name}"
        b = "V2" if name == "V" else f"star2_{name}"
        expressions.append(f'addcol combined_{name} '
                           f'"-2.5*log10(pow(10,-0.4*{a})+pow(10,-0.4*{b}))"')
    return [stilts, "tpipe", f"in={csv_path}", "ifmt=csv", "ofmt=csv",
            "cmd=" + "; ".join(expressions), "out=-"]


def main():
    if len(sys.argv) > 3 and sys.argv[3] == "--make-inputs":
        make_inputs(sys.argv[4])
        return
    folder = tempfile.mkdtemp(prefix="rimag-formats-")
    try:
        # In a process of its own: a child forked from a process that holds the converted tables
        # would count their memory in its peak.
        subprocess.run([sys.executable, __file__, str(ROWS), str(ROUNDS), "--make-inputs", folder],
                       check=True)
        path = lambda name: os.path.join(folder, name)
        csv = [CLI, "batch", path("pairs.csv"), "-q"]
        print(f"rows {ROWS}; time of each against CSV to CSV, alternating, median of {ROUNDS}")
        compare("CSV to CSV (itself)", csv, csv, folder)
        for name, file in [("TSV to CSV", "pairs.tsv"), ("ECSV to CSV", "pairs.ecsv"),
                           ("FITS to CSV", "pairs.fits"),
                           ("VOTable TABLEDATA to CSV", "pairs_tabledata.vot"),
                           ("VOTable BINARY2 to CSV", "pairs_binary2.vot"),
                           ("CSV gzip to CSV", "pairs.csv.gz")]:
            compare(name, [CLI, "batch", path(file), "-q"], csv, folder)
        compare("FITS to FITS", [CLI, "batch", path("pairs.fits"), "-q", "--to", "fits"], csv,
                folder)
        compare("CSV to ECSV", csv + ["--to", "ecsv"], csv, folder)
        compare("CSV to VOTable", csv + ["--to", "votable"], csv, folder)
        stilts = shutil.which("stilts")
        if stilts:
            compare("STILTS tpipe CSV to CSV", stilts_command(stilts, path("pairs.csv")), csv,
                    folder)
    finally:
        shutil.rmtree(folder)


main()
