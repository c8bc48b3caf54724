"""The in-tree build backend of the rimag wheel: configures the project's CMake with
-DRIMAG_BUILD_PYTHON=ON for the Python that runs it, builds the module, copies MPFR and GMP
(and libcsv) beside it with patchelf so that the wheel imports without them, and zips the
package with its metadata. Only wheels are built; the sources are the project's tree."""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIR = os.path.dirname(PYTHON_DIR)
# The libraries the wheel carries: those a machine without rimag's build packages lacks.
VENDORED = ("libmpfr.so", "libgmp.so", "libcsv.so")
LIBRARY_FOLDER = "rimag.libs"


def _version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as cmake:
        return re.search(r"project\(rimag\s+VERSION (\S+)", cmake.read()).group(1)


def _tag():
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{interpreter}-{interpreter}-{platform}"


def _build_module(build_dir):
    jobs = os.environ.get("RIMAG_WHEEL_JOBS", "2")
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DRIMAG_BUILD_PYTHON=ON",
                    f"-DRIMAG_PYTHON={sys.executable}", "-DRIMAG_BUILD_WINDOW=OFF",
                    "-DRIMAG_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF",
                    "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build_dir, "--target", "rimag_python", "--parallel", jobs],
                    check=True, stdout=sys.stderr)
    return os.path.join(build_dir, "python", "rimag")


def _linked_libraries(module):
    """The vendored libraries the module links, as (soname, path)."""
    listing = subprocess.run(["ldd", module], capture_output=True, text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        match = re.match(r"\s*(\S+) => (\S+)", line)
        if match and match.group(1).startswith(VENDORED):
            found.append((match.group(1), match.group(2)))
    return found


def _vendor(package_dir, staging):
    """The package in `staging` with the vendored libraries in rimag.libs and the module's
    RPATH on them."""
    shutil.copytree(package_dir, os.path.join(staging, "rimag"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    module = next(os.path.join(staging, "rimag", name)
                  for name in os.listdir(os.path.join(staging, "rimag")) if name.endswith(".so"))
    libraries = os.path.join(staging, LIBRARY_FOLDER)
    os.makedirs(libraries)
    for soname, path in _linked_libraries(module):
        copied = os.path.join(libraries, soname)
        shutil.copy2(path, copied)
        os.chmod(copied, 0o755)
        # GMP under MPFR: found beside it.
        subprocess.run(["patchelf", "--set-rpath", "$ORIGIN", copied], check=True)
    subprocess.run(["patchelf", "--set-rpath", f"$ORIGIN/../{LIBRARY_FOLDER}", module], check=True)


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def _metadata(version):
    # numpy is not named as a requirement: pip wheel --no-index would look for a wheel of it,
    # where the system's numpy (Debian's python3-numpy) is the one the module is built against.
    return (f"Metadata-Version: 2.1\nName: rimag\nVersion: {version}\n"
            "Summary: R and I magnitudes of stars and pairs, exactly as rimag-cli computes them\n"
            "Requires-Python: >=3.9\n")


def _write_wheel(staging, wheel_path, version):
    dist_info = f"rimag-{version}.dist-info"
    metadata = _metadata(version)
    wheel = (f"Wheel-Version: 1.0\nGenerator: rimag_wheel\nRoot-Is-Purelib: false\n"
             f"Tag: {_tag()}\n")
    records = []
    with zipfile.ZipFile(wheel_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for folder, _, names in sorted(os.walk(staging)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                inside = os.path.relpath(path, staging)
                with open(path, "rb") as file:
                    data = file.read()
                info = zipfile.ZipInfo(inside, date_time=(2026, 1, 1, 0, 0, 0))
                info.external_attr = (os.stat(path).st_mode & 0o777) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)
                records.append(_record_line(inside, data))
        for name, text in (("METADATA", metadata), ("WHEEL", wheel)):
            archive.writestr(f"{dist_info}/{name}", text)
            records.append(_record_line(f"{dist_info}/{name}", text.encode()))
        records.append(f"{dist_info}/RECORD,,")
        archive.writestr(f"{dist_info}/RECORD", "\n".join(records) + "\n")


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    dist_info = f"rimag-{_version()}.dist-info"
    os.makedirs(os.path.join(metadata_directory, dist_info), exist_ok=True)
    with open(os.path.join(metadata_directory, dist_info, "METADATA"), "w") as out:
        out.write(_metadata(_version()))
    return dist_info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    name = f"rimag-{version}-{_tag()}.whl"
    with tempfile.TemporaryDirectory(prefix="rimag-wheel-") as work:
        package_dir = _build_module(os.path.join(work, "build"))
        staging = os.path.join(work, "staging")
        _vendor(package_dir, staging)
        _write_wheel(staging, os.path.join(wheel_directory, name), version)
    return name


def build_sdist(sdist_directory, config_settings=None):
    raise RuntimeError("rimag builds wheels only: the sources are the project's tree")
