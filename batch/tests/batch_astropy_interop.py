"""rimag-cli batch against astropy.

astropy writes one catalogue in every format rimag reads: float32 magnitudes, float64 colours,
a scaled integer column with TNULL, nulls of every kind, NaN, -0.0 and UCDs, VOTable in all
three serialisations, gzip. rimag's results for each must be byte for byte its results for the
same values given as CSV. Then astropy reads back what rimag writes in ECSV, VOTable and FITS,
with the same values, types, units and UCDs. Each of the pitfalls of reading binary tables has
a row whose digits change if it returns:
- -0.0 turned into +0.0 (cfitsio given a null value): HIP 5's B-V;
- an integer's TNULL taken for a number: HIP 7's B, -2147483.648 instead of null;
- scaling through a double (raw * 0.001) instead of exactly: HIP 2's B 9.6 (9.600000000000001);
- float32 widened to double instead of through its shortest text: every V (9.1, not
  9.100000381469727).
Run as: batch_astropy_interop.py RIMAG_CLI
"""
import csv
import decimal
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.io import votable
from astropy.table import MaskedColumn, Table
from astropy.table import meta as table_meta

# The checks both interoperation scripts share; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "test_support"))
from interop_checks import check, run_cases, same_float  # noqa: E402

warnings.simplefilter("ignore")
CLI = sys.argv[1]


NAN = float("nan")
NULL = None
TNULL = -2147483648
# name, V (float32), B-V (float64), B in millimag (int32, scaled by 0.001).
ROWS = [
    ("HIP 1", 9.1, 0.482, NULL),
    ("HIP 2", 9.34, NULL, 9600),
    ("HIP 3", NAN, 0.3, 9500),
    ("HIP 4", NULL, 0.3, NULL),
    ("HIP 5", 12.345, -0.0, NULL),
    ("HIP 6", 8.5, NULL, NULL),
    ("HIP 7", 7.25, 0.125, TNULL),
    ("HIP 8", 10.0, NAN, 10260),
]
UCD_V = "phot.mag;em.opt.V"
UCD_B = "phot.mag;em.opt.B"
UCD_BV = "phot.color;em.opt.B;em.opt.V"


def shortest32(value):
    return str(np.float32(value))  # numpy gives a float32's shortest text: '9.1'


def reference_csv(zero_text):
    """The same values as text, as a catalogue would print them; -0.0 as `zero_text`: a binary
    format's reader gives a number's shortest text, "-0", a text format gives what it holds,
    and astropy writes "-0.0". (BV_out shows a B-V that is given as its text, as the window
    does, so that text shows in the results.)"""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["name", "Vmag", "B-V", "Bmag"])
    for name, v, bv, b in ROWS:
        v_text = "" if v is NULL else ("nan" if v != v else shortest32(v))
        bv_text = "" if bv is NULL else ("nan" if bv != bv else repr(bv))
        bv_text = zero_text if bv_text == "-0.0" else bv_text
        b_text = "" if b is NULL or b == TNULL else str(decimal.Decimal(b).scaleb(-3).normalize())
        writer.writerow([name, v_text, bv_text, b_text])
    return out.getvalue()


def masked(values, dtype):
    data = np.array([0 if v is NULL else v for v in values], dtype=dtype)
    return MaskedColumn(data, mask=[v is NULL for v in values])


def astropy_table(with_b_as_float):
    """The catalogue, its columns named so that only their UCDs tell what they hold, and an
    error column whose UCD names V too, which must never be taken for it."""
    t = Table()
    t["name"] = [row[0] for row in ROWS]
    t["mag_v"] = masked([row[1] for row in ROWS], np.float32)
    t["mag_v"].unit = "mag"
    t["e_mag_v"] = np.full(len(ROWS), 0.01, dtype=np.float32)
    t["colour"] = masked([row[2] for row in ROWS], np.float64)
    if with_b_as_float:
        t["mag_b"] = masked([NULL if b is NULL or b == TNULL else b / 1000 for *_, b in ROWS],
                            np.float64)
    for column, ucd in [("mag_v", UCD_V), ("e_mag_v", "stat.error;phot.mag;em.opt.V"),
                        ("colour", UCD_BV), ("mag_b", UCD_B)]:
        if column in t.colnames:
            t[column].meta["ucd"] = ucd
    return t


def write_ecsv_with_yaml_of_every_form(table, path):
    """The table as ECSV with the YAML astropy writes beyond one line a value: descriptions
    longer than its width, folded over two lines; table meta holding Quantities of one unit
    object, which PyYAML writes once with an anchor and then as aliases."""
    t = table.copy()
    for name in t.colnames:
        t[name].description = (f"The column {name} of the catalogue, as its observers published "
                               "it in the second paper of the series, with the corrections of "
                               "the third")
    from astropy import units
    unit = units.Unit("mag")
    t.meta["zero_points"] = [units.Quantity(0.03, unit), units.Quantity(-0.01, unit)]
    t.write(path, format="ascii.ecsv")
    with open(path) as f:
        header = [line for line in f if line.startswith("#")]
    check(any(line.startswith("#     ") for line in header), f"{path}: no folded line")
    check(any("&id" in line for line in header) and any("*id" in line for line in header),
          f"{path}: no anchor and alias: {header}")


def write_fits(path):
    t = astropy_table(with_b_as_float=False)
    hdu = fits.table_to_hdu(t)
    raw = np.array([TNULL if b is NULL else b for *_, b in ROWS], dtype=np.int32)
    columns = list(hdu.columns) + [fits.Column(name="mag_b", format="J", array=raw, unit="mag")]
    hdu = fits.BinTableHDU.from_columns(columns)
    n = len(columns)
    hdu.header[f"TSCAL{n}"] = 0.001
    hdu.header[f"TNULL{n}"] = TNULL
    for k, ucd in [(2, UCD_V), (3, "stat.error;phot.mag;em.opt.V"), (4, UCD_BV), (n, UCD_B)]:
        hdu.header[f"TUCD{k}"] = ucd
    fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(path)


def write_votable(path, serialisation):
    document = votable.from_table(astropy_table(with_b_as_float=True))
    table = document.get_first_table()
    for field in table.fields:
        ucd = {"mag_v": UCD_V, "e_mag_v": "stat.error;phot.mag;em.opt.V", "colour": UCD_BV,
               "mag_b": UCD_B}.get(field.name)
        if ucd:
            field.ucd = ucd
    if serialisation == "binary2":
        document.version = "1.4"
    document.to_xml(path, tabledata_format=serialisation)


def write_tsv(path):
    """VizieR's ASCII form: comments, the names, a units line and a line of dashes. astropy's
    ascii.tab writes the body; float32 would come out widened, so V goes as its shortest
    text's double, which is what VizieR prints."""
    t = astropy_table(with_b_as_float=True)
    t["mag_v"] = masked([row[1] if row[1] is NULL else float(shortest32(row[1])) for row in ROWS],
                        np.float64)
    t.rename_columns(["mag_v", "colour", "mag_b"], ["Vmag", "B-V", "Bmag"])
    out = io.StringIO()
    t.write(out, format="ascii.tab")
    lines = out.getvalue().splitlines(keepends=True)
    units = "\t".join("mag" if c in ("Vmag", "Bmag", "B-V") else "" for c in t.colnames) + "\n"
    dashes = "\t".join("-" * max(len(c), 1) for c in t.colnames) + "\n"
    with open(path, "w") as f:
        f.write("#\n#   VizieR Astronomical Server\n#RESOURCE=test\n")
        f.write(lines[0] + units + dashes + "".join(lines[1:]))


def rimag(arguments, stdin=None):
    result = subprocess.run([CLI, "batch"] + arguments, capture_output=True, check=False,
                            input=stdin)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode()


RESULTS = ["B_out", "BV_out", "R", "I", "Rc", "IcVI", "U", "Ic236"]


def results_of(text):
    """Each row's result cells and what its error says (without where: line or row, column)."""
    rows = list(csv.reader(io.StringIO(text)))
    if not rows:
        return None
    header = rows[0]
    places = [header.index(name) for name in RESULTS + ["error"]]
    out = []
    for row in rows[1:]:
        cells = [row[p] for p in places]
        cells[-1] = cells[-1].rsplit(": ", 1)[-1]
        out.append(cells)
    return out


def reference_results(folder, zero_text):
    path = os.path.join(folder, f"reference{zero_text}.csv")
    with open(path, "w") as f:
        f.write(reference_csv(zero_text))
    status, out, err = rimag([path, "--on-error=mark", "-q"])
    check(status == 3, f"CSV reference: status {status}: {err}")
    return results_of(out)


def reading_cases(folder):
    binary_expected = reference_results(folder, "-0")
    text_expected = reference_results(folder, "-0.0")
    expected = binary_expected
    # The pitfalls' rows, as the reference gives them.
    check(expected[4][1] == "-0", f"HIP 5's BV_out {expected[4][1]!r}: -0.0 lost")
    check(expected[1][0] == "9.6", f"HIP 2's B_out {expected[1][0]!r}")
    check(expected[6][-1] == "", f"HIP 7 is computed: {expected[6]}")
    check(expected[2][-1] == "V is empty" and expected[3][-1] == "V is empty",
          "NaN and null V are bad rows")
    check(expected[5][-1] == "B and B-V are both empty", f"HIP 6: {expected[5][-1]!r}")

    cases = []
    fits_path = os.path.join(folder, "astropy.fits")
    write_fits(fits_path)
    cases.append(("FITS", [fits_path]))
    with open(fits_path, "rb") as f, gzip.open(fits_path + ".gz", "wb") as g:
        g.write(f.read())
    cases.append(("FITS gzip", [fits_path + ".gz"]))
    with open(fits_path, "rb") as f:
        cases.append(("FITS on standard input", ["-"], f.read()))
    for serialisation in ["tabledata", "binary", "binary2"]:
        path = os.path.join(folder, f"astropy_{serialisation}.vot")
        write_votable(path, serialisation)
        cases.append((f"VOTable {serialisation}", [path]))
    table = astropy_table(with_b_as_float=True)
    ecsv_path = os.path.join(folder, "astropy.ecsv")
    table.write(ecsv_path, format="ascii.ecsv")
    cases.append(("ECSV", [ecsv_path]))
    ecsv_comma = os.path.join(folder, "astropy_comma.ecsv")
    table.write(ecsv_comma, format="ascii.ecsv", delimiter=",")
    with open(ecsv_comma, "rb") as f:
        cases.append(("ECSV gzip on standard input", ["-"], gzip.compress(f.read())))
    ecsv_yaml = os.path.join(folder, "astropy_yaml.ecsv")
    write_ecsv_with_yaml_of_every_form(table, ecsv_yaml)
    cases.append(("ECSV with folded texts, anchors and Quantities", [ecsv_yaml]))
    tsv_path = os.path.join(folder, "vizier.tsv")
    write_tsv(tsv_path)
    cases.append(("VizieR TSV", [tsv_path]))

    for what, arguments, *stdin in cases:
        status, out, err = rimag(arguments + ["--on-error=mark", "-q"], stdin[0] if stdin else None)
        check(status == 3, f"{what}: status {status}: {err}")
        got = results_of(out)
        want = text_expected if what.startswith(("ECSV", "VizieR")) else binary_expected
        check(got == want, f"{what}: results {got} != {want}")


def ascii_table_cases(folder):
    """An ASCII table as astropy writes it (VizieR's FITS downloads are such), before a binary
    table: it is the table read, with or without --hdu 1, and its numbers give the results of
    the digits that astropy reads from it; an output of it passes astropy's strict reading."""
    path = os.path.join(folder, "ascii.fits")
    columns = [fits.Column(name="name", format="A8", array=np.array(["HIP 1", "HIP 2", "HIP 3"])),
               fits.Column(name="Vmag", format="F7.3", unit="mag",
                           array=np.array([9.1, -1.46, 11.25])),
               fits.Column(name="B-V", format="D12.5", array=np.array([0.5, 0.0, -0.25]))]
    binary = fits.BinTableHDU.from_columns([fits.Column(name="V", format="D",
                                                        array=np.array([5.0]))])
    fits.HDUList([fits.PrimaryHDU(), fits.TableHDU.from_columns(columns), binary]).writeto(path)
    read = Table.read(path, hdu=1)
    reference = os.path.join(folder, "ascii_reference.csv")
    with open(reference, "w") as f:
        f.write("name,Vmag,B-V\n")
        for row in read:
            f.write(f"{row['name']},{float(row['Vmag'])!r},{float(row['B-V'])!r}\n")
    status, out, err = rimag([reference, "--on-error=mark", "-q"])
    check(status == 0, f"ASCII table reference: status {status}: {err}")
    want = [cells[2:] for cells in results_of(out)]  # B_out and BV_out are the cells as given
    for arguments in [[path], [path, "--hdu", "1"]]:
        status, out, err = rimag(arguments + ["--on-error=mark", "-q"])
        check(status == 0, f"ASCII table {arguments[1:]}: status {status}: {err}")
        got = [cells[2:] for cells in results_of(out)]
        check(got == want, f"ASCII table {arguments[1:]}: results {got} != {want}")
    out_path = os.path.join(folder, "from_ascii.fits")
    status, _, err = rimag([path, "-q", "-o", out_path])
    check(status == 0, f"ASCII table to FITS: status {status}: {err}")
    with fits.open(out_path) as hdus:
        hdus.verify("exception")
        check(list(hdus[1].data["Vmag"]) == [9.1, -1.46, 11.25],
              f"ASCII table to FITS: Vmag {list(hdus[1].data['Vmag'])}")


def fault_cases(folder):
    """Tables that cannot be read to their end, and columns that cannot be magnitudes: exit 2,
    saying where or which, with the rows before a fault written."""
    fits_path = os.path.join(folder, "astropy.fits")
    with open(fits_path, "rb") as f:
        whole = f.read()
    cut = os.path.join(folder, "cut.fits")
    with open(cut, "wb") as f:
        f.write(whole[:2 * 2880 + 100])  # both headers, and the first rows of the table
    vot_path = os.path.join(folder, "astropy_tabledata.vot")
    with open(vot_path) as f:
        text = f.read()
    broken = os.path.join(folder, "broken.vot")
    at = text.index("<TR>", text.index("<TR>", text.index("<TR>") + 1) + 1)  # the third row
    with open(broken, "w") as f:
        f.write(text[:at] + "<TR><TD>x</TD></TX>" + text[at:])
    for what, path, message in [("a FITS file cut short", cut, ""),
                                ("malformed XML", broken, "line ")]:
        status, out, err = rimag([path, "--on-error=mark", "-q"])
        check(status == 2, f"{what}: status {status}: {err}")
        check(message in err and err.count("\n") >= 1, f"{what}: message {err!r}")
        rows = list(csv.reader(io.StringIO(out)))
        check(len(rows) >= 2, f"{what}: the rows before the fault are not written: {out!r}")

    # A magnitude column that holds no one number a row: named, with its type.
    t = Table()
    t["name"] = ["HIP 1", "HIP 2"]
    t["Vmag"] = np.array([[9.1, 9.2], [9.3, 9.4]], dtype=np.float32)
    t["B-V"] = [0.5, 0.6]
    array_path = os.path.join(folder, "array.fits")
    t.write(array_path)
    status, _, err = rimag([array_path, "-q"])
    check(status == 2 and '"Vmag"' in err and "cannot be a magnitude" in err,
          f"FITS array: status {status}: {err}")
    # A string column is read as text numbers, as CSV's cells are: a name is none.
    status, _, err = rimag([array_path, "--column", "V=name", "-q"])
    check(status == 1 and 'column name: not a number: "HIP 1"' in err,
          f"FITS string as V: status {status}: {err}")
    vot = os.path.join(folder, "array.vot")
    votable.from_table(t).to_xml(vot)
    status, _, err = rimag([vot, "-q"])
    check(status == 2 and '"Vmag"' in err and "an array" in err, f"VOTable array: {status} {err}")


def writing_cases(folder):
    reference_path = os.path.join(folder, "reference-0.csv")
    status, csv_out, err = rimag([reference_path, "--on-error=mark", "-q"])
    rows = list(csv.reader(io.StringIO(csv_out)))
    header, body = rows[0], rows[1:]
    for to in ["ecsv", "votable", "fits"]:
        path = os.path.join(folder, f"rimag.{to}")
        status, _, err = rimag([reference_path, "--on-error=mark", "-q", "--to", to, "-o", path])
        check(status == 3, f"--to {to}: status {status}: {err}")
        if to == "ecsv":
            t = Table.read(path, format="ascii.ecsv")
            ucds = {name: t[name].meta.get("ucd") for name in t.colnames}
        elif to == "votable":
            vt = votable.parse_single_table(path)
            ucds = {f.name: f.ucd for f in vt.fields}
            t = vt.to_table()
        else:
            t = Table.read(path)
            fits_header = fits.getheader(path, 1)
            ucds = {fits_header[f"TTYPE{k}"]: fits_header.get(f"TUCD{k}")
                    for k in range(1, fits_header["TFIELDS"] + 1)}
        check(t.colnames == header, f"--to {to}: columns {t.colnames}")
        for name in RESULTS:
            column = t[name]
            check(column.dtype.kind == "f" and column.dtype.itemsize == 8,
                  f"--to {to}: {name} is {column.dtype}")
            check(str(column.unit) == "mag", f"--to {to}: {name}'s unit {column.unit}")
            check(ucds.get(name, "").startswith("phot."), f"--to {to}: {name}'s UCD {ucds.get(name)}")
            place = header.index(name)
            for r, row in enumerate(body):
                value = column[r]
                got = NAN if np.ma.is_masked(value) else float(value)
                want = float(row[place]) if row[place] else NAN
                check(same_float(got, want), f"--to {to}: row {r + 1} {name} {got!r} != {row[place]!r}")
        check(ucds.get("BV_out") == UCD_BV and ucds.get("R") == "phot.mag;em.opt.R",
              f"--to {to}: UCDs {ucds}")
        # The input columns and the error messages, as the CSV output has them.
        for name in ["name", "Vmag", "error"]:
            place = header.index(name)
            for r, row in enumerate(body):
                value = t[name][r]
                text = "" if np.ma.is_masked(value) else str(value).rstrip()
                if isinstance(value, bytes):
                    text = value.decode().rstrip()
                check(text == row[place], f"--to {to}: row {r + 1} {name} {text!r} != {row[place]!r}")

    # FITS to FITS: the input's columns keep their TFORM, scaling, null and UCD.
    path = os.path.join(folder, "again.fits")
    status, _, err = rimag([os.path.join(folder, "astropy.fits"), "--on-error=mark", "-q",
                            "--to", "fits", "-o", path])
    check(status == 3, f"FITS to FITS: status {status}: {err}")
    h = fits.getheader(path, 1)
    check((h["TFORM2"], h["TUCD2"], h["TFORM5"], h["TSCAL5"], h["TNULL5"]) ==
          ("E", UCD_V, "J", 0.001, TNULL), f"FITS to FITS: {h['TFORM2']} {h.get('TUCD2')} "
          f"{h['TFORM5']} {h.get('TSCAL5')} {h.get('TNULL5')}")
    data = fits.getdata(path, 1)
    check(data["mag_v"].dtype.itemsize == 4 and np.float32(data["mag_v"][0]) == np.float32(9.1),
          "FITS to FITS: V stays the float32 9.1")
    check(np.signbit(data["colour"][4]), "FITS to FITS: -0.0 stays -0.0")


def unescaped(text):
    """The bytes of a name that rimag wrote escaped into TCOMMn."""
    out = bytearray()
    for m in re.finditer(r"\\\\|\\x([0-9A-F]{2})|\\u([0-9A-F]{4})|\\U([0-9A-F]{8})|[^\\]", text):
        if m.group(0) == "\\\\":
            out += b"\\"
        elif m.group(1):
            out.append(int(m.group(1), 16))
        elif m.group(2) or m.group(3):
            out += chr(int(m.group(2) or m.group(3), 16)).encode()
        else:
            out += m.group(0).encode()
    return bytes(out)


def naming_cases(folder):
    """Column names FITS cannot hold as they are: astropy opens the table, every name is
    distinct printable ASCII, and TCOMMn gives each changed name's bytes back."""
    names = ["V", "B", "B-V", "\u661f\u306e\u8868", "a" * 70 + "1", "a" * 70 + "2",
             "b" * 68 + "x", "b" * 68 + "y", "x\x01y", "tab\tin", "name", "name",
             "\\u661F", "\u661f", "\U0001F600", "it's"]
    path = os.path.join(folder, "names.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows([names, ["9", "9.5", ""] + ["1"] * 13])
    out = os.path.join(folder, "names.fits")
    status, _, err = rimag([path, "-q", "--to", "fits", "-o", out])
    check(status == 0, f"names: status {status}: {err}")
    try:
        t = Table.read(out)
    except Exception as e:  # the fault this guards against: astropy cannot open the table
        check(False, f"names: astropy cannot open the table: {e}")
        return
    written = t.colnames[:len(names)]
    check(len(set(t.colnames)) == len(t.colnames), f"names: not distinct: {t.colnames}")
    check(all(0x20 <= ord(c) < 0x7F for n in written for c in n), f"names: {written}")
    h = fits.getheader(out, 1)
    for k, name in enumerate(names, start=1):
        whole = h.get(f"TCOMM{k}")
        if written[k - 1] == name:
            check(whole is None, f"names: {name!r} kept, yet TCOMM{k} {whole!r}")
        else:
            check(whole is not None and unescaped(whole) == name.encode(),
                  f"names: TCOMM{k} {whole!r} does not give {name!r} back")
    verifier = shutil.which("fitsverify")
    if verifier:
        result = subprocess.run([verifier, "-e", out], capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, timeout=120, check=False)
        check("0 error(s)" in result.stdout, f"names: fitsverify: {result.stdout[-400:]}")
def ecsv_text_cases(folder):
    """Names and cells that ECSV's header and table cannot hold as they stand: astropy reads
    back the names and every row. A name with a line break goes into the header escaped, which
    astropy's YAML reads back; astropy then cannot read the line of names after the header,
    which it splits at such a character, as it cannot for a table it writes itself."""
    printable = ["#first", "ctl\x01x", "tab\tx", "caf\u00e9", "bom\ufeff", "del\x7fx",
                 "c1\x9bx", 'quote"back\\slash', "V", "B-V"]
    line_breaks = ["lf\nx", "cr\rx", "ff\x0cx", "ls\u2028x", "nel\x85x", "ps\u2029x"]
    first_cells = ["#x", " #y", "z"]
    for what, names in [("plain", ["name", "V", "B-V"]), ("printable", printable),
                        ("line breaks", line_breaks + ["V", "B-V"])]:
        source = os.path.join(folder, "names.csv")
        with open(source, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f, lineterminator="\n", quoting=csv.QUOTE_ALL)
            writer.writerow(names)
            for cell in first_cells:
                writer.writerow([cell] + ["x"] * (len(names) - 3) + ["9.1", "0.5"])
        path = os.path.join(folder, "names.ecsv")
        status, _, err = rimag([source, "-q", "--to", "ecsv", "-o", path])
        check(status == 0, f"ECSV names, {what}: status {status}: {err}")
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        header = [line[2:] for line in text.split("\n") if line.startswith("# ")]
        try:
            yaml_names = [c["name"] for c in table_meta.get_header_from_yaml(header)["datatype"]]
        except Exception as fault:  # astropy's YAML refuses the header
            check(False, f"ECSV names, {what}: astropy's YAML: {fault}")
            continue
        check(yaml_names[:len(names)] == names, f"ECSV names, {what}: {yaml_names}")
        if what != "line breaks":
            t = Table.read(path, format="ascii.ecsv")
            check(t.colnames[:len(names)] == names, f"ECSV names: columns {t.colnames}")
            check([str(v).strip() for v in t[names[0]]] == [c.strip() for c in first_cells],
                  f"ECSV rows that start with '#': {list(t[names[0]])}")


def converted(folder, document, to, what):
    """The path of rimag's output in `to` for the VOTable `document`, its run checked."""
    source = os.path.join(folder, "document.vot")
    with open(source, "w", encoding="utf-8") as f:
        f.write(document)
    path = os.path.join(folder, f"converted.{to}")
    status, _, err = rimag([source, "-q", "--to", to, "-o", path])
    check(status == 0, f"{what}: status {status}: {err}")
    return path


def logical_cases(folder):
    """A logical column of a VOTable written as ECSV: astropy reads its True and False (the
    null masked), which T and F are not to its ECSV reader."""
    rows = "".join(f"<TR><TD>{v}</TD><TD>0.5</TD><TD>{flag}</TD></TR>"
                   for v, flag in [("9.1", "T"), ("9.2", "F"), ("9.3", "?")])
    path = converted(folder,
                     '<?xml version="1.0"?><VOTABLE version="1.4"><RESOURCE><TABLE>'
                     '<FIELD name="V" datatype="double"/><FIELD name="B-V" datatype="double"/>'
                     '<FIELD name="flag" datatype="boolean"/><DATA><TABLEDATA>' + rows +
                     "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>", "ecsv", "ECSV logicals")
    try:
        back = Table.read(path, format="ascii.ecsv")
    except Exception as fault:  # astropy refuses the booleans
        check(False, f"ECSV logicals: astropy: {fault}")
        return
    check(back["flag"].dtype.kind == "b", f"ECSV logicals: {back['flag'].dtype}")
    check(list(back["flag"].filled(True)) == [True, False, True] and
          list(np.ma.getmaskarray(back["flag"])) == [False, False, True],
          f"ECSV logicals: {list(back['flag'])}")


def votable_field_cases(folder):
    """A VOTable whose FIELDs refer to a COOSYS and carry DESCRIPTION, VALUES and LINK, written
    back as VOTable: astropy's strict reading (and votlint, where installed) accepts it, with
    the descriptions kept."""
    document = ('<?xml version="1.0"?>\n<VOTABLE version="1.4" '
                'xmlns="http://www.ivoa.net/xml/VOTable/v1.3"><RESOURCE>'
                '<COOSYS ID="system" system="ICRS"/><TABLE>'
                '<FIELD name="RA" ID="ra" datatype="double" unit="deg" ucd="pos.eq.ra" '
                'ref="system"><DESCRIPTION>Right ascension (ICRS)</DESCRIPTION>'
                '<LINK content-role="doc" href="http://example.org/ra"/></FIELD>'
                '<FIELD name="HIP" datatype="int"><DESCRIPTION>Hipparcos number</DESCRIPTION>'
                '<VALUES null="-1"/></FIELD>'
                '<FIELD name="V" datatype="double" unit="mag"/>'
                '<FIELD name="B-V" datatype="double" unit="mag"/>'
                '<DATA><TABLEDATA><TR><TD>1.5</TD><TD>-1</TD><TD>9.1</TD><TD>0.5</TD></TR>'
                '</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n')
    path = converted(folder, document, "votable", "VOTable FIELDs")
    try:
        table = votable.parse_single_table(path, verify="exception")
    except Exception as fault:
        check(False, f"VOTable FIELDs: astropy's strict reading: {fault}")
        return
    descriptions = {f.name: f.description for f in table.fields}
    check(descriptions.get("RA") == "Right ascension (ICRS)" and
          descriptions.get("HIP") == "Hipparcos number", f"VOTable FIELDs: {descriptions}")
    links = [link.href for f in table.fields for link in f.links]
    check(links == ["http://example.org/ra"], f"VOTable FIELDs: links {links}")
    path = converted(folder, document, "fits", "FITS descriptions")
    fits_header = fits.getheader(path, 1)
    check(fits_header.get("TCOMM1") == "Right ascension (ICRS)" and
          fits_header.get("TCOMM2") == "Hipparcos number",
          f"FITS descriptions: {fits_header.get('TCOMM1')!r}, {fits_header.get('TCOMM2')!r}")
    verifier = shutil.which("fitsverify")
    if verifier:
        result = subprocess.run([verifier, path], capture_output=True, text=True)
        check("0 error(s)" in result.stdout, f"FITS descriptions: fitsverify: {result.stdout[-400:]}")
    path = os.path.join(folder, "converted.votable")
    votlint = shutil.which("stilts")
    if votlint:
        result = subprocess.run([votlint, "votlint", path], capture_output=True, text=True)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"VOTable FIELDs: votlint: {result.stdout[-400:]}{result.stderr[-400:]}")


VERSION_HEADS = {
    "1.1": ("http://www.ivoa.net/xml/VOTable/v1.1", "http://www.ivoa.net/xml/VOTable/v1.1"),
    "1.2": ("http://www.ivoa.net/xml/VOTable/v1.2", "http://www.ivoa.net/xml/VOTable/v1.2"),
    "1.3": ("http://www.ivoa.net/xml/VOTable/v1.3",
            "http://www.ivoa.net/xml/VOTable/VOTable-1.3.xsd"),
    "1.4": ("http://www.ivoa.net/xml/VOTable/v1.3",
            "http://www.ivoa.net/xml/VOTable/VOTable-1.4.xsd"),
}


def versioned_document(version, document_level, resource_level):
    """Two tables in a VOTable of `version`: the first, of another RESOURCE, with elements of its
    own that the output must not keep; the second with a FIELD referring to a coordinate system,
    V under an old UCD1 word in 1.1, a VALUES null written as its value, a PARAM with
    DESCRIPTION and VALUES, and a GROUP with a FIELDref and a PARAMref to what is kept and a
    FIELDref to the other table's FIELD."""
    namespace, schema = VERSION_HEADS[version]
    ucd_v = "PHOT_JHN_V" if version == "1.1" else UCD_V
    return (f'<?xml version="1.0"?>\n<VOTABLE version="{version}" xmlns="{namespace}" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            f'xsi:schemaLocation="{namespace} {schema}">\n{document_level}'
            '<RESOURCE><PARAM ID="elsewhere" name="survey" datatype="char" arraysize="*" '
            'value="other"/><TABLE><FIELD ID="other" name="x" datatype="double"/><DATA>'
            '<TABLEDATA><TR><TD>1</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE>\n'
            f'<RESOURCE>{resource_level}<TABLE>'
            '<FIELD ID="ra" name="RA" datatype="double" unit="deg" ucd="pos.eq.ra" ref="sys"/>'
            f'<FIELD ID="v" name="Vmag" datatype="double" unit="mag" ucd="{ucd_v}"/>'
            '<FIELD name="B-V" datatype="double" unit="mag"/>'
            '<FIELD ID="n" name="n" datatype="int"><VALUES null="-1"/></FIELD>'
            '<PARAM ID="epoch" name="epoch" datatype="double" unit="yr" value="2000">'
            '<DESCRIPTION>Epoch &amp; equinox</DESCRIPTION><VALUES><MIN value="1900"/>'
            '</VALUES></PARAM>'
            '<GROUP name="photometry"><FIELDref ref="v"/><PARAMref ref="epoch"/>'
            '<FIELDref ref="other"/></GROUP><DATA><TABLEDATA>'
            '<TR><TD>1.5</TD><TD>9.1</TD><TD>0.5</TD><TD>-1</TD></TR>'
            '<TR><TD>2.5</TD><TD>9.2</TD><TD>0.6</TD><TD>7</TD></TR>'
            '</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n')


def votlint_says(path):
    """What votlint says of a VOTable ("" where it says nothing or is not installed)."""
    stilts = shutil.which("stilts")
    if not stilts:
        return ""
    result = subprocess.run([stilts, "votlint", path], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=120, check=False)
    return (result.stdout + result.stderr).strip() if result.returncode == 0 or \
        result.stdout or result.stderr else f"status {result.returncode}"


def strict_reading(path):
    """astropy's strict reading of a VOTable: the document, or the warning it stopped at."""
    try:
        return votable.parse(path, verify="exception"), ""
    except Exception as fault:  # any warning is an exception here
        return None, str(fault)


def votable_version_cases(folder):
    """VOTable 1.1 to 1.4 written back as VOTable: the input's version (a 1.2 that keeps a
    COOSYS as 1.3, which took COOSYS back), its namespace, its COOSYS, TIMESYS, GROUP and PARAM
    with the refs to them, the other table's left out; astropy's strict reading and votlint
    accept each output as they do the input."""
    coosys = '<COOSYS ID="sys" system="ICRS"/>'
    cases = [
        ("1.1", coosys + '<PARAM name="origin" datatype="char" arraysize="*" value="x"/>', "",
         "1.1"),
        ("1.2", '<GROUP name="sys" ID="sys"/>', "", "1.2"),
        ("1.2", "", coosys, "1.3"),
        ("1.3", '<GROUP name="catalogue"><PARAM name="n" datatype="int" value="1"/></GROUP>',
         coosys, "1.3"),
        ("1.4", "", coosys + '<TIMESYS ID="tcb" timeorigin="MJD-origin" timescale="TCB" '
         'refposition="BARYCENTER"/><PARAM name="t0" datatype="double" value="0" ref="tcb"/>',
         "1.4"),
    ]
    for version, document_level, resource_level, written in cases:
        what = f"VOTable {version} keeping {(document_level + resource_level)[:20]!r}"
        source = os.path.join(folder, "versioned.vot")
        with open(source, "w", encoding="utf-8") as f:
            f.write(versioned_document(version, document_level, resource_level))
        if written == version:  # the fixture is one that the validators accept
            check(strict_reading(source)[1] == "", f"{what}: input: {strict_reading(source)[1]}")
        path = os.path.join(folder, "versioned-out.vot")
        status, _, err = rimag([source, "-q", "--table", "1", "--to", "votable", "-o", path])
        check(status == 0, f"{what}: status {status}: {err}")
        document, fault = strict_reading(path)
        check(fault == "", f"{what}: astropy's strict reading: {fault}")
        said = votlint_says(path)
        check(said == "", f"{what}: votlint: {said[-600:]}")
        if document is None:
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        namespace, schema = VERSION_HEADS[written]
        check(document.version == written and f'xmlns="{namespace}"' in text and schema in text,
              f"{what}: written as {document.version}: {text[:300]}")
        check("elsewhere" not in text and 'ref="other"' not in text,
              f"{what}: the other table's elements are kept: {text[:600]}")
        table = document.get_first_table()
        fields = {f.name: f for f in table.fields}
        check(fields["RA"].ref == "sys", f"{what}: RA's ref {fields['RA'].ref!r}")
        check(fields["Vmag"].ucd == ("PHOT_JHN_V" if version == "1.1" else UCD_V),
              f"{what}: V's UCD {fields['Vmag'].ucd!r}")
        refs = [[r.ref for r in group.entries] for group in table.groups]
        check(refs == [["v", "epoch"]], f"{what}: the GROUPs' refs {refs}")
        params = [(p.description, p.values.min) for p in table.params]
        check(params == [("Epoch & equinox", 1900)], f"{what}: the PARAMs {params}")
        n = table.array["n"]
        check(list(np.ma.getmaskarray(n)) == [True, False] and n[1] == 7, f"{what}: n {n}")
        for result in ["B_out", "R"]:
            check(result in fields and fields[result].unit == "mag",
                  f"{what}: result {result}: {fields.get(result)}")


ASTROPY_VOTABLES = os.path.join(os.path.dirname(votable.__file__), "tests", "data")


def system_ids(document):
    """The IDs of a document's COOSYS and TIMESYS, its own and its RESOURCEs'."""
    return {system.ID for holder in [document] + list(document.resources)
            for system in list(holder.coordinate_systems) +
            list(getattr(holder, "time_systems", []))}


def votable_real_file_cases(folder):
    """astropy's own VOTables, read where Debian installs them: 1.4 with COOSYS, TIMESYS and
    PARAMs that refer to them, and 1.1 with a COOSYS of the document's. Each output keeps the
    version and those elements, and astropy's strict reading and votlint accept it."""
    cases = [("timesys.xml", ["--column", "B-V=none"], "1.4"),
             ("valid_votable.xml", ["--column", "V=R", "--column", "B-V=none",
                                    "--results-prefix", "rimag_"], "1.4"),
             ("names.xml", ["--column", "V=Jmag", "--column", "B-V=none", "--on-error=mark"],
              "1.1")]
    for name, arguments, version in cases:
        source = os.path.join(ASTROPY_VOTABLES, name)
        if not os.path.exists(source):
            continue
        path = os.path.join(folder, name)
        status, _, err = rimag([source, "-q", "--to", "votable", "-o", path] + arguments)
        check(status in (0, 3), f"{name}: status {status}: {err}")
        document, fault = strict_reading(path)
        check(fault == "", f"{name}: astropy's strict reading: {fault}")
        errors = [line for line in votlint_says(path).splitlines() if "ERROR" in line]
        check(not errors, f"{name}: votlint: {errors[:5]}")
        if document is None:
            continue
        kept, wanted = system_ids(document), system_ids(votable.parse(source))
        check(document.version == version and kept == wanted and kept,
              f"{name}: version {document.version}, systems {kept} of {wanted}")


run_cases("rimag-batch-astropy-",
          [reading_cases, ascii_table_cases, writing_cases, naming_cases, ecsv_text_cases,
           logical_cases, votable_field_cases, votable_version_cases, votable_real_file_cases,
           fault_cases])
