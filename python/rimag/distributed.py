"""Many catalogue files over a Dask cluster, one task per file: each worker reads its file,
runs it by rimag.batch_csv and writes the output itself, so that only names and counts travel.

    from dask.distributed import Client, LocalCluster
    import rimag.distributed
    with LocalCluster(n_workers=8, threads_per_worker=1) as cluster, Client(cluster) as client:
        rimag.distributed.batch_files(client, inputs, outputs, on_error="mark")

Each output holds the bytes rimag-cli batch writes for its file's cells (read as texts, each as
it is). The workers import rimag: start them with the Python rimag is built for, with the
package on their PYTHONPATH.
"""

import os
import tempfile


def batch_file(source, output, *, on_error="mark", empty_as_initial=False, columns=None):
    """Runs one CSV file (gzipped or not) and writes the output, replaced only when complete;
    returns the output's size in bytes."""
    import pandas as pd

    import rimag

    table = pd.read_csv(source, dtype=str, keep_default_na=False, compression="infer")
    written = rimag.batch_csv(table, on_error=on_error, empty_as_initial=empty_as_initial,
                              columns=columns)
    folder = os.path.dirname(os.path.abspath(output))
    handle, partial = tempfile.mkstemp(dir=folder, prefix=".rimag-", suffix=".partial")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(written)
        os.replace(partial, output)
    except BaseException:
        os.unlink(partial)
        raise
    return len(written)


def batch_files(client, sources, outputs, **options):
    """Runs each file of `sources` into the output of the same place in `outputs` on the
    workers of `client` (a dask.distributed Client), one task per file; returns the outputs'
    sizes, in order. A file that fails raises its error here. Options as for batch_file."""
    sources, outputs = list(sources), list(outputs)
    if len(sources) != len(outputs):
        raise ValueError("batch_files: one output for each source")
    futures = client.map(batch_file, sources, outputs, pure=False, **options)
    return client.gather(futures)
