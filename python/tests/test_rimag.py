"""The Python module against rimag-cli batch: the same bytes and the same doubles on generated
catalogues (with rows on rounding ties), the cells of every kind numpy, pandas and astropy
give, the bad rows and their messages, and the GIL released during a call.

Run by ctest (label python) with PYTHONPATH on the built package, RIMAG_CLI the built
rimag-cli and RIMAG_SOURCE_DIR the project's tree."""
import csv
import io
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import numpy as np
import pandas as pd
from astropy.table import Table

import rimag

CLI = os.environ["RIMAG_CLI"]
SOURCE_DIR = os.environ["RIMAG_SOURCE_DIR"]
# Typical rows and, mixed in, 15 % rows whose combined V and B lie on rounding ties.
TYPICAL_ROWS = 1700
TIE_ROWS = 300


def run_cli(path, *options):
    done = subprocess.run([CLI, "batch", "-q", "--jobs", "1", *options, path],
                          capture_output=True, check=False)
    if done.returncode not in (0, 3):
        raise AssertionError(f"rimag-cli batch failed: {done.stderr.decode()}")
    return done.stdout


def make_pair_catalogue():
    """The generated pair catalogue, with every 40th V1 and every 55th B-V2 emptied, so that the
    run with empty_as_initial differs from the one without."""
    text = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "bench", "make_catalogue.py"),
                           str(TYPICAL_ROWS), "--ties", str(TIE_ROWS)],
                          capture_output=True, check=True, text=True).stdout
    lines = text.splitlines()
    for number in range(1, len(lines)):
        cells = lines[number].split(",")
        if number % 40 == 0:
            cells[1] = ""
        if number % 55 == 0:
            cells[6] = ""
        lines[number] = ",".join(cells)
    return "\n".join(lines) + "\n"


def same_bits(test, got, expected, what):
    """Every double the same, NaN where NaN."""
    got, expected = np.asarray(got, dtype=np.float64), np.asarray(expected, dtype=np.float64)
    test.assertEqual(got.shape, expected.shape, what)
    differ = np.flatnonzero(got.view(np.uint64) != expected.view(np.uint64))
    test.assertEqual(differ.size, 0, f"{what}: rows {differ[:5]} give {got[differ[:5]]}, "
                                     f"rimag-cli {expected[differ[:5]]}")


def cli_results(output):
    """rimag-cli's CSV output as columns of text and of doubles (NaN for "")."""
    frame = pd.read_csv(io.BytesIO(output), dtype=str, keep_default_na=False)
    return frame


class Catalogues(unittest.TestCase):
    """One generated catalogue, as CSV and as FITS tables of float64 and of float32, run by
    rimag-cli and by the module."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        cls.csv_path = os.path.join(folder, "pairs.csv")
        with open(cls.csv_path, "w") as out:
            out.write(make_pair_catalogue())
        as_numbers = pd.read_csv(cls.csv_path, dtype={"name": str})
        cls.fits_paths = {}
        for dtype in ("float64", "float32"):
            table = Table.from_pandas(as_numbers.astype(
                {column: dtype for column in as_numbers.columns if column != "name"}))
            path = os.path.join(folder, f"pairs-{dtype}.fits")
            table.write(path)
            cls.fits_paths[dtype] = path

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def runs(self, csv_name, read_csv):
        """Each catalogue (the CSV read by `read_csv`, the FITS tables read by astropy, their
        columns big-endian and, for one, float32, read in place), with and without
        empty_as_initial: (name, path, read, empty_as_initial, rimag-cli's options)."""
        readers = [(csv_name, self.csv_path, read_csv)] + [
            (f"fits {dtype}", path, lambda path=path: Table.read(path))
            for dtype, path in self.fits_paths.items()]
        for name, path, read in readers:
            for empty_as_initial in (False, True):
                options = ["--on-error=mark"] + (["--empty-as-initial"] if empty_as_initial
                                                 else [])
                yield name, path, read, empty_as_initial, options

    def test_texts_are_rimag_clis_bytes(self):
        def csv_texts():
            return pd.read_csv(self.csv_path, dtype=str, keep_default_na=False)
        for name, path, read, empty_as_initial, options in self.runs("csv texts", csv_texts):
            with self.subTest(name, empty_as_initial=empty_as_initial):
                expected = run_cli(path, *options)
                table = read()
                if name == "csv texts":
                    # The CLI names a CSV's bad rows by row and line; the module by row.
                    expected = _lines_as_rows(expected)
                got = rimag.batch_csv(table, on_error="mark",
                                      empty_as_initial=empty_as_initial)
                self.assertEqual(got, expected)

    def test_numbers_are_rimag_clis_doubles(self):
        def csv_numbers():
            return pd.read_csv(self.csv_path, dtype={"name": str})
        for name, path, read, empty_as_initial, options in self.runs("csv float64", csv_numbers):
            with self.subTest(name, empty_as_initial=empty_as_initial):
                expected = cli_results(run_cli(path, *options))
                got = rimag.batch(read(), on_error="mark", empty_as_initial=empty_as_initial)
                results = [c for c in expected.columns
                           if c.startswith(("star", "combined"))]
                self.assertEqual(len(results), 23)
                for column in results:
                    same_bits(self, np.asarray(got[column], dtype=np.float64),
                              [float(t) if t else np.nan for t in expected[column]], column)
                marked = np.asarray(got["error"], dtype=str) != ""
                self.assertEqual(list(marked), list(expected["error"] != ""))
                self.assertEqual(marked.any(), not empty_as_initial)

    def test_combined_is_correctly_rounded_on_ties(self):
        frame = pd.read_csv(self.csv_path, dtype={"name": str})
        expected = cli_results(run_cli(self.csv_path, "--on-error=mark", "--empty-as-initial"))
        both = frame["V1"].notna() & frame["V2"].notna()
        v1, v2 = frame["V1"][both].to_numpy(), frame["V2"][both].to_numpy()
        got = rimag.combined(v1, v2)
        same_bits(self, got, [float(t) for t in expected["combined_V"][both]], "combined_V")
        # The tie rows are the ones that tell: the C library's powers and logarithm round
        # some of them to the other thousandth.
        with np.errstate(all="ignore"):
            library = np.floor(np.log10(10 ** (-0.4 * v1) + 10 ** (-0.4 * v2)) / -0.4 * 1000
                               + 0.5) / 1000
        self.assertGreater(int(np.sum(library != got)), 0)


def _lines_as_rows(output):
    """rimag-cli's output for a CSV with its messages' "row N (line M)" as "row N", as the
    module names the same rows of a table."""
    import re
    return re.sub(rb'(,"?row \d+) \(line \d+\)([,:])', rb"\1\2", output)


class Cells(unittest.TestCase):
    """The cells of every kind: each must give what its text gives rimag-cli."""

    def pair_v(self, v, **others):
        return rimag.pairs(v, np.array([10.2] * len(v)), bv1=np.array([0.5] * len(v)),
                           bv2=np.array([0.6] * len(v)), **others)["star1_R"]

    def test_layouts_in_memory_are_read_in_place(self):
        values = np.array([9.1, 8.25, 11.03, 6.5, 12.75, 7.125], dtype=np.float64)
        expected = self.pair_v(values)
        wide = np.zeros((len(values), 3))
        wide[:, 1] = values
        cases = [
            ("big-endian", values.astype(">f8")),
            ("every other", np.repeat(values, 2)[::2]),
            ("reversed", values[::-1].copy()[::-1]),
            ("a column of a 2-D array", wide[:, 1]),
            ("a list", list(values)),
            ("texts", [repr(v) for v in values]),
            ("a Series", pd.Series(values)),
        ]
        for name, column in cases:
            with self.subTest(name):
                same_bits(self, self.pair_v(column), expected, name)

    def test_float32_is_its_shortest_text_and_integers_are_doubles(self):
        cases = [
            ("float32", np.array([9.1, 8.3], dtype=np.float32), ["9.1", "8.3"]),
            ("big-endian float32", np.array([9.1, 8.3], dtype=">f4"), ["9.1", "8.3"]),
            ("int64", np.array([9, 8]), ["9", "8"]),
            ("big-endian int16", np.array([9, 8], dtype=">i2"), ["9", "8"]),
            ("uint8", np.array([9, 8], dtype=np.uint8), ["9", "8"]),
        ]
        for name, column, texts in cases:
            with self.subTest(name):
                same_bits(self, self.pair_v(column), self.pair_v(texts), name)

    def test_empty_cells(self):
        expected = self.pair_v([float("nan")], on_error="mark")
        self.assertTrue(np.isnan(expected[0]))
        masked_float = np.ma.masked_array(np.array([9.1]), mask=[True])
        cases = [
            ("NaN", np.array([np.nan])),
            ("None", [None]),
            ("pandas NA", pd.array([pd.NA], dtype="Float64")),
            ("masked", masked_float),
            ("empty text", [""]),
            ("astropy masked", Table({"V": masked_float}, masked=True)["V"]),
        ]
        for name, column in cases:
            with self.subTest(name):
                with self.assertRaises(rimag.RowError) as raised:
                    self.pair_v(column)
                self.assertEqual((raised.exception.kind, raised.exception.column),
                                 ("empty V", "V1"))
                # As the empty box: the initial V, "0".
                same_bits(self, self.pair_v(column, empty_as_initial=True),
                          self.pair_v(["0"]), name)

    def test_integer_ids_keep_every_digit(self):
        ids = np.array([9007199254740993, -9223372036854775807, 18446744073709551615 >> 1],
                       dtype=np.int64)
        table = {"id": ids, "V": [9.1, 9.2, 9.3], "B-V": [0.5, 0.5, 0.5], "B": [None] * 3}
        written = rimag.batch_csv(table).decode().splitlines()
        self.assertEqual([line.split(",")[0] for line in written[1:]], [str(i) for i in ids])
        self.assertEqual(list(rimag.batch(table)["id"]), list(ids))
        for kind in ("pandas", "astropy"):
            with self.subTest(kind):
                frame = pd.DataFrame(table) if kind == "pandas" else Table(
                    {k: (np.array(v, dtype=object) if k == "B" else v) for k, v in table.items()})
                self.assertEqual(list(rimag.batch(frame)["id"]), list(ids))


class BadRows(unittest.TestCase):
    """Each bad row gives rimag-cli's message (the row named as rimag-cli names a binary
    table's), its column and its kind; marked, NaN and the message."""

    CASES = [
        # cells of one single-star row, column named, kind
        ({"V": "", "B-V": "0.5"}, "V", "empty V"),
        ({"V": "9.1", "B": "", "B-V": ""}, None, "no colour"),
        ({"V": "nine", "B-V": "0.5"}, "V", "not a number"),
        ({"V": "9.1", "B-V": "0,5"}, "B-V", "not a number"),
        ({"V": "1e308", "B-V": "1e308"}, "B_out", "overflow"),
        ({"V": "", "B-V": "x"}, "B-V", "not a number"),
    ]

    def test_messages_are_rimag_clis(self):
        for cells, column, kind in self.CASES:
            with self.subTest(cells=cells):
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "row.csv")
                    with open(path, "w", newline="") as out:
                        csv.writer(out, lineterminator="\n").writerows([cells, cells.values()])
                    done = subprocess.run([CLI, "batch", path], capture_output=True, text=True)
                self.assertEqual(done.returncode, 1)
                prefix = "rimag-cli batch: row 1 (line 2)"
                message = [line for line in done.stderr.splitlines()
                           if line.startswith(prefix)][0]
                self.assertTrue(message.startswith(prefix), message)
                expected = "row 1" + message[len(prefix):]
                table = {name: [text] for name, text in cells.items()}
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", rimag.RimagWarning)
                    with self.assertRaises(rimag.RowError) as raised:
                        rimag.batch(table)
                    error = raised.exception
                    self.assertIsInstance(error, ValueError)
                    self.assertEqual((str(error), error.row, error.column, error.kind),
                                     (expected, 0, column, kind))
                    with self.assertRaises(rimag.RowError) as raised_by_csv:
                        rimag.batch_csv(table)
                    self.assertEqual(str(raised_by_csv.exception), expected)
                    marked = rimag.batch({k: v * 2 for k, v in table.items()}, on_error="mark")
                    self.assertTrue(np.isnan(marked["R"]).all())
                    self.assertEqual(list(marked["error"]),
                                     [expected, expected.replace("row 1", "row 2")])
                    texts = rimag.batch(table, on_error="mark", texts=True)
                    self.assertEqual(list(texts["R"]), [""])

    def test_layout_errors_and_warnings(self):
        with self.assertRaises(rimag.LayoutError):
            rimag.batch({"name": ["a"]})
        with self.assertRaises(rimag.LayoutError):
            rimag.batch({"V": [9.1]}, columns={"V": "nowhere"})
        # No colour column is refused, as rimag-cli batch refuses it, unless the empty texts
        # are asked for: then it is a warning.
        with self.assertRaises(rimag.LayoutError):
            rimag.batch({"V": [9.1]})
        with self.assertWarns(rimag.RimagWarning):
            rimag.batch({"V": [9.1]}, empty_as_initial=True)
        got = rimag.batch({"Vmag_best": [9.1], "BV": [0.5], "B": [None]},
                          columns=["V=Vmag_best"])
        self.assertEqual(list(got["R"]), list(rimag.complete([9.1], bv=[0.5])["R"]))

    def test_series_pair_by_position_only(self):
        with self.assertRaises(ValueError):
            rimag.complete(pd.Series([9.1], index=[5]), bv=pd.Series([0.5], index=[6]))


class Tables(unittest.TestCase):
    def test_the_same_kind_of_table_comes_back(self):
        columns = {"V": [9.1, 9.2], "B": [9.6, 9.8], "B-V": [None, None]}
        frame = rimag.batch(pd.DataFrame(columns))
        self.assertIsInstance(frame, pd.DataFrame)
        table = rimag.batch(Table(columns))
        self.assertIsInstance(table, Table)
        self.assertEqual(str(table["R"].unit), "mag")
        self.assertTrue(table["R"].meta["ucd"])
        same_bits(self, frame["R"].to_numpy(), np.asarray(table["R"]), "R")
        texts = rimag.batch(columns, texts=True)
        self.assertEqual(list(texts["R"]), [rimag.number_text(r) for r in frame["R"]])

    def test_number_and_column_texts(self):
        self.assertEqual(rimag.number_text(9.1), "9.1")
        self.assertEqual(rimag.column_text(9.25), "9.25")
        self.assertEqual(rimag.column_text(-0.0), "0")


class Threads(unittest.TestCase):
    def test_another_thread_runs_during_a_call(self):
        rows = 400000
        v = np.full(rows, 9.1)
        ticks = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                ticks.append(time.monotonic())
                time.sleep(0.001)

        ticker = threading.Thread(target=tick)
        ticker.start()
        try:
            time.sleep(0.05)
            start = time.monotonic()
            rimag.pairs(v, v, bv1=v / 20, bv2=v / 30)
            end = time.monotonic()
        finally:
            stop.set()
            ticker.join()
        self.assertGreater(end - start, 0.1, "the call is too short to tell")
        inside = [t for t in ticks if start + 0.02 < t < end - 0.02]
        self.assertGreater(len(inside), 10)


if __name__ == "__main__":
    unittest.main()
