"""Interoperation of the FITS and VOTable readers and writers with astropy.

astropy writes tables in FITS and in VOTable's three serialisations, with float32 and float64
columns, scaled integers with TNULL, every kind of null, -0.0 and UCDs; the readers' cells must
be the expected texts. Then the writers write tables that astropy reads back with the same
values, types, units and UCDs. Run as: astropy_interop.py TABLE_TOOL
"""
import json
import os
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.io import votable
from astropy.table import Column, MaskedColumn, Table

# The checks both interoperation scripts share; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "test_support"))
from interop_checks import check, run_cases, same_float  # noqa: E402

warnings.simplefilter("ignore")
TOOL = sys.argv[1]


def read(kind, path, number=None):
    command = [TOOL, "read-" + kind, path] + ([str(number)] if number is not None else [])
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    return json.loads(result.stdout)


def check_table(what, table, header, rows):
    check(table["fault"] == "", f"{what}: fault {table['fault']!r}")
    got_header = [(c["name"], c["unit"], c["ucd"], c["datatype"]) for c in table["header"]]
    check(got_header == header, f"{what}: header {got_header} != {header}")
    for r, (got, expected) in enumerate(zip(table["rows"], rows)):
        check(got == expected, f"{what}: row {r + 1} {got} != {expected}")
    check(len(table["rows"]) == len(rows), f"{what}: {len(table['rows'])} rows, not {len(rows)}")


NAN = float("nan")
# The catalogue's values: float32 magnitudes as printed, float64 colours.
VMAG = [9.1, 0.482, NAN, -0.0, 12.345]
BV = [0.482, -0.0, NAN, 0.1 + 0.2, 1e-300]


def fits_cases(folder):
    t = Table()
    t["Vmag"] = Column(np.array(VMAG, dtype=np.float32), unit="mag")
    t["BV"] = Column(np.array(BV))
    t["u16"] = Column(np.array([0, 65535, 32768, 1, 2], dtype=np.uint16))
    t["u64"] = Column(np.array([0, 2**64 - 1, 2**63, 1, 2], dtype=np.uint64))
    t["b"] = MaskedColumn(np.array([0, 7, 200, 1, 254], dtype=np.uint8),
                          mask=[False, True, False, False, False])
    t["i"] = MaskedColumn(np.array([1, 2, -3, 4, 5], dtype=np.int32),
                          mask=[False, False, True, False, False])
    t["name"] = ["HIP 1", "", "a&b<c>", "x", "y"]
    t["flag"] = [True, False, True, False, True]
    hdu = fits.table_to_hdu(t)
    hdu.header["TUCD1"] = "phot.mag;em.opt.V"
    hdu.header["TUCD2"] = "phot.color;em.opt.B;em.opt.V"
    # Millimag stored raw with TSCAL and TNULL: cfitsio's scaling and its missing null check
    # would both change these digits.
    raw = np.array([9100, 9008, -2147483648, -260, 9], dtype=np.int32)
    scaled = fits.BinTableHDU.from_columns([fits.Column(name="Vmag_mmag", format="J", array=raw,
                                                        unit="mag")])
    scaled.header["TSCAL1"] = 0.001
    scaled.header["TNULL1"] = -2147483648
    path = os.path.join(folder, "astropy.fits")
    fits.HDUList([fits.PrimaryHDU(), hdu, scaled]).writeto(path)

    header = [("Vmag", "mag", "phot.mag;em.opt.V", "E"),
              ("BV", "", "phot.color;em.opt.B;em.opt.V", "D"),
              ("u16", "", "", "I"), ("u64", "", "", "K"), ("b", "", "", "B"),
              ("i", "", "", "J"), ("name", "", "", "6A"), ("flag", "", "", "L")]
    rows = [["9.1", "0.482", "0", "0", "0", "1", "HIP 1", "T"],
            ["0.482", "-0", "65535", "18446744073709551615", None, "2", "", "F"],
            [None, None, "32768", "9223372036854775808", "200", None, "a&b<c>", "T"],
            ["-0", "0.30000000000000004", "1", "1", "1", "4", "x", "F"],
            ["12.345", "1e-300", "2", "2", "254", "5", "y", "T"]]
    check_table("FITS from astropy", read("fits", path), header, rows)
    check_table("FITS from astropy, extension 1", read("fits", path, 1), header, rows)
    check_table("FITS scaled millimag", read("fits", path, 2),
                [("Vmag_mmag", "mag", "", "J")],
                [["9.1"], ["9.008"], [None], ["-0.26"], ["0.009"]])


def fits_ascii_cases(folder):
    """An ASCII table as astropy writes it, D exponents and all: each number cell is the field's
    own digits, so that it reads as the value astropy reads, -0.0 kept; TNULL's text is null;
    and it is the table read when no extension is named."""
    columns = [fits.Column(name="name", format="A8", array=np.array(["HIP 1", "Sirius", ""])),
               fits.Column(name="Vmag", format="F8.3", unit="mag",
                           array=np.array([9.1, -1.46, 12.345])),
               fits.Column(name="BV", format="D25.17", array=np.array([0.1 + 0.2, -0.0, 1e-300])),
               fits.Column(name="e", format="E15.7", array=np.array([0.482, 1.5e10, -3.25])),
               fits.Column(name="n", format="I6", null="-99", array=np.array([1, -99, 32767]))]
    binary = fits.BinTableHDU.from_columns([fits.Column(name="other", format="D",
                                                        array=np.array([1.0]))])
    path = os.path.join(folder, "ascii.fits")
    fits.HDUList([fits.PrimaryHDU(), fits.TableHDU.from_columns(columns), binary]).writeto(path)
    reference = Table.read(path, hdu=1)
    for number in [None, 1]:
        what = f"FITS ASCII table, extension {number}"
        table = read("fits", path, number)
        check(table["fault"] == "", f"{what}: fault {table['fault']!r}")
        got_header = [(c["name"], c["unit"], c["datatype"]) for c in table["header"]]
        check(got_header == [("name", "", "A8"), ("Vmag", "mag", "F8.3"), ("BV", "", "D25.17"),
                             ("e", "", "E15.7"), ("n", "", "I6")], f"{what}: header {got_header}")
        check(len(table["rows"]) == 3, f"{what}: {len(table['rows'])} rows")
        for got, want in zip(table["rows"], reference):
            name = want["name"].rstrip()  # FITS pads a text with blanks
            check(got[0] == name, f"{what}: name {got[0]!r} != {name!r}")
            for cell, value in zip(got[1:4], [want["Vmag"], want["BV"], want["e"]]):
                check(cell is not None and str(float(cell)) == str(float(value)),
                      f"{what}: {cell!r} is not astropy's {float(value)!r}")
        # astropy does not mask an I column's TNULL (its comparison of texts fails): the raw
        # fields say which is null.
        check([row[4] for row in table["rows"]] == ["1", None, "32767"],
              f"{what}: n {[row[4] for row in table['rows']]}")
        check(table["rows"][0][2] == "3.00000000000000044E-01",
              f"{what}: BV {table['rows'][0][2]!r} is not the file's digits")
    # astropy's own ASCII tables, read in place: its values, a blank field null (astropy: 0).
    data = os.path.join(os.path.dirname(fits.__file__), "tests", "data")
    for name in ["ascii.fits", "ascii_i4-i20.fits"]:
        path = os.path.join(data, name)
        if not os.path.exists(path):
            continue
        table = read("fits", path)
        check(table["fault"] == "", f"{name}: fault {table['fault']!r}")
        for got, want in zip(table["rows"], Table.read(path)):
            for cell, value in zip(got, want):
                if cell is None:
                    check(value == 0, f"{name}: {value!r} read as null")
                elif "." in cell:
                    check(float(cell) == float(value), f"{name}: {cell!r} != {value!r}")
                else:
                    check(int(cell) == int(value), f"{name}: {cell!r} != {value!r}")


def votable_cases(folder):
    t = Table()
    t["Vmag"] = MaskedColumn(np.array(VMAG, dtype=np.float32), unit="mag",
                             mask=[False, False, True, False, False])
    t["BV"] = Column(np.array(BV))
    t["s"] = MaskedColumn(np.array([1, -5, 2, 3, 4], dtype=np.int16),
                          mask=[False, False, True, False, False])
    t["l"] = Column(np.array([-2**63, 2**63 - 1, 0, 1, 2], dtype=np.int64))
    t["b"] = MaskedColumn(np.array([0, 255, 200, 1, 254], dtype=np.uint8),
                          mask=[False, True, False, False, False])
    t["name"] = ["HIP 1", "", "a&b<c>", "x", "y\U0001F600"]  # beyond U+FFFF: a surrogate pair
    t["flag"] = [True, False, True, False, True]
    header = [("Vmag", "mag", "phot.mag;em.opt.V", "float"), ("BV", "", "", "double"),
              ("s", "", "", "short"), ("l", "", "", "long"), ("b", "", "", "unsignedByte"),
              ("name", "", "", "unicodeChar"), ("flag", "", "", "bit")]
    rows = [["9.1", "0.482", "1", "-9223372036854775808", "0", "HIP 1", "1"],
            ["0.482", "-0", "-5", "9223372036854775807", None, "", "0"],
            [None, None, None, "0", "200", "a&b<c>", "1"],
            ["-0", "0.30000000000000004", "3", "1", "1", "x", "0"],
            ["12.345", "1e-300", "4", "2", "254", "y\U0001F600", "1"]]
    for serialisation in ["tabledata", "binary", "binary2"]:
        document = votable.from_table(t)
        table = document.get_first_table()
        table.fields[0].ucd = "phot.mag;em.opt.V"
        table.fields[2].values.null = -32768
        table.fields[4].values.null = 255
        path = os.path.join(folder, f"astropy_{serialisation}.xml")
        document.to_xml(path, tabledata_format=serialisation)
        expected = [list(row) for row in rows]
        if serialisation == "tabledata":
            expected[1][5] = None  # an empty TD is a null, of a string too
        check_table(f"VOTable {serialisation} from astropy", read("votable", path), header,
                    expected)


def votable_entity_cases(folder):
    """The document's own entities read as astropy reads them: expanded where they stand."""
    path = os.path.join(folder, "entities.xml")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE VOTABLE [<!ENTITY v "9.1">]>\n'
                '<VOTABLE version="1.4"><RESOURCE><TABLE><FIELD name="V" datatype="double"/>'
                '<FIELD name="s" datatype="char" arraysize="*"/><DATA><TABLEDATA>'
                '<TR><TD>&v;</TD><TD>x&v;y</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE>'
                '</VOTABLE>\n')
    data = votable.parse_single_table(path).array
    theirs = [repr(float(data["V"][0])), str(data["s"][0])]
    table = read("votable", path)
    check(table["fault"] == "" and table["rows"] == [theirs],
          f"VOTable entities: {table['rows']} {table['fault']!r}, astropy {theirs}")


# What the writers are given: columns as the readers describe them, rows of texts (None null).
WRITE_COLUMNS = ["Vmag|mag|phot.mag;em.opt.V|1E", "mmag|mag||1J|0.001||-2147483648",
                 "R|mag|phot.mag;em.opt.R|1D", "name|||8A", "u16|||1I||32768"]
WRITE_ROWS = [["9.1", "9.1", "9.247", "HIP 1", "65535"],
              [None, None, None, "a&b<c>\"", "0"],
              ["-0", "-0.26", "-0", "", "32768"],
              ["0.482", "0.009", "1e+300", "x", "1"]]


def write(kind, path, columns, rows):
    lines = ["\t".join(columns)]
    lines += ["\t".join("\\N" if cell is None else cell for cell in row) for row in rows]
    subprocess.run([TOOL, "write-" + kind, path], input="\n".join(lines) + "\n", text=True,
                   check=True)


def fits_writer_cases(folder):
    path = os.path.join(folder, "rimag.fits")
    write("fits", path, WRITE_COLUMNS, WRITE_ROWS)
    with fits.open(path) as hdus:
        hdu = hdus[1]
        h = hdu.header
        check([h[f"TFORM{n}"] for n in range(1, 6)] == ["1E", "1J", "1D", "8A", "1I"],
              f"FITS writer: TFORMs {[h[f'TFORM{n}'] for n in range(1, 6)]}")
        check(h.get("TUCD1") == "phot.mag;em.opt.V" and h.get("TUCD3") == "phot.mag;em.opt.R",
              "FITS writer: TUCD1 and TUCD3")
        check(h.get("TUNIT1") == "mag" and h.get("TUNIT3") == "mag", "FITS writer: TUNITs")
        check(h.get("TSCAL2") == 0.001 and h.get("TNULL2") == -2147483648,
              "FITS writer: TSCAL2, TNULL2")
        check(h.get("TZERO5") == 32768, "FITS writer: TZERO5")
        # The raw values as stored, without astropy's scaling.
        raw = hdu.data.base if hasattr(hdu.data, "base") else hdu.data
        raw_mmag = [int(x) for x in np.asarray(raw)["mmag"]]
        check(raw_mmag == [9100, -2147483648, -260, 9], f"FITS writer: raw millimag {raw_mmag}")
    t = Table.read(path)
    check(t["Vmag"].dtype.kind == "f" and t["Vmag"].dtype.itemsize == 4,
          f"FITS writer: Vmag is {t['Vmag'].dtype}")
    check(t["R"].dtype.kind == "f" and t["R"].dtype.itemsize == 8,
          f"FITS writer: R is {t['R'].dtype}")
    vmag = [float(x) for x in np.asarray(t["Vmag"].filled(np.nan) if hasattr(t["Vmag"], "filled") else t["Vmag"])]
    for got, expected in zip(vmag, [np.float32(9.1), NAN, np.float32(-0.0), np.float32(0.482)]):
        check(same_float(got, float(expected)), f"FITS writer: Vmag {got} != {expected}")
    r = [float(x) for x in np.asarray(t["R"])]
    for got, expected in zip(r, [9.247, NAN, -0.0, 1e300]):
        check(same_float(got, expected), f"FITS writer: R {got} != {expected}")
    # cfitsio pads a text with blanks to the column's width, and astropy's table keeps them.
    names = [str(name).rstrip(" ") for name in t["name"]]
    check(names == ["HIP 1", "a&b<c>\"", "", "x"], f"FITS writer: names {names}")
    check([int(x) for x in t["u16"]] == [65535, 0, 32768, 1], f"FITS writer: u16 {list(t['u16'])}")
    check(str(t["Vmag"].unit) == "mag", "FITS writer: Vmag's unit")


def votable_writer_cases(folder):
    path = os.path.join(folder, "rimag.xml")
    columns = ["Vmag|mag|phot.mag;em.opt.V|float", "HIP|||int", "R|mag|phot.mag;em.opt.R|double",
               "name|||char||||*"]
    rows = [["9.1", "1", "9.247", "HIP 1"], [None, None, None, "a&b<c>\"'"],
            ["-0", "3", "-0", ""], ["0.482", "4", "1e+300", "\u03b1 \u20ac"]]
    write("votable", path, columns, rows)
    table = votable.parse_single_table(path)
    fields = [(f.name, f.datatype, f.unit and str(f.unit), f.ucd) for f in table.fields]
    check(fields == [("Vmag", "float", "mag", "phot.mag;em.opt.V"), ("HIP", "int", None, None),
                     ("R", "double", "mag", "phot.mag;em.opt.R"), ("name", "char", None, None)],
          f"VOTable writer: fields {fields}")
    data = table.array
    check(data["Vmag"].dtype.itemsize == 4 and data["R"].dtype.itemsize == 8,
          "VOTable writer: the float and double types")
    for row, (v, r) in enumerate([(9.1, 9.247), (NAN, NAN), (-0.0, -0.0), (0.482, 1e300)]):
        got_v = NAN if np.ma.is_masked(data["Vmag"][row]) else float(data["Vmag"][row])
        got_r = NAN if np.ma.is_masked(data["R"][row]) else float(data["R"][row])
        check(same_float(got_v, float(np.float32(v))), f"VOTable writer: Vmag row {row + 1} {got_v}")
        check(same_float(got_r, r), f"VOTable writer: R row {row + 1} {got_r}")
    check(bool(np.ma.is_masked(data["HIP"][1])), "VOTable writer: a null int is masked")
    check(str(data["name"][1]) == "a&b<c>\"'", f"VOTable writer: escaped text {data['name'][1]!r}")
    check(str(data["name"][3]) == "\u03b1 \u20ac", f"VOTable writer: UTF-8 {data['name'][3]!r}")


run_cases("rimag_astropy_", [fits_cases, fits_ascii_cases, votable_cases, votable_entity_cases,
                              fits_writer_cases, votable_writer_cases])
