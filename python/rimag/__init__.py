"""rimag for Python: the R and I magnitudes of stars and pairs, exactly as rimag-cli computes them.

Every result is the double rimag-cli batch writes (its shortest text reads back as exactly that
double), every combined magnitude is worked out with correctly rounded powers and logarithms,
and every bad row is judged by the catalogue run's own rules, with its messages. The work on
the rows runs with the GIL released, so that several threads compute at once.

Cells: a float64 is its value; a float32 is its own shortest text (9.1f is 9.1, as rimag-cli's
readers read FITS and VOTable floats); integers are read as float64; a str is read as the
window reads a box; NaN, None, pandas' NA, a masked cell and "" are empty. Arrays of any byte
order and stride are read in place. Rows pair by position.
"""

import numbers
import warnings
from collections.abc import Mapping

import numpy as np

from . import _rimag

__all__ = ["complete", "pairs", "combined", "batch", "batch_csv", "number_text", "column_text",
           "RimagWarning", "LayoutError", "RowError"]


class RimagWarning(UserWarning):
    """A warning of rimag-cli batch about a table's columns (a B or B-V column missing)."""


class LayoutError(ValueError):
    """The table's columns cannot be run: no V, two columns for one input, a bad mapping."""


class RowError(ValueError):
    """A bad row, with rimag-cli batch's message (without its "rimag-cli batch: " prefix).

    .row is the row's place, from 0 (the message counts rows from 1, as rimag-cli does for
    binary tables); .column the column the message names, or None for a row bad as a whole
    (no colour); .kind the kind by which rimag-cli counts bad rows ("empty V", "no colour",
    "not a number", "overflow", "no logarithm").
    """

    def __init__(self, message, row, column, kind):
        super().__init__(message)
        self.row = row
        self.column = column
        self.kind = kind


_ON_ERROR = {"raise": _rimag.ON_ERROR_STOP, "mark": _rimag.ON_ERROR_MARK}


def _on_error_mark(on_error):
    if on_error not in _ON_ERROR:
        raise ValueError(f'on_error must be "raise" or "mark", not {on_error!r}')
    return on_error == "mark"


def _is_empty_object(cell):
    if cell is None or cell is np.ma.masked:
        return True
    if isinstance(cell, float) and cell != cell:
        return True
    # pandas' NA and NaT, told without importing pandas.
    return type(cell).__name__ in ("NAType", "NaTType")


def _cell_text(cell):
    """The text of one cell of a column of Python objects, or None for an empty one."""
    if _is_empty_object(cell):
        return None
    if isinstance(cell, str):
        return cell
    if isinstance(cell, bytes):
        return cell.decode("utf-8")
    if isinstance(cell, (bool, np.bool_)):
        raise TypeError(f"a cell must be a number or a text, not the truth value {cell!r}")
    if isinstance(cell, np.floating) and cell.dtype.itemsize == 4:
        return None if np.isnan(cell) else _rimag.float32_text(float(cell))
    if isinstance(cell, numbers.Integral):
        return str(int(cell))
    if isinstance(cell, numbers.Real):
        value = float(cell)
        return None if value != value else _rimag.number_text(value)
    raise TypeError(f"a cell must be a number or a text, not {type(cell).__name__}")


def _column(values):
    """A column as the extension reads it: ("numbers", array, mask or None), or ("texts", list,
    converter)."""
    mask = None
    if isinstance(values, np.ma.MaskedArray):
        mask = np.ma.getmaskarray(values)
        values = np.ma.getdata(values)
    elif hasattr(values, "mask") and hasattr(values, "unmasked"):  # astropy Masked
        mask = np.asarray(values.mask)
        values = values.unmasked
    if type(values).__module__.startswith("pandas"):
        if hasattr(values, "dtype") and isinstance(values.dtype, np.dtype) and \
                values.dtype.kind in "fiu":
            values = values.to_numpy()
        else:
            values = values.to_numpy(dtype=object)
    if not isinstance(values, np.ndarray):
        values = np.asarray(values)
    if values.ndim != 1:
        raise ValueError(f"a column must be one-dimensional, not of shape {values.shape}")
    if values.dtype.kind in "fiu" and not (values.dtype.kind == "f" and values.itemsize == 2):
        # A view, never a copy: the extension reads any byte order and stride in place.
        return ("numbers", values.view(np.ndarray), mask)
    if values.dtype.kind == "b":
        raise TypeError("a column must hold numbers or texts, not truth values")
    if values.dtype.kind in "US":
        values = values.astype(object)
    texts = values.tolist()
    if mask is not None:
        texts = [None if masked else text for text, masked in zip(texts, mask)]
    # The extension takes texts and Nones as they are and hands every other cell to _cell_text.
    return ("texts", texts, _cell_text)


def _mappings(columns):
    """columns= as (field, column) pairs: a dict {"V": "Vmag_best"} or ["V=Vmag_best", ...]."""
    if columns is None:
        return []
    if isinstance(columns, Mapping):
        return [(str(field), str(column)) for field, column in columns.items()]
    pairs_given = []
    for mapping in columns:
        field, equals, column = str(mapping).partition("=")
        if not equals:
            raise ValueError(f"columns: {mapping!r} is not FIELD=COLUMN (as V=Vmag_best)")
        pairs_given.append((field, column))
    return pairs_given


class _Table:
    """A table's columns by name, with their UCDs, whatever kind of table it is."""

    def __init__(self, table):
        self.kind = _table_kind(table)
        if self.kind == "pandas":
            self.names = [str(name) for name in table.columns]
            self.columns = [table.iloc[:, k] for k in range(table.shape[1])]
            self.ucds = [""] * len(self.names)
        elif self.kind == "astropy":
            self.names = list(table.colnames)
            self.columns = [table[name] for name in self.names]
            self.ucds = [str((getattr(table[name].info, "meta", None) or {}).get("ucd", "") or "")
                         for name in self.names]
        else:
            self.names = [str(name) for name in table]
            self.columns = list(table.values())
            self.ucds = [""] * len(self.names)
        lengths = {len(column) for column in self.columns}
        if len(lengths) > 1:
            raise ValueError(f"the columns are not all of the same length: {sorted(lengths)}")
        self.rows = lengths.pop() if lengths else 0


def _table_kind(table):
    module = type(table).__module__
    if module.startswith("pandas"):
        return "pandas"
    if module.startswith("astropy"):
        return "astropy"
    if isinstance(table, Mapping):
        return "dict"
    raise TypeError("batch: the table must be a pandas DataFrame, an astropy Table or a dict "
                    f"of arrays, not {type(table).__name__}")


def _plan(table, columns, mark, empty_as_initial, warn=True):
    plan = _rimag.Plan(table.names, table.ucds, _mappings(columns), mark, bool(empty_as_initial))
    if plan.error is not None:
        raise LayoutError(plan.error)
    # complete() and pairs() leave an argument out on purpose: no warning that its column is
    # missing.
    for warning in plan.warnings if warn else []:
        warnings.warn(warning, RimagWarning, stacklevel=3)
    return plan


def _raise(fault):
    row, column, kind, message = fault
    raise RowError(message, row, column, kind)


def _run(table, *, texts, columns, on_error, empty_as_initial, warn=True):
    """The results and errors of every row of a _Table, by the numbers road."""
    mark = _on_error_mark(on_error)
    plan = _plan(table, columns, mark, empty_as_initial, warn)
    cells = [None] * len(table.names)
    for index in plan.input_columns:
        cells[index] = _column(table.columns[index])
    results, errors, fault = _rimag.run_numbers(plan, cells, table.rows, mark,
                                                bool(empty_as_initial), bool(texts))
    if fault is not None:
        _raise(fault)
    named = {}
    for (name, ucd), values in zip(plan.results, results):
        named[name] = (np.array(values, dtype=object) if texts else values, ucd)
    if errors is not None:
        # The bad rows' messages, as (row, message); "" on every good row.
        column = np.full(table.rows, "", dtype=object)
        for row, message in errors:
            column[row] = message
        named["error"] = (column, "")
    return named


def _as_table(table, named, texts):
    """The input table with the result columns (and the error column) added, of its kind."""
    if isinstance(table, Mapping) and _table_kind(table) == "dict":
        out = dict(table)
        out.update({name: values for name, (values, _) in named.items()})
        return out
    if _table_kind(table) == "pandas":
        out = table.copy()
        for name, (values, _) in named.items():
            out[name] = values
        return out
    from astropy.table import Column
    import astropy.units as u
    out = table.copy(copy_data=False)
    for name, (values, ucd) in named.items():
        if texts or name == "error":
            out[name] = Column(values.astype(str), name=name)
        else:
            out[name] = Column(values, name=name, unit=u.mag, meta={"ucd": ucd})
    return out


def batch(table, *, texts=False, columns=None, on_error="raise", empty_as_initial=False):
    """Runs every row of a catalogue as rimag-cli batch does; the table with the results added.

    table: a pandas DataFrame, an astropy Table or a dict of arrays, of single stars (columns
    V, B, B-V) or of pairs (V1, B1, B-V1, V2, B2, B-V2), found by rimag-cli batch's rules: by
    name (V, Vmag, BV, ... as in rimag-cli(1)), then a single star's by UCD (astropy's meta
    "ucd"). columns: fields mapped by hand, as --column: {"V": "Vmag_best"} or
    ["V=Vmag_best"]. A missing B or B-V column warns (RimagWarning); columns that cannot be run
    raise LayoutError.

    texts: the results as rimag-cli's texts (str) instead of float64.
    on_error: "raise" raises RowError at the first bad row; "mark" gives the bad row NaN
    results (texts "") and its message in an "error" column ("" on good rows).
    empty_as_initial: an empty cell is the empty box (--empty-as-initial), not a bad row.

    Returns the same kind of table: a DataFrame (a copy), an astropy Table (the results as
    columns in mag, with their UCDs in each column's meta), or a new dict.
    """
    named = _run(_Table(table), texts=texts, columns=columns, on_error=on_error,
                 empty_as_initial=empty_as_initial)
    return _as_table(table, named, texts)


def batch_csv(table, *, columns=None, on_error="raise", empty_as_initial=False):
    """The bytes rimag-cli batch writes for the table's cells, in CSV: the input columns as their
    texts (a float64 as its shortest text, a float32 as its own, integers with every digit),
    then the results (and with on_error="mark" the error column). Bad rows are named "row N"
    (from 1), as rimag-cli names the rows of a binary table. Arguments as for batch().
    """
    mark = _on_error_mark(on_error)
    source = _Table(table)
    plan = _plan(source, columns, mark, empty_as_initial)
    cells = [_column(column) for column in source.columns]
    written = _rimag.run_csv(plan, cells, source.rows, _ON_ERROR[on_error],
                             bool(empty_as_initial))
    if written is None:
        # The run stopped at a bad row: the numbers road finds the same row with its details.
        _run(source, texts=True, columns=columns, on_error="raise",
             empty_as_initial=empty_as_initial, warn=False)
        raise AssertionError("rimag: the catalogue run stopped at a row the row rules accept")
    return written


def _series_index(arguments):
    """Refuses pandas Series whose indexes differ: rows pair by position, not by label."""
    indexes = [value.index for value in arguments if type(value).__name__ == "Series"]
    for index in indexes[1:]:
        if not index.equals(indexes[0]):
            raise ValueError("the Series have different indexes; rows pair by position: pass "
                             "arrays (series.to_numpy()) or align them first")


def _given(named):
    """The arguments given, as columns of one length (a scalar spread over them)."""
    given = {name: value for name, value in named.items() if value is not None}
    _series_index(given.values())
    lengths = {len(value) for value in given.values() if np.ndim(value) > 0}
    if len(lengths) > 1:
        raise ValueError(f"the columns are not all of the same length: {sorted(lengths)}")
    length = lengths.pop() if lengths else 1
    return {name: (value if np.ndim(value) > 0 else np.full(length, value, dtype=object))
            for name, value in given.items()}


def _results(named):
    return {name: values for name, (values, _) in named.items()}


def complete(v, b=None, bv=None, *, on_error="raise", empty_as_initial=False, texts=False):
    """A single star's results for each row: a dict of arrays named as rimag-cli batch's columns
    (B or B-V, whichever is computed, R, I, Ic (2.36), Ic (B-V=V-Ic), Rc and U, as
    rimag-cli(1) lists them).

    v, b, bv: arrays (or Series, or lists, or scalars) of V, B and B-V. An argument not given
    means what a missing column means to rimag-cli batch: B's box stays empty, B-V's at "0".
    on_error, empty_as_initial and texts as for batch().
    """
    table = _Table(_given({"V": v, "B": b, "B-V": bv}))
    return _results(_run(table, texts=texts, columns=None, on_error=on_error,
                         empty_as_initial=empty_as_initial, warn=False))


def pairs(v1, v2, *, b1=None, bv1=None, b2=None, bv2=None, on_error="raise",
          empty_as_initial=False, texts=False):
    """The 23 result columns of a pair for each row, named as rimag-cli batch's, in a dict of
    arrays: each star's completed colour, R, I, Ic, Rc and U, then the combined magnitudes.
    Arguments as for complete().
    """
    table = _Table(_given({"V1": v1, "B1": b1, "B-V1": bv1, "V2": v2, "B2": b2, "B-V2": bv2}))
    return _results(_run(table, texts=texts, columns=None, on_error=on_error,
                         empty_as_initial=empty_as_initial, warn=False))


def combined(m1, m2, *, on_error="raise"):
    """The combined magnitude of m1 and m2, -2.5 log10(10^(-0.4 m1) + 10^(-0.4 m2)) with each
    power and logarithm correctly rounded, rounded half up to thousandths; numpy broadcasting.
    An empty magnitude (NaN, masked) gives NaN; a failure (overflow, no logarithm) raises
    RowError, or with on_error="mark" gives NaN.
    """
    mark = _on_error_mark(on_error)
    first, second = np.asarray(m1), np.asarray(m2)
    if isinstance(m1, np.ma.MaskedArray) or isinstance(m2, np.ma.MaskedArray):
        first, second = np.ma.asarray(m1), np.ma.asarray(m2)
    first, second = np.broadcast_arrays(first, second, subok=True)
    shape = first.shape
    values, kinds = _rimag.combined(_column(first.reshape(-1)), _column(second.reshape(-1)))
    if not mark:
        for row, kind in enumerate(kinds):
            if kind:
                raise RowError(f"row {row + 1}: {kind}", row, None, kind)
    values = values.reshape(shape)
    return values[()] if values.ndim == 0 else values


def number_text(x):
    """The text rimag-cli writes for a result: the shortest that reads back as x ("9.1")."""
    return _rimag.number_text(float(x))


def column_text(x):
    """The text of a combined magnitude: at most three decimals, no trailing zeros ("9.25")."""
    return _rimag.column_text(float(x))
