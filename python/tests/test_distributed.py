"""The Dask recipe (rimag.distributed) on a LocalCluster of two worker processes, against
rimag-cli batch byte for byte, file by file."""
import os
import subprocess
import sys
import tempfile
import unittest

from dask.distributed import Client, LocalCluster

import rimag.distributed

CLI = os.environ["RIMAG_CLI"]
SOURCE_DIR = os.environ["RIMAG_SOURCE_DIR"]


class Distributed(unittest.TestCase):
    def test_files_on_two_workers_are_rimag_clis_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            sources, outputs = [], []
            for number, (rows, ties) in enumerate([(900, 150), (400, 70), (1, 0), (650, 0)]):
                source = os.path.join(folder, f"part{number}.csv")
                with open(source, "w") as out:
                    subprocess.run([sys.executable,
                                    os.path.join(SOURCE_DIR, "bench", "make_catalogue.py"),
                                    str(rows), "--ties", str(ties)], stdout=out, check=True)
                sources.append(source)
                outputs.append(os.path.join(folder, f"part{number}.out.csv"))
            with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                              dashboard_address=None, local_directory=folder) as cluster, \
                    Client(cluster) as client:
                sizes = rimag.distributed.batch_files(client, sources, outputs)
                workers = {worker for worker in client.scheduler_info()["workers"]}
            self.assertEqual(len(workers), 2)
            for source, output, size in zip(sources, outputs, sizes):
                expected = subprocess.run([CLI, "batch", "-q", "--on-error=mark", source],
                                          capture_output=True, check=True).stdout
                with open(output, "rb") as written:
                    got = written.read()
                self.assertEqual((got, size), (expected, len(expected)), source)


if __name__ == "__main__":
    unittest.main()
