"""The installed module against the installed rimag-cli, in the package test's fresh Debian:
installed_module_check.py CATALOGUE CLI_OUTPUT, where CLI_OUTPUT holds what
`rimag-cli batch --on-error=mark CATALOGUE` wrote. batch_csv must give those bytes, and the
numbers road the doubles those texts read as; the first difference is printed and fails it."""
import csv
import sys

import numpy as np

import rimag


def main(catalogue, cli_output):
    with open(catalogue, newline="") as source:
        rows = list(csv.reader(source))
    table = {name: [row[k] for row in rows[1:]] for k, name in enumerate(rows[0])}
    with open(cli_output, "rb") as written:
        expected = written.read()
    got = rimag.batch_csv(table, on_error="mark")
    if got != expected:
        for number, (mine, theirs) in enumerate(zip(got.splitlines(), expected.splitlines())):
            if mine != theirs:
                sys.exit(f"batch_csv differs from rimag-cli on line {number + 1}:\n"
                         f"  {mine!r}\n  {theirs!r}")
        sys.exit(f"batch_csv gives {len(got)} bytes, rimag-cli {len(expected)}")
    results = rimag.batch(table, on_error="mark")
    header, *lines = list(csv.reader(expected.decode().splitlines()))
    compared = 0
    for k, name in enumerate(header):
        if not name.startswith(("star", "combined")):
            continue
        texts = [line[k] for line in lines]
        cli = np.array([float(text) if text else np.nan for text in texts])
        mine = np.asarray(results[name], dtype=np.float64)
        differ = np.flatnonzero(cli.view(np.uint64) != mine.view(np.uint64))
        if differ.size:
            row = differ[0]
            sys.exit(f"{name}, row {row + 1}: the module gives {mine[row]!r}, "
                     f"rimag-cli {texts[row]!r}")
        compared += len(texts)
    if compared != 23 * len(lines) or not lines:
        sys.exit(f"{compared} cells compared in {len(lines)} rows: not the 23 of each pair")
    print(f"rimag {rimag.__file__}: {len(lines)} rows, the same bytes and {compared} "
          "doubles as rimag-cli")


if __name__ == "__main__":
    main(*sys.argv[1:])
