"""The wheel as another machine meets it: built offline from the tree by
`pip wheel --no-build-isolation --no-index python/`, installed into a fresh venv (the system's
site packages seen only for numpy), and imported where the system's MPFR and GMP cannot be
read (a mount namespace of a user namespace hides them); there it must load the copies it
carries and give rimag-cli's bytes.

Run by ctest (label python) with RIMAG_CLI the built rimag-cli and RIMAG_SOURCE_DIR the tree;
RIMAG_WHEEL_JOBS bounds the wheel's build."""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

CLI = os.environ["RIMAG_CLI"]
SOURCE_DIR = os.environ["RIMAG_SOURCE_DIR"]
# The libraries the wheel must carry, with the system's copies that are hidden from it.
VENDORED = ("libmpfr.so", "libgmp.so")

# Run in the venv where the system's MPFR and GMP are hidden: the module computes the catalogue
# and says from where each library it loaded came.
IMPORT_CHECK = """
import sys
import rimag
table = {name: column.split("|") for name, column in (part.split("=", 1)
         for part in sys.argv[1:])}
sys.stdout.buffer.write(rimag.batch_csv(table, on_error="mark"))
with open("/proc/self/maps") as maps:
    loaded = sorted({line.split()[-1] for line in maps if ".so" in line})
sys.stderr.write("\\n".join(loaded) + "\\n")
"""


def system_library(soname_start):
    """The real file of the system's library (through its symbolic links), from ldconfig."""
    listing = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        match = re.match(r"\s*(\S+) \(libc6,x86-64\) => (\S+)", line)
        if match and match.group(1).startswith(soname_start):
            return os.path.realpath(match.group(2))
    raise AssertionError(f"no system copy of {soname_start} to hide")


class Wheel(unittest.TestCase):
    def test_wheel_imports_with_its_own_mpfr_and_gmp(self):
        with tempfile.TemporaryDirectory(prefix="rimag-wheel-test-") as folder:
            environment = dict(os.environ, PIP_CONFIG_FILE=os.devnull, HOME=folder,
                               XDG_CACHE_HOME=os.path.join(folder, "cache"))
            environment.pop("PYTHONPATH", None)
            dist = os.path.join(folder, "dist")
            subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation",
                            "--no-index", "--no-cache-dir", "--disable-pip-version-check",
                            "-q", os.path.join(SOURCE_DIR, "python"), "-w", dist],
                           env=environment, check=True, stdout=subprocess.DEVNULL)
            wheels = glob.glob(os.path.join(dist, "rimag-*.whl"))
            self.assertEqual(len(wheels), 1, wheels)

            venv = os.path.join(folder, "venv")
            subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                            "--without-pip", venv], check=True)
            python = os.path.join(venv, "bin", "python")
            # The system's pip, seen through the system's site packages, installs into the venv.
            subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-deps",
                            "--no-cache-dir", "--disable-pip-version-check", "-q", wheels[0]],
                           env=environment, check=True)
            modules = glob.glob(os.path.join(venv, "lib", "python3*", "site-packages", "rimag",
                                             "_rimag*.so"))
            self.assertEqual(len(modules), 1, modules)
            carried = os.path.join(os.path.dirname(os.path.dirname(modules[0])), "rimag.libs")

            linked = subprocess.run(["ldd", modules[0]], capture_output=True, text=True,
                                    check=True).stdout
            for library in VENDORED:
                with self.subTest(ldd=library):
                    found = re.search(rf"^\s*{re.escape(library)}\S* => (\S+)", linked, re.M)
                    self.assertIsNotNone(found, linked)
                    self.assertEqual(os.path.dirname(os.path.normpath(found.group(1))), carried,
                                     linked)

            cells = {"V1": ["9.1", "20.1425", "1"], "B-V1": ["0.5", "0.3", "0"],
                     "V2": ["10.2", "61.5", "1"], "B-V2": ["0.6", "1.1", "0"]}
            catalogue = os.path.join(folder, "pairs.csv")
            with open(catalogue, "w") as out:
                out.write(",".join(cells) + "\n")
                for row in zip(*cells.values()):
                    out.write(",".join(row) + "\n")
            expected = subprocess.run([CLI, "batch", "-q", "--on-error=mark", catalogue],
                                      capture_output=True, check=True).stdout

            hidden = [system_library(library) for library in VENDORED]
            hide = " && ".join(f"mount --bind /dev/null {shlex.quote(path)}" for path in hidden)
            arguments = " ".join(shlex.quote(f"{name}={'|'.join(column)}")
                                 for name, column in cells.items())
            done = subprocess.run(
                ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                 f'{hide} && exec "$0" -I -c "$1" {arguments}', python, IMPORT_CHECK],
                capture_output=True, env=environment)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            self.assertEqual(done.stdout, expected)
            loaded = done.stderr.decode().splitlines()
            for library in VENDORED:
                with self.subTest(loaded=library):
                    paths = [path for path in loaded if os.path.basename(path).startswith(library)]
                    self.assertEqual([os.path.dirname(os.path.normpath(path)) for path in paths],
                                     [carried], loaded)


if __name__ == "__main__":
    unittest.main()
